// A table's indexes over a registered record class on a started kernel: making,
// finding, enumerating and dropping them, the language a string index fills in, the
// rebuild after the records were reordered, and a value change kept in step.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "gnx/array.h"
#include "gnx/btree_index.h"
#include "gnx/class.h"
#include "gnx/factory.h"
#include "gnx/field.h"
#include "gnx/integer.h"
#include "gnx/language_link.h"
#include "gnx/library.h"
#include "gnx/string_index.h"
#include "gnx/string_table.h"
#include "gnx/table.h"
#include "gnx/testing/kernel_fixture.h"
#include "gnx/transaction.h"
#include "gnx/transactor.h"
#include "gnxsys/exception.h"

namespace gnx {
namespace {

class CIndexedRecord : public CAnyObject {
 public:
  int32_t Number = 0;
  CString name;
  CStringTable Title;
  GNX_MEMBERS(CIndexedRecord);
};
GNX_MEMBER_TABLE(CIndexedRecord) {
  static const TMemberOffset k[] = {GNX_MEMBER(CIndexedRecord, Number), GNX_MEMBER(CIndexedRecord, name),
                                    GNX_MEMBER(CIndexedRecord, Title)};
  return {k, 3};
}
constexpr const char16_t* kRecordText =
    u"<class name='CIndexedRecord' title='Indexed record' package='tests.indexes' module='indexes' "
    u"version='1.0.0'> <public> <parent name='CAnyObject'/> </public> <public> <field name='Number'> <type "
    u"name='long'/> </field> <field name='name'> <type name='CString'/> </field> <field name='Title'> <type "
    u"name='CStringTable'/> </field> </public> </class>";

// A language source that writes down every switch.
class RecordingLanguage : public ILanguageSource {
 public:
  TLangID GetLangID() override { return m_Language; }
  void SetLangID(TLangID language) override {
    m_Language = language;
    m_Switches.push_back(language);
  }
  TLangID m_Language = 1;
  std::vector<TLangID> m_Switches;
};

// Records that cannot be walked: a fill over them throws.
class CBrokenRecords : public CAnyArray {
 public:
  CAnyObject* DoFindFirst(CAnyDomain::TIterator&) override { throw gnxsys::CException(7); }
};

class TableIndexTest : public testing::StartedKernelTest {
 protected:
  void SetUp() override {
    StartedKernelTest::SetUp();
    CPtr<CLibrary> previous(Client()->GetCurrLibrary());
    Client()->SetCurrLibrary(Server()->GetLibraries()->GetAt(0));
    {
      CTransactor scope(Client()->GetTransaction(CLibrary::kRegistrationTransaction, nullptr));
      CClass::Register(new CFactory<CIndexedRecord>, CString(kRecordText));
      if (CTransaction* transaction = scope.GetTransaction()) transaction->SynchronousCommit();
    }
    Client()->SetCurrLibrary(previous.Get());
    m_Class = Server()->FindClass(CString(u"CIndexedRecord"), true);
    ASSERT_NE(m_Class, nullptr);
    m_Table = new CTable;
    m_Table->SetTableClass(m_Class, true);
    m_Previous = GetLanguageSource();
    SetLanguageSource(&m_Language);
  }
  void TearDown() override {
    SetLanguageSource(m_Previous);
    m_Table = nullptr;
    StartedKernelTest::TearDown();
  }
  CIndexedRecord* Add(int32_t number, const char16_t* name) {
    auto* record = static_cast<CIndexedRecord*>(m_Class->CreateInstance());
    record->Number = number;
    record->name = name;
    record->Title.SetBuffer(name);
    m_Table->AppendRecord(record, false, false);
    return record;
  }
  uint32_t IndexCount() {
    uint32_t n = 0;
    CString name;
    int32_t language = 0;
    while (m_Table->EnumIndex(n, name, language)) ++n;
    return n;
  }
  // The numbers in the index's key order.
  std::vector<int32_t> Order(CAnyIndex* index) {
    std::vector<int32_t> out;
    auto* tree = static_cast<CBTreeIndex*>(index);
    for (CAnyObject* o = tree->GetFirst(); o; o = tree->GetNext()) out.push_back(static_cast<CIndexedRecord*>(o)->Number);
    return out;
  }

  CClass* m_Class = nullptr;
  CPtr<CTable> m_Table;
  RecordingLanguage m_Language;
  ILanguageSource* m_Previous = nullptr;
};

TEST_F(TableIndexTest, IndexesAreMadeOncePerFieldAndLanguageFoundAndDropped) {
  Add(5, u"e");
  Add(3, u"c");
  Add(8, u"h");
  m_Table->SetIndex(u"name");
  m_Table->SetIndex(u"name");
  // Another spelling finds the same field, and so the index it has.
  m_Table->SetIndex(u"NAME");
  m_Table->SetIndex(u"Unknown");
  EXPECT_EQ(IndexCount(), 1u);
  EXPECT_EQ(m_Table->GetIndex(u"NAME"), nullptr);  // names are found case counting
  CAnyIndex* byName = m_Table->GetIndex(u"name");
  ASSERT_NE(byName, nullptr);
  EXPECT_EQ(dynamic_cast<CStringIndex*>(byName), nullptr);
  for (uint32_t p = 0; p < 3; ++p) EXPECT_EQ(byName->GetPositionInContainer(m_Table->GetRecord(p)), int32_t(p));

  m_Table->SetIndex(u"Title", 0);
  m_Table->SetIndex(u"Title", 2);
  m_Table->SetIndex(u"Title", 2);
  EXPECT_EQ(IndexCount(), 3u);
  EXPECT_EQ(m_Table->GetIndex(u"Title", 1), nullptr);
  auto* english = dynamic_cast<CStringIndex*>(m_Table->GetIndex(u"Title", 2));
  ASSERT_NE(english, nullptr);
  EXPECT_EQ(english->GetLangID(), 2);
  CString name;
  int32_t language = 0;
  ASSERT_TRUE(m_Table->EnumIndex(0, name, language));
  EXPECT_TRUE(name.IsEqual(u"name", true));
  EXPECT_EQ(language, -1);
  ASSERT_TRUE(m_Table->EnumIndex(2, name, language));
  EXPECT_TRUE(name.IsEqual(u"Title", true));
  EXPECT_EQ(language, 2);
  EXPECT_FALSE(m_Table->EnumIndex(3, name, language));

  m_Table->RemoveIndex(u"Title", 1);  // no index of that language
  EXPECT_EQ(IndexCount(), 3u);
  m_Table->RemoveIndex(u"title", 2);
  EXPECT_EQ(m_Table->GetIndex(u"Title", 2), nullptr);
  EXPECT_NE(m_Table->GetIndex(u"Title", 0), nullptr);
  m_Table->RemoveIndex(u"NAME");  // the field, whatever the spelling
  EXPECT_EQ(m_Table->GetIndex(u"name"), nullptr);
  EXPECT_EQ(IndexCount(), 1u);

  // A table without class makes none.
  CPtr<CTable> bare(new CTable);
  bare->SetIndex(u"name");
  EXPECT_FALSE(bare->EnumIndex(0, name, language));
}

TEST_F(TableIndexTest, AStringIndexFillsInItsLanguageAndTheFormerOneComesBack) {
  Add(1, u"a");
  m_Table->SetIndex(u"Title", 2);
  EXPECT_EQ(m_Language.m_Switches, (std::vector<TLangID>{2, 1}));
  EXPECT_EQ(m_Language.m_Language, 1);
  // Unstored, the one-argument form takes the active language.
  m_Table->SetIndex(u"Title");
  EXPECT_NE(m_Table->GetIndex(u"Title", 1), nullptr);
  EXPECT_EQ(m_Table->GetIndex(u"Title"), m_Table->GetIndex(u"Title", 1));

  // A fill that throws still sets the language back, and adds no index.
  m_Table->SetRecords(new CBrokenRecords);
  m_Language.m_Switches.clear();
  EXPECT_THROW(m_Table->SetIndex(u"Title", 0), gnxsys::CException);
  EXPECT_EQ(m_Language.m_Switches, (std::vector<TLangID>{0, 1}));
  EXPECT_EQ(m_Table->GetIndex(u"Title", 0), nullptr);
}

// Texts of several languages compare in the language active at the time, so a string
// index files and finds its records in its own language while another is active.
TEST_F(TableIndexTest, AStringIndexFilesAppendsAndDeletionsInItsOwnLanguage) {
  Add(1, u"a");
  m_Table->SetIndex(u"Title", 2);
  auto* english = dynamic_cast<CStringIndex*>(m_Table->GetIndex(u"Title", 2));
  ASSERT_NE(english, nullptr);
  ASSERT_EQ(m_Language.m_Language, 1);
  const struct {
    const char* what;
    std::function<void()> change;
  } changes[] = {
      {"append", [&] { Add(2, u"b"); }},
      {"insert", [&] { m_Table->InsertRecord(0, m_Class->CreateInstance(), false, false); }},
      {"delete", [&] { m_Table->DeleteRecord(1, false); }},
  };
  for (const auto& c : changes) {
    m_Language.m_Switches.clear();
    c.change();
    ASSERT_FALSE(m_Language.m_Switches.empty()) << c.what << ": filed in the active language";
    EXPECT_EQ(m_Language.m_Switches.front(), 2) << c.what;
    EXPECT_EQ(m_Language.m_Language, 1) << c.what << ": the active language comes back";
  }
  // In the index's own language nothing needs switching.
  m_Language.m_Language = 2;
  m_Language.m_Switches.clear();
  Add(3, u"c");
  EXPECT_TRUE(m_Language.m_Switches.empty());
  for (uint32_t p = 0; p < m_Table->GetCount(); ++p)
    EXPECT_EQ(english->GetPositionInContainer(m_Table->GetRecord(p)), int32_t(p));
}

TEST_F(TableIndexTest, ValueChangesKeepTheirPlaceAndRebuildsFollowTheRecordOrder) {
  CIndexedRecord* five = Add(5, u"e");
  CIndexedRecord* three = Add(3, u"c");
  Add(8, u"h");
  m_Table->SetIndex(u"Number");
  CAnyIndex* index = m_Table->GetIndex(u"Number");
  ASSERT_NE(index, nullptr);

  CPtr<CInteger> nine(new CInteger(9));
  EXPECT_TRUE(m_Table->SetValue(three, u"number", nine.Get()));
  EXPECT_EQ(three->Number, 9);
  EXPECT_EQ(index->GetPositionInContainer(three), 1);
  EXPECT_EQ(Order(index), (std::vector<int32_t>{5, 8, 9}));

  // An unknown field, and a value the field refuses: false, nothing changes, the
  // record stays filed under its value.
  EXPECT_FALSE(m_Table->SetValue(three, u"Missing", nine.Get()));
  CPtr<CString> text(new CString(u"x"));
  EXPECT_FALSE(m_Table->SetValue(five, u"Number", text.Get()));
  EXPECT_EQ(five->Number, 5);
  EXPECT_EQ(index->GetPositionInContainer(five), 0);
  EXPECT_EQ(Order(index), (std::vector<int32_t>{5, 8, 9}));

  // Reordered behind the table's back, then rebuilt: every stored position is the
  // record's new place.
  CAnyCollection* records = m_Table->GetRecords();
  CPtr<CAnyObject> first(records->DoGetInstance(0));
  records->DoDelete(0);
  records->DoAppend(first.Get());
  m_Table->ResetIndexes();
  for (uint32_t p = 0; p < 3; ++p) EXPECT_EQ(index->GetPositionInContainer(m_Table->GetRecord(p)), int32_t(p));
}

TEST_F(TableIndexTest, NullableMark) {
  EXPECT_FALSE(m_Table->GetNullable(u"name"));
  m_Table->SetNullable(u"name", true);
  EXPECT_TRUE(m_Table->GetNullable(u"NAME"));
  m_Table->SetNullable(u"name", false);
  EXPECT_FALSE(m_Table->GetNullable(u"name"));
  m_Table->SetNullable(u"Missing", true);
  EXPECT_FALSE(m_Table->GetNullable(u"Missing"));
}

}  // namespace
}  // namespace gnx

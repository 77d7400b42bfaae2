// CTable over registered record classes on a started kernel: fields by name, the first
// field of a table without class, counting and finding through fields, and the text
// forms as golden files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../test_files.h"
#include "gnx/class.h"
#include "gnx/domain_field.h"
#include "gnx/factory.h"
#include "gnx/field.h"
#include "gnx/float.h"
#include "gnx/library.h"
#include "gnx/package.h"
#include "gnx/table.h"
#include "gnx/testing/kernel_fixture.h"
#include "gnx/testing/sink_capture.h"
#include "gnx/transaction.h"
#include "gnx/transactor.h"
#include "gnxsys/exception.h"
#include "platform/utf16.h"

namespace gnx {
namespace {

// Public Id, Name, Size (a reference to a value), Weight and a long-named number; a
// protected Code.
class CTableRecord : public CAnyObject {
 public:
  int32_t Id = 0;
  CString Name;
  CRef<CFloat> Size;
  double Weight = 0;
  int32_t AVeryLongFieldName = 0;
  // Protected in the class text below, though public in C++: the test code can set it, while
  // GetFields(false) and GetField leave it out.
  int32_t Code = 0;
  GNX_MEMBERS(CTableRecord);
};
GNX_MEMBER_TABLE(CTableRecord) {
  static const TMemberOffset k[] = {GNX_MEMBER(CTableRecord, Id),     GNX_MEMBER(CTableRecord, Name),
                                    GNX_MEMBER(CTableRecord, Size),   GNX_MEMBER(CTableRecord, Weight),
                                    GNX_MEMBER(CTableRecord, AVeryLongFieldName), GNX_MEMBER(CTableRecord, Code)};
  // The count is written by hand and has to grow with k when a member is added.
  return {k, 6};
}
constexpr const char16_t* kRecordText =
    u"<class name='CTableRecord' title='Table record' package='tests.tables' module='tables' version='1.0.0'> "
    u"<public> <parent name='CAnyObject'/> </public> <public> <field name='Id'> <type name='int'/> </field> "
    u"<field name='Name'> <type name='CString'/> </field> <field name='Size'> <type name='CRef'> <type "
    u"name='CFloat'/> </type> </field> <field name='Weight'> <type name='double'/> </field> <field "
    u"name='AVeryLongFieldName'> <type name='int'/> </field> </public> <protected> <field name='Code'> <type "
    u"name='long'/> </field> </protected> </class>";

// A record with a single public field, so that the element form of a table of them is short enough
// to write out in a test.
class CTableName : public CAnyObject {
 public:
  CString Name;
  int32_t Code = 0;
  GNX_MEMBERS(CTableName);
};
GNX_MEMBER_TABLE(CTableName) {
  static const TMemberOffset k[] = {GNX_MEMBER(CTableName, Name), GNX_MEMBER(CTableName, Code)};
  return {k, 2};
}
constexpr const char16_t* kNameText =
    u"<class name='CTableName' title='Named record' package='tests.tables' module='tables' version='1.0.0'> "
    u"<public> <parent name='CAnyObject'/> </public> <public> <field name='Name'> <type name='CString'/> "
    u"</field> </public> <protected> <field name='Code'> <type name='long'/> </field> </protected> </class>";

std::string Utf8(const CString& text) { return platform::ToUtf8(text.GetBuffer()); }

// The bytes go into the string unconverted, so a golden file has to match the UTF-8 text exactly,
// line ends included.
std::string Golden(const char* name) {
  std::vector<uint8_t> bytes = testing::ReadFile(std::string(GNX_KERNEL_TESTS_DIR) + "/tables/data/" + name);
  return std::string(bytes.begin(), bytes.end());
}

class TableSchemaTest : public testing::StartedKernelTest {
 protected:
  // The classes are registered while the first library is the current one. The commit comes before
  // the former library is put back and before the classes are looked up by name.
  void SetUp() override {
    StartedKernelTest::SetUp();
    CPtr<CLibrary> previous(Client()->GetCurrLibrary());
    Client()->SetCurrLibrary(Server()->GetLibraries()->GetAt(0));
    {
      CTransactor scope(Client()->GetTransaction(CLibrary::kRegistrationTransaction, nullptr));
      CClass::Register(new CFactory<CTableRecord>, CString(kRecordText));
      CClass::Register(new CFactory<CTableName>, CString(kNameText));
      // The scope may hold no transaction, and then there is nothing to commit.
      if (CTransaction* transaction = scope.GetTransaction()) transaction->SynchronousCommit();
    }
    Client()->SetCurrLibrary(previous.Get());
    m_Records = Server()->FindClass(CString(u"CTableRecord"), true);
    m_Names = Server()->FindClass(CString(u"CTableName"), true);
    // The tests and Record use both classes without a check of their own, so a failed registration
    // has to stop here.
    ASSERT_NE(m_Records, nullptr);
    ASSERT_NE(m_Names, nullptr);
  }
  // Made through the registered class, not with new. The cast holds because SetUp registered that
  // class with a factory for CTableRecord. Size is left to the caller, since some tests need
  // records without one.
  CTableRecord* Record(int32_t id, const char16_t* name) {
    auto* record = static_cast<CTableRecord*>(m_Records->CreateInstance());
    record->Id = id;
    record->Name = name;
    return record;
  }
  // A field of a type with an optional type argument.
  static CField* Field(const char16_t* name, const char16_t* type, const char16_t* argument = nullptr) {
    // Field(u"Extra", u"CRef", u"CFloat") gives the type CRef with the one argument CFloat, the
    // shape Size has in the class text. Without an argument the type's list gets no entry.
    auto* field = new CField;
    *field->GetName() = name;
    *field->GetType()->GetName() = type;
    if (argument) {
      auto* a = new CType;
      *a->GetName() = argument;
      field->GetType()->GetArguments()->Append(a);
    }
    return field;
  }
  CClass* m_Records = nullptr;
  CClass* m_Names = nullptr;
};

TEST_F(TableSchemaTest, FieldsAndTheFirstFieldOfATableWithoutClass) {
  CTable table;
  table.SetTableClass(m_Records, true);
  // Five of the six members: Code is protected and is not counted, nor is it found by name below.
  EXPECT_EQ(table.GetFields(false)->GetCount(), 5u);  // the public ones
  ASSERT_NE(table.GetField(u"NAME"), nullptr);
  EXPECT_EQ(Utf8(table.GetField(u"NAME")->GetNameText()), "Name");
  EXPECT_EQ(table.GetField(u"Code"), nullptr);

  // One row per way AppendField can go. A row with a raised text uses neither parent nor
  // domainFirst, because the loop continues before those checks.
  struct Case {
    const char* what;
    bool withClass;
    const char16_t* type;
    const char16_t* argument;
    const char* raised;     // the text raised, or null
    const char* parent;     // the record class's parent afterwards
    uint32_t tableFields;   // the table's fields afterwards
    bool domainFirst;       // the first table field reads the record itself
  } const cases[] = {
      {"a class with fields files it", true, u"int", nullptr, nullptr, "CAnyObject", 6, false},
      {"a value type: the records are values", false, u"CRef", u"CFloat", nullptr, "CFloat", 1, true},
      {"an object type: plain records", false, u"CRef", u"CTable", nullptr, "CAnyObject", 0, false},
      {"an object type without arguments", false, u"CTable", nullptr, "Cannot append field: non-ref object type",
       nullptr, 0, false},
      {"an unknown value class", false, u"CRef", u"CNoSuchClass", "Error: cannot append field of unknown type",
       nullptr, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto* target = new CTable;
    *target->GetName() = u"Sizes";
    if (c.withClass) target->SetTableClass(m_Records, true);
    CField* field = Field(u"Extra", c.type, c.argument);
    // Has to exist before AppendField is called, since the raised text is read from what the sink
    // captured, not from the exception.
    testing::SinkCapture sink;
    std::string raised;
    bool appended = false;
    // Both outcomes are caught by the checks below: a row that should raise but does not leaves
    // raised empty, and a row that raises unexpectedly leaves appended false.
    try {
      appended = target->AppendField(field);
    } catch (const gnxsys::CException&) {
      raised = sink.Output();
    }
    if (c.raised) {
      EXPECT_EQ(raised, testing::SinkCapture::LogLine("internal.assert.gnx.CTable::AppendField", c.raised));
      // A refused field leaves no trace in the table's field list.
      EXPECT_EQ(target->GetFields(false)->GetCount(), 0u);
      // The class made for the table stays.
      ASSERT_NE(target->GetTableClass(), nullptr);
      EXPECT_TRUE(target->GetTableClass()->IsUserDefined());
      continue;
    }
    EXPECT_TRUE(appended);
    CClass* cls = target->GetTableClass();
    ASSERT_NE(cls, nullptr);
    // A table without class gets a user-defined one on its first field, named after the table,
    // here Sizes.
    if (!c.withClass) {
      EXPECT_TRUE(cls->IsUserDefined());
      EXPECT_EQ(Utf8(*cls->GetName()), "Sizes");
    }
    ASSERT_NE(cls->GetParent(), nullptr);
    EXPECT_EQ(Utf8(*cls->GetParent()->GetName()), c.parent);
    // With a class the five public fields and Extra make 6. For CRef of CTable the append succeeds
    // and still lists no field: it only settles that the records are plain objects.
    EXPECT_EQ(target->GetFields(false)->GetCount(), c.tableFields);
    if (c.domainFirst) { EXPECT_NE(dynamic_cast<CDomainField*>(target->GetField(0u)), nullptr); }
    if (c.withClass) {
      // Found under another spelling, because field names are looked up without regard to case.
      EXPECT_EQ(target->GetField(u"extra"), field);
      EXPECT_EQ(field->GetAccess(), CAnyMetadata::kPublic);
      EXPECT_TRUE(cls->GetFields()->IsExist(field));
      // Removing takes the field out of the class as well as out of the table, so both are
      // checked.
      EXPECT_TRUE(target->RemoveField(field));
      EXPECT_FALSE(cls->GetFields()->IsExist(field));
      EXPECT_EQ(target->GetField(u"extra"), nullptr);
    }
  }
}

TEST_F(TableSchemaTest, FindingCountingAndFindingTables) {
  CTable table;
  table.SetTableClass(m_Records, true);
  auto* size = new CFloat;
  size->SetValue(2.5);
  const char16_t* names[] = {u"Ann", u"Bob", u"Cid", u"Dan"};
  // Each Id equals its record's position, 0 to 3.
  for (int i = 0; i < 4; ++i) table.AppendRecord(Record(i, names[i]), false, true);
  // Record 1 has no size; record 3's size is the one searched for.
  static_cast<CTableRecord*>(table.GetRecord(0))->Size = new CFloat;
  static_cast<CTableRecord*>(table.GetRecord(2))->Size = new CFloat;
  static_cast<CTableRecord*>(table.GetRecord(3))->Size = size;
  // Only records that have a value in the field are counted: 0, 2 and 3 for Size, all four for
  // Name.
  EXPECT_EQ(table.GetCount(CString(u"Size")), 3u);
  EXPECT_EQ(table.GetCount(CString(u"Name")), 4u);

  // The unreadable Size of record 1 ends the search before record 3.
  uint32_t position = 42;
  // The 42 must be overwritten: a search cut short by an unreadable value returns false and sets
  // the position to kNoRecord.
  EXPECT_FALSE(table.FindRecord(table.GetField(u"Size"), static_cast<CAnyObject*>(size), position));
  EXPECT_EQ(position, CTable::kNoRecord);
  // With a size in record 1 the same search gets past it and reaches position 3.
  static_cast<CTableRecord*>(table.GetRecord(1))->Size = new CFloat;
  EXPECT_TRUE(table.FindRecord(table.GetField(u"Size"), static_cast<CAnyObject*>(size), position));
  EXPECT_EQ(position, 3u);
  CString cid(u"Cid");
  EXPECT_TRUE(table.FindRecord(table.GetField(u"Name"), &cid, position));
  EXPECT_EQ(position, 2u);
  CString nobody(u"Eve");
  // A search that reads every record without a match also returns false, but leaves the position
  // alone: it keeps the 2 from the search for Cid.
  EXPECT_FALSE(table.FindRecord(table.GetField(u"Name"), &nobody, position));
  EXPECT_EQ(position, 2u);

  // Tables by name in a package, case counting.
  auto* package = new CPackage;
  auto* named = new CTable;
  *named->GetName() = u"name";
  package->GetObjects()->Append(new CAnyObject);
  package->GetObjects()->Append(named);
  // The plain object filed ahead of the table has to be passed over. Unlike field names, table
  // names must match in case.
  EXPECT_EQ(CTable::FindTable(package, u"name"), named);
  EXPECT_EQ(CTable::FindTable(package, u"NAME"), nullptr);
}

TEST_F(TableSchemaTest, TextFormsMatchTheGoldenFiles) {
  CTable names;
  names.SetTableClass(m_Names, true);
  names.AppendRecord(static_cast<CTableName*>(m_Names->CreateInstance()), false, false);
  names.AppendRecord(static_cast<CTableName*>(m_Names->CreateInstance()), false, false);
  static_cast<CTableName*>(names.GetRecord(0))->Name = u"Ann";
  static_cast<CTableName*>(names.GetRecord(1))->Name = u"Bob";
  CString text;
  EXPECT_TRUE(names.ToString(text, nullptr));
  // One record element for each record in table order, without white space between them. Code is
  // protected and does not appear.
  EXPECT_EQ(Utf8(text), "<records><record><Name>Ann</Name></record><record><Name>Bob</Name></record></records>");
  // Markup in a value is escaped, so that the element form reads back.
  static_cast<CTableName*>(names.GetRecord(1))->Name = u"<B&B>";
  // The text is replaced, not added to, so the same string can serve for call after call.
  EXPECT_TRUE(names.ToString(text, nullptr));
  EXPECT_EQ(Utf8(text),
            "<records><record><Name>Ann</Name></record><record><Name>&lt;B&amp;B&gt;</Name></record></records>");

  CTable table;
  table.SetTableClass(m_Records, true);
  // The rows vary in width and sign. Id is -i except for 42 in row 3 and the ten digits in row 4,
  // row 5 has the long name, and only even rows have a Size. Row 6, for example, has Id -6, Size 6
  // and Weight 7.5. A change to these values changes both golden files.
  for (int i = 0; i < 12; ++i) {
    CTableRecord* record = Record(i == 3 ? 42 : i == 4 ? 1234567890 : -i, i == 5 ? u"A name of 25 characters.." : u"Record");
    record->Weight = i * 1.25;
    record->AVeryLongFieldName = i;
    if (i % 2 == 0) {
      record->Size = new CFloat;
      record->Size->SetValue(i);
    }
    table.AppendRecord(record, false, false);
  }
  EXPECT_TRUE(table.Dump(text, 0, CTable::kNoRecord, true));
  EXPECT_EQ(Utf8(text), Golden("table_dump.txt"));
  // The second number is the end and is itself left out: 3 to 5 gives rows 3 and 4, and 4 to 4
  // below gives no row, which is still a success with an empty text.
  EXPECT_TRUE(table.Dump(text, 3, 5, false));
  EXPECT_EQ(Utf8(text), Golden("table_dump_rows.txt"));
  EXPECT_TRUE(table.Dump(text, 4, 4, false));
  EXPECT_TRUE(text.IsEmpty());
  CTable classless;
  // Without a class there are no fields to lay out, so the dump returns false.
  EXPECT_FALSE(classless.Dump(text, 0, CTable::kNoRecord, true));
  EXPECT_TRUE(text.IsEmpty());
}

}  // namespace
}  // namespace gnx

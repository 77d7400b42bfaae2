// Fields that a class defined in a database holds by value (a text, a typed value): set
// and read on a new instance, committed, and read back by a start in a process of its
// own; and the value objects' own blocks given back with the instance.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "gnx/boolean.h"
#include "gnx/class.h"
#include "gnx/database.h"
#include "gnx/database_proxy.h"
#include "gnx/date.h"
#include "gnx/field.h"
#include "gnx/heap.h"
#include "gnx/kernel_state.h"
#include "gnx/package.h"
#include "gnx/stream.h"
#include "gnx/testing/kernel_fixture.h"
#include "gnx/transaction.h"
#include "gnx/transactor.h"
#include "platform/utf16.h"

namespace gnx {
namespace {

constexpr const char16_t* kDatabase = u"Places";
// The comments set on the three sights: a Cyrillic text, an empty text, none at all.
const char16_t* const kComments[] = {u"Монумент; відкрито 1967", u"", nullptr};

class UserFieldsTest : public testing::StartedKernelTest {
 protected:
  // A class "Sight" of the database: a text, a flag, a date and a second text.
  CClass* MakeSightClass() {
    CDatabaseProxy* proxy = Server()->GetDatabaseProxy(CString(kDatabase));
    CClass* cls = proxy ? proxy->CreateUserDefinedClass(u"Sight", nullptr, true) : nullptr;
    if (!cls) return nullptr;
    cls->SetName(u"Sight");
    for (auto [name, type] : {std::pair{u"Comment", u"CString"}, {u"Open", u"bool"}, {u"Since", u"CDate"},
                              {u"Note", u"CString"}}) {
      auto* field = new CField;
      *field->GetName() = name;
      *field->GetType()->GetName() = type;
      field->SetAccess(CAnyMetadata::kPublic);
      cls->GetFields()->Append(field);
      field->GetOwner() = cls;
    }
    cls->ApplyFields();
    return cls;
  }

  static std::string Text(CClass* cls, CAnyObject* object, const char16_t* name) {
    CString text;
    CField* field = cls->GetField(CString(name));
    return field && field->ObjectToString(text, object) ? platform::ToUtf8(text.GetBuffer()) : "<none>";
  }
};

// Reads the three sights back in a start of its own and reports their fields.
[[noreturn]] void ReadBackInAProcessOfItsOwn() {
  auto* client = new CClient;
  std::string report;
  if (client->Connect(u"gnxkernel", u"gnxadmin", u"", nullptr, false))
    if (CDatabase* places = client->GetServer()->GetDatabase(CString(kDatabase))) {
      CArray<CAnyObject>* objects = places->GetObjectPackage()->GetObjects();
      for (uint32_t i = 0; i < objects->GetCount(); ++i) {
        CAnyObject* sight = objects->GetAt(i);
        CClass* cls = sight ? sight->GetClass() : nullptr;
        if (!cls) {
          report += "[no class]";
          continue;
        }
        CString comment, open, note;
        cls->GetField(CString(u"Comment"))->ObjectToString(comment, sight);
        cls->GetField(CString(u"Open"))->ObjectToString(open, sight);
        cls->GetField(CString(u"Note"))->ObjectToString(note, sight);
        report += "[" + platform::ToUtf8(comment.GetBuffer()) + "|" + platform::ToUtf8(open.GetBuffer()) + "|" +
                  platform::ToUtf8(note.GetBuffer()) + "]";
      }
    }
  client->Disconnect();
  delete client;
  std::fprintf(stderr, "read %s\n", report.c_str());
  std::exit(0);
}

TEST_F(UserFieldsTest, ATextFieldIsSetReadAndReadBackByAnotherStart) {
  ASSERT_TRUE(Server()->CreateDatabase(CString(kDatabase), nullptr, nullptr, 0));
  CDatabase* places = Server()->GetDatabase(CString(kDatabase));
  ASSERT_NE(places, nullptr);
  {
    CTransactor scope(Client()->GetDefaultTransaction());
    CClass* cls = MakeSightClass();
    ASSERT_NE(cls, nullptr);
    for (const char16_t* comment : kComments) {
      CAnyObject* sight = cls->CreateInstance();
      ASSERT_NE(sight, nullptr);
      // A fresh instance reads as empty, before anything is set.
      EXPECT_EQ(Text(cls, sight, u"Comment"), "");
      if (comment) {
        ASSERT_TRUE(cls->GetField(CString(u"Comment"))->ObjectFromString(CString(comment), sight));
        EXPECT_EQ(Text(cls, sight, u"Comment"), platform::ToUtf8(comment));
      }
      CBoolean open;
      open.SetValue(comment != nullptr);
      ASSERT_TRUE(cls->GetField(CString(u"Open"))->SetField(sight, &open));
      CString note(u"after the date");
      ASSERT_TRUE(cls->GetField(CString(u"Note"))->SetField(sight, &note));
      places->GetObjectPackage()->GetObjects()->Append(sight);
    }
  }
  ASSERT_TRUE(Client()->GetDefaultTransaction()->SynchronousCommit());
  Stop();
  EXPECT_EXIT(ReadBackInAProcessOfItsOwn(), ::testing::ExitedWithCode(0),
              "read \\[Монумент; відкрито 1967\\|1\\|after the date\\]\\[\\|1\\|after the date\\]"
              "\\[\\|0\\|after the date\\]\n");
}

// Each value field is stored as its object's own stored form, in field order, with
// nothing around it.
TEST_F(UserFieldsTest, TheStoredFormHoldsEachValuesOwnForm) {
  ASSERT_TRUE(Server()->CreateDatabase(CString(kDatabase), nullptr, nullptr, 0));
  CTransactor scope(Client()->GetDefaultTransaction());
  CClass* cls = MakeSightClass();
  ASSERT_NE(cls, nullptr);
  CPtr<CAnyObject> sight(cls->CreateInstance());
  ASSERT_NE(sight.Get(), nullptr);
  CString comment(u"Башта"), note(u"");
  ASSERT_TRUE(cls->GetField(CString(u"Comment"))->SetField(sight.Get(), &comment));
  CStream written;
  ASSERT_TRUE(cls->WriteInstance(sight.Get(), &written));

  CStream expected;
  comment.ObjectToBuffer(&expected);
  uint8_t closed = 0;
  expected.Write(&closed, 1);
  CDate never;
  never.ObjectToBuffer(&expected);
  note.ObjectToBuffer(&expected);
  sight->ObjectToBuffer(&expected);  // the compiled part
  ASSERT_EQ(written.GetSize(), expected.GetSize());
  EXPECT_EQ(std::memcmp(written.GetBuffer(), expected.GetBuffer(), expected.GetSize()), 0);

  // Read into a new instance: the fields come back, the stream is used up exactly.
  CPtr<CAnyObject> back(cls->CreateInstance());
  written.Seek(0);
  ASSERT_TRUE(cls->ReadInstance(back.Get(), &written));
  EXPECT_TRUE(written.IsEnd());
  EXPECT_EQ(Text(cls, back.Get(), u"Comment"), "Башта");
}

TEST_F(UserFieldsTest, TheValuesBlocksGoWithTheInstance) {
  ASSERT_TRUE(Server()->CreateDatabase(CString(kDatabase), nullptr, nullptr, 0));
  CTransactor scope(Client()->GetDefaultTransaction());
  CClass* cls = MakeSightClass();
  ASSERT_NE(cls, nullptr);
  CAnyObject* sight = cls->CreateInstance();
  ASSERT_NE(sight, nullptr);
  CString text(u'x', 200);
  ASSERT_TRUE(cls->GetField(CString(u"Comment"))->SetField(sight, &text));
  CField* comment = cls->GetField(CString(u"Comment"));
  auto* held = reinterpret_cast<CString*>(reinterpret_cast<uint8_t*>(sight) + comment->GetPosition());
  const char16_t* buffer = held->GetBuffer();
  CHeap* heap = g_KernelState->m_ObjectCache;
  ASSERT_NE(heap->GetBlockSize(buffer), 0u);
  delete sight;
  EXPECT_EQ(heap->GetBlockSize(buffer), 0u) << "the text's block outlived its instance";
}


// Every start lays the classes out again: fields that stay where they lie are no change
// for the transaction to write; a field that moves is one.
TEST_F(UserFieldsTest, LayingOutAgainRecordsOnlyTheFieldsThatMove) {
  ASSERT_TRUE(Server()->CreateDatabase(CString(kDatabase), nullptr, nullptr, 0));
  CTransaction* transaction = Client()->GetDefaultTransaction();
  CClass* cls = nullptr;
  {
    CTransactor scope(transaction);
    cls = MakeSightClass();
    ASSERT_NE(cls, nullptr);
  }
  ASSERT_TRUE(transaction->SynchronousCommit());
  CField* open = cls->GetField(CString(u"Open"));
  CField* since = cls->GetField(CString(u"Since"));
  ASSERT_NE(open, nullptr);
  ASSERT_NE(since, nullptr);
  const uint32_t sinceAt = since->GetPosition();

  CTransactor scope(transaction);
  cls->ApplyFields();
  EXPECT_FALSE(transaction->HasModifiedObjects());

  // A flag that becomes a text moves the field after it.
  *open->GetType()->GetName() = u"CString";
  cls->ApplyFields();
  EXPECT_NE(since->GetPosition(), sinceAt);
  CAnyPtrArray* changed = transaction->GetModifiedObjects();
  ASSERT_NE(changed, nullptr);
  bool openRecorded = false, sinceRecorded = false;
  for (uint32_t i = 0; i < changed->GetCount(); ++i) {
    openRecorded = openRecorded || changed->DoGetInstance(i) == open;
    sinceRecorded = sinceRecorded || changed->DoGetInstance(i) == since;
  }
  EXPECT_TRUE(openRecorded);
  EXPECT_TRUE(sinceRecorded);
  transaction->Rollback();
}

}  // namespace
}  // namespace gnx

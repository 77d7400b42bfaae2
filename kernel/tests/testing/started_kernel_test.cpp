// The started test kernel that every library's tests get from kernel/testing, used as
// a library above the kernel uses it: the toy library's class (registered when the
// template was made) made by name, stored and committed, and read back after a
// restart of the kernel on the same folder; the template itself is left untouched.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "gnx/class.h"
#include "gnx/field.h"
#include "gnx/library.h"
#include "gnx/reference.h"
#include "gnx/testing/kernel_fixture.h"
#include "gnx/testing/program_folder.h"
#include "gnx/transaction.h"
#include "gnx/transactor.h"
#include "gnx/user.h"
#include "test_files.h"

namespace gnx::testing {
namespace {

class StartedKernel : public StartedKernelTest {
 protected:
  CClass* Track() {
    CClass* track = Server()->FindClass(CString(u"CToyTrack"), true);
    EXPECT_NE(track, nullptr) << "the template registered the toy library";
    return track;
  }
  static std::u16string FieldText(CClass* cls, CAnyObject* object, const char16_t* name) {
    CString text;
    CField* field = cls->GetField(CString(name));
    if (!field || !field->ObjectToString(text, object)) return u"<none>";
    return text.GetBuffer();
  }
};

// Each test case starts on a copy of its own: the system database and the catalogued
// toy library are there, the modules are the build's own through links.
TEST_F(StartedKernel, EachTestCaseStartsOnACopyOfTheTemplate) {
  EXPECT_NE(Folder(), TemplateFolder());
  EXPECT_TRUE(Exists(Folder() + "/gnxkernel.gnx"));
  char target[4096] = {};
  EXPECT_GT(readlink((Folder() + "/libGNXKernel.so").c_str(), target, sizeof target - 1), 0);
  EXPECT_NE(Server()->GetLibrary(CString(u"libkfix_toy.so")), nullptr);
  EXPECT_NE(Track(), nullptr);
}

TEST_F(StartedKernel, AStoredToyObjectReadsBackAfterARestart) {
  const std::vector<uint8_t> templateBytes = ReadFile(TemplateFolder() + "/gnxkernel.gnx");
  ASSERT_FALSE(templateBytes.empty());
  auto* user = dynamic_cast<CPredefinedUser*>(Client()->GetUser());
  ASSERT_NE(user, nullptr);
  EXPECT_EQ(user->GetType(), CPredefinedUser::kSystem);

  CLibrary* toy = Server()->GetLibrary(CString(u"libkfix_toy.so"));
  ASSERT_NE(toy, nullptr);
  toy->Connect();
  CClass* track = Track();
  ASSERT_NE(track, nullptr);
  CObjectID id;
  {
    CTransactor scope(Client()->GetDefaultTransaction());
    CAnyObject* made = track->CreateInstance();
    ASSERT_NE(made, nullptr);
    made->AddRef();  // a root of the database
    ASSERT_TRUE(track->GetField(CString(u"m_Length"))->ObjectFromString(CString(u"1250"), made));
    ASSERT_TRUE(track->GetField(CString(u"m_Name"))->ObjectFromString(CString(u"Ring road"), made));
    made->CommitObject(0, false);
    ASSERT_TRUE(scope.GetTransaction()->SynchronousCommit());
    id = *made->GetObjectID();
  }
  ASSERT_TRUE(id.IsExist());

  ASSERT_TRUE(Restart());
  Server()->GetLibrary(CString(u"libkfix_toy.so"))->Connect();
  CAnySoftRef ref;
  *ref.GetRawID() = id;
  ref.GetRawID()->SetFlags(static_cast<uint16_t>(id.GetFlags() | CAbstractRef::kSoft));
  CAnyObject* back = ref.DoGetInstance(nullptr, false);
  ASSERT_NE(back, nullptr);
  ASSERT_EQ(back->GetClass(), Track());
  EXPECT_EQ(FieldText(Track(), back, u"m_Length"), u"1250");
  EXPECT_EQ(FieldText(Track(), back, u"m_Name"), u"Ring road");
  // What the test stored went into its own folder only.
  EXPECT_EQ(ReadFile(TemplateFolder() + "/gnxkernel.gnx"), templateBytes);
}

}  // namespace
}  // namespace gnx::testing

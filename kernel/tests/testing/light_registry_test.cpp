// The light class registry that every library's tests get from kernel/testing: the
// kernel's classes are there, a library's registration adds its own from their texts,
// and instances made by name are the library's compiled class with its fields laid out
// at their compiled offsets.
#include <gtest/gtest.h>

#include "gnx/class.h"
#include "gnx/field.h"
#include "gnx/string.h"
#include "gnx/testing/registry_fixture.h"
#include "platform/utf16.h"

namespace gnx::testing {
namespace {

constexpr const char* kToyLibrary = GNX_KERNEL_FIXTURES "/libkfix_toy.so";

class LightRegistry : public ClassRegistryTest {};

TEST_F(LightRegistry, ALibrarysClassesJoinTheKernelsAndAreMadeByName) {
  for (const char16_t* kernelClass : {u"CAnyObject", u"CString", u"CAnyBuffer", u"CServer"})
    EXPECT_NE(m_Host.FindClass(CString(kernelClass)), nullptr) << platform::ToUtf8(kernelClass);
  EXPECT_EQ(m_Host.FindClass(CString(u"CToyTrack")), nullptr);

  ASSERT_TRUE(RegisterLibrary(kToyLibrary, u"kfix_toy.dll"));
  CArray<CClass>* classes = m_Host.GetLibraryClasses(CString(u"kfix_toy.dll"));
  ASSERT_NE(classes, nullptr);
  ASSERT_EQ(classes->GetCount(), 1u);
  CClass* track = classes->GetAt(0);
  EXPECT_TRUE(track->GetName()->IsEqual(u"CToyTrack", true));
  EXPECT_TRUE(track->GetParent()->GetName()->IsEqual(u"CAnyObject", true));
  EXPECT_NE(track->GetClassIDIndex(), 0);

  CAnyObject* instance = track->CreateInstance();
  ASSERT_NE(instance, nullptr);
  EXPECT_EQ(instance->GetClass(), track);
  // The text field is at the compiled offset: a value set through the class reads back.
  CField* name = track->GetField(CString(u"m_Name"));
  ASSERT_NE(name, nullptr);
  auto* text = reinterpret_cast<CString*>(reinterpret_cast<char*>(instance) + name->GetPosition());
  *text = u"Ring road";
  EXPECT_TRUE(text->IsEqual(u"Ring road", true));
  delete instance;
}

}  // namespace
}  // namespace gnx::testing

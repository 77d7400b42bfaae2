// Reading descriptors while no server answers the languages' lookups: the class
// registry's own classes stand for the catalogue, in the checks as in the executions.
#include <gtest/gtest.h>

#include <string>

#include "../registry/registry_fixture.h"
#include "gnx/gnml.h"
#include "gnx/language_registry.h"
#include "platform/utf16.h"

namespace gnx {
namespace {

using GNMLRegistryLookupTest = testing::RegistryTest;

TEST_F(GNMLRegistryLookupTest, ParentsAndTypesFoundInTheClassRegistry) {
  ASSERT_EQ(GetLanguageRegistry(), nullptr);
  auto* base = new CClass;
  base->SetName(u"CLookupBase");
  m_Host.m_Stored.push_back(base);
  CString error;
  CClass* read = CGNML::ReadDescriptor(
      CString(u"<class name='CLookupDerived'><protected><parent name='CLookupBase'/></protected><public><field "
              u"name='m_Base'><type name='CLookupBase'/></field></public></class>"),
      error);
  ASSERT_NE(read, nullptr) << platform::ToUtf8(error.GetBuffer());
  EXPECT_EQ(read->GetParent(), base);
  EXPECT_EQ(read->GetInheritanceAccess(), CAnyMetadata::kProtected);
  ASSERT_EQ(read->GetFieldCount(), 1u);
  EXPECT_EQ(std::u16string(read->GetFieldAt(0)->GetType()->GetName()->GetBuffer()), u"CLookupBase");

  // A class the registry does not hold is still refused.
  EXPECT_EQ(CGNML::ReadDescriptor(CString(u"<class name='CLookupOther'><public><parent name='CNowhere'/></public>"
                                          u"</class>"),
                                  error),
            nullptr);
  EXPECT_FALSE(error.IsEmpty());
}

}  // namespace
}  // namespace gnx

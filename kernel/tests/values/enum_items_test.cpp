// An enumeration takes its items from its registered class: only a value equal to one
// of them is taken, and a class that declares none allows none.
#include <gtest/gtest.h>

#include "gnx/array.h"
#include "gnx/enum.h"
#include "gnx/integer.h"
#include "gnx/ptr.h"
#include "gnx/testing/registry_fixture.h"

namespace gnx::testing {
namespace {

class EnumItems : public ClassRegistryTest {};

TEST_F(EnumItems, OnlyTheItemsOfItsClassAreTaken) {
  CClass* cls = m_Host.FindClass(CString(u"CEnum"));
  ASSERT_NE(cls, nullptr);
  CPtr<CEnum> value(static_cast<CEnum*>(cls->CreateInstance()));
  ASSERT_NE(value.Get(), nullptr);
  ASSERT_EQ(value->GetClass(), cls);
  auto* two = new CInteger(2);
  auto* three = new CInteger(3);
  CPtr<CAnyObject> hold2(two), hold3(three);

  // No items declared: nothing is taken, and no text is valid.
  value->SetValue(two);
  EXPECT_EQ(value->GetValue(), nullptr);
  EXPECT_FALSE(value->IsValidString(CString(u"2"), nullptr));

  cls->GetEnumerations()->Append(new CInteger(1));
  cls->GetEnumerations()->Append(new CInteger(2));
  value->SetValue(two);
  EXPECT_EQ(value->GetValue(), two);  // the given object, equal to an item
  value->SetValue(three);
  EXPECT_EQ(value->GetValue(), two);  // outside the items: kept
  EXPECT_TRUE(value->IsValidString(CString(u"7"), nullptr));  // an integer item reads any text
}

}  // namespace
}  // namespace gnx::testing

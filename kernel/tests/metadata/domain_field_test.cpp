// Domain fields: the instance is the field's content.
#include "gnx/domain_field.h"

#include <gtest/gtest.h>

#include "gnx/integer.h"
#include "metadata_fixture.h"

namespace gnx {
namespace {

// Checks a domain field, where reading gives the record object itself and writing changes the
// value inside it. One record goes through the object exchange and then the 64-bit one.
class DomainFieldTest : public testing::MetadataTest {};

TEST_F(DomainFieldTest, TheInstanceIsTheValue) {
  CDomainField* f = new CDomainField;
  *f->GetType()->GetName() = u"CInteger";
  CInteger* record = new CInteger(3);
  CInteger* seven = new CInteger(7);
  CAnyPtr value;
  ASSERT_TRUE(f->GetFieldEx(record, value));
  EXPECT_EQ(value.DoGetInstance(), record);
  // The value is copied into the record: it now holds 7, and seven remains a separate object.
  EXPECT_TRUE(f->SetField(record, static_cast<CAnyObject*>(seven)));
  EXPECT_EQ(record->GetValue(), 7);
  EXPECT_EQ(f->GetSize(), 0u);
  EXPECT_EQ(f->GetOriginal(), 0);  // the stored code, not computed

  // The 64-bit exchange carries whole addresses.
  int64_t address = 0;
  ASSERT_TRUE(f->GetField(record, address));
  EXPECT_EQ(reinterpret_cast<CInteger*>(static_cast<intptr_t>(address)), record);
  CInteger* nine = new CInteger(9);
  EXPECT_TRUE(f->SetField(record, static_cast<int64_t>(reinterpret_cast<intptr_t>(nine))));
  EXPECT_EQ(record->GetValue(), 9);
  *f->GetType()->GetName() = u"long";
  // The same call worked while the type was CInteger; with the type named long an address is
  // refused.
  EXPECT_FALSE(f->SetField(record, static_cast<int64_t>(reinterpret_cast<intptr_t>(nine))));

  auto* copy = dynamic_cast<CDomainField*>(f->Clone(nullptr));
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(copy->IsIdentical(f, true));
  // value still refers to record, so it lets go before the deletes.
  value.DoSetInstance(nullptr);
  for (CAnyObject* o : std::initializer_list<CAnyObject*>{f, record, seven, nine, copy}) delete o;
}

}  // namespace
}  // namespace gnx

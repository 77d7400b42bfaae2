#include "platform/handles.h"

#include <gtest/gtest.h>

namespace {

struct Thing : platform::HandleObject {
  Thing() : HandleObject(platform::HandleKind::kPen) {}
};

TEST(Handles, IdsAreNeverReusedAndKindsAreChecked) {
  uint32_t a = platform::RegisterHandle(std::make_shared<Thing>());
  ASSERT_NE(a, 0u);
  EXPECT_NE(platform::LookupAs<Thing>(a, platform::HandleKind::kPen), nullptr);
  EXPECT_EQ(platform::LookupHandle(a, platform::HandleKind::kBrush), nullptr);
  EXPECT_EQ(platform::KindOfHandle(a), platform::HandleKind::kPen);
  EXPECT_NE(platform::CloseHandleEntry(a), nullptr);
  EXPECT_EQ(platform::LookupHandle(a, platform::HandleKind::kPen), nullptr);
  EXPECT_EQ(platform::KindOfHandle(a), platform::HandleKind::kOther);
  EXPECT_EQ(platform::KindOfHandle(0), platform::HandleKind::kOther);
  uint32_t b = platform::RegisterHandle(std::make_shared<Thing>());
  EXPECT_GT(b, a);
  EXPECT_EQ(platform::CloseHandleEntry(a), nullptr);
  EXPECT_EQ(platform::LookupHandle(0, platform::HandleKind::kPen), nullptr);
  platform::CloseHandleEntry(b);
}

TEST(Handles, CountsFollowOpenHandlesPerKind) {
  using platform::HandleKind;
  const size_t pens = platform::CountHandles(HandleKind::kPen);
  const size_t brushes = platform::CountHandles(HandleKind::kBrush);
  uint32_t a = platform::RegisterHandle(std::make_shared<Thing>());
  uint32_t b = platform::RegisterHandle(std::make_shared<Thing>());
  EXPECT_EQ(platform::CountHandles(HandleKind::kPen), pens + 2);
  EXPECT_EQ(platform::CountHandles(HandleKind::kBrush), brushes);
  platform::CloseHandleEntry(a);
  EXPECT_EQ(platform::CountHandles(HandleKind::kPen), pens + 1);
  platform::CloseHandleEntry(b);
  platform::CloseHandleEntry(b);
  EXPECT_EQ(platform::CountHandles(HandleKind::kPen), pens);
}

}  // namespace

#include <gtest/gtest.h>

#include "heap/address_window.h"
#include "gnx/handle.h"

namespace gnx {
namespace {

TEST(Handles, WindowAddressesAreOffsetsOthersGetSlots) {
  EXPECT_EQ(PtrToHandle(nullptr), 0u);
  EXPECT_EQ(HandleToPtr(0), nullptr);
  char* block = static_cast<char*>(window::Allocate(10000));
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(window::SizeOf(block), 12288u);
  uint32_t h = PtrToHandle(block + 5);
  EXPECT_GE(h, handle_detail::kSlotsBegin + handle_detail::kSlotsBytes);  // past the table
  EXPECT_EQ(HandleToPtr(h), block + 5);
  EXPECT_EQ(PtrToHandle(block + 6), h + 1);  // order of addresses is order of handles

  int onStack = 0;
  static int aStatic = 0;
  EXPECT_EQ(FindHandle(&onStack), 0u);  // looking makes no slot
  uint32_t s = PtrToHandle(&onStack);
  uint32_t t = PtrToHandle(&aStatic);
  EXPECT_NE(s, 0u);
  EXPECT_NE(s, t);
  EXPECT_EQ(PtrToHandle(&onStack), s);  // one slot per address
  EXPECT_EQ(FindHandle(&onStack), s);
  EXPECT_EQ(HandleToPtr(s), &onStack);
  EXPECT_EQ(HandleToPtr(t), &aStatic);
  ReleaseHandleSlot(&onStack);
  EXPECT_EQ(FindHandle(&onStack), 0u);
  EXPECT_EQ(HandleToPtr(s), nullptr);
  ReleaseHandleSlot(&aStatic);

  EXPECT_EQ(window::Release(block + 1), 0u);  // not a start: nothing
  EXPECT_EQ(window::Release(block), 12288u);
  EXPECT_EQ(window::SizeOf(block), 0u);
}

}  // namespace
}  // namespace gnx

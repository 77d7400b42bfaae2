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

// Many addresses off the window hold slots at once (more than the kinds of address the
// release tells apart without its lock): giving back some leaves every other one found,
// and each given back is gone.
TEST(Handles, SlotsOfManyAddressesAreGivenBackOneByOne) {
  static int cells[10000];
  for (int& cell : cells) ASSERT_NE(PtrToHandle(&cell), 0u);
  for (int i = 0; i < 10000; i += 2) ReleaseHandleSlot(&cells[i]);
  for (int i = 0; i < 10000; ++i) {
    const uint32_t h = FindHandle(&cells[i]);
    if (i % 2 == 0) {
      ASSERT_EQ(h, 0u) << i;
    } else {
      ASSERT_NE(h, 0u) << i;
      ASSERT_EQ(HandleToPtr(h), &cells[i]) << i;
    }
  }
  for (int i = 1; i < 10000; i += 2) ReleaseHandleSlot(&cells[i]);
  for (int& cell : cells) ASSERT_EQ(FindHandle(&cell), 0u);
}

}  // namespace
}  // namespace gnx

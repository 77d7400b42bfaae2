// Built at -O2 (see the kernel's CMakeLists): the optimiser may drop stores into a
// block before an object's lifetime starts, which must not change its local flags.
#include <gtest/gtest.h>

#include <cstring>

#include "gnx/factory.h"
#include "gnx/object.h"
#include "object_fixture.h"

namespace gnx {
namespace {

class TInner : public CAnyObject {
 public:
  explicit TInner(int v = 0) : m_V(v) {}
  int m_V;
};

class TOuter : public CAnyObject {
 public:
  explicit TOuter(TInner* other = nullptr) : m_Other(other) {}
  TInner* m_Other;
  TInner m_Embedded{5};
};

using PlacementO2Test = testing::KernelTest;

TEST_F(PlacementO2Test, NewGivesOwnBlockAndZeroCounts) {
  // The inner allocation runs between the outer's allocation and its constructor.
  auto* outer = new TOuter(new TInner(3));
  EXPECT_EQ(outer->GetLocalFlags(), CAnyObject::kOwnBlock);
  EXPECT_EQ(outer->m_Other->GetLocalFlags(), CAnyObject::kOwnBlock);
  EXPECT_EQ(outer->m_Embedded.GetLocalFlags(), 0);
  EXPECT_EQ(outer->GetPtrCount(), 0);
  EXPECT_EQ(outer->GetRefCount(), 0);
  EXPECT_EQ(outer->m_Other->GetRefCount(), 0);
  delete outer->m_Other;
  delete outer;

  void* block = Heap()->Alloc(sizeof(TOuter), false, true);
  std::memset(block, 0xA5, sizeof(TOuter));
  CFactory<TOuter> factory;
  CAnyObject* placed = factory.CreateInstance(block);
  EXPECT_EQ(placed->GetLocalFlags(), CAnyObject::kOwnBlock);
  EXPECT_EQ(placed->GetPtrCount(), 0);
  EXPECT_EQ(placed->GetRefCount(), 0);
  delete placed;

  TOuter onStack;
  EXPECT_EQ(onStack.GetLocalFlags(), CAnyObject::kOnStack);
  EXPECT_EQ(onStack.m_Embedded.GetLocalFlags(), CAnyObject::kOnStack);
}

}  // namespace
}  // namespace gnx

/*
 * Checks that a factory creates objects of its class, on the kernel heap or in memory supplied by
 * the caller, and reports the size and member offsets of that class. The base factory is the empty
 * case: it makes nothing and hands a given place straight back. TWidget supplies a member table,
 * and TFragile a constructor that can be made to fail.
 */
#include "gnx/factory.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "object_fixture.h"

namespace gnx {
namespace {

class TWidget : public CAnyObject {
 public:
  int64_t m_A = 1;
  int32_t m_B = 2;
  GNX_MEMBERS(TWidget);
};

GNX_MEMBER_TABLE(TWidget) {
  static const TMemberOffset kMembers[] = {GNX_MEMBER(TWidget, m_A), GNX_MEMBER(TWidget, m_B)};
  return {kMembers, 2};
}

// A switch, so that one TFragile can be built normally before the next one throws.
bool g_Throw = false;

class TFragile : public CAnyObject {
 public:
  TFragile() {
    if (g_Throw) throw std::runtime_error("constructor failed");
  }
  char m_Payload[40] = {};
};

using FactoryTest = testing::KernelTest;

TEST_F(FactoryTest, BaseFactoryMakesNothing) {
  CAnyFactory base;
  char place[16];
  EXPECT_EQ(base.CreateInstance(), nullptr);
  EXPECT_EQ(static_cast<void*>(base.CreateInstance(place)), static_cast<void*>(place));
  EXPECT_EQ(base.GetInstanceSize(), 0u);
  EXPECT_EQ(base.GetMemberOffsets().m_Count, 0u);
  // A factory holds no data beyond its virtual table pointer.
  static_assert(sizeof(CAnyFactory) == sizeof(void*));
  static_assert(sizeof(CFactory<TWidget>) == sizeof(void*));
}

TEST_F(FactoryTest, HeapAndInPlaceInstances) {
  CFactory<TWidget> onStack;
  auto* registered = new CFactory<TWidget>;  // a plain heap block, as the registry keeps them
  EXPECT_EQ(BlockFlags(registered), 0x01);
  EXPECT_EQ(onStack.GetInstanceSize(), sizeof(TWidget));

  CAnyObject* a = onStack.CreateInstance();
  CAnyObject* b = registered->CreateInstance();
  for (CAnyObject* o : {a, b}) {
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->GetLocalFlags(), CAnyObject::kOwnBlock);
    EXPECT_TRUE(o->IsValidObject());
    EXPECT_EQ(typeid(*o), typeid(TWidget));
    // The default value shows that the constructor ran and the block was not merely allocated.
    EXPECT_EQ(static_cast<TWidget*>(o)->m_B, 2);
  }
  delete a;
  delete b;

  void* place = Heap()->Alloc(onStack.GetInstanceSize(), true, true);
  CAnyObject* c = onStack.CreateInstance(place);
  EXPECT_EQ(static_cast<void*>(c), place);
  EXPECT_EQ(c->GetLocalFlags(), CAnyObject::kOwnBlock);
  // The caller's block came from the kernel heap, so the object is deleted like any other.
  delete c;
  CAnyFactory::operator delete(registered);  // freed without a destructor
}

TEST_F(FactoryTest, ThrowingConstructorLeavesNoBlock) {
  CFactory<TFragile> factory;
  CAnyObject* probe = factory.CreateInstance();
  void* spot = probe;
  delete probe;  // the same spot is handed out next, by best fit
  g_Throw = true;
  EXPECT_THROW(factory.CreateInstance(), std::runtime_error);
  g_Throw = false;
  // The failed object would have taken the probe's spot; finding no block there shows that it was
  // given back.
  EXPECT_EQ(Heap()->FindBlock(spot), nullptr);
}

TEST_F(FactoryTest, MemberOffsetsAreTheBuildsOwn) {
  CFactory<TWidget> factory;
  TMemberTable table = factory.GetMemberOffsets();
  ASSERT_EQ(table.m_Count, 2u);
  TWidget w;
  // The expected offset is measured on a live object, independently of the table the macros build.
  EXPECT_EQ(table.m_Entries[0].m_Offset,
            static_cast<uint32_t>(reinterpret_cast<char*>(&w.m_A) - reinterpret_cast<char*>(&w)));
  EXPECT_EQ(table.m_Entries[1].m_Offset,
            static_cast<uint32_t>(reinterpret_cast<char*>(&w.m_B) - reinterpret_cast<char*>(&w)));
  EXPECT_EQ(table.m_Entries[0].m_Size, 8u);
  EXPECT_STREQ(table.m_Entries[1].m_Name, "m_B");
}

}  // namespace
}  // namespace gnx

/*
 * Checks how counted pointers keep an object alive and when they delete it. A pointer counts on
 * the object that owns the heap block, so a pointer to an embedded part holds the whole aggregate.
 * A pointer that goes out of scope deletes its object at zero just while the collector switch is
 * on, whereas Remove deletes a heap object at zero in either state. The list test builds on this,
 * since the head and the links are such pointers.
 */
#include "gnx/ptr.h"

#include <gtest/gtest.h>

#include "gnx/list_object.h"
#include "object_fixture.h"

namespace gnx {
namespace {

// Shared by the destructors of both test classes, so each test that reads it sets it to 0 first.
int g_Deleted = 0;

class TItem : public CAnyObject {
 public:
  ~TItem() override { ++g_Deleted; }
  CAnyObject m_Part;
};

class TListItem : public CAnyListObject {
 public:
  ~TListItem() override { ++g_Deleted; }
};

TItem g_StaticItem;

using PtrTest = testing::KernelTest;

TEST_F(PtrTest, CountsTheObjectThatOwnsTheBlock) {
  g_Deleted = 0;
  CAnyObject onStack;
  auto* item = new TItem;
  {
    // b and c both count on item, which gives 2. The stack object is not counted at all, and the
    // static one counts on itself.
    CPtr<CAnyObject> a(&onStack), b(item), c(&item->m_Part), d(&g_StaticItem);
    EXPECT_EQ(onStack.GetPtrCount(), 0);
    EXPECT_EQ(item->GetPtrCount(), 2);  // itself and its embedded part
    EXPECT_EQ(item->m_Part.GetPtrCount(), 0);
    EXPECT_EQ(g_StaticItem.GetPtrCount(), 1);
    b = item;  // the same object again changes nothing
    EXPECT_EQ(item->GetPtrCount(), 2);
    CPtr<CAnyObject> copy(b);
    EXPECT_EQ(item->GetPtrCount(), 3);
    EXPECT_TRUE(copy == b);
  }
  EXPECT_EQ(item->GetPtrCount(), 0);  // collector off: released, still allocated
  EXPECT_EQ(g_StaticItem.GetPtrCount(), 0);
  EXPECT_EQ(g_Deleted, 0);
  EXPECT_TRUE(item->IsValidObject());
  delete item;
}

TEST_F(PtrTest, InsideAPlainBlockNothingIsCounted) {
  void* plain = Heap()->Alloc(sizeof(CAnyObject), true, false);
  auto* inPlain = ::new (plain) CAnyObject;
  {
    // An object inside a plain block does not own that block, so the pointer neither counts it nor
    // deletes it on Remove.
    CPtr<CAnyObject> p(inPlain);
    EXPECT_EQ(inPlain->GetPtrCount(), 0);
    p.Remove();
    EXPECT_FALSE(p.IsExist());
  }
  inPlain->~CAnyObject();
  Heap()->Free(plain);
}

TEST_F(PtrTest, CollectorSwitchDecidesTheLastRelease) {
  g_Deleted = 0;
  auto* item = new TItem;
  {
    CPtr<TItem> p(item);
    // Switched on inside the scope, so that the release at the closing brace is the one it
    // affects.
    SetCollecting(true);
  }
  SetCollecting(false);
  EXPECT_EQ(g_Deleted, 1);

  auto* aggregate = new TItem;
  {
    CPtr<CAnyObject> part(&aggregate->m_Part);
    SetCollecting(true);
  }
  SetCollecting(false);
  EXPECT_EQ(g_Deleted, 1);  // a pointer to an embedded object never deletes on release
  EXPECT_EQ(aggregate->GetPtrCount(), 0);
  delete aggregate;
}

TEST_F(PtrTest, RemoveDeletesAtZeroWhateverTheSwitch) {
  g_Deleted = 0;
  auto* item = new TItem;
  CPtr<TItem> first(item), second(item);
  first.Remove();
  EXPECT_EQ(g_Deleted, 0);
  EXPECT_EQ(item->GetPtrCount(), 1);
  second.Remove();
  EXPECT_EQ(g_Deleted, 1);
  EXPECT_FALSE(second.IsExist());

  auto* aggregate = new TItem;
  CPtr<CAnyObject> part(&aggregate->m_Part);
  part.Remove();  // the aggregate goes
  EXPECT_EQ(g_Deleted, 2);

  CPtr<TItem> onStatic(&g_StaticItem);
  // The count drops to 0, but a static object has no heap block, so nothing is deleted.
  onStatic.Remove();
  EXPECT_EQ(g_StaticItem.GetPtrCount(), 0);
  EXPECT_EQ(g_Deleted, 2);

  CAnyObject onStack;
  CPtr<CAnyObject> toStack(&onStack);
  toStack.Remove();
  EXPECT_FALSE(toStack.IsExist());
  EXPECT_EQ(onStack.GetPtrCount(), 0);
}

TEST_F(PtrTest, ListAppendRemoveAndFirst) {
  g_Deleted = 0;
  CPtr<CAnyListObject> head;
  auto* a = new TListItem;
  auto* b = new TListItem;
  auto* c = new TListItem;
  // Despite its name the call puts the element at the head, so appending a, b and c gives the
  // order c, b, a.
  a->DoListAppend(head);
  EXPECT_EQ(head.Get(), a);
  EXPECT_EQ(a->GetNext(), nullptr);
  b->DoListAppend(head);
  c->DoListAppend(head);
  b->DoListAppend(head);  // already a member: no change
  EXPECT_EQ(head.Get(), c);
  EXPECT_EQ(c->GetNext(), b);
  EXPECT_EQ(b->GetNext(), a);
  EXPECT_EQ(b->GetPtrCount(), 1);

  b->DoListRemove(head);  // inner element held only by the list: deleted
  EXPECT_EQ(g_Deleted, 1);
  EXPECT_EQ(c->GetNext(), a);

  c->DoListRemove(head);  // the head stays alive with the collector off
  EXPECT_EQ(head.Get(), a);
  EXPECT_EQ(g_Deleted, 1);
  EXPECT_EQ(c->GetNext(), a);  // its own link is kept
  EXPECT_EQ(c->GetPtrCount(), 0);

  c->DoListFirst(head);
  EXPECT_EQ(head.Get(), c);
  EXPECT_EQ(c->GetNext(), a);

  TListItem stranger;
  stranger.DoListRemove(head);  // not in the list: unchanged
  EXPECT_EQ(head.Get(), c);
  // Clearing the head leaves c allocated with a count of 0, and c still links to a. With keep, a
  // then has a count of 2; deleting c lowers it to 1, and keep.Remove() makes the third deletion
  // after b and c.
  head = nullptr;
  CPtr<CAnyListObject> keep(a);
  delete c;  // releases its link to a
  EXPECT_EQ(a->GetPtrCount(), 1);
  keep.Remove();
  EXPECT_EQ(g_Deleted, 3);
}

}  // namespace
}  // namespace gnx

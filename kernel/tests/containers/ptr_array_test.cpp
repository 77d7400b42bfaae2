#include "gnx/ptr_array.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "container_fixture.h"
#include "gnx/class_query.h"
#include "gnx/stream.h"
#include "gnxsys/exception.h"
#include "gnx/testing/sink_capture.h"

namespace gnx {
namespace {

using testing::TElement;
using testing::TRecordingSink;

class PtrArrayTest : public testing::ContainerTest {};

TEST_F(PtrArrayTest, SlotsCountTheirObjects) {
  auto* array = new CPtrArray<TElement>;
  auto* a = new TElement;
  auto* b = new TElement;
  CAnyDomain::TIterator it;
  EXPECT_EQ(array->DoFindFirst(it), nullptr);
  EXPECT_EQ(array->DoFindLast(it), nullptr);
  array->Append(a);
  array->Append(a);
  array->Insert(0, b);
  EXPECT_EQ(array->GetCount(), 3u);
  EXPECT_EQ(array->GetMemoryBuffer().GetSize(), 3 * sizeof(CAnyPtr));
  EXPECT_EQ(a->GetPtrCount(), 2);
  EXPECT_EQ(b->GetPtrCount(), 1);
  EXPECT_EQ(array->GetAt(0), b);
  array->SetAt(0, a);
  EXPECT_EQ(b->GetPtrCount(), 0);
  EXPECT_EQ(a->GetPtrCount(), 3);
  array->Append(nullptr);
  EXPECT_FALSE(array->IsExist(3u));
  EXPECT_EQ(array->GetAt(3), nullptr);  // an empty slot is null, no raise
  EXPECT_EQ(array->GetAt(99), nullptr);
  array->Clear();
  EXPECT_EQ(a->GetPtrCount(), 0);
  EXPECT_EQ(array->GetCount(), 0u);
  delete array;
  delete a;
  delete b;
}

// An item or an array inside another object counts on that object's block: appending
// and deleting must raise and lower the holder's count alone, and a deleted last slot
// must not be released again by the next append into its place.
TEST_F(PtrArrayTest, SlotsInsideAnotherObjectCountOnItsBlock) {
  struct THolder : CAnyObject {
    TElement m_Item;
    CAnyPtrArray m_Array;
  };
  auto* items = new THolder;  // lends its member as an item
  auto* arrays = new THolder;  // lends its member as the array
  auto* own = new TElement;
  CAnyPtrArray& array = arrays->m_Array;
  const int arraysBefore = arrays->GetPtrCount();
  array.DoAppend(own);
  array.DoAppend(&items->m_Item);
  EXPECT_EQ(items->GetPtrCount(), 1);
  EXPECT_EQ(items->m_Item.GetPtrCount(), 0);  // the member itself holds no count
  array.DoDelete(1);
  EXPECT_EQ(items->GetPtrCount(), 0);
  auto* next = new TElement;
  array.DoAppend(next);  // into the deleted slot's place
  EXPECT_EQ(items->GetPtrCount(), 0);
  EXPECT_EQ(next->GetPtrCount(), 1);
  array.DoDelete(0);
  EXPECT_EQ(own->GetPtrCount(), 0);
  EXPECT_EQ(array.DoGetInstance(0), next);
  EXPECT_EQ(arrays->GetPtrCount(), arraysBefore);
  array.Clear();
  delete items;
  delete arrays;
  delete own;
  delete next;
}

TEST_F(PtrArrayTest, RemoveRunsTheDeleteHookBeforeSearching) {
  auto* array = new CAnyPtrArray;
  auto* x = new TElement;
  auto* y = new TElement;
  TRecordingSink sink;
  array->AttachCollectionEvent(&sink);
  array->DoAppend(x);
  sink.m_Calls.clear();
  array->DoRemove(x);  // present: once before the search, once from the delete
  EXPECT_EQ(sink.Count(false), 2);
  EXPECT_EQ(array->GetCount(), 0u);
  EXPECT_EQ(x->GetPtrCount(), 0);
  sink.m_Calls.clear();
  array->DoRemove(y);  // absent: once
  EXPECT_EQ(sink.Count(false), 1);
  array->DoAppend(x);
  sink.m_Calls.clear();
  array->Clear();  // no hook
  EXPECT_TRUE(sink.m_Calls.empty());
  array->DetachCollectionEvent(&sink);
  delete array;
  delete x;
  delete y;
}

TEST_F(PtrArrayTest, ResizeCopyAndCompare) {
  auto* array = new CAnyPtrArray;
  auto* other = new CAnyPtrArray;
  std::vector<TElement*> items = {new TElement, new TElement, new TElement};
  for (TElement* item : items) other->DoAppend(item);
  array->DoAppend(items[2]);
  EXPECT_FALSE(array->IsEqual(other));
  EXPECT_FALSE(array->IsEqual(nullptr));
  other->CopyFrom(array);  // 3 elements become 1: the other two are released
  EXPECT_EQ(other->GetCount(), 1u);
  EXPECT_EQ(items[0]->GetPtrCount(), 0);
  EXPECT_EQ(items[1]->GetPtrCount(), 0);
  EXPECT_EQ(items[2]->GetPtrCount(), 2);
  EXPECT_TRUE(array->IsEqual(other));

  array->Resize(3);  // grows with empty slots
  EXPECT_EQ(array->GetCount(), 3u);
  EXPECT_EQ(array->DoGetInstance(1), nullptr);
  array->DoSetInstance(2, items[0]);
  array->Resize(1);  // the cut-off slots let go of their objects
  EXPECT_EQ(items[0]->GetPtrCount(), 0);
  EXPECT_EQ(array->DoGetInstance(0), items[2]);
  delete array;
  delete other;
  EXPECT_EQ(items[2]->GetPtrCount(), 0);  // the destructor releases
  for (TElement* item : items) delete item;
}

// An array whose insert hook refuses the objects it was told to.
class TPickyArray : public CAnyPtrArray {
 public:
  using CAnyPtrArray::DoInsert;
  std::vector<CAnyObject*> m_Refused;

 protected:
  bool DoInsert(const CAnyObject* collection, CAnyObject* item) override {
    if (std::find(m_Refused.begin(), m_Refused.end(), item) != m_Refused.end()) return false;
    return CAnyPtrArray::DoInsert(collection, item);
  }
};

// A batch is what appends one at a time make: the same slots in the same order after
// what the array held, each object counted once per slot, what the hook refuses left
// out, and every taken object told to the sinks; across more than one run of the
// batch's size, and with room given first.
TEST_F(PtrArrayTest, AppendObjectsTakesWhatAppendsOneByOneTake) {
  std::vector<TElement*> items;
  for (int i = 0; i < 150; ++i) items.push_back(new TElement);
  std::vector<CAnyObject*> batch(items.begin(), items.end());
  batch[7] = nullptr;  // an empty slot, as an append of null makes
  batch[90] = items[3];  // the same object twice
  for (bool roomFirst : {false, true}) {
    auto* one = new TPickyArray;
    auto* all = new TPickyArray;
    for (TPickyArray* a : {one, all}) {
      a->m_Refused = {items[0], items[64], items[149]};
      a->DoAppend(items[5]);
    }
    TRecordingSink sink;
    all->AttachCollectionEvent(&sink);
    if (roomFirst) all->Reserve(1 + 150);
    for (CAnyObject* o : batch) one->DoAppend(o);
    all->AppendObjects(batch.data(), static_cast<uint32_t>(batch.size()));
    EXPECT_EQ(all->GetCount(), 1u + 150 - 3) << roomFirst;
    EXPECT_TRUE(all->IsEqual(one)) << roomFirst;
    EXPECT_EQ(sink.Count(true), 150 - 3) << roomFirst;
    EXPECT_EQ(items[3]->GetPtrCount(), 4);  // twice in each array
    EXPECT_EQ(items[5]->GetPtrCount(), 4);
    EXPECT_EQ(items[0]->GetPtrCount(), 0);
    all->DetachCollectionEvent(&sink);
    all->AppendObjects(nullptr, 3);
    all->AppendObjects(batch.data(), 0);
    EXPECT_EQ(all->GetCount(), 1u + 150 - 3);
    delete one;
    delete all;
    for (TElement* item : items) EXPECT_EQ(item->GetPtrCount(), 0);
  }
  for (TElement* item : items) delete item;
}

// A batch counts on what a pointer counts on, and the release gives back just that: a
// member on its owner, an object on the stack on nothing, one with a block of its own
// on itself; also in a plain array given room first, whose slots are filled in place,
// and one by one after what it held.
TEST_F(PtrArrayTest, AppendObjectsCountsWhatAPointerCounts) {
  struct TOwner : public CAnyObject {
    TElement m_Part;
  };
  for (bool roomFirst : {false, true}) {
    auto* owner = new TOwner;
    auto* own = new TElement;
    TElement onStack;
    CAnyObject* batch[] = {&owner->m_Part, &onStack, own, &owner->m_Part, nullptr};
    auto* array = new CAnyPtrArray;
    if (roomFirst) array->Reserve(7);
    array->AppendObjects(batch, 5);
    if (roomFirst)
      for (CAnyObject* one : {static_cast<CAnyObject*>(own), static_cast<CAnyObject*>(nullptr)})
        array->AppendObjects(&one, 1);
    ASSERT_EQ(array->GetCount(), roomFirst ? 7u : 5u);
    for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(array->DoGetInstance(i), batch[i]) << i;
    if (roomFirst) {
      EXPECT_EQ(array->DoGetInstance(5), own);
      EXPECT_EQ(array->DoGetInstance(6), nullptr);
    }
    EXPECT_EQ(owner->GetPtrCount(), 2);
    EXPECT_EQ(owner->m_Part.GetPtrCount(), 0);
    EXPECT_EQ(onStack.GetPtrCount(), 0);
    EXPECT_EQ(own->GetPtrCount(), roomFirst ? 2 : 1);
    array->Clear();
    EXPECT_EQ(owner->GetPtrCount(), 0);
    EXPECT_EQ(own->GetPtrCount(), 0);
    EXPECT_EQ(onStack.GetPtrCount(), 0);
    delete array;
    delete own;
    delete owner;
  }
}

TEST_F(PtrArrayTest, IsNeverStoredOrCommitted) {
  auto* array = new CPtrArray<TElement>;
  auto* a = new TElement;
  array->Append(a);
  CStream stream;
  EXPECT_TRUE(array->ObjectToBuffer(&stream));
  EXPECT_EQ(stream.GetSize(), 0u);  // nothing is written

  // Its buffer never reports: a stored owner is not marked.
  struct TOwner : public CAnyObject {
    CAnyPtrArray m_List;
  };
  auto* owner = new TOwner;
  m_Store.SetBlockFlags(owner, CHeap::kStored);
  testing::FakeTransaction t(5);
  m_Directory.m_All.push_back(&t);
  m_Directory.Begin(&t);
  owner->m_List.DoAppend(a);
  m_Directory.End();
  EXPECT_TRUE(t.m_Modified.empty());
  // Unless the switch is cleared: then the buffer reports like any other.
  EXPECT_FALSE(owner->m_List.SetAsNotSerializable(false));
  m_Directory.Begin(&t);
  owner->m_List.DoAppend(a);
  m_Directory.End();
  EXPECT_EQ(t.m_Modified, (std::vector<CAnyObject*>{owner}));
  EXPECT_FALSE(owner->m_List.SetAsNotSerializable(true));
  EXPECT_TRUE(owner->m_List.GetLocalFlags() & CAnyObject::kNotSerializable);

  {
    testing::SinkCapture capture;
    EXPECT_THROW(array->CommitCollection(3), gnxsys::CException);
    EXPECT_NE(capture.Output().find("internal.gnx.CAnyPtrArray.CommitCollection"), std::string::npos);
  }

  auto lookup = [](const char16_t*) -> int64_t { return 0x500000011; };
  TClassObjectIDSource previous = SetClassObjectIDSource(lookup);
  int64_t result = 0;
  EXPECT_TRUE(array->RunMessage(CAnyObject::kClassQueryMessage, nullptr, &result));
  EXPECT_EQ(result, 0x500000011);
  EXPECT_FALSE(owner->m_List.RunMessage(CAnyObject::kClassQueryMessage, nullptr, &result));
  SetClassObjectIDSource(previous);
  delete owner;
  delete array;
  delete a;
}

}  // namespace
}  // namespace gnx

/*
 * Drives CAnyArray and the typed CArray through changes, iteration, storing and loading, and
 * checks what each step does to the elements and to the kernel around them. An element is held
 * either as a pointer, counted by GetPtrCount, or, in a stored holder, by its identifier, counted
 * by GetRefCount. The store m_Store counts its reads and writes, which shows when an element is
 * really fetched. A transaction has to be listed in m_Directory and begun before the change it
 * should record, and its records are checked after the end.
 */
#include "gnx/array.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "container_fixture.h"
#include "gnx/class_query.h"
#include "gnx/string.h"
#include "gnxsys/exception.h"
#include "platform/utf16.h"

namespace gnx {
namespace {

using testing::BytesOf;
using testing::TElement;
using testing::TRecordingSink;

// Each test runs on a new fixture whose m_Store is the kernel's object cache, so m_Reads and
// m_Writes start from zero and issued pages start again at 0x41.
class ArrayTest : public testing::ContainerTest {};

// The positions of a few items in an array, -1 for a hole.
std::vector<int> Contents(CAnyArray& array, const std::vector<TElement*>& items) {
  // IsExist is asked before DoGetInstance, so a hole is left alone instead of being fetched. An
  // element that is not among the items also gives -1.
  std::vector<int> out;
  for (uint32_t i = 0; i < array.GetCount(); ++i) {
    int found = -1;
    for (size_t k = 0; k < items.size(); ++k)
      if (array.IsExist(i) && array.DoGetInstance(i) == items[k]) found = static_cast<int>(k);
    out.push_back(found);
  }
  return out;
}

TEST_F(ArrayTest, EmptyArrayAnswersNothing) {
  auto* array = new CAnyArray;
  CAnyDomain::TIterator it;
  EXPECT_EQ(array->GetCount(), 0u);
  EXPECT_TRUE(array->IsEmpty());
  EXPECT_EQ(array->DoFindFirst(it), nullptr);
  EXPECT_EQ(array->DoFindLast(it), nullptr);
  EXPECT_EQ(array->DoFindNext(it), nullptr);
  EXPECT_EQ(array->DoGetFirstInstance(), nullptr);
  EXPECT_EQ(array->DoGetLastInstance(), nullptr);
  EXPECT_EQ(array->DoGetInstance(0), nullptr);
  EXPECT_FALSE(array->IsExist(0u));
  EXPECT_FALSE(array->IsLoaded(0));
  array->DoDelete(0);  // ignored
  CString text;
  EXPECT_TRUE(array->ToString(text, nullptr));
  EXPECT_TRUE(text.IsEqual(u"Array of Object", true));
  delete array;
}

// A full block grows to twice the bytes then needed: the first append needs 8 and gets 16, the
// second fits, and the third needs 24 and gets 48.
TEST_F(ArrayTest, AppendsDoubleTheCapacity) {
  auto* array = new CAnyArray;
  auto* a = new TElement;
  const CAnyMemoryBuffer& buffer = array->GetMemoryBuffer();
  array->DoAppend(a);
  EXPECT_EQ(buffer.GetLimit(), 16u);
  EXPECT_EQ(buffer.GetSize(), 8u);
  const void* block = buffer.GetBuffer();
  array->DoAppend(a);
  EXPECT_EQ(buffer.GetLimit(), 16u);
  EXPECT_EQ(buffer.GetSize(), 16u);
  EXPECT_EQ(buffer.GetBuffer(), block);
  array->DoAppend(a);
  EXPECT_EQ(buffer.GetLimit(), 48u);
  EXPECT_EQ(a->GetPtrCount(), 3);  // one count per element
  array->Clear();
  EXPECT_EQ(a->GetPtrCount(), 0);
  EXPECT_EQ(buffer.GetLimit(), 48u);  // the block stays
  delete array;
  delete a;
}

TEST_F(ArrayTest, PositionsInsertDeleteAndFind) {
  auto* array = new CAnyArray;
  std::vector<TElement*> items = {new TElement, new TElement, new TElement, new TElement};
  TElement *A = items[0], *B = items[1], *C = items[2], *D = items[3];
  array->DoAppend(A);
  array->DoAppend(B);
  EXPECT_EQ(array->DoInsert(99, C), C);  // clamped to the end
  EXPECT_EQ(Contents(*array, items), (std::vector<int>{0, 1, 2}));
  array->DoInsert(1, D);
  EXPECT_EQ(Contents(*array, items), (std::vector<int>{0, 3, 1, 2}));
  // From A, D, B, C this takes D and the next line takes A. In the other order, position 1 would
  // hold B by the time it was deleted.
  array->DoDelete(1);
  array->DoDelete(0);
  EXPECT_EQ(Contents(*array, items), (std::vector<int>{1, 2}));
  EXPECT_EQ(D->GetPtrCount(), 0);

  CAnyDomain::TIterator it;
  // A hit leaves the iterator on the found position and the next steps go on from there. A step
  // past the end returns null but keeps the position, so after the failed DoFindNext at 1,
  // DoFindPrev still reaches B at 0.
  EXPECT_TRUE(array->DoFind(it, C));
  EXPECT_EQ(it.m_Position, 1u);
  EXPECT_EQ(array->DoFindNext(it), nullptr);  // from the last position
  EXPECT_EQ(it.m_Position, 1u);
  EXPECT_EQ(array->DoFindPrev(it), B);
  EXPECT_EQ(array->DoFindPrev(it), nullptr);
  EXPECT_FALSE(array->DoFind(it, D));
  EXPECT_EQ(it.m_Position, 0u);
  EXPECT_EQ(array->DoFindLast(it), C);
  EXPECT_EQ(array->DoGetFirstInstance(), B);
  EXPECT_EQ(array->DoGetLastInstance(), C);

  array->DoSetInstance(0, D);
  EXPECT_EQ(Contents(*array, items), (std::vector<int>{3, 2}));
  EXPECT_EQ(B->GetPtrCount(), 0);
  array->DoRemove(C);
  array->DoRemove(A);  // absent: nothing
  EXPECT_EQ(Contents(*array, items), (std::vector<int>{3}));
  EXPECT_TRUE(array->IsExist(D));
  EXPECT_FALSE(array->IsExist(C));
  delete array;
  for (TElement* item : items) delete item;
}

TEST_F(ArrayTest, HooksTellTheSinks) {
  auto* array = new CAnyArray;
  auto* a = new TElement;
  auto* b = new TElement;
  TRecordingSink sink;
  array->AttachCollectionEvent(&sink);
  array->DoAppend(a);
  array->DoInsert(0u, b);  // 0u: a plain 0 could also be the insert hook's null collection
  array->DoDelete(1);
  ASSERT_EQ(sink.m_Calls.size(), 3u);
  EXPECT_EQ(sink.m_Calls[0], std::make_pair(true, static_cast<CAnyObject*>(a)));
  EXPECT_EQ(sink.m_Calls[1], std::make_pair(true, static_cast<CAnyObject*>(b)));
  EXPECT_EQ(sink.m_Calls[2], std::make_pair(false, static_cast<CAnyObject*>(a)));
  sink.m_Calls.clear();
  array->DoSetInstance(0, a);  // no hook
  array->DoAppend(b);
  // Drops the record of the append, so that what follows comes from Clear alone. The array holds a
  // and b here, yet Clear makes one call, not one for each element.
  sink.m_Calls.clear();
  array->Clear();  // one delete hook, with null
  ASSERT_EQ(sink.m_Calls.size(), 1u);
  EXPECT_EQ(sink.m_Calls[0], std::make_pair(false, static_cast<CAnyObject*>(nullptr)));
  array->DetachCollectionEvent(&sink);
  delete array;
  delete a;
  delete b;
}

// A hole (an empty element) raises only where it must be created.
TEST_F(ArrayTest, HolesAreDeletedAndWalkedOverButNotCreated) {
  auto* array = new CArray<TElement>;
  auto* a = new TElement;
  array->Append(nullptr);
  array->Append(a);
  EXPECT_EQ(array->GetCount(), 2u);
  EXPECT_FALSE(array->IsExist(0u));
  EXPECT_TRUE(array->IsExist(1u));
  EXPECT_THROW(array->GetAt(0), gnxsys::CException);  // no factory
  CAnyDomain::TIterator it;
  // Null here means the hole at position 0, not the end. The iterator stands on it and the next
  // step reaches a at position 1, so a loop that stops at the first null would miss a.
  EXPECT_EQ(array->DoFindFirst(it), nullptr);
  EXPECT_EQ(array->DoFindNext(it), a);
  EXPECT_TRUE(array->DoFind(it, nullptr));  // an empty element equals null
  EXPECT_EQ(it.m_Position, 0u);
  array->DoDelete(0);
  EXPECT_EQ(array->GetCount(), 1u);
  EXPECT_EQ(array->GetAt(0), a);
  delete array;
  delete a;
}

TEST_F(ArrayTest, TruncateCopyAndAppend) {
  auto* array = new CArray<TElement>;
  auto* other = new CArray<TElement>;
  std::vector<TElement*> items = {new TElement, new TElement, new TElement};
  for (TElement* item : items) array->Append(item);
  other->CopyFrom(array);
  EXPECT_EQ(Contents(*other, items), (std::vector<int>{0, 1, 2}));
  // The cast selects the untyped Append that takes a whole array; the typed one takes a single
  // element.
  static_cast<CAnyArray*>(other)->Append(static_cast<CAnyArray*>(array));
  EXPECT_EQ(other->GetCount(), 6u);
  // Keeps 2 × 8 = 16 bytes of elements and releases the four cut off. The third item stood once in
  // array and twice in other, so its count falls from 3 to 1.
  other->Truncate(2);
  EXPECT_EQ(Contents(*other, items), (std::vector<int>{0, 1}));
  EXPECT_EQ(other->GetMemoryBuffer().GetSize(), 16u);
  EXPECT_EQ(items[2]->GetPtrCount(), 1);  // only array's element is left
  other->Truncate(5);                      // not shorter: nothing
  EXPECT_EQ(other->GetCount(), 2u);
  other->CopyFrom(nullptr);
  EXPECT_EQ(other->GetCount(), 2u);
  static_cast<CAnyCollection*>(other)->CopyFrom(static_cast<CAnyCollection*>(array));
  EXPECT_EQ(Contents(*other, items), (std::vector<int>{0, 1, 2}));
  delete other;
  delete array;
  for (TElement* item : items) delete item;
}

TEST_F(ArrayTest, RemovingItselfIsRefusedWhileStoredReferencesNameIt) {
  auto* array = new CAnyArray;
  array->AddRef();
  array->DoRemove(nullptr);  // Remove(false) refuses: nothing happens
  EXPECT_EQ(array->GetRefCount(), 1);
  delete array;
}

// Stored as u32 count + one 8-byte reference (page, block, base, flags) per element.
TEST_F(ArrayTest, StoredFormGoldenBytes) {
  auto* array = new CAnyArray;
  // Both items already have an identity, so the golden bytes do not depend on identifiers issued
  // by the store.
  TElement* a = Identified(0x1234, 0x0056, 3);
  TElement* b = Identified(0x0002, 0x0007, 3);
  array->DoAppend(a);
  array->DoAppend(b);
  EXPECT_EQ(array->GetPreferredSize(), 20u);
  CStream stream;
  stream.SetLocalFlags(CAnyObject::kStorageStream);
  ASSERT_TRUE(array->ObjectToBuffer(&stream));
  const std::vector<uint8_t> expected = {
      0x02, 0x00, 0x00, 0x00,                          // count
      0x34, 0x12, 0x56, 0x00, 0x03, 0x00, 0x02, 0x00,  // a: page, block, base, flags
      0x02, 0x00, 0x07, 0x00, 0x03, 0x00, 0x02, 0x00};
  EXPECT_EQ(BytesOf(stream), expected);
  // Writing to a storage stream also marks the block of elements as stored; it is a separate block
  // from the array object's own.
  EXPECT_TRUE(m_Store.GetBlockFlags(array->GetMemoryBuffer().GetBuffer()) & CHeap::kStored);

  CAnyArray empty;
  CStream out;
  empty.ObjectToBuffer(&out);
  EXPECT_EQ(BytesOf(out), (std::vector<uint8_t>{0, 0, 0, 0}));
  delete array;
}

TEST_F(ArrayTest, ReadBackLoadsNoElementUntilAsked) {
  const std::vector<uint8_t> stored = {0x02, 0x00, 0x00, 0x00, 0x10, 0x00, 0x01, 0x00, 0x03,
                                       0x00, 0x00, 0x00, 0x11, 0x00, 0x01, 0x00, 0x03, 0x00,
                                       0x00, 0x00};
  m_Store.m_ReadAny = true;
  auto* array = new CArray<TElement>;
  CStream stream;
  testing::Fill(stream, stored, true, 3);
  ASSERT_TRUE(array->ObjectFromBuffer(&stream));
  EXPECT_TRUE(stream.IsEnd());
  EXPECT_EQ(array->GetCount(), 2u);
  EXPECT_FALSE(array->IsLoaded(0));
  EXPECT_FALSE(array->IsLoaded(1));
  EXPECT_EQ(m_Store.m_Reads, 0);
  // Fetching position 1 reads that one element and keeps it there: the second GetAt returns the
  // same instance with m_Reads still 1, and position 0 stays unread.
  TElement* first = array->GetAt(1);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->GetObjectID()->GetPageID(), 0x11);
  EXPECT_EQ(m_Store.m_Reads, 1);
  EXPECT_TRUE(array->IsLoaded(1));
  EXPECT_FALSE(array->IsLoaded(0));
  EXPECT_EQ(array->GetAt(1), first);  // the cached instance
  EXPECT_EQ(m_Store.m_Reads, 1);

  // Written again, the same bytes.
  CStream again;
  again.SetLocalFlags(CAnyObject::kStorageStream);
  array->ObjectToBuffer(&again);
  EXPECT_EQ(BytesOf(again), stored);
  delete array;
}

// A stored element of another class than the array's (a damaged array) raises the
// wrong-class damage with its identifier, instead of being handed out as the class.
TEST_F(ArrayTest, AnElementOfAnotherClassRaises) {
  const std::vector<uint8_t> stored = {0x01, 0x00, 0x00, 0x00, 0x10, 0x00, 0x01, 0x00, 0x03, 0x00, 0x00, 0x00};
  m_Store.m_ReadAny = true;  // read as a bare item
  // The store makes a TElement when it gets no factory, which hands the string array an object of
  // the wrong class.
  auto* strings = new CArray<CString>;
  CStream stream;
  testing::Fill(stream, stored, true, 3);
  // The stored form holds a count and references but no class, so loading accepts it; the mismatch
  // can show only when the element is fetched.
  ASSERT_TRUE(strings->ObjectFromBuffer(&stream));
  std::string text;
  try {
    strings->GetAt(0);
  } catch (const gnxsys::CException& e) {
    text = platform::ToUtf8(e.GetText());
  }
  EXPECT_NE(text.find("page 16, block 1 names a gnx::testing::TElement where a gnx::CString"), std::string::npos)
      << text;
  EXPECT_EQ(strings->GetAt(1), nullptr);  // past the end: nothing
  delete strings;
}

// Truncated, bit-flipped and garbage stored forms: false for short input, never a
// crash or an out-of-range element; a count of 2^29 (8 × count wraps) is rejected.
TEST_F(ArrayTest, DamagedStoredFormsAreRejected) {
  const std::vector<uint8_t> stored = {0x02, 0x00, 0x00, 0x00, 0x10, 0x00, 0x01, 0x00, 0x03,
                                       0x00, 0x00, 0x00, 0x11, 0x00, 0x01, 0x00, 0x03, 0x00,
                                       0x00, 0x00};
  for (size_t cut = 0; cut < stored.size(); ++cut) {
    CAnyArray array;
    CStream stream;
    testing::Fill(stream, std::vector<uint8_t>(stored.begin(), stored.begin() + cut), true);
    EXPECT_FALSE(array.ObjectFromBuffer(&stream)) << cut;
    // The count must fit the block even after a refused load, or later positions would reach
    // outside it.
    EXPECT_LE(array.GetCount() * 8u, array.GetMemoryBuffer().GetSize());
  }
  // In 32 bits 0x20000000 × 8 is 0 and 0xFFFFFFFF × 8 is 0xFFFFFFF8, so a length check must not
  // rely on the wrapped product. The count 3 looks plausible but asks for 24 bytes where 16
  // follow.
  for (uint32_t count : {0x20000000u, 0xFFFFFFFFu, 3u}) {
    std::vector<uint8_t> bytes = stored;
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(count >> (8 * i));
    CAnyArray array;
    CStream stream;
    testing::Fill(stream, bytes, true);
    EXPECT_FALSE(array.ObjectFromBuffer(&stream)) << count;
    EXPECT_EQ(array.GetCount(), 0u);
  }
  std::mt19937 random(7);
  for (int round = 0; round < 300; ++round) {
    std::vector<uint8_t> bytes = stored;
    if (round % 2) {
      bytes[random() % bytes.size()] ^= static_cast<uint8_t>(1u << (random() % 8));
    } else {
      bytes.resize(random() % 40);
      for (auto& b : bytes) b = static_cast<uint8_t>(random());
    }
    CAnyArray array;
    CStream stream;
    testing::Fill(stream, bytes, true);
    // Some damaged forms are still well formed: a flip that turns the count 2 into 0 loads an
    // empty array. What is accepted must have held the 4 + 8 × count bytes it claims.
    if (array.ObjectFromBuffer(&stream)) {
      EXPECT_LE(uint64_t(array.GetCount()) * 8 + 4, bytes.size());
    }
    EXPECT_LE(array.GetCount() * 8u, array.GetMemoryBuffer().GetSize());
    for (uint32_t i = 0; i < array.GetCount(); ++i) EXPECT_FALSE(array.IsLoaded(i));
  }
}

// An array inside a stored object, changed in a transaction, marks that object;
// reading its stored form does not.
TEST_F(ArrayTest, ChangesMarkTheStoredOwner) {
  struct TOwner : public CAnyObject {
    CAnyArray m_Items;
  };
  auto* owner = new TOwner;
  // The array is a member without a heap block of its own, so the mark goes on the owner, and a
  // change to the array has to be reported as a change to the owner.
  m_Store.SetBlockFlags(owner, CHeap::kStored);
  auto* a = new TElement;
  testing::FakeTransaction t(5);
  m_Directory.m_All.push_back(&t);
  m_Directory.Begin(&t);
  owner->m_Items.DoAppend(a);
  m_Directory.End();
  EXPECT_EQ(t.m_Modified, (std::vector<CAnyObject*>{owner}));

  testing::FakeTransaction reading(6);
  m_Directory.m_All.push_back(&reading);
  m_Directory.Begin(&reading);
  CStream stream;
  testing::Fill(stream, {0x01, 0, 0, 0, 0x10, 0, 0x01, 0, 0, 0, 0, 0}, true);
  EXPECT_TRUE(owner->m_Items.ObjectFromBuffer(&stream));
  m_Directory.End();
  EXPECT_TRUE(reading.m_Modified.empty());
  delete owner;
  delete a;
}

TEST_F(ArrayTest, SubObjectsAreTheElements) {
  auto* array = new CAnyArray;
  auto* a = new TElement;
  array->DoAppend(nullptr);
  array->DoAppend(a);
  struct TCase {
    int32_t mask;
    std::vector<int32_t> kinds;  // kinds returned, in order
  };
  // Bit 1 asks for elements and bit 4 adds the holes to them: a hole then comes as kind 5, which
  // is 1 | 4, in its place before a. Bit 4 alone gives nothing.
  for (const TCase& c : {TCase{1, {1}}, TCase{1 | 4, {5, 1}}, TCase{2, {}}, TCase{4, {}}}) {
    CAnyObject::TSubObjectIterator it;
    void* where = nullptr;
    std::vector<int32_t> kinds;
    while (array->EnumSubObjects(it, where, c.mask)) {
      kinds.push_back(it.m_Kind);
      EXPECT_NE(where, nullptr);
    }
    EXPECT_EQ(kinds, c.kinds) << c.mask;
  }
  delete array;
  delete a;
}

TEST_F(ArrayTest, CommitFilesTheElementsThenTheArray) {
  auto* array = new CAnyArray;
  // This element has no identifier yet and still gets written; the hole after it has no target, so
  // it adds nothing to m_Writes.
  array->DoAppend(new TElement);
  array->DoAppend(nullptr);
  array->CommitCollection(3);
  EXPECT_EQ(m_Store.m_Writes, 2);  // the element's target, then the array itself
  EXPECT_EQ(array->GetObjectID()->GetBaseID(), 3);
  array->Clear();
  delete array;
}

// Leaving the database, a stored array's elements become pointers owned by the
// current transaction and its block is no longer marked stored.
TEST_F(ArrayTest, RemovedFromTheDatabaseTheElementsBecomePointers) {
  auto* array = new CAnyArray;
  // The mark on the holder decides how elements are held: it must be set before the append for a
  // to be taken by identifier.
  m_Store.SetBlockFlags(array, CHeap::kStored);
  TElement* a = Identified(0x20, 1, 3);
  array->DoAppend(a);  // stored holder: identifier form, one stored reference
  ASSERT_EQ(a->GetRefCount(), 1);
  ASSERT_TRUE(m_Store.GetBlockFlags(array->GetMemoryBuffer().GetBuffer()) & CHeap::kStored);
  testing::FakeTransaction t(4);
  m_Directory.m_All.push_back(&t);
  m_Directory.Begin(&t);
  // The stored count of a goes from 1 to 0, its pointer count becomes 1, and the transaction
  // records it as dropped. The same instance stays reachable at position 0.
  array->DoRemoveFromDB();
  m_Directory.End();
  EXPECT_FALSE(m_Store.GetBlockFlags(array->GetMemoryBuffer().GetBuffer()) & CHeap::kStored);
  EXPECT_EQ(a->GetRefCount(), 0);
  EXPECT_EQ(a->GetPtrCount(), 1);
  EXPECT_EQ(t.m_Dropped, (std::vector<CAnyObject*>{a}));
  EXPECT_EQ(array->DoGetInstance(0), a);
}

TEST_F(ArrayTest, TypedArraysAnswerTheClassQueryWithTheUntypedClass) {
  // Answers for the name CAnyArray alone, so a typed array that asked under another name would get
  // 0.
  auto lookup = [](const char16_t* name) -> int64_t {
    return std::u16string_view(name) == u"CAnyArray" ? 0x300000017 : 0;
  };
  TClassObjectIDSource previous = SetClassObjectIDSource(lookup);
  CArray<TElement> typed;
  CAnyArray plain;
  int64_t result = 0;
  EXPECT_TRUE(typed.RunMessage(CAnyObject::kClassQueryMessage, nullptr, &result));
  EXPECT_EQ(result, 0x300000017);
  EXPECT_FALSE(plain.RunMessage(CAnyObject::kClassQueryMessage, nullptr, &result));
  SetClassObjectIDSource(previous);

  // Stored exactly as the untyped array.
  auto* a = new TElement;
  typed.Append(a);
  plain.DoAppend(a);
  CStream s1, s2;
  typed.ObjectToBuffer(&s1);
  plain.ObjectToBuffer(&s2);
  EXPECT_EQ(BytesOf(s1), BytesOf(s2));
  EXPECT_EQ(BytesOf(s1).size(), 12u);
  // Both arrays are locals that live until the end of the test, so they must let go of a before it
  // is deleted.
  typed.Clear();
  plain.Clear();
  delete a;
}

}  // namespace
}  // namespace gnx

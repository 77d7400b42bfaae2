/*
 * Checks the growable vector and the typed memory and byte buffers against plain std::vector
 * models. The vector tests follow growth, editing, counted pointer elements, the stored form and
 * the reporting of changes to a stored holder. TTracked objects write their ids to a log owned by
 * the fixture, which makes the order of release visible. One template runs the same list of record
 * edits over both buffer types, so the two must behave alike.
 */
#include "gnx/vector.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "gnx/buffer.h"
#include "gnx/memory_buffer.h"
#include "gnx/ptr.h"
#include "gnx/stream.h"
#include "object_fixture.h"

namespace gnx {
namespace {

using testing::FakeTransaction;

std::vector<uint32_t> Items(const CVector<uint32_t>& v) {
  std::vector<uint32_t> out;
  for (uint32_t i = 0; i < v.GetCount(); ++i) out.push_back(v[i]);
  return out;
}

// An object that logs its destruction, to watch counted pointers let go.
std::vector<int>* g_Destroyed = nullptr;
class TTracked : public CAnyObject {
 public:
  explicit TTracked(int id) : m_Id(id) {}
  ~TTracked() override {
    // Without a log in place the object dies silently, so one that outlives its test body does no
    // harm here.
    if (g_Destroyed) g_Destroyed->push_back(m_Id);
  }
  int m_Id;
};

class VectorTest : public testing::KernelTest {
 protected:
  void SetUp() override {
    KernelTest::SetUp();
    g_Destroyed = &m_Destroyed;
  }
  void TearDown() override {
    // The log is a member of the fixture, so the global pointer is cleared before the base
    // teardown and before the member itself goes away.
    g_Destroyed = nullptr;
    KernelTest::TearDown();
  }
  std::vector<int> m_Destroyed;
};

TEST_F(VectorTest, AppendDoublesTheCapacity) {
  CVector<uint32_t> v;
  std::vector<uint32_t> capacities;
  for (uint32_t i = 0; i < 5; ++i) {
    v.Append(i * 10);
    capacities.push_back(v.GetCapacity());
  }
  EXPECT_EQ(capacities, (std::vector<uint32_t>{1, 2, 4, 4, 8}));
  EXPECT_EQ(Items(v), (std::vector<uint32_t>{0, 10, 20, 30, 40}));
  // An element of the vector itself, appended while the block must move.
  CVector<uint32_t> w;
  w.Append(7);
  // The block moves on the second, third and fifth append in all, so the value must be taken from
  // the old block before that is released.
  for (int i = 0; i < 4; ++i) w.Append(w[0]);
  EXPECT_EQ(Items(w), (std::vector<uint32_t>{7, 7, 7, 7, 7}));
}

TEST_F(VectorTest, EditingMembers) {
  CVector<uint32_t> v;
  for (uint32_t x : {1, 2, 3, 2}) v.Append(x);
  v.Remove(2);  // only the first of two equal elements
  EXPECT_EQ(Items(v), (std::vector<uint32_t>{1, 3, 2}));
  // The 99 shows that a failed search leaves the output untouched, so callers must look at the
  // result first.
  uint32_t at = 99;
  EXPECT_FALSE(v.Find(42, at));
  EXPECT_EQ(at, 99u);
  EXPECT_TRUE(v.Find(2, at));
  EXPECT_EQ(at, 2u);
  v.Insert(1, 8);
  v.Insert(100, 9);  // beyond the end: appended
  EXPECT_EQ(Items(v), (std::vector<uint32_t>{1, 8, 3, 2, 9}));
  // Deleting gives {8, 3, 2, 9}, the swap {9, 3, 2, 8} and SetAt {9, 6, 2, 8}. The out-of-range
  // delete changes nothing in between.
  v.Delete(0);
  v.Delete(50);  // out of range: nothing
  v.Swap(0, 3);
  v.SetAt(1, 6);
  EXPECT_EQ(Items(v), (std::vector<uint32_t>{9, 6, 2, 8}));
  v.SetSize(6, 5);
  EXPECT_EQ(Items(v), (std::vector<uint32_t>{9, 6, 2, 8, 5, 5}));
  v.SetSize(2);
  EXPECT_EQ(Items(v), (std::vector<uint32_t>{9, 6}));
  CVector<uint32_t> copy(v);
  CVector<uint32_t> assigned;
  assigned.Append(1);
  assigned = v;
  // Changes the source after both copies were made, which proves that they have their own
  // elements.
  v.SetAt(0, 1);
  EXPECT_EQ(Items(copy), (std::vector<uint32_t>{9, 6}));
  EXPECT_EQ(Items(assigned), (std::vector<uint32_t>{9, 6}));
  v.RemoveAll();
  EXPECT_EQ(v.GetCount(), 0u);
}

TEST_F(VectorTest, CountedPointerElementsReleaseLastFirst) {
  SetCollecting(true);  // the last release deletes, so the order can be seen
  {
    CVector<CPtr<TTracked>> v;
    // The temporary pointer lets go after the append, so the vector holds the single count checked
    // below.
    for (int id = 1; id <= 4; ++id) v.Append(CPtr<TTracked>(new TTracked(id)));
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(v[i]->GetPtrCount(), 1) << i;
    v.SetSize(2, CPtr<TTracked>());
    EXPECT_EQ(m_Destroyed, (std::vector<int>{4, 3}));
    EXPECT_EQ(v[0]->m_Id, 1);
    EXPECT_EQ(v[1]->m_Id, 2);

    CVector<CPtr<TTracked>> copy(v);  // element copies count
    EXPECT_EQ(v[0]->GetPtrCount(), 2);
    // Drops the copy's hold on object 1 only, and its count returns from 2 to 1.
    copy.Delete(0);
    EXPECT_EQ(v[0]->GetPtrCount(), 1);
    // v becomes {2, 1, 2}. Object 2 now counts 3: two places in v and one in copy.
    v.Insert(0, v[1]);  // an own element as the value
    EXPECT_EQ(v[0]->m_Id, 2);
    EXPECT_EQ(v[0]->GetPtrCount(), 3);
    // The argument refers to the very element being removed, so the value has to stay usable while
    // elements shift. Just the first match goes, which leaves {1, 2}.
    v.Remove(v[0]);
    // One count is in v and one in copy. At the end of the block copy is destroyed first and
    // merely lowers it, then v releases 2 and after it 1.
    EXPECT_EQ(v[1]->GetPtrCount(), 2);
  }
  // The vectors' destructors released everything else, last element first.
  EXPECT_EQ(m_Destroyed, (std::vector<int>{4, 3, 2, 1}));
}

TEST_F(VectorTest, StoredFormIsTheMemoryBuffers) {
  CVector<uint32_t> v;
  v.Append(0x01020304);
  v.Append(5);
  CStream s;
  EXPECT_TRUE(v.ObjectToBuffer(&s));
  // The leading 8 is a length in bytes, not the number of elements, and each element follows low
  // byte first.
  const std::vector<uint8_t> golden = {8, 0, 0, 0, 4, 3, 2, 1, 5, 0, 0, 0};
  ASSERT_EQ(s.GetSize(), golden.size());
  EXPECT_EQ(std::memcmp(s.GetBuffer(), golden.data(), golden.size()), 0);
  s.Seek(0);
  CVector<uint32_t> back;
  EXPECT_TRUE(back.ObjectFromBuffer(&s));
  EXPECT_EQ(Items(back), (std::vector<uint32_t>{0x01020304, 5}));

  // A byte count that is no whole number of elements is refused.
  CStream odd;
  // Three bytes cannot make a four-byte element. The refusal must come before the old elements are
  // dropped, as the last check shows.
  const uint8_t bytes[] = {3, 0, 0, 0, 1, 2, 3};
  odd.Write(bytes, sizeof bytes);
  odd.Seek(0);
  EXPECT_FALSE(back.ObjectFromBuffer(&odd));
  EXPECT_EQ(Items(back), (std::vector<uint32_t>{0x01020304, 5}));
}

TEST_F(VectorTest, ChangesOfAnEmbeddedVectorMarkTheStoredHolder) {
  struct THolder : CAnyObject {
    CVector<uint32_t> m_Items;
  };
  FakeTransaction transaction(2);
  m_Directory.m_All = {&transaction};
  auto* holder = new THolder;
  // Done before the holder is marked and before the transaction begins, so the one expected report
  // can come only from SetAt.
  holder->m_Items.Append(1);
  MarkStored(holder);
  m_Directory.Begin(&transaction);
  holder->m_Items.SetAt(0, 2);
  m_Directory.End();
  EXPECT_EQ(transaction.m_Modified, std::vector<CAnyObject*>{holder});
  delete holder;
}

TEST_F(VectorTest, TypedMemoryBuffer) {
  CMemoryBuffer<uint16_t> b;
  const uint16_t values[3] = {7, 8, 9};
  b.Write(0, sizeof values, values);
  EXPECT_EQ(b.GetCount(), 3u);
  EXPECT_EQ(b[2], 9);
  // The index operator gives a reference into the same memory that GetBuffer returns.
  b[1] = 4;
  EXPECT_EQ(b.GetBuffer()[1], 4);
}


// The record operations of both typed buffers, as the libraries above the kernel use
// them: one table of edits, each checked against a plain model.
struct TPair16 {
  int16_t x, y;
  bool operator==(const TPair16&) const = default;
};
// The edits run in order on one buffer, so each expected list is the full content after all steps
// so far, and inserting a step means updating those behind it. The template needs just the record
// operations that both buffer types share.
template <class TBufferOf>
void CheckRecordOperations() {
  struct Step {
    const char* what;
    std::function<void(TBufferOf&)> edit;
    std::vector<TPair16> expect;
  };
  // SetAt past the end fills the gap with zero records, as position 4 of three records shows.
  // Position 0xFFFFFFFF is ignored instead: a record of 4 bytes there would end at 2^34 bytes,
  // beyond a 32-bit size.
  const Step steps[] = {
      {"append", [](auto& b) { b.Append({1, 2}); }, {{1, 2}}},
      {"append again", [](auto& b) { b.Append({3, 4}); }, {{1, 2}, {3, 4}}},
      {"insert first", [](auto& b) { b.Insert(0, {5, 6}); }, {{5, 6}, {1, 2}, {3, 4}}},
      {"insert past the end appends", [](auto& b) { b.Insert(9, {7, 8}); }, {{5, 6}, {1, 2}, {3, 4}, {7, 8}}},
      {"delete inside", [](auto& b) { b.Delete(1); }, {{5, 6}, {3, 4}, {7, 8}}},
      {"delete out of range", [](auto& b) { b.Delete(3); }, {{5, 6}, {3, 4}, {7, 8}}},
      {"set in place", [](auto& b) { b.SetAt(2, {-1, -2}); }, {{5, 6}, {3, 4}, {-1, -2}}},
      {"set past the end grows", [](auto& b) { b.SetAt(4, {9, 9}); }, {{5, 6}, {3, 4}, {-1, -2}, {0, 0}, {9, 9}}},
      {"delete last", [](auto& b) { b.Delete(4); }, {{5, 6}, {3, 4}, {-1, -2}, {0, 0}}},
      {"a huge position", [](auto& b) { b.Delete(0xFFFFFFFF); b.SetAt(0xFFFFFFFF, {1, 1}); },
       {{5, 6}, {3, 4}, {-1, -2}, {0, 0}}},
  };
  TBufferOf b;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.edit(b);
    // Leaves the function on a wrong count, because the loop below would otherwise index past the
    // expected list.
    ASSERT_EQ(b.GetCount(), step.expect.size());
    EXPECT_EQ(b.GetSize(), step.expect.size() * sizeof(TPair16));
    for (uint32_t i = 0; i < b.GetCount(); ++i) {
      EXPECT_EQ(b.GetAt(i), step.expect[i]) << i;
      EXPECT_EQ(b[i], step.expect[i]) << i;
    }
    EXPECT_EQ(b.GetAt(b.GetCount()), (TPair16{0, 0}));  // out of range reads a zero record
  }
}

TEST_F(VectorTest, RecordOperationsOfBothTypedBuffers) {
  CheckRecordOperations<CMemoryBuffer<TPair16>>();
  CheckRecordOperations<CBuffer<TPair16>>();
  // A typed byte buffer value reports its changes for the object that holds it.
  struct THolder : CAnyObject {
    CBuffer<uint32_t> m_Values;
  };
  FakeTransaction transaction(2);
  m_Directory.m_All = {&transaction};
  auto* holder = new THolder;
  MarkStored(holder);
  m_Directory.Begin(&transaction);
  holder->m_Values.Append(7);
  m_Directory.End();
  EXPECT_EQ(transaction.m_Modified, std::vector<CAnyObject*>{holder});
  // Removes the first report, so that the next check sees only what the second transaction brings.
  transaction.m_Modified.clear();
  // Turns off reporting for this buffer. The insert below still happens, as the count of 2 shows,
  // but the holder is not marked.
  holder->m_Values.SetAsNotSerializable(true);
  m_Directory.Begin(&transaction);
  // Works in bytes, not records: 4 bytes at offset 0 make room for one more uint32_t, and the null
  // source supplies no values for it.
  holder->m_Values.DoInsert(0, 4, nullptr);
  m_Directory.End();
  EXPECT_TRUE(transaction.m_Modified.empty());
  EXPECT_EQ(holder->m_Values.GetCount(), 2u);
  delete holder;
}

}  // namespace
}  // namespace gnx

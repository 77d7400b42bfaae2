/*
 * Pins down a growable byte buffer: how size and limit move, when the block stays in place, who is
 * told of a change, and the stored form. The editing tests start from Prepare, which sets known
 * bytes and an exact limit, and read the result back through BytesOf. The change tests put a
 * buffer inside a heap object marked as stored, make the change between Begin and End of a
 * transaction, and look for that object in the transaction's list. The stored-form tests pass
 * buffers through a stream, which must be set back to position 0 before it is read.
 */
#include "gnx/memory_buffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "gnx/stream.h"
#include "object_fixture.h"

namespace gnx {
namespace {

using testing::FakeTransaction;

// Gives an empty vector when there is no block, so a buffer without a block and one of size 0 look
// alike here.
std::vector<uint8_t> BytesOf(const CAnyMemoryBuffer& b) {
  const auto* p = static_cast<const uint8_t*>(b.GetBuffer());
  return p ? std::vector<uint8_t>(p, p + b.GetSize()) : std::vector<uint8_t>();
}

// A buffer of the given bytes with exactly the given limit.
void Prepare(CAnyMemoryBuffer& b, std::vector<uint8_t> bytes, uint32_t limit) {
  // Reserving first is what makes the limit exact. A write that has to grow takes twice its end,
  // so four bytes written into a new buffer would leave a limit of 8, not 4. The bytes must
  // therefore fit in the limit asked for.
  b.Reserve(limit);
  if (!bytes.empty()) b.Write(0, static_cast<uint32_t>(bytes.size()), bytes.data());
  ASSERT_EQ(b.GetLimit(), limit);
}

class MemoryBufferTest : public testing::KernelTest {};

TEST_F(MemoryBufferTest, NewBufferIsAllZero) {
  CAnyMemoryBuffer b;
  EXPECT_EQ(b.GetBuffer(), nullptr);
  EXPECT_EQ(b.GetSize(), 0u);
  EXPECT_EQ(b.GetLimit(), 0u);
  EXPECT_TRUE(b.IsEmpty());
  EXPECT_TRUE(b.IsEqual(0, 0, nullptr));
}

// Each operation's effect on size, limit and bytes, from a prepared state.
TEST_F(MemoryBufferTest, GrowthAndEditingTable) {
  const uint8_t two[2] = {0xAA, 0xBB};
  // The growth rules differ by operation. A growing write takes twice the new end: two bytes at
  // offset 10 end at 12 and give 24, with the gap from 4 to 9 zeroed. An insert doubles 4 to 8
  // when 6 are needed, but with 3 bytes and 5 more it takes the needed 8, since twice 3 is too
  // little. A growing resize takes the exact size.
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    uint32_t limit;
    std::function<void(CAnyMemoryBuffer&)> op;
    // Shrinking the size by a delete, a resize or a clear leaves the limit alone. Reserve is what
    // lowers it, and it stops at the size: Reserve(1) on 8 bytes gives 8.
    uint32_t size, newLimit;
    std::vector<uint8_t> expect;  // empty: bytes not checked
  } cases[] = {
      {"write one into empty", {}, 0, [&](auto& b) { b.Write(0, 1, two); }, 1, 2, {0xAA}},
      {"write past the end doubles the end", {1, 2, 3, 4}, 8,
       [&](auto& b) { b.Write(10, 2, two); }, 12, 24, {1, 2, 3, 4, 0, 0, 0, 0, 0, 0, 0xAA, 0xBB}},
      {"write inside keeps the limit", {1, 2, 3, 4}, 8, [&](auto& b) { b.Write(1, 2, two); }, 4, 8,
       {1, 0xAA, 0xBB, 4}},
      {"append within the limit", {1, 2}, 8, [&](auto& b) { b.AppendBuffer(two, 2); }, 4, 8,
       {1, 2, 0xAA, 0xBB}},
      {"insert beyond the end appends zeros", {1, 2, 3, 4}, 4,
       [&](auto& b) { b.DoInsert(100, 2, nullptr); }, 6, 8, {1, 2, 3, 4, 0, 0}},
      {"insert in the middle", {1, 2, 3, 4}, 4, [&](auto& b) { b.DoInsert(1, 2, two); }, 6, 8,
       {1, 0xAA, 0xBB, 2, 3, 4}},
      {"insert tops up to the exact need", {1, 2, 3}, 3, [&](auto& b) { b.DoInsert(0, 5, nullptr); },
       8, 8, {0, 0, 0, 0, 0, 1, 2, 3}},
      {"insert of nothing", {1, 2}, 2, [&](auto& b) { b.DoInsert(0, 0, two); }, 2, 2, {1, 2}},
      {"delete past the end leaves the head", {1, 2, 3, 4}, 4, [](auto& b) { b.DoDelete(2, 100); }, 2,
       4, {1, 2}},
      {"delete in the middle", {1, 2, 3, 4, 5}, 8, [](auto& b) { b.DoDelete(1, 2); }, 3, 8,
       {1, 4, 5}},
      {"delete at the end does nothing", {1, 2}, 2, [](auto& b) { b.DoDelete(2, 1); }, 2, 2, {1, 2}},
      {"fill clamps to the end", {1, 2, 3, 4}, 4, [](auto& b) { b.Fill(2, 100); }, 4, 4,
       {1, 2, 0, 0}},
      {"fill inside", {1, 2, 3, 4}, 4, [](auto& b) { b.Fill(1, 2); }, 4, 4, {1, 0, 0, 4}},
      {"reserve lowers the limit to the size", {1, 2, 3, 4, 5, 6, 7, 8}, 16,
       [](auto& b) { b.Reserve(1); }, 8, 8, {1, 2, 3, 4, 5, 6, 7, 8}},
      {"resize grows with zeros", {1, 2}, 2, [](auto& b) { b.Resize(5, true); }, 5, 5,
       {1, 2, 0, 0, 0}},
      {"resize shrinks, limit stays", {1, 2, 3}, 8, [](auto& b) { b.Resize(1, true); }, 1, 8, {1}},
      {"clear keeps the limit", {1, 2, 3}, 8, [](auto& b) { b.Clear(); }, 0, 8, {}},
      {"null source writes nothing", {1}, 1, [](auto& b) { b.Write(0, 4, nullptr); }, 1, 1, {1}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    CAnyMemoryBuffer b;
    Prepare(b, c.bytes, c.limit);
    c.op(b);
    EXPECT_EQ(b.GetSize(), c.size);
    EXPECT_EQ(b.GetLimit(), c.newLimit);
    // The clear case is the one with no expected bytes; its size of 0 already says everything.
    if (!c.expect.empty()) {
      EXPECT_EQ(BytesOf(b), c.expect);
    }
    EXPECT_LE(b.GetSize(), b.GetLimit());
  }
}

TEST_F(MemoryBufferTest, LoweredLimitAndClearKeepTheBlock) {
  CAnyMemoryBuffer b;
  Prepare(b, {1, 2, 3, 4, 5, 6, 7, 8}, 16);
  void* block = b.GetBuffer();
  b.Reserve(1);
  EXPECT_EQ(b.GetBuffer(), block);
  b.Clear();
  uint8_t bytes[8] = {9, 9, 9, 9, 9, 9, 9, 9};
  // The limit is now 8, lowered from 16 by Reserve and kept by Clear. Eight bytes just fit, so the
  // write has no reason to move the block.
  b.Write(0, 8, bytes);
  EXPECT_EQ(b.GetBuffer(), block);
}

TEST_F(MemoryBufferTest, ReadClampsToWhatIsThere) {
  CAnyMemoryBuffer b;
  Prepare(b, {1, 2, 3, 4}, 4);
  uint8_t out[4] = {7, 7, 7, 7};
  // Two of the four bytes asked for exist, so the last two places of the output keep their 7s.
  b.Read(2, 4, out);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 4), (std::vector<uint8_t>{3, 4, 7, 7}));
  b.Read(9, 4, out);  // offset clamped to the end: nothing copied
  EXPECT_EQ(out[0], 3);
}

TEST_F(MemoryBufferTest, IsEqualTable) {
  CAnyMemoryBuffer four, two, none;
  Prepare(four, {1, 2, 3, 4}, 4);
  Prepare(two, {1, 2}, 2);
  const uint8_t data[4] = {1, 2, 3, 4};
  const uint8_t tail[2] = {3, 4};
  EXPECT_FALSE(two.IsEqual(0, 4, data));
  EXPECT_TRUE(four.IsEqual(2, 2, tail));
  // Offset 1 compares 2, 3 with 3, 4, so the offset applies to the buffer and not to the source.
  EXPECT_FALSE(four.IsEqual(1, 2, tail));
  EXPECT_TRUE(four.IsEqual(0, 4, data));
  EXPECT_TRUE(four.IsEqual(0, 3, data));  // leading part
  EXPECT_FALSE(four.IsEqual(3, 2, tail));  // runs past the end
  EXPECT_FALSE(four.IsEqual(0, 0, data));  // count 0: only an empty buffer
  EXPECT_TRUE(none.IsEqual(0, 0, data));
  EXPECT_FALSE(four.IsEqual(0, 0, nullptr));  // null: only a buffer without a block
  // With a null source the count plays no part: 4 is accepted here just as 0 is.
  EXPECT_TRUE(none.IsEqual(0, 4, nullptr));
}

// Sources inside the buffer's own block stay valid when the block moves or shifts.
TEST_F(MemoryBufferTest, OwnBytesAsSource) {
  CAnyMemoryBuffer b;
  Prepare(b, {1, 2, 3, 4}, 4);
  // The limit of 4 is full, so the append has to grow while its source lies in the block being
  // replaced. The source bytes must still be readable after the growth.
  b.AppendBuffer(b.GetBuffer(), 4);
  EXPECT_EQ(BytesOf(b), (std::vector<uint8_t>{1, 2, 3, 4, 1, 2, 3, 4}));
  CAnyMemoryBuffer c;
  Prepare(c, {1, 2, 3, 4}, 4);
  // The source is the pair 3, 4 at offset 2, and opening the gap shifts it to offset 4. Reading
  // from the old offset after the shift would insert 1, 2 instead.
  c.DoInsert(0, 2, static_cast<uint8_t*>(c.GetBuffer()) + 2);
  EXPECT_EQ(BytesOf(c), (std::vector<uint8_t>{3, 4, 1, 2, 3, 4}));
}

TEST_F(MemoryBufferTest, CopiesAreIndependent) {
  CAnyMemoryBuffer a;
  Prepare(a, {1, 2, 3}, 8);
  CAnyMemoryBuffer b(a);
  EXPECT_EQ(BytesOf(b), BytesOf(a));
  // With a shared block, a write through one buffer would show in the other.
  EXPECT_NE(b.GetBuffer(), a.GetBuffer());
  CAnyMemoryBuffer c;
  Prepare(c, {9, 9, 9, 9, 9}, 5);
  // The target held five bytes and must end with three, with nothing left of its old tail.
  c = a;
  EXPECT_EQ(BytesOf(c), (std::vector<uint8_t>{1, 2, 3}));
  // An assignment that emptied the target before reading the source would lose everything here.
  c = c;  // self-assignment keeps the bytes
  EXPECT_EQ(BytesOf(c), (std::vector<uint8_t>{1, 2, 3}));
  CAnyMemoryBuffer empty;
  c = empty;
  EXPECT_EQ(c.GetSize(), 0u);
}

TEST_F(MemoryBufferTest, HeaderAccess) {
  CAnyMemoryBuffer b;
  b.SelectBufferFlags(CHeap::kStored);  // no block yet: nothing
  b.UpdateBaseID(7);
  Prepare(b, {1}, 4);
  // The same calls take effect once there is a block, because the base id and the flags belong to
  // the block and not to the buffer object.
  b.UpdateBaseID(7);
  EXPECT_EQ(Heap()->FindBlock(b.GetBuffer())->baseId, 7);
  b.SelectBufferFlags(CHeap::kStored);
  EXPECT_TRUE(BlockFlags(b.GetBuffer()) & CHeap::kStored);
  b.UnselectBufferFlags(CHeap::kStored);
  EXPECT_FALSE(BlockFlags(b.GetBuffer()) & CHeap::kStored);

  CStream plain, storage;
  // This flag on the stream decides the outcome: the plain stream leaves the block's stored flag
  // clear, the storage stream sets it.
  storage.SetLocalFlags(CAnyObject::kStorageStream);
  b.UpdateOwnerFlags(&plain);
  EXPECT_FALSE(BlockFlags(b.GetBuffer()) & CHeap::kStored);
  b.UpdateOwnerFlags(&storage);
  EXPECT_TRUE(BlockFlags(b.GetBuffer()) & CHeap::kStored);
}

TEST_F(MemoryBufferTest, StaticFillAndCopy) {
  uint8_t bytes[6] = {1, 2, 3, 4, 5, 6};
  // The target starts one byte above the source. A plain forward byte loop would read back what it
  // had just written and give 1, 1, 1, 1, 1, 6.
  CAnyMemoryBuffer::Copy(bytes + 1, bytes, 4);  // overlapping
  EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 6), (std::vector<uint8_t>{1, 1, 2, 3, 4, 6}));
  CAnyMemoryBuffer::Fill(bytes, 2);
  // A null target is accepted by both static calls and changes nothing.
  CAnyMemoryBuffer::Fill(nullptr, 2);
  CAnyMemoryBuffer::Copy(nullptr, bytes, 2);
  EXPECT_EQ(bytes[0], 0);
  EXPECT_EQ(bytes[1], 0);
  // The third byte is still 2, so the fill stopped after its two bytes.
  EXPECT_EQ(bytes[2], 2);
}

// --- change reporting ---

class THolder : public CAnyObject {
 public:
  // The buffer object lies inside the holder's block, so a change to its data is reported for the
  // holder.
  CAnyMemoryBuffer m_Data;
};

class BufferChangeTest : public testing::KernelTest {
 protected:
  void SetUp() override {
    KernelTest::SetUp();
    // The directory has to list the transaction before a test can begin it.
    m_Directory.m_All = {&m_Transaction};
  }
  bool Recorded(CAnyObject* o) const {
    auto& m = m_Transaction.m_Modified;
    return std::find(m.begin(), m.end(), o) != m.end();
  }
  FakeTransaction m_Transaction{2};
};

TEST_F(BufferChangeTest, EveryChangeMarksTheStoredHolder) {
  const uint8_t two[2] = {1, 2};
  // Fill is given 0u because a plain 0 is also a null pointer constant and could mean the static
  // Fill, which takes a pointer first.
  std::function<void(CAnyMemoryBuffer&)> ops[] = {
      [&](auto& b) { b.Write(0, 2, two); },      [&](auto& b) { b.AppendBuffer(two, 2); },
      [&](auto& b) { b.DoInsert(0, 2, two); },   [](auto& b) { b.DoDelete(0, 1); },
      [](auto& b) { b.Fill(0u, 1); },             [](auto& b) { b.Resize(9, true); },
      [](auto& b) { b.Clear(); },
  };
  int index = 0;
  for (auto& op : ops) {
    SCOPED_TRACE(index++);
    auto* holder = new THolder;
    // Gives the operation something to delete, fill or clear. It runs before the holder is stored
    // and before the transaction begins, so the record checked below comes from the operation
    // itself.
    holder->m_Data.Write(0, 2, two);
    MarkStored(holder);
    m_Directory.Begin(&m_Transaction);
    op(holder->m_Data);
    m_Directory.End();
    EXPECT_TRUE(Recorded(holder));
    EXPECT_TRUE(BlockFlags(holder) & CHeap::kModified);
    // Emptied before the holder is deleted, so no dangling pointer stays in the list and a later
    // holder at the same address cannot match an old record.
    m_Transaction.m_Modified.clear();
    delete holder;
  }
}

TEST_F(BufferChangeTest, QuietBuffersAndLoadingReportNothing) {
  const uint8_t two[2] = {1, 2};
  auto* holder = new THolder;
  MarkStored(holder);
  CStream stream;
  // The stored form is built by hand: a 32-bit count of 2 and then the bytes. Without the seek,
  // reading would start at the end of the stream.
  stream.WriteU32(2);
  stream.Write(two, 2);
  stream.Seek(0);

  m_Directory.Begin(&m_Transaction);
  EXPECT_TRUE(holder->m_Data.ObjectFromBuffer(&stream));
  EXPECT_FALSE(holder->m_Data.IsNotSerializable());  // the switch is restored
  EXPECT_FALSE(Recorded(holder));
  // Loading switches reporting off for its own duration; here the switch is set by hand and stays
  // on, so ordinary edits are quiet too.
  holder->m_Data.SetAsNotSerializable(true);
  holder->m_Data.Write(0, 2, two);
  holder->m_Data.DoInsert(0, 1, nullptr);
  EXPECT_FALSE(Recorded(holder));
  CAnyMemoryBuffer onStack;  // on the stack: nobody to report
  onStack.Write(0, 2, two);
  m_Directory.End();
  EXPECT_TRUE(m_Transaction.m_Modified.empty());
  EXPECT_FALSE(BlockFlags(holder) & CHeap::kModified);
  delete holder;
}

TEST_F(BufferChangeTest, DataOfAStoredHolderIsStoredToo) {
  const uint8_t two[2] = {1, 2};
  auto* stored = new THolder;
  MarkStored(stored);
  // This write creates the block after the holder was marked, and the new block takes over the
  // holder's stored flag.
  stored->m_Data.Write(0, 2, two);
  EXPECT_TRUE(BlockFlags(stored->m_Data.GetBuffer()) & CHeap::kStored);
  auto* transient = new THolder;
  transient->m_Data.Write(0, 2, two);
  EXPECT_FALSE(BlockFlags(transient->m_Data.GetBuffer()) & CHeap::kStored);
  delete stored;
  delete transient;
}

// --- stored form ---

TEST_F(MemoryBufferTest, StoredFormGoldenBytes) {
  CAnyMemoryBuffer b;
  Prepare(b, {0x10, 0x20, 0x30}, 3);
  // Four bytes of count and three of data.
  EXPECT_EQ(b.GetPreferredSize(), 7u);
  CStream s;
  EXPECT_TRUE(b.ObjectToBuffer(&s));
  // The count comes first, least significant byte first, and the data follows without padding.
  const std::vector<uint8_t> golden = {0x03, 0x00, 0x00, 0x00, 0x10, 0x20, 0x30};
  ASSERT_EQ(s.GetSize(), golden.size());
  EXPECT_EQ(std::memcmp(s.GetBuffer(), golden.data(), golden.size()), 0);

  CAnyMemoryBuffer empty;
  CStream e;
  empty.ObjectToBuffer(&e);
  EXPECT_EQ(e.GetSize(), 4u);

  s.Seek(0);
  CAnyMemoryBuffer back;
  EXPECT_TRUE(back.ObjectFromBuffer(&s));
  EXPECT_EQ(BytesOf(back), (std::vector<uint8_t>{0x10, 0x20, 0x30}));
  // The reader must stop right after its own data, so that whatever follows in a stream can be
  // read next.
  EXPECT_TRUE(s.IsEnd());
}

// Truncated, bit-flipped and random stored forms: false or a consistent buffer, never
// a read outside the stream; a rejected form leaves the buffer as it was.
TEST_F(MemoryBufferTest, ReaderFuzz) {
  std::vector<uint8_t> form = {0x05, 0x00, 0x00, 0x00, 1, 2, 3, 4, 5};
  // Cuts 0 to 3 break off inside the count; cuts 4 to 8 keep a count of 5 with fewer than five
  // bytes behind it. Both must fail before the old bytes are touched.
  for (size_t cut = 0; cut < form.size(); ++cut) {
    CStream s;
    s.Write(form.data(), static_cast<uint32_t>(cut));
    s.Seek(0);
    CAnyMemoryBuffer b;
    Prepare(b, {9, 9}, 2);
    EXPECT_FALSE(b.ObjectFromBuffer(&s)) << cut;
    EXPECT_EQ(BytesOf(b), (std::vector<uint8_t>{9, 9}));
  }
  std::mt19937 random(6);
  for (int round = 0; round < 300; ++round) {
    std::vector<uint8_t> bytes = form;
    // Odd rounds flip one bit of a valid form, which may fall in the count or in the data. Even
    // rounds use 0 to 11 random bytes.
    if (round % 2) {
      bytes[random() % bytes.size()] ^= static_cast<uint8_t>(1u << (random() % 8));
    } else {
      bytes.resize(random() % 12);
      for (auto& x : bytes) x = static_cast<uint8_t>(random());
    }
    CStream s;
    s.Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    s.Seek(0);
    CAnyMemoryBuffer b;
    if (b.ObjectFromBuffer(&s)) {
      // An accepted form has consumed its count and its data and no more. If a flip turns the
      // count from 5 into 4, the size is 4 and the position 8, with one byte left unread.
      EXPECT_EQ(b.GetSize() + 4, s.GetPosition());
    }
  }
}

}  // namespace
}  // namespace gnx

/*
 * Checks how byte streams move, grow, refuse and serialize, mostly by comparing their memory with
 * bytes written out by hand. A typical test writes through a stream, seeks back because reads and
 * writes share one position, and reads the same data again. Later tests cover change reporting for
 * a stream held inside a stored object, the stored form and equality of byte buffers, and a view
 * stream laid over the caller's own array. BytesOf and Fill carry data between streams and vectors
 * so that expectations stay plain byte lists.
 */
#include "gnx/stream.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <random>
#include <vector>

#include "gnx/buffer.h"
#include "gnx/class_query.h"
#include "gnx/message.h"
#include "gnx/string.h"
#include "object_fixture.h"

namespace gnx {
namespace {

using testing::FakeTransaction;

// Copies the whole content whatever the position is, and does not move it. A new stream has a null
// buffer, which becomes an empty vector.
std::vector<uint8_t> BytesOf(const CStream& s) {
  const auto* p = static_cast<const uint8_t*>(s.GetBuffer());
  return p ? std::vector<uint8_t>(p, p + s.GetSize()) : std::vector<uint8_t>();
}

// Writes at the current position and leaves the stream standing after the new bytes, so a test
// must seek back before it reads them.
void Fill(CStream& s, std::vector<uint8_t> bytes) {
  s.Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

class StreamTest : public testing::KernelTest {};

TEST_F(StreamTest, NewStreamIsEmptyAndAtTheEnd) {
  CStream s;
  EXPECT_EQ(s.GetSize(), 0u);
  EXPECT_EQ(s.GetPosition(), 0u);
  EXPECT_TRUE(s.IsEmpty());
  EXPECT_TRUE(s.IsEnd());
  EXPECT_EQ(s.GetBuffer(), nullptr);
  EXPECT_FALSE(s.IsUnderflow());
}

TEST_F(StreamTest, WritesReadBackInOrder) {
  CStream s;
  const uint8_t four[4] = {1, 2, 3, 4}, one = 5;
  s.Write(four, 4);
  s.Write(&one, 1);
  EXPECT_EQ(s.GetPosition(), 5u);
  // The two writes left the position at 5, so without this seek the read would start at the end
  // and find nothing.
  s.Seek(0);
  uint8_t out[5] = {};
  s.Read(out, 5);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 5), (std::vector<uint8_t>{1, 2, 3, 4, 5}));
  EXPECT_EQ(s.GetPosition(), 5u);
  EXPECT_TRUE(s.IsEnd());
  EXPECT_FALSE(s.IsUnderflow());
}

TEST_F(StreamTest, PositionRules) {
  CStream s;
  Fill(s, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
  // A seek is limited to the size: 100 becomes 10 here. Only a read can carry the position past
  // the end.
  s.Seek(100);
  EXPECT_EQ(s.GetPosition(), 10u);

  // A read past the end copies what is there and still moves on by the whole count.
  s.Seek(6);
  // The 0xEE filler shows which bytes the read leaves alone. From position 6 only the values 6 to
  // 9 exist, so out[4] to out[7] keep the filler while the position becomes 6 + 8 = 14.
  uint8_t out[8] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
  s.Read(out, 8);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 8),
            (std::vector<uint8_t>{6, 7, 8, 9, 0xEE, 0xEE, 0xEE, 0xEE}));
  EXPECT_EQ(s.GetPosition(), 14u);
  // At 14 of 10 the stream is not "at the end", so IsEnd cannot tell that a read ran over.
  // IsUnderflow is the check for that.
  EXPECT_FALSE(s.IsEnd());
  EXPECT_TRUE(s.IsUnderflow());
  // Sticky: even a field that would fit after a seek is refused until then.
  uint8_t byte;
  EXPECT_FALSE(s.ReadU8(byte));
  // Seek is what lifts the underflow state, after which the last byte can be read again.
  s.Seek(9);
  EXPECT_FALSE(s.IsUnderflow());
  EXPECT_TRUE(s.ReadU8(byte));
  EXPECT_EQ(byte, 9);

  // A null destination skips.
  s.Seek(2);
  // The skip moves from 2 to 5 inside the data, so no underflow is set and the next field read
  // succeeds.
  s.Read(nullptr, 3);
  EXPECT_EQ(s.GetPosition(), 5u);
  EXPECT_TRUE(s.ReadU8(byte));
  EXPECT_EQ(byte, 5);
}

TEST_F(StreamTest, WriteAfterAReadPastTheEndLeavesZerosBetween) {
  CStream s;
  Fill(s, {1, 2});
  s.Read(nullptr, 3);  // position 5 of 2
  const uint8_t x = 9;
  // The write starts at 5 although only two bytes exist. Offsets 2 to 4 become zeros, the new byte
  // lands at 5 and the size becomes 6.
  s.Write(&x, 1);
  EXPECT_EQ(BytesOf(s), (std::vector<uint8_t>{1, 2, 0, 0, 0, 9}));
  EXPECT_EQ(s.GetPosition(), 6u);
}

TEST_F(StreamTest, CapacityClearAndResize) {
  CStream s;
  const uint8_t x = 1;
  s.Write(&x, 1);
  // The limit is the capacity, not the size: one byte written already gives room for two.
  EXPECT_EQ(s.GetLimit(), 2u);
  Fill(s, {2, 3, 4, 5, 6});
  EXPECT_GE(s.GetLimit(), s.GetSize());
  // Remembers the block and its capacity to show that Clear resets size and position but keeps the
  // memory for the next writes.
  void* block = s.GetBuffer();
  uint32_t limit = s.GetLimit();
  s.Clear();
  EXPECT_EQ(s.GetSize(), 0u);
  EXPECT_EQ(s.GetPosition(), 0u);
  Fill(s, {7, 8});
  EXPECT_EQ(s.GetBuffer(), block);
  EXPECT_EQ(s.GetLimit(), limit);

  CStream r;
  // Resize makes 16 zero bytes but does not move the position, unlike a write of the same length.
  r.Resize(16);
  EXPECT_EQ(BytesOf(r), std::vector<uint8_t>(16, 0));
  EXPECT_EQ(r.GetPosition(), 0u);
}

TEST_F(StreamTest, LittleEndianFieldsGoldenBytes) {
  CStream s;
  s.WriteU8(0x01);
  s.WriteU16(0x0302);
  s.WriteU32(0x07060504);
  s.WriteU64(0x0F0E0D0C0B0A0908ull);
  s.WriteI32(-2);
  s.WriteI64(-3);
  // The first fifteen bytes count upward, so a field stored high byte first would show at once.
  // The signed values are two's complement: -2 is 0xFFFFFFFE, stored as FE FF FF FF.
  std::vector<uint8_t> golden = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15,
                                 0xFE, 0xFF, 0xFF, 0xFF, 0xFD, 0xFF, 0xFF, 0xFF,
                                 0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(BytesOf(s), golden);
  s.Seek(0);
  uint8_t a;
  uint16_t b;
  uint32_t c;
  uint64_t d;
  int32_t e;
  int64_t f;
  ASSERT_TRUE(s.ReadU8(a) && s.ReadU16(b) && s.ReadU32(c) && s.ReadU64(d) && s.ReadI32(e) &&
              s.ReadI64(f));
  EXPECT_EQ(a, 0x01);
  EXPECT_EQ(b, 0x0302);
  EXPECT_EQ(c, 0x07060504u);
  EXPECT_EQ(d, 0x0F0E0D0C0B0A0908ull);
  EXPECT_EQ(e, -2);
  EXPECT_EQ(f, -3);
  // All 27 bytes are used up. The failed read also sets its output to zero, so c loses the
  // 0x07060504 it held.
  EXPECT_FALSE(s.ReadU32(c));
  EXPECT_EQ(c, 0u);

  // Floating fields keep their IEEE bits exactly: the sign of -0.0 and a NaN's payload
  // survive the round trip, since stored points and GPS records compare them bytewise.
  CStream ieee;
  ieee.WriteDouble(-2.5);
  ieee.WriteDouble(-0.0);
  ieee.WriteDouble(std::bit_cast<double>(0x7FF8000000000123ull));
  ieee.WriteFloat(1.5f);
  ieee.WriteFloat(-0.0f);
  ieee.WriteFloat(std::bit_cast<float>(0x7FC00045u));
  std::vector<uint8_t> ieeeGolden = {0, 0, 0, 0, 0, 0, 0x04, 0xC0,           // -2.5
                                     0, 0, 0, 0, 0, 0, 0, 0x80,              // -0.0
                                     0x23, 0x01, 0, 0, 0, 0, 0xF8, 0x7F,     // NaN 0x123
                                     0, 0, 0xC0, 0x3F,                       // 1.5f
                                     0, 0, 0, 0x80,                          // -0.0f
                                     0x45, 0, 0xC0, 0x7F};                   // NaN 0x45
  EXPECT_EQ(BytesOf(ieee), ieeeGolden);
  ieee.Seek(0);
  double d1, d2, d3;
  float f1, f2, f3;
  ASSERT_TRUE(ieee.ReadDouble(d1) && ieee.ReadDouble(d2) && ieee.ReadDouble(d3) && ieee.ReadFloat(f1) &&
              ieee.ReadFloat(f2) && ieee.ReadFloat(f3));
  EXPECT_EQ(d1, -2.5);
  // These are compared as bits because -0.0 equals 0.0 and a NaN differs even from itself, so ==
  // could not prove the round trip.
  EXPECT_EQ(std::bit_cast<uint64_t>(d2), 0x8000000000000000ull);
  EXPECT_EQ(std::bit_cast<uint64_t>(d3), 0x7FF8000000000123ull);
  EXPECT_EQ(f1, 1.5f);
  EXPECT_EQ(std::bit_cast<uint32_t>(f2), 0x80000000u);
  EXPECT_EQ(std::bit_cast<uint32_t>(f3), 0x7FC00045u);
  // Nonzero values go in first so that the zeros found afterwards must come from the failed reads.
  d1 = 7.0;
  f1 = 7.0f;
  EXPECT_FALSE(ieee.ReadDouble(d1));
  EXPECT_FALSE(ieee.ReadFloat(f1));
  EXPECT_EQ(std::bit_cast<uint64_t>(d1), 0u);
  EXPECT_EQ(std::bit_cast<uint32_t>(f1), 0u);
}

TEST_F(StreamTest, StreamInsideAStream) {
  CStream inner;
  Fill(inner, {0xA1, 0xA2, 0xA3});
  // The position of the inner stream must not matter: all three of its bytes are stored, not just
  // those after position 1.
  inner.Seek(1);
  CStream outer;
  Fill(outer, {0x55});
  // Four bytes of length plus three bytes of data.
  EXPECT_EQ(inner.GetPreferredSize(), 7u);
  EXPECT_TRUE(inner.ObjectToBuffer(&outer));
  EXPECT_EQ(BytesOf(outer), (std::vector<uint8_t>{0x55, 3, 0, 0, 0, 0xA1, 0xA2, 0xA3}));
  EXPECT_EQ(outer.GetSize(), 1 + inner.GetSize() + 4);

  outer.Seek(1);
  CStream back;
  // The old content is longer than the incoming three bytes, so the test shows that reading
  // replaces it and does not append or leave a tail. Position 2 still fits the new size and is
  // kept.
  Fill(back, {9, 9, 9, 9, 9});
  back.Seek(2);
  EXPECT_TRUE(back.ObjectFromBuffer(&outer));
  EXPECT_TRUE(back.IsEqual(&inner));
  EXPECT_TRUE(inner.IsEqual(&back));
  EXPECT_EQ(back.GetPosition(), 2u);  // the reader's own position stays
  EXPECT_TRUE(outer.IsEnd());
}

TEST_F(StreamTest, ModeBitsLiveInTheStreamsOwnWords) {
  CStream s;
  s.SetLocalFlags(CAnyObject::kStorageStream | CAnyObject::kFullInternalRefs);
  // The base ID is set after the flags, and both must read back, so neither setter may overwrite
  // what the other stored.
  s.GetObjectID()->SetBaseID(12);
  EXPECT_EQ(s.GetLocalFlags() & 0x0810, 0x0810);
  EXPECT_EQ(s.GetObjectID()->GetBaseID(), 12);
  Fill(s, {1, 2});  // the bytes are not affected by the mode
  EXPECT_EQ(BytesOf(s), (std::vector<uint8_t>{1, 2}));
}

// Truncated, bit-flipped and random byte-buffer forms fed to a stream reader.
TEST_F(StreamTest, ReaderFuzz) {
  std::vector<uint8_t> form = {0x04, 0x00, 0x00, 0x00, 1, 2, 3, 4};
  // Every proper prefix of the form is refused, from no bytes at all to seven of eight, and the
  // target keeps its old byte. The full length is left out because it is a valid form.
  for (size_t cut = 0; cut < form.size(); ++cut) {
    CStream source;
    source.Write(form.data(), static_cast<uint32_t>(cut));
    source.Seek(0);
    CStream target;
    Fill(target, {7});
    EXPECT_FALSE(target.ObjectFromBuffer(&source)) << cut;
    EXPECT_EQ(BytesOf(target), std::vector<uint8_t>{7});
  }
  // The fixed seed makes a failing round repeatable. Odd rounds flip one bit of the valid form,
  // even rounds use 0 to 9 random bytes.
  std::mt19937 random(11);
  for (int round = 0; round < 300; ++round) {
    std::vector<uint8_t> bytes = form;
    if (round % 2) {
      bytes[random() % bytes.size()] ^= static_cast<uint8_t>(1u << (random() % 8));
    } else {
      bytes.resize(random() % 10);
      for (auto& x : bytes) x = static_cast<uint8_t>(random());
    }
    CStream source;
    source.Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    source.Seek(0);
    CStream target;
    // Either answer is allowed, but an accepted form must have consumed exactly its length field
    // and its data. Clearing bit 2 of the first byte, for example, turns length 4 into 0, which
    // gives an empty target and position 4.
    if (target.ObjectFromBuffer(&source)) {
      EXPECT_EQ(target.GetSize() + 4, source.GetPosition());
    }
  }
}

// --- change reporting of streams ---

class TStreamHolder : public CAnyObject {
 public:
  CStream m_Stream;
};

// The holder is marked as stored before the transaction begins, and both writes happen between
// Begin and End. The local stream belongs to no stored object, so exactly one modification is
// expected, and it names the holder, not its member stream.
TEST_F(StreamTest, WritesInsideAStoredObjectMarkIt) {
  FakeTransaction transaction(2);
  m_Directory.m_All = {&transaction};
  auto* holder = new TStreamHolder;
  MarkStored(holder);
  CStream local;
  m_Directory.Begin(&transaction);
  holder->m_Stream.WriteU32(1);
  local.WriteU32(1);
  m_Directory.End();
  ASSERT_EQ(transaction.m_Modified.size(), 1u);
  EXPECT_EQ(transaction.m_Modified[0], holder);
  delete holder;
}

// --- byte buffers ---

class TTypedBuffer : public CBuffer<uint32_t> {};

// Answers for one class name and gives 0 for others. The ID can therefore reach the typed buffer's
// answer only if the query asks for "CAnyBuffer".
int64_t ClassIDs(const char16_t* name) {
  return std::u16string(name) == u"CAnyBuffer" ? 0x0001000200030004 : 0;
}

TEST_F(StreamTest, ByteBufferValue) {
  CAnyBuffer plain;
  CString text;
  EXPECT_TRUE(plain.ToString(text, nullptr));
  EXPECT_TRUE(text.IsEqual(u"Memory Buffer", true));
  EXPECT_TRUE(plain.GetInscription(text));
  EXPECT_TRUE(text.IsEqual(u"Memory Buffer", true));

  // Class query: a typed buffer is stored as CAnyBuffer; the plain one does not answer.
  TClassObjectIDSource before = SetClassObjectIDSource(&ClassIDs);
  TTypedBuffer typed;
  int64_t answer = 0;
  EXPECT_TRUE(typed.RunMessage(CAnyObject::kClassQueryMessage, nullptr, &answer));
  EXPECT_EQ(answer, 0x0001000200030004);
  EXPECT_FALSE(plain.RunMessage(CAnyObject::kClassQueryMessage, nullptr, &answer));
  EXPECT_FALSE(typed.RunMessage(30002, nullptr, &answer));
  SetClassObjectIDSource(before);

  // Stored form: u32 count, then the bytes.
  uint32_t values[2] = {0x11223344, 5};
  // Offset and length are in bytes while GetCount is in elements: 8 bytes make two uint32_t
  // values.
  typed.Write(0, 8, values);
  EXPECT_EQ(typed.GetCount(), 2u);
  EXPECT_EQ(typed[0], 0x11223344u);
  EXPECT_EQ(typed.GetPreferredSize(), 12u);
  CStream s;
  EXPECT_TRUE(typed.ObjectToBuffer(&s));
  EXPECT_EQ(BytesOf(s), (std::vector<uint8_t>{8, 0, 0, 0, 0x44, 0x33, 0x22, 0x11, 5, 0, 0, 0}));
  s.Seek(0);
  // The stored form carries no element type, so an untyped buffer can read what a typed one wrote.
  CAnyBuffer back;
  EXPECT_TRUE(back.ObjectFromBuffer(&s));
  EXPECT_TRUE(back.IsEqual(&typed));
}

TEST_F(StreamTest, ByteBufferEquality) {
  // An empty list skips the write, which gives a buffer that never had a block. The caller owns
  // each result and deletes it at the end.
  auto make = [](std::vector<uint8_t> bytes) {
    auto* b = new CAnyBuffer;
    if (!bytes.empty()) b->Write(0, static_cast<uint32_t>(bytes.size()), bytes.data());
    return b;
  };
  CAnyBuffer* none = make({});
  CAnyBuffer* abc = make({1, 2, 3});
  CAnyBuffer* ab = make({1, 2});
  CAnyBuffer* cleared = make({4});
  cleared->Clear();  // a block, but empty
  // The relation is not symmetric, so self and other must not be swapped. {1, 2, 3} accepts {1, 2}
  // but not the reverse, and a buffer without a block accepts a cleared one while the cleared one
  // refuses it.
  struct Case {
    CAnyBuffer *self, *other;
    bool equal;
  } cases[] = {
      {none, none, true},   {abc, none, false},    {none, abc, false}, {abc, abc, true},
      {abc, ab, true},      {ab, abc, false},      {cleared, none, false},
      {none, cleared, true}, {cleared, cleared, true}, {abc, cleared, false},
  };
  int i = 0;
  for (auto& c : cases) EXPECT_EQ(c.self->IsEqual(c.other), c.equal) << i++;
  EXPECT_FALSE(abc->IsEqual(nullptr));
  for (CAnyBuffer* b : {none, abc, ab, cleared}) delete b;
}

// --- view streams ---

TEST_F(StreamTest, ViewStreamReadsAndWritesForeignMemory) {
  uint8_t page[6] = {1, 2, 3, 4, 5, 6};
  CViewStream v;
  EXPECT_EQ(v.GetSize(), 0u);
  // The arguments are memory, size and starting position. The view works directly on page, which
  // remains the test's own array.
  v.SetView(page, 6, 2);
  EXPECT_EQ(v.GetPosition(), 2u);
  uint16_t half;
  ASSERT_TRUE(v.ReadU16(half));
  EXPECT_EQ(half, 0x0403);
  // Goes straight into the array at offsets 4 and 5, low byte first, and brings the view exactly
  // to its end.
  v.WriteU16(0xBBAA);
  EXPECT_EQ(page[4], 0xAA);
  EXPECT_EQ(page[5], 0xBB);
  EXPECT_TRUE(v.IsEnd());
  // A view has a fixed size, so a write at the end is dropped and reported as underflow, where an
  // ordinary stream would grow.
  v.WriteU8(9);  // no growth
  EXPECT_TRUE(v.IsUnderflow());
  EXPECT_EQ(v.GetSize(), 6u);
  v.Seek(0);
  uint32_t word;
  ASSERT_TRUE(v.ReadU32(word));
  EXPECT_EQ(word, 0x04030201u);
  // Storing a view writes all six bytes after a four-byte length, although its position is 4 by
  // now.
  CStream copy;
  EXPECT_TRUE(v.ObjectToBuffer(&copy));
  EXPECT_EQ(copy.GetSize(), 10u);
  v.ResetView();
  EXPECT_EQ(v.GetBuffer(), nullptr);
  EXPECT_EQ(v.GetSize(), 0u);
  EXPECT_FALSE(v.ReadU8(page[0]));
}

}  // namespace
}  // namespace gnx

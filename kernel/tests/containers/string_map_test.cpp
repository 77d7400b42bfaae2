/*
 * Exercises a map from strings to indexes: how keys receive them, how freed ones return, and how
 * the stored form is written and validated. A key's hash selects a bucket, the bucket holds the
 * index of a first record, and records link onward by index, with 0 meaning none. TStringMap opens
 * the base class for the tests and adds access to its counters and case flag. The reader tests
 * feed hand-made or damaged bytes and require that a refused form leaves the existing map as it
 * was.
 */
#include "gnx/string_map.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "gnx/stream.h"
#include "gnx/string.h"
#include "object_fixture.h"

namespace gnx {
namespace {

// The typed string map's view of its base.
class TStringMap : public CAnyStringMap {
 public:
  using CAnyStringMap::CAnyStringMap;
  using CAnyStringMap::AppendValueIndex;
  using CAnyStringMap::Clear;
  using CAnyStringMap::DeleteValueIndex;
  using CAnyStringMap::GetHashKey;
  using CAnyStringMap::GetPreferredSize;
  using CAnyStringMap::GetValueIndex;
  using CAnyStringMap::ObjectFromBuffer;
  using CAnyStringMap::ObjectToBuffer;
  // Only sets the flag and moves no keys. It has to be set before the first key is added, because
  // a key already present stays in the bucket its earlier hash chose.
  void SetCaseSensitive(bool on) { m_CaseSensitive = on ? 1 : 0; }
  uint32_t Count() const { return m_Count; }
  uint32_t Buckets() const { return m_Table.GetCount(); }
};

std::vector<uint8_t> BytesOf(const CStream& s) {
  const auto* p = static_cast<const uint8_t*>(s.GetBuffer());
  return std::vector<uint8_t>(p, p + s.GetSize());
}

class StringMapTest : public testing::KernelTest {};

TEST_F(StringMapTest, KeysIndexesAndChains) {
  TStringMap map;
  EXPECT_EQ(map.Buckets(), 256u);
  // Index 0 means "not found", which is why the first key gets 1.
  EXPECT_EQ(map.GetValueIndex(u"AB"), 0u);
  EXPECT_EQ(map.AppendValueIndex(u"AB"), 1u);
  EXPECT_EQ(map.AppendValueIndex(u"BA"), 2u);  // same sum of units: same bucket
  EXPECT_EQ(map.GetHashKey(u"AB"), map.GetHashKey(u"BA"));
  EXPECT_EQ(map.GetValueIndex(u"AB"), 1u);
  EXPECT_EQ(map.GetValueIndex(u"BA"), 2u);
  EXPECT_FALSE(map.IsExist(u"A"));
  EXPECT_EQ(map.GetHashKey(nullptr), 0u);

  // Both keys hang in one chain (65 + 66 = 131 in either order), with the newer BA in front.
  // Removing the front must leave AB reachable. The call returns the freed index, or 0 when the
  // key is absent.
  EXPECT_EQ(map.DeleteValueIndex(u"BA"), 2u);
  EXPECT_EQ(map.GetValueIndex(u"AB"), 1u);
  EXPECT_EQ(map.DeleteValueIndex(u"BA"), 0u);
  EXPECT_EQ(map.AppendValueIndex(u"BA"), 2u);  // the freed index comes back
  EXPECT_EQ(map.DeleteValueIndex(u"AB"), 1u);  // the chain's tail this time
  EXPECT_EQ(map.GetValueIndex(u"BA"), 2u);
  EXPECT_EQ(map.Count(), 1u);

  // Clear with indexes 1 and 2 used: every record is free, the last one first out.
  map.Clear();
  EXPECT_EQ(map.Count(), 0u);
  EXPECT_FALSE(map.IsExist(u"BA"));
  EXPECT_EQ(map.AppendValueIndex(u"X"), 2u);
  EXPECT_EQ(map.AppendValueIndex(u"Y"), 1u);
  // Both freed indexes are in use again, so this key needs a new record.
  EXPECT_EQ(map.AppendValueIndex(u"Z"), 3u);
}

TEST_F(StringMapTest, CaseOnlyChangesTheBucket) {
  TStringMap map(64);
  map.SetCaseSensitive(false);
  // With the flag off, case is folded for the hash alone, so both spellings land in the same
  // bucket.
  EXPECT_EQ(map.GetHashKey(u"Name"), map.GetHashKey(u"NAME"));
  map.AppendValueIndex(u"Name");
  EXPECT_EQ(map.GetValueIndex(u"NAME"), 0u);  // keys still compare exactly
  EXPECT_EQ(map.GetValueIndex(u"Name"), 1u);
  TStringMap exact(64);
  // The unit sums are 385 and 289, which give buckets 1 and 33 of 64.
  EXPECT_NE(exact.GetHashKey(u"Name"), exact.GetHashKey(u"NAME"));
}

// The form of a 2-bucket map holding "A" (65 mod 2 = bucket 1), written out by hand.
const std::vector<uint8_t> kGoldenOneKey = {
    8, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0,  // buckets: 0, 1
    0, 0, 0, 0,                           // free list: none
    1, 0, 0, 0,                           // keys
    2, 0, 0, 0,                           // records, the reserved one included
    0, 0, 0, 0, 0, 0, 0, 0,               // record 0: no text, next 0
    4, 0, 0, 0, 0x41, 0, 0, 0, 0, 0, 0, 0,  // record 1: "A" and its terminator, next 0
};

TEST_F(StringMapTest, StoredFormGoldenBytesAndRoundTrip) {
  TStringMap map(2);
  map.AppendValueIndex(u"A");
  // 12 bytes of buckets, three counts of 4 each, 8 for record 0 and 12 for record 1 make 44.
  EXPECT_EQ(map.GetPreferredSize(), kGoldenOneKey.size());
  CStream s;
  EXPECT_TRUE(map.ObjectToBuffer(&s));
  EXPECT_EQ(BytesOf(s), kGoldenOneKey);

  TStringMap bigger(8);
  bigger.AppendValueIndex(u"Moscow");
  bigger.AppendValueIndex(u"Kyiv");
  bigger.AppendValueIndex(u"Minsk");
  // Leaves a hole at index 2, so the stored form has a free list as well as chains.
  bigger.DeleteValueIndex(u"Kyiv");
  CStream t;
  bigger.ObjectToBuffer(&t);
  EXPECT_EQ(t.GetSize(), bigger.GetPreferredSize());
  t.Seek(0);
  // The bucket count of the receiving map is replaced by the stored one, so starting with 3 shows
  // that 8 really comes from the form.
  TStringMap back(3);
  ASSERT_TRUE(back.ObjectFromBuffer(&t));
  EXPECT_TRUE(t.IsEnd());
  EXPECT_EQ(back.Buckets(), 8u);
  EXPECT_EQ(back.Count(), 2u);
  EXPECT_EQ(back.GetValueIndex(u"Moscow"), 1u);
  // Indexes are kept across storage and not packed together: Minsk stays 3 although 2 is free.
  EXPECT_EQ(back.GetValueIndex(u"Minsk"), 3u);
  EXPECT_EQ(back.GetValueIndex(u"Kyiv"), 0u);
  EXPECT_EQ(back.AppendValueIndex(u"Lviv"), 2u);  // the stored free list holds
}

// Hand-made forms that break one rule each are refused and change nothing.
TEST_F(StringMapTest, ReaderRefusesBrokenStructure) {
  // Builds a form with two buckets and two records. The parameters set the head of bucket 1, the
  // link and text of record 1, the key count and one optional free index. Bucket 0 and the
  // reserved record 0 stay zero.
  auto form = [](uint32_t head1, uint32_t next1, uint32_t keys, uint32_t freeIndex,
                 std::vector<uint8_t> text) {
    std::vector<uint8_t> f = {8, 0, 0, 0, 0, 0, 0, 0};
    auto u32 = [&](uint32_t v) {
      for (int i = 0; i < 4; ++i) f.push_back(uint8_t(v >> (8 * i)));
    };
    u32(head1);
    if (freeIndex) {
      // The free list is preceded by its length in bytes, so one index is written as 4 and then
      // the index, and an empty list as a single 0.
      u32(4);
      u32(freeIndex);
    } else {
      u32(0);
    }
    u32(keys);
    u32(2);
    u32(0);
    u32(0);
    u32(static_cast<uint32_t>(text.size()));
    f.insert(f.end(), text.begin(), text.end());
    u32(next1);
    return f;
  };
  const std::vector<uint8_t> a = {0x41, 0, 0, 0};
  // The sound row is the base for comparison. In the loop row record 1 links to itself, so a
  // search along that chain would not end. The count row claims two keys while the chains hold
  // one. A record may keep its text while it is free, as the last row shows.
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    bool accepted;
  } cases[] = {
      {"sound", form(1, 0, 1, 0, a), true},
      {"head out of range", form(2, 0, 1, 0, a), false},
      {"next out of range", form(1, 5, 1, 0, a), false},
      {"loop", form(1, 1, 1, 0, a), false},
      {"count differs from the chains", form(1, 0, 2, 0, a), false},
      {"chained record without text", form(1, 0, 1, 0, {}), false},
      {"text without terminator", form(1, 0, 1, 0, {0x41, 0}), false},
      {"odd text", form(1, 0, 1, 0, {0x41, 0, 0}), false},
      {"free index also chained", form(1, 0, 1, 1, a), false},
      {"free index out of range", form(0, 0, 0, 0xFFFFFFFF, a), false},
      {"free record, nothing chained", form(0, 0, 0, 1, a), true},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Four buckets differ from the two in every form, so the bucket count tells whether a refused
    // form touched the table.
    TStringMap map(4);
    map.AppendValueIndex(u"keep");
    CStream s;
    s.Write(c.bytes.data(), static_cast<uint32_t>(c.bytes.size()));
    s.Seek(0);
    EXPECT_EQ(map.ObjectFromBuffer(&s), c.accepted);
    if (!c.accepted) {
      EXPECT_EQ(map.GetValueIndex(u"keep"), 1u);
      EXPECT_EQ(map.Buckets(), 4u);
    }
  }
}

// Truncated, bit-flipped and random forms: refused, or a map that works.
TEST_F(StringMapTest, ReaderFuzz) {
  TStringMap source(4);
  for (const char16_t* key : {u"AB", u"BA", u"C", u"DDD"}) source.AppendValueIndex(key);
  // Puts an entry on the free list, so that the damage below can hit that part of the form too.
  source.DeleteValueIndex(u"C");
  CStream s;
  source.ObjectToBuffer(&s);
  std::vector<uint8_t> form = BytesOf(s);
  // Returns whether the form was accepted. The cut forms must be refused, while for damaged ones
  // the answer is ignored and the work on the accepted map is the test.
  auto feed = [](const std::vector<uint8_t>& bytes) {
    CStream in;
    in.Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    in.Seek(0);
    TStringMap map(2);
    if (map.ObjectFromBuffer(&in)) {
      // Whatever was accepted can be searched, changed and written again.
      map.GetValueIndex(u"AB");
      map.DeleteValueIndex(u"DDD");
      map.AppendValueIndex(u"new");
      CStream out;
      map.ObjectToBuffer(&out);
      return true;
    }
    return false;
  };
  for (size_t cut = 0; cut < form.size(); ++cut) {
    EXPECT_FALSE(feed(std::vector<uint8_t>(form.begin(), form.begin() + cut))) << cut;
  }
  std::mt19937 random(7);
  for (int round = 0; round < 400; ++round) {
    std::vector<uint8_t> bytes = form;
    // Every third round replaces the form with random bytes, up to 7 longer than the original. The
    // other rounds flip two or three bits of the valid form.
    if (round % 3 == 0) {
      bytes.resize(random() % (form.size() + 8));
      // About three bytes in four are drawn from 0 to 2, since small counts and indexes get
      // further into the reader than evenly random ones.
      for (auto& x : bytes) x = static_cast<uint8_t>(random() % 4 ? random() % 3 : random());
    } else {
      for (int flips = 1 + round % 3; flips > 0; --flips)
        bytes[random() % bytes.size()] ^= static_cast<uint8_t>(1u << (random() % 8));
    }
    feed(bytes);
  }
}

}  // namespace
}  // namespace gnx

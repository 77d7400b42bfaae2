#include "gnx/hash.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <set>
#include <thread>
#include <unordered_map>
#include <vector>

namespace gnx {
namespace {

// The slot that holds a key's first entry, found by scanning the used slots.
uint32_t SlotOf(const CAnyHash& h, int64_t key) {
  int64_t k, v;
  for (uint32_t s = 1; s <= h.GetLimit(); ++s)
    if (h.GetEntry(s, k, v) && k == key) return s;
  return 0;
}

TEST(Hash, BaseAnswersNothing) {
  CAnyHash base;
  EXPECT_EQ(base.GetTable(), nullptr);
  EXPECT_EQ(base.GetTableSize(), 0u);
  EXPECT_EQ(base.GetHashKey(12345), 0u);
  base.Append(1, 2, false);
  EXPECT_EQ(base.GetInstance(1), 0);
}

TEST(Hash, ZeroKeyAndSharedBuckets) {
  auto h = std::make_unique<CHash<1024>>();
  EXPECT_EQ(h->GetTableSize(), 1024u);
  EXPECT_EQ(h->GetInstance(0), 0);
  h->Append(0, 77, false);
  h->Append(1024, 88, false);
  h->Append(2048, 99, false);
  EXPECT_EQ(h->GetHashKey(0), h->GetHashKey(2048));
  EXPECT_EQ(h->GetInstance(0), 77);
  EXPECT_EQ(h->GetInstance(1024), 88);
  EXPECT_EQ(h->GetInstance(2048), 99);
  EXPECT_EQ(h->GetInstance(3072), 0);
  h->Delete(1024);
  EXPECT_EQ(h->GetInstance(1024), 0);
  EXPECT_EQ(h->GetInstance(0), 77);
  EXPECT_EQ(h->GetInstance(2048), 99);
  h->Delete(5555);  // absent: nothing
  EXPECT_EQ(h->GetCount(), 2u);
}

TEST(Hash, NewerDuplicateFoundFirstAndDeleteFirstReplaces) {
  CHash<128> h;
  h.Append(5, 1, false);
  h.Append(5, 2, false);
  EXPECT_EQ(h.GetInstance(5), 2);
  h.Delete(5);
  EXPECT_EQ(h.GetInstance(5), 1);
  h.Append(5, 3, true);
  EXPECT_EQ(h.GetInstance(5), 3);
  EXPECT_EQ(h.GetCount(), 1u);
}

TEST(Hash, NegativeKeyBucketsByUnsignedValue) {
  CHash<1024> h;
  EXPECT_EQ(h.GetHashKey(-1), static_cast<uint32_t>(UINT64_MAX % 1024));
  h.Append(-1, 42, false);
  EXPECT_EQ(h.GetInstance(-1), 42);
}

TEST(Hash, GrowthAtTheFirstBlocksEnd) {
  CHash<1024> h;
  EXPECT_EQ(h.GetLimit(), 0u);
  for (int64_t i = 1; i <= 2729; ++i) h.Append(i, i, false);
  EXPECT_EQ(h.GetLimit(), 2729u);
  EXPECT_EQ(h.GetSize(), 2729u);
  EXPECT_EQ(SlotOf(h, 1), 1u);
  EXPECT_EQ(SlotOf(h, 2729), 2729u);
  h.Append(2730, 2730, false);
  EXPECT_EQ(h.GetLimit(), 5460u);
  EXPECT_EQ(SlotOf(h, 2730), 2730u);
  for (int64_t i = 1; i <= 2730; ++i) ASSERT_EQ(h.GetInstance(i), i);
}

// Room made up front: the entries already there stay where they were and findable, the
// ones that follow land in fresh slots without a growth step, and a reservation below
// what the memory holds changes nothing.
TEST(Hash, ReserveMakesRoomInOneStepAndKeepsEveryEntry) {
  CIdentifierHash<1024> h;
  for (int64_t i = 1; i <= 3000; ++i) h.Append(i << 16, i, false);
  const uint32_t slot = SlotOf(h, int64_t(1500) << 16);
  h.Reserve(100000);
  const uint32_t limit = h.GetLimit();
  EXPECT_GE(limit, 100000u);
  EXPECT_LT(limit - 100000u, CAnyHash::kGrowStep / sizeof(CAnyHash::TEntry));  // one step at most
  EXPECT_EQ(SlotOf(h, int64_t(1500) << 16), slot);
  for (int64_t i = 3001; i <= 100000; ++i) h.Append(i << 16, i, false);
  EXPECT_EQ(h.GetLimit(), limit);
  EXPECT_EQ(h.GetCount(), 100000u);
  for (int64_t i = 1; i <= 100000; ++i) ASSERT_EQ(h.GetInstance(i << 16), i) << i;
  h.Reserve(50);
  EXPECT_EQ(h.GetLimit(), limit);
}

TEST(Hash, FreedSlotsAreReusedLowestFirst) {
  CHash<1024> h;
  for (int64_t i = 1; i <= 2729; ++i) h.Append(i * 10, i, false);  // size == limit
  ASSERT_EQ(h.GetSize(), h.GetLimit());
  h.Delete(70);  // slot 7
  h.Delete(30);  // slot 3
  h.Append(100001, 1, false);
  h.Append(100002, 2, false);
  EXPECT_EQ(SlotOf(h, 100001), 3u);
  EXPECT_EQ(SlotOf(h, 100002), 7u);
  EXPECT_EQ(h.GetLimit(), 2729u);  // no growth while slots were free
}

TEST(Hash, ClearStartsAgainAtSlotOne) {
  CHash<128> h;
  for (int64_t i = 1; i <= 20; ++i) h.Append(i, i, false);
  h.Clear();
  EXPECT_EQ(h.GetCount(), 0u);
  EXPECT_EQ(h.GetLimit(), 0u);
  for (int64_t i = 1; i <= 20; ++i) EXPECT_EQ(h.GetInstance(i), 0);
  h.Append(99, 5, false);
  EXPECT_EQ(SlotOf(h, 99), 1u);
}

TEST(Hash, IterationReturnsEveryNonZeroValueOnce) {
  CHash<128> h;
  std::multiset<int64_t> want;
  for (int64_t i = 1; i <= 2729; ++i) {  // the last one lands in the highest usable slot
    int64_t v = (i % 5 == 0) ? 0 : i * 3;
    h.Append(i, v, false);
    if (v) want.insert(v);
  }
  std::multiset<int64_t> got;
  uint32_t pos;
  for (int64_t v = h.GetFirst(pos); v != 0; v = h.GetNext(pos)) got.insert(v);
  EXPECT_EQ(got, want);
}

// Random appends and deletes against std::unordered_multimap: a key's newest entry is
// the one found and the one deleted, and the counts agree throughout.
TEST(Hash, MatchesMultimapUnderRandomOperations) {
  struct TStamped {
    uint64_t seq;
    int64_t value;
  };
  auto h = std::make_unique<CHash<128>>();
  std::unordered_multimap<int64_t, TStamped> oracle;
  auto newest = [&](int64_t key) {
    auto range = oracle.equal_range(key);
    auto best = range.second;
    for (auto it = range.first; it != range.second; ++it)
      if (best == range.second || it->second.seq > best->second.seq) best = it;
    return best;
  };
  std::mt19937_64 rng(20261215);
  uint64_t seq = 0;
  for (int step = 0; step < 20000; ++step) {
    int64_t key = static_cast<int64_t>(rng() % 3000);
    int op = static_cast<int>(rng() % 10);
    if (op < 6) {
      int64_t value = static_cast<int64_t>(rng() % 1000000) + 1;
      bool replace = op == 0;
      h->Append(key, value, replace);
      if (replace) {
        auto it = newest(key);
        if (it != oracle.end()) oracle.erase(it);
      }
      oracle.emplace(key, TStamped{++seq, value});
    } else {
      h->Delete(key);
      auto it = newest(key);
      if (it != oracle.end()) oracle.erase(it);
    }
    ASSERT_EQ(h->GetCount(), oracle.size());
    int64_t probe = static_cast<int64_t>(rng() % 3000);
    auto it = newest(probe);
    ASSERT_EQ(h->GetInstance(probe), it == oracle.end() ? 0 : it->second.value)
        << "step " << step << " key " << probe;
  }
}

// Identifiers of many pages with the same few blocks: taken modulo the bucket count
// they would share 8 chains per block; the identifier table spreads them, and finds,
// replaces and deletes each.
TEST(Hash, IdentifierTableSpreadsPagesOverBuckets) {
  auto h = std::make_unique<CIdentifierHash<524288>>();
  auto id = [](int64_t base, int64_t page, int64_t block) { return (base << 32) | (page << 16) | block; };
  std::set<uint32_t> buckets;
  for (int64_t page = 1; page <= 4096; ++page)
    for (int64_t block = 1; block <= 4; ++block) {
      const int64_t key = id(3, page, block);
      ASSERT_LT(h->GetHashKey(key), 524288u);
      buckets.insert(h->GetHashKey(key));
      h->Append(key, page * 10 + block, true);
    }
  EXPECT_GT(buckets.size(), 16000u);  // of 16,384 keys; modulo the count gives 32 buckets
  EXPECT_EQ(h->GetCount(), 16384u);
  EXPECT_EQ(h->GetInstance(id(3, 4096, 4)), 40964);
  EXPECT_EQ(h->GetInstance(id(2, 4096, 4)), 0);  // another database
  h->Append(id(3, 17, 2), 5, true);
  EXPECT_EQ(h->GetInstance(id(3, 17, 2)), 5);
  h->Delete(id(3, 17, 2));
  EXPECT_EQ(h->GetInstance(id(3, 17, 2)), 0);
  EXPECT_EQ(h->GetInstance(id(3, 17, 3)), 173);
  EXPECT_EQ(h->GetCount(), 16383u);
  EXPECT_LT(CIdentifierHash<2>().GetHashKey(-1), 2u);
  // A page's blocks lie side by side, wrapping at the end of the table.
  for (int64_t page : {int64_t(1), int64_t(77), int64_t(4096)}) {
    const uint32_t first = h->GetHashKey(id(3, page, 1));
    for (int64_t block = 2; block <= 4000; ++block)
      ASSERT_EQ(h->GetHashKey(id(3, page, block)), (first + block - 1) % 524288u) << page << " " << block;
  }
}

// Replace enters a key in one step: true when an entry of that key went (the newest;
// older duplicates stay behind it), false for a new key.
TEST(Hash, ReplaceTellsWhetherAnEntryWent) {
  CIdentifierHash<1024> h;
  EXPECT_FALSE(h.Replace(5, 50));
  EXPECT_EQ(h.GetInstance(5), 50);
  EXPECT_TRUE(h.Replace(5, 51));
  EXPECT_EQ(h.GetInstance(5), 51);
  EXPECT_EQ(h.GetCount(), 1u);
  h.Append(5, 52, false);  // a duplicate in front
  EXPECT_TRUE(h.Replace(5, 53));
  EXPECT_EQ(h.GetCount(), 2u);
  EXPECT_EQ(h.GetInstance(5), 53);
  h.Delete(5);
  EXPECT_EQ(h.GetInstance(5), 51);
  EXPECT_FALSE(h.Replace(6, 60));
  EXPECT_EQ(h.GetCount(), 2u);
}

TEST(Hash, TwoThreadsAppendAtOnce) {
  CHash<1024> h;
  constexpr int kPerThread = 5000;
  auto fill = [&](int64_t base) {
    for (int64_t i = 0; i < kPerThread; ++i) h.Append(base + i, base + i + 1, false);
  };
  std::thread a(fill, 0), b(fill, 1000000);
  a.join();
  b.join();
  EXPECT_EQ(h.GetCount(), 2u * kPerThread);
  for (int64_t i = 0; i < kPerThread; ++i) {
    ASSERT_EQ(h.GetInstance(i), i + 1);
    ASSERT_EQ(h.GetInstance(1000000 + i), 1000000 + i + 1);
  }
}

}  // namespace
}  // namespace gnx

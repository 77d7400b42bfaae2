/*
 * Tests CBTreeEx in two ways: small trees with results worked out by hand, and long random runs
 * compared with a standard container that receives the same operations. In direct mode a stored
 * value is its own key; in indirect mode it is the handle of a TRecord that holds the key, and
 * records with equal keys are chained behind the first. CBTreeExProbe checks the structure, while
 * Values reads the content through the iterator. Find answers 0 when nothing fits, so the random
 * runs use keys from 1 upwards. Their seeds are fixed, so a failure repeats.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <map>
#include <random>
#include <set>

#include "heap/address_window.h"
#include "heap/btree_probe.h"
#include "gnx/btree_ex.h"
#include "gnx/handle.h"
#include "gnxsys/exception.h"

namespace gnx {
namespace {

using TRecord = CBTreeEx::TRecord;

// In indirect mode this gives one handle per key, that of the chain's head.
std::vector<uint32_t> Values(const CBTreeEx& tree) {
  std::vector<uint32_t> out;
  CBTreeEx::TIterator it;
  uint32_t v;
  for (bool ok = tree.GetFirst(v, it); ok; ok = tree.GetNext(v, it)) out.push_back(v);
  return out;
}

// Records for the indirect mode, in the handle window so that handles are offsets.
class Records {
 public:
  explicit Records(uint32_t n) : n_(n) {
    base_ = static_cast<TRecord*>(window::Allocate(n * sizeof(TRecord)));
  }
  ~Records() { window::Release(base_); }
  TRecord* at(uint32_t i) { return base_ + i; }
  uint32_t handle(uint32_t i) { return PtrToHandle(base_ + i); }
  // Inverse of handle: the pointer difference counts in whole records, so the handle of record 3
  // gives 3 again. It holds only for handles from this block.
  uint32_t index(uint32_t handle) { return static_cast<uint32_t>(static_cast<TRecord*>(HandleToPtr(handle)) - base_); }

 private:
  uint32_t n_;
  TRecord* base_;
};

TEST(BTreeEx, ThirtySecondValueSplitsTheRootLeafInHalves) {
  CBTreeEx tree;
  tree.Initialize(1 << 16);
  // Fills the root leaf to its limit with 10 to 310.
  for (uint32_t v = 1; v <= 31; ++v) tree.Append(v * 10);
  ASSERT_TRUE(tree.GetRoot()->isLeaf);
  EXPECT_EQ(tree.GetRoot()->count, 31);
  tree.Append(320);
  const auto* root = reinterpret_cast<const CBTreeEx::TNode*>(tree.GetRoot());
  ASSERT_FALSE(root->head.isLeaf);
  EXPECT_EQ(root->head.count, 1);
  EXPECT_EQ(root->entries[0].left->count, 16);
  EXPECT_EQ(root->entries[0].right->count, 16);
  // The left half keeps 10 to 160 and the right one takes 170 to 320; the separator is the
  // smallest key on its right.
  EXPECT_EQ(root->entries[0].key, 170u);
  EXPECT_EQ(CBTreeExProbe::Check(tree), "");
}

TEST(BTreeEx, DirectModeKeepsOneCopyAndFindsNeighbours) {
  CBTreeEx tree;
  tree.Initialize(1 << 16);
  EXPECT_EQ(tree.Find(5, true), 0u);  // empty
  for (uint32_t v : {50u, 20u, 20u, 40u}) tree.Append(v);
  EXPECT_EQ(Values(tree), (std::vector<uint32_t>{20, 40, 50}));
  // With ceiling set, Find gives the smallest key not below the one asked for, otherwise the
  // largest not above it. For 30 that is 40 or 20; nothing lies above 51 or below 19, so those
  // give 0.
  struct { uint32_t key; bool ceiling; uint32_t want; } cases[] = {
      {40, true, 40}, {40, false, 40}, {30, true, 40}, {30, false, 20},
      {51, true, 0},  {19, false, 0},  {19, true, 20}, {0xFFFFFFFF, false, 50},
  };
  for (auto c : cases) EXPECT_EQ(tree.Find(c.key, c.ceiling), c.want) << c.key << " " << c.ceiling;
  CBTreeEx::TIterator it;
  // Find also leaves the iterator on the value it found, so the walk goes on from 40 to 50 and
  // then ends.
  EXPECT_EQ(tree.Find(30, true, &it), 40u);
  uint32_t v = 0;
  ASSERT_TRUE(tree.GetNext(v, it));
  EXPECT_EQ(v, 50u);
  EXPECT_FALSE(tree.GetNext(v, it));
  tree.Delete(20);
  tree.Delete(20);  // absent: nothing
  EXPECT_EQ(Values(tree), (std::vector<uint32_t>{40, 50}));
}

TEST(BTreeEx, IndirectDuplicatesChainBehindTheFirst) {
  CBTreeEx tree;
  tree.Initialize(1 << 16);
  tree.SetIndirect(true);
  Records recs(3);
  // The links are filled with junk to show that Append sets them itself and does not rely on
  // cleared records.
  for (uint32_t i = 0; i < 3; ++i) *recs.at(i) = TRecord{5, 0xDEAD, 0xBEEF};  // stale links
  uint32_t a = recs.handle(0), b = recs.handle(1), c = recs.handle(2);
  tree.Append(a);
  tree.Append(b);
  tree.Append(c);
  EXPECT_EQ(tree.Find(5, false), a);
  // The head points to the second record and also to the end of the chain, so the end is known
  // without a walk.
  EXPECT_EQ(recs.at(0)->nextDuplicate, b);
  EXPECT_EQ(recs.at(0)->lastDuplicate, c);
  EXPECT_EQ(Values(tree), std::vector<uint32_t>{a});  // only heads are walked
  // A delete by key takes only the head. The next record moves into its place in the tree and
  // takes over the end of the chain.
  tree.Delete(5);
  EXPECT_EQ(tree.Find(5, true), b);
  EXPECT_EQ(recs.at(1)->nextDuplicate, c);
  EXPECT_EQ(recs.at(1)->lastDuplicate, c);
  tree.Delete(5);
  EXPECT_EQ(tree.Find(5, true), c);
  // A record left alone has both links at 0; it does not name itself as the end.
  EXPECT_EQ(recs.at(2)->nextDuplicate, 0u);
  EXPECT_EQ(recs.at(2)->lastDuplicate, 0u);
  tree.Delete(5);
  EXPECT_EQ(tree.Find(5, true), 0u);
}

TEST(BTreeEx, RoomForElementsCountHoldsThatManyInAnyOrder) {
  // 31 and 32 lie on either side of the first split; 5000 needs several levels.
  for (uint32_t n : {1u, 31u, 32u, 100u, 5000u}) {
    std::vector<uint32_t> order(n);
    for (uint32_t i = 0; i < n; ++i) order[i] = i + 1;
    // Ascending, descending and shuffled order, each on a new tree, since the order decides how
    // full the leaves are after their splits.
    for (int pass = 0; pass < 3; ++pass) {
      if (pass == 1) std::reverse(order.begin(), order.end());
      if (pass == 2) std::shuffle(order.begin(), order.end(), std::mt19937(n));
      CBTreeEx tree;
      tree.InitializeByElementsCount(n);
      for (uint32_t v : order) ASSERT_NO_THROW(tree.Append(v)) << n << " pass " << pass;
      EXPECT_EQ(Values(tree).size(), n);
    }
  }
}

TEST(BTreeEx, ExhaustionRaisesAndLeavesTheTreeAsItWas) {
  // One leaf holds the first 31 values, and the next one needs a split. The first region has no
  // space for the new leaf. The second has, but then lacks space for the node above the two, so
  // the failure comes halfway through the split.
  struct { uint32_t region; const char* what; } cases[] = {
      {sizeof(CBTreeEx::TLeaf), "no room for a second leaf"},
      {2 * sizeof(CBTreeEx::TLeaf) + 100, "no room for the root node"},
  };
  for (auto c : cases) {
    CBTreeEx tree;
    tree.Initialize(c.region);
    uint32_t v = 0;
    for (; v < 31; ++v) tree.Append(v);
    std::vector<uint32_t> before = Values(tree);
    uint32_t used = tree.GetUsed();
    EXPECT_THROW(tree.Append(1000), gnxsys::CException) << c.what;
    EXPECT_EQ(Values(tree), before) << c.what;
    // In the second case the new leaf was already obtainable when the root node failed, so the
    // room it took must not stay counted.
    EXPECT_EQ(tree.GetUsed(), used) << c.what;
    EXPECT_EQ(CBTreeExProbe::Check(tree), "") << c.what;
  }
  CBTreeEx none;
  none.Initialize(0);
  EXPECT_THROW(none.Append(1), gnxsys::CException);
  // With no room at all the first append fails and the tree stays without a root.
  EXPECT_EQ(none.GetRoot(), nullptr);
}

TEST(BTreeEx, CopyIsIndependent) {
  CBTreeEx tree;
  tree.InitializeByElementsCount(4000);
  // 7 and 4001 have no common factor, so the 4000 values are distinct but arrive scattered: 0, 7,
  // 14 and so on, and after 3997 comes 3.
  for (uint32_t v = 0; v < 4000; ++v) tree.Append(v * 7 % 4001);
  for (uint32_t v = 0; v < 4000; v += 3) tree.Delete(v);
  std::unique_ptr<CBTreeEx> copy(tree.Copy());
  EXPECT_EQ(CBTreeExProbe::Check(*copy), "");
  EXPECT_EQ(Values(*copy), Values(tree));
  // Emptying the original and adding to the copy would damage the copy's structure if the two
  // still shared any nodes.
  tree.Clear(false);
  copy->Append(1);
  EXPECT_EQ(Values(tree).size(), 0u);
  EXPECT_EQ(CBTreeExProbe::Check(*copy), "");
}

// Mixed appends, deletes and finds against std::set (direct) or a multimap of record
// queues (indirect), with the structure checked after each step.
void DifferentialRun(bool indirect, uint32_t seed) {
  // All choices come from this one generator, so an extra draw anywhere changes every operation
  // after it.
  std::mt19937 rng(seed);
  CBTreeEx tree;
  tree.InitializeByElementsCount(40000);
  tree.SetIndirect(indirect);
  constexpr uint32_t kRecords = 40000;
  Records recs(kRecords);
  std::vector<uint32_t> freeRecs;
  // Pushed from the highest index down, so that record 0 is handed out first.
  for (uint32_t i = kRecords; i-- > 0;) freeRecs.push_back(i);
  std::set<uint32_t> direct;
  std::map<uint32_t, std::deque<uint32_t>> chains;  // key -> record indexes, head first

  auto headOf = [&](uint32_t key) -> uint32_t {
    if (!indirect) return direct.count(key) ? key : 0;
    auto it = chains.find(key);
    return it == chains.end() ? 0 : recs.handle(it->second.front());
  };
  // The model's answer to Find. For the floor, upper_bound gives the first key above and the one
  // before it is the answer: with keys 20 and 40, asking for 30 steps back from 40 to 20.
  auto modelCeiling = [&](uint32_t key, bool ceiling) -> uint32_t {
    if (!indirect) {
      if (ceiling) { auto it = direct.lower_bound(key); return it == direct.end() ? 0 : *it; }
      auto it = direct.upper_bound(key);
      return it == direct.begin() ? 0 : *std::prev(it);
    }
    if (ceiling) { auto it = chains.lower_bound(key); return it == chains.end() ? 0 : recs.handle(it->second.front()); }
    auto it = chains.upper_bound(key);
    return it == chains.begin() ? 0 : recs.handle(std::prev(it)->second.front());
  };

  struct Phase { uint32_t ops, universe, checkEvery; int growBias; };
  // growBias * 8 / 10 is the percentage of appends, and deletes fill up to 80: a bias of 50 gives
  // 40 and 40, 75 gives 60 and 20, 20 gives 16 and 64. The remaining 20 are finds. Small universes
  // make keys collide often and are checked after each step; the wide ones grow and shrink the
  // tree and are checked every 250 steps.
  const Phase phases[] = {{20000, 2000, 1, 50}, {12000, 1u << 30, 250, 75}, {12000, 1u << 30, 250, 20},
                          {8000, 600, 1, 50}};
  for (const Phase& ph : phases) {
    for (uint32_t op = 0; op < ph.ops; ++op) {
      uint32_t key = 1 + rng() % ph.universe;
      int roll = static_cast<int>(rng() % 100);
      if (roll < ph.growBias * 8 / 10) {
        if (indirect) {
          if (freeRecs.empty()) continue;
          uint32_t r = freeRecs.back();
          freeRecs.pop_back();
          recs.at(r)->key = key;
          tree.Append(recs.handle(r));
          chains[key].push_back(r);
        } else {
          tree.Append(key);
          direct.insert(key);
        }
      } else if (roll < 80) {
        // Delete: half of the time a key that is present.
        if (rng() % 2) {
          // A random key out of 2^30 is hardly ever present, so it is moved up to the next one
          // that is; otherwise nearly all deletes would miss.
          if (indirect) {
            auto it = chains.lower_bound(key);
            if (it != chains.end()) key = it->first;
          } else {
            auto it = direct.lower_bound(key);
            if (it != direct.end()) key = *it;
          }
        }
        tree.Delete(key);
        if (indirect) {
          auto it = chains.find(key);
          if (it != chains.end()) {
            // The model drops the front record, just as the tree removes the head. The record goes
            // to the top of the free list and is soon used again with its old links still in it.
            freeRecs.push_back(it->second.front());
            it->second.pop_front();
            if (it->second.empty()) chains.erase(it);
          }
        } else {
          direct.erase(key);
        }
      } else {
        bool ceiling = rng() % 2;
        ASSERT_EQ(tree.Find(key, ceiling), modelCeiling(key, ceiling)) << "op " << op << " key " << key;
        uint32_t h = headOf(key);
        if (h) {
          // A key that is present must be found exactly, whichever direction was drawn above.
          ASSERT_EQ(tree.Find(key, false), h);
        }
      }
      if (op % ph.checkEvery == 0) {
        size_t count = 0;
        ASSERT_EQ(CBTreeExProbe::Check(tree, nullptr, &count), "") << "op " << op;
        // In indirect mode the tree holds one entry per key, so the number of chains is compared
        // and not the number of records.
        ASSERT_EQ(count, indirect ? chains.size() : direct.size()) << "op " << op;
      }
    }
  }
  // Final: every value and every chain in order.
  std::vector<uint32_t> values;
  ASSERT_EQ(CBTreeExProbe::Check(tree, &values), "");
  if (!indirect) {
    EXPECT_EQ(values, std::vector<uint32_t>(direct.begin(), direct.end()));
  } else {
    ASSERT_EQ(values.size(), chains.size());
    size_t i = 0;
    for (auto& [key, queue] : chains) {
      uint32_t h = values[i++];
      for (uint32_t r : queue) {
        // Follows nextDuplicate from the head in step with the queue; the last record must end the
        // chain with 0.
        ASSERT_EQ(recs.index(h), r);
        h = recs.at(r)->nextDuplicate;
      }
      EXPECT_EQ(h, 0u);
    }
  }
  // Drain to empty: the tree shrinks back to one leaf.
  if (indirect) {
    // Removes one record at a time from the smallest key, so a key needs as many deletes as its
    // chain has records. Direct mode drains in shuffled order instead.
    while (!chains.empty()) {
      uint32_t key = chains.begin()->first;
      tree.Delete(key);
      chains.begin()->second.pop_front();
      if (chains.begin()->second.empty()) chains.erase(chains.begin());
    }
  } else {
    std::vector<uint32_t> keys(direct.begin(), direct.end());
    std::shuffle(keys.begin(), keys.end(), rng);
    for (size_t k = 0; k < keys.size(); ++k) {
      tree.Delete(keys[k]);
      if (k % 97 == 0) {
        ASSERT_EQ(CBTreeExProbe::Check(tree), "");
      }
    }
  }
  EXPECT_EQ(Values(tree).size(), 0u);
  // The drained tree keeps an empty leaf as its root and does not go back to a null one.
  ASSERT_TRUE(tree.GetRoot()->isLeaf);
}

// The owner's shortcuts (Chain with the chain's end, DeleteHead with a kept position,
// ReplaceAlone) against a multimap of record queues: the same heads in the same order,
// the same chains, a sound structure after every step, and ReplaceAlone refusing
// exactly where the new key would not stand in the old one's place.
TEST(BTreeEx, OwnerShortcutsLeaveWhatAppendAndDeleteLeave) {
  std::mt19937 rng(7);
  CBTreeEx tree;
  tree.InitializeByElementsCount(8000);
  tree.SetIndirect(true);
  constexpr uint32_t kRecords = 8000;
  Records recs(kRecords);
  std::vector<uint32_t> freeRecs;
  for (uint32_t i = kRecords; i-- > 0;) freeRecs.push_back(i);
  std::map<uint32_t, std::deque<uint32_t>> chains;  // key -> record indexes, head first
  std::map<uint32_t, CBTreeEx::TIterator> kept;     // key -> the position DeleteHead left
  // Needs a non-empty map because of the modulo. That holds: when no chain is left all the records
  // are free, and the append branch below is taken.
  auto pick = [&]() { return std::next(chains.begin(), rng() % chains.size()); };
  for (uint32_t op = 0; op < 12000; ++op) {
    const uint32_t roll = rng() % 100;
    if ((roll < 50 || chains.empty()) && !freeRecs.empty()) {
      // Switches every 1500 steps between 400 keys, which build long chains, and 100000, which
      // mostly stand alone.
      const uint32_t key = 1 + rng() % (op % 3000 < 1500 ? 400 : 100000);
      const uint32_t r = freeRecs.back();
      freeRecs.pop_back();
      recs.at(r)->key = key;
      auto it = chains.find(key);
      if (it == chains.end()) {
        tree.Append(recs.handle(r));
        chains[key].push_back(r);
      } else {
        // The owner passes the chain's present end as well; for a single record, head and end are
        // the same handle.
        tree.Chain(recs.handle(it->second.front()), recs.handle(it->second.back()), recs.handle(r));
        it->second.push_back(r);
      }
    } else if (roll < 85) {
      auto it = pick();
      const uint32_t key = it->first;
      // The first delete for a key starts from a default position, later ones pass in the position
      // kept from before. Steps on other keys may have moved entries in between, so the position
      // can be out of date.
      tree.DeleteHead(recs.handle(it->second.front()), &kept[key]);
      freeRecs.push_back(it->second.front());
      it->second.pop_front();
      if (it->second.empty()) {
        chains.erase(it);
        kept.erase(key);
      }
    } else if (!freeRecs.empty()) {
      auto it = pick();
      const uint32_t key = it->first;
      // An odd roll picks a key from 32 below to 31 above the old one, which often still fits
      // between the neighbours; an even roll picks one from the whole range. The maximum keeps 0
      // out.
      const uint32_t with = std::max<uint32_t>(1, roll % 2 ? key + rng() % 64 - 32 : rng() % 100000);
      const bool alone = it->second.size() == 1;
      // Strict comparisons: a new key equal to a neighbour's would make a duplicate, so the
      // replacement must be refused.
      const bool below = it == chains.begin() || std::prev(it)->first < with;
      const bool above = std::next(it) == chains.end() || std::next(it)->first > with;
      const uint32_t r = freeRecs.back();
      // The tree reads the key through the handle, so it has to be set before the call. On refusal
      // the record simply stays at the back of the free list.
      recs.at(r)->key = with;
      const bool done = tree.ReplaceAlone(recs.handle(it->second.front()), recs.handle(r));
      ASSERT_EQ(done, alone && below && above) << "op " << op;
      if (done) {
        // The new record has to leave the list before the old one is pushed, or pop_back would
        // take the wrong one.
        freeRecs.pop_back();
        freeRecs.push_back(it->second.front());
        chains.erase(it);
        kept.erase(key);
        chains[with].push_back(r);
      }
    }
    ASSERT_EQ(CBTreeExProbe::Check(tree), "") << "op " << op;
    if (op % 100 == 0 || op == 11999) {
      std::vector<uint32_t> heads = Values(tree);
      ASSERT_EQ(heads.size(), chains.size()) << "op " << op;
      size_t i = 0;
      for (auto& [key, queue] : chains) {
        uint32_t h = heads[i++];
        // The head of a longer chain names its end; a record alone holds 0.
        ASSERT_EQ(recs.at(queue.front())->lastDuplicate, queue.size() > 1 ? recs.handle(queue.back()) : 0u);
        for (uint32_t r : queue) {
          ASSERT_EQ(recs.index(h), r) << "op " << op << " key " << key;
          h = recs.at(r)->nextDuplicate;
        }
        ASSERT_EQ(h, 0u);
      }
    }
  }
}

TEST(BTreeEx, DifferentialAgainstStdSetDirect) { DifferentialRun(false, 1234); }
TEST(BTreeEx, DifferentialAgainstMultimapIndirect) { DifferentialRun(true, 99); }

}  // namespace
}  // namespace gnx

namespace gnx {
namespace {

// Owners change keys in runs: two interleaved cursors walking up through a crowded
// range, each appending, deleting or finding just past the last key it touched, so
// that most keys land in a leaf touched a moment ago, and many fall just beside it.
TEST(BTreeEx, InterleavedRunsOfNearbyKeysAgainstStdSet) {
  std::mt19937 rng(11);
  CBTreeEx tree;
  tree.InitializeByElementsCount(20000);
  std::set<uint32_t> model;
  uint32_t cursor[2] = {1, 5000};
  for (int i = 0; i < 60000; ++i) {
    uint32_t& at = cursor[i % 2];
    // Moves the cursor up by 1 to 7 and wraps within 1 to 12000: from 1 a draw of 0 leads to 2,
    // and from 12000 to 1. Since at is a reference, the cursor itself advances.
    at = 1 + (at + rng() % 7) % 12000;
    const uint32_t roll = rng() % 10;
    if (roll < 5) {
      tree.Append(at);
      model.insert(at);
    } else if (roll < 8) {
      tree.Delete(at);
      model.erase(at);
    } else {
      auto up = model.lower_bound(at);
      ASSERT_EQ(tree.Find(at, true), up == model.end() ? 0u : *up) << i;
      auto down = model.upper_bound(at);
      ASSERT_EQ(tree.Find(at, false), down == model.begin() ? 0u : *std::prev(down)) << i;
    }
    if (i % 2000 == 0) {
      ASSERT_EQ(CBTreeExProbe::Check(tree, nullptr, nullptr), "") << i;
    }
  }
  EXPECT_EQ(Values(tree), std::vector<uint32_t>(model.begin(), model.end()));
}

// Enough values for four levels, so that internal nodes have cousins as neighbours.
TEST(BTreeEx, DeepTreeGrowsAndShrinksAgainstStdSet) {
  std::mt19937 rng(7);
  CBTreeEx tree;
  // With at most 31 values in a leaf and 32 children under a node, 50000 values need at least 1613
  // leaves, 51 nodes above them, 2 above those and a root.
  tree.InitializeByElementsCount(60000);
  std::set<uint32_t> model;
  // An assertion in here leaves only the lambda; the test goes on after a failed check.
  auto check = [&] {
    size_t count = 0;
    ASSERT_EQ(CBTreeExProbe::Check(tree, nullptr, &count), "");
    ASSERT_EQ(count, model.size());
  };
  for (int i = 0; i < 50000; ++i) {
    // Setting the lowest bit keeps 0 out; a value drawn twice is ignored by the tree and the set
    // alike.
    uint32_t v = rng() | 1;
    tree.Append(v);
    model.insert(v);
    if (i % 5000 == 0) check();
  }
  check();
  std::vector<uint32_t> keys(model.begin(), model.end());
  std::shuffle(keys.begin(), keys.end(), rng);
  for (size_t i = 0; i < keys.size(); ++i) {
    tree.Delete(keys[i]);
    model.erase(keys[i]);
    if (i % 5000 == 0) {
      check();
      uint32_t probe = rng();
      auto it = model.lower_bound(probe);
      EXPECT_EQ(tree.Find(probe, true), it == model.end() ? 0u : *it);
    }
  }
  check();
}

}  // namespace
}  // namespace gnx

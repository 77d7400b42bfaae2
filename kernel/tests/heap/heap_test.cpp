#include <gtest/gtest.h>

#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <thread>
#include <vector>

#include "heap/address_window.h"
#include "gnx/heap.h"
#include "gnx/page_cache.h"
#include "gnxsys/exception.h"
#include "gnxsys/message_record.h"
#include "heap/btree_probe.h"
#include "heap/heap_probe.h"
#include "heap/heap_settings.h"
#include "platform/settings.h"
#include "platform/testing/temp_folder.h"
#include "platform/utf16.h"

namespace gnx {
namespace {

// Counts the hooks the object cache builds on.
class CountingHeap : public CHeap {
 public:
  int beforeFree = 0;
  int collections = 0;
  void* lastFreed = nullptr;

 protected:
  void DoBeforeFreeObject(void* address) override {
    ++beforeFree;
    lastFreed = address;
  }
  void DoCollectGarbage() override { ++collections; }
};

class HeapTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(heap.Initialize(1 << 20)); }
  void ExpectSound() {
    std::string why = CHeapProbe::Walk(heap);
    EXPECT_EQ(why, "");
  }
  bool InRegion(const void* p) {
    const char* c = static_cast<const char*>(p);
    return c >= heap.GetRegionBase() && c < heap.GetRegionBase() + heap.GetRegionSize();
  }
  CountingHeap heap;
};

TEST_F(HeapTest, SizesPickRegionOrOwnReservation) {
  EXPECT_EQ(heap.Alloc(0, false, false), nullptr);
  struct { uint32_t ask; uint32_t size; bool inRegion; } cases[] = {
      {1, 4, true}, {4, 4, true}, {5, 8, true}, {32756, 32756, true},
      {32757, 32760, false}, {32760, 32760, false}, {40000, 40952, false},  // page − 8
  };
  for (auto c : cases) {
    void* p = heap.Alloc(c.ask, true, false);
    ASSERT_NE(p, nullptr) << c.ask;
    EXPECT_EQ(heap.GetBlockSize(p), c.size) << c.ask;
    EXPECT_EQ(InRegion(p), c.inRegion) << c.ask;
    EXPECT_EQ(heap.GetBlockFlags(p), CHeap::kAllocated) << c.ask;
    EXPECT_EQ(heap.GetBlockStart(static_cast<char*>(p) + c.size - 1), p) << c.ask;
    heap.Free(p);
  }
  ExpectSound();
}

// Free blocks of chosen sizes, each between allocated guards, before the big tail.
std::vector<void*> Holes(CHeap& heap, std::initializer_list<uint32_t> sizes) {
  std::vector<void*> holes;
  for (uint32_t s : sizes) {
    holes.push_back(heap.Alloc(s, false, false));
    heap.Alloc(4, false, false);  // guard
  }
  for (void* h : holes) heap.Free(h);
  return holes;
}

TEST_F(HeapTest, BestFitPassesOverBlocksOneToElevenBytesTooLarge) {
  struct { std::initializer_list<uint32_t> holes; uint32_t ask; int wantHole; uint32_t leftover; } cases[] = {
      {{100, 200}, 100, 0, 0},        // exact size: used whole
      {{104, 112}, 100, 1, 4},        // 4 over is passed over; 12 over leaves a free 4
      {{108, 124}, 100, 1, 16},
      {{111 & ~3u, 200}, 100, 1, 92}, // 8 over passed over, next fit splits
      {{104}, 100, -1, 0},            // only the tail can be split
  };
  for (auto& c : cases) {
    CHeap h;
    ASSERT_TRUE(h.Initialize(1 << 16));
    std::vector<void*> holes = Holes(h, c.holes);
    void* p = h.Alloc(c.ask, false, false);
    if (c.wantHole < 0) {
      for (void* hole : holes) EXPECT_NE(p, hole);
    } else {
      EXPECT_EQ(p, holes[c.wantHole]) << c.ask;
      EXPECT_EQ(h.GetBlockSize(p), c.ask);
      if (c.leftover) {
        auto* rest = reinterpret_cast<THeapBlock*>(static_cast<char*>(p) + c.ask);
        EXPECT_EQ(rest->size, c.leftover);
        EXPECT_EQ(rest->flags & CHeap::kAllocated, 0);
      }
    }
    EXPECT_EQ(CHeapProbe::Walk(h), "");
  }
}

TEST_F(HeapTest, FreeingTwiceChangesNothingAndNeighboursMergeOnlyInCollect) {
  void* a = heap.Alloc(40, false, false);
  void* b = heap.Alloc(60, false, false);
  void* guard = heap.Alloc(4, false, false);
  heap.Free(a);
  heap.Free(b);
  heap.Free(b);
  CHeapProbe::Counts before;
  ASSERT_EQ(CHeapProbe::Walk(heap, &before), "");
  EXPECT_EQ(CHeapProbe::HeadOf(heap, 40), PtrToHandle(static_cast<char*>(a) - 8));
  EXPECT_EQ(CHeapProbe::HeadOf(heap, 60), PtrToHandle(static_cast<char*>(b) - 8));
  heap.CollectGarbage();
  EXPECT_EQ(heap.collections, 1);
  CHeapProbe::Counts after;
  ASSERT_EQ(CHeapProbe::Walk(heap, &after), "");
  EXPECT_EQ(after.free, before.free - 1);
  EXPECT_EQ(reinterpret_cast<THeapBlock*>(static_cast<char*>(a) - 8)->size, 40u + 60u + 8u);
  EXPECT_EQ(heap.Alloc(108, false, false), a);
  heap.Free(guard);
}

// Whether the page holding p is resident.
bool Resident(const void* p) {
  const uintptr_t page = reinterpret_cast<uintptr_t>(p) & ~uintptr_t{4095};
  unsigned char in = 0;
  return mincore(reinterpret_cast<void*>(page), 4096, &in) == 0 && (in & 1) != 0;
}

// A collection gives back the memory of the pages inside a long free stretch, which a
// burst of blocks written and freed left behind; a short stretch and the blocks still
// held keep theirs, and the long stretch serves the next blocks as before.
TEST_F(HeapTest, ACollectionGivesBackThePagesOfALongFreeStretch) {
  constexpr uint32_t kBlock = 16000, kBlocks = 32;  // half a megabyte of region blocks
  std::vector<char*> blocks;
  for (uint32_t i = 0; i < kBlocks; ++i) {
    blocks.push_back(static_cast<char*>(heap.Alloc(kBlock, false, false)));
    std::memset(blocks.back(), 0x5A, kBlock);
  }
  // Kept: the first, the last and one in the middle; freed: a long run before the
  // middle one and a single block (a short stretch) after it.
  for (uint32_t i = 1; i + 1 < kBlocks / 2; ++i) heap.Free(blocks[i]);
  heap.Free(blocks[kBlocks / 2 + 1]);
  heap.CollectGarbage();
  ExpectSound();
  EXPECT_FALSE(Resident(blocks[4])) << "inside the long stretch";
  EXPECT_TRUE(Resident(blocks[kBlocks / 2 + 1] + kBlock / 2)) << "the short stretch";
  for (uint32_t i : {0u, kBlocks / 2, kBlocks - 1}) {
    EXPECT_TRUE(Resident(blocks[i])) << i;
    EXPECT_EQ(blocks[i][kBlock - 1], 0x5A) << i;
  }
  // The long stretch, the best fit for two blocks' worth, hands them out again,
  // writable, its record intact.
  char* again = static_cast<char*>(heap.Alloc(2 * kBlock, false, false));
  ASSERT_NE(again, nullptr);
  EXPECT_TRUE(again >= blocks[1] && again < blocks[kBlocks / 2]);
  std::memset(again, 1, 2 * kBlock);
  ExpectSound();
}

TEST_F(HeapTest, FindBlockAnswersForInnerAddressesOnly) {
  char* outer = static_cast<char*>(heap.Alloc(64, true, true));
  char* next = static_cast<char*>(heap.Alloc(16, true, false));
  int local = 0;
  EXPECT_EQ(heap.GetBlockStart(outer + 20), outer);  // an object embedded in outer
  EXPECT_EQ(heap.FindBlock(outer + 64), nullptr);    // past the data: next's header
  EXPECT_EQ(heap.GetBlockStart(next), next);
  EXPECT_EQ(heap.FindBlock(&local), nullptr);
  EXPECT_EQ(heap.GetBlockFlags(outer + 8), CHeap::kAllocated | CHeap::kObject);
  EXPECT_TRUE(heap.IsValidObject(outer));
  EXPECT_FALSE(heap.IsValidObject(outer + 4));
  EXPECT_FALSE(heap.IsValidObject(next));
  EXPECT_TRUE(heap.SetBlockFlags(outer + 3, CHeap::kModified | CHeap::kStored));
  reinterpret_cast<THeapBlock*>(outer - 8)->mark = 7;
  EXPECT_TRUE(heap.ClearBlockFlags(outer, CHeap::kModified));
  EXPECT_EQ(heap.GetBlockFlags(outer), CHeap::kAllocated | CHeap::kObject | CHeap::kStored);
  EXPECT_EQ(reinterpret_cast<THeapBlock*>(outer - 8)->mark, 0);
  EXPECT_FALSE(heap.SetBlockFlags(&local, 1));
  heap.Free(outer);
  EXPECT_EQ(heap.FindBlock(outer), nullptr);
  // A block this thread found last and another thread frees is not found here either.
  EXPECT_EQ(heap.GetBlockStart(next + 4), next);
  std::thread([&] { heap.Free(next); }).join();
  EXPECT_EQ(heap.FindBlock(next), nullptr);
}

// The block just made is what the thread asks next: it is answered at once, and as the
// heap holds it, also after it left the heap and its place was taken by another kind.
TEST_F(HeapTest, TheBlockJustMadeIsAnsweredAsTheHeapHoldsIt) {
  char* object = static_cast<char*>(heap.Alloc(40, true, true));
  EXPECT_TRUE(heap.IsValidObject(object));
  EXPECT_FALSE(heap.IsValidObject(object + 8));
  EXPECT_EQ(heap.GetBlockStart(object + 39), object);
  EXPECT_TRUE(heap.SetBlockFlags(object, CHeap::kStored));
  EXPECT_EQ(heap.GetBlockFlags(object), CHeap::kAllocated | CHeap::kObject | CHeap::kStored);
  heap.Free(object);
  EXPECT_FALSE(heap.IsValidObject(object));
  EXPECT_EQ(heap.FindBlock(object), nullptr);
  // Best fit gives the freed place to a plain block of its size: no object starts there.
  char* plain = static_cast<char*>(heap.Alloc(40, false, false));
  ASSERT_EQ(plain, object);
  EXPECT_FALSE(heap.IsValidObject(plain));
  EXPECT_EQ(heap.GetBlockFlags(plain), CHeap::kAllocated);
  // Freed by another thread, whose look-ups this thread never sees.
  char* other = static_cast<char*>(heap.Alloc(24, true, true));
  std::thread([&] { heap.Free(other); }).join();
  EXPECT_FALSE(heap.IsValidObject(other));
  EXPECT_EQ(heap.FindBlock(other), nullptr);
  // A plain block grown by moving leaves no trace at its old place.
  char* grown = static_cast<char*>(heap.Realloc(plain, 4000, false));
  ASSERT_NE(grown, plain);
  EXPECT_EQ(heap.FindBlock(plain), nullptr);
  EXPECT_EQ(heap.GetBlockStart(grown + 3999), grown);
  ExpectSound();
}

TEST_F(HeapTest, ReallocKeepsLargeEnoughBlocksAndMovesHeaderWithData) {
  char* p = static_cast<char*>(heap.Alloc(32, false, false));
  std::memset(p, 0xAB, 32);
  EXPECT_EQ(heap.Realloc(p, 10, true), p);  // 12 after alignment: bytes 12..31 zeroed
  EXPECT_EQ(p[11], char(0xAB));
  for (int i = 12; i < 32; ++i) EXPECT_EQ(p[i], 0) << i;
  heap.SetBlockFlags(p, CHeap::kStored);
  reinterpret_cast<THeapBlock*>(p - 8)->baseId = 42;
  char* q = static_cast<char*>(heap.Realloc(p, 100, true));
  ASSERT_NE(q, p);
  EXPECT_EQ(q[0], char(0xAB));
  EXPECT_EQ(q[40], 0);
  EXPECT_EQ(heap.GetBlockSize(q), 100u);
  EXPECT_EQ(heap.GetBlockFlags(q), CHeap::kAllocated | CHeap::kStored);
  EXPECT_EQ(reinterpret_cast<THeapBlock*>(q - 8)->baseId, 42);
  EXPECT_EQ(heap.FindBlock(p), nullptr);  // the old block is free
  char* big = static_cast<char*>(heap.Realloc(q, 50000, false));
  EXPECT_FALSE(InRegion(big));
  EXPECT_EQ(big[0], char(0xAB));
  char* back = static_cast<char*>(heap.Realloc(big, 60000, false));
  EXPECT_EQ(back[0], char(0xAB));
  EXPECT_EQ(heap.Realloc(back, 0, false), nullptr);
  EXPECT_EQ(heap.FindBlock(back), nullptr);
  void* fresh = heap.Realloc(nullptr, 8, true);
  EXPECT_EQ(heap.GetBlockFlags(fresh), CHeap::kAllocated);
  ExpectSound();
}

// An array of pointers lives in a plain block: after a block of 4 mod 8 bytes the next
// free room starts 4 off, and the array's items must not.
TEST_F(HeapTest, PlainBlocksOfWholeEightsLieOnEightByteBoundaries) {
  struct { uint32_t before; uint32_t ask; bool aligned; } cases[] = {
      {4, 16, true}, {12, 64, true}, {20, 8, true}, {4, 40000, true},  // own reservation: page aligned
      {8, 12, false},  // 4 mod 8 itself: placed as before, wherever it fits
  };
  for (auto c : cases) {
    void* before = heap.Alloc(c.before, false, false);
    void* p = heap.Alloc(c.ask, false, false);
    ASSERT_NE(p, nullptr) << c.ask;
    if (c.aligned) { EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 8, 0u) << c.before << " then " << c.ask; }
    EXPECT_GE(heap.GetBlockSize(p), c.ask);
    void* moved = heap.Realloc(p, 2 * c.ask + 8, false);
    ASSERT_NE(moved, nullptr);
    if (c.aligned) { EXPECT_EQ(reinterpret_cast<uintptr_t>(moved) % 8, 0u) << "moved " << c.ask; }
    heap.Free(before);
    heap.Free(moved);
  }
  ExpectSound();
}

TEST_F(HeapTest, BadAddressesRaiseTheReallocError) {
  void* p = heap.Alloc(16, false, false);
  heap.Free(p);
  int local = 0;
  struct { void* address; bool realloc; const char* text; } cases[] = {
      {p, true, "Buffer is not allocated or already free"},
      {&local, true, "Buffer is not valid or created in another memory menager"},
      {&local, false, "Buffer is not valid or created in another memory menager"},
  };
  for (auto c : cases) {
    gnxsys::ClearRecentMessages();
    ::testing::internal::CaptureStderr();
    bool thrown = false;
    try {
      if (c.realloc) heap.Realloc(c.address, 64, false);
      else heap.Free(c.address);
    } catch (...) {
      thrown = true;
    }
    std::string log = ::testing::internal::GetCapturedStderr();
    for (const auto& m : gnxsys::RecentMessages()) log += platform::ToUtf8(m.key) + ": " + platform::ToUtf8(m.text) + "\n";
    EXPECT_TRUE(thrown) << c.text;
    EXPECT_NE(log.find("internal.gnx.CCacheL1.Realloc.memory_error"), std::string::npos) << log;
    EXPECT_NE(log.find(c.text), std::string::npos) << log;
  }
  ExpectSound();
}

TEST_F(HeapTest, EveryObjectBlockPassesTheFreeHook) {
  void* small = heap.Alloc(24, true, true);
  void* large = heap.Alloc(100000, true, true);
  void* plain = heap.Alloc(24, true, false);
  heap.Free(small);
  EXPECT_EQ(heap.lastFreed, small);
  heap.Free(large);
  EXPECT_EQ(heap.lastFreed, large);
  heap.Free(plain);
  EXPECT_EQ(heap.beforeFree, 2);
  heap.Free(small);  // already free: no second call
  EXPECT_EQ(heap.beforeFree, 2);
}

TEST_F(HeapTest, LargeBlocksReleaseTheirReservation) {
  char* p = static_cast<char*>(heap.Alloc(70000, true, false));
  THeapBlock* h = reinterpret_cast<THeapBlock*>(p - 8);
  EXPECT_EQ(window::SizeOf(h), 73728u);
  EXPECT_EQ(h->size, 73728u - 8);
  EXPECT_EQ(p[69999], 0);
  heap.Free(p);
  EXPECT_EQ(window::SizeOf(h), 0u);
}

TEST(HeapMisses, OneCollectionThenTheRegionGrows) {
  CountingHeap heap;
  ASSERT_TRUE(heap.Initialize(4096));
  EXPECT_EQ(heap.GetReservedSize(), 4 * 4096u);
  void* all = heap.Alloc(4096 - 8, false, false);
  ASSERT_NE(all, nullptr);
  void* p = heap.Alloc(16, false, false);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(heap.collections, 1);
  EXPECT_EQ(heap.GetMissCollections(), 1u);
  EXPECT_EQ(heap.GetBlockSize(p), 16u);
  EXPECT_EQ(heap.GetRegionSize(), 4 * 4096u);  // a quarter of the region, at least 64 KB
  void* q = heap.Alloc(16, false, false);       // the grown part: no miss
  EXPECT_EQ(heap.GetBlockSize(q), 16u);
  EXPECT_EQ(heap.collections, 1);
  heap.Free(q);
  heap.Free(p);
  heap.Free(all);
  EXPECT_EQ(CHeapProbe::Walk(heap), "");
}

// Live blocks far past the reservation: every allocation succeeds, none costs more than
// one collection, and collections stay rare (each needs half a region of allocations).
TEST(HeapMisses, FullOfLiveBlocksEveryMissCollectsAtMostOnce) {
  CountingHeap heap;
  ASSERT_TRUE(heap.Initialize(65536));
  std::vector<void*> live;
  uint64_t bytes = 0;
  int worst = 0;
  for (uint32_t i = 0; bytes < 8 * 65536; ++i) {
    const uint32_t size = 16 + (i * 37) % 300;
    const int before = heap.collections;
    void* p = heap.Alloc(size, false, false);
    ASSERT_NE(p, nullptr) << i;
    worst = std::max(worst, heap.collections - before);
    live.push_back(p);
    bytes += size;
  }
  EXPECT_EQ(worst, 1);
  EXPECT_EQ(heap.GetRegionSize(), heap.GetReservedSize());
  EXPECT_LE(heap.collections, 16);
  EXPECT_EQ(static_cast<uint32_t>(heap.collections), heap.GetMissCollections());
  for (void* p : live) heap.Free(p);
  heap.CollectGarbage();
  EXPECT_EQ(CHeapProbe::Walk(heap), "");
}

TEST(HeapTrees, HeapFilledWithSmallestBlocksNeverRunsItsTreesOut) {
  EXPECT_GE(CHeap::BlockTreeRegionFor(65536), CHeap::kBlockTreeRegion);
  EXPECT_EQ(CHeap::FreeTreeRegionFor(CHeap::kDefaultSize), CHeap::kFreeTreeRegion);
  EXPECT_GT(CHeap::BlockTreeRegionFor(CHeap::kDefaultSize), CHeap::kBlockTreeRegion);
  // 2 MB of 12-byte blocks is more than twice what a 393,216-byte tree holds.
  constexpr uint32_t kSize = 2 << 20;
  CHeap heap;
  ASSERT_TRUE(heap.Initialize(kSize));
  std::vector<void*> blocks;
  for (;;) {
    void* p = heap.Alloc(4, false, false);
    if (!p || !heap.FindBlock(p) || heap.GetBlockSize(p) != 4) {
      if (p) heap.Free(p);
      break;
    }
    const char* c = static_cast<char*>(p);
    if (c < heap.GetRegionBase() || c >= heap.GetRegionBase() + kSize) {  // grown past it
      heap.Free(p);
      break;
    }
    blocks.push_back(p);
  }
  EXPECT_EQ(blocks.size(), kSize / 12 - 1);  // the last 16 bytes: a block 4 too large
  for (size_t i = 0; i < blocks.size(); i += 2) heap.Free(blocks[i]);
  heap.CollectGarbage();
  EXPECT_EQ(CHeapProbe::Walk(heap), "");
}

// Random allocations, reallocations and frees of every kind, with the region walked
// after each collection and every live block's bytes checked.
TEST(HeapChurn, RegionStaysTiledAndTreesMatchFlags) {
  CHeap heap;
  ASSERT_TRUE(heap.Initialize(256 * 1024));
  std::mt19937 rng(5);
  std::map<char*, std::pair<uint32_t, char>> live;  // data -> (size, fill byte)
  auto fill = [](char* p, uint32_t n, char c) { std::memset(p, c, n); };
  auto intact = [](const char* p, uint32_t n, char c) {
    for (uint32_t i = 0; i < n; ++i)
      if (p[i] != c) return false;
    return true;
  };
  for (int op = 0; op < 20000; ++op) {
    int roll = static_cast<int>(rng() % 100);
    if (roll < 45 || live.empty()) {
      uint32_t size = rng() % 20 == 0 ? 32000 + rng() % 8000 : 1 + rng() % 600;
      char* p = static_cast<char*>(heap.Alloc(size, rng() % 2, rng() % 2));
      ASSERT_NE(p, nullptr);
      char c = static_cast<char>(op);
      fill(p, size, c);
      live[p] = {size, c};
    } else {
      auto it = std::next(live.begin(), rng() % live.size());
      auto [p, meta] = *it;
      ASSERT_TRUE(intact(p, meta.first, meta.second)) << "op " << op;
      // Found just before it goes: a look-up afterwards must not answer the old block.
      ASSERT_EQ(heap.GetBlockStart(p + meta.first / 2), p) << "op " << op;
      live.erase(it);
      if (roll < 60 && !(heap.GetBlockFlags(p) & CHeap::kObject)) {
        uint32_t size = 1 + rng() % 2000;
        char* q = static_cast<char*>(heap.Realloc(p, size, false));
        ASSERT_TRUE(intact(q, std::min(size, meta.first), meta.second)) << "op " << op;
        if (q != p) { ASSERT_EQ(heap.FindBlock(p), nullptr) << "op " << op; }
        fill(q, size, meta.second);
        live[q] = {size, meta.second};
      } else {
        heap.Free(p);
        ASSERT_EQ(heap.FindBlock(p), nullptr) << "op " << op;
      }
    }
    if (op % 500 == 0) {
      heap.CollectGarbage();
      ASSERT_EQ(CHeapProbe::Walk(heap), "") << "op " << op;
    }
  }
  for (auto& [p, meta] : live) {
    ASSERT_TRUE(intact(p, meta.first, meta.second));
    heap.Free(p);
  }
  heap.CollectGarbage();
  CHeapProbe::Counts counts;
  ASSERT_EQ(CHeapProbe::Walk(heap, &counts), "");
  EXPECT_EQ(counts.allocated, 0u);
  EXPECT_EQ(counts.free, 1u);
}

// Each step of a churn on a small region that fills, collects and grows: the block
// handed out is the one best fit over the region's free blocks names (the head of the
// smallest fitting size's chain), the region stays tiled with every free block in the
// free set, the tree of large sizes is in order, the heap's table of small sizes agrees
// with the chains, and after each collection no free block follows another. Sizes cross
// the table's edge; large blocks split into large remainders.
TEST(HeapChurn, EveryStepTakesBestFitAndKeepsTheFreeSetWhole) {
  CHeap heap;
  ASSERT_TRUE(heap.Initialize(96 * 1024));
  std::mt19937 rng(11);
  std::vector<std::pair<char*, uint32_t>> live;
  for (int step = 0; step < 2400; ++step) {
    const uint32_t roll = rng() % 100;
    if ((roll < 50 && live.size() < 120) || live.empty()) {
      const uint32_t size = roll % 10 == 0   ? CHeapProbe::kSizeTable - 600 + rng() % 1200
                            : roll % 10 == 1 ? 9000 + rng() % 20000
                                             : 1 + rng() % 300;
      const bool object = rng() % 3 == 0;
      char* want = CHeapProbe::BestFit(heap, size, object);
      char* p = static_cast<char*>(heap.Alloc(size, false, object));
      ASSERT_NE(p, nullptr) << "step " << step;
      if (want) { ASSERT_EQ(p, want) << "step " << step << ", size " << size; }
      live.push_back({p, size});
    } else {
      const size_t i = rng() % live.size();
      char* p = live[i].first;
      if (roll < 60 && !(heap.GetBlockFlags(p) & CHeap::kObject)) {
        live[i].second += 1 + rng() % 400;
        live[i].first = static_cast<char*>(heap.Realloc(p, live[i].second, false));
        ASSERT_NE(live[i].first, nullptr) << "step " << step;
      } else {
        heap.Free(p);
        live[i] = live.back();
        live.pop_back();
      }
    }
    if (step % 400 == 0) {
      heap.CollectGarbage();
      ASSERT_EQ(CHeapProbe::Coalesced(heap), "") << "step " << step;
    }
    if (step >= 600 && step % 4) continue;  // every step at first, then every fourth
    ASSERT_EQ(CHeapProbe::Walk(heap), "") << "step " << step;
    ASSERT_EQ(CHeapProbe::SizeTable(heap), "") << "step " << step;
    ASSERT_EQ(CBTreeExProbe::Check(CHeapProbe::FreeTree(heap)), "") << "step " << step;
  }
  for (auto& [p, size] : live) heap.Free(p);
  heap.CollectGarbage();
  CHeapProbe::Counts counts;
  ASSERT_EQ(CHeapProbe::Walk(heap, &counts), "");
  EXPECT_EQ(counts.free, 1u);
  EXPECT_EQ(CHeapProbe::SizeTable(heap), "");
}

TEST(HeapDump, HeaderThenRegionInANewPrivateFile) {
  platform::testing::TempFolder folder;
  CHeap heap;
  ASSERT_TRUE(heap.Initialize(8192));
  void* p = heap.Alloc(4, true, false);
  std::memcpy(p, "GNX!", 4);
  folder.Write("gnxheap.dmp", "old");
  ASSERT_TRUE(heap.WriteDumpHeader());
  EXPECT_EQ(folder.Read("gnxheap.dmp"), "old");  // replaced only when complete
  ASSERT_TRUE(heap.WriteDumpImage());
  std::string dump = folder.Read("gnxheap.dmp");
  ASSERT_EQ(dump.size(), 20u + 8192u);
  uint64_t base = reinterpret_cast<uintptr_t>(heap.GetRegionBase());
  std::string want;
  for (uint64_t v : {20ull, 8192ull}) for (int i = 0; i < 4; ++i) want += char((v >> (8 * i)) & 0xFF);
  for (int i = 0; i < 8; ++i) want += char((base >> (8 * i)) & 0xFF);
  want += std::string(4, '\0');
  EXPECT_EQ(dump.substr(0, 20), want);
  EXPECT_EQ(dump.substr(20 + 8, 4), "GNX!");  // first block's data
  struct stat st;
  ASSERT_EQ(stat(folder.File("gnxheap.dmp").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  platform::SetSetting("HeapDumpFile", "sub/x.dmp");  // a folder that does not exist
  EXPECT_FALSE(heap.WriteDumpHeader());
  platform::SetSetting("HeapDumpFile", "");
}

}  // namespace
}  // namespace gnx

namespace gnx {
namespace {

TEST(HeapSettings, SizeComesFromMemoryIni) {
  struct { const char* file; uint32_t size; const char* after; } cases[] = {
      {nullptr, CHeap::kDefaultSize, nullptr},                       // no file: none made
      {"", CHeap::kDefaultSize, "Heap size = 4194304\r\n"},          // key written back
      {"Heap size = 0\n", CHeap::kDefaultSize, "Heap size = 4194304\r\n"},
      {"Heap size = 65536\n", 65536, "Heap size = 65536\n"},         // taken as it is
      {"Heap size = 100001\n", 100000, "Heap size = 100001\n"},      // whole words only
  };
  for (auto& c : cases) {
    platform::testing::TempFolder folder;
    if (c.file) folder.Write("memory.ini", c.file);
    CHeap heap;
    ASSERT_TRUE(heap.Initialize(0)) << (c.file ? c.file : "no file");
    EXPECT_EQ(heap.GetRegionSize(), c.size) << (c.file ? c.file : "no file");
    struct stat st;
    bool exists = stat(folder.File("memory.ini").c_str(), &st) == 0;
    EXPECT_EQ(exists, c.after != nullptr);
    if (c.after) {
      EXPECT_EQ(folder.Read("memory.ini"), c.after);
    }
  }
}

// A disc that refuses the write-back (here the file-size limit, which binds root too)
// leaves the file as it was and the defaults in force; nothing is raised.
TEST(HeapSettings, AFullDiscKeepsTheDefaults) {
  platform::testing::TempFolder folder;
  folder.Write("memory.ini", "");
  struct rlimit saved;
  getrlimit(RLIMIT_FSIZE, &saved);
  struct rlimit small = saved;
  small.rlim_cur = 4;
  auto previous = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  uint32_t size = 0;
  EXPECT_NO_THROW(size = internal::ReadHeapSizeSetting());
  CPageCache cache;
  EXPECT_NO_THROW(cache.Initialize(nullptr, 0));
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, previous);
  EXPECT_EQ(size, CHeap::kDefaultSize);
  EXPECT_EQ(cache.GetPageCount(), CPageCache::kDefaultPageCount);
  EXPECT_EQ(folder.Read("memory.ini"), "");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);  // no temporary left
}

}  // namespace
}  // namespace gnx

#include <thread>

#include "gnxsys/info.h"
#include "gnxsys/thread.h"

namespace gnx {
namespace {

TEST(HeapThreads, StackTellsItselfFromHeapAndThreadsShareTheHeap) {
  gnxsys::CInfo info;  // the process's information object, for the stack record
  gnxsys::CThread::DefineStackBase();
  CHeap heap;
  ASSERT_TRUE(heap.Initialize(1 << 20));
  int local = 0;
  void* block = heap.Alloc(16, false, false);
  EXPECT_TRUE(CHeap::IsStackPtr(&local));
  EXPECT_FALSE(CHeap::IsStackPtr(block));
  heap.Free(block);

  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&heap, t] {
      std::mt19937 rng(t);
      std::vector<void*> mine;
      for (int i = 0; i < 3000; ++i) {
        if (mine.empty() || rng() % 3) {
          mine.push_back(heap.Alloc(1 + rng() % 300, true, rng() % 2));
        } else {
          size_t k = rng() % mine.size();
          heap.Free(mine[k]);
          mine[k] = mine.back();
          mine.pop_back();
        }
        if (i % 1000 == 999) heap.CollectGarbage();
      }
      for (void* p : mine) heap.Free(p);
    });
  }
  for (auto& th : threads) th.join();
  heap.CollectGarbage();
  CHeapProbe::Counts counts;
  ASSERT_EQ(CHeapProbe::Walk(heap, &counts), "");
  EXPECT_EQ(counts.allocated, 0u);
}

}  // namespace
}  // namespace gnx

namespace gnx {
namespace {

// Damaged "memory.ini" files: the heap starts with its default or refuses cleanly;
// a file it cannot read, or whose size it takes, is left as it was.
TEST(HeapSettings, DamagedFilesStartWithTheDefaultOrRefuseCleanly) {
  struct { std::string file; bool starts; uint32_t size; bool untouched; } cases[] = {
      {std::string("Heap size = 65536\n\0junk", 24), true, CHeap::kDefaultSize, true},  // 0 byte: refused
      {"\xff\xfe garbage\n[\nHeap size\n", true, CHeap::kDefaultSize, false},        // key written back
      {"Heap size = 4294967295\n", false, 0, true},                                  // larger than the window
      {"Heap size = -8\n", false, 0, true},
      {"Heap size = 5\n", false, 0, true},                                           // too small for a block
  };
  for (auto& c : cases) {
    platform::testing::TempFolder folder;
    folder.Write("memory.ini", c.file);
    CHeap heap;
    bool started = heap.Initialize(0);
    EXPECT_EQ(started, c.starts) << c.file;
    if (started) {
      EXPECT_EQ(heap.GetRegionSize(), c.size) << c.file;
    }
    std::string after = folder.Read("memory.ini");
    if (c.untouched) {
      EXPECT_EQ(after, c.file);
    } else {
      // The ini file's rule: the key's line takes the place of the invalid line where
      // the key search stopped.
      EXPECT_EQ(after, "Heap size = 4194304\r\n[\r\nHeap size\r\n");
    }
  }
}

}  // namespace
}  // namespace gnx

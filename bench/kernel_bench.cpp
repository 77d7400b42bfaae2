// The kernel heap against glibc malloc and CBTreeEx against std::set, on the same
// operation sequences, and the kernel heap filled past its region against the same
// allocations into a heap with room for them; the run ends with each pair's time ratio.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "gnx/btree_ex.h"
#include "gnx/heap.h"
#include "ratio_report.h"

namespace {

// A churn of small blocks: a live set of 4,096 slots, each step frees one slot and
// allocates a new block of 8-512 bytes in it.
struct Churn {
  std::vector<uint32_t> sizes, slots;
  Churn() {
    std::mt19937 rng(1);
    for (int i = 0; i < 1 << 16; ++i) {
      sizes.push_back(8 + rng() % 505);
      slots.push_back(rng() % 4096);
    }
  }
};
const Churn& TheChurn() {
  static Churn c;
  return c;
}

void BM_Churn_KernelHeap(benchmark::State& state) {
  const Churn& c = TheChurn();
  gnx::CHeap heap;
  heap.Initialize(16 << 20);
  std::vector<void*> live(4096, nullptr);
  size_t i = 0;
  for (auto _ : state) {
    void*& slot = live[c.slots[i]];
    heap.Free(slot);
    slot = heap.Alloc(c.sizes[i], false, false);
    benchmark::DoNotOptimize(slot);
    i = (i + 1) & 0xFFFF;
    if (i == 0) heap.CollectGarbage();
  }
  for (void* p : live) heap.Free(p);
}
BENCHMARK(BM_Churn_KernelHeap);

void BM_Churn_GlibcMalloc(benchmark::State& state) {
  const Churn& c = TheChurn();
  std::vector<void*> live(4096, nullptr);
  size_t i = 0;
  for (auto _ : state) {
    void*& slot = live[c.slots[i]];
    std::free(slot);
    slot = std::malloc(c.sizes[i]);
    benchmark::DoNotOptimize(slot);
    i = (i + 1) & 0xFFFF;
  }
  for (void* p : live) std::free(p);
}
BENCHMARK(BM_Churn_GlibcMalloc);

// The block that holds an address inside a live block (a reference's holder), for random
// addresses of a churned heap's live blocks, plain and object blocks alike, so that the
// last answer a thread keeps seldom answers the next question.
void BM_FindBlock_KernelHeap(benchmark::State& state) {
  const Churn& c = TheChurn();
  gnx::CHeap heap;
  heap.Initialize(16 << 20);
  std::vector<void*> live(4096, nullptr);
  std::vector<uint32_t> sizes(4096, 0);
  for (size_t i = 0; i < c.sizes.size(); ++i) {
    const uint32_t slot = c.slots[i];
    heap.Free(live[slot]);
    live[slot] = heap.Alloc(c.sizes[i], false, i % 3 == 0);
    sizes[slot] = c.sizes[i];
  }
  std::vector<const char*> probes;
  std::mt19937 rng(4);
  for (int i = 0; i < 1 << 16; ++i) {
    const uint32_t slot = rng() % 4096;
    if (live[slot]) probes.push_back(static_cast<const char*>(live[slot]) + rng() % sizes[slot]);
  }
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(heap.FindBlock(probes[i]));
    if (++i == probes.size()) i = 0;
  }
  for (void* p : live) heap.Free(p);
}
BENCHMARK(BM_FindBlock_KernelHeap);

// Blocks of 16-300 bytes, all kept, twice the 4 MB region's worth: past the full
// region the heap collects (finding nothing to free) and grows. The peer makes the same
// allocations into a region that holds them all; each iteration starts a new heap
// outside the timing.
constexpr uint32_t kFillRegion = gnx::CHeap::kDefaultSize;
const std::vector<uint32_t>& FillSizes() {
  static const std::vector<uint32_t> sizes = [] {
    std::mt19937 rng(3);
    std::vector<uint32_t> s;
    for (uint64_t bytes = 0; bytes < 2ull * kFillRegion; bytes += s.back() + 8) s.push_back(16 + rng() % 285);
    return s;
  }();
  return sizes;
}

void Fill(benchmark::State& state, uint32_t region) {
  const std::vector<uint32_t>& sizes = FillSizes();
  for (auto _ : state) {
    state.PauseTiming();
    auto* heap = new gnx::CHeap;
    heap->Initialize(region);
    state.ResumeTiming();
    for (uint32_t size : sizes) benchmark::DoNotOptimize(heap->Alloc(size, false, false));
    state.PauseTiming();
    if (heap->GetMissCollections() > 8) state.SkipWithError("more than 8 collections");
    delete heap;
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(sizes.size()));
}

void BM_FillPastFull_KernelHeap(benchmark::State& state) { Fill(state, kFillRegion); }
BENCHMARK(BM_FillPastFull_KernelHeap)->Unit(benchmark::kMillisecond);

void BM_FillRoomy_KernelHeap(benchmark::State& state) { Fill(state, 4 * kFillRegion); }
BENCHMARK(BM_FillRoomy_KernelHeap)->Unit(benchmark::kMillisecond);

std::vector<uint32_t> Keys() {
  std::mt19937 rng(2);
  std::vector<uint32_t> keys(100000);
  for (auto& k : keys) k = rng() | 1;
  return keys;
}

// Insert 100,000 random keys, look each up, delete them all.
void BM_SetCycle_CBTreeEx(benchmark::State& state) {
  static const std::vector<uint32_t> keys = Keys();
  gnx::CBTreeEx tree;
  tree.InitializeByElementsCount(static_cast<uint32_t>(keys.size()));
  for (auto _ : state) {
    for (uint32_t k : keys) tree.Append(k);
    for (uint32_t k : keys) benchmark::DoNotOptimize(tree.Find(k, true));
    for (uint32_t k : keys) tree.Delete(k);
  }
}
BENCHMARK(BM_SetCycle_CBTreeEx)->Unit(benchmark::kMillisecond);

void BM_SetCycle_StdSet(benchmark::State& state) {
  static const std::vector<uint32_t> keys = Keys();
  std::set<uint32_t> set;
  for (auto _ : state) {
    for (uint32_t k : keys) set.insert(k);
    for (uint32_t k : keys) benchmark::DoNotOptimize(set.lower_bound(k));
    for (uint32_t k : keys) set.erase(k);
  }
}
BENCHMARK(BM_SetCycle_StdSet)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return bench::RunWithRatios(argc, argv,
                              {{"heap churn: kernel heap / glibc malloc", "BM_Churn_KernelHeap", "BM_Churn_GlibcMalloc"},
                               {"set cycle: CBTreeEx / std::set", "BM_SetCycle_CBTreeEx", "BM_SetCycle_StdSet"},
                               {"allocations past the full region / into a roomy heap", "BM_FillPastFull_KernelHeap",
                                "BM_FillRoomy_KernelHeap"}});
}

// Bitset logic on 1M-bit sets, as query evaluation combines record selections: our
// word-wise AND, OR and NOT against CRoaring on the same bits (about a third of them
// set, at random), and one-counting against a plain popcount loop; the run ends with
// each pair's ratio.
#include <benchmark/benchmark.h>
#include <roaring/roaring.h>

#include <bit>
#include <random>
#include <vector>

#include "gnx/bitset.h"
#include "gnx/client.h"
#include "gnx/kernel_state.h"
#include "gnx/small_object_cache.h"
#include "gnxsys/info.h"
#include "gnxsys/thread.h"
#include "ratio_report.h"

namespace {

constexpr uint32_t kBits = 1u << 20;

struct BenchKernel {
  gnxsys::CInfo info;
  gnx::CClient client;
  BenchKernel() {
    gnxsys::CThread::DefineStackBase();
    gnx::internal::InstallProcessClient(&client);
    auto* cache = new gnx::CSmallObjectCache;
    cache->Initialize(64u << 20);
    gnx::g_KernelState->m_ObjectCache = cache;
  }
};

// The two operands, as positions.
struct Operands {
  std::vector<uint32_t> a, b;
  Operands() {
    std::mt19937 rng(21);
    for (uint32_t i = 0; i < kBits; ++i) {
      if (rng() % 3 == 0) a.push_back(i);
      if (rng() % 3 == 0) b.push_back(i);
    }
  }
};
const Operands& TheOperands() {
  static BenchKernel kernel;
  static Operands operands;
  return operands;
}

// Every bitset made here is given back with delete: Remove only finalises an object,
// and a result kept per iteration would fill the kernel's address window.
gnx::CBitset* Ours(const std::vector<uint32_t>& positions) {
  auto* bits = new gnx::CBitset(kBits);
  for (uint32_t p : positions) bits->SetBit(p, true);
  return bits;
}
roaring_bitmap_t* Peer(const std::vector<uint32_t>& positions) {
  return roaring_bitmap_of_ptr(positions.size(), positions.data());
}

void BM_And_CBitset(benchmark::State& state) {
  const Operands& o = TheOperands();
  gnx::CBitset *a = Ours(o.a), *b = Ours(o.b);
  for (auto _ : state) {
    gnx::CBitset* r = a->BinaryAND(*b);
    benchmark::DoNotOptimize(r);
    delete r;
  }
  delete a;
  delete b;
}
BENCHMARK(BM_And_CBitset);

void BM_And_Roaring(benchmark::State& state) {
  const Operands& o = TheOperands();
  roaring_bitmap_t *a = Peer(o.a), *b = Peer(o.b);
  for (auto _ : state) {
    roaring_bitmap_t* r = roaring_bitmap_and(a, b);
    benchmark::DoNotOptimize(r);
    roaring_bitmap_free(r);
  }
  roaring_bitmap_free(a);
  roaring_bitmap_free(b);
}
BENCHMARK(BM_And_Roaring);

void BM_Or_CBitset(benchmark::State& state) {
  const Operands& o = TheOperands();
  gnx::CBitset *a = Ours(o.a), *b = Ours(o.b);
  for (auto _ : state) {
    gnx::CBitset* r = a->BinaryOR(*b);
    benchmark::DoNotOptimize(r);
    delete r;
  }
  delete a;
  delete b;
}
BENCHMARK(BM_Or_CBitset);

void BM_Or_Roaring(benchmark::State& state) {
  const Operands& o = TheOperands();
  roaring_bitmap_t *a = Peer(o.a), *b = Peer(o.b);
  for (auto _ : state) {
    roaring_bitmap_t* r = roaring_bitmap_or(a, b);
    benchmark::DoNotOptimize(r);
    roaring_bitmap_free(r);
  }
  roaring_bitmap_free(a);
  roaring_bitmap_free(b);
}
BENCHMARK(BM_Or_Roaring);

// NOT over the whole range, in place.
void BM_Not_CBitset(benchmark::State& state) {
  const Operands& o = TheOperands();
  gnx::CBitset* a = Ours(o.a);
  for (auto _ : state) {
    a->UnaryNOT();
    benchmark::ClobberMemory();
  }
  delete a;
}
BENCHMARK(BM_Not_CBitset);

void BM_Not_Roaring(benchmark::State& state) {
  const Operands& o = TheOperands();
  roaring_bitmap_t* a = Peer(o.a);
  for (auto _ : state) {
    roaring_bitmap_flip_inplace(a, 0, kBits);
    benchmark::ClobberMemory();
  }
  roaring_bitmap_free(a);
}
BENCHMARK(BM_Not_Roaring);

void BM_Count_CBitset(benchmark::State& state) {
  const Operands& o = TheOperands();
  gnx::CBitset* a = Ours(o.a);
  for (auto _ : state) benchmark::DoNotOptimize(a->GetOneCount());
  delete a;
}
BENCHMARK(BM_Count_CBitset);

void BM_Count_Roaring(benchmark::State& state) {
  const Operands& o = TheOperands();
  roaring_bitmap_t* a = Peer(o.a);
  for (auto _ : state) benchmark::DoNotOptimize(roaring_bitmap_get_cardinality(a));
  roaring_bitmap_free(a);
}
BENCHMARK(BM_Count_Roaring);

// The floor of one-counting: a plain loop of word popcounts over the same bits.
// CRoaring keeps its cardinality as it goes, so its count is no fair peer.
void BM_Count_Popcount(benchmark::State& state) {
  const Operands& o = TheOperands();
  std::vector<uint64_t> words(kBits / 64);
  for (uint32_t p : o.a) words[p / 64] |= uint64_t{1} << (p % 64);
  for (auto _ : state) {
    uint32_t ones = 0;
    for (uint64_t w : words) ones += static_cast<uint32_t>(std::popcount(w));
    benchmark::DoNotOptimize(ones);
  }
}
BENCHMARK(BM_Count_Popcount);

}  // namespace

int main(int argc, char** argv) {
  return bench::RunWithRatios(argc, argv,
                              {{"AND: CBitset / CRoaring", "BM_And_CBitset", "BM_And_Roaring"},
                               {"OR: CBitset / CRoaring", "BM_Or_CBitset", "BM_Or_Roaring"},
                               {"NOT: CBitset / CRoaring", "BM_Not_CBitset", "BM_Not_Roaring"},
                               {"one-count: CBitset / word popcount loop", "BM_Count_CBitset", "BM_Count_Popcount"}});
}

// A long computation between collections on the default 4 MB object heap (a folder
// whose "memory.ini" asks for that size): 100 blocks of 300 pairs of area operations
// (intersection and difference of two overlapping 100-vertex polygons), with no
// collection but the ones the heap runs itself when an allocation misses. Results and
// temporaries are let go as a program lets them go (its pointers end; outside a
// collection nothing is deleted), so they are the collector's. The peer is the
// computation's own first block: the run prints the ratio of the last block's time to
// the first's (the thread's processor time, which the machine's load disturbs less
// than the wall clock), near 1 when the garbage of earlier blocks does not slow the
// later ones.
#include <benchmark/benchmark.h>

#include <time.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "bench_started_kernel.h"
#include "gnx/heap.h"
#include "gnx/kernel_state.h"
#include "gnxgeo/polygon.h"

namespace {

using gnx::CGeoType;
using gnx::CPtr;
using gnx::TPoint;

constexpr double kPi = 3.141592653589793;

// A star-shaped ring of n vertices about (cx, cy), clockwise with y up, closed.
std::vector<TPoint> StarRing(std::mt19937& random, double cx, double cy, double rMin, double rMax, int n) {
  std::uniform_real_distribution<double> jitter(0.0, 0.5), radius(rMin, rMax);
  std::vector<TPoint> ring;
  for (int k = n - 1; k >= 0; --k) {
    const double a = 2 * kPi * (k + jitter(random)) / n;
    const double r = radius(random);
    const TPoint p(gnx::ToCoord(cx + r * std::cos(a)), gnx::ToCoord(cy + r * std::sin(a)));
    if (ring.empty() || !(ring.back() == p)) ring.push_back(p);
  }
  ring.push_back(ring.front());
  return ring;
}

double ThreadMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

double g_First = 0, g_Last = 0;

void BM_AreaBlocks(benchmark::State& state) {
  bench::TStartedKernel kernel(GNX_BENCH_PROGRAM_FOLDER, {}, "Heap size = 4194304\n");
  kernel.ConnectLibrary(u"GNXGeoObject.dll");
  gnx::CClass* polygon = kernel.FindClass(u"CPolygon");
  std::mt19937 random(100 * 7919u);
  CPtr<gnx::CPolygon> a(static_cast<gnx::CPolygon*>(polygon->CreateInstance()));
  CPtr<gnx::CPolygon> b(static_cast<gnx::CPolygon*>(polygon->CreateInstance()));
  const auto ra = StarRing(random, -4000, 0, 8400, 14000, 100), rb = StarRing(random, 4000, 1000, 8400, 14000, 100);
  a->GetPoints()->SetPoints(ra.data(), static_cast<uint32_t>(ra.size()));
  b->GetPoints()->SetPoints(rb.data(), static_cast<uint32_t>(rb.size()));
  gnx::CHeap* heap = gnx::g_KernelState->m_ObjectCache;
  heap->CollectGarbage();
  const uint32_t missesBefore = heap->GetMissCollections();
  constexpr int kBlocks = 100, kPairs = 300;
  for (auto _ : state) {
    for (int block = 0; block < kBlocks; ++block) {
      const double start = ThreadMs();
      for (int i = 0; i < kPairs; ++i) {
        CPtr<CGeoType> meet(a->Intersect(b.Get()));
        benchmark::DoNotOptimize(meet.Get());
        CPtr<CGeoType> rest(a->Subtract(b.Get()));
        benchmark::DoNotOptimize(rest.Get());
      }
      const double ms = ThreadMs() - start;
      if (block == 0) g_First = ms;
      g_Last = ms;
    }
  }
  state.counters["first_block_ms"] = g_First;
  state.counters["last_block_ms"] = g_Last;
  state.counters["miss_collections"] = heap->GetMissCollections() - missesBefore;
  state.counters["region_mb"] = heap->GetRegionSize() / 1048576.0;
  a = nullptr;
  b = nullptr;
}
BENCHMARK(BM_AreaBlocks)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (g_First > 0) std::printf("ratio area blocks: last block / first block = %.2f\n", g_Last / g_First);
  return 0;
}

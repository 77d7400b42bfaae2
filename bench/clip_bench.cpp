// Clipping to the visible rectangle, the step every map redraw takes per polyline and
// polygon: CPoints::ClipByRect against GEOSClipByRect on the same geometry. 10,000
// small polygons of which half cross the rectangle, and a polyline of 100,000 vertices
// wandering in and out of it. The run ends with each pair's time ratio.
#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "gnx/client.h"
#include "gnx/kernel_state.h"
#include "gnx/small_object_cache.h"
#include "gnxgraphics/points.h"
#include "gnxsys/info.h"
#include "gnxsys/thread.h"
#include "ratio_report.h"

namespace {

// Times two ways of cutting the same seeded shapes to one fixed rectangle. The shapes are built
// once, on first use, and kept as plain vertex lists; each benchmark converts them to its own
// library's form before its timed loop, so the loops measure clipping and the handling of its
// results. The CPoints side needs the kernel heap set up first, while the GEOS side needs only its
// own context handle. The main function pairs the benchmarks by their registered names.
const gnx::TRect kRect(-2000, -1500, 2000, 1500);

// The kernel heap the point arrays live on.
struct THeap {
  // The members info and client are constructed before this body runs, so the client exists when
  // its address is installed. The cache is initialised with 256u << 20, that is 268,435,456 bytes,
  // before the kernel state is pointed at it.
  THeap() {
    gnxsys::CThread::DefineStackBase();
    gnx::internal::InstallProcessClient(&client);
    cache = new gnx::CSmallObjectCache;
    cache->Initialize(256u << 20);
    gnx::g_KernelState->m_ObjectCache = cache;
  }
  gnxsys::CInfo info;
  gnx::CClient client;
  gnx::CSmallObjectCache* cache = nullptr;
};

using Chain = std::vector<gnx::TPoint>;

// The fixed seed and the fixed order of draws make both sides clip identical input; an added or
// moved draw changes every shape after it.
struct TData {
  std::vector<Chain> polygons;
  Chain polyline;
  TData() {
    std::mt19937 rng(132);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int i = 0; i < 10000; ++i) {
      // Half lie across the border, half wholly inside or wholly outside.
      const bool crossing = i % 2 == 0;
      const double radius = 100 + 300 * unit(rng);
      double cx, cy;
      if (crossing) {
        // The centre is at most half a radius from the right edge, and vertex 0 lies at least half
        // a radius to the right of the centre, so the ring reaches the edge: with radius 400 and
        // centre x 1800, vertex 0 is at 2000 or beyond.
        cx = kRect.MaxX + (unit(rng) - 0.5) * radius;
        cy = kRect.MinY + unit(rng) * kRect.GetHeight();
      } else {
        // Odd i alternate: 1, 5, 9 fall inside and 3, 7, 11 outside. With the largest radius, 400,
        // an inside ring stays within 1400 by 1150 of the origin, and an outside one starts at x =
        // 5600 or more. The farthest coordinate, 10400, still fits int16_t.
        const bool inside = i % 4 == 1;
        cx = inside ? (unit(rng) - 0.5) * 2000 : 6000 + unit(rng) * 4000;
        cy = inside ? (unit(rng) - 0.5) * 1500 : (unit(rng) - 0.5) * 20000;
      }
      Chain ring;
      const int n = 12 + static_cast<int>(rng() % 12);
      for (int k = 0; k < n; ++k) {
        const double a = 2 * 3.141592653589793 * k / n;
        const double r = radius * (0.5 + 0.5 * unit(rng));
        ring.emplace_back(static_cast<int16_t>(std::lround(cx + r * std::cos(a))),
                          static_cast<int16_t>(std::lround(cy + r * std::sin(a))));
      }
      polygons.push_back(ring);
    }
    double x = 0, y = 0, heading = 0;
    for (int k = 0; k < 100000; ++k) {
      heading += (unit(rng) - 0.5) * 0.8;
      x += 40 * std::cos(heading);
      y += 40 * std::sin(heading);
      // Pulled back towards the rectangle so that the walk keeps crossing it.
      x = std::clamp(x, -6000.0, 6000.0) * 0.999;
      y = std::clamp(y, -5000.0, 5000.0) * 0.999;
      polyline.emplace_back(static_cast<int16_t>(std::lround(x)), static_cast<int16_t>(std::lround(y)));
    }
  }
};

const TData& Data() {
  static TData data;
  return data;
}

// Called for its effect: the first call installs the heap, which must happen before a benchmark
// creates its CPoints.
THeap& Heap() {
  static THeap heap;
  return heap;
}

void Fill(gnx::CPoints& a, const Chain& chain) {
  a.Clear();
  a.Append(chain.data(), static_cast<uint32_t>(chain.size()), false);
}

// GEOS wants a ring's last point to equal its first, so closing adds one entry and the modulo
// wraps it: for 12 vertices, entry 12 reads vertex 0. A chain to be closed must not be empty.
GEOSCoordSequence* Sequence(GEOSContextHandle_t h, const Chain& chain, bool close) {
  const size_t n = chain.size() + (close ? 1 : 0);
  GEOSCoordSequence* seq = GEOSCoordSeq_create_r(h, static_cast<unsigned>(n), 2);
  for (size_t i = 0; i < n; ++i)
    GEOSCoordSeq_setXY_r(h, seq, static_cast<unsigned>(i), chain[i % chain.size()].x, chain[i % chain.size()].y);
  return seq;
}

void BM_Polygons_ClipByRect(benchmark::State& state) {
  Heap();
  std::vector<gnx::CPoints> sources(Data().polygons.size(), gnx::CPoints(false));
  for (size_t i = 0; i < sources.size(); ++i) Fill(sources[i], Data().polygons[i]);
  gnx::CPoints out(false);
  for (auto _ : state) {
    size_t points = 0;
    for (const gnx::CPoints& s : sources) {
      out.Clear();
      s.ClipByRect(kRect.MinX, kRect.MinY, kRect.MaxX, kRect.MaxY, out, true);
      points += out.GetCount();
    }
    benchmark::DoNotOptimize(points);
  }
}

void BM_Polygons_GEOSClipByRect(benchmark::State& state) {
  GEOSContextHandle_t h = GEOS_init_r();
  std::vector<GEOSGeometry*> sources;
  for (const Chain& ring : Data().polygons)
    sources.push_back(GEOSGeom_createPolygon_r(h, GEOSGeom_createLinearRing_r(h, Sequence(h, ring, true)), nullptr, 0));
  for (auto _ : state) {
    for (GEOSGeometry* g : sources) {
      // Each call returns a new geometry owned by the caller, so its release belongs to the timed
      // work.
      GEOSGeometry* cut = GEOSClipByRect_r(h, g, kRect.MinX, kRect.MinY, kRect.MaxX, kRect.MaxY);
      benchmark::DoNotOptimize(cut);
      GEOSGeom_destroy_r(h, cut);
    }
  }
  for (GEOSGeometry* g : sources) GEOSGeom_destroy_r(h, g);
  GEOS_finish_r(h);
}

void BM_Polyline_ClipByRect(benchmark::State& state) {
  Heap();
  gnx::CPoints source(false), out(false);
  Fill(source, Data().polyline);
  for (auto _ : state) {
    out.Clear();
    source.ClipByRect(kRect.MinX, kRect.MinY, kRect.MaxX, kRect.MaxY, out, false);
    benchmark::DoNotOptimize(out.GetCount());
    // Assigned rather than summed, so the counter shows one pass's count whatever the number of
    // iterations.
    state.counters["points out"] = out.GetCount();
  }
}

void BM_Polyline_GEOSClipByRect(benchmark::State& state) {
  GEOSContextHandle_t h = GEOS_init_r();
  GEOSGeometry* source = GEOSGeom_createLineString_r(h, Sequence(h, Data().polyline, false));
  for (auto _ : state) {
    GEOSGeometry* cut = GEOSClipByRect_r(h, source, kRect.MinX, kRect.MinY, kRect.MaxX, kRect.MaxY);
    benchmark::DoNotOptimize(cut);
    GEOSGeom_destroy_r(h, cut);
  }
  GEOSGeom_destroy_r(h, source);
  GEOS_finish_r(h);
}

BENCHMARK(BM_Polygons_ClipByRect)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Polygons_GEOSClipByRect)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Polyline_ClipByRect)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Polyline_GEOSClipByRect)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return bench::RunWithRatios(
      argc, argv,
      {{"10,000 polygons: ClipByRect / GEOSClipByRect", "BM_Polygons_ClipByRect", "BM_Polygons_GEOSClipByRect"},
       {"100,000-vertex polyline: ClipByRect / GEOSClipByRect", "BM_Polyline_ClipByRect",
        "BM_Polyline_GEOSClipByRect"}});
}

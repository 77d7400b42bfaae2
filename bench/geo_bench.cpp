// Area operations against GEOS on the same integer rings: the intersection, difference
// and union of random simple polygon pairs (100, 1,000 and 10,000 vertices, overlapping
// and nested) and of areas with holes against polygons, and the buffer zones of polygons
// (grown and shrunk) and of lines (100, 1,000 and 10,000 segments), against GEOSIntersection,
// GEOSDifference, GEOSUnion and GEOSBufferWithStyle (round caps and joins, as many
// segments per quarter circle as our zones take). Our side runs on a kernel started as
// the program starts it, with the geometry classes registered; inputs are made from
// fixed seeds before any timing, and each side lets go of its result inside the timed
// loop. Before timing, every case checks that both results agree (area and symmetric
// difference within 1.5 x the summed perimeters, plus the arcs' slack for zones; by
// area only where grid snapping made our result one GEOS cannot overlay, as the tests
// compare) and the run stops on a case that does not. The run ends with each case's
// ratio.
//
// A zone's pieces (one per vertex or segment) are united in neighbouring pairs, so its
// cost should grow as n log n in the pieces plus the crossings of the pieces. The
// random walk crosses itself more often the longer it is, so its zone's vertices grow
// faster than its segments; a serpentine line of rows that never come near each other
// keeps the zone's size in proportion to the segments. The run prints each line zone's
// vertex count beside its figures and the growth from 100 to 1,000 and 10,000
// segments on each side (n log n: 15 and 200).
#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "bench_started_kernel.h"
#include "geos_oracle.h"
#include "geotypes/geos_area.h"
#include "gnx/heap.h"
#include "gnx/kernel_state.h"
#include "gnxgeo/circle.h"
#include "gnxgeo/complex_area.h"
#include "gnxgeo/polygon.h"
#include "gnxgeo/polyline.h"
#include "ratio_report.h"

namespace {

using gnx::CGeoType;
using gnx::CPtr;
using gnx::TPoint;
using Ring = std::vector<TPoint>;

constexpr double kPi = 3.141592653589793;
constexpr int32_t kAccuracy = 9;  // points per quarter circle asked of our zones
constexpr double kRadius = 14000;  // of the larger rings, in map units

// A star-shaped ring of n vertices about (cx, cy): each vertex at a radius within
// [rMin, rMax] and in its own slice of the turn, by decreasing angle (clockwise with y
// up), closed. At these radii a slice spans several grid units, so rounding keeps the
// angular order and the ring simple; GEOS checks every input all the same.
Ring StarRing(std::mt19937& random, double cx, double cy, double rMin, double rMax, int n) {
  std::uniform_real_distribution<double> jitter(0.0, 0.5), radius(rMin, rMax);
  Ring ring;
  for (int k = n - 1; k >= 0; --k) {
    const double a = 2 * kPi * (k + jitter(random)) / n;
    const double r = radius(random);
    const TPoint p(gnx::ToCoord(cx + r * std::cos(a)), gnx::ToCoord(cy + r * std::sin(a)));
    if (ring.empty() || !(ring.back() == p)) ring.push_back(p);
  }
  ring.push_back(ring.front());
  return ring;
}

// A wandering line of n segments: steps of 150 to 400 units, turning at most 0.6 rad,
// turned back towards the middle near the edge of the map.
Ring WalkLine(std::mt19937& random, int n) {
  std::uniform_real_distribution<double> step(150, 400), turn(-0.6, 0.6);
  double x = 0, y = 0, heading = 0;
  Ring line = {TPoint(0, 0)};
  while (static_cast<int>(line.size()) <= n) {
    heading += turn(random);
    if (std::hypot(x, y) > 25000) heading = std::atan2(-y, -x);
    const double s = step(random);
    x += s * std::cos(heading);
    y += s * std::sin(heading);
    const TPoint p(gnx::ToCoord(x), gnx::ToCoord(y));
    if (!(line.back() == p)) line.push_back(p);
  }
  return line;
}

// A serpentine line of n segments: rows from x = -30,000 eastward and back, 200
// segments of 300 units to a row, each vertex 40 units above or below the row's axis
// in turn (so that no two segments run straight on), the rows 1,200 units apart,
// joined by one segment up: at 200 units the zone of a row never meets another row's.
Ring SerpentineLine(int n) {
  constexpr int kRow = 200;
  Ring line;
  int x = -30000, y = -30000, dir = 1;
  line.emplace_back(gnx::ToCoord(x), gnx::ToCoord(y));
  for (int k = 1; k <= n; ++k) {
    if (k % (kRow + 1) == 0) {
      y += 1200;
      dir = -dir;
    } else {
      x += dir * 300;
    }
    const int wiggle = k % (kRow + 1) == 0 ? 0 : (k % 2 ? 40 : -40);
    line.emplace_back(gnx::ToCoord(x), gnx::ToCoord(y + wiggle));
  }
  return line;
}

// One case: our operation and GEOS's on the same inputs, and the agreement bound given
// our result's perimeter; a set operation keeps its operands' rings (every contour of
// an area with holes, one after the other), so that the comparison can tell a result
// the grid snapping moved.
struct TCase {
  std::string name;
  std::function<CGeoType*()> ours;
  std::function<GEOSGeometry*(GEOSContextHandle_t)> peer;
  std::function<double(double)> bound;
  Ring a, b;
};

// Lets go of a result as the kernel's collector does: with its switch on, the last
// release deletes the result and, through their pointer-form references, its parts.
void Release(CPtr<CGeoType>& result) {
  const uint8_t before = gnx::g_KernelState->m_Collecting;
  gnx::g_KernelState->m_Collecting = 1;
  result = nullptr;
  gnx::g_KernelState->m_Collecting = before;
}

// The collector pass the program runs between operations (at its commits), outside the
// timing, so that every iteration starts on the same heap. GEOS's side pauses as often,
// so that both carry the same timer overhead.
void BetweenOperations(benchmark::State& state, bool collect) {
  state.PauseTiming();
  if (collect) gnx::g_KernelState->m_ObjectCache->CollectGarbage();
  state.ResumeTiming();
}

// The line of a line zone case, as its name gives it.
std::string LineOf(bool walk, int n) {
  return "line " + std::to_string(n) + " segments" + (walk ? "" : " serpentine") + " at 200";
}

// The kernel, the inputs on both sides and the cases over them.
class TData {
 public:
  TData() {
    m_Kernel.ConnectLibrary(u"GNXGeoObject.dll");
    m_Polygon = m_Kernel.FindClass(u"CPolygon");
    m_Polyline = m_Kernel.FindClass(u"CPolyline");
    m_ComplexArea = m_Kernel.FindClass(u"CComplexArea");
    AddPolygonPairs();
    AddHoledAreas();
    AddLineZones();
  }
  TData(const TData&) = delete;
  TData& operator=(const TData&) = delete;

  const std::vector<TCase>& Cases() const { return m_Cases; }
  GEOSContextHandle_t Context() { return m_Geos.Context(); }

  // Both results of c as GEOS geometries: ends the run unless their areas and their
  // symmetric difference agree within the case's bound.
  void Check(const TCase& c) {
    GEOSContextHandle_t h = m_Geos.Context();
    CPtr<CGeoType> result(c.ours());
    GEOSGeometry* truth = c.peer(h);
    if (!truth) bench::Fail(c.name + ": GEOS answered nothing");
    gnx::testing::AreaResult mine(m_Geos, result.Get());
    if (!mine.known) bench::Fail(c.name + ": our result is a composite whose parts cannot be listed");
    GEOSGeometry* ours = mine.Geometry();
    double perimeter = 0;
    for (const auto& part : mine.parts) perimeter += part.perimeter;
    const double bound = c.bound(perimeter);
    double areaOurs = 0, areaTruth = 0, areaDiff = 0;
    GEOSArea_r(h, ours, &areaOurs);
    GEOSArea_r(h, truth, &areaTruth);
    // A crossing the grid cannot hold moves a vertex of our result, which may then
    // touch or cross itself where the exact result does not: GEOS cannot overlay such a
    // result, so it is compared by area only, as the tests compare. An invalid result
    // that no snapping explains fails.
    bool areaOnly = false;
    if (GEOSisValid_r(h, ours) == 1) {
      GEOSGeometry* diff = GEOSSymDifference_r(h, ours, truth);
      if (!diff) bench::Fail(c.name + ": GEOS cannot overlay our result");
      GEOSArea_r(h, diff, &areaDiff);
      GEOSGeom_destroy_r(h, diff);
    } else if (!c.a.empty() && !mine.Exact(c.a, c.b)) {
      areaOnly = true;
    } else {
      char* reason = GEOSisValidReason_r(h, ours);
      const std::string why = reason ? reason : "no reason given";
      GEOSFree_r(h, reason);
      bench::Fail(c.name + ": our result is not valid (" + why + ")");
    }
    GEOSGeom_destroy_r(h, truth);
    Release(result);
    if (std::abs(areaOurs - areaTruth) > bound || areaDiff > bound) {
      char text[256];
      std::snprintf(text, sizeof text, ": area %.1f against GEOS's %.1f, symmetric difference %.1f, bound %.1f",
                    areaOurs, areaTruth, areaDiff, bound);
      bench::Fail(c.name + text);
    }
    if (areaOnly)
      std::printf("%s: compared by area only (grid snapping made our result invalid for GEOS)\n", c.name.c_str());
    if (c.name.rfind("zone line ", 0) == 0)
      std::printf("%s: our zone has %d vertices in %zu parts\n", c.name.c_str(), GEOSGetNumCoordinates_r(h, ours),
                  mine.parts.size());
    gnx::g_KernelState->m_ObjectCache->CollectGarbage();
  }

 private:
  // A polygon on each side; REQUIRES: a valid ring.
  struct TPolygon {
    CPtr<gnx::CPolygon> ours;
    const GEOSGeometry* peer = nullptr;
    Ring ring;
    double perimeter = 0;
  };
  TPolygon MakePolygon(const Ring& ring, const std::string& what) {
    TPolygon p;
    p.ours = static_cast<gnx::CPolygon*>(m_Polygon->CreateInstance());
    p.ours->GetPoints()->SetPoints(ring.data(), static_cast<uint32_t>(ring.size()));
    p.peer = m_Geos.Polygon(ring);
    p.ring = ring;
    p.perimeter = gnx::testing::Length(ring);
    if (!m_Geos.IsValid(p.peer)) bench::Fail(what + ": the generated ring is not simple");
    return p;
  }

  // ∩, − and ∪ of a and b (the agreement bound: 1.5 x both perimeters).
  void AddSetOperations(const std::string& what, CGeoType* a, const GEOSGeometry* ga, const Ring& ra, CGeoType* b,
                        const GEOSGeometry* gb, const Ring& rb, double perimeters) {
    const auto bound = [perimeters](double) { return 1.5 * perimeters; };
    m_Cases.push_back({"intersect " + what, [a, b] { return a->Intersect(b); },
                       [ga, gb](GEOSContextHandle_t h) { return GEOSIntersection_r(h, ga, gb); }, bound, ra, rb});
    m_Cases.push_back({"subtract " + what, [a, b] { return a->Subtract(b); },
                       [ga, gb](GEOSContextHandle_t h) { return GEOSDifference_r(h, ga, gb); }, bound, ra, rb});
    m_Cases.push_back({"unite " + what, [a, b] { return a->Unite(b); },
                       [ga, gb](GEOSContextHandle_t h) { return GEOSUnion_r(h, ga, gb); }, bound, ra, rb});
  }

  // The zone of value at distance d on both sides; its bound adds to 1.5 x our result's
  // perimeter the room our grid-rounded arcs take, 4 units per arc point per vertex.
  void AddZone(const std::string& what, CGeoType* value, const GEOSGeometry* peer, int32_t d, size_t vertices) {
    const int quads = gnx::CCircle::GetOptimalAccuracy(kAccuracy, std::abs(d));
    const double slack = 4.0 * quads * static_cast<double>(vertices);
    m_Cases.push_back({"zone " + what, [value, d] { return value->CreateBufferZone(d, kAccuracy); },
                       [peer, d, quads](GEOSContextHandle_t h) {
                         return GEOSBufferWithStyle_r(h, peer, d, quads, GEOSBUF_CAP_ROUND, GEOSBUF_JOIN_ROUND, 5.0);
                       },
                       [slack](double perimeter) { return 1.5 * perimeter + slack; },
                       {},
                       {}});
  }

  void AddPolygonPairs() {
    for (int n : {100, 1000, 10000}) {
      std::mt19937 random(static_cast<uint32_t>(n) * 7919u);
      const std::string size = std::to_string(n);
      // Overlapping: two rings about centres 8,000 apart.
      TPolygon& a = Keep(MakePolygon(StarRing(random, -4000, 0, 0.6 * kRadius, kRadius, n), "overlapping " + size));
      TPolygon& b = Keep(MakePolygon(StarRing(random, 4000, 1000, 0.6 * kRadius, kRadius, n), "overlapping " + size));
      AddSetOperations("polygons " + size + " overlapping", a.ours.Get(), a.peer, a.ring, b.ours.Get(), b.peer, b.ring,
                       a.perimeter + b.perimeter);
      // Nested: the inner ring's farthest vertex lies within the outer ring's nearest.
      TPolygon& outer = Keep(MakePolygon(StarRing(random, 0, 0, 0.75 * kRadius, kRadius, n), "nested " + size));
      TPolygon& inner =
          Keep(MakePolygon(StarRing(random, 0, 0, 0.45 * kRadius, 0.7 * kRadius, n), "nested " + size));
      AddSetOperations("polygons " + size + " nested", outer.ours.Get(), outer.peer, outer.ring, inner.ours.Get(),
                       inner.peer, inner.ring, outer.perimeter + inner.perimeter);
      // The first ring grown and shrunk.
      const uint32_t vertices = a.ours->GetPoints()->GetCount();
      AddZone("polygon " + size + " grown by 300", a.ours.Get(), a.peer, 300, vertices);
      AddZone("polygon " + size + " shrunk by 300", a.ours.Get(), a.peer, -300, vertices);
    }
  }

  // An outer ring of 1,000 vertices with holes of 100 on a circle about its centre,
  // against a 1,000-vertex polygon that covers about half of it and crosses some holes.
  void AddHoledAreas() {
    for (int holes : {2, 10}) {
      std::mt19937 random(static_cast<uint32_t>(holes) * 104729u);
      const std::string what = "area with " + std::to_string(holes) + " holes against a polygon";
      CPtr<gnx::CComplexArea> area(static_cast<gnx::CComplexArea*>(m_ComplexArea->CreateInstance()));
      const double cx = -3000, cy = 0;
      double perimeters = 0;
      std::vector<Ring> contours = {StarRing(random, cx, cy, 0.8 * kRadius, kRadius, 1000)};
      const double place = 0.45 * kRadius;
      const double hole = std::min(0.2 * kRadius, 0.8 * place * std::sin(kPi / holes));
      for (int k = 0; k < holes; ++k) {
        const double a = 2 * kPi * k / holes;
        contours.push_back(StarRing(random, cx + place * std::cos(a), cy + place * std::sin(a), 0.6 * hole, hole, 100));
      }
      for (const Ring& ring : contours) {
        auto* contour = static_cast<gnx::CPolygon*>(m_Polygon->CreateInstance());
        contour->GetPoints()->SetPoints(ring.data(), static_cast<uint32_t>(ring.size()));
        area->GetPolygons()->DoAppend(contour);
        perimeters += gnx::testing::Length(ring);
      }
      m_Areas.push_back(std::make_unique<gnx::testing::AreaResult>(m_Geos, area.Get()));
      const GEOSGeometry* peer = m_Areas.back()->Geometry();
      if (!m_Geos.IsValid(peer) || GEOSGetNumInteriorRings_r(m_Geos.Context(), peer) != holes)
        bench::Fail(what + ": the generated area is not valid");
      m_Values.emplace_back(area.Get());
      TPolygon& b = Keep(MakePolygon(StarRing(random, 6000, 0, 0.6 * kRadius, kRadius, 1000), what));
      Ring all;
      for (const Ring& ring : contours) all.insert(all.end(), ring.begin(), ring.end());
      AddSetOperations(what, area.Get(), peer, all, b.ours.Get(), b.peer, b.ring, perimeters + b.perimeter);
    }
  }

  void AddLineZones() {
    for (const bool walk : {true, false}) {
      for (int n : {100, 1000, 10000}) {
        std::mt19937 random(static_cast<uint32_t>(n) * 31337u);
        const Ring points = walk ? WalkLine(random, n) : SerpentineLine(n);
        CPtr<gnx::CPolyline> line(static_cast<gnx::CPolyline*>(m_Polyline->CreateInstance()));
        line->GetPoints()->SetPoints(points.data(), static_cast<uint32_t>(points.size()));
        m_Values.emplace_back(line.Get());
        AddZone(LineOf(walk, n), line.Get(), m_Geos.Line(points), 200, points.size());
      }
    }
  }

  TPolygon& Keep(TPolygon p) {
    m_Polygons.push_back(std::make_unique<TPolygon>(std::move(p)));
    return *m_Polygons.back();
  }

  bench::TStartedKernel m_Kernel{GNX_BENCH_PROGRAM_FOLDER};
  gnx::CClass* m_Polygon = nullptr;
  gnx::CClass* m_Polyline = nullptr;
  gnx::CClass* m_ComplexArea = nullptr;
  gnx::testing::GeosOracle m_Geos;
  std::vector<std::unique_ptr<TPolygon>> m_Polygons;
  std::vector<std::unique_ptr<gnx::testing::AreaResult>> m_Areas;  // the holed areas as GEOS has them
  std::vector<CPtr<CGeoType>> m_Values;
  std::vector<TCase> m_Cases;
};

}  // namespace

int main(int argc, char** argv) {
  auto* data = new TData;
  std::printf("GEOS %s against our area operations\n", GEOSversion());
  benchmark::AddCustomContext("GEOS", GEOSversion());
  std::vector<bench::TRatio> ratios;
  for (const TCase& c : data->Cases()) {
    data->Check(c);
    const std::string ours = "Ours/" + c.name, peer = "GEOS/" + c.name;
    benchmark::RegisterBenchmark(ours.c_str(), [&c](benchmark::State& state) {
      for (auto _ : state) {
        CPtr<CGeoType> result(c.ours());
        benchmark::DoNotOptimize(result.Get());
        Release(result);
        BetweenOperations(state, true);
      }
    })->Unit(benchmark::kMicrosecond);
    GEOSContextHandle_t h = data->Context();
    benchmark::RegisterBenchmark(peer.c_str(), [&c, h](benchmark::State& state) {
      for (auto _ : state) {
        GEOSGeometry* result = c.peer(h);
        benchmark::DoNotOptimize(result);
        GEOSGeom_destroy_r(h, result);
        BetweenOperations(state, false);
      }
    })->Unit(benchmark::kMicrosecond);
    ratios.push_back({c.name + ": ours / GEOS", ours, peer});
  }
  // The growth of the line zones with the segments, on each side.
  for (const bool walk : {true, false}) {
    for (const int n : {1000, 10000}) {
      const std::string what = "zone " + LineOf(walk, n) + " / 100 segments";
      const char* nlogn = n == 1000 ? "15" : "200";
      for (const std::string side : {"Ours", "GEOS"})
        ratios.push_back({what + ", " + side + " (n log n: " + nlogn + ")", side + "/zone " + LineOf(walk, n),
                          side + "/zone " + LineOf(walk, 100)});
    }
  }
  const int code = bench::RunWithRatios(argc, argv, ratios);
  delete data;
  return code;
}

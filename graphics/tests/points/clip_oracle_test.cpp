// ClipByRect against GEOS: the area of a clipped polygon and the length of a clipped
// polyline agree with GEOS' intersection within the rounding of the crossings.
#include <geos_c.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "gnxgraphics/points.h"
#include "graphics_fixture.h"

namespace gnx {
namespace {

using Chain = std::vector<TPoint>;

// Gives each test its own GEOS context, which the helpers pass to the reentrant GEOS calls.
// Geometries must be destroyed before TearDown finishes the context.
class ClipOracleTest : public testing::GraphicsTest {
 protected:
  void SetUp() override {
    GraphicsTest::SetUp();
    m_Geos = GEOS_init_r();
  }
  void TearDown() override {
    GEOS_finish_r(m_Geos);
    GraphicsTest::TearDown();
  }

  // GEOS wants a ring's last point to repeat its first. With close set, the index wraps: for 4
  // points n is 5, and i = 4 takes points[0]. A chain to be closed must not be empty, as the index
  // is taken modulo its size.
  GEOSCoordSequence* Sequence(const Chain& points, bool close) {
    const size_t n = points.size() + (close ? 1 : 0);
    GEOSCoordSequence* seq = GEOSCoordSeq_create_r(m_Geos, static_cast<unsigned>(n), 2);
    for (size_t i = 0; i < n; ++i) {
      const TPoint& p = points[i % points.size()];
      GEOSCoordSeq_setXY_r(m_Geos, seq, static_cast<unsigned>(i), p.x, p.y);
    }
    return seq;
  }
  GEOSGeometry* Polygon(const Chain& ring) {
    // The ring takes over the sequence and the polygon takes over the ring, so destroying the
    // polygon frees them together.
    return GEOSGeom_createPolygon_r(m_Geos, GEOSGeom_createLinearRing_r(m_Geos, Sequence(ring, true)), nullptr, 0);
  }
  GEOSGeometry* Line(const Chain& points) { return GEOSGeom_createLineString_r(m_Geos, Sequence(points, false)); }
  GEOSGeometry* Box(const TRect& r) { return GEOSGeom_createRectangle_r(m_Geos, r.MinX, r.MinY, r.MaxX, r.MaxY); }

  // GEOS' measure (area, or length) of geometry intersected with the rectangle; -1 when
  // GEOS refuses the geometry.
  double IntersectionMeasure(GEOSGeometry* g, const TRect& r, bool area) {
    // Consumes g: it is destroyed below on every path, so callers can pass a fresh geometry and
    // forget it. The -1 also remains when the intersection itself fails.
    double measure = -1;
    GEOSGeometry* box = Box(r);
    // Compared with 1 because GEOS returns 2 for an exception, which would pass as true.
    if (GEOSisValid_r(m_Geos, g) == 1) {
      if (GEOSGeometry* cut = GEOSIntersection_r(m_Geos, g, box)) {
        if (area) {
          GEOSArea_r(m_Geos, cut, &measure);
        } else {
          GEOSLength_r(m_Geos, cut, &measure);
        }
        GEOSGeom_destroy_r(m_Geos, cut);
      }
    }
    GEOSGeom_destroy_r(m_Geos, box);
    GEOSGeom_destroy_r(m_Geos, g);
    return measure;
  }

  static Chain Clip(const Chain& source, const TRect& r, bool polygon) {
    CPoints in(false), out(false);
    for (const TPoint& p : source) in.Append(p.x, p.y);
    in.ClipByRect(r.MinX, r.MinY, r.MaxX, r.MaxY, out, polygon);
    return Chain(out.GetPoints(), out.GetPoints() + out.GetCount());
  }
  // Needs a closed ring, since it does not join the last point to the first. Writing the bound as
  // i + 1 < size keeps an empty ring from wrapping the unsigned count. The absolute value makes
  // the direction of the ring irrelevant.
  static double Shoelace(const Chain& ring) {
    double twice = 0;
    for (size_t i = 0; i + 1 < ring.size(); ++i)
      twice += static_cast<double>(ring[i].x) * ring[i + 1].y - static_cast<double>(ring[i + 1].x) * ring[i].y;
    return std::fabs(twice) / 2;
  }
  static bool OnBorder(const TPoint& p, const TRect& r) {
    return p.x == r.MinX || p.x == r.MaxX || p.y == r.MinY || p.y == r.MaxY;
  }
  // True when both ends lie on the same border line, not when they merely lie on two different
  // borders.
  static bool AlongBorder(const TPoint& a, const TPoint& b, const TRect& r) {
    return (a.x == b.x && (a.x == r.MinX || a.x == r.MaxX)) || (a.y == b.y && (a.y == r.MinY || a.y == r.MaxY));
  }

  GEOSContextHandle_t m_Geos = nullptr;
};

// A star-shaped ring about c: distinct angles in order, so the ring is simple.
Chain StarPolygon(std::mt19937& random, TPoint c, int radius, int grid) {
  std::uniform_int_distribution<int> count(3, 14);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const int n = count(random);
  std::vector<double> angles(n);
  for (double& a : angles) a = unit(random) * 2 * 3.141592653589793;
  std::sort(angles.begin(), angles.end());
  Chain ring;
  for (double a : angles) {
    // The radius stays between 0.15 and 1 times the given one, so before snapping no vertex falls
    // on the centre.
    const double r = (0.15 + 0.85 * unit(random)) * radius;
    // Snapping to a coarse grid makes exact passes through corners and along borders.
    const int x = static_cast<int>(std::lround((c.x + r * std::cos(a)) / grid)) * grid;
    const int y = static_cast<int>(std::lround((c.y + r * std::sin(a)) / grid)) * grid;
    const TPoint p(x, y);
    // Snapping can put neighbouring vertices on one grid point; repeats are dropped here, and the
    // one between last and first after the loop, because Sequence closes the ring itself.
    if (ring.empty() || !(ring.back() == p)) ring.push_back(p);
  }
  if (ring.size() > 1 && ring.back() == ring.front()) ring.pop_back();
  return ring;
}

TEST_F(ClipOracleTest, PolygonAreaMatchesGeos) {
  // A fixed seed repeats the same cases from run to run with a given standard library.
  std::mt19937 random(132);
  std::uniform_int_distribution<int> coord(-400, 400), size(1, 600), grid(1, 3);
  int compared = 0;
  for (int i = 0; i < 1500; ++i) {
    // Every third case uses the coarse grid of 50 for rectangle and ring alike, so vertices often
    // land exactly on borders and corners.
    const int g = i % 3 == 0 ? 50 : grid(random);
    const TPoint lo(coord(random) / g * g, coord(random) / g * g);
    // Adding 1 before scaling keeps the sides at least one grid step long: size 1 on grid 50 gives
    // 50, not 0.
    const TRect rect(lo.x, lo.y, lo.x + (size(random) / g + 1) * g, lo.y + (size(random) / g + 1) * g);
    const TPoint c(coord(random), coord(random));
    const Chain ring = StarPolygon(random, c, size(random) + 20, g);
    if (ring.size() < 3) continue;
    const double geos = IntersectionMeasure(Polygon(ring), rect, true);
    if (geos < 0) continue;  // snapping made the ring invalid
    ++compared;
    const Chain clipped = Clip(ring, rect, true);
    int crossings = 0;
    for (const TPoint& p : clipped) crossings += OnBorder(p, rect);
    // A rounded crossing may be off by half a unit, which shifts the area by about half a unit
    // times a side. With 4 border points and a longer side of 200 the allowance is 400; the last
    // term covers floating-point noise.
    const double tolerance = 0.5 * crossings * std::max(rect.GetWidth(), rect.GetHeight()) + 1e-6;
    ASSERT_NEAR(Shoelace(clipped), geos, tolerance) << "polygon " << i << ", " << ring.size() << " points";
    if (!clipped.empty()) {
      ASSERT_EQ(clipped.front(), clipped.back()) << "polygon " << i;  // a closed ring
    }
  }
  // Skipped rings are not failures, so this makes sure that enough of the 1500 were really
  // compared.
  EXPECT_GT(compared, 1000);
}

TEST_F(ClipOracleTest, PolylineLengthMatchesGeos) {
  std::mt19937 random(1132);
  std::uniform_int_distribution<int> coord(-300, 300), size(1, 400), count(2, 12);
  for (int i = 0; i < 1500; ++i) {
    const TPoint lo(coord(random), coord(random));
    const TRect rect(lo.x, lo.y, lo.x + size(random), lo.y + size(random));
    Chain line;
    const int n = count(random);
    while (static_cast<int>(line.size()) < n) {
      const TPoint p(coord(random), coord(random));
      // No vertex on a border line, so no stretch of the source runs along the border.
      if (p.x == rect.MinX || p.x == rect.MaxX || p.y == rect.MinY || p.y == rect.MaxY) continue;
      // With no repeated neighbours and at least two vertices the line is valid for GEOS, hence
      // the assertion below that the measure is not -1.
      if (line.empty() || !(line.back() == p)) line.push_back(p);
    }
    const double geos = IntersectionMeasure(Line(line), rect, false);
    ASSERT_GE(geos, 0);
    const Chain clipped = Clip(line, rect, false);
    double inside = 0;
    int crossings = 0;
    for (size_t k = 0; k + 1 < clipped.size(); ++k) {
      // Where the source runs outside, the clipped polyline can be joined along the border. GEOS
      // returns only the parts inside, so those joins are left out of the sum.
      if (AlongBorder(clipped[k], clipped[k + 1], rect)) continue;
      inside += std::hypot(clipped[k + 1].x - clipped[k].x, clipped[k + 1].y - clipped[k].y);
    }
    for (const TPoint& p : clipped) crossings += OnBorder(p, rect);
    ASSERT_NEAR(inside, geos, 1.0 * crossings + 1e-6) << "polyline " << i;
  }
}

}  // namespace
}  // namespace gnx

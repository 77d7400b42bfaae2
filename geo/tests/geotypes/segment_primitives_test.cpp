/*
 * Checks the integer geometry under lines and areas: how two segments meet, distances and nearest
 * points, circles turned into rings, and the vertex operations of CPoly with its polyline and
 * polygon forms. Small cases with results worked out by hand pin exact values, while random
 * segments and simplified lines are also compared with the GEOS library as an independent judge.
 * Coordinates are whole numbers, so many expectations are about rounding. The later tests build
 * shapes vertex by vertex, call one operation and read the vertices back, or read the calls
 * recorded by a stub canvas. The generalization counters belong to the class and not to a line, so
 * they are cleared before they are compared.
 */
#include <cmath>
#include <random>
#include <sstream>
#include <vector>

#include "geo_fixture.h"
#include "geos_oracle.h"
#include "gnx/stream.h"
#include "gnxgeo/circle.h"
#include "gnxgeo/poly.h"
#include "gnxgeo/polygon.h"
#include "gnxgeo/polyline.h"

namespace gnx {
namespace {

using testing::GeoTest;

// Makes LineInters callable from the tests through the using-declaration. Only the static call is
// used; no object of this type is created.
struct Segments : CPoly {
  using CPoly::LineInters;
};

// What one LineInters call reports. In the cases below result is 0 for no meeting, 1 for segments
// on one line that share something, and 2 or 3 for a single point. The last two tell the turn from
// A to B: 2 where the cross product of the directions is positive, 3 where it is negative. For A
// (10, 0) and B (0, 5) it is 50, so 2.
struct TInters {
  int32_t result, kind, code;
  TPoint point;
};

// Fills the outputs with values the cases can recognise before the call, so that an output left
// untouched shows up. Segments whose boxes are apart return with kind still -1 and code still -99,
// whereas parallel ones with overlapping boxes have kind 1 and code 0 written.
TInters Inters(TPoint a1, TPoint a2, TPoint b1, TPoint b2) {
  TInters out{0, -1, -99, TPoint(-1, -1)};
  out.result = Segments::LineInters(a1.x, a1.y, a2.x, a2.y, b1.x, b1.y, b2.x, b2.y, &out.point.x, &out.point.y,
                                    &out.kind, &out.code);
  return out;
}

TEST(SegmentIntersectionTest, ResultsKindsAndOverlapCodes) {
  const TPoint o(0, 0), x10(10, 0);
  // For a single point, kind names the ends involved: 2 to 5 for the shared pairs A1-B1, A1-B2,
  // A2-B1 and A2-B2, 6 and 7 for A1 or A2 inside B, 8 and 9 for B1 or B2 inside A, and 1 for a
  // true crossing. Code describes overlaps on one line and is negative where the two run in
  // opposite directions: B within A is 1, or -1 when B is reversed. Touching end to end is 8
  // either way.
  const struct {
    const char* what;
    TPoint a1, a2, b1, b2;
    int32_t result, kind, code;
    TPoint point;  // (-1, -1): not compared
  } cases[] = {
      {"proper crossing", o, TPoint(10, 10), TPoint(0, 10), x10, 3, 1, 0, TPoint(5, 5)},
      {"crossing snapped", o, TPoint(10, 3), TPoint(0, 3), x10, 3, 1, 0, TPoint(5, 2)},
      // The exact crossing (-7.5, 3) is taken by neither of the first two candidates.
      {"crossing snapped to the third candidate", TPoint(-7, 4), TPoint(-12, -6), TPoint(-6, 7), TPoint(-9, -1), 2, 1, 0,
       TPoint(-8, 2)},
      {"B starts inside A", o, x10, TPoint(5, 0), TPoint(5, 5), 2, 8, 0, TPoint(5, 0)},
      {"B ends inside A", o, x10, TPoint(5, 5), TPoint(5, 0), 3, 9, 0, TPoint(5, 0)},
      {"A starts inside B", TPoint(5, 0), TPoint(5, 5), o, x10, 3, 6, 0, TPoint(5, 0)},
      {"A ends inside B", TPoint(5, 5), TPoint(5, 0), o, x10, 2, 7, 0, TPoint(5, 0)},
      {"shared start", o, x10, o, TPoint(0, 5), 2, 2, 0, o},
      {"A1 is B2", o, x10, TPoint(0, 5), o, 3, 3, 0, o},
      {"A2 is B1", o, x10, x10, TPoint(10, 5), 2, 4, 0, x10},
      {"shared end", o, x10, TPoint(10, 5), x10, 3, 5, 0, x10},
      {"collinear B1 inside, B2 beyond", o, x10, TPoint(5, 0), TPoint(15, 0), 1, 1, 3, TPoint(-1, -1)},
      {"collinear B1 before, B2 inside", o, x10, TPoint(-5, 0), TPoint(5, 0), 1, 1, 4, TPoint(-1, -1)},
      {"collinear other way beyond", o, x10, TPoint(15, 0), TPoint(5, 0), 1, 1, -6, TPoint(-1, -1)},
      {"collinear other way before", o, x10, TPoint(5, 0), TPoint(-5, 0), 1, 1, -7, TPoint(-1, -1)},
      {"collinear end to end", o, x10, x10, TPoint(20, 0), 1, 4, 8, x10},
      {"collinear end to end other way", o, x10, TPoint(0, 0), TPoint(-20, 0), 1, 2, 8, o},
      {"equal", o, x10, o, x10, 1, 2, 5, TPoint(-1, -1)},
      {"reversed", o, x10, x10, o, 1, 3, -5, TPoint(-1, -1)},
      {"B within A", o, x10, TPoint(2, 0), TPoint(8, 0), 1, 1, 1, TPoint(-1, -1)},
      {"B within A other way", o, x10, TPoint(8, 0), TPoint(2, 0), 1, 1, -1, TPoint(-1, -1)},
      {"A within B", TPoint(2, 0), TPoint(8, 0), o, x10, 1, 1, 2, TPoint(-1, -1)},
      {"A within B other way", TPoint(2, 0), TPoint(8, 0), x10, o, 1, 1, -2, TPoint(-1, -1)},
      {"parallel apart", o, TPoint(10, 10), TPoint(0, 1), TPoint(10, 11), 0, 1, 0, TPoint(-1, -1)},
      {"boxes touch only", o, TPoint(10, 10), TPoint(10, 0), TPoint(20, 0), 0, 1, 0, TPoint(-1, -1)},
      {"boxes apart", o, x10, TPoint(20, 0), TPoint(30, 5), 0, -1, -99, TPoint(-1, -1)},
  };
  for (const auto& c : cases) {
    const TInters got = Inters(c.a1, c.a2, c.b1, c.b2);
    EXPECT_EQ(got.result, c.result) << c.what;
    EXPECT_EQ(got.kind, c.kind) << c.what;
    EXPECT_EQ(got.code, c.code) << c.what;
    // An x of -1 switches the comparison off, so a new case must not expect a real point with that
    // x.
    if (c.point.x != -1) { EXPECT_EQ(got.point, c.point) << c.what; }
  }
}

// Compares up to 4000 random pairs with GEOS, first on whether they meet at all and then on where.
// The small range of -40 to 40 makes meetings frequent.
TEST(SegmentIntersectionTest, AgreesWithGeosOnRandomSegments) {
  testing::GeosOracle geos;
  std::mt19937 random(40);
  std::uniform_int_distribution<int> coordinate(-40, 40);
  int crossings = 0;
  for (int i = 0; i < 4000; ++i) {
    TPoint p[4];
    for (TPoint& q : p) q = TPoint(static_cast<TCoord>(coordinate(random)), static_cast<TCoord>(coordinate(random)));
    // A segment of no length has no direction, so such pairs are left out.
    if (p[0] == p[1] || p[2] == p[3]) continue;
    const TInters got = Inters(p[0], p[1], p[2], p[3]);
    const GEOSGeometry* a = geos.Line({p[0], p[1]});
    const GEOSGeometry* b = geos.Line({p[2], p[3]});
    const bool meet = geos.Intersects(a, b);
    ASSERT_EQ(got.result != 0, meet) << geos.Wkt(a) << " x " << geos.Wkt(b);
    double x = 0, y = 0;
    // Result 1 is an overlap without one definite crossing, so only 2 and 3 are compared by
    // position.
    if (got.result >= 2 && geos.CrossingPoint(a, b, x, y)) {
      ++crossings;
      // The point is snapped to whole coordinates and need not be the nearest one. In the table
      // above (-7.5, 3) becomes (-8, 2), which is about 1.12 away, so a limit of 0.71 for plain
      // rounding would be too tight.
      ASSERT_LE(std::hypot(got.point.x - x, got.point.y - y), 1.5) << geos.Wkt(a) << " x " << geos.Wkt(b);
    }
  }
  // Keeps the test from passing without having compared enough points.
  EXPECT_GT(crossings, 100);
}

TEST(SegmentPrimitivesTest, DistancesNearestPointsAndOffsets) {
  int32_t ex = 0, ey = 0;
  // The offset is the direction turned a quarter to the left and scaled to the given width: (3, 4)
  // has length 5, so width 10 gives (-4, 3) times 2, that is (-8, 6).
  CPoly::findEquiDxDy(3, 4, 10, ex, ey);
  EXPECT_EQ((TPoint(ex, ey)), TPoint(-8, 6));
  // Here the exact offset is (0, 2.5), and the half is rounded up to 3.
  CPoly::findEquiDxDy(10, 0, 2.5, ex, ey);
  EXPECT_EQ((TPoint(ex, ey)), TPoint(0, 3));

  // Covers points beyond either end, where the nearest point is that end, and points beside the
  // segment, where it is the foot of the perpendicular. For (0, 4) and the diagonal the foot is
  // (2, 2), at the root of 8.
  const struct {
    int32_t px, py, ax, ay, bx, by;
    TPoint nearest;
    double distance;
  } cases[] = {
      {15, 5, -10, 0, 10, 0, TPoint(10, 0), std::sqrt(50.0)},
      {0, 5, -10, 0, 10, 0, TPoint(0, 0), 5},
      {-12, 0, -10, 0, 10, 0, TPoint(-10, 0), 2},
      {4, 9, 0, 0, 0, 6, TPoint(0, 6), 5},
      {0, 4, 0, 0, 4, 4, TPoint(2, 2), std::sqrt(8.0)},
      {-3, -1, 0, 0, 4, 4, TPoint(0, 0), std::sqrt(10.0)},
  };
  for (const auto& c : cases) {
    int32_t x = 0, y = 0;
    CPoly::GetNearestDot(c.px, c.py, c.ax, c.ay, c.bx, c.by, x, y);
    EXPECT_EQ((TPoint(x, y)), c.nearest) << c.px << "," << c.py;
    EXPECT_DOUBLE_EQ(CPoly::Distance(c.px, c.py, c.ax, c.ay, c.bx, c.by), c.distance) << c.px << "," << c.py;
  }
  double other = 0;
  EXPECT_DOUBLE_EQ(CPoly::Distance(15, 5, -10, 0, 10, 0, &other), std::sqrt(50.0));
  // The optional output receives the distance to the farther end: from (15, 5) to (-10, 0) that is
  // the root of 625 + 25.
  EXPECT_DOUBLE_EQ(other, std::sqrt(650.0));
  EXPECT_DOUBLE_EQ(CPoly::Distance(0, 5, 0.0, 1.0), 4 / std::sqrt(1.0));
}

TEST(SegmentPrimitivesTest, OptimalAccuracy) {
  // The step count grows with the radius but stops at the given maximum, so with 9 both radius 17
  // and radius 1000 give 9. It does not fall below 1, even for a maximum or a radius of zero.
  const struct {
    int32_t max, r, steps;
  } cases[] = {{9, 1, 1}, {9, 10, 6}, {9, 17, 9}, {9, 1000, 9}, {1000, 1000, 300}, {0, 50, 1}, {9, 0, 1}};
  for (const auto& c : cases) EXPECT_EQ(CCircle::GetOptimalAccuracy(c.max, c.r), c.steps) << c.max << " " << c.r;
}

class CircleTest : public GeoTest {};

TEST_F(CircleTest, SmallCirclesExactly) {
  CPoints out(false);
  CPoly::FromCircle(7, -3, 0, out);
  ASSERT_EQ(out.GetCount(), 5u);
  // A radius of zero still gives a ring of five points, all of them on the centre.
  for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(out.GetPoints()[i], TPoint(7, -3));
  // The same array is used again, and the exact comparison below shows that the call replaces its
  // content instead of adding to it.
  CPoly::FromCircle(0, 0, 2, out);
  const std::vector<TPoint> two = {TPoint(2, 0),  TPoint(1, -1), TPoint(0, -2), TPoint(-1, -1), TPoint(-2, 0),
                                   TPoint(-1, 1), TPoint(0, 2),  TPoint(1, 1),  TPoint(2, 0)};
  EXPECT_EQ(std::vector<TPoint>(out.GetPoints(), out.GetPoints() + out.GetCount()), two);
}

TEST_F(CircleTest, EveryRadiusGivesAClosedClockwiseConvexRingOnTheCircle) {
  // The point count does not simply grow with the radius: 24 gives 37 points, 27 only 21, and from
  // 58 on it stays at 37.
  const std::pair<int32_t, uint32_t> counts[] = {{1, 5}, {17, 29}, {24, 37}, {27, 21}, {58, 37}, {100, 37}, {20000, 37}};
  for (const auto& [r, n] : counts) {
    CPoints out(false);
    CPoly::FromCircle(0, 0, r, out);
    EXPECT_EQ(out.GetCount(), n) << r;
  }
  // Takes every radius below 200, where rounding matters most, and then goes in steps of 97 to
  // keep the run short.
  for (int32_t r = 1; r <= 20000; r += (r < 200 ? 1 : 97)) {
    CPoints out(false);
    const TCoord cx = 100, cy = -200;
    CPoly::FromCircle(cx, cy, r, out);
    const TPoint* p = out.GetPoints();
    const uint32_t n = out.GetCount();
    ASSERT_EQ(p[0], p[n - 1]) << r;
    // The ring starts at the rightmost point of the circle, and the check above has it end there
    // too.
    ASSERT_EQ(p[0], TPoint(cx + r, cy)) << r;
    if (r >= 58) { ASSERT_EQ(n, 37u) << r; }
    auto* ring = new CPolygon;
    ring->GetPoints()->SetPoints(p, n);
    ASSERT_EQ(ring->GetDirection(0, -1), cdPositive) << r;  // clockwise with y up
    // Stops one short of the end because the last point repeats the first.
    for (uint32_t i = 0; i + 1 < n; ++i) {
      // Vertices are rounded to whole coordinates, so they may lie off the circle, but by no more
      // than one unit.
      ASSERT_LE(std::fabs(CPoly::Distance(cx, cy, p[i].x, p[i].y) - r), 1.0) << r << " vertex " << i;
      const TPoint& a = p[i];
      const TPoint& b = p[i + 1];
      // The modulus is n - 1 and not n, to step over the repeated closing point. With n = 5 and i
      // = 3, b is the closing point and c becomes point 1, so the corner at the start is tested as
      // well.
      const TPoint& c = p[(i + 2) % (n - 1)];
      // The cross product of the steps from a to b and from a to c: negative is a right turn, zero
      // is straight on. Zero has to be allowed, as radius 2 runs through (2, 0), (1, -1) and (0,
      // -2) in one line.
      const int64_t turn = static_cast<int64_t>(b.x - a.x) * (c.y - a.y) - static_cast<int64_t>(b.y - a.y) * (c.x - a.x);
      ASSERT_LE(turn, 0) << "a left turn at radius " << r << " vertex " << i + 1;
    }
  }
}

// Helpers for the shape tests: one builds a shape from a list of vertices, the other copies its
// vertices out for comparison.
class PolyTest : public GeoTest {
 protected:
  // Appends straight to the vertex array and so bypasses SetPoints, which would close and turn an
  // area. Rings must therefore be given already closed, with the first vertex repeated at the end.
  template <class T>
  T* Make(std::initializer_list<TPoint> points) {
    auto* value = new T;
    for (const TPoint& p : points) value->GetPoints()->Append(p.x, p.y);
    return value;
  }
  static std::vector<TPoint> Of(CPoly* value) {
    CPoints* p = value->GetPoints();
    return std::vector<TPoint>(p->GetPoints(), p->GetPoints() + p->GetCount());
  }
};

// Each run comes back as a TPoint used as a pair: x is the first and y the last segment of a
// stretch that meets the rectangle. In the first case segments 0 and 1 meet it, 2 to 4 pass
// outside, and 5 and 6 meet it again, giving (0, 1) and (5, 6).
TEST_F(PolyTest, CriticalIntervalsAgainstARectangle) {
  const TRect rect(0, 0, 10, 10);
  const struct {
    std::vector<TPoint> line;
    std::vector<TPoint> runs;
  } cases[] = {
      {{TPoint(-5, 5), TPoint(5, 5), TPoint(5, -5), TPoint(20, -5), TPoint(20, 20), TPoint(5, 20), TPoint(5, 8),
        TPoint(30, 8)},
       {TPoint(0, 1), TPoint(5, 6)}},
      {{TPoint(-5, 5), TPoint(15, 5), TPoint(15, 20), TPoint(20, 20)}, {TPoint(0, 0)}},
      {{TPoint(5, 5), TPoint(6, 6), TPoint(20, 20), TPoint(30, 30)}, {TPoint(0, 1)}},
      {{TPoint(-5, 20), TPoint(20, -5)}, {TPoint(0, 0)}},   // passes the rectangle corner to corner
      {{TPoint(-5, 30), TPoint(30, 20)}, {}},               // above it all the way
  };
  for (const auto& c : cases) {
    auto* line = new CPolyline;
    line->GetPoints()->SetPoints(c.line.data(), static_cast<uint32_t>(c.line.size()));
    CPoints runs(false);
    line->FindCriticalIntervals(runs, rect);
    EXPECT_EQ(std::vector<TPoint>(runs.GetPoints(), runs.GetPoints() + runs.GetCount()), c.runs) << c.line.size();
  }
}

// The answer is whether the ray crosses an odd number of the edges in the range: one crossing
// gives true, none gives false.
TEST_F(PolyTest, RayParityOverTheEdgesBetweenTwoVertices) {
  // A comb: vertex 0 at the bottom left; the ray from vertex 0 runs down, away from
  // vertex 1 above it, and meets only the edges that reach below y = 0.
  auto* ring = Make<CPolygon>({TPoint(0, 0), TPoint(0, 10), TPoint(10, 10), TPoint(10, 5), TPoint(2, 5), TPoint(2, -5),
                               TPoint(-2, -5), TPoint(-2, -10), TPoint(20, -10), TPoint(20, 0), TPoint(0, 0)});
  CPoints* c = ring->GetPoints();
  // Edges strictly between 0 and 7: 1-2 ... 5-6; 5-6 runs at y = -5 across x = 0.
  EXPECT_TRUE(CPoly::CGcontEmbrace(c, 0, 7));
  // From 0 to 3: edge 1-2 only.
  EXPECT_FALSE(CPoly::CGcontEmbrace(c, 0, 3));
  // Both caller orders walk the ring forwards from the first: 7 to 0 covers 8-9.
  EXPECT_FALSE(CPoly::CGcontEmbrace(c, 7, 0));
  // The only edge between the two vertices is 1-2 at y = 1. It lies above vertex 0 while the ray
  // runs down, so nothing is crossed.
  EXPECT_FALSE(CPoly::CGcontEmbrace(Make<CPolygon>({TPoint(0, 0), TPoint(0, 1), TPoint(1, 1), TPoint(0, 0)})->GetPoints(), 0, 2));
}

TEST_F(PolyTest, GeneralizeKeepsEveryVertexWithinTheTolerance) {
  // In the second case (10, 0) and (20, 3) both lie about 2.87 from the straight line between the
  // ends, over the tolerance of 2, and keeping (20, 3) is enough: (10, 0) is then about 1.48 from
  // the new segment and (30, 7) about 0.46. With tolerance 0 only the vertex exactly on the line
  // is dropped.
  const struct {
    std::vector<TPoint> line;
    double tolerance;
    std::vector<TPoint> expected;
  } cases[] = {
      {{TPoint(0, 0), TPoint(10, 1), TPoint(20, 0), TPoint(30, 1), TPoint(40, 0)}, 1.5, {TPoint(0, 0), TPoint(40, 0)}},
      {{TPoint(0, 0), TPoint(10, 0), TPoint(20, 3), TPoint(30, 7), TPoint(40, 12)},
       2,
       {TPoint(0, 0), TPoint(20, 3), TPoint(40, 12)}},
      {{TPoint(0, 0), TPoint(5, 0), TPoint(10, 0), TPoint(10, 1)}, 0, {TPoint(0, 0), TPoint(10, 0), TPoint(10, 1)}},
  };
  testing::GeosOracle geos;
  // The counters are shared by all lines, so earlier calls would otherwise be part of the sums
  // checked below.
  CPoly::ClearGeneralizationCounters();
  uint32_t before = 0, after = 0;
  for (const auto& c : cases) {
    auto* line = new CPolyline;
    line->GetPoints()->SetPoints(c.line.data(), static_cast<uint32_t>(c.line.size()));
    CPtr<CGeoType> result;
    ASSERT_TRUE(line->Generalize(c.tolerance, result));
    auto* copy = static_cast<CPoly*>(result.Get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(Of(copy), c.expected);
    EXPECT_EQ(Of(line), c.line);  // the value itself never changes
    const GEOSGeometry* simplified = geos.Line(Of(copy));
    // Measures each original vertex against the simplified line; the small extra term only absorbs
    // floating-point error.
    for (const TPoint& p : c.line) EXPECT_LE(geos.Distance(geos.Point(p.x, p.y), simplified), c.tolerance + 1e-9);
    before += static_cast<uint32_t>(c.line.size());
    after += static_cast<uint32_t>(c.expected.size());
  }
  // The counters add up over the three calls: 5 + 5 + 4 vertices before and 2 + 3 + 3 after.
  EXPECT_EQ(CPoly::GetPointsCountBeforeGeneralization(), before);
  EXPECT_EQ(CPoly::GetPointsCountAfterGeneralization(), after);

  CPtr<CGeoType> none;
  // A line of two points and a ring of three entries have nothing that could be dropped. The call
  // returns false and leaves the result pointer empty.
  EXPECT_FALSE(Make<CPolyline>({TPoint(0, 0), TPoint(5, 5)})->Generalize(1, none));
  EXPECT_FALSE(Make<CPolygon>({TPoint(0, 0), TPoint(5, 5), TPoint(0, 0)})->Generalize(1, none));
  EXPECT_FALSE(none.IsExist());
}

TEST_F(PolyTest, GeneralizeRetriesWhenTheCopyRunsBackOverItself) {
  // At 1.5 and at 1.0 the copy (0,0) (10,0) (4,0) folds back along itself; at 0.5 the
  // vertex (7,1) stays.
  auto* line = Make<CPolyline>({TPoint(0, 0), TPoint(10, 0), TPoint(7, 1), TPoint(4, 0)});
  CPtr<CGeoType> result;
  // The call still succeeds although the copy ends up with all four vertices. The vertex (7, 1)
  // lies 1 away from the segment (10, 0) to (4, 0), so only a tolerance below 1 keeps it.
  ASSERT_TRUE(line->Generalize(1.5, result));
  EXPECT_EQ(Of(static_cast<CPoly*>(result.Get())), (std::vector<TPoint>{TPoint(0, 0), TPoint(10, 0), TPoint(7, 1), TPoint(4, 0)}));
}

TEST_F(PolyTest, StoredFormAndCorruptForms) {
  auto* line = Make<CPolyline>({TPoint(1, -2), TPoint(-32768, 32767)});
  CStream stream;
  ASSERT_TRUE(line->ObjectToBuffer(&stream));
  // The layout is a 4-byte length of the vertex data in bytes, the vertices as 16-bit pairs with
  // the low byte first, then the box as minimum x and y and maximum x and y. Two vertices take 8
  // bytes, so the whole is 4 + 8 + 8 = 20, which is also the preferred size.
  const std::vector<uint8_t> golden = {8, 0, 0, 0, 1, 0, 0xFE, 0xFF, 0x00, 0x80, 0xFF, 0x7F,
                                       0x00, 0x80, 0xFE, 0xFF, 1, 0, 0xFF, 0x7F};
  const auto* bytes = static_cast<const uint8_t*>(stream.GetBuffer());
  ASSERT_EQ(std::vector<uint8_t>(bytes, bytes + stream.GetSize()), golden);
  EXPECT_EQ(line->GetPreferredSize(), 20u);

  auto* back = new CPolyline;
  stream.Seek(0);
  ASSERT_TRUE(back->ObjectFromBuffer(&stream));
  EXPECT_EQ(Of(back), Of(line));

  // Each form breaks a different rule. The huge length is 0xFFFFFFFC, a multiple of four, so it
  // gets past a test for whole points and has to be caught by comparing it with what the stream
  // holds.
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
  } corrupt[] = {
      {"length not a whole number of points", {6, 0, 0, 0, 1, 0, 2, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"length past the stream", {0x10, 0, 0, 0, 1, 0, 2, 0}},
      {"bounds cut short", {4, 0, 0, 0, 1, 0, 2, 0, 1, 0, 2, 0}},
      {"huge length", {0xFC, 0xFF, 0xFF, 0xFF, 1, 0, 2, 0}},
      {"nothing", {}},
  };
  for (const auto& c : corrupt) {
    CStream bad;
    bad.Write(c.bytes.data(), static_cast<uint32_t>(c.bytes.size()));
    bad.Seek(0);
    // Starts with two vertices, so the zero count below shows that a refused read empties the
    // object instead of leaving the old shape.
    auto* value = Make<CPolyline>({TPoint(9, 9), TPoint(8, 8)});
    EXPECT_FALSE(value->ObjectFromBuffer(&bad)) << c.what;
    EXPECT_EQ(value->GetPoints()->GetCount(), 0u) << c.what;
  }
}

TEST_F(PolyTest, VertexDeletesRefuseToDegenerate) {
  auto* line = Make<CPolyline>({TPoint(0, 0), TPoint(5, 5)});
  // Two vertices are the least a line can have, so the delete does nothing. The triangle below,
  // with three corners and its closing point, is at its own minimum.
  line->Delete(0);
  EXPECT_EQ(line->GetPoints()->GetCount(), 2u);
  auto* triangle = Make<CPolygon>({TPoint(0, 0), TPoint(0, 5), TPoint(5, 0), TPoint(0, 0)});
  // The qualified name calls the version in CPoly itself, whatever CPolygon declares.
  triangle->CPoly::Delete(1);
  EXPECT_EQ(triangle->GetPoints()->GetCount(), 4u);

  auto* three = Make<CPolyline>({TPoint(0, 0), TPoint(5, 5), TPoint(9, 9)});
  // Refused ranges return false and leave all three vertices in place.
  EXPECT_FALSE(three->Delete(0, 1));
  EXPECT_FALSE(three->Delete(2, 0));
  EXPECT_EQ(three->GetPoints()->GetCount(), 3u);
  // With -1 as the second argument only vertex 1 is removed.
  EXPECT_TRUE(three->Delete(1, -1));
  EXPECT_EQ(Of(three), (std::vector<TPoint>{TPoint(0, 0), TPoint(9, 9)}));

  auto* square = Make<CPolygon>({TPoint(0, 0), TPoint(0, 5), TPoint(5, 5), TPoint(5, 0), TPoint(0, 0)});
  square->CPoly::Delete(0);  // the new first vertex closes the ring
  EXPECT_EQ(Of(square), (std::vector<TPoint>{TPoint(0, 5), TPoint(5, 5), TPoint(5, 0), TPoint(0, 5)}));
}

TEST_F(PolyTest, SegmentsIdentificationAndInsertion) {
  auto* line = Make<CPolyline>({TPoint(0, 0), TPoint(10, 0), TPoint(10, 10), TPoint(20, 10)});
  int32_t index = -1;
  // The point lies 1 above the segment from (10, 10) to (20, 10) and is placed between its ends,
  // so it becomes vertex 3 and the old last vertex moves to 4.
  EXPECT_TRUE(line->Insert(15, 11, 2, index));
  EXPECT_EQ(index, 3);
  EXPECT_EQ(line->GetPoints()->GetPoints()[3], TPoint(15, 11));
  int32_t segment = -1, nx = 0, ny = 0;
  // The closest segment is number 1, from (10, 0) to (10, 10), with the foot at (10, 4).
  EXPECT_DOUBLE_EQ(line->Distance(12, 4, &segment, &nx, &ny), 2);
  EXPECT_EQ(segment, 1);
  EXPECT_EQ((TPoint(nx, ny)), TPoint(10, 4));
  double d = 0;
  // The distance of 2 is more than the allowed 1, so nothing is identified, yet the distance is
  // still reported.
  EXPECT_EQ(line->Identify(12, 4, 1, &d), nullptr);
  EXPECT_DOUBLE_EQ(d, 2);
  auto* square = Make<CPolygon>({TPoint(0, 0), TPoint(0, 50), TPoint(50, 50), TPoint(50, 0), TPoint(0, 0)});
  // Inside an area the distance counts as 0, though the nearest edge is 25 away, so even a
  // tolerance of 0 finds it.
  EXPECT_EQ(square->Identify(25, 25, 0, &d), square);
  EXPECT_EQ(d, 0);
}

TEST_F(PolyTest, SetPointsClosesAndTurnsAnArea) {
  CPoints ccw(false);
  for (const TPoint& p : {TPoint(0, 0), TPoint(10, 0), TPoint(10, 10), TPoint(0, 10)}) ccw.Append(p.x, p.y);
  auto* area = new CPolygon;
  area->SetPoints(&ccw);
  // The open ring given counter-clockwise comes back clockwise and closed, still starting at (0,
  // 0).
  EXPECT_EQ(Of(area), (std::vector<TPoint>{TPoint(0, 0), TPoint(0, 10), TPoint(10, 10), TPoint(10, 0), TPoint(0, 0)}));
  auto* line = new CPolyline;
  line->SetPoints(&ccw);
  // A line takes the same four points without a closing one.
  EXPECT_EQ(line->GetPoints()->GetCount(), 4u);
}

TEST_F(PolyTest, CheckModesMarkVerticesFrameOrRedraw) {
  testing::StubScaler scaler(1);
  m_Canvas.m_Scaler = &scaler;
  m_Canvas.m_Pretranslate = false;  // markers at the map coordinates, for reading
  TDrawParams params;
  params.m_CheckMode = cmVertices;
  Make<CPolyline>({TPoint(0, 0), TPoint(10, 0), TPoint(10, 10)})->CheckSelf(nullptr, &params);
  Make<CPolyline>({TPoint(0, 0), TPoint(10, 0), TPoint(0, 0)})->CheckSelf(nullptr, &params);  // closed: last not marked
  // The canvas records its drawing calls as text; only the marker calls, which start with PatBlt,
  // are kept for comparison.
  std::vector<std::string> blits;
  for (const std::string& call : m_Canvas.m_Calls)
    if (call.rfind("PatBlt", 0) == 0) blits.push_back(call);
  // Each marker reaches 3 units to either side of its vertex, so (10, 0) gives 7 -3 13 3. The open
  // line has three markers and the closed one two.
  EXPECT_EQ(blits, (std::vector<std::string>{"PatBlt -3 -3 3 3 2", "PatBlt 7 -3 13 3 2", "PatBlt 7 7 13 13 2",
                                             "PatBlt -3 -3 3 3 2", "PatBlt 7 -3 13 3 2"}));
  // Cleared between modes so that each expected list holds the calls of one mode only.
  m_Canvas.m_Calls.clear();
  params.m_CheckMode = cmFrame;
  Make<CPolygon>({TPoint(0, 0), TPoint(0, 5), TPoint(5, 5), TPoint(0, 0)})->CheckSelf(nullptr, &params);
  // Frame mode draws the box of the shape and not its outline: the triangle gives the rectangle 0
  // 0 5 5.
  EXPECT_EQ(m_Canvas.m_Calls, (std::vector<std::string>{"XorPen 1", "Rectangle 0 0 5 5"}));
  m_Canvas.m_Calls.clear();
  params.m_CheckMode = cmRedraw;
  params.m_CheckColor = 0x00FF00;
  Make<CPolygon>({TPoint(0, 0), TPoint(0, 50), TPoint(50, 50), TPoint(0, 0)})->CheckSelf(nullptr, &params);
  // The color 0x00FF00 appears in the pen call as decimal 65280.
  EXPECT_EQ(m_Canvas.m_Calls, (std::vector<std::string>{"Pen 1 4 65280", "Polygon"}));
  m_Canvas.m_Calls.clear();
  // A wrapping range on a ring marks n-2 down to the end, then from 0.
  Make<CPolygon>({TPoint(0, 0), TPoint(0, 5), TPoint(5, 5), TPoint(5, 0), TPoint(0, 0)})->HighlightVertexes(nullptr, 3, 0);
  blits.clear();
  for (const std::string& call : m_Canvas.m_Calls)
    if (call.rfind("PatBlt", 0) == 0) blits.push_back(call);
  // The ring has five entries, so the range starts at vertex 3, (5, 0), and goes on to (0, 0).
  // These markers reach 5 units to either side, not 3.
  EXPECT_EQ(blits, (std::vector<std::string>{"PatBlt 0 -5 10 5 2", "PatBlt -5 -5 5 5 2"}));
}

TEST_F(PolyTest, ProjectionIntoATargetGuardsOnlyTheTarget) {
  auto* stored = Make<CPolygon>({TPoint(0, 0), TPoint(0, 3), TPoint(3, 3), TPoint(3, 0), TPoint(0, 0)});
  auto* target = static_cast<CPolygon*>(stored->CreateInstance(false));
  MarkStored(stored);
  testing::RecordingTransaction& t = BeginRecording();
  testing::AffineProjection half(0.5, 0, 0);
  EXPECT_TRUE(stored->ConvertToProjection(&half, &half, target));
  EndRecording();
  // The source is only read during the conversion, so the transaction must hold no entry for it
  // although it is marked as stored.
  EXPECT_FALSE(t.Recorded(stored));
  // Halving 3 gives 1.5, which rounds to 2; the box read below must follow the new vertices.
  EXPECT_EQ(Of(target), (std::vector<TPoint>{TPoint(0, 0), TPoint(0, 2), TPoint(2, 2), TPoint(2, 0), TPoint(0, 0)}));
  TRect r;
  target->GetMbr(r);
  EXPECT_EQ(r, TRect(0, 0, 2, 2));
}

}  // namespace
}  // namespace gnx

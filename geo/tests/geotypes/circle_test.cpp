/*
 * Tests CCircle both as a value and as a disc: its stored bytes, clamped bounds, transforms,
 * projection, crossings with a segment, hit tests and painting. Fixed tables pin exact integer
 * results, while two randomised tests build the same shapes in GEOS and compare. The random tests
 * drop inputs close to tangency, where rounded coordinates and the many-sided ring that stands for
 * the disc may rightly disagree, and then require a minimum number of compared rounds so that the
 * skipping cannot empty the test. The pixel test reads single pixels of a memory canvas, with and
 * without a scaler.
 */
#include "gnxgeo/circle.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "geo_fixture.h"
#include "geos_oracle.h"
#include "gnx/stream.h"
#include "gnxgeo/polygon.h"
#include "gnxgeo/polyline.h"
#include "gnxgraphics/rect.h"
#include "gnxsys/exception.h"
#include "gnxsys/message_record.h"
#include "memory_canvas.h"

namespace gnx {
namespace {

using testing::GeoTest;
using K = CGeoType::TIntersect;

class CircleValueTest : public GeoTest {
 protected:
  // Gives the newest recorded message, or an empty string when there is none. A test has to clear
  // the messages before the call it examines, or an older text could satisfy the search.
  static std::u16string LastText() {
    auto messages = gnxsys::RecentMessages();
    return messages.empty() ? u"" : messages.back().text;
  }
  // The label goes into each check, so a failure inside a table loop names its row.
  static void Expect(CCircle& c, TCoord x, TCoord y, int32_t r, const char* what) {
    EXPECT_EQ(c.GetCenterX(), x) << what;
    EXPECT_EQ(c.GetCenterY(), y) << what;
    EXPECT_EQ(c.GetRadius(), r) << what;
  }
};

TEST_F(CircleValueTest, StoredFormIsEightBytesAndACutFormChangesNothing) {
  CStream stream;
  CCircle circle(-5, 7, 300);
  ASSERT_TRUE(circle.ObjectToBuffer(&stream));
  // Points into the stream's own buffer, so the stream must stay alive and unwritten while the
  // loop below cuts prefixes from it.
  const auto* bytes = static_cast<const uint8_t*>(stream.GetBuffer());
  // Must stop the test on a wrong size, because the next check reads eight bytes.
  ASSERT_EQ(stream.GetSize(), 8u);
  // Two 16-bit coordinates and a 32-bit radius, low byte first: -5 is 0xFFFB and gives FB FF, 7
  // gives 07 00, and 300 is 0x012C and gives 2C 01 00 00.
  EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 8), (std::vector<uint8_t>{0xFB, 0xFF, 0x07, 0x00, 0x2C, 0x01, 0x00, 0x00}));
  EXPECT_EQ(circle.GetPreferredSize(), 8u);
  stream.Seek(0);
  CCircle back;
  ASSERT_TRUE(back.ObjectFromBuffer(&stream));
  Expect(back, -5, 7, 300, "read back");
  // Each length from 0 to 7 has to fail and leave 1, 2, 3 in place. With 4 to 7 bytes the centre
  // could be read in full, so the reader may not store it before the radius has arrived too.
  for (uint32_t size = 0; size < 8; ++size) {
    CStream cut;
    cut.Write(bytes, size);
    cut.Seek(0);
    CCircle kept(1, 2, 3);
    EXPECT_FALSE(kept.ObjectFromBuffer(&cut)) << size;
    Expect(kept, 1, 2, 3, "cut");
  }
}

TEST_F(CircleValueTest, BoundsAreHeldAtTheCoordinateLimits) {
  TCoord a = 0, b = 0, c = 0, d = 0;
  // 32000 + 1000 is 33000, beyond a 16-bit coordinate, so the right side is held at 32767; the
  // other three sides fit and stay exact.
  CCircle::CalculateMbr(32000, 0, 1000, a, b, c, d);
  EXPECT_EQ(TRect(a, b, c, d), TRect(31000, -1000, 32767, 1000));
  // -32000 - 2147483647 passes the 32-bit range as well, so the sides have to be worked out
  // without wrapping before they are clamped.
  CCircle::CalculateMbr(0, -32000, 2147483647, a, b, c, d);
  EXPECT_EQ(TRect(a, b, c, d), TRect(-32768, -32768, 32767, 32767));
  CRect r;
  EXPECT_TRUE(CCircle(10, 20, 5).GetMbr(r));
  EXPECT_EQ(r.GetMinX(), 5);
  EXPECT_EQ(r.GetMaxY(), 25);
}

TEST_F(CircleValueTest, RadiusAndTransformsKeepACircle) {
  auto* circle = new CCircle(10, 0, 5);
  gnxsys::ClearRecentMessages();
  EXPECT_THROW(circle->SetRadius(0), gnxsys::CException);
  EXPECT_NE(LastText().find(u"Radius must be more than zero : <CCircle::SetRadius>"), std::u16string::npos);
  gnxsys::ClearRecentMessages();
  // Unequal factors would make an ellipse, so the call throws. The check after it shows that
  // neither this refusal nor the one for radius 0 changed the circle.
  EXPECT_THROW(circle->Scale(0, 0, 2, 3), gnxsys::CException);
  EXPECT_NE(LastText().find(u"Circle transforms to ellipse : <CCircle::Scale()>"), std::u16string::npos);
  Expect(*circle, 10, 0, 5, "refused");

  struct Case {
    const char* what;
    double k;
    TCoord x;
    int32_t r;
  };
  // A radius that would leave 1 .. 2^31 - 1 keeps the whole circle as it was.
  const Case scales[] = {{"double", 2, 20, 10}, {"third", 1.0 / 3, 3, 2}, {"to 0", 0.05, 10, 5},
                         {"zero", 0, 10, 5},     {"negative", -1, 10, 5}, {"too large", 1e9, 10, 5}};
  // These refusals are silent, unlike the unequal factors above. One third takes x 10 to 3.33 and
  // radius 5 to 1.67, stored as 3 and 2. A factor of 0.05 gives radius 0.25, which rounds to 0, so
  // the centre stays at 10 as well instead of moving alone.
  for (const Case& c : scales) {
    CCircle s(10, 0, 5);
    s.Scale(0, 0, c.k, c.k);
    Expect(s, c.x, 0, c.r, c.what);
  }
  // The angle is in degrees: a quarter turn about the origin takes (10, 0) to (0, 10).
  circle->Rotate(0, 0, 90);
  Expect(*circle, 0, 10, 5, "rotated");
  // The mirror line runs through (0, 0) and (1, 0), the x axis, so y changes sign.
  circle->Symmetric(0, 0, 1, 0);
  Expect(*circle, 0, -10, 5, "mirrored");
  circle->Move(3, 4);
  Expect(*circle, 3, -6, 5, "moved");

  // From here the circle counts as stored and edits are recorded. The four calls that leave it at
  // (3, -6) with radius 5 must not reach the transaction; the change to radius 6 must reach it
  // exactly once.
  MarkStored(circle);
  testing::RecordingTransaction& t = BeginRecording();
  circle->Move(0, 0);
  circle->Rotate(7, 7, 0);
  circle->SetCenter(3, -6);
  circle->SetRadius(5);
  EXPECT_EQ(t.m_Checks, 0);
  circle->SetRadius(6);
  EndRecording();
  EXPECT_EQ(t.m_Checks, 1);
}

TEST_F(CircleValueTest, ProjectionMeasuresTheRadiusAtTheCircle) {
  // Not linear through the origin: the radius doubles wherever the circle lies.
  testing::AffineProjection twice(2, 100, 50);
  auto* circle = new CCircle(10, 10, 5);
  EXPECT_TRUE(circle->ConvertToProjection(&twice, &twice, nullptr));
  // The centre maps to 2 * 10 + 100 and 2 * 10 + 50. Mapping the radius like a coordinate would
  // give 110 instead of 10, because the offset would be added to it.
  Expect(*circle, 120, 70, 10, "in place");
  auto* target = new CCircle;
  // With a target the result goes there and the source keeps its values; with null, as above, the
  // circle itself is changed. The source is now (120, 70), which gives 340 and 190.
  EXPECT_TRUE(circle->ConvertToProjection(&twice, &twice, target));
  Expect(*target, 340, 190, 20, "into the target");
  Expect(*circle, 120, 70, 10, "source unchanged");
  // A radius that rounds to nothing stays a circle of radius 1.
  testing::AffineProjection shrink(0.01, 0, 0);
  circle->ConvertToProjection(&shrink, &shrink, nullptr);
  // The centre rounds to the nearest unit: 1.2 and 0.7 both become 1.
  Expect(*circle, 1, 1, 1, "shrunk");
}

TEST_F(CircleValueTest, SegmentMeetsTheCircleLine) {
  CCircle circle(0, 0, 10);
  struct Case {
    const char* what;
    TCoord x1, y1, x2, y2;
    // In the rows below kind is 2 where the first point found enters the circle, 3 where the
    // segment starts inside and leaves, 6 at a tangency and -1 where there is no point.
    int32_t count, kind;
    // Points come in walking order from (x1, y1), so swapping the ends of a segment swaps a and b.
    // Empty entries are not compared.
    TPoint a, b;
  };
  const Case cases[] = {
      {"across", -20, 0, 20, 0, 2, 2, {-10, 0}, {10, 0}},
      {"across backwards", 20, 0, -20, 0, 2, 2, {10, 0}, {-10, 0}},
      {"leaving", 0, 0, 20, 0, 1, 3, {10, 0}, {}},
      {"entering", 20, 0, 0, 0, 1, 2, {10, 0}, {}},
      {"tangent", -20, 10, 20, 10, 1, 6, {0, 10}, {}},
      {"vertical across", 6, -20, 6, 20, 2, 2, {6, -8}, {6, 8}},
      {"vertical down", 6, 20, 6, -20, 2, 2, {6, 8}, {6, -8}},
      {"vertical leaving", 6, 0, 6, 20, 1, 3, {6, 8}, {}},
      {"vertical tangent", 10, -5, 10, 5, 1, 6, {10, 0}, {}},
      {"general", -10, -20, 20, 10, 2, 2, {0, -10}, {10, 0}},
      {"inside", -3, -3, 4, 5, 0, -1, {}, {}},
      {"outside", 20, 20, 30, 40, 0, -1, {}, {}},
      {"short of the circle", -5, 20, 5, 20, 0, -1, {}, {}},
  };
  // The circle line is tested, not the disc, so a segment wholly inside finds nothing. At x = 6
  // the crossings are at y = -8 and 8, since 36 + 64 = 100; the general row follows y = x - 10,
  // which meets the circle at x = 0 and x = 10.
  for (const Case& c : cases) {
    TCoord ax = 99, ay = 99, bx = 99, by = 99;
    int32_t kind = -1;
    EXPECT_EQ(circle.IntersectSegment(c.x1, c.y1, c.x2, c.y2, ax, ay, bx, by, &kind), c.count) << c.what;
    EXPECT_EQ(kind, c.kind) << c.what;
    if (c.count >= 1) { EXPECT_EQ(TPoint(ax, ay), c.a) << c.what; }
    if (c.count == 2) { EXPECT_EQ(TPoint(bx, by), c.b) << c.what; }
  }
}

TEST_F(CircleValueTest, SegmentPointsAgreeWithGeos) {
  testing::GeosOracle geos;
  std::mt19937 random(43);
  std::uniform_int_distribution<int> coord(-400, 400), radius(20, 300);
  int compared = 0;
  for (int round = 0; round < 400; ++round) {
    // Dividing by 4 keeps the centre within 100 of the origin while the ends range to 400, so that
    // many segments cross.
    CCircle circle(static_cast<TCoord>(coord(random) / 4), static_cast<TCoord>(coord(random) / 4), radius(random));
    const TPoint p(static_cast<TCoord>(coord(random)), static_cast<TCoord>(coord(random)));
    const TPoint q(static_cast<TCoord>(coord(random)), static_cast<TCoord>(coord(random)));
    // Equal ends would make the length zero, and both the line distance and the root below divide
    // by it.
    if (p == q) continue;
    // The boundary is taken because IntersectSegment finds points of the circle line; 64 steps a
    // quarter make a ring of 256 sides.
    const GEOSGeometry* ring = geos.Boundary(geos.Disc(circle.GetCenterX(), circle.GetCenterY(), circle.GetRadius(), 64));
    const GEOSGeometry* segment = geos.Line({p, q});
    // Away from tangency only: the line's distance from the centre not within 2 of r.
    const double distance = geos.Distance(geos.Point(circle.GetCenterX(), circle.GetCenterY()),
                                          geos.Line({p, q}));
    const double dx = q.x - p.x, dy = q.y - p.y;
    // The cross product of the direction with the offset from the centre, divided by the length,
    // is the distance of the endless line from the centre.
    const double lineDistance =
        std::fabs(dx * (p.y - circle.GetCenterY()) - dy * (p.x - circle.GetCenterX())) / std::hypot(dx, dy);
    // Both distances are needed: a segment may stop just short of the circle although its endless
    // line cuts well through it.
    if (std::fabs(lineDistance - circle.GetRadius()) < 2 || std::fabs(distance - circle.GetRadius()) < 2) continue;
    // Nor with a crossing within a unit of an end along the axis the segment is walked
    // by (x, or y for a vertical one): there the rounded abscissa decides.
    const bool vertical = p.x == q.x;
    bool nearEnd = false;
    for (const double sign : {-1.0, 1.0}) {
      // The crossing of the whole line with the circle, by the parameter along p -> q.
      const double fx = p.x - circle.GetCenterX(), fy = p.y - circle.GetCenterY();
      // Coefficients of |f + t * d|^2 = r^2, where f runs from the centre to p and d from p to q.
      const double a = dx * dx + dy * dy, b = 2 * (fx * dx + fy * dy), c = fx * fx + fy * fy - 1.0 * circle.GetRadius() * circle.GetRadius();
      // For a line that misses the circle the discriminant is negative; holding it at 0 avoids a
      // NaN and yields the parameter of the nearest approach.
      const double t = (-b + sign * std::sqrt(std::max(0.0, b * b - 4 * a * c))) / (2 * a);
      const double along = vertical ? t * dy : t * dx, span = vertical ? dy : dx;
      // along is measured from p, so a value near 0 lies by p and one near span lies by q.
      if (std::fabs(along) < 1 || std::fabs(along - span) < 1) nearEnd = true;
    }
    if (nearEnd) continue;
    std::vector<std::pair<double, double>> expected = geos.CommonPoints(ring, segment);
    // In walking order from p.
    std::sort(expected.begin(), expected.end(), [&](auto& u, auto& v) {
      // Both crossings lie on the ray from p, so their distance from p orders them as the walk
      // does.
      return std::hypot(u.first - p.x, u.second - p.y) < std::hypot(v.first - p.x, v.second - p.y);
    });
    TCoord ax = 0, ay = 0, bx = 0, by = 0;
    const int32_t n = circle.IntersectSegment(p.x, p.y, q.x, q.y, ax, ay, bx, by, nullptr);
    // Must stop the test on a mismatch, since the loop below indexes expected by n.
    ASSERT_EQ(n, static_cast<int32_t>(expected.size())) << geos.Wkt(segment) << " r " << circle.GetRadius();
    const TPoint got[2] = {{ax, ay}, {bx, by}};
    for (int32_t i = 0; i < n; ++i) {
      // Within a unit of the exact point (the oracle's ring lies inside the circle by
      // at most r (1 - cos(pi / 256)).
      EXPECT_NEAR(got[i].x, expected[i].first, 1.5) << geos.Wkt(segment);
      EXPECT_NEAR(got[i].y, expected[i].second, 1.5) << geos.Wkt(segment);
    }
    ++compared;
  }
  // Guards against filters that skip so much that the test passes without comparing anything.
  EXPECT_GT(compared, 150);
}

TEST_F(CircleValueTest, DiscAgainstCirclesAndPoints) {
  CCircle circle(0, 0, 10);
  struct Case {
    const char* what;
    TCoord x, y;
    int32_t r;
    bool meets;
    // Stated from the side of the circle at the origin: itInside means that it lies in the other,
    // itContain that it holds the other.
    K kind;
  };
  const Case cases[] = {
      {"concentric equal", 0, 0, 10, true, CGeoType::itInside},
      {"concentric smaller", 0, 0, 4, true, CGeoType::itContain},
      {"outer touch", 15, 0, 5, true, CGeoType::itCross},
      {"inner touch, inside the other", 5, 0, 15, true, CGeoType::itInside},
      {"inner touch, holding the other", 5, 0, 5, true, CGeoType::itContain},
      {"apart", 30, 0, 5, false, CGeoType::itApart},
      {"crossing", 12, 0, 5, true, CGeoType::itCross},
  };
  // Touching counts as meeting. Centres 15 apart with radii 10 and 5 touch from outside and give
  // itCross; centres 5 apart with radius 5 touch from within, 5 + 5 = 10, and count as contained.
  for (const Case& c : cases) {
    CCircle other(c.x, c.y, c.r);
    K kind = CGeoType::itNone;
    EXPECT_EQ(circle.DoIsIntersect(&other, &kind), c.meets) << c.what;
    EXPECT_EQ(kind, c.kind) << c.what;
  }
  K kind = CGeoType::itApart;
  // (6, 8) lies at distance 10, on the line, and is hit without the interior. (3, 4) lies at
  // distance 5 and is hit when the last argument is true; (8, 7) misses, as 64 + 49 exceeds 100.
  EXPECT_TRUE(circle.DoIsIntersect(6, 8, &kind, false));
  EXPECT_EQ(kind, CGeoType::itCross);
  EXPECT_FALSE(circle.DoIsIntersect(3, 4, &kind, false));
  EXPECT_EQ(kind, CGeoType::itNone);
  EXPECT_TRUE(circle.DoIsIntersect(3, 4, &kind, true));
  EXPECT_FALSE(circle.DoIsIntersect(8, 7, &kind, true));
}

TEST_F(CircleValueTest, DiscAgainstLinesAndPolygonsAgreesWithGeos) {
  testing::GeosOracle geos;
  std::mt19937 random(57);
  std::uniform_int_distribution<int> coord(-200, 200), count(2, 6), radius(10, 120);
  int lines = 0, polygons = 0;
  for (int round = 0; round < 400; ++round) {
    CCircle circle(static_cast<TCoord>(coord(random) / 2), static_cast<TCoord>(coord(random) / 2), radius(random));
    const GEOSGeometry* disc = geos.Disc(circle.GetCenterX(), circle.GetCenterY(), circle.GetRadius(), 90);
    const GEOSGeometry* centre = geos.Point(circle.GetCenterX(), circle.GetCenterY());
    std::vector<TPoint> points(static_cast<size_t>(count(random)));
    for (TPoint& p : points) p = TPoint(static_cast<TCoord>(coord(random)), static_cast<TCoord>(coord(random)));
    // Even rounds test an open line, odd rounds a closed polygon.
    if (round % 2 == 0) {
      auto* line = new CPolyline;
      line->GetPoints()->SetPoints(points.data(), static_cast<uint32_t>(points.size()));
      const GEOSGeometry* g = geos.Line(points);
      // Well away from tangency: the line's nearest approach not near the circle line.
      if (std::fabs(geos.Distance(centre, g) - circle.GetRadius()) < 3) continue;
      K kind = CGeoType::itNone;
      const bool meets = circle.DoIsIntersect(line, &kind);
      EXPECT_EQ(meets, geos.Intersects(disc, g)) << geos.Wkt(g) << " r " << circle.GetRadius();
      if (meets && kind == CGeoType::itContain) { EXPECT_TRUE(geos.Contains(disc, g)) << geos.Wkt(g); }
      if (!meets) { EXPECT_TRUE(kind == CGeoType::itNone || kind == CGeoType::itApart) << kind; }
      ++lines;
    } else {
      if (points.size() < 3) continue;
      // Closes the ring by repeating its first point, which both GEOS and the polygon are given.
      points.push_back(points.front());
      const GEOSGeometry* g = geos.Polygon(points);
      if (!geos.IsValid(g)) continue;
      const GEOSGeometry* boundary = geos.Boundary(g);
      // Measured to the boundary, since the distance to the polygon itself is 0 whenever it holds
      // the centre.
      if (std::fabs(geos.Distance(centre, boundary) - circle.GetRadius()) < 3) continue;
      auto* polygon = new CPolygon;
      polygon->GetPoints()->SetPoints(points.data(), static_cast<uint32_t>(points.size()));
      K kind = CGeoType::itNone;
      const bool meets = circle.DoIsIntersect(polygon, &kind);
      EXPECT_EQ(meets, geos.Intersects(disc, g)) << geos.Wkt(g) << " r " << circle.GetRadius();
      if (meets && kind == CGeoType::itInside) { EXPECT_TRUE(geos.Contains(g, disc)) << geos.Wkt(g); }
      if (meets && kind == CGeoType::itContain && !geos.Contains(g, centre)) {
        EXPECT_TRUE(geos.Contains(disc, g)) << geos.Wkt(g);
      }
      ++polygons;
    }
  }
  // Each kind gets 200 of the 400 rounds at most. Polygons lose more of theirs, to draws of two
  // points and to rings that cross themselves, hence the lower limit.
  EXPECT_GT(lines, 100);
  EXPECT_GT(polygons, 30);
}

class CirclePixelTest : public testing::MemoryCanvasTest {};

TEST_F(CirclePixelTest, DrawnWithoutAScalerAndOnlyWhenShown) {
  auto* circle = new CCircle(32, 32, 10);
  EXPECT_TRUE(circle->DoPaint(m_Canvas, nullptr));
  // (32, 22) is the topmost point of the outline, 10 from the centre, while (32, 15) is 17 away
  // and stays background.
  EXPECT_EQ(At(32, 22), 0x000000u);
  EXPECT_EQ(At(32, 32), 0xFFFFFFu);  // the canvas's brush is white
  EXPECT_EQ(At(32, 15), 0xFFFFFFu);

  // Through the scaler: map (320, 320) radius 100 is the same circle; far off the
  // visible box nothing is drawn.
  FitScaler();
  // Wipes the first circle, whose outline would otherwise satisfy the same pixel check.
  Clear(0xFFFFFF);
  auto* shown = new CCircle(320, 320, 100);
  shown->DoPaint(m_Canvas, nullptr);
  EXPECT_EQ(At(32, 22), 0x000000u);
  Clear(0xFFFFFF);
  // Keeps the whole canvas, so a stray pixel anywhere shows up in the comparison.
  const std::vector<uint32_t> before = Pixels();
  auto* away = new CCircle(5000, 5000, 100);
  away->DoPaint(m_Canvas, nullptr);
  EXPECT_EQ(Pixels(), before);
}

}  // namespace
}  // namespace gnx

/*
 * Checks CPolygon against worked tables and against GEOS: area, direction, vertex edits, point
 * location, self-intersection, relations between rings and painting. A ring is a closed point list
 * with its first point repeated last; the fixture's helpers turn such a list into a polygon and
 * back, so tests can compare points directly. The random tests draw from fixed seeds, and several
 * skip rings the comparison cannot judge and count the rest, so that a run with too few
 * comparisons fails. TInsideTest and TIntersectTest are prepared once from a polygon and held to
 * the answers of the plain methods.
 */
#include "gnxgeo/polygon.h"

#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "geo_fixture.h"
#include "geos_oracle.h"
#include "gnx/client_event.h"
#include "gnxgeo/complex_area.h"
#include "gnxgeo/geo_object.h"
#include "gnxgeo/geo_point.h"
#include "overlay_fixtures.h"

namespace gnx {
namespace {

using testing::GeoTest;

class PolygonTest : public GeoTest {
 protected:
  // Takes the points as they stand and does not close the ring, so callers repeat the first point
  // themselves. Many callers pass a temporary list and use the polygon after it is gone, so the
  // polygon must hold its own points.
  static CPolygon* Ring(const std::vector<TPoint>& points) {
    auto* polygon = new CPolygon;
    polygon->GetPoints()->SetPoints(points.data(), static_cast<uint32_t>(points.size()));
    return polygon;
  }
  static CPolygon* Rect(int x1, int y1, int x2, int y2) {
    auto* polygon = new CPolygon;
    polygon->FromRect(x1, y1, x2, y2);
    return polygon;
  }
  // The copy includes the closing point, so a square gives five points and expected lists must
  // repeat their first point.
  static std::vector<TPoint> Of(CPolygon* p) {
    return std::vector<TPoint>(p->GetPoints()->GetPoints(), p->GetPoints()->GetPoints() + p->GetPoints()->GetCount());
  }
  static std::string Text(const std::vector<TPoint>& ring) {
    std::ostringstream out;
    for (const TPoint& p : ring) out << "(" << p.x << "," << p.y << ")";
    return out.str();
  }

  // A random simple ring about the origin: vertices by increasing angle, some pulled
  // onto the previous vertex's x (vertical edges), some repeated, some edge midpoints
  // added (collinear runs). Closed; may still be invalid after rounding.
  static std::vector<TPoint> RandomRing(std::mt19937& random, int radius) {
    // chance gives 0 to 9, so each of the three variations below has one chance in ten where it is
    // drawn. Adding, removing or reordering draws changes every later ring of the same seed.
    std::uniform_int_distribution<int> count(3, 9), chance(0, 9);
    std::uniform_real_distribution<double> turn(0.0, 2 * 3.141592653589793), length(0.3, 1.0);
    std::vector<double> angles(count(random));
    for (double& a : angles) a = turn(random);
    // Taking the vertices in order of angle keeps edges from crossing as long as no gap between
    // neighbouring angles exceeds half a turn. With a larger gap the closing edge can cut through
    // the chain, which is another way for a ring to be invalid.
    std::sort(angles.begin(), angles.end());
    std::vector<TPoint> ring;
    for (double a : angles) {
      const double r = radius * length(random);
      TPoint p(ToCoord(r * std::cos(a)), ToCoord(r * std::sin(a)));
      // The first vertex has no predecessor, and the short circuit then skips the draw as well.
      if (!ring.empty() && chance(random) == 0) p.x = ring.back().x;
      if (!ring.empty() && chance(random) == 1) {
        const TPoint& q = ring.back();
        // Both sums must be even for the midpoint to fall exactly on the edge: (0,0) and (4,6)
        // give (2,3), while (0,0) and (3,6) would round to a point off the line and make a bend
        // instead of a collinear run.
        if ((p.x + q.x) % 2 == 0 && (p.y + q.y) % 2 == 0) ring.emplace_back((p.x + q.x) / 2, (p.y + q.y) / 2);
      }
      ring.push_back(p);
      if (chance(random) == 2) ring.push_back(p);
    }
    ring.push_back(ring.front());
    return ring;
  }
};

TEST_F(PolygonTest, MeasuresOfARectangleAndItsReverse) {
  CPolygon* square = Rect(0, 0, 10, 10);
  EXPECT_EQ(square->GetPoints()->GetCount(), 5u);
  // The typed null selects the projection argument without giving a projection, so the area comes
  // in squared coordinate units: 10 x 10 = 100. The sign follows the order of the points, hence
  // -100 after the reversal.
  EXPECT_DOUBLE_EQ(square->GetArea(static_cast<CAnyProjection*>(nullptr)), 100);
  EXPECT_EQ(square->GetDirection(0, -1), cdPositive);
  EXPECT_DOUBLE_EQ(square->GetPerim(), 40);
  square->ReversePoints();
  EXPECT_DOUBLE_EQ(square->GetArea(static_cast<CAnyProjection*>(nullptr)), -100);
  EXPECT_EQ(square->GetDirection(0, -1), cdNegative);
  // This call changes the polygon as well as testing it: the direction is cdNegative just before
  // and cdPositive just after, so the order of these checks matters.
  EXPECT_TRUE(square->TopologyTest(4));
  EXPECT_EQ(square->GetDirection(0, -1), cdPositive);

  // Records the code of the last exception event. m_Code starts at 0, so if no event arrives the
  // comparison with 1202 fails.
  class CodeWatch : public CClientEvent {
   public:
    bool OnException(uint32_t code, const char16_t*) override {
      m_Code = code;
      return true;
    }
    uint32_t m_Code = 0;
  } watch;
  m_Client.AttachEvent(&watch);
  // All the points lie on one line, so the ring encloses nothing: it has no direction, and the
  // topology test fails and raises the event.
  CPolygon* flat = Ring({TPoint(0, 0), TPoint(5, 5), TPoint(10, 10), TPoint(0, 0)});
  EXPECT_EQ(flat->GetDirection(0, -1), cdNone);
  EXPECT_FALSE(flat->TopologyTest(4));
  // watch lives on the stack, so it must be detached before the test ends. The checks since the
  // attach are EXPECT, which do not return, so a failure there still reaches this line.
  m_Client.DetachEvent(&watch);
  EXPECT_EQ(watch.m_Code, 1202u);

  auto* empty = new CPolygon;
  // A polygon without points answers cdPositive, unlike the flat ring's cdNone, so the direction
  // alone does not tell an empty polygon from a proper one.
  EXPECT_EQ(empty->GetDirection(0, -1), cdPositive);
  EXPECT_EQ(empty->GetArea(static_cast<CAnyProjection*>(nullptr)), 0);

  // Answers from the point count alone. The unit square has 5 points with the closing one, so 5000
  // shows that the whole closed ring reached the projection and that its answer came back
  // unscaled; the plane area would be 1.
  class Metres : public CAnyProjection {
   public:
    double GetAreaInMetres(const TPoint*, uint32_t count) const override { return count * 1000.0; }
  } metres;
  EXPECT_DOUBLE_EQ(Rect(0, 0, 1, 1)->GetArea(&metres), 5000);
}

TEST_F(PolygonTest, AreaAndDirectionAgreeWithGeos) {
  testing::GeosOracle geos;
  // The seed fixes the engine's sequence, but the standard leaves the distributions' algorithms to
  // the library, so the rings may differ between platforms. That is why the test ends on a minimum
  // count and not an exact one.
  std::mt19937 random(42);
  int checked = 0;
  for (int i = 0; i < 300; ++i) {
    std::vector<TPoint> ring = RandomRing(random, 2000);
    const GEOSGeometry* g = geos.Polygon(ring);
    if (!geos.IsValid(g)) continue;
    // Every second index is reversed, after GEOS has taken its copy of the order, so that both
    // signs of area come up.
    if (i % 2) std::reverse(ring.begin(), ring.end());
    CPolygon* polygon = Ring(ring);
    const double area = polygon->GetArea(static_cast<CAnyProjection*>(nullptr));
    // GEOS gives an area without sign, so only the magnitude is compared here. The sign is then
    // checked against the direction; zero cannot occur, because invalid rings were skipped.
    ASSERT_DOUBLE_EQ(std::fabs(area), geos.Area(g)) << geos.Wkt(g);
    ASSERT_EQ(polygon->GetDirection(0, -1), area > 0 ? cdPositive : cdNegative) << geos.Wkt(g);
    ++checked;
  }
  EXPECT_GT(checked, 150);
}

TEST_F(PolygonTest, VertexEditsKeepTheRingClosed) {
  const std::vector<TPoint> square = {TPoint(0, 0), TPoint(0, 10), TPoint(10, 10), TPoint(10, 0), TPoint(0, 0)};
  // Moves vertices from to to by (1, 1); a to of -1 moves from alone. Points 0 and 4 are the same
  // corner, so moving either moves both, and by one step only: the whole ring takes (0,0) to
  // (1,1), not (2,2). When from is greater than to the range wraps: 3 to 1 moves points 3, 0 and 1
  // and leaves 2 at (10,10).
  const struct {
    const char* what;
    uint32_t from;
    int32_t to;
    std::vector<TPoint> expected;
  } moves[] = {
      {"first", 0, 0, {TPoint(1, 1), TPoint(0, 10), TPoint(10, 10), TPoint(10, 0), TPoint(1, 1)}},
      {"closing alone", 4, -1, {TPoint(1, 1), TPoint(0, 10), TPoint(10, 10), TPoint(10, 0), TPoint(1, 1)}},
      {"whole ring", 0, 4, {TPoint(1, 1), TPoint(1, 11), TPoint(11, 11), TPoint(11, 1), TPoint(1, 1)}},
      {"to the closing point", 2, 4, {TPoint(1, 1), TPoint(0, 10), TPoint(11, 11), TPoint(11, 1), TPoint(1, 1)}},
      {"wrapping", 3, 1, {TPoint(1, 1), TPoint(1, 11), TPoint(10, 10), TPoint(11, 1), TPoint(1, 1)}},
  };
  for (const auto& m : moves) {
    CPolygon* p = Ring(square);
    EXPECT_TRUE(p->MoveVertex(1, 1, m.from, m.to)) << m.what;
    EXPECT_EQ(Of(p), m.expected) << m.what;
  }
  // The last index of the square is 4, so 5 is out of range and is refused.
  EXPECT_FALSE(Ring(square)->MoveVertex(1, 1, 5, -1));

  // A triangle is the smallest ring, so each of the 20 ranges tried below, wrapped and single ones
  // included, must be refused and leave its 4 points in place.
  CPolygon* triangle = Ring({TPoint(0, 0), TPoint(0, 5), TPoint(5, 0), TPoint(0, 0)});
  for (int from = 0; from < 4; ++from)
    for (int to = -1; to < 4; ++to) EXPECT_FALSE(triangle->Delete(from, to)) << from << " " << to;
  EXPECT_EQ(triangle->GetPoints()->GetCount(), 4u);

  CPolygon* hexagon = Ring({TPoint(0, 0), TPoint(0, 5), TPoint(3, 8), TPoint(6, 5), TPoint(6, 0), TPoint(3, -3),
                            TPoint(0, 0)});
  // The old start (0,0) goes, so the ring has to be closed again on its new first vertex (0,5).
  EXPECT_TRUE(hexagon->Delete(5, 0));  // wraps: vertex 5 and vertex 0
  EXPECT_EQ(Of(hexagon), (std::vector<TPoint>{TPoint(0, 5), TPoint(3, 8), TPoint(6, 5), TPoint(6, 0), TPoint(0, 5)}));

  CPoints chain(false);
  // The range wraps through the closing point, and the shared corner (0,0) must come out once, not
  // as both point 4 and point 0.
  EXPECT_TRUE(Ring(square)->ExtractVertex(chain, 3, 1, false));
  EXPECT_EQ(std::vector<TPoint>(chain.GetPoints(), chain.GetPoints() + chain.GetCount()),
            (std::vector<TPoint>{TPoint(10, 0), TPoint(0, 0), TPoint(0, 10)}));
  // The range 3 to 1 runs through the closing point, so it holds 0 but not 2.
  EXPECT_TRUE(Ring(square)->IsPointInRange(0, 3, 1));
  EXPECT_FALSE(Ring(square)->IsPointInRange(2, 3, 1));
}

TEST_F(PolygonTest, PointInPolygonBoundaryCases) {
  // A ring with horizontal and vertical edges and a notch whose vertex (5, 5) touches
  // the vertical line x = 5 from one side.
  CPolygon* notch = Ring({TPoint(0, 0), TPoint(0, 10), TPoint(10, 10), TPoint(10, 0), TPoint(5, 5), TPoint(0, 0)});
  // The area is the square without the triangle below the notch, so at x = 5 the point (5,7) is
  // inside and (5,3) is outside. Points on the ring count as inside, with the boundary flag set.
  const struct {
    TCoord x, y;
    bool inside, boundary;
  } cases[] = {
      {0, 0, true, true},    {10, 10, true, true}, {5, 10, true, true},   {0, 4, true, true},
      {5, 5, true, true},    {5, 7, true, false},  {5, 3, false, false},  {2, 1, false, false},
      {2, 3, true, false},   {8, 3, true, false},  {8, 1, false, false},  {5, 0, false, false},
      {11, 5, false, false},
  };
  for (const auto& c : cases) {
    // Starts as the opposite of the expected value, so the check fails if IsInside leaves the flag
    // unwritten.
    bool boundary = !c.boundary;
    EXPECT_EQ(notch->IsInside(c.x, c.y, &boundary), c.inside) << c.x << "," << c.y;
    EXPECT_EQ(boundary, c.boundary) << c.x << "," << c.y;
  }
  // A ray through a vertex where the ring only touches the ray's line does not count;
  // above the ring but inside its box is outside.
  CPolygon* diamond = Ring({TPoint(5, 0), TPoint(0, 5), TPoint(5, 10), TPoint(10, 5), TPoint(5, 0)});
  bool flag = true;
  // x = 0 meets the ring only at the vertex (0,5), above this point. Counting that touch as one
  // crossing would wrongly put the point inside.
  EXPECT_FALSE(diamond->IsInside(0, 2, &flag));
  EXPECT_FALSE(flag);
  // The flag is optional: null is passed where only the answer is wanted. At x = 1 the upper edge
  // is at y = 6, so 8 lies above the ring.
  EXPECT_FALSE(diamond->IsInside(1, 8, nullptr));
  EXPECT_TRUE(diamond->IsInside(1, 5, &flag));
  EXPECT_FALSE(flag);
  // Straight above point 0 at the top of the coordinates.
  CPolygon* tall = Ring({TPoint(0, 0), TPoint(-10, 32767), TPoint(-8, 32767), TPoint(10, 30000), TPoint(0, 0)});
  // At x = 0 the edge from (-8,32767) to (10,30000) has come down to about 31537, so this point is
  // inside the box but above the ring.
  EXPECT_FALSE(tall->IsInside(0, 32767, nullptr));
  CPolygon* edge = Ring({TPoint(0, 0), TPoint(0, 32767), TPoint(5, 32767), TPoint(0, 0)});
  bool boundary = false;
  EXPECT_TRUE(edge->IsInside(0, 32767, &boundary));
  EXPECT_TRUE(boundary);
}

TEST_F(PolygonTest, PointInPolygonAgreesWithGeosEverywhere) {
  testing::GeosOracle geos;
  std::mt19937 random(7);
  int rings = 0;
  for (int i = 0; i < 80; ++i) {
    // The small radius keeps each box small enough to test every grid point, and makes points that
    // fall exactly on an edge or vertex common.
    const std::vector<TPoint> ring = RandomRing(random, 8);
    const GEOSGeometry* g = geos.Polygon(ring);
    if (!geos.IsValid(g)) continue;
    ++rings;
    CPolygon* polygon = Ring(ring);
    TRect box;
    polygon->GetMbr(box);
    // One unit is added on each side so that points just outside the box are tried too. The
    // counters are int, so the margin does not depend on the range of TCoord.
    for (int x = box.MinX - 1; x <= box.MaxX + 1; ++x) {
      for (int y = box.MinY - 1; y <= box.MaxY + 1; ++y) {
        bool boundary = false;
        const bool inside = polygon->IsInside(static_cast<TCoord>(x), static_cast<TCoord>(y), &boundary);
        // Joins the two results into the single letter that Locate is compared with. The flag is
        // read only when the point is inside, since boundary points count as inside.
        const char ours = !inside ? 'o' : boundary ? 'b' : 'i';
        ASSERT_EQ(ours, geos.Locate(geos.Point(x, y), g)) << geos.Wkt(g) << " at " << x << "," << y;
      }
    }
  }
  EXPECT_GT(rings, 40);
}

// The point test made once for many points must answer as IsInside on every ring (its
// side-test form at every point off the ring):
// the boundary cases, small random rings (vertical edges, repeated points, collinear
// runs) at every grid point of their box, and a comb of 300 teeth under one long edge
// (an edge kept apart from the columns) at its vertices, their neighbours and random
// points.
TEST_F(PolygonTest, ThePointTestForManyPointsAnswersAsIsInside) {
  // A failed ASSERT returns from this lambda only, not from the test, so the rings after it are
  // still compared.
  auto compare = [](CPolygon* polygon, const std::vector<TPoint>& points) {
    const CPolygon::TInsideTest test(polygon);
    for (const TPoint& p : points) {
      bool onRing = false;
      const bool inside = polygon->IsInside(p.x, p.y, &onRing);
      ASSERT_EQ(test.IsInside(p.x, p.y), inside) << p.x << "," << p.y;
      // On the ring itself Encloses is not compared, so nothing here promises what it answers
      // there.
      if (!onRing) { ASSERT_EQ(test.Encloses(p.x, p.y), inside) << "side tests at " << p.x << "," << p.y; }
    }
  };
  auto boxPoints = [](CPolygon* polygon) {
    TRect box;
    polygon->GetMbr(box);
    std::vector<TPoint> points;
    for (int x = box.MinX - 1; x <= box.MaxX + 1; ++x)
      for (int y = box.MinY - 1; y <= box.MaxY + 1; ++y) points.emplace_back(ToCoord(x), ToCoord(y));
    return points;
  };
  const std::vector<std::vector<TPoint>> fixed = {
      {TPoint(0, 0), TPoint(0, 10), TPoint(10, 10), TPoint(10, 0), TPoint(5, 5), TPoint(0, 0)},
      {TPoint(5, 0), TPoint(0, 5), TPoint(5, 10), TPoint(10, 5), TPoint(5, 0)},
  };
  for (const auto& ring : fixed) {
    CPolygon* polygon = Ring(ring);
    compare(polygon, boxPoints(polygon));
  }
  CPolygon* tall = Ring({TPoint(0, 0), TPoint(-10, 32767), TPoint(-8, 32767), TPoint(10, 30000), TPoint(0, 0)});
  // (-9,32767) lies on the top edge, (0,30000) is inside below the sloping edge, and the others
  // are outside, with the last at the far bottom of the range.
  compare(tall, {TPoint(0, 32767), TPoint(0, 30000), TPoint(-9, 32767), TPoint(5, 100), TPoint(0, -32768)});
  std::mt19937 random(11);
  for (int i = 0; i < 60; ++i) {
    // No validity filter is used here: both answers come from the same library, so they must agree
    // on rings that cross themselves as well.
    CPolygon* polygon = Ring(RandomRing(random, 12));
    compare(polygon, boxPoints(polygon));
  }
  std::vector<TPoint> comb;
  // The valleys are at (4k, 0) and the tips at (4k + 2, 50 to 56). The area lies between this
  // zigzag and the long edge at y = 100, which spans the full width from 1200 back to 0.
  for (int k = 0; k < 300; ++k) {
    comb.emplace_back(ToCoord(4 * k), ToCoord(0));
    comb.emplace_back(ToCoord(4 * k + 2), ToCoord(50 + k % 7));
  }
  comb.insert(comb.end(), {TPoint(1200, 0), TPoint(1200, 100), TPoint(0, 100), TPoint(0, 0)});
  CPolygon* polygon = Ring(comb);
  std::vector<TPoint> points;
  // The nine points around each vertex, itself included, catch errors of one unit where two edges
  // meet.
  for (const TPoint& v : comb)
    for (int dx = -1; dx <= 1; ++dx)
      for (int dy = -1; dy <= 1; ++dy) points.emplace_back(ToCoord(v.x + dx), ToCoord(v.y + dy));
  std::uniform_int_distribution<int> x(-2, 1202), y(-2, 102);
  // C++ does not fix which of the two arguments is drawn first, so the sample can differ between
  // compilers.
  for (int k = 0; k < 20000; ++k) points.emplace_back(ToCoord(x(random)), ToCoord(y(random)));
  compare(polygon, points);
}

// A set operation's result written out point by point: contours in their order.
std::string Written(CGeoType* g) {
  // A set operation may leave nothing and give null, so null needs a text of its own.
  if (!g) return "none";
  std::ostringstream out;
  // Square brackets enclose a contour and braces a member of the area group, and the recursion
  // nests them. Two results match only if their contours start at the same vertex and run the same
  // way; a rotated ring of the same shape gives a different text.
  const int32_t t = g->GetType();
  if (t == CGeoType::kArea) {
    CPoints* points = static_cast<CPolygon*>(g)->GetPoints();
    for (uint32_t i = 0; i < points->GetCount(); ++i)
      out << points->GetPoints()[i].x << ',' << points->GetPoints()[i].y << ' ';
  } else if (t == CGeoType::kComplexArea) {
    CAnyArray* contours = static_cast<CComplexArea*>(g)->GetPolygons();
    for (uint32_t i = 0; i < contours->GetCount(); ++i)
      out << '[' << Written(static_cast<CGeoType*>(contours->DoGetInstance(i))) << ']';
  } else if (t & CGeoType::kComposite) {
    // May give null when there is no such group, which the loop condition covers. Only the area
    // group is written, so pieces in other groups do not show in the text.
    CAnyArray* group = static_cast<CGeoObject*>(g)->FindGroup(CGeoObject::kAreaGroup, false);
    for (uint32_t i = 0; group && i < group->GetCount(); ++i)
      out << '{' << Written(static_cast<CGeoType*>(group->DoGetInstance(i))) << '}';
  } else {
    // Names the type without its points, so two results of the same other kind compare equal
    // whatever their contents.
    out << "type " << t;
  }
  return out.str();
}

// The test of many polygons against one ring must answer as IsIntersect, kind and all,
// and its subtraction and intersection, which search the ring's segments through its
// grid, must give the plain operations' results point for point: the touching, shared
// and nested pairs both ways round, and small random rings (also with repeated points
// and vertical edges) about random places in and around random rings of up to 300
// vertices, whose segments the grid sorts into cells.
TEST_F(PolygonTest, ManyPolygonsAgainstOneRingAnswerAsIsIntersect) {
  auto compare = [](CPolygon* ring, const std::vector<CPolygon*>& polygons, const std::string& what) {
    // The operations hold their operands for a while: these are held here throughout.
    CPtr<CPolygon> heldRing(ring);
    std::vector<CPtr<CPolygon>> held(polygons.begin(), polygons.end());
    // Declared after the holders, so it is destroyed before they release the ring it was built
    // from.
    CPolygon::TIntersectTest test(ring);
    for (size_t k = 0; k < polygons.size(); ++k) {
      CGeoType::TIntersect expected = CGeoType::itNone, got = CGeoType::itNone;
      // The polygon is asked about the ring, not the other way round. For nested pairs the kind
      // depends on who is asked, so the prepared test must answer from the polygon's side too.
      const bool answer = polygons[k]->IsIntersect(ring, &expected);
      ASSERT_EQ(test.IsIntersect(polygons[k], &got), answer) << what << ", polygon " << k;
      ASSERT_EQ(got, expected) << what << ", polygon " << k;
      // The plain result is the reference. Both are held in CPtr until their texts are compared.
      CPtr<CGeoType> rest = polygons[k]->Subtract(ring), restByGrid = test.SubtractFrom(polygons[k]);
      ASSERT_EQ(Written(restByGrid), Written(rest)) << what << ", polygon " << k << " minus the ring";
      CPtr<CGeoType> common = polygons[k]->Intersect(ring), commonByGrid = test.IntersectWith(polygons[k]);
      ASSERT_EQ(Written(commonByGrid), Written(common)) << what << ", polygon " << k << " and the ring";
    }
  };
  for (const testing::OverlayCase& c : testing::DegenerateOverlayCases()) {
    compare(Ring(c.b), {Ring(c.a)}, c.name);
    compare(Ring(c.a), {Ring(c.b)}, c.name + ", swapped");
  }
  std::mt19937 random(29);
  std::uniform_int_distribution<int> place(-12000, 12000), size(50, 4000);
  for (int i = 0; i < 30; ++i) {
    // Drawn again until there are at least four points, the least for a closed triangle; the
    // polygon made below from outer[0] to outer[2] relies on this.
    std::vector<TPoint> outer;
    while (outer.size() < 4) outer = testing::RandomSimpleRing(random, 20000, 300);
    std::vector<CPolygon*> polygons;
    for (int k = 0; k < 150; ++k) {
      // One in three comes from RandomRing, which brings the repeated points and vertical edges.
      // Its radius of at most 4000 and shift of at most 12000 keep its coordinates within 16000.
      std::vector<TPoint> ring = k % 3 ? testing::RandomSimpleRing(random, size(random), 12) : RandomRing(random, size(random));
      if (ring.size() < 4) continue;
      const int dx = place(random), dy = place(random);
      for (TPoint& p : ring) p = TPoint(ToCoord(p.x + dx), ToCoord(p.y + dy));
      polygons.push_back(Ring(ring));
    }
    // A ring's own vertices and edges as polygons too: touches of every kind.
    polygons.push_back(Ring({outer[0], outer[1], outer[2], outer[0]}));
    compare(Ring(outer), polygons, "ring " + std::to_string(i));
  }
}

TEST_F(PolygonTest, SelfIntersectionCases) {
  // A ring passes when it touches itself at single points and fails when it crosses itself or runs
  // back along an edge. The two lobe cases have the same points and differ only in the order of
  // the lower lobe: at (0,0) the passing ring turns back on each side, while the failing one goes
  // straight through.
  const struct {
    const char* what;
    std::vector<TPoint> ring;
    bool passes;
  } cases[] = {
      {"square", {TPoint(0, 0), TPoint(0, 10), TPoint(10, 10), TPoint(10, 0), TPoint(0, 0)}, true},
      {"figure-eight", {TPoint(0, 0), TPoint(10, 10), TPoint(10, 0), TPoint(0, 10), TPoint(0, 0)}, false},
      {"two lobes touching at a vertex",
       {TPoint(0, 0), TPoint(-5, 5), TPoint(0, 10), TPoint(5, 5), TPoint(0, 0), TPoint(5, -5), TPoint(0, -10),
        TPoint(-5, -5), TPoint(0, 0)},
       true},
      {"crossing at a shared vertex",
       {TPoint(0, 0), TPoint(-5, 5), TPoint(0, 10), TPoint(5, 5), TPoint(0, 0), TPoint(-5, -5), TPoint(0, -10),
        TPoint(5, -5), TPoint(0, 0)},
       false},
      {"a vertex touching an edge",
       {TPoint(0, 0), TPoint(0, 10), TPoint(10, 10), TPoint(10, 5), TPoint(0, 5), TPoint(5, 0), TPoint(0, 0)},
       true},
      {"edge running back", {TPoint(0, 0), TPoint(0, 10), TPoint(10, 10), TPoint(10, 0), TPoint(10, 5), TPoint(0, 0)},
       false},
  };
  for (const auto& c : cases) {
    CPolygon* p = Ring(c.ring);
    EXPECT_EQ(p->SelfIntersectionTest(), c.passes) << c.what;
    // Checked before TopologyTest is called, because that method can alter the ring, as it does
    // with argument 4.
    EXPECT_EQ(Of(p), c.ring) << c.what;
    EXPECT_EQ(p->TopologyTest(1), c.passes) << c.what;
  }
}

TEST_F(PolygonTest, SelfIntersectionAgreesWithGeos) {
  testing::GeosOracle geos;
  std::mt19937 random(11);
  // Four to seven points on a 9 by 9 grid make vertices on edges and repeated vertices frequent,
  // which larger coordinates would rarely give.
  std::uniform_int_distribution<int> coordinate(-4, 4), count(4, 7);
  int simple = 0, touching = 0;
  for (int i = 0; i < 3000; ++i) {
    std::vector<TPoint> ring;
    const int n = count(random);
    while (static_cast<int>(ring.size()) < n) {
      const TPoint p(static_cast<TCoord>(coordinate(random)), static_cast<TCoord>(coordinate(random)));
      // A point equal to its predecessor is drawn again, since it would make an edge without
      // length. The check on the closing edge below has the same purpose.
      if (ring.empty() || !(ring.back() == p)) ring.push_back(p);
    }
    if (ring.back() == ring.front()) continue;
    ring.push_back(ring.front());
    CPolygon* polygon = Ring(ring);
    const bool passes = polygon->SelfIntersectionTest();
    const GEOSGeometry* line = geos.Line(ring);
    const bool geosSimple = geos.IsSimple(line);
    if (geosSimple) {
      ++simple;
      ASSERT_TRUE(passes) << geos.Wkt(line);
      continue;
    }
    // Where GEOS says not simple and the test also refuses the ring, there is nothing to compare.
    // Only rings that pass although not simple need the pair check below.
    if (!passes) continue;
    // Passing but not simple: the ring may only touch itself at single points, each a
    // vertex of one of the segments met, never across or along an edge.
    ++touching;
    const int segments = static_cast<int>(ring.size()) - 1;
    for (int a = 0; a < segments; ++a) {
      for (int b = a + 1; b < segments; ++b) {
        const GEOSGeometry* s = geos.Line({ring[a], ring[a + 1]});
        const GEOSGeometry* t = geos.Line({ring[b], ring[b + 1]});
        // Neighbouring segments get this far too: they share their common vertex, which is
        // allowed, and a fold back along the edge shows up as an overlap.
        if (!geos.Intersects(s, t)) continue;
        double x = 0, y = 0;
        ASSERT_TRUE(geos.CrossingPoint(s, t, x, y)) << "overlap in " << geos.Wkt(line);
        const TPoint at(static_cast<TCoord>(x), static_cast<TCoord>(y));
        // The cast to TCoord drops any fraction, so comparing back tells a grid point from a
        // crossing between grid points: 1.5 becomes 1 and is refused.
        const bool vertex = x == at.x && y == at.y &&
                            (at == ring[a] || at == ring[a + 1] || at == ring[b] || at == ring[b + 1]);
        ASSERT_TRUE(vertex) << "a crossing away from the vertices in " << geos.Wkt(line);
      }
    }
  }
  EXPECT_GT(simple, 100);
  EXPECT_GT(touching, 0);
}

// The using declaration makes the corner test callable from here; it is static, so no polygon is
// created for it.
struct CornerProbe : CPolygon {
  using CPolygon::Test2segLineX2segLineInter;
};

TEST_F(PolygonTest, CornerCrossingOfMirroredFiguresIsTheSame) {
  // p1-p5-p2 is one path through the common vertex p5, p3-p5-p4 the other.
  const TPoint p5(0, 0);
  const struct {
    const char* what;
    TPoint p1, p2, p3, p4;
    bool crossing;
  } cases[] = {
      {"straight through a straight path", TPoint(-5, 0), TPoint(5, 0), TPoint(0, -5), TPoint(0, 5), true},
      {"touching from one side", TPoint(-5, 0), TPoint(5, 0), TPoint(-3, 5), TPoint(3, 5), false},
      {"corner entered and left inside", TPoint(-5, 0), TPoint(0, 5), TPoint(-2, 5), TPoint(-5, 2), false},
      {"corner crossed", TPoint(-5, 0), TPoint(0, 5), TPoint(-3, 3), TPoint(3, -3), true},
      {"reflex corner crossed", TPoint(-5, 0), TPoint(0, -5), TPoint(-3, -3), TPoint(3, 3), true},
  };
  // Mirroring swaps left and right but not whether the paths cross, so each figure also tests the
  // opposite turn at the corner.
  auto mirror = [](TPoint p) { return TPoint(static_cast<TCoord>(-p.x), p.y); };
  for (const auto& c : cases) {
    EXPECT_EQ(CornerProbe::Test2segLineX2segLineInter(&c.p1, &c.p2, &c.p3, &c.p4, &p5), c.crossing) << c.what;
    const TPoint m1 = mirror(c.p1), m2 = mirror(c.p2), m3 = mirror(c.p3), m4 = mirror(c.p4);
    EXPECT_EQ(CornerProbe::Test2segLineX2segLineInter(&m1, &m2, &m3, &m4, &p5), c.crossing) << "mirrored " << c.what;
  }
  // Every figure in general position answers as its mirror image.
  std::mt19937 random(5);
  std::uniform_int_distribution<int> coordinate(-6, 6);
  int checked = 0;
  for (int i = 0; i < 5000; ++i) {
    TPoint p[4];
    for (TPoint& q : p) q = TPoint(static_cast<TCoord>(coordinate(random)), static_cast<TCoord>(coordinate(random)));
    auto side = [&](const TPoint& a, const TPoint& b, const TPoint& q) { return CPoints::DotToLine(a.x, a.y, b.x, b.y, q.x, q.y); };
    // Skips figures where p2, p3 or p4 lies on the line p1-p5, or p3 or p4 on the line p5-p2. With
    // p1 = (-5,0), for example, p4 = (3,0) is skipped. Such collinear figures are covered only by
    // the table above.
    if (side(p[0], p5, p[1]) == 0 || side(p[0], p5, p[3]) == 0 || side(p[0], p5, p[2]) == 0 ||
        side(p5, p[1], p[2]) == 0 || side(p5, p[1], p[3]) == 0)
      continue;
    const TPoint m[4] = {mirror(p[0]), mirror(p[1]), mirror(p[2]), mirror(p[3])};
    ASSERT_EQ(CornerProbe::Test2segLineX2segLineInter(&p[0], &p[1], &p[2], &p[3], &p5),
              CornerProbe::Test2segLineX2segLineInter(&m[0], &m[1], &m[2], &m[3], &p5))
        << Text({p[0], p[1], p[2], p[3]});
    ++checked;
  }
  EXPECT_GT(checked, 1000);
}

TEST_F(PolygonTest, RingPairsAskedBothWays) {
  using K = CGeoType::TIntersect;
  // ab is the kind when a is asked about b, and ba the reverse. Contact between boundaries gives
  // itCross, even for one shared vertex or identical rings; only strict nesting separates the two
  // views, as itContain for the outer ring and itInside for the inner one. In the last case the
  // boxes overlap from 9 to 10, but (9,9) lies beyond the slope x + y = 10.
  const struct {
    const char* what;
    std::vector<TPoint> a, b;
    bool meet;
    K ab, ba;
  } cases[] = {
      {"shared edge", Of(Rect(0, 0, 10, 10)), Of(Rect(10, 0, 20, 10)), true, CGeoType::itCross, CGeoType::itCross},
      {"shared vertex", Of(Rect(0, 0, 10, 10)), Of(Rect(10, 10, 20, 20)), true, CGeoType::itCross, CGeoType::itCross},
      {"collinear partial overlap", Of(Rect(0, 0, 10, 10)), Of(Rect(10, 5, 20, 15)), true, CGeoType::itCross,
       CGeoType::itCross},
      {"identical", Of(Rect(0, 0, 10, 10)), Of(Rect(0, 0, 10, 10)), true, CGeoType::itCross, CGeoType::itCross},
      {"nested with a touching vertex", Of(Rect(0, 0, 10, 10)),
       {TPoint(0, 5), TPoint(5, 8), TPoint(8, 5), TPoint(5, 2), TPoint(0, 5)}, true, CGeoType::itCross,
       CGeoType::itCross},
      {"strictly nested", Of(Rect(0, 0, 10, 10)), Of(Rect(2, 2, 8, 8)), true, CGeoType::itContain, CGeoType::itInside},
      {"disjoint boxes", Of(Rect(0, 0, 10, 10)), Of(Rect(20, 20, 30, 30)), false, CGeoType::itNone, CGeoType::itNone},
      {"boxes meet, rings apart", {TPoint(0, 0), TPoint(0, 10), TPoint(10, 0), TPoint(0, 0)},
       {TPoint(9, 9), TPoint(9, 12), TPoint(12, 12), TPoint(12, 9), TPoint(9, 9)}, false, CGeoType::itNone,
       CGeoType::itNone},
  };
  for (const auto& c : cases) {
    CPolygon* a = Ring(c.a);
    CPolygon* b = Ring(c.b);
    // No case expects itApart, so a kind that is left unwritten fails the check, also for rings
    // that do not meet.
    K kind = CGeoType::itApart;
    EXPECT_EQ(a->IsIntersect(b, &kind), c.meet) << c.what;
    EXPECT_EQ(kind, c.ab) << c.what;
    kind = CGeoType::itApart;
    EXPECT_EQ(b->IsIntersect(a, &kind), c.meet) << c.what;
    EXPECT_EQ(kind, c.ba) << c.what;
  }
  CPolygon* outer = Rect(0, 0, 10, 10);
  EXPECT_TRUE(outer->IsInside(static_cast<CGeoType*>(Rect(2, 2, 8, 8))));
  // The squares overlap, but part of the second lies outside, and inside means wholly inside.
  EXPECT_FALSE(outer->IsInside(static_cast<CGeoType*>(Rect(5, 5, 15, 15))));
  EXPECT_TRUE(outer->IsInside(static_cast<CGeoType*>(new CGeoPoint(3, 3))));
  EXPECT_FALSE(outer->IsInside(static_cast<CGeoType*>(new CGeoPoint(30, 3))));
  K kind = CGeoType::itNone;
  EXPECT_TRUE(outer->IsIntersect(new CGeoPoint(3, 3), &kind));
  EXPECT_EQ(kind, CGeoType::itContain);
}

TEST_F(PolygonTest, PaintsTheRingFilled) {
  CPolygon* square = Rect(0, 0, 10, 10);
  EXPECT_TRUE(square->DoPaint(nullptr, nullptr));
  // The list must match exactly, so one filled polygon call is expected and no separate call for
  // the outline.
  EXPECT_EQ(m_Canvas.m_Calls, (std::vector<std::string>{"Polygon"}));
}

}  // namespace
}  // namespace gnx

/*
 * Tests the set operations of CComplexArea, a list of polygons with the outer ring first and its
 * holes after it, and of CGeoObject composites, which group areas, lines and points. Fixed cases
 * build shapes from small squares, run an operation and compare the kind, the area and often the
 * exact contours of the result. Random cases hand the same rings to GEOS and allow an area
 * difference in proportion to the perimeters. Results and operands are held in CPtr, and several
 * tests read the operands again afterwards to show that an operation left them as they were.
 */
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "area_result.h"
#include "geo_fixture.h"
#include "geos_oracle.h"
#include "gnxgeo/area_circle.h"
#include "gnxgeo/bound_image.h"
#include "gnxgeo/complex_area.h"
#include "gnxgeo/directed_point.h"
#include "gnxgeo/geo_object.h"
#include "gnxgeo/geo_point.h"
#include "gnxgeo/geo_rect.h"
#include "gnxgeo/label.h"
#include "gnxgeo/line_circle.h"
#include "gnxgeo/polygon.h"
#include "gnxgeo/polyline.h"
#include "overlay_fixtures.h"

namespace gnx {
namespace {

using testing::AreaResult;
using testing::GeosOracle;
using testing::PointsOf;
using testing::Square;

// Points are passed on as given, so the caller has to repeat the first point at the end.
CPolygon* Ring(const std::vector<TPoint>& points) {
  auto* polygon = new CPolygon;
  polygon->GetPoints()->SetPoints(points.data(), static_cast<uint32_t>(points.size()));
  return polygon;
}

// The order of the rings is kept: the first is the outer ring and the rest are holes. Nothing here
// checks that the holes lie inside it.
CComplexArea* Holed(const std::vector<std::vector<TPoint>>& rings) {
  auto* area = new CComplexArea;
  for (const auto& r : rings) area->GetPolygons()->DoAppend(Ring(r));
  return area;
}

// Fixture A: the square 0..20 with the hole 8..12.
CComplexArea* FixtureA() { return Holed({Square(0, 0, 20, 20), Square(8, 8, 12, 12)}); }

CPolyline* Line(const std::vector<TPoint>& points) {
  auto* line = new CPolyline;
  line->GetPoints()->SetPoints(points.data(), static_cast<uint32_t>(points.size()));
  return line;
}

// A composite's type also carries the bits of the kinds it holds, so comparing it directly with
// kComposite would fail; they are dropped here. Null gives 0, which the tables use for an empty
// result.
int32_t Kind(CGeoType* g) {
  if (!g) return 0;
  return g->GetType() & CGeoType::kComposite ? CGeoType::kComposite : g->GetType();
}

// The contours of an area result: one ring for a polygon, outer then holes for an area
// with holes.
std::vector<std::vector<TPoint>> Contours(CGeoType* g) {
  // Null, lines and composites leave the list empty.
  std::vector<std::vector<TPoint>> out;
  if (Kind(g) == CGeoType::kArea) out.push_back(PointsOf(static_cast<CPolygon*>(g)));
  if (Kind(g) == CGeoType::kComplexArea) {
    CAnyArray* c = static_cast<CComplexArea*>(g)->GetPolygons();
    for (uint32_t i = 0; i < c->GetCount(); ++i) out.push_back(PointsOf(static_cast<CPolygon*>(c->DoGetInstance(i))));
  }
  return out;
}

// An operation that leaves nothing returns null, which counts as area 0.
double AreaOf(CGeoType* g) { return g ? g->GetArea(static_cast<CAnyProjection*>(nullptr)) : 0; }

class ComplexAreaSetOperationsTest : public testing::GeoTest {};

// Fixture A through every operation: kind, contours and area of each result.
TEST_F(ComplexAreaSetOperationsTest, FixtureAThroughEveryOperation) {
  const std::vector<std::vector<TPoint>> none;
  struct TCase {
    const char* name;
    // Each lambda holds its operand in a local CPtr, so the result is examined after that holder
    // has gone.
    CGeoType* (*run)(CComplexArea*);
    int32_t kind;
    // A negative value means that the area is not checked, as for the area circle.
    double area;
    std::vector<std::vector<TPoint>> contours;  // checked when given
  };
  // A has area 400 - 16 = 384. The intersection with 2..10 is 64 less the 2 by 2 corner of the
  // hole, 60. Taking 2..4 away leaves 380, and the new hole stands before the old one. Taking
  // 6..14 away removes 64 in all, since the old hole lies inside it, and leaves 336.
  const TCase cases[] = {
      {"∩ 2..10: an L", [](CComplexArea* a) { CPtr<CPolygon> s = Ring(Square(2, 2, 10, 10)); return a->Intersect(s); },
       CGeoType::kArea, 60, none},
      {"− 2..4: the new hole first",
       [](CComplexArea* a) { CPtr<CPolygon> s = Ring(Square(2, 2, 4, 4)); return a->Subtract(s); }, CGeoType::kComplexArea,
       380, {Square(0, 0, 20, 20), Square(2, 2, 4, 4), Square(8, 8, 12, 12)}},
      {"− 6..14 swallows the hole",
       [](CComplexArea* a) { CPtr<CPolygon> s = Ring(Square(6, 6, 14, 14)); return a->Subtract(s); },
       CGeoType::kComplexArea, 336, {Square(0, 0, 20, 20), Square(6, 6, 14, 14)}},
      {"− 9..11 in the hole: a copy",
       [](CComplexArea* a) { CPtr<CPolygon> s = Ring(Square(9, 9, 11, 11)); return a->Subtract(s); },
       CGeoType::kComplexArea, 384, {Square(0, 0, 20, 20), Square(8, 8, 12, 12)}},
      {"− a covering square: nothing",
       [](CComplexArea* a) { CPtr<CPolygon> s = Ring(Square(-5, -5, 25, 25)); return a->Subtract(s); }, 0, 0, none},
      {"− a line: a copy", [](CComplexArea* a) { CPtr<CPolyline> l = Line({{0, 0}, {20, 20}}); return a->Subtract(l); },
       CGeoType::kComplexArea, 384, {Square(0, 0, 20, 20), Square(8, 8, 12, 12)}},
      {"− an area circle takes its polygon",
       [](CComplexArea* a) { CPtr<CAreaCircle> c = new CAreaCircle(0, 0, 5); return a->Subtract(c); },
       CGeoType::kComplexArea, -1, none},
      {"− a rectangle takes its polygon",
       [](CComplexArea* a) { CPtr<CGeoRect> r = new CGeoRect(2, 2, 4, 4); return a->Subtract(r); },
       CGeoType::kComplexArea, 380, {Square(0, 0, 20, 20), Square(2, 2, 4, 4), Square(8, 8, 12, 12)}},
      {"∪ 6..14 covers the hole",
       [](CComplexArea* a) { CPtr<CPolygon> s = Ring(Square(6, 6, 14, 14)); return a->Unite(s); }, CGeoType::kArea, 400,
       {Square(0, 0, 20, 20)}},
      {"∪ a square apart: a composite",
       [](CComplexArea* a) { CPtr<CPolygon> s = Ring(Square(30, 0, 40, 20)); return a->Unite(s); }, CGeoType::kComposite,
       584, none},
      {"∪ the square with a larger hole: the gap both leave",
       [](CComplexArea* a) {
         // Each area fills the other's hole where it can, so only the part that lies in both holes
         // stays open, here the smaller hole 8..12.
         CPtr<CComplexArea> b = Holed({Square(0, 0, 20, 20), Square(6, 6, 14, 14)});
         return a->Unite(b);
       },
       CGeoType::kComplexArea, 384, {Square(0, 0, 20, 20), Square(8, 8, 12, 12)}},
      {"− a bar across: two pieces, kinds recorded",
       [](CComplexArea* a) { CPtr<CPolygon> s = Ring(Square(-5, 9, 25, 11)); return a->Subtract(s); },
       CGeoType::kComposite, 400 - 40 - 8, none},
      {"square 9..11 − A: that square",
       [](CComplexArea* a) { CPtr<CPolygon> s = Ring(Square(9, 9, 11, 11)); return a->DoSubtractFrom(s); },
       CGeoType::kArea, 4, {Square(9, 9, 11, 11)}},
      {"square apart − A: a copy",
       [](CComplexArea* a) { CPtr<CPolygon> s = Ring(Square(30, 30, 40, 40)); return a->DoSubtractFrom(s); },
       CGeoType::kArea, 100, {Square(30, 30, 40, 40)}},
      {"square 5..15 − A: through the polygon's own subtraction",
       [](CComplexArea* a) { CPtr<CPolygon> s = Ring(Square(5, 5, 25, 25)); return s->Subtract(a); }, CGeoType::kComposite,
       16 + 400 - 225, none},
  };
  // The bar removes 20 * 2 = 40 from the outer square, and of the hole's 16 another 8 lie outside
  // the bar, hence 400 - 40 - 8. In the last row the operand is 5..25 with area 400; A covers 15 *
  // 15 = 225 of it except for the hole, so 16 comes back.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    CPtr<CComplexArea> a = FixtureA();
    CPtr<CGeoType> result = c.run(a);
    // Stops the case on a wrong kind, because the composite check below dereferences the result.
    ASSERT_EQ(Kind(result), c.kind);
    // Even a result equal to A has to be another object, so that a caller may change it freely.
    EXPECT_NE(result.Get(), a.Get());
    if (c.area >= 0) { EXPECT_DOUBLE_EQ(AreaOf(result), c.area); }
    // The composite must have recorded the kind of its members in its own type bits.
    if (c.kind == CGeoType::kComposite) { EXPECT_TRUE(result->GetType() & CGeoType::kArea); }
    // An exact comparison: the order of the contours, the starting point and the direction of each
    // ring all count.
    if (!c.contours.empty()) { EXPECT_EQ(Contours(result), c.contours); }
    // A is unchanged.
    EXPECT_EQ(Contours(a), (std::vector<std::vector<TPoint>>{Square(0, 0, 20, 20), Square(8, 8, 12, 12)}));
  }
  // The union with a square apart: a copy of A, then the square.
  CPtr<CComplexArea> a = FixtureA();
  CPtr<CPolygon> apart = Ring(Square(30, 0, 40, 20));
  CPtr<CGeoType> both = a->Unite(apart);
  // The lookup may find no group, hence the null check before the count is read.
  CAnyArray* areas = static_cast<CGeoObject*>(both.Get())->FindGroup(CGeoObject::kAreaGroup, false);
  ASSERT_NE(areas, nullptr);
  ASSERT_EQ(areas->GetCount(), 2u);
  EXPECT_EQ(Contours(static_cast<CGeoType*>(areas->DoGetInstance(0))), Contours(a));
  // The member equals A in shape but is a separate object.
  EXPECT_NE(areas->DoGetInstance(0), a.Get());
  EXPECT_EQ(Contours(static_cast<CGeoType*>(areas->DoGetInstance(1))), (std::vector<std::vector<TPoint>>{Square(30, 0, 40, 20)}));
}

// Shoelace area and even-odd cover of a ring.
double RingArea(const std::vector<TPoint>& r) {
  // Signed: positive for a clockwise ring with y upwards, as Square makes them, so a hole walked
  // the other way is subtracted. The ring must be closed, since no edge is added from the last
  // point to the first.
  double s = 0;
  for (size_t i = 1; i < r.size(); ++i) s += double(r[i].x) * r[i - 1].y - double(r[i - 1].x) * r[i].y;
  return s / 2;
}
// Counts the edges that a ray to the right of the point crosses. A bridge walked out and back is
// counted twice and cancels, which lets a joined ring be compared with the area it came from.
bool EvenOdd(const std::vector<TPoint>& r, double x, double y) {
  bool in = false;
  for (size_t i = 1; i < r.size(); ++i) {
    const double x1 = r[i - 1].x, y1 = r[i - 1].y, x2 = r[i].x, y2 = r[i].y;
    // One end has to lie above y and the other not. That skips horizontal edges, so y2 - y1 is
    // never 0, and counts a vertex shared by two edges correctly.
    if ((y1 > y) != (y2 > y) && x < x1 + (y - y1) * (x2 - x1) / (y2 - y1)) in = !in;
  }
  return in;
}

TEST_F(ComplexAreaSetOperationsTest, JoinsTheHolesIntoTheOuterRing) {
  CPtr<CComplexArea> a = FixtureA();
  // The joined ring leaves the left side at (0, 12), runs to the hole's corner (8, 12), goes round
  // the hole against the outer direction and returns by the same bridge. That gives 5 outer
  // points, 5 hole points and the inserted point twice, 12 in all.
  CPtr<CPolygon> joined = a->UniteAreaHolesWithExtContour();
  ASSERT_NE(joined.Get(), nullptr);
  const std::vector<TPoint> ring = PointsOf(joined);
  EXPECT_EQ(ring, (std::vector<TPoint>{{0, 0}, {0, 12}, {8, 12}, {8, 8}, {12, 8}, {12, 12}, {8, 12}, {0, 12}, {0, 20},
                                       {20, 20}, {20, 0}, {0, 0}}));
  EXPECT_DOUBLE_EQ(RingArea(ring), 384);
  // Samples sit in the middle of unit cells, so none falls on an edge, where even-odd has no clear
  // answer.
  for (double y = 0.5; y < 20; y += 1)
    for (double x = 0.5; x < 20; x += 1)
      EXPECT_EQ(EvenOdd(ring, x, y), !(x > 8 && x < 12 && y > 8 && y < 12)) << x << " " << y;

  // Two holes with tops at one height: the left one joins first, the right one's
  // bridge ends on the left hole's outline.
  CPtr<CComplexArea> two = Holed({Square(0, 0, 30, 20), Square(15, 5, 20, 12), Square(5, 5, 10, 12)});
  CPtr<CPolygon> both = two->UniteAreaHolesWithExtContour();
  const std::vector<TPoint> r2 = PointsOf(both);
  // Five outer points, two for the point inserted on the left side, five for the left hole, one
  // for the left hole's corner met again by the second bridge, and five for the right hole.
  EXPECT_EQ(r2.size(), 5u + 2 + 5 + 1 + 5);
  // Each hole is 5 wide and 7 high.
  EXPECT_DOUBLE_EQ(RingArea(r2), 600 - 35 - 35);
  EXPECT_EQ(r2[1], TPoint(0, 12));
  EXPECT_EQ(r2[2], TPoint(5, 12));  // the left hole's top first
  for (double y = 0.5; y < 20; y += 1)
    for (double x = 0.5; x < 30; x += 1) {
      const bool inHole = (x > 5 && x < 10 && y > 5 && y < 12) || (x > 15 && x < 20 && y > 5 && y < 12);
      EXPECT_EQ(EvenOdd(r2, x, y), !inHole) << x << " " << y;
    }

  // A bridge that starts at a ring vertex on the sweep line inserts no point.
  CPtr<CComplexArea> notch = Holed({{{0, 0}, {0, 20}, {20, 20}, {20, 0}, {0, 0}}, Square(8, 8, 12, 12)});
  // Replaces the outer ring by one with a vertex at (0, 12), level with the hole's top. The
  // temporary vector lives until the end of this statement, so SetPoints has to copy the points.
  static_cast<CPolygon*>(notch->GetPolygons()->DoGetInstance(0))
      ->GetPoints()
      ->SetPoints(std::vector<TPoint>{{0, 0}, {0, 12}, {0, 20}, {20, 20}, {20, 0}, {0, 0}}.data(), 6);
  CPtr<CPolygon> viaVertex = notch->UniteAreaHolesWithExtContour();
  // The bridge uses the vertex already there, which appears once more on the way back: 6 outer
  // points, 5 of the hole and 1 repeated.
  EXPECT_EQ(PointsOf(viaVertex).size(), 6u + 5 + 1);

  // Outer vertices at the x of the hole's top vertex, above and below it: the bridge
  // still runs along the top's y to the ring's left side.
  const std::vector<TPoint> peaked = {{0, 0}, {0, 20}, {8, 26}, {20, 20}, {20, 0}, {8, -4}, {0, 0}};
  CPtr<CComplexArea> under = Holed({peaked, Square(8, 8, 12, 12)});
  CPtr<CPolygon> bridged = under->UniteAreaHolesWithExtContour();
  ASSERT_NE(bridged.Get(), nullptr);
  const std::vector<TPoint> r3 = PointsOf(bridged);
  EXPECT_DOUBLE_EQ(RingArea(r3), RingArea(peaked) - 16);
  // Starts at -3.5 so that the lower peak, which reaches y = -4, is sampled too.
  for (double y = -3.5; y < 26; y += 1)
    for (double x = 0.5; x < 20; x += 1)
      EXPECT_EQ(EvenOdd(r3, x, y), EvenOdd(peaked, x, y) && !(x > 8 && x < 12 && y > 8 && y < 12)) << x << " " << y;

  // A hole that has no top (every point at the lowest y) is left out; the walk stops
  // at the end of the records.
  CPtr<CComplexArea> flat = Holed({Square(-32768, -32768, 0, 0)});
  // A degenerate ring whose points all lie at -32768, the lowest 16-bit coordinate, so no point of
  // it is higher than another.
  auto* line = new CPolygon;
  line->GetPoints()->SetPoints(std::vector<TPoint>{{-100, -32768}, {-50, -32768}, {-100, -32768}}.data(), 3);
  flat->GetPolygons()->DoAppend(line);
  CPtr<CPolygon> alone = flat->UniteAreaHolesWithExtContour();
  ASSERT_NE(alone.Get(), nullptr);
  // The outer ring comes back point for point, with no bridge inserted.
  EXPECT_EQ(PointsOf(alone), Square(-32768, -32768, 0, 0));
}

// A hole that crosses or runs back over itself leaves pieces that meet it again: the
// subtraction ends, with nothing or the area as it was, and changes no operand.
TEST_F(ComplexAreaSetOperationsTest, SubtractionByAHoleThatCrossesItselfEnds) {
  struct TCase {
    const char* name;
    std::vector<TPoint> outer, hole, operand;
  };
  // The ring passes (0, 127) three times, and the edges from it to (0, 0) and from (0, 0) to (127,
  // 0) are each walked out and back. Cut pieces therefore share whole edges with the ring as well
  // as points.
  const std::vector<TPoint> folded = {{0, 127}, {-128, 127}, {127, 0}, {0, 127}, {0, 0}, {127, 0}, {0, 0}, {0, 127}};
  const TCase cases[] = {
      {"hole and operand one folded ring", {{-128, 0}, {127, -127}, {127, -128}, {127, 0}, {-128, 0}}, folded, folded},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    CPtr<CComplexArea> area = Holed({c.outer, c.hole});
    CPtr<CPolygon> operand = Ring(c.operand);
    // That this call returns at all is part of the test, since a walk that kept meeting its own
    // pieces would hang here.
    CPtr<CGeoType> rest = area->Subtract(operand);
    if (rest.IsExist()) {
      EXPECT_DOUBLE_EQ(rest->GetArea(static_cast<CAnyProjection*>(nullptr)),
                       area->GetArea(static_cast<CAnyProjection*>(nullptr)));
    }
    // Contours and operand are compared point for point, as equal areas could hide a changed ring.
    EXPECT_EQ(Contours(area), (std::vector<std::vector<TPoint>>{c.outer, c.hole}));
    EXPECT_EQ(PointsOf(operand), c.operand);
  }
}

// Random areas with one to three holes, each inside the outer ring and apart from the
// others.
std::vector<std::vector<TPoint>> RandomHoled(std::mt19937& random, GeosOracle& geos) {
  std::vector<std::vector<TPoint>> rings;
  // The generator may return a ring that is too short. A closed ring takes at least four points,
  // so the drawing repeats until it has them.
  std::vector<TPoint> outer;
  while (outer.size() < 4) outer = testing::RandomSimpleRing(random, 20000, 10);
  rings.push_back(outer);
  const GEOSGeometry* shell = geos.Polygon(outer);
  std::uniform_int_distribution<int> holes(1, 3), centre(-10000, 10000), size(800, 5000);
  const int want = holes(random);
  std::vector<const GEOSGeometry*> placed;
  // The outer ring counts in rings.size(), so the loop ends once the wanted number of holes is
  // placed. The limit of 60 attempts keeps it finite, and the result may then have fewer holes, or
  // none.
  for (int attempt = 0; attempt < 60 && static_cast<int>(rings.size()) <= want; ++attempt) {
    std::vector<TPoint> h = testing::RandomSimpleRing(random, size(random), 7);
    if (h.size() < 4) continue;
    const int dx = centre(random), dy = centre(random);
    for (TPoint& p : h) p = TPoint(static_cast<TCoord>(p.x + dx), static_cast<TCoord>(p.y + dy));
    const GEOSGeometry* g = geos.Polygon(h);
    // Rejects a hole that crosses itself or reaches outside the outer ring after its move.
    if (!geos.IsValid(g) || !geos.Contains(shell, g)) continue;
    bool apart = true;
    // The predicate gives 1 for true, 0 for false and 2 on an error, so comparing with 1 treats a
    // failed call as not apart. Holes that merely touch are rejected too.
    for (const GEOSGeometry* o : placed) apart = apart && GEOSDisjoint_r(geos.Context(), o, g) == 1;
    if (!apart) continue;
    placed.push_back(g);
    rings.push_back(h);
  }
  return rings;
}

// The caller destroys it.
GEOSGeometry* GeosHoled(GeosOracle& geos, const std::vector<std::vector<TPoint>>& rings) {
  GEOSContextHandle_t h = geos.Context();
  auto ring = [&](const std::vector<TPoint>& r) {
    // The ring made from this sequence takes ownership of it, so it is not destroyed separately.
    GEOSCoordSequence* s = GEOSCoordSeq_create_r(h, static_cast<unsigned>(r.size()), 2);
    for (size_t i = 0; i < r.size(); ++i) GEOSCoordSeq_setXY_r(h, s, static_cast<unsigned>(i), r[i].x, r[i].y);
    return GEOSGeom_createLinearRing_r(h, s);
  };
  std::vector<GEOSGeometry*> holes;
  for (size_t i = 1; i < rings.size(); ++i) holes.push_back(ring(rings[i]));
  // The polygon takes over the shell and the hole geometries, though not the array that lists
  // them. With a single ring the hole count is 0 and a plain polygon results.
  return GEOSGeom_createPolygon_r(h, ring(rings[0]), holes.data(), static_cast<unsigned>(holes.size()));
}

// Sums outer rings and holes alike, because an operation may round points along any of them.
double Perimeter(const std::vector<std::vector<TPoint>>& rings) {
  double p = 0;
  for (const auto& r : rings) p += testing::Length(r);
  return p;
}

TEST_F(ComplexAreaSetOperationsTest, RandomAreasWithHolesAgreeWithGeos) {
  GeosOracle geos;
  GEOSContextHandle_t h = geos.Context();
  int compared = 0;
  for (uint32_t seed = 1; seed <= 60 * testing::Repeat(); ++seed) {
    // The holders of the previous seed have gone out of scope by now, so its objects can be
    // reclaimed before new ones are made.
    Heap()->CollectGarbage();
    std::mt19937 random(testing::CaseSeed(seed * 31337u));
    const auto ra = RandomHoled(random, geos);
    // No hole could be placed, so A would not be an area with holes.
    if (ra.size() < 2) continue;
    // B is a plain polygon in the first pass and normally an area with holes in the second.
    for (int other = 0; other < 2; ++other) {
      std::vector<std::vector<TPoint>> rb;
      if (other == 0) {
        std::vector<TPoint> p;
        while (p.size() < 4) p = testing::RandomSimpleRing(random, 20000, 10);
        rb.push_back(p);
      } else {
        rb = RandomHoled(random, geos);
      }
      CPtr<CComplexArea> a = Holed(ra);
      // The choice goes by the number of rings, so a second-pass B whose holes all failed to fit
      // becomes a plain polygon as well. The casts give both branches one type.
      CPtr<CGeoType> b = rb.size() == 1 ? static_cast<CGeoType*>(Ring(rb[0])) : static_cast<CGeoType*>(Holed(rb));
      GEOSGeometry* ga = GeosHoled(geos, ra);
      GEOSGeometry* gb = GeosHoled(geos, rb);
      // Results have integer coordinates, so an edge may shift slightly from the exact one. The
      // area this changes grows with the length of the boundary, hence a bound of 1.5 per unit of
      // perimeter.
      const double bound = 1.5 * (Perimeter(ra) + Perimeter(rb));
      // The seed, the base and both shapes are printed, so that a failing round can be repeated.
      const std::string where = "seed " + std::to_string(seed) + " base " + std::to_string(testing::SeedBase()) +
                                "\nA " + geos.Wkt(ga) + "\nB " + geos.Wkt(gb);
      const struct {
        const char* op;
        CGeoType* (*run)(CGeoType*, CGeoType*);
        // Null marks the reversed difference, which needs its operands swapped and is therefore
        // called apart below.
        GEOSGeometry* (*oracle)(GEOSContextHandle_t, const GEOSGeometry*, const GEOSGeometry*);
      } ops[] = {
          {"A ∩ B", [](CGeoType* x, CGeoType* y) { return x->Intersect(y); }, GEOSIntersection_r},
          {"A − B", [](CGeoType* x, CGeoType* y) { return x->Subtract(y); }, GEOSDifference_r},
          {"A ∪ B", [](CGeoType* x, CGeoType* y) { return x->Unite(y); }, GEOSUnion_r},
          {"B − A", [](CGeoType* x, CGeoType* y) { return y->Subtract(x); }, nullptr},
      };
      for (const auto& op : ops) {
        CPtr<CGeoType> result = op.run(a, b);
        GEOSGeometry* truth = op.oracle ? op.oracle(h, ga, gb) : GEOSDifference_r(h, gb, ga);
        testing::ExpectSameAreas(geos, result, truth, bound, true, std::string(op.op) + "\n" + where);
        GEOSGeom_destroy_r(h, truth);
        ++compared;
      }
      // Read after all four operations, so A is shown to survive both as the object asked and as
      // the argument.
      EXPECT_EQ(Contours(a), ra);
      GEOSGeom_destroy_r(h, ga);
      GEOSGeom_destroy_r(h, gb);
    }
  }
  // Each accepted seed adds 8 comparisons, so 60 seeds give 480 at most. The limit fails the test
  // if too many seeds are dropped for want of a hole.
  EXPECT_GT(compared, 300);
}

// --- composites ---

CGeoObject* Composite(std::initializer_list<CGeoType*> parts) {
  auto* c = new CGeoObject;
  for (CGeoType* p : parts) c->Add(p, 0);
  return c;
}

// A union that comes down to one primitive returns it without a composite, so a bare object counts
// as a group of one when its type has a bit of the asked kind. A null object or an absent group
// counts as 0.
size_t GroupSize(CGeoType* g, int32_t kind) {
  if (Kind(g) != CGeoType::kComposite) return (g && (g->GetType() & kind)) ? 1 : 0;
  CAnyArray* group = static_cast<CGeoObject*>(g)->FindGroup(kind, false);
  return group ? group->GetCount() : 0;
}

TEST_F(ComplexAreaSetOperationsTest, CompositesUniteKindByKind) {
  CPtr<CGeoObject> a = Composite({Ring(Square(0, 0, 10, 10)), new CGeoPoint(50, 50)});
  // Nothing, or a kind that no group takes: a copy.
  for (CGeoType* other : {static_cast<CGeoType*>(nullptr), static_cast<CGeoType*>(new CBoundImage)}) {
    // Holds the operand for the whole round, so the union never works on an object that nobody
    // owns.
    CPtr<CGeoType> hold = other;
    CPtr<CGeoType> copy = a->Unite(other);
    ASSERT_EQ(Kind(copy), CGeoType::kComposite);
    EXPECT_NE(copy.Get(), a.Get());
    EXPECT_EQ(GroupSize(copy, CGeoObject::kAreaGroup), 1u);
    EXPECT_EQ(GroupSize(copy, CGeoType::kPoint), 1u);
  }

  // Squares that meet merge; an area chained through the merged one joins it too, also
  // one met before the merge grew.
  CPtr<CGeoObject> first = Composite({Ring(Square(0, 0, 10, 10))});
  // The square 20..30 comes first and does not meet 0..10. It can join only after 8..22 has merged
  // with the first square, so a single pass over the operands in their order would leave it apart.
  CPtr<CGeoObject> second = Composite({Ring(Square(20, 0, 30, 10)), Ring(Square(8, 0, 22, 10))});
  CPtr<CGeoType> merged = first->Unite(second);
  EXPECT_EQ(Kind(merged), CGeoType::kArea);
  // The merged square runs from 0 to 30 with height 10, and the overlaps count once.
  EXPECT_DOUBLE_EQ(AreaOf(merged), 300);
  CPtr<CGeoObject> three = Composite({Ring(Square(0, 0, 10, 10)), Ring(Square(25, 0, 35, 10))});
  // The strip reaches from 5 to 30 and so overlaps two squares of the other composite that do not
  // meet each other.
  CPtr<CGeoObject> bridge = Composite({Ring(Square(5, 2, 30, 8))});
  CPtr<CGeoType> chained = three->Unite(bridge);
  EXPECT_EQ(Kind(chained), CGeoType::kArea);

  // Equal points once, a new point once; a half-covered line keeps its uncovered piece,
  // then the other line.
  CPtr<CGeoObject> p1 = Composite({new CGeoPoint(1, 1), Line({{0, 0}, {10, 0}})});
  CPtr<CGeoObject> p2 = Composite({new CGeoPoint(1, 1), new CGeoPoint(2, 2), Line({{5, 0}, {15, 0}})});
  CPtr<CGeoType> u = p1->Unite(p2);
  ASSERT_EQ(Kind(u), CGeoType::kComposite);
  EXPECT_EQ(GroupSize(u, CGeoType::kPoint), 2u);
  CAnyArray* lines = static_cast<CGeoObject*>(u.Get())->FindGroup(CGeoObject::kLineGroup, false);
  ASSERT_NE(lines, nullptr);
  ASSERT_EQ(lines->GetCount(), 2u);
  // The part from 5 to 10 lies on the other line and is taken from the first line, so the stretch
  // is not held twice.
  EXPECT_EQ(PointsOf(static_cast<CPolyline*>(lines->DoGetInstance(0))), (std::vector<TPoint>{{0, 0}, {5, 0}}));
  EXPECT_EQ(PointsOf(static_cast<CPolyline*>(lines->DoGetInstance(1))), (std::vector<TPoint>{{5, 0}, {15, 0}}));
  // A line circle the other's lines do not meet stays.
  CPtr<CGeoObject> c1 = Composite({new CLineCircle(0, 0, 5)});
  // The segment lies wholly within the circle of radius 5 without touching its line, so both stay
  // in the line group.
  CPtr<CGeoObject> c2 = Composite({Line({{-2, 0}, {2, 0}})});
  CPtr<CGeoType> kept = c1->Unite(c2);
  EXPECT_EQ(GroupSize(kept, CGeoObject::kLineGroup), 2u);

  // Rectangles apart: the same primitives, kinds recorded.
  CPtr<CGeoObject> far = Composite({Ring(Square(100, 100, 110, 110)), Line({{100, 90}, {110, 90}})});
  CPtr<CGeoType> gathered = a->Unite(far);
  ASSERT_EQ(Kind(gathered), CGeoType::kComposite);
  EXPECT_EQ(gathered->GetType(), CGeoType::kComposite | CGeoType::kArea | CGeoType::kPoint | CGeoType::kLine);
  // The pointers are equal: when the bounding rectangles are apart the members are shared and not
  // copied, so a change to this line would show in both composites.
  EXPECT_EQ(static_cast<CGeoObject*>(gathered.Get())->FindGroup(CGeoType::kLine, false)->DoGetInstance(0),
            far->FindGroup(CGeoType::kLine, false)->DoGetInstance(0));
  EXPECT_EQ(GroupSize(gathered, CGeoObject::kAreaGroup), 2u);
}

// A chain of squares, each meeting only its neighbours, split between two composites in
// every order, or united one composite at a time: a square may meet only what the others
// have already become, so the merging has to go on until nothing meets.
// Two areas whose holes nest without touching: the union's hole is the inner hole,
// whichever area is asked and whichever hole is large enough to be tested through its
// grid (rings of 80 points).
TEST_F(ComplexAreaSetOperationsTest, NestedHolesOfTwoAreasLeaveTheInnerOneAsTheUnionsHole) {
  // A ring around (550, 550), clockwise as Square's.
  auto round = [](int radius, int n) {
    // The angle runs negative to give the clockwise direction, and the first point is repeated as
    // stored, which closes the ring without a second rounding.
    std::vector<TPoint> ring;
    for (int k = 0; k < n; ++k) {
      const double a = -2 * 3.141592653589793 * k / n;
      ring.emplace_back(static_cast<TCoord>(std::lround(550 + radius * std::cos(a))),
                        static_cast<TCoord>(std::lround(550 + radius * std::sin(a))));
    }
    ring.push_back(ring.front());
    return ring;
  };
  const struct {
    const char* what;
    std::vector<TPoint> inner, outer;
  } holes[] = {{"squares", Square(450, 450, 650, 650), Square(300, 300, 800, 800)},
               {"rings of 80 points", round(150, 80), round(300, 80)}};
  // The two squares overlap in 900 by 900, so their union covers 2000000 - 810000 = 1190000. Both
  // holes lie within that overlap.
  CPtr<CGeoType> outers = Ring(Square(0, 0, 1000, 1000))->Unite(Ring(Square(100, 100, 1100, 1100)));
  for (const auto& h : holes) {
    CPtr<CPolygon> inner = Ring(h.inner);
    // A point stays uncovered where it lies in both holes, and since one is nested in the other
    // that is the inner hole. For the squares this gives 1190000 - 40000 = 1150000.
    const double expected = AreaOf(outers.Get()) - AreaOf(inner.Get());
    // Swaps which area is asked, as the result must not depend on which side owns the inner hole.
    for (bool innerFirst : {true, false}) {
      CPtr<CComplexArea> a = Holed({Square(0, 0, 1000, 1000), h.inner});
      CPtr<CComplexArea> b = Holed({Square(100, 100, 1100, 1100), h.outer});
      CPtr<CGeoType> u = innerFirst ? a->Unite(b.Get()) : b->Unite(a.Get());
      const std::string what = std::string(h.what) + (innerFirst ? ", the inner hole's area asks" : ", the outer's asks");
      ASSERT_EQ(Kind(u), CGeoType::kComplexArea) << what;
      EXPECT_EQ(Contours(u).size(), 2u) << what;
      EXPECT_DOUBLE_EQ(AreaOf(u), expected) << what;
    }
  }
}

TEST_F(ComplexAreaSetOperationsTest, AChainOfAreasMergesWhateverTheOrder) {
  const std::vector<std::vector<TPoint>> chain = {Square(0, 0, 10, 10), Square(8, 0, 18, 10), Square(16, 0, 26, 10),
                                                   Square(24, 0, 34, 10)};
  // Four squares of 100, less three overlaps of 2 by 10 between neighbours, make 340.
  const double whole = 4 * 100 - 3 * 20;
  // Must start in ascending order, because next_permutation stops after the last arrangement and
  // would skip those before the start.
  std::vector<size_t> order = {0, 1, 2, 3};
  do {
    // The split runs from 1 to 3, so neither composite is empty.
    for (size_t split = 1; split < order.size(); ++split) {
      CPtr<CGeoObject> a = new CGeoObject, b = new CGeoObject;
      // The first squares of the order go to a and the rest to b, so either side may hold squares
      // that do not meet each other yet.
      for (size_t k = 0; k < order.size(); ++k) (k < split ? a : b)->Add(Ring(chain[order[k]]), 0);
      CPtr<CGeoType> u = a->Unite(b);
      EXPECT_EQ(Kind(u), CGeoType::kArea) << "split " << split << " order " << order[0] << order[1] << order[2] << order[3];
      EXPECT_DOUBLE_EQ(AreaOf(u), whole) << "split " << split << " order " << order[0] << order[1] << order[2] << order[3];
    }
    CPtr<CGeoType> total = Composite({Ring(chain[order[0]])});
    for (size_t k = 1; k < order.size(); ++k) {
      // While the squares are still apart the total is a composite and is used as it is. Once they
      // have merged it is a single polygon and has to be wrapped, as the cast to CGeoObject would
      // be wrong for it.
      CPtr<CGeoObject> acc = Kind(total) == CGeoType::kComposite ? static_cast<CGeoObject*>(total.Get()) : Composite({total.Get()});
      total = acc->Unite(Composite({Ring(chain[order[k]])}));
    }
    EXPECT_EQ(Kind(total), CGeoType::kArea) << "one by one, order " << order[0] << order[1] << order[2] << order[3];
    EXPECT_DOUBLE_EQ(AreaOf(total), whole) << "one by one, order " << order[0] << order[1] << order[2] << order[3];
  } while (std::next_permutation(order.begin(), order.end()));
}

TEST_F(ComplexAreaSetOperationsTest, JoinsLinesByTheirEnds) {
  struct TCase {
    std::vector<TPoint> a, b, joined;
  };
  // The four ways two lines can share an end: end to start, start to start, start to end and end
  // to end. Lines are reversed where needed, as in the second row, where the first line becomes
  // (5, 0), (0, 0), and the shared point is kept once.
  const TCase cases[] = {
      {{{0, 0}, {5, 0}}, {{5, 0}, {5, 5}}, {{0, 0}, {5, 0}, {5, 5}}},
      {{{0, 0}, {5, 0}}, {{0, 0}, {0, 5}}, {{5, 0}, {0, 0}, {0, 5}}},
      {{{0, 0}, {5, 0}}, {{0, 5}, {0, 0}}, {{5, 0}, {0, 0}, {0, 5}}},
      {{{0, 0}, {5, 0}}, {{5, 5}, {5, 0}}, {{0, 0}, {5, 0}, {5, 5}}},
  };
  for (const TCase& c : cases) {
    CPtr<CArray<CPolyline>> lines = new CArray<CPolyline>;
    lines->Append(Line(c.a));
    lines->Append(Line(c.b));
    // Works in the list itself: the joined line replaces the two that formed it.
    CGeoObject::UniteLinesByEnds(lines);
    ASSERT_EQ(lines->GetCount(), 1u);
    EXPECT_EQ(PointsOf(lines->GetAt(0)), c.joined);
  }
  // Lines apart stay; a line circle is left alone.
  CPtr<CArray<CPolyline>> apart = new CArray<CPolyline>;
  apart->Append(Line({{0, 0}, {5, 0}}));
  // Its centre lies on the end of the first line, so joining it as an ordinary line would show up
  // as a smaller count.
  apart->Append(new CLineCircle(5, 0, 3));
  apart->Append(Line({{9, 9}, {8, 8}}));
  CGeoObject::UniteLinesByEnds(apart);
  EXPECT_EQ(apart->GetCount(), 3u);
}

// The pairwise tests over the kinds, with area groups led by a polygon, an area circle
// and an area with holes.
TEST_F(ComplexAreaSetOperationsTest, CompositeTestsOverEveryKind) {
  auto area = [](int lead) -> CGeoType* {
    if (lead == 0) return Ring(Square(0, 0, 10, 10));
    if (lead == 1) return new CAreaCircle(5, 5, 5);
    // The hole 8..9 lies clear of the line, points and shapes used below, so the same answers are
    // expected for all three kinds of area.
    return Holed({Square(0, 0, 10, 10), Square(8, 8, 9, 9)});
  };
  for (int lead = 0; lead < 3; ++lead) {
    SCOPED_TRACE(lead);
    // Each composite holds one kind; the line and the point meet the area.
    CPtr<CGeoObject> areas = Composite({area(lead)});
    // The line ends at (5, 5) inside the area, crossing its boundary on the way.
    CPtr<CGeoObject> lines = Composite({Line({{5, -5}, {5, 5}})});
    CPtr<CGeoObject> points = Composite({new CGeoPoint(5, 4)});
    CPtr<CGeoObject> farLines = Composite({Line({{50, 50}, {60, 60}})});
    EXPECT_TRUE(areas->DoIsIntersect(lines));
    EXPECT_TRUE(lines->DoIsIntersect(areas));
    EXPECT_TRUE(areas->DoIsIntersect(points));
    EXPECT_TRUE(points->DoIsIntersect(areas));
    EXPECT_TRUE(lines->DoIsIntersect(points));  // (5,4) lies on the line
    EXPECT_TRUE(points->DoIsIntersect(lines));
    EXPECT_TRUE(areas->DoIsIntersect(areas));
    EXPECT_FALSE(areas->DoIsIntersect(farLines));
    // IsInside asks whether the argument lies in the object it is called on, so the area holds the
    // point while the reverse is false.
    EXPECT_TRUE(areas->IsInside(points));
    EXPECT_FALSE(points->IsInside(areas));
    // One member of each group, all within the area: a composite is held when its members are.
    CPtr<CGeoObject> inner = Composite({Ring(Square(3, 3, 5, 5)), Line({{3, 3}, {6, 6}}), new CGeoPoint(6, 6)});
    EXPECT_TRUE(areas->IsInside(inner));
  }
  // A point at a vertex of a line.
  CPtr<CGeoObject> vertex = Composite({new CGeoPoint(3, 3)});
  CPtr<CGeoObject> bent = Composite({Line({{0, 0}, {3, 3}, {6, 0}})});
  EXPECT_TRUE(vertex->DoIsIntersect(bent));
  // Labels only never meet, and a label is never held.
  CPtr<CGeoObject> labels = Composite({new CLabel}), labels2 = Composite({new CLabel});
  EXPECT_FALSE(labels->DoIsIntersect(labels2));
  CPtr<CGeoObject> big = Composite({Ring(Square(-100, -100, 100, 100))});
  // The labels composite is tested against a large square, so the answer does not come from a lack
  // of room.
  EXPECT_FALSE(big->IsInside(labels));
  // Directed points at one place: allowed at level 0.
  CPtr<CGeoObject> directed = new CGeoObject;
  CPtr<CDirectedPoint> d1 = new CDirectedPoint, d2 = new CDirectedPoint;
  directed->AddDirectedPoint(d1, 0);
  EXPECT_TRUE(directed->TestDirPoint(d2, 0, nullptr));
  // Both directed points are in their initial state and so at one place; level 8 refuses what
  // level 0 accepted.
  EXPECT_FALSE(directed->TestDirPoint(d2, 8, nullptr));
}

// Random polygons united one by one through composites, against GEOS's union of all.
TEST_F(ComplexAreaSetOperationsTest, CompositeUnionsAgreeWithGeos) {
  GeosOracle geos;
  GEOSContextHandle_t h = geos.Context();
  for (uint32_t seed = 1; seed <= 40 * testing::Repeat(); ++seed) {
    Heap()->CollectGarbage();
    std::mt19937 random(testing::CaseSeed(seed * 2654435761u));
    std::uniform_int_distribution<int> count(2, 6);
    const int n = count(random);
    CPtr<CGeoType> total;
    std::vector<GEOSGeometry*> parts;
    double perimeter = 0;
    std::string where = "seed " + std::to_string(seed) + " base " + std::to_string(testing::SeedBase());
    for (int i = 0; i < n; ++i) {
      std::vector<TPoint> r;
      while (r.size() < 4) r = testing::RandomSimpleRing(random, 20000, 8);
      // Adds up the rings of all parts for the tolerance, since the rounding of each union step
      // can add to the last.
      perimeter += testing::Length(r);
      // The collection built below takes ownership of its parts, so it gets a clone and not the
      // oracle's own polygon.
      parts.push_back(GEOSGeom_clone_r(h, geos.Polygon(r)));
      where += "\n" + geos.Wkt(parts.back());
      CPtr<CGeoObject> next = Composite({Ring(r)});
      // The first composite becomes the running total as it is, so there is no union with a null
      // total.
      if (!total.IsExist()) {
        total = next.Get();
        continue;
      }
      // The holder keeps the old total alive while Unite reads it and total is assigned the new
      // one. A total merged down to one polygon is wrapped first.
      CPtr<CGeoObject> acc = Kind(total) == CGeoType::kComposite ? static_cast<CGeoObject*>(total.Get()) : Composite({total.Get()});
      total = acc->Unite(next);
    }
    GEOSGeometry* all = GEOSGeom_createCollection_r(h, GEOS_GEOMETRYCOLLECTION, parts.data(), static_cast<unsigned>(parts.size()));
    // The parts may overlap, and the unary union dissolves them into one covering that counts each
    // place once.
    GEOSGeometry* truth = GEOSUnaryUnion_r(h, all);
    testing::ExpectSameAreas(geos, total, truth, 1.5 * perimeter, true, where);
    GEOSGeom_destroy_r(h, truth);
    // Destroying the collection also frees the clones in parts, so they are not destroyed one by
    // one.
    GEOSGeom_destroy_r(h, all);
  }
}

}  // namespace
}  // namespace gnx

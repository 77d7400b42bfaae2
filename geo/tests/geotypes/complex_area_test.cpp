/*
 * Checks areas made of an outer contour and holes, then query rectangles and a selector that
 * picks, moves and stores geometry. The helpers at the top build contours as plain rectangles and
 * gather them into an area by pointer, so a test can keep a contour and later compare or change
 * that very object. Expected values are worked out by hand, except in one randomised test that
 * puts the same shapes to GEOS and compares the answers. The drawing test paints into a memory
 * canvas and reads single pixels back.
 */
#include "gnxgeo/complex_area.h"

#include <cfloat>
#include <random>
#include <string>
#include <vector>

#include "geo_fixture.h"
#include "geos_oracle.h"
#include "gnx/message.h"
#include "gnx/stream.h"
#include "gnxgeo/geo_object.h"
#include "gnxgeo/geo_point.h"
#include "gnxgeo/geo_rect.h"
#include "gnxgeo/polygon.h"
#include "gnxgeo/polyline.h"
#include "gnxgeo/selector.h"
#include "gnxgraphics/rect.h"
#include "memory_canvas.h"

namespace gnx {
namespace {

using testing::GeoTest;
using K = CGeoType::TIntersect;

// The ring comes back closed, as five points, with points 0 and 2 being opposite corners. The
// randomised test below relies on both facts when it copies the points and compares hole
// positions.
CPolygon* Rect(int x1, int y1, int x2, int y2) {
  auto* polygon = new CPolygon;
  polygon->FromRect(x1, y1, x2, y2);
  return polygon;
}

// The contours are appended as the same objects, not as copies, so tests can expect Identify or
// Simplify to return the pointer they passed in. The usual order is outer contour first, then
// holes, but nothing here enforces it, and an empty list gives an empty area.
CComplexArea* Holed(std::initializer_list<CPolygon*> contours) {
  auto* area = new CComplexArea;
  for (CPolygon* c : contours) area->GetPolygons()->DoAppend(c);
  return area;
}

// The cast is unchecked, so the index must be below the contour count and the entry must be a
// geometry.
CGeoType* ContourAt(CComplexArea* a, uint32_t i) { return static_cast<CGeoType*>(a->GetPolygons()->DoGetInstance(i)); }

class ComplexAreaTest : public GeoTest {};

TEST_F(ComplexAreaTest, TheEmptyArea) {
  auto* empty = new CComplexArea;
  // Filled with non-zero values so that the zero expected below can only come from GetMbr
  // resetting the box.
  CRect r(1, 2, 3, 4);
  EXPECT_TRUE(empty->GetMbr(r));
  EXPECT_EQ(r.GetMaxX(), 0);
  EXPECT_EQ(empty->GetArea(nullptr), 0.0);
  EXPECT_EQ(empty->GetPerim(), 0.0);
  EXPECT_EQ(empty->Simplify(), nullptr);
  EXPECT_EQ(empty->Restruct(0x40), nullptr);
  EXPECT_TRUE(empty->TopologyTest(4));
  double distance = 0;
  EXPECT_EQ(empty->Identify(1, 1, 5, &distance), nullptr);
  EXPECT_EQ(distance, DBL_MAX);
  // Starts as itNone so that itApart proves the call writes the kind even when it returns false.
  K kind = CGeoType::itNone;
  EXPECT_FALSE(empty->IsIntersect(Rect(0, 0, 1, 1), &kind));
  EXPECT_EQ(kind, CGeoType::itApart);
  EXPECT_FALSE(empty->IsInside(1, 1, nullptr));
  CPtr<CGeoType> result;
  EXPECT_FALSE(empty->Generalize(1, result));
  CStream stream;
  EXPECT_TRUE(empty->ObjectToBuffer(&stream));
  // With no contours the stored form is just the 32-bit count, hence 4 bytes.
  EXPECT_EQ(stream.GetSize(), 4u);
  EXPECT_EQ(empty->GetPreferredSize(), 4u);

  // An area with one contour reduces to that contour itself: the same pointer is expected, not a
  // copy.
  CPolygon* alone = Rect(0, 0, 5, 5);
  auto* single = Holed({alone});
  EXPECT_EQ(single->Simplify(), alone);
  EXPECT_EQ(single->Restruct(0x40), alone);
}

TEST_F(ComplexAreaTest, RingWithAHole) {
  CPolygon* outer = Rect(0, 0, 10, 10);
  CPolygon* hole = Rect(4, 4, 6, 6);
  CComplexArea* area = Holed({outer, hole});
  struct Point {
    TCoord x, y;
    bool inside, boundary;
  };
  // The outline of a hole belongs to the area: (4, 5) lies on the hole's edge and counts as inside
  // and as boundary, while (5, 5), strictly within the hole, counts as neither.
  for (const Point& p : {Point{5, 5, false, false}, Point{4, 5, true, true}, Point{2, 2, true, false},
                         Point{0, 3, true, true}, Point{11, 5, false, false}}) {
    // Seeded with the opposite of the expected value, so a call that leaves the flag untouched
    // fails.
    bool boundary = !p.boundary;
    EXPECT_EQ(area->IsInside(p.x, p.y, &boundary), p.inside) << p.x << "," << p.y;
    EXPECT_EQ(boundary, p.boundary) << p.x << "," << p.y;
  }
  struct Tap {
    TCoord x, y;
    int32_t tolerance;
    CGeoType* hit;
    double distance;
  };
  // Identify names what was hit. From (5, 5) the hole's edge is 1 away, so tolerance 0 finds
  // nothing and tolerance 1 finds the hole. A tap on the filled part returns the area itself at
  // distance 0, and one just outside returns the outer contour.
  for (const Tap& t : {Tap{5, 5, 0, nullptr, 0}, Tap{5, 5, 1, hole, 1}, Tap{2, 2, 1, area, 0},
                       Tap{11, 5, 1, outer, 1}}) {
    double distance = -1;
    EXPECT_EQ(area->Identify(t.x, t.y, t.tolerance, &distance), t.hit) << t.x << "," << t.y << " " << t.tolerance;
    if (t.hit) { EXPECT_DOUBLE_EQ(distance, t.distance); }
  }
  // The hole is subtracted from the area but its outline adds to the perimeter: 100 - 4 = 96 and
  // 40 + 8 = 48.
  EXPECT_DOUBLE_EQ(area->GetArea(nullptr), 96);
  EXPECT_DOUBLE_EQ(area->GetPerim(), 48);
  // Contour areas are summed with a sign taken from point order, so a hole running the same way as
  // the outer contour is added: 100 + 4 = 104. TopologyTest turns it back as a side effect, and
  // the sum is 96 again.
  hole->ReversePoints();
  EXPECT_DOUBLE_EQ(area->GetArea(nullptr), 104);
  EXPECT_TRUE(area->TopologyTest(4));
  EXPECT_DOUBLE_EQ(area->GetArea(nullptr), 96);

  struct Other {
    const char* what;
    CGeoType* value;
    bool meets;
    K kind;
    bool inside;
  };
  // A wider hole, so that a square fits in it clear of its outline.
  CComplexArea* wide = Holed({Rect(0, 0, 10, 10), Rect(3, 3, 7, 7)});
  // The kind is read from the area's side: itContain means the area holds the other shape,
  // itInside that the other shape surrounds the area. The square in the hole runs 4..6 against a
  // hole of 3..7, leaving a gap of 1 on each side. The null entry is replaced by the line in the
  // loop.
  const Other others[] = {
      {"inside the area", Rect(1, 1, 2, 2), true, CGeoType::itContain, true},
      {"inside the hole", Rect(4, 4, 6, 6), false, CGeoType::itApart, false},
      {"across the hole", Rect(2, 2, 5, 5), true, CGeoType::itCross, false},
      {"across the outline", Rect(8, 8, 12, 12), true, CGeoType::itCross, false},
      {"around it all", Rect(-5, -5, 20, 20), true, CGeoType::itInside, false},
      {"a line in the area", nullptr, true, CGeoType::itContain, true},
  };
  // The line stays at x = 1, left of the hole that starts at x = 3, so it lies wholly in the
  // filled part.
  auto* line = new CPolyline;
  line->Append(1, 1);
  line->Append(1, 8);
  for (const Other& o : others) {
    CGeoType* value = o.value ? o.value : line;
    K kind = CGeoType::itNone;
    EXPECT_EQ(wide->IsIntersect(value, &kind), o.meets) << o.what;
    EXPECT_EQ(kind, o.kind) << o.what;
    // IsInside is overloaded on the static type, so the polygon has to be cast back before the
    // call, while the line is passed as it is.
    if (o.value)
      EXPECT_EQ(wide->IsInside(static_cast<CPolygon*>(value)), o.inside) << o.what;
    else
      EXPECT_EQ(wide->IsInside(line), o.inside) << o.what;
  }
  // One area with holes inside another's outer contour and clear of its holes.
  K kind = CGeoType::itNone;
  EXPECT_TRUE(Holed({Rect(1, 1, 3, 3), Rect(2, 2, 2, 2)})->IsIntersect(Holed({Rect(0, 0, 10, 10)}), &kind));
  EXPECT_EQ(kind, CGeoType::itInside);
}

TEST_F(ComplexAreaTest, SharingCopyingStorageAndMessages) {
  CPolygon* outer = Rect(0, 0, 10, 10);
  CPolygon* hole = Rect(4, 4, 6, 6);
  CComplexArea* area = Holed({outer, hole});
  auto* shared = new CComplexArea;
  // Copying content shares the contour objects, whereas Clone makes new ones. That is why moving
  // the shared area by 100 also shifts the box of the original, while the clone stays at 0..10.
  EXPECT_TRUE(shared->CopyContentFrom(area));
  EXPECT_EQ(ContourAt(shared, 0), outer);
  auto* copy = static_cast<CComplexArea*>(area->Clone(nullptr));
  ASSERT_EQ(copy->GetPolygons()->GetCount(), 2u);
  EXPECT_NE(ContourAt(copy, 0), outer);
  shared->Move(100, 0);
  TRect r;
  copy->GetMbr(r);
  EXPECT_EQ(r, TRect(0, 0, 10, 10));
  area->GetMbr(r);
  EXPECT_EQ(r, TRect(100, 0, 110, 10));
  // Undoes the move for the original too, since both areas hold the same contours.
  shared->Move(-100, 0);
  EXPECT_FALSE(shared->CopyContentFrom(Rect(0, 0, 1, 1)));
  // A strict copy needs a target of the same shape.
  EXPECT_EQ(area->StrictClone(Holed({Rect(0, 0, 1, 1)})), nullptr);
  EXPECT_EQ(area->StrictClone(Rect(0, 0, 1, 1)), nullptr);
  EXPECT_EQ(area->StrictClone(copy), copy);

  // Two disjoint contours come back as a composite; the area stays as it was.
  CComplexArea* two = Holed({Rect(0, 0, 10, 10), Rect(20, 20, 30, 30)});
  CGeoType* sorted = two->Restruct(0x40);
  ASSERT_NE(sorted, nullptr);
  EXPECT_EQ(sorted->GetType(), 0x500);
  EXPECT_EQ(two->GetPolygons()->GetCount(), 2u);
  // Contours in any order are sorted back into the same area.
  CComplexArea* turned = Holed({Rect(4, 4, 6, 6), Rect(0, 0, 10, 10)});
  // The hole comes first here. Restruct reorders the contours in place and returns the same area,
  // so index 0 must then hold the 0..10 contour.
  EXPECT_EQ(turned->Restruct(0x40), turned);
  TRect outerBounds;
  ContourAt(turned, 0)->GetMbr(outerBounds);
  EXPECT_EQ(outerBounds, TRect(0, 0, 10, 10));

  // The form: count, then a reference per contour; a cut form changes nothing.
  CStream stream;
  ASSERT_TRUE(Holed({})->ObjectToBuffer(&stream));
  stream.Seek(0);
  // The count announces two references of 8 bytes each, which would need 20 bytes. The longest cut
  // tried, 12 bytes, holds the count and one whole reference, and the shortest ones break off
  // within the count.
  const uint8_t bytes[] = {0x02, 0x00, 0x00, 0x00, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  for (uint32_t size = 1; size < sizeof bytes; ++size) {
    CStream cut;
    cut.Write(bytes, size);
    cut.Seek(0);
    EXPECT_FALSE(area->ObjectFromBuffer(&cut)) << size;
    EXPECT_EQ(area->GetPolygons()->GetCount(), 2u);
  }

  // 20215 takes the whole parameter and removes that very contour.
  auto param = [](CGeoType* g) { return static_cast<int64_t>(reinterpret_cast<uintptr_t>(g)); };
  // This contour has the same corners as the hole but is another object, so the removal has to
  // match by identity and refuse it.
  CMessage stranger(nullptr, 20215, nullptr, param(Rect(4, 4, 6, 6)), 0, 0, 0);
  EXPECT_FALSE(area->DoMessage(&stranger));
  CMessage remove(nullptr, 20215, nullptr, param(hole), 0, 0, 0);
  EXPECT_TRUE(area->DoMessage(&remove));
  EXPECT_EQ(area->GetPolygons()->GetCount(), 1u);
  EXPECT_EQ(ContourAt(area, 0), outer);
  int32_t code = 3;
  area->GenerateMessage(code);
  EXPECT_EQ(code, 3);
}

TEST_F(ComplexAreaTest, ProjectionIntoATargetAndGeneralisation) {
  CComplexArea* area = Holed({Rect(0, 0, 100, 100), Rect(40, 40, 60, 60)});
  // Doubles coordinates with no shift, so the hole 40..60 arrives in the target as 80..120 while
  // the source keeps its own coordinates.
  testing::AffineProjection twice(2, 0, 0);
  auto* target = new CComplexArea;
  EXPECT_TRUE(area->ConvertToProjection(&twice, &twice, target));
  ASSERT_EQ(target->GetPolygons()->GetCount(), 2u);
  TRect r;
  ContourAt(target, 1)->GetMbr(r);
  EXPECT_EQ(r, TRect(80, 80, 120, 120));
  area->GetMbr(r);
  EXPECT_EQ(r, TRect(0, 0, 100, 100));
  EXPECT_FALSE(area->ConvertToProjection(&twice, &twice, Rect(0, 0, 1, 1)));

  CPtr<CGeoType> result;
  ASSERT_TRUE(area->Generalize(1, result));
  ASSERT_TRUE(result.IsExist());
  EXPECT_EQ(result->GetType(), 0x600);
  // Nothing is lost at this tolerance: 100 x 100 less the 20 x 20 hole is 9600.
  EXPECT_DOUBLE_EQ(result->GetArea(nullptr), 9600);
}

TEST_F(ComplexAreaTest, InclusionAgreesWithGeos) {
  testing::GeosOracle geos;
  std::mt19937 random(46);
  std::uniform_int_distribution<int> coord(0, 200);
  int compared = 0;
  for (int round = 0; round < 300; ++round) {
    // An area 0..200 with one or two square holes apart from each other.
    std::vector<TPoint> outerRing{{0, 0}, {0, 200}, {200, 200}, {200, 0}, {0, 0}};
    CComplexArea* area = Holed({Rect(0, 0, 200, 200)});
    std::vector<std::vector<TPoint>> holes;
    const int wanted = 1 + round % 2;
    while (static_cast<int>(holes.size()) < wanted) {
      // x and y fall in 10..110 and s in 5..45, so a hole reaches 155 at most and stays clear of
      // the outer contour at 0 and 200.
      const int x = 10 + coord(random) / 2, y = 10 + coord(random) / 2, s = 5 + coord(random) / 5;
      if (x + s > 190 || y + s > 190) continue;
      bool clear = true;
      // Two holes count as apart when more than 3 units separate them on at least one axis. A
      // candidate ending at 20 passes beside a hole starting at 24, but not beside one starting at
      // 23.
      for (const auto& h : holes)
        if (!(x + s + 3 < h[0].x || h[2].x + 3 < x || y + s + 3 < h[0].y || h[2].y + 3 < y)) clear = false;
      if (!clear) continue;
      CPolygon* hole = Rect(x, y, x + s, y + s);
      area->GetPolygons()->DoAppend(hole);
      holes.emplace_back(hole->GetPoints()->GetPoints(), hole->GetPoints()->GetPoints() + 5);
    }
    GEOSContextHandle_t h = geos.Context();
    std::vector<GEOSGeometry*> rings;
    // GEOSGetExteriorRing_r returns a ring still owned by its polygon, while
    // GEOSGeom_createPolygon_r takes ownership of the rings it is given. Each ring must therefore
    // be cloned first, or it would be freed twice.
    for (const auto& hole : holes) rings.push_back(const_cast<GEOSGeometry*>(GEOSGeom_clone_r(h, GEOSGetExteriorRing_r(h, geos.Polygon(hole)))));
    GEOSGeometry* shell = GEOSGeom_clone_r(h, GEOSGetExteriorRing_r(h, geos.Polygon(outerRing)));
    GEOSGeometry* g = GEOSGeom_createPolygon_r(h, shell, rings.data(), static_cast<unsigned>(rings.size()));
    // A random square or point, kept away from touching any outline.
    const int x = coord(random) - 20, y = coord(random) - 20, s = 1 + coord(random) / 10;
    CPolygon* probe = Rect(x, y, x + s, y + s);
    const GEOSGeometry* pg = geos.Polygon(std::vector<TPoint>(probe->GetPoints()->GetPoints(), probe->GetPoints()->GetPoints() + 5));
    GEOSGeometry* boundary = GEOSBoundary_r(h, g);
    // Outlines that cross are at distance 0 as well, so crossing squares are skipped along with
    // touching ones. What remains lies wholly in the filled part, in a hole or outside, or
    // surrounds a hole.
    const bool touching = geos.Distance(boundary, geos.Boundary(pg)) < 1;
    if (!touching) {
      EXPECT_EQ(area->IsInside(probe), geos.Contains(g, pg)) << geos.Wkt(pg);
      EXPECT_EQ(area->IsIntersect(probe, nullptr), geos.Intersects(g, pg)) << geos.Wkt(pg);
      ++compared;
    }
    const TCoord px = static_cast<TCoord>(x), py = static_cast<TCoord>(y);
    const GEOSGeometry* pt = geos.Point(px, py);
    // Points on an outline are left out because the two sides disagree there by definition:
    // IsInside counts the boundary as inside, while the GEOS contains predicate does not.
    if (geos.Distance(boundary, pt) > 0.5) { EXPECT_EQ(area->IsInside(px, py, nullptr), geos.Contains(g, pt)); }
    GEOSGeom_destroy_r(h, boundary);
    // Frees the shell and the hole rings too, since the polygon took them over.
    GEOSGeom_destroy_r(h, g);
  }
  // Guards against the skip above quietly emptying the test: more than half of the 300 rounds must
  // really be compared.
  EXPECT_GT(compared, 150);
}

class ComplexAreaPixelTest : public testing::MemoryCanvasTest {};

TEST_F(ComplexAreaPixelTest, TheHoleKeepsTheBackgroundAndItsOutlineIsDrawn) {
  m_Canvas->GetBrush()->Create(CBrush::kSolid, 0x0000FF, 0);
  m_Canvas->GetPen()->Create(CPen::kSolid, 0, 1, 0xFF0000);
  CComplexArea* area = Holed({Rect(5, 5, 55, 55), Rect(20, 20, 40, 40)});
  EXPECT_TRUE(area->DoPaint(m_Canvas, nullptr));
  EXPECT_EQ(At(10, 10), 0x0000FFu) << "filled";
  EXPECT_EQ(At(30, 30), 0xFFFFFFu) << "the hole is open";
  EXPECT_EQ(At(20, 30), 0xFF0000u) << "the hole's outline";
  EXPECT_EQ(At(5, 30), 0xFF0000u) << "the outer outline";
  // This pixel is on the diagonal from the outer corner (5, 5) to the hole's corner (20, 20),
  // where a line joining the two contours would show.
  EXPECT_EQ(At(12, 12), 0x0000FFu) << "no trace of the bridge";
  // Painting must leave the canvas with the brush and pen types it was given.
  EXPECT_EQ(m_Canvas->GetBrush()->GetType(), CBrush::kSolid);
  EXPECT_EQ(m_Canvas->GetPen()->GetType(), CPen::kSolid);
}

class GeoRectTest : public GeoTest {};

TEST_F(GeoRectTest, QueryRectangle) {
  CGeoRect rect(0, 0, 10, 10);
  K kind = CGeoType::itNone;
  // A point exactly on the corner counts as contained, so the rectangle's edges are inclusive.
  EXPECT_TRUE(rect.IsIntersect(new CGeoPoint(10, 10), &kind));
  EXPECT_EQ(kind, CGeoType::itContain);
  EXPECT_TRUE(rect.IsIntersect(Rect(5, 5, 20, 20), &kind));
  EXPECT_EQ(kind, CGeoType::itCross);
  EXPECT_DOUBLE_EQ(CGeoRect(0, 0, 10, 5).GetArea(nullptr), 50);
  EXPECT_DOUBLE_EQ(CGeoRect(0, 3, 10, 3).GetArea(nullptr), 0);
  // Each side is 65535 long, beyond a signed 16-bit value, and the product 4294836225 is beyond a
  // signed 32-bit one, so the arithmetic has to be done in a wider type.
  EXPECT_DOUBLE_EQ(CGeoRect(-32768, -32768, 32767, 32767).GetArea(nullptr), 65535.0 * 65535.0);

  CPolygon* apart = Rect(20, 0, 30, 10);
  EXPECT_EQ(rect.Intersect(apart), nullptr);
  // Even with nothing to cut away, the result must be a new object and not the rectangle itself,
  // which here is a local variable.
  CGeoType* left = rect.Subtract(apart);
  ASSERT_NE(left, nullptr);
  EXPECT_NE(left, &rect);
  TRect r;
  left->GetMbr(r);
  EXPECT_EQ(r, TRect(0, 0, 10, 10));
  CGeoType* both = rect.Unite(apart);
  ASSERT_NE(both, nullptr);
  EXPECT_EQ(both->GetType(), 0x500);
  auto* composite = static_cast<CGeoObject*>(both);
  CAnyArray* areas = composite->FindGroup(0x600, false);
  ASSERT_EQ(areas->GetCount(), 2u);
  EXPECT_NE(areas->DoGetInstance(1), apart) << "a copy of the other";
  // A line apart joins the composite as a line.
  auto* line = new CPolyline;
  line->Append(50, 50);
  line->Append(60, 60);
  EXPECT_EQ(rect.Unite(line)->GetType(), 0xD00);
}

class SelectorTest : public GeoTest {};

TEST_F(SelectorTest, PicksTogglesMovesAndStores) {
  auto* selector = new CSelector;
  int32_t index = -1;
  EXPECT_FALSE(selector->Select(nullptr, 0, 0, 1, false, &index, cmFrame));
  int32_t a = 0, b = 0, c = 0, d = 0;
  selector->GetSelectedMbr(a, b, c, d);
  // With nothing selected the box is inverted, its minimum above its maximum, so it cannot be
  // mistaken for a real box at the origin.
  EXPECT_EQ(TRect(static_cast<TCoord>(a), static_cast<TCoord>(b), static_cast<TCoord>(c), static_cast<TCoord>(d)),
            TRect(32767, 32767, -32768, -32768));
  EXPECT_FALSE(selector->Move(5, 5));

  std::vector<CGeoPoint*> points;
  for (int i = 0; i < 12; ++i) {
    points.push_back(new CGeoPoint(static_cast<TCoord>(i * 10), 0));
    selector->GetCandidates()->DoAppend(points.back());
  }
  EXPECT_TRUE(selector->Select(nullptr, 30, 0, 1, true, &index, cmFrame));
  EXPECT_EQ(index, 3);
  // The tap is 1 unit off the point, which the tolerance of 1 still accepts. With the flag true, a
  // second hit on a picked candidate takes it out of the selection.
  EXPECT_TRUE(selector->Select(nullptr, 30, 1, 1, true, &index, cmFrame));
  EXPECT_EQ(selector->GetSelected()->GetCount(), 0u) << "picked twice: unpicked";
  for (int i : {1, 3, 5, 7, 9}) selector->Select(nullptr, i * 10, 0, 0, true, nullptr, cmFrame);
  EXPECT_EQ(selector->GetSelected()->GetCount(), 5u);
  EXPECT_TRUE(selector->Move(0, 7));
  EXPECT_EQ(points[3]->GetY(), 7);
  EXPECT_EQ(points[4]->GetY(), 0);
  // Scales about (0, 0) by 2. Point 9, already moved to (90, 7), goes to (180, 14), and the picks
  // spanning x 10..90 now span 20..180.
  EXPECT_TRUE(selector->Scale(0, 0, 2, 2));
  EXPECT_EQ(points[9]->GetX(), 180);
  selector->GetSelectedMbr(a, b, c, d);
  EXPECT_EQ(TRect(static_cast<TCoord>(a), static_cast<TCoord>(b), static_cast<TCoord>(c), static_cast<TCoord>(d)),
            TRect(20, 14, 180, 14));
  // With the flag false the pick replaces the five earlier ones. Point 4 was not selected during
  // the move and the scaling, so it is still found at (40, 0).
  EXPECT_TRUE(selector->Select(nullptr, 40, 0, 0, false, nullptr, cmFrame));
  EXPECT_EQ(selector->GetSelected()->GetCount(), 1u);
  // These even points were never moved either. Point 1 now has x = 20 as well, but at y = 14, so
  // the exact tap at (20, 0) reaches only point 2.
  for (int i : {0, 2, 6, 8}) selector->Select(nullptr, i * 10, 0, 0, true, nullptr, cmFrame);

  // 12 candidates and 5 picks: 8 + 8 x 17 bytes, past any fixed size.
  CStream stream;
  ASSERT_TRUE(selector->ObjectToBuffer(&stream));
  EXPECT_EQ(stream.GetSize(), 8u + 8u * 17u);
  EXPECT_EQ(selector->GetPreferredSize(), stream.GetSize());
  const auto* bytes = static_cast<const uint8_t*>(stream.GetBuffer());
  // Each length from 0 to one byte short of the full 144 must be refused, and both lists must stay
  // as they were, so the reader may not replace them before the whole form has been read.
  for (uint32_t size = 0; size < stream.GetSize(); ++size) {
    CStream cut;
    cut.Write(bytes, size);
    cut.Seek(0);
    EXPECT_FALSE(selector->ObjectFromBuffer(&cut)) << size;
    EXPECT_EQ(selector->GetCandidates()->GetCount(), 12u);
    EXPECT_EQ(selector->GetSelected()->GetCount(), 5u);
  }
}

}  // namespace
}  // namespace gnx

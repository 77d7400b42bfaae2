/*
 * Checks the two circle values, the filled CAreaCircle and the outline CLineCircle, which keep a
 * centre and radius together with a contour of points derived from them. Changes go to the circle,
 * and the contour has to follow, so the tests often ask for the points before a change and again
 * after it. Edits of single vertices are refused, and unequal scaling hands back a plain value
 * instead. Zones, stored bytes, the composite object and painting are checked on the same two
 * classes, and the common points of circle lines are compared with those GEOS finds.
 */
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "geo_fixture.h"
#include "geos_oracle.h"
#include "gnx/client_event.h"
#include "gnx/stream.h"
#include "gnxgeo/area_circle.h"
#include "gnxgeo/complex_area.h"
#include "gnxgeo/geo_object.h"
#include "gnxgeo/geo_point.h"
#include "gnxgeo/line_circle.h"
#include "gnxgeo/polygon.h"
#include "gnxgraphics/rect.h"
#include "gnxsys/exception.h"
#include "gnxsys/message_record.h"
#include "memory_canvas.h"

namespace gnx {
namespace {

using testing::GeoTest;

// Collects the reported codes in the order they arrive. It lives on the test's stack, so it has to
// be detached before the test ends.
class CodeWatch : public CClientEvent {
 public:
  bool OnException(uint32_t code, const char16_t*) override {
    m_Codes.push_back(code);
    return true;
  }
  std::vector<uint32_t> m_Codes;
};

class CircleKindsTest : public GeoTest {
 protected:
  // The text of the latest message, or an empty one when there is none, so that a missing message
  // fails the comparison instead of reading the back of an empty list.
  static std::u16string LastText() {
    auto messages = gnxsys::RecentMessages();
    return messages.empty() ? u"" : messages.back().text;
  }
  static void ExpectCircle(CCircle* c, TCoord x, TCoord y, int32_t r, const char* what) {
    // The null check leaves this helper before the circle is used; the calling test then goes on
    // with its next line.
    ASSERT_NE(c, nullptr) << what;
    EXPECT_EQ(c->GetCenterX(), x) << what;
    EXPECT_EQ(c->GetCenterY(), y) << what;
    EXPECT_EQ(c->GetRadius(), r) << what;
  }
};

// The distance is rounded to a whole number and then compared with the radius: 10.44 and 9.90 both
// become 10 and lie on the line, 10.77 becomes 11 and lies outside, 9.22 becomes 9 and lies
// inside.
TEST_F(CircleKindsTest, PointTestsAtTheRoundedDistance) {
  auto* area = new CAreaCircle(0, 0, 10);
  auto* line = new CLineCircle(0, 0, 10);
  struct Case {
    TCoord x, y;  // distance from the centre
    bool inArea, boundary, onLine;
  };
  const Case cases[] = {
      {3, 10, true, true, true},     // 10.44: within 0.5 of the line
      {4, 10, false, false, false},  // 10.77
      {10, 0, true, true, true},
      {7, 7, true, true, true},      // 9.90
      {6, 7, true, false, false},    // 9.22
      {0, 0, true, false, false},
  };
  for (const Case& c : cases) {
    // Starts as the opposite of the expected value, so a call that leaves the flag unwritten
    // fails, for points outside as well.
    bool boundary = !c.boundary;
    EXPECT_EQ(area->IsInside(c.x, c.y, &boundary), c.inArea) << c.x << "," << c.y;
    EXPECT_EQ(boundary, c.boundary) << c.x << "," << c.y;
    EXPECT_EQ(line->IsInside(c.x, c.y, nullptr), c.onLine) << c.x << "," << c.y;
  }
  // From a point inside, the area circle also measures to its edge: 10 - 4 = 6, not 0.
  EXPECT_DOUBLE_EQ(area->Distance(0, 4), 6);
  EXPECT_DOUBLE_EQ(line->Distance(0, 13), 3);
}

TEST_F(CircleKindsTest, TransformsChangeTheCircleAndTheContourFollows) {
  struct Step {
    const char* what;
    std::function<void(CGeoType*)> apply;
    TCoord x, y;
    int32_t r;
  };
  // The steps add up on the same two objects, so each row expects the state left by the rows
  // before it. The centre goes from (0, 0) to (100, 0), turns to (0, 100), doubles to (0, 200)
  // with radius 20 and is mirrored in the x axis to (0, -200). A new row in the middle changes the
  // expectations of those below.
  const Step steps[] = {
      {"move", [](CGeoType* g) { g->Move(100, 0); }, 100, 0, 10},
      {"rotate", [](CGeoType* g) { g->Rotate(0, 0, 90.0); }, 0, 100, 10},
      {"scale", [](CGeoType* g) { g->Scale(0, 0, 2.0, 2.0); }, 0, 200, 20},
      {"mirror", [](CGeoType* g) { g->Symmetric(0, 0, 1, 0); }, 0, -200, 20},
  };
  auto* area = new CAreaCircle(0, 0, 10);
  auto* line = new CLineCircle(0, 0, 10);
  // The contours are made before the changes.
  ASSERT_GT(area->GetPoints()->GetCount(), 4u);
  // With the points already made, a contour that a change failed to renew would show its old box
  // below.
  ASSERT_GT(line->GetPoints()->GetCount(), 4u);
  for (const Step& s : steps) {
    s.apply(area);
    s.apply(line);
    ExpectCircle(area->GetCircle(), s.x, s.y, s.r, s.what);
    ExpectCircle(line->GetCircle(), s.x, s.y, s.r, s.what);
    TRect box;
    area->GetPoints()->GetMbr(box);
    // The box must fit exactly, which needs contour points at the far left, right, top and bottom
    // of the circle.
    EXPECT_EQ(box, TRect(static_cast<TCoord>(s.x - s.r), static_cast<TCoord>(s.y - s.r), static_cast<TCoord>(s.x + s.r),
                         static_cast<TCoord>(s.y + s.r)))
        << s.what;
    line->GetPoints()->GetMbr(box);
    EXPECT_EQ(box.MinX, s.x - s.r) << s.what;
    EXPECT_EQ(area->Identify(s.x, s.y, 0, nullptr), area) << s.what;
    // The outline is looked for at its rightmost point, since its centre, where the area circle is
    // found, is not on the line.
    EXPECT_EQ(line->Identify(static_cast<TCoord>(s.x + s.r), s.y, 0, nullptr), line) << s.what;
  }
  const double area20 = area->GetArea(static_cast<CAnyProjection*>(nullptr));
  // The contour consists of straight pieces, so its area differs a little from that of the true
  // circle, about 1257; the tolerance of 40 is some 3 percent.
  EXPECT_NEAR(area20, 3.14159 * 400, 40);

  // Into a target, and read back: the target's contour is made again as well.
  auto* target = new CAreaCircle(5, 5, 3);
  // Makes the contour of the old circle, so that the copy has something outdated to replace.
  target->GetPoints();
  EXPECT_EQ(area->Clone(target), target);
  ExpectCircle(target->GetCircle(), 0, -200, 20, "clone");
  EXPECT_DOUBLE_EQ(target->GetArea(static_cast<CAnyProjection*>(nullptr)), area20);
  auto* lineTarget = new CLineCircle(5, 5, 3);
  lineTarget->GetPoints();
  line->Clone(lineTarget);
  TRect box;
  lineTarget->GetPoints()->GetMbr(box);
  EXPECT_EQ(box, TRect(-20, -220, 20, -180));
  testing::AffineProjection shift(1, 10, 0);
  // The projection moves x by 10 and keeps y: the box from -20 to 20 becomes -10 to 30.
  area->ConvertToProjection(&shift, &shift, nullptr);
  area->GetPoints()->GetMbr(box);
  EXPECT_EQ(box, TRect(-10, -220, 30, -180));

  // Unequal factors: a new plain value, the circle as it was.
  CGeoType* oval = area->Scale(0, 0, 2.0, 1.0);
  // The result is another object, so a caller of Scale has to go on with the returned value and
  // not with the one it called.
  ASSERT_NE(oval, area);
  // The plain type 0x400, where an area circle has 0x401: the stretched shape is no longer a
  // circle.
  EXPECT_EQ(oval->GetType(), 0x400);
  ExpectCircle(area->GetCircle(), 10, -200, 20, "after an oval");
  CGeoType* stretched = line->Scale(0, 0, 1.0, 3.0);
  ASSERT_NE(stretched, line);
  EXPECT_EQ(stretched->GetType(), 0x800);
  oval->GetMbr(box);
  // The circle's right edge lies at 10 + 20 = 30, and the x factor 2 from the origin takes it to
  // 60.
  EXPECT_EQ(box.MaxX, 60);
}

TEST_F(CircleKindsTest, BufferAndBandZones) {
  auto* area = new CAreaCircle(0, 0, 10);
  // A negative distance shrinks the circle. Here 10 - 10 leaves radius 0, which gives no zone; -9
  // below leaves 1, which does.
  EXPECT_EQ(area->CreateBufferZone(-10, 0), nullptr);
  auto* small = static_cast<CAreaCircle*>(area->CreateBufferZone(-9, 0));
  ASSERT_NE(small, nullptr);
  EXPECT_EQ(small->GetCircle()->GetRadius(), 1);
  EXPECT_EQ(area->CreateBufferZone(32758, 0), nullptr) << "r + d = 32768";
  auto* copy = static_cast<CAreaCircle*>(area->CreateBufferZone(0, 0));
  ASSERT_NE(copy, nullptr);
  // Distance 0 still gives a new object, so changing the zone cannot change its source.
  EXPECT_NE(copy, area);
  ExpectCircle(copy->GetCircle(), 0, 0, 10, "copy");
  // The new radius of 1010 is small enough by itself, but the right edge would lie at 32000 + 1010
  // = 33010, past 32767.
  EXPECT_EQ((new CAreaCircle(32000, 0, 10))->CreateBufferZone(1000, 0), nullptr);
  // A point's buffer zone is an area circle about it.
  auto* zone = static_cast<CAreaCircle*>((new CGeoPoint(5, 6))->CreateBufferZone(7, 0));
  ASSERT_NE(zone, nullptr);
  ExpectCircle(zone->GetCircle(), 5, 6, 7, "point zone");

  auto* line = new CLineCircle(0, 0, 100);
  EXPECT_EQ(line->CreateBufferBandZone(0, 5, 0), nullptr);
  // The outer radius would be 100 + 32700 = 32800, past the same limit.
  EXPECT_EQ(line->CreateBufferBandZone(32700, 0, 0), nullptr);
  // Both distances count on both sides of the line: 100 + 10 + 5 = 115 for the outer circle and
  // 100 - 10 - 5 = 85 for the hole. The outer circle comes first in the list.
  auto* band = static_cast<CComplexArea*>(line->CreateBufferBandZone(10, 5, 0));
  ASSERT_NE(band, nullptr);
  ASSERT_EQ(band->GetType(), 0x600);
  ASSERT_EQ(band->GetPolygons()->GetCount(), 2u);
  ExpectCircle(static_cast<CAreaCircle*>(band->GetPolygons()->DoGetInstance(0))->GetCircle(), 0, 0, 115, "outer");
  ExpectCircle(static_cast<CAreaCircle*>(band->GetPolygons()->DoGetInstance(1))->GetCircle(), 0, 0, 85, "hole");
  // As wide as the circle: the whole disc.
  auto* disc = static_cast<CAreaCircle*>(line->CreateBufferBandZone(100, 0, 0));
  ASSERT_NE(disc, nullptr);
  EXPECT_EQ(disc->GetType(), 0x401);
  EXPECT_EQ(disc->GetCircle()->GetRadius(), 200);
}

TEST_F(CircleKindsTest, RefusedEditsNameTheirClassAndOperation) {
  auto* area = new CAreaCircle(0, 0, 10);
  auto* line = new CLineCircle(0, 0, 10);
  struct Case {
    std::u16string text;
    std::function<void()> edit;
  };
  // Find and one form of Insert take a variable for the index; the lambdas share this one.
  int32_t index = 0;
  const Case cases[] = {
      {u"<CAreaCircle::Find>", [&] { area->Find(1, 1, index, 1); }},
      {u"<CAreaCircle::Append>", [&] { area->Append(1, 1); }},
      {u"<CAreaCircle::Insert>", [&] { area->Insert(1, 1, 1, index); }},
      {u"<CAreaCircle::Insert>", [&] { area->Insert(0, 1, 1); }},
      {u"<CAreaCircle::Delete>", [&] { area->Delete(0); }},
      {u"<CAreaCircle::MoveVertex>", [&] { area->MoveVertex(1, 1, 0, 0); }},
      {u"<CAreaCircle::SetGap>", [&] { area->SetGap(1, 1, 0, 0); }},
      {u"<CLineCircle::Find>", [&] { line->Find(1, 1, index, 1); }},
      {u"<CLineCircle::Append>", [&] { line->Append(1, 1); }},
      {u"<CLineCircle::Insert>", [&] { line->Insert(1, 1, 1, index); }},
      {u"<CLineCircle::Insert>", [&] { line->Insert(0, 1, 1); }},
      {u"<CLineCircle::Delete>", [&] { line->Delete(0); }},
      {u"<CLineCircle::MoveVertex>", [&] { line->MoveVertex(1, 1, 0, 0); }},
      {u"<CLineCircle::SetGap>", [&] { line->SetGap(1, 1, 0, 0); }},
  };
  for (const Case& c : cases) {
    // Neighbouring rows can expect the same text, as both forms of Insert do. Without clearing, a
    // row that reported nothing would pass on the message of the row before.
    gnxsys::ClearRecentMessages();
    EXPECT_THROW(c.edit(), gnxsys::CException);
    EXPECT_NE(LastText().find(u"Circle don't support this operation. " + c.text), std::u16string::npos);
  }
  ExpectCircle(area->GetCircle(), 0, 0, 10, "area unchanged");
  CodeWatch watch;
  // Attached only now, so the exceptions thrown by the table above are not among the codes.
  m_Client.AttachEvent(&watch);
  // Delete with two arguments answers false and reports a code, where the form with one argument
  // throws.
  EXPECT_FALSE(area->Delete(0, 1));
  EXPECT_FALSE(line->Delete(0, 1));
  m_Client.DetachEvent(&watch);
  // The order matters too: the area circle's code comes first because it was called first.
  EXPECT_EQ(watch.m_Codes, (std::vector<uint32_t>{1014, 1013}));
}

TEST_F(CircleKindsTest, StoredFormsAndCutForms) {
  for (CPoly* value : std::initializer_list<CPoly*>{new CAreaCircle(1, 2, 3), new CLineCircle(1, 2, 3)}) {
    CStream stream;
    ASSERT_TRUE(value->ObjectToBuffer(&stream));
    ASSERT_EQ(stream.GetSize(), 20u);
    // The size announced beforehand must equal the bytes really written.
    EXPECT_EQ(value->GetPreferredSize(), 20u);
    const auto* bytes = static_cast<const uint8_t*>(stream.GetBuffer());
    // After the circle's reference, the empty vertex list: no points, empty bounds.
    EXPECT_EQ(std::vector<uint8_t>(bytes + 8, bytes + 12), (std::vector<uint8_t>{0, 0, 0, 0}));
    // Tries each shorter length from 0 to 19 bytes, so the data breaks off once at every possible
    // place.
    for (uint32_t size = 0; size < 20; ++size) {
      CStream cut;
      cut.Write(bytes, size);
      // Writing leaves the position at the end; without going back, the read would fail for that
      // reason and not for the missing bytes.
      cut.Seek(0);
      // Starts with other numbers than the stored 1, 2, 3, so a failed read that had already taken
      // over part of the data would be noticed.
      CPoly* kept = value->GetType() == 0x401 ? static_cast<CPoly*>(new CAreaCircle(7, 8, 9))
                                               : static_cast<CPoly*>(new CLineCircle(7, 8, 9));
      EXPECT_FALSE(kept->ObjectFromBuffer(&cut)) << size;
      CCircle* c = kept->GetType() == 0x401 ? static_cast<CAreaCircle*>(kept)->GetCircle()
                                             : static_cast<CLineCircle*>(kept)->GetCircle();
      ExpectCircle(c, 7, 8, 9, "cut");
    }
  }
}

TEST_F(CircleKindsTest, TopologyAndTheComposite) {
  auto* line = new CLineCircle(0, 0, 10);
  EXPECT_TRUE(line->TopologyTest(0));
  EXPECT_TRUE(line->TopologyTest(0x41));
  // A radius of 0 fails this test for the line circle, while the area circle on the next line
  // passes it.
  EXPECT_FALSE((new CLineCircle(0, 0, 0))->TopologyTest(0x01));
  EXPECT_TRUE((new CAreaCircle(0, 0, 0))->TopologyTest(0x01));
  EXPECT_FALSE((new CAreaCircle(0, 0, 0))->SelfIntersectionTest());
  auto* o = new CGeoObject;
  EXPECT_TRUE(o->AddPolyline(line, 0x40));
  EXPECT_NE(o->AddLineCircle(5, 5, 3, 0x41), nullptr);
  // The composite refuses the line circle of radius 0 and returns null, so its result has to be
  // checked before use.
  EXPECT_EQ(o->AddLineCircle(5, 5, 0, 0x41), nullptr);
  EXPECT_NE(o->AddAreaCircle(50, 50, 3, 0), nullptr);
  // The type joins the bits of both kinds, 0x802 and 0x401, which make 0xC03, with 0x100.
  EXPECT_EQ(o->GetType(), 0xD03);
  CPtr<CGeoType> simple;
  EXPECT_TRUE(line->Generalize(5, simple));
  // Success with an empty result: a caller has to ask IsExist before it uses the simplified value.
  EXPECT_FALSE(simple.IsExist());
}

TEST_F(CircleKindsTest, CommonPointsOfLineCircles) {
  testing::GeosOracle geos;
  // The expected contact follows from the distance d of the centres. Outer touch is d = 80 = 50 +
  // 30, inner touch d = 20 = 70 - 50 or 50 - 30. At (40, 30) d is 50, between 35 - 50 taken
  // positive, 15, and 85, hence two crossings. Only equal circles share a line.
  struct Case {
    const char* what;
    TCoord x, y;
    int32_t r;
    bool found;
    uint32_t lines, points;
  };
  // Against the circle (0, 0) radius 50.
  const Case cases[] = {
      {"concentric equal", 0, 0, 50, true, 1, 0},   {"concentric other", 0, 0, 30, false, 0, 0},
      {"outer touch", 80, 0, 30, true, 0, 1},        {"apart", 90, 0, 30, false, 0, 0},
      {"inner touch, inside", 20, 0, 70, true, 0, 1}, {"inner touch, holding", 20, 0, 30, true, 0, 1},
      {"inside, no contact", 5, 0, 20, false, 0, 0},  {"two crossings", 40, 30, 35, true, 0, 2},
      {"two crossings, level", 60, 0, 30, true, 0, 2},
  };
  for (const Case& c : cases) {
    auto* mine = new CLineCircle(0, 0, 50);
    auto* other = new CLineCircle(c.x, c.y, c.r);
    // New lists for each row, so the counts below belong to this pair alone.
    auto* lines = new CArray<CPolyline>;
    auto* points = new CArray<CGeoPoint>;
    EXPECT_EQ(mine->Intersect(other, *lines, *points), c.found) << c.what;
    EXPECT_EQ(lines->GetCount(), c.lines) << c.what;
    ASSERT_EQ(points->GetCount(), c.points) << c.what;
    const GEOSGeometry* a = geos.Boundary(geos.Disc(0, 0, 50, 256));
    const GEOSGeometry* b = geos.Boundary(geos.Disc(c.x, c.y, c.r, 256));
    for (uint32_t i = 0; i < points->GetCount(); ++i) {
      CGeoPoint* p = points->GetAt(i);
      // Within a unit of both circle lines.
      EXPECT_LT(geos.Distance(geos.Point(p->GetX(), p->GetY()), a), 1.0) << c.what;
      EXPECT_LT(geos.Distance(geos.Point(p->GetX(), p->GetY()), b), 1.0) << c.what;
    }
    // Only real crossings are compared point by point. GEOS works with outlines of straight
    // pieces, which near a touch may meet more than once or not at all.
    if (c.points == 2) {
      const auto expected = geos.CommonPoints(a, b);
      ASSERT_EQ(expected.size(), 2u) << c.what;
      // Either order of the two points is accepted: for each point GEOS finds, one of ours has to
      // lie within a unit.
      for (const auto& e : expected) {
        bool near = false;
        for (uint32_t i = 0; i < 2; ++i)
          near = near || std::hypot(points->GetAt(i)->GetX() - e.first, points->GetAt(i)->GetY() - e.second) < 1.0;
        EXPECT_TRUE(near) << c.what << " " << e.first << "," << e.second;
      }
    }
  }
  // A plain line: the points where its segments meet the circle line.
  auto* mine = new CLineCircle(0, 0, 10);
  auto* line = new CPolyline;
  line->Append(-20, 0);
  line->Append(0, 0);
  line->Append(0, 20);
  auto* lines = new CArray<CPolyline>;
  auto* points = new CArray<CGeoPoint>;
  // The first segment meets the circle at (-10, 0), the second at (0, 10), and the points come in
  // that order. The shared vertex (0, 0) is the centre and gives none.
  EXPECT_TRUE(mine->Intersect(line, *lines, *points));
  ASSERT_EQ(points->GetCount(), 2u);
  EXPECT_EQ(points->GetAt(0)->GetX(), -10);
  EXPECT_EQ(points->GetAt(1)->GetY(), 10);

  // A polygon the circle misses: subtracting it leaves a copy, intersecting nothing.
  auto* far = new CPolygon;
  far->FromRect(100, 100, 200, 200);
  CGeoType* kept = mine->DoIntersect(far, true);
  ASSERT_NE(kept, nullptr);
  EXPECT_NE(kept, mine);
  // The copy is still a line circle, 0x802, and has not become a plain line, 0x800.
  EXPECT_EQ(kept->GetType(), 0x802);
  EXPECT_EQ(mine->DoIntersect(far, false), nullptr);
}

class CirclePaintTest : public testing::MemoryCanvasTest {};

TEST_F(CirclePaintTest, LineCircleDrawsItsOutlineOnly) {
  m_Canvas->GetBrush()->Create(CBrush::kSolid, 0x0000FF, 0);
  auto* line = new CLineCircle(32, 32, 10);
  EXPECT_TRUE(line->DoPaint(m_Canvas, nullptr));
  // The topmost point of the outline, 32 - 10 = 22.
  EXPECT_EQ(At(32, 22), 0x000000u);
  EXPECT_EQ(At(32, 32), 0xFFFFFFu) << "not filled";
  // The canvas keeps its solid brush after the outline was drawn without a filling, so what is
  // painted next is filled again.
  EXPECT_EQ(m_Canvas->GetBrush()->GetType(), CBrush::kSolid);
  // Drawn about the same centre, so it has to come after the check that this pixel was left white.
  auto* area = new CAreaCircle(32, 32, 5);
  EXPECT_TRUE(area->DoPaint(m_Canvas, nullptr));
  EXPECT_EQ(At(32, 32), 0x0000FFu) << "the area circle is filled";
}

}  // namespace
}  // namespace gnx

// The composite read as one value and the operations on all its primitives.
#include <cfloat>
#include <functional>
#include <string>
#include <vector>

#include "geo_fixture.h"
#include "gnx/message.h"
#include "gnxgeo/area_circle.h"
#include "gnxgeo/complex_area.h"
#include "gnxgeo/geo_object.h"
#include "gnxgeo/geo_point.h"
#include "gnxgeo/geo_tools.h"
#include "gnxgeo/label.h"
#include "gnxgeo/polygon.h"
#include "gnxgeo/polyline.h"
#include "gnxgraphics/rect.h"
#include "gnxsys/exception.h"
#include <typeinfo>

namespace gnx {
namespace {

using testing::GeoTest;
using K = CGeoType::TIntersect;
using TIterator = CGeoType::TIterator;

// Takes two opposite corners; the caller adds the result to a composite or passes it as an
// operand.
CPolygon* Rect(int x1, int y1, int x2, int y2) {
  auto* polygon = new CPolygon;
  polygon->FromRect(x1, y1, x2, y2);
  return polygon;
}

CPolyline* Line(std::initializer_list<TPoint> points) {
  auto* line = new CPolyline;
  for (const TPoint& p : points) line->Append(p.x, p.y);
  return line;
}

// Opens two members to the tests: m_State, which has to be 0 again after a transform, and
// m_CustomTools, which takes over the painting when set.
class Probe : public CGeoObject {
 public:
  int32_t State() const { return m_State; }
  void SetTools(CGeoTools* tools) { m_CustomTools = tools; }
};

// A point whose Move raises.
class FailingPoint : public CGeoPoint {
 public:
  using CGeoPoint::CGeoPoint;
  // RunError is expected to throw gnxsys::CException, so the return only satisfies the signature.
  CGeoType* Move(int32_t, int32_t) override {
    RunError(static_cast<TErrorType>(3), u"moving fails", this);
    return this;
  }
};

class GeoObjectOpsTest : public GeoTest {
 protected:
  // Groups: areas [square, circle], lines [line], points [point].
  Probe* Fixture() {
    auto* o = new Probe;
    o->AddPolygon(Rect(0, 0, 10, 10), 0);
    o->AddPolygon(new CAreaCircle(50, 50, 5), 0);
    o->AddPolyline(Line({{0, 20}, {30, 20}}), 0);
    o->AddPoint(100, 100, 0);
    return o;
  }
  // One rectangle per primitive, in iterator order. Comparing two results checks the count, the
  // order and the extents, but not the class of a primitive or its shape inside the rectangle.
  static std::vector<TRect> Bounds(CGeoObject* o) {
    std::vector<TRect> out;
    TIterator it;
    for (CGeoType* p = o->FindFirstBlock(it); p; p = o->FindNextBlock(it)) {
      TRect r;
      p->GetMbr(r);
      out.push_back(r);
    }
    return out;
  }
};

TEST_F(GeoObjectOpsTest, IdentifyTiesMissesAndStepping) {
  auto* o = new CGeoObject;
  CPolygon* a = Rect(0, 0, 10, 10);
  CPolygon* b = Rect(2, 2, 12, 12);
  CPolygon* c = Rect(4, 4, 14, 14);
  for (CPolygon* p : {a, b, c}) o->AddPolygon(p, 0);
  double d = 0;
  // (5, 5) lies inside all three squares, so each distance is 0 and only the order of insertion
  // can decide.
  EXPECT_EQ(o->Identify(5, 5, 1, &d), a) << "a tie goes to the first";
  EXPECT_EQ(d, 0);
  EXPECT_EQ(o->Identify(50, 50, 1, &d), nullptr);
  // A miss overwrites the 0 left by the call before, so a caller may compare distances without
  // checking the pointer first.
  EXPECT_EQ(d, DBL_MAX);
  EXPECT_EQ(o->Identify(5, 5, 1, nullptr, &d), a);
  // The fourth argument is the previous answer: passing it back steps to the next primitive under
  // the same spot, and null starts from the front.
  EXPECT_EQ(o->Identify(5, 5, 1, a, &d), b);
  EXPECT_EQ(o->Identify(5, 5, 1, b, &d), c);
  EXPECT_EQ(o->Identify(5, 5, 1, c, &d), a) << "after the last: the nearest";
}

TEST_F(GeoObjectOpsTest, BoundsMeasuresAndReductions) {
  auto* o = new CGeoObject;
  auto* bow = new CPolygon;
  // The edges (0, 0)-(10, 10) and (10, 0)-(0, 10) cross at (5, 5), so the contour does not pass
  // the test that mode 0x41 asks for.
  const TPoint cross[] = {{0, 0}, {10, 10}, {10, 0}, {0, 10}, {0, 0}};
  bow->GetPoints()->SetPoints(cross, 5);
  EXPECT_FALSE(o->AddPolygon(bow, 0x41));  // leaves an empty first group
  o->AddPolygon(Rect(20, 20, 30, 40), 0);
  TRect r;
  EXPECT_TRUE(o->GetMbr(r));
  // The empty group adds nothing here; if it counted as a zero rectangle, the bounds would reach
  // back to (0, 0).
  EXPECT_EQ(r, TRect(20, 20, 30, 40));
  o->AddPolyline(Line({{0, 0}, {3, 4}}), 0);
  // 10 by 20 gives 200, and the line adds no area.
  EXPECT_DOUBLE_EQ(o->GetArea(nullptr), 200);
  // Only the line counts, with sides 3 and 4 giving 5; the rectangle's perimeter of 60 is left
  // out.
  EXPECT_DOUBLE_EQ(o->GetLength(), 5);

  struct Case {
    const char* what;
    std::function<CGeoObject*()> make;
    int expect;  // 0 null, 1 the lone primitive, 2 the composite
  };
  // Declared before the table because the second case captures it by reference and fills it when
  // make runs, just before Simplify is compared with it.
  CPolygon* lone = nullptr;
  const Case cases[] = {
      {"no groups", [] { return new CGeoObject; }, 0},
      {"one polygon", [&] { auto* x = new CGeoObject; lone = Rect(0, 0, 1, 1); x->AddPolygon(lone, 0); return x; }, 1},
      {"a polygon and a point", [] { auto* x = new CGeoObject; x->AddPolygon(Rect(0, 0, 1, 1), 0); x->AddPoint(5, 5, 0); return x; }, 2},
      {"two polygons", [] { auto* x = new CGeoObject; x->AddPolygon(Rect(0, 0, 1, 1), 0); x->AddPolygon(Rect(3, 3, 4, 4), 0); return x; }, 2},
  };
  for (const Case& c : cases) {
    CGeoObject* x = c.make();
    CGeoType* s = x->Simplify();
    if (c.expect == 0) { EXPECT_EQ(s, nullptr) << c.what; }
    if (c.expect == 1) { EXPECT_EQ(s, lone) << c.what; }
    if (c.expect == 2) { EXPECT_EQ(s, x) << c.what; }
  }
  // Packing: one area with holes of one contour gives the contour.
  auto* holed = new CComplexArea;
  CPolygon* only = Rect(0, 0, 5, 5);
  holed->GetPolygons()->DoAppend(only);
  auto* packed = new CGeoObject;
  packed->AddComplexArea(holed, 0);
  // Unwrapping goes through two levels here, from the composite to the area with holes and on to
  // its one contour.
  EXPECT_EQ(packed->GetPacked(), only);
  holed->GetPolygons()->DoAppend(Rect(1, 1, 2, 2));
  // With a second contour the area itself is needed to hold both, so unwrapping stops one level
  // earlier.
  EXPECT_EQ(packed->GetPacked(), holed);
  EXPECT_EQ(o->GetPacked(), o);
}

TEST_F(GeoObjectOpsTest, TheBlockIteratorWalksBothWays) {
  auto* o = new CGeoObject;
  CGeoPoint* a = o->AddPoint(1, 1, 0);
  CGeoPoint* b = o->AddPoint(2, 2, 0);
  // An empty group between the points and the line.
  o->GetGroups()->DoAppend(new CArray<CGeoType>);
  CPolyline* c = Line({{0, 0}, {5, 5}});
  o->AddPolyline(c, 0);
  TIterator it;
  std::vector<CGeoType*> forward;
  // The groups are points, empty, line, so the step from b to c has to pass over group 1 without
  // ending the walk.
  for (CGeoType* p = o->FindFirstBlock(it); p; p = o->FindNextBlock(it)) forward.push_back(p);
  EXPECT_EQ(forward, (std::vector<CGeoType*>{a, b, c}));
  // One past the last of the three groups; from there a step back finds nothing, so a backward
  // walk has to begin with FindLastBlock.
  EXPECT_EQ(it.m_Group, 3);
  EXPECT_EQ(o->FindPrevBlock(it), nullptr) << "past the end";
  std::vector<CGeoType*> backward;
  for (CGeoType* p = o->FindLastBlock(it); p; p = o->FindPrevBlock(it)) backward.push_back(p);
  EXPECT_EQ(backward, (std::vector<CGeoType*>{c, b, a}));
  // The backward walk ends before the first group, the mirror of the 3 above.
  EXPECT_EQ(it.m_Group, -1);
  EXPECT_EQ(it.m_Index, 0);
  o->GetIterator(it, b);
  EXPECT_EQ(it.m_Group, 0);
  EXPECT_EQ(it.m_Index, 1);
  o->GetIterator(it, new CGeoPoint(9, 9));
  // The iterator still stands on b, group 0 and index 1, from the call before, so a caller can't
  // tell from it that the search failed.
  EXPECT_EQ(it.m_Index, 1) << "a stranger leaves it";
  o->GetIterator(it, nullptr);
  EXPECT_EQ(it.m_Group, -1);
}

TEST_F(GeoObjectOpsTest, TransformsReachEveryPrimitiveOnce) {
  struct Case {
    const char* what;
    std::function<void(CGeoType*)> apply;
  };
  // A skipped or repeated primitive shows in the bounds. Moving by (7, -3) takes the square to (7,
  // -3)-(17, 7), and a second move would give (14, -6)-(24, 4). Under the mirror only the line
  // shows it, since the other three are symmetric about the diagonal.
  const Case cases[] = {
      {"move", [](CGeoType* g) { g->Move(7, -3); }},
      {"rotate", [](CGeoType* g) { g->Rotate(5, 5, 90.0); }},
      {"scale", [](CGeoType* g) { g->Scale(0, 0, 2.0, 2.0); }},
      {"mirror", [](CGeoType* g) { g->Symmetric(0, 0, 1, 1); }},
  };
  for (const Case& c : cases) {
    Probe* o = Fixture();
    Probe* alone = Fixture();
    c.apply(o);
    EXPECT_EQ(o->State(), 0) << c.what;
    // Each primitive alone, by its own rule.
    TIterator it;
    for (CGeoType* p = alone->FindFirstBlock(it); p; p = alone->FindNextBlock(it)) c.apply(p);
    EXPECT_EQ(Bounds(o), Bounds(alone)) << c.what;
  }
  // A primitive that raises: the state is clear afterwards, so an editing message
  // takes effect.
  Probe* o = Fixture();
  o->AddPoint(new FailingPoint(200, 200), 0);
  EXPECT_THROW(o->Move(1, 1), gnxsys::CException);
  EXPECT_EQ(o->State(), 0);
  auto* extra = new CGeoPoint(300, 300);
  // Code 20204 adds a point whose pointer travels as the integer parameter. With a state other
  // than 0 the message would change nothing, so it proves that the state was cleared.
  CMessage message(nullptr, 20204, nullptr, static_cast<int64_t>(reinterpret_cast<uintptr_t>(extra)), 0, 0, 0);
  EXPECT_TRUE(o->DoMessage(&message));
  // The points at (100, 100), (200, 200) and (300, 300); the one that raised is still held.
  EXPECT_EQ(o->FindGroup(0x1000, false)->GetCount(), 3u);
}

TEST_F(GeoObjectOpsTest, CopiesProjectionAndGeneralisation) {
  Probe* o = Fixture();
  auto* copy = static_cast<CGeoObject*>(o->Clone(nullptr));
  EXPECT_EQ(copy->GetType(), o->GetType());
  EXPECT_EQ(Bounds(copy), Bounds(o));
  // Different addresses: the clone has its own primitives, so moving it below leaves the source
  // alone.
  EXPECT_NE(copy->FindGroup(0x600, false)->DoGetInstance(0), o->FindGroup(0x600, false)->DoGetInstance(0));
  EXPECT_EQ(o->StrictClone(new CGeoObject), nullptr) << "another shape";
  // Moves the copy away first, so that the equal bounds below can only come from StrictClone
  // writing the source's values into it.
  copy->Move(1, 1);
  EXPECT_EQ(o->StrictClone(copy), copy);
  EXPECT_EQ(Bounds(copy), Bounds(o));

  testing::AffineProjection twice(2, 0, 0);
  auto* target = new CGeoObject;
  EXPECT_TRUE(o->ConvertToProjection(&twice, &twice, target));
  std::vector<TRect> expected = Bounds(o);
  std::vector<TRect> got = Bounds(target);
  ASSERT_EQ(got.size(), expected.size());
  EXPECT_EQ(got[0], TRect(0, 0, 20, 20));
  EXPECT_EQ(got[3], TRect(200, 200, 200, 200));
  EXPECT_EQ(Bounds(o), expected) << "the source is unchanged";
  // Bounds can't tell a circle from a polygon of the same extent, so the classes are compared pair
  // by pair.
  TIterator a, b;
  for (CGeoType *p = o->FindFirstBlock(a), *q = target->FindFirstBlock(b); p && q;
       p = o->FindNextBlock(a), q = target->FindNextBlock(b))
    EXPECT_EQ(typeid(*p), typeid(*q));

  // Lines, areas, a circle and points: the result passes the topology test and carries
  // the kinds; points are shared as they are.
  o->AddPolyline(Line({{0, 50}, {10, 51}, {20, 50}, {30, 51}, {40, 50}}), 0);
  CPtr<CGeoType> result;
  ASSERT_TRUE(o->Generalize(2.0, result));
  auto* simple = static_cast<CGeoObject*>(result.Get());
  EXPECT_TRUE(simple->TopologyTest(8));
  // 0x1C00 is 0x400 for areas, 0x800 for lines and 0x1000 for points.
  EXPECT_EQ(simple->GetType() & 0x1C00, 0x1C00);
  // The very same array, not an equal one: a change to the points through either composite is seen
  // in both.
  EXPECT_EQ(simple->FindGroup(0x1000, false), o->FindGroup(0x1000, false));
  EXPECT_EQ(simple->FindGroup(0x600, false)->GetCount(), 2u) << "the circle kept";
  auto* points = new CGeoObject;
  points->AddPoint(1, 1, 0);
  ASSERT_TRUE(points->Generalize(1.0, result));
  EXPECT_EQ(result->GetType(), 0x1100) << "the kinds of the shared groups count";
}

TEST_F(GeoObjectOpsTest, TestsSetOperationsAndDeletion) {
  Probe* o = Fixture();
  K kind = CGeoType::itNone;
  EXPECT_TRUE(o->IsIntersect(new CGeoPoint(5, 5), &kind));
  EXPECT_EQ(kind, CGeoType::itContain);
  EXPECT_FALSE(o->IsIntersect(new CGeoPoint(500, 500), &kind));
  // A negative answer also resets kind, which still held itContain from the call before.
  EXPECT_EQ(kind, CGeoType::itNone);
  // Apart: a copy; from an empty composite: nothing.
  CGeoType* left = o->Subtract(Rect(1000, 1000, 1001, 1001));
  ASSERT_NE(left, nullptr);
  EXPECT_NE(left, o);
  EXPECT_EQ(Bounds(static_cast<CGeoObject*>(left)), Bounds(o));
  EXPECT_EQ((new CGeoObject)->Subtract(Rect(0, 0, 1, 1)), nullptr);
  EXPECT_EQ(o->Intersect(nullptr), nullptr);

  CGeoType* stranger = Rect(0, 0, 10, 10);
  // Deletion goes by address, not by shape: this rectangle equals the square, yet both areas stay.
  EXPECT_EQ(o->Delete(stranger, false), o);
  EXPECT_EQ(o->FindGroup(0x600, false)->GetCount(), 2u);
  CGeoType* square = static_cast<CGeoType*>(o->FindGroup(0x600, false)->DoGetInstance(0));
  o->Delete(square, false);
  EXPECT_EQ(o->FindGroup(0x600, false)->GetCount(), 1u);
  // A hole of an area with holes goes out of that area.
  auto* holed = new CComplexArea;
  CPolygon* hole = Rect(2, 2, 3, 3);
  holed->GetPolygons()->DoAppend(Rect(0, 0, 5, 5));
  holed->GetPolygons()->DoAppend(hole);
  auto* h = new CGeoObject;
  h->AddComplexArea(holed, 0);
  h->Delete(hole, false);
  EXPECT_EQ(holed->GetPolygons()->GetCount(), 1u);
  // The answer is the composite while it still holds something and null once its last primitive
  // has gone, so callers have to use the returned pointer.
  EXPECT_EQ(h->Delete(holed, true), nullptr) << "nothing left";
}

TEST_F(GeoObjectOpsTest, CustomToolsDrawEveryPrimitive) {
  // Records the type of each exported primitive and draws nothing.
  class Tools : public CGeoTools {
   public:
    void ExportToCanvasEx(int32_t type, CCanvas*) override {
      // Exports past the eighth are dropped so that the array is not overrun.
      if (m_Count < 8) m_Exported[m_Count++] = type;
    }
    void SetPrevToolType(int32_t kind) override {
      m_Resets += kind == 0;
      CGeoTools::SetPrevToolType(kind);
    }
    // Plain members: the tools live on the kernel heap, whose objects the fixture
    // never destroys.
    int32_t m_Exported[8] = {};
    int m_Count = 0;
    int m_Resets = 0;
  };
  Probe* o = Fixture();
  auto* tools = new Tools;
  o->SetTools(tools);
  EXPECT_TRUE(o->DoPaint(nullptr, nullptr));
  // One export per primitive in group order, the circle told from the square by 0x401 against
  // 0x400.
  EXPECT_EQ(std::vector<int32_t>(tools->m_Exported, tools->m_Exported + tools->m_Count),
            (std::vector<int32_t>{0x400, 0x401, 0x800, 0x1000}));
  // Two resets for four primitives, so the previous tool is not cleared for each one.
  EXPECT_EQ(tools->m_Resets, 2);
}

}  // namespace
}  // namespace gnx

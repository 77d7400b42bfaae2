/*
 * Checks how a composite sorts primitives into groups, keeps its kind bits, nests contours into
 * areas with holes, answers editing messages and reads its stored form. Primitives go in through
 * the Add methods or through messages, and the tests then look at the groups by position or by
 * kind and compare addresses, since the composite holds the very objects it was given. The area
 * tests turn the area group into text, or compare nesting depths with those GEOS computes.
 * Refusals are followed through the answers and through a client event that collects error codes.
 */
#include "gnxgeo/geo_object.h"

#include <algorithm>
#include <array>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "geo_fixture.h"
#include "geos_oracle.h"
#include "gnxgeo/bound_image.h"
#include "gnx/client_event.h"
#include "gnxgeo/complex_area.h"
#include "gnxgeo/geo_point.h"
#include "gnxgeo/geo_rect.h"
#include "gnxgeo/label.h"
#include "gnxgeo/line_circle.h"
#include "gnxgeo/area_circle.h"
#include "gnx/message.h"
#include "gnxgeo/polygon.h"
#include "gnxgeo/polyline.h"
#include "gnx/stream.h"

namespace gnx {
namespace {

using testing::GeoTest;

// Collects the codes reported to the client while attached. It lives on the test's stack, so it
// has to be detached before the test returns.
class CodeWatch : public CClientEvent {
 public:
  bool OnException(uint32_t code, const char16_t*) override {
    m_Codes.push_back(code);
    return true;
  }
  std::vector<uint32_t> m_Codes;
};

// The composite with its transform state at hand.
class Probe : public CGeoObject {
 public:
  // Any state other than 0 stands for a transform in progress, which lets a test send messages as
  // if from inside one.
  void SetState(int32_t state) { m_State = state; }
};

class GeoObjectTest : public GeoTest {
 protected:
  static CPolygon* Rect(int x1, int y1, int x2, int y2) {
    auto* polygon = new CPolygon;
    polygon->FromRect(x1, y1, x2, y2);
    return polygon;
  }
  static CPolyline* Line(int x1, int y1, int x2, int y2) {
    auto* line = new CPolyline;
    line->Append(static_cast<TCoord>(x1), static_cast<TCoord>(y1));
    line->Append(static_cast<TCoord>(x2), static_cast<TCoord>(y2));
    return line;
  }
  // DoGetInstance gives an untyped pointer, so the index must be below GetCount and the element
  // must really be a geometry.
  static CGeoType* At(CAnyArray* group, uint32_t i) { return static_cast<CGeoType*>(group->DoGetInstance(i)); }
  static CAnyArray* GroupAt(CGeoObject* o, uint32_t g) { return static_cast<CAnyArray*>(o->GetGroups()->DoGetInstance(g)); }
  // The area group as text: "P" a polygon, "C(n)" an area with holes of n contours,
  // each followed by the indices (in contours) of the contours it holds.
  static std::string Areas(CGeoObject* o, const std::vector<CGeoType*>& contours) {
    CAnyArray* group = o->FindGroup(0x600, false);
    if (!group) return "none";
    auto index = [&](CGeoType* c) {
      // A contour missing from the list gives the list's size, an index no expected text contains,
      // so the comparison fails visibly.
      return std::to_string(std::find(contours.begin(), contours.end(), c) - contours.begin());
    };
    std::string out;
    for (uint32_t i = 0; i < group->GetCount(); ++i) {
      CGeoType* a = At(group, i);
      if (!out.empty()) out += " ";
      // Only the low 16 bits hold the kind; exactly 0x600 is an area with holes, and anything else
      // in this group is a single contour.
      if ((a->GetType() & 0xffff) == 0x600) {
        CAnyArray* p = static_cast<CComplexArea*>(a)->GetPolygons();
        out += "C(";
        for (uint32_t k = 0; k < p->GetCount(); ++k) out += (k ? "," : "") + index(At(p, k));
        out += ")";
      } else {
        out += "P" + index(a);
      }
    }
    return out;
  }
};

TEST_F(GeoObjectTest, GroupsByKindInCreationOrder) {
  auto* o = new CGeoObject;
  EXPECT_EQ(o->GetType(), 0x100);
  EXPECT_TRUE(o->IsEmpty());
  CPolygon* p = Rect(0, 0, 10, 10);
  EXPECT_TRUE(o->AddPolygon(p, 0));
  // 0x100 for the composite itself plus 0x400 for the polygon.
  EXPECT_EQ(o->GetType(), 0x500);
  EXPECT_EQ(At(o->FindGroup(0x600, false), 0), p) << "the polygon itself, not a copy";
  EXPECT_TRUE(o->AddPolyline(Line(0, 0, 5, 5), 0));
  EXPECT_NE(o->AddPoint(3, 3, 0), nullptr);
  CPolygon* second = Rect(20, 20, 30, 30);
  EXPECT_TRUE(o->AddPolygon(second, 0));
  ASSERT_EQ(o->GetGroups()->GetCount(), 3u);
  // The second polygon joins the first group although two other groups were made since: a kind
  // gets a new group only when none is found for it.
  EXPECT_EQ(At(GroupAt(o, 0), 1), second);
  EXPECT_EQ(At(GroupAt(o, 1), 0)->GetType(), 0x800);
  EXPECT_EQ(At(GroupAt(o, 2), 0)->GetType(), 0x1000);
  // 0x100 + 0x400 + 0x800 + 0x1000: each kind adds its bit once, however many primitives it has.
  EXPECT_EQ(o->GetType(), 0x1D00);
  EXPECT_FALSE(o->IsEmpty());

  // Groups found by the kind of their first primitive.
  auto* circles = new CGeoObject;
  circles->AddPolygon(new CAreaCircle, 0);
  circles->AddPolyline(new CLineCircle, 0);
  // Circles carry type bits of their own, yet they are found under the general area and line
  // kinds.
  EXPECT_EQ(circles->FindGroup(0x600, false), GroupAt(circles, 0));
  EXPECT_EQ(circles->FindGroup(0x800, false), GroupAt(circles, 1));
  EXPECT_EQ(circles->FindGroup(0x1000, false), nullptr);

  // A refused area leaves the empty area group it made; the next one gets a new group.
  auto* bow = new CPolygon;
  const TPoint cross[] = {{0, 0}, {10, 10}, {10, 0}, {0, 10}, {0, 0}};
  bow->GetPoints()->SetPoints(cross, 5);
  auto* e = new CGeoObject;
  EXPECT_TRUE(e->AddPoint(1, 1, 0));
  EXPECT_FALSE(e->AddPolygon(bow, 0x41));
  ASSERT_EQ(e->GetGroups()->GetCount(), 2u);
  EXPECT_EQ(GroupAt(e, 1)->GetCount(), 0u);
  // A group is known by its first primitive, so the empty one can't be recognised as an area
  // group, and asking with true makes a third.
  CAnyArray* fresh = e->FindGroup(0x600, true);
  EXPECT_EQ(e->GetGroups()->GetCount(), 3u);
  EXPECT_EQ(fresh, GroupAt(e, 2));

  // Only first primitives count.
  auto* mixed = new CGeoObject;
  mixed->AddPolygon(Rect(0, 0, 1, 1), 0);
  mixed->AddComplexArea(new CComplexArea, 0);
  // The area with holes is 0x600, so it adds 0x200 to the 0x500 already there.
  EXPECT_EQ(mixed->GetType(), 0x700);
  // Recomputes the bits from the first primitive of each group. The polygon stands first, so the
  // 0x200 of the area behind it is lost.
  mixed->DefineGroupsSet();
  EXPECT_EQ(mixed->GetType(), 0x500);
}

TEST_F(GeoObjectTest, AdditionsByKindAndTheirTests) {
  auto* o = new CGeoObject;
  // The general Add refuses an image, a rectangle and null without making a group; an image goes
  // in only through its own method below.
  EXPECT_FALSE(o->Add(new CBoundImage, 0));
  EXPECT_FALSE(o->Add(new CGeoRect, 0));
  EXPECT_FALSE(o->Add(nullptr, 0));
  EXPECT_TRUE(o->IsEmpty());
  o->AddBoundImage(new CBoundImage);
  EXPECT_EQ(o->GetType(), 0x4100);
  EXPECT_TRUE(o->Add(new CLabel, 0));
  EXPECT_TRUE(o->Add(Rect(0, 0, 2, 2), 0));
  EXPECT_TRUE(o->Add(Line(0, 0, 2, 2), 0));
  // 0x100 + 0x400 + 0x800 + 0x4000 for the image + 0x8000 for the label.
  EXPECT_EQ(o->GetType(), 0xCD00);

  CodeWatch watch;
  m_Client.AttachEvent(&watch);
  // Mode 1 tests the new point against those already held; this is the first point, so it passes
  // and reports no code.
  EXPECT_TRUE(o->AddPoint(new CGeoPoint(5, 5), 1));
  auto* same = new CGeoPoint(5, 5);
  EXPECT_FALSE(o->AddPoint(same, 1));
  EXPECT_EQ(watch.m_Codes, (std::vector<uint32_t>{1204}));
  // The overload taking coordinates makes the point itself and answers null where the other
  // answers false.
  EXPECT_EQ(o->AddPoint(5, 5, 1), nullptr);
  // Mode 0 skips the test, so the same point is now accepted as a duplicate.
  EXPECT_TRUE(o->AddPoint(same, 0));
  EXPECT_EQ(o->FindGroup(0x1000, false)->GetCount(), 2u);
  // A line that fails its topology test is not added.
  auto* back = new CPolyline;
  // The second segment runs from 10 back to 5, over the first one.
  for (auto [x, y] : {std::pair{0, 0}, {10, 0}, {5, 0}}) back->Append(static_cast<TCoord>(x), static_cast<TCoord>(y));
  EXPECT_FALSE(o->AddPolyline(back, 0x41));
  // The one line is the one added through Add earlier.
  EXPECT_EQ(o->FindGroup(0x800, false)->GetCount(), 1u);
  m_Client.DetachEvent(&watch);
}

TEST_F(GeoObjectTest, EditingMessages) {
  auto* o = new Probe;
  CGeoPoint* point = o->AddPoint(1, 1, 0);
  CPolygon* square = Rect(0, 0, 10, 10);
  CPolyline* line = Line(0, 0, 5, 5);
  // Stands exactly on the point already held. The message carries no mode, yet the addition is
  // still tested and refused.
  auto* clash = new CGeoPoint(1, 1);
  auto* label = new CLabel;
  struct Case {
    const char* what;
    // state is set before the message is sent; code selects the edit.
    int32_t state, code;
    CGeoType* param;
    bool answer;
    int64_t result;
    uint32_t groups;  // afterwards
  };
  auto r = [](CGeoType* g) { return static_cast<int64_t>(reinterpret_cast<uintptr_t>(g)); };
  // The rows run in order on one composite, so each groups value builds on the row before: it
  // rises from 1 to 4 and falls to 2 as the label and the point leave and take their emptied
  // groups with them. A row can't be moved or dropped without changing those after it.
  const Case cases[] = {
      {"add an area", 0, 20213, square, true, r(square), 2},
      {"add a line", 0, 20220, line, true, r(line), 3},
      {"a refused point answers 0", 0, 20204, clash, true, 0, 3},
      {"a line given as a point is refused", 0, 20204, line, true, 0, 3},
      {"null", 0, 20220, nullptr, true, 0, 3},
      {"while transforming: nothing", 1, 20204, new CGeoPoint(7, 7), true, -1, 3},
      {"while transforming, past 20218: the base", 1, 20220, Line(1, 1, 2, 2), false, -1, 3},
      {"add a label", 0, 20224, label, true, r(label), 4},
      {"remove the label", 0, 20226, label, true, -1, 3},
      {"remove it again", 0, 20226, label, false, -1, 3},
      {"remove the last point", 0, 20206, point, true, -1, 2},
      {"remove a line not held", 0, 20222, Line(0, 0, 1, 1), false, -1, 2},
      {"nothing", 0, 20221, nullptr, true, -1, 2},
  };
  for (const Case& c : cases) {
    o->SetState(c.state);
    CMessage message(nullptr, c.code, nullptr, r(c.param), 0, 0, 0);
    // A preset no handler here answers with: -1 afterwards means the result was not touched, while
    // a refused addition writes 0.
    message.SetResult(-1);
    const bool answer = o->DoMessage(&message);
    EXPECT_EQ(answer, c.answer) << c.what;
    EXPECT_EQ(message.GetResult(), c.result) << c.what;
    EXPECT_EQ(o->GetGroups()->GetCount(), c.groups) << c.what;
  }
  // Removals keep the kind bits.
  EXPECT_EQ(o->GetType() & 0x1000, 0x1000);
  // The group is gone although its bit remains, so a set bit does not promise that FindGroup finds
  // something.
  EXPECT_EQ(o->FindGroup(0x1000, false), nullptr);
}

TEST_F(GeoObjectTest, AreaRebuildNestsHolesAndIslands) {
  CodeWatch watch;
  m_Client.AttachEvent(&watch);
  // One addition: the rectangle, the mode, whether it is accepted, and the area group as text
  // afterwards.
  struct Step {
    int x1, y1, x2, y2;
    int32_t mode;
    bool added;
    std::string areas;
  };
  struct Case {
    const char* what;
    std::vector<Step> steps;
  };
  // In the first case contour 1 lies in contour 0 and becomes its hole, while contour 2 lies in
  // that hole and so starts an area of its own. In the second the outer contour comes last but is
  // listed first, as C(2,0,1). Crossing contours are refused with 0x41 and kept side by side with
  // 0x40.
  const Case cases[] = {
      {"hole, then island",
       {{0, 0, 100, 100, 0x40, true, "P0"},
        {20, 20, 80, 80, 0x40, true, "C(0,1)"},
        {40, 40, 60, 60, 0x40, true, "C(0,1) P2"}}},
      {"around two disjoint ones",
       {{10, 10, 20, 20, 0x40, true, "P0"},
        {30, 30, 40, 40, 0x40, true, "P0 P1"},
        {0, 0, 50, 50, 0x40, true, "C(2,0,1)"}}},
      {"crossing, refused",
       {{0, 0, 10, 10, 0x40, true, "P0"}, {5, 5, 15, 15, 0x41, false, "P0"}}},
      {"crossing, kept apart",
       {{0, 0, 10, 10, 0x40, true, "P0"}, {5, 5, 15, 15, 0x40, true, "P0 P1"}}},
      {"apart, after a rebuild",
       {{0, 0, 100, 100, 0x40, true, "P0"},
        {20, 20, 80, 80, 0x40, true, "C(0,1)"},
        {200, 200, 300, 300, 0x40, true, "C(0,1) P2"}}},
  };
  for (const Case& c : cases) {
    auto* o = new CGeoObject;
    std::vector<CGeoType*> contours;
    for (const Step& s : c.steps) {
      // Recorded before the addition, so a refused contour takes an index too and the numbers
      // always match the steps.
      contours.push_back(Rect(s.x1, s.y1, s.x2, s.y2));
      EXPECT_EQ(o->AddPolygon(static_cast<CPolygon*>(contours.back()), s.mode), s.added) << c.what;
      EXPECT_EQ(Areas(o, contours), s.areas) << c.what;
    }
  }
  m_Client.DetachEvent(&watch);
  EXPECT_NE(std::find(watch.m_Codes.begin(), watch.m_Codes.end(), 1203u), watch.m_Codes.end());

  // The first area of an empty group is stored whole.
  auto* o = new CGeoObject;
  auto* holed = new CComplexArea;
  holed->GetPolygons()->DoAppend(Rect(0, 0, 10, 10));
  holed->GetPolygons()->DoAppend(Rect(4, 4, 6, 6));
  EXPECT_TRUE(o->AddPolygon(Rect(50, 50, 60, 60), 0));
  auto* other = new CGeoObject;
  EXPECT_TRUE(other->AddArea(holed, 0x40));
  // The area arrives as the same object with its hole inside, not taken apart into contours.
  EXPECT_EQ(At(other->FindGroup(0x600, false), 0), holed);
}

TEST_F(GeoObjectTest, RebuildDepthsAgreeWithGeos) {
  testing::GeosOracle geos;
  // The fixed seed makes the generator's sequence the same on each run.
  std::mt19937 random(45);
  int holes = 0, islands = 0;
  for (int round = 0; round < 20; ++round) {
    // Squares from a subdivision: any two are nested or apart.
    std::vector<std::array<int, 4>> squares;
    std::function<void(int, int, int, int)> split = [&](int x, int y, int size, int depth) {
      squares.push_back({x, y, x + size, y + size});
      if (depth == 4 || size < 16) return;
      // Each child is inset by 2 and has size half - 4. For size 1000 the children span 2 to 498
      // and 502 to 998, so squares never touch their parent or each other and containment is never
      // in doubt.
      const int half = size / 2;
      for (int q = 0; q < 4; ++q)
        if (random() % 3 == 0) split(x + 2 + (q % 2) * half, y + 2 + (q / 2) * half, half - 4, depth + 1);
    };
    split(0, 0, 1000, 0);
    // A second root well apart from the first, so that more than one outermost contour exists.
    split(2000, 0, 500, 1);
    // Inner squares may now come before the ones around them, so the nesting must not depend on
    // the order of insertion.
    std::shuffle(squares.begin(), squares.end(), random);
    auto* o = new CGeoObject;
    std::vector<CGeoType*> contours;
    std::vector<const GEOSGeometry*> shapes;
    for (const auto& s : squares) {
      CPolygon* p = Rect(s[0], s[1], s[2], s[3]);
      contours.push_back(p);
      shapes.push_back(geos.Polygon(std::vector<TPoint>(p->GetPoints()->GetPoints(),
                                                        p->GetPoints()->GetPoints() + p->GetPoints()->GetCount())));
      ASSERT_TRUE(o->AddPolygon(p, 0x40));
    }
    // Counts the other squares that contain this one: 0 is an outermost contour, 1 a hole, 2 an
    // island in a hole, and so on.
    auto depth = [&](size_t i) {
      int d = 0;
      for (size_t j = 0; j < shapes.size(); ++j) d += j != i && geos.Contains(shapes[j], shapes[i]);
      return d;
    };
    // Every contour once; holes at odd depth, directly inside their outer contour.
    CAnyArray* group = o->FindGroup(0x600, false);
    size_t seen = 0;
    for (uint32_t a = 0; a < group->GetCount(); ++a) {
      CGeoType* area = At(group, a);
      // A plain polygon counts as an area of one part; an area with holes is replaced by its
      // contours, the outer one first.
      std::vector<CGeoType*> parts{area};
      if ((area->GetType() & 0xffff) == 0x600) {
        parts.clear();
        CAnyArray* p = static_cast<CComplexArea*>(area)->GetPolygons();
        for (uint32_t k = 0; k < p->GetCount(); ++k) parts.push_back(At(p, k));
      }
      const size_t outer = std::find(contours.begin(), contours.end(), parts[0]) - contours.begin();
      ASSERT_LT(outer, contours.size());
      EXPECT_EQ(depth(outer) % 2, 0) << "round " << round;
      islands += depth(outer) > 0;
      ++seen;
      for (size_t k = 1; k < parts.size(); ++k) {
        const size_t hole = std::find(contours.begin(), contours.end(), parts[k]) - contours.begin();
        ASSERT_LT(hole, contours.size());
        // One level deeper and contained in the outer contour, as checked next, means nothing lies
        // between the two.
        EXPECT_EQ(depth(hole), depth(outer) + 1) << "round " << round;
        EXPECT_TRUE(geos.Contains(shapes[outer], shapes[hole]));
        ++holes;
        ++seen;
      }
    }
    EXPECT_EQ(seen, contours.size());
  }
  // Guards against an empty success: if the random squares hardly ever nested, the checks above
  // would pass without testing much.
  EXPECT_GT(holes, 20);
  EXPECT_GT(islands, 5);
}

TEST_F(GeoObjectTest, StoredFormAndCutForms) {
  auto* o = new CGeoObject;
  o->AddPoint(1, 2, 0);
  CStream stream;
  auto* empty = new CGeoObject;
  ASSERT_TRUE(empty->ObjectToBuffer(&stream));
  EXPECT_EQ(stream.GetSize(), 12u);
  EXPECT_EQ(empty->GetPreferredSize(), 12u);
  // Points into the stream's own buffer, so the stream has to stay alive and unwritten while the
  // cuts are made from it.
  const auto* bytes = static_cast<const uint8_t*>(stream.GetBuffer());
  // The last four bytes are the type 0x100, low byte first.
  EXPECT_EQ(std::vector<uint8_t>(bytes + 8, bytes + 12), (std::vector<uint8_t>{0x00, 0x01, 0x00, 0x00}));
  // Each shorter prefix has to be refused before anything is changed: the composite keeps its
  // point, its groups and its type of 0x1100.
  for (uint32_t size = 0; size < 12; ++size) {
    CStream cut;
    cut.Write(bytes, size);
    cut.Seek(0);
    EXPECT_FALSE(o->ObjectFromBuffer(&cut)) << size;
    EXPECT_EQ(o->GetType(), 0x1100);
    ASSERT_NE(o->GetGroups(), nullptr);
    EXPECT_EQ(o->FindGroup(0x1000, false)->GetCount(), 1u);
  }
  // Writing left the position at the end, so it goes back to the start before reading.
  stream.Seek(0);
  auto* back = new CGeoObject;
  back->AddPoint(1, 1, 0);
  EXPECT_TRUE(back->ObjectFromBuffer(&stream));
  // A successful read replaces the content instead of adding to it: the point and its bit are
  // gone.
  EXPECT_EQ(back->GetType(), 0x100);
  EXPECT_TRUE(back->IsEmpty());
}

}  // namespace
}  // namespace gnx

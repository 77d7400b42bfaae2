/*
 * Checks CPolyline against small hand-worked coordinates: overlap, joining by ends, length and
 * angle, copying, containment, contact with other shapes, and the text and drawing calls it sends
 * to a canvas. The fixture turns vertex lists into lines and lines back into vectors, so expected
 * shapes can be written as plain lists. The text and drawing tests compare strings gathered in the
 * shared m_Canvas, whose call list has to be cleared between runs within one test.
 */
#include "gnxgeo/polyline.h"

#include <string>
#include <vector>

#include "geo_fixture.h"
#include "gnx/string.h"
#include "gnxgeo/geo_point.h"
#include "gnxgeo/geo_tools.h"
#include "gnxgeo/line_circle.h"
#include "gnxgeo/polygon.h"

namespace gnx {
namespace {

using testing::GeoTest;
using K = CGeoType::TIntersect;
using Points = std::vector<TPoint>;

class PolylineTest : public GeoTest {
 protected:
  static CPolyline* Line(const Points& points) {
    auto* line = new CPolyline;
    line->GetPoints()->SetPoints(points.data(), static_cast<uint32_t>(points.size()));
    return line;
  }
  // Copies the vertices out, so a result compares by value and does not change when the line is
  // edited later.
  static Points Of(CPoly* p) {
    return Points(p->GetPoints()->GetPoints(), p->GetPoints()->GetPoints() + p->GetPoints()->GetCount());
  }
  static CPolygon* Rect(int x1, int y1, int x2, int y2) {
    auto* polygon = new CPolygon;
    polygon->FromRect(x1, y1, x2, y2);
    return polygon;
  }
};

TEST_F(PolylineTest, SelfOverlapFailsWhileCrossingsAndEndTouchesPass) {
  struct Case {
    Points line;
    bool passes;
  };
  // In the fourth row the last segment runs from x = 4 to 2 on y = 0, where the first already
  // covers 0 to 10, so an overlap counts between segments that are not neighbours too. The last
  // row overlaps nothing, but a single vertex still fails.
  const Case cases[] = {
      {{{0, 0}, {10, 0}, {10, 10}, {0, 0}}, true},   // closed
      {{{0, 0}, {10, 0}, {5, 0}}, false},            // back over itself
      {{{0, 0}, {10, 10}, {10, 0}, {0, 10}}, true},  // crossing
      {{{0, 0}, {10, 0}, {10, 5}, {4, 5}, {4, 0}, {2, 0}}, false},  // comes back onto the first segment
      {{{0, 0}}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(Line(c.line)->SelfIntersectionTest(), c.passes) << c.line.size();
  // The topology test asks it only with bit 0x01.
  EXPECT_TRUE(Line({{0, 0}, {10, 0}, {5, 0}})->TopologyTest(0x10));
  EXPECT_FALSE(Line({{0, 0}, {10, 0}, {5, 0}})->TopologyTest(0x11));
}

TEST_F(PolylineTest, JoinsByEndsAndAppends) {
  struct Case {
    Points b;
    bool joined;
    Points result;
  };
  const Points a = {{0, 0}, {5, 0}};
  // The result lands in the first line, and b is reversed where its direction does not fit. With
  // both firsts equal, b turns into (0,5), (0,0) and goes ahead of a; the shared vertex is kept
  // once, so 2 + 2 points give 3. A refused join leaves a as it was.
  const Case cases[] = {
      {{{5, 0}, {5, 5}}, true, {{0, 0}, {5, 0}, {5, 5}}},  // a's last, b's first
      {{{3, 3}, {0, 0}}, true, {{3, 3}, {0, 0}, {5, 0}}},  // a's first, b's last
      {{{0, 0}, {0, 5}}, true, {{0, 5}, {0, 0}, {5, 0}}},  // both firsts
      {{{9, 9}, {5, 0}}, true, {{0, 0}, {5, 0}, {9, 9}}},  // both lasts
      {{{1, 1}, {2, 2}}, false, a},
      {{}, true, a},
  };
  for (const Case& c : cases) {
    CPolyline* line = Line(a);
    EXPECT_EQ(CPolyline::UniteLinesByEnds(line, Line(c.b)), c.joined) << c.b.size();
    EXPECT_EQ(Of(line), c.result);
  }
  CPolyline* empty = Line({});
  EXPECT_TRUE(CPolyline::UniteLinesByEnds(empty, Line(a)));
  EXPECT_EQ(Of(empty), a);
  EXPECT_FALSE(CPolyline::UniteLinesByEnds(nullptr, Line(a)));

  struct Append {
    Points other;
    Points result;
  };
  // Unlike the join by ends, appending keeps a in front and does not need a shared vertex: in the
  // last row the gap from (5,0) to (1,1) simply becomes a segment.
  const Append appends[] = {
      {{{5, 0}, {5, 5}}, {{0, 0}, {5, 0}, {5, 5}}},
      {{{8, 8}, {7, 7}, {5, 0}}, {{0, 0}, {5, 0}, {7, 7}, {8, 8}}},  // reversed, the shared vertex once
      {{{1, 1}, {2, 2}}, {{0, 0}, {5, 0}, {1, 1}, {2, 2}}},
  };
  for (const Append& c : appends) {
    CPolyline* line = Line(a);
    line->Append(Line(c.other));
    EXPECT_EQ(Of(line), c.result);
  }
  CPolyline* self = Line(a);
  // Source and target are the same list here. This overload adds the points as they stand: under
  // the rule for lines above, the common end (5,0) would have reversed the second copy and dropped
  // one vertex.
  self->Append(self->GetPoints());
  EXPECT_EQ(Of(self), (Points{{0, 0}, {5, 0}, {0, 0}, {5, 0}}));
}

TEST_F(PolylineTest, MeasuresMessagesAndCopies) {
  CPolyline* line = Line({{0, 0}, {3, 4}, {3, 0}});
  // The length is 5 + 4. The angles fit the chord from the first vertex (0,0) to the last (3,0),
  // not a segment: the first segment rises at about 53 degrees and the second runs along x = 3.
  // The flag picks the direction of the chord.
  EXPECT_DOUBLE_EQ(line->GetLength(), 9.0);
  EXPECT_DOUBLE_EQ(line->GetAngle(true), 0.0);
  EXPECT_DOUBLE_EQ(line->GetAngle(false), 180.0);
  for (auto [in, out] : {std::pair{1, 20220}, {2, 20221}, {3, 3}}) {
    int32_t code = in;
    line->GenerateMessage(code);
    EXPECT_EQ(code, out);
  }
  CPolyline* into = Line({{9, 9}, {8, 8}});
  EXPECT_EQ(line->Clone(into), into);
  EXPECT_EQ(Of(into), Of(line));
  // A target of another class is not used.
  auto* circle = new CLineCircle;
  auto* copy = static_cast<CPolyline*>(line->Clone(circle));
  EXPECT_NE(copy, circle);
  EXPECT_EQ(copy->GetType(), CGeoType::kLine);
  EXPECT_EQ(Of(copy), Of(line));
}

TEST_F(PolylineTest, PointsAndLinesOnTheLine) {
  CPolyline* line = Line({{0, 0}, {10, 0}, {20, 0}});
  // The stretch from 2 to 18 passes the vertex at 10, so no single segment holds it.
  EXPECT_TRUE(line->IsInside(Line({{2, 0}, {18, 0}})));
  EXPECT_TRUE(line->IsInside(Line({{18, 0}, {2, 0}})));
  EXPECT_FALSE(line->IsInside(Line({{2, 0}, {25, 0}})));
  EXPECT_FALSE(line->IsInside(new CLineCircle));

  CPolyline* bend = Line({{0, 0}, {10, 0}, {10, 10}});
  EXPECT_TRUE(bend->IsInside(Line({{5, 0}, {10, 0}, {10, 5}})));
  // Both ends lie on the bend, but the shortcut between them leaves it.
  EXPECT_FALSE(bend->IsInside(Line({{5, 0}, {10, 5}})));
  // Covered in pieces by segments that run the other way.
  CPolyline* back = Line({{0, 0}, {4, 0}, {4, 3}, {8, 3}, {8, 0}, {4, 0}, {12, 0}});
  // On y = 0 the segments cover 0 to 4, 8 back to 4, and 4 to 12, so 1 to 11 is found only by
  // putting pieces together.
  EXPECT_TRUE(back->IsInside(Line({{1, 0}, {11, 0}})));

  struct Case {
    TCoord x, y;
    bool on;
  };
  for (const Case& c : {Case{5, 0, true}, Case{10, 0, true}, Case{10, 7, true}, Case{11, 7, false}, Case{5, 1, false}})
    EXPECT_EQ(bend->IsInside(c.x, c.y), c.on) << c.x << "," << c.y;
  K kind = CGeoType::itNone;
  EXPECT_TRUE(bend->IsIntersect(new CGeoPoint(10, 7), &kind));
  EXPECT_EQ(kind, CGeoType::itContain);
  // kind still holds itContain from the call before, so this also shows that a miss overwrites it.
  EXPECT_FALSE(bend->IsIntersect(new CGeoPoint(11, 7), &kind));
  EXPECT_EQ(kind, CGeoType::itNone);
}

TEST_F(PolylineTest, AgainstPolygonsAndLines) {
  CPolygon* area = Rect(0, 0, 100, 100);
  struct Case {
    const char* name;
    Points line;
    bool meets;
    K kind;
  };
  // itApart is expected where even the bounding boxes are separate, itNone where they overlap
  // without contact. The line from (90,130) to (130,90) keeps x + y = 220, while the corner
  // (100,100) reaches only 200.
  const Case cases[] = {
      {"inside", {{10, 10}, {50, 60}, {90, 20}}, true, CGeoType::itInside},
      {"across", {{-10, 50}, {50, 50}}, true, CGeoType::itCross},
      {"on the edge", {{0, 20}, {0, 80}}, true, CGeoType::itCross},
      {"apart", {{200, 200}, {300, 300}}, false, CGeoType::itApart},
      {"boxes meet, no contact", {{90, 130}, {130, 90}}, false, CGeoType::itNone},
      {"around a corner", {{-10, 50}, {-10, -10}, {50, -10}}, false, CGeoType::itNone},
  };
  for (const Case& c : cases) {
    K kind = CGeoType::itNone;
    EXPECT_EQ(Line(c.line)->IsIntersect(area, &kind), c.meets) << c.name;
    EXPECT_EQ(kind, c.kind) << c.name;
    // Asked without a kind the answer is the same: a line inside meets the area.
    EXPECT_EQ(Line(c.line)->IsIntersect(area, nullptr), c.meets) << c.name;
  }
  K kind = CGeoType::itNone;
  EXPECT_TRUE(Line({{0, 0}, {10, 10}})->IsIntersect(Line({{0, 10}, {10, 0}}), &kind));
  EXPECT_EQ(kind, CGeoType::itCross);
  EXPECT_FALSE(Line({{0, 0}, {10, 10}})->IsIntersect(Line({{1, 0}, {11, 10}}), &kind));
  EXPECT_EQ(kind, CGeoType::itNone);
  // The line set operations are not there yet; unsupported kinds answer null.
  EXPECT_EQ(Line({{0, 0}, {10, 10}})->Intersect(new CCircle), nullptr);
}

// map = screen for lengths; screen (x, -y); rows above y = -50 carry no text.
class MirrorScaler : public CScaler {
 public:
  // count goes in as the number of points and comes back clipped to capacity, so out is not
  // overrun. The using line below keeps the base overloads visible, which this override would
  // otherwise hide.
  int32_t MapToScreenEx(TLongPoint* out, int32_t capacity, const TPoint* in, int32_t& count) override {
    if (count > capacity) count = capacity;
    for (int32_t i = 0; i < count; ++i) out[i] = TLongPoint(in[i].x, -in[i].y);
    return count;
  }
  using CScaler::MapToScreenEx;
  bool IsInscriptionVisible(int32_t row) override { return row > -50; }
};

class AlongLine : public CInscriptionTool {
 public:
  TStyle GetStyle() override { return isAlongLine; }
};

TEST_F(PolylineTest, TextAlongTheFirstSegmentNeverReadsUpsideDown) {
  MirrorScaler scaler;
  // The canvas keeps the address of a local object, so the scaler must outlive the drawing calls
  // that use it.
  m_Canvas.m_Scaler = &scaler;
  CString text(u"Main");
  struct Case {
    Points line;
    std::vector<std::string> calls;
  };
  // Angles are in tenths of a degree within a full turn, so -45 becomes 315, or 3150. The text
  // sits at the middle of the first segment: (0,0) to (10,10) gives (5,5), on the screen (5,-5). A
  // refused row still sets the font and returns true, but writes nothing.
  const Case cases[] = {
      // Rightward and up on the map: screen angle 45 degrees up.
      {{{0, 0}, {10, 10}, {50, 0}},
       {"FontAngle 450", "FontAlignment 18", "Pretranslation 0", "OutText 5 -5 5 -5", "Pretranslation 1"}},
      // Leftward and up: 135 degrees on the screen, written at 135 - 180 = -45.
      {{{0, 0}, {-10, 10}}, {"FontAngle 3150", "FontAlignment 18", "Pretranslation 0", "OutText -5 -5 -5 -5", "Pretranslation 1"}},
      // Leftward: 180, written at 0.
      {{{10, 3}, {0, 3}}, {"FontAngle 0", "FontAlignment 18", "Pretranslation 0", "OutText 5 -3 5 -3", "Pretranslation 1"}},
      // The row refuses text.
      {{{0, 100}, {10, 100}}, {"FontAngle 0", "FontAlignment 18"}},
  };
  for (const Case& c : cases) {
    m_Canvas.m_Calls.clear();
    EXPECT_TRUE(Line(c.line)->DoSignByObject(nullptr, text, nullptr));
    EXPECT_EQ(m_Canvas.m_Calls, c.calls);
  }
  // Another inscription style: the base writes into the bounds.
  auto* tools = new CGeoTools;
  TDrawParams params;
  params.m_Tools = tools;
  m_Canvas.m_Calls.clear();
  // With tools given but no inscription tool set, the text goes into the bounds; null params above
  // gave text along the line.
  Line({{0, 0}, {10, 10}})->DoSignByObject(nullptr, text, &params);
  EXPECT_EQ(m_Canvas.m_Calls, (std::vector<std::string>{"OutText 0 0 10 10"}));
  tools->SetTool(CGeoTools::kInscription, new AlongLine);
  m_Canvas.m_Calls.clear();
  Line({{0, 0}, {10, 10}})->DoSignByObject(nullptr, text, &params);
  // The first call is enough to tell the two paths apart, since the other one starts with OutText.
  EXPECT_EQ(m_Canvas.m_Calls.front(), "FontAngle 450");

  // Without a scaler the map points stand for the screen points.
  m_Canvas.m_Scaler = nullptr;
  m_Canvas.m_Calls.clear();
  // With y not mirrored, (-10,-10) lies left and up on the screen, so the result equals that of
  // the second row above.
  Line({{0, 0}, {-10, -10}})->DoSignByObject(nullptr, text, nullptr);
  EXPECT_EQ(m_Canvas.m_Calls, (std::vector<std::string>{"FontAngle 3150", "FontAlignment 18", "Pretranslation 0",
                                                         "OutText -5 -5 -5 -5", "Pretranslation 1"}));
}

TEST_F(PolylineTest, DrawsItsVertices) {
  EXPECT_TRUE(Line({{0, 0}, {10, 10}})->DoPaint(nullptr, nullptr));
  EXPECT_EQ(m_Canvas.m_Calls, (std::vector<std::string>{"Polyline"}));
}

}  // namespace
}  // namespace gnx

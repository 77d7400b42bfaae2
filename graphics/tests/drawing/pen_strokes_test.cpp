#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "drawing/drawing_fixture.h"
#include "drawing/pen_strokes.h"
#include "gnxgraphics/pen.h"
#include "platform/gdi/screenshot.h"

namespace gnx {
namespace {

using graphics::CPenStrokes;
using Lines = std::vector<std::string>;

constexpr int32_t kColor = 0x0000FF;  // red
constexpr int32_t kExtra = 0x00FF00;  // green

const TLongPoint kL[] = {{4, 4}, {24, 4}, {24, 30}};
const TLongPoint kSquare[] = {{4, 4}, {24, 4}, {24, 24}, {4, 24}};

std::string Pt(int32_t x, int32_t y) { return "(" + std::to_string(x) + "," + std::to_string(y) + ")"; }
// One stroke: a move-to and a line-to in pen.
Lines Seg(const std::string& pen, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  return {"MoveToEx [" + pen + "] " + Pt(x1, y1), "LineTo [" + pen + "] " + Pt(x1, y1) + " " + Pt(x2, y2)};
}
void Add(Lines& to, const Lines& more) { to.insert(to.end(), more.begin(), more.end()); }

class PenStrokesTest : public testing::DrawingTest {
 protected:
  void SetUp() override {
    DrawingTest::SetUp();
    m_Canvas.AttachToDevice(m_Dc, false, false, false);
  }
  void TearDown() override {
    m_Canvas.Release(false);
    DrawingTest::TearDown();
  }

  // The canvas's pen, made and validated as an extended pen (type 3 unless told).
  CPen& Pen(int32_t style, int32_t width, int32_t dash, int32_t endType = 0, int32_t type = 3) {
    CPen& pen = *m_Canvas.GetPen();
    pen.Create(type, style, width, kColor, endType, dash, kExtra);
    pen.Validate(&m_Canvas);
    return pen;
  }
  // The drawing calls draw makes, pens and brushes shown by their looks.
  static Lines Trace(const std::function<void()>& draw) {
    platform::SetGdiTrace(true, true);
    draw();
    Lines lines = platform::GdiDrawLines(true);
    platform::SetGdiTrace(false);
    return lines;
  }
  Lines Poly(CPen& pen, const TLongPoint* points, int32_t count, bool closed) {
    return Trace([&] { CPenStrokes(pen).DrawPoly(points, count, closed); });
  }

  CCanvas m_Canvas;
};

// Style 0, dash length 5, width 2: dashes of 10 and gaps of 2, the dash cut by the
// corner running on along the next segment; afterwards the DC stands at the last point.
TEST_F(PenStrokesTest, DashesRunOnAcrossTheCorner) {
  CPen& pen = Pen(0, 2, 5);
  const std::string dash = "solid 2 0000ff";
  Lines expected = {"Polyline [null 1 000000] (4,4) (24,4) (24,30)"};
  Add(expected, Seg(dash, 4, 4, 14, 4));
  Add(expected, Seg(dash, 16, 4, 24, 4));   // 8 of 10 before the corner ...
  Add(expected, Seg(dash, 24, 4, 24, 6));   // ... and 2 after it
  Add(expected, Seg(dash, 24, 8, 24, 18));
  Add(expected, Seg(dash, 24, 20, 24, 30));
  expected.push_back("MoveToEx [null 2 0000ff] (24,30)");
  EXPECT_EQ(Poly(pen, kL, 3, false), expected);
  POINT at{};
  GetCurrentPositionEx(m_Dc, &at);
  EXPECT_EQ(TLongPoint(at.x, at.y), TLongPoint(24, 30));
}

// Style 8, width 2, dash length 5: the first tick 3 units + 1 pixel from the start, then
// one every 6 units, the distance carried round the corner; a closed figure has ticks
// on its closing segment too.
TEST_F(PenStrokesTest, TicksCrossTheLineAtTheirPeriod) {
  CPen& pen = Pen(8, 2, 5);
  const std::string tick = "solid 2 0000ff";
  Lines expected = {"Polyline [solid 2 0000ff] (4,4) (24,4) (24,30)"};
  Add(expected, Seg(tick, 11, 7, 11, 1));
  Add(expected, Seg(tick, 23, 7, 23, 1));
  Add(expected, Seg(tick, 21, 15, 27, 15));
  Add(expected, Seg(tick, 21, 27, 27, 27));
  expected.push_back("MoveToEx [solid 2 0000ff] (24,30)");
  EXPECT_EQ(Poly(pen, kL, 3, false), expected);

  const Lines closed = Poly(pen, kSquare, 4, true);
  ASSERT_GE(closed.size(), 5u);
  EXPECT_EQ(closed.front(), "Polygon [solid 2 0000ff] {solid ffffff} (4,4) (24,4) (24,24) (4,24)");
  // The closing segment (4,24) -> (4,4): ticks at 7 and 19 pixels along it.
  Lines tail(closed.end() - 5, closed.end());
  Lines closing = Seg(tick, 7, 17, 1, 17);
  Add(closing, Seg(tick, 7, 5, 1, 5));
  closing.push_back("MoveToEx [solid 2 0000ff] (4,4)");  // the first point of a figure
  EXPECT_EQ(tail, closing);
}

// Odd widths: the start moves one pixel back where the segment runs towards smaller
// coordinates, and an odd stored width lengthens the ticks by a pixel outwards.
TEST_F(PenStrokesTest, OddWidthsShiftAndLengthenTheTicks) {
  CPen& pen = Pen(8, 1, 3);
  const TLongPoint back[] = {{30, 10}, {10, 10}};
  const Lines lines = Trace([&] { CPenStrokes(pen).DrawCrossLines(back, 2, 3.0, 3, 3, true, false, false, 1); });
  // Period 4, first at 3; start (29, 10) going left; t = (0, -3): t1 = (0, -3), t2 = (0, -4).
  Lines expected;
  for (int32_t x : {26, 22, 18, 14, 10}) Add(expected, Seg("solid 1 0000ff", x, 7, x, 14));
  EXPECT_EQ(lines, expected);
}

// Style 26 shows only its chevrons (a null main pen), style 27 the line too; the
// chevrons point back towards the start.
TEST_F(PenStrokesTest, ChevronsPointAgainstTheLine) {
  const std::string chevron = "solid 2 0000ff";
  auto row = [&](bool withLine) {
    Lines expected = {withLine ? "Polyline [solid 2 0000ff] (4,4) (24,4) (24,30)"
                               : "Polyline [null 1 000000] (4,4) (24,4) (24,30)"};
    auto wedge = [&](int32_t ax, int32_t ay, int32_t px, int32_t py, int32_t bx, int32_t by) {
      Add(expected, Seg(chevron, ax, ay, px, py));
      expected.push_back("LineTo [" + chevron + "] " + Pt(px, py) + " " + Pt(bx, by));
    };
    wedge(14, 1, 11, 4, 14, 7);
    wedge(26, 1, 23, 4, 26, 7);
    wedge(27, 18, 24, 15, 21, 18);
    wedge(27, 30, 24, 27, 21, 30);
    return expected;
  };
  Lines only = Poly(Pen(26, 2, 5), kL, 3, false);
  only.pop_back();  // the final move-to
  EXPECT_EQ(only, row(false));
  Lines both = Poly(Pen(27, 2, 5), kL, 3, false);
  both.pop_back();
  EXPECT_EQ(both, row(true));
}

// Style 34: one-sided ticks of 2 units, to the left of the direction of travel.
TEST_F(PenStrokesTest, OneSidedTicks) {
  CPen& pen = Pen(34, 2, 5);
  const std::string tick = "solid 2 0000ff";
  Lines expected = {"Polyline [solid 2 0000ff] (4,4) (24,4) (24,30)"};
  Add(expected, Seg(tick, 11, 4, 11, 0));
  Add(expected, Seg(tick, 23, 4, 23, 0));
  Add(expected, Seg(tick, 24, 15, 28, 15));
  Add(expected, Seg(tick, 24, 27, 28, 27));
  expected.push_back("MoveToEx [solid 2 0000ff] (24,30)");
  EXPECT_EQ(Poly(pen, kL, 3, false), expected);
}

// End type 0x0C on a plain polyline: arrow heads at both ends, 12 degrees and 7 x w,
// from the canvas; the pen and brush made for them go again.
TEST_F(PenStrokesTest, ArrowHeadsAtBothEnds) {
  Pen(0, 1, 5, CPen::kStartArrow | CPen::kEndArrow, CPen::kSolid);
  const std::string ink = "solid 1 0000ff";
  Lines expected = {"Polyline [solid 1 0000ff] (4,4) (24,4) (24,30)"};
  Add(expected, Seg(ink, 23, 23, 24, 30));
  Add(expected, Seg(ink, 25, 23, 24, 30));
  expected.push_back("MoveToEx [" + ink + "] (4,4)");
  Add(expected, Seg(ink, 11, 5, 4, 4));
  Add(expected, Seg(ink, 11, 3, 4, 4));
  expected.push_back("MoveToEx [" + ink + "] (24,30)");
  TLongPoint points[3] = {kL[0], kL[1], kL[2]};
  EXPECT_EQ(Trace([&] { m_Canvas.Polyline(points, 3); }), expected);
  m_Canvas.Release(false);
  ExpectOwnObjects();
  ExpectNothingLeft();
}

// End type -> the calls that make the markers at the end (24, 30) and start (4, 4) of
// the L, width 1 or 2.
TEST_F(PenStrokesTest, EndMarkerForms) {
  struct Case {
    int32_t endType, width;
    Lines markers;  // the drawing calls other than the move-tos between markers
  };
  const std::string ink1 = "solid 1 0000ff", ink2 = "solid 2 0000ff", fill = "{solid 0000ff}";
  const Case cases[] = {
      {CPen::kEndDot, 1, {"Ellipse [" + ink1 + "] " + fill + " (21,27) (27,33)"}},
      {CPen::kStartDot, 2, {"Ellipse [" + ink2 + "] " + fill + " (0,0) (8,8)"}},
      // The arrow wins over the dot at its end.
      {CPen::kEndDot | CPen::kEndArrow, 1, {Seg(ink1, 23, 23, 24, 30)[1], Seg(ink1, 25, 23, 24, 30)[1]}},
      // 30 degrees: the wings' 3.5-pixel offsets come out of the cosine a hair under 3.5.
      {CPen::kEndArrow | CPen::kWideArrow, 1, {Seg(ink1, 21, 24, 24, 30)[1], Seg(ink1, 27, 24, 24, 30)[1]}},
      {CPen::kEndArrow | (3 << 16) | (45 << 24), 1, {Seg(ink1, 22, 28, 24, 30)[1], Seg(ink1, 26, 28, 24, 30)[1]}},
      {CPen::kEndArrow | CPen::kFilledArrow, 1, {"Polygon [" + ink1 + "] " + fill + " (24,30) (23,23) (25,23)"}},
  };
  for (const Case& c : cases) {
    CPen& pen = Pen(0, c.width, 5, c.endType, CPen::kSolid);
    Lines drawn;
    for (const std::string& line : Trace([&] { CPenStrokes(pen).DrawEndings(kL, 3, false); }))
      if (line.rfind("MoveToEx", 0) != 0) drawn.push_back(line);
    EXPECT_EQ(drawn, c.markers) << std::hex << c.endType;
  }
}

// No markers for fewer than 2 points, for end type 0, or for an extended style that
// does not allow them.
TEST_F(PenStrokesTest, WhenThereAreNoMarkers) {
  EXPECT_TRUE(Trace([&] { CPenStrokes(Pen(0, 1, 5, 0x0F, CPen::kSolid)).DrawEndings(kL, 1, false); }).empty());
  EXPECT_TRUE(Trace([&] { CPenStrokes(Pen(0, 1, 5, 0, CPen::kSolid)).DrawEndings(kL, 3, false); }).empty());
  EXPECT_TRUE(Trace([&] { CPenStrokes(Pen(7, 1, 5, 0x0F)).DrawEndings(kL, 3, false); }).empty());
  EXPECT_FALSE(Trace([&] { CPenStrokes(Pen(0, 1, 5, 0x0F)).DrawEndings(kL, 3, false); }).empty());
  // A polyline of one point: nothing at all, markers included.
  EXPECT_TRUE(Poly(Pen(8, 1, 5, 0x0F), kL, 1, false).empty());
}

// A cased line draws its figure again in the overlay without a fill, and gives the
// brush back.
TEST_F(PenStrokesTest, CasedFigureIsDrawnAgainWithoutFill) {
  CPen& pen = Pen(23, 1, 5);
  const uint32_t brush = GetCurrentObject(m_Dc, OBJ_BRUSH);
  const Lines lines = Poly(pen, kSquare, 4, true);
  EXPECT_EQ(lines, (Lines{"Polygon [solid 3 0000ff] {solid ffffff} (4,4) (24,4) (24,24) (4,24)",
                          "Polygon [solid 1 00ff00] {hollow} (4,4) (24,4) (24,24) (4,24)",
                          "MoveToEx [solid 3 0000ff] (4,4)"}));
  EXPECT_EQ(GetCurrentObject(m_Dc, OBJ_BRUSH), brush);
  EXPECT_EQ(GetCurrentObject(m_Dc, OBJ_PEN), pen.GetHandle());
}

// A 2-pixel cased line (style 42) on the surface: the outer colour on its edges, the
// inner one inside.
TEST_F(PenStrokesTest, CasedLinePixels) {
  CPen& pen = Pen(42, 2, 5);
  const TLongPoint line[] = {{5, 20}, {50, 20}};
  CPenStrokes(pen).DrawPoly(line, 2, false);
  std::vector<uint32_t> column;
  for (int y = 10; y < 30; ++y)
    if (At(30, y) != 0xFFFFFF) column.push_back(At(30, y));
  ASSERT_GE(column.size(), 4u);
  EXPECT_EQ(column.front(), 0x0000FFu);
  EXPECT_EQ(column.back(), 0x0000FFu);
  for (size_t i = 1; i + 1 < column.size(); ++i) EXPECT_EQ(column[i], 0x00FF00u) << i;
}

// The ellipse in the style's pens and the one-segment chevron row, which nothing else
// here calls.
TEST_F(PenStrokesTest, OverlappedEllipseAndChevronLine) {
  EXPECT_EQ(Trace([&] { CPenStrokes(Pen(31, 1, 5)).DrawOverlappedEllipse(10, 10, 40, 30); }),
            (Lines{"Ellipse [solid 5 0000ff] {solid ffffff} (10,10) (40,30)",
                   "Ellipse [solid 3 00ff00] {hollow} (10,10) (40,30)",
                   "Ellipse [solid 1 0000ff] {hollow} (10,10) (40,30)"}));
  // 0x19000024 (style 35) shrinks by w; it has no overlay, so the main pen draws it.
  EXPECT_EQ(Trace([&] { CPenStrokes(Pen(35, 2, 5)).DrawOverlappedEllipse(10, 10, 40, 30); }),
            (Lines{"Ellipse [solid 2 0000ff] {solid ffffff} (10,10) (40,30)",
                   "Ellipse [solid 2 0000ff] {hollow} (12,12) (38,28)"}));
  EXPECT_EQ(GetCurrentObject(m_Dc, OBJ_BRUSH), m_OwnBrush);

  CPen& pen = Pen(28, 2, 5);
  const Lines row = Trace([&] { CPenStrokes(pen).DrawArrowsLine(4, 4, 24, 4, 5, 3, true); });
  Lines expected = Seg("solid 2 0000ff", 8, 7, 11, 4);
  expected.push_back("LineTo [solid 2 0000ff] (11,4) (8,1)");
  Add(expected, Seg("solid 2 0000ff", 20, 7, 23, 4));
  expected.push_back("LineTo [solid 2 0000ff] (23,4) (20,1)");
  EXPECT_EQ(row, expected);
  EXPECT_TRUE(Trace([&] { CPenStrokes(pen).DrawArrowsLine(4, 4, 8, 4, 5, 3, true); }).empty());  // 6 > 4
  EXPECT_TRUE(Trace([&] { CPenStrokes(pen).DrawArrowsLine(4, 4, 8, 4, 5, 0, true); }).empty());  // period 12 > 4
}

// Hostile settings from a stored pen: dash length -1 or 0, width 0, repeated points
// and a reversed pattern end with a bounded number of strokes, and every device object
// made goes again.
TEST_F(PenStrokesTest, HostilePensEndWithBoundedStrokes) {
  const TLongPoint repeated[] = {{4, 4}, {4, 4}, {16, 4}, {16, 4}, {16, 16}, {4, 4}};
  for (int32_t dash : {-1, 0, INT32_MIN})
    for (int32_t style = 0; style < CPen::kStyleCount; ++style) {
      CPen& pen = Pen(style, 0, dash, 0x0F);
      for (bool closed : {false, true}) {
        const Lines lines = Poly(pen, repeated, 6, closed);
        EXPECT_LT(lines.size(), 600u) << style << " " << dash;
      }
    }
  m_Canvas.Release(false);
  ExpectOwnObjects();
  ExpectNothingLeft();
}

// A zero-length segment passes the carried distance on unchanged.
TEST_F(PenStrokesTest, RepeatedPointChangesNothing) {
  const TLongPoint plain[] = {{4, 4}, {24, 4}, {24, 30}};
  const TLongPoint repeated[] = {{4, 4}, {24, 4}, {24, 4}, {24, 30}};
  for (int32_t style : {0, 8, 24, 34}) {
    CPen& pen = Pen(style, 2, 5);
    Lines a = Poly(pen, plain, 3, false), b = Poly(pen, repeated, 4, false);
    a.erase(a.begin());  // the base lines differ by the repeated point
    b.erase(b.begin());
    EXPECT_EQ(a, b) << style;
  }
}

// The segment (1 px wide pens make it a line) from a to b against point p: distance.
double DistanceToSegment(double px, double py, const TLongPoint& a, const TLongPoint& b) {
  const double vx = b.x - a.x, vy = b.y - a.y, l2 = vx * vx + vy * vy;
  double t = l2 > 0 ? ((px - a.x) * vx + (py - a.y) * vy) / l2 : 0.0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(px - (a.x + t * vx), py - (a.y + t * vy));
}

// Every dash, tick and chevron point lies within w + the tick length of the polyline;
// dashes along a straight line have the pattern's length and spacing.
TEST_F(PenStrokesTest, StrokesStayNearTheLineAndDashesKeepThePattern) {
  std::mt19937 random(7);
  for (int round = 0; round < 60; ++round) {
    const int32_t w = 1 + static_cast<int32_t>(random() % 4), d = 1 + static_cast<int32_t>(random() % 9);
    std::vector<TLongPoint> points;
    for (int i = 0, n = 2 + static_cast<int>(random() % 5); i < n; ++i)
      points.emplace_back(static_cast<int32_t>(random() % 200), static_cast<int32_t>(random() % 200));
    const int32_t style = std::vector<int32_t>{0, 9, 12, 14, 25, 30, 37, 41}[random() % 8];
    CPen& pen = Pen(style, w, d);
    const Lines lines = Poly(pen, points.data(), static_cast<int32_t>(points.size()), false);
    const double reach = w + 2.5 * w + 2.0;  // the longest tick is 2.5 w; rounding and odd widths
    for (const std::string& line : lines) {
      if (line.rfind("MoveToEx", 0) != 0 && line.rfind("LineTo", 0) != 0) continue;
      std::istringstream in(line.substr(line.find(']') + 1));
      char open, comma, close;
      int x, y;
      while (in >> open >> x >> comma >> y >> close) {
        double best = 1e9;
        for (size_t i = 1; i < points.size(); ++i)
          best = std::min(best, DistanceToSegment(x, y, points[i - 1], points[i]));
        EXPECT_LE(best, reach) << line << " style " << style << " w " << w;
      }
    }
  }
  // Dashes on a straight line: each dash + gap from the last, the last cut at the end.
  for (int round = 0; round < 30; ++round) {
    const int32_t w = 1 + static_cast<int32_t>(random() % 3), d = 1 + static_cast<int32_t>(random() % 12);
    const int32_t length = 20 + static_cast<int32_t>(random() % 150);
    CPen& pen = Pen(0, w, d);
    const TLongPoint line[] = {{0, 10}, {length, 10}};
    const Lines lines = Trace([&] { CPenStrokes(pen).DrawDashLine(line, 2, 0, d, (d >> 3) + 1, false, w); });
    const int32_t dash = d * w, period = dash + ((d >> 3) + 1) * w;
    ASSERT_EQ(lines.size() % 2, 0u);
    for (size_t i = 1; i < lines.size(); i += 2) {
      int x1, x2, y;
      ASSERT_EQ(std::sscanf(lines[i].c_str(), "LineTo [%*[^]]] (%d,%d) (%d", &x1, &y, &x2), 3) << lines[i];
      const int32_t k = static_cast<int32_t>(i / 2);
      EXPECT_EQ(x1, k * period);
      EXPECT_EQ(x2, std::min(x1 + dash, length)) << "length " << length << " d " << d << " w " << w;
    }
    EXPECT_GE(static_cast<int32_t>(lines.size() / 2) * period + dash, std::min(length, dash)) << length;
  }
}

// One stroke list per style on the L and the square, and per end type, kept as golden
// data. GNX_UPDATE_GOLDEN=1 writes the file again (and PNGs of the strokes to look at).
TEST_F(PenStrokesTest, StrokeListsPerStyleAndEndType) {
  const std::string path = std::string(GNX_GRAPHICS_TESTS_DIR) + "/drawing/pen_strokes_golden.txt";
  const bool update = std::getenv("GNX_UPDATE_GOLDEN") != nullptr;
  std::ostringstream out;
  auto section = [&](const std::string& name, const Lines& lines) {
    out << "== " << name << "\n";
    for (const std::string& line : lines) out << line << "\n";
    if (update) platform::SavePng(m_Dc, "/tmp/pen_strokes_" + name + ".png");
    Clear(0xFFFFFF);
  };
  std::vector<int32_t> styles = {0};
  for (int32_t s = 7; s <= 14; ++s) styles.push_back(s);
  for (int32_t s : {19, 20, 21}) styles.push_back(s);
  for (int32_t s = 23; s <= 42; ++s) styles.push_back(s);
  for (int32_t style : styles) {
    CPen& pen = Pen(style, 2, 5);
    section("style_" + std::to_string(style) + "_open", Poly(pen, kL, 3, false));
    section("style_" + std::to_string(style) + "_closed", Poly(pen, kSquare, 4, true));
  }
  for (int32_t endType : {0x01, 0x02, 0x03, 0x05, 0x0A, 0x0C, 0x1C, 0x2C, 0x3C}) {
    char name[32];
    std::snprintf(name, sizeof name, "ends_%02x", endType);
    CPen& pen = Pen(0, 2, 5, endType, CPen::kSolid);
    section(std::string(name) + "_open", Trace([&] { CPenStrokes(pen).DrawEndings(kL, 3, false); }));
    section(std::string(name) + "_closed", Trace([&] { CPenStrokes(pen).DrawEndings(kSquare, 4, true); }));
  }
  if (update) {
    std::ofstream(path) << out.str();
    GTEST_SKIP() << "golden data written to " << path;
  }
  std::ifstream in(path);
  ASSERT_TRUE(in) << path;
  std::stringstream golden;
  golden << in.rdbuf();
  // Compared section by section so that a failure names the style.
  auto split = [](const std::string& text) {
    std::vector<std::string> parts;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
      if (line.rfind("== ", 0) == 0) parts.push_back("");
      if (!parts.empty()) parts.back() += line + "\n";
    }
    return parts;
  };
  const auto want = split(golden.str()), got = split(out.str());
  ASSERT_EQ(want.size(), got.size());
  for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(got[i], want[i]);
}

}  // namespace
}  // namespace gnx

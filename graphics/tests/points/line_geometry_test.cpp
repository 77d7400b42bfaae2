/*
 * Checks the static line arithmetic of CPoints: crossings with axis lines, the side of a point,
 * intersections of two lines, and offsets. Inputs and expected results are small literal tables,
 * so no heap fixture is needed. Where integer and floating-point overloads exist side by side, the
 * crossing and intersection tables are run through both and must agree after rounding.
 */
#include <gtest/gtest.h>

#include "gnxgraphics/points.h"
#include "graphics_fixture.h"

namespace gnx {
namespace {

TEST(LineGeometryTest, CrossingWithAxisLines) {
  // With byX false, c is an x and the result is the y there; with byX true, c is a y and the
  // result is the x. At x = -13 the fifth line has y = -10 - 3 * 0.5 = -11.5, which rounds to -12.
  const struct {
    TCoord x1, y1, x2, y2, c;
    bool byX;
    TCoord expected;
  } cases[] = {
      {0, 0, 10, 5, 3, false, 2},  // 1.5 rounded away from zero
      {0, 0, 10, 5, 3, true, 6},
      {0, 0, 0, 10, 3, false, 0},  // vertical line: y1
      {0, 5, 10, 5, 3, true, 0},   // horizontal line: x1
      {-10, -10, -20, -15, -13, false, -12},
      {0, 0, 1, 1000, 100, false, 32767},  // beyond the range: held at the limit
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CPoints::FindInters(c.x1, c.y1, c.x2, c.y2, c.c, c.byX), c.expected)
        << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2 << " c " << c.c << " byX " << c.byX;
    const TDoublePoint p1{static_cast<double>(c.x1), static_cast<double>(c.y1)};
    const TDoublePoint p2{static_cast<double>(c.x2), static_cast<double>(c.y2)};
    EXPECT_EQ(CPoints::FindInters(p1, p2, static_cast<double>(c.c), c.byX), c.expected);
  }
  EXPECT_EQ(CPoints::FindInters(TDoublePoint{2.5, 1.0}, TDoublePoint{7.0, 1.0}, 4.0, true), 3);  // x1 rounded
}

TEST(LineGeometryTest, SideOfADirectedLine) {
  EXPECT_EQ(CPoints::DotToLine(0, 0, 10, 0, 5, 5), -1);
  EXPECT_EQ(CPoints::DotToLine(0, 0, 10, 0, 5, -5), 1);
  EXPECT_EQ(CPoints::DotToLine(0, 0, 10, 0, 20, 0), 0);
  // The coordinate differences reach 65535, so their products pass 4 * 10^9 and do not fit a
  // signed 32-bit integer.
  EXPECT_EQ(CPoints::DotToLine(-32768, -32768, 32767, 32767, 32767, 32766), 1);  // exact at the extremes
  // Two equal points give no direction, so any point counts as lying on the line.
  EXPECT_EQ(CPoints::DotToLine(3, 3, 3, 3, 9, -9), 0);
}

TEST(LineGeometryTest, IntersectionOfTwoLines) {
  const struct {
    TPoint a1, a2, b1, b2;
    bool found;
    TPoint out;
  } cases[] = {
      {{0, 0}, {10, 10}, {0, 10}, {10, 0}, true, {5, 5}},
      {{3, 0}, {3, 10}, {0, 10}, {10, 0}, true, {3, 7}},
      {{0, 0}, {10, 10}, {4, -5}, {4, 50}, true, {4, 4}},
      {{0, 0}, {10, 5}, {0, 3}, {10, 2}, true, {5, 3}},
      {{1, 0}, {1, 9}, {4, -5}, {4, 50}, false, {-7, -7}},
      {{0, 0}, {10, 5}, {0, 3}, {10, 8}, false, {-7, -7}},
  };
  for (const auto& c : cases) {
    // The preset (-7, -7) shows that the output is left untouched when the lines are parallel.
    TPoint out(-7, -7);
    EXPECT_EQ(CPoints::FindInters(c.a1, c.a2, c.b1, c.b2, out), c.found);
    EXPECT_EQ(out, c.out);
    const auto d = [](TPoint p) { return TDoublePoint{static_cast<double>(p.x), static_cast<double>(p.y)}; };
    TPoint outD(-7, -7);
    EXPECT_EQ(CPoints::FindInters(d(c.a1), d(c.a2), d(c.b1), d(c.b2), outD), c.found);
    EXPECT_EQ(outD, c.out);
  }
  double k = 9, m = 9;
  EXPECT_FALSE(CPoints::LineParams(TPoint(4, 0), TPoint(4, 7), k, m));
  EXPECT_EQ(k, 9);
  // The slope is (3 - 1) / (2 + 2) = 0.5, and the line meets x = 0 at 1 + 2 * 0.5 = 2.
  EXPECT_TRUE(CPoints::LineParams(-2, 1, 2, 3, k, m));
  EXPECT_EQ(k, 0.5);
  EXPECT_EQ(m, 2.0);
  TPoint out(1, 1);
  // Here the second line is given by slope and intercept, y = x - 5, which reaches y = 0 at x = 5.
  EXPECT_TRUE(CPoints::FindInters(TPoint(0, 0), TPoint(10, 0), 1.0, -5.0, out));
  EXPECT_EQ(out, TPoint(5, 0));
  EXPECT_FALSE(CPoints::FindInters(TPoint(0, 0), TPoint(10, 10), 1.0, -5.0, out));  // parallel
  EXPECT_EQ(out, TPoint(5, 0));
}

TEST(LineGeometryTest, OffsetsByADistance) {
  // Reversing a vertical line moves the offset to its other side, while a horizontal line goes to
  // smaller y in both directions.
  const struct {
    TPoint p1, p2;
    double d;
    TPoint o1, o2;
  } lines[] = {
      {{0, 0}, {10, 0}, 5, {0, -5}, {10, -5}},
      {{10, 0}, {0, 0}, 5, {10, -5}, {0, -5}},
      {{0, 0}, {0, 10}, 5, {5, 0}, {5, 10}},
      {{0, 10}, {0, 0}, 5, {-5, 10}, {-5, 0}},
      {{1000, 0}, {0, 0}, 1000, {1000, -1000}, {0, -1000}},
      {{7, 7}, {7, 7}, 5, {7, 7}, {7, 7}},  // coincident points stay
  };
  for (const auto& c : lines) {
    TPoint o1, o2;
    CPoints::OffsetLine(c.p1, c.p2, c.d, o1, o2);
    EXPECT_EQ(o1, c.o1);
    EXPECT_EQ(o2, c.o2);
  }
  // The result lies d away from p1 towards p2: (3, 4) has length 5, so 10 gives (6, 8). A negative
  // distance goes the opposite way, and coincident points return p1.
  const struct {
    TPoint p1, p2;
    double d;
    TPoint out;
  } points[] = {{{0, 0}, {3, 4}, 10, {6, 8}}, {{1, 1}, {4, 5}, -5, {-2, -3}}, {{2, 3}, {2, 3}, 10, {2, 3}}};
  for (const auto& c : points) {
    TPoint out;
    CPoints::OffsetPoint(c.p1, c.p2, c.d, out.x, out.y);
    EXPECT_EQ(out, c.out);
  }
}

}  // namespace
}  // namespace gnx

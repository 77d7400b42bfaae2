/*
 * Checks clipping of point lists against exact expected chains, by a rectangle and by a directed
 * line. The rectangle cases pass through a helper that also verifies that the source list is left
 * alone, and they cover both open polylines and polygons, whose results come back closed. Results
 * are appended to the output list, so the cases start from an empty one, and a separate test
 * starts from a list that already holds a point.
 */
#include <gtest/gtest.h>

#include <vector>

#include "gnxgraphics/points.h"
#include "graphics_fixture.h"

namespace gnx {
namespace {

using ClipTest = testing::GraphicsTest;
using Chain = std::vector<TPoint>;

Chain Points(const CPoints& a) { return Chain(a.GetPoints(), a.GetPoints() + a.GetCount()); }

// The default rectangle runs from 0 to 100 on both axes, which the table below relies on.
Chain ClipByRect(const Chain& source, bool polygon, TRect r = TRect(0, 0, 100, 100)) {
  CPoints in(false), out(false);
  for (const TPoint& p : source) in.Append(p.x, p.y);
  in.ClipByRect(r.MinX, r.MinY, r.MaxX, r.MaxY, out, polygon);
  EXPECT_EQ(Points(in), source);  // the source is not changed
  return Points(out);
}

TEST_F(ClipTest, ByRectangle) {
  // Crossings are rounded to whole units. The edge from (101, -50) to (50, 150) meets y = 0 at x =
  // 88.25 and y = 100 at x = 62.75, giving (88, 0) and (63, 100). As polylines, repeated
  // neighbours are merged and a result of a single point is emptied; as polygons, repeats stay and
  // the first point is added again at the end.
  const struct {
    Chain source;
    bool polygon;
    Chain result;
  } cases[] = {
      {{{50, 50}, {150, 50}}, false, {{50, 50}, {100, 50}}},
      {{{-50, 50}, {150, 50}}, false, {{0, 50}, {100, 50}}},
      {{{-50, 50}, {50, 50}, {50, 150}, {70, 150}, {70, 50}, {150, 50}},
       false,
       {{0, 50}, {50, 50}, {50, 100}, {70, 100}, {70, 50}, {100, 50}}},
      {{{50, 50}, {50, 150}, {150, 150}, {150, 50}, {50, 30}}, false, {{50, 50}, {50, 100}, {100, 100}, {100, 40}, {50, 30}}},
      {{{50, 50}, {50, 150}, {-50, 150}, {-50, -50}, {150, -50}, {150, 50}, {50, 30}},
       false,
       {{50, 50}, {50, 100}, {0, 100}, {0, 0}, {100, 0}, {100, 40}, {50, 30}}},
      {{{-10, 50}, {50, -10}}, false, {{0, 40}, {40, 0}}},
      {{{40, 150}, {150, 40}}, false, {{90, 100}, {100, 90}}},
      {{{50, 150}, {150, 50}}, false, {}},  // through a corner: one point, cleared
      {{{50, 50}, {150, 150}, {-50, 150}}, false, {{50, 50}, {100, 100}}},
      {{{50, 50}, {50, -20}, {120, -20}, {120, 50}, {101, -50}, {50, 150}}, false, {{50, 50}, {50, 0}, {88, 0}, {63, 100}}},
      {{{10, 10}, {10, 10}, {90, 10}, {90, 10}, {50, 50}}, false, {{10, 10}, {90, 10}, {50, 50}}},
      {{{50, 50}}, false, {}},
      {{{150, 150}, {200, 150}, {200, 300}}, false, {}},
      {{}, false, {}},
      {{{10, 10}, {90, 10}, {90, 90}, {10, 90}}, true, {{10, 10}, {90, 10}, {90, 90}, {10, 90}, {10, 10}}},
      {{{10, 10}, {90, 10}, {90, 90}, {10, 90}, {10, 10}}, true, {{10, 10}, {90, 10}, {90, 90}, {10, 90}, {10, 10}}},
      {{{-50, -50}, {150, -50}, {150, 150}, {-50, 150}}, true, {{100, 0}, {100, 100}, {0, 100}, {0, 0}, {100, 0}}},
      {{{-50, 50}, {50, 150}, {150, 50}, {50, -50}}, true, {{0, 100}, {100, 100}, {100, 0}, {0, 0}, {0, 100}}},
      {{{-20, 120}, {120, 120}, {120, -20}, {-20, -20}}, true, {{100, 100}, {100, 0}, {0, 0}, {0, 100}, {100, 100}}},
      {{{-50, 150}, {50, 60}, {50, -50}, {-50, -50}}, true, {{6, 100}, {50, 60}, {50, 0}, {0, 0}, {0, 100}, {6, 100}}},
      {{{150, 150}, {200, 200}, {200, 150}}, true, {}},
      {{{-10, 50}, {110, 50}}, true, {{0, 50}, {100, 50}, {100, 50}, {0, 50}, {0, 50}}},  // repeats kept
      // Start side 10: the ring leaves its corner zone exactly through the corner and
      // comes back along the left side; the way back goes around that corner.
      {{{-10, 110}, {10, 90}, {-10, 50}}, true, {{0, 100}, {10, 90}, {0, 70}, {0, 100}}},
  };
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(ClipByRect(cases[i].source, cases[i].polygon), cases[i].result) << "case " << i;
}

TEST_F(ClipTest, AppendsToWhatTheResultHolds) {
  CPoints in(false), out(false);
  for (TPoint p : {TPoint(50, 50), TPoint(150, 50)}) in.Append(p.x, p.y);
  // A point outside the rectangle, so its survival shows that existing content is neither cleared
  // nor clipped.
  out.Append(-7, -7);
  in.ClipByRect(0, 0, 100, 100, out, false);
  EXPECT_EQ(Points(out), (Chain{{-7, -7}, {50, 50}, {100, 50}}));
}

TEST_F(ClipTest, ByLine) {
  // The line's direction picks the side that stays: the one where DotToLine gives -1, with points
  // on the line kept too. From (0, 5) to (20, 5) the tent's top remains, and with the ends swapped
  // its two feet do. The line through (-5, 5) and (5, 6) has y = 5.5 at x = 0, rounded to 6.
  // Unlike clipping by a rectangle, a single point on the kept side is returned.
  const Chain tent = {{0, 0}, {10, 10}, {20, 0}};
  const struct {
    Chain source;
    TPoint a, b;
    Chain result;
  } cases[] = {
      {tent, {0, 5}, {20, 5}, {{5, 5}, {10, 10}, {15, 5}}},
      {tent, {20, 5}, {0, 5}, {{0, 0}, {5, 5}, {15, 5}, {20, 0}}},
      {tent, {5, 0}, {5, 20}, {{0, 0}, {5, 5}}},
      {tent, {3, 3}, {3, 3}, tent},  // a point for a line: everything lies on it
      {{{0, 5}, {10, 5}, {20, 5}}, {0, 5}, {20, 5}, {{0, 5}, {10, 5}, {20, 5}}},
      {{{0, 0}, {0, 10}}, {-5, 5}, {5, 6}, {{0, 6}, {0, 10}}},  // a vertical segment: the line at its x
      {{{4, 2}}, {0, 0}, {10, 0}, {{4, 2}}},
      {{{4, -2}}, {0, 0}, {10, 0}, {}},
      {{}, {0, 0}, {10, 0}, {}},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    CPoints out(false);
    // The source goes in as a bare pointer and count; for the empty chain the count is 0.
    CPoints::ClipByLine(cases[i].source.data(), static_cast<uint32_t>(cases[i].source.size()), cases[i].a, cases[i].b,
                        out);
    EXPECT_EQ(Points(out), cases[i].result) << "case " << i;
  }
}

}  // namespace
}  // namespace gnx

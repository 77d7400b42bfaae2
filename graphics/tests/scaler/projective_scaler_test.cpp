/*
 * Checks the perspective scaler, which maps a trapezium of the map onto the whole screen through a
 * pair of 3 x 3 matrices. Most tests start from one shared view whose corners are known by hand,
 * change it by scrolling, zooming or turning, and look where the corners land. Others check that
 * polylines are cut at a near line before they are projected, and that output stays within the
 * caller's array. The matrix solver is compared with a separate script run through a pipe, and
 * random views are held to general properties.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "gnx/stream.h"
#include "gnxgraphics/points.h"
#include "gnxgraphics/projective_scaler.h"
#include "graphics_fixture.h"

namespace gnx {
namespace {

// The perspective state in reach of the tests.
struct TProjective : CProjectiveScaler {
  using CProjectiveScaler::CalculateProjection;
  using CProjectiveScaler::CalculateTrapezium;
  using CProjectiveScaler::m_Forward;
  using CProjectiveScaler::m_Inverse;
  using CProjectiveScaler::m_NearLineA;
  using CProjectiveScaler::m_NearLineB;
  using CProjectiveScaler::m_SlopeDepth;
};

using Chain = std::vector<TPoint>;

// Supplies the shared view, wrappers that return mapped points by value, and the outside solver
// used as a second opinion on the matrices.
class ProjectiveScalerTest : public testing::GraphicsTest {
 protected:
  // Map (0, 0, 1000, 1000) on a 200 x 200 screen, the visible box (400, 400, 500,
  // 500): k = 2, the trapezium (400, 400) (250, 800) (650, 800) (500, 400).
  static void View(CProjectiveScaler& s) {
    // InitScaler comes first, as it gives the map, screen and scale limits that SetVisibleBox then
    // fits the box to: 200 pixels over 100 units make k = 2.
    s.InitScaler(TLongRect(0, 0, 1000, 1000), TSize(200, 200), TSize(200, 200), 40.0, 1.0, 0.0);
    s.SetVisibleBox(400, 400, 500, 500, true);
  }
  static TLongPoint ToScreen(CScaler& s, int32_t x, int32_t y) {
    // The start value shows through when the scaler writes nothing, as it does for a point it
    // can't project, so such a point can't pass for a corner of the screen.
    TLongPoint p(-1, -1);
    s.MapToScreen(x, y, p.x, p.y);
    return p;
  }
  static TPoint ToMap(CScaler& s, int32_t sx, int32_t sy) {
    TPoint p(-1, -1);
    s.ScreenToMap(sx, sy, p.x, p.y);
    return p;
  }
  // The homographies taking each set's four points to its four others by the
  // independent numpy solve, m8 = 1; one run of the script for all sets (its start is
  // the slow part).
  using TSet = std::pair<std::vector<TPoint>, std::vector<TPoint>>;
  // Writes one line of sixteen numbers per set, four points and then their four images, and reads
  // back one line of nine per set in the same order, so callers can match results by index.
  static std::vector<std::vector<double>> NumpySolve(const std::vector<TSet>& sets) {
    const std::string python =
        std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : std::string("python3");
    // The process id keeps test processes that run at the same time from writing to one another's
    // input.
    const std::string input = std::filesystem::temp_directory_path() / ("gnx_homography_" + std::to_string(getpid()));
    {
      // The enclosing block closes the file, and so flushes it, before the script is started.
      std::ofstream file(input);
      for (const TSet& set : sets) {
        for (const TPoint& p : set.first) file << p.x << ' ' << p.y << ' ';
        for (const TPoint& p : set.second) file << p.x << ' ' << p.y << ' ';
        file << '\n';
      }
    }
    // Error output is joined to normal output, so a failure of the script appears in the text that
    // the test prints.
    const std::string command =
        python + " '" + GNX_GRAPHICS_TESTS_DIR + "/scaler/homography.py' < '" + input + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    std::string out;
    // If the pipe can't be opened the text stays empty and no matrices come back, which the caller
    // notices by comparing the counts.
    if (pipe) {
      char chunk[4096];
      while (size_t n = fread(chunk, 1, sizeof chunk, pipe)) out.append(chunk, n);
      pclose(pipe);
    }
    std::filesystem::remove(input);
    std::vector<std::vector<double>> matrices;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
      std::istringstream in(line);
      std::vector<double> m;
      for (double v; in >> v;) m.push_back(v);
      // A line of error text doesn't parse as nine numbers, so the whole output is shown as the
      // reason for the failure.
      if (m.size() != 9) ADD_FAILURE() << out;
      matrices.push_back(m);
    }
    return matrices;
  }
};

TEST_F(ProjectiveScalerTest, TheTrapeziumFillsTheScreen) {
  TProjective s;
  View(s);
  EXPECT_EQ(s.GetScreenToVisible(), 2.0);
  TPoint t[4];
  // Corners come in the order near left, far left, far right, near right. The far side lies four
  // box heights above the near one, 400 + 4 * 100 = 800, and is wider by 150 at each end.
  s.CalculateTrapezium(nullptr, t);
  EXPECT_EQ((Chain(t, t + 4)), (Chain{{400, 400}, {250, 800}, {650, 800}, {500, 400}}));

  const struct {
    TPoint map;
    TLongPoint screen;
  } points[] = {{{400, 400}, {0, 200}}, {{500, 400}, {200, 200}}, {{250, 800}, {0, 0}},
                {{650, 800}, {200, 0}}, {{450, 400}, {100, 200}}};
  // Screen y runs downwards, so the near side at y = 400 goes to the bottom row 200 and the far
  // side at 800 to row 0.
  for (const auto& p : points) {
    EXPECT_EQ(ToScreen(s, p.map.x, p.map.y), p.screen) << ::testing::PrintToString(p.map);
    int32_t sx = -1, sy = -1;
    s.MapToScreenEx(p.map.x, p.map.y, sx, sy);
    EXPECT_EQ(TLongPoint(sx, sy), p.screen);
  }
  EXPECT_EQ(ToMap(s, 100, 200), TPoint(450, 400));
  EXPECT_EQ(ToMap(s, 0, 0), TPoint(250, 800));
  // The clip rectangle is the trapezium's bounding box (250, 400, 650, 800) grown by 5 on each
  // side, while the query rectangle below is that box itself, whatever margin is passed.
  EXPECT_EQ(s.GetClipRect(), TRect(245, 395, 655, 805));
  TLongRect query;
  s.GetQueryRect(query, 77);
  EXPECT_EQ(query, TLongRect(250, 400, 650, 800));
  TLongRect untouched(1, 2, 3, 4);
  // The linear scaler widens the rectangle here, but under the perspective it has to come back as
  // it was given.
  s.PrepareQueryRect(untouched, 10);
  EXPECT_EQ(untouched, TLongRect(1, 2, 3, 4));
  // The near line lies 3 units before the near side, at 397 against 400, so a line leaving the
  // screen at the bottom is cut a little outside it and not at its edge.
  EXPECT_EQ(s.m_NearLineA, TPoint(400, 397));
  EXPECT_EQ(s.m_NearLineB, TPoint(500, 397));

  // The ScreenToMapEx forms are the ScreenToMap forms.
  TCoord x, y;
  s.ScreenToMapEx(100, 200, x, y);
  EXPECT_EQ(TPoint(x, y), TPoint(450, 400));
  int32_t lx = 100, ly = 200;
  // This form overwrites its arguments, so they hold map coordinates afterwards.
  s.ScreenToMapEx(lx, ly);
  EXPECT_EQ(TLongPoint(lx, ly), TLongPoint(450, 400));
  TLongPoint array[] = {{100, 200}, {0, 0}};
  s.ScreenToMapEx(array, 2);
  EXPECT_EQ(array[0], TLongPoint(450, 400));
  EXPECT_EQ(array[1], TLongPoint(250, 800));
  // The untyped form stays the linear inverse of the base.
  TLongPoint linear[] = {{100, 200}};
  // The cast to void picks the other overload. Its linear result is 400 + 100 / 2 = 450 and 500 -
  // 200 / 2 = 400. That equals the perspective result here, because the box's bottom side is also
  // the trapezium's near side.
  s.ScreenToMap(static_cast<void*>(linear), 1);
  EXPECT_EQ(linear[0], TLongPoint(450, 400));
  // For a point d units beyond the near side, the row is (200 - d / 2) / (1 + 3d / 400). Row 100
  // gives d = 80, so y is about 480, where the linear inverse would give 450.
  TLongPoint typed[] = {{100, 100}};
  s.ScreenToMap(typed, 1);
  EXPECT_GT(typed[0].y, 450);  // halfway up the screen is more than halfway up the box
}

TEST_F(ProjectiveScalerTest, PolylinesAreCutAtTheNearLine) {
  TProjective s;
  View(s);
  const TPoint line[] = {{450, 350}, {450, 600}};
  TLongPoint out[2];
  // The count goes in as the number of input points and comes back as the number written. The
  // return value is the number that the whole result needs.
  int32_t count = 2;
  EXPECT_EQ(s.MapToScreen(out, 2, line, count), 2);
  ASSERT_EQ(count, 2);
  // The first end lies behind the near line and is replaced by the crossing at y = 397, whose row
  // is 201.5 / 0.9775, about 206. The other end, 200 units beyond the near side, falls on 100 /
  // 2.5 = 40.
  EXPECT_EQ(out[0], TLongPoint(100, 206));
  EXPECT_EQ(out[1], TLongPoint(100, 40));
  using TForm = void (CScaler::*)(TLongPoint*, const TPoint*, int32_t&);
  // The casts choose one overload of each name. The pointers name members of the base, yet a call
  // on a perspective scaler must still arrive at the cutting version.
  for (TForm form : {static_cast<TForm>(&CScaler::MapToScreenTrunc), static_cast<TForm>(&CScaler::MapToScreenEx)}) {
    TLongPoint again[2];
    int32_t n = 2;
    (s.*form)(again, line, n);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(again[0], out[0]);
  }
  // Both ends are below y = 397, so nothing is left to draw and both the count and the needed size
  // are 0.
  const TPoint behind[] = {{450, 300}, {460, 200}};
  count = 2;
  EXPECT_EQ(s.MapToScreen(out, 2, behind, count), 0);
  EXPECT_EQ(count, 0);
}

// A zig-zag across the near line grows by a crossing at every pass: an area of the
// input's size is never overrun, and the answer says how much is needed.
TEST_F(ProjectiveScalerTest, OutputNeverPassesTheCallersArea) {
  TProjective s;
  View(s);
  Chain zigzag;
  // Points alternate between 420 and 380 on either side of the line at 397. The 26 even ones stay
  // and each of the 50 segments crosses the line, so the result is longer than the 51 points put
  // in.
  for (int i = 0; i < 51; ++i) zigzag.emplace_back(static_cast<TCoord>(410 + i), i % 2 ? 380 : 420);
  const int32_t n = static_cast<int32_t>(zigzag.size());
  std::vector<TLongPoint> area(n);
  int32_t count = n;
  const int32_t needed = s.MapToScreen(area.data(), n, zigzag.data(), count);
  // The count is what was written and stops at the size of the area, while the return value goes
  // on counting what didn't fit. That lets a caller allocate and call again.
  EXPECT_EQ(count, n);
  EXPECT_GT(needed, n);
  std::vector<TLongPoint> larger(needed);
  count = n;
  EXPECT_EQ(s.MapToScreen(larger.data(), needed, zigzag.data(), count), needed);
  EXPECT_EQ(count, needed);
  // The cut-off result has to be the beginning of the full one, not a different selection.
  EXPECT_EQ(std::vector<TLongPoint>(larger.begin(), larger.begin() + n), area);
  count = n;
  // This form takes no size of its own, so the input count is all it knows about the area and must
  // serve as the limit.
  s.MapToScreenTrunc(area.data(), zigzag.data(), count);  // the area of the input's count
  EXPECT_EQ(count, n);
}

TEST_F(ProjectiveScalerTest, AZeroDenominatorEndsTheOutput) {
  TProjective s;
  View(s);
  // w = x: the points at x = 0 lie on the vanishing line.
  const double m[9] = {1, 0, 0, 0, 1, 0, 1, 0, 0};
  std::copy(m, m + 9, s.m_Forward);
  // With both ends equal the line has no length, and the side test gives 0 for each point, which
  // counts as the kept side.
  s.m_NearLineA = s.m_NearLineB = TPoint(0, 0);  // keeps everything
  const TPoint in[] = {{10, 5}, {20, 5}, {0, 5}, {30, 5}};
  TLongPoint out[4] = {{-9, -9}, {-9, -9}, {-9, -9}, {-9, -9}};
  int32_t count = 4;
  // (10, 5) becomes 10 / 10 = 1 and 5 / 10 = 0.5, rounded to (1, 1). The third point has w = 0 and
  // ends the output there, so (30, 5) isn't written although it could be projected.
  EXPECT_EQ(s.MapToScreen(out, 4, in, count), 2);
  EXPECT_EQ(count, 2);  // the points written, not the points clipped
  EXPECT_EQ(out[0], TLongPoint(1, 1));
  EXPECT_EQ(out[2], TLongPoint(-9, -9));
  // The single-point form leaves its outputs alone when the denominator is zero.
  int32_t sx = 7, sy = 7;
  s.MapToScreen(0, 5, sx, sy);
  EXPECT_EQ(TLongPoint(sx, sy), TLongPoint(7, 7));
}

TEST_F(ProjectiveScalerTest, DepthInscriptionsAndRotation) {
  TProjective s;
  View(s);
  // The slope is the depth divided by 100 and held between 1.5 and 10: 500 gives 5, 100 would give
  // 1 and is raised, 2000 would give 20 and is cut, and a negative depth ends at the lower limit.
  const struct {
    int32_t depth;
    double slope;
  } depths[] = {{100, 1.5}, {500, 5.0}, {2000, 10.0}, {-50, 1.5}};
  for (const auto& d : depths) {
    s.SetSlopeDepth(d.depth);
    EXPECT_EQ(s.m_SlopeDepth, d.slope) << d.depth;
  }
  s.SetSlopeDepth(300);
  TPoint t[4];
  s.CalculateTrapezium(nullptr, t);
  // The far left corner moves with the slope. That it still lands on the screen's corner shows
  // that the matrices were rebuilt along with it.
  EXPECT_EQ(ToScreen(s, t[1].x, t[1].y), TLongPoint(0, 0));

  // At first the top quarter of the screen shows no inscriptions: 320 / 4 = 80, so row 79 is
  // hidden and row 80 visible. With a fraction of 0.5 the limit becomes row 160, which hides row
  // 80.
  s.SetScreenSize(200, 320);
  EXPECT_FALSE(s.IsInscriptionVisible(79));
  EXPECT_TRUE(s.IsInscriptionVisible(80));
  s.SetInscriptionClippingFraction(0.5);
  EXPECT_TRUE(s.IsInscriptionVisible(80));  // until the next InitPerspective
  s.InitPerspective(nullptr);
  EXPECT_FALSE(s.IsInscriptionVisible(80));

  TProjective r;
  View(r);
  // The corners turn about the box's centre (450, 450). The near left one is (-50, -50) from it
  // and goes to (-50, 50), which is (400, 500), so the view now looks along growing x.
  r.SetRotationAngle(90);
  EXPECT_EQ(r.GetFontAngle(), 0.0);
  r.CalculateTrapezium(nullptr, t);
  EXPECT_EQ((Chain(t, t + 4)), (Chain{{400, 500}, {800, 650}, {800, 250}, {400, 400}}));
  TLongRect query;
  r.GetQueryRect(query, 0);
  EXPECT_EQ(query, TLongRect(400, 250, 800, 650));
  // The turn is part of the matrices: the turned corners land on the same screen corners as
  // before.
  EXPECT_EQ(ToScreen(r, 400, 500), TLongPoint(0, 200));
  EXPECT_EQ(ToScreen(r, 800, 650), TLongPoint(0, 0));
}

TEST_F(ProjectiveScalerTest, ViewChangesRebuildThePerspective) {
  TProjective s;
  View(s);
  int32_t dx = 20, dy = 0;  // 10 map units
  EXPECT_TRUE(s.Scroll(nullptr, dx, dy));
  // Scrolling 20 pixels at k = 2 moves the box by 10 units, and the new near left corner must map
  // to the screen's lower left. Old matrices would send it further right.
  EXPECT_EQ(ToScreen(s, 410, 400), TLongPoint(0, 200));
  int32_t mx = -10, my = 5;
  EXPECT_TRUE(s.ScrollInMapCoords(nullptr, mx, my));
  // Here the steps are map units: x goes back from 410 to 400 and y up from 400 to 405.
  EXPECT_EQ(s.GetVisibleBox(), TLongRect(400, 405, 500, 505));
  EXPECT_EQ(ToScreen(s, 400, 405), TLongPoint(0, 200));
  s.CenterMap(600, 600);
  EXPECT_EQ(s.GetVisibleBox(), TLongRect(550, 550, 650, 650));
  EXPECT_EQ(ToScreen(s, 650, 550), TLongPoint(200, 200));
  EXPECT_TRUE(s.Zoom(550, 550, 600, 600, true));
  EXPECT_EQ(ToScreen(s, 550, 550), TLongPoint(0, 200));
  s.SetReviewDepth(800, nullptr);  // the far edge 800 metres ahead: a box 800 / 3 high
  const TLongRect box = s.GetVisibleBox();
  // 800 / 3 is 266.67, rounded to 267. The query rectangle then reaches four box heights up from
  // the bottom of the box.
  EXPECT_EQ(box.GetHeight(), 267);
  TLongRect query;
  s.GetQueryRect(query, 0);
  EXPECT_EQ(query.MaxY - box.MinY, 4 * 267);

  // The stored form is the base's; the perspective is not stored.
  CStream stream;
  ASSERT_TRUE(s.ObjectToBuffer(&stream));
  EXPECT_EQ(stream.GetSize(), 96u);
}

TEST_F(ProjectiveScalerTest, SolveAgreesWithNumpy) {
  std::mt19937 random(149);
  std::uniform_int_distribution<int> coord(-3000, 3000), screen(100, 800);
  TProjective fixture;
  View(fixture);
  TPoint p[4];
  fixture.CalculateTrapezium(nullptr, p);
  // The screen corners are listed in the trapezium's order, from the lower left up and round,
  // because the solver pairs points by index.
  const TPoint q[4] = {{0, 200}, {0, 0}, {200, 0}, {200, 200}};
  std::vector<TSet> sets = {
      {{p, p + 4}, {q, q + 4}}, {{q, q + 4}, {p, p + 4}}};
  // Views as the map presentation makes them: random boxes, screens and rotations.
  for (int i = 0; i < 6; ++i) {
    TProjective s;
    const int32_t width = screen(random), height = screen(random);
    s.InitScaler(TLongRect(-4000, -4000, 4000, 4000), TSize(width, height), TSize(800, 600), 40.0, 1.0, 0.0);
    const int32_t x = coord(random), y = coord(random);
    s.SetVisibleBox(x, y, x + 300, y + 200, true);
    // The turns go from 0 to 300 degrees in steps of 60, which includes views with no side
    // parallel to an axis.
    s.SetRotationAngle(60.0 * i);
    TPoint t[4];
    s.CalculateTrapezium(nullptr, t);
    const TPoint c[4] = {{0, static_cast<TCoord>(height)},
                         {0, 0},
                         {static_cast<TCoord>(width), 0},
                         {static_cast<TCoord>(width), static_cast<TCoord>(height)}};
    // Each view is solved in both directions, since the scaler keeps a matrix for map to screen
    // and another for the way back.
    sets.push_back({{t, t + 4}, {c, c + 4}});
    sets.push_back({{c, c + 4}, {t, t + 4}});
  }
  const std::vector<std::vector<double>> theirs = NumpySolve(sets);
  // A missing line would shift the results against the sets, so the comparison must not start
  // unless the counts agree.
  ASSERT_EQ(theirs.size(), sets.size());
  for (size_t i = 0; i < sets.size(); ++i) {
    double ours[9] = {};
    ASSERT_TRUE(TProjective::CalculateProjection(sets[i].first.data(), sets[i].second.data(), ours)) << "set " << i;
    // A homography is fixed only up to a common factor, so ours is divided by its last element to
    // match the script's m8 = 1. The tolerance is relative for elements above 1 and absolute
    // below, where a relative one would be too strict near zero.
    for (int c = 0; c < 9; ++c)
      EXPECT_NEAR(ours[c] / ours[8], theirs[i][c], 1e-9 * std::max(1.0, std::fabs(theirs[i][c])))
          << "set " << i << " m" << c;
  }

  // A singular set (three collinear points) keeps the previous matrix.
  double kept[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  // All four points lie on y = x, so no matrix is determined.
  const TPoint line[4] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}};
  EXPECT_FALSE(TProjective::CalculateProjection(line, line, kept));
  EXPECT_EQ(kept[4], 5.0);
}

// Over random views and rotations: the trapezium's corners land on the screen's, the
// two matrices are inverse up to scale, and no point from behind the near line is
// projected.
TEST_F(ProjectiveScalerTest, RandomViewProperties) {
  std::mt19937 random(1149);
  std::uniform_int_distribution<int> size(200, 600), angle(0, 359), coord(-2000, 2000);
  for (int run = 0; run < 40; ++run) {
    TProjective s;
    s.InitScaler(TLongRect(-4000, -4000, 4000, 4000), TSize(size(random), size(random)), TSize(800, 600), 40.0, 1.0,
                 0.0);
    const int32_t x = coord(random), y = coord(random), w = size(random);
    s.SetVisibleBox(x, y, x + w, y + w * 3 / 4, true);
    // One run in four stays unturned, so the plain view is covered as well.
    if (run % 4) s.SetRotationAngle(angle(random));
    int32_t width, height;
    s.GetScreenSize(width, height);
    TPoint t[4];
    s.CalculateTrapezium(nullptr, t);
    const TLongPoint corners[4] = {{0, height}, {0, 0}, {width, 0}, {width, height}};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(ToScreen(s, t[i].x, t[i].y), corners[i]) << run << " corner " << i;

    // The matrices are stored row by row, so element 3 * r + c is row r, column c. Only the
    // product's shape is fixed, hence the division by its first element; indices 0, 4 and 8 are
    // the diagonal.
    double product[9] = {};
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c)
        for (int k = 0; k < 3; ++k) product[3 * r + c] += s.m_Forward[3 * r + k] * s.m_Inverse[3 * k + c];
    for (int i = 0; i < 9; ++i)
      EXPECT_NEAR(product[i] / product[0], i % 4 == 0 ? 1.0 : 0.0, 1e-9) << run << " element " << i;

    Chain polyline;
    for (int i = 0; i < 40; ++i) polyline.emplace_back(coord(random), coord(random));
    CPoints kept(false);
    // Cuts the polyline separately with the scaler's own near line, which gives the map points
    // that each output pixel has to come from.
    CPoints::ClipByLine(polyline.data(), static_cast<uint32_t>(polyline.size()), s.m_NearLineA, s.m_NearLineB, kept);
    // Each of the 39 segments can add at most one crossing, so four times the input leaves room
    // and nothing is cut off for lack of space.
    std::vector<TLongPoint> out(4 * polyline.size());
    int32_t count = static_cast<int32_t>(polyline.size());
    s.MapToScreen(out.data(), static_cast<int32_t>(out.size()), polyline.data(), count);
    ASSERT_EQ(count, static_cast<int32_t>(kept.GetCount())) << run;
    for (int32_t i = 0; i < count; ++i) {
      const TPoint& p = kept.GetPoints()[i];
      // On the kept side, or a crossing of the line rounded to the map grid.
      const TPoint& a = s.m_NearLineA;
      const TPoint& b = s.m_NearLineB;
      // Computed in double, because products of coordinate differences can pass the 32-bit range.
      // Divided by the line's length this is the signed distance, so the check below allows at
      // most one map unit behind the line.
      const double cross = (double(b.x) - a.x) * (double(p.y) - a.y) - (double(b.y) - a.y) * (double(p.x) - a.x);
      EXPECT_TRUE(cross >= 0 || -cross <= std::hypot(b.x - a.x, b.y - a.y)) << run << " point " << i;
      EXPECT_EQ(ToScreen(s, p.x, p.y), out[i]) << run << " point " << i;
      // This is the denominator of the projection, whose sign changes at the viewer. The sign of
      // the whole matrix is arbitrary, so it is compared with the sign at the near left corner,
      // which is known to be in view.
      const double depth = s.m_Forward[6] * p.x + s.m_Forward[7] * p.y + s.m_Forward[8];
      EXPECT_GT(depth * (s.m_Forward[6] * t[0].x + s.m_Forward[7] * t[0].y + s.m_Forward[8]), 0)
          << run << ": point " << i << " is in front of the viewer";
    }
  }
}

}  // namespace
}  // namespace gnx

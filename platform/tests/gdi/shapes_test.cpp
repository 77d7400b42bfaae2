#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "gdi_fixture.h"

namespace {

using gditest::Canvas;

TEST(GdiShapes, CoverageLeavesOutRightColumnAndBottomRow) {
  struct Case {
    const char* name;
    void (*draw)(HDC);
    std::vector<std::string> expect;
  };
  const std::vector<Case> cases = {
      {"Rectangle 1,1,5,4", [](HDC dc) { Rectangle(dc, 1, 1, 5, 4); },
       {"......", ".####.", ".#..#.", ".####.", "......"}},
      {"FillRect 1,1,5,4", [](HDC dc) { RECT r{1, 1, 5, 4}; FillRect(dc, &r, (HBRUSH)GetStockObject(BLACK_BRUSH)); },
       {"......", ".####.", ".####.", ".####.", "......"}},
      {"PatBlt 1,1,4x3", [](HDC dc) { SelectObject(dc, GetStockObject(BLACK_BRUSH)); PatBlt(dc, 1, 1, 4, 3, PATCOPY); },
       {"......", ".####.", ".####.", ".####.", "......"}},
      {"LineTo leaves out its end", [](HDC dc) { MoveToEx(dc, 0, 2, nullptr); LineTo(dc, 4, 2); },
       {"......", "......", "####..", "......", "......"}},
      {"diagonal LineTo", [](HDC dc) { MoveToEx(dc, 0, 0, nullptr); LineTo(dc, 4, 4); },
       {"#.....", ".#....", "..#...", "...#..", "......"}},
      {"Rectangle with null pen fills one less", [](HDC dc) {
         SelectObject(dc, GetStockObject(NULL_PEN)); SelectObject(dc, GetStockObject(BLACK_BRUSH));
         Rectangle(dc, 1, 1, 5, 4); },
       {"......", ".###..", ".###..", "......", "......"}},
      {"Rectangle with a 3-pixel pen, centred on the edge pixels", [](HDC dc) {
         HPEN pen = CreatePen(PS_SOLID, 3, 0); SelectObject(dc, pen); Rectangle(dc, 1, 0, 6, 5);
         SelectObject(dc, GetStockObject(BLACK_PEN)); DeleteObject(pen); },
       {"######", "######", "###.##", "######", "######"}},
      {"Ellipse 0,0,6,5", [](HDC dc) { SelectObject(dc, GetStockObject(BLACK_BRUSH)); Ellipse(dc, 0, 0, 6, 5); },
       {".####.", "######", "######", "######", ".####."}},
  };
  for (const Case& c : cases) {
    Canvas canvas(6, 5);
    canvas.clear(0xFFFFFF);
    c.draw(canvas.dc());
    EXPECT_EQ(canvas.picture(), c.expect) << c.name;
  }
}

TEST(GdiShapes, CanvasSizedRectangleCoversElevenByEleven) {
  // The canvas draws Rectangle(0, 0, 10, 10) over (0, 0, 11, 11); FillRect of the same
  // corners covers 10 x 10.
  Canvas a(16, 16), b(16, 16);
  a.clear(0xFFFFFF);
  b.clear(0xFFFFFF);
  SelectObject(a.dc(), GetStockObject(BLACK_BRUSH));
  Rectangle(a.dc(), 0, 0, 11, 11);
  RECT r{0, 0, 10, 10};
  FillRect(b.dc(), &r, (HBRUSH)GetStockObject(BLACK_BRUSH));
  EXPECT_EQ(a.count(0), 121);
  EXPECT_EQ(b.count(0), 100);
}

TEST(GdiShapes, PolygonFillMatchesEvenOddAtPixelCentres) {
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> coord(-3, 27);
  for (int round = 0; round < 40; ++round) {
    std::vector<POINT> pts(3 + round % 5);
    for (POINT& p : pts) p = POINT{coord(rng), coord(rng)};
    Canvas canvas(24, 24);
    canvas.clear(0xFFFFFF);
    SelectObject(canvas.dc(), GetStockObject(NULL_PEN));
    SelectObject(canvas.dc(), GetStockObject(BLACK_BRUSH));
    Polygon(canvas.dc(), pts.data(), static_cast<int>(pts.size()));
    for (int y = 0; y < 24; ++y)
      for (int x = 0; x < 24; ++x) {
        // Crossings of a ray to the right from the centre, edges half-open in y.
        const double cx = x + 0.5, cy = y + 0.5;
        bool inside = false;
        for (size_t i = 0; i < pts.size(); ++i) {
          const POINT& p = pts[i];
          const POINT& q = pts[(i + 1) % pts.size()];
          if ((p.y <= cy) != (q.y <= cy) && cx < p.x + (cy - p.y) * (q.x - p.x) / double(q.y - p.y))
            inside = !inside;
        }
        ASSERT_EQ(canvas.at(x, y) == 0, inside) << "round " << round << " at " << x << "," << y;
      }
  }
}

TEST(GdiShapes, XorDrawingTwiceRestores) {
  Canvas canvas(40, 30);
  // A picture worth restoring: stripes of colours.
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) SetPixel(canvas.dc(), x, y, RGB(x * 6, y * 8, (x ^ y) * 5));
  const std::vector<uint8_t> before(canvas.bits(), canvas.bits() + 40 * 30 * 4);
  HPEN dashed = CreatePen(PS_DASH, 1, RGB(255, 255, 255));
  HPEN wide = CreatePen(PS_SOLID, 4, RGB(255, 255, 255));
  HBRUSH brush = CreateSolidBrush(0x2E2E2E);
  const POINT star[] = {{5, 5}, {35, 20}, {2, 25}, {30, 2}, {20, 28}};
  auto draw = [&] {
    HDC dc = canvas.dc();
    SetROP2(dc, R2_XORPEN);
    SelectObject(dc, GetStockObject(WHITE_PEN));
    SelectObject(dc, GetStockObject(NULL_BRUSH));
    Rectangle(dc, 3, 3, 30, 20);
    MoveToEx(dc, 0, 0, nullptr);
    LineTo(dc, 39, 29);
    Polyline(dc, star, 5);
    SelectObject(dc, dashed);
    Rectangle(dc, 1, 2, 38, 27);
    SelectObject(dc, wide);
    Ellipse(dc, 4, 4, 36, 26);
    Polyline(dc, star, 5);
    SelectObject(dc, brush);
    SelectObject(dc, GetStockObject(WHITE_PEN));
    Rectangle(dc, 10, 10, 25, 25);
    Polygon(dc, star, 5);
    SelectObject(dc, GetStockObject(BLACK_PEN));
    SelectObject(dc, GetStockObject(WHITE_BRUSH));
    SetROP2(dc, R2_COPYPEN);
  };
  draw();
  EXPECT_NE(std::vector<uint8_t>(canvas.bits(), canvas.bits() + before.size()), before);
  draw();
  EXPECT_EQ(std::vector<uint8_t>(canvas.bits(), canvas.bits() + before.size()), before);
  EXPECT_TRUE(DeleteObject(dashed));
  EXPECT_TRUE(DeleteObject(wide));
  EXPECT_TRUE(DeleteObject(brush));
}

TEST(GdiShapes, WhitePenUnderXorInvertsAndNopDrawsNothing) {
  Canvas canvas(8, 3);
  canvas.clear(RGB(0x12, 0x34, 0x56));
  SetROP2(canvas.dc(), R2_XORPEN);
  SelectObject(canvas.dc(), GetStockObject(WHITE_PEN));
  MoveToEx(canvas.dc(), 0, 1, nullptr);
  LineTo(canvas.dc(), 8, 1);
  EXPECT_EQ(canvas.at(3, 1), 0xFFFFFFu ^ 0x123456u);
  EXPECT_EQ(canvas.at(3, 0), 0x123456u);
  SetROP2(canvas.dc(), R2_NOP);
  MoveToEx(canvas.dc(), 0, 0, nullptr);
  LineTo(canvas.dc(), 8, 0);
  EXPECT_EQ(canvas.at(3, 0), 0x123456u);
  POINT pos;
  GetCurrentPositionEx(canvas.dc(), &pos);
  EXPECT_EQ(pos.x, 8);
}

TEST(GdiShapes, WidePenIsCentredWithRoundEnds) {
  Canvas canvas(12, 9);
  canvas.clear(0xFFFFFF);
  HPEN pen = CreatePen(PS_SOLID, 3, 0);
  SelectObject(canvas.dc(), pen);
  MoveToEx(canvas.dc(), 3, 4, nullptr);
  LineTo(canvas.dc(), 8, 4);
  EXPECT_EQ(canvas.picture(), (std::vector<std::string>{
      "............", "............", "............", "..########..", "..########..",
      "..########..", "............", "............", "............"}));
  SelectObject(canvas.dc(), GetStockObject(BLACK_PEN));
  DeleteObject(pen);
}

TEST(GdiShapes, DashedPenLeavesGapsPaintedInOpaqueMode) {
  Canvas canvas(12, 2);
  canvas.clear(0xFFFFFF);
  HPEN pen = CreatePen(PS_DASH, 1, 0);
  SelectObject(canvas.dc(), pen);
  SetBkColor(canvas.dc(), RGB(255, 0, 0));
  MoveToEx(canvas.dc(), 0, 0, nullptr);
  LineTo(canvas.dc(), 12, 0);
  SetBkMode(canvas.dc(), TRANSPARENT);
  MoveToEx(canvas.dc(), 0, 1, nullptr);
  LineTo(canvas.dc(), 12, 1);
  std::string opaque, transparent;
  for (int x = 0; x < 12; ++x) {
    opaque += canvas.at(x, 0) == 0 ? '#' : canvas.at(x, 0) == 0xFF0000 ? 'r' : '.';
    transparent += canvas.at(x, 1) == 0 ? '#' : '.';
  }
  EXPECT_EQ(opaque, "######rr####");
  EXPECT_EQ(transparent, "######..####");
  SelectObject(canvas.dc(), GetStockObject(BLACK_PEN));
  DeleteObject(pen);
}

TEST(GdiShapes, ClipRegionLimitsEveryDrawing) {
  Canvas canvas(10, 10);
  canvas.clear(0xFFFFFF);
  HRGN clip = CreateRectRgn(2, 2, 6, 6);
  HRGN hole = CreateRectRgn(3, 3, 4, 4);
  CombineRgn(clip, clip, hole, RGN_DIFF);
  EXPECT_EQ(SelectClipRgn(canvas.dc(), clip), COMPLEXREGION);
  DeleteObject(clip);  // the DC holds a copy
  RECT all{0, 0, 10, 10};
  FillRect(canvas.dc(), &all, (HBRUSH)GetStockObject(BLACK_BRUSH));
  EXPECT_EQ(canvas.count(0), 15);
  EXPECT_EQ(canvas.at(3, 3), 0xFFFFFFu);
  RECT box;
  EXPECT_EQ(GetClipBox(canvas.dc(), &box), COMPLEXREGION);
  EXPECT_EQ(box.left, 2);
  EXPECT_EQ(box.right, 6);
  EXPECT_EQ(ExcludeClipRect(canvas.dc(), 2, 2, 6, 3), COMPLEXREGION);
  HRGN got = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(GetClipRgn(canvas.dc(), got), 1);
  EXPECT_FALSE(PtInRegion(got, 2, 2));
  EXPECT_TRUE(PtInRegion(got, 2, 3));
  SelectClipRgn(canvas.dc(), 0);
  EXPECT_EQ(GetClipRgn(canvas.dc(), got), 0);
  EXPECT_EQ(GetClipBox(canvas.dc(), &box), SIMPLEREGION);
  EXPECT_EQ(box.right, 10);
  DeleteObject(got);
  DeleteObject(hole);
}

// The area a DC reaches is kept between calls: each change of clip or of the selected
// bitmap must still show in the next drawing.
TEST(GdiShapes, EachDrawingReachesWhatTheDcReachesNow) {
  Canvas canvas(10, 10);
  canvas.clear(0xFFFFFF);
  const HDC dc = canvas.dc();
  HBRUSH black = (HBRUSH)GetStockObject(BLACK_BRUSH);
  RECT all{0, 0, 10, 10};
  IntersectClipRect(dc, 0, 0, 2, 2);
  FillRect(dc, &all, black);
  EXPECT_EQ(canvas.count(0), 4);
  IntersectClipRect(dc, 1, 1, 10, 10);  // narrowed to one pixel
  FillRect(dc, &all, (HBRUSH)GetStockObject(WHITE_BRUSH));
  EXPECT_EQ(canvas.count(0), 3);
  EXPECT_EQ(canvas.at(1, 1), 0xFFFFFFu);
  SelectClipRgn(dc, 0);
  PatBlt(dc, 0, 0, 10, 10, WHITENESS);
  EXPECT_EQ(canvas.count(0xFFFFFF), 100);
  // A smaller bitmap in the same DC: drawing reaches its 3 x 3 pixels, not 10 x 10.
  HBITMAP small = CreateCompatibleBitmap(dc, 3, 3);
  HGDIOBJ before = SelectObject(dc, small);
  FillRect(dc, &all, black);
  EXPECT_EQ(GetPixel(dc, 2, 2), 0u);
  EXPECT_EQ(GetPixel(dc, 3, 3), CLR_INVALID);
  SelectObject(dc, before);
  DeleteObject(small);
  EXPECT_EQ(canvas.count(0xFFFFFF), 100);
}

TEST(GdiShapes, FarOffCoordinatesCostNothingAndDrawTheirVisiblePart) {
  Canvas canvas(8, 8);
  canvas.clear(0xFFFFFF);
  MoveToEx(canvas.dc(), -2000000000, 4, nullptr);
  LineTo(canvas.dc(), 2000000000, 4);
  EXPECT_EQ(canvas.count(0), 8);
  const POINT huge[] = {{-1000000000, -1000000000}, {1000000000, -1000000000}, {0, 1000000000}};
  SelectObject(canvas.dc(), GetStockObject(BLACK_BRUSH));
  Polygon(canvas.dc(), huge, 3);
  Ellipse(canvas.dc(), -1000000000, -1000000000, 1000000000, 1000000000);
  EXPECT_EQ(canvas.count(0), 64);
}

}  // namespace

namespace {

// Where a wide pen's pixels lie, found apart from the drawing: 1 for a pixel whose
// centre lies within r of the path (its points at pixel centres), 0 for one beyond, -1
// for one so near the pen's edge that rounding may take it either way.
std::vector<int> WithinPen(const std::vector<POINT>& path, double r, int width, int height) {
  std::vector<long double> nearest(static_cast<size_t>(width * height), 1e30L);
  const int reach = static_cast<int>(std::ceil(r)) + 1;
  for (size_t i = 0; i + 1 < path.size(); ++i) {
    const long double ax = path[i].x, ay = path[i].y, bx = path[i + 1].x, by = path[i + 1].y;
    const long double dx = bx - ax, dy = by - ay, length = dx * dx + dy * dy;
    const int x0 = std::max(0, static_cast<int>(std::min(ax, bx)) - reach);
    const int x1 = std::min(width - 1, static_cast<int>(std::max(ax, bx)) + reach);
    const int y0 = std::max(0, static_cast<int>(std::min(ay, by)) - reach);
    const int y1 = std::min(height - 1, static_cast<int>(std::max(ay, by)) + reach);
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) {
        const long double t = length > 0 ? std::clamp(((x - ax) * dx + (y - ay) * dy) / length, 0.0L, 1.0L) : 0;
        const long double ex = x - (ax + t * dx), ey = y - (ay + t * dy);
        long double& d = nearest[static_cast<size_t>(y * width + x)];
        d = std::min(d, std::sqrt(ex * ex + ey * ey));
      }
  }
  std::vector<int> inside(nearest.size());
  for (size_t i = 0; i < nearest.size(); ++i) inside[i] = std::fabs(nearest[i] - r) < 1e-9L ? -1 : nearest[i] < r;
  return inside;
}

// Whether each pixel differs from colour.
std::vector<int> Changed(const Canvas& canvas, uint32_t colour) {
  std::vector<int> changed;
  for (int y = 0; y < canvas.height(); ++y)
    for (int x = 0; x < canvas.width(); ++x) changed.push_back(canvas.at(x, y) != colour);
  return changed;
}

// The same, but where the oracle cannot tell.
void ExpectSamePixels(const std::vector<int>& drawn, const std::vector<int>& oracle, const char* what) {
  ASSERT_EQ(drawn.size(), oracle.size());
  int wrong = 0;
  for (size_t i = 0; i < drawn.size(); ++i) wrong += oracle[i] >= 0 && drawn[i] != oracle[i];
  EXPECT_EQ(wrong, 0) << what;
}

void DrawPath(const Canvas& canvas, const std::vector<POINT>& path, int width, COLORREF colour, int mode) {
  HPEN pen = CreatePen(PS_SOLID, width, colour);
  HGDIOBJ before = SelectObject(canvas.dc(), pen);
  SetROP2(canvas.dc(), mode);
  Polyline(canvas.dc(), path.data(), static_cast<int>(path.size()));
  SetROP2(canvas.dc(), R2_COPYPEN);
  SelectObject(canvas.dc(), before);
  DeleteObject(pen);
}

// The pen's pixels of path on a canvas of width x height, each once, inside the area the
// DC reaches: drawn first where the DC reaches a part only, then copied, then inverted
// over a picture (twice restores it), the same again, and with a point moved.
void CheckWidePolyline(const std::vector<POINT>& path, int pen, int width, int height) {
  const auto at = [width](int x, int y) { return static_cast<size_t>(y * width + x); };
  Canvas clipped(width, height);
  clipped.clear(0xFFFFFF);
  IntersectClipRect(clipped.dc(), 10, 8, 50, 40);
  DrawPath(clipped, path, pen, 0, R2_COPYPEN);
  Canvas copied(width, height);
  copied.clear(0xFFFFFF);
  DrawPath(copied, path, pen, 0, R2_COPYPEN);
  const std::vector<int> drawn = Changed(copied, 0xFFFFFF);
  ExpectSamePixels(drawn, WithinPen(path, pen / 2.0, width, height), "copied");
  std::vector<int> part = drawn;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (x < 10 || x >= 50 || y < 8 || y >= 40) part[at(x, y)] = 0;
  EXPECT_EQ(Changed(clipped, 0xFFFFFF), part) << "where the DC reaches a part";
  Canvas inverted(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) SetPixel(inverted.dc(), x, y, RGB(x * 3, y * 4, (x ^ y) & 0xFF));
  std::vector<uint32_t> picture;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) picture.push_back(inverted.at(x, y));
  DrawPath(inverted, path, pen, RGB(255, 255, 255), R2_XORPEN);
  int wrong = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      wrong += inverted.at(x, y) != (drawn[at(x, y)] ? picture[at(x, y)] ^ 0xFFFFFF : picture[at(x, y)]);
  EXPECT_EQ(wrong, 0) << "inverted once";
  DrawPath(inverted, path, pen, RGB(255, 255, 255), R2_XORPEN);
  wrong = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) wrong += inverted.at(x, y) != picture[at(x, y)];
  EXPECT_EQ(wrong, 0) << "inverted twice";
  Canvas again(width, height);
  again.clear(0xFFFFFF);
  DrawPath(again, path, pen, 0, R2_COPYPEN);
  EXPECT_EQ(Changed(again, 0xFFFFFF), drawn) << "again";
  // The last point moved to a corner: a long last segment across the canvas.
  std::vector<POINT> moved = path;
  moved.back() = POINT{width - 3, 2};
  const std::vector<int> elsewhere = WithinPen(moved, pen / 2.0, width, height);
  ASSERT_NE(elsewhere, WithinPen(path, pen / 2.0, width, height)) << "the moved point changes no pixel";
  Canvas other(width, height);
  other.clear(0xFFFFFF);
  DrawPath(other, moved, pen, 0, R2_COPYPEN);
  ExpectSamePixels(Changed(other, 0xFFFFFF), elsewhere, "moved");
}

}  // namespace

// A day's track is one polyline of thousands of short segments, crossing itself over and
// over: its pen covers the pixels within half its width of the path, each once (a mix
// mode applies once), inside the area the DC reaches; drawn again, the same line gives
// the same pixels, and a line that differs in one point, or one drawn where the DC
// reaches more, gives its own. A band of rows drawn first and a stretch over it reaching
// a row further show that a segment is left out only where its pixels are set already.
TEST(GdiShapes, ADenseWidePolylineCoversWhatLiesWithinHalfItsPenOfItsPathOnce) {
  constexpr int kWidth = 160, kHeight = 120;
  std::mt19937 random(11);
  std::uniform_int_distribution<int> step(-3, 3);
  std::vector<POINT> walk{{80, 60}};
  for (int i = 1; i < 1600; ++i) {
    const POINT& last = walk.back();
    // Now and then past the edges, which only clip.
    walk.push_back(
        POINT{std::clamp(last.x + step(random), -6, kWidth + 6), std::clamp(last.y + step(random), -6, kHeight + 6)});
  }
  std::vector<POINT> band;
  for (int y = 10; y <= 12; ++y) {
    band.push_back(POINT{0, y});
    band.push_back(POINT{kWidth - 1, y});
  }
  band.push_back(POINT{30, 13});
  band.push_back(POINT{40, 13});
  for (const std::vector<POINT>* line : {&walk, &band})
    for (int pen : {2, 3, 4}) {
      SCOPED_TRACE(testing::Message() << (line == &walk ? "walk" : "band") << ", pen " << pen);
      CheckWidePolyline(*line, pen, kWidth, kHeight);
    }
}

/*
 * Checks the linear scaler that maps a box of the map to the screen: its transforms, scale limits,
 * navigation, message interface, stored form and change guards. Most tests fit one small map whose
 * numbers can be followed by hand and then compare the visible box, the factor k and the two spans
 * after each call. The spans are the map position of the screen's top left corner, so they must
 * follow the box whenever it moves. A random walk then checks the same relations and the round
 * trip between map and screen over many views.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "gnx/stream.h"
#include "gnxgraphics/rect.h"
#include "gnxgraphics/scaler.h"
#include "graphics_fixture.h"

namespace gnx {
namespace {

// The scaler with its state in reach of the tests.
struct TScaler : CScaler {
  using CScaler::m_BaseFraction;
  using CScaler::m_OffsX;
  using CScaler::m_OffsY;
  using CScaler::m_SpanBottom;
  using CScaler::m_SpanLeft;

  // Map bounds, visible box, a 1:1 scale, the spans on the box and a screen.
  void Place(TLongRect map, TLongRect box, int32_t width, int32_t height) {
    // Writes the state directly, without the fitting and scale limits of the public calls, so a
    // test can set up a box that those calls would alter. The spans take the box's left and top
    // sides, because screen y counts down from MaxY.
    m_MBMinX = map.MinX, m_MBMinY = map.MinY, m_MBMaxX = map.MaxX, m_MBMaxY = map.MaxY;
    m_VSMinX = box.MinX, m_VSMinY = box.MinY, m_VSMaxX = box.MaxX, m_VSMaxY = box.MaxY;
    m_ScreenToVisible = 1.0;
    m_SpanLeft = box.MinX;
    m_SpanBottom = box.MaxY;
    m_ScreenWidth = width;
    m_ScreenHeight = height;
  }
};

class ScalerTest : public testing::GraphicsTest {
 protected:
  // The map (0, 0, 1000, 500) on a 200 x 100 screen at 40 pixels per cm and 1 metre per
  // unit, fitted: k = 0.2, 200 metres per cm, the closest scale 10 metres per cm.
  static void Fit(CScaler& s) {
    // The scale is pixels per cm divided by k, times metres per unit: 40 / 0.2 * 1 = 200. The last
    // argument gives the closest scale as a share of it, 200 * 0.05 = 10.
    s.InitScaler(TLongRect(0, 0, 1000, 500), TSize(200, 100), TSize(200, 100), 40.0, 1.0, 0.05);
  }
  // Message 10179: spans (x, -y) and k.
  static void SetTransform(CScaler& s, int16_t x, int16_t y, double k) {
    // The record is packed: two 16-bit values and then a double at offset 4. Copying with memcpy
    // avoids the padding of a struct and an unaligned write.
    uint8_t record[12];
    std::memcpy(record, &x, 2);
    std::memcpy(record + 2, &y, 2);
    std::memcpy(record + 4, &k, 8);
    int64_t result = 0;
    s.RunMessage(CScaler::kSetTransform, nullptr, &result, static_cast<int64_t>(reinterpret_cast<uintptr_t>(record)));
  }
  static TLongPoint ToScreen(CScaler& s, int32_t x, int32_t y) {
    TLongPoint p;
    s.MapToScreen(x, y, p.x, p.y);
    return p;
  }
};

TEST_F(ScalerTest, FittedTransforms) {
  TScaler s;
  Fit(s);
  EXPECT_EQ(s.GetScreenToVisible(), 0.2);
  EXPECT_EQ(s.GetScale(), 200.0);
  EXPECT_EQ(s.GetMinScale(), 200.0);
  EXPECT_DOUBLE_EQ(s.GetMaxScale(), 10.0);
  EXPECT_EQ(s.GetVisibleBox(), TLongRect(0, 0, 1000, 500));
  EXPECT_EQ(s.m_SpanLeft, 0);
  EXPECT_EQ(s.m_SpanBottom, 500);
  EXPECT_EQ(s.GetRatio(), 1000);

  // A screen point is ((x - left) * k, (bottom - y) * k), so the map's top left (0, 500) is the
  // screen's origin and its lower right is (200, 100).
  EXPECT_EQ(ToScreen(s, 0, 500), TLongPoint(0, 0));
  EXPECT_EQ(ToScreen(s, 1000, 0), TLongPoint(200, 100));
  EXPECT_EQ(ToScreen(s, 2, 497), TLongPoint(0, 1));  // 0.4 and 0.6
  TCoord x, y;
  // The way back divides by k: 10 / 0.2 = 50 to the right of the left side and 50 down from 500.
  s.ScreenToMap(10, 10, x, y);
  EXPECT_EQ(TPoint(x, y), TPoint(50, 450));
  int32_t lx = 10, ly = 10;
  s.ScreenToMapL(lx, ly);
  EXPECT_EQ(TLongPoint(lx, ly), TLongPoint(50, 450));

  const TPoint in[] = {{0, 0}, {1, 1}, {100, 100}};
  TLongPoint out[3];
  int32_t count = 3;
  // (1, 1) lies within a pixel of the first point and is left out, so three points go in and two
  // come out, and the count must be read again after the call. The plain form below keeps all
  // three, with two on the same pixel.
  s.MapToScreenTrunc(out, in, count);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(out[0], TLongPoint(0, 100));
  EXPECT_EQ(out[1], TLongPoint(20, 80));
  count = 3;
  s.MapToScreen(out, in, count);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(out[1], TLongPoint(0, 100));

  // With k = 0.5 a length of 7 becomes 3.5. It rounds away from zero on both sides, to 4 and -4,
  // so a length and its negative stay equal in size.
  SetTransform(s, 0, 0, 0.5);
  EXPECT_EQ(s.MapToScreen(7), 4);
  EXPECT_EQ(s.MapToScreen(-7), -4);
  EXPECT_EQ(s.ScreenToMap(3), 6);
  // The array form truncates, the point forms round.
  const TPoint three[] = {{3, -3}};
  count = 1;
  // (3, -3) gives 1.5 on both axes with the spans at 0: cut off that is 1, rounded it is 2.
  s.MapToScreenEx(out, three, count);
  EXPECT_EQ(out[0], TLongPoint(1, 1));
  s.MapToScreenEx(TCoord{3}, TCoord{-3}, lx, ly);
  EXPECT_EQ(TLongPoint(lx, ly), TLongPoint(2, 2));
}

TEST_F(ScalerTest, RotatedTransforms) {
  TScaler s;
  Fit(s);
  int64_t result = 0;
  // The box is placed evenly about the origin, so that turning puts the pivot at (0, 0) and the
  // results can be read without an offset.
  int32_t box[4] = {-100, -50, 100, 50};
  s.RunMessage(CScaler::kSetVisibleBox, nullptr, &result, static_cast<int64_t>(reinterpret_cast<uintptr_t>(box)));
  s.SetRotationAngle(90);  // the pivot goes to the box's centre, (0, 0)
  // Comes after the turn and leaves spans of 0 and k = 1, so that a screen point is just (x, -y)
  // of the turned map point.
  SetTransform(s, 0, 0, 1.0);
  TCoord px, py;
  s.GetPivotPoint(px, py);
  EXPECT_EQ(TPoint(px, py), TPoint(0, 0));

  int32_t sx, sy;
  s.MapToScreenEx(TCoord{10}, TCoord{0}, sx, sy);
  // A turn by 90 degrees takes (10, 0) to (0, 10) on the map, which is row -10 on the screen. The
  // inverse forms below must bring each point back.
  EXPECT_EQ(TLongPoint(sx, sy), TLongPoint(0, -10));
  const TPoint in[] = {{10, 0}};
  TLongPoint out[1];
  int32_t count = 1;
  s.MapToScreenEx(out, in, count);
  EXPECT_EQ(out[0], TLongPoint(0, -10));
  int32_t x = 0, y = -10;
  s.ScreenToMapEx(x, y);
  EXPECT_EQ(TLongPoint(x, y), TLongPoint(10, 0));
  TLongPoint back[] = {{0, -10}};
  s.ScreenToMapEx(back, 1);
  EXPECT_EQ(back[0], TLongPoint(10, 0));
  TCoord mx, my;
  s.ScreenToMapEx(0, -10, mx, my);
  EXPECT_EQ(TPoint(mx, my), TPoint(10, 0));
  EXPECT_EQ(s.GetFontAngle(), 90.0);
}

TEST_F(ScalerTest, HitTestRatioAndQueryRects) {
  TScaler s;
  TCoord x = 7, y = 7;
  // Before the first fitting there is no usable k, so the answer is 0 and the outputs stay as they
  // were.
  EXPECT_EQ(s.HitTest(10, 10, x, y), 0);  // never fitted
  EXPECT_EQ(TPoint(x, y), TPoint(7, 7));
  EXPECT_EQ(s.ScreenToMap(10), 0);
  s.ScreenToMap(10, 10, x, y);
  EXPECT_EQ(TPoint(x, y), TPoint(0, 0));  // not fitted: the inverse answers 0
  Fit(s);
  // Bits 1 and 2 say that the column or row is off the screen, bits 4 and 8 that the map x or y
  // had to be clamped to the map. Column -5 is -25 on the map, which is held at 0, so both x bits
  // are set.
  EXPECT_EQ(s.HitTest(-5, 10, x, y), 1 | 4);
  EXPECT_EQ(TPoint(x, y), TPoint(0, 450));
  EXPECT_EQ(s.HitTest(10, 10, x, y), 0);
  // Column 250 would be x = 1250 and row -1 would be y = 505. Both are outside the screen and the
  // map, so all four bits are set and the map's corner comes back.
  EXPECT_EQ(s.HitTest(250, -1, x, y), 1 | 2 | 4 | 8);
  EXPECT_EQ(TPoint(x, y), TPoint(1000, 500));
  // The screen is 200 x 100: the pixel column 200 and row 100 lie just outside it,
  // though their map point (the map's corner) needs no clamping.
  const struct {
    int32_t sx, sy, bits;
    TPoint map;
  } edges[] = {{199, 99, 0, {995, 5}}, {200, 99, 1, {1000, 5}}, {199, 100, 2, {995, 0}}, {200, 100, 1 | 2, {1000, 0}}};
  // Column 199 is 995 and row 99 is 500 - 495 = 5. The next column and row give 1000 and 0, which
  // still belong to the map, so only the screen bits appear.
  for (const auto& e : edges) {
    EXPECT_EQ(s.HitTest(e.sx, e.sy, x, y), e.bits) << e.sx << "," << e.sy;
    EXPECT_EQ(TPoint(x, y), e.map) << e.sx << "," << e.sy;
  }

  // The ratio is the base fraction in thousandths, held at 1000 from above and rounded to a whole
  // number: 0.0004 is 0.4 and becomes 0.
  s.m_BaseFraction = 1.3;
  EXPECT_EQ(s.GetRatio(), 1000);
  s.m_BaseFraction = 0.0004;
  EXPECT_EQ(s.GetRatio(), 0);
  s.m_BaseFraction = 0.25;
  s.SetPrinterScaleFactor(5);
  EXPECT_EQ(s.GetRatio(), 5);
  s.SetPrinterScaleFactor(600);  // not below the ratio: the factor in use changes only
  EXPECT_EQ(s.GetRatio(), 600);
  s.ClearPrinterScaleFactor();
  // Clearing brings back 250, the 0.25 set before either printer factor.
  EXPECT_EQ(s.GetRatio(), 250);
  // These two undo each other against the most distant scale of 200: 100 metres per cm is 500
  // thousandths of it, and 500 thousandths is 100.
  EXPECT_EQ(s.GetPercentRatio(100), 500);
  EXPECT_EQ(s.GetMetersInSm(500), 100);

  SetTransform(s, 0, 0, 2.0);
  TLongRect r(0, 0, 10, 10);
  // The margin is in pixels. At k = 2 one pixel is half a map unit, yet the rectangle grows by 2,
  // so there is a least margin; 10 pixels make 10 / 2 = 5.
  s.PrepareQueryRect(r, 1);
  EXPECT_EQ(r, TLongRect(-2, -2, 12, 12));
  r = TLongRect(0, 0, 10, 10);
  s.PrepareQueryRect(r, 10);
  EXPECT_EQ(r, TLongRect(-5, -5, 15, 15));
  // The query rectangle is the visible box whatever margin is passed.
  s.GetQueryRect(r, 99);
  EXPECT_EQ(r, s.GetVisibleBox());
  EXPECT_EQ(s.GetClipRect(), TRect(-125, -62, 1125, 562));  // the box grown by an eighth

  CRect bounds;
  s.GetMapBounds(bounds);
  EXPECT_TRUE(bounds.IsEqual(0, 0, 1000, 500));

  // The bounds belong to the map, so (1000, 500) gives no report. The array call reports each
  // point outside by itself: two of its three, so three reports in all.
  s.TestPoint(1000, 500);
  s.TestPoint(1001, 0);
  const TLongPoint points[] = {{-1, 0}, {5, 5}, {0, 501}};
  s.TestPoints(points, 3);
  EXPECT_EQ(m_Reports, (std::vector<std::u16string>{u"Coordinate is out of map bounds <CScaler::TestPoint>",
                                                    u"Coordinate is out of map bounds <CScaler::TestPoints>",
                                                    u"Coordinate is out of map bounds <CScaler::TestPoints>"}));
}

TEST_F(ScalerTest, Messages) {
  TScaler s;
  Fit(s);
  // Messages carry one 64-bit argument, so data is passed as an address. The receiver has only the
  // message number to tell it what the address points to.
  const auto address = [](auto* p) { return static_cast<int64_t>(reinterpret_cast<uintptr_t>(p)); };
  int64_t result = 0;
  double value = 0;
  EXPECT_TRUE(s.RunMessage(CScaler::kGetMaxScale, nullptr, &result, address(&value)));
  EXPECT_DOUBLE_EQ(value, 10.0);
  EXPECT_TRUE(s.RunMessage(CScaler::kGetMinScale, nullptr, &result, address(&value)));
  EXPECT_EQ(value, 200.0);
  EXPECT_TRUE(s.RunMessage(CScaler::kGetScale, nullptr, &result, address(&value)));
  EXPECT_EQ(value, 200.0);
  value = 400.0;
  EXPECT_TRUE(s.RunMessage(CScaler::kSetMinScale, nullptr, &result, address(&value)));
  EXPECT_EQ(s.GetMinScale(), 400.0);
  // Scales are metres per cm, so the minimum scale is the largest number allowed. Raising it to
  // 400 also changes the current scale.
  EXPECT_EQ(s.GetScale(), 400.0);  // the view moved out to the new limit
  value = 20.0;
  EXPECT_TRUE(s.RunMessage(CScaler::kSetMaxScale, nullptr, &result, address(&value)));
  EXPECT_EQ(s.GetMaxScale(), 20.0);

  int32_t a = 0, b = 0, c = 0, d = 0;
  // This message expects four pointers and writes through each, while the map bounds message below
  // fills four integers in place. Mixing the two layouts up would make numbers into addresses.
  int32_t* box[4] = {&a, &b, &c, &d};
  EXPECT_TRUE(s.RunMessage(CScaler::kGetVisibleBox, nullptr, &result, address(box)));
  EXPECT_EQ(TLongRect(a, b, c, d), s.GetVisibleBox());
  int32_t bounds[4] = {};
  EXPECT_TRUE(s.RunMessage(CScaler::kGetMapBounds, nullptr, &result, address(bounds)));
  EXPECT_EQ(TLongRect(bounds[0], bounds[1], bounds[2], bounds[3]), TLongRect(0, 0, 1000, 500));

  // A new box without rescaling: the transform keeps its spans.
  const TLongPoint before = ToScreen(s, 100, 100);
  // The box alone moves here. Points go on mapping as before, so after this message box and spans
  // no longer belong together until a transform is set.
  int32_t moved[4] = {10, 10, 110, 60};
  EXPECT_TRUE(s.RunMessage(CScaler::kSetVisibleBox, nullptr, &result, address(moved)));
  EXPECT_EQ(s.GetVisibleBox(), TLongRect(10, 10, 110, 60));
  EXPECT_EQ(ToScreen(s, 100, 100), before);

  uint8_t record[12];
  const int16_t x = 30, y = 40;
  const double k = 3.0;
  std::memcpy(record, &x, 2);
  std::memcpy(record + 2, &y, 2);
  std::memcpy(record + 4, &k, 8);
  // The transform takes effect although the answer is false, so a caller can't use the answer to
  // tell whether it was applied.
  EXPECT_FALSE(s.RunMessage(CScaler::kSetTransform, nullptr, &result, address(record)));  // the base's answer
  EXPECT_EQ(s.m_SpanLeft, 30);
  // The record holds the vertical span with its sign turned, so 40 is stored as -40.
  EXPECT_EQ(s.m_SpanBottom, -40);
  EXPECT_EQ(s.GetScreenToVisible(), 3.0);
  EXPECT_FALSE(s.RunMessage(10075, nullptr, &result, 0));
}

// One scaler goes through the whole table, so each row starts from the view that the row before it
// left and rows can't be moved alone. Scroll writes the distance really moved back into dx and dy,
// and the rows fold that into their answer.
TEST_F(ScalerTest, NavigationSteps) {
  TScaler s;
  Fit(s);
  const struct {
    std::function<bool(TScaler&)> op;
    bool answer;
    TLongRect box;
    double k;
    int32_t offsX, offsY;
  } steps[] = {
      {[](TScaler& t) {
         // The whole map is in view, so there is nowhere to go: the call must refuse and set dx to
         // 0. A wrong value in either would turn this answer to true.
         int32_t dx = 50, dy = 0;
         return t.Scroll(nullptr, dx, dy) || dx != 0;
       },
       false, {0, 0, 1000, 500}, 0.2, 0, 0},
      {[](TScaler& t) { return t.Zoom(0, 0, 500, 250, true); }, true, {0, 0, 500, 250}, 0.4, 0, 0},
      {[](TScaler& t) {
         // The 20 pixels in y are 20 / 0.4 = 50 map units. The offsets add up the pixels moved,
         // here 20 in y, for as long as the scale stays the same.
         int32_t dx = -10, dy = 20;  // at the left edge: only y moves
         const bool moved = t.Scroll(nullptr, dx, dy);
         return moved && dx == 0 && dy == 20;
       },
       true, {0, 50, 500, 300}, 0.4, 0, 20},
      {[](TScaler& t) { return t.Zoom(0, 0, 500, 250, true); }, true, {0, 0, 500, 250}, 0.4, 0, 0},
      {[](TScaler& t) {
         // 100 / 0.4 = 250 units to the right. The x offset runs against the scroll, so it becomes
         // -100.
         int32_t dx = 100, dy = 0;
         return t.Scroll(nullptr, dx, dy) && dx == 100;
       },
       true, {250, 0, 750, 250}, 0.4, -100, 0},
      {[](TScaler& t) {
         int32_t dx = 100, dy = 0;
         return t.Scroll(nullptr, dx, dy);
       },
       true, {500, 0, 1000, 250}, 0.4, -200, 0},
      {[](TScaler& t) {
         // The box already ends at the map's right side, 1000, so nothing moves and the offsets
         // stay at -200.
         int32_t dx = 100, dy = 0;
         return t.Scroll(nullptr, dx, dy) || dx != 0;
       },
       false, {500, 0, 1000, 250}, 0.4, -200, 0},
      {[](TScaler& t) { return t.PlaceToCenter(nullptr, 500, 125); }, true, {250, 0, 750, 250}, 0.4, -100, 0},
      {[](TScaler& t) {
         int32_t dx = -100, dy = 0;
         return t.Scroll(nullptr, dx, dy) && dx == -100;
       },
       true, {0, 0, 500, 250}, 0.4, 0, 0},
      {[](TScaler& t) {
         // 200 pixels are the full width of the screen, so nothing of the old picture remains to
         // be shifted. The box moves by 500 and 25 units.
         int32_t dx = 200, dy = 10;  // a whole width: the offsets start again
         return t.Scroll(nullptr, dx, dy) && dx == 200 && dy == 10;
       },
       true, {500, 25, 1000, 275}, 0.4, 0, 0},
      {[](TScaler& t) {
         // The distance is in map units and only the offset is in pixels: 75 * 0.4 = 30.
         int32_t dx = -75, dy = 0;
         return t.ScrollInMapCoords(nullptr, dx, dy) && dx == -75;
       },
       true, {425, 25, 925, 275}, 0.4, 30, 0},
      {[](TScaler& t) { return t.Zoom(5, 5, 5, 50, true) || t.Zoom(5, 5, 50, 5, false); },
       false, {425, 25, 925, 275}, 0.4, 30, 0},  // a tap is no zoom rectangle
      {[](TScaler& t) {
         // From here the next row zooms to 10 x 5 units and is held at 10 metres per cm, so k = 40
         // / 10 = 4 and the screen shows 50 x 25 units about (5, 2). Asking for the same again is
         // refused, as the scale can't get any closer.
         t.SetBaseScale();
         return true;
       },
       true, {0, 0, 1000, 500}, 0.2, 0, 0},
      {[](TScaler& t) { return t.Zoom(0, 0, 10, 5, true); }, true, {-20, -11, 30, 14}, 4.0, 0, 0},
      {[](TScaler& t) { return t.Zoom(0, 0, 10, 5, true); }, false, {-20, -11, 30, 14}, 4.0, 0, 0},
      {[](TScaler& t) { return t.Zoom(-20, -11, 30, 14, false); }, true, {-20, -12, 30, 13}, 4.0, 0, 0},
      {[](TScaler& t) {
         // False as the last argument zooms out, which is impossible once the whole map is shown
         // at the most distant scale.
         t.SetBaseScale();
         return t.Zoom(0, 0, 1000, 500, false);  // at the most distant scale already
       },
       false, {0, 0, 1000, 500}, 0.2, 0, 0},
      {[](TScaler& t) {
         // The depth becomes the height of the box: 100 pixels over 100 units give k = 1. The
         // width is then 200 units, centred on the old middle at x = 500, and the bottom stays at
         // 0.
         t.SetReviewDepth(100, nullptr);
         return true;
       },
       true, {400, 0, 600, 100}, 1.0, 0, 0},
  };
  for (size_t i = 0; i < std::size(steps); ++i) {
    EXPECT_EQ(steps[i].op(s), steps[i].answer) << "step " << i;
    EXPECT_EQ(s.GetVisibleBox(), steps[i].box) << "step " << i;
    EXPECT_DOUBLE_EQ(s.GetScreenToVisible(), steps[i].k) << "step " << i;
    EXPECT_EQ(s.m_OffsX, steps[i].offsX) << "step " << i;
    EXPECT_EQ(s.m_OffsY, steps[i].offsY) << "step " << i;
    // Holds after each row, including the refused ones: the spans are the left and top sides of
    // the box.
    EXPECT_EQ(s.m_SpanLeft, s.GetVisibleBox().MinX) << "step " << i;
    EXPECT_EQ(s.m_SpanBottom, s.GetVisibleBox().MaxY) << "step " << i;
  }

  // Held at the nearest scale, the box widens to what the screen shows there, a size
  // that need not be whole: 10.34 metres per cm over 200 x 100 pixels at 40 per cm is
  // 51.7 x 25.85 units, rounded to 52 x 26 about the box's centre (5, 2).
  TScaler held;
  Fit(held);
  held.SetMaxScale(10.34);
  held.SetBaseScale();  // back to the whole map
  ASSERT_TRUE(held.Zoom(0, 0, 10, 5, true));
  EXPECT_EQ(held.GetVisibleBox(), TLongRect(-21, -11, 31, 15));
  // k is taken from the limit, not from the rounded box, since 200 / 52 would give 3.846 instead
  // of 3.868. A second zoom is then recognised as being at the limit.
  EXPECT_NEAR(held.GetScreenToVisible(), 40.0 / 10.34, 1e-12);
  EXPECT_FALSE(held.Zoom(0, 0, 10, 5, true)) << "at the nearest scale already";
}

TEST_F(ScalerTest, CentringAndScrollBars) {
  TScaler s;
  s.Place({0, 0, 100, 100}, {50, -50, 250, 150}, 200, 200);
  // The box is wider than the map but shows only its right half, so it is centred on the map's
  // middle, 50, and the left span goes along. The second call finds nothing to do and says so.
  EXPECT_TRUE(s.CheckVisible());
  EXPECT_EQ(s.GetVisibleBox(), TLongRect(-50, -50, 150, 150));
  EXPECT_EQ(s.m_SpanLeft, -50);
  EXPECT_FALSE(s.CheckVisible());
  // Not centred, but the whole map from 0 to 100 is in view, which is enough to leave the box
  // alone.
  s.Place({0, 0, 100, 100}, {0, -50, 200, 150}, 200, 200);
  EXPECT_FALSE(s.CheckVisible());

  // Centring isn't held to the map: the point lies outside the 100 x 100 bounds and still becomes
  // the middle. The pivot for turning follows it.
  s.CenterMap(300, 200);
  EXPECT_EQ(s.GetVisibleBox().GetCenter(), TLongPoint(300, 200));
  TCoord px, py;
  s.GetPivotPoint(px, py);
  EXPECT_EQ(TPoint(px, py), TPoint(300, 200));

  // A scroll step is a quarter of the visible size. With 1000 units and 250 visible, 750 remain,
  // which is 750 / 62.5 = 12 steps, and a box at 300 stands at 4.8, rounded to 5. The vertical bar
  // counts from the top: (1000 - 750) / 62.5 = 4. A box larger than the map gives range 1 and
  // position 0.
  const struct {
    TLongRect map, box;
    bool vertical;
    int32_t range, position;
  } bars[] = {
      {{0, 0, 1000, 100}, {0, 0, 250, 100}, false, 12, 0},
      {{0, 0, 1000, 100}, {300, 0, 550, 100}, false, 12, 5},
      {{0, 0, 1000, 100}, {0, 0, 2000, 100}, false, 1, 0},
      {{0, 0, 280, 100}, {0, 0, 250, 100}, false, 2, 1},
      {{0, 0, 280, 100}, {20, 0, 270, 100}, false, 2, 2},
      {{0, 0, 100, 1000}, {0, 500, 100, 750}, true, 12, 4},
  };
  for (const auto& b : bars) {
    s.Place(b.map, b.box, 200, 200);
    int32_t range = -1, position = -1;
    s.GetScrollParams(range, position, b.vertical);
    EXPECT_EQ(range, b.range) << ::testing::PrintToString(b.box);
    EXPECT_EQ(position, b.position) << ::testing::PrintToString(b.box);
  }
}

TEST_F(ScalerTest, VisibleBoxAndScreenSize) {
  TScaler s;
  Fit(s);
  s.SetVisibleBox(10, 10, 10, 90, true);  // no width: stored, nothing else
  EXPECT_EQ(s.GetVisibleBox(), TLongRect(10, 10, 10, 90));
  EXPECT_EQ(s.GetScreenToVisible(), 0.2);
  // Closer than the closest scale allows: widened about its centre to 10 metres per cm.
  s.SetVisibleBox(100, 100, 110, 105, true);
  EXPECT_DOUBLE_EQ(s.GetScale(), 10.0);
  // The box asked for has its centre at (105, 102.5). At k = 4 the screen shows 50 x 25 units, so
  // the sides lie 25 and 12.5 from it.
  EXPECT_EQ(s.GetVisibleBox(), TLongRect(80, 90, 130, 115));
  // Without rescaling only the spans follow the box.
  s.SetVisibleBox(0, 0, 50, 25, false);
  EXPECT_EQ(ToScreen(s, 0, 25), TLongPoint(0, 0));
  EXPECT_DOUBLE_EQ(s.GetScale(), 10.0);

  // A larger screen keeps the scale and the top-left corner.
  s.SetScreenSize(400, 300);
  // At k = 4 the new screen shows 100 x 75 units. The left and top sides, 0 and 25, stay, so the
  // box grows to the right and downwards to -50.
  EXPECT_EQ(s.GetVisibleBox(), TLongRect(0, -50, 100, 25));
  int32_t w, h;
  s.GetScreenSize(w, h);
  EXPECT_EQ(TSize(w, h), TSize(400, 300));

  // New bounds fit the view again: 400 units on 400 pixels make k = 1, and the earlier zoom is
  // given up.
  s.SetMapBounds(0, 0, 400, 300);
  EXPECT_EQ(s.GetVisibleBox(), TLongRect(0, 0, 400, 300));
  EXPECT_EQ(s.GetScreenToVisible(), 1.0);
  s.SetMaximumUnwrappedSize(800, 600);
  EXPECT_EQ(s.GetRatio(), 1000);
  s.GetMaximumUnwrappedSize(w, h);
  EXPECT_EQ(TSize(w, h), TSize(800, 600));

  TScaler copy;
  // The copy was never fitted itself, so the box, k and clip rectangle it shows must all come from
  // the other scaler.
  copy.ApplyScaler(&s);
  EXPECT_EQ(copy.GetVisibleBox(), s.GetVisibleBox());
  EXPECT_EQ(copy.GetScreenToVisible(), 1.0);
  EXPECT_EQ(copy.GetClipRect(), s.GetClipRect());
}

// A walk of zooms and scrolls keeps the spans on the box and the scale in its limits;
// screen to map undoes map to screen within one screen pixel's map length.
TEST_F(ScalerTest, RandomWalkProperties) {
  // The fixed seed repeats the same walk, and the run and step in each message lead back to the
  // view that failed.
  std::mt19937 random(147);
  for (int run = 0; run < 20; ++run) {
    TScaler s;
    // Views stay well inside the TCoord range when turned about their centres.
    std::uniform_int_distribution<int> size(200, 6000), screen(200, 400);
    const int32_t mapW = size(random), mapH = size(random);
    s.InitScaler(TLongRect(-mapW / 2, -mapH / 2, mapW / 2, mapH / 2), TSize(screen(random), screen(random)),
                 TSize(800, 600), 40.0, 1.0, 0.0);
    for (int step = 0; step < 60; ++step) {
      // Taken anew at each step, so the zoom corners lie within what is visible at that moment.
      // They may come in any order or form an empty rectangle, which the scaler has to cope with.
      const TLongRect box = s.GetVisibleBox();
      std::uniform_int_distribution<int32_t> inX(box.MinX, box.MaxX), inY(box.MinY, box.MaxY), pixels(-300, 300);
      switch (random() % 4) {
        case 0:
        case 1:
          // Two calls in three zoom in and one zooms out, so that the walk reaches the near limit
          // and also comes back from it.
          s.Zoom(inX(random), inY(random), inX(random), inY(random), random() % 3 != 0);
          break;
        case 2: {
          int32_t dx = pixels(random), dy = pixels(random);
          s.Scroll(nullptr, dx, dy);
          break;
        }
        default:
          // Half of the turns go back to 0, so the steps cover both turned and unturned views.
          s.SetRotationAngle(random() % 2 ? 0.0 : static_cast<double>(random() % 360));
          break;
      }
      ASSERT_EQ(s.m_SpanLeft, s.GetVisibleBox().MinX) << run << "/" << step;
      ASSERT_EQ(s.m_SpanBottom, s.GetVisibleBox().MaxY) << run << "/" << step;
      // The scale counts metres per cm, so the most distant limit is the upper bound and the
      // closest one the lower. The small factor only allows for rounding in double.
      ASSERT_LE(s.GetScale(), s.GetMinScale() * (1 + 1e-9)) << run << "/" << step;
      ASSERT_GE(s.GetScale(), s.GetMaxScale() * (1 - 1e-9)) << run << "/" << step;

      const double k = s.GetScreenToVisible();
      const TLongRect v = s.GetVisibleBox();
      // The box can reach beyond the map, so the point is also held to 32000 on either side to fit
      // a 16-bit coordinate.
      const TPoint p(std::uniform_int_distribution<int>(std::max(v.MinX, -32000), std::min(v.MaxX, 32000))(random),
                     std::uniform_int_distribution<int>(std::max(v.MinY, -32000), std::min(v.MaxY, 32000))(random));
      int32_t sx, sy;
      s.MapToScreen(p.x, p.y, sx, sy);
      TCoord x, y;
      s.ScreenToMap(sx, sy, x, y);
      // Rounding to a pixel loses up to half a pixel, which is 0.5 / k map units, and rounding
      // back to the map grid adds a little more. At k = 0.2 that allows 2.5 + 1 = 3.5 units.
      ASSERT_LE(std::abs(x - p.x), 0.5 / k + 1) << run << "/" << step;
      ASSERT_LE(std::abs(y - p.y), 0.5 / k + 1) << run << "/" << step;
      s.MapToScreenEx(p.x, p.y, sx, sy);
      s.ScreenToMapEx(sx, sy, x, y);
      // In a turned view the errors of both axes mix. Half a pixel on each is about 0.71 of a
      // pixel along the diagonal, hence 0.75 / k, and the further rounding of turned points needs
      // the larger constant.
      ASSERT_LE(std::abs(x - p.x), 0.75 / k + 2.5) << run << "/" << step;
      ASSERT_LE(std::abs(y - p.y), 0.75 / k + 2.5) << run << "/" << step;
    }
  }
}

TEST_F(ScalerTest, StoredFormIs96Bytes) {
  TScaler s;
  Fit(s);
  s.SetRotationAngle(30);  // not stored
  CStream stream;
  ASSERT_TRUE(s.ObjectToBuffer(&stream));
  ASSERT_EQ(stream.GetSize(), 96u);
  EXPECT_EQ(s.GetPreferredSize(), 96u);
  std::vector<uint8_t> golden;
  // Writes a value low byte first, so the expected bytes are the same on whatever machine the test
  // runs.
  const auto put = [&](uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) golden.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  // The map bounds and then the visible box, which are equal because the view is fitted. With
  // seven doubles and the two spans the size is 32 + 56 + 8 = 96.
  for (uint32_t v : {0u, 0u, 1000u, 500u, 0u, 0u, 1000u, 500u}) put(v, 4);
  put(0x4069000000000000, 8);  // 200 metres per cm
  put(0x3FC999999999999A, 8);  // k 0.2
  put(0x3FF0000000000000, 8);  // base fraction 1
  put(0x4044000000000000, 8);  // 40 pixels per cm
  put(0x3FF0000000000000, 8);  // 1 metre per unit
  put(0x4069000000000000, 8);  // the most distant scale, 200
  // The closest scale is a product with 0.05, which binary can't hold exactly, so its bits are
  // taken from the scaler and the value is checked against 10 separately.
  const double closest = s.GetMaxScale();
  uint64_t bits;
  std::memcpy(&bits, &closest, 8);
  put(bits, 8);
  put(0, 4);    // span left
  put(500, 4);  // span bottom
  const auto* bytes = static_cast<const uint8_t*>(stream.GetBuffer());
  EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 96), golden);
  EXPECT_NEAR(closest, 10.0, 1e-12);

  TScaler back;
  stream.Seek(0);
  ASSERT_TRUE(back.ObjectFromBuffer(&stream));
  EXPECT_EQ(back.GetVisibleBox(), TLongRect(0, 0, 1000, 500));
  EXPECT_EQ(back.GetScreenToVisible(), 0.2);
  EXPECT_EQ(back.m_SpanBottom, 500);
  // The 30 degrees were left behind in the first scaler: one that is read back starts unturned.
  EXPECT_EQ(back.GetRotationAngle(), 0.0);

  CStream shorter;
  // One byte short of the full form. The read has to fail without applying the fields that did
  // arrive, so the scale is still -1, that of a scaler never fitted.
  shorter.Write(bytes, 95);
  shorter.Seek(0);
  TScaler untouched;
  EXPECT_FALSE(untouched.ObjectFromBuffer(&shorter));
  EXPECT_EQ(untouched.GetScale(), -1.0);
  EXPECT_EQ(untouched.GetVisibleBox(), TLongRect());
}

TEST_F(ScalerTest, GuardPerOperation) {
  // The scaler is marked as stored and fitted before counting begins, so the guards of the set-up
  // don't enter the first case.
  auto* s = new TScaler;
  MarkStored(s);
  Fit(*s);
  BeginCounting();
  using G = testing::TGuardCount;
  // A guard that ends up withdrawn was opened before the call knew whether anything would change,
  // and taken back when nothing had.
  const G one{1, 1, 0}, none{}, withdrawn{1, 0, 1};
  // The cases share one scaler and build on each other: the base scale puts the whole map in view
  // for CheckVisible, and the smaller box after it gives Scroll room to move.
  const struct {
    std::function<void()> op;
    G guards;
  } cases[] = {
      {[&] { s->SetBaseScale(); }, one},
      {[&] { s->CheckVisible(); }, withdrawn},  // the map fills the view
      {[&] { s->SetVisibleBox(0, 0, 500, 250, true); }, one},
      {[&] {
         // At k = 0.4 this asks for 125 units, which the box of 500 in a map of 1000 has room for,
         // so a change really takes place.
         int32_t dx = 50, dy = 0;
         s->Scroll(nullptr, dx, dy);
       },
       one},
      {[&] { s->Zoom(0, 0, 250, 125, true); }, one},
      {[&] { s->SetMaxScale(5.0); }, one},
      {[&] { s->SetMinScale(500.0); }, one},
      {[&] { s->SetMaximumUnwrappedSize(300, 150); }, one},
      {[&] { s->ApplyScaler(s); }, none},
      {[&] { s->CenterMap(100, 100); }, none},
      {[&] { s->SetRotationAngle(10.0); }, none},
      {[&] {
         // Asking for the scroll bar values only reads the view, so no guard may be opened.
         int32_t range, position;
         s->GetScrollParams(range, position, false);
       },
       none},
      {[&] { s->SetScreenSize(200, 100); }, none},  // the same size
      {[&] { s->SetScreenSize(300, 100); }, one},
      {[&] { s->SetMapBounds(0, 0, 2000, 1000); }, G{2, 2, 0}},  // and its new screen fitting
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    // Without the reset the guards of earlier cases would be added to this one's.
    m_Counting.Reset();
    cases[i].op();
    EXPECT_EQ(Guards(s), cases[i].guards) << "case " << i;
  }
  delete s;
}

}  // namespace
}  // namespace gnx

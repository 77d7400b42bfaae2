/*
 * Draws through a CCanvas onto a small device surface and checks the pixels, the current position,
 * the device's selected objects and the validity flags of the canvas's own objects. The fixture
 * attaches a canvas for each test and releases it afterwards; several tests also check that no
 * device objects are left over. Scalers are locals of the tests, so a test that gives one to the
 * shared canvas takes it back before it ends. The extended pen hook is global to the process and
 * is cleared in TearDown.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "drawing/drawing_fixture.h"
#include "drawing/extended_pen.h"
#include "gnx/testing/sink_capture.h"
#include "gnxgraphics/canvas.h"
#include "gnxgraphics/points.h"
#include "gnxgraphics/projective_scaler.h"
#include "gnxgraphics/rect.h"
#include "gnxsys/exception.h"

namespace gnx {
namespace {

// What the canvas hands an extended pen.
class CRecordingPen final : public graphics::IExtendedPenDrawing {
 public:
  void Polyline(CPen&, TLongPoint* p, int32_t n) override { Add("polyline", p, n); }
  void Polygon(CPen&, TLongPoint* p, int32_t n) override { Add("polygon", p, n); }
  void Rectangle(CPen&, int32_t x1, int32_t y1, int32_t x2, int32_t y2) override {
    const TLongPoint p[2] = {{x1, y1}, {x2, y2}};
    Add("rectangle", p, 2);
  }
  void LineTo(CPen&, int32_t x, int32_t y, CCanvas* canvas) override {
    // The start of the line is not passed in, so it is read from the canvas; this relies on the
    // call coming before the current position moves.
    const TLongPoint p[2] = {canvas->GetCurPosition(), {x, y}};
    Add("lineto", p, 2);
  }
  void DrawEndings(CPen&, TLongPoint* p, int32_t n, bool closed) override {
    Add(closed ? "endings closed" : "endings", p, n);
  }
  struct TCall {
    std::string what;
    std::vector<TLongPoint> points;
  };
  std::vector<TCall> m_Calls;

 private:
  // Copies the points, because the pointer may lead into a buffer that the caller reuses after the
  // call.
  void Add(const char* what, const TLongPoint* p, int32_t n) { m_Calls.push_back({what, {p, p + n}}); }
};

class CanvasDrawingTest : public testing::DrawingTest {
 protected:
  void SetUp() override {
    DrawingTest::SetUp();
    m_Canvas.AttachToDevice(m_Dc, false, false, false);
  }
  void TearDown() override {
    // The recorder is a local of the test and is gone by now, so the hook is cleared before
    // anything else touches the canvas.
    graphics::SetExtendedPenDrawing(nullptr);
    m_Canvas.Release(false);
    DrawingTest::TearDown();
  }
  // Map (0, 0, 640, 640) on the 64 x 64 surface: 10 units a pixel, screen (0, 0) at
  // map (0, 640).
  static void Fit(CScaler& s) {
    s.InitScaler(TLongRect(0, 0, 640, 640), TSize(kSize, kSize), TSize(kSize, kSize), 40.0, 1.0, 0.05);
  }
  CCanvas m_Canvas;
};

TEST_F(CanvasDrawingTest, PixelConventions) {
  m_Canvas.GetBrush()->SetColor(0);
  struct Case {
    const char* name;
    std::function<void(CCanvas&)> draw;
    int pixels;
    TLongRect box;
  };
  // The inverted box stands for no changed pixel at all.
  const TLongRect none(kSize, kSize, -1, -1);
  // Rectangle draws its right and bottom edges, 11 x 11 = 121, while fills leave them out, 10 x 10
  // = 100. A polygon of two points is a line without its last pixel, 5..19 or 15 pixels, and a
  // single point draws nothing. PatBlt takes a second corner and not a size: from (10, 10) to (4,
  // 4) it covers 4..9 on both axes, 36 pixels.
  const Case cases[] = {
      {"rectangle", [](CCanvas& c) { c.Rectangle(0, 0, 10, 10); }, 121, {0, 0, 10, 10}},
      {"fill", [](CCanvas& c) { c.FillRect(0, 0, 10, 10); }, 100, {0, 0, 9, 9}},
      {"fill rect", [](CCanvas& c) {
         CRect r(2, 3, 12, 8);
         c.FillRect(r);
       }, 50, {2, 3, 11, 7}},
      {"polygon of 2", [](CCanvas& c) {
         const TPoint p[] = {{5, 5}, {5, 20}};
         c.Polygon(p, 2);
       }, 15, {5, 5, 5, 19}},
      {"polygon of 1", [](CCanvas& c) {
         const TPoint p[] = {{5, 5}};
         c.Polygon(p, 1);
       }, 0, none},
      {"polyline of 1", [](CCanvas& c) {
         const TPoint p[] = {{5, 5}};
         c.Polyline(p, 1);
       }, 0, none},
      {"move", [](CCanvas& c) { c.MoveTo(30, 30); }, 0, none},
      {"line", [](CCanvas& c) { c.Line(1, 1, 6, 1); }, 5, {1, 1, 5, 1}},
      {"circle", [](CCanvas& c) { c.Circle(32, 32, 10); }, -1, {22, 22, 41, 41}},
      {"pattern fill", [](CCanvas& c) { c.PatBlt(10, 10, 4, 4, CBitmap::kBlackness); }, 36, {4, 4, 9, 9}},
  };
  for (const Case& c : cases) {
    Clear(0xFFFFFF);
    c.draw(m_Canvas);
    // A negative count means that only the box is checked, as for the circle, whose exact pixels
    // are left to the rasteriser.
    if (c.pixels >= 0) {
      EXPECT_EQ(CountNot(0xFFFFFF), c.pixels) << c.name;
    }
    EXPECT_EQ(BoxNot(0xFFFFFF), c.box) << c.name;
  }
  // Line leaves the position at its undrawn end point, and the circle and pattern fill after it do
  // not move it.
  EXPECT_EQ(m_Canvas.GetCurPosition(), TLongPoint(6, 1));
}

// Exclusive-or drawing undoes itself when repeated, so each shape is drawn twice: the first pass
// must change the surface and the second must restore every pixel.
TEST_F(CanvasDrawingTest, RubberBandsEraseThemselvesAndPutTheDeviceBack) {
  for (int x = 0; x < kSize; ++x) ::SetPixel(m_Dc, x, x, 0x00336699);  // something to draw over
  const std::vector<uint32_t> before = Pixels();
  // The raster operation belongs to the device and not to the canvas, so one left behind would
  // spoil whatever is drawn next.
  const int rop = GetROP2(m_Dc);
  CPoints polygon;
  for (auto [x, y] : {std::pair{5, 5}, {40, 8}, {30, 50}}) polygon.Append(static_cast<TCoord>(x), static_cast<TCoord>(y));
  const std::function<void()> shapes[] = {
      [&] { m_Canvas.XorRectangle({3, 4}, {40, 30}, true, false); },
      [&] { m_Canvas.XorRectangle({3, 4}, {40, 30}, false, false); },
      [&] { m_Canvas.XorLine({0, 10}, {63, 50}, false); },
      [&] { m_Canvas.XorSector({0, 10}, {30, 50}, {60, 0}, false); },
      [&] { m_Canvas.XorEllipse({10, 10}, {50, 40}, false); },
      [&] { m_Canvas.XorPolygon(&polygon, true, false); },
      [&] { m_Canvas.XorPolygon(&polygon, false, false); },
  };
  int index = 0;
  for (const auto& shape : shapes) {
    shape();
    // Without this check a shape that draws nothing would pass the erase check below.
    EXPECT_NE(Pixels(), before) << index;
    EXPECT_EQ(GetROP2(m_Dc), rop) << index;
    ExpectOwnObjects();
    shape();
    EXPECT_EQ(Pixels(), before) << index;
    ++index;
  }
  // Polygons of one point and of none are drawn once only, so any mark they made would still show
  // in the comparison.
  CPoints one;
  one.Append(7, 7);
  m_Canvas.XorPolygon(&one, true, false);
  CPoints empty;
  m_Canvas.XorPolygon(&empty, false, true);
  EXPECT_EQ(Pixels(), before);
  ExpectNothingLeft();
}

// Primitive -> which of pen, brush (its device brush) and background it validated.
TEST_F(CanvasDrawingTest, EachPrimitiveValidatesWhatItUses) {
  struct Case {
    const char* name;
    std::function<void(CCanvas&)> draw;
    bool pen, brush, background;
  };
  const TPoint three[] = {{1, 1}, {20, 1}, {10, 20}};
  // Points of type TLongPoint choose the overload that takes device pixels, while the TPoint array
  // above goes through the map path.
  TLongPoint device[] = {{1, 1}, {20, 1}};
  // The flags are in the order pen, brush, background. Outlined shapes use all three, lines leave
  // the brush alone, and a fill needs only the brush. The pixel polyline, pattern, exclusive-or
  // and pixel calls validate none of them.
  const Case cases[] = {
      {"lineto", [](CCanvas& c) { c.LineTo(5, 5); }, true, false, true},
      {"moveto", [](CCanvas& c) { c.MoveTo(5, 5); }, false, false, false},
      {"rectangle", [](CCanvas& c) { c.Rectangle(1, 1, 5, 5); }, true, true, true},
      {"ellipse", [](CCanvas& c) { c.Ellipse(1, 1, 5, 5); }, true, true, true},
      {"circle", [](CCanvas& c) { c.Circle(10, 10, 3); }, true, true, true},
      {"polygon", [&](CCanvas& c) { c.Polygon(three, 3); }, true, true, true},
      {"polyline", [&](CCanvas& c) { c.Polyline(three, 3); }, true, false, true},
      {"device polyline", [&](CCanvas& c) { c.Polyline(device, 2); }, false, false, false},
      {"fill", [](CCanvas& c) { c.FillRect(1, 1, 5, 5); }, false, true, false},
      {"pattern", [](CCanvas& c) { c.PatBlt(1, 1, 5, 5, CBitmap::kPatInvert); }, false, false, false},
      {"xor", [](CCanvas& c) { c.XorLine({1, 1}, {5, 5}, false); }, false, false, false},
      {"pixel", [](CCanvas& c) { c.Pixel(3, 3); }, false, false, false},
  };
  for (const Case& c : cases) {
    // A new canvas for each row, since an object validated by one primitive would still count as
    // valid in the next.
    CCanvas canvas;
    canvas.AttachToDevice(m_Dc, false, false, false);
    c.draw(canvas);
    EXPECT_EQ(!canvas.GetPen()->IsInvalid(), c.pen) << c.name;
    EXPECT_EQ(!(canvas.GetBrush()->GetInvalid() & CBrush::kBrushBit), c.brush) << c.name;
    EXPECT_EQ(canvas.GetBackground()->GetInvalid() == 0, c.background) << c.name;
    // Released before the check, so that the device has its own objects selected again.
    canvas.Release(false);
    ExpectOwnObjects();
  }
  ExpectNothingLeft();
}

TEST_F(CanvasDrawingTest, ExtendedPensGetTheLinesPlainPensTheirEndings) {
  CRecordingPen recorder;
  graphics::SetExtendedPenDrawing(&recorder);
  const TPoint line[] = {{1, 2}, {30, 2}, {30, 40}};
  using Calls = std::vector<std::string>;
  // Hands out the recorded names and empties the record, so each expectation sees only the calls
  // made since the last one.
  auto names = [&] {
    Calls out;
    for (const auto& call : recorder.m_Calls) out.push_back(call.what);
    recorder.m_Calls.clear();
    return out;
  };
  m_Canvas.Polyline(line, 3);
  EXPECT_EQ(names(), Calls{"endings"});  // a plain pen draws, then the markers
  m_Canvas.GetPen()->Create(3, 20, 1, 0xFF, 0, 5, 0);
  m_Canvas.MoveTo(4, 4);
  m_Canvas.LineTo(9, 4);
  m_Canvas.Polyline(line, 3);
  m_Canvas.Polygon(line, 3);
  m_Canvas.Rectangle(1, 2, 3, 4);
  // Copied first, because names() clears the record and the points are still needed below.
  const auto calls = recorder.m_Calls;
  // The extended pen gets the whole shape, and no separate call for endings follows as it did with
  // the plain pen. MoveTo reaches the recorder only as the start of the next line.
  EXPECT_EQ(names(), (Calls{"lineto", "polyline", "polygon", "rectangle"}));
  EXPECT_EQ(calls[0].points, (std::vector<TLongPoint>{{4, 4}, {9, 4}}));
  EXPECT_EQ(calls[1].points, (std::vector<TLongPoint>{{1, 2}, {30, 2}, {30, 40}}));
  // The polyline ended here; the polygon and the rectangle drawn after it leave the position
  // alone.
  EXPECT_EQ(m_Canvas.GetCurPosition(), TLongPoint(30, 40));
  // An ellipse is the platform's, with the extended pen's main device pen.
  Clear(0xFFFFFF);
  m_Canvas.Ellipse(10, 10, 30, 30);
  EXPECT_TRUE(names().empty());
  EXPECT_EQ(GetCurrentObject(m_Dc, OBJ_PEN), m_Canvas.GetPen()->GetHandle());
  // The leftmost point of the outline: the box starts at x = 10 and its middle row is y = 20.
  EXPECT_EQ(At(10, 20), 0x0000FFu);
}

TEST_F(CanvasDrawingTest, PretranslationByAngle) {
  CScaler scaler;
  Fit(scaler);
  m_Canvas.SetScaler(&scaler);
  struct Case {
    double angle;
    int32_t x, y;
  };
  // 70000 does not fit in 16 bits, so it tells the two paths apart: at angle 0 the full value is
  // mapped, at any other angle it is saturated first. The tiny negative angle shows that the
  // choice is an exact comparison with zero.
  const Case cases[] = {{0.0, 100, 200}, {0.0, 70000, 5}, {30.0, 100, 200}, {30.0, 70000, 5}, {-1e-9, -70000, 9}};
  for (const Case& c : cases) {
    scaler.SetRotationAngle(c.angle);
    int32_t x = c.x, y = c.y;
    m_Canvas.PreparePoint(x, y);
    TLongPoint expected;
    if (c.angle == 0.0)
      scaler.MapToScreen(c.x, c.y, expected.x, expected.y);
    else
      scaler.MapToScreenEx(SaturateCoord(c.x), SaturateCoord(c.y), expected.x, expected.y);
    EXPECT_EQ(TLongPoint(x, y), expected) << c.angle << " " << c.x;
  }
  // 70000 at angle 0 is not cut: it lands far right of the screen.
  scaler.SetRotationAngle(0.0);
  int32_t x = 70000, y = 0;
  m_Canvas.PreparePoint(x, y);
  // 70000 units at 10 units a pixel.
  EXPECT_EQ(x, 7000);
  EXPECT_EQ(m_Canvas.PrepareLength(100), 10);
  EXPECT_TRUE(m_Canvas.SetPretranslation(false));
  x = 70000;
  m_Canvas.PreparePoint(x, y);
  // With pretranslation off the point passes through unchanged, although a scaler is still set.
  EXPECT_EQ(x, 70000);
  m_Canvas.SetScaler(nullptr);
}

// The current position keeps 32 bits and a circle's box cannot wrap.
TEST_F(CanvasDrawingTest, FarCoordinatesDoNotWrap) {
  m_Canvas.MoveTo(70000, 5);
  EXPECT_EQ(m_Canvas.GetCurPosition(), TLongPoint(70000, 5));
  m_Canvas.LineTo(-70000, 5);
  EXPECT_EQ(m_Canvas.GetCurPosition(), TLongPoint(-70000, 5));
  m_Canvas.GetBrush()->SetColor(0);
  Clear(0xFFFFFF);
  // The box runs from 25000 to 35000, and 35000 is past the 16-bit limit of 32767, where it would
  // turn into -30536.
  m_Canvas.Circle(30000, 10, 5000);  // in 16 bits the box wrapped round the surface
  EXPECT_EQ(CountNot(0xFFFFFF), 0);
  // The right edge is at -40 + 50 = 10 and is left out, so the last column is 9. At column 0 the
  // circle reaches 30 pixels up and down from row 32, which keeps the top row above 0.
  m_Canvas.Circle(-40, 32, 50);  // a box partly off the surface is drawn where it lies
  const TLongRect box = BoxNot(0xFFFFFF);
  EXPECT_EQ(box.MinX, 0);
  EXPECT_EQ(box.MaxX, 9);
  EXPECT_GT(box.MinY, 0);
}

// A polygon crossing the clip rectangle is clipped first and looks, inside the view,
// as the same polygon drawn whole.
TEST_F(CanvasDrawingTest, ClippedPolygonMatchesTheWholeOneInsideTheView) {
  CScaler scaler;
  Fit(scaler);
  m_Canvas.SetScaler(&scaler);
  m_Canvas.GetBrush()->SetColor(0x808080);
  // A diamond with 45 degree edges whose corners lie far outside the clip rectangle.
  CPoints diamond;
  // The corners are 500 units from the centre (320, 320) and fall on whole pixels, so cutting the
  // 45 degree edges does not shift their rounding. The view's own corners are 320 + 320 = 640 away
  // by the same measure and stay unpainted.
  for (auto [x, y] : {std::pair{320, -180}, {820, 320}, {320, 820}, {-180, 320}})
    diamond.Append(static_cast<TCoord>(x), static_cast<TCoord>(y));
  m_Canvas.Polygon(&diamond);
  const std::vector<uint32_t> clipped = Pixels();
  Clear(0xFFFFFF);
  TLongPoint whole[4];
  int32_t count = 4;
  // The reference picture: the corners are mapped without the canvas's clipping and drawn as
  // device points.
  scaler.MapToScreenTrunc(whole, diamond.GetPoints(), count);
  m_Canvas.Polygon(whole, count);
  EXPECT_EQ(Pixels(), clipped);
  // Guards against two empty pictures passing as equal.
  EXPECT_GT(CountNot(0xFFFFFF), 500);
  EXPECT_GT(CountNot(0xFFFFFF), 0);
  EXPECT_EQ(At(0, 0), 0xFFFFFFu);  // a corner of the view lies outside the diamond

  // A line inside the clip rectangle is drawn as it is.
  Clear(0xFFFFFF);
  CPoints inside;
  inside.Append(10, 630);
  inside.Append(300, 630);
  m_Canvas.Polyline(&inside);
  // Map y 630 is 10 units below the top, which is row 1. Map x 10..300 becomes 1..30, and the last
  // pixel is not drawn.
  EXPECT_EQ(BoxNot(0xFFFFFF), TLongRect(1, 1, 29, 1));

  // Without pretranslation the points are pixels: a closer view's map clip rectangle
  // (here 160..480) does not cut them.
  scaler.Zoom(160, 160, 480, 480, true);
  Clear(0xFFFFFF);
  m_Canvas.SetPretranslation(false);
  CPoints pixels;
  pixels.Append(10, 20);
  pixels.Append(30, 20);
  m_Canvas.Polyline(&pixels);
  // As map points, (10, 20) and (30, 20) would lie outside 160..480 and vanish; as pixels they
  // give columns 10 to 29.
  EXPECT_EQ(BoxNot(0xFFFFFF), TLongRect(10, 20, 29, 20));
  m_Canvas.SetPretranslation(true);
  m_Canvas.SetScaler(nullptr);
}

TEST_F(CanvasDrawingTest, LongPolylineThroughThePerspectiveStaysInTheWorkBuffer) {
  CProjectiveScaler scaler;
  scaler.InitScaler(TLongRect(0, 0, 1000, 1000), TSize(kSize, kSize), TSize(kSize, kSize), 40.0, 1.0, 0.0);
  // The lower edge at y = 400 is what the zig-zag below crosses, with its points 20 units to
  // either side.
  scaler.SetVisibleBox(400, 400, 500, 500, true);
  m_Canvas.SetScaler(&scaler);
  // A zig-zag across the near line: every pass adds a crossing, so the device line
  // has half as many points again as the map line.
  std::vector<TPoint> zigzag;
  for (int i = 0; i < 100000; ++i) zigzag.emplace_back(static_cast<TCoord>(410 + (i % 80)), i % 2 ? 380 : 420);
  const int32_t n = static_cast<int32_t>(zigzag.size());
  // Twice the number of map points leaves room for the added crossings, so the reference call is
  // not short of space.
  std::vector<TLongPoint> expected(2 * n);
  int32_t count = n;
  const int32_t needed = scaler.MapToScreenTrunc(expected.data(), 2 * n, zigzag.data(), count);
  // If no crossings were added, the canvas's buffer would never have to hold more points than the
  // map line, and the test would prove nothing.
  ASSERT_GT(needed, n);
  // The null pen keeps the platform's rasteriser out of the way: the mapping is what
  // is under test (the sanitizer watches the work buffer).
  m_Canvas.GetPen()->SetType(CPen::kNoLine);
  m_Canvas.Polyline(zigzag.data(), n);
  // The position is the last device point, found by the number of points written and not by the
  // number passed in.
  EXPECT_EQ(m_Canvas.GetCurPosition(), expected[needed - 1]);
  m_Canvas.SetScaler(nullptr);
}

TEST_F(CanvasDrawingTest, UnsupportedAndUndrawnOperations) {
  const std::vector<uint32_t> before = Pixels();
  // These three return without drawing and without raising an error, unlike the operations in the
  // table below.
  m_Canvas.FloodFill(1, 1, 0, 0);
  m_Canvas.GradientFill(nullptr, nullptr, 0, 0);
  m_Canvas.AlphaBlend(0, 0, 1, 1, &m_Canvas, 0, 0, 1, 1, {});
  EXPECT_EQ(Pixels(), before);
  struct Case {
    std::function<void()> call;
    const char* text;
  };
  const Case cases[] = {
      {[&] { m_Canvas.Arc(0, 0, 1, 1, 0, 0, 1, 1); }, "Abstract error <CCanvas::Pie - undefined method>"},
      {[&] { m_Canvas.AngleArc(0, 0, 1, 0, 90); }, "Abstract error <CCanvas::Pie - undefined method>"},
      {[&] { m_Canvas.Pie(0, 0, 1, 1, 0, 0, 1, 1); }, "Abstract error <CCanvas::Pie - undefined method>"},
      {[&] { m_Canvas.Chord(0, 0, 1, 1, 0, 0, 1, 1); }, "Abstract error <CCanvas::Chord - undefined method>"},
      {[&] { m_Canvas.PolyBezier(nullptr, 0); }, "Abstract error <CCanvas::PolyBezier - undefined method>"},
  };
  for (const Case& c : cases) {
    // A capture for each row, so that a message from an earlier call cannot satisfy a later one.
    testing::SinkCapture capture;
    EXPECT_THROW(c.call(), gnxsys::CException);
    EXPECT_NE(capture.Output().find(c.text), std::string::npos) << c.text;
  }
  // The canvas numbers its capabilities in its own way: 1 answers with LOGPIXELSY, 4 with HORZRES,
  // and 9 with the platform's index 0.
  EXPECT_EQ(m_Canvas.GetDeviceCaps(9), ::GetDeviceCaps(m_Dc, 0));
  EXPECT_EQ(m_Canvas.GetDeviceCaps(1), ::GetDeviceCaps(m_Dc, LOGPIXELSY));
  EXPECT_EQ(m_Canvas.GetDeviceCaps(4), ::GetDeviceCaps(m_Dc, HORZRES));
  EXPECT_EQ(m_Canvas.GetDPI(), ::GetDeviceCaps(m_Dc, LOGPIXELSX));
}

// A brush that refuses its handle inside a fill leaves the device as it was.
TEST_F(CanvasDrawingTest, AFailingFillLeavesTheDeviceAlone) {
  m_Canvas.FillRect(0, 0, 4, 4);  // the canvas's brush is now selected
  CBrush* brush = m_Canvas.GetBrush();
  brush->SetColor(0xFF);
  // The selected brush and the object counts are taken just before the failing call, so both
  // comparisons afterwards cover that call alone.
  const uint32_t selected = GetCurrentObject(m_Dc, OBJ_BRUSH);
  const testing::TLiveObjects live = testing::TLiveObjects::Now();
  CRect r(0, 0, 5, 5);
  {
    testing::SinkCapture capture;
    EXPECT_THROW(m_Canvas.FillRect(r, brush), gnxsys::CException);
  }
  EXPECT_EQ(GetCurrentObject(m_Dc, OBJ_BRUSH), selected);
  // Equal counts show that the failed fill neither created an object that stayed nor deleted one.
  EXPECT_EQ(testing::TLiveObjects::Now(), live);
  // A brush of its own fills without touching the canvas's objects.
  auto* red = new CBrush;
  red->SetColor(0x0000FF);
  m_Canvas.FillRect(r, red);
  // The first fill ended at pixel 3, so this pixel can only come from the separate brush; it is
  // also the last one inside a rectangle ending at 5.
  EXPECT_EQ(At(4, 4), 0x0000FFu);
  EXPECT_EQ(GetCurrentObject(m_Dc, OBJ_BRUSH), selected);
  delete red;
}

TEST_F(CanvasDrawingTest, CopiesBetweenCanvasesAndBitmaps) {
  m_Canvas.GetBrush()->SetColor(0x00FF0000);
  m_Canvas.FillRect(0, 0, 8, 8);
  auto* bitmap = new CBitmap;
  // The test keeps the raw handle and deletes it itself, after the bitmap object that it is
  // attached to.
  const uint32_t handle = CreateCompatibleBitmap(m_Dc, 8, 8);
  bitmap->AttachHandle(handle);
  m_Canvas.BitBlt(bitmap, 0, 0, 8, 8, 0, 0, CBitmap::kCopy);  // canvas -> bitmap
  {
    // The memory canvas lives in its own scope and lets go of the bitmap at the end, so it is gone
    // before the bitmap is deleted.
    CCanvas source;
    source.CreateMemoryCanvas();
    source.AssignBitmap(bitmap);
    EXPECT_EQ(source.GetPixel(3, 3), 0x00FF0000);
    m_Canvas.BitBlt(20, 20, 8, 8, &source, 0, 0, CBitmap::kCopy);
    EXPECT_EQ(At(27, 27), 0x00FF0000u);
    m_Canvas.StretchBlt(40, 40, 16, 16, &source, 0, 0, 8, 8, CBitmap::kCopy);
    // The box spans the first fill at 0 and the stretched copy, whose last pixel is 40 + 16 - 1 =
    // 55.
    EXPECT_EQ(BoxNot(0xFFFFFF), TLongRect(0, 0, 55, 55));
    // The parallelogram copy turns the picture onto three corners.
    Clear(0xFFFFFF);
    // The corners are where the picture's top left, top right and bottom left go. The top edge
    // runs down from (10, 10) and the left edge runs left, a quarter turn that keeps the 8 x 8
    // size.
    TLongPoint corners[3] = {{10, 10}, {10, 18}, {2, 10}};
    m_Canvas.PlgBlt(corners, &source, 0, 0, 8, 8, nullptr, 0, 0);
    const TLongRect box = BoxNot(0xFFFFFF);
    EXPECT_GE(box.MinX, 2);
    EXPECT_LE(box.MaxX, 10);
    EXPECT_EQ(box.MinY, 10);
    // About 64 pixels are expected; the tolerance allows for how the rasteriser treats the edges.
    EXPECT_NEAR(CountNot(0xFFFFFF), 64, 16);
    source.AssignBitmap(nullptr);
  }
  Clear(0xFFFFFF);
  m_Canvas.SetPixel(5, 5, 0x000000);
  TLongRect all(0, 0, kSize, kSize);
  m_Canvas.Scroll(3, 2, all);
  // The black pixel at (5, 5) has moved by (3, 2).
  EXPECT_EQ(At(8, 7), 0u);
  delete bitmap;
  DeleteObject(handle);
  m_Canvas.Release(false);
  ExpectNothingLeft();
}

TEST_F(CanvasDrawingTest, ApplyCanvasTakesTheSettingsOnly) {
  CScaler scaler;
  Fit(scaler);
  CCanvas source;
  // Every setting differs from what the target is expected to hold by default or is checked for
  // staying behind, so both the copied and the uncopied ones show.
  source.GetPen()->Create(2, 0, 3, 0xFF, 0, 5, 0);
  source.GetBrush()->SetColor(0x123);
  source.GetBrush()->SetOrigin(5, 5);
  source.GetFont()->SetHeight(30);
  source.GetBackground()->SetMode(1);
  source.SetScaler(&scaler);
  source.SetBlackLinesMode(true);
  CCanvas target;
  target.ApplyCanvas(&source, true);
  EXPECT_TRUE(target.GetPen()->IsEqualSettings(source.GetPen()));
  EXPECT_EQ(target.GetBrush()->GetColor(), 0x123);
  // Starts away from zero, so the check fails if GetOrigin writes nothing. The source's origin (5,
  // 5) must not come across.
  int32_t x = 1, y = 1;
  target.GetBrush()->GetOrigin(x, y);
  EXPECT_EQ(TLongPoint(x, y), TLongPoint(0, 0));
  EXPECT_EQ(target.GetFont()->GetHeight(), 30);
  EXPECT_EQ(target.GetBackground()->GetMode(), 1);
  EXPECT_FALSE(target.IsBlackLinesMode());
  EXPECT_EQ(target.GetScaler()->GetVisibleBox(), scaler.GetVisibleBox());
  // The target gets a scaler of its own with the same view, so later changes to the source's
  // scaler do not reach it.
  EXPECT_NE(target.GetScaler(), &scaler);
  source.SetScaler(nullptr);
}

}  // namespace
}  // namespace gnx

namespace gnx {
namespace {

TEST_F(CanvasDrawingTest, TheBrushOriginFollowsTheScroll) {
  CScaler scaler;
  scaler.InitScaler(TLongRect(0, 0, 6400, 6400), TSize(kSize, kSize), TSize(kSize, kSize), 40.0, 1.0, 0.0);
  // The view sits in the middle of a larger map, so the scroll is not held at an edge. It shows
  // 640 units on 64 pixels, which makes 5 and 3 pixels a move of 50 and 30 units.
  scaler.SetVisibleBox(3000, 3000, 3640, 3640, true);
  int32_t dx = 5, dy = 3;
  ASSERT_TRUE(scaler.Scroll(&m_Canvas, dx, dy));
  int32_t x = 0, y = 0;
  m_Canvas.GetBrush()->GetOrigin(x, y);
  // The pattern moves against the view: scrolling right takes the origin left, and scrolling up
  // takes it down the screen, where y grows.
  EXPECT_EQ(TLongPoint(x, y), TLongPoint(-dx, dy));
  // The new origin is only noted in the brush here; the bit marks it as still to be applied to the
  // device.
  EXPECT_TRUE(m_Canvas.GetBrush()->GetInvalid() & CBrush::kOriginBit);
}

}  // namespace
}  // namespace gnx

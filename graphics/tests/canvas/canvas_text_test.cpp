#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drawing/drawing_fixture.h"
#include "gnx/string.h"
#include "gnxgraphics/canvas.h"
#include "gnxgraphics/point.h"
#include "gnxsys/exception.h"
#include "platform/settings.h"
#include "platform/testing/screen_settings.h"

namespace gnx {
namespace {

using Lines = std::vector<std::string>;

// Text on the platform's test font at 72 dpi: a font of height n points has cells n
// pixels high and characters n / 2 pixels wide, so positions can be worked out by hand.
class CanvasTextTest : public testing::DrawingTest {
 protected:
  void SetUp() override {
    platform::SetSetting("TestFont", "1");
    DrawingTest::SetUp();
    m_Canvas.AttachToDevice(m_Dc, false, false, false);
    m_Canvas.GetFont()->SetHeight(10);
  }
  void TearDown() override {
    m_Canvas.Release(false);
    DrawingTest::TearDown();
    platform::SetSetting("TestFont", "");
  }
  // The drawing calls of draw that are texts and rectangles.
  static Lines Trace(const std::function<void()>& draw) {
    platform::SetGdiTrace(true, true);
    draw();
    Lines out;
    for (const std::string& line : platform::GdiDrawLines(true))
      if (line.rfind("ExtTextOutW", 0) == 0 || line.rfind("Rectangle", 0) == 0 || line.rfind("Polygon", 0) == 0)
        out.push_back(line);
    platform::SetGdiTrace(false);
    return out;
  }
  // Where the texts were drawn: "(x,y)" per ExtTextOutW.
  static Lines Positions(const Lines& lines) {
    Lines out;
    for (const std::string& line : lines)
      if (line.rfind("ExtTextOutW", 0) == 0) {
        const size_t open = line.find('(');
        out.push_back(line.substr(open, line.find(')') - open + 1));
      }
    return out;
  }

  platform::testing::ScreenSettings m_Screen{240, 320, 72};
  CCanvas m_Canvas;
};

std::string P(int64_t x, int64_t y) { return "(" + std::to_string(x) + "," + std::to_string(y) + ")"; }

TEST_F(CanvasTextTest, HaloAtAPoint) {
  CFont* font = m_Canvas.GetFont();
  font->SetOreol(2);
  font->SetOreolColor(0x00FF00);
  font->SetTextColor(0x0000FF);
  CString text(u"ab");
  EXPECT_EQ(Positions(Trace([&] { m_Canvas.OutText(&text, 20, 30); })),
            (Lines{P(19, 30), P(21, 30), P(20, 29), P(20, 31), P(18, 30), P(22, 30), P(20, 28), P(20, 32),
                   P(20, 30)}));
  EXPECT_EQ(GetTextColor(m_Dc), 0x0000FFu);
  EXPECT_EQ(Trace([&] { m_Canvas.OutText(&text, 20, 30); }).back(),
            "ExtTextOutW [solid 1 000000] (20,30) \"ab\"");
  // Under the rings one band over the text's cell (10 x 10 pixels), turned with the
  // font about the reference point, in the halo's colour and without an outline, so
  // that nothing shows between the words; the text is drawn with the canvas's pen.
  struct Case {
    int32_t angle;
    const char* band;
  } cases[] = {{0, "Polygon [null 1 000000] {solid 00ff00} (20,30) (30,30) (30,40) (20,40)"},
               {900, "Polygon [null 1 000000] {solid 00ff00} (20,30) (20,20) (30,20) (30,30)"}};
  for (const Case& c : cases) {
    font->SetAngle(c.angle);
    const Lines drawn = Trace([&] { m_Canvas.OutText(&text, 20, 30); });
    ASSERT_EQ(drawn.size(), 10u) << c.angle;
    EXPECT_EQ(drawn.front(), c.band);
    EXPECT_EQ(drawn.back().rfind("ExtTextOutW [solid 1 000000] (20,30)", 0), 0u) << drawn.back();
  }
  font->SetAngle(0);
  m_Canvas.SetBlackLinesMode(true);
  EXPECT_EQ(Trace([&] { m_Canvas.OutText(&text, 20, 30); }), Lines{"ExtTextOutW [solid 1 000000] (20,30) \"ab\""});
  // Nothing for an empty or null text.
  CString empty;
  EXPECT_TRUE(Trace([&] {
                m_Canvas.OutText(&empty, 1, 1);
                m_Canvas.OutText(nullptr, 1, 1);
                m_Canvas.OutText(0, 0, 10, 10, &empty);
              }).empty());
}

TEST_F(CanvasTextTest, Measures) {
  CString text(u"abcd"), empty;
  EXPECT_EQ(m_Canvas.GetTextWidth(&text), 20);
  EXPECT_EQ(m_Canvas.GetTextHeight(&text), 10);
  int32_t w = -1, h = -1;
  m_Canvas.GetTextSize(u"abcdef", 3, w, h);
  EXPECT_EQ(TLongPoint(w, h), TLongPoint(15, 10));
  EXPECT_EQ(m_Canvas.GetTextWidth(&empty), 0);
  m_Canvas.GetTextSize(nullptr, w, h);
  EXPECT_EQ(TLongPoint(w, h), TLongPoint(0, 0));
  // A detached canvas: the empty text answers 0 without asking; a text raises.
  CCanvas detached;
  EXPECT_EQ(detached.GetTextHeight(&empty), 0);
  EXPECT_EQ(detached.GetTextWidth(&text), 0);
  EXPECT_THROW(detached.GetTextHeight(&text), gnxsys::CException);  // "internal": "Device == NULL"
}

// Alignment, lines and angles in the device rectangle (0, 0, 100, 50): the reference
// point of each line.
TEST_F(CanvasTextTest, LayoutInARectangle) {
  struct Case {
    const char16_t* text;
    int32_t align;
    int32_t angle;
    Lines at;
  };
  const Case cases[] = {
      {u"aaaaaaaa\r\nbbbb", 0, 0, {P(30, 15), P(40, 25)}},
      {u"aaaaaaaa\r\nbbbb", 0x12, 0, {P(30, 15), P(40, 25)}},  // 0x02, 0x10: neither, so centred
      {u"aaaaaaaa\r\nbbbb", CFont::kTop | CFont::kLeft, 0, {P(0, 0), P(0, 10)}},
      {u"aaaaaaaa\r\nbbbb", CFont::kBottom | CFont::kRight, 0, {P(60, 30), P(80, 40)}},
      {u"abc\n", CFont::kTop, 0, {P(43, 0), P(50, 10)}},  // a trailing break is a second, empty line
      {u"abc", CFont::kTop, 0, {P(43, 0)}},
      {u"a\r\nbbb\nbb", CFont::kLeft | CFont::kTop, 0, {P(0, 0), P(0, 10), P(0, 20)}},
  };
  for (const Case& c : cases) {
    m_Canvas.GetFont()->SetAlignment(c.align);
    CString text(c.text);
    const Lines at = Positions(Trace([&] { m_Canvas.OutText(0, 0, 100, 50, &text); }));
    EXPECT_EQ(at, c.at) << "case " << (&c - cases) << " align " << c.align;
  }
}

// An angle off the axes lifts the first line by th / 8 + th / 32 before the lines turn
// about the rectangle's lower-left corner; 0, 900 and 1800 do not.
TEST_F(CanvasTextTest, AnglesLiftAndTurnTheLines) {
  m_Canvas.GetFont()->SetHeight(40);  // lift 5 + 1
  m_Canvas.GetFont()->SetAlignment(CFont::kLeft | CFont::kTop);
  CString text(u"ab");
  for (int32_t angle : {0, 450, 900, 1800, -300}) {
    m_Canvas.GetFont()->SetAngle(angle);
    const int32_t lift = angle % 900 != 0 ? 6 : 0;
    TCoord x = 0, y = static_cast<TCoord>(0 - lift);
    if (angle != 0) CPoint::Rotate(x, y, 0, 50, angle / 10.0);
    EXPECT_EQ(Positions(Trace([&] { m_Canvas.OutText(0, 0, 100, 50, &text); })), Lines{P(x, y)}) << angle;
  }
}

// Three lines of 1, 3 and 2 characters: one frame around all three, as wide as the
// second plus half the font height on each side; the brush has no fill afterwards.
TEST_F(CanvasTextTest, FramedTextGetsOneFrame) {
  m_Canvas.GetFont()->SetFramed(true);
  m_Canvas.GetFont()->SetAlignment(0);
  CString text(u"a\r\nbbb\nbb");
  const Lines lines = Trace([&] { m_Canvas.OutText(0, 0, 100, 50, &text); });
  // Lines at y 10, 20, 30; the second 15 wide from x 43; m = 5.
  Lines frames;
  for (const std::string& line : lines)
    if (line.rfind("Rectangle", 0) == 0) frames.push_back(line.substr(line.find('}') + 2));
  EXPECT_EQ(frames, Lines{"(38,5) (64,46)"});
  EXPECT_EQ(Positions(lines), (Lines{P(48, 10), P(43, 20), P(45, 30)}));
  EXPECT_EQ(m_Canvas.GetBrush()->GetType(), 0);

  // The frame on the surface: its outline in the pen's colour, the text inside.
  Clear(0xFFFFFF);
  m_Canvas.GetPen()->SetColor(0xFF0000);
  CString small(u"ab");
  m_Canvas.OutText(4, 4, 60, 40, &small);
  // The line is 10 wide from x 27, at y 17; the frame from (22, 12) to (42, 32).
  EXPECT_EQ(At(22, 20), 0xFF0000u);
  EXPECT_EQ(At(42, 20), 0xFF0000u);
  EXPECT_EQ(At(30, 12), 0xFF0000u);
  EXPECT_EQ(At(30, 20), 0x000000u);  // the test font's box
  EXPECT_EQ(At(24, 20), 0xFFFFFFu);  // no fill between frame and text
}

// With the background's exclusive-or mix mode only the rectangle's outline is drawn.
TEST_F(CanvasTextTest, ExclusiveOrDrawsOnlyTheOutline) {
  m_Canvas.GetBackground()->SetRop(1);
  CString text(u"abc");
  const Lines lines = Trace([&] { m_Canvas.OutText(0, 0, 100, 50, &text); });
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].substr(lines[0].find('}') + 2), "(0,0) (101,51)");
  EXPECT_EQ(m_Canvas.GetBrush()->GetType(), 0);
}

// Fitting scales the height to the rectangle for the layout and puts it back.
TEST_F(CanvasTextTest, FittingSetsTheHeightForTheLayoutOnly) {
  m_Canvas.GetFont()->SetInscribed(true);
  CString text(u"abcd");
  // 20 x 10 in 100 x 50: both quotients 5, so H = 10 x 100 / 20 = 50; the line is then
  // 100 wide and 50 high.
  EXPECT_EQ(Positions(Trace([&] { m_Canvas.OutText(0, 0, 100, 50, &text); })), Lines{P(0, 0)});
  EXPECT_EQ(m_Canvas.GetFont()->GetHeight(), 10);
  // Framed and fitted: the whole rectangle is framed first.
  m_Canvas.GetFont()->SetFramed(true);
  const Lines lines = Trace([&] { m_Canvas.OutText(0, 0, 100, 50, &text); });
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0].substr(lines[0].find('}') + 2), "(0,0) (101,51)");
}

// A clipping font clips to the rectangle, and the clip is as before afterwards.
TEST_F(CanvasTextTest, ClippingToTheRectangle) {
  ASSERT_TRUE(m_Canvas.GetFont()->IsClipping());
  m_Canvas.GetFont()->SetAlignment(CFont::kLeft | CFont::kTop);
  CString text(u"abcdefghijkl");  // 60 wide
  m_Canvas.OutText(5, 5, 25, 20, &text);
  EXPECT_EQ(BoxNot(0xFFFFFF), TLongRect(5, 5, 24, 14));
  HRGN probe = CreateRectRgn(0, 0, 1, 1);
  EXPECT_EQ(GetClipRgn(m_Dc, probe), 0);  // no clip region, as before
  DeleteObject(probe);
  Clear(0xFFFFFF);
  m_Canvas.GetFont()->SetClipping(false);
  m_Canvas.OutText(5, 5, 25, 20, &text);
  EXPECT_EQ(BoxNot(0xFFFFFF), TLongRect(5, 5, 63, 14));
}

// A text along a line gets a rectangle of one point: centred on it, and not clipped
// away by the clipping font.
TEST_F(CanvasTextTest, APointRectangleCentresTheTextOnThePoint) {
  ASSERT_TRUE(m_Canvas.GetFont()->IsClipping());
  m_Canvas.GetFont()->SetAlignment(0x12);  // centred both ways
  CString text(u"abcd");  // 20 x 10
  m_Canvas.OutText(30, 30, 30, 30, &text);
  EXPECT_EQ(BoxNot(0xFFFFFF), TLongRect(20, 25, 39, 34));
}

// A rotated label on the surface: the test font's box runs along the 45-degree line.
TEST_F(CanvasTextTest, RotatedLabelPixels) {
  m_Canvas.GetFont()->SetAlignment(CFont::kLeft | CFont::kTop);
  m_Canvas.GetFont()->SetAngle(450);
  CString text(u"abcdef");
  m_Canvas.OutText(10, 10, 60, 60, &text);
  // The start (10, 9) turns about the lower-left corner (10, 60) to (46, 24); from there
  // the 30 x 10 box runs up to the right: its middle line is inked, the rest is not.
  int inked = 0;
  for (int s = 2; s <= 18; ++s) inked += At(static_cast<int>(49.5 + 0.7071 * s), static_cast<int>(27.5 - 0.7071 * s)) != 0xFFFFFFu;
  EXPECT_GE(inked, 15);
  EXPECT_EQ(At(20, 50), 0xFFFFFFu);
  EXPECT_EQ(At(40, 40), 0xFFFFFFu);
}

// Map rectangles: translated, y up; top alignment starts at y2.
TEST_F(CanvasTextTest, TranslatedLayoutStartsAtTheTopInMapUnits) {
  CScaler scaler;
  scaler.InitScaler(TLongRect(0, 0, 640, 640), TSize(kSize, kSize), TSize(kSize, kSize), 40.0, 1.0, 0.05);
  m_Canvas.SetScaler(&scaler);
  m_Canvas.GetFont()->SetAlignment(CFont::kLeft | CFont::kTop);
  CString text(u"ab\ncd");
  const int32_t th = scaler.ScreenToMap(10);
  int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  scaler.MapToScreen(100, 500, x0, y0);
  scaler.MapToScreen(100, 500 - th, x1, y1);
  EXPECT_EQ(Positions(Trace([&] { m_Canvas.OutText(100, 200, 400, 500, &text); })), (Lines{P(x0, y0), P(x1, y1)}));
  m_Canvas.SetScaler(nullptr);
}

}  // namespace
}  // namespace gnx

/*
 * Drives the GDI text calls on small canvases and checks both the numbers they return and the
 * pixels they leave. A typical test makes a Canvas, selects a font for the scope, draws, and
 * reduces the result to a box, a pixel count or a set of colours. The font has to be declared
 * after its canvas, so that it is deselected while the DC still exists. Exact sizes come from
 * tests that switch the shared TestFont setting on, where a character is a solid cell; the rest
 * use the real font and check mostly bounds and relations, so the setting must be empty again when
 * they run.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "gdi/gdi_fixture.h"
#include "platform/gdi.h"
#include "platform/settings.h"

namespace {

using gditest::Canvas;

// Canvas pixels read as 0xRRGGBB, the reverse of a COLORREF: a fill with RGB(255, 0, 0) reads back
// as 0xFF0000. White is the same in both orders.
constexpr uint32_t kWhite = 0xFFFFFF;

// A negative height asks for an em of that size, a positive one for a whole cell. The escapement
// is in tenths of a degree, counter-clockwise, so 900 runs straight up.
LOGFONTW Font(LONG height, LONG escapement = 0, LONG weight = FW_NORMAL) {
  LOGFONTW lf{};
  lf.lfHeight = height;
  lf.lfEscapement = escapement;
  lf.lfWeight = weight;
  return lf;
}

// Selects a new font into dc for the scope, then puts the old one back and deletes it.
class ScopedFont {
 public:
  ScopedFont(HDC dc, const LOGFONTW& lf) : dc_(dc), font_(CreateFontIndirectW(&lf)) {
    old_ = SelectObject(dc, font_);
  }
  // The old font goes back first, because a font still selected into a DC refuses deletion.
  ~ScopedFont() {
    SelectObject(dc_, old_);
    DeleteObject(font_);
  }
  // A copy would deselect and delete the same font a second time.
  ScopedFont(const ScopedFont&) = delete;
  ScopedFont& operator=(const ScopedFont&) = delete;
  HFONT font() const { return font_; }

 private:
  // Borrowed, not owned: the DC must outlive this object.
  HDC dc_;
  HFONT font_;
  HGDIOBJ old_;
};

SIZE Extent(HDC dc, std::u16string_view text) {
  // Starts at -1 so that a failed call cannot pass for an empty measurement.
  SIZE size{-1, -1};
  EXPECT_TRUE(GetTextExtentPoint32W(dc, text.data(), static_cast<int>(text.size()), &size));
  return size;
}

// Passes no advance array, so the characters are spaced by the font's own widths. The result is
// handed back for the caller to assert on.
BOOL Out(HDC dc, int x, int y, std::u16string_view text, UINT options = 0, const RECT* rect = nullptr) {
  return ExtTextOutW(dc, x, y, options, rect, text.data(), static_cast<UINT>(text.size()), nullptr);
}

// The box of the pixels that differ from background; (0, 0, 0, 0) when none.
RECT Changed(const Canvas& canvas, uint32_t background = kWhite) {
  // The box starts inside out, so the first differing pixel sets all four sides: a lone pixel at
  // (3, 5) gives (3, 5, 4, 6).
  RECT box{canvas.width(), canvas.height(), 0, 0};
  for (int y = 0; y < canvas.height(); ++y)
    for (int x = 0; x < canvas.width(); ++x)
      if (canvas.at(x, y) != background) {
        box.left = std::min<LONG>(box.left, x);
        box.top = std::min<LONG>(box.top, y);
        // Right and bottom are exclusive, hence the 1 added to the pixel's position.
        box.right = std::max<LONG>(box.right, x + 1);
        box.bottom = std::max<LONG>(box.bottom, y + 1);
      }
  // Any differing pixel makes right at least 1, so 0 means that none was found.
  return box.right ? box : RECT{0, 0, 0, 0};
}

void ExpectRect(const RECT& got, const RECT& want) {
  EXPECT_EQ(got.left, want.left);
  EXPECT_EQ(got.top, want.top);
  EXPECT_EQ(got.right, want.right);
  EXPECT_EQ(got.bottom, want.bottom);
}

// Turns the test font on for one test and off again afterwards, so that tests on the real font are
// not affected by the order of running.
class TestFontText : public ::testing::Test {
 protected:
  void SetUp() override { platform::SetSetting("TestFont", "1"); }
  void TearDown() override { platform::SetSetting("TestFont", ""); }
};

TEST(SystemFont, IsARealFontEveryDCStartsWith) {
  const HGDIOBJ stock = GetStockObject(SYSTEM_FONT);
  ASSERT_NE(stock, 0u);
  EXPECT_EQ(GetObjectType(stock), OBJ_FONT);
  LOGFONTW lf{};
  // 92 is the whole LOGFONTW: 28 bytes of numbers and flags, then 32 two-byte units of face name.
  ASSERT_EQ(GetObjectW(stock, sizeof lf, &lf), 92);
  EXPECT_EQ(std::u16string(lf.lfFaceName), u"System");
  // A negative height states the em, which the metrics check below relies on.
  EXPECT_LT(lf.lfHeight, 0);
  EXPECT_FALSE(DeleteObject(stock));

  Canvas canvas(8, 8);
  EXPECT_EQ(GetCurrentObject(canvas.dc(), OBJ_FONT), stock);
  TEXTMETRICW tm{};
  ASSERT_TRUE(GetTextMetricsW(canvas.dc(), &tm));
  // Cell height less internal leading is the em, whatever leading the face has.
  EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, -lf.lfHeight);
  // A text without characters still has the height of a line.
  EXPECT_EQ(Extent(canvas.dc(), u"").cy, tm.tmHeight);
}

TEST(TextCalls, SelectedFontDrivesMetricsAndGetObjectAnswersItsDescription) {
  Canvas canvas(8, 8);
  LOGFONTW lf = Font(-16, 900, FW_BOLD);
  lf.lfStrikeOut = 1;
  ScopedFont font(canvas.dc(), lf);
  EXPECT_EQ(GetCurrentObject(canvas.dc(), OBJ_FONT), font.font());
  EXPECT_FALSE(DeleteObject(font.font()));  // selected
  LOGFONTW back{};
  ASSERT_EQ(GetObjectW(font.font(), sizeof back, &back), 92);
  EXPECT_EQ(back.lfEscapement, 900);
  EXPECT_EQ(back.lfWeight, FW_BOLD);
  EXPECT_EQ(back.lfStrikeOut, 1);
  TEXTMETRICW tm{};
  ASSERT_TRUE(GetTextMetricsW(canvas.dc(), &tm));
  // The em requested as -16 comes back as cell height less leading, for a turned font too.
  EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, 16);
  EXPECT_EQ(tm.tmWeight, FW_BOLD);
  EXPECT_EQ(tm.tmStruckOut, 1);
}

// One argument is wrong in each refused call, so a failure points at the check that is missing.
TEST(TextCalls, RefusedRequests) {
  Canvas canvas(8, 8);
  // Left unset, since nothing reads what a refused call leaves here.
  SIZE size;
  TEXTMETRICW tm;
  EXPECT_FALSE(GetTextExtentPoint32W(0, u"A", 1, &size));
  EXPECT_FALSE(GetTextExtentPoint32W(canvas.dc(), u"A", 1, nullptr));
  // A length of -1 is refused, not taken as "up to the terminator".
  EXPECT_FALSE(GetTextExtentPoint32W(canvas.dc(), u"A", -1, &size));
  EXPECT_FALSE(GetTextExtentPoint32W(canvas.dc(), nullptr, 1, &size));
  EXPECT_FALSE(GetTextMetricsW(0, &tm));
  EXPECT_FALSE(GetTextMetricsW(canvas.dc(), nullptr));
  EXPECT_FALSE(ExtTextOutW(0, 0, 0, 0, nullptr, u"A", 1, nullptr));
  EXPECT_FALSE(ExtTextOutW(canvas.dc(), 0, 0, 0, nullptr, nullptr, 1, nullptr));
  // The call above with a count of 0: a null text is accepted when there is nothing to read from
  // it.
  EXPECT_TRUE(ExtTextOutW(canvas.dc(), 0, 0, 0, nullptr, nullptr, 0, nullptr));
}

TEST(TextCalls, OpaqueRectangleFillExcludesRightColumnAndBottomRow) {
  // Draw3dRect(x 1, y 1, width 6, height 5) as four opaque fills, the last two with
  // negative sizes: the bottom-right fills land on column 6 and row 5.
  Canvas canvas(9, 8);
  canvas.clear(RGB(255, 255, 255));
  // With ETO_OPAQUE and no text, the call is a plain rectangle fill in the background colour.
  auto fill = [&](int x, int y, int w, int h, COLORREF color) {
    SetBkColor(canvas.dc(), color);
    // A negative size puts right before left or bottom before top, and the call has to swap them.
    const RECT r{x, y, x + w, y + h};
    EXPECT_TRUE(ExtTextOutW(canvas.dc(), 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr));
  };
  fill(1, 1, 6 - 1, 1, RGB(0, 0, 0));
  fill(1, 1, 1, 5 - 1, RGB(0, 0, 0));
  // Gives the rectangle (7, 1, 6, 6), which once ordered covers column 6, rows 1 to 5.
  fill(1 + 6, 1, -1, 5, RGB(255, 0, 0));
  // Gives (1, 6, 7, 5), which once ordered covers row 5, columns 1 to 6, repainting the corner.
  fill(1, 1 + 5, 6, -1, RGB(255, 0, 0));
  const std::vector<std::string> want = {
      ".........",
      ".KKKKKR..",
      ".K....R..",
      ".K....R..",
      ".K....R..",
      ".RRRRRR..",
      ".........",
      ".........",
  };
  for (int y = 0; y < canvas.height(); ++y) {
    std::string row;
    for (int x = 0; x < canvas.width(); ++x) {
      const uint32_t v = canvas.at(x, y);
      // Any unexpected colour becomes '?', so it shows up in the printed row.
      row += v == kWhite ? '.' : v == 0 ? 'K' : v == 0xFF0000 ? 'R' : '?';
    }
    EXPECT_EQ(row, want[y]) << "row " << y;
  }
}

TEST_F(TestFontText, FirstGlyphLandsByEscapement) {
  // "AB" at an em of 8 (cells 4 x 8) from (20, 20), TRANSPARENT, on 40 x 40.
  struct Case {
    LONG escapement;
    // The box expected for "A". At 900 the 4 of its width run up from y 20 to 16 and the 8 of its
    // height run right from x 20 to 28.
    RECT first;
  } cases[] = {{0, {20, 20, 24, 28}}, {900, {20, 16, 28, 20}}, {1800, {16, 12, 20, 20}},
               {2700, {12, 20, 20, 24}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.escapement);
    Canvas canvas(40, 40);
    canvas.clear(RGB(255, 255, 255));
    ScopedFont font(canvas.dc(), Font(-8, c.escapement));
    SetBkMode(canvas.dc(), TRANSPARENT);
    SetTextColor(canvas.dc(), RGB(0, 0, 255));
    ASSERT_TRUE(Out(canvas.dc(), 20, 20, u"A"));
    ExpectRect(Changed(canvas), c.first);
    // All 4 x 8 pixels are in the pure text colour, so the edges are not shaded.
    EXPECT_EQ(canvas.count(0x0000FF), 32);
    ASSERT_TRUE(Out(canvas.dc(), 20, 20, u"AB"));
    // "A" repaints its own 32 pixels and "B" adds 32 beside them; an overlap or a gap in the
    // colour would change the sum.
    EXPECT_EQ(canvas.count(0x0000FF), 64);
  }
}

TEST_F(TestFontText, LayoutArithmeticIsExact) {
  // Two lines of height 10 centred in (0, 0, 100, 50): y = (50 - 20) - (50 - 20) / 2 = 15.
  Canvas canvas(100, 50);
  ScopedFont font(canvas.dc(), Font(-10));
  // Cyrillic letters take the same cells as Latin ones: two of em / 2, which is 5 each.
  const SIZE line = Extent(canvas.dc(), u"Жж");
  EXPECT_EQ(line.cx, 10);
  EXPECT_EQ(line.cy, 10);
  const int first = (50 - 2 * line.cy) - ((50 - 2 * line.cy) >> 1);
  EXPECT_EQ(first, 15);
  EXPECT_EQ(first + line.cy, 25);
  INT fit = -1;
  INT dx[4] = {};
  SIZE size;
  // The running widths are 5, 10, 15 and 20, so two characters fit into 12. The advances and the
  // size still cover all four characters, beyond the limit.
  ASSERT_TRUE(GetTextExtentExPointW(canvas.dc(), u"abcd", 4, 12, &fit, dx, &size));
  EXPECT_EQ(fit, 2);
  EXPECT_EQ(dx[0], 5);
  EXPECT_EQ(dx[3], 20);
  EXPECT_EQ(size.cx, 20);
}

TEST(TextCalls, DejaVuDrawsWithinWhatItMeasures) {
  Canvas canvas(200, 40);
  for (LONG weight : {FW_NORMAL, FW_BOLD}) {
    // The canvas is shared by both weights, and ink left from the first would widen the box of the
    // second.
    canvas.clear(RGB(255, 255, 255));
    ScopedFont font(canvas.dc(), Font(-16, 0, weight));
    SetBkMode(canvas.dc(), TRANSPARENT);
    const std::u16string_view text = u"Hello, Wörld Привет";
    const SIZE size = Extent(canvas.dc(), text);
    // Widths add up, so no kerning is applied between the pair.
    EXPECT_EQ(Extent(canvas.dc(), u"AB").cx, Extent(canvas.dc(), u"A").cx + Extent(canvas.dc(), u"B").cx);
    ASSERT_TRUE(Out(canvas.dc(), 5, 7, text));
    const RECT ink = Changed(canvas);
    EXPECT_GE(ink.left, 5);
    EXPECT_GE(ink.top, 7);
    EXPECT_LE(ink.right, 5 + size.cx);
    EXPECT_LE(ink.bottom, 7 + size.cy);
    // A lower bound as well, since missing letters would otherwise satisfy the four limits above.
    EXPECT_GT(ink.right - ink.left, size.cx * 9 / 10);
  }
}

TEST(TextCalls, OpaqueModeFillsTheTurnedCellBox) {
  for (LONG escapement : {0, 900}) {
    SCOPED_TRACE(escapement);
    Canvas canvas(80, 80);
    canvas.clear(RGB(255, 255, 255));
    ScopedFont font(canvas.dc(), Font(-12, escapement));
    // Green, black and their mixes are never white, so counting the pixels that are not white
    // counts the box exactly.
    SetBkColor(canvas.dc(), RGB(0, 255, 0));
    SetTextColor(canvas.dc(), RGB(0, 0, 0));
    // SetBkMode returns the previous mode, so this also checks that a new DC starts as OPAQUE.
    EXPECT_EQ(SetBkMode(canvas.dc(), OPAQUE), OPAQUE);
    const SIZE size = Extent(canvas.dc(), u"Wq");
    ASSERT_TRUE(Out(canvas.dc(), 40, 40, u"Wq"));
    // Every pixel of the box changes (background, ink or a mix), none beyond it.
    EXPECT_EQ(canvas.width() * canvas.height() - canvas.count(kWhite), size.cx * size.cy);
    const RECT box = Changed(canvas);
    // Upright, the box grows right and down from (40, 40). At 900 width and height trade places,
    // and the box rises from y 40.
    if (escapement == 0) ExpectRect(box, RECT{40, 40, 40 + size.cx, 40 + size.cy});
    else ExpectRect(box, RECT{40, 40 - size.cx, 40 + size.cy, 40});
    EXPECT_GT(canvas.count(0x00FF00), 0);
  }
}

TEST(TextCalls, ShadesOnlyWhereTheSurfaceHasRoomForThem) {
  Canvas rgb(60, 24);
  rgb.clear(RGB(255, 255, 255));
  ScopedFont font(rgb.dc(), Font(-14));
  SetBkMode(rgb.dc(), TRANSPARENT);
  ASSERT_TRUE(Out(rgb.dc(), 2, 2, u"Sample"));
  std::set<uint32_t> colours;
  for (int y = 0; y < rgb.height(); ++y)
    for (int x = 0; x < rgb.width(); ++x) colours.insert(rgb.at(x, y));
  EXPECT_GT(colours.size(), 4u);  // white, black and greys between
  EXPECT_TRUE(colours.count(0));

  // An 8-bit grey-ramp DIB: every shade would have an index of its own, yet only the
  // two colours appear.
  std::vector<uint8_t> info(sizeof(BITMAPINFOHEADER) + 256 * 4, 0);
  auto* h = reinterpret_cast<BITMAPINFOHEADER*>(info.data());
  h->biSize = sizeof(BITMAPINFOHEADER);
  h->biWidth = 60;
  // A negative height makes the rows run from the top down.
  h->biHeight = -24;
  h->biPlanes = 1;
  h->biBitCount = 8;
  for (int i = 0; i < 256; ++i)
    std::memset(info.data() + sizeof(BITMAPINFOHEADER) + i * 4, i, 3);
  HDC dc = CreateCompatibleDC(0);
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(dc, reinterpret_cast<BITMAPINFO*>(info.data()), DIB_RGB_COLORS, &bits, 0, 0);
  ASSERT_NE(dib, 0u);
  HGDIOBJ old_bitmap = SelectObject(dc, dib);
  // Index 255 is white in this table. Rows of 60 bytes are already a multiple of 4, so there is no
  // padding and 60 * 24 is the whole bitmap.
  std::memset(bits, 255, 60 * 24);
  // The font stays selected in the first canvas as well, and is still owned by its ScopedFont.
  HGDIOBJ old_font = SelectObject(dc, font.font());
  SetBkMode(dc, TRANSPARENT);
  ASSERT_TRUE(Out(dc, 2, 2, u"Sample"));
  std::set<uint8_t> indexes(static_cast<uint8_t*>(bits), static_cast<uint8_t*>(bits) + 60 * 24);
  EXPECT_EQ(indexes, (std::set<uint8_t>{0, 255}));
  // Font and bitmap leave the DC before the bitmap and the DC are deleted, as a selected object
  // cannot be deleted.
  SelectObject(dc, old_font);
  SelectObject(dc, old_bitmap);
  DeleteObject(dib);
  DeleteDC(dc);
}

// A 32-bit surface is blended by its own path: the same shades as a 24-bit one gets,
// for texts upright and turned, and the unused byte is cleared only under ink.
TEST(TextCalls, ThirtyTwoBitSurfacesGetTheShadesOfTwentyFourBitOnes) {
  constexpr COLORREF kInk = RGB(10, 90, 250);
  // Every pixel a colour of its own, so that the blend meets many pairs of levels.
  auto back = [](int x, int y) { return RGB((x * 7 + y) & 0xFF, (y * 11 + x * 3) & 0xFF, ((x + y) * 5) & 0xFF); };
  for (LONG escapement : {0, 300, 900}) {
    SCOPED_TRACE(escapement);
    // The two canvases differ in depth alone, so any difference in colour comes from how they are
    // painted.
    Canvas wide(90, 70, 32), packed(90, 70, 24);
    for (int y = 0; y < 70; ++y)
      for (int x = 0; x < 90; ++x) {
        SetPixel(wide.dc(), x, y, back(x, y));
        SetPixel(packed.dc(), x, y, back(x, y));
      }
    // Marks the fourth byte of every pixel after the background is painted, so a mark found
    // missing later is due to the text.
    for (int i = 0; i < 90 * 70; ++i) wide.bits()[4 * i + 3] = 0xAB;
    ScopedFont a(wide.dc(), Font(-15, escapement)), b(packed.dc(), Font(-15, escapement));
    for (const Canvas* c : {&wide, &packed}) {
      SetBkMode(c->dc(), TRANSPARENT);
      SetTextColor(c->dc(), kInk);
      // Starts low on the canvas to leave room for the turned texts, which rise from here.
      ASSERT_TRUE(Out(c->dc(), 3, 50, u"Wavy gj 017 Жж"));
    }
    int differ = 0, shades = 0, unused_left = 0;
    for (int y = 0; y < 70; ++y)
      for (int x = 0; x < 90; ++x) {
        differ += GetPixel(wide.dc(), x, y) != GetPixel(packed.dc(), x, y);
        // A pixel counts as inked when its colour has moved off its own background.
        const bool inked = GetPixel(wide.dc(), x, y) != back(x, y);
        // Neither background nor full ink, so a blended edge.
        shades += inked && GetPixel(wide.dc(), x, y) != kInk;
        unused_left += inked && wide.bits()[4 * (y * 90 + x) + 3] != 0;
      }
    EXPECT_EQ(differ, 0);
    // Without blended pixels the comparison of the two canvases would prove nothing.
    EXPECT_GT(shades, 20);
    EXPECT_EQ(unused_left, 0);
    EXPECT_EQ(wide.bits()[3], 0xAB);  // far from the text
  }
}

TEST(TextCalls, ClippedByTheDCAndByTheOptionRectangle) {
  Canvas canvas(100, 30);
  ScopedFont font(canvas.dc(), Font(-16));
  SetBkColor(canvas.dc(), RGB(0, 0, 255));
  for (bool option : {false, true}) {
    SCOPED_TRACE(option);
    canvas.clear(RGB(255, 255, 255));
    // Lies inside the text's cell box, which starts at (2, 2), so every side of the window has to
    // cut something.
    const RECT within{10, 4, 30, 12};
    if (option) {
      ASSERT_TRUE(Out(canvas.dc(), 2, 2, u"Clipped text", ETO_CLIPPED, &within));
    } else {
      IntersectClipRect(canvas.dc(), within.left, within.top, within.right, within.bottom);
      ASSERT_TRUE(Out(canvas.dc(), 2, 2, u"Clipped text"));
      // Takes the clip off again, so that the later drawings are limited by the option alone or
      // not at all.
      SelectClipRgn(canvas.dc(), 0);
    }
    ExpectRect(Changed(canvas), within);  // OPAQUE: the box fills the whole window
  }
  // The option leaves the DC's clip as it was.
  canvas.clear(RGB(255, 255, 255));
  ASSERT_TRUE(Out(canvas.dc(), 2, 2, u"Clipped text"));
  // Unclipped, the opaque box begins at x 2, left of the former window.
  EXPECT_LT(Changed(canvas).left, 10);
}

// A run drawn again is painted from what its face kept of the first drawing: every
// variant that draws other ink (advances given, lines, another escapement) must come
// out as it does when drawn alone, however the variants alternate.
TEST(TextCalls, RunsDrawnAgainLookAsWhenFirstDrawn) {
  struct Variant {
    const char* name;
    LONG escapement;
    bool underline;
    bool strike_out;
    // Empty means that no advances are passed and the font's own are used.
    std::vector<INT> dx;
  };
  const std::vector<Variant> variants = {
      {"plain", 0, false, false, {}},         {"underlined", 0, true, false, {}},
      {"struck out", 0, false, true, {}},     {"both lines", 0, true, true, {}},
      {"spread", 0, false, false, {14, 14}},  {"spread wider", 0, false, false, {20, 20}},
      {"turned", 900, false, false, {}},      {"turned spread", 900, false, false, {14, 14}},
  };
  // Builds a new canvas and font every time, so nothing but state kept below the calls can link
  // two drawings.
  auto draw = [](const Variant& v) {
    Canvas canvas(64, 64);
    PatBlt(canvas.dc(), 0, 0, 64, 64, WHITENESS);
    LOGFONTW lf = Font(-16, v.escapement);
    lf.lfUnderline = v.underline;
    lf.lfStrikeOut = v.strike_out;
    ScopedFont font(canvas.dc(), lf);
    SetBkMode(canvas.dc(), TRANSPARENT);
    // Turned text rises from its starting point, so it begins near the bottom.
    const int y = v.escapement ? 50 : 10;
    EXPECT_TRUE(ExtTextOutW(canvas.dc(), 10, y, 0, nullptr, u"4W", 2, v.dx.empty() ? nullptr : v.dx.data()));
    std::vector<uint32_t> pixels;
    for (int py = 0; py < 64; ++py)
      for (int px = 0; px < 64; ++px) pixels.push_back(canvas.at(px, py));
    return pixels;
  };
  std::vector<std::vector<uint32_t>> first;
  for (const Variant& v : variants) first.push_back(draw(v));
  // All pictures must differ in pairs, or the rounds below could not notice one variant painted
  // with another's ink.
  for (size_t i = 0; i < variants.size(); ++i)
    for (size_t j = 0; j < i; ++j) EXPECT_NE(first[i], first[j]) << variants[i].name << " / " << variants[j].name;
  for (int round = 0; round < 2; ++round)
    for (size_t k = 0; k < variants.size(); ++k) {
      // Forwards in the first round and backwards in the second, so variants are drawn after
      // different neighbours.
      const size_t i = round == 0 ? k : variants.size() - 1 - k;
      EXPECT_EQ(draw(variants[i]), first[i]) << variants[i].name;
    }
}

// The test font follows its setting at once, switched on, off and on again while fonts
// are selected and their texts have been drawn and measured.
TEST(TextCalls, TheTestFontFollowsItsSetting) {
  Canvas canvas(160, 40);
  ScopedFont font(canvas.dc(), Font(-16));
  // Wipes and redraws with the font that has been selected all along; a failed drawing shows as an
  // empty box.
  auto ink = [&] {
    PatBlt(canvas.dc(), 0, 0, 160, 40, WHITENESS);
    Out(canvas.dc(), 4, 4, u"Wi");
    return Changed(canvas);
  };
  const SIZE dejavu = Extent(canvas.dc(), u"Wi");
  const RECT dejavu_ink = ink();
  // Were the two fonts equally wide here, the switches below could not be seen.
  ASSERT_NE(dejavu.cx, 16);
  platform::SetSetting("TestFont", "1");
  EXPECT_EQ(Extent(canvas.dc(), u"Wi").cx, 16);  // two cells of em / 2
  ExpectRect(ink(), RECT{4, 4, 20, 4 + 16});
  // "off" counts as switched off just as the empty value does, and "yes" further down counts as
  // on.
  platform::SetSetting("TestFont", "off");
  EXPECT_EQ(Extent(canvas.dc(), u"Wi").cx, dejavu.cx);
  ExpectRect(ink(), dejavu_ink);
  platform::SetSetting("TestFont", "yes");
  EXPECT_EQ(Extent(canvas.dc(), u"Wi").cx, 16);
  platform::SetSetting("TestFont", "");
  EXPECT_EQ(Extent(canvas.dc(), u"Wi").cx, dejavu.cx);
  ExpectRect(ink(), dejavu_ink);
}

// The environment variable set before a thread's first text (as before the program's
// start) is honoured there; texts do not read the environment again each time.
TEST(TextCalls, TheTestFontTakesItsEnvironmentVariableAtTheFirstText) {
  setenv("GNX_TESTFONT", "1", 1);
  LONG before = 0, after = 0;
  // Earlier tests may already have drawn text on the main thread, while on a new thread the first
  // text is sure to be the one below.
  std::thread([&] {
    Canvas canvas(160, 40);
    ScopedFont font(canvas.dc(), Font(-16));
    before = Extent(canvas.dc(), u"Wi").cx;
    unsetenv("GNX_TESTFONT");
    // Still measured as the test font although the variable is gone by now.
    after = Extent(canvas.dc(), u"Wi").cx;
  }).join();
  unsetenv("GNX_TESTFONT");
  // The thread has been joined, so both values are complete. 16 is two cells of 8.
  EXPECT_EQ(before, 16);
  EXPECT_EQ(after, 16);
}

}  // namespace

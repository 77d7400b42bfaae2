#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gdi_fixture.h"

namespace {

using gditest::Canvas;

// Bit columns that hold every (pattern, source, destination) combination.
constexpr uint32_t kP = 0xF0F0F0, kS = 0xCCCCCC, kD = 0xAAAAAA;
// Four pixels of a 2 x 2 fixture: the combinations, shifted per pixel so that each
// pixel sees them in other bytes.
constexpr uint32_t kSrc[4] = {kS, kS ^ 0xFFFFFF, 0x333333 & kS, kS | 0x0F0F0F};
constexpr uint32_t kDst[4] = {kD, kD ^ 0xFFFFFF, 0x00FF00 ^ kD, 0xFFFFFF & ~kD};

COLORREF AsColor(uint32_t v) { return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF); }

void Paint(Canvas& c, const uint32_t (&px)[4]) {
  for (int i = 0; i < 4; ++i) SetPixel(c.dc(), i % 2, i / 2, AsColor(px[i]));
}

TEST(GdiBlit, SevenRasterOperationsOnEveryBitPattern) {
  struct Case {
    DWORD rop;
    uint32_t (*expect)(uint32_t p, uint32_t s, uint32_t d);
  };
  const Case cases[] = {
      {SRCCOPY, [](uint32_t, uint32_t s, uint32_t) { return s; }},
      {PATINVERT, [](uint32_t p, uint32_t, uint32_t d) { return p ^ d; }},
      {DSTINVERT, [](uint32_t, uint32_t, uint32_t d) { return ~d; }},
      {BLACKNESS, [](uint32_t, uint32_t, uint32_t) { return 0u; }},
      {WHITENESS, [](uint32_t, uint32_t, uint32_t) { return 0xFFFFFFu; }},
      {SRCAND, [](uint32_t, uint32_t s, uint32_t d) { return s & d; }},
      {SRCINVERT, [](uint32_t, uint32_t s, uint32_t d) { return s ^ d; }},
  };
  Canvas source(2, 2);
  Paint(source, kSrc);
  HBRUSH pattern = CreateSolidBrush(AsColor(kP));
  for (const Case& c : cases) {
    Canvas target(2, 2);
    Paint(target, kDst);
    HGDIOBJ old = SelectObject(target.dc(), pattern);
    ASSERT_TRUE(BitBlt(target.dc(), 0, 0, 2, 2, source.dc(), 0, 0, c.rop));
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(target.at(i % 2, i / 2), c.expect(kP, kSrc[i], kDst[i]) & 0xFFFFFF)
          << std::hex << "rop " << c.rop << " pixel " << i;
    SelectObject(target.dc(), old);
  }
  DeleteObject(pattern);
}

TEST(GdiBlit, MixModesOnShapeFills) {
  struct Case {
    int mode;
    uint32_t (*expect)(uint32_t p, uint32_t d);
  };
  const Case cases[] = {
      {R2_COPYPEN, [](uint32_t p, uint32_t) { return p; }},
      {R2_XORPEN, [](uint32_t p, uint32_t d) { return p ^ d; }},
      {R2_NOP, [](uint32_t, uint32_t d) { return d; }},
  };
  HBRUSH brush = CreateSolidBrush(AsColor(kP));
  for (const Case& c : cases) {
    Canvas target(2, 2);
    Paint(target, kDst);
    SelectObject(target.dc(), brush);
    SelectObject(target.dc(), GetStockObject(NULL_PEN));
    SetROP2(target.dc(), c.mode);
    Rectangle(target.dc(), 0, 0, 3, 3);  // without a pen: the 2 x 2 inside
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(target.at(i % 2, i / 2), c.expect(kP, kDst[i])) << "mode " << c.mode << " pixel " << i;
    SelectObject(target.dc(), GetStockObject(WHITE_BRUSH));
  }
  DeleteObject(brush);
}

TEST(GdiBlit, InvertingTwiceRestores) {
  Canvas target(6, 6), source(6, 6);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 6; ++x) {
      SetPixel(target.dc(), x, y, RGB(x * 40, y * 40, 77));
      SetPixel(source.dc(), x, y, RGB(200 - x * 30, 13 * y, 250));
    }
  const std::vector<uint8_t> before(target.bits(), target.bits() + 6 * 6 * 4);
  HBRUSH brush = CreateSolidBrush(RGB(0x2E, 0x2E, 0x2E));
  SelectObject(target.dc(), brush);
  for (DWORD rop : {PATINVERT, SRCINVERT, DSTINVERT}) {
    BitBlt(target.dc(), 1, 1, 4, 4, source.dc(), 0, 0, rop);
    EXPECT_NE(std::vector<uint8_t>(target.bits(), target.bits() + before.size()), before);
    BitBlt(target.dc(), 1, 1, 4, 4, source.dc(), 0, 0, rop);
    EXPECT_EQ(std::vector<uint8_t>(target.bits(), target.bits() + before.size()), before);
  }
  SelectObject(target.dc(), GetStockObject(WHITE_BRUSH));
  DeleteObject(brush);
}

TEST(GdiBlit, HalftonePatternInvertAndBrushOrigin) {
  WORD rows[8];
  for (int i = 0; i < 8; ++i) rows[i] = static_cast<WORD>(0x5555 << (i % 2));
  HBITMAP bitmap = CreateBitmap(8, 8, 1, 1, rows);
  HBRUSH halftone = CreatePatternBrush(bitmap);
  EXPECT_TRUE(DeleteObject(bitmap));  // the brush keeps its own copy
  Canvas canvas(8, 4);
  canvas.clear(0xFFFFFF);
  SelectObject(canvas.dc(), halftone);
  // Row 0 is 0x55 (0 1 0 1 ...): 0 bits take the text colour (black: XOR keeps white),
  // 1 bits the background colour (white: XOR makes black).
  PatBlt(canvas.dc(), 0, 0, 8, 4, PATINVERT);
  EXPECT_EQ(canvas.picture(), (std::vector<std::string>{".#.#.#.#", "#.#.#.#.", ".#.#.#.#", "#.#.#.#."}));
  PatBlt(canvas.dc(), 0, 0, 8, 4, PATINVERT);
  EXPECT_EQ(canvas.count(0xFFFFFF), 32);
  SetBrushOrgEx(canvas.dc(), 1, 0, nullptr);
  PatBlt(canvas.dc(), 0, 0, 8, 1, PATINVERT);
  EXPECT_EQ(canvas.picture()[0], "#.#.#.#.");
  SelectObject(canvas.dc(), GetStockObject(WHITE_BRUSH));
  DeleteObject(halftone);
}

TEST(GdiBlit, MonochromeToColourAndBack) {
  // 8 x 2, rows from words (2-byte rows): 0xF0 then 0x0F.
  const BYTE rows[4] = {0xF0, 0, 0x0F, 0};
  HBITMAP mono = CreateBitmap(8, 2, 1, 1, rows);
  HDC mdc = CreateCompatibleDC(0);
  HGDIOBJ old = SelectObject(mdc, mono);
  Canvas canvas(8, 2);
  SetTextColor(canvas.dc(), RGB(255, 0, 0));
  SetBkColor(canvas.dc(), RGB(0, 0, 255));
  BitBlt(canvas.dc(), 0, 0, 8, 2, mdc, 0, 0, SRCCOPY);
  EXPECT_EQ(canvas.at(0, 0), 0x0000FFu);  // 1 bit: background colour (blue)
  EXPECT_EQ(canvas.at(7, 0), 0xFF0000u);  // 0 bit: text colour (red)
  EXPECT_EQ(canvas.at(0, 1), 0xFF0000u);
  // Back into the monochrome bitmap: the background colour becomes 1, the rest 0.
  SetBkColor(mdc, RGB(255, 0, 0));
  BitBlt(mdc, 0, 0, 8, 2, canvas.dc(), 0, 0, SRCCOPY);
  EXPECT_EQ(GetPixel(mdc, 7, 0), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(mdc, 0, 0), RGB(0, 0, 0));
  SelectObject(mdc, old);
  DeleteDC(mdc);
  DeleteObject(mono);
}

TEST(GdiBlit, CreateBitmapReadsTwoByteRows) {
  // Eight words 0xFFFFFF00: the bytes 00 FF FF FF, so rows alternate 0x00 and 0xFF.
  const DWORD words[8] = {0xFFFFFF00, 0xFFFFFF00, 0xFFFFFF00, 0xFFFFFF00,
                          0xFFFFFF00, 0xFFFFFF00, 0xFFFFFF00, 0xFFFFFF00};
  HBITMAP pattern = CreateBitmap(8, 8, 1, 1, words);
  HDC dc = CreateCompatibleDC(0);
  HGDIOBJ old = SelectObject(dc, pattern);
  for (int y = 0; y < 8; ++y)
    EXPECT_EQ(GetPixel(dc, 3, y), y % 2 ? RGB(255, 255, 255) : RGB(0, 0, 0)) << y;
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(pattern);
}

TEST(GdiBlit, StretchSamplesNearestAndMirrors) {
  Canvas source(3, 1), target(7, 2);
  const COLORREF colours[3] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255)};
  for (int x = 0; x < 3; ++x) SetPixel(source.dc(), x, 0, colours[x]);
  StretchBlt(target.dc(), 0, 0, 7, 1, source.dc(), 0, 0, 3, 1, SRCCOPY);
  StretchBlt(target.dc(), 7, 1, -7, 1, source.dc(), 0, 0, 3, 1, SRCCOPY);
  for (int i = 0; i < 7; ++i) {
    const int k = (2 * i + 1) * 3 / 14;
    EXPECT_EQ(target.at(i, 0), source.at(k, 0)) << i;
    EXPECT_EQ(target.at(6 - i, 1), source.at(k, 0)) << i;
  }
}

// A copy far taller and higher than the surface (the height a damaged picture claims)
// touches only the rows the surface has, and ends at once.
TEST(GdiBlit, ACopyFarTallerThanTheSurfaceWritesOnlyItsRows) {
  Canvas source(2, 2), target(4, 4);
  SetPixel(source.dc(), 0, 0, RGB(255, 0, 0));
  SetPixel(source.dc(), 1, 1, RGB(0, 0, 255));
  StretchBlt(target.dc(), 1, -(1 << 26), 2, 1 << 27, source.dc(), 0, 0, 2, 2, SRCCOPY);
  EXPECT_EQ(target.at(1, 0), source.at(0, 1));  // the source's lower half covers the surface
  EXPECT_EQ(target.at(2, 3), source.at(1, 1));
  EXPECT_EQ(target.at(0, 0), target.at(3, 3));  // outside the copy: untouched
}

TEST(GdiBlit, TransparentImageLeavesOutTheKeyFromDcOrBitmap) {
  Canvas source(2, 2), target(4, 4);
  source.clear(RGB(255, 0, 255));
  SetPixel(source.dc(), 1, 1, RGB(0, 0, 0));
  target.clear(RGB(9, 9, 9));
  TransparentImage(target.dc(), 0, 0, 4, 4, source.dc(), 0, 0, 2, 2, RGB(255, 0, 255));
  EXPECT_EQ(target.picture(0x090909), (std::vector<std::string>{"....", "....", "..##", "..##"}));
  Canvas second(4, 4);
  second.clear(RGB(9, 9, 9));
  // A bitmap source must not be selected anywhere for this form; take a fresh copy.
  HBITMAP bitmap = CreateCompatibleBitmap(0, 2, 2);
  HDC mdc = CreateCompatibleDC(0);
  HGDIOBJ old = SelectObject(mdc, bitmap);
  BitBlt(mdc, 0, 0, 2, 2, source.dc(), 0, 0, SRCCOPY);
  SelectObject(mdc, old);
  DeleteDC(mdc);
  TransparentImage(second.dc(), 0, 0, 4, 4, bitmap, 0, 0, 2, 2, RGB(255, 0, 255));
  EXPECT_EQ(second.picture(0x090909), target.picture(0x090909));
  DeleteObject(bitmap);
}

TEST(GdiBlit, PlgBltTurnsTheSourceOntoTheParallelogram) {
  Canvas source(4, 2), target(6, 6);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) SetPixel(source.dc(), x, y, RGB(x * 60 + 10, y * 100 + 10, 5));
  // Axis-aligned at the same size, it is a plain copy.
  const POINT same[3] = {{1, 1}, {5, 1}, {1, 3}};
  target.clear(0);
  ASSERT_TRUE(PlgBlt(target.dc(), same, source.dc(), 0, 0, 4, 2, 0, 0, 0));
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(target.at(1 + x, 1 + y), source.at(x, y));
  // A quarter turn clockwise: the upper-left corner at (5, 1), upper-right down to
  // (5, 5), lower-left at (3, 1). Source (x, y) lands on (4 - y, 1 + x).
  const POINT turned[3] = {{5, 1}, {5, 5}, {3, 1}};
  target.clear(0);
  ASSERT_TRUE(PlgBlt(target.dc(), turned, source.dc(), 0, 0, 4, 2, 0, 0, 0));
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(target.at(4 - y, 1 + x), source.at(x, y)) << x << "," << y;
  EXPECT_EQ(target.count(0), 36 - 8);
  // A mask lets through only its 1 bits: here the left half of each row.
  const BYTE mask_rows[4] = {0xC0, 0, 0xC0, 0};
  HBITMAP mask = CreateBitmap(4, 2, 1, 1, mask_rows);
  target.clear(0);
  ASSERT_TRUE(PlgBlt(target.dc(), same, source.dc(), 0, 0, 4, 2, mask, 0, 0));
  EXPECT_EQ(target.count(0), 36 - 4);
  EXPECT_EQ(target.at(2, 1), source.at(1, 0));
  EXPECT_EQ(target.at(3, 1), 0u);
  DeleteObject(mask);
  const POINT flat[3] = {{0, 0}, {4, 0}, {8, 0}};
  EXPECT_FALSE(PlgBlt(target.dc(), flat, source.dc(), 0, 0, 4, 2, 0, 0, 0));
}

TEST(GdiBlit, ScrollDcMovesInsideTheRectangleAndReportsTheUncovered) {
  Canvas canvas(6, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) SetPixel(canvas.dc(), x, y, RGB(x, y, 1));
  const RECT area{1, 0, 5, 4};
  HRGN update = CreateRectRgn(0, 0, 0, 0);
  RECT box;
  ASSERT_TRUE(ScrollDC(canvas.dc(), 2, 1, &area, &area, update, &box));
  // (x, y) of the area came from (x - 2, y - 1); outside the area nothing moved.
  EXPECT_EQ(GetPixel(canvas.dc(), 3, 1), RGB(1, 0, 1));
  EXPECT_EQ(GetPixel(canvas.dc(), 4, 3), RGB(2, 2, 1));
  EXPECT_EQ(GetPixel(canvas.dc(), 5, 3), RGB(5, 3, 1));
  EXPECT_EQ(GetPixel(canvas.dc(), 0, 2), RGB(0, 2, 1));
  EXPECT_EQ(box.left, 1);
  EXPECT_EQ(box.top, 0);
  EXPECT_EQ(box.right, 5);
  EXPECT_EQ(box.bottom, 4);
  EXPECT_TRUE(PtInRegion(update, 2, 3));   // the strip on the left
  EXPECT_TRUE(PtInRegion(update, 4, 0));   // the row on top
  EXPECT_FALSE(PtInRegion(update, 3, 1));  // filled by the move
  DeleteObject(update);
}

// The pixel copy ScrollDC made before it moved whole rows, as the reference: each pixel of
// the area the DC reaches takes the value of the pixel (dx, dy) back when that one lies
// there too, read from the picture before the scroll; values keep only their value bits
// (the unused byte of 32 bits and the top bit of 16 come out 0).
class PixelRows {
 public:
  PixelRows(int width, int height, int bpp)
      : width_(width), bpp_(bpp), stride_(((width * bpp + 31) / 32) * 4), bytes_(stride_ * height) {}
  size_t size() const { return bytes_; }
  uint32_t value(const uint8_t* bits, int x, int y) const {
    const uint8_t* r = bits + static_cast<size_t>(y) * stride_;
    switch (bpp_) {
      case 1: return (r[x >> 3] >> (7 - (x & 7))) & 1;
      case 4: return (x & 1) ? (r[x >> 1] & 0x0F) : (r[x >> 1] >> 4);
      case 8: return r[x];
      case 16: return (r[2 * x] | (r[2 * x + 1] << 8)) & 0x7FFFu;
      case 24: return r[3 * x] | (r[3 * x + 1] << 8) | (r[3 * x + 2] << 16);
      default: return r[4 * x] | (r[4 * x + 1] << 8) | (r[4 * x + 2] << 16);
    }
  }
  void set(uint8_t* bits, int x, int y, uint32_t v) const {
    uint8_t* r = bits + static_cast<size_t>(y) * stride_;
    switch (bpp_) {
      case 1: r[x >> 3] = static_cast<uint8_t>((r[x >> 3] & ~(0x80 >> (x & 7))) | ((v & 1) << (7 - (x & 7)))); break;
      case 4: r[x >> 1] = static_cast<uint8_t>((x & 1) ? (r[x >> 1] & 0xF0) | v : (r[x >> 1] & 0x0F) | (v << 4)); break;
      case 8: r[x] = static_cast<uint8_t>(v); break;
      case 16: r[2 * x] = static_cast<uint8_t>(v), r[2 * x + 1] = static_cast<uint8_t>(v >> 8); break;
      case 24: std::memcpy(r + 3 * x, &v, 3); break;
      default: std::memcpy(r + 4 * x, &v, 4); break;
    }
  }

 private:
  int width_, bpp_;
  size_t stride_, bytes_;
};

TEST(GdiBlit, ScrollDcMovesRowsAsThePixelCopyDidInEveryDirection) {
  constexpr int kWidth = 19, kHeight = 9;
  struct Move {
    int dx, dy;
  };
  const Move moves[] = {{3, 0}, {-3, 0}, {5, 0}, {-5, 0}, {0, 2}, {0, -2}, {4, 1}, {-2, -3}, {1, 3}, {-5, 2}};
  const RECT scroll{1, 1, 18, 8};
  const RECT clip{0, 0, 16, 9};
  for (int bpp : {32, 24, 16, 8, 4, 1}) {
    for (bool clipped : {false, true}) {
      for (const Move& move : moves) {
        SCOPED_TRACE(::testing::Message() << bpp << " bits, clipped " << clipped << ", by " << move.dx << ","
                                          << move.dy);
        Canvas canvas(kWidth, kHeight, bpp);
        const PixelRows rows(kWidth, kHeight, bpp);
        // Every byte differs, unused bits included.
        for (size_t i = 0; i < rows.size(); ++i) canvas.bits()[i] = static_cast<uint8_t>(i * 37 + 11);
        // A clip region of two pieces, so that rows hold two spans and a gap.
        HRGN reach = CreateRectRgn(0, 0, kWidth, kHeight);
        if (clipped) {
          HRGN right = CreateRectRgn(11, 2, kWidth, 7);
          SetRectRgn(reach, 0, 0, 8, kHeight);
          CombineRgn(reach, reach, right, RGN_OR);
          DeleteObject(right);
          SelectClipRgn(canvas.dc(), reach);
        }
        std::vector<uint8_t> before(canvas.bits(), canvas.bits() + rows.size());
        std::vector<uint8_t> expected = before;
        auto inArea = [&](int x, int y) {
          const POINT p{x, y};
          return PtInRect(&scroll, p) && PtInRect(&clip, p) && PtInRegion(reach, x, y);
        };
        for (int y = 0; y < kHeight; ++y)
          for (int x = 0; x < kWidth; ++x)
            if (inArea(x, y) && inArea(x - move.dx, y - move.dy))
              rows.set(expected.data(), x, y, rows.value(before.data(), x - move.dx, y - move.dy));
        ASSERT_TRUE(ScrollDC(canvas.dc(), move.dx, move.dy, &scroll, &clip, 0, nullptr));
        EXPECT_EQ(std::vector<uint8_t>(canvas.bits(), canvas.bits() + rows.size()), expected);
        DeleteObject(reach);
      }
    }
  }
}

}  // namespace

namespace {

TEST(GdiBlit, DibPatternBrushTilesFromTheBrushOrigin) {
  // A packed 2 x 2 DIB at 32 bits, bottom-up: bottom row red, blue; top row green, white.
  std::vector<uint8_t> dib(40 + 16, 0);
  const uint32_t header[3] = {40, 2, 2};
  std::memcpy(dib.data(), header, sizeof header);
  dib[12] = 1;
  dib[14] = 32;
  const uint8_t pixels[16] = {0, 0, 255, 0, 255, 0, 0, 0, 0, 255, 0, 0, 255, 255, 255, 0};
  std::memcpy(dib.data() + 40, pixels, 16);
  HBRUSH brush = CreateDIBPatternBrushPt(dib.data(), DIB_RGB_COLORS);
  ASSERT_NE(brush, 0u);
  Canvas canvas(4, 2);
  RECT all{0, 0, 4, 2};
  FillRect(canvas.dc(), &all, brush);
  EXPECT_EQ(canvas.at(0, 0), 0x00FF00u);
  EXPECT_EQ(canvas.at(3, 0), 0xFFFFFFu);
  EXPECT_EQ(canvas.at(2, 1), 0xFF0000u);
  EXPECT_EQ(canvas.at(1, 1), 0x0000FFu);
  SetBrushOrgEx(canvas.dc(), 1, 1, nullptr);
  FillRect(canvas.dc(), &all, brush);
  EXPECT_EQ(canvas.at(1, 1), 0x00FF00u);
  EXPECT_EQ(canvas.at(0, 0), 0x0000FFu);
  LOGBRUSH lb;
  ASSERT_EQ(GetObjectW(brush, sizeof lb, &lb), static_cast<int>(sizeof lb));
  EXPECT_EQ(lb.lbStyle, BS_DIBPATTERNPT);
  DeleteObject(brush);
  dib[14] = 3;  // a bad header gives no brush
  EXPECT_EQ(CreateDIBPatternBrushPt(dib.data(), DIB_RGB_COLORS), 0u);
}

// One-to-one copies out of 24- and 32-bit surfaces into a 32-bit one, at every width
// from one pixel up and cut by the target's edge: each pixel's colour arrives whole and
// the unused byte is 0 (even where the 32-bit source has one set).
TEST(GdiBlit, OneToOneCopiesOfTwentyFourAndThirtyTwoBitsMoveEveryPixelWhole) {
  for (int bpp : {24, 32})
    for (int width = 1; width <= 6; ++width) {
      Canvas source(6, 2, bpp), target(8, 3);
      const int stride = ((6 * bpp / 8) + 3) & ~3;
      for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 6; ++x) {
          uint8_t* p = source.bits() + y * stride + x * (bpp / 8);
          p[0] = static_cast<uint8_t>(10 + x);       // blue
          p[1] = static_cast<uint8_t>(100 + y);      // green
          p[2] = static_cast<uint8_t>(200 + x + y);  // red
          if (bpp == 32) p[3] = 0x5A;
        }
      for (int i = 0; i < 8 * 3; ++i) std::memset(target.bits() + i * 4, 0x77, 4);
      // From column 0 to column 3 of the target: wider copies run past its edge.
      ASSERT_TRUE(BitBlt(target.dc(), 3, 1, width, 2, source.dc(), 0, 0, SRCCOPY));
      for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 8; ++x) {
          const uint8_t* t = target.bits() + (y * 8 + x) * 4;
          const bool copied = y >= 1 && x >= 3 && x < 3 + width;
          const int sx = x - 3, sy = y - 1;
          const uint8_t want[4] = {copied ? static_cast<uint8_t>(10 + sx) : uint8_t{0x77},
                                   copied ? static_cast<uint8_t>(100 + sy) : uint8_t{0x77},
                                   copied ? static_cast<uint8_t>(200 + sx + sy) : uint8_t{0x77},
                                   copied ? uint8_t{0} : uint8_t{0x77}};
          EXPECT_EQ(std::memcmp(t, want, 4), 0) << bpp << " bits, width " << width << " at " << x << "," << y;
        }
    }
}

// A one-to-one copy through an operation of source and destination (a selection's
// blink inverts the map so) leaves what the sampled copy of the same pixels leaves: the
// source drawn at twice its size and sampled back, so that each of its pixels stands for
// itself. Every such operation, sources of 1, 16, 24 and 32 bits, a clipped target and
// copies running past both edges. Clearing to black or white touches what the DC
// reaches, however tall the rectangle.
TEST(GdiBlit, OneToOneCopiesThroughEveryMixLeaveWhatTheSampledCopyLeaves) {
  const uint16_t mono_rows[4] = {0x00A0, 0x0050, 0x00F0, 0x0010};
  HBITMAP mono = CreateBitmap(5, 4, 1, 1, mono_rows);
  HBITMAP mono_doubled = CreateBitmap(10, 8, 1, 1, nullptr);
  HDC mono_dc = CreateCompatibleDC(0), doubled_dc = CreateCompatibleDC(0);
  HGDIOBJ mono_before = SelectObject(mono_dc, mono), doubled_before = SelectObject(doubled_dc, mono_doubled);
  ASSERT_TRUE(StretchBlt(doubled_dc, 0, 0, 10, 8, mono_dc, 0, 0, 5, 4, SRCCOPY));
  HBRUSH pattern = CreateSolidBrush(RGB(0x12, 0x34, 0x56));
  for (int bpp : {1, 16, 24, 32}) {
    Canvas deep(5, 4, bpp == 1 ? 32 : bpp), doubled(10, 8, bpp == 1 ? 32 : bpp);
    const int depth = bpp == 1 ? 32 : bpp, stride = ((5 * depth / 8) + 3) & ~3;
    for (int i = 0; i < 4 * stride; ++i) deep.bits()[i] = static_cast<uint8_t>(i * 37 + 11);
    ASSERT_TRUE(StretchBlt(doubled.dc(), 0, 0, 10, 8, deep.dc(), 0, 0, 5, 4, SRCCOPY));
    const HDC one = bpp == 1 ? mono_dc : deep.dc(), two = bpp == 1 ? doubled_dc : doubled.dc();
    for (uint32_t table = 0; table < 256; ++table) {
      const DWORD rop = table << 16;
      const bool source = ((table >> 2) & 0x33) != (table & 0x33), brush = ((table >> 4) & 0x0F) != (table & 0x0F);
      if (!source || brush) continue;
      Canvas fast(6, 5), sampled(6, 5);
      for (Canvas* c : {&fast, &sampled}) {
        for (int i = 0; i < 6 * 5 * 4; ++i) c->bits()[i] = static_cast<uint8_t>(i * 13 + 5);
        SetTextColor(c->dc(), RGB(0x10, 0x20, 0x30));
        SetBkColor(c->dc(), RGB(0xF0, 0xE0, 0xD0));
        SelectObject(c->dc(), pattern);
        IntersectClipRect(c->dc(), 0, 1, 5, 5);
      }
      ASSERT_TRUE(BitBlt(fast.dc(), -1, 0, 6, 5, one, 1, 1, rop));
      ASSERT_TRUE(BitBlt(fast.dc(), 3, 3, 3, 2, one, 0, 0, rop));
      ASSERT_TRUE(StretchBlt(sampled.dc(), -1, 0, 6, 5, two, 2, 2, 12, 10, rop));
      ASSERT_TRUE(StretchBlt(sampled.dc(), 3, 3, 3, 2, two, 0, 0, 6, 4, rop));
      for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x)
          ASSERT_EQ(fast.at(x, y), sampled.at(x, y))
              << bpp << " bits, rop " << std::hex << rop << std::dec << " at " << x << "," << y;
      SelectObject(fast.dc(), GetStockObject(WHITE_BRUSH));
      SelectObject(sampled.dc(), GetStockObject(WHITE_BRUSH));
    }
  }
  for (DWORD rop : {BLACKNESS, WHITENESS}) {
    Canvas cleared(4, 4);
    cleared.clear(RGB(1, 2, 3));
    IntersectClipRect(cleared.dc(), 1, 0, 3, 4);
    ASSERT_TRUE(PatBlt(cleared.dc(), 0, -(1 << 26), 4, 1 << 27, rop));
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x)
        EXPECT_EQ(cleared.at(x, y), x >= 1 && x < 3 ? (rop == BLACKNESS ? 0u : 0xFFFFFFu) : 0x010203u) << x << "," << y;
  }
  SelectObject(mono_dc, mono_before);
  SelectObject(doubled_dc, doubled_before);
  DeleteDC(mono_dc);
  DeleteDC(doubled_dc);
  DeleteObject(mono);
  DeleteObject(mono_doubled);
  DeleteObject(pattern);
}

// A copy straight from a bitmap leaves the pixels that a copy through a memory DC
// holding the bitmap leaves, for every kind of source and several raster operations,
// with the target clipped, the source offset and the copy running past both edges.
// The bitmap is selected nowhere: one held by another DC is copied all the same, and
// a free one stays free.
TEST(GdiBlit, CopiesStraightFromABitmapMatchCopiesThroughADc) {
  Canvas deep(5, 4, 24), full(5, 4, 32);
  for (Canvas* c : {&deep, &full}) {
    const int bytes = 4 * (c == &deep ? 16 : 20);  // 24-bit rows are padded to 16 bytes
    for (int i = 0; i < bytes; ++i) c->bits()[i] = static_cast<uint8_t>(i * 37 + 11);
  }
  const uint16_t mono_rows[4] = {0x00A0, 0x0050, 0x00F0, 0x0010};
  HBITMAP mono = CreateBitmap(5, 4, 1, 1, mono_rows);
  ASSERT_NE(mono, 0u);
  // The canvases' bitmaps are held by their DCs, the monochrome one by none.
  const HBITMAP sources[] = {deep.bitmap(), full.bitmap(), mono};
  HBRUSH pattern = CreateSolidBrush(RGB(0x12, 0x34, 0x56));
  for (HBITMAP source : sources)
    for (DWORD rop : {SRCCOPY, SRCINVERT, SRCAND, NOTSRCCOPY, MERGECOPY}) {
      Canvas straight(6, 5), through(6, 5);
      for (Canvas* c : {&straight, &through}) {
        for (int i = 0; i < 6 * 5 * 4; ++i) c->bits()[i] = static_cast<uint8_t>(i * 13 + 5);
        SetTextColor(c->dc(), RGB(0x10, 0x20, 0x30));
        SetBkColor(c->dc(), RGB(0xF0, 0xE0, 0xD0));
        SelectObject(c->dc(), pattern);
        IntersectClipRect(c->dc(), 0, 1, 5, 5);
      }
      ASSERT_TRUE(platform::BitBltFromBitmap(straight.dc(), -1, 0, 6, 5, source, 1, 1, rop));
      ASSERT_TRUE(platform::BitBltFromBitmap(straight.dc(), 3, 3, 3, 2, source, 0, 0, rop));
      // The straight copies left the free bitmap free: a DC takes it at once.
      HDC holder = source == mono ? CreateCompatibleDC(0) : (source == deep.bitmap() ? deep.dc() : full.dc());
      HGDIOBJ before = source == mono ? SelectObject(holder, mono) : 0;
      if (source == mono) { ASSERT_NE(before, 0u); }
      ASSERT_TRUE(BitBlt(through.dc(), -1, 0, 6, 5, holder, 1, 1, rop));
      ASSERT_TRUE(BitBlt(through.dc(), 3, 3, 3, 2, holder, 0, 0, rop));
      if (source == mono) {
        SelectObject(holder, before);
        DeleteDC(holder);
      }
      for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x)
          EXPECT_EQ(straight.at(x, y), through.at(x, y))
              << "source " << source << " rop " << std::hex << rop << std::dec << " at " << x << "," << y;
      SelectObject(straight.dc(), GetStockObject(WHITE_BRUSH));
      SelectObject(through.dc(), GetStockObject(WHITE_BRUSH));
    }
  DeleteObject(pattern);
  DeleteObject(mono);
}

TEST(GdiBlit, ACopyStraightFromABitmapNeedsATargetAndABitmapWhenItReadsOne) {
  Canvas target(2, 2), source(2, 2);
  target.clear(RGB(0, 0, 0));
  HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
  EXPECT_FALSE(platform::BitBltFromBitmap(0, 0, 0, 2, 2, source.bitmap(), 0, 0, SRCCOPY));
  EXPECT_FALSE(platform::BitBltFromBitmap(target.dc(), 0, 0, 2, 2, source.dc(), 0, 0, SRCCOPY));
  EXPECT_FALSE(platform::BitBltFromBitmap(target.dc(), 0, 0, 2, 2, brush, 0, 0, SRCCOPY));
  EXPECT_FALSE(platform::BitBltFromBitmap(target.dc(), 0, 0, 2, 2, 0, 0, 0, SRCINVERT));
  EXPECT_EQ(target.count(0), 4);  // nothing drawn by the refused copies
  // An operation that reads no source needs none.
  EXPECT_TRUE(platform::BitBltFromBitmap(target.dc(), 0, 0, 2, 2, 0, 0, 0, DSTINVERT));
  EXPECT_EQ(target.count(0xFFFFFF), 4);
  DeleteObject(brush);
}

}  // namespace

/*
 * Checks device contexts from the outside: each test makes a DC, calls the drawing interface, and
 * compares returned handles, pixels or recorded trace text with exact expected values. Ownership
 * runs through the tests: selecting an object returns the one it replaces, and an object can be
 * deleted only once no DC holds it. The trace switch, the screen settings and the screen surface
 * belong to no single DC, so the tests that change the trace switch or the settings set them again
 * before they end.
 */
#include <gtest/gtest.h>

#include <png.h>

#include <cstdio>

#include "gdi/dc.h"
#include "gdi_fixture.h"
#include "platform/gdi/window_dc.h"
#include "platform/gdi/trace.h"
#include "platform/settings.h"
#include "platform/testing/temp_folder.h"

namespace {

// The default objects are compared by handle, so a new DC must hold the stock objects themselves
// and not look-alikes. GetClipRgn answers 0 when no clip region has been set, but it still needs
// an existing region to be passed in.
TEST(GdiDc, DefaultsOfANewMemoryDc) {
  HDC dc = CreateCompatibleDC(0);
  EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), GetStockObject(BLACK_PEN));
  EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), GetStockObject(WHITE_BRUSH));
  EXPECT_EQ(GetCurrentObject(dc, OBJ_FONT), GetStockObject(SYSTEM_FONT));
  EXPECT_EQ(GetCurrentObject(dc, OBJ_PAL), GetStockObject(DEFAULT_PALETTE));
  EXPECT_EQ(GetTextColor(dc), RGB(0, 0, 0));
  EXPECT_EQ(GetBkColor(dc), RGB(255, 255, 255));
  EXPECT_EQ(GetBkMode(dc), OPAQUE);
  EXPECT_EQ(GetROP2(dc), R2_COPYPEN);
  HRGN r = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(GetClipRgn(dc, r), 0);
  DeleteObject(r);
  EXPECT_EQ(GetObjectType(dc), OBJ_MEMDC);
  // The first bitmap selected hands back the 1 x 1 monochrome one.
  HBITMAP bitmap = CreateCompatibleBitmap(dc, 5, 3);
  HGDIOBJ first = SelectObject(dc, bitmap);
  BITMAP bm;
  ASSERT_EQ(GetObjectW(first, sizeof bm, &bm), static_cast<int>(sizeof bm));
  EXPECT_EQ(bm.bmWidth, 1);
  EXPECT_EQ(bm.bmHeight, 1);
  EXPECT_EQ(bm.bmBitsPixel, 1);
  ASSERT_EQ(GetObjectW(bitmap, sizeof bm, &bm), static_cast<int>(sizeof bm));
  EXPECT_EQ(bm.bmBitsPixel, 32);  // compatible bitmaps are 32-bit whatever the DC holds
  // GetObjectW gives a pixel pointer only for DIB sections, so a compatible bitmap reports null
  // here.
  EXPECT_EQ(bm.bmBits, nullptr);
  // Putting the first bitmap back also releases the 5 x 3 one; without this step the DeleteObject
  // below would be refused.
  EXPECT_EQ(SelectObject(dc, first), bitmap);
  EXPECT_TRUE(DeleteObject(bitmap));
  EXPECT_TRUE(DeleteDC(dc));
  EXPECT_FALSE(DeleteDC(dc));
}

// One bitmap goes through its whole life here, and the order matters: held by a, refused to b,
// released by a, taken by b, released again by deleting b, and only then deleted.
TEST(GdiDc, SelectionAndDeletionRules) {
  HDC a = CreateCompatibleDC(0), b = CreateCompatibleDC(0);
  HBITMAP bitmap = CreateCompatibleBitmap(0, 4, 4);
  HGDIOBJ a_old = SelectObject(a, bitmap);
  ASSERT_NE(a_old, 0u);
  EXPECT_EQ(SelectObject(b, bitmap), 0u);  // one DC at a time
  EXPECT_FALSE(DeleteObject(bitmap));      // still selected: nothing freed
  HPEN pen = CreatePen(PS_SOLID, 2, RGB(1, 2, 3));
  EXPECT_EQ(SelectObject(a, pen), GetStockObject(BLACK_PEN));
  EXPECT_FALSE(DeleteObject(pen));
  // Stock objects and system colour brushes belong to the system, so a caller's attempt to delete
  // them fails.
  EXPECT_FALSE(DeleteObject(GetStockObject(WHITE_BRUSH)));
  EXPECT_FALSE(DeleteObject(GetSysColorBrush(COLOR_BTNFACE | kSysColorFlag)));
  LOGPEN lp;
  // The pen still answers with its width and colour, which shows that the refused deletion left it
  // intact.
  ASSERT_EQ(GetObjectW(pen, sizeof lp, &lp), static_cast<int>(sizeof lp));
  EXPECT_EQ(lp.lopnWidth.x, 2);
  EXPECT_EQ(lp.lopnColor, RGB(1, 2, 3));
  EXPECT_EQ(SelectObject(a, GetStockObject(BLACK_PEN)), pen);
  EXPECT_TRUE(DeleteObject(pen));
  EXPECT_EQ(SelectObject(a, a_old), bitmap);
  EXPECT_NE(SelectObject(b, bitmap), 0u);  // free again
  EXPECT_TRUE(DeleteDC(b));                // deleting a DC lets go of its bitmap
  EXPECT_TRUE(DeleteObject(bitmap));
  EXPECT_FALSE(DeleteObject(bitmap));
  EXPECT_EQ(SelectObject(a, bitmap), 0u);  // a stale handle names nothing
  DeleteDC(a);
}

TEST(GdiDc, TraceRecordsSelectionsAndDeletions) {
  HDC dc = CreateCompatibleDC(0);
  platform::SetGdiTrace(true);
  HBRUSH brush = CreateSolidBrush(RGB(2, 2, 2));
  HGDIOBJ old = SelectObject(dc, brush);
  DeleteObject(brush);  // refused: still selected
  SelectObject(dc, old);
  DeleteObject(brush);
  platform::SetGdiTrace(false);
  SelectObject(dc, brush);  // not recorded any more
  // Trace lines hold handles as decimal numbers, which are known only at run time, so the expected
  // text is built from them. Creating the brush adds no line, and the lines stay readable after
  // tracing is switched off.
  const std::string d = std::to_string(dc), b = std::to_string(brush), o = std::to_string(old);
  EXPECT_EQ(platform::GdiTraceLines(),
            (std::vector<std::string>{"select dc=" + d + " obj=" + b + " prev=" + o,
                                      "delete obj=" + b + " refused",
                                      "select dc=" + d + " obj=" + o + " prev=" + b,
                                      "delete obj=" + b + " ok"}));
  DeleteDC(dc);
}

TEST(GdiDc, DeviceCapsFollowTheScreenSettings) {
  struct Case {
    const char* width;
    const char* height;
    const char* dpi;
    int caps[7];  // HORZSIZE, VERTSIZE, HORZRES, VERTRES, LOGPIXELSX, BITSPIXEL, PLANES
  };
  // The sizes in millimetres are pixels * 25.4 / dpi, rounded: 480 * 25.4 / 192 = 63.5 gives 64,
  // and 640 * 25.4 / 192 = 84.7 gives 85. Half the pixels at half the dpi give the same size. In
  // the last case 0.025 would round to 0 and is raised to 1.
  const Case cases[] = {
      {"480", "640", "192", {64, 85, 480, 640, 192, 32, 1}},
      {"240", "320", "96", {64, 85, 240, 320, 96, 32, 1}},
      {"1", "1", "1000", {1, 1, 1, 1, 1000, 32, 1}},  // never 0 millimetres
  };
  const int index[7] = {HORZSIZE, VERTSIZE, HORZRES, VERTRES, LOGPIXELSX, BITSPIXEL, PLANES};
  for (const Case& c : cases) {
    platform::SetSetting("ScreenWidth", c.width);
    platform::SetSetting("ScreenHeight", c.height);
    platform::SetSetting("Dpi", c.dpi);
    platform::ResetScreenSurface();
    HDC dc = CreateCompatibleDC(0);
    for (int k = 0; k < 7; ++k) EXPECT_EQ(GetDeviceCaps(dc, index[k]), c.caps[k]) << c.width << " " << index[k];
    EXPECT_EQ(GetDeviceCaps(dc, TECHNOLOGY), DT_RASDISPLAY);
    for (int k : {PHYSICALWIDTH, PHYSICALHEIGHT, PHYSICALOFFSETX, PHYSICALOFFSETY})
      EXPECT_EQ(GetDeviceCaps(dc, k), 0);
    DeleteDC(dc);
  }
  // Settings outlast the test, so without this the 1 x 1 screen of the last case would stay in
  // force for tests that run later in the same process.
  for (const char* key : {"ScreenWidth", "ScreenHeight", "Dpi"}) platform::SetSetting(key, "");
  platform::ResetScreenSurface();
}

TEST(GdiDc, SystemColoursAndFlaggedColours) {
  EXPECT_EQ(GetSysColor(COLOR_BTNFACE), GetSysColor(COLOR_BTNFACE | kSysColorFlag));
  gditest::Canvas canvas(2, 1);
  // With the flag set, the low bits are an index into the system colours and not an RGB value; the
  // pixel read back below must equal GetSysColor for that index.
  HBRUSH brush = CreateSolidBrush(kSysColorFlag | COLOR_HIGHLIGHT);
  RECT r{0, 0, 1, 1};
  FillRect(canvas.dc(), &r, brush);
  DeleteObject(brush);
  r = RECT{1, 0, 2, 1};
  FillRect(canvas.dc(), &r, GetSysColorBrush(COLOR_WINDOW));
  EXPECT_EQ(GetPixel(canvas.dc(), 0, 0), GetSysColor(COLOR_HIGHLIGHT));
  EXPECT_EQ(GetPixel(canvas.dc(), 1, 0), GetSysColor(COLOR_WINDOW));
}

TEST(GdiDc, PalettesKeepTheirValuesAndChangeNoPixel) {
  // LOGPALETTE already contains one entry, so this leaves room for five, of which three are used.
  std::vector<uint8_t> storage(sizeof(LOGPALETTE) + 4 * sizeof(PALETTEENTRY));
  auto* lp = reinterpret_cast<LOGPALETTE*>(storage.data());
  lp->palVersion = 0x300;
  lp->palNumEntries = 3;
  lp->palPalEntry[0] = PALETTEENTRY{255, 0, 0, 0};
  lp->palPalEntry[1] = PALETTEENTRY{0, 255, 0, 0};
  lp->palPalEntry[2] = PALETTEENTRY{10, 10, 10, 0};
  HPALETTE palette = CreatePalette(lp);
  gditest::Canvas canvas(1, 1);
  SetPixel(canvas.dc(), 0, 0, RGB(1, 2, 3));
  HPALETTE old = SelectPalette(canvas.dc(), palette, FALSE);
  EXPECT_EQ(old, GetStockObject(DEFAULT_PALETTE));
  EXPECT_EQ(RealizePalette(canvas.dc()), 3u);
  EXPECT_EQ(GetPixel(canvas.dc(), 0, 0), RGB(1, 2, 3));
  // Green is nearest: it differs by 55 in one channel, while the grey entry differs by 190 in
  // green alone.
  EXPECT_EQ(GetNearestPaletteIndex(palette, RGB(0, 200, 0)), 1u);
  PALETTEENTRY got[3];
  // Five entries are asked for from index 1, but only entries 1 and 2 exist, so two are copied and
  // got[1] is palette entry 2.
  EXPECT_EQ(GetPaletteEntries(palette, 1, 5, got), 2u);
  EXPECT_EQ(got[1].peRed, 10);
  EXPECT_FALSE(DeleteObject(palette));
  SelectPalette(canvas.dc(), old, FALSE);
  EXPECT_TRUE(DeleteObject(palette));
}

TEST(GdiScreenshot, PngReadsBackPixelForPixel) {
  platform::testing::TempFolder folder;
  gditest::Canvas canvas(13, 7);
  // Each channel varies differently with x and y, so swapped channels, rows or columns would show
  // up in the comparison.
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 13; ++x) SetPixel(canvas.dc(), x, y, RGB(x * 19, y * 36, (x * y) % 256));
  const std::string path = folder.path() + "/shot.png";
  ASSERT_TRUE(platform::SavePng(canvas.dc(), path));
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str()));
  // The format has to be set between the two read calls: PNG_IMAGE_SIZE depends on it, and libpng
  // converts to it when it finishes the read. Row stride 0 then means tightly packed rows, hence
  // the index (y * 13 + x) * 3 below.
  image.format = PNG_FORMAT_RGB;
  ASSERT_EQ(image.width, 13u);
  ASSERT_EQ(image.height, 7u);
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 13; ++x) {
      const uint8_t* p = &rgb[(y * 13 + x) * 3];
      EXPECT_EQ(RGB(p[0], p[1], p[2]), GetPixel(canvas.dc(), x, y)) << x << "," << y;
    }
  EXPECT_TRUE(platform::SavePng(0, folder.path() + "/screen.png"));  // the screen too
  // The folder does not exist, so the file cannot be opened and the failure must come back as
  // false.
  EXPECT_FALSE(platform::SavePng(canvas.dc(), folder.path() + "/missing/dir/x.png"));
}

}  // namespace

namespace {

TEST(GdiDc, ScreenDcDrawsOnTheScreenSurface) {
  HDC screen = GetDC(0);
  ASSERT_NE(screen, 0u);
  EXPECT_EQ(GetObjectType(screen), OBJ_DC);
  RECT box;
  EXPECT_EQ(GetClipBox(screen, &box), SIMPLEREGION);
  EXPECT_EQ(box.right, GetDeviceCaps(screen, HORZRES));
  EXPECT_EQ(box.bottom, GetDeviceCaps(screen, VERTRES));
  SetPixel(screen, 3, 4, RGB(10, 20, 30));
  // A second DC for the screen sees the pixel set through the first, because both draw on one
  // surface. Each is released separately, and releasing the same one twice gives 0.
  HDC again = GetWindowDC(0);
  EXPECT_EQ(GetPixel(again, 3, 4), RGB(10, 20, 30));
  EXPECT_EQ(WindowFromDC(again), 0u);
  EXPECT_EQ(ReleaseDC(0, again), 1);
  EXPECT_EQ(ReleaseDC(0, screen), 1);
  EXPECT_EQ(ReleaseDC(0, screen), 0);
  HDC memory = CreateCompatibleDC(0);
  EXPECT_EQ(ReleaseDC(0, memory), 0);  // memory DCs go with DeleteDC
  DeleteDC(memory);
}

}  // namespace

TEST(GdiDc, TraceRecordsDrawingCallsOnlyWhenAsked) {
  HDC dc = CreateCompatibleDC(0);
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(1, 2, 3));
  HGDIOBJ oldPen = SelectObject(dc, pen);
  const uint32_t brush = GetCurrentObject(dc, OBJ_BRUSH);
  platform::SetGdiTrace(true);
  MoveToEx(dc, 1, 2, nullptr);
  // The second argument adds drawing calls to the trace. The MoveToEx made before it leaves no
  // line, which is why the expected list has just one.
  platform::SetGdiTrace(true, true);
  MoveToEx(dc, 1, 2, nullptr);
  // The recorded line has two points because LineTo starts at the current position, here the (1,2)
  // left by MoveToEx.
  LineTo(dc, 5, 6);
  const POINT tri[3] = {{0, 0}, {4, 0}, {0, 4}};
  Polyline(dc, tri, 3);
  Polygon(dc, tri, 3);
  Polyline(dc, tri, 1);  // refused: not recorded
  Ellipse(dc, 0, 0, 3, 3);
  Rectangle(dc, 1, 1, 2, 2);
  platform::SetGdiTrace(false);
  LineTo(dc, 7, 7);
  const std::string p = std::to_string(pen), b = std::to_string(brush), d = std::to_string(dc);
  EXPECT_EQ(platform::GdiDrawLines(),
            (std::vector<std::string>{"MoveToEx pen=" + p + " (1,2)", "LineTo pen=" + p + " (1,2) (5,6)",
                                      "Polyline pen=" + p + " (0,0) (4,0) (0,4)",
                                      "Polygon pen=" + p + " brush=" + b + " (0,0) (4,0) (0,4)",
                                      "Ellipse pen=" + p + " brush=" + b + " (0,0) (3,3)",
                                      "Rectangle pen=" + p + " brush=" + b + " (1,1) (2,2)"}));
  // The full trace line names the DC and both objects, while the shorter drawing line leaves out
  // the DC and, for calls that fill nothing, the brush.
  EXPECT_EQ(platform::GdiTraceLines().front(), "MoveToEx dc=" + d + " pen=" + p + " brush=" + b + " (1,2)");
  // The looks of the pen and brush, as they were when the call was made.
  EXPECT_EQ(platform::GdiDrawLines(true)[1], "LineTo [solid 1 030201] (1,2) (5,6)");
  // Colours print as hexadecimal COLORREF values with blue first, so RGB(1, 2, 3) reads 030201.
  // The 30 characters end inside the brush's description, so only the start of its style is
  // compared.
  EXPECT_EQ(platform::GdiDrawLines(true)[3].substr(0, 30), "Polygon [solid 1 030201] {soli");
  SelectObject(dc, oldPen);
  DeleteObject(pen);
  DeleteDC(dc);
}

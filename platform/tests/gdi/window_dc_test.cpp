#include <gtest/gtest.h>

#include "platform/gdi.h"
#include "platform/gdi/window_dc.h"
#include "platform/painting.h"
#include "platform/window.h"
#include "platform/window_position.h"

namespace {

constexpr HINSTANCE kModule = 91;
constexpr COLORREF kBackground = RGB(0, 0, 255);

// A class whose windows erase with a blue brush and do nothing else.
void RegisterProbe() {
  static const HBRUSH brush = CreateSolidBrush(kBackground);
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = kModule;
  wc.hbrBackground = brush;
  wc.lpszClassName = u"GdiProbe";
  RegisterClassW(&wc);
}

HWND Make(DWORD style, int x, int y, int w, int h, HWND parent = 0) {
  RegisterProbe();
  return CreateWindowExW(0, u"GdiProbe", u"", style | WS_VISIBLE, x, y, w, h, parent, 0, kModule, nullptr);
}

COLORREF ScreenPixel(int x, int y) {
  HDC screen = GetDC(0);
  const COLORREF c = GetPixel(screen, x, y);
  ReleaseDC(0, screen);
  return c;
}

void Fill(HWND hwnd, COLORREF color, DWORD flags = 0) {
  HDC dc = GetDCEx(hwnd, 0, flags);
  RECT all{-1000, -1000, 1000, 1000};
  HBRUSH b = CreateSolidBrush(color);
  FillRect(dc, &all, b);
  DeleteObject(b);
  ReleaseDC(hwnd, dc);
}

// A pop-up at (10, 20), 100 x 80, with child a at (5, 5) and child b at (20, 20), both
// 30 x 30; a was created first, so it lies on top of b.
struct Scene {
  HWND top = Make(WS_POPUP, 10, 20, 100, 80);
  HWND a = Make(WS_CHILD, 5, 5, 30, 30, top);
  HWND b = Make(WS_CHILD, 20, 20, 30, 30, top);
  ~Scene() { DestroyWindow(top); }
};

TEST(GdiWindowDc, DrawingLandsOnTheWindowAndStaysInsideWhatItShows) {
  Scene s;
  Fill(0, RGB(0, 0, 0));
  Fill(s.b, RGB(255, 0, 0));
  EXPECT_EQ(ScreenPixel(10 + 45, 20 + 45), RGB(255, 0, 0));  // b's own part
  EXPECT_EQ(ScreenPixel(10 + 25, 20 + 25), RGB(0, 0, 0));    // under a, which is above b
  EXPECT_EQ(ScreenPixel(10 + 51, 20 + 45), RGB(0, 0, 0));    // outside b
  // The parent draws over its children unless it clips them.
  Fill(s.top, RGB(0, 255, 0));
  EXPECT_EQ(ScreenPixel(10 + 45, 20 + 45), RGB(0, 255, 0));
  Fill(0, RGB(0, 0, 0));
  SetWindowLongW(s.top, GWL_STYLE, GetWindowLongW(s.top, GWL_STYLE) | WS_CLIPCHILDREN);
  Fill(s.top, RGB(0, 255, 0));
  EXPECT_EQ(ScreenPixel(10 + 45, 20 + 45), RGB(0, 0, 0));
  EXPECT_EQ(ScreenPixel(10 + 60, 20 + 60), RGB(0, 255, 0));
  EXPECT_EQ(ScreenPixel(10 + 100, 20 + 60), RGB(0, 0, 0));
  // The DC follows the window when it moves, and a dead window's DC draws nothing.
  HDC dc = GetDC(s.b);
  SetWindowPos(s.b, 0, 60, 40, 30, 30, SWP_NOZORDER | SWP_NOACTIVATE);
  SetPixel(dc, 0, 0, RGB(1, 2, 3));
  EXPECT_EQ(ScreenPixel(10 + 60, 20 + 40), RGB(1, 2, 3));
  EXPECT_EQ(WindowFromDC(dc), s.b);
  DestroyWindow(s.b);
  EXPECT_EQ(SetPixel(dc, 1, 1, RGB(1, 2, 3)), CLR_INVALID);
  EXPECT_EQ(ReleaseDC(s.b, dc), 1);
  EXPECT_EQ(GetDC(s.b), 0u);
}

TEST(GdiWindowDc, BeginPaintClipsToTheInvalidatedBoxAndErases) {
  Scene s;
  ValidateRect(s.top, nullptr);
  Fill(0, RGB(0, 0, 0));
  const RECT dirty{40, 50, 60, 70};
  InvalidateRect(s.top, &dirty, TRUE);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(s.top, &ps);
  ASSERT_NE(dc, 0u);
  RECT box;
  GetClipBox(dc, &box);
  EXPECT_TRUE(EqualRect(&box, &dirty));
  EXPECT_EQ(ScreenPixel(10 + 45, 20 + 55), kBackground);  // erased with the class brush
  EXPECT_EQ(ScreenPixel(10 + 39, 20 + 55), RGB(0, 0, 0));
  EXPECT_EQ(ScreenPixel(10 + 60, 20 + 55), RGB(0, 0, 0));
  EndPaint(s.top, &ps);
  EXPECT_FALSE(GetUpdateRect(s.top, &box, FALSE));
}

TEST(GdiWindowDc, ScrollWindowMovesPixelsAndInvalidatesTheUncovered) {
  Scene s;
  DestroyWindow(s.a);
  DestroyWindow(s.b);
  ValidateRect(s.top, nullptr);
  Fill(s.top, RGB(0, 0, 0));
  HDC dc = GetDC(s.top);
  SetPixel(dc, 50, 30, RGB(9, 9, 9));
  ReleaseDC(s.top, dc);
  RECT uncovered;
  EXPECT_EQ(ScrollWindowEx(s.top, 0, 10, nullptr, nullptr, 0, &uncovered, SW_INVALIDATE | SW_ERASE),
            SIMPLEREGION);
  EXPECT_EQ(ScreenPixel(10 + 50, 20 + 40), RGB(9, 9, 9));
  const RECT strip{0, 0, 100, 10};
  EXPECT_TRUE(EqualRect(&uncovered, &strip));
  RECT update;
  ASSERT_TRUE(GetUpdateRect(s.top, &update, FALSE));
  EXPECT_TRUE(EqualRect(&update, &strip));
}

TEST(GdiWindowDc, DesktopDcCoversTheScreen) {
  HDC dc = GetDCEx(GetDesktopWindow(), 0, DCX_WINDOW | DCX_CACHE | DCX_LOCKWINDOWUPDATE);
  ASSERT_NE(dc, 0u);
  RECT box;
  GetClipBox(dc, &box);
  EXPECT_EQ(box.right, GetDeviceCaps(dc, HORZRES));
  EXPECT_EQ(box.bottom, GetDeviceCaps(dc, VERTRES));
  EXPECT_EQ(ReleaseDC(GetDesktopWindow(), dc), 1);
}

}  // namespace

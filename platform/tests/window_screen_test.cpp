// The headless screen: windows painted through the GDI land where they are seen.
#include <gtest/gtest.h>

#include "platform/gdi/draw.h"
#include "platform/gdi/object.h"
#include "platform/gdi/pen_brush.h"
#include "platform/gdi/window_dc.h"
#include "platform/testing/window_recorder.h"

namespace {

class HeadlessScreen : public wmtest::WindowTest {};

constexpr COLORREF kRed = 0x0000FF;
constexpr COLORREF kBlue = 0xFF0000;
constexpr COLORREF kGreen = 0x00FF00;

ATOM RegisterSolid(const char16_t* name, COLORREF color) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = wmtest::kModule;
  wc.hbrBackground = CreateSolidBrush(color);
  wc.lpszClassName = name;
  return RegisterClassW(&wc);
}

COLORREF ScreenPixel(int x, int y) {
  const HDC screen = GetDC(0);
  const COLORREF c = GetPixel(screen, x, y);
  ReleaseDC(0, screen);
  return c;
}

TEST_F(HeadlessScreen, DefaultPaintingShowsTheStackingOrder) {
  RegisterSolid(u"SolidRed", kRed);
  RegisterSolid(u"SolidBlue", kBlue);
  RegisterSolid(u"SolidGreen", kGreen);
  auto make = [](const char16_t* cls, DWORD style, int x, int y, int w, int h, HWND parent) {
    return CreateWindowExW(0, cls, u"", style | WS_VISIBLE, x, y, w, h, parent, 0, wmtest::kModule,
                           nullptr);
  };
  const HWND red = make(u"SolidRed", WS_POPUP, 0, 100, 200, 200, 0);
  const HWND green = make(u"SolidGreen", WS_CHILD, 10, 10, 50, 50, red);
  const HWND blue = make(u"SolidBlue", WS_POPUP, 100, 200, 200, 200, 0);  // newer: on top
  ASSERT_TRUE(red && green && blue);
  platform::PumpMessages();
  EXPECT_EQ(ScreenPixel(5, 105), kRed);
  EXPECT_EQ(ScreenPixel(20, 120), kGreen);   // the child over its parent
  EXPECT_EQ(ScreenPixel(150, 250), kBlue);   // the newer window over the older
  EXPECT_EQ(ScreenPixel(150, 150), kRed);
  // Raising the red window repaints the part the blue one covered.
  SetActiveWindow(red);
  platform::PumpMessages();
  EXPECT_EQ(ScreenPixel(150, 250), kRed);
  EXPECT_EQ(ScreenPixel(250, 350), kBlue);
  // Hiding it shows the blue one again there.
  ShowWindow(red, SW_HIDE);
  platform::PumpMessages();
  EXPECT_EQ(ScreenPixel(150, 250), kBlue);
}

}  // namespace

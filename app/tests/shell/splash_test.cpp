// The splash window: centred at its bitmap's size when the program folder has the
// bitmap of the screen's resolution (the name matched without regard to case), white
// at the default place without one, destroyed by its timer a second later.
#include <cctype>
#include <cstdio>
#include <string>

#include "platform/clock.h"
#include "platform/gdi.h"
#include "platform/gdi/window_dc.h"
#include "platform/message_queue.h"
#include "platform/timers.h"
#include "platform/window.h"
#include "platform/utf16.h"
#include "platform/window_position.h"
#include "shell/screen_scale.h"
#include "shell_fixture.h"

namespace shelltest {
namespace {

// A 24-bit bottom-up BMP of width x height in one colour (0x00BBGGRR).
std::string SolidBmp(int width, int height, uint32_t colour) {
  const int stride = (width * 3 + 3) & ~3;
  const uint32_t image = static_cast<uint32_t>(stride * height);
  std::string b;
  auto u16 = [&](uint32_t v) { b += static_cast<char>(v), b += static_cast<char>(v >> 8); };
  auto u32 = [&](uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); };
  b += "BM";
  u32(54 + image), u32(0), u32(54);
  u32(40), u32(static_cast<uint32_t>(width)), u32(static_cast<uint32_t>(height)), u16(1), u16(24), u32(0), u32(image);
  u32(0), u32(0), u32(0), u32(0);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      b += static_cast<char>(colour >> 16), b += static_cast<char>(colour >> 8), b += static_cast<char>(colour);
    }
    b.append(static_cast<size_t>(stride - width * 3), '\0');
  }
  return b;
}

class SplashTest : public ShellKernelTest {
 protected:
  void SetUp() override {
    ShellKernelTest::SetUp();
    // The build lays the program's own splash bitmaps in the folder.
    std::remove((Folder() + "/logo.bmp").c_str());
    std::remove((Folder() + "/logoVGA.bmp").c_str());
  }
  RECT SplashRect() {
    RECT r{};
    GetWindowRect(m_App->GetSplashWnd(), &r);
    return r;
  }
};

TEST_F(SplashTest, CentredAtTheBitmapsSizeAndGoneAfterASecond) {
  gnx::CacheScreenDpi();
  const std::string name = platform::ToUtf8(gnx::CContainerApp::SplashFileName(gnx::g_ScreenDpiX));
  std::string upper = name;
  for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  WriteFile(Folder() + "/" + upper, SolidBmp(40, 20, 0x0000FF));

  m_App->ShowSplash();
  HWND splash = m_App->GetSplashWnd();
  ASSERT_TRUE(IsWindow(splash));
  HDC screen = GetDC(0);
  const int width = GetDeviceCaps(screen, HORZRES), height = GetDeviceCaps(screen, VERTRES);
  ReleaseDC(0, screen);
  const RECT r = SplashRect();
  EXPECT_EQ(r.left, (width - 40) / 2);
  EXPECT_EQ(r.top, (height - 20) / 2);
  EXPECT_EQ(r.right - r.left, 40);
  EXPECT_EQ(r.bottom - r.top, 20);

  ASSERT_NE(SetTimer(splash, gnx::CContainerApp::kSplashTimer, gnx::CContainerApp::kSplashPeriodMs, nullptr), 0u);
  MSG m;
  platform::AdvanceClock(999);
  while (PeekMessageW(&m, 0, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
  EXPECT_TRUE(IsWindow(splash));
  platform::AdvanceClock(1);
  while (PeekMessageW(&m, 0, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
  EXPECT_FALSE(IsWindow(splash));
}

TEST_F(SplashTest, WithoutABitmapTheWindowStaysWhiteAtItsDefaultPlace) {
  m_App->ShowSplash();
  HWND splash = m_App->GetSplashWnd();
  ASSERT_TRUE(IsWindow(splash));
  EXPECT_EQ(GetWindowLongW(splash, GWL_USERDATA), 0);
  const RECT r = SplashRect();
  EXPECT_NE(r.right - r.left, 40);
  DestroyWindow(splash);
}

}  // namespace
}  // namespace shelltest

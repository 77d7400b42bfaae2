// Geometry that depends on the screen, at both of the handheld's settings: the display
// size and resolution the library reads, centring, the menu bar's height and borders.
#include <gtest/gtest.h>

#include "forms_fixture.h"
#include "gnxgraphics/rect.h"
#include "platform/metrics.h"
#include "platform/testing/screen_settings.h"

namespace {

using gnx::CPtr;
using gnx::CRect;
using gnx::CWindow;

class ScreenGeometryTest : public gnx::testing::FormsTest {};

TEST_F(ScreenGeometryTest, TheGeometryFollowsTheScreenSetting) {
  struct Case {
    int width, height, dpi;
    int menuBar;  // the menu bar's height at that dpi
  };
  const Case cases[] = {{240, 320, 96, 26}, {480, 640, 192, 52}};
  for (const Case& c : cases) {
    platform::testing::ScreenSettings screen(c.width, c.height, c.dpi);
    // The library reads the resolution when it starts.
    FinalizeLibrary();
    InitializeLibrary();
    EXPECT_EQ(gnx::GetScreenResolution(), c.dpi);
    int w = 0, h = 0, x = 0, y = 0;
    CWindow::DisplaySize(w, h);
    EXPECT_EQ(w, c.width);
    EXPECT_EQ(h, c.height);
    CWindow::GetDisplayResolution(x, y);
    EXPECT_EQ(x, c.dpi);
    EXPECT_EQ(y, c.dpi);

    // A bordered pop-up of odd size: centred on the screen by integer halves, with
    // and without a top-level ancestor to centre on.
    CPtr<CWindow> window(new CWindow);
    const CRect rect(0, 0, 101, 61);
    ASSERT_TRUE(window->Create(u"W", &rect, static_cast<HWND>(0), -1, gnx::kPopupWindow, gnx::kThinBorder));
    window->Show(true);
    window->CenterOnParent();
    window->GetPosition(&x, &y);
    EXPECT_EQ(x, (c.width - window->GetWindowWidth()) / 2) << c.dpi;
    EXPECT_EQ(y, (c.height - window->GetWindowHeight()) / 2) << c.dpi;
    const gnx::TSize border = window->GetBorderSize();
    EXPECT_EQ(border.cx, GetSystemMetrics(SM_CXBORDER)) << c.dpi;
    EXPECT_GT(border.cx, 0);

    // The menu bar's height only while the window has a menu.
    EXPECT_EQ(window->GetMenuCY(), 0);
    window->SetMenu(CreateMenu());
    EXPECT_EQ(window->GetMenuCY(), c.menuBar) << c.dpi;
    DestroyMenu(window->GetMenu());
    window->DestroyWindow();
  }
}

}  // namespace

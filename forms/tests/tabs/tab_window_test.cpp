// The tab window: pages and the strip at both screen settings (each in a process of its
// own, since the resolution is read once per process), tab widths, taps and Ctrl+Tab
// with the switches the parent hears of, removing and hiding tabs, and size limits.
#include "gnxforms/tab_window.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "forms_fixture.h"
#include "gnxgraphics/rect.h"
#include "platform/focus.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/draw.h"
#include "platform/gdi/object.h"
#include "platform/gdi/sys_color.h"
#include "platform/gdi/window_dc.h"
#include "platform/input.h"
#include "platform/message_queue.h"
#include "platform/settings.h"
#include "platform/testing/screen_settings.h"
#include "platform/window.h"
#include "platform/window_position.h"

namespace {

using gnx::CPtr;
using gnx::CRect;
using gnx::CTabWindow;
using gnx::CWindow;

int S(int v) { return CTabWindow::Scale(v); }

// What the parent was told: the switches as "wParam:id:index", other codes.
std::vector<std::string>& Switches() {
  static std::vector<std::string> switches;
  return switches;
}
std::vector<UINT>& OtherCodes() {
  static std::vector<UINT> codes;
  return codes;
}

// A parent that records the switches it is told of.
class CTabParent : public CWindow {
 public:
  bool OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override {
    const auto* record = reinterpret_cast<const gnx::TTabSwitch*>(lParam);
    if (record->m_Header.code == CTabWindow::kSwitchCode) {
      Switches().push_back(std::to_string(wParam) + ":" + std::to_string(record->m_Header.idFrom) + ":" +
                           std::to_string(record->m_Index));
      m_From = record->m_Header.hwndFrom;
    } else {
      OtherCodes().push_back(record->m_Header.code);
    }
    *result = 77;
    return true;
  }
  HWND m_From = 0;
};

// A page that gives its own limits.
class CSizedPage : public CWindow {
 public:
  bool GetSizeInfo(gnx::TSizeinfo& info, int32_t id) override {
    if (id != -1) return false;
    info.m_Minimum = gnx::TSize(50, 60);
    info.m_Maximum = gnx::TSize(300, 0x7FFFFFF0);
    return true;
  }
};

std::string Place(CWindow* page) {
  RECT w{};
  GetWindowRect(page->GetHandle(), &w);
  POINT c[2] = {{w.left, w.top}, {w.right, w.bottom}};
  MapWindowPoints(0, GetParent(page->GetHandle()), c, 2);
  return std::to_string(c[0].x) + "," + std::to_string(c[0].y) + "," + std::to_string(c[1].x) + "," +
         std::to_string(c[1].y);
}

// Reads and dispatches what waits, giving the toolkit's pre-translation its turn as the
// program's message loop does.
void RunLoop() {
  MSG msg{};
  while (PeekMessageW(&msg, 0, 0, 0, PM_REMOVE)) {
    if (CWindow::CallPreTranslateMessage(&msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

class TabWindowTest : public gnx::testing::FormsTest {
 protected:
  void SetUp() override {
    platform::SetSetting("TestFont", "1");
    FormsTest::SetUp();
  }
  void TearDown() override {
    m_Pages.clear();
    m_Tabs = nullptr;
    if (m_Parent) m_Parent->DestroyWindow();
    Switches().clear();
    OtherCodes().clear();
    m_Parent = nullptr;
    FormsTest::TearDown();
    platform::SetSetting("TestFont", "");
  }
  // A parent filling the screen's width with a tab window of width x 200 at (0, 0).
  void MakeTabs(int width) {
    m_Parent = new CTabParent;
    const CRect top(0, 0, static_cast<TCoord>(width), 300);
    ASSERT_TRUE(m_Parent->Create(u"Parent", &top, HWND{0}, -1, gnx::kPopupWindow, gnx::kNoBorder));
    // The parent's frame is kept out of its client area, which holds the whole tab window.
    RECT w{}, c{};
    GetWindowRect(m_Parent->GetHandle(), &w);
    GetClientRect(m_Parent->GetHandle(), &c);
    SetWindowPos(m_Parent->GetHandle(), 0, 0, 0, width + (w.right - w.left) - c.right, 300, SWP_NOZORDER);
    m_Parent->Show(true);
    m_Tabs = new CTabWindow;
    const CRect place(0, 0, static_cast<TCoord>(width), 200);
    ASSERT_TRUE(m_Tabs->Create(u"Tabs", &place, m_Parent.Get(), 7, gnx::kChildWindow, gnx::kNoBorder));
    m_Tabs->Show(true);
  }
  CWindow* Page(const char16_t* caption, uint32_t bitmap = 0, int32_t id = -1) {
    CPtr<CWindow> page(new CWindow);
    EXPECT_TRUE(page->Create(caption, nullptr, m_Tabs.Get(), id, gnx::kChildWindow, gnx::kNoBorder));
    m_Tabs->AppendTab(page.Get(), caption, nullptr, bitmap);
    m_Pages.push_back(page);
    return page.Get();
  }
  // A tap at a point of the tab window's client area.
  void Tap(int x, int y) {
    POINT p{x, y};
    ClientToScreen(m_Tabs->GetHandle(), &p);
    platform::InjectTap(p.x, p.y);
    RunLoop();
  }
  void CtrlTab(bool shift) {
    platform::InjectKeyDown(VK_CONTROL);
    if (shift) platform::InjectKeyDown(VK_SHIFT);
    platform::InjectKey(VK_TAB);
    if (shift) platform::InjectKeyUp(VK_SHIFT);
    platform::InjectKeyUp(VK_CONTROL);
    RunLoop();
  }
  COLORREF Pixel(int x, int y) {
    UpdateWindow(m_Tabs->GetHandle());
    const HDC dc = GetDC(m_Tabs->GetHandle());
    const COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(m_Tabs->GetHandle(), dc);
    return c;
  }

  CPtr<CTabParent> m_Parent;
  CPtr<CTabWindow> m_Tabs;
  std::vector<CPtr<CWindow>> m_Pages;
};

// --- at both screen settings, one per process ---

class TabWindowScreenTest : public TabWindowTest, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    const int dpi = GetParam();
    m_Screen = std::make_unique<platform::testing::ScreenSettings>(dpi == 96 ? 240 : 480, dpi == 96 ? 320 : 640, dpi);
    TabWindowTest::SetUp();
  }
  void TearDown() override {
    TabWindowTest::TearDown();
    m_Screen.reset();
  }
  // The checks of one screen setting; the process reports whether any failed.
  [[noreturn]] void CheckStripAndWidths() {
    const int dpi = GetParam();
    const int width = dpi == 96 ? 240 : 480;
    const int charWidth = dpi == 96 ? 5 : 10;  // the test font at 8 points
    MakeTabs(width);
    EXPECT_EQ(S(22), dpi == 96 ? 22 : 44);
    EXPECT_EQ(m_Tabs->GetTabColor(), 0xE7F3F7u);

    // One page: no strip, the page fills the window.
    CWindow* first = Page(u"One");
    EXPECT_EQ(Place(first), "0,0," + std::to_string(width) + ",200");
    EXPECT_EQ(m_Tabs->GetTabBarSize().cy, 0);
    EXPECT_EQ(first->GetID(), 123);
    // A second page brings the strip; both pages below it, the new one put away.
    CWindow* second = Page(u"Two");
    const std::string below = "0," + std::to_string(S(22)) + "," + std::to_string(width) + ",200";
    EXPECT_EQ(Place(first), below);
    EXPECT_EQ(Place(second), below);
    EXPECT_EQ(second->GetID(), 123);
    EXPECT_FALSE(IsWindowVisible(second->GetHandle()));
    EXPECT_FALSE(IsWindowEnabled(second->GetHandle()));
    EXPECT_EQ(m_Tabs->GetTabBarSize().cy, S(22));
    // The strip in the tab colour, the last row of it too; the page below it.
    EXPECT_EQ(Pixel(width / 2, 1), COLORREF{0xE7F3F7});
    EXPECT_EQ(Pixel(width / 2, 2), COLORREF{0xE7F3F7});
    EXPECT_EQ(Pixel(width / 2, S(22) - 2), COLORREF{0xE7F3F7});
    // The highlight line under the tabs runs on to the window's right.
    EXPECT_EQ(Pixel(width / 2, 3 + S(18)), GetSysColor(COLOR_BTNHIGHLIGHT));
    EXPECT_NE(Pixel(width / 2, S(22)), COLORREF{0xE7F3F7});

    // Widths: the caption + S(8) (+ 20 with an image), at most S(200).
    EXPECT_EQ(m_Tabs->GetTabWidth(0), 3 * charWidth + S(8));
    const HBITMAP big = CreateBitmap(32, 32, 1, 32, nullptr);
    Page(u"Pic", big);
    EXPECT_EQ(m_Tabs->GetTabWidth(2), 3 * charWidth + S(8) + 20);
    ASSERT_NE(m_Tabs->GetTabImage(2), nullptr);
    EXPECT_EQ(m_Tabs->GetTabImage(2)->GetWidth(), 16);
    EXPECT_EQ(m_Tabs->GetTabImage(2)->GetHeight(), 16);
    m_Tabs->RemoveAllTabs();
    Page(u"A caption of fifty letters that no tab has room for");
    EXPECT_EQ(m_Tabs->GetTabWidth(0), S(200));

    // Ten tabs over the window's width: each gives up its share of the excess, rounded
    // up (at 96 dpi 245 in 240 and 260 in 240).
    struct Narrowing {
      int fourLetterTabs;
      int loss;
    };
    for (const Narrowing n : {Narrowing{3, dpi == 96 ? 1 : 1}, Narrowing{6, dpi == 96 ? 2 : 4}}) {
      m_Tabs->RemoveAllTabs();
      for (int i = 0; i < 10; ++i) Page(i < n.fourLetterTabs ? u"Four" : u"Tri");
      m_Tabs->SetActiveTab(9, false);
      for (int i = 0; i < 10; ++i) {
        const int natural = (i < n.fourLetterTabs ? 4 : 3) * charWidth + S(8);
        EXPECT_EQ(m_Tabs->GetTabWidth(i), natural - n.loss) << i;
      }
    }
    DeleteObject(big);
    std::fprintf(stderr, "failures=%d\n", ::testing::Test::HasFailure() ? 1 : 0);
    std::exit(0);
  }
  std::unique_ptr<platform::testing::ScreenSettings> m_Screen;
};

TEST_P(TabWindowScreenTest, TheStripAndTheWidthsScaleWithTheScreen) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(CheckStripAndWidths(), ::testing::ExitedWithCode(0), "failures=0");
}

INSTANTIATE_TEST_SUITE_P(BothScreens, TabWindowScreenTest, ::testing::Values(96, 192));

// --- behaviour at whatever resolution the process read ---

TEST_F(TabWindowTest, TheWindowClassAndItsStyles) {
  MakeTabs(240);
  char16_t name[32] = {};
  GetClassNameW(m_Tabs->GetHandle(), name, 32);
  EXPECT_EQ(std::u16string(name), u"CTabWindow");
  EXPECT_EQ(GetClassLongW(m_Tabs->GetHandle(), GCL_STYLE) & 0xFFFF, 8);
  EXPECT_TRUE(m_Tabs->GetStyle() & WS_CLIPCHILDREN);
  EXPECT_TRUE(m_Tabs->GetExtendedStyle() & WS_EX_CONTROLPARENT);
}

TEST_F(TabWindowTest, TapsActivateTheTabDrawnUnderTheStylus) {
  MakeTabs(240);
  for (const char16_t* c : {u"Aa", u"Bbb", u"Cccc"}) Page(c);
  const int w0 = m_Tabs->GetTabWidth(0), w1 = m_Tabs->GetTabWidth(1);
  const int y = 4 + S(18) / 2;
  // Tabs lie side by side, each its width and a pixel; below the tabs nothing is hit.
  EXPECT_EQ(m_Tabs->HitTestTab(w0 + 1 + 1, y), 1);
  EXPECT_EQ(m_Tabs->HitTestTab(2, 4 + S(18) + 1), -1);
  Tap(w0 + 1 + w1 + 1 + 2, y);
  EXPECT_EQ(m_Tabs->GetActiveTabIndex(), 2);
  EXPECT_TRUE(IsWindowVisible(m_Pages[2]->GetHandle()));
  EXPECT_FALSE(IsWindowVisible(m_Pages[0]->GetHandle()));
  EXPECT_EQ(GetFocus(), m_Pages[2]->GetHandle());
  // Hiding the second tab: the third slides into its place.
  m_Tabs->ShowTab(1, false);
  EXPECT_FALSE(m_Tabs->IsTabVisible(1));
  Tap(w0 + 1 + 2, y);
  EXPECT_EQ(m_Tabs->GetActiveTabIndex(), 2);
  Tap(2, y);
  EXPECT_EQ(m_Tabs->GetActiveTabIndex(), 0);
  EXPECT_EQ(m_Tabs->HitTestTab(w0 + 1 + m_Tabs->GetTabWidth(2) + 3, y), -1);
  // The edges: the active tab 0 is drawn one pixel further left, over [-1, a - 1); the
  // gap pixel follows each tab; tab 2 lies over [a + 1, a + 1 + c). The pixel just past
  // a tab is no tab, and a tap there changes nothing.
  const int a = m_Tabs->GetTabWidth(0), c = m_Tabs->GetTabWidth(2);
  const struct {
    int x, tab;
  } edges[] = {{a - 2, 0}, {a - 1, -1}, {a, -1}, {a + 1, 2}, {a + c, 2}, {a + 1 + c, -1}};
  for (const auto& e : edges) EXPECT_EQ(m_Tabs->HitTestTab(e.x, y), e.tab) << "x " << e.x;
  Tap(a + 1 + c, y);
  EXPECT_EQ(m_Tabs->GetActiveTabIndex(), 0);
  // Every switch told the parent at once: wParam and id the tab window's, the index.
  EXPECT_EQ(Switches(), (std::vector<std::string>{"7:7:2", "7:7:0"}));
  EXPECT_EQ(m_Parent->m_From, m_Tabs->GetHandle());
  EXPECT_EQ(CTabWindow::kSwitchCode, 0xFFFFFDD9u);
}

TEST_F(TabWindowTest, CtrlTabWrapsAroundAndSkipsWhatCannotBeActive) {
  MakeTabs(240);
  for (const char16_t* c : {u"A", u"B", u"C"}) Page(c);
  m_Tabs->SetFocus();
  RunLoop();
  EXPECT_EQ(GetFocus(), m_Pages[0]->GetHandle());  // the focus goes on to the page
  CtrlTab(false);
  EXPECT_EQ(m_Tabs->GetActiveTabIndex(), 1);
  CtrlTab(false);
  CtrlTab(false);  // from the last to the first
  EXPECT_EQ(m_Tabs->GetActiveTabIndex(), 0);
  CtrlTab(true);  // from the first back to the last
  EXPECT_EQ(m_Tabs->GetActiveTabIndex(), 2);
  // A plain Tab is not the tab window's.
  platform::InjectKey(VK_TAB);
  RunLoop();
  EXPECT_EQ(m_Tabs->GetActiveTabIndex(), 2);
  // With every other tab disabled it stays put, forwards and backwards.
  m_Tabs->Enable(0u, false);
  m_Tabs->Enable(1u, false);
  CtrlTab(false);
  CtrlTab(true);
  EXPECT_EQ(m_Tabs->GetActiveTabIndex(), 2);
  EXPECT_EQ(Switches(), (std::vector<std::string>{"7:7:1", "7:7:2", "7:7:0", "7:7:2"}));
  EXPECT_FALSE(m_Tabs->SetActiveTab(0, false));
  EXPECT_FALSE(m_Tabs->SetActiveTab(3, false));
  EXPECT_FALSE(m_Tabs->SetActiveTab(-1, false));
  EXPECT_TRUE(m_Tabs->SetActiveTab(2, false));
}

TEST_F(TabWindowTest, PagesMadeWithAnIdKeepIt) {
  // The owner finds its pages by the ids it made them with; a page without one takes
  // the largest id among the pages.
  MakeTabs(240);
  CWindow* list = Page(u"List", 0, 545);
  CWindow* properties = Page(u"Properties", 0, 546);
  CWindow* plain = Page(u"Plain");
  EXPECT_EQ(list->GetID(), 545);
  EXPECT_EQ(properties->GetID(), 546);
  EXPECT_EQ(plain->GetID(), 546);
  EXPECT_EQ(GetDlgItem(m_Tabs->GetHandle(), 545), list->GetHandle());
  EXPECT_EQ(GetDlgItem(m_Tabs->GetHandle(), 546), properties->GetHandle());
}

TEST_F(TabWindowTest, RemovingAndHidingTabsKeepsOneActive) {
  // Removing any one of three tabs activates the last remaining one, and only its page
  // shows.
  for (int removed = 0; removed < 3; ++removed) {
    SCOPED_TRACE(removed);
    MakeTabs(240);
    for (const char16_t* c : {u"A", u"B", u"C"}) Page(c);
    EXPECT_EQ(m_Tabs->RemoveTab(removed), 2);
    EXPECT_EQ(m_Tabs->GetActiveTabIndex(), 1);
    int shown = 0;
    for (int i = 0; i < 2; ++i) shown += IsWindowVisible(m_Tabs->GetTabWnd(i)->GetHandle()) ? 1 : 0;
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(IsWindowVisible(m_Tabs->GetActiveTab()->GetHandle()));
    EXPECT_EQ(m_Tabs->RemoveTab(5), 2);  // out of range: nothing
    // Down to one tab: no strip, the page fills the window again.
    EXPECT_EQ(m_Tabs->RemoveTab(m_Tabs->GetActiveTab()), 1);
    EXPECT_EQ(Place(m_Tabs->GetTabWnd(0)), "0,0,240,200");
    m_Pages.clear();
    m_Tabs = nullptr;
    m_Parent->DestroyWindow();
    m_Parent = nullptr;
  }
  // Hiding the active first tab activates the second; the window's text follows the
  // description.
  MakeTabs(240);
  for (const char16_t* c : {u"A", u"B"}) Page(c);
  m_Tabs->SetTabDiscription(1, u"The second");
  m_Tabs->ShowTab(0, false);
  EXPECT_EQ(m_Tabs->GetActiveTabIndex(), 1);
  gnx::CString text;
  m_Tabs->GetTitle(text);
  EXPECT_EQ(std::u16string(text.GetBuffer()), u"The second");
  EXPECT_EQ(std::u16string(m_Tabs->GetTabDiscription(0).GetBuffer()), u"A");
  EXPECT_TRUE(m_Tabs->GetTabDiscription(9).IsEmpty());
  EXPECT_EQ(m_Tabs->RemoveTab(static_cast<CWindow*>(m_Parent.Get())), -1);
}

TEST_F(TabWindowTest, SizeLimitsAndNotificationsComeFromTheActivePage) {
  MakeTabs(240);
  CPtr<CSizedPage> page(new CSizedPage);
  ASSERT_TRUE(page->Create(u"P", nullptr, m_Tabs.Get(), -1, gnx::kChildWindow, gnx::kNoBorder));
  m_Tabs->AppendTab(page.Get(), u"P", nullptr, 0);
  gnx::TSizeinfo info;
  EXPECT_TRUE(m_Tabs->GetSizeInfo(info, -1));
  EXPECT_EQ(info.m_Minimum.cy, 60);
  EXPECT_FALSE(m_Tabs->GetSizeInfo(info, 5));
  Page(u"Q");
  info = gnx::TSizeinfo();
  EXPECT_TRUE(m_Tabs->GetSizeInfo(info, -1));
  EXPECT_EQ(info.m_Minimum, gnx::TSize(50, 60 + S(22)));
  EXPECT_EQ(info.m_Maximum, gnx::TSize(300, 0x7FFFFFFF));

  // A page's notification reaches the parent, whose answer comes back.
  NMHDR header{page->GetHandle(), 123, 0xFFFFFF00u};
  EXPECT_EQ(SendMessageW(m_Tabs->GetHandle(), WM_NOTIFY, 123, reinterpret_cast<LPARAM>(&header)), LRESULT{77});
  EXPECT_EQ(OtherCodes(), std::vector<UINT>{0xFFFFFF00u});
  m_Tabs->RemoveAllTabs();
  EXPECT_EQ(m_Tabs->GetActiveTab(), nullptr);
  m_Pages.push_back(CPtr<CWindow>(page.Get()));
}

}  // namespace

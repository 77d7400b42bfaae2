// The status bar: pane edges against the control's parts, texts and the pending rule,
// the window text of pane 0, creation and height, the idle update, and a failed
// reallocation of the panes.
#include "gnxforms/status_bar.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "frames/frame_fixture.h"
#include "gnxforms/cmd_ui.h"
#include "platform/gdi.h"
#include "platform/gdi/window_dc.h"
#include "platform/metrics.h"

// The failed reallocation below asks for more than the allocator can give; under
// AddressSanitizer the request must come back empty instead of ending the run.
#if defined(__SANITIZE_ADDRESS__)
#define GNX_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GNX_TEST_ASAN 1
#endif
#endif
#ifdef GNX_TEST_ASAN
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }
#endif

namespace {

using gnx::CControlBar;
using gnx::CPtr;
using gnx::CStatusBar;

constexpr uint32_t kVisibleChild = WS_CHILD | WS_VISIBLE;

// Counts the texts the bar gives to its control.
class CCountingStatusBar : public CStatusBar {
 public:
  int32_t OnWndMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override {
    if (message == SB_SETTEXTW) ++m_TextsSent;
    return CStatusBar::OnWndMessage(message, wParam, lParam, result);
  }
  int m_TextsSent = 0;
};

// A bar with an update handler of its own for pane id 12.
class COwnUpdateStatusBar : public CStatusBar {
 public:
  void OnOwn(gnx::CCmdUI* ui) { ui->SetText(u"own"); }
  GNX_DECLARE_MESSAGE_MAP()
};

GNX_BEGIN_MESSAGE_MAP(COwnUpdateStatusBar, CStatusBar)
  GNX_ON_UPDATE_COMMAND_UI(12, OnOwn)
GNX_END_MESSAGE_MAP()

// A routing target with update handlers for the pane ids 11 to 14.
class CPaneHandlers : public gnx::CWindow {
 public:
  void OnText(gnx::CCmdUI* ui) { ui->SetText(u"Ready"); }
  void OnTwelve(gnx::CCmdUI* ui) { ui->SetText(u"target"); }
  void OnDisable(gnx::CCmdUI* ui) { ui->Enable(false); }
  void OnPopOut(gnx::CCmdUI* ui) { ui->SetCheck(1); }
  GNX_DECLARE_MESSAGE_MAP()
};

GNX_BEGIN_MESSAGE_MAP(CPaneHandlers, gnx::CWindow)
  GNX_ON_UPDATE_COMMAND_UI(11, OnText)
  GNX_ON_UPDATE_COMMAND_UI(12, OnTwelve)
  GNX_ON_UPDATE_COMMAND_UI(13, OnDisable)
  GNX_ON_UPDATE_COMMAND_UI(14, OnPopOut)
GNX_END_MESSAGE_MAP()

class StatusBarTest : public frametest::FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    InitCommonControls();
  }
  template <class T = CStatusBar>
  T* MakeStatusBar(uint32_t barStyle, std::vector<uint32_t> ids) {
    CPtr<T> bar(new T);
    EXPECT_TRUE(bar->Create(m_Frame.Get(), kVisibleChild | barStyle, 0xE801));
    ::SetWindowPos(bar->GetHandle(), 0, 0, 0, 240, 20, SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_TRUE(bar->SetIndicators(ids.data(), static_cast<int>(ids.size())));
    return bar.Get();
  }
  static std::vector<int> Parts(CStatusBar* bar) {
    std::vector<int> edges(static_cast<size_t>(bar->m_ElementCount));
    bar->SendMessageW(SB_GETPARTS, edges.size(), reinterpret_cast<LPARAM>(edges.data()));
    return edges;
  }
  // The text the control shows in the part.
  static std::u16string Shown(CStatusBar* bar, int part) {
    char16_t text[64] = {};
    bar->SendMessageW(SB_GETTEXTW, static_cast<WPARAM>(part), reinterpret_cast<LPARAM>(text));
    return text;
  }
};

TEST_F(StatusBarTest, PaneEdgesShareTheFreeWidthAmongStretchyPanes) {
  struct PaneShape {
    int width;
    bool stretch;
  };
  struct Case {
    const char* name;
    int windowWidth;
    uint32_t barStyle;
    std::vector<PaneShape> panes;
    std::vector<int> edges;
    int grownLast;  // the last edge once the window is 10 pixels wider
  };
  constexpr uint32_t kSideBorders = CControlBar::BarBorderLeft | CControlBar::BarBorderRight;
  const Case cases[] = {
      {"first stretchy", 300, 0, {{100, true}, {50, false}}, {242, 300}, 310},
      {"both stretchy", 300, 0, {{100, true}, {50, true}}, {174, 300}, 310},
      {"odd free width", 301, 0, {{100, true}, {50, true}}, {174, 301}, 311},
      {"none stretchy", 300, 0, {{100, false}, {50, false}}, {106, 164}, 164},
      {"side borders", 300, kSideBorders, {{100, true}, {50, false}}, {238, 296}, 306},
      {"no free width", 100, 0, {{100, true}, {50, false}}, {106, 164}, 164},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CStatusBar* bar = MakeStatusBar(c.barStyle, std::vector<uint32_t>(c.panes.size(), 0));
    ::SetWindowPos(bar->GetHandle(), 0, 0, 0, c.windowWidth, 20, SWP_NOZORDER | SWP_NOACTIVATE);
    for (size_t i = 0; i < c.panes.size(); ++i)
      bar->SetPaneInfo(static_cast<int>(i), static_cast<uint32_t>(i + 1),
                       c.panes[i].stretch ? CStatusBar::PaneStretch : 0, c.panes[i].width);
    EXPECT_EQ(Parts(bar), c.edges);
    // A size change lays the panes out again.
    ::SetWindowPos(bar->GetHandle(), 0, 0, 0, c.windowWidth + 10, 20, SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_EQ(Parts(bar).back(), c.grownLast) << "after growing";
    gnx::CRect first;
    bar->GetItemRect(0, &first);
    EXPECT_EQ(first.GetMaxX(), Parts(bar)[0]);
    bar->DestroyWindow();
  }
}

TEST_F(StatusBarTest, TextsReachTheControlOnceUnlessPending) {
  CCountingStatusBar* bar = MakeStatusBar<CCountingStatusBar>(0, {0, 7});
  bar->m_TextsSent = 0;
  struct Step {
    const char* name;
    int pane;
    const char16_t* text;
    bool now;
    int sent;  // texts given to the control by this step
    const char16_t* shown;
  };
  const Step steps[] = {
      {"new text", 1, u"Ready", true, 1, u"Ready"},
      {"same text again", 1, u"Ready", true, 0, u"Ready"},
      {"other case is another text", 1, u"READY", true, 1, u"READY"},
      {"later: waits", 1, u"Busy", false, 0, u"READY"},
      {"same text while pending", 1, u"Busy", true, 1, u"Busy"},
      {"null clears", 1, nullptr, true, 1, u""},
      {"null again", 1, nullptr, true, 0, u""},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    bar->m_TextsSent = 0;
    EXPECT_TRUE(bar->SetPaneText(s.pane, s.text, s.now));
    EXPECT_EQ(bar->m_TextsSent, s.sent);
    EXPECT_EQ(Shown(bar, s.pane), s.shown);
  }

  // A pending text goes out with the next paint.
  bar->SetPaneText(1, u"Later", false);
  EXPECT_EQ(Shown(bar, 1), u"");
  ::InvalidateRect(bar->GetHandle(), nullptr, TRUE);
  ::UpdateWindow(bar->GetHandle());
  EXPECT_EQ(Shown(bar, 1), u"Later");

  // Disabled: the control shows nothing, the bar keeps the text; the pop-out style
  // travels with the text.
  bar->SetPaneStyle(1, CStatusBar::PaneDisabled);
  EXPECT_EQ(Shown(bar, 1), u"");
  EXPECT_TRUE(bar->GetPaneText(1).IsEqual(u"Later", true));
  bar->SetPaneStyle(1, CStatusBar::PanePopOut);
  EXPECT_EQ(Shown(bar, 1), u"Later");
  EXPECT_EQ(HIWORD(bar->SendMessageW(SB_GETTEXTLENGTHW, 1)), SBT_POPOUT);
  bar->DestroyWindow();
}

TEST_F(StatusBarTest, PaneZeroCarriesTheWindowText) {
  CStatusBar* withZero = MakeStatusBar(0, {5, 0});
  CStatusBar* withoutZero = MakeStatusBar(0, {5, 6});
  withZero->SetPaneText(1, u"Hello");
  struct Case {
    const char* name;
    CStatusBar* bar;
    WPARAM length;
    LRESULT answer;
    std::u16string copied;
  };
  const Case cases[] = {
      {"buffer of 5", withZero, 5, 4, u"Hell"},
      {"buffer of 6", withZero, 6, 5, u"Hello"},
      {"buffer of 1", withZero, 1, 0, u""},
      {"no pane 0", withoutZero, 6, 0, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    char16_t buffer[8];
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    EXPECT_EQ(::SendMessageW(c.bar->GetHandle(), WM_GETTEXT, c.length, reinterpret_cast<LPARAM>(buffer)), c.answer);
    EXPECT_EQ(std::u16string(buffer), c.copied);
    EXPECT_EQ(buffer[c.length], u'#') << "nothing written past the buffer";
  }
  char16_t untouched[2] = {u'#', 0};
  EXPECT_EQ(::SendMessageW(withZero->GetHandle(), WM_GETTEXT, 0, reinterpret_cast<LPARAM>(untouched)), 0);
  EXPECT_EQ(untouched[0], u'#');
  EXPECT_EQ(::SendMessageW(withZero->GetHandle(), WM_GETTEXTLENGTH, 0, 0), 5);

  EXPECT_EQ(::SendMessageW(withZero->GetHandle(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"Map")), 0);
  EXPECT_TRUE(withZero->GetPaneText(1).IsEqual(u"Map", true));
  EXPECT_EQ(Shown(withZero, 1), u"Map");
  EXPECT_EQ(::SendMessageW(withoutZero->GetHandle(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"Map")), -1);
  EXPECT_EQ(::SendMessageW(withoutZero->GetHandle(), WM_GETTEXTLENGTH, 0, 0), 0);
  EXPECT_EQ(withoutZero->CommandToIndex(0), -1);
  EXPECT_EQ(withoutZero->CommandToIndex(6), 1);
  withZero->DestroyWindow();
  withoutZero->DestroyWindow();
}

TEST_F(StatusBarTest, CreationStyleAndHeight) {
  // A bottom bar loses its border bits; a top bar keeps the control bar's 3D border.
  CStatusBar* bottom = MakeStatusBar(CControlBar::BarBottom, {0});
  EXPECT_EQ(bottom->GetBarStyle() & (CControlBar::BarBorderAny | CControlBar::BarBorder3D), 0u);
  EXPECT_EQ(bottom->GetBarStyle() & CControlBar::BarAlignAny, CControlBar::BarAlignBottom);
  CStatusBar* top = MakeStatusBar(CControlBar::BarTop, {0});
  EXPECT_EQ(top->GetBarStyle() & (CControlBar::BarBorderTop | CControlBar::BarBorder3D),
            CControlBar::BarBorderTop | CControlBar::BarBorder3D);
  EXPECT_EQ(bottom->GetStyle() & 0x4Eu, 0x4Eu);

  // The height: the font's line less its leading, the control's vertical borders and
  // the bar's own top border; a larger minimum height wins.
  TEXTMETRICW metrics{};
  const HDC dc = ::GetDC(0);
  const auto font = static_cast<HGDIOBJ>(bottom->SendMessageW(WM_GETFONT));
  const HGDIOBJ previous = font ? ::SelectObject(dc, font) : 0;
  ::GetTextMetricsW(dc, &metrics);
  if (previous) ::SelectObject(dc, previous);
  ::ReleaseDC(0, dc);
  const int natural = metrics.tmHeight - metrics.tmInternalLeading - 1 + 2 * platform::kStatusBorderVertical +
                      2 * ::GetSystemMetrics(SM_CYBORDER) + 2;
  gnx::CSize size = bottom->CalcFixedLayout(true, true);
  EXPECT_EQ(size.GetWidth(), 32767);
  EXPECT_EQ(size.GetHeight(), natural);
  bottom->SendMessageW(SB_SETMINHEIGHT, 60);
  EXPECT_EQ(bottom->m_MinHeight, 60);
  EXPECT_EQ(bottom->CalcFixedLayout(true, true).GetHeight(), 60);
  bottom->DestroyWindow();
  top->DestroyWindow();
}

TEST_F(StatusBarTest, TheIdleUpdateOffersEveryPaneAndNeverDisablesOne) {
  COwnUpdateStatusBar* bar = MakeStatusBar<COwnUpdateStatusBar>(0, {11, 12, 13, 14, 15, 0});
  CPaneHandlers target;
  bar->OnUpdateCmdUI(&target, true);
  EXPECT_TRUE(bar->GetPaneText(0).IsEqual(u"Ready", true));
  EXPECT_EQ(Shown(bar, 0), u"Ready");
  EXPECT_TRUE(bar->GetPaneText(1).IsEqual(u"own", true)) << "the bar's own handler comes first";
  EXPECT_EQ(bar->GetPaneStyle(2), CStatusBar::PaneDisabled);
  EXPECT_EQ(bar->GetPaneStyle(3), CStatusBar::PanePopOut);
  EXPECT_EQ(HIWORD(bar->SendMessageW(SB_GETTEXTLENGTHW, 3)), SBT_POPOUT);
  for (const int pane : {0, 1, 4, 5}) EXPECT_EQ(bar->GetPaneStyle(pane), 0u) << pane;

  // Through the idle message, with the frame (no handlers) as the target.
  ::SendMessageW(bar->GetHandle(), gnx::kIdleUpdateCmdUI, TRUE, 0);
  for (const int pane : {0, 1, 4, 5}) EXPECT_EQ(bar->GetPaneStyle(pane), 0u) << pane;
  bar->DestroyWindow();
}

TEST_F(StatusBarTest, AFailedReallocationKeepsThePanesWhole) {
  CPtr<CStatusBar> bar(new CStatusBar);
  const uint32_t ids[] = {0, 4};
  ASSERT_TRUE(bar->SetIndicators(ids, 2));  // no window: the panes only
  bar->SetPaneText(0, u"a text long enough to live on the heap, not in the string itself", false);
  bar->SetPaneText(1, u"second", false);
  EXPECT_FALSE(bar->AllocElements(INT_MAX, INT_MAX));
  ASSERT_EQ(bar->m_ElementCount, 2);
  EXPECT_TRUE(bar->GetPaneText(0).IsEqual(u"a text long enough to live on the heap, not in the string itself", true));
  EXPECT_EQ(bar->GetItemID(1), 4u);
  EXPECT_FALSE(bar->SetIndicators(nullptr, INT_MAX));
  EXPECT_TRUE(bar->GetPaneText(1).IsEqual(u"second", true));
  // A later reallocation and the destructor free each text once.
  ASSERT_TRUE(bar->SetIndicators(nullptr, 3));
  EXPECT_EQ(bar->m_ElementCount, 3);
  EXPECT_TRUE(bar->GetPaneText(2).IsEmpty());
  bar.Remove();
}

}  // namespace

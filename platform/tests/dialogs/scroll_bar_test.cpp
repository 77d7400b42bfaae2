// Scroll bars: state, the control's taps, drags and held arrows, and windows' own bars.
#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/testing/window_recorder.h"
#include "platform/controls.h"
#include "platform/gdi.h"
#include "platform/gdi/window_dc.h"
#include "platform/metrics.h"
#include "platform/scroll_bar.h"

namespace {

std::vector<std::string> g_scrolls;

// "V 1 0 ctl": message (H or V), code, position in the high word, and whose bar it is;
// a drag also notes the track position the bar reports meanwhile.
std::string Note(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  std::string s = message == WM_VSCROLL ? "V " : "H ";
  s += std::to_string(LOWORD(wParam)) + " " + std::to_string(static_cast<short>(HIWORD(wParam)));
  s += lParam == 0 ? " own" : " ctl";
  if (LOWORD(wParam) == SB_THUMBTRACK) {
    SCROLLINFO si{sizeof(si), SIF_TRACKPOS, 0, 0, 0, 0, 0};
    GetScrollInfo(lParam ? static_cast<HWND>(lParam) : hwnd, lParam ? SB_CTL : SB_VERT, &si);
    s += " track=" + std::to_string(si.nTrackPos);
  }
  return s;
}

LRESULT ParentProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_HSCROLL || message == WM_VSCROLL) {
    g_scrolls.push_back(Note(hwnd, message, wParam, lParam));
    return 0;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

class ScrollBarTest : public wmtest::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    static const bool registered = [] {
      WNDCLASSW wc{};
      wc.lpfnWndProc = ParentProc;
      wc.hInstance = wmtest::kModule;
      wc.lpszClassName = u"ScrollParent";
      return RegisterClassW(&wc) != 0;
    }();
    (void)registered;
    g_scrolls.clear();
    parent_ = CreateWindowExW(0, u"ScrollParent", u"", WS_POPUP | WS_VISIBLE, 0, 0, 300, 300, 0, 0,
                              wmtest::kModule, nullptr);
  }
  void TearDown() override {
    platform::SetIdleHook({});
    WindowTest::TearDown();
  }
  // A bar at (10, 10) in the parent, 20 across and 200 long: arrows of 20, a trough of
  // 160; range 0..99 with a page of 10 makes a thumb of 16 that travels 144 pixels
  // over the positions 0..90.
  HWND MakeBar(DWORD style, int pos) {
    const bool vertical = (style & SBS_VERT) != 0;
    HWND bar = CreateWindowExW(0, kScrollBarClass, u"", WS_CHILD | WS_VISIBLE | style, 10, 10, vertical ? 20 : 200,
                               vertical ? 200 : 20, parent_, static_cast<HMENU>(5), wmtest::kModule, nullptr);
    SCROLLINFO si{sizeof(si), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 10, pos, 0};
    SetScrollInfo(bar, SB_CTL, &si, FALSE);
    return bar;
  }
  HWND parent_ = 0;
};

TEST_F(ScrollBarTest, PositionStaysWithinTheRangeLessThePage) {
  HWND w = wmtest::Make(u"W", WS_POPUP | WS_VISIBLE | WS_VSCROLL, 0, 0, 100, 100);
  SCROLLINFO si{sizeof(si), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 10, 500, 0};
  EXPECT_EQ(SetScrollInfo(w, SB_VERT, &si, FALSE), 90);  // max - page + 1
  struct Row {
    int set;
    int expect;
  } rows[] = {{-5, 0}, {45, 45}, {90, 90}, {91, 90}};
  for (const Row& r : rows) {
    SetScrollPos(w, SB_VERT, r.set, FALSE);
    EXPECT_EQ(GetScrollPos(w, SB_VERT), r.expect) << r.set;
  }
  SCROLLINFO bad{20, SIF_ALL, 0, 0, 0, 0, 0};
  EXPECT_FALSE(GetScrollInfo(w, SB_VERT, &bad));
  EXPECT_FALSE(GetScrollInfo(w, SB_CTL, &si));  // a window is no scroll-bar control
  // Without a drag the track position is the position.
  SCROLLINFO track{sizeof(track), SIF_TRACKPOS, 0, 0, 0, 0, -1};
  ASSERT_TRUE(GetScrollInfo(w, SB_VERT, &track));
  EXPECT_EQ(track.nTrackPos, 90);
}

// Messages that reached a bar through the subclass below.
std::vector<UINT> g_barMessages;
WNDPROC g_barProc = nullptr;
LRESULT RecordingBarProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message >= SBM_SETPOS && message <= SBM_GETSCROLLINFO) g_barMessages.push_back(message);
  return CallWindowProcW(g_barProc, hwnd, message, wParam, lParam);
}

TEST_F(ScrollBarTest, AControlOfACopiedClassKeepsItsBarAndIsAskedByMessage) {
  // A copy of the class under another name, with the control's own procedure.
  WNDCLASSW copy{};
  ASSERT_TRUE(GetClassInfoW(wmtest::kModule, kScrollBarClass, &copy));
  copy.hInstance = wmtest::kModule;
  copy.lpszClassName = u"CopiedScrollBar";
  ASSERT_NE(RegisterClassW(&copy), 0);
  HWND bar = CreateWindowExW(0, u"CopiedScrollBar", u"", WS_CHILD | WS_VISIBLE | SBS_VERT, 10, 10, 20, 200, parent_,
                             static_cast<HMENU>(6), wmtest::kModule, nullptr);
  ASSERT_NE(bar, HWND{0});
  int min = -1, max = -1;
  ASSERT_TRUE(GetScrollRange(bar, SB_CTL, &min, &max));
  EXPECT_EQ(min, 0);
  EXPECT_EQ(max, 100);
  g_barProc = reinterpret_cast<WNDPROC>(SetWindowLongW(bar, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&RecordingBarProc)));
  g_barMessages.clear();
  ASSERT_TRUE(SetScrollRange(bar, SB_CTL, 5, 60, FALSE));
  EXPECT_EQ(SetScrollPos(bar, SB_CTL, 70, TRUE), 5);
  EXPECT_EQ(GetScrollPos(bar, SB_CTL), 60);
  // The control's own messages answer from the same bar.
  EXPECT_EQ(SendMessageW(bar, SBM_GETPOS, 0, 0), 60);
  EXPECT_EQ(SendMessageW(bar, SBM_SETPOS, 20, FALSE), 60);
  ASSERT_TRUE(SendMessageW(bar, SBM_GETRANGE, reinterpret_cast<WPARAM>(&min), reinterpret_cast<LPARAM>(&max)));
  EXPECT_EQ(min, 5);
  EXPECT_EQ(max, 60);
  const std::vector<UINT> expect = {SBM_SETSCROLLINFO, SBM_GETSCROLLINFO, SBM_SETSCROLLINFO, SBM_GETSCROLLINFO,
                                    SBM_GETPOS,        SBM_SETPOS,        SBM_GETRANGE};
  EXPECT_EQ(g_barMessages, expect);
  DestroyWindow(bar);
  // A destroyed control has no bar left.
  EXPECT_FALSE(GetScrollRange(bar, SB_CTL, &min, &max));
}

TEST_F(ScrollBarTest, TapsOnArrowsTroughsAndThumbSendTheirCodes) {
  struct Case {
    DWORD style;
    int along;  // where along the bar the tap lands
    std::vector<std::string> expect;
  } cases[] = {
      {SBS_VERT, 5, {"V 0 0 ctl", "V 8 0 ctl"}},     // top arrow: line up
      {SBS_VERT, 50, {"V 2 0 ctl", "V 8 0 ctl"}},    // above the thumb (92..108): page up
      {SBS_VERT, 150, {"V 3 0 ctl", "V 8 0 ctl"}},   // below it: page down
      {SBS_VERT, 195, {"V 1 0 ctl", "V 8 0 ctl"}},   // bottom arrow: line down
      {SBS_VERT, 100, {"V 4 45 ctl", "V 8 0 ctl"}},  // the thumb, not moved
      {SBS_HORZ, 195, {"H 1 0 ctl", "H 8 0 ctl"}},   // a horizontal bar tells WM_HSCROLL
  };
  for (const Case& c : cases) {
    HWND bar = MakeBar(c.style, 45);
    g_scrolls.clear();
    const bool vertical = c.style & SBS_VERT;
    platform::InjectTap(vertical ? 20 : 10 + c.along, vertical ? 10 + c.along : 20);
    platform::PumpMessages();
    EXPECT_EQ(g_scrolls, c.expect) << c.along;
    // The bar itself does not move: the owner decides.
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 45);
    DestroyWindow(bar);
  }
  // A disabled bar takes no taps.
  HWND bar = MakeBar(SBS_VERT, 45);
  EnableScrollBar(bar, SB_CTL, ESB_DISABLE_BOTH);
  g_scrolls.clear();
  platform::InjectTap(20, 15);
  platform::PumpMessages();
  EXPECT_TRUE(g_scrolls.empty());
}

TEST_F(ScrollBarTest, DraggingTheThumbTracksAndEndsAtTheDrop) {
  MakeBar(SBS_VERT, 45);
  // Grabbed 8 pixels into the thumb (92..108); 36 pixels down stand for position 68,
  // 72 pixels for the top position 90, and further stays there.
  platform::InjectStylusDown(20, 10 + 100);
  platform::InjectStylusMove(20, 10 + 136);
  platform::InjectStylusMove(20, 10 + 172);
  platform::InjectStylusMove(20, 10 + 290);
  platform::InjectStylusUp(20, 10 + 290);
  platform::PumpMessages();
  const std::vector<std::string> expect = {"V 5 68 ctl track=68", "V 5 90 ctl track=90", "V 4 90 ctl",
                                           "V 8 0 ctl"};
  EXPECT_EQ(g_scrolls, expect);
}

TEST_F(ScrollBarTest, AHeldArrowRepeatsUntilLifted) {
  MakeBar(SBS_VERT, 45);
  int step = 0;
  platform::SetIdleHook([&] {
    switch (++step) {
      case 1: platform::AdvanceClock(399); return true;  // not yet
      case 2: platform::AdvanceClock(1); return true;    // the first repeat
      case 3: platform::AdvanceClock(100); return true;  // and the next
      case 4: platform::InjectStylusUp(20, 10 + 195); return true;
      default: return false;
    }
  });
  platform::InjectStylusDown(20, 10 + 195);
  platform::PumpMessages();
  const std::vector<std::string> expect = {"V 1 0 ctl", "V 1 0 ctl", "V 1 0 ctl", "V 8 0 ctl"};
  EXPECT_EQ(g_scrolls, expect);
}

TEST_F(ScrollBarTest, AWindowsOwnBarsAreDrawnAndTappedInItsFrame) {
  std::vector<std::string> own;
  wmtest::Behaviours()["W"] = [&](HWND hwnd, UINT m, WPARAM w, LPARAM l, LRESULT*) {
    if (m == WM_VSCROLL || m == WM_HSCROLL) own.push_back(Note(hwnd, m, w, l));
    return false;
  };
  HWND w = wmtest::Make(u"W", WS_POPUP | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL, 0, 0, 200, 200);
  const int cx = GetSystemMetrics(SM_CXVSCROLL), cy = GetSystemMetrics(SM_CYHSCROLL);
  RECT client;
  GetClientRect(w, &client);
  EXPECT_EQ(client.right, 200 - cx);
  EXPECT_EQ(client.bottom, 200 - cy);
  SCROLLINFO si{sizeof(si), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 10, 0, 0};
  SetScrollInfo(w, SB_VERT, &si, TRUE);
  SetScrollInfo(w, SB_HORZ, &si, TRUE);
  platform::PumpMessages();
  wmtest::TakeTrace();

  struct Tap {
    POINT at;
    std::vector<std::string> expect;
  } taps[] = {
      {{200 - cx / 2, 200 - cy - 2}, {"V 1 0 own", "V 8 0 own"}},  // the vertical bar's lower arrow
      {{2, 200 - cy / 2}, {"H 0 0 own", "H 8 0 own"}},             // the horizontal bar's left arrow
      {{200 - cx / 2, 200 - cy / 2}, {}},                          // the corner between them
      {{50, 50}, {}},                                              // the client area
  };
  for (const Tap& t : taps) {
    own.clear();
    platform::InjectTap(t.at.x, t.at.y);
    platform::PumpMessages();
    EXPECT_EQ(own, t.expect) << t.at.x << "," << t.at.y;
  }
  // The bars' taps never reached the window as presses of its own.
  for (const std::string& line : wmtest::TakeTrace()) {
    EXPECT_TRUE(line.rfind("W DOWN", 0) != 0 || line == "W DOWN 50,50 mk1" ||
                line == "W DOWN " + std::to_string(200 - cx / 2) + "," + std::to_string(200 - cy / 2) + " mk1")
        << line;
  }

  // The thumb (shadow grey) sits at the trough's top for position 0 and moves at once
  // when the position is set with redrawing.
  HDC screen = GetDC(0);
  const int length = 200 - cy, trough = length - 2 * cx, thumb = trough * 10 / 100;
  const int x = 200 - cx / 2;
  EXPECT_EQ(GetPixel(screen, x, cx + thumb / 2), GetSysColor(COLOR_BTNSHADOW));
  EXPECT_EQ(GetPixel(screen, x, length - cx - 3), GetSysColor(COLOR_SCROLLBAR));
  SetScrollPos(w, SB_VERT, 90, TRUE);
  EXPECT_EQ(GetPixel(screen, x, cx + thumb / 2), GetSysColor(COLOR_SCROLLBAR));
  EXPECT_EQ(GetPixel(screen, x, length - cx - 3), GetSysColor(COLOR_BTNSHADOW));
  ReleaseDC(0, screen);
}

TEST_F(ScrollBarTest, AListShowsItsBarWhileRowsAreOutOfView) {
  // Rows of 20 in a list 80 high: four in view.
  HWND list = CreateWindowExW(0, kListBoxClass, u"", WS_CHILD | WS_VISIBLE | WS_VSCROLL, 10, 10, 120, 80, parent_,
                              static_cast<HMENU>(6), wmtest::kModule, nullptr);
  SendMessageW(list, LB_SETITEMHEIGHT, 0, 20);
  SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"first"));
  EXPECT_FALSE(GetWindowLongW(list, GWL_STYLE) & WS_VSCROLL);  // everything fits
  for (int i = 1; i < 10; ++i) SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"row"));
  ASSERT_TRUE(GetWindowLongW(list, GWL_STYLE) & WS_VSCROLL);
  SCROLLINFO si{sizeof(si), SIF_ALL, 0, 0, 0, 0, 0};
  ASSERT_TRUE(GetScrollInfo(list, SB_VERT, &si));
  EXPECT_EQ(si.nMax, 9);
  EXPECT_EQ(si.nPage, 4u);
  EXPECT_EQ(si.nPos, 0);

  // The bar runs along the list's right edge, on the screen from (10 + 120 - cx, 10).
  const int cx = GetSystemMetrics(SM_CXVSCROLL);
  const int bar_x = 10 + 120 - cx / 2;
  struct Step {
    std::function<void()> act;
    int top;
  } steps[] = {
      {[&] { platform::InjectTap(bar_x, 10 + 80 - 2); }, 1},  // the lower arrow: a row
      {[&] { platform::InjectTap(bar_x, 10 + 80 - cx - 2); }, 5},  // the trough below the thumb: a page
      {[&] { platform::InjectTap(bar_x, 10 + 80 - 2); }, 6},  // and no further than the last page
      {[&] { SendMessageW(list, LB_SETCURSEL, 0, 0); }, 0},   // the selection is brought into view
      {[&] { SendMessageW(list, LB_SETTOPINDEX, 9, 0); }, 6},
      {[&] {
         SetFocus(list);
         platform::InjectKey(VK_HOME);
       }, 0},
      {[&] { platform::InjectKey(VK_END); }, 6},
  };
  for (size_t i = 0; i < std::size(steps); ++i) {
    steps[i].act();
    platform::PumpMessages();
    EXPECT_EQ(SendMessageW(list, LB_GETTOPINDEX, 0, 0), steps[i].top) << i;
    EXPECT_EQ(GetScrollPos(list, SB_VERT), steps[i].top) << i;
  }
  // Dragging the thumb to the top scrolls while it moves.
  const int thumb_y = 10 + 80 - cx - 2;  // the thumb sits at the bottom for the last page
  LRESULT top_while_held = -1;
  platform::SetIdleHook([&] {
    if (top_while_held != -1) return false;
    top_while_held = SendMessageW(list, LB_GETTOPINDEX, 0, 0);
    platform::InjectStylusUp(bar_x, 0);
    return true;
  });
  platform::InjectStylusDown(bar_x, thumb_y);
  platform::InjectStylusMove(bar_x, 0);
  platform::PumpMessages();
  EXPECT_EQ(top_while_held, 0);
  SendMessageW(list, LB_RESETCONTENT, 0, 0);
  EXPECT_FALSE(GetWindowLongW(list, GWL_STYLE) & WS_VSCROLL);
}

}  // namespace

/*
 * Checks the window manager against exact message traces and return values: creation and
 * destruction, classes, stacking, activation, geometry, metrics, text and sending between threads.
 * Tests build a small window tree with Make, act on it through the Win32 calls, and compare what
 * TakeTrace returns, which also empties the log for the next step. Handlers in Behaviours are
 * found by window title and can answer a message or watch state while it is being delivered. Steps
 * within a test build on each other, since stacking, the active window and the DPI setting carry
 * over from one to the next.
 */
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "platform/debug_output.h"
#include "platform/message_queue.h"
#include "platform/metrics.h"
#include "platform/timers.h"
#include "platform/testing/temp_folder.h"
#include "platform/testing/window_recorder.h"

namespace {

using wmtest::Make;
using wmtest::TakeTrace;
using Lines = std::vector<std::string>;

class Windows : public wmtest::WindowTest {};

TEST_F(Windows, CreationAndDestructionTrace) {
  CREATESTRUCTW seen{};
  wmtest::Behaviours()["A"] = [&](HWND, UINT m, WPARAM, LPARAM l, LRESULT*) {
    if (m == WM_NCCREATE) seen = *reinterpret_cast<const CREATESTRUCTW*>(l);
    return false;
  };
  const HWND a = Make(u"A", WS_POPUP | WS_VISIBLE, 10, 60, 200, 100);
  ASSERT_NE(a, 0u);
  // Size and position are reported before the window is shown, and activation comes before focus.
  // The dash stands for no other window.
  EXPECT_EQ(TakeTrace(), (Lines{"A NCCREATE", "A CREATE", "A SIZE 200x100", "A MOVE 10,60",
                                "A SHOWWINDOW 1", "A NCACTIVATE 1", "A ACTIVATE 1 -",
                                "A SETFOCUS -"}));
  EXPECT_EQ(seen.x, 10);
  EXPECT_EQ(seen.y, 60);
  EXPECT_EQ(seen.cx, 200);
  EXPECT_EQ(seen.cy, 100);
  EXPECT_EQ(seen.hInstance, wmtest::kModule);
  // The style field is signed and WS_POPUP sets its top bit, so it is cast back to DWORD before
  // comparing.
  EXPECT_EQ(static_cast<DWORD>(seen.style), WS_POPUP | WS_VISIBLE);
  EXPECT_EQ(std::u16string(seen.lpszName), u"A");
  EXPECT_EQ(std::u16string(seen.lpszClass), u"Recorder");

  const HWND b = Make(u"B", WS_CHILD | WS_VISIBLE | WS_BORDER, 5, 6, 50, 40, a);
  ASSERT_NE(b, 0u);
  // The border takes one pixel a side, so 50x40 leaves a client area of 48x38, and MOVE reports
  // the client origin, 5+1 and 6+1. A child is shown without taking activation or focus.
  EXPECT_EQ(TakeTrace(), (Lines{"B NCCREATE", "B CREATE", "B SIZE 48x38", "B MOVE 6,7",
                                "B SHOWWINDOW 1"}));
  EXPECT_EQ(SetFocus(b), a);
  EXPECT_EQ(TakeTrace(), (Lines{"A KILLFOCUS B", "B SETFOCUS A"}));

  EXPECT_TRUE(DestroyWindow(a));
  // Focus and activation are given up first. DESTROY then goes from parent to child, while
  // NCDESTROY goes from child to parent, so the parent outlives its children.
  EXPECT_EQ(TakeTrace(), (Lines{"B KILLFOCUS -", "A NCACTIVATE 0", "A ACTIVATE 0 -", "A DESTROY",
                                "B DESTROY", "B NCDESTROY", "A NCDESTROY"}));
  EXPECT_FALSE(IsWindow(a));
  EXPECT_FALSE(IsWindow(b));
  EXPECT_EQ(GetFocus(), 0u);
  EXPECT_EQ(GetActiveWindow(), 0u);
}

TEST_F(Windows, RefusedCreationDestroysTheWindow) {
  for (UINT refuse : {WM_NCCREATE, WM_CREATE}) {
    wmtest::Behaviours()["F"] = [refuse](HWND, UINT m, WPARAM, LPARAM, LRESULT* r) {
      // The two messages refuse in different ways: WM_NCCREATE with FALSE, WM_CREATE with -1.
      // Either way the window still gets DESTROY and NCDESTROY, so clean-up placed there also runs
      // for a failed creation.
      if (m != refuse) return false;
      *r = m == WM_CREATE ? -1 : FALSE;
      return true;
    };
    EXPECT_EQ(Make(u"F", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10), 0u);
    Lines expected{"F NCCREATE"};
    if (refuse == WM_CREATE) expected.push_back("F CREATE");
    expected.push_back("F DESTROY");
    expected.push_back("F NCDESTROY");
    EXPECT_EQ(TakeTrace(), expected);
  }
  EXPECT_EQ(Make(u"X", WS_CHILD, 0, 0, 10, 10, 0), 0u);  // a child needs a parent
  EXPECT_EQ(CreateWindowExW(0, u"NoSuchClass", u"X", WS_POPUP, 0, 0, 1, 1, 0, 0, 0, nullptr), 0u);
}

TEST_F(Windows, StaleHandlesNameNothing) {
  const HWND a = Make(u"A", WS_POPUP, 0, 0, 10, 10);
  ASSERT_TRUE(DestroyWindow(a));
  std::vector<HWND> later;
  // If handles were reused quickly, one of these twenty windows would take the old value, and the
  // stale handle would name a live window in the checks below.
  for (int i = 0; i < 20; ++i) later.push_back(Make(u"L", WS_POPUP, 0, 0, 10, 10));
  for (HWND h : later) EXPECT_NE(h, a);
  EXPECT_FALSE(IsWindow(a));
  EXPECT_FALSE(PostMessageW(a, WM_USER, 0, 0));
  EXPECT_EQ(SendMessageW(a, WM_GETTEXTLENGTH, 0, 0), 0);
  EXPECT_EQ(GetWindowLongW(a, GWL_STYLE), 0);
  EXPECT_FALSE(DestroyWindow(a));
  EXPECT_EQ(SetTimer(a, 1, 10, nullptr), 0u);
}

TEST_F(Windows, ClassesCompareWithoutCaseAndSystemClassesServeEveryModule) {
  // Static because the window procedure below must convert to a plain function pointer, and so
  // cannot capture a local.
  static int button_messages = 0;
  WNDCLASSW wc{};
  wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    ++button_messages;
    return DefWindowProcW(h, m, w, l);
  };
  wc.lpszClassName = u"TestButton";
  // Room for two pointer-sized slots, at offsets 0 and 8; offset 16 is the first one outside and
  // reads as 0 below.
  wc.cbWndExtra = 16;
  ASSERT_NE(platform::RegisterSystemClass(&wc), 0);
  WNDCLASSW copy{};
  ASSERT_TRUE(GetClassInfoW(0, u"TESTBUTTON", &copy));
  EXPECT_EQ(copy.lpfnWndProc, wc.lpfnWndProc);
  ASSERT_TRUE(GetClassInfoW(12345, u"testbutton", &copy));  // found for any module
  // Registering the filled-in copy under a new name makes a class that keeps the original
  // procedure and extra bytes. That is why creating a window of it moves button_messages.
  copy.lpszClassName = u"WCE_TestButton";
  copy.hInstance = wmtest::kModule;
  ASSERT_NE(RegisterClassW(&copy), 0);
  EXPECT_EQ(RegisterClassW(&copy), 0);  // once per module
  const HWND b = CreateWindowExW(0, u"wce_testbutton", u"b", WS_POPUP, 0, 0, 10, 10, 0, 0,
                                 wmtest::kModule, nullptr);
  ASSERT_NE(b, 0u);
  EXPECT_GT(button_messages, 0);
  char16_t name[64];
  EXPECT_EQ(GetClassNameW(b, name, 64), 14);
  EXPECT_EQ(std::u16string(name), u"WCE_TestButton");
  EXPECT_EQ(GetWindowLongW(b, 8), 0);
  // The value needs more than 32 bits, so a slot that kept just the low half would fail the next
  // check.
  SetWindowLongW(b, 8, 0x1234567890);
  EXPECT_EQ(GetWindowLongW(b, 8), 0x1234567890);
  EXPECT_EQ(GetWindowLongW(b, 16), 0);  // beyond the extra bytes
  // A class registered with RegisterClassW belongs to its module, unlike the system class found
  // above for module 12345.
  EXPECT_FALSE(GetClassInfoW(wmtest::kModule + 1, u"WCE_TestButton", &copy));
  // Class longs are shared by the class's windows.
  EXPECT_EQ(SetClassLongW(b, GCL_HCURSOR, 32512), 0);
  EXPECT_EQ(GetClassLongW(b, GCL_HCURSOR), 32512);
  EXPECT_EQ(GetClassLongW(b, GCL_WNDPROC), reinterpret_cast<LONG_PTR>(wc.lpfnWndProc));
  EXPECT_FALSE(UnregisterClassW(u"WCE_TestButton", wmtest::kModule));  // a window lives
  DestroyWindow(b);
  EXPECT_TRUE(UnregisterClassW(u"WCE_TestButton", wmtest::kModule));
}

TEST_F(Windows, ChildrenKeepCreationOrder) {
  const HWND p = Make(u"P", WS_POPUP, 0, 0, 100, 100);
  // After the parent come the extended style, the class name and the control id, which GetDlgItem
  // looks up below.
  const HWND c1 = Make(u"1", WS_CHILD, 0, 0, 10, 10, p, 0, u"Recorder", 101);
  const HWND c2 = Make(u"2", WS_CHILD, 0, 0, 10, 10, p, 0, u"Recorder", 102);
  const HWND c3 = Make(u"3", WS_CHILD, 0, 0, 10, 10, p, 0, u"Recorder", 103);
  EXPECT_EQ(GetWindow(p, GW_CHILD), c1);
  EXPECT_EQ(GetWindow(c1, GW_HWNDNEXT), c2);
  EXPECT_EQ(GetWindow(c2, GW_HWNDNEXT), c3);
  EXPECT_EQ(GetWindow(c3, GW_HWNDNEXT), 0u);
  EXPECT_EQ(GetWindow(c3, GW_HWNDPREV), c2);
  EXPECT_EQ(GetDlgItem(p, 102), c2);
  EXPECT_EQ(GetDlgCtrlID(c3), 103);
  EXPECT_EQ(GetParent(c2), p);
  EXPECT_TRUE(IsChild(p, c2));
  // Restacking: to the top, to the bottom, below a sibling.
  SetWindowPos(c3, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_EQ(GetWindow(p, GW_CHILD), c3);
  SetWindowPos(c3, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_EQ(GetWindow(c2, GW_HWNDNEXT), c3);
  // The second argument is the sibling to go below. From 1,2,3 the calls give 3,1,2 for the top,
  // 1,2,3 for the bottom, and now 2,1,3.
  SetWindowPos(c1, c2, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_EQ(GetWindow(p, GW_CHILD), c2);
  EXPECT_EQ(GetWindow(c2, GW_HWNDNEXT), c1);
  // Reparenting puts a window at the bottom of its new parent's children.
  const HWND q = Make(u"Q", WS_POPUP, 0, 0, 100, 100);
  EXPECT_EQ(SetParent(c2, q), p);
  EXPECT_EQ(GetParent(c2), q);
  EXPECT_EQ(GetWindow(p, GW_CHILD), c1);
  EXPECT_EQ(SetParent(q, c2), 0u);  // not under its own descendant
}

TEST_F(Windows, PopupsAnswerTheirOwnerAndStayAboveIt) {
  const HWND owner = Make(u"O", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  const HWND child = Make(u"C", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, owner);
  const HWND popup = Make(u"U", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, child);
  EXPECT_EQ(GetParent(popup), owner);  // the owner is the child's top-level window
  EXPECT_EQ(GetWindow(popup, GW_OWNER), owner);
  const HWND plain = Make(u"N", WS_VISIBLE, 0, 0, 50, 50, owner);
  EXPECT_EQ(GetParent(plain), 0u);  // only pop-ups answer the owner
  SetActiveWindow(owner);
  // However the owner is raised, its owned windows stay above it.
  HWND first = GetWindow(GetDesktopWindow(), GW_CHILD);
  std::vector<HWND> order;
  for (HWND h = first; h; h = GetWindow(h, GW_HWNDNEXT)) order.push_back(h);
  // A smaller position is higher on the screen. A window missing from the list gets the list's
  // size, so a missing popup or plain window fails the comparisons.
  auto pos = [&](HWND h) { return std::find(order.begin(), order.end(), h) - order.begin(); };
  EXPECT_LT(pos(popup), pos(owner));
  EXPECT_LT(pos(plain), pos(owner));
  // Destroying the owner takes its owned windows first.
  TakeTrace();
  DestroyWindow(owner);
  EXPECT_FALSE(IsWindow(popup));
  EXPECT_FALSE(IsWindow(plain));
}

TEST_F(Windows, SetWindowPosSendsOnlyChanges) {
  const HWND p = Make(u"P", WS_POPUP | WS_VISIBLE, 0, 30, 300, 300);
  const HWND c = Make(u"C", WS_CHILD | WS_VISIBLE, 10, 10, 50, 50, p);
  TakeTrace();
  struct Case {
    int x, y, cx, cy;
    UINT flags;
    Lines trace;
  };
  // The cases run in order on one window, so each starts from where the last one left it.
  // Coordinates masked by a flag are ignored, as 99,99 is under SWP_NOMOVE. When both change, SIZE
  // comes before MOVE, and hiding or showing through the flags adds no line here.
  const Case cases[] = {
      {10, 10, 50, 50, 0, {}},  // unchanged: nothing
      {20, 10, 50, 50, SWP_NOSIZE, {"C MOVE 20,10"}},
      {99, 99, 60, 70, SWP_NOMOVE, {"C SIZE 60x70"}},
      {-5, -7, 1, 1, SWP_NOSIZE | SWP_NOZORDER, {"C MOVE -5,-7"}},  // signed halves
      {0, 0, 10, 20, 0, {"C SIZE 10x20", "C MOVE 0,0"}},
      {0, 0, 10, 20, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE, {}},
      {0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_HIDEWINDOW, {}},
      {0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW, {}},
  };
  for (const Case& k : cases) {
    EXPECT_TRUE(SetWindowPos(c, 0, k.x, k.y, k.cx, k.cy, k.flags));
    EXPECT_EQ(TakeTrace(), k.trace) << k.x << "," << k.y << " " << k.flags;
  }
  RECT r;
  GetWindowRect(c, &r);
  // GetWindowRect answers in screen coordinates: the child is at 0,0 in a parent at 0,30, so its
  // top is 30.
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.top, 30);
  EXPECT_EQ(r.right, 10);
  EXPECT_TRUE(IsWindowVisible(c));
  SetWindowPos(c, 0, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_HIDEWINDOW);
  EXPECT_FALSE(IsWindowVisible(c));
  // A top-level window is activated unless told otherwise.
  const HWND q = Make(u"Q", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10);
  EXPECT_EQ(GetActiveWindow(), q);
  // This call and the next differ in SWP_NOACTIVATE, and it alone decides whether p takes the
  // activation from q; leaving the stacking order alone does not prevent it.
  SetWindowPos(p, 0, 1, 1, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  EXPECT_EQ(GetActiveWindow(), q);
  SetWindowPos(p, 0, 2, 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  EXPECT_EQ(GetActiveWindow(), p);
  // Topmost windows stay above the others.
  SetWindowPos(q, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  // HWND_TOP raises p to the top of the ordinary windows, which is still below the topmost q.
  SetWindowPos(p, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_EQ(GetWindow(GetDesktopWindow(), GW_CHILD), q);
  EXPECT_TRUE(GetWindowLongW(q, GWL_EXSTYLE) & WS_EX_TOPMOST);
}

// A pop-up that never takes the activation (the shell's bars) is shown, raised and
// moved on top while the window the user works in stays active; asked by name it
// still becomes active.
TEST_F(Windows, APopupThatNeverActivatesLeavesTheActiveWindowWhereverItIsShown) {
  const HWND frame = Make(u"F", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  ASSERT_EQ(GetActiveWindow(), frame);
  const HWND created = Make(u"B", WS_POPUP | WS_VISIBLE, 0, 90, 100, 10, frame, WS_EX_NOACTIVATE);
  EXPECT_TRUE(IsWindowVisible(created));
  EXPECT_EQ(GetActiveWindow(), frame) << "created visible";
  const HWND bar = Make(u"M", WS_POPUP, 0, 90, 100, 10, frame, WS_EX_NOACTIVATE);
  // The ways run in order on the same window. The first finds it hidden, the next two find it
  // already visible, and the last hides it again so that SW_SHOWNORMAL has something to show.
  const struct {
    const char* how;
    std::function<void()> act;
  } ways[] = {
      {"ShowWindow SW_SHOW", [&] { ShowWindow(bar, SW_SHOW); }},
      {"BringWindowToTop", [&] { BringWindowToTop(bar); }},
      {"SetWindowPos HWND_TOP", [&] { SetWindowPos(bar, HWND_TOP, 0, 80, 100, 10, SWP_SHOWWINDOW); }},
      {"ShowWindow SW_SHOWNORMAL after a hide", [&] {
         ShowWindow(bar, SW_HIDE);
         ShowWindow(bar, SW_SHOWNORMAL);
       }},
  };
  for (const auto& way : ways) {
    way.act();
    EXPECT_TRUE(IsWindowVisible(bar)) << way.how;
    EXPECT_EQ(GetActiveWindow(), frame) << way.how;
  }
  EXPECT_EQ(GetWindow(GetDesktopWindow(), GW_CHILD), bar) << "raised all the same";
  SetActiveWindow(bar);
  EXPECT_EQ(GetActiveWindow(), bar);
}

TEST_F(Windows, DeferredBatchPlacesEveryWindowBeforeNotifying) {
  const HWND p = Make(u"P", WS_POPUP | WS_VISIBLE, 0, 0, 300, 300);
  const HWND a = Make(u"A", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, p);
  const HWND b = Make(u"B", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, p);
  const HWND c = Make(u"C", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, p);
  std::vector<RECT> seen;
  wmtest::Behaviours()["A"] = [&](HWND, UINT m, WPARAM, LPARAM, LRESULT*) {
    // A is the first to be notified, so its first WM_SIZE is the earliest moment a handler can
    // look. If B and C were placed one at a time, their old rectangles would be recorded here. The
    // parent is at 0,0 without a frame, so screen and parent coordinates agree.
    if (m == WM_SIZE && seen.empty()) {
      for (HWND h : {a, b, c}) {
        RECT r;
        GetWindowRect(h, &r);
        seen.push_back(r);
      }
    }
    return false;
  };
  TakeTrace();
  HDWP batch = BeginDeferWindowPos(3);
  // The handle has to be taken from the return value each time, as the call may give back a
  // different one, or 0 on failure.
  batch = DeferWindowPos(batch, a, 0, 0, 0, 100, 20, SWP_NOZORDER);
  batch = DeferWindowPos(batch, b, 0, 0, 20, 100, 30, SWP_NOZORDER);
  batch = DeferWindowPos(batch, c, 0, 10, 50, 10, 10, SWP_NOZORDER);  // moves only
  ASSERT_NE(batch, 0u);
  ASSERT_TRUE(EndDeferWindowPos(batch));
  // A grows in place at 0,0 and so gets no MOVE; C keeps its 10 by 10 size and so gets no SIZE.
  EXPECT_EQ(TakeTrace(), (Lines{"A SIZE 100x20", "B SIZE 100x30", "B MOVE 0,20", "C MOVE 10,50"}));
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].bottom, 20);
  EXPECT_EQ(seen[1].top, 20);
  EXPECT_EQ(seen[1].bottom, 50);
  EXPECT_EQ(seen[2].left, 10);
  EXPECT_EQ(DeferWindowPos(BeginDeferWindowPos(1), 999999, 0, 0, 0, 1, 1, 0), 0u);
}

TEST_F(Windows, ClientRectangleFollowsTheStyleAtEitherDpi) {
  struct Case {
    DWORD style, ex_style;
    int dpi;
    RECT client;  // of a 200 x 100 window
  };
  // Frames count twice and scale with the DPI, while the thin border stays at one pixel. A caption
  // at 192 leaves 100-2-52 = 46 rows, and at 96 leaves 100-2-26 = 72. A sizing frame at 192 takes
  // 8 a side, so 200 becomes 184. A scroll bar counts once: 200-26 = 174.
  const Case cases[] = {
      {WS_POPUP, 0, 192, {0, 0, 200, 100}},
      {WS_POPUP | WS_BORDER, 0, 192, {0, 0, 198, 98}},
      {WS_POPUP | WS_CAPTION, 0, 192, {0, 0, 198, 46}},
      {WS_POPUP | WS_CAPTION, 0, 96, {0, 0, 198, 72}},
      {WS_POPUP | WS_THICKFRAME, 0, 192, {0, 0, 184, 84}},
      {WS_POPUP | WS_DLGFRAME, 0, 96, {0, 0, 194, 94}},
      {WS_POPUP | WS_VSCROLL, 0, 192, {0, 0, 174, 100}},
      {WS_POPUP | WS_HSCROLL | WS_VSCROLL, 0, 96, {0, 0, 187, 87}},
      {WS_POPUP, WS_EX_CLIENTEDGE, 192, {0, 0, 192, 92}},
      {WS_POPUP, WS_EX_STATICEDGE, 192, {0, 0, 198, 98}},
      {WS_POPUP | WS_BORDER, WS_EX_DLGMODALFRAME, 96, {0, 0, 192, 92}},
  };
  for (const Case& k : cases) {
    // Set before the window is made and measured, since the frame sizes and the metrics read below
    // depend on it.
    platform::SetSetting("Dpi", std::to_string(k.dpi));
    const HWND w = Make(u"W", k.style, 0, 0, 200, 100, 0, k.ex_style);
    RECT c;
    ASSERT_TRUE(GetClientRect(w, &c));
    EXPECT_TRUE(EqualRect(&c, &k.client))
        << std::hex << k.style << " " << k.ex_style << " " << std::dec << k.dpi << ": "
        << c.right << "x" << c.bottom;
    // AdjustWindowRectEx undoes the frame (scroll bars aside).
    RECT adjusted = c;
    // AdjustWindowRectEx knows nothing of scroll bars, so they are added by hand: at 192, 174+26
    // gives back 200.
    if (k.style & WS_VSCROLL) adjusted.right += GetSystemMetrics(SM_CXVSCROLL);
    if (k.style & WS_HSCROLL) adjusted.bottom += GetSystemMetrics(SM_CYHSCROLL);
    AdjustWindowRectEx(&adjusted, k.style, FALSE, k.ex_style);
    EXPECT_EQ(adjusted.right - adjusted.left, 200);
    EXPECT_EQ(adjusted.bottom - adjusted.top, 100);
    DestroyWindow(w);
  }
  // Toggling a scroll bar through the style word changes the client area at once.
  platform::SetSetting("Dpi", "192");
  const HWND w = Make(u"W", WS_POPUP, 0, 0, 200, 100);
  SetWindowLongW(w, GWL_STYLE, GetWindowLongW(w, GWL_STYLE) | WS_HSCROLL);
  RECT c;
  GetClientRect(w, &c);
  EXPECT_EQ(c.bottom, 74);
  SetWindowLongW(w, GWL_STYLE, GetWindowLongW(w, GWL_STYLE) & ~WS_HSCROLL);
  GetClientRect(w, &c);
  EXPECT_EQ(c.bottom, 100);
  // And a frame change tells the window its new size.
  TakeTrace();
  SetWindowLongW(w, GWL_STYLE, GetWindowLongW(w, GWL_STYLE) | WS_VSCROLL);
  // Writing the style changes the client area but sends no size message. SWP_FRAMECHANGED reports
  // it even though neither size nor position is changed, so the two calls together leave one SIZE
  // line.
  SetWindowPos(w, 0, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
  EXPECT_EQ(TakeTrace(), (Lines{"W SIZE 174x100"}));
}

TEST_F(Windows, MetricsTablePerDpi) {
  struct Case {
    int index, at96, at192;
  };
  // Most entries double from 96 to 192, but the border stays at 1, and an unknown index gives 0
  // instead of failing.
  const Case cases[] = {
      {SM_CXVSCROLL, 13, 26}, {SM_CYHSCROLL, 13, 26}, {SM_CYCAPTION, 26, 52},
      {SM_CYMENU, 26, 52},    {SM_CXICON, 32, 64},    {SM_CXBORDER, 1, 1},
      {SM_CYBORDER, 1, 1},    {SM_CXEDGE, 2, 4},      {SM_CXDLGFRAME, 3, 6},
      {SM_CXFRAME, 4, 8},     {SM_CXSMICON, 16, 32},  {9999, 0, 0},
  };
  for (int dpi : {96, 192}) {
    platform::SetSetting("Dpi", std::to_string(dpi));
    for (const Case& k : cases) {
      EXPECT_EQ(GetSystemMetrics(k.index), dpi == 96 ? k.at96 : k.at192) << k.index << " " << dpi;
    }
  }
}

TEST_F(Windows, TextAndLongs) {
  const HWND w = Make(u"Title", WS_POPUP, 0, 0, 10, 10);
  char16_t buf[4];
  EXPECT_EQ(GetWindowTextLengthW(w), 5);
  EXPECT_EQ(GetWindowTextW(w, buf, 4), 3);  // truncated, terminated
  EXPECT_EQ(std::u16string(buf), u"Tit");
  EXPECT_TRUE(SetWindowTextW(w, u"New"));
  EXPECT_EQ(GetWindowTextLengthW(w), 3);
  EXPECT_EQ(SetWindowLongW(w, GWL_USERDATA, 0x7FFF00001234), 0);
  EXPECT_EQ(GetWindowLongW(w, GWL_USERDATA), 0x7FFF00001234);  // pointer-sized
  const LONG_PTR old_proc = GetWindowLongW(w, GWL_WNDPROC);
  static int calls = 0;
  // The unary plus turns the lambda into a function pointer, which can then be stored as a
  // LONG_PTR.
  SetWindowLongW(w, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(+[](HWND h, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
    ++calls;
    return DefWindowProcW(h, m, wp, lp);
  }));
  SendMessageW(w, WM_USER, 0, 0);
  EXPECT_EQ(calls, 1);
  EXPECT_NE(old_proc, 0);
  // The style comes back as a signed LONG widened to pointer size, so WS_POPUP with its top bit
  // set is negative. The two casts build the same value; the plain unsigned constant would not
  // match.
  EXPECT_EQ(GetWindowLongW(w, GWL_STYLE), static_cast<LONG_PTR>(static_cast<LONG>(WS_POPUP)));
}

TEST_F(Windows, RegisteredMessagesAndEnumeration) {
  const UINT a = RegisterWindowMessageW(u"GnxPing");
  EXPECT_GE(a, 0xC000u);
  // SetCursor returns the cursor it replaces: 0 at first, then the 32514 set here.
  EXPECT_EQ(SetCursor(32514), 0u);
  EXPECT_EQ(SetCursor(0), 32514u);
  // ShowCursor returns a running count, so hiding takes it to -1 and the matching show brings it
  // back to 0.
  EXPECT_EQ(ShowCursor(FALSE), -1);
  EXPECT_EQ(ShowCursor(TRUE), 0);
  EXPECT_EQ(RegisterWindowMessageW(u"gnxPING"), a);
  EXPECT_NE(RegisterWindowMessageW(u"GnxPong"), a);
  EXPECT_EQ(RegisterWindowMessageW(u""), 0u);
  const HWND x = Make(u"X", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10);
  const HWND y = Make(u"Y", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10);
  std::vector<HWND> seen;
  // The callback is a plain function pointer, so the vector's address travels through the LPARAM.
  EnumWindows([](HWND h, LPARAM l) {
    reinterpret_cast<std::vector<HWND>*>(l)->push_back(h);
    return TRUE;
  }, reinterpret_cast<LPARAM>(&seen));
  EXPECT_EQ(seen, (std::vector<HWND>{y, x}));  // topmost first
  seen.clear();
  EnumWindows([](HWND h, LPARAM l) {
    reinterpret_cast<std::vector<HWND>*>(l)->push_back(h);
    return FALSE;  // stops at the first
  }, reinterpret_cast<LPARAM>(&seen));
  EXPECT_EQ(seen.size(), 1u);
  // Taking the foreground also raises the window, so x passes y in the stacking order.
  EXPECT_TRUE(SetForegroundWindow(x));
  EXPECT_EQ(GetForegroundWindow(), x);
  EXPECT_EQ(GetWindow(GetDesktopWindow(), GW_CHILD), x);
  EXPECT_TRUE(BringWindowToTop(y));
  EXPECT_EQ(GetWindow(GetDesktopWindow(), GW_CHILD), y);
}

TEST_F(Windows, SendingToAnotherThreadsWindowIsRefused) {
  platform::testing::TempFolder folder;  // the refusal is logged in the debug log there
  static int calls = 0;
  wmtest::Behaviours()["W"] = [](HWND, UINT m, WPARAM, LPARAM, LRESULT* r) {
    if (m != WM_USER + 5) return false;
    ++calls;
    *r = 42;
    return true;
  };
  const HWND w = Make(u"W", WS_POPUP, 0, 0, 10, 10);
  EXPECT_EQ(SendMessageW(w, WM_USER + 5, 0, 0), 42);
  // Starts at -1 so that the 0 checked below must have come from the refused call.
  LRESULT from_worker = -1;
  // The join lets this thread read from_worker and calls without a lock. The count of 1 then shows
  // that the handler ran for the send from its own thread and not for the worker's.
  std::thread([&] { from_worker = SendMessageW(w, WM_USER + 5, 0, 0); }).join();
  EXPECT_EQ(from_worker, 0);
  EXPECT_EQ(calls, 1);
  const auto log = platform::RecentDebugOutput();
  ASSERT_FALSE(log.empty());
  EXPECT_NE(log.back().find(u"another thread"), std::u16string::npos);
}

}  // namespace

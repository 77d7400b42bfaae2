/*
 * Exercises how the message queue hands out posts, input, paints and timer ticks, then how the
 * clipboard and window regions keep what they are given. Tests make windows that log messages
 * under their titles, set a handler by title in Behaviours where a message needs a special answer,
 * and run a GetMessageW or PeekMessageW loop or PumpMessages. TakeTrace returns the log and
 * empties it, so a bare call discards earlier lines before the step under test. Time moves through
 * AdvanceClock, and an idle hook can feed a loop that would otherwise wait.
 */
#include <gtest/gtest.h>

#include <thread>

#include "gdi/region_object.h"
#include "platform/clipboard.h"
#include "platform/clock.h"
#include "platform/gdi/object.h"
#include "platform/gdi/region.h"
#include "platform/message_queue.h"
#include "platform/timers.h"
#include "platform/testing/window_recorder.h"

namespace {

using wmtest::Make;
using wmtest::TakeTrace;
using Lines = std::vector<std::string>;

class WindowQueue : public wmtest::WindowTest {};

TEST_F(WindowQueue, WorkerPostsReachANestedLoopInOrder) {
  constexpr int kCount = 10000;
  std::vector<WPARAM> received;
  bool nested_done = false;
  const HWND w = Make(u"W", WS_POPUP, 0, 0, 10, 10);
  // A handler that returns true has dealt with the message; false passes it on to default
  // processing.
  wmtest::Behaviours()["W"] = [&](HWND, UINT m, WPARAM wp, LPARAM, LRESULT*) {
    if (m == WM_USER + 1) {
      // A modal loop of its own, as a dialog runs, until the worker says it is done.
      MSG inner;
      // This loop runs while the outer DispatchMessageW is still on the stack, and its dispatches
      // re-enter this handler to fill received. WM_USER + 3 is the worker's last post, so with
      // order kept all 10000 numbers are in before the break.
      while (GetMessageW(&inner, 0, 0, 0) > 0) {
        if (inner.message == WM_USER + 3) break;
        DispatchMessageW(&inner);
      }
      nested_done = true;
      PostQuitMessage(5);
      return true;
    }
    if (m == WM_USER + 2) received.push_back(wp);
    return m == WM_USER + 2;
  };
  wmtest::Trace().clear();
  // Queued before the worker exists, so the nested loop is entered before the first numbered
  // message is taken.
  PostMessageW(w, WM_USER + 1, 0, 0);
  std::thread worker([w] {
    for (int i = 0; i < kCount; ++i) PostMessageW(w, WM_USER + 2, static_cast<WPARAM>(i), 0);
    PostMessageW(w, WM_USER + 3, 0, 0);
  });
  MSG m;
  int code = -1;
  while (true) {
    const BOOL r = GetMessageW(&m, 0, 0, 0);
    if (r == 0) {
      code = static_cast<int>(m.wParam);
      break;
    }
    DispatchMessageW(&m);
  }
  // Must come before the ASSERT below, which can leave the test early: destroying a std::thread
  // that is still joinable ends the process.
  worker.join();
  EXPECT_TRUE(nested_done);
  EXPECT_EQ(code, 5);
  ASSERT_EQ(received.size(), static_cast<size_t>(kCount));
  for (int i = 0; i < kCount; ++i) ASSERT_EQ(received[static_cast<size_t>(i)], static_cast<WPARAM>(i));
}

// A worker's post that lands after the loop found its queue empty, but before the loop
// starts waiting, must end the wait at once. The idle hook stands in for that moment:
// it runs after the empty look and before the wait.
TEST_F(WindowQueue, PostBetweenAnEmptyLookAndTheWaitIsNotMissed) {
  const HWND w = Make(u"W", WS_POPUP, 0, 0, 10, 10);
  platform::SetIdleHook([w] {
    std::thread worker([w] { PostMessageW(w, WM_USER + 7, 7, 0); });
    // Joining here makes sure the post has landed before the hook returns false and the loop goes
    // on to wait.
    worker.join();
    return false;  // no more script: the loop waits for other threads
  });
  const DWORD started = platform::RealTickCount();
  MSG m{};
  ASSERT_EQ(GetMessageW(&m, 0, 0, 0), 1);
  EXPECT_EQ(m.message, static_cast<UINT>(WM_USER + 7));
  // Getting the message is not enough, since a loop that missed the wake-up could still find it
  // once its wait ran out; the time limit tells the two apart.
  EXPECT_LT(platform::RealTickCount() - started, platform::kIdleGraceMs / 2);
  platform::SetIdleHook(nullptr);
}

TEST_F(WindowQueue, PostsToADestroyedWindowVanish) {
  const HWND keep = Make(u"K", WS_POPUP, 0, 0, 10, 10);
  const HWND gone = Make(u"G", WS_POPUP, 0, 0, 10, 10);
  PostMessageW(gone, WM_USER + 1, 0, 0);
  PostMessageW(keep, WM_USER + 2, 0, 0);
  PostMessageW(gone, WM_USER + 3, 0, 0);
  std::thread([gone] { PostMessageW(gone, WM_USER + 4, 0, 0); }).join();
  DestroyWindow(gone);
  EXPECT_FALSE(PostMessageW(gone, WM_USER + 5, 0, 0));
  TakeTrace();
  // Four messages were queued and three were for the destroyed window, so the pump handles one.
  EXPECT_EQ(platform::PumpMessages(), 1);
  EXPECT_EQ(TakeTrace(), (Lines{"K USER+2"}));
}

TEST_F(WindowQueue, WindowFilterTakesTheWindowAndItsDescendants) {
  const HWND p = Make(u"P", WS_POPUP, 0, 0, 50, 50);
  const HWND c = Make(u"C", WS_CHILD, 0, 0, 10, 10, p);
  const HWND other = Make(u"O", WS_POPUP, 0, 0, 50, 50);
  PostMessageW(other, WM_USER + 1, 0, 0);
  PostMessageW(c, WM_USER + 2, 0, 0);
  PostMessageW(0, WM_USER + 3, 0, 0);
  MSG m;
  // The message for the other window is first in the queue but does not match; the filter passes
  // over it and takes the child's.
  ASSERT_TRUE(PeekMessageW(&m, p, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.hwnd, c);
  EXPECT_FALSE(PeekMessageW(&m, p, 0, 0, PM_REMOVE));
  ASSERT_TRUE(PeekMessageW(&m, static_cast<HWND>(-1), 0, 0, PM_REMOVE));  // thread messages only
  EXPECT_EQ(m.message, WM_USER + 3);
  ASSERT_TRUE(PeekMessageW(&m, 0, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.hwnd, other);
}

TEST_F(WindowQueue, OrderIsPostedInputPaintTimer) {
  const HWND w = Make(u"W", WS_POPUP | WS_VISIBLE, 0, 100, 50, 50);
  platform::PumpMessages();
  // The four sources are made ready in the reverse of the expected order, timer first and post
  // last, so arrival order alone cannot give the right result.
  SetTimer(w, 7, 10, nullptr);
  platform::AdvanceClock(10);
  InvalidateRect(w, nullptr, FALSE);
  platform::InjectKeyDown('Q');
  PostMessageW(w, WM_USER, 0, 0);
  std::vector<UINT> order;
  MSG m;
  while (PeekMessageW(&m, 0, 0, 0, PM_REMOVE)) {
    order.push_back(m.message);
    // Needed for the loop to end: WM_PAINT keeps coming back until the window is validated, which
    // default processing does on dispatch.
    DispatchMessageW(&m);
  }
  EXPECT_EQ(order, (std::vector<UINT>{WM_USER, WM_KEYDOWN, WM_PAINT, WM_TIMER}));
}

TEST_F(WindowQueue, WindowTimersOnTheDrivenClock) {
  const HWND w = Make(u"W", WS_POPUP, 0, 0, 10, 10);
  struct Case {
    UINT_PTR id;
    UINT period;
    std::vector<DWORD> advances;
    int ticks;
  };
  // Periods missed in one step collapse into one tick: 1000 ms at a period of 100 gives 1. Short
  // steps add up: four of 25 at a period of 50 give ticks at 50 and 100. In the last case the tick
  // comes at 300 and the step of 0 adds none.
  const Case cases[] = {
      {10, 1000, {999}, 0},        {11, 1000, {1000}, 1},          {513, 250, {250, 250, 250}, 3},
      {0xE000, 100, {1000}, 1},    {123, 50, {25, 25, 25, 25}, 2}, {10, 300, {100, 100, 100, 0}, 1},
  };
  for (const Case& k : cases) {
    ASSERT_EQ(SetTimer(w, k.id, k.period, nullptr), k.id);
    TakeTrace();
    for (DWORD a : k.advances) {
      platform::AdvanceClock(a);
      platform::PumpMessages();
    }
    const Lines trace = TakeTrace();
    EXPECT_EQ(trace, Lines(static_cast<size_t>(k.ticks), "W TIMER " + std::to_string(k.id)))
        << "id " << k.id;
    EXPECT_TRUE(KillTimer(w, k.id));
    EXPECT_FALSE(KillTimer(w, k.id));
  }
}

TEST_F(WindowQueue, KilledAndDeadWindowTimersStopAtOnce) {
  const HWND w = Make(u"W", WS_POPUP, 0, 0, 10, 10);
  SetTimer(w, 1, 100, nullptr);
  platform::AdvanceClock(100);
  MSG m;
  // PM_NOREMOVE leaves the tick pending, so the KillTimer below has a due tick to take away.
  ASSERT_TRUE(PeekMessageW(&m, 0, WM_TIMER, WM_TIMER, PM_NOREMOVE));
  EXPECT_EQ(m.hwnd, w);
  EXPECT_EQ(m.wParam, 1u);
  KillTimer(w, 1);
  EXPECT_FALSE(PeekMessageW(&m, 0, 0, 0, PM_NOREMOVE));
  // Setting a timer again replaces it: one timer, the new period.
  SetTimer(w, 2, 100, nullptr);
  SetTimer(w, 2, 300, nullptr);
  platform::AdvanceClock(200);
  // 200 ms is past the first period of 100 but short of 300, so silence shows that the first timer
  // is gone.
  EXPECT_FALSE(PeekMessageW(&m, 0, 0, 0, PM_NOREMOVE));
  platform::AdvanceClock(100);
  EXPECT_TRUE(PeekMessageW(&m, 0, 0, 0, PM_NOREMOVE));
  // A tick for timer 2 is still pending here; destroying the window drops both the tick and the
  // timer.
  DestroyWindow(w);
  EXPECT_FALSE(PeekMessageW(&m, 0, 0, 0, PM_NOREMOVE));
  EXPECT_FALSE(KillTimer(w, 2));
}

TEST_F(WindowQueue, IdleScriptDrivesTheProgramsLoop) {
  const HWND w = Make(u"W", WS_POPUP | WS_VISIBLE, 0, 100, 100, 100);
  SetTimer(w, 9, 500, nullptr);
  int step = 0;
  // Runs when the loop finds nothing to do. True makes the loop look again for the work just
  // added; false ends the script. The tap at screen 10,110 reaches the window at 0,100 as client
  // 10,10.
  platform::SetIdleHook([&] {
    switch (step++) {
      case 0: platform::InjectTap(10, 110); return true;
      case 1: platform::AdvanceClock(500); return true;
      case 2: PostMessageW(w, WM_CLOSE, 0, 0); return true;
      default: return false;
    }
  });
  // WM_CLOSE is left to default processing, which destroys the window; WM_DESTROY then posts the
  // quit message that ends the loop below.
  wmtest::Behaviours()["W"] = [](HWND, UINT m, WPARAM, LPARAM, LRESULT*) {
    if (m == WM_DESTROY) PostQuitMessage(0);
    return false;
  };
  TakeTrace();
  MSG m;
  while (GetMessageW(&m, 0, 0, 0) > 0) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
  EXPECT_EQ(TakeTrace(), (Lines{"W DOWN 10,10 mk1", "W UP 10,10 mk0", "W TIMER 9", "W KILLFOCUS -",
                                "W NCACTIVATE 0", "W ACTIVATE 0 -", "W DESTROY", "W NCDESTROY"}));
  // The hook holds step by reference, so it must not stay installed after this test returns.
  platform::SetIdleHook(nullptr);
}

TEST_F(WindowQueue, PaintingFollowsTheUpdateRegion) {
  const HWND p = Make(u"P", WS_POPUP | WS_VISIBLE, 0, 100, 100, 100);
  const HWND c = Make(u"C", WS_CHILD | WS_VISIBLE, 50, 50, 40, 40, p);
  platform::PumpMessages();
  RECT r;
  EXPECT_FALSE(GetUpdateRect(p, &r, FALSE));
  std::vector<std::string> paints;
  auto record = [&](HWND h, UINT m, WPARAM, LPARAM, LRESULT*) {
    if (m == WM_PAINT) {
      RECT u;
      GetUpdateRect(h, &u, FALSE);
      paints.push_back(wmtest::NameOf(h) + " " + std::to_string(u.left) + "," + std::to_string(u.top) +
                       "," + std::to_string(u.right) + "," + std::to_string(u.bottom));
    }
    return false;  // default processing validates
  };
  wmtest::Behaviours()["P"] = record;
  wmtest::Behaviours()["C"] = record;
  // Two rectangles make one region; the part over the child goes to the child too.
  const RECT a{0, 0, 10, 10}, b{60, 60, 70, 80};
  InvalidateRect(p, &a, FALSE);
  InvalidateRect(p, &b, TRUE);
  const HRGN rgn = CreateRectRgn(0, 0, 1, 1);
  // The bounding box 0,0,70,80 contains 30,30 but the region does not, which tells two kept
  // rectangles from one merged box.
  EXPECT_EQ(GetUpdateRgn(p, rgn, FALSE), COMPLEXREGION);
  EXPECT_FALSE(PtInRegion(rgn, 30, 30));
  EXPECT_TRUE(PtInRegion(rgn, 65, 75));
  DeleteObject(rgn);
  // The child sits at 50,50 in its parent, so b, 60,60 to 70,80 there, becomes 10,10 to 20,30
  // here.
  ASSERT_TRUE(GetUpdateRect(c, &r, FALSE));
  EXPECT_EQ(r.left, 10);
  EXPECT_EQ(r.bottom, 30);
  // Only WM_PAINT is taken; the parent comes before its child.
  MSG m;
  while (PeekMessageW(&m, 0, WM_PAINT, WM_PAINT, PM_REMOVE)) DispatchMessageW(&m);
  EXPECT_EQ(paints, (Lines{"P 0,0,70,80", "C 10,10,20,30"}));
  // UpdateWindow paints at once; a validated window gets nothing.
  paints.clear();
  InvalidateRect(c, nullptr, FALSE);
  UpdateWindow(c);
  EXPECT_EQ(paints, (Lines{"C 0,0,40,40"}));
  UpdateWindow(c);
  InvalidateRect(c, nullptr, FALSE);
  ValidateRect(c, nullptr);
  EXPECT_EQ(platform::PumpMessages(), 0);
  EXPECT_EQ(paints.size(), 1u);
  // A handler that invalidates again and then lets default processing run ends.
  int again = 0;
  wmtest::Behaviours()["C"] = [&](HWND h, UINT msg, WPARAM, LPARAM, LRESULT*) {
    if (msg == WM_PAINT) {
      ++again;
      // Default processing validates after this and wipes out the new request, so the count stays
      // at 1.
      InvalidateRect(h, nullptr, FALSE);
    }
    return false;
  };
  InvalidateRect(c, nullptr, FALSE);
  platform::PumpMessages();
  EXPECT_EQ(again, 1);
  // Moving a window repaints what it uncovered and what it covers now.
  paints.clear();
  wmtest::Behaviours()["C"] = record;
  // The child stays 40 by 40: the parent repaints the old place, 50,50 to 90,90, and the child
  // repaints whole.
  SetWindowPos(c, 0, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  platform::PumpMessages();
  EXPECT_EQ(paints, (Lines{"P 50,50,90,90", "C 0,0,40,40"}));
}

TEST_F(WindowQueue, EraseComesWithBeginPaint) {
  const HWND w = Make(u"W", WS_POPUP | WS_VISIBLE, 0, 100, 30, 30);
  int erases = 0;
  wmtest::Behaviours()["W"] = [&](HWND h, UINT m, WPARAM, LPARAM, LRESULT* r) {
    if (m == WM_ERASEBKGND) {
      // Reporting the background as erased is what leaves fErase false after the BeginPaint below.
      ++erases;
      *r = 1;
      return true;
    }
    if (m == WM_PAINT) {
      PAINTSTRUCT ps;
      BeginPaint(h, &ps);
      EXPECT_FALSE(ps.fErase);
      EndPaint(h, &ps);
      return true;
    }
    return false;
  };
  platform::PumpMessages();
  EXPECT_EQ(erases, 1);  // shown: erased and painted
  InvalidateRect(w, nullptr, FALSE);
  platform::PumpMessages();
  EXPECT_EQ(erases, 1);
  InvalidateRect(w, nullptr, TRUE);
  platform::PumpMessages();
  EXPECT_EQ(erases, 2);
}

TEST_F(WindowQueue, ClipboardHoldsWhatItIsGiven) {
  const HWND a = Make(u"A", WS_POPUP, 0, 0, 10, 10);
  const HWND b = Make(u"B", WS_POPUP, 0, 0, 10, 10);
  ASSERT_TRUE(OpenClipboard(0));
  EXPECT_FALSE(OpenClipboard(a));  // one opener at a time
  EXPECT_TRUE(EmptyClipboard());
  const HRGN object = CreateRectRgn(0, 0, 5, 5);  // any GDI object stands in for a bitmap
  // From here the clipboard owns the region, so the test does not delete it; EmptyClipboard below
  // does.
  EXPECT_EQ(SetClipboardData(CF_BITMAP, object), object);
  EXPECT_TRUE(CloseClipboard());
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_BITMAP));
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
  ASSERT_TRUE(OpenClipboard(b));
  EXPECT_EQ(GetClipboardData(CF_BITMAP), object);
  EXPECT_TRUE(EmptyClipboard());  // the clipboard owned it and lets it go
  EXPECT_EQ(platform::LookupRegion(object), nullptr);
  EXPECT_TRUE(CloseClipboard());
  EXPECT_FALSE(EmptyClipboard());
  EXPECT_EQ(SetClipboardData(CF_TEXT, 1), 0u);
  EXPECT_TRUE(platform::SetClipboardText(u"Москва"));
  std::u16string text;
  EXPECT_TRUE(platform::GetClipboardText(&text));
  EXPECT_EQ(text, u"Москва");
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
}

}  // namespace

// The window region is kept as a copy: the caller's region stays its own, a dead
// window or an unknown region is refused, and region 0 removes it again.
TEST_F(WindowQueue, TheWindowRegionIsAKeptCopy) {
  HWND w = wmtest::Make(u"A", WS_POPUP | WS_VISIBLE, 0, 0, 50, 40);
  HRGN out = CreateRectRgn(0, 0, 1, 1);
  EXPECT_EQ(GetWindowRgn(w, out), ERROR) << "none set";
  HRGN shape = CreateRectRgn(0, 0, 20, 10);
  HRGN other = CreateRectRgn(30, 0, 40, 10);
  // Joins 0 to 20 and 30 to 40 across, leaving a gap between them inside the box 0,0,40,10. The
  // hit test at 25,5 below falls in that gap.
  CombineRgn(shape, shape, other, RGN_OR);
  ASSERT_TRUE(SetWindowRgn(w, shape, TRUE));
  SetRectRgn(shape, 0, 0, 1, 1);  // the caller's region is not the kept one
  EXPECT_EQ(GetWindowRgn(w, out), COMPLEXREGION);
  RECT box{};
  GetRgnBox(out, &box);
  EXPECT_EQ((std::vector<LONG>{box.left, box.top, box.right, box.bottom}), (std::vector<LONG>{0, 0, 40, 10}));
  EXPECT_EQ(WindowFromPoint(POINT{25, 5}), w) << "hit tests ignore it";

  EXPECT_FALSE(SetWindowRgn(w, 12345, FALSE)) << "an unknown region";
  EXPECT_EQ(GetWindowRgn(w, 12345), ERROR);
  ASSERT_TRUE(SetWindowRgn(w, 0, FALSE));
  EXPECT_EQ(GetWindowRgn(w, out), ERROR) << "removed";
  DestroyWindow(w);
  EXPECT_FALSE(SetWindowRgn(w, shape, FALSE));
  EXPECT_EQ(GetWindowRgn(w, out), ERROR);
  // The window kept a copy and never took these regions over, so the test still has to delete
  // them.
  DeleteObject(shape);
  DeleteObject(other);
  DeleteObject(out);
}

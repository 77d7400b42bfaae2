// Focus, activation, foreground and capture.
#include "platform/focus.h"

#include <atomic>

#include "platform/window_position.h"
#include "window_tree.h"

namespace platform {
namespace {

// Zero in a field means that no window holds that role.
struct FocusState {
  HWND focus = 0;
  HWND active = 0;
  HWND capture = 0;
};

// One record for the whole process, made at the first call. SendMessageW can run handlers that
// change it, so callers holding the reference read its fields again after sending.
FocusState& State() {
  static FocusState state;
  return state;
}

// The test for zero keeps "no focus" from counting as inside a root of 0, where hwnd == root would
// hold.
bool IsInside(HWND hwnd, HWND root) {
  return hwnd != 0 && (hwnd == root || IsChild(root, hwnd));
}

// Walks from w up to its top-level window; one hidden or disabled window on the way refuses the
// input. An enabled field in a disabled dialog therefore can't take the focus. A null w would
// pass, so SetFocus tests it first.
bool CanTakeInput(const WindowPtr& w) {
  TreeGuard guard(TreeLock());
  for (WindowPtr cur = w; cur; cur = cur->is_child() ? GetWindowObject(cur->parent) : nullptr) {
    if (!(cur->style & WS_VISIBLE) || (cur->style & WS_DISABLED)) return false;
    if (!cur->is_child()) break;
  }
  return true;
}

}  // namespace

// The field is cleared before the message goes out: a handler that asks for the focus sees none,
// and one that sets a new focus doesn't have it overwritten afterwards.
void DropFocusInside(HWND hwnd) {
  FocusState& s = State();
  if (!IsInside(s.focus, hwnd)) return;
  const HWND old = s.focus;
  s.focus = 0;
  SendMessageW(old, WM_KILLFOCUS, 0, 0);
}

// Clears before sending, for the same reason as DropFocusInside.
void DropCaptureInside(HWND hwnd) {
  FocusState& s = State();
  if (!IsInside(s.capture, hwnd)) return;
  const HWND old = s.capture;
  s.capture = 0;
  SendMessageW(old, WM_CAPTURECHANGED, 0, 0);
}

// Prefers the owner, then the first usable window in TopLevelList's order. A successor is
// activated even when hwnd wasn't the active window. The lock's block ends before SetActiveWindow,
// so this function doesn't hold it while handlers run.
void ActivateAnotherThan(HWND hwnd) {
  HWND next = 0;
  {
    TreeGuard guard(TreeLock());
    WindowPtr w = GetWindowObject(hwnd);
    auto usable = [&](HWND h) {
      WindowPtr c = GetWindowObject(h);
      return c && h != hwnd && !c->destroying && !c->is_child() &&
             (c->style & WS_VISIBLE) && !(c->style & WS_DISABLED) && c->owner != hwnd &&
             !(c->ex_style & WS_EX_NOACTIVATE);
    };
    if (w && w->owner && usable(w->owner)) {
      next = w->owner;
    } else {
      for (HWND h : TopLevelList()) {
        if (usable(h)) {
          next = h;
          break;
        }
      }
    }
  }
  if (next) {
    SetActiveWindow(next);
    return;
  }
  FocusState& s = State();
  // With no successor, the active role is given up, but only if hwnd holds it. The messages name
  // no other window.
  if (s.active == hwnd) {
    s.active = 0;
    RefreshTaskBar();
    SendMessageW(hwnd, WM_NCACTIVATE, FALSE, 0);
    SendMessageW(hwnd, WM_ACTIVATE, WA_INACTIVE, 0);
  }
}

// Activation by a tap: as SetActiveWindow, telling the window it was clicked.
void ActivateByTap(HWND top) {
  FocusState& s = State();
  // A tap on the active window stops here without touching the sibling order, whereas
  // SetActiveWindow raises the window even then.
  if (s.active == top) return;
  const HWND old = s.active;
  WindowPtr w = GetWindowObject(top);
  if (!w || w->thread != CurrentThreadId()) return;
  {
    TreeGuard guard(TreeLock());
    std::vector<HWND>& list = SiblingList(*w);
    // The old order is kept for comparison, so a window that was already in front causes no
    // repaint.
    const std::vector<HWND> before = list;
    PlaceInSiblings(*w, HWND_TOP);
    if (before != list) InvalidateScreenArea(top, WindowRectOnScreen(*w), true);
  }
  // Set before any message, so handlers of the old window already see the new active one.
  s.active = top;
  RefreshTaskBar();
  if (old && IsWindow(old)) {
    SendMessageW(old, WM_NCACTIVATE, FALSE, 0);
    SendMessageW(old, WM_ACTIVATE, WA_INACTIVE, static_cast<LPARAM>(top));
    if (IsInside(s.focus, old)) DropFocusInside(old);
  }
  // The handlers just run may have activated another window or destroyed top; telling it that it
  // is active would then be false.
  if (s.active != top || !IsWindow(top)) return;
  SendMessageW(top, WM_NCACTIVATE, TRUE, 0);
  SendMessageW(top, WM_ACTIVATE, WA_CLICKACTIVE, static_cast<LPARAM>(old));
}

}  // namespace platform

using platform::WindowPtr;

// Answers the window that had the focus, or 0 when hwnd is refused. The order is: activate the
// top-level window, take the focus from the old window, then give it to hwnd.
HWND SetFocus(HWND hwnd) {
  platform::FocusState& s = platform::State();
  const HWND old = s.focus;
  if (hwnd == 0) {
    platform::DropFocusInside(old);
    return old;
  }
  WindowPtr w = platform::GetWindowObject(hwnd);
  if (!w || w->is_desktop || w->thread != platform::CurrentThreadId() || !platform::CanTakeInput(w)) {
    return 0;
  }
  if (hwnd == old) return old;
  WindowPtr top = platform::TopLevelOf(w);
  if (top && s.active != top->hwnd) {
    SetActiveWindow(top->hwnd);
    // Activation sends messages, and a handler may already have put the focus on hwnd or destroyed
    // it.
    if (s.focus == hwnd || !IsWindow(hwnd)) return old;
  }
  // Read again because activation drops a focus inside the window that was active. previous is
  // then 0, and the old holder gets no second WM_KILLFOCUS.
  const HWND previous = s.focus;
  if (previous) SendMessageW(previous, WM_KILLFOCUS, static_cast<WPARAM>(hwnd), 0);
  // The WM_KILLFOCUS handler may have destroyed hwnd, which must not be stored then.
  if (!IsWindow(hwnd)) return previous;
  s.focus = hwnd;
  SendMessageW(hwnd, WM_SETFOCUS, static_cast<WPARAM>(previous), 0);
  return previous;
}

HWND GetFocus() {
  platform::FocusState& s = platform::State();
  // A destroyed window's handle is cleared when someone asks, so callers don't receive it.
  // GetActiveWindow and GetCapture do likewise.
  if (s.focus && !IsWindow(s.focus)) s.focus = 0;
  return s.focus;
}

HWND SetActiveWindow(HWND hwnd) {
  platform::FocusState& s = platform::State();
  WindowPtr w = platform::GetWindowObject(hwnd);
  if (!w || w->is_desktop || w->thread != platform::CurrentThreadId()) return 0;
  // A child stands for its top-level window, so s.active holds no child from here.
  w = platform::TopLevelOf(w);
  hwnd = w->hwnd;
  const HWND old = s.active;
  {
    platform::TreeGuard guard(platform::TreeLock());
    std::vector<HWND>& list = platform::SiblingList(*w);
    const std::vector<HWND> before = list;
    platform::PlaceInSiblings(*w, HWND_TOP);
    if (before != list && platform::IsVisibleChain(*w)) {
      platform::InvalidateScreenArea(hwnd, platform::WindowRectOnScreen(*w), true);
    }
  }
  // Comes after the raise: an active window that others cover still moves to the front, but gets
  // no messages.
  if (old == hwnd) return old;
  s.active = hwnd;
  platform::RefreshTaskBar();
  if (old && IsWindow(old)) {
    SendMessageW(old, WM_NCACTIVATE, FALSE, 0);
    SendMessageW(old, WM_ACTIVATE, WA_INACTIVE, static_cast<LPARAM>(hwnd));
    if (platform::IsInside(s.focus, old)) platform::DropFocusInside(old);
  }
  // As in ActivateByTap, the old window's handlers may have changed the outcome.
  if (s.active != hwnd || !IsWindow(hwnd)) return old;
  SendMessageW(hwnd, WM_NCACTIVATE, TRUE, 0);
  SendMessageW(hwnd, WM_ACTIVATE, WA_ACTIVE, static_cast<LPARAM>(old));
  return old;
}

HWND GetActiveWindow() {
  platform::FocusState& s = platform::State();
  if (s.active && !IsWindow(s.active)) s.active = 0;
  return s.active;
}

// TRUE means that the window exists and isn't the desktop. SetActiveWindow still leaves a window
// of another thread as it is.
BOOL SetForegroundWindow(HWND hwnd) {
  WindowPtr w = platform::GetWindowObject(hwnd);
  if (!w || w->is_desktop) return FALSE;
  SetActiveWindow(hwnd);
  return TRUE;
}

HWND GetForegroundWindow() { return GetActiveWindow(); }

// A refused window changes nothing, and the current holder is returned. Setting the same window
// again sends no message.
HWND SetCapture(HWND hwnd) {
  platform::FocusState& s = platform::State();
  const HWND old = s.capture;
  WindowPtr w = platform::GetWindowObject(hwnd);
  if (!w || w->is_desktop || w->thread != platform::CurrentThreadId()) return old;
  s.capture = hwnd;
  if (old && old != hwnd && IsWindow(old)) {
    SendMessageW(old, WM_CAPTURECHANGED, 0, static_cast<LPARAM>(hwnd));
  }
  return old;
}

HWND GetCapture() {
  platform::FocusState& s = platform::State();
  if (s.capture && !IsWindow(s.capture)) s.capture = 0;
  return s.capture;
}

// Succeeds without a message when nothing is captured.
BOOL ReleaseCapture() {
  platform::FocusState& s = platform::State();
  const HWND old = s.capture;
  if (old == 0) return TRUE;
  s.capture = 0;
  if (IsWindow(old)) SendMessageW(old, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

namespace {

std::atomic<HCURSOR> g_cursor{0};
std::atomic<int> g_cursor_count{0};

}  // namespace

HCURSOR SetCursor(HCURSOR cursor) { return g_cursor.exchange(cursor); }

HCURSOR GetCursor() { return g_cursor.load(); }

// Answers the count after the change: from the initial 0, a first hide gives -1.
int ShowCursor(BOOL show) { return show ? ++g_cursor_count : --g_cursor_count; }

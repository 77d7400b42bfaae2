// Rectangles, showing, enabling, stacking and hit testing.
#include <algorithm>

#include "platform/focus.h"
#include "platform/window_position.h"
#include "window_tree.h"

namespace platform {
namespace {

// The origin of the client area in the coordinates WM_MOVE speaks: the parent's client
// coordinates for a child, the screen for others.
POINT ClientOriginForMove(const Window& w) {
  const RECT c = ClientRectLocal(w);
  return POINT{w.rect.left + c.left, w.rect.top + c.top};
}

// One request in SetWindowPos terms. insert_after, the position and the size count only when flags
// lacks SWP_NOZORDER, SWP_NOMOVE and SWP_NOSIZE respectively.
struct Placement {
  HWND hwnd;
  HWND insert_after;
  int x, y, cx, cy;
  UINT flags;
};

struct DeferBatch : HandleObject {
  DeferBatch() : HandleObject(HandleKind::kOther) {}
  std::vector<Placement> placements;
};

// Changes the window as p says, without sending anything. Answers whether the
// window should be activated afterwards. REQUIRES: TreeLock held.
bool Place(Window& w, const Placement& p) {
  const bool was_visible = IsVisibleChain(w);
  const RECT old_screen = WindowRectOnScreen(w);
  RECT r = w.rect;
  // Moving keeps the size, and sizing keeps the corner just set. From 10..110 across, x = 30 gives
  // 30..130 and cx = 200 then gives 30..230; a negative cx or cy counts as 0.
  if (!(p.flags & SWP_NOMOVE)) {
    OffsetRect(&r, p.x - r.left, p.y - r.top);
  }
  if (!(p.flags & SWP_NOSIZE)) {
    r.right = r.left + std::max(p.cx, 0);
    r.bottom = r.top + std::max(p.cy, 0);
  }
  const bool moved = !EqualRect(&r, &w.rect);
  w.rect = r;
  bool restacked = false;
  if (!(p.flags & SWP_NOZORDER)) {
    // The topmost bit must change before PlaceInSiblings runs, because the stacking rules there
    // read it.
    if (p.insert_after == HWND_TOPMOST) w.ex_style |= WS_EX_TOPMOST;
    if (p.insert_after == HWND_NOTOPMOST) w.ex_style &= ~WS_EX_TOPMOST;
    std::vector<HWND>& list = SiblingList(w);
    const std::vector<HWND> before = list;
    PlaceInSiblings(w, p.insert_after);
    restacked = before != list;
  }
  if (p.flags & SWP_SHOWWINDOW) w.style |= WS_VISIBLE;
  if (p.flags & SWP_HIDEWINDOW) w.style &= ~WS_VISIBLE;
  const bool visible = IsVisibleChain(w);
  const bool changed = moved || restacked || visible != was_visible || (p.flags & SWP_FRAMECHANGED);
  if (changed && !(p.flags & SWP_NOREDRAW)) {
    // The old area is invalidated in the parent, or in all top-level windows for a non-child. This
    // comes after the rectangle and style changed, so a window that is now hidden is left out.
    const HWND below = w.is_child() ? w.parent : 0;
    if (was_visible) InvalidateScreenArea(below, old_screen, true);
    if (visible) InvalidateScreenArea(w.hwnd, WindowRectOnScreen(w), true);
  }
  // A pop-up that never takes the activation (the shell's bars, tool tips) leaves the
  // active window as it was: the shell's strip keeps showing that window's caption.
  return !(p.flags & SWP_NOACTIVATE) && !(w.ex_style & WS_EX_NOACTIVATE) && !w.is_child() && visible;
}

// The calls made here send messages, so TreeLock must not be held. On hiding, capture and focus
// leave the window's subtree before activation goes elsewhere.
void AfterPlacing(const Placement& p, bool activate) {
  if (p.flags & SWP_HIDEWINDOW) {
    DropCaptureInside(p.hwnd);
    DropFocusInside(p.hwnd);
    if (GetActiveWindow() == p.hwnd) ActivateAnotherThan(p.hwnd);
  }
  if (activate && IsWindow(p.hwnd) && GetActiveWindow() != p.hwnd) SetActiveWindow(p.hwnd);
}

}  // namespace

// Compares the client size and origin with those last sent, so a move without resizing sends only
// WM_MOVE. The first call always sends WM_SIZE: sent_size starts at -1, -1 and a client size is
// never negative.
void NotifySizeAndMove(HWND hwnd) {
  WindowPtr w = GetWindowObject(hwnd);
  if (!w) return;
  SIZE size;
  POINT origin;
  bool send_size, send_move;
  {
    TreeGuard guard(TreeLock());
    const RECT c = ClientRectLocal(*w);
    size = SIZE{c.right - c.left, c.bottom - c.top};
    origin = ClientOriginForMove(*w);
    send_size = size.cx != w->sent_size.cx || size.cy != w->sent_size.cy;
    send_move = origin.x != w->sent_origin.x || origin.y != w->sent_origin.y;
    // Recorded before sending, so a nested call from a handler compares with these values and does
    // not repeat the same message.
    w->sent_size = size;
    w->sent_origin = origin;
  }
  if (send_size) SendMessageW(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(size.cx, size.cy));
  if (send_move && IsWindow(hwnd)) SendMessageW(hwnd, WM_MOVE, 0, MAKELPARAM(origin.x, origin.y));
}

}  // namespace platform

using platform::TreeGuard;
using platform::TreeLock;
using platform::WindowPtr;

// Returns whether the window was visible before, not success. The style changes only when the
// visibility differs, but the focus upkeep or activation at the end is tried either way.
BOOL ShowWindow(HWND hwnd, int command) {
  WindowPtr w = platform::GetWindowObject(hwnd);
  if (!w || w->is_desktop) return FALSE;
  // SW_MINIMIZE is handled as hiding; any other command but SW_HIDE shows the window.
  const bool show = command != SW_HIDE && command != SW_MINIMIZE;
  bool was;
  {
    TreeGuard guard(TreeLock());
    was = (w->style & WS_VISIBLE) != 0;
  }
  if (was != show) {
    // Sent without the lock and before WS_VISIBLE changes, so the handler still finds the old
    // state. It may destroy the window, hence the check that follows.
    SendMessageW(hwnd, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
    if (!IsWindow(hwnd)) return was;
    TreeGuard guard(TreeLock());
    platform::Placement p{hwnd, HWND_TOP, 0, 0, 0, 0,
                          SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE |
                              (show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW)};
    platform::Place(*w, p);
  }
  if (!show) {
    platform::AfterPlacing(platform::Placement{hwnd, 0, 0, 0, 0, 0, SWP_HIDEWINDOW}, false);
    return was;
  }
  // Other showing commands, such as SW_SHOWNOACTIVATE, leave the active window alone.
  const bool activate = command == SW_SHOW || command == SW_SHOWNORMAL ||
                        command == SW_SHOWMAXIMIZED || command == SW_RESTORE;
  bool never_active;
  {
    TreeGuard guard(TreeLock());
    never_active = (w->ex_style & WS_EX_NOACTIVATE) != 0;
  }
  if (activate && !never_active && !w->is_child() && IsWindowEnabled(hwnd)) SetActiveWindow(hwnd);
  return was;
}

BOOL IsWindowVisible(HWND hwnd) {
  WindowPtr w = platform::GetWindowObject(hwnd);
  if (!w) return FALSE;
  TreeGuard guard(TreeLock());
  return platform::IsVisibleChain(*w) ? TRUE : FALSE;
}

BOOL EnableWindow(HWND hwnd, BOOL enable) {
  WindowPtr w = platform::GetWindowObject(hwnd);
  if (!w || w->is_desktop) return FALSE;
  bool was_disabled;
  {
    TreeGuard guard(TreeLock());
    was_disabled = (w->style & WS_DISABLED) != 0;
    // Enabling a window that is not disabled, or disabling one that is, ends here without
    // WM_ENABLE. The result is the earlier disabled state, not success.
    if (was_disabled == !enable) return was_disabled;
    if (enable) {
      w->style &= ~WS_DISABLED;
    } else {
      w->style |= WS_DISABLED;
    }
  }
  if (!enable) {
    platform::DropCaptureInside(hwnd);
    platform::DropFocusInside(hwnd);
  }
  SendMessageW(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
  return was_disabled;
}

// Looks at the window's own style only: a child of a disabled parent still counts as enabled.
BOOL IsWindowEnabled(HWND hwnd) {
  WindowPtr w = platform::GetWindowObject(hwnd);
  if (!w) return FALSE;
  TreeGuard guard(TreeLock());
  return (w->style & WS_DISABLED) ? FALSE : TRUE;
}

BOOL SetWindowPos(HWND hwnd, HWND insert_after, int x, int y, int cx, int cy, UINT flags) {
  WindowPtr w = platform::GetWindowObject(hwnd);
  if (!w || w->is_desktop) return FALSE;
  const platform::Placement p{hwnd, insert_after, x, y, cx, cy, flags};
  bool activate;
  {
    TreeGuard guard(TreeLock());
    activate = platform::Place(*w, p);
  }
  // Messages go out once the lock is released, size and move before activation, so a window being
  // activated has already been told its new size.
  platform::NotifySizeAndMove(hwnd);
  platform::AfterPlacing(p, activate);
  return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
  return SetWindowPos(hwnd, 0, x, y, width, height,
                      SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

HDWP BeginDeferWindowPos(int count) {
  auto batch = std::make_shared<platform::DeferBatch>();
  // count only reserves room: it is no limit, and zero or less is accepted.
  if (count > 0) batch->placements.reserve(static_cast<size_t>(count));
  return platform::RegisterHandle(batch);
}

HDWP DeferWindowPos(HDWP batch, HWND hwnd, HWND insert_after, int x, int y, int cx, int cy,
                    UINT flags) {
  auto b = platform::LookupAs<platform::DeferBatch>(batch, platform::HandleKind::kOther);
  if (!b) return 0;
  if (!IsWindow(hwnd)) {
    // One dead window ends the whole batch: its handle is closed and the placements gathered so
    // far are dropped, so callers must go on with the returned value.
    platform::CloseHandleEntry(batch);
    return 0;
  }
  b->placements.push_back(platform::Placement{hwnd, insert_after, x, y, cx, cy, flags});
  return batch;
}

BOOL EndDeferWindowPos(HDWP batch) {
  auto b = platform::LookupAs<platform::DeferBatch>(batch, platform::HandleKind::kOther);
  if (!b) return FALSE;
  // b keeps the placements alive after the handle is closed, so a handler called below cannot end
  // the same batch again.
  platform::CloseHandleEntry(batch);
  std::vector<bool> activate(b->placements.size(), false);
  {
    // All placements are made in one hold of the lock, in the order they were deferred, so
    // handlers see the finished layout. A window that died meanwhile is skipped and its activate
    // entry stays false.
    TreeGuard guard(TreeLock());
    for (size_t i = 0; i < b->placements.size(); ++i) {
      if (WindowPtr w = platform::GetWindowObject(b->placements[i].hwnd)) {
        activate[i] = platform::Place(*w, b->placements[i]);
      }
    }
  }
  for (const platform::Placement& p : b->placements) platform::NotifySizeAndMove(p.hwnd);
  for (size_t i = 0; i < b->placements.size(); ++i) {
    platform::AfterPlacing(b->placements[i], activate[i]);
  }
  return TRUE;
}

BOOL GetWindowRect(HWND hwnd, RECT* rect) {
  WindowPtr w = platform::GetWindowObject(hwnd);
  if (!w || rect == nullptr) return FALSE;
  TreeGuard guard(TreeLock());
  *rect = platform::WindowRectOnScreen(*w);
  return TRUE;
}

BOOL GetClientRect(HWND hwnd, RECT* rect) {
  WindowPtr w = platform::GetWindowObject(hwnd);
  if (!w || rect == nullptr) return FALSE;
  TreeGuard guard(TreeLock());
  const RECT c = platform::ClientRectLocal(*w);
  *rect = RECT{0, 0, c.right - c.left, c.bottom - c.top};
  return TRUE;
}

BOOL ClientToScreen(HWND hwnd, POINT* point) {
  WindowPtr w = platform::GetWindowObject(hwnd);
  if (!w || point == nullptr) return FALSE;
  TreeGuard guard(TreeLock());
  const POINT o = platform::ClientOriginOnScreen(*w);
  point->x += o.x;
  point->y += o.y;
  return TRUE;
}

BOOL ScreenToClient(HWND hwnd, POINT* point) {
  WindowPtr w = platform::GetWindowObject(hwnd);
  if (!w || point == nullptr) return FALSE;
  TreeGuard guard(TreeLock());
  const POINT o = platform::ClientOriginOnScreen(*w);
  point->x -= o.x;
  point->y -= o.y;
  return TRUE;
}

int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count) {
  // A null handle stands for the screen, with origin 0, 0. From a client origin of 100 to one of
  // 30, dx is 70, so a point at 5 becomes 75.
  POINT a{0, 0}, b{0, 0};
  if (from && !ClientToScreen(from, &a)) return 0;
  if (to && !ClientToScreen(to, &b)) return 0;
  const LONG dx = a.x - b.x, dy = a.y - b.y;
  for (UINT i = 0; points && i < count; ++i) {
    points[i].x += dx;
    points[i].y += dy;
  }
  // dx goes in the low word and dy in the high word. The uint16_t cast keeps a negative dx from
  // spilling into dy: -1 becomes 0xFFFF.
  return static_cast<int>(static_cast<uint32_t>(static_cast<uint16_t>(dx)) |
                          (static_cast<uint32_t>(static_cast<uint16_t>(dy)) << 16));
}

HWND WindowFromPoint(POINT point) { return platform::HitTest(point); }

HWND ChildWindowFromPoint(HWND parent, POINT point) {
  WindowPtr p = platform::GetWindowObject(parent);
  if (!p) return 0;
  TreeGuard guard(TreeLock());
  const RECT c = platform::ClientRectLocal(*p);
  const RECT client{0, 0, c.right - c.left, c.bottom - c.top};
  POINT screen = point;
  const POINT o = platform::ClientOriginOnScreen(*p);
  screen.x += o.x;
  screen.y += o.y;
  if (!p->is_desktop && !PtInRect(&client, point)) return 0;
  const std::vector<HWND>& list = p->is_desktop ? platform::TopLevelList() : p->children;
  // Only direct children are tried, top first, and disabled ones count too. When none is hit, the
  // answer is parent itself.
  for (HWND h : list) {
    WindowPtr cw = platform::GetWindowObject(h);
    if (!cw || !(cw->style & WS_VISIBLE)) continue;
    const RECT r = platform::WindowRectOnScreen(*cw);
    if (PtInRect(&r, screen)) return h;
  }
  return parent;
}

BOOL BringWindowToTop(HWND hwnd) {
  WindowPtr w = platform::GetWindowObject(hwnd);
  if (!w || w->is_desktop) return FALSE;
  // With no SWP_NOACTIVATE, a visible top-level window is activated too, unless it has
  // WS_EX_NOACTIVATE; a child is only restacked.
  return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

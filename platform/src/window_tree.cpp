/*
 * Keeps windows in sibling lists, top first, and works out stacking, geometry, visibility and
 * drawing areas from them. Window rectangles are relative to the parent's client area, so the
 * screen functions climb the parents and add up client origins, while hit testing and invalidation
 * go down the child lists. Links are handles, so a window that has died is passed over or ends the
 * walk. TreeLock guards this shared state; some functions take it themselves, others expect the
 * caller to hold it.
 */
#include "window_tree.h"

#include <algorithm>

#include "platform/metrics.h"
#include "platform/message_queue.h"
#include "platform/screen.h"
#include "thread_queue.h"
#include "window_area.h"

namespace platform {
namespace {

bool Contains(const RECT& r, POINT p) {
  return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

bool IsTopmost(const Window& w) { return (w.ex_style & WS_EX_TOPMOST) != 0; }

// Whether a sits above b whatever the order asks: topmost windows above the others,
// owned windows above their owners.
bool MustStayAbove(const Window& a, const Window& b) {
  // Among children the order asked for stands. Topmost outranks ownership: the owner chain is
  // followed only when both windows are topmost or both are not. Indirect owners count, so if A
  // owns B and B owns C, C stays above A too.
  if (a.is_child() || b.is_child()) return false;
  if (IsTopmost(a) != IsTopmost(b)) return IsTopmost(a);
  for (HWND o = a.owner; o != 0;) {
    if (o == b.hwnd) return true;
    WindowPtr ow = GetWindowObject(o);
    o = ow ? ow->owner : 0;
  }
  return false;
}

}  // namespace

std::recursive_mutex& TreeLock() {
  // Never freed, so the lock still exists while static objects are destroyed at exit.
  static std::recursive_mutex* lock = new std::recursive_mutex;
  return *lock;
}

std::vector<HWND>& TopLevelList() {
  static std::vector<HWND>* list = new std::vector<HWND>;
  return *list;
}

WindowPtr Desktop() {
  static WindowPtr desktop = [] {
    auto w = std::make_shared<Window>();
    w->is_desktop = true;
    w->style = WS_VISIBLE;
    w->hwnd = RegisterHandle(w);
    return w;
  }();
  return desktop;
}

WindowPtr GetWindowObject(HWND hwnd) {
  auto w = LookupAs<Window>(hwnd, HandleKind::kWindow);
  // A handle can still resolve after its window was marked dead, so the flag decides. Being
  // atomic, it can be read without TreeLock.
  if (!w || !w->alive.load()) return nullptr;
  return w;
}

std::vector<HWND>& SiblingList(Window& w) {
  if (w.is_child()) {
    if (WindowPtr p = GetWindowObject(w.parent)) return p->children;
  }
  return TopLevelList();
}

void RemoveFromSiblings(Window& w) {
  std::vector<HWND>& list = SiblingList(w);
  list.erase(std::remove(list.begin(), list.end(), w.hwnd), list.end());
}

void PlaceInSiblings(Window& w, HWND insert_after) {
  // w leaves the list first, so that pos counts only the other windows. Putting A below B in [A,
  // B, C] leaves [B, C], gives pos 1 and ends as [B, A, C].
  RemoveFromSiblings(w);
  std::vector<HWND>& list = SiblingList(w);
  size_t pos = 0;
  if (insert_after == 1 /* HWND_BOTTOM */) {
    pos = list.size();
  } else if (insert_after != 0 && insert_after != static_cast<HWND>(-1) &&
             insert_after != static_cast<HWND>(-2)) {
    auto it = std::find(list.begin(), list.end(), insert_after);
    pos = it == list.end() ? 0 : static_cast<size_t>(it - list.begin()) + 1;
  }
  // Move down past windows that must stay above, and up past those that must stay below.
  while (pos < list.size()) {
    // With a topmost T in [T, A] and an ordinary w asked to the top, pos goes from 0 to 1 and w
    // lands between them.
    WindowPtr other = GetWindowObject(list[pos]);
    if (!other || !MustStayAbove(*other, w)) break;
    ++pos;
  }
  while (pos > 0) {
    // A topmost w asked to the bottom of [A, B], neither of them topmost, climbs from 2 to 0.
    WindowPtr other = GetWindowObject(list[pos - 1]);
    if (!other || !MustStayAbove(w, *other)) break;
    --pos;
  }
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(pos), w.hwnd);
}

RECT ClientRectLocal(const Window& w) {
  if (w.is_desktop) return ScreenRect();
  const FrameInsets f = FrameFor(w.style, w.ex_style, true);
  const LONG width = w.rect.right - w.rect.left;
  const LONG height = w.rect.bottom - w.rect.top;
  RECT r{f.left, f.top, width - f.right, height - f.bottom};
  // A window smaller than its frame gets an empty client area, not a negative one: with side
  // insets of 4 and a width of 6, right is 2 and is raised to 4.
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  return r;
}

POINT ClientOriginOnScreen(const Window& w) {
  if (w.is_desktop) return POINT{0, 0};
  const RECT c = ClientRectLocal(w);
  // A child's rect counts from the parent's client origin. A child at 10 with a left inset of 1,
  // in a parent whose client area starts at 104, gets 115.
  POINT p{w.rect.left + c.left, w.rect.top + c.top};
  if (w.is_child()) {
    if (WindowPtr parent = GetWindowObject(w.parent)) {
      const POINT o = ClientOriginOnScreen(*parent);
      p.x += o.x;
      p.y += o.y;
    }
  }
  return p;
}

RECT WindowRectOnScreen(const Window& w) {
  if (w.is_desktop) return ScreenRect();
  RECT r = w.rect;
  if (w.is_child()) {
    if (WindowPtr parent = GetWindowObject(w.parent)) {
      const POINT o = ClientOriginOnScreen(*parent);
      OffsetRect(&r, o.x, o.y);
    }
  }
  return r;
}

RECT ClientRectOnScreen(const Window& w) {
  RECT c = ClientRectLocal(w);
  const POINT o = ClientOriginOnScreen(w);
  return RECT{o.x, o.y, o.x + (c.right - c.left), o.y + (c.bottom - c.top)};
}

bool IsVisibleChain(const Window& w) {
  if ((w.style & WS_VISIBLE) == 0) return false;
  if (!w.is_child()) return true;
  // A child whose parent is gone counts as hidden. Owners play no part.
  WindowPtr parent = GetWindowObject(w.parent);
  return parent && IsVisibleChain(*parent);
}

WindowPtr TopLevelOf(const WindowPtr& w) {
  WindowPtr cur = w;
  while (cur && cur->is_child()) {
    WindowPtr p = GetWindowObject(cur->parent);
    if (!p) break;
    cur = p;
  }
  return cur;
}

namespace {

HWND HitInside(const std::vector<HWND>& list, POINT p) {
  for (HWND h : list) {
    WindowPtr w = GetWindowObject(h);
    if (!w || (w->style & WS_VISIBLE) == 0) continue;
    if (!Contains(WindowRectOnScreen(*w), p)) continue;
    // Children are tried only inside the client area; a point on the frame, or where no child
    // lies, belongs to the window itself. Siblings further down are not tried.
    if (Contains(ClientRectOnScreen(*w), p)) {
      if (HWND child = HitInside(w->children, p)) return child;
    }
    return h;
  }
  return 0;
}

}  // namespace

HWND HitTest(POINT p) {
  TreeGuard guard(TreeLock());
  return HitInside(TopLevelList(), p);
}

Region VisibleRegion(HWND hwnd, bool client, bool clip_children) {
  TreeGuard guard(TreeLock());
  WindowPtr w = GetWindowObject(hwnd);
  if (!w) return Region();
  if (w->is_desktop) return Region(ScreenRect());
  if (!IsVisibleChain(*w)) return Region();
  Region area(client ? ClientRectOnScreen(*w) : WindowRectOnScreen(*w));
  area.intersect(ScreenRect());
  if (clip_children) {
    for (HWND c : w->children) {
      WindowPtr cw = GetWindowObject(c);
      if (cw && (cw->style & WS_VISIBLE)) area.subtract(WindowRectOnScreen(*cw));
    }
  }
  // Up the tree: clip to each parent's client area and remove the siblings above.
  WindowPtr cur = w;
  while (true) {
    std::vector<HWND>& siblings = SiblingList(*cur);
    for (HWND s : siblings) {
      // Only siblings listed before cur lie above it. In [A, B, C], B loses the area of A but not
      // that of C.
      if (s == cur->hwnd) break;
      WindowPtr sw = GetWindowObject(s);
      if (sw && (sw->style & WS_VISIBLE)) area.subtract(WindowRectOnScreen(*sw));
    }
    if (!cur->is_child()) break;
    WindowPtr parent = GetWindowObject(cur->parent);
    if (!parent) break;
    area.intersect(ClientRectOnScreen(*parent));
    cur = parent;
  }
  return area;
}

LRESULT Send(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return SendMessageW(hwnd, message, wParam, lParam);
}

namespace {

void InvalidateIn(const std::vector<HWND>& list, const RECT& screen_rect, bool erase) {
  for (HWND h : list) {
    WindowPtr w = GetWindowObject(h);
    if (!w || (w->style & WS_VISIBLE) == 0) continue;
    RECT client = ClientRectOnScreen(*w);
    RECT hit{};
    if (IntersectRect(&hit, &client, &screen_rect)) {
      // update is kept in client coordinates: a hit from 110 to 150 in a client area starting at
      // 100 is stored as 10 to 50.
      OffsetRect(&hit, -client.left, -client.top);
      w->update.unite(hit);
      if (erase) w->erase_pending = true;
    }
    RECT whole = WindowRectOnScreen(*w);
    if (IntersectRect(&hit, &whole, &screen_rect)) InvalidateIn(w->children, screen_rect, erase);
  }
}

}  // namespace

void InvalidateScreenArea(HWND root, const RECT& screen_rect, bool erase) {
  if (root == 0) {
    InvalidateIn(TopLevelList(), screen_rect, erase);
    return;
  }
  WindowPtr w = GetWindowObject(root);
  if (!w) return;
  if (w->is_desktop) {
    InvalidateIn(TopLevelList(), screen_rect, erase);
    return;
  }
  InvalidateIn(std::vector<HWND>{root}, screen_rect, erase);
}

void ForgetWindowQueueState(HWND hwnd, DWORD thread) {
  if (std::shared_ptr<ThreadQueue> q = QueueOf(thread)) {
    q->KillWindowTimers(hwnd);
    q->DropWindowMessages(hwnd);
  }
}

}  // namespace platform

namespace platform::wm {

bool WindowDrawingArea(HWND hwnd, bool client, POINT* origin, Region* visible) {
  TreeGuard guard(TreeLock());
  WindowPtr w = GetWindowObject(hwnd);
  if (!w) return false;
  // Either result may be null when not needed. Both are worked out in one hold of the lock, so
  // they describe the same layout.
  if (origin) {
    if (client) {
      *origin = ClientOriginOnScreen(*w);
    } else {
      const RECT r = WindowRectOnScreen(*w);
      *origin = POINT{r.left, r.top};
    }
  }
  if (visible) *visible = VisibleRegion(hwnd, client, (w->style & WS_CLIPCHILDREN) != 0);
  return true;
}

}  // namespace platform::wm

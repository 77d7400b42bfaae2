// Window creation, destruction, procedures, longs and the tree's queries.
#include <cstdio>

#include "platform/debug_output.h"
#include "platform/focus.h"
#include "platform/painting.h"
#include "platform/screen.h"
#include "platform/utf16.h"
#include "platform/window_position.h"
#include "controls/scroll_bar_parts.h"
#include "controls/window_frame.h"
#include "thread_queue.h"
#include "window_hooks.h"
#include "window_tree.h"

namespace platform {
namespace {

// Appends w and its descendants, parents before children. The child list is copied under the lock
// and walked after its release, and handles that no longer resolve are passed over.
void Collect(const WindowPtr& w, std::vector<WindowPtr>* pre_order) {
  pre_order->push_back(w);
  std::vector<HWND> children;
  {
    TreeGuard guard(TreeLock());
    children = w->children;
  }
  for (HWND c : children) {
    if (WindowPtr cw = GetWindowObject(c)) Collect(cw, pre_order);
  }
}

// Last step of destruction, after WM_NCDESTROY. The window leaves its sibling list and is marked
// dead under one lock, so tree walks that hold the lock do not see it half removed; its queue
// state and handle go afterwards.
void Forget(const WindowPtr& w) {
  {
    TreeGuard guard(TreeLock());
    RemoveFromSiblings(*w);
    w->alive.store(false);
    if (w->cls) --w->cls->live_windows;
  }
  ForgetWindowQueueState(w->hwnd, w->thread);
  CloseHandleEntry(w->hwnd);
}

// Default storage behind the text messages, used by DefWindowProcW. For WM_GETTEXT wParam is the
// buffer size with its terminator, and the result is the number of units copied without it.
LRESULT TextMessage(Window& w, UINT message, WPARAM wParam, LPARAM lParam) {
  TreeGuard guard(TreeLock());
  switch (message) {
    case WM_SETTEXT:
      w.text = lParam ? reinterpret_cast<LPCWSTR>(lParam) : u"";
      return TRUE;
    case WM_GETTEXT:
      if (wParam == 0 || lParam == 0) return 0;
      return static_cast<LRESULT>(Utf16Copy(reinterpret_cast<LPWSTR>(lParam), wParam, w.text.c_str()));
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(w.text.size());
  }
  return 0;
}

}  // namespace

// Asks the window manager's callers through the queue's hooks.
namespace wm {

// Answers 0 for an unknown handle, a destroyed window and the desktop, which callers such as
// SetTimer take as "no such window".
DWORD WindowThread(HWND hwnd) {
  auto w = LookupAs<Window>(hwnd, HandleKind::kWindow);
  return w && w->alive.load() && !w->is_desktop ? w->thread : 0;
}

// A filter of 0 passes everything and -1 passes only messages without a window. Otherwise the
// window must be the filter window or lie below it: the climb ends at the first window that is not
// a child, so being owned by the filter window does not count.
bool PassesWindowFilter(HWND window, HWND filter) {
  if (filter == 0) return true;
  if (filter == static_cast<HWND>(-1)) return window == 0;
  TreeGuard guard(TreeLock());
  for (HWND h = window; h != 0;) {
    if (h == filter) return true;
    WindowPtr w = GetWindowObject(h);
    if (!w || !w->is_child()) break;
    h = w->parent;
  }
  return false;
}

LRESULT DeliverToWindow(const MSG& msg) {
  if (WindowThread(msg.hwnd) != CurrentThreadId()) return 0;
  if (msg.message == WM_PAINT) {
    // Only a window that still needs painting hears WM_PAINT (the update region may
    // have been validated since the message was read).
    WindowPtr w = GetWindowObject(msg.hwnd);
    TreeGuard guard(TreeLock());
    if (!w || (w->update.is_empty() && !w->internal_paint)) return 0;
    // Cleared before the procedure runs, so one internal request yields one WM_PAINT and a request
    // made while painting is kept. The guard ends with this block, before the message is sent.
    w->internal_paint = false;
  }
  return SendMessageW(msg.hwnd, msg.message, msg.wParam, msg.lParam);
}

}  // namespace wm
}  // namespace platform

using platform::TreeGuard;
using platform::TreeLock;
using platform::Window;
using platform::WindowPtr;

// Builds the window, registers and links it, then sends WM_NCCREATE and WM_CREATE, reports size
// and position, and shows it last. The handle is already valid during the creation messages, so
// handlers may use it. Returns 0 when the class is unknown, a child lacks a parent, or the
// handlers refuse or destroy the window.
HWND CreateWindowExW(DWORD ex_style, LPCWSTR class_name, LPCWSTR name, DWORD style, int x,
                     int y, int width, int height, HWND parent, HMENU menu, HINSTANCE module,
                     LPVOID param) {
  std::shared_ptr<platform::WindowClass> cls = platform::FindClass(module, class_name);
  if (!cls) return 0;
  WindowPtr parent_window = parent ? platform::GetWindowObject(parent) : nullptr;
  if ((style & WS_CHILD) && !parent_window) return 0;
  // Parent and child must share a thread, since SendMessageW refuses to cross threads. The desktop
  // is exempt because it receives no messages.
  if (parent_window && parent_window->thread != platform::CurrentThreadId() &&
      !parent_window->is_desktop) {
    return 0;
  }
  platform::CurrentQueue();  // other threads post to the window through it
  auto w = std::make_shared<Window>();
  w->thread = platform::CurrentThreadId();
  w->cls = cls;
  w->proc = cls->proc;
  w->style = style & ~WS_VISIBLE;  // shown after WM_CREATE
  w->ex_style = ex_style;
  w->instance = module;
  if (style & WS_CHILD) {
    // A parent of 0 stands for the desktop, in SetParent too; such a window is kept in the
    // top-level list although it has WS_CHILD.
    w->parent = parent_window->is_desktop ? 0 : parent;
    // For a child window the menu argument carries its control id, which GetDlgItem searches for.
    w->id = static_cast<LONG_PTR>(menu);
    if (x == CW_USEDEFAULT) x = y = 0;
    if (width == CW_USEDEFAULT) width = height = 0;
  } else {
    if (parent_window && !parent_window->is_desktop) {
      // Owners are top-level: when a button inside a dialog is passed as parent, the dialog
      // becomes the owner.
      w->owner = platform::TopLevelOf(parent_window)->hwnd;
    }
    const RECT desk = platform::VisibleDesktopRect();
    // CW_USEDEFAULT in x settles y as well, and in width also height; whatever was passed for the
    // second value is dropped. A top-level window then takes the visible desktop's corner or size,
    // a child takes zeros.
    if (x == CW_USEDEFAULT) {
      x = desk.left;
      y = desk.top;
    }
    if (width == CW_USEDEFAULT) {
      width = desk.right - desk.left;
      height = desk.bottom - desk.top;
    }
  }
  w->rect = RECT{x, y, x + width, y + height};
  {
    TreeGuard guard(TreeLock());
    w->hwnd = platform::RegisterHandle(w);
    // Counted before any handler runs, because a refused creation goes through DestroyWindow,
    // which lowers the count again.
    ++cls->live_windows;
    // A child goes to the end of its parent's list; a top-level window, or a child of the desktop,
    // is placed at the top of its siblings.
    if (w->is_child() && w->parent) {
      platform::GetWindowObject(w->parent)->children.push_back(w->hwnd);
    } else {
      platform::PlaceInSiblings(*w, HWND_TOP);
    }
  }
  const HWND hwnd = w->hwnd;
  // Handlers see the resolved position and size rather than CW_USEDEFAULT, and the style as
  // requested, with WS_VISIBLE still in it.
  CREATESTRUCTW cs{param, module, menu, parent, height, width, y, x,
                   static_cast<LONG>(style), name, class_name, ex_style};
  // WM_NCCREATE refuses with 0, WM_CREATE with -1. After either, DestroyWindow still sends
  // WM_DESTROY and WM_NCDESTROY, so handlers must cope with a window whose setup did not finish.
  if (!SendMessageW(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs)) ||
      SendMessageW(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    DestroyWindow(hwnd);
    return 0;
  }
  if (!IsWindow(hwnd)) return 0;  // destroyed by its own creation handlers
  platform::NotifySizeAndMove(hwnd);
  // The size and move handlers may have destroyed the window, hence the second check. SW_SHOWNA
  // shows a child without activating it.
  if ((style & WS_VISIBLE) && IsWindow(hwnd)) {
    ShowWindow(hwnd, (style & WS_CHILD) ? SW_SHOWNA : SW_SHOW);
  }
  return IsWindow(hwnd) ? hwnd : 0;
}

// Works only on the owner thread. Owned windows go first, then the window is hidden and loses
// capture, focus and activation; after that the tree hears WM_DESTROY from the top down and
// WM_NCDESTROY from the bottom up, and is finally removed.
BOOL DestroyWindow(HWND hwnd) {
  WindowPtr w = platform::GetWindowObject(hwnd);
  if (!w || w->is_desktop || w->thread != platform::CurrentThreadId()) return FALSE;
  {
    TreeGuard guard(TreeLock());
    // A handler may call DestroyWindow again on the window being destroyed; the flag ends that
    // nested call at once instead of recursing.
    if (w->destroying) return TRUE;
    w->destroying = true;
  }
  // Owned windows go first.
  std::vector<HWND> owned;
  {
    // The handles are collected first because destroying a window changes the top-level list that
    // this loop walks.
    TreeGuard guard(TreeLock());
    for (HWND h : platform::TopLevelList()) {
      WindowPtr o = platform::GetWindowObject(h);
      if (o && o->owner == hwnd) owned.push_back(h);
    }
  }
  for (HWND h : owned) DestroyWindow(h);

  // What the window covered must be drawn again by what lies below.
  {
    TreeGuard guard(TreeLock());
    if (platform::IsVisibleChain(*w)) {
      const RECT area = platform::WindowRectOnScreen(*w);
      // Hidden after its rectangle is taken but before the area is invalidated, so the repaint
      // falls to the parent, or for a top-level window to whatever else is on the screen.
      w->style &= ~WS_VISIBLE;
      platform::InvalidateScreenArea(w->is_child() ? w->parent : 0, area, true);
    }
  }
  platform::DropCaptureInside(hwnd);
  platform::DropFocusInside(hwnd);
  if (GetActiveWindow() == hwnd) platform::ActivateAnotherThan(hwnd);

  // The list holds a reference to each window, so the objects outlast handlers that destroy some
  // of them early; the alive test spares those a second WM_DESTROY or WM_NCDESTROY.
  std::vector<WindowPtr> tree;
  platform::Collect(w, &tree);
  for (const WindowPtr& x : tree) {
    if (x->alive.load()) SendMessageW(x->hwnd, WM_DESTROY, 0, 0);
  }
  for (auto it = tree.rbegin(); it != tree.rend(); ++it) {
    if ((*it)->alive.load()) SendMessageW((*it)->hwnd, WM_NCDESTROY, 0, 0);
  }
  for (auto it = tree.rbegin(); it != tree.rend(); ++it) {
    platform::scrollbars::ForgetWindowBars((*it)->hwnd);
    platform::Forget(*it);
  }
  return TRUE;
}

BOOL IsWindow(HWND hwnd) {
  WindowPtr w = platform::GetWindowObject(hwnd);
  return w ? TRUE : FALSE;
}

// Calls the window's procedure directly on the calling thread and returns its answer. A window of
// another thread is refused with a line of debug output and 0, since procedures run only on their
// owner thread; use posting to reach it.
LRESULT SendMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  WindowPtr w = platform::GetWindowObject(hwnd);
  if (!w || w->is_desktop) return 0;
  if (w->thread != platform::CurrentThreadId()) {
    char text[128];
    std::snprintf(text, sizeof text,
                  "SendMessageW: message 0x%X to window %u of another thread refused\n", message,
                  static_cast<unsigned>(hwnd));
    OutputDebugStringW(platform::FromUtf8(text).c_str());
    return 0;
  }
  WNDPROC proc;
  {
    // Only the pointer is read under the lock. The call happens after its release, so the tree is
    // not locked by this function while application code runs, and a procedure may replace itself.
    TreeGuard guard(TreeLock());
    proc = w->proc;
  }
  return proc ? proc(hwnd, message, wParam, lParam) : DefWindowProcW(hwnd, message, wParam, lParam);
}

LRESULT CallWindowProcW(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return proc ? proc(hwnd, message, wParam, lParam) : 0;
}

LRESULT DefWindowProcW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  WindowPtr w = platform::GetWindowObject(hwnd);
  if (!w) return 0;
  switch (message) {
    case WM_NCCREATE: {
      const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
      // Stores the title directly rather than by sending WM_SETTEXT, so the window's procedure
      // sees no such message during creation. A procedure that keeps WM_NCCREATE to itself starts
      // with empty text.
      if (cs && cs->lpszName) platform::TextMessage(*w, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(cs->lpszName));
      // CreateWindowExW takes 0 here as a refusal and would destroy the window.
      return TRUE;
    }
    case WM_SETTEXT: {
      const LRESULT done = platform::TextMessage(*w, message, wParam, lParam);
      if (!w->is_child()) platform::RefreshTaskBar();  // it may show this title
      return done;
    }
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH:
      return platform::TextMessage(*w, message, wParam, lParam);
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    // The empty BeginPaint and EndPaint pair validates the update region; without it the queue
    // would keep producing WM_PAINT for this window.
    case WM_PAINT: {
      PAINTSTRUCT ps{};
      BeginPaint(hwnd, &ps);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND:
      return platform::EraseBackground(hwnd, static_cast<HDC>(wParam));
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
      return -1;  // the list box does its own handling of the key
    case WM_ACTIVATE:
      if (LOWORD(wParam) != WA_INACTIVE) SetFocus(hwnd);
      return 0;
    // An unhandled wheel message climbs parent by parent, each one's own procedure getting its
    // chance, until one handles it or a window that is not a child ends the chain with 0.
    case WM_MOUSEWHEEL: {
      HWND parent = 0;
      {
        TreeGuard guard(TreeLock());
        if (w->is_child()) parent = w->parent;
      }
      return parent ? SendMessageW(parent, message, wParam, lParam) : 0;
    }
    case WM_CANCELMODE:
      if (GetCapture() == hwnd) ReleaseCapture();
      return 0;
    case WM_NCPAINT:
      platform::frames::PaintChildFrame(hwnd);
      platform::scrollbars::PaintWindowBars(hwnd);
      return 0;
    case WM_NCLBUTTONDOWN:
      if (wParam == HTVSCROLL || wParam == HTHSCROLL) {
        // The hit-test code in wParam picks the bar and lParam holds the mouse point. The GET_X
        // and GET_Y macros keep the sign, which points left of or above the origin need.
        platform::scrollbars::TrackWindowBar(hwnd, wParam == HTVSCROLL ? SB_VERT : SB_HORZ,
                                             POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      }
      return 0;
    case WM_SYSCOMMAND:
      // The low four bits of a system command are reserved, so they are masked off: 0xF063 still
      // counts as 0xF060. Going through WM_CLOSE lets the window decline to close.
      if ((wParam & 0xFFF0) == 0xF060 /* SC_CLOSE */) SendMessageW(hwnd, WM_CLOSE, 0, 0);
      return 0;
  }
  return 0;
}

LONG_PTR GetWindowLongW(HWND hwnd, int index) {
  WindowPtr w = platform::GetWindowObject(hwnd);
  if (!w) return 0;
  TreeGuard guard(TreeLock());
  switch (index) {
    case GWL_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
    case GWL_HINSTANCE: return static_cast<LONG_PTR>(w->instance);
    case GWL_ID: return w->id;
    // The cast through LONG keeps the sign, so a style with the top bit set (WS_POPUP) comes back
    // negative; the extended style is not treated so.
    case GWL_STYLE: return static_cast<LONG_PTR>(static_cast<LONG>(w->style));
    case GWL_EXSTYLE: return static_cast<LONG_PTR>(w->ex_style);
    case GWL_USERDATA: return w->user_data;
  }
  // Extra slots are map entries keyed by the exact index, not bytes in a block: a value stored at
  // 0 is read back only at 0. With window_extra 8 the indexes 0 to 7 are accepted, and a slot
  // never written reads as 0.
  if (index < 0 || !w->cls || index >= w->cls->window_extra) return 0;
  auto it = w->extra.find(index);
  return it == w->extra.end() ? 0 : it->second;
}

// Returns the previous value, so 0 can mean either a failure or a former value of 0.
LONG_PTR SetWindowLongW(HWND hwnd, int index, LONG_PTR value) {
  WindowPtr w = platform::GetWindowObject(hwnd);
  if (!w || w->is_desktop) return 0;
  TreeGuard guard(TreeLock());
  LONG_PTR old = 0;
  switch (index) {
    case GWL_WNDPROC:
      old = reinterpret_cast<LONG_PTR>(w->proc);
      // The next SendMessageW uses the new procedure. The returned pointer is what a subclass
      // hands to CallWindowProcW for messages it does not handle.
      w->proc = reinterpret_cast<WNDPROC>(value);
      return old;
    case GWL_HINSTANCE:
      old = static_cast<LONG_PTR>(w->instance);
      w->instance = static_cast<HINSTANCE>(value);
      return old;
    case GWL_ID:
      old = w->id;
      w->id = value;
      return old;
    case GWL_USERDATA:
      old = w->user_data;
      w->user_data = value;
      return old;
    case GWL_STYLE:
    case GWL_EXSTYLE: {
      DWORD& word = index == GWL_STYLE ? w->style : w->ex_style;
      old = index == GWL_STYLE ? static_cast<LONG_PTR>(static_cast<LONG>(word))
                               : static_cast<LONG_PTR>(word);
      word = static_cast<DWORD>(value);
      // The frame may have changed: the client area and what is drawn follow at once.
      if (platform::IsVisibleChain(*w)) {
        platform::InvalidateScreenArea(hwnd, platform::WindowRectOnScreen(*w), true);
      }
      return old;
    }
  }
  if (index < 0 || !w->cls || index >= w->cls->window_extra) return 0;
  old = w->extra[index];
  w->extra[index] = value;
  return old;
}

// Gives a child's parent, which is 0 directly under the desktop, or a popup's owner. An owned
// window without WS_POPUP answers 0 here, though GetWindow with GW_OWNER still names its owner.
HWND GetParent(HWND hwnd) {
  WindowPtr w = platform::GetWindowObject(hwnd);
  if (!w) return 0;
  TreeGuard guard(TreeLock());
  if (w->is_child()) return w->parent;
  return (w->style & WS_POPUP) ? w->owner : 0;
}

// Moves a child window under another parent; for a window that is not a child it changes only the
// owner. A missing old parent or owner is reported as the desktop, so that 0 is left to mean
// failure.
HWND SetParent(HWND hwnd, HWND parent) {
  WindowPtr w = platform::GetWindowObject(hwnd);
  WindowPtr p = parent ? platform::GetWindowObject(parent) : nullptr;
  if (!w || w->is_desktop || (parent && !p)) return 0;
  TreeGuard guard(TreeLock());
  // The climb begins at the new parent itself, so a window cannot become its own parent either.
  for (WindowPtr up = p; up; up = up->is_child() ? platform::GetWindowObject(up->parent) : nullptr) {
    if (up == w) return 0;  // no window goes under its own descendant
  }
  if (!w->is_child()) {
    const HWND old = w->owner;
    w->owner = p && !p->is_desktop ? platform::TopLevelOf(p)->hwnd : 0;
    return old ? old : platform::Desktop()->hwnd;
  }
  const bool visible = platform::IsVisibleChain(*w);
  if (visible) {
    // The old place must be invalidated before relinking, because the screen position follows from
    // the parent chain. w->rect keeps its numbers, so the second invalidation below computes a new
    // screen area from them.
    platform::InvalidateScreenArea(w->parent, platform::WindowRectOnScreen(*w), true);
  }
  const HWND old = w->parent ? w->parent : platform::Desktop()->hwnd;
  platform::RemoveFromSiblings(*w);
  w->parent = p && !p->is_desktop ? parent : 0;
  if (w->parent) {
    p->children.push_back(hwnd);
  } else {
    platform::PlaceInSiblings(*w, HWND_TOP);
  }
  if (platform::IsVisibleChain(*w)) {
    platform::InvalidateScreenArea(hwnd, platform::WindowRectOnScreen(*w), true);
  }
  return old;
}

HWND GetWindow(HWND hwnd, UINT relation) {
  WindowPtr w = platform::GetWindowObject(hwnd);
  if (!w) return 0;
  TreeGuard guard(TreeLock());
  if (relation == GW_CHILD) {
    // Top-level windows have parent 0 and live in their own list, so the desktop's children are
    // read from there.
    const std::vector<HWND>& c = w->is_desktop ? platform::TopLevelList() : w->children;
    return c.empty() ? 0 : c.front();
  }
  if (relation == GW_OWNER) return w->is_child() ? 0 : w->owner;
  if (w->is_desktop) return 0;
  const std::vector<HWND>& list = platform::SiblingList(*w);
  auto it = std::find(list.begin(), list.end(), hwnd);
  if (it == list.end()) return 0;
  switch (relation) {
    case GW_HWNDFIRST: return list.front();
    case GW_HWNDLAST: return list.back();
    case GW_HWNDNEXT: return it + 1 == list.end() ? 0 : *(it + 1);
    case GW_HWNDPREV: return it == list.begin() ? 0 : *(it - 1);
  }
  return 0;
}

// Climbs from hwnd through its parents, so a window is not its own child. The climb stops at a
// window that is not a child, so ownership does not count.
BOOL IsChild(HWND parent, HWND hwnd) {
  TreeGuard guard(TreeLock());
  WindowPtr w = platform::GetWindowObject(hwnd);
  while (w && w->is_child() && w->parent) {
    if (w->parent == parent) return TRUE;
    w = platform::GetWindowObject(w->parent);
  }
  return FALSE;
}

HWND GetDesktopWindow() { return platform::Desktop()->hwnd; }

BOOL EnumWindows(WNDENUMPROC proc, LPARAM lParam) {
  if (proc == nullptr) return FALSE;
  std::vector<HWND> list;
  {
    TreeGuard guard(TreeLock());
    // Walks a copy, so the callback runs without this lock and may create or destroy windows.
    // Windows destroyed meanwhile are skipped, and new ones are not visited.
    list = platform::TopLevelList();
  }
  for (HWND h : list) {
    if (IsWindow(h) && !proc(h, lParam)) break;
  }
  return TRUE;
}

int GetDlgCtrlID(HWND hwnd) {
  WindowPtr w = platform::GetWindowObject(hwnd);
  if (!w || !w->is_child()) return 0;
  TreeGuard guard(TreeLock());
  return static_cast<int>(w->id);
}

// Looks only at direct children, in list order, so with duplicate ids the first one wins.
HWND GetDlgItem(HWND parent, int id) {
  WindowPtr p = platform::GetWindowObject(parent);
  if (!p) return 0;
  TreeGuard guard(TreeLock());
  for (HWND c : p->children) {
    WindowPtr cw = platform::GetWindowObject(c);
    if (cw && static_cast<int>(cw->id) == id) return c;
  }
  return 0;
}

BOOL SetWindowTextW(HWND hwnd, LPCWSTR text) {
  if (!IsWindow(hwnd)) return FALSE;
  return SendMessageW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) ? TRUE : FALSE;
}

int GetWindowTextW(HWND hwnd, LPWSTR buffer, int capacity) {
  if (buffer == nullptr || capacity <= 0) return 0;
  // Leaves an empty string when the message is refused or its handler writes nothing.
  buffer[0] = 0;
  return static_cast<int>(SendMessageW(hwnd, WM_GETTEXT, static_cast<WPARAM>(capacity),
                                       reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLengthW(HWND hwnd) {
  return static_cast<int>(SendMessageW(hwnd, WM_GETTEXTLENGTH, 0, 0));
}

LONG_PTR GetClassLongW(HWND hwnd, int index) {
  WindowPtr w = platform::GetWindowObject(hwnd);
  if (!w || !w->cls) return 0;
  TreeGuard guard(TreeLock());
  switch (index) {
    case GCL_HBRBACKGROUND: return static_cast<LONG_PTR>(w->cls->background);
    case GCL_HCURSOR: return static_cast<LONG_PTR>(w->cls->cursor);
    case GCL_HICON: return static_cast<LONG_PTR>(w->cls->icon);
    case GCL_WNDPROC: return reinterpret_cast<LONG_PTR>(w->cls->proc);
    case GCL_STYLE: return static_cast<LONG_PTR>(w->cls->style);
  }
  return 0;
}

// Changes the class object that all its windows share and returns the old value, or 0 for an
// unknown index. A new GCL_WNDPROC reaches only windows created later, because CreateWindowExW
// copies the procedure into each window.
LONG_PTR SetClassLongW(HWND hwnd, int index, LONG_PTR value) {
  WindowPtr w = platform::GetWindowObject(hwnd);
  if (!w || !w->cls) return 0;
  TreeGuard guard(TreeLock());
  platform::WindowClass& c = *w->cls;
  LONG_PTR old = 0;
  switch (index) {
    case GCL_HBRBACKGROUND:
      old = static_cast<LONG_PTR>(c.background);
      c.background = static_cast<HBRUSH>(value);
      break;
    case GCL_HCURSOR:
      old = static_cast<LONG_PTR>(c.cursor);
      c.cursor = static_cast<HCURSOR>(value);
      break;
    case GCL_HICON:
      old = static_cast<LONG_PTR>(c.icon);
      c.icon = static_cast<HICON>(value);
      break;
    case GCL_WNDPROC:
      old = reinterpret_cast<LONG_PTR>(c.proc);
      c.proc = reinterpret_cast<WNDPROC>(value);
      break;
    case GCL_STYLE:
      old = static_cast<LONG_PTR>(c.style);
      c.style = static_cast<UINT>(value);
      break;
  }
  return old;
}

// The window manager's state (internal to the platform).
//
// Windows are handle objects; the tree (children in stacking order, the top-level
// list) and every window's fields are guarded by one recursive lock, which is never
// held while a window procedure runs. Other threads only ask whether a window lives
// and which thread owns it: that needs no tree lock, so posting never waits for the UI.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "gdi/region.h"
#include "platform/gdi/types.h"
#include "platform/handles.h"
#include "platform/window.h"

namespace platform {

struct WindowClass {
  std::u16string name;
  UINT style = 0;
  WNDPROC proc = nullptr;
  int class_extra = 0;
  int window_extra = 0;
  HINSTANCE module = 0;
  HICON icon = 0;
  HCURSOR cursor = 0;
  HBRUSH background = 0;
  std::u16string menu_name;
  bool system = false;
  ATOM atom = 0;
  int live_windows = 0;
};

struct Window : HandleObject {
  Window() : HandleObject(HandleKind::kWindow) {}

  HWND hwnd = 0;
  DWORD thread = 0;
  std::atomic<bool> alive{true};
  std::shared_ptr<WindowClass> cls;
  WNDPROC proc = nullptr;
  DWORD style = 0;
  DWORD ex_style = 0;
  LONG_PTR id = 0;
  LONG_PTR user_data = 0;
  HINSTANCE instance = 0;
  HWND parent = 0;               // children: the parent; others 0
  HWND owner = 0;                // top-level windows: the owner or 0
  std::vector<HWND> children;    // stacking order, top first (= creation order)
  RECT rect{};                   // parent's client coordinates (screen for top level)
  std::u16string text;
  std::map<int, LONG_PTR> extra;  // window extra bytes: each offset names a pointer-sized slot
  Region update;                 // client coordinates
  // The window region (window coordinates), kept for GetWindowRgn only: drawing and
  // hit tests use the whole window.
  std::optional<Region> window_region;
  bool erase_pending = false;
  bool internal_paint = false;
  bool destroying = false;
  bool is_desktop = false;
  // What the last WM_SIZE and WM_MOVE told the window, so that only changes are sent.
  SIZE sent_size{-1, -1};
  POINT sent_origin{INT32_MIN, INT32_MIN};

  bool is_child() const { return (style & WS_CHILD) != 0; }
};

using WindowPtr = std::shared_ptr<Window>;

std::recursive_mutex& TreeLock();
using TreeGuard = std::lock_guard<std::recursive_mutex>;

// The live window behind hwnd (the desktop included), or null.
WindowPtr GetWindowObject(HWND hwnd);
// The desktop window (made on first use).
WindowPtr Desktop();

// Top-level windows, top of the stack first. REQUIRES: TreeLock held.
std::vector<HWND>& TopLevelList();
// The list hwnd's window sits in (its parent's children or the top-level list).
std::vector<HWND>& SiblingList(Window& w);
// Puts hwnd in its sibling list at the place insert_after names (HWND_TOP,
// HWND_BOTTOM, HWND_TOPMOST, HWND_NOTOPMOST or a sibling to go below), keeping
// topmost windows and owned windows above the others. REQUIRES: TreeLock held.
void PlaceInSiblings(Window& w, HWND insert_after);
void RemoveFromSiblings(Window& w);

// Geometry, all REQUIRE TreeLock held.
RECT ClientRectLocal(const Window& w);   // client area in window coordinates
POINT ClientOriginOnScreen(const Window& w);
RECT WindowRectOnScreen(const Window& w);
RECT ClientRectOnScreen(const Window& w);
bool IsVisibleChain(const Window& w);
// The top-level window holding w (w itself for a top-level window).
WindowPtr TopLevelOf(const WindowPtr& w);

// The deepest visible window under a screen point, without regard to enabling.
HWND HitTest(POINT screen_point);

// The screen area hwnd may draw on, in screen coordinates: inside its ancestors'
// client areas, without the visible siblings above it (at every level), and without
// its visible children when clip_children. client: its client area, else its window.
Region VisibleRegion(HWND hwnd, bool client, bool clip_children);

std::shared_ptr<WindowClass> FindClass(HINSTANCE module, LPCWSTR name);

// Default erasing: fills the client area of dc with the class background. 1 when it did.
LRESULT EraseBackground(HWND hwnd, HDC dc);

// Sends a message (the window's thread only). 0 when the window is gone.
LRESULT Send(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Sends WM_SIZE and WM_MOVE when the client size or origin differ from what the window
// was last told. Call without TreeLock.
void NotifySizeAndMove(HWND hwnd);

// Focus, activation and capture upkeep for windows going away or becoming
// unreachable (hidden, disabled, destroyed). Sends messages: call without TreeLock.
void DropFocusInside(HWND hwnd);
void DropCaptureInside(HWND hwnd);
void ActivateAnotherThan(HWND hwnd);
// A tap on an inactive top-level window activates it (WA_CLICKACTIVE).
void ActivateByTap(HWND top);
// The shell's task bar shows the active window's title: it is redrawn when the active
// window or a top-level window's text changes. Nothing when there is no task bar.
void RefreshTaskBar();

// Paint upkeep: invalidates rect (screen coordinates) in every visible window it
// meets under root (0: all top-level windows). REQUIRES: TreeLock held.
void InvalidateScreenArea(HWND root, const RECT& screen_rect, bool erase);

// The calling thread's window timers and messages go with a window.
void ForgetWindowQueueState(HWND hwnd, DWORD thread);

}  // namespace platform

// Where windows are: rectangles, showing, enabling, stacking, hit testing.
//
// A window's rectangle is kept in its parent's client coordinates (screen coordinates
// for top-level windows); its client rectangle follows from the style through the
// metrics table (platform/metrics.h). WM_SIZE carries the client size, WM_MOVE the
// client area's origin in the parent's client coordinates, both as signed 16-bit
// halves; neither is sent when nothing changed.
#pragma once

#include "platform/rect.h"
#include "platform/window.h"

constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOWMAXIMIZED = 3;
constexpr int SW_MAXIMIZE = 3;
constexpr int SW_SHOWNOACTIVATE = 4;
constexpr int SW_SHOW = 5;
constexpr int SW_MINIMIZE = 6;
constexpr int SW_SHOWNA = 8;
constexpr int SW_RESTORE = 9;

constexpr UINT SWP_NOSIZE = 0x0001;
constexpr UINT SWP_NOMOVE = 0x0002;
constexpr UINT SWP_NOZORDER = 0x0004;
constexpr UINT SWP_NOREDRAW = 0x0008;
constexpr UINT SWP_NOACTIVATE = 0x0010;
constexpr UINT SWP_FRAMECHANGED = 0x0020;
constexpr UINT SWP_SHOWWINDOW = 0x0040;
constexpr UINT SWP_HIDEWINDOW = 0x0080;

constexpr HWND HWND_TOP = 0;
constexpr HWND HWND_BOTTOM = 1;
constexpr HWND HWND_TOPMOST = static_cast<HWND>(-1);
constexpr HWND HWND_NOTOPMOST = static_cast<HWND>(-2);

using HDWP = uint32_t;

// Shows or hides (SW_HIDE) the window; WM_SHOWWINDOW goes out when that changes. A
// top-level window shown with SW_SHOW or SW_SHOWNORMAL is activated. Hiding the focus
// window leaves no focus. Answers whether the window was visible before.
BOOL ShowWindow(HWND hwnd, int command);
// TRUE when the window and all its ancestors have WS_VISIBLE.
BOOL IsWindowVisible(HWND hwnd);
// Answers whether the window was disabled before. Disabling the focus window leaves
// no focus; WM_ENABLE goes out when the state changes.
BOOL EnableWindow(HWND hwnd, BOOL enable);
BOOL IsWindowEnabled(HWND hwnd);

// Moves, sizes, restacks (insert_after: a window to go below, HWND_TOP, HWND_BOTTOM,
// HWND_TOPMOST, HWND_NOTOPMOST), shows or hides the window as flags say.
BOOL SetWindowPos(HWND hwnd, HWND insert_after, int x, int y, int cx, int cy, UINT flags);
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);

// A batch of SetWindowPos calls: EndDeferWindowPos places every window first and only
// then sends their WM_SIZE and WM_MOVE, so a handler of the first one already reads
// every new rectangle. DeferWindowPos answers the batch (0 on a bad window, which
// drops the batch).
HDWP BeginDeferWindowPos(int count);
HDWP DeferWindowPos(HDWP batch, HWND hwnd, HWND insert_after, int x, int y, int cx, int cy,
                    UINT flags);
BOOL EndDeferWindowPos(HDWP batch);

// Puts the window on top of its siblings and activates a top-level one.
BOOL BringWindowToTop(HWND hwnd);

// Screen coordinates.
BOOL GetWindowRect(HWND hwnd, RECT* rect);
// (0, 0, client width, client height).
BOOL GetClientRect(HWND hwnd, RECT* rect);
BOOL ClientToScreen(HWND hwnd, POINT* point);
BOOL ScreenToClient(HWND hwnd, POINT* point);
// Converts count points from from's client coordinates to to's (0: the screen).
int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count);

// The deepest visible window under a screen point, topmost first; 0 over nothing.
HWND WindowFromPoint(POINT point);
// The first visible direct child whose rectangle holds point (client coordinates of
// parent), parent itself when none does, 0 outside parent.
HWND ChildWindowFromPoint(HWND parent, POINT point);

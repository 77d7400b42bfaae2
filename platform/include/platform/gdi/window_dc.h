// Device contexts of windows and of the screen.
//
// A window DC draws on the screen where its window is: (0, 0) is the client area's
// top-left corner (GetWindowDC: the window's), and drawing reaches only what the
// window shows: inside its parents' client areas, without the visible windows stacked
// above it and, with WS_CLIPCHILDREN, without its visible children. The DC follows
// the window when it moves. GetDC(0) draws on the whole screen. Released with
// ReleaseDC.
#pragma once

#include "platform/gdi/types.h"

constexpr DWORD DCX_WINDOW = 0x00000001;
constexpr DWORD DCX_CACHE = 0x00000002;
constexpr DWORD DCX_CLIPCHILDREN = 0x00000008;
constexpr DWORD DCX_CLIPSIBLINGS = 0x00000010;
constexpr DWORD DCX_EXCLUDERGN = 0x00000040;
constexpr DWORD DCX_INTERSECTRGN = 0x00000080;
constexpr DWORD DCX_LOCKWINDOWUPDATE = 0x00000400;
constexpr DWORD DCX_VALIDATE = 0x00200000;

constexpr UINT SW_SCROLLCHILDREN = 0x0001;
constexpr UINT SW_INVALIDATE = 0x0002;
constexpr UINT SW_ERASE = 0x0004;

// A DC of hwnd's client area (0: the screen); 0 when hwnd names no window.
HDC GetDC(HWND hwnd);
// A DC of hwnd's whole window, frame included.
HDC GetWindowDC(HWND hwnd);
// GetDC with DCX_ flags: DCX_WINDOW for the whole window; DCX_INTERSECTRGN or
// DCX_EXCLUDERGN start the clip region from clip (which the DC copies).
HDC GetDCEx(HWND hwnd, HRGN clip, DWORD flags);
// Gives back a window or screen DC: 1 when released, 0 for another kind of DC.
int ReleaseDC(HWND hwnd, HDC dc);
// The window whose DC dc is (0 for the screen and memory DCs).
HWND WindowFromDC(HDC dc);

// Moves the pixels of hwnd's client area inside scroll ∩ clip (client coordinates,
// null: the whole client area) by (dx, dy); what the move uncovers goes into
// update_region and update_rect, and with SW_INVALIDATE into the window's update
// region (SW_ERASE asks for WM_ERASEBKGND). Answers the uncovered area's shape or
// ERROR.
int ScrollWindowEx(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip,
                   HRGN update_region, RECT* update_rect, UINT flags);

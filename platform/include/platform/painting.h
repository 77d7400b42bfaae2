// Update regions and WM_PAINT.
//
// Each window keeps the part of its client area that must be drawn again. A thread
// that finds no other message gets WM_PAINT for its windows with a non-empty update
// region, parents before children; the handler's BeginPaint/EndPaint (or default
// processing) validates it. Invalidating a window also invalidates the parts of its
// visible descendants that lie in the area, since the parent's drawing covers them.
#pragma once

#include "platform/gdi/types.h"
#include "platform/window.h"

struct PAINTSTRUCT {
  HDC hdc;
  BOOL fErase;
  RECT rcPaint;
  BOOL fRestore;
  BOOL fIncUpdate;
  BYTE rgbReserved[32];
};

constexpr UINT RDW_INVALIDATE = 0x0001;
constexpr UINT RDW_INTERNALPAINT = 0x0002;
constexpr UINT RDW_ERASE = 0x0004;
constexpr UINT RDW_VALIDATE = 0x0008;
constexpr UINT RDW_NOINTERNALPAINT = 0x0010;
constexpr UINT RDW_NOERASE = 0x0020;
constexpr UINT RDW_NOCHILDREN = 0x0040;
constexpr UINT RDW_ALLCHILDREN = 0x0080;
constexpr UINT RDW_UPDATENOW = 0x0100;
constexpr UINT RDW_ERASENOW = 0x0200;

// rect in client coordinates; null means the whole client area. erase asks for
// WM_ERASEBKGND at the next BeginPaint. hwnd 0 invalidates every top-level window.
BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
BOOL InvalidateRgn(HWND hwnd, HRGN region, BOOL erase);
BOOL ValidateRect(HWND hwnd, const RECT* rect);
BOOL ValidateRgn(HWND hwnd, HRGN region);
// Sends WM_PAINT at once when the window's update region is not empty.
BOOL UpdateWindow(HWND hwnd);
BOOL RedrawWindow(HWND hwnd, const RECT* rect, HRGN region, UINT flags);
// The update region's box (client coordinates); FALSE when it is empty.
BOOL GetUpdateRect(HWND hwnd, RECT* rect, BOOL erase);
// Copies the update region into region; answers its shape or ERROR.
int GetUpdateRgn(HWND hwnd, HRGN region, BOOL erase);

// The window region, in least form: a copy of region (window coordinates) is kept and
// handed back by GetWindowRgn; drawing and hit tests ignore it. Unlike the desktop
// call, the caller keeps region and still releases it. Region 0 removes the window
// region. FALSE for a dead window or an unknown region; redraw has no effect.
int SetWindowRgn(HWND hwnd, HRGN region, BOOL redraw);
// Copies the window region into region; answers its shape, ERROR when the window has
// none (or for a dead window or an unknown region).
int GetWindowRgn(HWND hwnd, HRGN region);

// Starts drawing the update region: sends WM_ERASEBKGND when an erase is pending,
// validates the region and answers a DC clipped to it (0 when the platform has no
// window DCs). EndPaint gives the DC back.
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* paint);
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* paint);

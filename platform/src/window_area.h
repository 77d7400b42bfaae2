// Where a window's drawing lands on the screen (internal: the GDI's window DCs ask).
#pragma once

#include "gdi/region.h"
#include "platform/types.h"

namespace platform::wm {

// For a DC of hwnd's client area (client) or of its whole window: the screen position
// of the DC's (0, 0) and the screen area it may draw on (inside its ancestors' client
// areas, without the visible siblings stacked above it, without its visible children
// when it has WS_CLIPCHILDREN; empty while hidden). False when hwnd names no window;
// the desktop window answers the whole screen.
bool WindowDrawingArea(HWND hwnd, bool client, POINT* origin, Region* visible);

}  // namespace platform::wm

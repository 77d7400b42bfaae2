/*
 * Gives the message queue fixed empty answers about windows; only the filter test looks at its
 * arguments.
 */
#include "window_hooks.h"

namespace platform::wm {

DWORD WindowThread(HWND) { return 0; }

bool PassesWindowFilter(HWND window, HWND filter) { return filter == 0 || filter == window; }

HWND NextWindowToPaint(DWORD, HWND) { return 0; }

POINT StylusPosition() { return POINT{0, 0}; }

LRESULT DeliverToWindow(const MSG&) { return 0; }

}  // namespace platform::wm

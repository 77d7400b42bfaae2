// Timers on the platform clock.
//
// A timer belongs to the thread that set it (for a window timer: the window's
// thread) and is seen when that thread looks for messages: a due timer yields one
// WM_TIMER (wParam the id, lParam the timer procedure or 0) after every other kind
// of message, however late it is, and is then due again one period later. Killing a
// timer removes its pending WM_TIMER; a window's timers die with the window.
#pragma once

#include "platform/types.h"

using TIMERPROC = void (*)(HWND hwnd, UINT message, UINT_PTR id, DWORD time);

// Starts or restarts a timer of period_ms (at least 10 ms). With hwnd 0 the platform chooses the id,
// one more than the last window-less id it handed out (id is ignored), and the
// procedure proc receives (0, WM_TIMER, id, platform time) when the message is
// dispatched. With a window, (hwnd, id) names the timer: setting it again replaces
// period and procedure; a null proc sends WM_TIMER to the window procedure.
// Returns the id (for a window: id, or 1 when id is 0), or 0 when hwnd names no
// window or a window-less timer has no procedure.
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT period_ms, TIMERPROC proc);

// Stops the timer and drops its pending WM_TIMER. FALSE when there is none.
BOOL KillTimer(HWND hwnd, UINT_PTR id);

namespace platform {

// A window-less timer of the platform's own machinery (the test script's player), as
// SetTimer(0, 0, period_ms, proc) but ticking with WM_SYSTIMER, the system timer message,
// which a program's idle processing does not take for the end of an idle period: the
// machinery's beat leaves the program's idle passes as they are without it. KillTimer(0,
// id) stops it. Returns the id, 0 without a procedure.
UINT_PTR SetSystemTimer(UINT period_ms, TIMERPROC proc);

}  // namespace platform

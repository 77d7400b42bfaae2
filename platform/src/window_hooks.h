// What the message queue asks of the window manager (internal to the platform).
#pragma once

#include <string>

#include "platform/message_queue.h"

namespace platform {
struct MessageFilter;
}

namespace platform::wm {

// The thread that owns hwnd, or 0 when hwnd names no live window.
DWORD WindowThread(HWND hwnd);

// Whether a message for window passes a GetMessage window filter: filter 0 takes
// everything, (HWND)-1 only thread messages, another filter that window and its
// descendants.
bool PassesWindowFilter(HWND window, HWND filter);

// A window of thread that passes filter and needs painting, or 0.
HWND NextWindowToPaint(DWORD thread, HWND filter);

// The next injected input event for thread as a message that passes filter, made
// for the window it reaches now (removed with remove). False when there is none.
bool TakeInput(DWORD thread, const MessageFilter& filter, bool remove, MSG* out);

// The text a keyboard layout typed with msg when msg is the key-down last taken from
// the input queue and was injected with its text; false otherwise (TranslateMessage
// then types by the key's own code).
bool TypedTextOf(const MSG& msg, std::u16string* text);

// Where the stylus was last seen, in screen coordinates: MSG.pt of queued messages.
POINT StylusPosition();

// Calls msg.hwnd's window procedure. 0 when the window is gone.
LRESULT DeliverToWindow(const MSG& msg);

}  // namespace platform::wm

// Injected input: the stylus, the keys and the wheel, as the hardware would give them.
//
// Tests (and a display backend for a person) inject events here; they wait in the
// input queue and become messages when the UI thread reads them: stylus messages go to
// the capture window, else to the topmost visible enabled window under the point (a
// disabled child passes them to its parent; a disabled top-level window drops them);
// a press activates an inactive top-level window; CS_DBLCLKS windows get
// WM_LBUTTONDBLCLK for a second press within 500 ms and 4 pixels of the first. Keys go
// to the focus window (the active window without one). Coordinates are screen pixels.
// Safe from any thread.
#pragma once

#include <string>

#include "platform/types.h"

namespace platform {

void InjectStylusDown(int x, int y);
void InjectStylusMove(int x, int y);
void InjectStylusUp(int x, int y);
// Down and up at one point.
void InjectTap(int x, int y);
void InjectRightDown(int x, int y);
void InjectRightUp(int x, int y);

void InjectKeyDown(int vk);
// A key whose keyboard layout types text (a Cyrillic letter on the letter key's code,
// a digit or sign of a national layout): TranslateMessage turns its key-down into
// that text's WM_CHARs in place of the characters it would make of vk itself.
void InjectKeyDown(int vk, const std::u16string& text);
void InjectKeyUp(int vk);
// Down and up.
void InjectKey(int vk);
// A character as the input panel types it: WM_CHAR for the focus window.
void InjectChar(char16_t ch);
// notches > 0 turn away from the user; the wheel message goes to the focus window
// (the window under the point without one).
void InjectWheel(int x, int y, int notches);

// Dispatches the calling thread's messages (translating keys) until none is waiting;
// answers how many it dispatched. A WM_QUIT read here is put back.
int PumpMessages();

// Forgets the key states, the double-tap memory and injected input not yet read.
void ResetInput();

// Double taps: at most this long and this far (each axis) from the first press.
constexpr DWORD kDoubleTapMs = 500;
constexpr int kDoubleTapPixels = 4;

}  // namespace platform

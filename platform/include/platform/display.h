// Display backends: where the screen surface is shown and where stylus and keys come from.
//
// Headless (the default): the screen is a memory surface; tests inject input and read
// pixels. X11: one X window of the screen's size shows the surface; button 1 is the
// stylus, button 3 the right button, buttons 4 and 5 the wheel; keys become virtual-key
// codes and characters; the window manager's close request taps the caption OK button
// of the active window. The setting "display_backend" (GNX_DISPLAY_BACKEND) is
// "headless", "x11" or "auto": X11 only when DISPLAY is set and the program runs for a
// person (GNX_INTERACTIVE, set by scripts/run). Without DISPLAY nothing calls into
// libX11. The X connection is used only on the thread that opened it (the UI thread).
#pragma once

#include <cstdint>
#include <string>

namespace platform {

enum class DisplayBackend { kHeadless, kX11 };

// What the settings and the environment choose now.
DisplayBackend ChosenDisplayBackend();

// Opens the chosen backend on the calling thread, once; GetMessageW calls it on its
// first use, so the program's UI thread is the one. Falls back to headless (with a
// line on stderr) when the X display will not open.
void StartDisplay();

// Opens an X window on display_name (":5"; empty for $DISPLAY) for the calling thread.
// false when the display will not open or has no 24-bit true-colour visual.
bool OpenX11Display(const std::string& display_name);
// Closes the X window and the connection (the calling thread's, if it has one).
void CloseDisplay();
bool IsX11DisplayOpen();
// The X window's id (0 when headless), for tests that talk to the X server.
uint64_t X11WindowId();

// Reads every event the X server holds for the window (a round trip: what another
// client sent and synced before the call is among them), waits up to wait_ms (real
// time) for one when there was none, turns those that came into input and pushes the
// changed screen area to the window, which the server has drawn when it returns. true
// when it handled an event.
// REQUIRES: the calling thread opened the display (else it does nothing).
bool PumpDisplay(int wait_ms);

}  // namespace platform

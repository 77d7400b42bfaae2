// The program's entry: one copy per program, the resource instance, and the order in
// which the application object is made, run and followed by the kernel's disconnection.
//
// A running copy is a top-level window whose class name contains "quorlanpda" (the
// main frame's class). FindRunningInstance is the enumeration callback that looks for
// one, brings the first it meets to the foreground and stops there.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "platform/types.h"
#include "platform/window.h"

namespace qrl {

// The text that names a running copy's window class.
inline constexpr const char16_t* kRunningInstanceClass = u"quorlanpda";
// Units of the class-name buffer (longer names are cut to 127 units).
inline constexpr int kClassNameUnits = 128;

// The first occurrence of pattern in text, or null: case-sensitive; an empty pattern
// is found at the start of text.
const char16_t* FindText(const char16_t* text, const char16_t* pattern);

// The enumeration callback: clears the found flag, then on a class name containing
// kRunningInstanceClass sets it, brings the window to the foreground and answers
// FALSE (stop); TRUE otherwise. The parameter is not used.
BOOL FindRunningInstance(HWND window, LPARAM parameter);
// The flag FindRunningInstance leaves: set when its last call found a running copy.
bool IsRunningInstanceFound();
// Cleared before an enumeration: with no top-level window at all the callback never
// runs, and an earlier entry's answer must not stand.
void ClearRunningInstanceFound();

// Stores the module whose resources are the program's (see resource_instance.h).
void SetResourceInstance(HINSTANCE instance);

// Disconnects the process-wide kernel client when it is connected.
void DisconnectKernelClient();

// The entry's steps, for an application object TApp made with no arguments and a run
// that takes it (the start-and-run operation; true when the message loop ran to its
// end): a running copy found ends it at once; else the instance is stored, the object
// made, run and destroyed, and the kernel disconnected only after a true run. Always 0.
template <class TApp, class TRun>
int RunProgramEntry(HINSTANCE instance, TRun&& run, void (*disconnect)() = DisconnectKernelClient) {
  ClearRunningInstanceFound();
  EnumWindows(FindRunningInstance, 0);
  if (IsRunningInstanceFound()) return 0;
  SetResourceInstance(instance);
  bool ran = false;
  {
    // On this stack for the whole run; destroyed before the kernel goes.
    TApp app;
    ran = run(app);
  }
  if (ran && disconnect) disconnect();
  return 0;
}

}  // namespace qrl

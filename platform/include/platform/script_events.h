// Moments a program announces for its test script: a test script's `wait_event <name>`
// line waits until the named moment comes (a map window's redraw finished). The
// platform only counts what it is told, and knows nothing of who tells it; with no
// script running an announcement costs a lock and a lookup.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// The moment called name has come. Any thread.
void AnnounceScriptEvent(const std::string& name);

// A mark of the announcements so far, to ask later whether one came after it.
uint64_t ScriptEventMark();

// Whether name was announced after mark was taken.
bool ScriptEventSince(const std::string& name, uint64_t mark);

}  // namespace platform

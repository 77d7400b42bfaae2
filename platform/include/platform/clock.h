// The platform's millisecond clock.
//
// GetTickCount, MSG.time and the time handed to timer procedures all read this one
// clock. For a person it is the real monotonic clock; tests switch it to a driven
// clock that stands still until the test advances it, so timers fire exactly when a
// test says and no test ever sleeps. The count is 32 bits and wraps like the
// handheld's (compare times by their difference, never by order). Safe from any thread.
#pragma once

#include <cstdint>

#include "platform/types.h"

// Milliseconds on the platform clock.
DWORD GetTickCount();

namespace platform {

// Switches to the driven clock, standing at start_ms. Pending timers keep their due
// times relative to the old clock's reading.
void UseDrivenClock(DWORD start_ms = 0);

// Back to the real clock (the default).
void UseRealClock();

bool IsClockDriven();

// Moves the driven clock forward and wakes every thread that waits for a message, so
// timers that came due are seen. REQUIRES: IsClockDriven().
void AdvanceClock(DWORD ms);

// The real monotonic clock in milliseconds, whatever the platform clock is.
DWORD RealTickCount();

}  // namespace platform

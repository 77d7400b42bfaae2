/*
 * Supplies the millisecond tick count, either from the monotonic system clock or from a counter
 * that AdvanceClock moves forward. Switching between the two passes the timers the difference and
 * wakes the queues.
 */
#include "platform/clock.h"

#include <time.h>

#include <atomic>
#include <cassert>

#include "thread_queue.h"

namespace platform {
namespace {

std::atomic<bool> g_driven{false};
std::atomic<DWORD> g_driven_now{0};

}  // namespace

DWORD RealTickCount() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  const uint64_t ms = static_cast<uint64_t>(ts.tv_sec) * 1000u +
                      static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
  return static_cast<DWORD>(ms);
}

void UseDrivenClock(DWORD start_ms) {
  const DWORD old_now = ::GetTickCount();
  g_driven_now.store(start_ms);
  g_driven.store(true);
  // The unsigned difference wraps when time steps back: from 5000 to 100 it is 2^32 - 4900, and
  // adding that to 5000 gives 100 again.
  ShiftAllTimers(static_cast<DWORD>(start_ms - old_now));
  WakeAllQueues();
}

void UseRealClock() {
  const DWORD old_now = ::GetTickCount();
  g_driven.store(false);
  ShiftAllTimers(static_cast<DWORD>(RealTickCount() - old_now));
  WakeAllQueues();
}

bool IsClockDriven() { return g_driven.load(); }

void AdvanceClock(DWORD ms) {
  assert(IsClockDriven());
  g_driven_now.fetch_add(ms);
  WakeAllQueues();
}

}  // namespace platform

DWORD GetTickCount() {
  return platform::IsClockDriven() ? platform::g_driven_now.load() : platform::RealTickCount();
}

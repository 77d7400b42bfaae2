// Objects that a thread can wait for: events and threads.
//
// Each lives in the platform's handle table, so a handle is a 32-bit id that is never
// reused and a stale one names nothing. All of them share one lock and one condition:
// a wait for several objects needs to hear about any of them, and signals are rare
// enough that waking every waiter costs nothing worth a finer scheme.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

#include "platform/handles.h"

namespace gnxsys::waitable {

constexpr uint32_t kWaitObject0 = 0;
constexpr uint32_t kWaitTimeout = 0x102;
constexpr uint32_t kWaitFailed = 0xFFFFFFFF;
constexpr uint32_t kInfinite = 0xFFFFFFFF;

class Waitable : public platform::HandleObject {
 public:
  Waitable(platform::HandleKind kind, bool manualReset, bool signalled)
      : platform::HandleObject(kind), manual_reset(manualReset), signalled(signalled) {}

  // Both guarded by Lock().
  const bool manual_reset;
  bool signalled;
};

std::mutex& Lock();
std::condition_variable& Changed();

// Registers object; returns its handle.
uint32_t Register(std::shared_ptr<Waitable> object);
// The object behind an event or thread handle; null when there is none.
std::shared_ptr<Waitable> Find(uint32_t handle);

// Signals or resets; false for an unknown handle.
bool Signal(uint32_t handle);
bool Reset(uint32_t handle);
// Signals object (manual reset objects stay signalled).
void Signal(Waitable& object);

// Waits for one (all false) or all of handles, at most ms milliseconds (kInfinite: no
// limit; 0: only looks). Returns kWaitObject0 + the index of the signalled object (the
// first one when all), kWaitTimeout, or kWaitFailed for a bad handle or count. An
// automatic-reset object is reset by the wait that it ends.
uint32_t Wait(const uint32_t* handles, uint32_t count, bool all, uint32_t ms);

}  // namespace gnxsys::waitable

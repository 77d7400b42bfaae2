/*
 * Lets threads block until events or threads, named by handles, become signalled. Signal and Reset
 * change an object's flag under the shared lock, and Signal then wakes every waiter. Wait turns
 * its handles into objects first, then tests their flags again after each wake-up until it can
 * take what it needs or the time is up.
 */
#include "waitable.h"

#include <chrono>
#include <vector>

namespace gnxsys::waitable {
namespace {

constexpr uint32_t kMaxObjects = 64;  // the handheld's limit for one wait

bool IsWaitableKind(platform::HandleKind kind) {
  return kind == platform::HandleKind::kEvent || kind == platform::HandleKind::kThread;
}

}  // namespace

std::mutex& Lock() {
  static std::mutex* lock = new std::mutex;  // outlives every static destructor
  return *lock;
}

std::condition_variable& Changed() {
  static std::condition_variable* changed = new std::condition_variable;
  return *changed;
}

uint32_t Register(std::shared_ptr<Waitable> object) { return platform::RegisterHandle(std::move(object)); }

// A lookup asks for one kind, so both are tried. The cast relies on every object registered under
// these kinds being a Waitable.
std::shared_ptr<Waitable> Find(uint32_t handle) {
  auto object = platform::LookupHandle(handle, platform::HandleKind::kEvent);
  if (!object) object = platform::LookupHandle(handle, platform::HandleKind::kThread);
  if (!object || !IsWaitableKind(object->kind())) return nullptr;
  return std::static_pointer_cast<Waitable>(object);
}

void Signal(Waitable& object) {
  {
    std::lock_guard<std::mutex> guard(Lock());
    // Set under the lock, so the change can't slip between a waiter's test and its sleep and be
    // missed.
    object.signalled = true;
  }
  Changed().notify_all();
}

bool Signal(uint32_t handle) {
  auto object = Find(handle);
  if (!object) return false;
  Signal(*object);
  return true;
}

bool Reset(uint32_t handle) {
  auto object = Find(handle);
  if (!object) return false;
  std::lock_guard<std::mutex> guard(Lock());
  object->signalled = false;
  return true;
}

uint32_t Wait(const uint32_t* handles, uint32_t count, bool all, uint32_t ms) {
  if (count == 0 || count > kMaxObjects || handles == nullptr) return kWaitFailed;
  // Owning pointers keep the objects alive during the wait, even if a handle is closed meanwhile.
  std::vector<std::shared_ptr<Waitable>> objects;
  for (uint32_t i = 0; i < count; ++i) {
    auto object = Find(handles[i]);
    if (!object) return kWaitFailed;
    objects.push_back(std::move(object));
  }
  // The index of what ended the wait, or -1; consumes automatic-reset signals.
  auto take = [&]() -> int {
    if (all) {
      // Nothing is reset until all are signalled, so an incomplete set loses no signal.
      for (auto& o : objects)
        if (!o->signalled) return -1;
      for (auto& o : objects)
        if (!o->manual_reset) o->signalled = false;
      return 0;
    }
    // The lowest signalled index wins, and only that object is reset.
    for (uint32_t i = 0; i < count; ++i) {
      if (!objects[i]->signalled) continue;
      if (!objects[i]->manual_reset) objects[i]->signalled = false;
      return static_cast<int>(i);
    }
    return -1;
  };
  // Fixed once, so wake-ups for other objects don't lengthen the wait.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  std::unique_lock<std::mutex> lock(Lock());
  for (;;) {
    // Tested before the deadline, so a wait of 0 ms still takes a signal that is already there.
    if (int index = take(); index >= 0) return kWaitObject0 + static_cast<uint32_t>(index);
    if (ms == kInfinite) {
      Changed().wait(lock);
    } else {
      if (std::chrono::steady_clock::now() >= deadline) return kWaitTimeout;
      Changed().wait_until(lock, deadline);
    }
  }
}

}  // namespace gnxsys::waitable

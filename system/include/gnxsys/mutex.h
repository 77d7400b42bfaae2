// CMutex: the lock of every kernel structure that the main thread and the service
// threads share. The holder may lock again; each Lock needs its Unlock.
//
// Uncontended, a Lock is one compare-and-swap and an Unlock one exchange; a nested Lock
// or Unlock by the holder touches no shared word at all. Waiters sleep on a futex.
#pragma once

#include <atomic>
#include <cstdint>

namespace gnxsys {

class CMutex {
 public:
  CMutex() = default;
  CMutex(const CMutex&) = delete;
  CMutex& operator=(const CMutex&) = delete;

  // Waits for the lock. Recursive.
  void Lock() {
    const uintptr_t self = Self();
    if (m_Owner.load(std::memory_order_relaxed) == self) {
      ++m_Depth;
      return;
    }
    uint32_t expected = kFree;
    if (!m_State.compare_exchange_strong(expected, kHeld, std::memory_order_acquire, std::memory_order_relaxed))
      Wait();
    m_Owner.store(self, std::memory_order_relaxed);
    m_Depth = 1;
  }
  // REQUIRES: the calling thread holds the lock.
  void Unlock() {
    if (--m_Depth) return;
    m_Owner.store(0, std::memory_order_relaxed);
    if (m_State.exchange(kFree, std::memory_order_release) == kContended) Wake();
  }
  // True while any thread holds the lock or waits for it. A hint: it changes outside
  // the lock.
  bool IsLocked() const { return m_State.load() != kFree || m_Waiting.load() != 0; }

 private:
  static constexpr uint32_t kFree = 0;
  static constexpr uint32_t kHeld = 1;
  static constexpr uint32_t kContended = 2;  // held, and a thread may be asleep on it

  // A word that differs from thread to thread and is never 0: the thread pointer.
  static uintptr_t Self() { return reinterpret_cast<uintptr_t>(__builtin_thread_pointer()); }
  void Wait();
  void Wake();

  std::atomic<uint32_t> m_State{kFree};
  std::atomic<int32_t> m_Waiting{0};     // threads inside Wait
  // Read by every thread that locks, written only by the holder: a thread finds its
  // own mark here only while it holds the lock.
  std::atomic<uintptr_t> m_Owner{0};
  uint32_t m_Depth = 0;  // the holder's nested Locks
};

}  // namespace gnxsys

// CMutex: the lock of every kernel structure that the main thread and the service
// threads share. The holder may lock again; each Lock needs its Unlock.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

namespace gnxsys {

class CMutex {
 public:
  CMutex() = default;
  CMutex(const CMutex&) = delete;
  CMutex& operator=(const CMutex&) = delete;

  // Counts the caller in, then waits for the lock. Recursive.
  void Lock();
  // REQUIRES: the calling thread holds the lock.
  void Unlock();
  // True while any thread holds the lock or waits for it. A hint: the count changes
  // outside the lock.
  bool IsLocked() const { return m_Count.load() != 0; }

 private:
  std::atomic<int32_t> m_Count{0};
  std::recursive_mutex m_Section;
};

}  // namespace gnxsys

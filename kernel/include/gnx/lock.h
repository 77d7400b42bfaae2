// CLock: the kernel's scoped lock. Constructing it locks the mutex, destroying it
// unlocks it. The mutex is recursive, so a thread that holds it may take another CLock
// on it; the mutex is free again once every CLock of that thread is gone.
//
// A plain local object: never copied, never kept beyond the scope that made it.
#pragma once

#include "gnxsys/mutex.h"

namespace gnx {

class CLock {
 public:
  // REQUIRES: mutex outlives the lock.
  explicit CLock(gnxsys::CMutex& mutex) : m_Mutex(mutex) { m_Mutex.Lock(); }
  ~CLock() { m_Mutex.Unlock(); }
  CLock(const CLock&) = delete;
  CLock& operator=(const CLock&) = delete;

 private:
  gnxsys::CMutex& m_Mutex;
};

}  // namespace gnx

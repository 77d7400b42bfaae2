// CLock: the kernel's scoped lock. Constructing it locks the mutex, destroying it
// unlocks it. The mutex is recursive, so a thread that holds it may take another CLock
// on it; the mutex is free again once every CLock of that thread is gone.
//
// CStoreMutex: the object store's lock (the page-cache lock). It counts, per thread,
// how often the thread holds it, so that a wait that must never happen under it can
// check that it does not (IsHeldByThisThread).
//
// A plain local object: never copied, never kept beyond the scope that made it.
#pragma once

#include <cstdint>

#include "gnxsys/mutex.h"

namespace gnx {

class CStoreMutex : public gnxsys::CMutex {
 public:
  void Lock();
  // REQUIRES: the calling thread holds the lock.
  void Unlock();
  // Whether the calling thread holds an object store's lock (any store's).
  static bool IsHeldByThisThread();
};

class CLock {
 public:
  // REQUIRES: mutex outlives the lock.
  explicit CLock(gnxsys::CMutex& mutex) : m_Mutex(mutex), m_Store(nullptr) { m_Mutex.Lock(); }
  explicit CLock(CStoreMutex& mutex) : m_Mutex(mutex), m_Store(&mutex) { m_Store->Lock(); }
  ~CLock() {
    if (m_Store) m_Store->Unlock();
    else m_Mutex.Unlock();
  }
  CLock(const CLock&) = delete;
  CLock& operator=(const CLock&) = delete;

 private:
  gnxsys::CMutex& m_Mutex;
  CStoreMutex* m_Store;
};

}  // namespace gnx

// The kernel's thread: the databases' objects, their tables and indexes, and the
// object cache that holds them belong to one thread, the one whose connection of the
// process client started the kernel (it opened the system database and made the
// object cache), until that client's disconnection ends the kernel.
//
// The kernel is built for one thread: the process has one current transaction, which
// every change guard of every thread records into; references turn from identifier
// to address form in place; queries keep copies of the nodes they read, and memos of
// the records they resolved, inside the objects they read, without a lock. A read on
// another thread can therefore change what the kernel's thread commits, or find
// objects half changed. So the public entries of the object cache, a transaction's
// commit and rollback, the tables, the indexes and the map layers refuse a call from
// another thread before they touch anything: the call raises
// "internal.gnx.<Class>.<Method>.foreign_thread" (logged, then gnxsys::CException is
// thrown with a text that names the call). A reference that holds an address is
// followed without the object cache, so without the check; the entries above are the
// ways to it.
//
// Another thread works on the databases only inside a CThreadHandOver, named where it
// is taken: the file server's write-behind pass (under the page-cache lock, which the
// kernel's thread's commits and stores take as well), the replication service applying
// a change notice (under the page-cache, heap and client locks), a conversion pass of
// the program (on the track or waypoints handed to it, which the kernel's thread leaves
// alone until the pass ends).
//
// While no kernel runs (a light heap of the tests, a tool without a connection) every
// thread passes. REQUIRES: the kernel's thread outlives the kernel (a thread's identity
// is its thread pointer, which a later thread may get again).
//
// Cost on the kernel's thread: a load and a compare (IsKernelThread is inline).
#pragma once

#include <atomic>

namespace gnx {

namespace internal {
// The thread pointer of the kernel's thread; null while no kernel runs.
extern std::atomic<const void*> g_KernelThread;
// Whether the calling thread is inside a CThreadHandOver.
bool IsHandedOver();
// Raises key with a text naming the call ("CLayer.SelectByRect" of the key). Never
// returns. REQUIRES: key is "internal.gnx.<Class>.<Method>.foreign_thread".
[[noreturn]] void RefuseForeignThread(const char16_t* key);
// The calling thread becomes the kernel's thread (the kernel's start-up); ended by
// EndKernelThread (its teardown).
void BeginKernelThread();
void EndKernelThread();
}  // namespace internal

// Whether the calling thread may work on the databases: the kernel's thread, a thread
// inside a hand-over, any thread while no kernel runs.
inline bool IsKernelThread() {
  const void* kernel = internal::g_KernelThread.load(std::memory_order_relaxed);
  return kernel == nullptr || kernel == __builtin_thread_pointer() || internal::IsHandedOver();
}

// The check of a public entry: raises key (see internal::RefuseForeignThread) unless
// IsKernelThread().
inline void RequireKernelThread(const char16_t* key) {
  if (!IsKernelThread()) internal::RefuseForeignThread(key);
}

// A scoped hand-over: while it lives, the calling thread works on the databases in the
// kernel's thread's stead and passes every check. Hand-overs nest. A plain local
// object. REQUIRES: for its life the kernel's thread leaves alone what this thread
// works on (a lock that both take around that work, or what the hand-over's caller
// gave the thread to work on alone); the place that takes it says which.
class CThreadHandOver {
 public:
  CThreadHandOver();
  ~CThreadHandOver();
  CThreadHandOver(const CThreadHandOver&) = delete;
  CThreadHandOver& operator=(const CThreadHandOver&) = delete;
};

}  // namespace gnx

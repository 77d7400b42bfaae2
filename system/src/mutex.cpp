#include "gnxsys/mutex.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>


namespace gnxsys {
namespace {

void Futex(std::atomic<uint32_t>* word, int op, uint32_t value) {
  ::syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), op | FUTEX_PRIVATE_FLAG, value, nullptr, nullptr, 0);
}

}  // namespace

// The lock was taken: mark it contended, so that its holder's Unlock wakes a sleeper,
// and sleep until an exchange finds it free. A thread that takes it this way leaves it
// marked contended, which at worst costs one needless wake.
void CMutex::Wait() {
  m_Waiting.fetch_add(1, std::memory_order_relaxed);
  while (m_State.exchange(kContended, std::memory_order_acquire) != kFree) Futex(&m_State, FUTEX_WAIT, kContended);
  m_Waiting.fetch_sub(1, std::memory_order_relaxed);
}

void CMutex::Wake() { Futex(&m_State, FUTEX_WAKE, 1); }

}  // namespace gnxsys

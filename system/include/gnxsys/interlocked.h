// CInterlocked: atomic operations on plain 32-bit counters that several threads share.
#pragma once

#include <cstdint>

namespace gnxsys {

class CInterlocked {
 public:
  // The new value.
  static int32_t Increment(int32_t* p) { return __atomic_add_fetch(p, 1, __ATOMIC_SEQ_CST); }
  static int32_t Decrement(int32_t* p) { return __atomic_sub_fetch(p, 1, __ATOMIC_SEQ_CST); }
  // Stores v; returns the old value.
  static int32_t Exchange(int32_t* p, int32_t v) { return __atomic_exchange_n(p, v, __ATOMIC_SEQ_CST); }
};

}  // namespace gnxsys

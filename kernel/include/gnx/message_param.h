// Pointers in message parameters. A message parameter (CMessage's four parameters and
// result, RunMessage's p1..p4, a window message's WPARAM and LPARAM) that carries an
// object's address carries it whole: the pointer's 64 bits, never cut to the 32 of a
// `long`. Whole puts an address into a parameter and PointerParam takes it back out;
// nothing else converts between the two.
#pragma once

#include <cstdint>

namespace gnx {

static_assert(sizeof(int64_t) == sizeof(intptr_t), "a message parameter holds a pointer whole");

// The address as a parameter value; null is 0.
inline int64_t Whole(const void* pointer) { return static_cast<int64_t>(reinterpret_cast<intptr_t>(pointer)); }

// The address a parameter carries, as a T*; 0 is null. REQUIRES: value came from Whole
// of a T* (or is 0).
template <class T>
T* PointerParam(int64_t value) {
  return reinterpret_cast<T*>(static_cast<intptr_t>(value));
}

}  // namespace gnx

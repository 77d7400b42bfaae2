// The calling thread's stack range, read once per thread from the thread's attributes.
#include <pthread.h>

#include <cstdint>

#include "object_heap.h"

namespace gnx::object_heap {
namespace {

// Half-open range: low belongs to the stack, high does not. The zero defaults contain no address.
struct TStackRange {
  uintptr_t low = 0;
  uintptr_t high = 0;
  bool known = false;
};

const TStackRange& ThisThreadStack() {
  thread_local TStackRange range;
  if (!range.known) {
    // Set before the query, so a failure is not retried and IsStackPtr then answers false for this
    // thread.
    range.known = true;
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
      void* base = nullptr;
      size_t size = 0;
      if (pthread_attr_getstack(&attr, &base, &size) == 0) {
        range.low = reinterpret_cast<uintptr_t>(base);
        range.high = range.low + size;
      }
      pthread_attr_destroy(&attr);
    }
  }
  return range;
}

}  // namespace

// Judges by the calling thread's stack only; an address on another thread's stack gives false.
bool IsStackPtr(const void* p) {
  const TStackRange& r = ThisThreadStack();
  auto a = reinterpret_cast<uintptr_t>(p);
  return a >= r.low && a < r.high;
}

}  // namespace gnx::object_heap

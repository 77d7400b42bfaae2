// TKernelState: the one process-wide record of the kernel, in a zero-filled region
// of virtual memory of its own (outside the kernel heap, which it outlives), reached
// through g_KernelState. Members arrive with the parts of the kernel that use them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace gnx {

class CClient;
class CHeap;

struct TKernelState {
  // The object cache of the process (the kernel heap); not counted.
  CHeap* m_ObjectCache;
  // 1 while an enclosed transaction is current.
  uint8_t m_TrackNewObjects;
  // The process client.
  CClient* m_Client;
  // 1 only while the object heap runs one of its passes over its objects.
  uint8_t m_Collecting;

  // A zero-filled region of exactly size bytes, reserved and committed at once.
  static void* operator new(size_t size);
  static void operator delete(void* p, size_t size);
};

// Null before the first connection and after the teardown.
extern TKernelState* g_KernelState;

}  // namespace gnx

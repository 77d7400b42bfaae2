// The client family's own memory: each instance made with new in a zero-filled region
// of virtual memory of exactly its size, outside the kernel heap, which the process
// client outlives (its disconnection releases the caches the heap belongs to). A
// client-derived object a factory built in the kernel heap goes back to the heap.
#include <cstdint>

#include "gnx/client.h"
#include "gnx/heap.h"
#include "gnx/kernel_state.h"
#include "gnxsys/memory.h"

namespace gnx {

void* CClient::operator new(size_t size) {
  uint32_t n = static_cast<uint32_t>(size);
  void* p = gnxsys::CMemory::Reserve(n, true);
  gnxsys::CMemory::Commit(p, n, 0, true);
  gnxsys::CMemory::Fill(p, n);
  return p;
}

void CClient::operator delete(void* p, size_t size) {
  if (!p) return;
  CHeap* heap = g_KernelState ? g_KernelState->m_ObjectCache : nullptr;
  if (heap && heap->IsValidObject(p)) {
    CAnyObject::operator delete(p);
    return;
  }
  gnxsys::CMemory::Decommit(p, static_cast<uint32_t>(size));
  gnxsys::CMemory::Free(p, static_cast<uint32_t>(size));
}

}  // namespace gnx

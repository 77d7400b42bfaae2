// The client family's own memory: each instance made with new in a zero-filled region
// of virtual memory of exactly its size, outside the kernel heap, which the process
// client outlives (its disconnection releases the caches the heap belongs to). A
// client-derived object a factory built in the kernel heap goes back to the heap.
#include <atomic>
#include <cstdint>

#include "gnx/client.h"
#include "gnx/heap.h"
#include "gnx/kernel_state.h"
#include "gnxsys/memory.h"

namespace gnx {
namespace {

// The regions handed out and not yet given back, so that the library's unloading can
// tell a client made with new from a stack or static one. Constant-initialised and
// trivially destroyed: usable until the very end of the process. A process holds a
// handful of clients; one beyond the slots is simply not recorded.
constexpr int kRegionSlots = 16;
std::atomic<void*> g_Regions[kRegionSlots];

void Record(void* p) {
  for (auto& slot : g_Regions) {
    void* empty = nullptr;
    if (slot.compare_exchange_strong(empty, p)) return;
  }
}

void Forget(void* p) {
  for (auto& slot : g_Regions) {
    void* expected = p;
    if (slot.compare_exchange_strong(expected, nullptr)) return;
  }
}

}  // namespace

void* CClient::operator new(size_t size) {
  uint32_t n = static_cast<uint32_t>(size);
  void* p = gnxsys::CMemory::Reserve(n, true);
  gnxsys::CMemory::Commit(p, n, 0, true);
  gnxsys::CMemory::Fill(p, n);
  Record(p);
  return p;
}

bool CClient::IsRegionClient(const CClient* client) {
  for (auto& slot : g_Regions)
    if (slot.load() == client) return true;
  return false;
}

void CClient::operator delete(void* p, size_t size) {
  if (!p) return;
  CHeap* heap = g_KernelState ? g_KernelState->m_ObjectCache : nullptr;
  if (heap && heap->IsValidObject(p)) {
    CAnyObject::operator delete(p);
    return;
  }
  Forget(p);
  gnxsys::CMemory::Decommit(p, static_cast<uint32_t>(size));
  gnxsys::CMemory::Free(p, static_cast<uint32_t>(size));
}

}  // namespace gnx

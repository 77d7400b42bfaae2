/*
 * Answers the object model's questions about addresses by forwarding them to the heap found
 * through the kernel state. Without a heap, or for a null address, block lookups give null or
 * false.
 */
#include "heap/object_heap.h"

#include "gnx/heap.h"
#include "gnx/kernel_state.h"
#include "gnxsys/exception.h"

namespace gnx::object_heap {

bool IsStackPtr(const void* p) { return CHeap::IsStackPtr(p); }

CHeap* Heap() { return g_KernelState ? g_KernelState->m_ObjectCache : nullptr; }

THeapBlock* FindBlock(const void* p) {
  CHeap* heap = Heap();
  return heap && p ? heap->FindBlock(p) : nullptr;
}

void* BlockStart(const void* p) {
  CHeap* heap = Heap();
  return heap && p ? heap->GetBlockStart(p) : nullptr;
}

bool IsObjectStart(const void* p) {
  CHeap* heap = Heap();
  return heap && p && heap->IsValidObject(p);
}

bool Collecting() { return g_KernelState && g_KernelState->m_Collecting != 0; }

bool TrackingNewObjects() { return g_KernelState && g_KernelState->m_TrackNewObjects != 0; }

void FreeBlockFromDestructor(void* block) {
  CHeap* heap = Heap();
  if (!heap) return;
  try {
    // Only CException is caught here; another exception type would leave this function and, from a
    // destructor that is noexcept by default, end the process.
    heap->Free(block);
  } catch (const gnxsys::CException&) {
    // Logged by the raise; the destructor ends with the block untouched.
  }
}

}  // namespace gnx::object_heap

/*
 * Allocates factories on the object heap and throws std::bad_alloc when the heap is absent, cannot
 * supply the block, or size exceeds UINT32_MAX.
 */
#include "gnx/factory.h"

#include "gnx/heap.h"
#include "heap/object_heap.h"

namespace gnx {

void* CAnyFactory::operator new(size_t size) {
  CHeap* heap = object_heap::Heap();
  void* p = heap && size <= UINT32_MAX ? heap->Alloc(static_cast<uint32_t>(size), false, false) : nullptr;
  if (!p) throw std::bad_alloc();
  return p;
}

void CAnyFactory::operator delete(void* p) { object_heap::FreeFromDestructor(p); }

}  // namespace gnx

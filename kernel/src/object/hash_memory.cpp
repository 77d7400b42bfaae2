#include "object/hash_memory.h"

#include "gnxsys/memory.h"

namespace gnx::hash_memory {

// Growth does not raise: a table that cannot grow drops the append (see CAnyHash).
void* Obtain(uint32_t size) {
  if (size == 0) return nullptr;
  void* p = gnxsys::CMemory::Alloc(size, false);
  if (p) gnxsys::CMemory::Fill(p, size);
  return p;
}

void Release(void* p, uint32_t size) {
  if (!p || !size) return;
  gnxsys::CMemory::Decommit(p, size);
  gnxsys::CMemory::Free(p, size);
}

}  // namespace gnx::hash_memory

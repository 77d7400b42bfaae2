#include "object/hash_memory.h"

#include "gnxsys/memory.h"

namespace gnx::hash_memory {

// Growth does not raise: a table that cannot grow drops the append (see CAnyHash). A
// fresh reservation reads as zeros already; writing them would touch every page of a
// table sized ahead for a whole database, of which a start reaches a small part.
void* Obtain(uint32_t size) {
  if (size == 0) return nullptr;
  return gnxsys::CMemory::Alloc(size, false);
}

void Release(void* p, uint32_t size) {
  if (!p || !size) return;
  gnxsys::CMemory::Decommit(p, size);
  gnxsys::CMemory::Free(p, size);
}

}  // namespace gnx::hash_memory

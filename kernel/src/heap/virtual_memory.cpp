#include "heap/virtual_memory.h"

#include "gnxsys/memory.h"

namespace gnx::vm {

// Failures come back as null here: the owners decide what a refusal means.
void* Reserve(uint32_t size) { return gnxsys::CMemory::Reserve(size, false); }

bool Commit(void* base, uint32_t size) { return gnxsys::CMemory::Commit(base, size, 0, false) != nullptr; }

void Decommit(void* base, uint32_t size) { gnxsys::CMemory::Decommit(base, size); }

void Discard(void* base, uint32_t size) { gnxsys::CMemory::Reset(base, size); }

void Release(void* base, uint32_t size) { gnxsys::CMemory::Free(base, size); }

}  // namespace gnx::vm

/*
 * Reserves address ranges inaccessible with mmap; Commit opens them for reading and writing,
 * Decommit closes them again, and Release unmaps them.
 */
#include "virtual_memory.h"

#include <sys/mman.h>

namespace gnx::vm {

void* Reserve(uint32_t size) {
  if (size == 0) return nullptr;
  void* p = mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  return p == MAP_FAILED ? nullptr : p;
}

bool Commit(void* base, uint32_t size) {
  return base && size && mprotect(base, size, PROT_READ | PROT_WRITE) == 0;
}

void Decommit(void* base, uint32_t size) {
  if (!base || !size) return;
  // Drops the contents: private anonymous pages read as zeros after a later Commit.
  madvise(base, size, MADV_DONTNEED);
  mprotect(base, size, PROT_NONE);
}

void Release(void* base, uint32_t size) {
  if (base && size) munmap(base, size);
}

}  // namespace gnx::vm

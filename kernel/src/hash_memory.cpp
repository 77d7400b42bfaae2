/*
 * Hands out zero-filled private pages directly from mmap; Release must be given the same size that
 * Obtain was asked for.
 */
#include "hash_memory.h"

#include <sys/mman.h>

namespace gnx::hash_memory {

void* Obtain(uint32_t size) {
  if (size == 0) return nullptr;
  void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return p == MAP_FAILED ? nullptr : p;  // anonymous pages read as zero
}

void Release(void* p, uint32_t size) {
  if (p && size) munmap(p, size);
}

}  // namespace gnx::hash_memory

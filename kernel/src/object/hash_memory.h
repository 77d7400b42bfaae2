// Entry memory of the hash tables: whole reservations of virtual memory, committed at
// once, reading as zeros (fresh pages; nothing is written to them).
#pragma once

#include <cstdint>

namespace gnx::hash_memory {

// size bytes (a multiple of 64 KB), zero-filled; null when it cannot be had.
void* Obtain(uint32_t size);
// Decommits and frees a block that Obtain gave with that size.
void Release(void* p, uint32_t size);

}  // namespace gnx::hash_memory

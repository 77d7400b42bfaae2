// The kernel's one door to virtual memory. Everything the heap, its trees and the
// handle window reserve, commit, discard, decommit or release goes through these calls,
// so the system layer's memory service (its observers and counters) sees all of it.
#pragma once

#include <cstdint>

namespace gnx::vm {

// Address space of at least size bytes, no access; null when it cannot be had.
void* Reserve(uint32_t size);
// Makes [base, base + size) readable and writable. Nothing in the range is committed
// before the call. Returns false on failure.
bool Commit(void* base, uint32_t size);
// Gives the pages of [base, base + size) back; the range stays reserved.
void Decommit(void* base, uint32_t size);
// Gives back the memory of the whole pages inside [base, base + size), which stay
// committed and read as zeros when next touched.
void Discard(void* base, uint32_t size);
// Releases the whole reservation that starts at base and is size bytes long.
void Release(void* base, uint32_t size);

}  // namespace gnx::vm

// The process's one window of address space (see gnx/handle.h): reserved once, on
// first use, and carved into page-aligned sub-reservations for the heap region and
// its large blocks. Thread-safe.
#pragma once

#include <cstdint>

namespace gnx::window {

constexpr uint32_t kPageSize = 4096;

// Makes the window exist. False when its address space cannot be reserved.
bool Ensure();

// A sub-reservation of size bytes raised to whole pages, committed whole; returns its
// address, or null when the window has no such room or the commitment fails.
void* Allocate(uint32_t size);

// Decommits and gives back the sub-reservation that starts at p. Returns its size, 0
// (and nothing done) when p starts none.
uint32_t Release(const void* p);

// The size of the live sub-reservation starting at p, 0 when none.
uint32_t SizeOf(const void* p);

// True when p lies in the window.
bool Contains(const void* p);

}  // namespace gnx::window

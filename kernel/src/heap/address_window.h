// The process's one window of address space (see gnx/handle.h): reserved once, on
// first use, and carved into page-aligned sub-reservations for the heap region and
// its large blocks. Thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>

namespace gnx::window {

constexpr uint32_t kPageSize = 4096;

// Makes the window exist. False when its address space cannot be reserved.
bool Ensure();

// A sub-reservation of size bytes raised to whole pages, committed whole; returns its
// address, or null when the window has no such room or the commitment fails.
void* Allocate(uint32_t size);
// A sub-reservation of size bytes of which only the first commit bytes (raised to whole
// pages) are committed; null like Allocate.
void* Reserve(uint32_t size, uint32_t commit);
// Commits the sub-reservation at p up to its first size bytes (raised to whole pages).
// False when p starts none, size exceeds it or the commitment fails.
bool CommitTo(const void* p, uint32_t size);

// Decommits (its committed part) and gives back the sub-reservation that starts at p. Returns its size, 0
// (and nothing done) when p starts none.
uint32_t Release(const void* p);

// The size of the live sub-reservation starting at p, 0 when none.
uint32_t SizeOf(const void* p);

// True when p lies in the window.
bool Contains(const void* p);

// The window's memory is kept past the kernel's end on purpose (a thread left running
// still uses it): the leak checker, when the build has one, is told that its committed
// pages hold live pointers. The second form does the same for size bytes at p, memory
// of a reservation outside the window.
void KeepLive();
void KeepLive(const void* p, size_t size);

}  // namespace gnx::window

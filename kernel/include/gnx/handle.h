// 32-bit handles for kernel addresses.
//
// Stored layouts and the kernel's 32-bit slots (block links, tree values, references in
// pointer form) hold a handle where a 32-bit machine held an address. The kernel
// reserves one window of address space once per process; every kernel-heap region and
// large block lies in it, and a handle is an address's offset from the window's start.
// An address outside the window (an object on the stack or a static) gets a slot of a
// handle table that lies in the window too: its handle is the slot's offset and the
// slot holds the address. Handle 0 is null; nothing lives at offset 0.
//
// HandleToPtr and PtrToHandle are the only conversions; no other code computes with
// the window's base.
#pragma once

#include <cstdint>

namespace gnx {
namespace handle_detail {

extern char* g_WindowBase;                          // null until the window exists
constexpr uint64_t kWindowSize = 0xFFFF0000u;        // the largest 64 KB multiple in 32 bits
constexpr uint32_t kSlotsBegin = 0x10000;            // first 64 KB stays unused: handle 0 is null
constexpr uint32_t kSlotsBytes = 16u << 20;          // 2 M slots of one address each

// The slot handle for an address outside the window, made on first request.
uint32_t AssignSlot(const void* target);

}  // namespace handle_detail

// The address a handle names; null for 0. REQUIRES: h came from PtrToHandle.
inline void* HandleToPtr(uint32_t h) {
  using namespace handle_detail;
  if (h == 0) return nullptr;
  char* p = g_WindowBase + h;
  if (h - kSlotsBegin < kSlotsBytes) return *reinterpret_cast<void**>(p);
  return p;
}

// The handle of an address: its window offset, or a handle-table slot for an address
// outside the window (the slot is made on first request and kept until
// ReleaseHandleSlot). 0 for null.
inline uint32_t PtrToHandle(const void* p) {
  using namespace handle_detail;
  if (!p) return 0;
  uintptr_t off = reinterpret_cast<uintptr_t>(p) - reinterpret_cast<uintptr_t>(g_WindowBase);
  if (g_WindowBase && off < kWindowSize) return static_cast<uint32_t>(off);
  return AssignSlot(p);
}

// The handle of an address without making a slot: 0 when the address is outside the
// window and has no slot.
uint32_t FindHandle(const void* p);

// Gives back the slot of an address outside the window (an object on the stack or a
// static that ends). The slot may later serve another address. Nothing happens for
// an address that has no slot.
void ReleaseHandleSlot(const void* target);

}  // namespace gnx

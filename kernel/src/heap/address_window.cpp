// The window, its sub-reservations and the handle table for addresses outside it.
#include "heap/address_window.h"

#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/lsan_interface.h>
#endif

#include <atomic>
#include <map>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "gnx/handle.h"
#include "heap/virtual_memory.h"

namespace gnx {
namespace handle_detail {
char* g_WindowBase = nullptr;
}  // namespace handle_detail

namespace {

using handle_detail::g_WindowBase;
using handle_detail::kSlotsBegin;
using handle_detail::kSlotsBytes;
using handle_detail::kWindowSize;

constexpr uint32_t kCarveBegin = kSlotsBegin + kSlotsBytes;
constexpr uint32_t kSlotCommitStep = 64 * 1024;  // the table is committed as it grows

struct WindowState {
  std::mutex lock;
  std::map<uint32_t, uint32_t> free;  // offset -> size, coalesced
  struct Live {
    uint32_t size;
    uint32_t committed;  // the leading bytes that are committed, whole pages
  };
  std::map<uint32_t, Live> live;  // offset -> sub-reservation
  // Handle table: slot index -> address; index of a free slot is reused.
  std::unordered_map<const void*, uint32_t> slot_of;
  std::vector<uint32_t> free_slots;
  uint32_t slots_used = 0;
  uint32_t slots_committed = 0;  // bytes
};

// How many slots the addresses of each of a few thousand classes hold: every object
// off the window (each text or stream on the stack) asks at its end whether it held a
// slot, and nearly none did, so the answer "none" needs neither the lock nor the map.
// Changed under the window's lock only; an object's own slot was given before its end
// began (on its thread, or on one that handed the object over).
constexpr uint32_t kFilterBits = 12;
std::atomic<uint32_t> g_SlotFilter[1u << kFilterBits];

std::atomic<uint32_t>& FilterOf(const void* target) {
  constexpr uint64_t kGolden = 0x9E3779B97F4A7C15ull;
  return g_SlotFilter[(reinterpret_cast<uintptr_t>(target) * kGolden) >> (64 - kFilterBits)];
}

WindowState& State() {
  static WindowState* st = new WindowState;  // lives as long as the window
  return *st;
}

bool EnsureLocked(WindowState& st) {
  if (g_WindowBase) return true;
  void* base = vm::Reserve(static_cast<uint32_t>(kWindowSize));
  if (!base) return false;
  g_WindowBase = static_cast<char*>(base);
  st.free[kCarveBegin] = static_cast<uint32_t>(kWindowSize - kCarveBegin);
  return true;
}

uint32_t PageAligned(uint32_t size) {
  uint64_t s = (static_cast<uint64_t>(size) + window::kPageSize - 1) & ~uint64_t(window::kPageSize - 1);
  return s > 0xFFFFFFFFu ? 0 : static_cast<uint32_t>(s);
}

void GiveBack(WindowState& st, uint32_t off, uint32_t size) {
  auto next = st.free.lower_bound(off);
  if (next != st.free.end() && off + size == next->first) {
    size += next->second;
    next = st.free.erase(next);
  }
  if (next != st.free.begin()) {
    auto prev = std::prev(next);
    if (prev->first + prev->second == off) {
      prev->second += size;
      return;
    }
  }
  st.free[off] = size;
}

uint32_t Offset(const void* p) {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p) - reinterpret_cast<uintptr_t>(g_WindowBase));
}

}  // namespace

namespace window {

bool Ensure() {
  WindowState& st = State();
  std::lock_guard<std::mutex> guard(st.lock);
  return EnsureLocked(st);
}

void* Allocate(uint32_t size) { return Reserve(size, size); }

void* Reserve(uint32_t size, uint32_t commit) {
  uint32_t aligned = PageAligned(size);
  uint32_t committed = PageAligned(commit);
  if (aligned == 0 || committed > aligned) return nullptr;
  WindowState& st = State();
  std::lock_guard<std::mutex> guard(st.lock);
  if (!EnsureLocked(st)) return nullptr;
  for (auto it = st.free.begin(); it != st.free.end(); ++it) {
    if (it->second < aligned) continue;
    uint32_t off = it->first;
    uint32_t rest = it->second - aligned;
    st.free.erase(it);
    if (rest) st.free[off + aligned] = rest;
    if (committed && !vm::Commit(g_WindowBase + off, committed)) {
      GiveBack(st, off, aligned);
      return nullptr;
    }
    st.live[off] = {aligned, committed};
    return g_WindowBase + off;
  }
  return nullptr;
}

bool CommitTo(const void* p, uint32_t size) {
  WindowState& st = State();
  std::lock_guard<std::mutex> guard(st.lock);
  if (!g_WindowBase || !p) return false;
  auto it = st.live.find(Offset(p));
  if (it == st.live.end() || size > it->second.size) return false;
  uint32_t want = PageAligned(size);
  if (want <= it->second.committed) return true;
  if (!vm::Commit(g_WindowBase + it->first + it->second.committed, want - it->second.committed)) return false;
  it->second.committed = want;
  return true;
}

uint32_t Release(const void* p) {
  WindowState& st = State();
  std::lock_guard<std::mutex> guard(st.lock);
  if (!g_WindowBase || !p) return 0;
  auto it = st.live.find(Offset(p));
  if (it == st.live.end()) return 0;
  uint32_t off = it->first, size = it->second.size, committed = it->second.committed;
  st.live.erase(it);
  if (committed) vm::Decommit(g_WindowBase + off, committed);
  GiveBack(st, off, size);
  return size;
}

uint32_t SizeOf(const void* p) {
  WindowState& st = State();
  std::lock_guard<std::mutex> guard(st.lock);
  if (!g_WindowBase || !p) return 0;
  auto it = st.live.find(Offset(p));
  return it == st.live.end() ? 0 : it->second.size;
}

bool Contains(const void* p) {
  return g_WindowBase && reinterpret_cast<uintptr_t>(p) - reinterpret_cast<uintptr_t>(g_WindowBase) < kWindowSize;
}

void KeepLive() {
  // Only the readable (committed) parts of a root region are scanned.
  if (g_WindowBase) KeepLive(g_WindowBase, kWindowSize);
}

void KeepLive(const void* p, size_t size) {
#ifdef __SANITIZE_ADDRESS__
  if (p && size) __lsan_register_root_region(p, size);
#else
  (void)p;
  (void)size;
#endif
}

}  // namespace window

namespace handle_detail {

uint32_t AssignSlot(const void* target) {
  WindowState& st = State();
  std::lock_guard<std::mutex> guard(st.lock);
  if (auto it = st.slot_of.find(target); it != st.slot_of.end()) return it->second;
  if (!EnsureLocked(st)) return 0;
  uint32_t index;
  if (!st.free_slots.empty()) {
    index = st.free_slots.back();
    st.free_slots.pop_back();
  } else {
    if ((st.slots_used + 1) * sizeof(void*) > kSlotsBytes) return 0;
    index = st.slots_used++;
    uint32_t need = index * sizeof(void*) + sizeof(void*);
    if (need > st.slots_committed) {
      if (!vm::Commit(g_WindowBase + kSlotsBegin + st.slots_committed, kSlotCommitStep)) {
        --st.slots_used;
        return 0;
      }
      st.slots_committed += kSlotCommitStep;
    }
  }
  uint32_t h = kSlotsBegin + index * static_cast<uint32_t>(sizeof(void*));
  *reinterpret_cast<const void**>(g_WindowBase + h) = target;
  st.slot_of[target] = h;
  FilterOf(target).fetch_add(1, std::memory_order_release);
  return h;
}

}  // namespace handle_detail

uint32_t FindHandle(const void* p) {
  if (!p) return 0;
  if (window::Contains(p)) return Offset(p);
  WindowState& st = State();
  std::lock_guard<std::mutex> guard(st.lock);
  auto it = st.slot_of.find(p);
  return it == st.slot_of.end() ? 0 : it->second;
}

void ReleaseHandleSlot(const void* target) {
  if (FilterOf(target).load(std::memory_order_acquire) == 0) return;
  WindowState& st = State();
  std::lock_guard<std::mutex> guard(st.lock);
  auto it = st.slot_of.find(target);
  if (it == st.slot_of.end()) return;
  uint32_t h = it->second;
  *reinterpret_cast<const void**>(g_WindowBase + h) = nullptr;
  st.free_slots.push_back((h - kSlotsBegin) / static_cast<uint32_t>(sizeof(void*)));
  st.slot_of.erase(it);
  FilterOf(target).fetch_sub(1, std::memory_order_release);
}

}  // namespace gnx

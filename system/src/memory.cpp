#include "gnxsys/memory.h"

#include <sys/mman.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "gnxsys/exception.h"
#include "gnxsys/info.h"

namespace gnxsys {
namespace {

// Reservations by base, with their real length: Free releases a whole reservation
// whatever size its caller names, and Commit must refuse an address that is not ours
// (mprotect would happily change the protection of someone else's memory).
struct Reservations {
  std::mutex lock;
  std::map<uintptr_t, uint64_t> regions;
};

Reservations& Regions() {
  static Reservations* r = new Reservations;  // outlives every static destructor
  return *r;
}

// A reservation this large (the object heap, the page cache) is laid on huge-page
// boundaries and asked to be backed by huge pages where the system allows it: a
// search through objects spread over a large heap otherwise waits on the address
// translation of nearly every object it touches. Only the backing changes.
constexpr uint64_t kHugeReservation = uint64_t(32) << 20;
constexpr uint64_t kHugePageSize = uint64_t(2) << 20;

uint64_t AlignUp(uint64_t n, uint64_t unit) { return (n + unit - 1) / unit * unit; }
uint32_t Clamp32(uint64_t v) { return v > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(v); }

void SubtractClamped(std::atomic<uint64_t>& counter, uint64_t n) {
  uint64_t old = counter.load();
  while (!counter.compare_exchange_weak(old, old > n ? old - n : 0)) {
  }
}

// Address space of length bytes (a multiple of 64 KB) at a 64 KB boundary: map a
// little more than asked, then give back the head and the tail.
void* MapAligned(uint64_t length) {
  const bool large = length >= kHugeReservation;
  const uint64_t unit = large ? kHugePageSize : CMemory::kGranularitySize;
  const uint64_t slack = unit - CMemory::kPageSize;
  void* raw = mmap(nullptr, length + slack, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  uintptr_t start = reinterpret_cast<uintptr_t>(raw);
  uintptr_t base = AlignUp(start, unit);
  if (base > start) munmap(raw, base - start);
  uintptr_t tail = start + length + slack - (base + length);
  if (tail > 0) munmap(reinterpret_cast<void*>(base + length), tail);
  if (large) madvise(reinterpret_cast<void*>(base), length, MADV_HUGEPAGE);
  return reinterpret_cast<void*>(base);
}

bool InsideReservation(uintptr_t start, uintptr_t end) {
  Reservations& r = Regions();
  std::lock_guard<std::mutex> guard(r.lock);
  auto it = r.regions.upper_bound(start);
  if (it == r.regions.begin()) return false;
  --it;
  return end > start && end <= it->first + it->second;
}

// The pages that hold [base, base + length).
void PageRange(void* base, uint64_t length, uintptr_t& start, uintptr_t& end) {
  uintptr_t b = reinterpret_cast<uintptr_t>(base);
  start = b / CMemory::kPageSize * CMemory::kPageSize;
  end = AlignUp(b + length, CMemory::kPageSize);
}

void ReportExhausted(const char16_t* key, const char16_t* what, uint64_t size) {
  std::u16string text = what;
  for (char c : std::to_string(size)) text += static_cast<char16_t>(c);
  CException::ShowMessage(key, text.c_str());
  CException::Raise();
}

}  // namespace

void* CMemory::Reserve(uint32_t size, bool raise) {
  if (size == 0) return nullptr;
  const uint64_t aligned = AlignUp(size, kGranularitySize);
  for (int attempt = 1;; ++attempt) {
    if (CInfo::AskMemory(CInfo::Op::kReserve, Clamp32(aligned))) {
      CInfo* info = CInfo::Instance();
      if (info) {
        info->m_ReservedSize += aligned;
        ++info->m_AllocCount;
      }
      if (void* base = MapAligned(aligned)) {
        Reservations& r = Regions();
        std::lock_guard<std::mutex> guard(r.lock);
        r.regions[reinterpret_cast<uintptr_t>(base)] = aligned;
        return base;
      }
      // Counted only what was really reserved.
      if (info) {
        SubtractClamped(info->m_ReservedSize, aligned);
        --info->m_AllocCount;
      }
    }
    if (attempt == kMaxAttempts || !CInfo::AskUnload(Clamp32(aligned))) break;
  }
  if (raise)
    ReportExhausted(u"gnxsys.CMemory.Reserve.enought_memory",
                    u"Недостаточно виртуальной памяти для выполнения опреации. Запрошено: ", aligned);
  return nullptr;
}

void* CMemory::Commit(void* base, uint32_t size, uint32_t committed, bool raise) {
  if (base == nullptr || size == 0) return nullptr;
  const uint64_t aligned = AlignUp(size, kPageSize);
  const uint64_t before = AlignUp(committed, kPageSize);
  const uint64_t growth = aligned > before ? aligned - before : 0;
  uintptr_t start, end;
  PageRange(base, aligned, start, end);
  // Outside our reservations unloading cannot help: fail at once.
  if (InsideReservation(start, end)) {
    for (int attempt = 1;; ++attempt) {
      if (CInfo::AskMemory(CInfo::Op::kCommit, Clamp32(growth))) {
        CInfo* info = CInfo::Instance();
        if (info) info->m_CommittedSize += growth;
        if (mprotect(reinterpret_cast<void*>(start), end - start, PROT_READ | PROT_WRITE) == 0) return base;
        if (info) SubtractClamped(info->m_CommittedSize, growth);
      }
      if (attempt == kMaxAttempts || !CInfo::AskUnload(Clamp32(aligned))) break;
    }
  }
  if (raise)
    ReportExhausted(u"gnxsys.CMemory.Commit.enought_memory",
                    u"Недостаточно физической памяти для выполнения опреации. Запрошено: ", aligned);
  return nullptr;
}

void* CMemory::Alloc(uint32_t size, bool raise) {
  void* base = Reserve(size, raise);
  if (base == nullptr) return nullptr;
  if (Commit(base, size, 0, raise) == nullptr) {
    Free(base, size);
    return nullptr;
  }
  return base;
}

void* CMemory::Decommit(void* base, uint32_t size) {
  if (base == nullptr || size == 0) return nullptr;
  const uint64_t aligned = AlignUp(size, kPageSize);
  uintptr_t start, end;
  PageRange(base, aligned, start, end);
  if (!InsideReservation(start, end)) {
    errno = EINVAL;
    CException::ShowMessage(u"system.gnx.CSysMemory.Free", CException::GetLastError());
    return nullptr;
  }
  if (!CInfo::AskMemory(CInfo::Op::kDecommit, Clamp32(aligned))) return nullptr;
  if (CInfo* info = CInfo::Instance()) SubtractClamped(info->m_CommittedSize, aligned);
  // Dropping the pages first makes them read as zeros when committed again.
  void* p = reinterpret_cast<void*>(start);
  if (madvise(p, end - start, MADV_DONTNEED) != 0 || mprotect(p, end - start, PROT_NONE) != 0)
    CException::ShowMessage(u"system.gnx.CSysMemory.Free", CException::GetLastError());
  return nullptr;
}

void CMemory::Reset(void* base, uint32_t size) {
  const uintptr_t b = reinterpret_cast<uintptr_t>(base);
  const uintptr_t start = AlignUp(b, kPageSize), end = (b + size) / kPageSize * kPageSize;
  if (base == nullptr || end <= start || !InsideReservation(start, end)) return;
  if (madvise(reinterpret_cast<void*>(start), end - start, MADV_DONTNEED) != 0)
    CException::ShowMessage(u"system.gnx.CSysMemory.Reset", CException::GetLastError());
}

void* CMemory::Free(void* base, uint32_t size) {
  if (base == nullptr) return nullptr;
  const uintptr_t b = reinterpret_cast<uintptr_t>(base);
  {
    Reservations& r = Regions();
    std::lock_guard<std::mutex> guard(r.lock);
    if (r.regions.find(b) == r.regions.end()) return nullptr;  // not a reservation of ours
  }
  const uint64_t aligned = AlignUp(size, kGranularitySize);
  if (!CInfo::AskMemory(CInfo::Op::kFree, Clamp32(aligned))) return nullptr;
  if (CInfo* info = CInfo::Instance()) {
    SubtractClamped(info->m_ReservedSize, aligned);
    ++info->m_FreeCount;
  }
  Reservations& r = Regions();
  std::lock_guard<std::mutex> guard(r.lock);
  auto it = r.regions.find(b);
  if (it == r.regions.end()) return nullptr;  // released meanwhile by another thread
  // Unmapped under the lock, so no new reservation at this address is registered
  // before this one is forgotten.
  munmap(base, it->second);
  r.regions.erase(it);
  return nullptr;
}

void CMemory::Copy(void* dst, const void* src, uint32_t n) {
  if (n) std::memmove(dst, src, n);
}
void CMemory::Fill(void* p, uint32_t n) {
  if (n) std::memset(p, 0, n);
}
void CMemory::Fill(void* p, uint32_t n, char c) {
  if (n) std::memset(p, c, n);
}

uint32_t CMemory::GetPhisicalLimit() { return CInfo::Instance() ? CInfo::Instance()->m_PhysicalLimit : 0; }
uint32_t CMemory::GetVirtualLimit() { return CInfo::Instance() ? CInfo::Instance()->m_VirtualLimit : 0; }
uint32_t CMemory::GetPhisicalSize() { return CInfo::Instance() ? Clamp32(CInfo::Instance()->m_CommittedSize) : 0; }
uint32_t CMemory::GetVirtualSize() { return CInfo::Instance() ? Clamp32(CInfo::Instance()->m_ReservedSize) : 0; }
uint32_t CMemory::GetAllocCount() { return CInfo::Instance() ? CInfo::Instance()->m_AllocCount.load() : 0; }
uint32_t CMemory::GetFreeCount() { return CInfo::Instance() ? CInfo::Instance()->m_FreeCount.load() : 0; }

uint32_t CMemory::GetPhisicalAligned(uint32_t n) { return Clamp32(AlignUp(n, kPageSize)); }
uint32_t CMemory::GetVirtualAligned(uint32_t n) { return Clamp32(AlignUp(n, kGranularitySize)); }

}  // namespace gnxsys

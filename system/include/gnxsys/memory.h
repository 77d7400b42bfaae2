// CMemory: the process's virtual memory, as the kernel's heap, caches and hash tables
// use it.
//
// A reservation is address space only (no access), 64 KB aligned and a multiple of
// 64 KB long; inside it, commits make 4 KB pages readable and writable. A page reads
// as zeros when it is first committed and again after it was decommitted. Every
// operation first asks the observers of CInfo (info.h), which may refuse; a failed
// reservation or commit asks them to give memory back and tries again, five times at
// most. The counters of CInfo follow what was reserved and committed. With no CInfo
// instance the operations run without observers and without counting.
//
// Safe from any thread (the observer list itself is only changed at start and stop).
#pragma once

#include <cstdint>

namespace gnxsys {

class CMemory {
 public:
  static constexpr uint32_t kGranularitySize = 65536;
  static constexpr uint32_t kPageSize = 4096;
  static constexpr uint32_t kBlockSize = 32;
  static constexpr int kMaxAttempts = 5;

  // Reserves size bytes, aligned up to 64 KB, of address space. Returns its base, or
  // null for size 0 and on failure. On failure with raise true, logs
  // "gnxsys.CMemory.Reserve.enought_memory" and throws the fatal exception
  // (CException::Raise), so such a caller never sees null.
  static void* Reserve(uint32_t size, bool raise);

  // Commits the pages of [base, base + size aligned up to 4 KB) for reading and
  // writing. committed is the part of that range (from base) already committed: only
  // the growth is reported to the observers and counted. Returns base; null for a null
  // base, size 0 and on failure (with raise true: logs
  // "gnxsys.CMemory.Commit.enought_memory" and throws the fatal exception).
  // A range that is not wholly inside one reservation fails at once (no retries).
  static void* Commit(void* base, uint32_t size, uint32_t committed, bool raise);

  // Reserve(size), then Commit of the whole size. A reservation whose commit fails is
  // released again. Returns the base or null.
  static void* Alloc(uint32_t size, bool raise);

  // Decommits the pages of [base, base + size aligned up to 4 KB); their contents are
  // lost. A range outside the reservations is reported and left alone. Returns null.
  static void* Decommit(void* base, uint32_t size);

  // Drops the contents of the committed pages that lie wholly inside [base, base +
  // size): they stay committed and read as zeros when touched again, and the memory
  // behind them goes back to the system meanwhile. Nothing for a range outside the
  // reservations or holding no whole page. Nothing is committed or decommitted, so the
  // observers are not asked and the counters stay.
  static void Reset(void* base, uint32_t size);

  // Releases the whole reservation that starts at base; size (the reserved size) is
  // what the observers and counters are told. An unknown base is ignored. Returns null.
  static void* Free(void* base, uint32_t size);

  // n bytes from src to dst; the ranges may overlap.
  static void Copy(void* dst, const void* src, uint32_t n);
  // n zero bytes, or n bytes of c.
  static void Fill(void* p, uint32_t n);
  static void Fill(void* p, uint32_t n, char c);

  static uint32_t GetGranularitySize() { return kGranularitySize; }
  static uint32_t GetPageSize() { return kPageSize; }
  static uint32_t GetBlockSize() { return kBlockSize; }

  // The counters of the CInfo instance (0 without one). Byte totals clamp at
  // 0xFFFFFFFF. PhisicalSize is the committed size, VirtualSize the reserved size.
  static uint32_t GetPhisicalLimit();
  static uint32_t GetVirtualLimit();
  static uint32_t GetPhisicalSize();
  static uint32_t GetVirtualSize();
  static uint32_t GetAllocCount();
  static uint32_t GetFreeCount();

  // n aligned up to a multiple of 4096 or 65536; 0 stays 0. A value whose alignment
  // does not fit in 32 bits gives 0xFFFFFFFF.
  static uint32_t GetPhisicalAligned(uint32_t n);
  static uint32_t GetVirtualAligned(uint32_t n);
};

}  // namespace gnxsys

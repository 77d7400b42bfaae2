// CAnyHash, CHash<N> and CIdentifierHash<N>: the kernel's locked tables from a 64-bit key to a
// 64-bit value.
//
// Buckets are fixed per instance (N of them, no rehashing) and chain slots of one entry
// array that grows in 64 KB steps of reserved virtual memory and never shrinks until
// Clear. Slot 0 is never used, so slot index 0 ends a chain and marks an empty bucket.
// Several entries may share a key; the newest is found first. A stored value 0 cannot
// be told from absence. The tables are not cryptographic.
//
// Append, Delete, GetInstance and Clear take the table's own re-entrant lock. GetEntry,
// GetFirst/GetNext and the counters take none: the kernel iterates only while no other
// thread changes the table.
#pragma once

#include <bit>
#include <cstdint>

#include "gnxsys/mutex.h"
#include "gnxsys/sys_object.h"

namespace gnx {

class CAnyHash : public gnxsys::CSysObject {
 public:
  // One slot of the entry array; 24 bytes, as the 64 KB growth step counts them.
  struct TEntry {
    int64_t m_Key;
    int64_t m_Value;
    uint32_t m_Next;  // next slot of the bucket's chain, 0 at its end
    uint32_t m_Used;  // 1 used, 0 free
  };
  static_assert(sizeof(TEntry) == 24);
  static constexpr uint32_t kGrowStep = 65536;

  CAnyHash();
  virtual ~CAnyHash();
  CAnyHash(const CAnyHash&) = delete;
  CAnyHash& operator=(const CAnyHash&) = delete;

  // Inserts (key, value) at the front of its bucket's chain. With deleteFirst, an entry
  // with that key is deleted before.
  void Append(int64_t key, int64_t value, bool deleteFirst);
  // Append with deleteFirst in one walk of the chain: true when an entry with that key
  // was deleted.
  bool Replace(int64_t key, int64_t value);
  // Removes the first entry with that key; nothing when there is none.
  void Delete(int64_t key);
  // The value of the first entry with that key, 0 when absent.
  int64_t GetInstance(int64_t key);
  // Asks the bucket of key to be brought into the processor's cache; takes no lock and
  // reads nothing (a bucket is a fixed place of the table).
  void Prefetch(int64_t key) {
    if (uint32_t* table = GetTable()) __builtin_prefetch(&table[GetHashKey(key)]);
  }
  // Key and value of a used slot; false without entry memory, above the limit or free.
  bool GetEntry(uint32_t slot, int64_t& key, int64_t& value) const;

  uint32_t GetCount() const { return m_Count; }
  uint32_t GetLimit() const { return m_Limit; }
  uint32_t GetSize() const { return m_Size; }

  // Iteration over the non-zero values in slot order: GetFirst sets position 0 and
  // continues as GetNext, which returns the next non-zero value and leaves the position
  // just after its slot, or 0 past the limit. Takes no lock.
  int64_t GetFirst(uint32_t& position) const;
  int64_t GetNext(uint32_t& position) const;

  // Gives the entry memory back and empties every bucket; the next Append takes slot 1.
  void Clear();

  // Makes room for at least entries slots in one step (rounded up to the growth step),
  // so that appends up to that many take no growth step each; entries stay where they
  // are. Nothing when the memory holds them already or more cannot be had.
  void Reserve(uint32_t entries);

  virtual uint32_t* GetTable() { return nullptr; }
  virtual uint32_t GetTableSize() const { return 0; }
  // The bucket of a key. Keys are bucketed by their unsigned value, so a negative key
  // lands in a valid bucket too (the tables' users only store non-negative keys).
  virtual uint32_t GetHashKey(int64_t /*key*/) const { return 0; }

 private:
  uint32_t TakeSlot();
  void Grow();
  // Moves the entries into fresh memory of size bytes; false when it cannot be had.
  bool Regrow(uint64_t size);
  // Deletes the first entry with that key; false when there is none.
  bool DeleteLocked(int64_t key);

  gnxsys::CMutex m_Lock;
  uint32_t m_Count;
  uint32_t m_Limit;
  uint32_t m_FreeHint;
  uint32_t m_Size;
  uint32_t m_MemorySize;
  TEntry* m_Entries;
};

template <uint32_t N>
class CHash : public CAnyHash {
 public:
  static_assert(N > 0);
  CHash() = default;
  // Clears while the bucket table still exists.
  ~CHash() override { Clear(); }

  uint32_t* GetTable() override { return m_Table; }
  uint32_t GetTableSize() const override { return N; }
  uint32_t GetHashKey(int64_t key) const override {
    return static_cast<uint32_t>(static_cast<uint64_t>(key) % N);
  }

 private:
  uint32_t m_Table[N]{};
};

// A table keyed by object identifiers (base × 2^32 + page × 2^16 + block). Taken modulo
// a power of two such keys keep only the block and the low bits of the page, so the
// objects of pages that far apart share one chain and a large database's lookups walk
// long chains. The bucket here mixes every bit of the base and page into a start, and
// the block counts on from it: the objects of one page, read one after another as a
// map is drawn, find their buckets side by side in memory instead of one cache line
// each. N must be a power of two.
template <uint32_t N>
class CIdentifierHash : public CHash<N> {
 public:
  static_assert(N > 1 && (N & (N - 1)) == 0);
  uint32_t GetHashKey(int64_t key) const override { return IdentifierBucket(key, std::countr_zero(N)); }

  // The bucket of key among 2^bits. REQUIRES: 0 < bits < 32.
  static uint32_t IdentifierBucket(int64_t key, int bits) {
    constexpr uint64_t kGolden = 0x9E3779B97F4A7C15ull;
    const uint64_t unit = static_cast<uint64_t>(key);
    const uint64_t start = ((unit >> 16) * kGolden) >> (64 - bits);
    return static_cast<uint32_t>((start + (unit & 0xFFFF)) & ((uint64_t{1} << bits) - 1));
  }
};

}  // namespace gnx

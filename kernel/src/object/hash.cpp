/*
 * Maps 64-bit keys to 64-bit values through chained buckets. The bucket table comes from GetTable
 * and holds slot numbers, not pointers, so the entry memory can move when it grows; slot 0 stays
 * unused and ends every chain. Append links a slot in at the head of its bucket, deleting unlinks
 * and resets the slot for reuse, and GetFirst with GetNext walks the slots in order, whatever
 * their bucket.
 */
#include "gnx/hash.h"

#include <cstring>

#include "gnx/lock.h"
#include "object/hash_memory.h"

namespace gnx {
CAnyHash::CAnyHash()
    : m_Count(0), m_Limit(0), m_FreeHint(1), m_Size(0), m_MemorySize(0), m_Entries(nullptr) {}

CAnyHash::~CAnyHash() {
  // The derived table has cleared already; this gives back memory of a base-only table.
  if (m_Entries) hash_memory::Release(m_Entries, m_MemorySize);
  m_Entries = nullptr;
}

// Without deleteFirst a key may be stored twice: the newer entry sits earlier in the chain, so
// lookups find it, and deleting it brings the older one back.
void CAnyHash::Append(int64_t key, int64_t value, bool deleteFirst) {
  CLock lock(m_Lock);
  if (deleteFirst) DeleteLocked(key);
  uint32_t* table = GetTable();
  if (!table) return;
  uint32_t slot = TakeSlot();
  if (slot == 0) return;
  // Taken after TakeSlot, because growing moves the entries and would leave an earlier reference
  // dangling.
  TEntry& e = m_Entries[slot];
  ++m_Count;
  e.m_Used = 1;
  e.m_Key = key;
  e.m_Value = value;
  uint32_t bucket = GetHashKey(key);
  e.m_Next = table[bucket];
  table[bucket] = slot;
}

bool CAnyHash::Replace(int64_t key, int64_t value) {
  CLock lock(m_Lock);
  const bool deleted = DeleteLocked(key);
  Append(key, value, false);  // the lock is re-entrant
  return deleted;
}

// Picks the slot for a new entry: a fresh one while the memory has room, else the
// lowest free one from the hint, else a fresh one in grown memory. 0 when the entry
// memory cannot grow.
uint32_t CAnyHash::TakeSlot() {
  // On an empty table 0 < 0 fails and no slot is free, so memory grows and slot 1 comes back.
  if (m_Size < m_Limit) return ++m_Size;
  if (m_Count < m_Size) {
    for (uint32_t s = m_FreeHint; s < m_Size; ++s) {
      if (!m_Entries[s].m_Used) {
        m_FreeHint = s;
        return s;
      }
    }
  }
  Grow();
  if (m_Size >= m_Limit) return 0;
  return ++m_Size;
}

void CAnyHash::Grow() { Regrow(uint64_t(m_MemorySize) + kGrowStep); }

bool CAnyHash::Regrow(uint64_t newSize) {
  if (newSize > UINT32_MAX) return false;
  auto* fresh = static_cast<TEntry*>(hash_memory::Obtain(static_cast<uint32_t>(newSize)));
  if (!fresh) return false;  // the table stays as it is
  if (m_Entries) {
    std::memcpy(fresh, m_Entries, m_MemorySize);
    hash_memory::Release(m_Entries, m_MemorySize);
  }
  m_Entries = fresh;
  m_MemorySize = static_cast<uint32_t>(newSize);
  m_Limit = m_MemorySize / sizeof(TEntry) - 1;
  return true;
}

void CAnyHash::Reserve(uint32_t entries) {
  CLock lock(m_Lock);
  if (entries <= m_Limit) return;
  // Slot 0 is never used: entries slots take entries + 1 of memory.
  const uint64_t bytes = (uint64_t(entries) + 1) * sizeof(TEntry);
  // Rounds up to whole steps, so one byte over a step costs a further one; the 64-bit sum cannot
  // wrap for large counts.
  Regrow((bytes + kGrowStep - 1) / kGrowStep * kGrowStep);
}

void CAnyHash::Delete(int64_t key) {
  CLock lock(m_Lock);
  DeleteLocked(key);
}

bool CAnyHash::DeleteLocked(int64_t key) {
  uint32_t* table = GetTable();
  if (!table || !m_Entries) return false;
  uint32_t bucket = GetHashKey(key);
  uint32_t prev = 0;
  for (uint32_t s = table[bucket]; s != 0; prev = s, s = m_Entries[s].m_Next) {
    TEntry& e = m_Entries[s];
    if (e.m_Key != key) continue;
    if (prev) m_Entries[prev].m_Next = e.m_Next;
    else table[bucket] = e.m_Next;
    --m_Count;
    // Unlinking comes first, since this reset wipes m_Next as well.
    e = TEntry{};
    if (s < m_FreeHint) m_FreeHint = s;
    return true;
  }
  return false;
}

int64_t CAnyHash::GetInstance(int64_t key) {
  CLock lock(m_Lock);
  uint32_t* table = GetTable();
  if (!table || !m_Entries) return 0;
  for (uint32_t s = table[GetHashKey(key)]; s != 0; s = m_Entries[s].m_Next) {
    if (m_Entries[s].m_Key == key) return m_Entries[s].m_Value;
  }
  return 0;
}

bool CAnyHash::GetEntry(uint32_t slot, int64_t& key, int64_t& value) const {
  if (!m_Entries || slot > m_Limit || !m_Entries[slot].m_Used) return false;
  key = m_Entries[slot].m_Key;
  value = m_Entries[slot].m_Value;
  return true;
}

int64_t CAnyHash::GetFirst(uint32_t& position) const {
  position = 0;
  return GetNext(position);
}

// The position is left one past the slot found, for the next call; 0 marks the end, so an entry
// whose value is 0 is passed over.
int64_t CAnyHash::GetNext(uint32_t& position) const {
  if (!m_Entries) return 0;
  while (position <= m_Limit) {
    int64_t v = m_Entries[position++].m_Value;
    if (v != 0) return v;
  }
  return 0;
}

void CAnyHash::Clear() {
  CLock lock(m_Lock);
  if (m_Entries) {
    hash_memory::Release(m_Entries, m_MemorySize);
    m_Entries = nullptr;
    m_Count = m_Limit = m_Size = m_MemorySize = 0;
    m_FreeHint = 1;
  }
  if (uint32_t* table = GetTable()) std::memset(table, 0, sizeof(uint32_t) * GetTableSize());
}

}  // namespace gnx

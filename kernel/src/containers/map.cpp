/*
 * Maps 64-bit keys to 64-bit values, with all entries in one array and the hash chains linked by
 * slot index instead of pointer. A bucket in m_Table holds the slot of its chain's head, and index
 * 0 ends a chain, so slot 0 is a placeholder that never holds an entry. Deleted slots go to
 * m_FreeList and are reused before the array grows. Lookups by key follow one chain, while lookups
 * by position or by value scan the slots and skip those whose m_Live is 0.
 */
#include "gnx/map.h"

#include <cstring>
#include <vector>

#include "gnx/modificator.h"
#include "gnx/stream.h"

namespace gnx {

CAnyMap::CAnyMap(uint32_t tableSize) : m_NullInstance(0), m_NullKey(0), m_Count(0) {
  SetTableSize(tableSize);
}

CAnyMap::~CAnyMap() { DestroyEntries(); }

// A negative key is taken as unsigned, since a signed remainder could be negative: with 10
// buckets, key -1 becomes 18446744073709551615 and lands in bucket 5.
uint32_t CAnyMap::Bucket(int64_t key) const {
  uint32_t n = m_Table.GetCount();
  if (key >= 0) return static_cast<uint32_t>(key % n);
  return static_cast<uint32_t>(static_cast<uint64_t>(key) % n);
}

// A reference into m_Entries would dangle once an append moves the block, so such a value is
// copied into the caller's local; other references come back unchanged.
const int64_t& CAnyMap::Steady(const int64_t& p, int64_t& copy) const {
  const auto* begin = static_cast<const uint8_t*>(m_Entries.GetBuffer());
  const auto* at = reinterpret_cast<const uint8_t*>(&p);
  if (!begin || at < begin || at >= begin + m_Entries.GetLimit()) return p;
  std::memcpy(&copy, &p, sizeof copy);
  return copy;
}

// Bucket by bucket from the last, each chain from its end to its head.
void CAnyMap::DestroyEntries() {
  // The bucket heads and the free list are left as they are; a caller that goes on using the map
  // must reset them, as Clear and SetTableSize do.
  if (m_Count == 0) return;
  std::vector<uint32_t> chain;
  for (uint32_t b = m_Table.GetCount(); b-- > 0;) {
    chain.clear();
    for (uint32_t i = m_Table[b]; i; i = m_Entries[i].m_Next) chain.push_back(i);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
      TEntry& e = m_Entries[*it];
      DoDestroyKey(&e.m_Key);
      DoDestroyInstance(&e.m_Instance);
      e.m_Live = 0;
    }
  }
  m_Count = 0;
}

void CAnyMap::SetTableSize(uint32_t buckets) {
  // At least one bucket is needed, because Bucket divides by the bucket count.
  if (buckets == 0) buckets = 1;
  DestroyEntries();
  m_Table.RemoveAll();
  m_Table.SetSize(buckets, 0);
  m_FreeList.RemoveAll();
  m_Entries.RemoveAll();
  m_Entries.SetSize(1, TEntry{});
}

void CAnyMap::Clear() {
  DestroyEntries();
  m_Entries.SetSize(1, TEntry{});
  m_Table.CAnyMemoryBuffer::Fill(0u, m_Table.GetSize());
  m_FreeList.RemoveAll();
}

// Pairs go out in slot order, so a map loaded from them, filling its slots from 1 up, gives each
// entry the same position again.
bool CAnyMap::ObjectToBuffer(CStream* stream) {
  stream->WriteU32(m_Count);
  for (uint32_t i = 1, n = m_Entries.GetCount(); i < n; ++i) {
    if (!m_Entries[i].m_Live) continue;
    stream->WriteI64(m_Entries[i].m_Key);
    stream->WriteI64(m_Entries[i].m_Instance);
  }
  return true;
}

bool CAnyMap::ObjectFromBuffer(CStream* stream) {
  Clear();
  uint32_t count = 0;
  if (stream->IsUnderflow() || !stream->ReadU32(count)) return false;
  // A count the stream cannot hold is refused before anything is appended; the 64-bit product
  // keeps a huge count from wrapping to a small one. The map is then left empty.
  if (!stream->Expect(uint64_t(count) * kStoredEntrySize)) return false;
  for (uint32_t k = 0; k < count; ++k) {
    int64_t key = 0, value = 0;
    if (!stream->ReadI64(key) || !stream->ReadI64(value)) {
      Clear();
      return false;
    }
    // Written without a change guard: reading is no change of the map.
    if (uint32_t i = Find(key)) {
      DoDestroyInstance(&m_Entries[i].m_Instance);
      DoCreateInstance(&m_Entries[i].m_Instance, value);
    } else {
      DoAppend(key, value);
    }
  }
  return true;
}

uint32_t CAnyMap::GetPreferredSize() { return 4 + m_Count * kStoredEntrySize; }

// Returns the slot of the key's entry, or 0 when the key is absent.
uint32_t CAnyMap::Find(const int64_t& key) const {
  for (uint32_t i = m_Table[Bucket(key)]; i; i = m_Entries[i].m_Next) {
    if (DoIsEqualKey(&m_Entries[i].m_Key, key)) return i;
  }
  return 0;
}

// An absent key yields m_NullInstance, which starts as 0, so the result alone does not tell a
// missing key from a stored 0.
const int64_t& CAnyMap::DoGetInstance(const int64_t& key) const {
  uint32_t i = Find(key);
  return i ? m_Entries[i].m_Instance : m_NullInstance;
}

void CAnyMap::DoSetInstance(const int64_t& key, const int64_t& value) {
  CModificator guard(this);
  uint32_t i = Find(key);
  if (!i) {
    DoAppend(key, value);
    return;
  }
  // The new value is made before the old one goes: value may be the old one itself, or
  // be held alive only by it.
  int64_t fresh = 0;
  DoCreateInstance(&fresh, value);
  TEntry& e = m_Entries[i];
  DoDestroyInstance(&e.m_Instance);
  // The bytes move into the slot as they are: what the create hook made now belongs to the entry,
  // so fresh is not destroyed.
  std::memcpy(&e.m_Instance, &fresh, sizeof fresh);
}

// The key must not be in the map yet: nothing here looks for a duplicate, and both callers run
// Find first.
void CAnyMap::DoAppend(const int64_t& key, const int64_t& value) {
  int64_t keyCopy, valueCopy;
  const int64_t& k = Steady(key, keyCopy);
  const int64_t& v = Steady(value, valueCopy);
  uint32_t slot;
  if (uint32_t n = m_FreeList.GetCount()) {
    // A reused slot puts the new entry among older ones: after slots 1, 2 and 3 are filled and 2
    // is deleted, the next entry takes slot 2 and so position 1.
    slot = m_FreeList[n - 1];
    m_FreeList.Delete(n - 1);
  } else {
    slot = m_Entries.GetCount();
    m_Entries.Append(TEntry{});
    // Nothing has been linked or counted so far, so a failed append leaves the chains and m_Count
    // intact.
    if (m_Entries.GetCount() != slot + 1) return;  // no memory
  }
  uint32_t b = Bucket(k);
  TEntry& e = m_Entries[slot];
  e.m_Next = m_Table[b];
  m_Table[b] = slot;
  DoCreateKey(&e.m_Key, k);
  DoCreateInstance(&e.m_Instance, v);
  e.m_Live = 1;
  ++m_Count;
}

bool CAnyMap::DoDelete(const int64_t& key) {
  uint32_t b = Bucket(key);
  uint32_t previous = 0;
  for (uint32_t i = m_Table[b]; i; previous = i, i = m_Entries[i].m_Next) {
    TEntry& e = m_Entries[i];
    if (!DoIsEqualKey(&e.m_Key, key)) continue;
    DoDestroyKey(&e.m_Key);
    DoDestroyInstance(&e.m_Instance);
    // Without a previous entry the deleted one was its chain's head, so the bucket itself has to
    // point past it.
    if (previous) m_Entries[previous].m_Next = e.m_Next;
    else m_Table[b] = e.m_Next;
    e.m_Live = 0;
    m_FreeList.Append(i);
    --m_Count;
    return true;
  }
  return false;
}

uint32_t CAnyMap::AtPosition(uint32_t position) const {
  if (position >= m_Count) return 0;
  for (uint32_t i = 1, n = m_Entries.GetCount(); i < n; ++i) {
    // The position counts down on live entries only. With slots 1 and 3 live, position 1 passes
    // slot 1, skips slot 2 and returns 3.
    if (m_Entries[i].m_Live && position-- == 0) return i;
  }
  return 0;
}

const int64_t& CAnyMap::DoGetKey(uint32_t position) const {
  uint32_t i = AtPosition(position);
  return i ? m_Entries[i].m_Key : m_NullKey;
}

const int64_t& CAnyMap::DoGetInstance(uint32_t position) const {
  uint32_t i = AtPosition(position);
  return i ? m_Entries[i].m_Instance : m_NullInstance;
}

bool CAnyMap::IsExist(const int64_t& value) const {
  for (uint32_t i = 1, n = m_Entries.GetCount(); i < n; ++i) {
    if (m_Entries[i].m_Live && DoIsEqualInstance(&m_Entries[i].m_Instance, value)) return true;
  }
  return false;
}

// When several entries hold the value, the one in the lowest slot gives the key.
const int64_t& CAnyMap::DoGetKey(const int64_t& value) const {
  for (uint32_t i = 1, n = m_Entries.GetCount(); i < n; ++i) {
    if (m_Entries[i].m_Live && DoIsEqualInstance(&m_Entries[i].m_Instance, value))
      return m_Entries[i].m_Key;
  }
  return m_NullKey;
}

// These hooks treat keys and values as plain 8-byte numbers that own nothing, so destroying one
// takes no work.
void CAnyMap::DoCreateKey(int64_t* slot, const int64_t& key) { std::memcpy(slot, &key, 8); }
void CAnyMap::DoDestroyKey(int64_t*) {}
void CAnyMap::DoCreateInstance(int64_t* slot, const int64_t& value) { std::memcpy(slot, &value, 8); }
void CAnyMap::DoDestroyInstance(int64_t*) {}

bool CAnyMap::DoIsEqualKey(const int64_t* slot, const int64_t& key) const { return *slot == key; }

bool CAnyMap::DoIsEqualInstance(const int64_t* slot, const int64_t& value) const {
  return *slot == value;
}

}  // namespace gnx

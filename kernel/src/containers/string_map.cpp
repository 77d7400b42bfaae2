/*
 * Maps texts to stable record numbers through a hash table whose buckets and chain links are
 * indices into one record array, not pointers. Index 0 ends a chain and also reports failure, so
 * record 0 is made at construction and is never handed out. Deleting a key unlinks its record and
 * queues the index for reuse, so the other records keep their numbers. Loading builds and checks a
 * second set of arrays and swaps it in only at the end, so a refused stream leaves the map
 * unchanged.
 */
#include "gnx/string_map.h"

#include <cstring>
#include <vector>

#include "gnx/stream.h"
#include "gnx/string.h"

namespace gnx {
namespace {

constexpr uint32_t kUnit = sizeof(char16_t);
// Smallest stored record: an empty text's count and the chain link.
constexpr uint64_t kMinRecordBytes = 8;

// A stored text is empty or whole UTF-16 units ending in the terminator.
bool IsWellFormedText(const CAnyMemoryBuffer& text) {
  uint32_t size = text.GetSize();
  if (size == 0) return true;
  if (size % kUnit != 0) return false;
  char16_t last;
  text.Read(size - kUnit, kUnit, &last);
  return last == 0;
}

}  // namespace

CAnyStringMap::CAnyStringMap(uint32_t buckets) : m_Count(0), m_CaseSensitive(1) {
  m_Table.SetSize(buckets ? buckets : 1, 0);
  m_Values.Append(TValue());
}

// Adds up the UTF-16 units, so texts with the same letters in another order share a bucket: with
// 10 buckets "ab" and "ba" both sum to 195 and land in 5.
uint32_t CAnyStringMap::GetHashKey(const char16_t* text) const {
  uint32_t buckets = m_Table.GetCount();
  if (!text || buckets == 0) return 0;
  uint32_t sum = 0;
  for (; *text; ++text) sum += m_CaseSensitive ? *text : CString::Upper(*text);
  return sum % buckets;
}

// The stored size includes the terminator, so the key is measured with it: "ab" needs (2 + 1) * 2
// = 6 bytes. Testing the size first keeps memcmp inside the record's buffer.
bool CAnyStringMap::TextEquals(const TValue& record, const CString& key) const {
  uint64_t bytes = (uint64_t(key.GetLength()) + 1) * kUnit;
  return record.m_Text.GetSize() == bytes &&
         std::memcmp(record.m_Text.GetBuffer(), key.GetBuffer(), bytes) == 0;
}

// Does not look for an equal key already present; GetValueIndex answers that. The new record
// becomes the head of its chain, so a lookup meets it before older ones.
uint32_t CAnyStringMap::AppendValueIndex(const CString& key) {
  uint32_t index;
  if (uint32_t n = m_FreeList.GetCount()) {
    index = m_FreeList[n - 1];
    m_FreeList.Delete(n - 1);
  } else {
    index = m_Values.GetCount();
    m_Values.Append(TValue());
    if (m_Values.GetCount() != index + 1) return 0;  // no memory
  }
  uint32_t bucket = GetHashKey(key.GetBuffer());
  TValue& record = m_Values[index];
  record.m_Next = m_Table[bucket];
  m_Table[bucket] = index;
  uint32_t bytes = (key.GetLength() + 1) * kUnit;
  record.m_Text.Resize(0, false);
  record.m_Text.Write(0, bytes, key.GetBuffer());
  ++m_Count;
  return index;
}

uint32_t CAnyStringMap::GetValueIndex(const CString& key) const {
  for (uint32_t i = m_Table[GetHashKey(key.GetBuffer())]; i; i = m_Values[i].m_Next) {
    if (TextEquals(m_Values[i], key)) return i;
  }
  return 0;
}

uint32_t CAnyStringMap::DeleteValueIndex(const CString& key) {
  uint32_t bucket = GetHashKey(key.GetBuffer());
  uint32_t previous = 0;
  for (uint32_t i = m_Table[bucket]; i; previous = i, i = m_Values[i].m_Next) {
    if (!TextEquals(m_Values[i], key)) continue;
    if (previous) m_Values[previous].m_Next = m_Values[i].m_Next;
    else m_Table[bucket] = m_Values[i].m_Next;
    // The record keeps its old text and link until AppendValueIndex reuses it and overwrites both.
    m_FreeList.Append(i);
    --m_Count;
    return i;
  }
  return 0;
}

void CAnyStringMap::Clear() {
  m_Table.CAnyMemoryBuffer::Fill(0u, m_Table.GetSize());
  m_FreeList.RemoveAll();
  // Records stay allocated and become free. AppendValueIndex takes from the end of the list: five
  // records give 1, 2, 3, 4, and 4 is reused first.
  for (uint32_t i = 1; i < m_Values.GetCount(); ++i) m_FreeList.Append(i);
  m_Count = 0;
}

bool CAnyStringMap::ObjectToBuffer(CStream* stream) {
  if (!stream) return false;
  m_Table.ObjectToBuffer(stream);
  m_FreeList.ObjectToBuffer(stream);
  stream->WriteU32(m_Count);
  stream->WriteU32(m_Values.GetCount());
  for (uint32_t i = 0; i < m_Values.GetCount(); ++i) {
    m_Values[i].m_Text.ObjectToBuffer(stream);
    stream->WriteU32(m_Values[i].m_Next);
  }
  if (m_Table.GetCount() == 0) {
    m_Table.SetSize(kDefaultTableSize, 0);
    Clear();
  }
  return true;
}

uint32_t CAnyStringMap::GetPreferredSize() const {
  uint64_t size = uint64_t(m_Table.GetSize()) + 4 + m_FreeList.GetSize() + 4 + 8;
  for (uint32_t i = 0; i < m_Values.GetCount(); ++i) size += m_Values[i].m_Text.GetSize() + 8;
  return size > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(size);
}

bool CAnyStringMap::ObjectFromBuffer(CStream* stream) {
  if (!stream) return false;
  CVector<uint32_t> table, freeList;
  uint32_t count = 0, records = 0;
  if (!table.ObjectFromBuffer(stream) || !freeList.ObjectFromBuffer(stream) ||
      !stream->ReadU32(count) || !stream->ReadU32(records))
    return false;
  // Every record takes at least 8 bytes: a count beyond what is left is refused before
  // anything is made for it. Record 0 always exists.
  if (records == 0 || !stream->Expect(kMinRecordBytes * records)) return false;
  CVector<TValue> values;
  values.SetSize(records, TValue());
  if (values.GetCount() != records) return false;
  for (uint32_t i = 0; i < records; ++i) {
    TValue& record = values[i];
    if (!record.m_Text.ObjectFromBuffer(stream) || !IsWellFormedText(record.m_Text) ||
        !stream->ReadU32(record.m_Next) || record.m_Next >= records)
      return false;
  }
  if (values[0].m_Next != 0) return false;

  // Chains: heads in range, every record reached at most once, texts present.
  std::vector<bool> used(records, false);
  uint64_t chained = 0;
  for (uint32_t b = 0; b < table.GetCount(); ++b) {
    for (uint32_t i = table[b]; i; i = values[i].m_Next) {
      // The used test also ends a chain that loops back on itself, which would otherwise never
      // reach 0.
      if (i >= records || used[i] || values[i].m_Text.GetSize() == 0) return false;
      used[i] = true;
      ++chained;
    }
  }
  if (chained != count) return false;
  for (uint32_t k = 0; k < freeList.GetCount(); ++k) {
    uint32_t i = freeList[k];
    if (i == 0 || i >= records || used[i]) return false;
    used[i] = true;  // and never twice in the list
  }

  m_Table.SwapContent(table);
  m_FreeList.SwapContent(freeList);
  m_Values.SwapContent(values);
  m_Count = count;
  // GetValueIndex reads a bucket without asking whether there is one, so an empty table is
  // replaced here.
  if (m_Table.GetCount() == 0) {
    m_Table.SetSize(kDefaultTableSize, 0);
    Clear();
  }
  return true;
}

}  // namespace gnx

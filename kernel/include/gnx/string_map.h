// CAnyStringMap: a hash index from strings to small integer value indexes (1, 2, ...;
// 0 means none), the base of typed string maps that keep their values in a parallel
// vector under the same indexes.
//
// A key hashes to the sum of its UTF-16 code units (upper-cased first when the map is
// not case-sensitive) modulo the bucket count; keys compare exactly, code unit by code
// unit, either way. Appending never checks for an existing key. Released indexes are
// reused last in first out; Clear keeps every record for reuse.
//
// Stored form: the bucket vector and the free list as memory buffers (u32 byte count,
// then one u32 per entry), the key count (u32), the record count including the
// reserved record 0 (u32), then per record its text as a memory buffer (the UTF-16 key
// with its terminator) and its chain link (u32). The case switch is not stored. The
// reader checks every count, index and chain (in range, no loops, no record in two
// places) and keeps the map unchanged when it refuses.
//
// No locks.
#pragma once

#include <cstdint>

#include "gnx/memory_buffer.h"
#include "gnx/vector.h"

namespace gnx {

class CStream;
class CString;

class CAnyStringMap {
 public:
  static constexpr uint32_t kDefaultTableSize = 256;

  struct TValue {
    CAnyMemoryBuffer m_Text;  // the key with its terminator, (length + 1) × 2 bytes
    uint32_t m_Next = 0;      // value index of the next key of the chain, 0 at the end
  };

  CAnyStringMap() : CAnyStringMap(kDefaultTableSize) {}
  // 0 buckets are taken as 1.
  explicit CAnyStringMap(uint32_t buckets);

  bool IsExist(const CString& key) const { return GetValueIndex(key) != 0; }

 protected:
  // The index of a new record holding key (no check for an existing one).
  uint32_t AppendValueIndex(const CString& key);
  // The index of the newest record whose text equals key; 0 when none.
  uint32_t GetValueIndex(const CString& key) const;
  // Unlinks that record and frees its index; returns it, 0 when the key is absent.
  uint32_t DeleteValueIndex(const CString& key);
  // The bucket of text (0 for null).
  uint32_t GetHashKey(const char16_t* text) const;
  // Every bucket empty; every record's index free (1 first out last); count 0.
  void Clear();

  // A map written with no buckets is given the default buckets, cleared, afterwards.
  bool ObjectToBuffer(CStream* stream);
  bool ObjectFromBuffer(CStream* stream);
  uint32_t GetPreferredSize() const;

  uint32_t m_Count;
  uint32_t m_CaseSensitive;
  CVector<uint32_t> m_Table;
  CVector<uint32_t> m_FreeList;
  CVector<TValue> m_Values;

 private:
  bool TextEquals(const TValue& record, const CString& key) const;
};

}  // namespace gnx

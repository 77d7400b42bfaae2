// CBitset: a sequence of bits, one per record position of a collection; the value
// that query results, filters and the languages' working record selections are made
// of.
//
// Position i lives in word i / 64 at bit i % 64 counted from the least significant
// bit. Stored bits at or above the count are not part of the value; storage is never
// shorter than the count needs, and storage an operation adds is zero-filled.
//
// This form holds the value's state, its construction and its sizing (Resize, Trim,
// Clear) with the single-bit read. The logic, searching, text and stored forms come
// with the table layer's selections.
//
// Thread safety: none; a bitset belongs to the thread of its holder.
#pragma once

#include <cstdint>

#include "gnx/buffer.h"
#include "gnx/domain.h"
#include "gnx/member_table.h"

namespace gnx {

class CBitset : public CAnyDomain {
 public:
  static constexpr uint32_t kWordBits = 64;

  // Empty: count 0, no storage, not packed.
  CBitset() = default;
  // count positions, all 0.
  explicit CBitset(uint32_t count);
  ~CBitset() override = default;

  uint32_t GetCount() const { return m_BitCount; }
  // False at or above the count and while the bits are packed.
  bool GetBit(uint32_t position) const;
  bool IsPacked() const { return m_Packed; }

  // Makes the value count positions long; positions it adds take fill. Existing
  // positions below the new count keep their bits; Resize(0, ...) clears.
  void Resize(uint32_t count, bool fill);
  // Keeps positions 0 .. last; nothing when last is at or above the count.
  void Trim(uint32_t last);
  // No storage, count 0.
  void Clear();

 protected:
  // Clears the bits of the last stored word from position count % 64 upward.
  void TrimTrailingBits();

  GNX_MEMBERS(CBitset);

 private:
  // Bytes of storage for count positions: whole words, none for 0.
  static uint32_t StorageBytes(uint32_t count);
  uint32_t StoredWords() const { return m_Bits.GetCount(); }
  int64_t* Words() const { return m_Bits.GetBuffer(); }
  // Sets positions from .. to - 1 (word-wise where whole words are covered).
  void SetRange(uint32_t from, uint32_t to);

  CBuffer<int64_t> m_Bits;
  uint32_t m_BitCount = 0;
  bool m_Packed = false;
};

}  // namespace gnx

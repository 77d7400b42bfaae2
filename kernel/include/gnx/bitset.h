// CBitset: a sequence of bits, one per record position of a collection; the value
// that query results, filters, subtables and the languages' working record selections
// are made of, and the road graph's sets of marked nodes and edges.
//
// Position i lives in word i / 64 at bit i % 64 counted from the least significant
// bit; in the byte image of the storage (words little-endian) it is byte i / 8, bit
// i % 8. Storage is exactly the words the count needs (none for count 0), and stored
// bits at or above the count are kept 0: they never become positions, whatever
// whole-word operation ran before a later growth, and counting, searching and
// comparing see only the count.
//
// A unary operation changes this bitset; a binary one leaves both operands alone and
// returns a new bitset on the kernel heap that the caller owns. Storage that cannot be
// had raises "internal.gnx.CBitset.Resize.memory_error", as a text's does: no count
// stands without the words behind it. Every change runs
// under a change guard on the bitset (the copy constructor opens none), so a bitset
// held in a persistent object joins the current transaction.
//
// The packed flag is never set by the kernel; it is copied and stored. While it is
// set GetBit reads false, single-bit and word-wise changes leave the bits alone (the
// guard is still opened) and copying from the bitset leaves the target as it was.
//
// Stored form, field by field: u32 S (the storage's byte size, a multiple of 8), the
// S bytes, u32 count, u8 packed (0 or 1).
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
  // A copy of other (see SetBits(CBitset&)), without a change guard.
  CBitset(const CBitset& other);
  CBitset& operator=(const CBitset& other);
  ~CBitset() override = default;

  // --- copying ---
  // Takes other's storage, count and packed flag; nothing when other is packed. When
  // other stores no words this bitset takes only the count and the flag.
  void SetBits(CBitset& other);
  // Empties target, then gives it this bitset's words and count.
  void CopyBitset(CBitset& target);

  // --- size ---
  uint32_t GetCount() const { return m_BitCount; }
  bool IsPacked() const { return m_Packed; }
  // Makes the value count positions long; positions it adds take fill. Existing
  // positions below the new count keep their bits; Resize(0, ...) clears.
  void Resize(uint32_t count, bool fill);
  // Keeps positions 0 .. last; nothing when last is at or above the count.
  void Trim(uint32_t last);
  // No storage, count 0.
  void Clear();

  // --- single bits ---
  // False at or above the count and while the bits are packed.
  bool GetBit(uint32_t position) const;
  // Nothing at or above the count.
  void SetBit(uint32_t position, bool value);
  // SetBit(position, true) for each of count positions, under one change guard: what
  // a search that finds many positions at a time hands over.
  void SetBitsAt(const uint32_t* positions, uint32_t count);
  // Positions from .. to (inclusive) take value; nothing unless from <= to < count.
  void SetBits(uint32_t from, uint32_t to, bool value);
  // Every position takes value; nothing for count 0.
  void SetBits(bool value);
  void AppendBit(bool value);
  // The bits at position and above move up one place and position takes value; a
  // position past the count appends.
  void InsertBit(uint32_t position, bool value);
  // The bits above position move down one place; nothing at or above the count.
  void DeleteBit(uint32_t position);

  // --- whole bitsets ---
  void AppendBitset(CBitset& other);
  // Empties target and gives it positions from .. to; target untouched unless
  // from <= to < count.
  bool ExtractBitset(CBitset& target, uint32_t from, uint32_t to);
  // other's positions inserted before position (appended at or past the count).
  void InsertBitset(uint32_t position, CBitset& other);
  // 64 positions holding the bits of value.
  void FromLongInteger(int64_t value);
  // The first stored word; 0 when nothing is stored.
  int64_t ToLongInteger() const;

  // --- logic ---
  // Word by word over the words both store; nothing when either count is 0.
  void UnaryAND(CBitset& other);
  void UnaryOR(CBitset& other);
  void UnaryXOR(CBitset& other);
  // This AND NOT other.
  void UnarySUB(CBitset& other);
  void UnaryNOT();
  // A new bitset of this count with the result over the words both store (the rest
  // 0); an empty one when either count is 0. The caller owns it.
  CBitset* BinaryAND(CBitset& other);
  CBitset* BinaryOR(CBitset& other);
  CBitset* BinaryXOR(CBitset& other);
  CBitset* BinarySUB(CBitset& other);
  CBitset* BinaryNOT();
  // Bit i moves to i + n (left) or i - n (right); bits shifted past either end are
  // lost, vacated positions are 0.
  void UnaryShiftLeft(uint32_t n);
  void UnaryShiftRight(uint32_t n);
  // A new shifted copy; the caller owns it.
  CBitset* BinaryShiftLeft(uint32_t n);
  CBitset* BinaryShiftRight(uint32_t n);

  // --- counting and searching ---
  uint32_t GetOneCount() const;
  uint32_t GetZeroCount() const;
  // The first position at or after from holding value: true with position set; false
  // with position = count when none; false with position untouched when from is at or
  // above the count.
  bool FindNext(bool value, uint32_t from, uint32_t& position) const;
  // The last position at or before from holding value; false when none (position 0)
  // or when from is at or above the count (position untouched).
  bool FindPrevious(bool value, uint32_t from, uint32_t& position) const;

  // --- value slots ---
  // 1 when this bitset ranks higher, -1 lower, 0 equal: set positions are compared from
  // position 0 up and the smaller one ranks higher; no set positions on both sides are
  // equal whatever the counts. REQUIRES: other is a bitset (anything else answers 0).
  int32_t Compare(CAnyDomain* other) override;
  // A new copy, owned by the caller.
  CAnyDomain* GetDomainValue() override;
  // SetBits(other) for a bitset; anything else changes nothing.
  void SetValue(CAnyDomain* other) override;
  // "0" and "1" from the highest position (left) down to position 0 (right); with a
  // format (its contents unused) a blank goes before every group of 64 counted from the
  // right. Always true.
  bool ToString(CString& text, const char16_t* format) override;
  using CAnyDomain::FromString;
  // As many positions as text has characters, read from the right: "1" sets, anything
  // else (blanks included) clears.
  void FromString(const CString& text);

  // Iteration over every position: the iterator's m_Position holds the position, bit
  // its value. False (the iterator untouched) when there is no such position.
  virtual bool GetFirst(TIterator& iterator, bool& bit);
  virtual bool GetLast(TIterator& iterator, bool& bit);
  virtual bool GetNext(TIterator& iterator, bool& bit);
  virtual bool GetPrev(TIterator& iterator, bool& bit);

  // --- stored form ---
  bool ObjectToBuffer(CStream* stream) override;
  // False, the bitset empty, when S is no multiple of 8, passes the bytes remaining or
  // holds fewer words than the count needs, or when the stream ends early.
  bool ObjectFromBuffer(CStream* stream) override;
  // S + 9.
  uint32_t GetPreferredSize() override;

 protected:
  // Clears the bits of the last stored word from position count % 64 upward.
  void TrimTrailingBits();

  GNX_MEMBERS(CBitset);

 private:
  // Bytes of storage for count positions: whole words, none for 0.
  static uint32_t StorageBytes(uint32_t count);
  // The storage resized to bytes (new bytes 0); raises the memory error when it cannot
  // have them, so no count ever stands without its words.
  void SizeStorage(uint32_t bytes);
  uint32_t StoredWords() const { return m_Bits.GetCount(); }
  uint64_t Word(uint32_t i) const { return static_cast<uint64_t>(m_Bits.GetBuffer()[i]); }
  void SetWord(uint32_t i, uint64_t value) { m_Bits.GetBuffer()[i] = static_cast<int64_t>(value); }
  // Sets positions from .. to - 1 (word-wise where whole words are covered).
  void SetRange(uint32_t from, uint32_t to);
  // Clears every stored bit at position and above.
  void ClearFrom(uint32_t position);
  // The storage takes other's bytes (the copying rule), without a guard.
  void CopyFrom(const CBitset& other);
  // Appends without a guard of its own; the caller holds one.
  void PushBit(bool value);
  enum TLogic { kAnd, kOr, kXor, kSub };
  void Combine(const CBitset& other, TLogic logic);
  CBitset* BinaryOf(CBitset& other, TLogic logic);

  CBuffer<int64_t> m_Bits;
  uint32_t m_BitCount = 0;
  bool m_Packed = false;
};

}  // namespace gnx

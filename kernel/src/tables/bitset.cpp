/*
 * Stores a row of bits in 64-bit words, position p being bit p % 64 of word p / 64, and edits,
 * combines, shifts, searches and serializes them. The count is the logical length, and the buffer
 * may hold more words than it needs. Bits above the count are kept from showing up later by
 * ClearFrom and TrimTrailingBits, which the editing methods call around their word-wide steps.
 * Public edits open a CModificator, while helpers such as PushBit and CopyFrom leave that to their
 * callers. A packed set reads as zeros through GetBit, and bit edits do not write its words.
 */
#include "gnx/bitset.h"

#include <algorithm>
#include <bit>
#include <string>

#include "gnx/client.h"
#include "gnx/modificator.h"
#include "gnx/stream.h"
#include "gnx/string.h"

namespace gnx {

namespace {
constexpr uint32_t kWordBytes = 8;
constexpr uint64_t kAllOnes = ~uint64_t{0};

// Takes an absolute position and reduces it to its place in the word: Bit(70) is 1 << 6.
uint64_t Bit(uint32_t position) { return uint64_t{1} << (position % CBitset::kWordBits); }
// The bits below bit b of a word (b < 64).
uint64_t Below(uint32_t b) { return (uint64_t{1} << b) - 1; }

// Storage that cannot be had would leave the count without words behind it, and the
// next write would go through a buffer that is not there.
void RaiseNoMemory() {
  CClient::RaiseException(nullptr, u"internal.gnx.CBitset.Resize.memory_error", u"Not enough memory for the bits of a set");
}

}  // namespace

GNX_MEMBER_TABLE(CBitset) {
  static const TMemberOffset kMembers[] = {GNX_MEMBER(CBitset, m_Bits), GNX_MEMBER(CBitset, m_BitCount),
                                           GNX_MEMBER(CBitset, m_Packed)};
  return {kMembers, sizeof(kMembers) / sizeof(kMembers[0])};
}

// ---------------------------------------------------------------- construction

CBitset::CBitset(uint32_t count) : m_BitCount(count) {
  if (count) SizeStorage(StorageBytes(count));
}

// The buffer's own copy: a new value is no change of anything, so no guard opens.
CBitset::CBitset(const CBitset& other)
    : CAnyDomain(), m_Bits(other.m_Bits), m_BitCount(other.m_BitCount), m_Packed(other.m_Packed) {
  // A copy that could not get its memory shows up as a buffer of a different size.
  if (m_Bits.GetSize() != other.m_Bits.GetSize()) RaiseNoMemory();
  if (!m_Packed) return;
  // A packed source is not copied.
  m_Bits.Clear();
  m_BitCount = 0;
  m_Packed = false;
}

CBitset& CBitset::operator=(const CBitset& other) {
  // The cast only satisfies the parameter type: SetBits passes other on to CopyFrom, which takes
  // it as const.
  SetBits(const_cast<CBitset&>(other));
  return *this;
}

// Opens no guard, so AppendBitset can also use it on a temporary. A packed source, like the set
// itself, changes nothing.
void CBitset::CopyFrom(const CBitset& other) {
  if (&other == this || other.m_Packed) return;
  if (other.StoredWords() != 0) {
    uint32_t bytes = other.m_Bits.GetSize();
    SizeStorage(bytes);
    m_Bits.Write(0, bytes, other.m_Bits.GetBuffer());
  }
  m_BitCount = other.m_BitCount;
  m_Packed = other.m_Packed;
  // Words kept from before a copy of an empty source lie above the new count.
  ClearFrom(m_BitCount);
}

void CBitset::SetBits(CBitset& other) {
  CModificator guard(this);
  CopyFrom(other);
}

void CBitset::CopyBitset(CBitset& target) {
  // Has to come before Clear, which would otherwise empty the source as well.
  if (&target == this) return;
  CModificator guard(&target);
  target.Clear();
  if (StoredWords() != 0) {
    target.SizeStorage(m_Bits.GetSize());
    target.m_Bits.Write(0, m_Bits.GetSize(), m_Bits.GetBuffer());
  }
  target.m_BitCount = m_BitCount;
}

// ---------------------------------------------------------------- size

uint32_t CBitset::StorageBytes(uint32_t count) {
  // Rounds up by the remainder rather than by adding 63 first, which would wrap for counts near
  // the 32-bit limit. 64 positions take 8 bytes, 65 take 16.
  return (count / kWordBits + (count % kWordBits != 0 ? 1 : 0)) * kWordBytes;
}

void CBitset::SizeStorage(uint32_t bytes) {
  m_Bits.Resize(bytes, true);
  if (m_Bits.GetSize() != bytes) RaiseNoMemory();
}

// Sets from up to but not including to, yet the last whole word is filled completely. SetRange(60,
// 70) also sets positions 70 to 127, so the caller must trim afterwards, as Resize does.
void CBitset::SetRange(uint32_t from, uint32_t to) {
  uint32_t at = from;
  // The rest of the word holding `from` bit by bit, then whole words.
  for (; at < to && at % kWordBits != 0; ++at) SetWord(at / kWordBits, Word(at / kWordBits) | Bit(at));
  for (; at < to; at += kWordBits) SetWord(at / kWordBits, kAllOnes);
}

// Zeroes stored bits from position to the end of the storage, not merely to the count. With three
// words, ClearFrom(70) keeps bits 0 to 5 of word 1 and zeroes the rest of it and word 2.
void CBitset::ClearFrom(uint32_t position) {
  uint32_t words = StoredWords();
  uint32_t first = position / kWordBits;
  if (first >= words) return;
  if (position % kWordBits != 0) {
    SetWord(first, Word(first) & Below(position % kWordBits));
    ++first;
  }
  for (uint32_t w = first; w < words; ++w) SetWord(w, 0);
}

void CBitset::Resize(uint32_t count, bool fill) {
  if (count == m_BitCount) return;
  if (count == 0) {
    Clear();
    return;
  }
  CModificator guard(this);
  // Leftover bits above the old count would become visible once the count grows, so they go first.
  ClearFrom(m_BitCount);
  SizeStorage(StorageBytes(count));
  uint32_t old = m_BitCount;
  m_BitCount = count;
  if (count > old && fill) SetRange(old, count);
  // Trim takes the last position to keep, hence count - 1. It removes the ones SetRange put above
  // the new count.
  Trim(count - 1);
}

// last is a position, not a count: Trim(9) leaves ten positions. A last at or past the count
// changes nothing, which also covers an empty set.
void CBitset::Trim(uint32_t last) {
  if (last >= m_BitCount) return;
  CModificator guard(this);
  if (last == 0) {
    // Only position 0 stays: read it, start over and put it back.
    bool first = GetBit(0);
    Clear();
    SizeStorage(kWordBytes);
    m_BitCount = 1;
    SetWord(0, first ? 1 : 0);
    return;
  }
  m_BitCount = last + 1;
  if (m_Bits.GetSize() > StorageBytes(m_BitCount)) m_Bits.Resize(StorageBytes(m_BitCount), true);
  TrimTrailingBits();
}

void CBitset::Clear() {
  CModificator guard(this);
  m_Bits.Clear();
  m_BitCount = 0;
}

void CBitset::TrimTrailingBits() {
  uint32_t used = m_BitCount % kWordBits;
  // With used at 0 the last word is full, and the mask Below(0) would wipe it. For a count of 70,
  // used is 6 and word 1 keeps its low six bits.
  if (used == 0 || StoredWords() == 0) return;
  uint32_t last = (m_BitCount - 1) / kWordBits;
  SetWord(last, Word(last) & Below(used));
}

// ---------------------------------------------------------------- single bits

bool CBitset::GetBit(uint32_t position) const {
  // Positions past the end read as false instead of failing, and the test keeps Word within the
  // storage.
  if (position >= m_BitCount || m_Packed) return false;
  return (Word(position / kWordBits) & Bit(position)) != 0;
}

void CBitset::SetBit(uint32_t position, bool value) {
  // Writing never grows the set; a position past the end is ignored.
  if (position >= m_BitCount) return;
  CModificator guard(this);
  if (m_Packed) return;
  uint32_t w = position / kWordBits;
  SetWord(w, value ? Word(w) | Bit(position) : Word(w) & ~Bit(position));
}

void CBitset::SetBitsAt(const uint32_t* positions, uint32_t count) {
  // Leading positions out of range are skipped before the guard opens, so a call with nothing to
  // set is no modification. The list may be unsorted and hold duplicates.
  uint32_t k = 0;
  while (k < count && positions[k] >= m_BitCount) ++k;
  if (k == count) return;
  CModificator guard(this);
  if (m_Packed) return;
  for (; k < count; ++k) {
    const uint32_t p = positions[k];
    if (p < m_BitCount) SetWord(p / kWordBits, Word(p / kWordBits) | Bit(p));
  }
}

void CBitset::SetBits(uint32_t from, uint32_t to, bool value) {
  // Both ends are inclusive, and a range reaching past the end is refused whole rather than cut.
  // Since to stays below the count, the loop counter cannot wrap.
  if (from >= m_BitCount || to >= m_BitCount || from > to) return;
  CModificator guard(this);
  if (m_Packed) return;
  for (uint32_t at = from; at <= to; ++at) {
    uint32_t w = at / kWordBits;
    SetWord(w, value ? Word(w) | Bit(at) : Word(w) & ~Bit(at));
  }
}

void CBitset::SetBits(bool value) {
  if (m_BitCount == 0) return;
  CModificator guard(this);
  if (m_Packed) return;
  // The words through one pointer: a store through SetWord may alias the buffer's own
  // fields, so the loop would read them again at every word.
  int64_t* words = m_Bits.GetBuffer();
  std::fill(words, words + StoredWords(), value ? static_cast<int64_t>(kAllOnes) : 0);
  TrimTrailingBits();
}

// Adds one position at the end without a guard, so loops can push many bits under one. A packed
// set only gains in count.
void CBitset::PushBit(bool value) {
  // The new position may lie in a word already stored, and a false value is not written, so stale
  // bits there must be zero beforehand.
  ClearFrom(m_BitCount);
  if (StorageBytes(m_BitCount + 1) > m_Bits.GetSize()) SizeStorage(StorageBytes(m_BitCount + 1));
  uint32_t position = m_BitCount++;
  if (value && !m_Packed) SetWord(position / kWordBits, Word(position / kWordBits) | Bit(position));
}

void CBitset::AppendBit(bool value) {
  CModificator guard(this);
  PushBit(value);
}

// At or past the end this is an append, so position need not be exact there.
void CBitset::InsertBit(uint32_t position, bool value) {
  if (m_BitCount == 0 || position >= m_BitCount) {
    AppendBit(value);
    return;
  }
  CModificator guard(this);
  if (m_Packed) {
    PushBit(false);
    return;
  }
  // Makes room at the top first, so the highest bit has somewhere to move.
  PushBit(false);
  // Whole words above the one holding position take the carry from below, highest
  // first; then the part of that word from position up moves by one bit.
  uint32_t first = position / kWordBits;
  for (uint32_t w = StoredWords() - 1; w > first; --w) SetWord(w, (Word(w) << 1) | (Word(w - 1) >> 63));
  uint32_t b = position % kWordBits;
  uint64_t word = Word(first);
  // The low part stays and the rest moves up, leaving a zero at position. Inserting 1 at position
  // 2 of 1011 gives 10011 here and 10111 on the next line.
  word = (word & Below(b)) | ((word & ~Below(b)) << 1);
  SetWord(first, value ? word | Bit(position) : word);
  TrimTrailingBits();
}

void CBitset::DeleteBit(uint32_t position) {
  if (position >= m_BitCount) return;
  CModificator guard(this);
  if (!m_Packed) {
    // The part of the word holding position above it moves down one bit and takes
    // bit 0 of the next word as its bit 63; every later word likewise, lowest first.
    uint32_t first = position / kWordBits;
    uint32_t words = StoredWords();
    uint32_t b = position % kWordBits;
    uint64_t word = Word(first);
    uint64_t next = first + 1 < words ? Word(first + 1) : 0;
    // Deleting position 1 from 11011 keeps bit 0, takes 1100 from the shifted word and gives 1101.
    // The last stored word has no neighbour above and takes in a zero.
    SetWord(first, (word & Below(b)) | ((word >> 1) & ~Below(b)) | (next << 63));
    for (uint32_t w = first + 1; w < words; ++w) {
      uint64_t above = w + 1 < words ? Word(w + 1) : 0;
      SetWord(w, (Word(w) >> 1) | (above << 63));
    }
  }
  uint32_t count = m_BitCount - 1;
  if (count == 0) {
    Clear();
    return;
  }
  m_BitCount = count;
  // Storage shrinks once the count no longer needs its last word, as from 65 to 64 positions.
  if (m_Bits.GetSize() > StorageBytes(count)) m_Bits.Resize(StorageBytes(count), true);
  TrimTrailingBits();
}

// ---------------------------------------------------------------- whole bitsets

void CBitset::AppendBitset(CBitset& other) {
  // Appending a set to itself needs a copy: the loop below would otherwise chase a count that
  // grows with each pushed bit.
  CBitset copy;
  const CBitset& source = &other == this ? (copy.CopyFrom(other), copy) : other;
  CModificator guard(this);
  uint32_t total = m_BitCount + source.m_BitCount;
  if (total < m_BitCount) return;  // the count would wrap
  ClearFrom(m_BitCount);
  m_Bits.Reserve(StorageBytes(total));
  for (uint32_t i = 0; i < source.m_BitCount; ++i) PushBit(source.GetBit(i));
}

// Copies from to to, both inclusive, so 2 to 4 gives three bits starting at position 0 of target.
// A refused call leaves target as it was; the set itself is refused because Clear would destroy
// the source.
bool CBitset::ExtractBitset(CBitset& target, uint32_t from, uint32_t to) {
  if (from >= m_BitCount || to >= m_BitCount || from > to || &target == this) return false;
  CModificator guard(&target);
  target.Clear();
  target.m_Bits.Reserve(StorageBytes(to - from + 1));
  for (uint32_t i = from; i <= to; ++i) target.PushBit(GetBit(i));
  return true;
}

void CBitset::InsertBitset(uint32_t position, CBitset& other) {
  if (position >= m_BitCount) {
    AppendBitset(other);
    return;
  }
  // Copied before anything is cut, since other may be this very set.
  CBitset inserted(other);
  CBitset tail;
  CModificator guard(this);
  ExtractBitset(tail, position, m_BitCount - 1);
  // For position 0, position - 1 would wrap to the largest value and Trim would ignore it, leaving
  // the old bits in front. Inserting at 4 into ten bits moves 4 to 9 to tail and trims to 0 to 3.
  if (position == 0)
    Clear();
  else
    Trim(position - 1);
  AppendBitset(inserted);
  AppendBitset(tail);
}

// The count becomes 64 whatever the value, so 0 gives 64 zeros rather than an empty set.
void CBitset::FromLongInteger(int64_t value) {
  CModificator guard(this);
  Clear();
  SizeStorage(kWordBytes);
  m_BitCount = kWordBits;
  SetWord(0, static_cast<uint64_t>(value));
}

// Takes word 0 alone; positions from 64 up do not count.
int64_t CBitset::ToLongInteger() const { return StoredWords() == 0 ? 0 : m_Bits.GetBuffer()[0]; }

// ---------------------------------------------------------------- logic

void CBitset::Combine(const CBitset& other, TLogic logic) {
  // Words that only one side stores are not combined, and this set's count stays the same.
  uint32_t words = StoredWords() < other.StoredWords() ? StoredWords() : other.StoredWords();
  for (uint32_t w = 0; w < words; ++w) {
    uint64_t a = Word(w), b = other.Word(w);
    switch (logic) {
      case kAnd: a &= b; break;
      case kOr: a |= b; break;
      case kXor: a ^= b; break;
      case kSub: a &= ~b; break;
    }
    SetWord(w, a);
  }
  // A longer other can bring in bits above this count within the last word, for example position
  // 20 into a set of ten.
  TrimTrailingBits();
}

void CBitset::UnaryAND(CBitset& other) {
  // An empty side makes this and the three methods after it return before a guard opens.
  if (m_BitCount == 0 || other.m_BitCount == 0) return;
  CModificator guard(this);
  if (!m_Packed) Combine(other, kAnd);
}

void CBitset::UnaryOR(CBitset& other) {
  if (m_BitCount == 0 || other.m_BitCount == 0) return;
  CModificator guard(this);
  if (!m_Packed) Combine(other, kOr);
}

void CBitset::UnaryXOR(CBitset& other) {
  if (m_BitCount == 0 || other.m_BitCount == 0) return;
  CModificator guard(this);
  if (!m_Packed) Combine(other, kXor);
}

void CBitset::UnarySUB(CBitset& other) {
  if (m_BitCount == 0 || other.m_BitCount == 0) return;
  CModificator guard(this);
  if (!m_Packed) Combine(other, kSub);
}

void CBitset::UnaryNOT() {
  CModificator guard(this);
  if (m_Packed) return;
  for (uint32_t w = 0; w < StoredWords(); ++w) SetWord(w, ~Word(w));
  // Inverting whole words turned the zeros above the count into ones, in spare words too, so more
  // than the last word has to be cleared.
  ClearFrom(m_BitCount);
}

CBitset* CBitset::BinaryOf(CBitset& other, TLogic logic) {
  // The result is a new object in every case, empty if either side is empty, and the caller takes
  // it over.
  if (m_BitCount == 0 || other.m_BitCount == 0) return new CBitset;
  // This count; the words both store combined, the rest 0.
  auto* result = new CBitset(m_BitCount);
  uint32_t words = StoredWords() < other.StoredWords() ? StoredWords() : other.StoredWords();
  for (uint32_t w = 0; w < words; ++w) result->SetWord(w, Word(w));
  result->Combine(other, logic);
  return result;
}

CBitset* CBitset::BinaryAND(CBitset& other) { return BinaryOf(other, kAnd); }
CBitset* CBitset::BinaryOR(CBitset& other) { return BinaryOf(other, kOr); }
CBitset* CBitset::BinaryXOR(CBitset& other) { return BinaryOf(other, kXor); }
CBitset* CBitset::BinarySUB(CBitset& other) { return BinaryOf(other, kSub); }

CBitset* CBitset::BinaryNOT() {
  auto* result = new CBitset(*this);
  result->UnaryNOT();
  return result;
}

// Moves whole words by q, then the remaining r bits. With n = 70, q is 1 and r is 6: bit 0 lands
// in word 1 and then at position 70.
void CBitset::UnaryShiftLeft(uint32_t n) {
  if (m_BitCount == 0) return;
  CModificator guard(this);
  if (m_Packed) return;
  uint32_t last = (m_BitCount - 1) / kWordBits;
  uint32_t q = n / kWordBits, r = n % kWordBits;
  // Highest word first, because each one reads a lower word that must still hold its old value.
  for (uint32_t w = last + 1; w-- > 0;) SetWord(w, w >= q ? Word(w - q) : 0);
  // With r at 0 the carry would shift by 64, which C++ leaves undefined.
  if (r != 0) {
    for (uint32_t w = last; w >= 1; --w) SetWord(w, (Word(w) << r) | (Word(w - 1) >> (kWordBits - r)));
    SetWord(0, Word(0) << r);
  }
  TrimTrailingBits();
}

void CBitset::UnaryShiftRight(uint32_t n) {
  if (m_BitCount == 0) return;
  CModificator guard(this);
  if (m_Packed) return;
  // Bits above the count would otherwise be shifted down into the valid range.
  ClearFrom(m_BitCount);
  uint32_t last = (m_BitCount - 1) / kWordBits;
  uint32_t q = n / kWordBits, r = n % kWordBits;
  // Lowest word first, the mirror of the left shift. The test q <= last - w holds exactly when
  // word w + q is still in use; past it zeros move in.
  for (uint32_t w = 0; w <= last; ++w) SetWord(w, q <= last - w ? Word(w + q) : 0);
  if (r != 0) {
    for (uint32_t w = 0; w < last; ++w) SetWord(w, (Word(w) >> r) | (Word(w + 1) << (kWordBits - r)));
    SetWord(last, Word(last) >> r);
  }
}

CBitset* CBitset::BinaryShiftLeft(uint32_t n) {
  auto* result = new CBitset(*this);
  result->UnaryShiftLeft(n);
  return result;
}

CBitset* CBitset::BinaryShiftRight(uint32_t n) {
  auto* result = new CBitset(*this);
  result->UnaryShiftRight(n);
  return result;
}

// ---------------------------------------------------------------- counting, searching

uint32_t CBitset::GetOneCount() const {
  // Whole bytes are counted straight from the words, a word at a time; the last few
  // positions of a partial byte are read as bits, so a packed set counts them as zeros.
  uint32_t ones = 0;
  // For 75 positions there are nine whole bytes: one full word, one byte masked out of word 1, and
  // positions 72 to 74 read singly.
  const uint32_t bytes = m_BitCount / 8;
  const uint32_t wholeWords = bytes / kWordBytes;
  const int64_t* words = m_Bits.GetBuffer();
  for (uint32_t w = 0; w < wholeWords; ++w) ones += static_cast<uint32_t>(std::popcount(static_cast<uint64_t>(words[w])));
  if (const uint32_t tailBytes = bytes % kWordBytes)
    ones += static_cast<uint32_t>(std::popcount(Word(wholeWords) & Below(8 * tailBytes)));
  for (uint32_t at = bytes * 8; at < m_BitCount; ++at) ones += GetBit(at) ? 1 : 0;
  return ones;
}

uint32_t CBitset::GetZeroCount() const { return m_BitCount - GetOneCount(); }

// Finds the first position at or after from that holds value. A failed search sets position to the
// count, except when from is itself out of range, which leaves position untouched.
bool CBitset::FindNext(bool value, uint32_t from, uint32_t& position) const {
  if (from >= m_BitCount) return false;
  if (m_Packed) {
    // Every position reads false.
    position = value ? m_BitCount : from;
    return !value;
  }
  // Looking for a zero inverts each word, so one search for a set bit serves both values.
  uint64_t flip = value ? 0 : kAllOnes;
  uint32_t w = from / kWordBits;
  // The word holding from, without the positions before it, then whole words.
  const int64_t* words = m_Bits.GetBuffer();
  uint64_t word = (static_cast<uint64_t>(words[w]) ^ flip) & ~Below(from % kWordBits);
  uint32_t lastWord = (m_BitCount - 1) / kWordBits;
  while (true) {
    if (word != 0) {
      uint32_t at = w * kWordBits + static_cast<uint32_t>(__builtin_ctzll(word));
      // An inverted word shows ones above the count. As this is the lowest hit, one out of range
      // means there is none in range.
      if (at >= m_BitCount) break;
      position = at;
      return true;
    }
    // Whole words that hold nothing are passed four at a time.
    while (w + 4 <= lastWord && ((static_cast<uint64_t>(words[w + 1]) ^ flip) | (static_cast<uint64_t>(words[w + 2]) ^ flip) |
                                 (static_cast<uint64_t>(words[w + 3]) ^ flip) | (static_cast<uint64_t>(words[w + 4]) ^ flip)) == 0)
      w += 4;
    // After the skip, w stands on a word known to hold nothing, so the next candidate is the one
    // after it.
    if (++w > lastWord) break;
    word = static_cast<uint64_t>(words[w]) ^ flip;
  }
  position = m_BitCount;
  return false;
}

bool CBitset::FindPrevious(bool value, uint32_t from, uint32_t& position) const {
  if (from >= m_BitCount) return false;
  // Starting at from + 1 and decrementing in the test lets the unsigned counter reach position 0
  // without wrapping.
  for (uint32_t at = from + 1; at-- > 0;) {
    if (GetBit(at) == value) {
      position = at;
      return true;
    }
  }
  // A failure also reports position 0, so callers must go by the return value.
  position = 0;
  return false;
}

int32_t CBitset::Compare(CAnyDomain* other) {
  auto* that = dynamic_cast<CBitset*>(other);
  // Null or another kind of domain compares as equal.
  if (!that) return 0;
  if (StoredWords() == 0 && that->StoredWords() == 0) return 0;
  uint32_t a = 0, b = 0;
  bool moreHere = FindNext(true, 0, a);
  bool moreThere = that->FindNext(true, 0, b);
  if (!moreHere && !moreThere) return 0;
  if (!moreThere) return 1;
  if (!moreHere) return -1;
  // Both walk their set positions in step; a side that runs out stands at its count.
  while (true) {
    if (!moreHere) return moreThere ? -1 : 0;
    if (!moreThere) b = that->m_BitCount;
    // The side whose differing set position is lower ranks higher: a first set bit at 2 against
    // one at 5 returns 1.
    if (a != b) return a < b ? 1 : -1;
    moreHere = FindNext(true, a + 1, a);
    if (moreThere) moreThere = that->FindNext(true, b + 1, b);
  }
}

// ---------------------------------------------------------------- value slots

CAnyDomain* CBitset::GetDomainValue() { return new CBitset(*this); }

void CBitset::SetValue(CAnyDomain* other) {
  if (auto* bits = dynamic_cast<CBitset*>(other)) SetBits(*bits);
}

// Writes the highest position first: three positions with 0 and 1 set give 011. A non-null format
// only asks for a space after each 64 positions counted from 0; its content is not read.
bool CBitset::ToString(CString& text, const char16_t* format) {
  std::u16string out;
  out.reserve(m_BitCount + m_BitCount / kWordBits);
  // Built from position 0 at the end of the text, read back reversed.
  for (uint32_t i = 0; i < m_BitCount; ++i) {
    out += GetBit(i) ? u'1' : u'0';
    if (format && (i + 1) % kWordBits == 0) out += u' ';
  }
  std::u16string reversed(out.rbegin(), out.rend());
  text.Clear();
  text = reversed.c_str();
  return true;
}

// The last character becomes position 0, the reverse of ToString. Characters other than 1 count as
// zeros, and a space takes up a position too.
void CBitset::FromString(const CString& text) {
  CModificator guard(this);
  uint32_t length = text.GetLength();
  Clear();
  Resize(length, false);
  const char16_t* units = text.GetBuffer();
  for (uint32_t i = 0; i < length; ++i)
    if (units[length - 1 - i] == u'1') SetWord(i / kWordBits, Word(i / kWordBits) | Bit(i));
}

bool CBitset::GetFirst(TIterator& iterator, bool& bit) {
  if (m_BitCount == 0) return false;
  iterator.m_Position = 0;
  bit = GetBit(0);
  return true;
}

bool CBitset::GetLast(TIterator& iterator, bool& bit) {
  if (m_BitCount == 0) return false;
  iterator.m_Position = m_BitCount - 1;
  bit = GetBit(iterator.m_Position);
  return true;
}

bool CBitset::GetNext(TIterator& iterator, bool& bit) {
  // The second test catches a position at the 32-bit maximum, whose successor wraps to 0. At the
  // end the iterator stays where it is.
  if (iterator.m_Position + 1 >= m_BitCount || iterator.m_Position + 1 == 0) return false;
  bit = GetBit(++iterator.m_Position);
  return true;
}

bool CBitset::GetPrev(TIterator& iterator, bool& bit) {
  if (iterator.m_Position == 0) return false;
  bit = GetBit(--iterator.m_Position);
  return true;
}

// ---------------------------------------------------------------- stored form

bool CBitset::ObjectToBuffer(CStream* stream) {
  // The layout is the byte size, the words, the count and the packed flag; ObjectFromBuffer
  // depends on this order.
  uint32_t bytes = m_Bits.GetSize();
  stream->WriteU32(bytes);
  for (uint32_t w = 0; w < StoredWords(); ++w) stream->WriteU64(Word(w));
  stream->WriteU32(m_BitCount);
  stream->WriteU8(m_Packed ? 1 : 0);
  return true;
}

bool CBitset::ObjectFromBuffer(CStream* stream) {
  CModificator guard(this);
  Clear();
  // Clear leaves this flag alone, so it is reset here, ahead of the early returns.
  m_Packed = false;
  uint32_t bytes = 0;
  if (!stream->ReadU32(bytes) || bytes % kWordBytes != 0 || !stream->Expect(bytes)) return false;
  // Words are gathered aside, so a stream that ends early leaves this set empty rather than half
  // filled.
  CBuffer<int64_t> words;
  words.Resize(bytes, true);
  if (words.GetSize() != bytes) RaiseNoMemory();
  for (uint32_t w = 0; w < bytes / kWordBytes; ++w) {
    uint64_t word = 0;
    if (!stream->ReadU64(word)) return false;
    words.GetBuffer()[w] = static_cast<int64_t>(word);
  }
  uint32_t count = 0;
  uint8_t packed = 0;
  // The count must fit the words that were read, or later access would run past the storage.
  if (!stream->ReadU32(count) || !stream->ReadU8(packed) || packed > 1 || StorageBytes(count) > bytes) return false;
  // Only the words the count needs are kept, without bits above the count.
  uint32_t keep = StorageBytes(count);
  if (keep != 0) {
    SizeStorage(keep);
    m_Bits.Write(0, keep, words.GetBuffer());
  }
  m_BitCount = count;
  m_Packed = packed != 0;
  TrimTrailingBits();
  return true;
}

// The 9 covers the two 32-bit numbers and the flag byte: 70 positions take 16 + 9 = 25 bytes.
uint32_t CBitset::GetPreferredSize() { return m_Bits.GetSize() + 9; }

}  // namespace gnx

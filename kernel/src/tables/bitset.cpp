#include "gnx/bitset.h"

#include "gnx/modificator.h"

namespace gnx {

namespace {
constexpr uint32_t kWordBytes = 8;
constexpr uint64_t kAllOnes = ~uint64_t{0};

uint64_t Bit(uint32_t position) { return uint64_t{1} << (position % CBitset::kWordBits); }
}  // namespace

GNX_MEMBER_TABLE(CBitset) {
  static const TMemberOffset kMembers[] = {GNX_MEMBER(CBitset, m_Bits), GNX_MEMBER(CBitset, m_BitCount),
                                           GNX_MEMBER(CBitset, m_Packed)};
  return {kMembers, sizeof(kMembers) / sizeof(kMembers[0])};
}

CBitset::CBitset(uint32_t count) : m_BitCount(count) {
  if (count) m_Bits.Resize(StorageBytes(count), true);
}

uint32_t CBitset::StorageBytes(uint32_t count) {
  return (count / kWordBits + (count % kWordBits != 0 ? 1 : 0)) * kWordBytes;
}

bool CBitset::GetBit(uint32_t position) const {
  if (position >= m_BitCount || m_Packed) return false;
  return (static_cast<uint64_t>(Words()[position / kWordBits]) & Bit(position)) != 0;
}

void CBitset::SetRange(uint32_t from, uint32_t to) {
  int64_t* words = Words();
  uint32_t at = from;
  // The rest of the word holding `from` bit by bit, then whole words.
  for (; at < to && at % kWordBits != 0; ++at) words[at / kWordBits] |= static_cast<int64_t>(Bit(at));
  for (; at < to; at += kWordBits) words[at / kWordBits] = static_cast<int64_t>(kAllOnes);
}

void CBitset::Resize(uint32_t count, bool fill) {
  if (count == m_BitCount) return;
  if (count == 0) {
    Clear();
    return;
  }
  CModificator guard(this);
  m_Bits.Resize(StorageBytes(count), true);
  uint32_t old = m_BitCount;
  m_BitCount = count;
  if (count > old && fill) SetRange(old, count);
  Trim(count - 1);
}

void CBitset::Trim(uint32_t last) {
  if (last >= m_BitCount) return;
  CModificator guard(this);
  if (last == 0) {
    // Only position 0 stays: read it, start over and put it back.
    bool first = GetBit(0);
    Clear();
    m_Bits.Resize(kWordBytes, true);
    m_BitCount = 1;
    Words()[0] = first ? 1 : 0;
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
  if (used == 0 || StoredWords() == 0) return;
  uint64_t keep = (uint64_t{1} << used) - 1;
  int64_t& last = Words()[(m_BitCount - 1) / kWordBits];
  last = static_cast<int64_t>(static_cast<uint64_t>(last) & keep);
}

}  // namespace gnx

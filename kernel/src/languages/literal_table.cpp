#include "gnx/literal_table.h"

namespace gnx {

namespace {
constexpr uint32_t kHashStart = 2166136261u;  // FNV-1a
constexpr uint32_t kHashFactor = 16777619u;
constexpr uint32_t kFirstSlots = 64;

char16_t Fold(char16_t c) { return static_cast<uint32_t>(c - u'A') < 26 ? static_cast<char16_t>(c + 0x20) : c; }

// The hash of a text: texts equal but for the case of ASCII letters hash alike (setting
// bit 5 folds those letters; that it merges a few other pairs only costs a comparison).
inline uint32_t Hash(const char16_t* text) {
  uint32_t hash = kHashStart;
  for (const char16_t* at = text ? text : u""; *at; ++at) hash = (hash ^ (*at | 0x20u)) * kHashFactor;
  return hash;
}

bool IsAscii(const char16_t* text) {
  for (const char16_t* at = text ? text : u""; *at; ++at)
    if (*at >= 0x80) return false;
  return true;
}

inline bool IsFoldedEqual(const std::u16string& folded, const char16_t* text) {
  const char16_t* at = text ? text : u"";
  for (char16_t c : folded) {
    if (Fold(*at) != c) return false;  // the text's zero differs from every unit kept
    ++at;
  }
  return !*at;
}
}  // namespace

void CLiteralTable::Clear() {
  m_Texts.clear();
  m_Slots.clear();
}

uint32_t CLiteralTable::Find(const char16_t* word) const {
  if (m_Slots.empty()) return kNone;
  // A word outside ASCII equals no literal kept (each is ASCII): the comparison says so.
  const uint32_t hash = Hash(word);
  const uint32_t mask = static_cast<uint32_t>(m_Slots.size()) - 1;
  for (uint32_t slot = hash & mask;; slot = (slot + 1) & mask) {
    const TSlot& at = m_Slots[slot];
    if (!at.number) return kNone;
    if (at.hash == hash && IsFoldedEqual(m_Texts[at.number - 1], word)) return at.number;
  }
}

uint32_t CLiteralTable::Add(const char16_t* literal) {
  if (!IsAscii(literal)) return kUnknown;
  const uint32_t found = Find(literal);
  if (found != kNone) return found;
  // At most half the slots in use, so that a search always meets a free one soon.
  if (2 * (m_Texts.size() + 1) > m_Slots.size()) Grow();
  std::u16string folded;
  for (const char16_t* at = literal ? literal : u""; *at; ++at) folded += Fold(*at);
  m_Texts.push_back(std::move(folded));
  const auto number = static_cast<uint32_t>(m_Texts.size());
  const uint32_t hash = Hash(literal);
  const uint32_t mask = static_cast<uint32_t>(m_Slots.size()) - 1;
  uint32_t slot = hash & mask;
  while (m_Slots[slot].number) slot = (slot + 1) & mask;
  m_Slots[slot] = {hash, number};
  return number;
}

void CLiteralTable::Grow() {
  std::vector<TSlot> slots(m_Slots.empty() ? kFirstSlots : 2 * m_Slots.size());
  const uint32_t mask = static_cast<uint32_t>(slots.size()) - 1;
  for (const TSlot& old : m_Slots) {
    if (!old.number) continue;
    uint32_t slot = old.hash & mask;
    while (slots[slot].number) slot = (slot + 1) & mask;
    slots[slot] = old;
  }
  m_Slots.swap(slots);
}

}  // namespace gnx

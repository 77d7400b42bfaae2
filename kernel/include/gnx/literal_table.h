// CLiteralTable: the literal words of a built grammar, each with a number of its own,
// so that the matcher compares a word with an element by number instead of by text
// (most words are tried against several literals before one takes them).
//
// Texts are told apart as CAnyLanguage::IsEqual's default tells ASCII texts apart:
// ASCII letters compare without regard to case, every other unit as it is. A text with
// a unit outside ASCII gets no number (kUnknown) and is compared by text; a word
// outside ASCII equals none of the numbered literals.
//
// Thread safety: filled while the grammar is built; Find is const and may be called
// from any thread once it is.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace gnx {

class CLiteralTable {
 public:
  // No number: compare the texts.
  static constexpr uint32_t kUnknown = 0;
  // An ASCII text that is no literal of the table.
  static constexpr uint32_t kNone = UINT32_MAX;

  void Clear();
  // The number of literal (null: empty), the same for every text equal to it; kUnknown
  // for a text with a unit outside ASCII.
  uint32_t Add(const char16_t* literal);
  // The number of the literal equal to word (null: empty); kNone when no literal is.
  uint32_t Find(const char16_t* word) const;

 private:
  void Grow();

  // Open addressing by hash; a slot keeps its literal's hash, so that a search
  // compares texts only where the hashes agree.
  struct TSlot {
    uint32_t hash = 0;
    uint32_t number = 0;  // 0: free
  };
  std::vector<std::u16string> m_Texts;  // folded; a literal's number is its index + 1
  std::vector<TSlot> m_Slots;
};

}  // namespace gnx

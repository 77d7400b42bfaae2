// The platform's case-insensitive rule for names (classes, registered messages):
// simple per-code-unit folding of Latin, Latin-1 and Cyrillic letters.
#pragma once

#include <string>

namespace platform {

inline char16_t FoldUnit(char16_t c) {
  if (c >= u'A' && c <= u'Z') return static_cast<char16_t>(c + 32);
  if (c >= 0x00C0 && c <= 0x00DE && c != 0x00D7) return static_cast<char16_t>(c + 32);
  if (c >= 0x0410 && c <= 0x042F) return static_cast<char16_t>(c + 32);
  if (c >= 0x0400 && c <= 0x040F) return static_cast<char16_t>(c + 80);
  return c;
}

inline std::u16string FoldCase(const char16_t* s) {
  std::u16string out;
  for (; s && *s; ++s) out.push_back(FoldUnit(*s));
  return out;
}

}  // namespace platform

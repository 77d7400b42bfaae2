// CGNXRegEx: the kernel's "Regular expressions engine" cartridge. Its one behaviour of
// its own is MatchNameByMask, the wildcard test behind the query evaluation's LIKE
// comparison; the language object itself takes no part in a match.
//
// Mask characters: '*' matches any run of characters (the empty one included), '?'
// exactly one character; every other character matches only itself, compared as a
// 16-bit code (case counts). There is no escape character.
#pragma once

#include "gnx/language.h"

namespace gnx {

// Has no grammar of its own: every operation is that of the language base.
class CGNXRegEx : public CAnyLanguage {
 public:
  CGNXRegEx() = default;
  ~CGNXRegEx() override = default;

  // True when name matches mask. Both are zero-terminated and left unchanged; a null
  // text reads as the empty text. Runs in time proportional to the product of the two
  // lengths at worst and allocates nothing.
  static bool MatchNameByMask(const char16_t* name, const char16_t* mask);
};

}  // namespace gnx

// A text shortened to the room a window gives it: a caption or a cell that cannot hold
// the whole text shows as much of its start as fits and ends in an ellipsis, never
// mid-letter at the room's edge.
#pragma once

#include <cstdint>
#include <string>

#include "platform/gdi/types.h"

namespace gnx {

// The text as it fits width pixels in the font selected in dc: the text itself when it
// fits, else its longest start that fits with "…" after it (the ellipsis alone when
// not even one letter fits with it).
std::u16string FitText(HDC dc, const char16_t* text, size_t length, int32_t width);

// As FitText, but a text that ends in a part in brackets ("Park Street (Old Town)")
// keeps that part whole and shortens what comes before it: "Park St… (Old Town)". The
// bracketed part is what tells rows of one name apart. When not even one letter before
// it fits with it, the text is shortened as FitText does.
std::u16string FitTextKeepingBracketedEnd(HDC dc, const char16_t* text, size_t length, int32_t width);

}  // namespace gnx

// Text pieces shared by the GNML writers.
#pragma once

#include <cstdint>

#include "gnx/string.h"

namespace gnx::gnml {

// The step of indentation of nested elements.
constexpr uint32_t kIndent = 3;

// An empty text with room for a whole element.
CString NewText();
// The value between quotes: single ones, or double ones for a value that holds a single
// quote and no double quote.
CString Quoted(const char16_t* value);
// " name=" and the quoted value.
CString Attribute(const char16_t* name, const char16_t* value);
// Every line of text indented by indent spaces.
CString Indented(const CString& text, uint32_t indent);
// A text of one line as it is; a longer one trimmed, indented by three spaces and put
// on lines of its own.
CString Framed(const CString& text);
// The alias language codes "ru", "ua", "en"; empty for any other number.
const char16_t* LanguageCode(int32_t language);
// The style attributes of types and fields; empty for the plain style.
const char16_t* TypeStylePiece(int32_t style);
const char16_t* FieldStylePiece(int32_t style);
const char16_t* MethodStylePiece(int32_t style);
// A scope section's opening and closing lines for an access level; empty for any
// other number.
const char16_t* OpeningTag(int32_t access);
const char16_t* ClosingTag(int32_t access);

}  // namespace gnx::gnml

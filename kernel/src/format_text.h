// The printf-like formatting that error raising uses: "%" [flags] [width]
// ["." precision] [size] type, with "%s" an 8-bit text, "%S" a UTF-16 text, "h", "l"
// (32 bits), "L" and "I64" sizes, upper-case hexadecimal digits, fixed-point output for
// every floating type and "????" for "%n" and "%p". The string class's own formatter
// takes its place once strings exist.
#pragma once

#include <cstdarg>
#include <string>

namespace gnx::internal {

// Appends the formatted text to out. An unknown type character (or a format that ends
// right after "%") raises "internal.gnx.CString.FormatV.bad_parameter"; out keeps what
// was written before it. A null format appends nothing.
void FormatTextV(std::u16string& out, const char16_t* format, va_list args);

std::u16string FormatText(const char16_t* format, ...);

}  // namespace gnx::internal

// The kernel's printf engine over a plain UTF-16 buffer. CString::FormatV and the
// number formatter are thin wrappers over it; error raising calls it directly, because
// raising must work before the kernel heap exists, without a process client and from
// inside the heap itself (its own raises, under its lock), where a CString (whose text
// lives on the kernel heap) cannot be made. Nothing here touches the kernel heap.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <string>

namespace gnx::internal {

// Appends the text of format and its arguments to out (directives as CString::Format).
// An unknown type character raises "internal.gnx.CString.FormatV.bad_parameter"
// through the client, after the text before the bad directive has been appended to
// out. A null format appends nothing.
void FormatV(std::u16string& out, const char16_t* format, va_list arguments);

// Appends the number formatter's text (CString::Format(value, radix, ...)) to out.
void FormatNumber(std::u16string& out, double value, uint32_t radix, uint32_t width,
                  uint32_t fractionDigits, bool group);

}  // namespace gnx::internal

// UTF-16 text helpers for the Linux boundary.
//
// Every text of the system is UTF-16 (`char16_t`); UTF-8 appears only where a Linux
// call wants it (paths, the terminal, logs). Conversions never fail: an unpaired
// surrogate or an invalid UTF-8 sequence becomes U+FFFD.
#pragma once

#include <cstddef>
#include <string>

namespace platform {

// Units before the terminator; 0 for null.
size_t Utf16Length(const char16_t* s);

// Copies at most capacity-1 units and always terminates (capacity > 0). Returns the
// number of units copied.
size_t Utf16Copy(char16_t* dst, size_t capacity, const char16_t* src);

// Plain code-unit order: <0, 0, >0. Null sorts as the empty text.
int Utf16Compare(const char16_t* a, const char16_t* b);

std::string ToUtf8(const char16_t* s);
std::string ToUtf8(const char16_t* s, size_t n);
std::string ToUtf8(const std::u16string& s);
std::u16string FromUtf8(const char* s);
std::u16string FromUtf8(const std::string& s);

}  // namespace platform

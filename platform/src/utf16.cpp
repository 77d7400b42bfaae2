/*
 * Converts between UTF-16 and UTF-8, and gives length, copy and compare for zero-terminated UTF-16
 * strings that accept null pointers. Both converters decode one code point at a time into a
 * char32_t and pass it to an appender for the target encoding. Malformed input never fails a
 * conversion: the offending unit or byte becomes U+FFFD and decoding goes on right after it. The
 * calls share no changing state.
 */
#include "platform/utf16.h"

#include <cstring>

namespace platform {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

void AppendUtf16(std::u16string& out, char32_t c) {
  if (c < 0x10000) {
    out += static_cast<char16_t>(c);
  } else {
    // For U+1F600 the remainder is 0xF600: its upper ten bits, 0x3D, give 0xD83D and its lower
    // ten, 0x200, give 0xDE00.
    c -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (c >> 10));
    out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
  }
}

}  // namespace

size_t Utf16Length(const char16_t* s) {
  if (!s) return 0;
  size_t n = 0;
  while (s[n]) ++n;
  return n;
}

size_t Utf16Copy(char16_t* dst, size_t capacity, const char16_t* src) {
  if (!dst || capacity == 0) return 0;
  size_t n = 0;
  // The bound keeps one unit back for the terminator: a capacity of 4 takes "abc" from "abcdef"
  // and returns 3.
  if (src)
    for (; n + 1 < capacity && src[n]; ++n) dst[n] = src[n];
  dst[n] = 0;
  return n;
}

// Orders by code unit, without case folding or locale; null compares equal to the empty string.
int Utf16Compare(const char16_t* a, const char16_t* b) {
  static const char16_t kEmpty[] = {0};
  if (!a) a = kEmpty;
  if (!b) b = kEmpty;
  for (;; ++a, ++b) {
    if (*a != *b) return *a < *b ? -1 : 1;
    if (!*a) return 0;
  }
}

std::string ToUtf8(const char16_t* s, size_t n) {
  std::string out;
  out.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    char32_t c = s[i];
    // The length test comes before s[i + 1] is read, so a high surrogate at the very end becomes
    // U+FFFD like any other unpaired one.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c < 0xE000) {
      c = kReplacement;
    }
    AppendUtf8(out, c);
  }
  return out;
}

std::string ToUtf8(const char16_t* s) { return s ? ToUtf8(s, Utf16Length(s)) : std::string(); }
std::string ToUtf8(const std::u16string& s) { return ToUtf8(s.data(), s.size()); }

std::u16string FromUtf8(const std::string& s) {
  // Smallest code point that needs 0, 1, 2 or 3 continuation bytes. Anything lower is an overlong
  // form: C0 80 decodes to 0, below 0x80, and is rejected.
  static const char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
  std::u16string out;
  out.reserve(s.size());
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const size_t n = s.size();
  size_t i = 0;
  while (i < n) {
    const unsigned char b = p[i];
    const int extra = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
    bool ok = extra >= 0 && i + static_cast<size_t>(extra) < n;
    // The mask strips the length bits of the lead byte. E2 82 AC has extra 2 and mask 0x0F, so c
    // goes 0x2, 0x82, 0x20AC.
    char32_t c = ok ? (extra == 0 ? b : (b & (0x3F >> extra))) : 0;
    for (int k = 1; ok && k <= extra; ++k) {
      if ((p[i + k] & 0xC0) != 0x80)
        ok = false;
      else
        c = (c << 6) | (p[i + k] & 0x3F);
    }
    // ok must be tested first: with an invalid lead byte extra is -1 and may not index kMin.
    if (!ok || c < kMin[extra] || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) {
      AppendUtf16(out, kReplacement);  // skip one byte and resynchronise
      ++i;
      continue;
    }
    AppendUtf16(out, c);
    i += static_cast<size_t>(extra) + 1;
  }
  return out;
}

std::u16string FromUtf8(const char* s) { return s ? FromUtf8(std::string(s)) : std::u16string(); }

}  // namespace platform

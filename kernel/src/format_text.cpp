/*
 * Expands printf-like directives into UTF-16 text. FormatTextV copies ordinary characters, parses
 * each directive into a Directive, fetches the argument in the type its size calls for and passes
 * it to a converter, which builds the bare text and leaves width and justification to Field.
 * Arguments are read strictly left to right, a "*" width or precision before the value itself, so
 * the order of parsing must match the order in which callers pass them.
 */
#include "format_text.h"

#include <cstdint>
#include <cstdio>

#include "gnx/client.h"
#include "platform/utf16.h"

namespace gnx::internal {
namespace {

enum : uint16_t {
  kAlternate = 0x100, kGroup = 0x200, kLeft = 0x1000, kPlus = 0x2000, kZero = 0x4000, kBlank = 0x8000,
};
// Kept in Directive::size, apart from the flags, so the bit values shared with the enumeration
// above do not collide. Only kInt64 and kShort change how an argument is read.
enum : uint16_t { kShort = 0x1000, kLong = 0x2000, kLongDouble = 0x4000, kInt64 = 0x8000 };

struct Directive {
  uint16_t flags = 0;
  int width = 0;
  // -1 means that none was given. 0 is a real precision: it cuts a text to nothing.
  int precision = -1;
  uint16_t size = 0;
};

std::u16string Ascii(const std::string& s) { return std::u16string(s.begin(), s.end()); }

std::u16string Digits(uint64_t v, unsigned radix) {
  static const char16_t kDigits[] = u"0123456789ABCDEF";
  std::u16string s;
  // The body runs once even for 0, which therefore gives "0" and not an empty text.
  do {
    s.insert(s.begin(), kDigits[v % radix]);
    v /= radix;
  } while (v);
  return s;
}

void Pad(std::u16string& out, int n, char16_t c) {
  if (n > 0) out.append(static_cast<size_t>(n), c);
}

// Right- or left-justifies text in the field; zeros go after a leading sign.
void Field(std::u16string& out, const Directive& d, std::u16string text, size_t signLength = 0) {
  // A text wider than the field gives a negative pad, which Pad ignores, so nothing is cut. With
  // width 6 and zeros, "-42" and signLength 1 become "-00042".
  int pad = d.width - static_cast<int>(text.size());
  if (d.flags & kLeft) {
    out += text;
    Pad(out, pad, u' ');
  } else if (d.flags & kZero) {
    out.append(text, 0, signLength);
    Pad(out, pad, u'0');
    out.append(text, signLength, std::u16string::npos);
  } else {
    Pad(out, pad, u' ');
    out += text;
  }
}

void Signed(std::u16string& out, const Directive& d, int64_t v) {
  bool negative = v < 0;
  // The magnitude is taken in unsigned arithmetic because the lowest int64_t has no positive
  // counterpart.
  std::u16string digits = Digits(negative ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v), 10);
  // Works from the right so that earlier insertions do not shift later positions: 1234567 becomes
  // "1234 567", then "1 234 567".
  if (d.flags & kGroup)
    for (size_t i = digits.size(); i > 3; i -= 3) digits.insert(i - 3, 1, u' ');
  std::u16string text = negative ? u"-" + digits : digits;
  if (d.precision > static_cast<int>(text.size())) text.insert(negative ? 1 : 0, d.precision - text.size(), u'0');
  size_t sign = negative ? 1 : 0;
  if (!negative && (d.flags & (kPlus | kBlank))) {
    text.insert(text.begin(), (d.flags & kPlus) ? u'+' : u' ');
    sign = 1;
  }
  Field(out, d, text, sign);
}

void Unsigned(std::u16string& out, const Directive& d, uint64_t v, unsigned radix) {
  std::u16string text = Digits(v, radix);
  std::u16string prefix;
  if (d.flags & kAlternate) prefix = radix == 16 ? u"0x" : radix == 8 ? u"0" : u"";
  // Zero padding already supplies leading zeros in octal, so the prefix is dropped. Hexadecimal
  // keeps its own: 255 with "%#06x" gives "0x00FF", the zeros going after the prefix.
  if (radix == 8 && (d.flags & kZero) && !(d.flags & kLeft)) prefix.clear();
  Field(out, d, prefix + text, prefix.size());
}

void Floating(std::u16string& out, const Directive& d, double v) {
  int precision = d.precision < 0 ? 6 : d.precision;
  char buf[512];
  // The size argument bounds the write: longer output is cut to 511 characters and the terminator.
  std::snprintf(buf, sizeof buf, (d.flags & kAlternate) ? "%#.*f" : "%.*f", precision, v);
  std::u16string text = Ascii(buf);
  size_t sign = text[0] == u'-' ? 1 : 0;
  if (!sign && (d.flags & (kPlus | kBlank))) {
    text.insert(text.begin(), (d.flags & kPlus) ? u'+' : u' ');
    sign = 1;
  }
  Field(out, d, text, sign);
}

void Text(std::u16string& out, const Directive& d, std::u16string text) {
  if (d.precision >= 0 && static_cast<size_t>(d.precision) < text.size()) text.resize(d.precision);
  Field(out, d, text);
}

// Keeps the low 16 bits as a signed number: 65535 becomes -1, which as a "*" width means
// left-justified in 1 column.
int Low16(int v) { return static_cast<int16_t>(v & 0xFFFF); }

}  // namespace

void FormatTextV(std::u16string& out, const char16_t* format, va_list args) {
  if (!format) return;
  // Reading advances only the copy; the caller's list stays where it was and is the caller's to
  // end.
  va_list ap;
  va_copy(ap, args);
  for (const char16_t* p = format; *p;) {
    if (*p != u'%') {
      out += *p++;
      continue;
    }
    ++p;
    if (*p == u'%') {
      out += u'%';
      ++p;
      continue;
    }
    Directive d;
    for (;; ++p) {
      uint16_t bit = *p == u'^' ? kGroup : *p == u'-' ? kLeft : *p == u'+' ? kPlus
                   : *p == u'0' ? kZero : *p == u' ' ? kBlank : *p == u'#' ? kAlternate : 0;
      if (*p == u'*' && d.width == 0) {
        d.width = Low16(va_arg(ap, int));
        if (d.width < 0) {
          d.flags |= kLeft;
          d.width = -d.width;
        }
        continue;
      }
      // A repeated flag or any other character ends the flags. In "%010d" the first 0 is the flag,
      // 1 stops the loop, and the width is then read as 10.
      if (!bit || (d.flags & bit)) break;
      d.flags |= bit;
    }
    if (d.width == 0)
      while (*p >= u'0' && *p <= u'9') d.width = (d.width * 10 + (*p++ - u'0')) & 0x7FFF;
    if (*p == u'.') {
      ++p;
      d.precision = 0;
      if (*p == u'*') {
        // A negative precision acts as none: the converters test for it or compare it with a
        // length.
        d.precision = Low16(va_arg(ap, int));
        ++p;
      } else {
        while (*p >= u'0' && *p <= u'9') d.precision = (d.precision * 10 + (*p++ - u'0')) & 0x7FFF;
      }
    }
    if (p[0] == u'I' && p[1] == u'6' && p[2] == u'4') {
      d.size = kInt64;
      p += 3;
    } else if (*p == u'L' || *p == u'h' || *p == u'l') {
      d.size = *p == u'L' ? kLongDouble : *p == u'h' ? kShort : kLong;
      ++p;
    }
    char16_t type = *p;
    switch (type) {
      case u'c': {
        Directive cd = d;
        // Characters are padded with blanks even when zeros were asked for.
        cd.flags &= ~kZero;
        Text(out, cd, std::u16string(1, static_cast<char16_t>(static_cast<int16_t>(static_cast<int8_t>(va_arg(ap, int))))));
        break;
      }
      case u'C':
        Text(out, d, std::u16string(1, static_cast<char16_t>(va_arg(ap, int) & 0xFFFF)));
        break;
      case u's': {
        const char* s = va_arg(ap, const char*);
        std::u16string t;
        // Byte-for-code-unit until the 8-bit table exists; error texts are ASCII.
        for (; s && *s; ++s) t += static_cast<char16_t>(static_cast<unsigned char>(*s));
        Text(out, d, t);
        break;
      }
      case u'S': {
        const char16_t* s = va_arg(ap, const char16_t*);
        Text(out, d, s ? std::u16string(s) : std::u16string());
        break;
      }
      case u'd':
      case u'i': {
        int64_t v = d.size == kInt64 ? va_arg(ap, long long)
                  : d.size == kShort ? static_cast<int16_t>(va_arg(ap, int))
                                     : static_cast<int32_t>(va_arg(ap, int));
        Signed(out, d, v);
        break;
      }
      case u'u':
      case u'o':
      case u'x':
      case u'X': {
        unsigned radix = type == u'u' ? 10 : type == u'o' ? 8 : 16;
        uint64_t v;
        if (d.size == kInt64) {
          int64_t s = va_arg(ap, long long);
          if (s < 0 && type != u'u') out += u'-';
          v = s < 0 ? 0 - static_cast<uint64_t>(s) : static_cast<uint64_t>(s);
        } else if (d.size == kShort) {
          v = static_cast<uint16_t>(va_arg(ap, unsigned));
        } else {
          v = static_cast<uint32_t>(va_arg(ap, unsigned));
        }
        Unsigned(out, d, v, radix);
        break;
      }
      case u'e':
      case u'E':
      case u'f':
      case u'g':
      case u'G':
        Floating(out, d, va_arg(ap, double));
        break;
      // Neither type reads an argument, so nothing is ever stored through "%n" and the next
      // directive takes the next argument in order.
      case u'n':
      case u'p':
        out += u"????";
        break;
      default:
        // The list is ended first because raising can leave this function by an exception.
        va_end(ap);
        CClient::RaiseException(nullptr, u"internal.gnx.CString.FormatV.bad_parameter",
                                u"Parameter '%S' is incorrect", format);
        return;
    }
    ++p;
  }
  va_end(ap);
}

std::u16string FormatText(const char16_t* format, ...) {
  std::u16string out;
  va_list ap;
  va_start(ap, format);
  // An exception from a bad directive must still pass through va_end before it goes on to the
  // caller.
  try {
    FormatTextV(out, format, ap);
  } catch (...) {
    va_end(ap);
    throw;
  }
  va_end(ap);
  return out;
}

}  // namespace gnx::internal

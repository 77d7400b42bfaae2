// The kernel's printf engine and its number formatter. The engine works on a plain
// UTF-16 buffer (never the kernel heap, see string_format.h); CString::FormatV and
// CString::Format are thin wrappers over it.
#include "strings/string_format.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <string>

#include "gnx/client.h"
#include "gnx/string.h"
#include "gnxsys/string.h"

namespace gnx {
namespace internal {
namespace {

using Text = std::u16string;

constexpr int32_t kFieldLimit = 32767;  // widths and precisions are 16-bit fields
// Sixteen digits, so a larger radix would index past the table; FormatNumber limits the radix for
// this reason.
constexpr const char16_t* kDigits = u"0123456789ABCDEF";
constexpr const char16_t* kUnknownValue = u"????";
constexpr double kTwoTo63 = 9223372036854775808.0;

constexpr uint16_t kAlternate = 0x100;
constexpr uint16_t kGroup = 0x200;
constexpr uint16_t kLeft = 0x1000;
constexpr uint16_t kPlus = 0x2000;
constexpr uint16_t kZero = 0x4000;
constexpr uint16_t kBlank = 0x8000;

// These share values with the flag bits above (kSizeShort equals kLeft), so they live in size and
// must not be mixed into flags.
constexpr uint16_t kSizeShort = 0x1000;
constexpr uint16_t kSizeLong = 0x2000;
constexpr uint16_t kSizeDouble = 0x4000;
constexpr uint16_t kSize64 = 0x8000;

// The state of one directive; lives on the stack for one call.
struct TFormatState {
  Text* target;
  uint16_t flags = 0;
  int32_t width = 0;
  // -1 stands for no precision given, which differs from 0: %S writes the whole text, %.0S none of
  // it.
  int32_t precision = -1;
  uint16_t size = 0;
  // Index into the format. FormatV carries it from one directive to the next while it resets
  // flags, width, precision and size.
  uint32_t position = 0;
};

int32_t Clamp(int64_t v) { return v < 0 ? 0 : v > kFieldLimit ? kFieldLimit : int32_t(v); }

void AppendRepeated(Text& s, char16_t c, int64_t n) {
  if (n > 0) s.append(size_t(n), c);
}

// Digits of a magnitude in radix, most significant first.
Text IntegerDigits(uint64_t m, uint32_t radix) {
  // Radix 2 needs at most 64 digits for a uint64_t. The do loop runs at least once, so 0 gives "0"
  // and not an empty text.
  char16_t buffer[65];
  int n = 0;
  do {
    buffer[n++] = kDigits[m % radix];
    m /= radix;
  } while (m);
  Text out;
  out.reserve(size_t(n));
  while (n) out += buffer[--n];
  return out;
}

// Digits of an integral double at or above 2^63, exactly: each division by the radix
// of a multiple of the radix is exact in binary floating point at this magnitude.
Text HugeDigits(double m, uint32_t radix) {
  Text reversed;
  // Takes digits off the low end until the rest is below 2^63 and can be cast to uint64_t. The
  // digits collected so far stand lowest first, so they are appended in reverse behind the head.
  while (m >= kTwoTo63) {
    double digit = std::fmod(m, radix);
    reversed += kDigits[int(digit)];
    m = (m - digit) / radix;
  }
  Text head = IntegerDigits(uint64_t(m), radix);
  head.append(reversed.rbegin(), reversed.rend());
  return head;
}

// Blanks before every complete group of three digits from the right.
Text Grouped(const Text& digits) {
  size_t n = digits.size();
  Text out;
  out.reserve(n + n / 3);
  for (size_t i = 0; i < n; ++i) {
    // Expects digits without a sign, since a "-" would be counted as a digit. "1234567" has 6
    // digits left at i = 1 and 3 at i = 4, which gives "1 234 567"; testing i avoids a leading
    // blank for "123456".
    if (i && (n - i) % 3 == 0) out += u' ';
    out += digits[i];
  }
  return out;
}

// Signed text of a 64-bit integer, "-" and the magnitude's digits.
Text SignedDigits(int64_t v, uint32_t radix) {
  uint64_t m = v < 0 ? 0 - uint64_t(v) : uint64_t(v);  // INT64_MIN included
  Text digits = IntegerDigits(m, radix);
  return v < 0 ? u"-" + digits : digits;
}

// Pads at the start (after a leading "-" when afterMinus) until the text has width.
void PadFront(Text& text, int32_t width, char16_t pad, bool afterMinus) {
  int64_t missing = int64_t(width) - int64_t(text.size());
  if (missing <= 0) return;
  // Zeros go between the minus and the digits: "-5" padded to 4 becomes "-005".
  size_t at = afterMinus && !text.empty() && text[0] == u'-' ? 1 : 0;
  text.insert(at, size_t(missing), pad);
}

// 8-bit text through the 1251 table, as CString(const char*) reads it; null is empty.
Text FromBytes(const char* bytes) {
  Text out;
  // The cast to unsigned char keeps bytes from 0x80 up positive where char is signed.
  if (bytes)
    for (; *bytes; ++bytes) out += gnxsys::CString::ToUnicode(static_cast<unsigned char>(*bytes));
  return out;
}

Text FromUnits(const char16_t* units) { return units ? Text(units) : Text(); }

// Variadic calls promote short values to int, so an int is taken and then narrowed: 65535 reads as
// -1 with %hd and as 65535 with %hu. I64 alone takes a long long; l is read like no size at all.
int64_t ReadInteger(TFormatState& st, va_list& args, bool isSigned) {
  if (st.size == kSize64) return int64_t(va_arg(args, long long));
  int v = va_arg(args, int);
  if (st.size == kSizeShort) return isSigned ? int64_t(int16_t(v)) : int64_t(uint16_t(v));
  return isSigned ? int64_t(v) : int64_t(uint32_t(v));
}

// A 0 character writes only its padding: the text stays one zero-terminated text.
void WriteChar(TFormatState& st, char16_t c) {
  Text& out = *st.target;
  if (st.flags & kLeft) {
    if (c) out += c;
    AppendRepeated(out, u' ', st.width - 1);
    return;
  }
  AppendRepeated(out, (st.flags & kZero) ? u'0' : u' ', st.width - 1);
  if (c) out += c;
}

void WriteText(TFormatState& st, Text text) {
  // Precision cuts the text before the padding is measured: %5.2S of "abc" gives three blanks and
  // "ab".
  if (st.precision >= 0 && text.size() > size_t(st.precision)) text.resize(size_t(st.precision));
  Text& out = *st.target;
  int64_t missing = int64_t(st.width) - int64_t(text.size());
  if (st.flags & kLeft) {
    out += text;
    AppendRepeated(out, u' ', missing);
    return;
  }
  AppendRepeated(out, (st.flags & kZero) ? u'0' : u' ', missing);
  out += text;
}

char16_t SignCharacter(const TFormatState& st) {
  return (st.flags & kPlus) ? u'+' : (st.flags & kBlank) ? u' ' : 0;
}

// The order matters: grouping, then precision zeros, then the sign, then the width. kLeft is
// tested before kZero, so left alignment wins and pads with blanks. The sign of a value that is
// not negative stays outside text and has to be subtracted from the width.
void WriteSigned(TFormatState& st, int64_t v) {
  Text text = SignedDigits(v, 10);
  if (st.flags & kGroup) {
    Text grouped = Grouped(v < 0 ? text.substr(1) : text);
    text = v < 0 ? u"-" + grouped : grouped;
  }
  if (st.precision > int32_t(text.size())) PadFront(text, st.precision, u'0', true);
  char16_t sign = v >= 0 ? SignCharacter(st) : 0;
  Text& out = *st.target;
  int64_t n = int64_t(text.size()) + (sign ? 1 : 0);
  if (st.flags & kLeft) {
    if (sign) out += sign;
    out += text;
    AppendRepeated(out, u' ', st.width - n);
    return;
  }
  if (st.flags & kZero) {
    if (sign) out += sign;
    // The pad goes behind the sign: %+06d of 42 gives "+00042", and %06d of -42 gives "-00042".
    PadFront(text, int32_t(st.width - (sign ? 1 : 0)), u'0', true);
    out += text;
    return;
  }
  AppendRepeated(out, u' ', st.width - n);
  if (sign) out += sign;
  out += text;
}

void WriteUnsigned(TFormatState& st, int64_t v) {
  uint64_t m = (st.size == kSize64 && v < 0) ? 0 - uint64_t(v) : uint64_t(v);
  Text text = IntegerDigits(m, 10);
  Text& out = *st.target;
  int64_t missing = int64_t(st.width) - int64_t(text.size());
  if (st.flags & kLeft) {
    out += text;
    AppendRepeated(out, u' ', missing);
    return;
  }
  AppendRepeated(out, (st.flags & kZero) ? u'0' : u' ', missing);
  out += text;
}

// Octal and hexadecimal: a negative 64-bit value prints "-" and its magnitude.
void WriteRadix(TFormatState& st, int64_t v, uint32_t radix) {
  Text text = st.size == kSize64 ? SignedDigits(v, radix) : IntegerDigits(uint64_t(v), radix);
  Text prefix = (st.flags & kAlternate) ? (radix == 8 ? u"0" : u"0x") : u"";
  int64_t prefixLength = int64_t(prefix.size());
  int64_t length = int64_t(text.size());
  Text& out = *st.target;
  if (st.flags & kLeft) {
    out += prefix;
    out += text;
    AppendRepeated(out, u' ', st.width - length - prefixLength);
    return;
  }
  if (st.flags & kZero) {
    // Hexadecimal zeros go behind the prefix: %#06x of 255 gives "0x00FF". In octal the padding
    // itself supplies the leading zero, so no prefix is written: %#06o of 8 gives "000010".
    if (radix == 16) {
      out += prefix;
      AppendRepeated(out, u'0', st.width - length - prefixLength);
    } else {
      AppendRepeated(out, u'0', st.width - length);
    }
    out += text;
    return;
  }
  AppendRepeated(out, u' ', st.width - length - prefixLength);
  out += prefix;
  out += text;
}

// The number formatter's text rounded half up at precision fraction digits.
Text RoundedFixed(double value, int32_t precision) {
  Text s;
  // One digit more than wanted is requested, and that digit decides the rounding. For 9.96 at
  // precision 1 the text is "9.96"; the 6 is dropped and carries, both nines turn to 0, and the
  // carry left over puts a 1 in front: "10.0".
  FormatNumber(s, value, 10, 0, uint32_t(precision) + 1, false);
  size_t dot = s.find(u'.');
  if (dot == Text::npos) return s;  // no fraction digits: nothing to round
  size_t cut = dot + 1 + size_t(precision);  // index of the first digit dropped
  // FormatNumber stops early when the fraction is used up, so there may be no digit to drop;
  // WriteFloat adds the missing zeros.
  if (cut >= s.size()) return s;
  int carry = (s[cut] - u'0') + 5 >= 10 ? 1 : 0;
  s.resize(cut);
  for (int64_t i = int64_t(cut) - 1; carry && i >= 0; --i) {
    char16_t& c = s[size_t(i)];
    if (c == u'.') continue;
    if (c == u'-') break;
    if (c == u'9') {
      c = u'0';
    } else {
      ++c;
      carry = 0;
    }
  }
  if (carry) s.insert(s[0] == u'-' ? 1 : 0, 1, u'1');
  return s;
}

void WriteFloat(TFormatState& st, double value) {
  int32_t precision = st.precision < 0 ? 6 : st.precision;
  Text& out = *st.target;
  if (!std::isfinite(value)) {
    Text text;
    FormatNumber(text, value, 10, 0, 0, false);
    WriteText(st, text);
    return;
  }
  Text s = RoundedFixed(value, precision);
  // Integer part and fraction, the fraction filled to exactly precision digits.
  size_t dot = s.find(u'.');
  Text body = s.substr(0, dot);
  Text fraction = dot == Text::npos ? Text() : s.substr(dot + 1);
  // FormatNumber writes no trailing zeros, so the fraction is filled here: 2.5 with the default
  // precision of 6 becomes "2.500000".
  fraction.resize(size_t(precision), u'0');
  bool negative = body[0] == u'-';
  if (precision > 0) {
    body += u'.';
    body += fraction;
  } else if (st.flags & kAlternate) {
    body += u'.';
  }
  char16_t sign = negative ? 0 : SignCharacter(st);
  if (sign) body.insert(body.begin(), sign);
  if (st.flags & kLeft) {
    out += body;
    AppendRepeated(out, u' ', int64_t(st.width) - int64_t(body.size()));
    return;
  }
  int64_t missing = int64_t(st.width) - int64_t(body.size());
  if (missing > 0 && (st.flags & kZero)) {
    // Zeros go behind the sign: %+07.1f of 2.5 gives "+0002.5".
    size_t at = (body[0] == u'-' || body[0] == u'+' || body[0] == u' ') ? 1 : 0;
    body.insert(at, size_t(missing), u'0');
    out += body;
    return;
  }
  AppendRepeated(out, u' ', missing);
  out += body;
}

bool IsFlag(char16_t c) {
  return c == u'^' || c == u'-' || c == u'+' || c == u'0' || c == u' ' || c == u'#' || c == u'*';
}

uint16_t FlagBit(char16_t c) {
  switch (c) {
    case u'^': return kGroup;
    case u'-': return kLeft;
    case u'+': return kPlus;
    case u'0': return kZero;
    case u' ': return kBlank;
    case u'#': return kAlternate;
    default: return 0;
  }
}

[[noreturn]] void RaiseBadParameter(const char16_t* format) {
  CClient::RaiseException(nullptr, u"internal.gnx.CString.FormatV.bad_parameter",
                          u"Parameter '%S' is incorrect", format);
  throw;  // unreachable: internal raises do not return
}

// Reads flags, width, precision and size; leaves position at the type character.
void ReadDirective(TFormatState& st, const char16_t* f, va_list& args) {
  bool seen[128] = {};
  bool starWidth = false;
  // Flags may come in any order, but a repeated one ends the loop: in %00d the second 0 is read as
  // a width digit. IsFlag is asked first, so seen is indexed by flag characters alone, which all
  // lie below 128.
  while (IsFlag(f[st.position]) && !seen[f[st.position]]) {
    char16_t c = f[st.position++];
    seen[c] = true;
    if (c == u'*') {
      // The argument is cut to 16 bits and a negative result becomes 0: 40000 turns into -25536,
      // then 0. A width of 0 lets digits after the flags still set it.
      st.width = Clamp(int16_t(va_arg(args, int)));
      starWidth = st.width != 0;
    } else {
      st.flags |= FlagBit(c);
    }
  }
  if (!starWidth) {
    // -1 marks that no digit was read, so the width stays as it was. Limiting w at every step
    // keeps a long run of digits from overflowing.
    int64_t w = -1;
    while (CString::IsDigit(f[st.position]))
      w = std::min<int64_t>((w < 0 ? 0 : w) * 10 + (f[st.position++] - u'0'), kFieldLimit);
    if (w >= 0) st.width = int32_t(w);
  }
  if (f[st.position] == u'.') {
    ++st.position;
    if (f[st.position] == u'*') {
      ++st.position;
      st.precision = Clamp(int16_t(va_arg(args, int)));
    } else {
      int64_t p = 0;
      while (CString::IsDigit(f[st.position]))
        p = std::min<int64_t>(p * 10 + (f[st.position++] - u'0'), kFieldLimit);
      st.precision = int32_t(p);
    }
  }
  const char16_t* s = f + st.position;
  if (s[0] == u'I' && s[1] == u'6' && s[2] == u'4') {
    st.size = kSize64;
    st.position += 3;
  } else if (s[0] == u'L' || s[0] == u'h' || s[0] == u'l') {
    // A single letter is taken, so ll is not a size here: its second l would be read as the type
    // character and rejected by WriteDirective.
    st.size = s[0] == u'L' ? kSizeDouble : s[0] == u'h' ? kSizeShort : kSizeLong;
    ++st.position;
  }
}

// One directive whose flags, width, precision and size are read: its argument(s) and
// its text. False for an unknown type character.
bool WriteDirective(TFormatState& st, char16_t type, va_list& args) {
  // Lower-case c and s take 8-bit text and convert it, while C and S take UTF-16 units. The e, f
  // and g types share one fixed-point form, and x and X both write the upper-case digits of
  // kDigits.
  switch (type) {
    case u'c':
      WriteChar(st, gnxsys::CString::ToUnicode(static_cast<unsigned char>(va_arg(args, int))));
      return true;
    case u'C':
      WriteChar(st, static_cast<char16_t>(va_arg(args, int)));
      return true;
    case u's':
      WriteText(st, FromBytes(va_arg(args, const char*)));
      return true;
    case u'S':
      WriteText(st, FromUnits(va_arg(args, const char16_t*)));
      return true;
    case u'd':
    case u'i':
      WriteSigned(st, ReadInteger(st, args, true));
      return true;
    case u'u':
      WriteUnsigned(st, ReadInteger(st, args, false));
      return true;
    case u'o':
      WriteRadix(st, ReadInteger(st, args, st.size == kSize64), 8);
      return true;
    case u'x':
    case u'X':
      WriteRadix(st, ReadInteger(st, args, st.size == kSize64), 16);
      return true;
    case u'e':
    case u'E':
    case u'f':
    case u'g':
    case u'G':
      WriteFloat(st, va_arg(args, double));
      return true;
    // Unlike the standard printf, n stores nothing through its pointer: both types write the
    // placeholder.
    case u'n':
    case u'p':
      // The argument is taken so that later directives read theirs.
      (void)va_arg(args, void*);
      *st.target += kUnknownValue;
      return true;
    default:
      return false;
  }
}

}  // namespace

void FormatV(std::u16string& out, const char16_t* format, va_list arguments) {
  if (!format) return;
  va_list args;
  // Helpers take the list by reference so that each read advances it for the next directive. The
  // copy leaves the caller's list alone and is a true va_list variable; where va_list is an array
  // type, a parameter has decayed to a pointer and would not bind to va_list&.
  va_copy(args, arguments);
  TFormatState st{&out};
  const char16_t* f = format;
  while (f[st.position]) {
    char16_t c = f[st.position++];
    if (c != u'%') {
      out += c;
      continue;
    }
    if (f[st.position] == u'%') {
      out += u'%';
      ++st.position;
      continue;
    }
    st.flags = 0;
    st.width = 0;
    st.precision = -1;
    st.size = 0;
    ReadDirective(st, f, args);
    char16_t type = f[st.position];
    // A format that ends inside a directive gives type 0. position then stays on the terminator,
    // and WriteDirective rejects the directive.
    if (type) ++st.position;
    if (!WriteDirective(st, type, args)) {
      va_end(args);
      RaiseBadParameter(f);
    }
  }
  va_end(args);
}

void FormatNumber(std::u16string& out, double value, uint32_t radix, uint32_t width,
                  uint32_t fractionDigits, bool group) {
  if (std::isnan(value)) {
    out += u"NaN";
    return;
  }
  if (std::isinf(value)) {
    out += value < 0 ? u"-Inf" : u"Inf";
    return;
  }
  radix = std::clamp<uint32_t>(radix, 2, 16);
  double m = std::fabs(value);
  double whole = std::trunc(m);
  double f = m - whole;
  Text text = whole >= kTwoTo63 ? HugeDigits(whole, radix) : IntegerDigits(uint64_t(whole), radix);
  Text fraction;
  // f is scaled without removing its integer part, so the newest digit is trunc(f) modulo radix.
  // For 0.25 in radix 10, f becomes 2.5 (digit 2), then 25 (digit 5), and the loop stops because
  // no remainder is left. The 1e-9 lets a value just below a whole number count as that number.
  for (uint32_t i = 0; i < fractionDigits; ++i) {
    if (f - std::trunc(f + 1e-9) <= 1e-8) break;
    f *= radix;
    fraction += kDigits[int(std::fmod(std::trunc(f + 1e-9), radix))];
  }
  if (group && fractionDigits == 0) text = Grouped(text);
  if (value < 0) text.insert(text.begin(), u'-');
  // Width covers the integer part and its minus, not the fraction: 2.25 with width 5 and two
  // fraction digits gives four blanks and "2.25", so decimal points line up in a column.
  if (text.size() < width) PadFront(text, int32_t(std::min<uint32_t>(width, kFieldLimit)), u' ', false);
  if (!fraction.empty()) {
    text += u'.';
    text += fraction;
  }
  out += text;
}

}  // namespace internal

namespace {

constexpr uint32_t kWorkingReserve = 256;

// The engine's text appended to target; on a bad directive the text before it is
// appended too, then the raise passes on.
void FormatInto(CString& target, const char16_t* format, va_list arguments) {
  target.Reserve(std::max(target.GetLength(), kWorkingReserve));
  std::u16string text;
  try {
    internal::FormatV(text, format, arguments);
  } catch (...) {
    target.Append(text.data(), uint32_t(text.size()));
    throw;
  }
  target.Append(text.data(), uint32_t(text.size()));
}

}  // namespace

void CString::FormatV(CString& target, const char16_t* format, va_list arguments) {
  FormatInto(target, format, arguments);
}

CString CString::Format(const char16_t* format, ...) {
  CString out;
  if (IsEmpty(format)) return out;
  out.Reserve(kWorkingReserve);
  va_list args;
  va_start(args, format);
  try {
    // When this raises, out is lost with the stack frame; the text before a bad directive reaches
    // a caller through FormatV, whose target outlives the call. va_end has to run on both paths.
    FormatInto(out, format, args);
  } catch (...) {
    va_end(args);
    throw;
  }
  va_end(args);
  return out;
}

CString CString::Format(const char* format, ...) {
  CString out;
  if (IsEmpty(format)) return out;
  // Just the format is widened. The arguments keep their own types, so %s still reads 8-bit text
  // and %S UTF-16.
  CString wide(format);
  out.Reserve(kWorkingReserve);
  va_list args;
  va_start(args, format);
  try {
    FormatInto(out, wide.GetBuffer(), args);
  } catch (...) {
    va_end(args);
    throw;
  }
  va_end(args);
  return out;
}

CString CString::Format(double value, uint32_t radix, uint32_t width, uint32_t fractionDigits,
                        bool group) {
  std::u16string text;
  internal::FormatNumber(text, value, radix, width, fractionDigits, group);
  return CString(text.c_str());
}

}  // namespace gnx

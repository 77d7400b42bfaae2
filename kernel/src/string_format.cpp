// The kernel's printf engine (CString::FormatV) and its number formatter.
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <string>

#include "gnx/client.h"
#include "gnx/string.h"

namespace gnx {

namespace {

constexpr int32_t kFieldLimit = 32767;  // widths and precisions are 16-bit fields
constexpr uint32_t kWorkingReserve = 256;
constexpr const char16_t* kDigits = u"0123456789ABCDEF";
constexpr const char16_t* kUnknownValue = u"????";

constexpr uint16_t kAlternate = 0x100;
constexpr uint16_t kGroup = 0x200;
constexpr uint16_t kLeft = 0x1000;
constexpr uint16_t kPlus = 0x2000;
constexpr uint16_t kZero = 0x4000;
constexpr uint16_t kBlank = 0x8000;

// Bits of TFormatState::size. The values overlap the flag bits above (0x1000 is both kLeft and
// kSizeShort), so the two sets must stay in their own fields.
constexpr uint16_t kSizeShort = 0x1000;
constexpr uint16_t kSizeLong = 0x2000;
constexpr uint16_t kSizeDouble = 0x4000;
constexpr uint16_t kSize64 = 0x8000;

// The state of one directive; lives on the stack for one call.
struct TFormatState {
  CString* target;
  uint16_t flags = 0;
  int32_t width = 0;
  // -1 means no precision was given, which differs from an explicit 0: WriteFloat then uses 6
  // digits and WriteText does not cut.
  int32_t precision = -1;
  uint16_t size = 0;
  uint32_t position = 0;
};

// Negative values become 0 and large ones kFieldLimit, so a negative star width means no width
// rather than left alignment.
int32_t Clamp(int64_t v) { return v < 0 ? 0 : v > kFieldLimit ? kFieldLimit : int32_t(v); }

// A count of zero or less appends nothing. The writers rely on this and pass width minus length
// without testing the sign.
void AppendRepeated(CString& s, char16_t c, int64_t n) {
  for (int64_t i = 0; i < n; ++i) s += c;
}

// Digits of a magnitude in radix, most significant first.
CString IntegerDigits(uint64_t m, uint32_t radix) {
  // Radix 2 needs 64 digits for the largest magnitude, so 65 units hold any result. The loop below
  // runs at least once, so 0 yields one digit and not an empty text.
  char16_t buffer[65];
  int n = 0;
  do {
    buffer[n++] = kDigits[m % radix];
    m /= radix;
  } while (m);
  CString out;
  out.Reserve(uint32_t(n));
  while (n) out += buffer[--n];
  return out;
}

// Digits of an integral double at or above 2^63, exactly: each division by the radix
// of a multiple of the radix is exact in binary floating point at this magnitude.
CString HugeDigits(double m, uint32_t radix) {
  CString reversed;
  while (m >= 9223372036854775808.0) {
    double digit = std::fmod(m, radix);
    reversed += kDigits[int(digit)];
    m = (m - digit) / radix;
  }
  CString head = IntegerDigits(uint64_t(m), radix);
  head += reversed.Reverse();
  return head;
}

// Blanks before every complete group of three digits from the right.
CString Grouped(const CString& digits) {
  uint32_t n = digits.GetLength();
  CString out;
  out.Reserve(n + n / 3);
  for (uint32_t i = 0; i < n; ++i) {
    // 1234567 has n = 7, so blanks go in before i = 1 and i = 4, giving 1 234 567. The test on i
    // keeps a blank from leading a text of 3 or 6 digits.
    if (i && (n - i) % 3 == 0) out += u' ';
    out += digits.GetBuffer()[i];
  }
  return out;
}

// Signed text of a 64-bit integer, "-" and the magnitude's digits.
CString SignedDigits(int64_t v, uint32_t radix) {
  uint64_t m = v < 0 ? 0 - uint64_t(v) : uint64_t(v);  // INT64_MIN included
  CString digits = IntegerDigits(m, radix);
  if (v >= 0) return digits;
  CString out(u"-");
  out += digits;
  return out;
}

// Pads at the start (after a leading "-" when afterMinus) until the text has width.
void PadFront(CString& text, int32_t width, char16_t pad, bool afterMinus) {
  int64_t missing = int64_t(width) - text.GetLength();
  if (missing <= 0) return;
  CString out;
  out.Reserve(uint32_t(width));
  const char16_t* t = text.GetBuffer();
  if (afterMinus && *t == u'-') out += *t++;
  AppendRepeated(out, pad, missing);
  out += t;
  text = out;
}

// Takes one argument and widens it to 64 bits by the size read in the directive. Without I64 an
// int is taken, and h narrows it: 70000 becomes 4464. The unsigned forms zero-extend, so -1
// without a size reaches the writers as 4294967295.
int64_t ReadInteger(TFormatState& st, va_list& args, bool isSigned) {
  if (st.size == kSize64) {
    long long v = va_arg(args, long long);
    return int64_t(v);
  }
  int v = va_arg(args, int);
  if (st.size == kSizeShort) return isSigned ? int64_t(int16_t(v)) : int64_t(uint16_t(v));
  return isSigned ? int64_t(v) : int64_t(uint32_t(v));
}

void WriteChar(TFormatState& st, char16_t c) {
  CString& out = *st.target;
  if (st.flags & kLeft) {
    out += c;
    AppendRepeated(out, u' ', st.width - 1);
    return;
  }
  AppendRepeated(out, (st.flags & kZero) ? u'0' : u' ', st.width - 1);
  out += c;
}

void WriteText(TFormatState& st, CString text) {
  // Precision is a maximum length here: %.3S of abcdef gives abc. The cut comes first so that the
  // padding is worked out from what is left.
  if (st.precision >= 0 && text.GetLength() > uint32_t(st.precision)) text.Resize(uint32_t(st.precision));
  CString& out = *st.target;
  int64_t missing = int64_t(st.width) - text.GetLength();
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

void WriteSigned(TFormatState& st, int64_t v) {
  CString text = SignedDigits(v, 10);
  if (st.flags & kGroup) {
    // The minus is taken off before grouping, as Grouped counts units: -123 would otherwise get a
    // blank after its minus.
    CString digits(v < 0 ? text.GetBuffer() + 1 : text.GetBuffer());
    CString grouped = Grouped(digits);
    text = v < 0 ? u"-" + grouped : grouped;
  }
  // The minus counts toward the precision, so -5 at precision 3 becomes -05.
  if (st.precision > int32_t(text.GetLength())) PadFront(text, st.precision, u'0', true);
  char16_t sign = v >= 0 ? SignCharacter(st) : 0;
  CString& out = *st.target;
  int64_t n = int64_t(text.GetLength()) + (sign ? 1 : 0);
  if (st.flags & kLeft) {
    if (sign) out += sign;
    out += text;
    AppendRepeated(out, u' ', st.width - n);
    return;
  }
  if (st.flags & kZero) {
    if (sign) out += sign;
    // The sign is already out, so the zeros fill one unit less: %+06d of 42 writes the plus, then
    // 00042. A minus still inside the text is kept in front by PadFront.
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
  CString text = IntegerDigits(m, 10);
  CString& out = *st.target;
  int64_t missing = int64_t(st.width) - text.GetLength();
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
  // Only the 64-bit form is signed: -1 prints as FFFFFFFF by %x and as -1 by %I64x.
  CString text = st.size == kSize64 ? SignedDigits(v, radix) : IntegerDigits(uint64_t(v), radix);
  const char16_t* prefix = (st.flags & kAlternate) ? (radix == 8 ? u"0" : u"0x") : u"";
  int64_t prefixLength = CString::GetLength(prefix);
  int64_t length = text.GetLength();
  CString& out = *st.target;
  if (st.flags & kLeft) {
    out += prefix;
    out += text;
    AppendRepeated(out, u' ', st.width - length - prefixLength);
    return;
  }
  if (st.flags & kZero) {
    if (radix == 16) {
      // The prefix goes before the zeros: %#08x of 31 gives 0x00001F.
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
CString RoundedFixed(double value, int32_t precision) {
  // One digit more than asked for is fetched to decide the rounding. Format drops trailing zeros,
  // so the text may end before that digit, and then nothing is rounded.
  CString text = CString::Format(value, 10, 0, uint32_t(precision) + 1, false);
  const char16_t* t = text.GetBuffer();
  int32_t dot = -1;
  for (uint32_t i = 0; i < text.GetLength(); ++i)
    if (t[i] == u'.') dot = int32_t(i);
  if (dot < 0) return text;  // no fraction digits: nothing to round
  uint32_t cut = uint32_t(dot + 1 + precision);  // index of the first digit dropped
  if (cut < text.GetLength()) {
    std::u16string s(t, text.GetLength());
    int carry = (s[cut] - u'0') + 5 >= 10 ? 1 : 0;
    s.resize(cut);
    // The carry moves left over nines and the dot. 9.96 at precision 1 has cut = 3, the digit 6;
    // the rest, 9.9, becomes 0.0 with the carry left over, and the insert below makes it 10.0.
    for (int64_t i = int64_t(cut) - 1; carry && i >= 0; --i) {
      if (s[size_t(i)] == u'.') continue;
      if (s[size_t(i)] == u'-') break;
      if (s[size_t(i)] == u'9') {
        s[size_t(i)] = u'0';
      } else {
        ++s[size_t(i)];
        carry = 0;
      }
    }
    if (carry) s.insert(s[0] == u'-' ? 1 : 0, 1, u'1');
    text = s.c_str();
  }
  return text;
}

void WriteFloat(TFormatState& st, double value) {
  int32_t precision = st.precision < 0 ? 6 : st.precision;
  CString& out = *st.target;
  if (!std::isfinite(value)) {
    WriteText(st, CString::Format(value, 10, 0, 0, false));
    return;
  }
  CString text = RoundedFixed(value, precision);
  // Integer part and fraction, the fraction filled to exactly precision digits.
  std::u16string s(text.GetBuffer(), text.GetLength());
  size_t dot = s.find(u'.');
  std::u16string integer = s.substr(0, dot);
  std::u16string fraction = dot == std::u16string::npos ? u"" : s.substr(dot + 1);
  // Puts back the trailing zeros Format left out: 1.5 at precision 3 gets the fraction 500.
  fraction.resize(size_t(precision), u'0');
  CString body(integer.c_str());
  if (precision > 0) {
    body += u'.';
    body += fraction.c_str();
  } else if (st.flags & kAlternate) {
    body += u'.';
  }
  bool negative = integer[0] == u'-';
  char16_t sign = negative ? 0 : SignCharacter(st);
  if (sign) body = sign + body;
  if (st.flags & kLeft) {
    out += body;
    AppendRepeated(out, u' ', int64_t(st.width) - body.GetLength());
    return;
  }
  int64_t missing = int64_t(st.width) - body.GetLength();
  if (missing > 0 && (st.flags & kZero)) {
    const char16_t* b = body.GetBuffer();
    // The sign must stay ahead of the zeros: %08.2f of -1.5 has the body -1.50, lacks three units
    // and gives -0001.50.
    if (*b == u'-' || *b == u'+' || *b == u' ') out += *b++;
    AppendRepeated(out, u'0', missing);
    out += b;
    return;
  }
  AppendRepeated(out, u' ', missing);
  out += body;
}

bool IsFlag(char16_t c) {
  return c == u'^' || c == u'-' || c == u'+' || c == u'0' || c == u' ' || c == u'#' || c == u'*';
}

// The star sets no bit; ReadDirective handles it apart because it takes an argument.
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
  // IsFlag is tested first, which keeps the index below 128. A flag counts once: a repeated
  // character ends the flags and is read as what follows, so the second 0 of %005d belongs to the
  // width.
  while (IsFlag(f[st.position]) && !seen[f[st.position]]) {
    char16_t c = f[st.position++];
    seen[c] = true;
    if (c == u'*') {
      st.width = Clamp(int16_t(va_arg(args, int)));
      starWidth = st.width != 0;
    } else {
      st.flags |= FlagBit(c);
    }
  }
  if (!starWidth) {
    // -1 marks that no digit was seen. Capping at each step keeps a long run of digits from
    // overflowing.
    int64_t w = -1;
    while (CString::IsDigit(f[st.position])) w = std::min<int64_t>((w < 0 ? 0 : w) * 10 + (f[st.position++] - u'0'), kFieldLimit);
    if (w >= 0) st.width = int32_t(w);
  }
  if (f[st.position] == u'.') {
    ++st.position;
    if (f[st.position] == u'*') {
      ++st.position;
      st.precision = Clamp(int16_t(va_arg(args, int)));
    } else {
      // A dot with no digits after it means precision 0, as in %.f.
      int64_t p = 0;
      while (CString::IsDigit(f[st.position])) p = std::min<int64_t>(p * 10 + (f[st.position++] - u'0'), kFieldLimit);
      st.precision = int32_t(p);
    }
  }
  // The comparisons stop at the first mismatch, so the look ahead does not pass the terminating
  // zero.
  const char16_t* s = f + st.position;
  if (s[0] == u'I' && s[1] == u'6' && s[2] == u'4') {
    st.size = kSize64;
    st.position += 3;
  } else if (s[0] == u'L' || s[0] == u'h' || s[0] == u'l') {
    st.size = s[0] == u'L' ? kSizeDouble : s[0] == u'h' ? kSizeShort : kSizeLong;
    ++st.position;
  }
}

}  // namespace

// Appends to target without clearing it. Plain text is copied through; for a directive
// ReadDirective fills the state and one of the writers prints the argument. Arguments are taken in
// the order star width, star precision, value.
void CString::FormatV(CString& target, const char16_t* format, va_list arguments) {
  va_list args;
  // Works on a copy, so the caller's list stays where it was; both ways out must end the copy.
  va_copy(args, arguments);
  target.Reserve(std::max(target.GetLength(), kWorkingReserve));
  TFormatState st{&target};
  const char16_t* f = format ? format : u"";
  try {
    while (f[st.position]) {
      char16_t c = f[st.position++];
      if (c != u'%') {
        target += c;
        continue;
      }
      if (f[st.position] == u'%') {
        target += u'%';
        ++st.position;
        continue;
      }
      st.flags = 0;
      st.width = 0;
      st.precision = -1;
      st.size = 0;
      ReadDirective(st, f, args);
      char16_t type = f[st.position];
      // A format that ends inside a directive gives type 0; position then stays on the terminator
      // and the default case raises.
      if (type) ++st.position;
      switch (type) {
        case u'c':
          // The lower-case letter takes 8-bit text and the upper-case one UTF-16, for s and S as
          // well; the size prefix plays no part.
          WriteChar(st, gnxsys::CString::ToUnicode(static_cast<unsigned char>(va_arg(args, int))));
          break;
        case u'C':
          WriteChar(st, static_cast<char16_t>(va_arg(args, int)));
          break;
        case u's':
          WriteText(st, CString(va_arg(args, const char*)));
          break;
        case u'S':
          WriteText(st, CString(va_arg(args, const char16_t*)));
          break;
        case u'd':
        case u'i':
          WriteSigned(st, ReadInteger(st, args, true));
          break;
        case u'u':
          WriteUnsigned(st, ReadInteger(st, args, false));
          break;
        case u'o':
          WriteRadix(st, ReadInteger(st, args, st.size == kSize64), 8);
          break;
        case u'x':
        case u'X':
          WriteRadix(st, ReadInteger(st, args, st.size == kSize64), 16);
          break;
        case u'e':
        case u'E':
        case u'f':
        case u'g':
        case u'G':
          // These letters all print fixed notation; none gives an exponent.
          WriteFloat(st, va_arg(args, double));
          break;
        // Nothing is stored through the pointer of %n.
        case u'n':
        case u'p':
          // The argument is taken so that later directives read theirs.
          (void)va_arg(args, void*);
          target += kUnknownValue;
          break;
        default:
          RaiseBadParameter(f);
      }
    }
  } catch (...) {
    va_end(args);
    throw;
  }
  va_end(args);
}

CString CString::Format(const char16_t* format, ...) {
  CString out;
  if (IsEmpty(format)) return out;
  out.Reserve(kWorkingReserve);
  va_list args;
  va_start(args, format);
  try {
    FormatV(out, format, args);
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
  CString wide(format);
  out.Reserve(kWorkingReserve);
  va_list args;
  va_start(args, format);
  try {
    FormatV(out, wide.GetBuffer(), args);
  } catch (...) {
    va_end(args);
    throw;
  }
  va_end(args);
  return out;
}

// The width covers the integer part with its minus, not the fraction: 3.5 at width 4 with one
// fraction digit gives three blanks and 3.5. Grouping applies only when no fraction digits are
// asked for.
CString CString::Format(double value, uint32_t radix, uint32_t width, uint32_t fractionDigits,
                        bool group) {
  if (std::isnan(value)) return CString(u"NaN");
  if (std::isinf(value)) return CString(value < 0 ? u"-Inf" : u"Inf");
  radix = std::clamp<uint32_t>(radix, 2, 16);
  double m = std::fabs(value);
  double whole = std::trunc(m);
  double f = m - whole;
  CString text = whole >= 9223372036854775808.0 ? HugeDigits(whole, radix)
                                                : IntegerDigits(uint64_t(whole), radix);
  CString fraction;
  for (uint32_t i = 0; i < fractionDigits; ++i) {
    // Stops once what is left of the fraction is negligible, so trailing zeros are not written and
    // 0.5 gives one digit however many are allowed.
    if (f - std::trunc(f + 1e-9) <= 1e-8) break;
    // f keeps its earlier digits and fmod picks the last: 0.25 goes to 2.5, digit 2, then to 25,
    // digit 5. The 1e-9 lifts products that fall just short, so 28.9999999999 counts as 29.
    f *= radix;
    fraction += kDigits[int(std::fmod(std::trunc(f + 1e-9), radix))];
  }
  if (group && fractionDigits == 0) text = Grouped(text);
  if (value < 0) text = u"-" + text;
  if (text.GetLength() < width) PadFront(text, int32_t(std::min<uint32_t>(width, kFieldLimit)), u' ', false);
  if (!fraction.IsEmpty()) {
    text += u'.';
    text += fraction;
  }
  return text;
}

}  // namespace gnx

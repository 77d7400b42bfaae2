/*
 * Converts numbers, currency amounts, character sets and letter case for the English locale. The
 * readers trim the text, take off the sign and pound themselves, and leave the rest to
 * ReadDecimal, which checks its shape before converting it. Both directions use the charconv
 * functions, so the C locale of the process has no influence on the decimal point. A failed number
 * or currency call leaves its output untouched.
 */
#include "gnx/english_locale.h"

#include <charconv>
#include <cmath>
#include <string>

#include "strings/char_tables.h"
#include "gnxsys/string.h"

namespace gnx {
namespace {

constexpr char16_t kPound = u'\u00A3';

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

// The text without blanks at either end.
std::u16string Trimmed(const CString& text) {
  std::u16string s(text.GetBuffer(), text.GetLength());
  size_t first = 0, last = s.size();
  while (first < last && IsBlank(s[first])) ++first;
  while (last > first && IsBlank(s[last - 1])) --last;
  return s.substr(first, last - first);
}

// Reads [-]digits[.digits] with at most maxFraction fraction digits (any number when
// negative) at s[at..]; the whole rest must be the number.
bool ReadDecimal(const std::u16string& s, size_t at, bool negative, int maxFraction, double& value) {
  // The sign arrives as a flag because from_chars accepts a leading minus but no plus.
  std::string ascii = negative ? "-" : "";
  size_t i = at, digits = 0;
  while (i < s.size() && IsDigit(s[i])) ascii += static_cast<char>(s[i++]), ++digits;
  // A digit is required before the point, so ".5" is refused, as is blank text.
  if (digits == 0) return false;
  if (i < s.size() && s[i] == u'.') {
    ascii += s[i++];
    int fraction = 0;
    while (i < s.size() && IsDigit(s[i])) ascii += static_cast<char>(s[i++]), ++fraction;
    // A point needs digits after it: "5." fails. With a limit of 2, "1.25" passes and "1.255"
    // fails instead of being rounded.
    if (fraction == 0 || (maxFraction >= 0 && fraction > maxFraction)) return false;
  }
  // Anything left over refuses the text, so "1,000" fails at the comma.
  if (i != s.size()) return false;
  double result = 0;
  auto [end, error] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), result);
  if (error != std::errc() || end != ascii.data() + ascii.size() || !std::isfinite(result)) return false;
  value = result;
  return true;
}

void SetAscii(CString& text, const std::u16string& prefix, const char* ascii, size_t length) {
  std::u16string s = prefix;
  for (size_t i = 0; i < length; ++i) s += static_cast<char16_t>(ascii[i]);
  text.SetBuffer(s.c_str());
}

}  // namespace

CString CEnglishLocale::GetName() { return CString(u"English"); }
CString CEnglishLocale::GetLocation() { return CString(u"United Kingdom"); }

bool CEnglishLocale::GetNumber(double& value, const CString& text) {
  std::u16string s = Trimmed(text);
  size_t at = 0;
  bool negative = false;
  if (at < s.size() && (s[at] == u'-' || s[at] == u'+')) negative = s[at++] == u'-';
  return ReadDecimal(s, at, negative, -1, value);
}

// Without a precision, to_chars writes the shortest digits that read back as the same double, so
// 0.1 becomes "0.1". Tiny values need the most room: 5e-324 takes 326 characters.
bool CEnglishLocale::GetNumber(CString& text, double value) {
  if (!std::isfinite(value)) return false;
  char buffer[400];  // the fixed form of the largest double is 309 digits
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  if (error != std::errc()) return false;
  SetAscii(text, u"", buffer, end - buffer);
  return true;
}

// The minus must stand before the pound: "-£12.50" is read, "£-12.50" is not. The pound may be
// missing, but a plus is refused.
bool CEnglishLocale::GetCurrency(double& value, const CString& text) {
  std::u16string s = Trimmed(text);
  size_t at = 0;
  bool negative = false;
  if (at < s.size() && s[at] == u'-') negative = true, ++at;
  if (at < s.size() && s[at] == kPound) ++at;
  return ReadDecimal(s, at, negative, 2, value);
}

bool CEnglishLocale::GetCurrency(CString& text, double value) {
  if (!std::isfinite(value)) return false;
  char buffer[400];
  // The magnitude is formatted alone so that the sign can go in front of the pound: -12.5 gives
  // "-£12.50", while -0.004 rounds to "0.00" and gives "£0.00".
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::fixed, 2);
  if (error != std::errc()) return false;
  std::string digits(buffer, end);
  // An amount that rounds to nothing carries no sign.
  bool negative = value < 0 && digits.find_first_not_of("0.") != std::string::npos;
  SetAscii(text, negative ? std::u16string(u"-") + kPound : std::u16string(1, kPound), digits.data(), digits.size());
  return true;
}

bool CEnglishLocale::GetUnicode(char16_t* target, const char* source, uint32_t count) {
  if (!target || !source) return false;
  gnxsys::CString::ToUnicode(target, source, count);
  return true;
}

// Conversion stops at count characters or at the first zero, whichever comes first. The closing
// zero goes after the converted bytes, so target needs one byte more than they take.
bool CEnglishLocale::GetAnsi(char* target, const char16_t* source, uint32_t count) {
  if (!target || !source) return false;
  uint32_t length = 0;
  while (length < count && source[length]) ++length;
  uint32_t written = gnxsys::CString::FromUnicode(target, source, length);
  target[written] = 0;
  return true;
}

// Works in place, one unit for one, so the length never changes; text must be writable and end in
// a zero.
bool CEnglishLocale::UpperString(char16_t* text) {
  if (!text) return false;
  for (; *text; ++text) *text = char_tables::UpperOf(*text);
  return true;
}

bool CEnglishLocale::LowerString(char16_t* text) {
  if (!text) return false;
  for (; *text; ++text) *text = char_tables::LowerOf(*text);
  return true;
}

}  // namespace gnx

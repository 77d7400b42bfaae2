// The English locale's times and dates: "HH:mm:ss", "dd/MM/yyyy" and "d MMMM yyyy", in
// local time. Reading a time keeps the value's date and reading a date keeps its time.
#include <cstdio>
#include <string>

#include "gnx/date.h"
#include "gnx/english_locale.h"
#include "gnx/timestamp.h"

namespace gnx {
namespace {

const char16_t* const kMonthNames[12] = {u"January", u"February", u"March",     u"April",   u"May",      u"June",
                                         u"July",    u"August",   u"September", u"October", u"November", u"December"};

// Each part starts at -1, so one that GetValue leaves untouched can be told from a real value; the
// formatting methods test for this before they print.
struct TParts {
  int32_t year = -1, month = -1, day = -1, hour = -1, minute = -1, second = -1, millisecond = -1;
};

// This and Store pass the same final false. The readers take a value apart here and put it back
// there, so the two must agree or the parts they mean to keep would change.
TParts LocalParts(const CTimestamp& value) {
  TParts p;
  value.GetValue(p.year, p.month, p.day, p.hour, p.minute, p.second, p.millisecond, false);
  return p;
}

void Store(CTimestamp& value, const TParts& p) {
  value.SetValue(p.year, p.month, p.day, p.hour, p.minute, p.second, p.millisecond < 0 ? 0 : p.millisecond, false);
}

// Reads exactly count digits at s[at..]; advances at.
bool Digits(const std::u16string& s, size_t& at, int count, int32_t& value) {
  // Each digit shifts the earlier ones up: "27" gives 2, then 2 * 10 + 7 = 27. On failure both
  // value and at may be left partly advanced, so a caller that wants to go on must restore its
  // position.
  value = 0;
  for (int i = 0; i < count; ++i, ++at) {
    if (at >= s.size() || s[at] < u'0' || s[at] > u'9') return false;
    value = value * 10 + (s[at] - u'0');
  }
  return true;
}

bool Literal(const std::u16string& s, size_t& at, char16_t c) {
  if (at >= s.size() || s[at] != c) return false;
  ++at;
  return true;
}

// month must be 1 to 12, because it indexes the table directly.
int32_t DaysInMonth(int32_t year, int32_t month) {
  static const int32_t kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && CDate::IsLeapYear(static_cast<uint32_t>(year)) ? 29 : kDays[month - 1];
}

// The order counts: the month is checked before DaysInMonth uses it as an index. 29 February
// passes for 2024 and fails for 2023.
bool IsDate(int32_t year, int32_t month, int32_t day) {
  return year >= 1 && month >= 1 && month <= 12 && day >= 1 && day <= DaysInMonth(year, month);
}

std::u16string Units(const CString& text) { return std::u16string(text.GetBuffer(), text.GetLength()); }

void SetAscii(CString& text, const char* ascii) {
  std::u16string s;
  for (; *ascii; ++ascii) s += static_cast<char16_t>(*ascii);
  text.SetBuffer(s.c_str());
}

}  // namespace

// The form is strict: "09:05:00" is read, "9:05:00" is not, because two digits are required. value
// is written only after every check, so a refused text leaves it as it was.
bool CEnglishLocale::GetTime(CTimestamp& value, const CString& text) {
  std::u16string s = Units(text);
  size_t at = 0;
  int32_t hour, minute, second;
  // The chain stops at the first failure, so the range checks see only numbers that Digits has
  // filled in.
  if (!Digits(s, at, 2, hour) || !Literal(s, at, u':') || !Digits(s, at, 2, minute) || !Literal(s, at, u':') ||
      !Digits(s, at, 2, second) || at != s.size() || hour > 23 || minute > 59 || second > 59)
    return false;
  TParts p = LocalParts(value);
  // The text carries no milliseconds, so the old ones are dropped rather than kept with the new
  // time.
  p.hour = hour, p.minute = minute, p.second = second, p.millisecond = 0;
  Store(value, p);
  return true;
}

bool CEnglishLocale::GetTime(CString& text, const CTimestamp& value) {
  TParts p = LocalParts(value);
  if (p.hour < 0) return false;
  char buffer[36];  // room for any three ints: the compiler cannot know they are a time
  std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", p.hour, p.minute, p.second);
  SetAscii(text, buffer);
  return true;
}

// Day comes first, so "03/04/2024" is 3 April. IsDate runs last, once all three numbers are known
// and the text is used up.
bool CEnglishLocale::GetShortDate(CTimestamp& value, const CString& text) {
  std::u16string s = Units(text);
  size_t at = 0;
  int32_t day, month, year;
  if (!Digits(s, at, 2, day) || !Literal(s, at, u'/') || !Digits(s, at, 2, month) || !Literal(s, at, u'/') ||
      !Digits(s, at, 4, year) || at != s.size() || !IsDate(year, month, day))
    return false;
  TParts p = LocalParts(value);
  p.year = year, p.month = month, p.day = day;
  Store(value, p);
  return true;
}

bool CEnglishLocale::GetShortDate(CString& text, const CTimestamp& value) {
  TParts p = LocalParts(value);
  if (p.year < 0) return false;
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%02d/%02d/%04d", p.day, p.month, p.year);
  SetAscii(text, buffer);
  return true;
}

// Takes a day of one or two digits, a month name and a four-digit year, with exactly one space
// between them.
bool CEnglishLocale::GetLongDate(CTimestamp& value, const CString& text) {
  std::u16string s = Units(text);
  size_t at = 0;
  int32_t day = 0, year = 0, month = 0;
  if (!Digits(s, at, 1, day)) return false;
  int32_t second;
  size_t before = at;
  // The second digit goes to its own variable because Digits zeroes its output even when it fails,
  // which would lose the first one. "12 March 2024" gives 1, then 1 * 10 + 2 = 12.
  if (Digits(s, at, 1, second)) day = day * 10 + second;
  else at = before;
  if (!Literal(s, at, u' ')) return false;
  size_t space = s.find(u' ', at);
  if (space == std::u16string::npos) return false;
  CString name(s.substr(at, space - at).c_str());
  // month stays 0 when no name matches, and that is refused below. Two spaces in a row give an
  // empty name, which matches none.
  for (int32_t m = 0; m < 12 && !month; ++m)
    if (name.IsEqual(kMonthNames[m], false)) month = m + 1;
  at = space + 1;
  if (!month || !Digits(s, at, 4, year) || at != s.size() || !IsDate(year, month, day)) return false;
  TParts p = LocalParts(value);
  p.year = year, p.month = month, p.day = day;
  Store(value, p);
  return true;
}

bool CEnglishLocale::GetLongDate(CString& text, const CTimestamp& value) {
  TParts p = LocalParts(value);
  // The month is checked here because it indexes kMonthNames below.
  if (p.year < 0 || p.month < 1 || p.month > 12) return false;
  CString out;
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%d ", p.day);
  SetAscii(out, buffer);
  out += kMonthNames[p.month - 1];
  // The year is padded to four digits because the reader accepts no fewer.
  std::snprintf(buffer, sizeof buffer, " %04d", p.year);
  CString year;
  SetAscii(year, buffer);
  out += year;
  text.SetBuffer(out);
  return true;
}

}  // namespace gnx

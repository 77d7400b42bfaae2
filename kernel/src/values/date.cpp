/*
 * Holds a date as one day number, with a special value for no date, and converts it to and from
 * calendar parts, timestamps and pictured text. Timestamps and parsed text pass through the
 * SetValue that takes year, month and day, which checks them; copies, day shifts and Clear write
 * the number directly. Parsing and formatting are left to CTimestamp, and time parts are dropped.
 */
#include "gnx/date.h"

#include "gnx/modificator.h"
#include "gnx/string.h"
#include "gnx/timestamp.h"
#include "gnxsys/timestamp.h"
#include "time_rules.h"
#include "value_util.h"

namespace gnx {
namespace {

constexpr const char16_t* kDefaultPicture = u"DD.MM.YYYY";
// Index 0 is a filler so that months 1 to 12 index the table directly. February holds 28, and
// GetMonthLength adds the leap day.
constexpr int32_t kMonthLengths[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
constexpr uint32_t kDaysPerYear = 365;

}  // namespace

CDate::CDate(int64_t timestamp) { SetValue(timestamp); }

CDate::CDate(CDate* other) {
  CModificator guard(this);
  m_Value = other->m_Value;
}

void CDate::SetCurrent() { SetValue(gnxsys::CTimestamp::GetCurrent()); }

void CDate::SetValue(int64_t timestamp) {
  uint32_t year, month, day, hour, minute, second, millisecond, dayOfWeek;
  gnxsys::CTimestamp::GetValue(timestamp, year, month, day, hour, minute, second, millisecond, dayOfWeek);
  SetValue(static_cast<int32_t>(year), static_cast<int32_t>(month), static_cast<int32_t>(day));
}

void CDate::SetValue(int32_t year, int32_t month, int32_t day) {
  int32_t number;
  // Parts that fail the check or have no day number leave the stored date untouched.
  if (!values::IsValidDate(year, month, day) || !values::DayNumber(year, month, day, number)) return;
  if (number == m_Value) return;
  CModificator guard(this);
  m_Value = number;
}

void CDate::GetValue(int32_t& year, int32_t& month, int32_t& day) const {
  if (!IsDefinite(m_Value)) {
    // No date is reported as -1 in all three parts, so GetDay, GetMonth and GetYear return -1 for
    // it too.
    year = month = day = -1;
    return;
  }
  values::DateOf(m_Value, year, month, day);
}

int32_t CDate::GetDay() const {
  int32_t y, m, d;
  GetValue(y, m, d);
  return d;
}
int32_t CDate::GetMonth() const {
  int32_t y, m, d;
  GetValue(y, m, d);
  return m;
}
int32_t CDate::GetYear() const {
  int32_t y, m, d;
  GetValue(y, m, d);
  return y;
}

bool CDate::SetValue(const CString& text, const CString& picture) {
  // A part that the picture does not name keeps its -1 and reaches the check in SetValue that way.
  int32_t year = -1, month = -1, day = -1, hour = -1, minute = -1, second = -1, millisecond = -1;
  if (!CTimestamp::StringToValue(text, picture, year, month, day, hour, minute, second, millisecond)) return false;
  SetValue(year, month, day);
  return true;
}

CDate& CDate::ShiftDays(int32_t days) {
  if (days == 0) return *this;
  CModificator guard(this);
  // Wraps like the device's 32-bit addition instead of overflowing.
  m_Value = static_cast<int32_t>(static_cast<uint32_t>(m_Value) + static_cast<uint32_t>(days));
  return *this;
}

void CDate::Clear() {
  CModificator guard(this);
  m_Value = kNone;
}

CDate& CDate::operator=(const CDate& other) {
  CModificator guard(this);
  m_Value = other.m_Value;
  return *this;
}

// The test for 400 must come before the one for 100: 2000 is a leap year, 1900 is not, and 2024
// passes by the last rule.
bool CDate::IsLeapYear(uint32_t year) {
  if (year % 400 == 0) return true;
  if (year % 100 == 0) return false;
  return year % 4 == 0;
}

// Counts the days in the years from 1 up to the given one, leap days included: 4 years give 4 *
// 365 + 1 = 1461.
uint32_t CDate::YearsToDays(uint32_t years) { return years * kDaysPerYear + years / 4 - years / 100 + years / 400; }

// Finds how many whole years fit into the days. The average year length gives an estimate, and the
// days left over after it decide whether one more year is complete.
uint32_t CDate::DaysToYears(uint32_t days) {
  const uint32_t n = static_cast<uint32_t>(days / 365.2425);
  const int64_t r = static_cast<int64_t>(days) - YearsToDays(n);
  if (days == YearsToDays(n) || r < kDaysPerYear) return n;
  if (r > kDaysPerYear) return n + 1;
  // Exactly 365 days are left, which complete the next year only if it is a common one. For 365
  // days the estimate is 0 and year 1 is common, so the result is 1. For 1460 days the estimate is
  // 3, and year 4 needs 366 days, so the result stays 3.
  return IsLeapYear(n + 1) ? n : n + 1;
}

int32_t CDate::GetMonthLength(int32_t year, int32_t month) {
  // Besides answering 0 for an impossible month, this keeps the index inside the table.
  if (month < 1 || month > 12) return 0;
  return kMonthLengths[month] + (month == 2 && year > 0 && IsLeapYear(static_cast<uint32_t>(year)) ? 1 : 0);
}

// The other value must be a CDate, since the cast does not check it.
int32_t CDate::Compare(CAnyDomain* other) {
  const int32_t theirs = static_cast<CDate*>(other)->m_Value;
  return m_Value == theirs ? 0 : m_Value < theirs ? -1 : 1;
}

CAnyDomain* CDate::GetDomainValue() { return values::NewValue<CDate>(*this); }

void CDate::SetValue(CAnyDomain* other) {
  CModificator guard(this);
  m_Value = static_cast<CDate*>(other)->m_Value;
}

bool CDate::IsValidString(const CString& text, const char16_t* format) {
  int32_t year, month, day, hour, minute, second, millisecond;
  return CTimestamp::StringToValue(text, format ? format : kDefaultPicture, year, month, day, hour, minute, second,
                                   millisecond);
}

bool CDate::ToString(CString& text, const char16_t* format) {
  int32_t year, month, day;
  GetValue(year, month, day);
  // The time parts go in as -1 because a date has none.
  text = CTimestamp::ValueToString(values::PictureOr(values::WithoutUtcPrefix(format), kDefaultPicture), year, month,
                                   day, -1, -1, -1);
  return true;
}

void CDate::FromString(const CString& text, const char16_t* format) {
  int32_t year = -1, month = -1, day = -1, hour = -1, minute = -1, second = -1, millisecond = -1;
  // Parsing fills locals, so a text that fails halfway leaves the date unchanged.
  if (!CTimestamp::StringToValue(text, format ? format : kDefaultPicture, year, month, day, hour, minute, second,
                                 millisecond))
    return;
  SetValue(year, month, day);
}

}  // namespace gnx

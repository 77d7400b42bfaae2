/*
 * Keeps a moment as two universal words, a day number and the milliseconds of that day, either of
 * which may be undefined. Local parts are stored by taking off the daylight shift, then applying
 * the standard bias of their year, then moving the date where the bias crosses midnight; GetValue
 * undoes these steps in reverse order. Both directions must pick the same year's bias, or a moment
 * near a new year would not read back as it was set. Arithmetic works on the total milliseconds of
 * both words, and comparison on the words themselves, without a zone.
 */
#include "gnx/timestamp.h"

#include <cstdint>

#include "gnx/modificator.h"
#include "gnx/timeinterval.h"
#include "gnxsys/time_source.h"
#include "gnxsys/timestamp.h"
#include "time_rules.h"
#include "value_util.h"

namespace gnx {
namespace {

constexpr const char16_t* kDefaultPicture = u"DD.MM.YY  hh:mm:ss";

// The current local year, for the rules of a moment whose year is not known.
int32_t CurrentYear() {
  uint32_t y, mo, d, h, mi, s, ms, dow;
  gnxsys::CTimestamp::GetValue(gnxsys::CTimestamp::GetCurrent(), y, mo, d, h, mi, s, ms, dow);
  return static_cast<int32_t>(y);
}

// The daylight shift of year in whole hours (normally -1): the daylight bias / 60.
int32_t DaylightShift(int32_t year) { return gnxsys::TimeZone().DaylightBias(year) / 60; }

// The day before and after a date, by the month lengths.
void NextDay(int32_t& year, int32_t& month, int32_t& day) {
  // The day is advanced before it is tested, so 30 April becomes 31, exceeds the month and turns
  // into 1 May; 31 December carries on into 1 January of the next year.
  if (++day <= CDate::GetMonthLength(year, month)) return;
  day = 1;
  if (++month <= 12) return;
  month = 1;
  ++year;
}

}  // namespace

// Both words are copied as they stand, undefined ones included, with no conversion through parts.
CTimestamp::CTimestamp(CTimestamp* other) : m_Date(other->m_Date), m_Time(other->m_Time) {}

CTimestamp::CTimestamp(int64_t timestamp) { SetValue(timestamp); }

void CTimestamp::SetValue(int64_t timestamp) {
  uint32_t year, month, day, hour, minute, second, millisecond, dayOfWeek;
  gnxsys::CTimestamp::GetValue(timestamp, year, month, day, hour, minute, second, millisecond, dayOfWeek);
  SetValue(static_cast<int32_t>(year), static_cast<int32_t>(month), static_cast<int32_t>(day),
           static_cast<int32_t>(hour), static_cast<int32_t>(minute), static_cast<int32_t>(second),
           static_cast<int32_t>(millisecond), false);
}

void CTimestamp::SetCurrent() { SetValue(gnxsys::CTimestamp::GetCurrent()); }

void CTimestamp::SetValue(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second,
                          int32_t millisecond, bool utc) {
  // The guard is opened before either word can change and is cleared at the end when both came out
  // the same, so setting an equal moment records nothing.
  CModificator guard(this);
  const int32_t oldDate = m_Date, oldTime = m_Time;
  const bool dateValid = values::IsValidDate(year, month, day);
  const bool timeValid = values::IsValidTime(hour, minute, second);
  // The daylight rules need a full date and an hour, so the local corrections of the date apply
  // only when both halves are valid. A date given without a time is stored under its own day
  // number.
  const bool local = !utc && dateValid && timeValid;
  // The zone's rules of the year being converted: a moment of another year converts by
  // that year's bias and daylight period.
  const int32_t bias = values::BiasOfYear(dateValid ? year : 0);
  // This runs after the bias was chosen and before the parts are composed: it may move the date
  // back a day, even into the previous year, while the bias has to remain that of the year given.
  if (local) ExcludeDaylightSavingTime(year, month, day, hour);
  // The halves are stored independently. An invalid time leaves the old time in place while a
  // valid date is still taken, and the other way round; unlike CTime, nothing is raised.
  if (timeValid) m_Time = values::ComposeTime(hour, minute, second, millisecond, utc, bias);
  int32_t number;
  // The date is tested and numbered only now because the daylight correction may have changed it.
  if (values::IsValidDate(year, month, day) && values::DayNumber(year, month, day, number)) {
    // The universal date of the last day number may lie past it: like a day number that
    // does not fit, it is no date and the stored one stays.
    const int64_t universal = int64_t(number) - (local ? values::TestTimeZone(m_Time, bias) : 0);
    if (universal <= INT32_MAX) m_Date = int32_t(universal);
  }
  if (m_Date == oldDate && m_Time == oldTime) guard.Clear();
}

void CTimestamp::SetValue(CDate& date, CTime& time) {
  int32_t year, month, day, hour, minute, second, millisecond;
  date.GetValue(year, month, day);
  time.GetValue(hour, minute, second, millisecond, false);
  SetValue(year, month, day, hour, minute, second, millisecond, false);
}

void CTimestamp::SetTime(const CTime& time, bool utc) {
  int32_t year, month, day, hour, minute, second, millisecond;
  // The first read fetches the date, the second overwrites the time parts with those of the new
  // time. The same utc flag is used throughout, so date and time are read and stored in one frame.
  GetValue(year, month, day, hour, minute, second, millisecond, utc);
  time.GetValue(hour, minute, second, millisecond, utc);
  SetValue(year, month, day, hour, minute, second, millisecond, utc);
}

void CTimestamp::SetDate(CDate& date) {
  int32_t year, month, day, hour, minute, second, millisecond;
  // The date is replaced in universal terms: the time is split and composed again without a bias,
  // so the time word stays as it is and date is taken as a universal date.
  GetValue(year, month, day, hour, minute, second, millisecond, true);
  date.GetValue(year, month, day);
  SetValue(year, month, day, hour, minute, second, millisecond, true);
}

void CTimestamp::SetTotalMilliseconds(int64_t ms) {
  CModificator guard(this);
  // Expects ms >= 0. A total of 90000000 becomes day number 1 and time 3600000.
  m_Time = static_cast<int32_t>(ms % kMillisecondsPerDay);
  m_Date = static_cast<int32_t>(ms / kMillisecondsPerDay);
}

void CTimestamp::Clear() {
  CModificator guard(this);
  m_Date = CDate::kNone;
  m_Time = CTime::kNone;
}

CTimestamp& CTimestamp::operator=(const CTimestamp& other) {
  if (this == &other) return *this;
  CModificator guard(this);
  m_Date = other.m_Date;
  m_Time = other.m_Time;
  return *this;
}

void CTimestamp::GetValue(int32_t& year, int32_t& month, int32_t& day, int32_t& hour, int32_t& minute,
                          int32_t& second, int32_t& millisecond, bool utc) const {
  // In 64 bits: the local date of a stored day at either end of the day numbers lies
  // one past them, and is then no date at all.
  int64_t d = m_Date;
  // The lambda holds d by reference, so each call tests the value d has by then, after any shift.
  auto named = [&d] { return d >= 0 && d <= INT32_MAX; };
  // The current bias serves only a time without a date; with a date, the bias of its year replaces
  // it.
  int32_t bias = values::CurrentBias();
  if (d >= 0) {
    values::DateOf(int32_t(d), year, month, day);
    bias = values::BiasOfYear(year);
    if (!utc && m_Time >= 0) {
      d += values::TestTimeZone(m_Time, bias);
      if (named()) values::DateOf(int32_t(d), year, month, day);
      // The local moment belongs to the other year across a new year: that year's bias
      // is the one the moment was stored with.
      const int32_t localYear = year;
      // With a bias of -60, 00:30 on 1 January is stored as 23:30 on 31 December, so the first
      // bias looked up is the old year's, while SetValue used the new year's.
      if (named() && values::BiasOfYear(localYear) != bias) {
        bias = values::BiasOfYear(localYear);
        // The shift starts again from m_Date; adding it to the d already shifted would count the
        // day change twice.
        d = int64_t(m_Date) + values::TestTimeZone(m_Time, bias);
        if (named()) values::DateOf(int32_t(d), year, month, day);
      }
    }
  }
  // Reached by an undefined date as well as by a local date outside the day numbers; the three
  // date parts become -1 together.
  if (!named()) year = month = day = -1;
  if (m_Time >= 0)
    values::SplitTime(m_Time, utc, bias, hour, minute, second, millisecond);
  else
    hour = minute = second = millisecond = -1;
  // The daylight shift comes last because it needs the local standard date and hour, and it may
  // carry the moment into the next day. With a date or hour of -1 it changes nothing.
  if (!utc) IncludeDaylightSavingTime(year, month, day, hour);
}

CString CTimestamp::GetValue(const CString& picture, bool utc) const {
  // An indefinite moment gives an empty text, so no -1 parts reach the formatter.
  if (!IsDefinite()) return CString();
  int32_t year, month, day, hour, minute, second, millisecond;
  GetValue(year, month, day, hour, minute, second, millisecond, utc);
  return ValueToString(picture, year, month, day, hour, minute, second);
}

namespace {
// The order has to match the parameters of GetValue, because the values index the array filled
// there. An undefined part is -1 and reaches the callers of the getters as 4294967295.
enum TPart { kYear, kMonth, kDay, kHour, kMinute, kSecond, kMillisecond };
uint32_t PartOf(const CTimestamp& t, TPart part, bool utc) {
  int32_t p[7];
  t.GetValue(p[0], p[1], p[2], p[3], p[4], p[5], p[6], utc);
  return static_cast<uint32_t>(p[part]);
}
}  // namespace

uint32_t CTimestamp::GetYear(bool utc) const { return PartOf(*this, kYear, utc); }
uint32_t CTimestamp::GetMonth(bool utc) const { return PartOf(*this, kMonth, utc); }
uint32_t CTimestamp::GetDay(bool utc) const { return PartOf(*this, kDay, utc); }
uint32_t CTimestamp::GetHour(bool utc) const { return PartOf(*this, kHour, utc); }
uint32_t CTimestamp::GetMinute(bool utc) const { return PartOf(*this, kMinute, utc); }
uint32_t CTimestamp::GetSecond(bool utc) const { return PartOf(*this, kSecond, utc); }
uint32_t CTimestamp::GetMillisecond(bool utc) const { return PartOf(*this, kMillisecond, utc); }

CTime CTimestamp::GetTime(bool utc) const {
  int32_t year, month, day, hour, minute, second, millisecond;
  GetValue(year, month, day, hour, minute, second, millisecond, utc);
  CTime time;
  time.SetValue(hour, minute, second, millisecond, utc);
  return time;
}

CDate CTimestamp::GetDate(bool utc) const {
  int32_t year, month, day, hour, minute, second, millisecond;
  GetValue(year, month, day, hour, minute, second, millisecond, utc);
  CDate date;
  date.SetValue(year, month, day);
  return date;
}

int64_t CTimestamp::GetTotalMilliseconds() const {
  // An undefined half counts as 0, so a wholly undefined moment has the same total as the start of
  // day 0. The date is widened before multiplying, since 25 days in milliseconds already exceed 32
  // bits.
  return (m_Time >= 0 ? m_Time : 0) + (m_Date >= 0 ? static_cast<int64_t>(m_Date) * kMillisecondsPerDay : 0);
}

uint32_t CTimestamp::GetDayOfWeek(bool utc) const {
  int32_t year, month, day, hour, minute, second, millisecond;
  GetValue(year, month, day, hour, minute, second, millisecond, utc);
  return gnxsys::CTimestamp::GetDayOfWeek(static_cast<uint32_t>(year), static_cast<uint32_t>(month),
                                          static_cast<uint32_t>(day));
}

uint32_t CTimestamp::GetDayOfYear(bool utc) const {
  int32_t year, month, day, hour, minute, second, millisecond;
  GetValue(year, month, day, hour, minute, second, millisecond, utc);
  int32_t number, first;
  if (!values::IsValidDate(year, month, day) || !values::DayNumber(year, month, day, number) ||
      !values::DayNumber(year, 1, 1, first))
    return 0;
  // The difference to 1 January is zero-based, hence the 1: for 1 March 2024 it is 738945 - 738885
  // + 1 = 61. The answer 0 is left for a moment without a date.
  return static_cast<uint32_t>(number - first + 1);
}

CTimestamp CTimestamp::operator+(const CTimeinterval& interval) const {
  CTimestamp result;
  result.SetTotalMilliseconds(GetTotalMilliseconds() + interval.GetTotalMilliseconds());
  return result;
}

CTimestamp& CTimestamp::operator+=(const CTimeinterval& interval) {
  SetTotalMilliseconds(GetTotalMilliseconds() + interval.GetTotalMilliseconds());
  return *this;
}

CTimestamp CTimestamp::operator-(const CTimeinterval& interval) const {
  CTimestamp result;
  const int64_t total = GetTotalMilliseconds() - interval.GetTotalMilliseconds();
  // A total before day 0 has no day number, so the result stays as it was constructed.
  if (total >= 0) result.SetTotalMilliseconds(total);
  return result;
}

CTimestamp& CTimestamp::operator-=(const CTimeinterval& interval) {
  const int64_t total = GetTotalMilliseconds() - interval.GetTotalMilliseconds();
  // Here a total below 0 is held at 0, the start of day 0, as this object must be given some
  // value.
  SetTotalMilliseconds(total < 0 ? 0 : total);
  return *this;
}

int32_t CTimestamp::Compare(CAnyDomain* other) {
  auto* theirs = static_cast<CTimestamp*>(other);
  // The date decides first and the time only within one day. Both words are universal, so the
  // order is that of the moments, whatever the zone.
  if (m_Date != theirs->m_Date) return m_Date < theirs->m_Date ? -1 : 1;
  if (m_Time != theirs->m_Time) return m_Time < theirs->m_Time ? -1 : 1;
  return 0;
}

CAnyDomain* CTimestamp::GetDomainValue() { return values::NewValue<CTimestamp>(*this); }

void CTimestamp::SetValue(CAnyDomain* other) {
  auto* theirs = static_cast<CTimestamp*>(other);
  CModificator guard(this);
  m_Date = theirs->m_Date;
  m_Time = theirs->m_Time;
}

bool CTimestamp::IsValidString(const CString& text, const char16_t* format) {
  int32_t year, month, day, hour, minute, second, millisecond;
  return StringToValue(text, format ? format : kDefaultPicture, year, month, day, hour, minute, second,
                       millisecond);
}

bool CTimestamp::ToString(CString& text, const char16_t* format) {
  // The prefix picks the frame for GetValue and is then taken off, so that the formatter sees only
  // the picture itself.
  const bool utc = values::HasUtcPrefix(format);
  int32_t year, month, day, hour, minute, second, millisecond;
  GetValue(year, month, day, hour, minute, second, millisecond, utc);
  text = ValueToString(values::PictureOr(values::WithoutUtcPrefix(format), kDefaultPicture), year, month, day, hour,
                       minute, second);
  return true;
}

void CTimestamp::FromString(const CString& text, const char16_t* format) {
  const char16_t* picture = format ? format : kDefaultPicture;
  const bool utc = values::HasUtcPrefix(picture);
  // The date and clock parts start at -1, so a half that the parser does not set stays invalid and
  // SetValue keeps the stored one: a text with only a date leaves the time alone.
  int32_t year = -1, month = -1, day = -1, hour = -1, minute = -1, second = -1, millisecond = 0;
  if (!StringToValue(text, values::WithoutUtcPrefix(picture), year, month, day, hour, minute, second, millisecond))
    return;
  SetValue(year, month, day, hour, minute, second, millisecond, utc);
}

int64_t CTimestamp::GetTimestamp() { return gnxsys::CTimestamp::GetTimestamp(); }
double CTimestamp::GetInterval(int64_t start) { return gnxsys::CTimestamp::GetInterval(start); }
double CTimestamp::GetInterval(int64_t start, int64_t end) { return gnxsys::CTimestamp::GetInterval(start, end); }

bool CTimestamp::IsDaylightSavingTime(uint32_t month, uint32_t day, uint32_t hour) {
  return IsDaylightSavingTime(CurrentYear(), month, day, hour);
}

bool CTimestamp::IsDaylightSavingTime(int32_t year, uint32_t month, uint32_t day, uint32_t hour) {
  uint32_t dm, dd, dh, sm, sd, sh;
  // A year without both change dates has no daylight period, so its moments are never shifted.
  if (!gnxsys::CTimestamp::GetDaylightDate(year, dm, dd, dh) || !gnxsys::CTimestamp::GetStandardDate(year, sm, sd, sh))
    return false;
  // When daylight time starts and ends within the year, say March to October, the months outside
  // are ruled out and those strictly between are accepted at once. When it runs across the new
  // year, say October to April, the months between end and start are standard time. The two change
  // months go on to the day and hour tests.
  if (dm < sm) {
    if (month < dm || month > sm) return false;
    if (month > dm && month < sm) return true;
  } else if (month > sm && month < dm) {
    return false;
  }
  if (month == sm && day > sd) return false;
  if (month == dm && day < dd) return false;
  // The starting hour belongs to the daylight period and the ending hour does not: with an end at
  // 3, hour 2 on that day still counts and hour 3 no longer does.
  if (month == sm && day == sd && hour >= sh) return false;
  if (month == dm && day == dd && hour < dh) return false;
  return true;
}

void CTimestamp::IncludeDaylightSavingTime(int32_t& year, int32_t& month, int32_t& day, int32_t& hour) {
  if (year == -1 || month == -1 || day == -1 || hour == -1) return;
  if (!IsDaylightSavingTime(year, static_cast<uint32_t>(month), static_cast<uint32_t>(day),
                            static_cast<uint32_t>(hour)))
    return;
  const int32_t shift = DaylightShift(year);
  if (shift >= 0) return;
  // The shift is negative, so subtracting it moves the clock forward: with -1, 14 becomes 15, and
  // 23 becomes 24, which is hour 0 of the next day.
  const int32_t h = hour - shift;
  if (h < 24) {
    hour = h;
    return;
  }
  hour = h % 24;
  NextDay(year, month, day);
}

void CTimestamp::ExcludeDaylightSavingTime(int32_t& year, int32_t& month, int32_t& day, int32_t& hour) {
  // Expects a complete, valid date and hour, as there is no test for -1 here; SetValue calls it
  // only when both halves are valid.
  if (!IsDaylightSavingTime(year, static_cast<uint32_t>(month), static_cast<uint32_t>(day),
                            static_cast<uint32_t>(hour)))
    return;
  // With a shift of -1, hour 14 becomes 13, while hour 0 becomes -1 and belongs to the day before.
  const int32_t h = hour + DaylightShift(year);
  if (h >= 0 && h < 24) {
    hour = h;
    return;
  }
  if (h >= 24) {
    // A daylight time behind standard time rolls into the next day, as Include does.
    hour = h % 24;
    NextDay(year, month, day);
    return;
  }
  // The previous day is worked out in copies, so that the early return below leaves the caller's
  // parts untouched. From 1 March 2024 it is 29 February, from 1 January it is 31 December of the
  // year before.
  int32_t y = year, m = month, d = day - 1;
  if (d == 0) {
    if (--m == 0) {
      m = 12;
      d = 31;
      --y;
    } else {
      d = CDate::GetMonthLength(y, m);
    }
  }
  // There is no year 0, so on 1 January of year 1 the hour is left unshifted.
  if (y == 0) return;
  year = y;
  month = m;
  day = d;
  hour = h + 24;
}

}  // namespace gnx

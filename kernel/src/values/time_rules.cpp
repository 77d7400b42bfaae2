/*
 * Does the arithmetic between clock or calendar parts and the stored words: milliseconds of a
 * universal day and day numbers counted from 1 January of year 1. ComposeTime and SplitTime are
 * inverses under the same bias, and TestTimeZone supplies the day change that both of them drop.
 * The bias is passed in by the caller, who gets it from CurrentBias or BiasOfYear.
 */
#include "time_rules.h"

#include "gnx/date.h"
#include "gnxsys/time_source.h"
#include "gnxsys/timestamp.h"

namespace gnx::values {
namespace {

// The first two steps settle a value less than a day out: -3600000 becomes 82800000 and 90000000
// becomes 3600000. The last one is reached only by a value still negative after a day was added:
// -100000000 becomes -13600000 and then 72800000.
int32_t IntoOneDay(int64_t v) {
  if (v < 0) v += kMsPerDay;
  if (v >= kMsPerDay) v %= kMsPerDay;
  if (v < 0) v = (v % kMsPerDay + kMsPerDay) % kMsPerDay;  // a bias beyond a day
  return static_cast<int32_t>(v);
}

int64_t OrZero(int32_t part) { return part == -1 ? 0 : part; }

}  // namespace

bool IsValidTime(int32_t hour, int32_t minute, int32_t second) {
  return hour >= 0 && hour <= 23 && minute >= -1 && minute <= 59 && second >= -1 && second <= 59;
}

bool IsValidDate(int32_t year, int32_t month, int32_t day) {
  return year > 0 && month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

int32_t ComposeTime(int32_t hour, int32_t minute, int32_t second, int32_t millisecond, bool utc, int32_t bias) {
  int64_t v = OrZero(hour) * kMsPerHour + OrZero(minute) * kMsPerMinute + OrZero(second) * kMsPerSecond +
              OrZero(millisecond);
  if (!utc) v += static_cast<int64_t>(bias) * kMsPerMinute;
  return IntoOneDay(v);
}

void SplitTime(int32_t word, bool utc, int32_t bias, int32_t& hour, int32_t& minute, int32_t& second,
               int32_t& millisecond) {
  int64_t v = word;
  if (!utc) v = IntoOneDay(v - static_cast<int64_t>(bias) * kMsPerMinute);
  hour = static_cast<int32_t>(v / kMsPerHour);
  minute = static_cast<int32_t>(v % kMsPerHour / kMsPerMinute);
  second = static_cast<int32_t>(v % kMsPerMinute / kMsPerSecond);
  millisecond = static_cast<int32_t>(v % kMsPerSecond);
}

int TestTimeZone(int32_t utcTime, int32_t bias) {
  // With a bias of -60, universal 23:30 is 84600000 + 3600000 = 88200000, past the end of the day,
  // so the local date is one ahead.
  const int64_t local = static_cast<int64_t>(utcTime) - static_cast<int64_t>(bias) * kMsPerMinute;
  if (local < 0) return -1;
  if (local >= kMsPerDay) return 1;
  return 0;
}

bool DayNumber(int32_t year, int32_t month, int32_t day, int32_t& number) {
  const int64_t y = year - 1;
  // These are the days of all the years before this one, leap days included. For 1 March 2024, y
  // is 2023 and n is 738395 + 505 - 20 + 5 = 738885; January and February add 60, giving 738945.
  int64_t n = y * 365 + y / 4 - y / 100 + y / 400;
  for (int32_t m = 1; m < month; ++m) n += CDate::GetMonthLength(year, m);
  n += day - 1;
  if (n > INT32_MAX) return false;
  number = static_cast<int32_t>(n);
  return true;
}

void DateOf(int32_t number, int32_t& year, int32_t& month, int32_t& day) {
  const uint32_t v = static_cast<uint32_t>(number);
  const uint32_t y = CDate::DaysToYears(v) + 1;
  int64_t r = static_cast<int64_t>(v) - CDate::YearsToDays(y - 1);
  int32_t m = 1;
  // Here r is the zero-based day within the year. In a leap year r = 59 loses 31 for January, and
  // 28 is less than February's 29, so the date is 29 February. Stopping at 12 leaves the rest to
  // December.
  for (; m < 12; ++m) {
    const int32_t length = CDate::GetMonthLength(static_cast<int32_t>(y), m);
    if (r < length) break;
    r -= length;
  }
  year = static_cast<int32_t>(y);
  month = m;
  day = static_cast<int32_t>(r + 1);
}

int32_t CurrentBias() { return gnxsys::CTimestamp::GetTimeZoneBias(); }

int32_t BiasOfYear(int32_t year) {
  return year > 0 ? gnxsys::TimeZone().StandardBias(year) : CurrentBias();
}

}  // namespace gnx::values

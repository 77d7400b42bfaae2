#include "calendar.h"

namespace gnxsys::calendar {
namespace {

// Day numbers are counted in 400-year eras from 1 March of the year 0, which puts the
// leap day last in each year and makes the month lengths a pure formula.
constexpr int64_t kDaysPerEra = 146097;
constexpr int64_t kDays0000To1601 = 584694;  // 1 March 0000 -> 1 January 1601

int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

}  // namespace

bool IsLeapYear(int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int32_t DaysInMonth(int64_t year, int32_t month) {
  static constexpr int32_t kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  return kDays[month - 1] + (month == 2 && IsLeapYear(year) ? 1 : 0);
}

int64_t DaysFrom1601(int64_t year, int32_t month, int32_t day) {
  const int64_t y = month <= 2 ? year - 1 : year;
  const int64_t era = FloorDiv(y, 400);
  const int64_t yoe = y - era * 400;
  const int64_t mp = (month + 9) % 12;  // March = 0
  const int64_t doy = (153 * mp + 2) / 5 + day - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * kDaysPerEra + doe - kDays0000To1601;
}

void DateOf1601(int64_t days, int64_t& year, int32_t& month, int32_t& day) {
  const int64_t z = days + kDays0000To1601;
  const int64_t era = FloorDiv(z, kDaysPerEra);
  const int64_t doe = z - era * kDaysPerEra;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  day = static_cast<int32_t>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int32_t>(mp < 10 ? mp + 3 : mp - 9);
  year = yoe + era * 400 + (month <= 2 ? 1 : 0);
}

int32_t DayOfWeek1601(int64_t days) {
  // 1 January 1601 was a Monday.
  const int64_t r = (days + 1) % 7;
  return static_cast<int32_t>(r < 0 ? r + 7 : r);
}

}  // namespace gnxsys::calendar

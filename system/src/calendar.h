// Proleptic Gregorian calendar arithmetic on day numbers, shared by the time service.
#pragma once

#include <cstdint>

namespace gnxsys::calendar {

constexpr int32_t kFirstYear = 1601;   // the first year a time stamp can hold
constexpr int32_t kLastYear = 30827;   // the last year the handheld's conversion accepted

bool IsLeapYear(int64_t year);
// 0 for a month outside 1-12.
int32_t DaysInMonth(int64_t year, int32_t month);
// Days since 1 January 1601 of the given date. REQUIRES: a real date.
int64_t DaysFrom1601(int64_t year, int32_t month, int32_t day);
// The date of day number days (days since 1 January 1601, may be negative).
void DateOf1601(int64_t days, int64_t& year, int32_t& month, int32_t& day);
// 0 Sunday ... 6 Saturday of a day number.
int32_t DayOfWeek1601(int64_t days);

}  // namespace gnxsys::calendar

// The arithmetic that the time kinds share: composing and splitting a universal time of
// day under a bias, the days the local date runs ahead, and day numbers of dates.
#pragma once

#include <cstdint>

namespace gnx::values {

constexpr int64_t kMsPerHour = 3600000;
constexpr int64_t kMsPerMinute = 60000;
constexpr int64_t kMsPerSecond = 1000;
constexpr int64_t kMsPerDay = 86400000;

// Whether hour 0-23, minute and second 0-59 or -1 (which counts as 0).
bool IsValidTime(int32_t hour, int32_t minute, int32_t second);
// Whether year > 0, month 1-12, day 1-31.
bool IsValidDate(int32_t year, int32_t month, int32_t day);

// The universal word of a time of day: local time under bias (minutes, UTC = local +
// bias) unless utc, brought into one day. REQUIRES: IsValidTime.
int32_t ComposeTime(int32_t hour, int32_t minute, int32_t second, int32_t millisecond, bool utc, int32_t bias);
// The parts of a defined word, local under bias unless utc.
void SplitTime(int32_t word, bool utc, int32_t bias, int32_t& hour, int32_t& minute, int32_t& second,
               int32_t& millisecond);
// -1, 0 or 1: the days the local date lies after the universal date at utcTime.
int TestTimeZone(int32_t utcTime, int32_t bias);

// The day number of a valid date; false when it does not fit the 32-bit word.
bool DayNumber(int32_t year, int32_t month, int32_t day, int32_t& number);
// The date of a day number >= 0.
void DateOf(int32_t number, int32_t& year, int32_t& month, int32_t& day);

// The zone's standard bias now, and for a year (the current year for year <= 0).
int32_t CurrentBias();
int32_t BiasOfYear(int32_t year);

}  // namespace gnx::values

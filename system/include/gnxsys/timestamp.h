// CTimestamp: the system's static time service.
//
// A time stamp is a signed 64-bit count of 100-nanosecond units since 1 January 1601,
// 00:00, on the local wall clock (no zone is applied to it once taken). Calendar fields
// are year, month 1-12, day 1-31, hour, minute, second, millisecond and day of week
// (0 Sunday to 6 Saturday). Time comes from the providers of time_source.h. No state of
// its own; safe from any thread.
#pragma once

#include <cstdint>

namespace gnxsys {

class CTimestamp {
 public:
  // The local time now.
  static int64_t GetCurrent();

  // The high-resolution counter now; GetInterval turns two readings into seconds.
  static int64_t GetTimestamp();
  // Seconds from start (an earlier GetTimestamp) to now, and from start to end.
  static double GetInterval(int64_t start);
  static double GetInterval(int64_t start, int64_t end);

  // Splits t into fields. A t before 1601 or after 30827 is reported through the sink
  // ("system.gnx.CSysTime.GetValue") and every output is set to 0.
  static void GetValue(int64_t t, uint32_t& year, uint32_t& month, uint32_t& day, uint32_t& hour,
                       uint32_t& minute, uint32_t& second, uint32_t& millisecond, uint32_t& dayOfWeek);
  // Joins fields into t. Fields out of range (year 1601-30827, a real day of the month,
  // hour < 24, minute and second < 60, millisecond < 1000) are reported through the
  // sink ("system.gnx.CSysTime.SetValue") and leave t unchanged.
  static void SetValue(int64_t& t, uint32_t year, uint32_t month, uint32_t day, uint32_t hour,
                       uint32_t minute, uint32_t second, uint32_t millisecond);

  // The zone's standard bias in minutes (UTC = local standard time + bias) and the
  // extra bias during daylight time (normally -60; 0 without daylight time), this year.
  static int32_t GetTimeZoneBias();
  static int32_t GetDaylightBias();

  // The local month, day and hour at which the zone enters daylight time, and returns
  // to standard time, in the current year or in year. False, outputs untouched, when
  // the zone has no such change that year.
  static bool GetDaylightDate(uint32_t& month, uint32_t& day, uint32_t& hour);
  static bool GetStandardDate(uint32_t& month, uint32_t& day, uint32_t& hour);
  static bool GetDaylightDate(int32_t year, uint32_t& month, uint32_t& day, uint32_t& hour);
  static bool GetStandardDate(int32_t year, uint32_t& month, uint32_t& day, uint32_t& hour);

  // 0 (Sunday) to 6 (Saturday); 0 for a date that does not exist.
  static uint32_t GetDayOfWeek(uint32_t year, uint32_t month, uint32_t day);

  // Formats the fields with picture into text (at most size units, terminator included)
  // in interface language 0 Russian, 1 Ukrainian, otherwise English. A field given as -1
  // takes its default (year 1602, every other field 0).
  //
  // Date elements d, dd, ddd, dddd, M, MM, MMM, MMMM, y, yy, yyyy expand when the fields
  // make a real date and stay literal otherwise; time elements h, hh, H, HH, m, mm, s,
  // ss, t, tt expand when the fields make a real time. Each element expands once, so a
  // month or day name is never read as a picture again. Text in single quotes is copied
  // ('' gives one quote); outside quotes a run of colons writes one (the kernel's
  // pictures write "hh::mm" for a time of one colon). Returns true when either kind was
  // formatted and the whole result fit; a result that does not fit is cut, terminated,
  // and gives false.
  // REQUIRES: text holds size units; size > 0.
  static bool ToString(const char16_t* picture, char16_t* text, uint32_t size, int32_t language,
                       int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute,
                       int32_t second, int32_t millisecond);
};

}  // namespace gnxsys

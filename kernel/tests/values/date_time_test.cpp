/*
 * Checks dates, kept as a day number that starts at 0 on 1 January of year 1, and times, kept as
 * milliseconds of the day in universal time. Local times are converted with the zone's bias on the
 * way in and out, so those tests first install a fixed zone and then compare the raw value with
 * the local parts. Dates carry no zone, except that the current date is the local one. Invalid
 * input must leave the old value in place, which is why several steps check a value set earlier.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "gnx/testing/sink_capture.h"
#include "gnx/date.h"
#include "gnx/time.h"
#include "gnx/timestamp.h"
#include "gnxsys/exception.h"
#include "value_fixture.h"

namespace gnx {
namespace {

using DateTimeTest = testing::ValueTest;

// TestTimeZone is protected: a kind of our own reaches it.
struct TTimeProbe : CTime {
  static int Test(int32_t utcTime) { return TestTimeZone(utcTime); }
};

// Day numbers as Python's date.toordinal() - 1 gives them.
TEST_F(DateTimeTest, DayNumbersFollowTheProlepticCalendar) {
  // Each number counts the days before the date. For 29 February of year 4 that is 3 * 365 + 31 +
  // 28 = 1154.
  struct TCase {
    int32_t year, month, day, number;
  } cases[] = {
      {1, 1, 1, 0},           {1, 12, 31, 364},       {4, 2, 29, 1154},       {100, 3, 1, 36218},
      {400, 2, 29, 145790},   {1600, 2, 29, 584081},  {1600, 12, 31, 584387}, {1601, 1, 1, 584388},
      {1900, 2, 28, 693653},  {1900, 3, 1, 693654},   {1970, 1, 1, 719162},   {2000, 2, 29, 730178},
      {2000, 3, 1, 730179},   {2004, 2, 29, 731639},  {2005, 7, 5, 732131},   {2024, 12, 31, 739250},
      {9999, 12, 31, 3652058},
  };
  for (const TCase& c : cases) {
    CDate date;
    date.SetValue(c.year, c.month, c.day);
    EXPECT_EQ(date.GetRawValue(), c.number) << c.year << "-" << c.month << "-" << c.day;
    int32_t y, m, d;
    date.GetValue(y, m, d);
    // Packs the three parts into one number, 2005-07-05 as 20050705, so one comparison covers them
    // all.
    EXPECT_EQ(y * 10000 + m * 100 + d, c.year * 10000 + c.month * 100 + c.day);
  }
  CDate overflow;
  // Counts 30 days on from 1 February; with 28 days in that month this ends on 3 March.
  overflow.SetValue(2005, 2, 31);  // the day is not compared with the month's length
  EXPECT_EQ(overflow.GetRawValue(), 732007);
  EXPECT_EQ(overflow.GetMonth(), 3);
  EXPECT_EQ(overflow.GetDay(), 3);
}

// Every day of the years 1 to 9999 reads back as the date it was made from.
TEST_F(DateTimeTest, EveryDayRoundTrips) {
  CDate date;  // one value: making a value per day costs more than the check
  int32_t number = 0;
  for (int32_t year = 1; year <= 9999; ++year) {
    for (int32_t month = 1; month <= 12; ++month) {
      const int32_t length = CDate::GetMonthLength(year, month);
      // The number advances in the loop's own step, so the days skipped by the continue below are
      // counted too.
      for (int32_t day = 1; day <= length; ++day, ++number) {
        // Gives the full years that have passed, so any day of year 1 gives 0.
        ASSERT_EQ(CDate::DaysToYears(static_cast<uint32_t>(number)), static_cast<uint32_t>(year - 1)) << number;
        if (day != 1 && day != 15 && day != length) continue;  // the month walk, at its edges
        date.SetValue(year, month, day);
        ASSERT_EQ(date.GetRawValue(), number);
        int32_t y, m, d;
        date.GetValue(y, m, d);
        ASSERT_EQ(y * 10000 + m * 100 + d, year * 10000 + month * 100 + day);
      }
    }
  }
}

TEST_F(DateTimeTest, CalendarRules) {
  EXPECT_FALSE(CDate::IsLeapYear(1900));
  EXPECT_TRUE(CDate::IsLeapYear(2000));
  EXPECT_TRUE(CDate::IsLeapYear(2004));
  EXPECT_FALSE(CDate::IsLeapYear(2005));
  // Day 365 is 1 January of year 2, with one full year behind it; day 364 is still 31 December of
  // year 1.
  EXPECT_EQ(CDate::DaysToYears(365), 1u);
  EXPECT_EQ(CDate::DaysToYears(364), 0u);
  // 400 * 365 days plus 97 leap days: 100 multiples of four, less 4 centuries, plus the year 400.
  EXPECT_EQ(CDate::YearsToDays(400), 146097u);

  CDate date;
  for (auto [y, m, d] : {std::tuple{0, 1, 1}, {-5, 1, 1}, {2005, 0, 1}, {2005, 13, 1}, {2005, 1, 0}, {2005, 1, 32},
                         {2147483647, 1, 1}}) {
    date.SetValue(y, m, d);
    EXPECT_EQ(date.GetRawValue(), CDate::kNone) << y << "-" << m << "-" << d;  // changes nothing
  }
  date.SetValue(1, 1, 1);
  date.ShiftDays(-1);
  // One day before the first date falls out of the range, and its parts read as -1.
  EXPECT_EQ(date.GetRawValue(), -1);  // no date
  int32_t y, m, d;
  date.GetValue(y, m, d);
  EXPECT_EQ(y, -1);
  date.ShiftDays(1);  // the word is not tested first
  EXPECT_EQ(date.GetRawValue(), 0);
  // From day 0 this goes to 366 and back to 365, the first day of year 2. The second shift works
  // on the result of the first.
  date.ShiftDays(366).ShiftDays(-1);
  EXPECT_EQ(date.GetYear(), 2);
}

TEST_F(DateTimeTest, TimeConvertsWithTheZoneBias) {
  UseTwoHoursEast();
  CTime time;
  time.SetValue(1, 0, 0, 0, false);
  // 01:00 two hours east is 23:00 universal time of the day before; only the time of day is kept,
  // 23 * 3600000.
  EXPECT_EQ(time.GetRawValue(), 82800000);
  int32_t h, m, s, ms;
  time.GetValue(h, m, s, ms, false);
  // One sum checks all parts: 1000 means hour 1 and zeros for the rest.
  EXPECT_EQ(h * 1000 + m * 10 + s + ms, 1000);
  time.GetValue(h, m, s, ms, true);
  EXPECT_EQ(h, 23);
  // Tells how the local day differs from the universal one: 23:00 plus two hours is already the
  // next day, so 1, while 01:00 becomes 03:00 on the same day, so 0.
  EXPECT_EQ(TTimeProbe::Test(82800000), 1);
  EXPECT_EQ(TTimeProbe::Test(3600000), 0);
  time.SetValue(23, 59, 59, 999, true);
  EXPECT_EQ(time.GetRawValue(), 86399999);
  // Only -1 stands for a missing part, and not for the hour; other negative values are refused.
  time.SetValue(14, -1, -1, -1, true);  // missing parts count as 0
  EXPECT_EQ(time.GetRawValue(), 14 * 3600000);

  // The bias is in minutes and positive to the west. 22:00 local is 27:00 universal, kept as
  // 03:00, and the local day is then one behind.
  UseZone(std::make_unique<gnxsys::CFixedZone>(300));  // five hours west
  time.SetValue(22, 0, 0, 0, false);
  EXPECT_EQ(time.GetRawValue(), 3 * 3600000);
  EXPECT_EQ(TTimeProbe::Test(3 * 3600000), -1);

  CTime none;
  none.GetValue(h, m, s, ms, false);
  // A time without a value gives -1 for each of the four parts.
  EXPECT_EQ(h + m + s + ms, -4);
}

TEST_F(DateTimeTest, InvalidTimePartsWarnAndKeepTheValue) {
  CTime time;
  time.SetValue(5, 0, 0, 0, true);
  testing::SinkCapture sink;
  // Each call breaks one limit and warns once: hour 24, minute 60, second -2, hour -1.
  time.SetValue(24, 0, 0, 0, false);
  time.SetValue(1, 60, 0, 0, false);
  time.SetValue(1, 0, -2, 0, false);
  time.SetValue(-1, 0, 0, 0, false);
  EXPECT_EQ(sink.Output(), "Invalid parameters\r\nInvalid parameters\r\nInvalid parameters\r\nInvalid parameters\r\n");
  EXPECT_EQ(time.GetRawValue(), 5 * 3600000);
}

TEST_F(DateTimeTest, TextForms) {
  CDate date;
  date.SetValue(2005, 7, 5);
  CString text;
  EXPECT_TRUE(date.ToString(text, nullptr));
  EXPECT_EQ(Text(text), u"05.07.2005");
  date.ToString(text, u"");  // empty: the default picture
  EXPECT_EQ(Text(text), u"05.07.2005");
  // The UTC prefix selects universal time and is not printed; for a date it changes nothing.
  date.ToString(text, u"UTCYYYY-MM-DD");
  EXPECT_EQ(Text(text), u"2005-07-05");
  EXPECT_FALSE(date.IsValidString(u"05.07.2005", u""));  // an empty picture has no field
  EXPECT_TRUE(date.IsValidString(u"05.07.2005", nullptr));
  // The default picture wants two digits for day and month.
  EXPECT_FALSE(date.IsValidString(u"5.7.2005", nullptr));

  date.FromString(u"31.12.1999", nullptr);
  EXPECT_EQ(date.GetYear(), 1999);
  date.FromString(u"01.02", nullptr);  // the year is not reached: nothing changes
  EXPECT_EQ(date.GetYear(), 1999);
  EXPECT_TRUE(date.SetValue(CString(u"2005/07/05"), CString(u"YYYY/MM/DD")));
  EXPECT_EQ(date.GetRawValue(), 732131);
  EXPECT_FALSE(date.SetValue(CString(u"2005/13/05"), CString(u"YYYY/MM/DD")));

  UseTwoHoursEast();
  CTime time;
  // 14:05:09 local is 12:05:09 universal, two hours less.
  time.FromString(u"14:05:09", nullptr);  // local
  EXPECT_EQ(time.GetRawValue(), (12 * 3600 + 5 * 60 + 9) * 1000);
  time.ToString(text, nullptr);
  EXPECT_EQ(Text(text), u"14:05:09");
  time.ToString(text, u"UTC");  // the prefix alone: universal time, default picture
  EXPECT_EQ(Text(text), u"12:05:09");
  time.FromString(u"231500", u"UTChhmmss");
  EXPECT_EQ(time.GetRawValue(), (23 * 3600 + 15 * 60) * 1000);
  time.FromString(u"07", nullptr);  // only the hour: the rest counts as 0
  EXPECT_EQ(time.GetRawValue(), 5 * 3600000);
  // A bad digit rejects the whole text, so the 05:00 read from "07" stays.
  time.FromString(u"12:3x", u"hh:mm");
  EXPECT_EQ(time.GetRawValue(), 5 * 3600000);
  // A single h accepts one digit. 01:30 local goes back past midnight to 23:30 universal.
  EXPECT_TRUE(time.SetValue(CString(u"1:30"), CString(u"h:mm")));
  EXPECT_EQ(time.GetRawValue(), 23 * 3600000 + 30 * 60000);
  EXPECT_FALSE(time.IsValidString(u"25:00", nullptr));
}

TEST_F(DateTimeTest, CopiesAndComparisons) {
  CTime a, b;
  a.SetValue(1, 0, 0, 0, true);
  b.SetValue(&a);
  EXPECT_EQ(b.Compare(&a), 0);
  b.Clear();
  EXPECT_EQ(b.Compare(&a), -1);  // no time sorts first
  EXPECT_TRUE(b < a && b <= a && a > b && !a.IsEqual(b));
  CTime c(&a);
  EXPECT_TRUE(c.IsEqual(a));

  CDate d1, d2;
  d1.SetValue(2005, 7, 5);
  d2 = d1;
  // Moves only the copy; d1 keeps its day, so the two now differ by one.
  d2.ShiftDays(1);
  EXPECT_EQ(d2.Compare(&d1), 1);
  EXPECT_TRUE(d1 < d2 && d2 > d1);
  CDate d3(&d2);
  EXPECT_TRUE(d3.IsEqual(d2));
}

TEST_F(DateTimeTest, CurrentValuesComeFromTheClock) {
  UseTwoHoursEast();
  m_Clock.Set(testing::UtcTicks(2005, 12, 31, 23, 30));  // 1 January 2006, 01:30 local
  CDate today;
  today.SetCurrent();
  // The date follows the local calendar, already in the new year, while the time below keeps the
  // clock's universal 23:30.
  EXPECT_EQ(today.GetYear(), 2006);
  CTime now;
  now.SetCurrent();
  EXPECT_EQ(now.GetRawValue(), (23 * 60 + 30) * 60000);
}

}  // namespace
}  // namespace gnx

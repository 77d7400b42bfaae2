/*
 * Checks the timestamp value class of the kernel: conversion between local and universal time,
 * daylight rules, setters, interval arithmetic, text forms, stored words at their limits, and the
 * client a write needs. Each test picks a zone, sets a CTimestamp from local or universal parts,
 * and reads it back through Parts, with the raw day and millisecond words checked where storage
 * matters. The zone, clock and language are process-wide state that the fixture installs before a
 * test and clears after it, so a zone chosen in mid-test governs every conversion that follows.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>

#include "gnx/client.h"
#include "gnx/stream.h"
#include "gnx/testing/sink_capture.h"
#include "gnx/timeinterval.h"
#include "gnx/timestamp.h"
#include "gnxsys/exception.h"
#include "value_fixture.h"

namespace gnx {
namespace {

class TimestampTest : public testing::ValueTest {
 protected:
  // Two hours east, daylight time from 27 March 02:00 to 30 October 03:00, one hour.
  void UseDaylightZone() {
    // Biases are minutes to add to local time to reach universal time, so east is negative. In the
    // daylight period both add up: -120 - 60 = -180, and 12:00 local is 09:00 universal.
    UseZone(std::make_unique<gnxsys::CFixedZone>(-120, -60, gnxsys::TZoneDate{3, 27, 2},
                                                 gnxsys::TZoneDate{10, 30, 3}));
  }
  static std::string Parts(const CTimestamp& t, bool utc) {
    int32_t y, mo, d, h, mi, s, ms;
    t.GetValue(y, mo, d, h, mi, s, ms, utc);
    char buffer[64];
    // A part without value comes back as -1 and is printed as such: "%02d" gives "-1" and "%03d"
    // gives "-01". A missing time therefore reads "-1:-1:-1.-01" in the expectations below.
    std::snprintf(buffer, sizeof buffer, "%d-%02d-%02d %02d:%02d:%02d.%03d", y, mo, d, h, mi, s, ms);
    return buffer;
  }
};

TEST_F(TimestampTest, LocalTimeCarriesAcrossMidnight) {
  UseTwoHoursEast();
  CTimestamp t;
  t.SetValue(2005, 1, 1, 1, 0, 0, 0, false);
  EXPECT_EQ(Parts(t, true), "2004-12-31 23:00:00.000");
  EXPECT_EQ(Parts(t, false), "2005-01-01 01:00:00.000");
  // The stored time word is universal: 23 * 3600000, not the 01:00 that was set.
  EXPECT_EQ(t.GetRawTime(), 82800000);

  // Hour 24 makes the time invalid, so the 23:00 universal from the first SetValue stays. The new
  // date is stored as given, without a zone shift.
  t.SetValue(2005, 3, 1, 24, 0, 0, 0, false);  // the date alone is valid
  EXPECT_EQ(Parts(t, true), "2005-03-01 23:00:00.000");

  CTimestamp dateOnly;
  dateOnly.SetValue(2005, 7, 5, -1, -1, -1, -1, false);
  EXPECT_TRUE(dateOnly.IsDefinite() && dateOnly.IsDateExist());
  // Day 0 is 1 January of year 1, so 5 July 2005 is day 732131. The missing time adds nothing to
  // the total.
  EXPECT_EQ(dateOnly.GetTotalMilliseconds(), 732131LL * 86400000);
  EXPECT_EQ(Parts(dateOnly, false), "2005-07-05 -1:-1:-1.-01");
}

TEST_F(TimestampTest, DaylightPeriodOfTheFixedZone) {
  UseDaylightZone();
  CTimestamp t;
  t.SetValue(2005, 7, 1, 12, 0, 0, 0, false);
  EXPECT_EQ(Parts(t, true), "2005-07-01 09:00:00.000");
  EXPECT_EQ(Parts(t, false), "2005-07-01 12:00:00.000");

  int32_t y = 2005, m = 7, d = 1, h = 0;
  CTimestamp::ExcludeDaylightSavingTime(y, m, d, h);
  // The four parts are packed as YYYYMMDDHH so that one comparison covers them all. Midnight on 1
  // July less one hour is 23:00 on 30 June, which borrows from both day and month.
  EXPECT_EQ(y * 1000000 + m * 10000 + d * 100 + h, 2005063023);
  y = 2005, m = 1, d = 1, h = 0;
  CTimestamp::ExcludeDaylightSavingTime(y, m, d, h);  // standard time: unchanged
  EXPECT_EQ(y * 1000000 + m * 10000 + d * 100 + h, 2005010100);
  y = 2005, m = 10, d = 29, h = 23;
  CTimestamp::IncludeDaylightSavingTime(y, m, d, h);  // into the next day
  EXPECT_EQ(y * 1000000 + m * 10000 + d * 100 + h, 2005103000);
  // A year of -1 stands for no date and must come back untouched.
  y = -1;
  CTimestamp::IncludeDaylightSavingTime(y, m, d, h);
  EXPECT_EQ(y, -1);

  // The start hour belongs to the daylight period and the end hour does not: 27 March 02 is in, 30
  // October 03 is out. The neighbouring rows catch a comparison that looks at the month or day
  // alone.
  struct TCase {
    uint32_t month, day, hour;
    bool daylight;
  } cases[] = {{2, 28, 12, false}, {3, 26, 23, false}, {3, 27, 1, false}, {3, 27, 2, true}, {7, 1, 0, true},
               {10, 30, 2, true},  {10, 30, 3, false}, {10, 31, 0, false}, {12, 1, 0, false}};
  for (const TCase& c : cases)
    EXPECT_EQ(CTimestamp::IsDaylightSavingTime(c.month, c.day, c.hour), c.daylight) << c.month << "/" << c.day << " " << c.hour;

  // A southern zone: daylight time over the new year.
  UseZone(std::make_unique<gnxsys::CFixedZone>(180, -60, gnxsys::TZoneDate{10, 15, 0}, gnxsys::TZoneDate{2, 20, 0}));
  // The start month lies after the end month here, so the period is everything from 15 October on
  // or before 20 February, not what lies between the two dates in one year.
  EXPECT_TRUE(CTimestamp::IsDaylightSavingTime(1, 10, 12));
  EXPECT_TRUE(CTimestamp::IsDaylightSavingTime(12, 31, 23));
  EXPECT_FALSE(CTimestamp::IsDaylightSavingTime(6, 1, 12));
  EXPECT_FALSE(CTimestamp::IsDaylightSavingTime(2, 20, 0));
  y = 2005, m = 1, d = 1, h = 0;
  CTimestamp::ExcludeDaylightSavingTime(y, m, d, h);  // back over the new year
  EXPECT_EQ(y * 1000000 + m * 10000 + d * 100 + h, 2004123123);
  y = 1, m = 1, d = 1, h = 0;
  CTimestamp::ExcludeDaylightSavingTime(y, m, d, h);  // the year would become 0
  EXPECT_EQ(y * 1000000 + m * 10000 + d * 100 + h, 1010100);

  // A daylight time behind standard time: Include leaves it, Exclude rolls forward.
  UseZone(std::make_unique<gnxsys::CFixedZone>(0, 60, gnxsys::TZoneDate{3, 1, 0}, gnxsys::TZoneDate{11, 1, 0}));
  // With a daylight bias of +60, excluding it adds an hour: 31 July 23:00 becomes 1 August 00:00,
  // carrying into the month.
  y = 2005, m = 7, d = 31, h = 23;
  CTimestamp::IncludeDaylightSavingTime(y, m, d, h);
  EXPECT_EQ(y * 1000000 + m * 10000 + d * 100 + h, 2005073123);
  CTimestamp::ExcludeDaylightSavingTime(y, m, d, h);
  EXPECT_EQ(y * 1000000 + m * 10000 + d * 100 + h, 2005080100);
}

// Conversions against the tz database, either side of both changes, several years.
TEST_F(TimestampTest, RealZonesConvertRightInEveryYear) {
  // The local times are year, month, day, hour and minute. They keep clear of the hour skipped in
  // spring and the hour repeated in autumn, because only an unambiguous local time can be checked
  // in both directions.
  struct TCase {
    const char* zone;
    int local[5];
    int utc[5];
  } cases[] = {
      {"Europe/Moscow", {2005, 3, 27, 1, 30}, {2005, 3, 26, 22, 30}},
      {"Europe/Moscow", {2005, 3, 27, 3, 30}, {2005, 3, 26, 23, 30}},
      {"Europe/Moscow", {2005, 10, 30, 1, 30}, {2005, 10, 29, 21, 30}},
      {"Europe/Moscow", {2005, 10, 30, 4, 30}, {2005, 10, 30, 1, 30}},
      {"Europe/Moscow", {2005, 7, 1, 12, 0}, {2005, 7, 1, 8, 0}},
      {"Europe/Moscow", {2005, 1, 1, 1, 0}, {2004, 12, 31, 22, 0}},
      {"Europe/Moscow", {2010, 3, 28, 1, 0}, {2010, 3, 27, 22, 0}},
      {"Europe/Moscow", {2010, 3, 28, 4, 0}, {2010, 3, 28, 0, 0}},
      {"Europe/Moscow", {2010, 10, 31, 1, 0}, {2010, 10, 30, 21, 0}},
      {"Europe/Moscow", {2010, 10, 31, 4, 0}, {2010, 10, 31, 1, 0}},
      {"Europe/Moscow", {2012, 7, 1, 12, 0}, {2012, 7, 1, 8, 0}},  // four hours east that year
      {"Europe/Moscow", {2012, 1, 1, 2, 0}, {2011, 12, 31, 22, 0}},
      {"Europe/Moscow", {2020, 7, 1, 12, 0}, {2020, 7, 1, 9, 0}},
      {"Europe/Kiev", {2005, 3, 27, 2, 30}, {2005, 3, 27, 0, 30}},
      {"Europe/Kiev", {2005, 3, 27, 4, 30}, {2005, 3, 27, 1, 30}},
      {"Europe/Kiev", {2005, 10, 30, 2, 30}, {2005, 10, 29, 23, 30}},
      {"Europe/Kiev", {2005, 10, 30, 4, 30}, {2005, 10, 30, 2, 30}},
      {"Europe/Kiev", {2019, 3, 31, 2, 30}, {2019, 3, 31, 0, 30}},
      {"Europe/Kiev", {2019, 3, 31, 4, 30}, {2019, 3, 31, 1, 30}},
      {"Europe/Kiev", {2019, 10, 27, 2, 30}, {2019, 10, 26, 23, 30}},
      {"Europe/Kiev", {2019, 10, 27, 4, 30}, {2019, 10, 27, 2, 30}},
      {"Europe/Kiev", {2019, 1, 1, 0, 30}, {2018, 12, 31, 22, 30}},
      {"Europe/Kiev", {2024, 7, 1, 0, 30}, {2024, 6, 30, 21, 30}},
      {"Europe/Kiev", {2024, 12, 31, 23, 30}, {2024, 12, 31, 21, 30}},
      {"UTC", {2005, 3, 27, 2, 30}, {2005, 3, 27, 2, 30}},
      {"UTC", {2019, 10, 27, 0, 0}, {2019, 10, 27, 0, 0}},
  };
  const char* old = std::getenv("TZ");
  // Copied because setenv may invalidate the pointer getenv returned. From here on, old only tells
  // whether TZ was set at all.
  const std::string saved = old ? old : "";
  gnxsys::SetTimeZone(nullptr);  // the tz database
  for (const TCase& c : cases) {
    setenv("TZ", c.zone, 1);
    // The C library takes up a changed TZ only when tzset runs.
    tzset();
    const int* l = c.local;
    const int* u = c.utc;
    SCOPED_TRACE(std::string(c.zone) + " " + std::to_string(l[0]) + "-" + std::to_string(l[1]) + "-" +
                 std::to_string(l[2]) + " " + std::to_string(l[3]) + ":" + std::to_string(l[4]));
    CTimestamp t;
    t.SetValue(l[0], l[1], l[2], l[3], l[4], 0, 0, false);
    char expected[64];
    std::snprintf(expected, sizeof expected, "%d-%02d-%02d %02d:%02d:00.000", u[0], u[1], u[2], u[3], u[4]);
    EXPECT_EQ(Parts(t, true), expected);
    std::snprintf(expected, sizeof expected, "%d-%02d-%02d %02d:%02d:00.000", l[0], l[1], l[2], l[3], l[4]);
    EXPECT_EQ(Parts(t, false), expected);
  }
  // The environment outlives this test, so TZ must be put back for those after it. The loop uses
  // EXPECT rather than ASSERT, so a failed row still reaches this point.
  if (old) setenv("TZ", saved.c_str(), 1);
  else unsetenv("TZ");
  tzset();
}

TEST_F(TimestampTest, SettersFromOtherValues) {
  UseTwoHoursEast();
  CTimestamp t;
  t.SetValue(2005, 7, 5, 10, 0, 0, 0, false);
  CTime time;
  time.SetValue(1, 30, 0, 0, false);
  t.SetTime(time, false);
  EXPECT_EQ(Parts(t, false), "2005-07-05 01:30:00.000");
  CDate date;
  date.SetValue(2006, 1, 2);
  // SetDate replaces the universal date and leaves the stored 23:30 alone, so the local reading
  // moves to 3 January 01:30.
  t.SetDate(date);
  EXPECT_EQ(Parts(t, true), "2006-01-02 23:30:00.000");
  // Here date and time are taken together as a local moment: 2 January 01:30 local is 1 January
  // 23:30 universal.
  t.SetValue(date, time);
  EXPECT_EQ(Parts(t, true), "2006-01-01 23:30:00.000");
  EXPECT_EQ(t.GetDate(false).GetRawValue(), date.GetRawValue());
  EXPECT_EQ(t.GetTime(true).GetRawValue(), time.GetRawValue());
  EXPECT_EQ(t.GetDayOfWeek(false), 1u);  // 2 January 2006 was a Monday
  EXPECT_EQ(t.GetDayOfYear(false), 2u);
  EXPECT_EQ(t.GetYear(true), 2006u);

  m_Clock.Set(testing::UtcTicks(2005, 12, 31, 23, 0));
  t.SetCurrent();
  EXPECT_EQ(Parts(t, true), "2005-12-31 23:00:00.000");

  CTimestamp none;
  testing::SinkCapture sink;
  // Asking a timestamp without value for its time answers kNone and also writes a message, which
  // the sink catches.
  EXPECT_EQ(none.GetTime(false).GetRawValue(), CTime::kNone);
  EXPECT_EQ(sink.Output(), "Invalid parameters\r\n");
  EXPECT_EQ(none.GetDayOfYear(true), 0u);
}

TEST_F(TimestampTest, ArithmeticWithIntervals) {
  CTimestamp t;
  t.SetTotalMilliseconds(5 * 86400000LL + 1000);
  CTimeinterval day;
  day.SetValue(1, 0, 0, 0, 0);
  EXPECT_EQ((t + day).GetTotalMilliseconds(), 6 * 86400000LL + 1000);
  EXPECT_EQ((t - day).GetTotalMilliseconds(), 4 * 86400000LL + 1000);
  t += day;
  EXPECT_EQ(t.GetRawDate(), 6);
  CTimeinterval long_;
  long_.SetValue(100, 0, 0, 0, 0);
  // Six days less a hundred falls before day 0. The minus operator answers a timestamp without
  // value, while -= below stops at 0, the first moment of year 1.
  EXPECT_FALSE((t - long_).IsDefinite());
  t -= long_;
  EXPECT_EQ(t.GetTotalMilliseconds(), 0);
  EXPECT_EQ(Parts(t, true), "1-01-01 00:00:00.000");
  CTimestamp none;
  EXPECT_EQ((none + day).GetRawDate(), 1);  // a moment without value counts as 0

  t.SetTotalMilliseconds(-1500);  // the remainder keeps the sign
  EXPECT_EQ(t.GetRawTime(), -1500);
  // -1500 ms is less than a whole day, and division truncates toward zero, so the day stays 0
  // rather than -1.
  EXPECT_EQ(t.GetRawDate(), 0);

  CTimestamp a, b;
  a.SetValue(2005, 7, 5, 0, 0, 0, 0, true);
  b.SetValue(2005, 7, 4, 0, 0, 0, 0, true);
  CTimeinterval diff(&a, &b);
  EXPECT_EQ(diff.GetTotalMilliseconds(), 86400000);
  EXPECT_EQ(a.Compare(&b), 1);
  b.SetValue(2005, 7, 5, 0, 0, 1, 0, true);
  EXPECT_EQ(a.Compare(&b), -1);
  b = a;
  EXPECT_EQ(a.Compare(&b), 0);
  EXPECT_TRUE(a.IsEqual(&b));
  CTimestamp copy(&a);
  EXPECT_TRUE(copy.IsEqual(&a));
}

TEST_F(TimestampTest, TextForms) {
  UseTwoHoursEast();
  CTimestamp t;
  t.SetValue(2005, 7, 5, 14, 5, 9, 0, false);
  CString text;
  EXPECT_TRUE(t.ToString(text, nullptr));
  EXPECT_EQ(Text(text), u"05.07.05  14:05:09");
  // A leading "UTC" in a pattern is not printed; it selects universal time, so 14:05 local shows
  // as 12:05. The same prefix makes FromString read its text as universal.
  t.ToString(text, u"UTCDD.MM.YYYY hh:mm");
  EXPECT_EQ(Text(text), u"05.07.2005 12:05");
  EXPECT_EQ(Text(t.GetValue(CString(u"hh:mm"), true)), u"12:05");
  EXPECT_TRUE(CTimestamp().GetValue(CString(u"hh:mm"), true).IsEmpty());

  CTimestamp parsed;
  parsed.FromString(u"05.07.05  14:05:09", nullptr);
  EXPECT_TRUE(parsed.IsEqual(&t));
  parsed.FromString(u"050705 120509", u"UTCDDMMYY hhmmss");
  EXPECT_TRUE(parsed.IsEqual(&t));
  parsed.FromString(u"06.07.05", nullptr);  // the time is not reached: it stays
  EXPECT_EQ(parsed.GetRawDate(), t.GetRawDate() + 1);
  EXPECT_EQ(parsed.GetRawTime(), t.GetRawTime());
  // Text that does not parse leaves the earlier value in place.
  parsed.FromString(u"xx", nullptr);
  EXPECT_EQ(parsed.GetRawDate(), t.GetRawDate() + 1);
  EXPECT_TRUE(parsed.IsValidString(u"05.07.05", nullptr));
  EXPECT_FALSE(parsed.IsValidString(u"05.13.05", nullptr));
}

// Stored words at the ends of their range, as a damaged object may hold them, are shown
// without overflow: a local date one past the last day number is no date. Under either
// zone a date set at the last day number that would leave the range keeps the old one.
TEST_F(TimestampTest, StoredWordsAtTheirLimitsAreShownSafely) {
  // Adding two hours to 23:00 carries into a day past INT32_MAX, so the date is lost but 01:00 is
  // still shown. INT32_MAX milliseconds are 24 days and 20:31:23.647, hence 22:31:23.647. A time
  // of -1 is no time, so its date is not shifted.
  struct TCase {
    int32_t date, time;
    int zone;  // minutes of bias: west of Greenwich is positive
    const char* local;
  } cases[] = {
      {INT32_MAX, 23 * 3600000, -120, "-1--1--1 01:00:00.000"},  // local day past the last
      {INT32_MAX, INT32_MAX, -120, "-1--1--1 22:31:23.647"},
      {INT32_MAX, 0, 120, "5879611-07-11 22:00:00.000"},
      {0, 3600000, 120, "-1--1--1 23:00:00.000"},
      {INT32_MAX, -1, -120, "5879611-07-12 -1:-1:-1.-01"},  // the last day number
      {INT32_MIN, INT32_MIN, -120, "-1--1--1 -1:-1:-1.-01"},
  };
  for (const TCase& c : cases) {
    UseZone(std::make_unique<gnxsys::CFixedZone>(c.zone));
    CStream stored;
    // The stored form is the date word, then the time word. Seek takes the stream back to the
    // start for reading.
    stored.WriteI32(c.date);
    stored.WriteI32(c.time);
    stored.Seek(0);
    CTimestamp t;
    ASSERT_TRUE(t.ObjectFromBuffer(&stored));
    EXPECT_EQ(Parts(t, false), c.local) << c.date << " " << c.time;
    CString text;
    EXPECT_TRUE(t.ToString(text, nullptr));
    t.GetValue(CString(u"DD.MM.YYYY hh:mm"), false);
    t.GetYear(false);
  }
  // 12 July 5879611 is day INT32_MAX. West, 23:00 local would fall on the next day, so the fresh
  // timestamp keeps its kNone; east, 01:00 local falls on the day before.
  struct TSet {
    int zone, hour;
    int32_t date;
  } sets[] = {{120, 23, CDate::kNone}, {-120, 1, INT32_MAX - 1}, {0, 12, INT32_MAX}};
  for (const TSet& c : sets) {
    UseZone(std::make_unique<gnxsys::CFixedZone>(c.zone));
    CTimestamp t;
    t.SetValue(5879611, 7, 12, c.hour, 0, 0, 0, false);
    EXPECT_EQ(t.GetRawDate(), c.date) << c.zone;
  }
}

// Reaches the protected end of a connection from outside.
struct TClientEnd : CClient {
  // Naming the member through the derived class satisfies the protected access rule, and the
  // resulting pointer can be applied to a plain CClient. No TClientEnd object is needed.
  static void End(CClient& client) { (client.*&TClientEnd::DoTerminate)(); }
};

TEST_F(TimestampTest, WritingNeedsAConnectedClient) {
  TClientEnd::End(m_Client);  // a process client that is not connected
  EXPECT_THROW(CTimestamp::ValueToString(CString(), 2005, 7, 5, -1, -1, -1), gnxsys::CException);
  internal::InstallProcessClient(&m_Client);
  EXPECT_NO_THROW(CTimestamp::ValueToString(CString(), 2005, 7, 5, -1, -1, -1));
  // The qualified call takes down only the base kernel; the clock, zone and language stay
  // installed. SetUp at the end rebuilds it so that the fixture's own TearDown has a kernel to
  // close.
  KernelTest::TearDown();  // no client, no heap
  EXPECT_THROW(CTimestamp::ValueToString(CString(), 2005, 7, 5, -1, -1, -1), gnxsys::CException);
  KernelTest::SetUp();
}

}  // namespace
}  // namespace gnx

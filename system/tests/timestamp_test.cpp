/*
 * Checks how CTimestamp turns calendar fields into 64-bit stamps and back, fills date and time
 * pictures, and answers questions about the time zone. Expected values are literals, except in the
 * last test, which asks the zdump tool for the same transitions. Stamp and Format wrap the calls
 * with output parameters so that a result can stand in one expression. The clock, the zone and the
 * TZ variable belong to the whole process, so the tests that replace them put them back at the
 * end.
 */
#include "gnxsys/timestamp.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "gnxsys/time_source.h"
#include "platform/testing/temp_folder.h"

namespace {

using gnxsys::CTimestamp;

// SetValue leaves its target alone when it refuses the fields, so a refused date shows up as -1.
int64_t Stamp(uint32_t y, uint32_t mo, uint32_t d, uint32_t h = 0, uint32_t mi = 0, uint32_t s = 0, uint32_t ms = 0) {
  int64_t t = -1;
  CTimestamp::SetValue(t, y, mo, d, h, mi, s, ms);
  return t;
}

TEST(CTimestamp, FieldsRoundTripAndKnownDays) {
  // The days probe the calendar's edges: 1601 opens the range, 30827 is the last year a Windows
  // SYSTEMTIME can hold, 2000 is a leap year by the 400-year rule and 2100 is not one. In the last
  // column Monday is 1 and Thursday is 4.
  struct Case {
    uint32_t y, mo, d, h, mi, s, ms, dow;
  } cases[] = {
      {1601, 1, 1, 0, 0, 0, 0, 1},      {2007, 3, 5, 9, 4, 7, 250, 1}, {2000, 2, 29, 23, 59, 59, 999, 2},
      {1970, 1, 1, 0, 0, 0, 0, 4},      {2100, 3, 1, 12, 0, 0, 0, 1},  {30827, 12, 31, 23, 59, 59, 999, 5},
  };
  for (const Case& c : cases) {
    const int64_t t = Stamp(c.y, c.mo, c.d, c.h, c.mi, c.s, c.ms);
    uint32_t y, mo, d, h, mi, s, ms, dow;
    CTimestamp::GetValue(t, y, mo, d, h, mi, s, ms, dow);
    EXPECT_EQ(std::vector<uint32_t>({y, mo, d, h, mi, s, ms, dow}),
              std::vector<uint32_t>({c.y, c.mo, c.d, c.h, c.mi, c.s, c.ms, c.dow}))
        << c.y << "-" << c.mo << "-" << c.d;
    EXPECT_EQ(CTimestamp::GetDayOfWeek(c.y, c.mo, c.d), c.dow);
  }
  EXPECT_EQ(Stamp(1970, 1, 1), gnxsys::kUnixEpochTicks);
  EXPECT_EQ(CTimestamp::GetDayOfWeek(2007, 3, 5), 1u);
  EXPECT_EQ(CTimestamp::GetDayOfWeek(2007, 2, 29), 0u);  // no such day
}

TEST(CTimestamp, BadFieldsLeaveTheStampAndBadStampsGiveZeros) {
  platform::testing::TempFolder folder;  // every refusal is logged in the error log there
  // Each row breaks a single rule, so a check that is lost cannot hide behind another one.
  for (auto bad : std::vector<std::vector<uint32_t>>{
           {1600, 12, 31, 0, 0, 0, 0}, {2007, 13, 1, 0, 0, 0, 0}, {2007, 2, 29, 0, 0, 0, 0},
           {2007, 3, 5, 24, 0, 0, 0}, {2007, 3, 5, 0, 60, 0, 0}, {2007, 3, 5, 0, 0, 0, 1000}}) {
    int64_t t = 42;
    CTimestamp::SetValue(t, bad[0], bad[1], bad[2], bad[3], bad[4], bad[5], bad[6]);
    EXPECT_EQ(t, 42);
  }
  // Starting from 9 makes a field that was not cleared visible in the sum below.
  uint32_t y = 9, mo = 9, d = 9, h = 9, mi = 9, s = 9, ms = 9, dow = 9;
  CTimestamp::GetValue(-1, y, mo, d, h, mi, s, ms, dow);
  EXPECT_EQ(y + mo + d + h + mi + s + ms + dow, 0u);
}

std::u16string Format(const char16_t* picture, int32_t language, int32_t y, int32_t mo, int32_t d, int32_t h,
                      int32_t mi, int32_t s, bool* ok = nullptr, uint32_t size = 128) {
  // Filled with # and not with zeros, so the terminator that ends the returned string has to come
  // from ToString.
  std::vector<char16_t> buffer(size + 1, u'#');
  const bool result = CTimestamp::ToString(picture, buffer.data(), size, language, y, mo, d, h, mi, s, 0);
  if (ok) *ok = result;
  return buffer.data();
}

TEST(CTimestamp, ToStringPictures) {
  // Some rows pin down rules that are easy to break. In Russian the month is марта after a day but
  // Март without one. On the 12-hour clock 15 becomes 3 and 0 becomes 12. Inside quotes a doubled
  // quote stands for one quote, and outside them '' gives one as well.
  struct Case {
    const char16_t* picture;
    // The expected names show the numbering: 0 gives Russian, 1 Ukrainian and 2 English.
    int32_t language, y, mo, d, h, mi, s;
    const char16_t* expected;
  } cases[] = {
      {u"dd-MMM-yy HH:mm:ss", 2, 2007, 3, 5, 9, 4, 7, u"05-Mar-07 09:04:07"},
      {u"dd-MMM-yy HH:mm:ss", 0, 2007, 3, 5, 9, 4, 7, u"05-Мар-07 09:04:07"},
      {u"dd-MMM-yy HH:mm:ss", 1, 2007, 3, 5, 9, 4, 7, u"05-Бер-07 09:04:07"},
      // Names that hold picture letters come out whole: one pass, each element once.
      {u"dd-MMM-yy HH:mm:ss   ", 2, 2007, 10, 31, 23, 59, 0, u"31-Oct-07 23:59:00   "},
      {u"dddd, d MMMM yyyy", 2, 2007, 3, 5, 0, 0, 0, u"Monday, 5 March 2007"},
      {u"dddd d MMMM yyyy", 2, 2007, 8, 12, 0, 0, 0, u"Sunday 12 August 2007"},
      {u"ddd dd MMM", 2, 2007, 12, 1, 0, 0, 0, u"Sat 01 Dec"},
      {u"d MMMM yyyy", 0, 2007, 3, 5, 0, 0, 0, u"5 марта 2007"},
      {u"MMMM yyyy", 0, 2007, 3, 5, 0, 0, 0, u"Март 2007"},
      {u"dddd, d MMMM", 1, 2007, 12, 5, 0, 0, 0, u"середа, 5 грудня"},
      {u"dd MMM yyyy", 1, 2007, 12, 5, 0, 0, 0, u"05 Грд 2007"},
      {u"dddd", 0, 2007, 3, 4, 0, 0, 0, u"воскресенье"},
      {u"M/d/y h:m:s tt", 2, 2009, 1, 2, 15, 4, 5, u"1/2/9 3:4:5 PM"},
      {u"hh t", 2, 2009, 1, 2, 0, 0, 0, u"12 A"},
      {u"HH:mm tt", 0, 2009, 1, 2, 15, 4, 5, u"15:04 "},
      {u"'day' d 'o''clock' H''", 2, 2009, 1, 2, 7, 0, 0, u"day 2 o'clock 7'"},
      // The kernel's pictures double the time separator: the time has one colon, in a
      // picture of date and time too; a quoted colon stays as written.
      {u" dd-MMM-yy HH::mm", 2, 2026, 12, 26, 8, 49, 0, u" 26-Dec-26 08:49"},
      {u" dd-MMM-yy HH::mm", 0, 2026, 12, 26, 8, 49, 0, u" 26-Дек-26 08:49"},
      {u" dd-MMM-yy HH::mm", 1, 2026, 12, 26, 8, 49, 0, u" 26-Грд-26 08:49"},
      {u"HH::mm::ss", 2, 2009, 1, 2, 2, 0, 0, u"02:00:00"},
      {u"HH:::mm", 2, 2009, 1, 2, 7, 5, 0, u"07:05"},
      {u"'a::b' H", 2, 2009, 1, 2, 7, 0, 0, u"a::b 7"},
      {u"yyyy.MM.dd", 2, 1601, 1, 1, 0, 0, 0, u"1601.01.01"},
      // Fields left out (-1): year 1602, month 0 is no date, so date elements stay.
      {u"dd-MMM-yy HH:mm:ss", 2, -1, -1, -1, -1, -1, -1, u"dd-MMM-yy 00:00:00"},
      {u"dd.MM.yyyy", 2, 2007, 2, 30, 0, 0, 0, u"dd.MM.yyyy"},
      {u"HH:mm", 2, 2007, 3, 5, 25, 0, 0, u"HH:mm"},
  };
  // Date and time elements are filled independently, and a kind with invalid fields keeps its
  // letters. With hour 25 the picture HH:mm comes back unchanged, yet ok is true because the date
  // is valid; 30 February is the reverse case.
  for (const Case& c : cases) {
    bool ok = false;
    EXPECT_EQ(Format(c.picture, c.language, c.y, c.mo, c.d, c.h, c.mi, c.s, &ok), c.expected)
        << std::string(c.picture, c.picture + std::char_traits<char16_t>::length(c.picture));
    EXPECT_TRUE(ok || (c.h == 25 && c.mo == 2));
  }
  bool ok = true;
  Format(u"dd.MM.yyyy", 2, 2007, 2, 30, 0, 0, 0, &ok);
  EXPECT_TRUE(ok);  // the time kind still formatted (no time elements to fill)
  Format(u"dd", 2, 2007, 2, 30, 25, 0, 0, &ok);
  EXPECT_FALSE(ok);  // neither kind
}

TEST(CTimestamp, ToStringCutsToTheBuffer) {
  bool ok = true;
  // Six units hold five characters and the terminator. The full text has nine characters, so size
  // 10 below is the smallest that fits.
  EXPECT_EQ(Format(u"dd-MMM-yy", 2, 2007, 3, 5, 0, 0, 0, &ok, 6), u"05-Ma");
  EXPECT_FALSE(ok);
  EXPECT_EQ(Format(u"dd-MMM-yy", 2, 2007, 3, 5, 0, 0, 0, &ok, 10), u"05-Mar-07");
  EXPECT_TRUE(ok);
}

class FixedTime : public ::testing::Test {
 protected:
  // The installed clock and zones are locals of the test body and are already gone when this runs,
  // so the global pointers must be replaced before anything asks for the time again.
  void TearDown() override {
    gnxsys::SetClock(nullptr);
    gnxsys::SetTimeZone(nullptr);
  }
};

// A zone of bias -120 with daylight time from the last days of March to October.
TEST_F(FixedTime, FakeZoneDrivesCurrentTimeAndZoneData) {
  // Biases are minutes to add to local time to get UTC, so local time is UTC minus the bias. In
  // January 12:00 becomes 14:00; in July the extra -60 makes it 15:00. Both change dates are given
  // in the wall time in force before the change: 3:00 standard and 4:00 daylight.
  gnxsys::CFixedZone zone(-120, -60, {3, 25, 3}, {10, 28, 4});
  gnxsys::CFixedClock clock(Stamp(2007, 1, 10, 12, 0, 0));
  gnxsys::SetTimeZone(&zone);
  gnxsys::SetClock(&clock);

  EXPECT_EQ(CTimestamp::GetCurrent(), Stamp(2007, 1, 10, 14, 0, 0));
  clock.Set(Stamp(2007, 7, 1, 12, 0, 0));
  EXPECT_EQ(CTimestamp::GetCurrent(), Stamp(2007, 7, 1, 15, 0, 0));
  clock.Set(Stamp(2007, 3, 25, 0, 59, 59));  // 02:59:59 local standard time
  EXPECT_EQ(CTimestamp::GetCurrent(), Stamp(2007, 3, 25, 2, 59, 59));
  clock.Advance(gnxsys::kTicksPerSecond);  // 03:00 standard is 04:00 daylight
  EXPECT_EQ(CTimestamp::GetCurrent(), Stamp(2007, 3, 25, 4, 0, 0));

  EXPECT_EQ(CTimestamp::GetTimeZoneBias(), -120);
  EXPECT_EQ(CTimestamp::GetDaylightBias(), -60);
  uint32_t m = 0, d = 0, h = 0;
  ASSERT_TRUE(CTimestamp::GetDaylightDate(m, d, h));
  EXPECT_EQ(std::vector<uint32_t>({m, d, h}), std::vector<uint32_t>({3, 25, 3}));
  ASSERT_TRUE(CTimestamp::GetStandardDate(m, d, h));
  EXPECT_EQ(std::vector<uint32_t>({m, d, h}), std::vector<uint32_t>({10, 28, 4}));

  gnxsys::CFixedZone plain(-180);
  gnxsys::SetTimeZone(&plain);
  // A marker: a refused query must leave its output alone.
  m = 77;
  EXPECT_FALSE(CTimestamp::GetDaylightDate(m, d, h));
  EXPECT_EQ(m, 77u);
  EXPECT_EQ(CTimestamp::GetDaylightBias(), 0);

  // The interval is taken from the installed clock too, which is why exactly 2.5 seconds can be
  // expected.
  const int64_t start = CTimestamp::GetTimestamp();
  clock.Advance(5 * gnxsys::kTicksPerSecond / 2);
  EXPECT_DOUBLE_EQ(CTimestamp::GetInterval(start), 2.5);
}

TEST(CTimestamp, RealCounterRunsForward) {
  const int64_t start = CTimestamp::GetTimestamp();
  const double gap = CTimestamp::GetInterval(start);
  EXPECT_GE(gap, 0.0);
  EXPECT_LT(gap, 1.0);
  // With both ends given no clock is needed; the units are nanoseconds.
  EXPECT_DOUBLE_EQ(CTimestamp::GetInterval(0, 1500000000), 1.5);
}

// The transitions that zdump reports for a zone and a year, as (month, day, hour) of
// the local wall clock just before the change, into daylight and into standard time.
struct Transitions {
  std::vector<uint32_t> to_daylight, to_standard;
};

// zdump prints a pair of lines for each transition, the last second of the old time and the first
// of the new. The loop compares neighbouring lines and records a change when isdst differs. If the
// tool cannot be run, both lists stay empty, which looks the same as a year without daylight time.
Transitions ZdumpTransitions(const std::string& zone, int year) {
  Transitions out;
  const std::string command =
      "zdump -v -c " + std::to_string(year) + "," + std::to_string(year + 1) + " " + zone + " 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char line[512];
  bool have_before = false;
  std::tm before{};
  int before_dst = 0;
  static const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  while (std::fgets(line, sizeof line, pipe)) {
    const char* local = std::strstr(line, " = ");
    const char* dst = std::strstr(line, "isdst=");
    if (!local || !dst) continue;
    char mon[4] = {};
    std::tm tm{};
    // The weekday is skipped and does not count, so six stored items make a complete line. The + 3
    // steps over the " = " in front of the local time.
    if (std::sscanf(local + 3, "%*s %3s %d %d:%d:%d %d", mon, &tm.tm_mday, &tm.tm_hour, &tm.tm_min, &tm.tm_sec,
                    &tm.tm_year) != 6)
      continue;
    for (int i = 0; i < 12; ++i)
      if (std::strcmp(mon, kMonths[i]) == 0) tm.tm_mon = i;
    tm.tm_year -= 1900;
    const int is_dst = std::atoi(dst + 6);
    // The requested range can reach into the next year, so the year of the old local time decides
    // whether a change belongs here.
    if (have_before && is_dst != before_dst && before.tm_year + 1900 == year) {
      std::tm at = before;
      at.tm_sec += 1;  // zdump prints the last second of the old time
      // Called for its side effect of normalizing the fields: 01:59:59 plus one second becomes
      // 02:00:00, carrying into the day or month if needed. It works in UTC, so the rules of the
      // current TZ cannot shift the wall time, as mktime could.
      timegm(&at);
      std::vector<uint32_t> date{static_cast<uint32_t>(at.tm_mon + 1), static_cast<uint32_t>(at.tm_mday),
                                 static_cast<uint32_t>(at.tm_hour)};
      (is_dst ? out.to_daylight : out.to_standard) = date;
    }
    before = tm;
    before_dst = is_dst;
    have_before = true;
  }
  pclose(pipe);
  return out;
}

TEST(CTimestamp, TzDatabaseZoneAgreesWithZdump) {
  // The bias is positive west of Greenwich: 300 is five hours behind UTC. Sydney goes to standard
  // time before daylight time within one calendar year, and Tokyo has no change at all.
  struct Case {
    const char* zone;
    int year;
    int32_t bias;
  } cases[] = {{"Europe/Berlin", 2007, -60},       {"America/New_York", 2007, 300}, {"Australia/Sydney", 2008, -600},
               {"Europe/Moscow", 2010, -180},      {"Asia/Tokyo", 2007, -540},      {"America/Sao_Paulo", 2015, 180}};
  const char* old = std::getenv("TZ");
  // Copied because the setenv calls below may invalidate the text that getenv points to.
  const std::string saved = old ? old : "";
  for (const Case& c : cases) {
    setenv("TZ", c.zone, 1);
    // Makes the C library take up the new TZ before CTimestamp is asked; zdump gets the zone by
    // name instead.
    tzset();
    const Transitions expected = ZdumpTransitions(c.zone, c.year);
    uint32_t m = 0, d = 0, h = 0;
    if (expected.to_daylight.empty()) {
      EXPECT_FALSE(CTimestamp::GetDaylightDate(c.year, m, d, h)) << c.zone;
      EXPECT_EQ(gnxsys::TimeZone().DaylightBias(c.year), 0) << c.zone;
    } else {
      ASSERT_TRUE(CTimestamp::GetDaylightDate(c.year, m, d, h)) << c.zone;
      EXPECT_EQ(std::vector<uint32_t>({m, d, h}), expected.to_daylight) << c.zone;
      EXPECT_EQ(gnxsys::TimeZone().DaylightBias(c.year), -60) << c.zone;
    }
    if (!expected.to_standard.empty()) {
      ASSERT_TRUE(CTimestamp::GetStandardDate(c.year, m, d, h)) << c.zone;
      EXPECT_EQ(std::vector<uint32_t>({m, d, h}), expected.to_standard) << c.zone;
    }
    EXPECT_EQ(gnxsys::TimeZone().StandardBias(c.year), c.bias) << c.zone;
  }
  EXPECT_FALSE(ZdumpTransitions("Europe/Berlin", 2007).to_daylight.empty());  // the oracle answered
  // An empty TZ means UTC to the C library, while an unset one means the system's default, so the
  // two cases are restored differently.
  if (old) setenv("TZ", saved.c_str(), 1);
  else unsetenv("TZ");
  tzset();
}

}  // namespace

// The real clock and the tz-database zone, and the fixed zone that tests install.
#include "gnxsys/time_source.h"

#include <time.h>

#include <atomic>

#include "calendar.h"

namespace gnxsys {
namespace {

constexpr int64_t kSecondsPerDay = 86400;
constexpr int64_t kTicksPerDay = kSecondsPerDay * kTicksPerSecond;

int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

class CRealClock : public CClock {
 public:
  int64_t UtcNow() override {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return kUnixEpochTicks + ts.tv_sec * kTicksPerSecond + ts.tv_nsec / 100;
  }
  int64_t Counter() override {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000000000LL + ts.tv_nsec;
  }
  int64_t CounterFrequency() override { return 1000000000; }
};

// The zone of the C library: TZ when set, else /etc/localtime, read from the tz
// database. Transitions are found by scanning the year a day at a time for a change of
// the daylight flag and then narrowing it to the second.
class CTzDatabaseZone : public CTimeZone {
 public:
  int32_t LocalOffset(int64_t utc) override {
    tm local{};
    if (!Local(FloorDiv(utc - kUnixEpochTicks, kTicksPerSecond), local)) return 0;
    return static_cast<int32_t>(local.tm_gmtoff / 60);
  }

  int32_t StandardBias(int32_t year) override {
    // The offset of a moment without daylight time: mid-January or mid-July, whichever
    // is standard time in this hemisphere.
    tm winter{}, summer{};
    const bool a = Local(UnixSeconds(year, 1, 15), winter);
    const bool b = Local(UnixSeconds(year, 7, 15), summer);
    if (a && winter.tm_isdst <= 0) return static_cast<int32_t>(-winter.tm_gmtoff / 60);
    if (b && summer.tm_isdst <= 0) return static_cast<int32_t>(-summer.tm_gmtoff / 60);
    return a ? static_cast<int32_t>(-winter.tm_gmtoff / 60) : 0;
  }

  int32_t DaylightBias(int32_t year) override {
    Change change;
    if (!FindChange(year, true, change)) return 0;
    return static_cast<int32_t>((change.before_offset - change.after_offset) / 60);
  }

  bool Transition(int32_t year, bool toDaylight, TZoneDate& date) override {
    Change change;
    if (!FindChange(year, toDaylight, change)) return false;
    const int64_t local = change.at + change.before_offset;
    int64_t y;
    int32_t m, d;
    calendar::DateOf1601(FloorDiv(local, kSecondsPerDay) + UnixEpochDays(), y, m, d);
    date.month = static_cast<uint32_t>(m);
    date.day = static_cast<uint32_t>(d);
    date.hour = static_cast<uint32_t>((local - FloorDiv(local, kSecondsPerDay) * kSecondsPerDay) / 3600);
    return true;
  }

 private:
  struct Change {
    int64_t at = 0;             // first second of the new offset, Unix time
    int64_t before_offset = 0;  // seconds east of UTC before and after
    int64_t after_offset = 0;
  };

  static int64_t UnixEpochDays() { return calendar::DaysFrom1601(1970, 1, 1); }
  static int64_t UnixSeconds(int32_t year, int32_t month, int32_t day) {
    return (calendar::DaysFrom1601(year, month, day) - UnixEpochDays()) * kSecondsPerDay + 12 * 3600;
  }
  static bool Local(int64_t seconds, tm& out) {
    const time_t t = static_cast<time_t>(seconds);
    return localtime_r(&t, &out) != nullptr;
  }

  // The change of the daylight flag to toDaylight whose local date falls in year.
  static bool FindChange(int32_t year, bool toDaylight, Change& change) {
    if (year < calendar::kFirstYear || year > calendar::kLastYear) return false;
    const int64_t first = UnixSeconds(year, 1, 1) - 2 * kSecondsPerDay;
    const int64_t days = calendar::IsLeapYear(year) ? 370 : 369;
    tm prev{};
    if (!Local(first, prev)) return false;
    for (int64_t i = 1; i <= days; ++i) {
      const int64_t t = first + i * kSecondsPerDay;
      tm cur{};
      if (!Local(t, cur)) return false;
      if ((prev.tm_isdst > 0) != (cur.tm_isdst > 0) && (cur.tm_isdst > 0) == toDaylight) {
        int64_t lo = t - kSecondsPerDay, hi = t;  // flag differs between lo and hi
        while (hi - lo > 1) {
          const int64_t mid = lo + (hi - lo) / 2;
          tm m{};
          Local(mid, m);
          ((m.tm_isdst > 0) == toDaylight ? hi : lo) = mid;
        }
        tm before{}, after{};
        Local(lo, before);
        Local(hi, after);
        const int64_t local = hi + before.tm_gmtoff;
        int64_t y;
        int32_t mo, d;
        calendar::DateOf1601(FloorDiv(local, kSecondsPerDay) + UnixEpochDays(), y, mo, d);
        if (y == year) {
          change.at = hi;
          change.before_offset = before.tm_gmtoff;
          change.after_offset = after.tm_gmtoff;
          return true;
        }
      }
      prev = cur;
    }
    return false;
  }
};

CRealClock g_real_clock;
CTzDatabaseZone g_real_zone;
std::atomic<CClock*> g_clock{nullptr};
std::atomic<CTimeZone*> g_zone{nullptr};

// The local instant (100 ns since 1601) of a zone date in year.
int64_t LocalTicks(int32_t year, const TZoneDate& d) {
  return calendar::DaysFrom1601(year, static_cast<int32_t>(d.month), static_cast<int32_t>(d.day)) * kTicksPerDay +
         static_cast<int64_t>(d.hour) * 3600 * kTicksPerSecond;
}

}  // namespace

CClock& Clock() {
  CClock* c = g_clock.load(std::memory_order_acquire);
  return c ? *c : g_real_clock;
}

CTimeZone& TimeZone() {
  CTimeZone* z = g_zone.load(std::memory_order_acquire);
  return z ? *z : g_real_zone;
}

void SetClock(CClock* clock) { g_clock.store(clock, std::memory_order_release); }
void SetTimeZone(CTimeZone* zone) { g_zone.store(zone, std::memory_order_release); }

int32_t CFixedZone::LocalOffset(int64_t utc) {
  const int64_t standard = utc - static_cast<int64_t>(m_Bias) * kTicksPerMinute;
  if (!m_HasDaylight) return -m_Bias;
  int64_t year;
  int32_t month, day;
  calendar::DateOf1601(FloorDiv(standard, kTicksPerDay), year, month, day);
  if (year < calendar::kFirstYear || year > calendar::kLastYear) return -m_Bias;
  const int32_t y = static_cast<int32_t>(year);
  // Both changes are read on the clock in force before them: the change to daylight on
  // standard time, the change back on daylight time.
  const int64_t start = LocalTicks(y, m_ToDaylight);
  const int64_t end = LocalTicks(y, m_ToStandard) + static_cast<int64_t>(m_DaylightBias) * kTicksPerMinute;
  const bool daylight = start <= end ? (standard >= start && standard < end) : (standard >= start || standard < end);
  return daylight ? -(m_Bias + m_DaylightBias) : -m_Bias;
}

bool CFixedZone::Transition(int32_t, bool toDaylight, TZoneDate& date) {
  if (!m_HasDaylight) return false;
  date = toDaylight ? m_ToDaylight : m_ToStandard;
  return true;
}

}  // namespace gnxsys

// Where the system layer's time comes from: the clock and the time zone.
//
// CTimestamp asks these two providers and nothing else, so a test (or the error log's
// stamp test) can install a fixed clock or a made-up zone and get repeatable results.
// The real clock reads CLOCK_REALTIME and CLOCK_MONOTONIC; the real zone reads the tz
// database of the running zone (TZ, else /etc/localtime) through the C library.
//
// Installing a provider is not synchronised with readers: install before the threads
// that read the time start, and restore (SetClock(nullptr)) after they end.
#pragma once

#include <cstdint>

namespace gnxsys {

// 100-nanosecond units per second, and the count between 1 January 1601 and the Unix
// epoch: time stamps are the handheld's file-time form.
constexpr int64_t kTicksPerSecond = 10000000;
constexpr int64_t kTicksPerMinute = 60 * kTicksPerSecond;
constexpr int64_t kUnixEpochTicks = 116444736000000000LL;

class CClock {
 public:
  virtual ~CClock() = default;
  // Universal time now, 100 ns units since 1 January 1601.
  virtual int64_t UtcNow() = 0;
  // A monotonic counter and its ticks per second (0 when there is none).
  virtual int64_t Counter() = 0;
  virtual int64_t CounterFrequency() = 0;
};

// A transition of the zone between standard and daylight time: the local wall-clock
// month (1-12), day (1-31) and hour (0-23) at which the clocks are changed, read on the
// clock that is in force just before the change.
struct TZoneDate {
  uint32_t month = 0;
  uint32_t day = 0;
  uint32_t hour = 0;
};

class CTimeZone {
 public:
  virtual ~CTimeZone() = default;
  // Minutes to add to universal time to get the local time at utc (100 ns since 1601).
  virtual int32_t LocalOffset(int64_t utc) = 0;
  // The standard bias of year, in minutes: UTC = local standard time + bias.
  virtual int32_t StandardBias(int32_t year) = 0;
  // The extra bias during daylight time of year (normally -60); 0 when the zone keeps
  // no daylight time that year.
  virtual int32_t DaylightBias(int32_t year) = 0;
  // The transition of year into daylight time (toDaylight) or back into standard time.
  // False when the zone has none that year; date is then untouched.
  virtual bool Transition(int32_t year, bool toDaylight, TZoneDate& date) = 0;
};

// The providers in use; never null.
CClock& Clock();
CTimeZone& TimeZone();

// Installs a provider; null restores the real one. The caller keeps ownership and keeps
// the object alive while it is installed.
void SetClock(CClock* clock);
void SetTimeZone(CTimeZone* zone);

// A clock that stands still until told otherwise. Its counter runs at 10^9 per second
// and moves with Advance.
class CFixedClock : public CClock {
 public:
  explicit CFixedClock(int64_t utc) : m_Utc(utc) {}
  int64_t UtcNow() override { return m_Utc; }
  int64_t Counter() override { return m_Counter; }
  int64_t CounterFrequency() override { return 1000000000; }
  void Set(int64_t utc) { m_Utc = utc; }
  void Advance(int64_t ticks) { m_Utc += ticks; m_Counter += ticks * 100; }

 private:
  int64_t m_Utc;
  int64_t m_Counter = 0;
};

// A zone with one fixed rule for every year: standard bias, and optionally a daylight
// period from daylight date to standard date (northern or southern order both work).
class CFixedZone : public CTimeZone {
 public:
  // No daylight time.
  explicit CFixedZone(int32_t standardBias) : m_Bias(standardBias) {}
  CFixedZone(int32_t standardBias, int32_t daylightBias, TZoneDate toDaylight, TZoneDate toStandard)
      : m_Bias(standardBias), m_DaylightBias(daylightBias), m_HasDaylight(true),
        m_ToDaylight(toDaylight), m_ToStandard(toStandard) {}

  int32_t LocalOffset(int64_t utc) override;
  int32_t StandardBias(int32_t) override { return m_Bias; }
  int32_t DaylightBias(int32_t) override { return m_HasDaylight ? m_DaylightBias : 0; }
  bool Transition(int32_t year, bool toDaylight, TZoneDate& date) override;

 private:
  int32_t m_Bias;
  int32_t m_DaylightBias = 0;
  bool m_HasDaylight = false;
  TZoneDate m_ToDaylight, m_ToStandard;
};

}  // namespace gnxsys

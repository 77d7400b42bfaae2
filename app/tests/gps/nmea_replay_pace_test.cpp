// The replay keeps the recording's pace: each record is due at its time offset from
// the first, whatever each step's own work takes. Both on the clock alone (a long
// log, steps that take time) and through the service with a window that is slow to
// take what was posted.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "gnxsys/time_source.h"
#include "gps/nmea_service.h"
#include "nmea_service_support.h"
#include "nmea_test_support.h"

namespace qrl::testing {
namespace {

constexpr int64_t kTicksPerMs = gnxsys::kTicksPerSecond / 1000;

gnx::CTimestamp RecordTime(int64_t ms, bool dated) {
  gnx::CTimestamp t;
  const int64_t s = ms / 1000;
  t.SetValue(dated ? 2026 : -1, dated ? 12 : -1, dated ? 17 : -1, static_cast<int32_t>(10 + s / 3600),
             static_cast<int32_t>(s / 60 % 60), static_cast<int32_t>(s % 60), static_cast<int32_t>(ms % 1000), true);
  return t;
}

// Replays records stepMs apart through the clock the way the reader does: the record
// is taken when read, the reader's passes come every passMs until it is due, it is
// offered again and posted, and then the post and the next read take workMs. Returns
// the time from the first post to the last.
int64_t ReplayMs(int records, int64_t stepMs, double factor, int64_t passMs, int64_t workMs, bool dated,
                 int64_t* earliest) {
  gnxsys::CFixedClock clock(gnxsys::kUnixEpochTicks + 1797500000LL * gnxsys::kTicksPerSecond);
  gnxsys::SetClock(&clock);
  TNmeaReplayClock pace;
  pace.SetFactor(factor);
  const int64_t start = clock.UtcNow();
  *earliest = INT64_MAX;
  int64_t last = start;
  for (int i = 0; i < records; ++i) {
    const gnx::CTimestamp time = RecordTime(i * stepMs, dated);
    int64_t remaining = pace.Advance(time);
    while (remaining >= 1) {
      clock.Advance(passMs * kTicksPerMs);
      remaining = pace.GetRemaining();
    }
    EXPECT_LT(pace.Advance(time), 1) << "offered again, the record stays due";
    last = clock.UtcNow();
    // Never early: a record goes at or after its offset.
    const int64_t lead = static_cast<int64_t>(static_cast<double>(i * stepMs) * factor) - (last - start) / kTicksPerMs;
    *earliest = std::min(*earliest, -lead);
    clock.Advance(workMs * kTicksPerMs);
  }
  gnxsys::SetClock(nullptr);
  return (last - start) / kTicksPerMs;
}

TEST(NmeaReplayPace, ATenMinuteLogReplaysInTenMinutes) {
  struct Case {
    const char* what;
    int records;
    int64_t stepMs;
    double factor;
    int64_t passMs, workMs;
    bool dated;
    int64_t expectMs;
  } cases[] = {
      {"1 Hz, dated, 80 ms of work a record", 601, 1000, 1.0, 30, 80, true, 600000},
      {"1 Hz, times of day only", 601, 1000, 1.0, 30, 80, false, 600000},
      {"5 Hz, passes as slow as the records", 3001, 200, 1.0, 200, 150, true, 600000},
      {"1 Hz at half the delays", 601, 1000, 0.5, 30, 80, true, 300000},
      {"3 Hz at a fifth (steps that do not divide evenly)", 1801, 333, 0.2, 15, 10, true, 119880},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int64_t earliest = 0;
    const int64_t took = ReplayMs(c.records, c.stepMs, c.factor, c.passMs, c.workMs, c.dated, &earliest);
    EXPECT_NEAR(static_cast<double>(took), static_cast<double>(c.expectMs), c.expectMs * 0.01);
    EXPECT_GE(earliest, 0) << "a record went before its time";
  }
}

TEST(NmeaReplayPace, FactorZeroAndResetsStartTheScheduleAnew) {
  int64_t earliest = 0;
  EXPECT_EQ(ReplayMs(100, 1000, 0.0, 5, 3, true, &earliest), 99 * 3) << "factor 0: only the work counts";
  // A replay begun again (reset) is due from its new first record; a step back in time
  // or a gap past midnight (times of day only) waits nothing.
  gnxsys::CFixedClock clock(gnxsys::kUnixEpochTicks + 1797500000LL * gnxsys::kTicksPerSecond);
  gnxsys::SetClock(&clock);
  TNmeaReplayClock pace;
  EXPECT_LT(pace.Advance(RecordTime(5000, true)), 1);
  EXPECT_EQ(pace.Advance(RecordTime(6000, true)), 1000);
  clock.Advance(10000 * kTicksPerMs);
  pace.Reset();
  EXPECT_LT(pace.Advance(RecordTime(7000, true)), 1);
  EXPECT_EQ(pace.Advance(RecordTime(8000, true)), 1000);
  EXPECT_EQ(pace.Advance(RecordTime(2000, true)), 1000) << "backwards: due with the record before";
  gnx::CTimestamp noTime;
  EXPECT_EQ(pace.Advance(noTime), 0) << "a record without a time goes at once";
  EXPECT_EQ(pace.GetRemaining(), 1000) << "and leaves the schedule as it was";
  gnxsys::SetClock(nullptr);
}

// Through the service: the window takes each fix 300 ms after it was posted (the
// user-interface thread's work). Each fix is still posted exactly one second after the
// one before, on a clock that only the test moves.
TEST_F(NmeaServiceTest, ReplayPostsEachFixAtItsOffsetFromTheFirst) {
  CSteppedClock& clock = InstallClock();
  std::string log;
  constexpr int kFixes = 6;
  for (int i = 0; i < kFixes; ++i) {
    char body[128];
    std::snprintf(body, sizeof body, "GPRMC,1200%02d.00,A,50%02d.000,N,01000.000,E,0.0,0.0,171226,,", i, i);
    log += Sentence(body);
  }
  const std::string path = WriteFile("pace.nmea", log);
  std::unique_ptr<CNmeaService> service = MakeService();
  service->SetEmulation(1);
  service->SetEmulationFile(Text(path));
  ASSERT_TRUE(service->Start());
  auto posted = [] {
    MSG msg;
    return PeekMessageW(&msg, 0, CNmeaService::kMsgPosition, CNmeaService::kMsgPosition, PM_NOREMOVE) != 0;
  };
  auto fixes = [&] {
    size_t n = 0;
    for (const TPosted& p : m_Got) n += p.message == CNmeaService::kMsgPosition;
    return n;
  };
  for (int i = 0; i < kFixes; ++i) {
    SCOPED_TRACE(i);
    if (i > 0) clock.AdvanceMs(700);  // 300 + 700: the fix's offset from the one before
    // Waits for the post itself, without taking it.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!posted() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(posted()) << "fix " << i << " not posted at its offset";
    clock.AdvanceMs(300);  // the window is busy, then takes the fix
    ASSERT_TRUE(PumpUntil([&] { return fixes() == static_cast<size_t>(i + 1); }));
  }
  service->Stop(false);
  gnxsys::SetClock(nullptr);
  m_ClockInstalled = false;
}

}  // namespace
}  // namespace qrl::testing

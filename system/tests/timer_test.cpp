/*
 * Drives CTimer with a clock that moves when told to, so the expected gaps are exact. Step
 * advances that clock and then empties the message queue; observers are called on the test's own
 * thread while Pump dispatches. Observer logs the reported gaps, and the tests compare these logs
 * with the time stepped.
 */
#include "gnxsys/timer.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/clock.h"
#include "platform/message_queue.h"
#include "platform/timers.h"

namespace {

using gnxsys::CTimer;

struct Observer : gnxsys::CTimeObserver {
  std::vector<uint32_t> ticks;
  std::function<void()> on_tick;
  void OnTimer(uint32_t elapsed) override {
    // Logged before on_tick runs, so a handler that looks at ticks.size() counts the current tick
    // too.
    ticks.push_back(elapsed);
    if (on_tick) on_tick();
  }
};

void Pump() {
  MSG msg;
  while (PeekMessageW(&msg, 0, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
}

void Step(DWORD ms) {
  platform::AdvanceClock(ms);
  Pump();
}

void NoOp(HWND, UINT, UINT_PTR, DWORD) {}

// Uses up window-less ids until the next one handed out is last + gap.
void SkipIdsTo(UINT_PTR last, UINT_PTR gap) {
  for (;;) {
    const UINT_PTR id = SetTimer(0, 0, 1000, &NoOp);
    KillTimer(0, id);
    if (id + 1 >= last + gap) return;
  }
}

class CTimerTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::UseDrivenClock(5000); }
  void TearDown() override { platform::UseRealClock(); }
};

TEST_F(CTimerTest, FirstTickReportsThePeriodAndALateTickTheRealGap) {
  Observer o;
  ASSERT_TRUE(CTimer::Run(&o, 1000));
  ASSERT_TRUE(CTimer::Run(&o, 50));  // keeps the first timer and its interval
  EXPECT_TRUE(CTimer::IsRun(&o));
  Step(50);
  EXPECT_TRUE(o.ticks.empty());
  Step(950);
  EXPECT_EQ(o.ticks, std::vector<uint32_t>({1000}));
  // Two and a half periods pass, yet one tick of 2500 is expected, not two of 1000.
  platform::AdvanceClock(2500);  // a busy loop: no messages read meanwhile
  Pump();
  EXPECT_EQ(o.ticks, std::vector<uint32_t>({1000, 2500}));
  CTimer::Stop(&o);
  EXPECT_FALSE(CTimer::IsRun(&o));
  Step(5000);
  EXPECT_EQ(o.ticks.size(), 2u);
}

TEST_F(CTimerTest, ThreeObserversInOneBucket) {
  Observer a, b, c;
  ASSERT_TRUE(CTimer::Run(&a, 100));
  const UINT_PTR first = SetTimer(0, 0, 1000, &NoOp);  // learn where the ids stand
  KillTimer(0, first);
  // This relies on ids being handed out in sequence. If a has id n, first is n + 1; a gap of 255
  // then gives b the id n + 256, and the next call brings c to n + 512. Their equal remainders
  // modulo 256 are meant to make them share a bucket.
  SkipIdsTo(first, 255);
  ASSERT_TRUE(CTimer::Run(&b, 100));
  SkipIdsTo(first + 256, 255);
  ASSERT_TRUE(CTimer::Run(&c, 100));

  Step(100);
  EXPECT_EQ(a.ticks.size(), 1u);
  EXPECT_EQ(b.ticks.size(), 1u);
  EXPECT_EQ(c.ticks.size(), 1u);
  CTimer::Stop(&a);  // the inline pair goes; the chain moves up
  EXPECT_FALSE(CTimer::IsRun(&a));
  EXPECT_TRUE(CTimer::IsRun(&b));
  EXPECT_TRUE(CTimer::IsRun(&c));
  Step(100);
  EXPECT_EQ(a.ticks.size(), 1u);
  EXPECT_EQ(b.ticks, std::vector<uint32_t>({100, 100}));
  EXPECT_EQ(c.ticks, std::vector<uint32_t>({100, 100}));
  CTimer::Stop(&c);
  CTimer::Stop(&b);
  EXPECT_FALSE(CTimer::IsRun(&b));
}

TEST_F(CTimerTest, StopInsideATick) {
  Observer a, b;
  a.on_tick = [&] { CTimer::Stop(&a); };
  ASSERT_TRUE(CTimer::Run(&a, 200));
  ASSERT_TRUE(CTimer::Run(&b, 200));
  b.on_tick = [&] {
    if (b.ticks.size() == 2) CTimer::Stop(&b);
  };
  Step(200);
  Step(200);
  Step(200);
  EXPECT_EQ(a.ticks, std::vector<uint32_t>({200}));
  EXPECT_EQ(b.ticks, std::vector<uint32_t>({200, 200}));
  EXPECT_FALSE(CTimer::IsRun(&a));
  EXPECT_FALSE(CTimer::IsRun(&b));
}

}  // namespace

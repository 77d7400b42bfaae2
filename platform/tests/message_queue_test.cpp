#include "platform/message_queue.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/clock.h"
#include "platform/timers.h"
#include "thread_queue.h"

namespace {

class MessageQueue : public ::testing::Test {
 protected:
  void SetUp() override { platform::UseDrivenClock(0); }
  void TearDown() override {
    MSG m;
    while (PeekMessageW(&m, 0, 0, 0, PM_REMOVE)) {
    }
    platform::SetIdleHook(nullptr);
    platform::UseRealClock();
  }
};

TEST_F(MessageQueue, PostedMessagesComeOutInOrderThroughFilters) {
  for (UINT i = 0; i < 5; ++i) ASSERT_TRUE(PostMessageW(0, WM_USER + i, i, -static_cast<LPARAM>(i)));
  MSG m{};
  // A look that removes nothing sees the head again and again.
  ASSERT_TRUE(PeekMessageW(&m, 0, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(m.message, WM_USER);
  ASSERT_TRUE(PeekMessageW(&m, 0, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(m.message, WM_USER);
  // A range takes the first message inside it and leaves the others in order.
  ASSERT_TRUE(PeekMessageW(&m, 0, WM_USER + 3, WM_USER + 4, PM_REMOVE));
  EXPECT_EQ(m.message, WM_USER + 3);
  EXPECT_EQ(m.wParam, 3u);
  EXPECT_EQ(m.lParam, -3);
  EXPECT_FALSE(PeekMessageW(&m, 0, WM_APP, WM_APP + 10, PM_REMOVE));
  std::vector<UINT> rest;
  while (PeekMessageW(&m, 0, 0, 0, PM_REMOVE)) rest.push_back(m.message - WM_USER);
  EXPECT_EQ(rest, (std::vector<UINT>{0, 1, 2, 4}));
  EXPECT_EQ(GetMessageW(nullptr, 0, 0, 0), -1);
  EXPECT_EQ(GetMessageW(&m, 12345, 0, 0), -1);  // no such window
}

TEST_F(MessageQueue, QuitComesAfterPostedMessagesAndPassesEveryFilter) {
  PostMessageW(0, WM_USER, 0, 0);
  PostQuitMessage(7);
  MSG m{};
  ASSERT_EQ(GetMessageW(&m, 0, 0, 0), 1);
  EXPECT_EQ(m.message, WM_USER);
  // Even a loop that only wants paint messages learns that the program ends.
  ASSERT_EQ(GetMessageW(&m, 0, 0x000F, 0x000F), 0);
  EXPECT_EQ(m.message, WM_QUIT);
  EXPECT_EQ(m.wParam, 7u);
  EXPECT_FALSE(PeekMessageW(&m, 0, 0, 0, PM_REMOVE));
}

TEST_F(MessageQueue, QuitSeenByANestedLoopEndsTheOuterOne) {
  PostMessageW(0, WM_USER, 0, 0);  // makes the outer loop open a nested one
  PostQuitMessage(3);
  std::vector<int> trace;
  MSG m{};
  while (GetMessageW(&m, 0, 0, 0)) {
    trace.push_back(1);
    MSG inner{};
    while (true) {
      if (GetMessageW(&inner, 0, 0, 0) == 0) {
        trace.push_back(2);
        PostQuitMessage(static_cast<int>(inner.wParam));  // hand the end on outwards
        break;
      }
    }
  }
  EXPECT_EQ(trace, (std::vector<int>{1, 2}));
  EXPECT_EQ(m.wParam, 3u);
}

// Timer procedures record into this.
struct Tick {
  UINT_PTR id;
  DWORD time;
};
std::vector<Tick> g_ticks;
void RecordTick(HWND hwnd, UINT message, UINT_PTR id, DWORD time) {
  EXPECT_EQ(hwnd, 0u);
  EXPECT_EQ(message, WM_TIMER);
  g_ticks.push_back(Tick{id, time});
}

void Pump() {
  MSG m;
  while (PeekMessageW(&m, 0, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
}

TEST_F(MessageQueue, TimersFireOnlyWhenTheDrivenClockMoves) {
  struct Case {
    UINT period;
    std::vector<DWORD> advances;  // pump after each
    std::vector<DWORD> times;     // tick times seen
  };
  const Case cases[] = {
      {1000, {999}, {}},
      {1000, {1000}, {1000}},
      {1000, {500, 500, 500, 500}, {1000, 2000}},
      {1000, {3500}, {3500}},             // late: once, with the real time
      {1000, {3500, 1000}, {3500, 4500}},  // next due a period after the late tick
      {50, {10, 40, 50, 49, 1}, {50, 100, 150}},
      {0, {0, 9, 1, 10}, {10, 20}},  // a period below the minimum counts as 10 ms
  };
  for (const Case& c : cases) {
    platform::UseDrivenClock(0);
    g_ticks.clear();
    const UINT_PTR id = SetTimer(0, 0, c.period, RecordTick);
    ASSERT_NE(id, 0u);
    for (DWORD a : c.advances) {
      platform::AdvanceClock(a);
      Pump();
    }
    std::vector<DWORD> times;
    for (const Tick& t : g_ticks) {
      EXPECT_EQ(t.id, id);
      times.push_back(t.time);
    }
    EXPECT_EQ(times, c.times) << "period " << c.period;
    EXPECT_TRUE(KillTimer(0, id));
  }
}

TEST_F(MessageQueue, WindowlessTimerIdsRunInSequence) {
  const UINT_PTR first = SetTimer(0, 77, 10, RecordTick);  // the id asked for is ignored
  ASSERT_NE(first, 0u);
  UINT_PTR last = first;
  for (int i = 0; i < 256; ++i) {
    const UINT_PTR id = SetTimer(0, 0, 10, RecordTick);
    EXPECT_EQ(id, last + 1);
    last = id;
    if (i < 255) {
      EXPECT_TRUE(KillTimer(0, id));
    }
  }
  EXPECT_EQ(last - first, 256u);  // two timers in the same bucket of 256
  EXPECT_TRUE(KillTimer(0, first));
  EXPECT_TRUE(KillTimer(0, last));
  EXPECT_FALSE(KillTimer(0, last));
  EXPECT_EQ(SetTimer(0, 0, 10, nullptr), 0u);
  EXPECT_EQ(SetTimer(999999, 1, 10, nullptr), 0u);  // no such window
}

TEST_F(MessageQueue, KillingATimerDropsItsPendingTick) {
  g_ticks.clear();
  const UINT_PTR id = SetTimer(0, 0, 100, RecordTick);
  platform::AdvanceClock(100);
  MSG m{};
  ASSERT_TRUE(PeekMessageW(&m, 0, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(m.message, WM_TIMER);
  EXPECT_EQ(m.wParam, id);
  EXPECT_EQ(m.time, 100u);
  EXPECT_TRUE(KillTimer(0, id));
  EXPECT_FALSE(PeekMessageW(&m, 0, 0, 0, PM_NOREMOVE));
  // A tick taken before the kill is not delivered to a dead timer's procedure.
  const UINT_PTR id2 = SetTimer(0, 0, 100, RecordTick);
  platform::AdvanceClock(100);
  ASSERT_TRUE(PeekMessageW(&m, 0, 0, 0, PM_REMOVE));
  EXPECT_TRUE(KillTimer(0, id2));
  DispatchMessageW(&m);
  EXPECT_TRUE(g_ticks.empty());
}

// The platform's own beat (the test script's player) ticks as the system timer message,
// which a filter for WM_TIMER does not take, through its procedure, until it is killed.
std::vector<UINT> g_systemTicks;
void RecordSystemTick(HWND hwnd, UINT message, UINT_PTR, DWORD) {
  EXPECT_EQ(hwnd, 0u);
  g_systemTicks.push_back(message);
}

TEST_F(MessageQueue, ASystemTimerTicksAsTheSystemTimerMessage) {
  g_systemTicks.clear();
  const UINT_PTR id = platform::SetSystemTimer(20, RecordSystemTick);
  ASSERT_NE(id, 0u);
  platform::AdvanceClock(20);
  MSG m{};
  EXPECT_FALSE(PeekMessageW(&m, 0, WM_TIMER, WM_TIMER, PM_NOREMOVE));
  ASSERT_TRUE(PeekMessageW(&m, 0, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_SYSTIMER);
  EXPECT_EQ(m.wParam, id);
  DispatchMessageW(&m);
  EXPECT_EQ(g_systemTicks, std::vector<UINT>{WM_SYSTIMER});
  EXPECT_TRUE(KillTimer(0, id));
  platform::AdvanceClock(20);
  EXPECT_FALSE(PeekMessageW(&m, 0, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(platform::SetSystemTimer(20, nullptr), 0u);
}

// What the test script's idle wait waits out: a quick timer without a window (a blink)
// until it is killed, but neither a slow one (the GPS beat) nor the one it names (its
// own).
void OtherTick(HWND, UINT, UINT_PTR, DWORD) {}

TEST_F(MessageQueue, OnlyQuickWindowlessTimersCountAsWorkUnderWay) {
  platform::ThreadQueue& queue = platform::CurrentQueue();
  EXPECT_FALSE(queue.HasShortTimer(100, OtherTick));
  const UINT_PTR beat = SetTimer(0, 0, 1000, RecordTick);
  const UINT_PTR own = SetTimer(0, 0, 20, OtherTick);
  EXPECT_FALSE(queue.HasShortTimer(100, OtherTick));
  const UINT_PTR blink = SetTimer(0, 0, 100, RecordTick);
  EXPECT_TRUE(queue.HasShortTimer(100, OtherTick));
  EXPECT_TRUE(KillTimer(0, blink));
  EXPECT_FALSE(queue.HasShortTimer(100, OtherTick));
  EXPECT_TRUE(KillTimer(0, beat));
  EXPECT_TRUE(KillTimer(0, own));
}

TEST_F(MessageQueue, PostedMessagesComeBeforeDueTimers) {
  const UINT_PTR id = SetTimer(0, 0, 10, RecordTick);
  platform::AdvanceClock(10);
  PostMessageW(0, WM_USER, 0, 0);
  MSG m{};
  ASSERT_TRUE(PeekMessageW(&m, 0, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_USER);
  ASSERT_TRUE(PeekMessageW(&m, 0, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_TIMER);
  KillTimer(0, id);
}

TEST_F(MessageQueue, IdleHookDrivesAWaitingLoop) {
  g_ticks.clear();
  const UINT_PTR id = SetTimer(0, 0, 250, RecordTick);
  int idles = 0;
  platform::SetIdleHook([&] {
    ++idles;
    if (g_ticks.size() == 3) {
      PostQuitMessage(0);
    } else {
      platform::AdvanceClock(100);
    }
    return true;
  });
  MSG m{};
  while (GetMessageW(&m, 0, 0, 0)) DispatchMessageW(&m);
  ASSERT_EQ(g_ticks.size(), 3u);
  EXPECT_EQ(g_ticks[0].time, 300u);
  EXPECT_EQ(g_ticks[1].time, 600u);
  EXPECT_EQ(g_ticks[2].time, 900u);
  EXPECT_EQ(idles, 10);
  KillTimer(0, id);
}

TEST(RealClock, TickCountFollowsTheMonotonicClock) {
  platform::UseRealClock();
  const DWORD a = GetTickCount();
  const DWORD r = platform::RealTickCount();
  EXPECT_LE(static_cast<int32_t>(r - a), 5);
  EXPECT_FALSE(platform::IsClockDriven());
  platform::UseDrivenClock(42);
  EXPECT_EQ(GetTickCount(), 42u);
  platform::AdvanceClock(8);
  EXPECT_EQ(GetTickCount(), 50u);
  platform::UseRealClock();
}

TEST(RealClock, GetMessageWaitsForARealTimer) {
  platform::UseRealClock();
  g_ticks.clear();
  const DWORD start = GetTickCount();
  const UINT_PTR id = SetTimer(0, 0, 20, RecordTick);
  MSG m{};
  ASSERT_EQ(GetMessageW(&m, 0, 0, 0), 1);
  DispatchMessageW(&m);
  ASSERT_EQ(g_ticks.size(), 1u);
  EXPECT_GE(static_cast<int32_t>(g_ticks[0].time - start), 20);
  KillTimer(0, id);
}

}  // namespace

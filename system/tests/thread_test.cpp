#include "gnxsys/thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "gnxsys/event.h"
#include "gnxsys/info.h"
#include "gnxsys/interlocked.h"
#include "gnxsys/mutex.h"
#include "platform/testing/temp_folder.h"

namespace gnxsys {
namespace {

using Clock = std::chrono::steady_clock;

int64_t MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

class ThreadTest : public ::testing::Test {
 protected:
  ThreadTest() { CThread::DefineStackBase(); }
  CInfo info_;
};

// What the new thread saw of its own stack, handed back to the test.
struct StackProbe {
  std::atomic<bool> recorded_before_return{false};
  std::atomic<const int*> local{nullptr};
  std::atomic<bool> own_local_is_stack{false};
  std::atomic<bool> main_local_is_stack{true};
  const int* main_local = nullptr;
  CEvent may_end;
};

int32_t ProbeStack(void* p) {
  auto* probe = static_cast<StackProbe*>(p);
  int local = 1;
  probe->local = &local;
  probe->own_local_is_stack = CThread::IsStackPtr(&local);
  probe->main_local_is_stack = CThread::IsStackPtr(probe->main_local);
  probe->may_end.WaitForEvent(0);  // keeps its frame alive while the test looks
  return 7;
}

TEST_F(ThreadTest, StartHandshakeAndStackRanges) {
  int main_local = 0;
  StackProbe probe;
  probe.main_local = &main_local;
  probe.may_end.Create(true, true);
  CThread thread;
  ASSERT_TRUE(thread.Connect(ProbeStack, &probe, true));
  EXPECT_TRUE(thread.IsConnected());
  // The new thread's locals are its own, not this thread's; heap memory is nobody's.
  while (probe.local == nullptr) std::this_thread::yield();
  auto heap = std::make_unique<int>(0);
  EXPECT_TRUE(CThread::IsStackPtr(&main_local));
  EXPECT_FALSE(CThread::IsStackPtr(probe.local.load()));
  EXPECT_FALSE(CThread::IsStackPtr(heap.get()));
  probe.may_end.Set(false);
  EXPECT_TRUE(thread.WaitForThread(CThread::kInfinite));
  EXPECT_TRUE(probe.own_local_is_stack);
  EXPECT_FALSE(probe.main_local_is_stack);
  EXPECT_FALSE(thread.IsConnected());
  EXPECT_TRUE(thread.IsTerminated());
}

int32_t CheckRecorded(void* p) {
  int local = 0;
  // Nothing in the new thread runs before the range is recorded, so the waiting side
  // sees the flag only after Connect returned... and the thread sees its own range.
  static_cast<std::atomic<bool>*>(p)->store(CThread::IsStackPtr(&local));
  return 0;
}

TEST_F(ThreadTest, ConnectWithWaitReturnsAfterTheRangeIsRecorded) {
  // The start event is signalled only after the range is recorded; a thread function
  // that blocks forever would otherwise still let Connect return.
  std::atomic<bool> saw_own_stack{false};
  CThread thread;
  ASSERT_TRUE(thread.Connect(CheckRecorded, &saw_own_stack, true));
  EXPECT_TRUE(thread.WaitForThread(2000));
  EXPECT_TRUE(saw_own_stack);
  EXPECT_EQ(CThread::WaitForSingleObject(thread.GetHandle(), 0), CThread::kWaitObject0);  // handle kept
  thread.Disconnect();
  EXPECT_EQ(thread.GetHandle(), 0u);
}

TEST_F(ThreadTest, ThreadsWithoutARecordedRangeSeeNoStack) {
  std::atomic<int> answer{-1};
  std::thread plain([&] {
    int local = 0;
    answer = CThread::IsStackPtr(&local) ? 1 : 0;
  });
  plain.join();
  EXPECT_EQ(answer, 0);
}

class Refuser : public CInfoEvents {
 public:
  bool OnThreadConnect() override { ++asked; return false; }
  int asked = 0;
};

int32_t Nothing(void*) { return 0; }

TEST_F(ThreadTest, OnlyTheFirstObserverDecidesAThreadStart) {
  Refuser first, second;
  CInfo::AppendEvents(&first);
  CInfo::AppendEvents(&second);
  CThread thread;
  EXPECT_FALSE(thread.Connect(Nothing, nullptr, true));
  EXPECT_FALSE(thread.IsConnected());
  EXPECT_EQ(first.asked, 1);
  EXPECT_EQ(second.asked, 0);
  CInfo::RemoveEvents(&first);
  CInfo::RemoveEvents(&second);
}

int32_t LoopUntilStopped(void* p) {
  auto* passes = static_cast<std::atomic<int>*>(p);
  while (!CThread::IsStopRequested()) {
    ++*passes;
    CThread::Sleep(1);
  }
  return 0;
}

int32_t IgnoreStop(void* p) {
  static_cast<CEvent*>(p)->WaitForEvent(0);
  return 0;
}

TEST_F(ThreadTest, DisconnectStopsJoinsOrLeavesTheThreadDetached) {
  std::atomic<int> passes{0};
  CThread looping;
  ASSERT_TRUE(looping.Connect(LoopUntilStopped, &passes, true));
  looping.Disconnect();
  EXPECT_FALSE(looping.IsConnected());
  EXPECT_FALSE(CThread::IsStopRequested());  // only service threads are asked

  // A thread that ignores the request is left running, and the object can go.
  platform::testing::TempFolder folder;
  auto release = std::make_unique<CEvent>();
  release->Create(true, true);
  {
    CThread stubborn;
    ASSERT_TRUE(stubborn.Connect(IgnoreStop, release.get(), true));
    Clock::time_point start = Clock::now();
    stubborn.Disconnect(30);
    EXPECT_LT(MillisecondsSince(start), 1000);
    EXPECT_EQ(stubborn.GetHandle(), 0u);
  }
  EXPECT_NE(folder.Read("Errors.txt").find("left running detached"), std::string::npos);
  release->Set(false);
  CThread::Sleep(20);  // the detached thread ends on its own; the event must outlive it
}

TEST_F(ThreadTest, WaitForThreadIsBoundedAndSoundWhileTheThreadEnds) {
  CEvent go;
  go.Create(true, true);
  CThread thread;
  EXPECT_TRUE(thread.WaitForThread(0));  // no thread: nothing to wait for
  ASSERT_TRUE(thread.Connect(IgnoreStop, &go, false));
  Clock::time_point start = Clock::now();
  EXPECT_FALSE(thread.WaitForThread(20));
  EXPECT_GE(MillisecondsSince(start), 19);
  std::atomic<int> ended{0};
  std::thread waiters[2] = {std::thread([&] { ended += thread.WaitForThread(CThread::kInfinite); }),
                            std::thread([&] { ended += thread.WaitForThread(5000); })};
  go.Set(false);
  for (auto& w : waiters) w.join();
  EXPECT_EQ(ended, 2);
}

TEST_F(ThreadTest, PrioritiesAreRecorded) {
  CThread thread;
  EXPECT_EQ(thread.GetPriority(), CThread::Normal);
  struct Case {
    int32_t set, expected;
  } cases[] = {{0, 0}, {1, 1}, {4, 4}, {3, 3}, {7, 2}, {-1, 2}, {2, 2}};
  for (const Case& c : cases) {
    thread.SetPriority(static_cast<CThread::TPriority>(c.set));
    EXPECT_EQ(thread.GetPriority(), c.expected) << c.set;
  }
  thread.SetPriority(CThread::Lowest);
  std::atomic<int> passes{0};
  ASSERT_TRUE(thread.Connect(LoopUntilStopped, &passes, true));
  thread.SetPriority(CThread::Idle);
  EXPECT_EQ(thread.GetPriority(), CThread::Idle);
  thread.Disconnect();
}

TEST_F(ThreadTest, ValuesArePerThread) {
  int mine = 0, theirs = 0;
  EXPECT_EQ(CThread::GetValue(), nullptr);
  CThread::SetValue(&mine);
  std::atomic<void*> seen{&mine};
  std::thread other([&] {
    seen = CThread::GetValue();
    CThread::SetValue(&theirs);
  });
  other.join();
  EXPECT_EQ(seen, nullptr);
  EXPECT_EQ(CThread::GetValue(), &mine);
  EXPECT_TRUE(CThread::SetLocale(0));
  EXPECT_TRUE(CThread::SetLocale(2));
  EXPECT_FALSE(CThread::SetLocale(3));
  EXPECT_FALSE(CThread::SetLocale(-1));
}

TEST(ThreadWithoutInfo, SlotsAnswerNothing) {
  ASSERT_EQ(CInfo::Instance(), nullptr);
  int local = 0;
  EXPECT_EQ(CThread::GetValue(), nullptr);
  EXPECT_FALSE(CThread::IsStackPtr(&local));
}

TEST(Mutex, IsRecursiveAndCountsNestedEntries) {
  CMutex mutex;
  mutex.Lock();
  mutex.Lock();
  EXPECT_TRUE(mutex.IsLocked());
  mutex.Unlock();
  EXPECT_TRUE(mutex.IsLocked());
  // Another thread cannot enter while this one holds it.
  std::atomic<bool> entered{false};
  std::thread other([&] {
    mutex.Lock();
    entered = true;
    mutex.Unlock();
  });
  CThread::Sleep(10);
  EXPECT_FALSE(entered);
  mutex.Unlock();
  other.join();
  EXPECT_TRUE(entered);
  EXPECT_FALSE(mutex.IsLocked());
}

// Threads that take the lock, nested, many times over while the others wait on it: no
// increment is lost and no waiter sleeps on after the lock was given back.
TEST(Mutex, ContendedThreadsLoseNoUpdateAndAllFinish) {
  CMutex mutex;
  int64_t counter = 0;
  constexpr int kThreads = 6, kRounds = 20000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < kRounds; ++i) {
        mutex.Lock();
        mutex.Lock();
        const int64_t seen = counter;
        if (i % 64 == 0) std::this_thread::yield();  // hold it a while, so that others sleep
        counter = seen + 1;
        mutex.Unlock();
        mutex.Unlock();
      }
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(counter, int64_t{kThreads} * kRounds);
  EXPECT_FALSE(mutex.IsLocked());
}

TEST(Interlocked, CountsFromManyThreads) {
  int32_t counter = 0;
  std::thread threads[4];
  for (auto& t : threads)
    t = std::thread([&] {
      for (int i = 0; i < 10000; ++i) CInterlocked::Increment(&counter);
      for (int i = 0; i < 5000; ++i) CInterlocked::Decrement(&counter);
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(counter, 20000);
  EXPECT_EQ(CInterlocked::Exchange(&counter, 5), 20000);
  EXPECT_EQ(counter, 5);
  EXPECT_EQ(CInterlocked::Increment(&counter), 6);
  EXPECT_EQ(CInterlocked::Decrement(&counter), 5);
}

TEST(Event, CreateSetAndTimedWaits) {
  CEvent event;
  Clock::time_point start = Clock::now();
  EXPECT_FALSE(event.WaitForEvent(0));  // no event: false at once, not "without limit"
  EXPECT_FALSE(event.Set(false));
  EXPECT_LT(MillisecondsSince(start), 100);

  ASSERT_TRUE(event.Create(true, false));  // manual, signalled
  EXPECT_TRUE(event.IsExist());
  EXPECT_TRUE(event.WaitForEvent(10));
  EXPECT_TRUE(event.WaitForEvent(10));  // manual reset: stays signalled
  EXPECT_TRUE(event.Set(true));
  start = Clock::now();
  EXPECT_FALSE(event.WaitForEvent(10));
  int64_t waited = MillisecondsSince(start);
  EXPECT_GE(waited, 9);
  EXPECT_LT(waited, 1000);
  EXPECT_TRUE(event.Create(true, false));  // existing: only signals it
  EXPECT_TRUE(event.WaitForEvent(10));
  EXPECT_TRUE(event.Close());
  EXPECT_FALSE(event.IsExist());
  EXPECT_TRUE(event.Close());

  CEvent automatic;
  ASSERT_TRUE(automatic.Create(false, false));
  EXPECT_TRUE(automatic.WaitForEvent(10));
  EXPECT_FALSE(automatic.WaitForEvent(1));  // the first wait reset it
}

TEST(Event, WaitWithoutLimitEndsWhenAnotherThreadSignals) {
  CEvent event;
  event.Create(false, true);
  std::thread signaller([&] {
    CThread::Sleep(5);
    event.Set(false);
  });
  EXPECT_TRUE(event.WaitForEvent(0));
  signaller.join();
}

TEST(Event, WaitForSeveralObjects) {
  CEvent a, b;
  a.Create(true, true);
  b.Create(false, true);
  uint32_t handles[] = {a.GetHandle(), b.GetHandle()};
  EXPECT_EQ(CThread::WaitForMultipleObjects(2, handles, false, 0), CThread::kWaitTimeout);
  b.Set(false);
  EXPECT_EQ(CThread::WaitForMultipleObjects(2, handles, false, 10), CThread::kWaitObject0 + 1);
  b.Set(false);
  EXPECT_EQ(CThread::WaitForMultipleObjects(2, handles, true, 0), CThread::kWaitTimeout);
  a.Set(false);
  EXPECT_EQ(CThread::WaitForMultipleObjects(2, handles, true, 10), CThread::kWaitObject0);
  EXPECT_EQ(CThread::WaitForSingleObject(b.GetHandle(), 0), CThread::kWaitTimeout);  // consumed by the wait for all
  EXPECT_EQ(CThread::WaitForSingleObject(a.GetHandle(), 0), CThread::kWaitObject0);
  uint32_t stale = a.GetHandle();
  a.Close();
  EXPECT_EQ(CThread::WaitForSingleObject(stale, 0), CThread::kWaitFailed);
  EXPECT_EQ(CThread::WaitForMultipleObjects(0, handles, false, 0), CThread::kWaitFailed);
}

}  // namespace
}  // namespace gnxsys

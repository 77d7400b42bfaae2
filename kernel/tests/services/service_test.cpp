#include "gnx/service.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "gnx/lock.h"
#include "gnx/kernel_state.h"
#include "gnx/running_services.h"
#include "gnxsys/message_record.h"
#include "object_fixture.h"
#include "platform/utf16.h"
#include "test_flag.h"

namespace gnx {
namespace {

using Clock = std::chrono::steady_clock;

int64_t MsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Counts its calls; throws from the passes named in throwOn (1-based), or stays in its
// pass until released when stuck. Its thread's calls are waited for through Await.
class TestService : public CAnyService {
 public:
  std::atomic<int> connects{0}, passes{0}, disconnects{0};
  std::atomic<int> throwOnPass{0};
  std::atomic<bool> stuck{false}, inPass{false}, leftPass{false};

  // True once done() holds after a call; false when the bound runs out first.
  template <class F>
  bool Await(F done) {
    std::unique_lock<std::mutex> hold(m_Lock);
    return m_Changed.wait_for(hold, testing::TestFlag::kBound, done);
  }
  void Release() {
    std::lock_guard<std::mutex> hold(m_Lock);
    m_Release = true;
    m_Changed.notify_all();
  }

 protected:
  void DoConnect() override {
    ++connects;
    Changed();
  }
  void DoDisconnect() override {
    ++disconnects;
    Changed();
  }
  void Main() override {
    const int pass = ++passes;
    Changed();
    if (pass == throwOnPass) throw std::runtime_error("once");
    if (!stuck) return;
    std::unique_lock<std::mutex> hold(m_Lock);
    inPass = true;
    m_Changed.notify_all();
    m_Changed.wait(hold, [&] { return m_Release; });
    leftPass = true;
    m_Changed.notify_all();
  }

 private:
  // Under the lock: a waiter between its look and its wait hears it, and one that has
  // seen the change cannot end (and free this service) before the notice is out.
  void Changed() {
    std::lock_guard<std::mutex> hold(m_Lock);
    m_Changed.notify_all();
  }
  std::mutex m_Lock;
  std::condition_variable m_Changed;
  bool m_Release = false;
};

class ServiceTest : public testing::KernelTest {};

TEST_F(ServiceTest, RunsUntilDisconnectedAndLeavesTheList) {
  TestService service;
  EXPECT_FALSE(service.IsAutoConnect());
  EXPECT_EQ(service.GetProgress(), -1);
  EXPECT_TRUE(service.GetStatus().IsEmpty());
  EXPECT_TRUE(service.WaitForService(0));  // no thread: nothing to wait for
  EXPECT_FALSE(IsRunningService(&service));

  service.Connect();
  EXPECT_TRUE(service.IsRunFlagSet());
  EXPECT_TRUE(service.IsThreadRunning());
  EXPECT_TRUE(IsRunningService(&service));  // listed when Connect returns
  const int64_t started = service.GetStartTime()->GetTotalMilliseconds();
  ASSERT_TRUE(service.Await([&] { return service.passes >= 3; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  service.Connect();  // running: no second thread, the start time stays
  EXPECT_EQ(service.connects, 1);
  EXPECT_EQ(service.GetStartTime()->GetTotalMilliseconds(), started);

  const auto stop = Clock::now();
  service.Disconnect();
  EXPECT_FALSE(service.IsRunFlagSet());
  EXPECT_TRUE(service.WaitForService(10000));
  EXPECT_LT(MsSince(stop), 1000);  // one pause of 20 ms, with room for a loaded machine
  EXPECT_FALSE(service.IsThreadRunning());
  EXPECT_FALSE(IsRunningService(&service));
  EXPECT_EQ(service.disconnects, 1);

  // Idle again: it may be started anew.
  service.Connect();
  EXPECT_TRUE(IsRunningService(&service));
  // The service's own connect step runs on its thread, after it has joined the list.
  EXPECT_TRUE(service.Await([&] { return service.connects == 2; }));
  service.Disconnect();
  EXPECT_TRUE(service.WaitForService(CAnyService::kWaitForever));
  EXPECT_EQ(service.disconnects, 2);
  EXPECT_TRUE(GetRunningServices().empty());
}

// A service on the kernel heap is never destroyed (the heap's end takes it without its
// destructor), as the program's readers are: once its thread has ended and been waited
// for, nothing it started may be left behind. The leak check at the process's end
// tells.
TEST_F(ServiceTest, AServiceWaitedForAfterItsEndKeepsNothingOfItsRun) {
  auto* service = new TestService;
  service->Connect();
  ASSERT_TRUE(service->Await([&] { return service->passes >= 1; }));
  service->Disconnect();
  EXPECT_TRUE(service->WaitForService(CAnyService::kWaitForever));
  EXPECT_FALSE(service->IsThreadRunning());
  EXPECT_TRUE(service->WaitForService(0));  // asked again: ended still
}

TEST_F(ServiceTest, AThrowingPassIsFollowedByTheNext) {
  TestService service;
  service.throwOnPass = 1;
  service.Connect();
  ASSERT_TRUE(service.Await([&] { return service.passes >= 3; }));
  EXPECT_TRUE(service.IsThreadRunning());
  EXPECT_TRUE(IsRunningService(&service));
  EXPECT_EQ(service.connects, 1);

  // Throwing on the pass that sees the cleared flag still stops the service.
  service.throwOnPass = service.passes + 1;
  service.Disconnect();
  EXPECT_TRUE(service.WaitForService(10000));
  EXPECT_FALSE(IsRunningService(&service));
  EXPECT_EQ(service.disconnects, 1);
}

TEST_F(ServiceTest, WaitingWithoutLimitEndsWithTheThread) {
  TestService service;
  service.stuck = true;
  service.Connect();
  ASSERT_TRUE(service.Await([&] { return service.inPass.load(); }));
  service.Disconnect();
  EXPECT_FALSE(service.WaitForService(30));  // still in its pass
  std::thread releaser([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    service.Release();
  });
  EXPECT_TRUE(service.WaitForService(CAnyService::kWaitForever));
  releaser.join();
  EXPECT_EQ(service.disconnects, 1);
  EXPECT_FALSE(IsRunningService(&service));
}

// A service whose pass does not end is never killed: it is unlisted and left running,
// and the service stays alive with the count its thread holds.
TEST_F(ServiceTest, TerminateLeavesAStuckThreadDetachedAndItsServiceAlive) {
  auto* service = new TestService;  // on the kernel heap, so that its count is kept
  service->stuck = true;
  service->Connect();
  ASSERT_TRUE(service->Await([&] { return service->inPass.load(); }));
  EXPECT_EQ(service->GetPtrCount(), 2);  // its thread's and the list's

  gnxsys::ClearRecentMessages();
  const auto start = Clock::now();
  service->Terminate();
  const int64_t took = MsSince(start);
  EXPECT_GE(took, 90);
  EXPECT_LT(took, 2000);
  EXPECT_FALSE(service->IsRunFlagSet());
  EXPECT_FALSE(service->IsThreadRunning());
  EXPECT_FALSE(IsRunningService(service));
  EXPECT_EQ(service->GetPtrCount(), 1);  // the thread's count stays
  bool logged = false;
  for (const auto& m : gnxsys::RecentMessages())
    logged |= platform::ToUtf8(m.key) == "system.gnx.CSysFunc.ThreadStop";
  EXPECT_TRUE(logged);

  // The detached thread ends its pass and then touches the service no more.
  service->Release();
  ASSERT_TRUE(service->Await([&] { return service->leftPass.load(); }));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(service->disconnects, 0);
  EXPECT_EQ(service->passes, 1);
  EXPECT_EQ(service->GetPtrCount(), 1);
  delete service;
}

TEST_F(ServiceTest, StoppingAllServicesTerminatesOnlyThoseThatDoNotEnd) {
  TestService quick, stuck;
  stuck.stuck = true;
  quick.Connect();
  stuck.Connect();
  ASSERT_TRUE(stuck.Await([&] { return stuck.inPass.load(); }));
  ASSERT_EQ(GetRunningServices(), (std::vector<CAnyService*>{&quick, &stuck}));

  const auto start = Clock::now();
  EXPECT_EQ(StopRunningServices(50), 1u);
  EXPECT_GE(MsSince(start), 50 + 90);
  EXPECT_TRUE(GetRunningServices().empty());
  EXPECT_EQ(quick.disconnects, 1);
  EXPECT_FALSE(quick.IsThreadRunning());
  EXPECT_FALSE(stuck.IsThreadRunning());
  EXPECT_EQ(stuck.disconnects, 0);

  stuck.Release();
  ASSERT_TRUE(stuck.Await([&] { return stuck.leftPass.load(); }));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

// The kernel's teardown stops the services before anything else goes.
TEST(ServiceTeardownTest, TheKernelsTeardownStopsRunningServices) {
  gnxsys::CInfo info;
  gnxsys::CThread::DefineStackBase();
  CClient client;
  internal::InstallProcessClient(&client);
  TestService service;
  service.Connect();
  ASSERT_TRUE(IsRunningService(&service));
  internal::RemoveProcessClient();
  EXPECT_EQ(g_KernelState, nullptr);
  EXPECT_FALSE(service.IsThreadRunning());
  EXPECT_EQ(service.disconnects, 1);
}

TEST(LockTest, NestsOnOneThreadAndKeepsOthersOut) {
  gnxsys::CMutex mutex;
  std::atomic<bool> otherIn{false};
  std::thread other;
  {
    CLock outer(mutex);
    {
      CLock inner(mutex);  // the holder may lock again
      other = std::thread([&] {
        CLock lock(mutex);
        otherIn = true;
      });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(otherIn);  // the outer lock still holds
  }
  other.join();
  EXPECT_TRUE(otherIn);
  EXPECT_FALSE(mutex.IsLocked());
}

}  // namespace
}  // namespace gnx

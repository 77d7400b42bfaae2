// The kernel's start and shutdown end to end, each in a process of its own (as the
// program runs): a service that never returns from its pass does not hold the
// shutdown up, and the shutdown leaves it the memory it works on.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "gnx/client.h"
#include "gnx/kernel_state.h"
#include "gnx/service.h"
#include "platform/testing/temp_folder.h"

namespace gnx {
namespace {

// A service whose pass does not end before the shutdown gives up on it; released
// afterwards, it still works on itself, then stays in its pass for good.
std::atomic<int> g_StuckInside{0};
std::atomic<bool> g_Released{false}, g_Touched{false};
class TStuckService : public CAnyService {
 protected:
  void Main() override {
    ++g_StuckInside;
    while (!g_Released) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    m_Passes = m_Passes + 1;
    g_Touched = true;
    for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
  }

 private:
  volatile int m_Passes = 0;
};

// The thread left running keeps the memory of its service: the shutdown does not free
// the heap under it.
TEST(KernelStartDeathTest, ShutdownLeavesAServiceThatNeverReturnsDetached) {
  platform::testing::TempFolder folder;
  auto shutdown = [] {
    constexpr uint32_t kWaitMs = 50;  // the shutdown's 10,000 ms, shortened
    internal::SetServiceStopWait(kWaitMs);
    CClient* client = new CClient;
    if (!client->Connect()) std::_Exit(5);
    (new TStuckService)->Connect();
    while (g_StuckInside.load() == 0) std::this_thread::yield();
    const auto begin = std::chrono::steady_clock::now();
    client->Disconnect();
    const auto waited = std::chrono::steady_clock::now() - begin;
    std::string report = "waited=" + std::to_string(waited >= std::chrono::milliseconds(kWaitMs));
    report += " ended=" + std::to_string(g_KernelState == nullptr);
    report += " inside=" + std::to_string(g_StuckInside.load());
    delete client;
    g_Released = true;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!g_Touched && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    report += " touched=" + std::to_string(g_Touched.load());
    std::fprintf(stderr, "%s\n", report.c_str());
    std::exit(0);  // with the service's thread still in its pass
  };
  EXPECT_EXIT(shutdown(), ::testing::ExitedWithCode(0), "waited=1 ended=1 inside=1 touched=1");
}

}  // namespace
}  // namespace gnx

// The kernel's start and shutdown end to end, each in a process of its own (as the
// program runs): a service that never returns from its pass does not hold the
// shutdown up.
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

// A service whose pass never ends; it touches nothing of itself once inside.
std::atomic<int> g_StuckInside{0};
class TStuckService : public CAnyService {
 protected:
  void Main() override {
    ++g_StuckInside;
    for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
  }
};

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
    std::fprintf(stderr, "%s\n", report.c_str());
    std::exit(0);  // with the service's thread still in its pass
  };
  EXPECT_EXIT(shutdown(), ::testing::ExitedWithCode(0), "waited=1 ended=1 inside=1");
}

}  // namespace
}  // namespace gnx

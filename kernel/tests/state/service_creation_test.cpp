// The start-up's service step over a server's service list: which classes get an
// instance, and which of those get a thread.
#include <gtest/gtest.h>

#include <algorithm>

#include "gnx/class.h"
#include "gnx/kernel_state.h"
#include "gnx/running_services.h"
#include "gnx/service.h"
#include "server/server_fixture.h"

namespace gnx {
namespace {

int g_Made[2];

// A service that waits to be started by hand, and one that starts itself.
class TIdleService : public CAnyService {
 public:
  TIdleService() { ++g_Made[0]; }
};
class TSelfStartingService : public CAnyService {
 public:
  TSelfStartingService() { ++g_Made[1]; }
  bool IsAutoConnect() override { return true; }
};

class ServiceCreationTest : public testing::ServerTest {
 protected:
  void SetUp() override {
    ServerTest::SetUp();
    g_Made[0] = g_Made[1] = 0;
  }
  void TearDown() override {
    StopRunningServices(3000);
    for (uint16_t index : m_Indexes) g_KernelState->m_FactoryByClassIndex.Delete(index);
    ServerTest::TearDown();
  }
  // A compiled class of that name and parent, made by factory (none: no instances).
  CClass* MakeClass(const char16_t* name, CClass* parent, CAnyFactory* factory) {
    auto* made = new CClass;
    made->SetName(name);
    if (parent) made->SetParent(parent);
    made->SetUserDefined(false);
    if (factory) {
      const uint16_t index = uint16_t(400 + m_Indexes.size());
      made->SetClassIDIndex(index);
      g_KernelState->m_FactoryByClassIndex.Append(index, reinterpret_cast<int64_t>(factory), true);
      m_Indexes.push_back(index);
    }
    return made;
  }
  std::vector<uint16_t> m_Indexes;
};

TEST_F(ServiceCreationTest, ServicesGetInstancesAndOnlyAutoConnectOnesAThread) {
  CFactory<TIdleService> idle;
  CFactory<TSelfStartingService> selfStarting;
  CClass* anyService = MakeClass(u"CAnyService", nullptr, nullptr);
  CClass* fileServer = MakeClass(u"CFileServer", anyService, nullptr);
  CArray<CClass>& services = *m_Server->GetServices();
  services.Append(MakeClass(u"CIdleService", anyService, &idle));
  // A file server of the program's own is started by the first commit, not here.
  services.Append(MakeClass(u"COwnFileServer", fileServer, &selfStarting));
  services.Append(MakeClass(u"CSelfStartingService", anyService, &selfStarting));
  // A class that is no service is passed over, whatever its factory makes.
  services.Append(MakeClass(u"CNotAService", nullptr, &idle));

  g_KernelState->CreateServices();

  EXPECT_EQ(g_Made[0], 1);
  EXPECT_EQ(g_Made[1], 1);
  std::vector<CAnyService*> running = GetRunningServices();
  ASSERT_EQ(running.size(), 1u);
  EXPECT_NE(dynamic_cast<TSelfStartingService*>(running[0]), nullptr);
}

}  // namespace
}  // namespace gnx

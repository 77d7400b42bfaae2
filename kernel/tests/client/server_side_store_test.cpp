// A process that serves remote clients makes its object store before the start-up;
// the client's start-up takes that store instead of making a plain one. Connecting
// with the server-side switch does so on its own.
#include <gtest/gtest.h>

#include "gnx/cache_l2_server_side.h"
#include "gnx/client.h"
#include "gnx/database_directory.h"
#include "gnx/kernel_state.h"
#include "platform/testing/temp_folder.h"

namespace gnx {
namespace {

TEST(ServerSideStore, TheStartUpTakesAStoreMadeBeforeItAndTheEndGivesItBack) {
  platform::testing::TempFolder folder;
  CClient* client = new CClient;
  ASSERT_EQ(g_KernelState, nullptr);
  TKernelState::Build();
  auto* store = new CCacheL2ServerSide;
  g_KernelState->m_PageCache = store;
  ASSERT_TRUE(g_KernelState->StartClientOnly(client));
  EXPECT_EQ(GetProcessPageCache(), store);
  EXPECT_GT(store->GetPageCount(), 0u);  // sized from "memory.ini" like a plain store
  EXPECT_EQ(GetObjectStore(), store);
  client->Disconnect();
  EXPECT_EQ(g_KernelState, nullptr);
  delete client;
}

TEST(ServerSideStore, AServerSideConnectStartsOnAServerSideStore) {
  platform::testing::TempFolder folder;
  CClient* client = new CClient;
  ASSERT_TRUE(client->Connect(u"gnxkernel", u"gnxadmin", u"", nullptr, true));
  EXPECT_NE(dynamic_cast<CCacheL2ServerSide*>(GetProcessPageCache()), nullptr);
  EXPECT_NE(client->GetServer(), nullptr);
  client->Disconnect();
  EXPECT_EQ(g_KernelState, nullptr);
  delete client;
}

}  // namespace
}  // namespace gnx

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "gnx/cache_l1.h"
#include "gnx/cache_l2.h"
#include "gnx/client.h"
#include "gnx/database_directory.h"
#include "gnx/database_proxy.h"
#include "gnx/heap.h"
#include "gnx/kernel_state.h"
#include "gnx/language_link.h"
#include "gnx/library_list.h"
#include "gnx/registry_host.h"
#include "gnx/transaction_link.h"
#include "gnx/user.h"
#include "gnxsys/thread.h"
#include "gnx/server.h"
#include "gnxsys/exception.h"
#include "object_fixture.h"
#include "gnx/testing/sink_capture.h"
#include "platform/testing/temp_folder.h"
#include "platform/utf16.h"

namespace gnx {
namespace {

std::u16string Text(const CString& s) { return s.GetBuffer(); }
bool IsRegion(const CClient* client) { return CClient::IsRegionClient(client); }

// Connect without a database on a process with no kernel state: the short start-up
// gives the client the program folder, an object heap and the transaction directory;
// Disconnect ends the kernel, and a second Disconnect finds nothing to do.
TEST(ClientConnection, ConnectWithoutDatabaseStartsAndDisconnectEndsTheKernel) {
  platform::testing::TempFolder folder;
  CClient* client = new CClient;
  ASSERT_EQ(g_KernelState, nullptr);
  EXPECT_TRUE(client->Connect());
  ASSERT_NE(g_KernelState, nullptr);
  EXPECT_TRUE(client->IsConnected());
  EXPECT_EQ(internal::GetProcessClient(), client);
  EXPECT_EQ(CAnyObject::GetClient(), client);
  ASSERT_NE(g_KernelState->m_ObjectCache, nullptr);
  // The process's object cache and the object store behind it (both given back at the
  // end: the leak check sees a store that outlives the kernel).
  auto* store = dynamic_cast<CCacheL2*>(g_KernelState->m_PageCache.DoGetInstance());
  ASSERT_NE(store, nullptr);
  EXPECT_NE(dynamic_cast<CCacheL1*>(g_KernelState->m_ObjectCache), nullptr);
  EXPECT_EQ(GetProcessPageCache(), store);
  EXPECT_EQ(GetTransactionDirectory(), client);
  EXPECT_EQ(gnxsys::CThread::GetValue(), nullptr);  // the start-up's end clears it
  CString dir;
  CClient::GetSysDir(dir);
  EXPECT_EQ(Text(dir), platform::FromUtf8(folder.path() + "/"));

  // The user is the predefined "system" one, whose language the kernel's texts take.
  auto* user = dynamic_cast<CPredefinedUser*>(client->GetUser());
  ASSERT_NE(user, nullptr);
  EXPECT_EQ(user->GetType(), CPredefinedUser::kSystem);
  CString name;
  user->GetName(name);
  EXPECT_EQ(Text(name), u"system");
  ASSERT_NE(GetUserLanguage(), nullptr);
  EXPECT_EQ(GetUserLanguage()->GetGUILangID(), user->GetGUILangID());

  // The empty server is installed as the process server: the class registry, the
  // database directory and the catalogue answer from it.
  ASSERT_NE(client->GetServer(), nullptr);
  EXPECT_NE(GetClassRegistryHost(), nullptr);
  EXPECT_NE(GetDatabaseDirectory(), nullptr);
  EXPECT_NE(GetLibraryList(), nullptr);

  // Objects live in the heap the client made, and named transactions work.
  CString* object = new CString(u"in the heap");
  EXPECT_TRUE(g_KernelState->m_ObjectCache->IsValidObject(object));
  EXPECT_NE(client->GetTransaction(u"TRACKS", nullptr), nullptr);

  client->Disconnect();
  EXPECT_EQ(g_KernelState, nullptr);
  EXPECT_FALSE(client->IsConnected());
  EXPECT_EQ(GetUserLanguage(), nullptr);
  EXPECT_EQ(GetTransactionDirectory(), nullptr);
  EXPECT_EQ(GetLibraryList(), nullptr);
  client->Disconnect();  // no kernel state: nothing more
  EXPECT_EQ(g_KernelState, nullptr);
  delete client;  // a region of its own
}

// A second Connect while the kernel exists only takes the user: the first client stays
// the process client, the second one gets no caches and its disconnection does not end
// the kernel.
TEST(ClientConnection, SecondClientLeavesTheKernelToTheFirst) {
  platform::testing::TempFolder folder;
  CClient* first = new CClient;
  CClient* second = new CClient;
  ASSERT_TRUE(first->Connect());
  CHeap* heap = g_KernelState->m_ObjectCache;
  EXPECT_TRUE(second->Connect());
  EXPECT_EQ(internal::GetProcessClient(), first);
  EXPECT_EQ(g_KernelState->m_ObjectCache, heap);
  EXPECT_FALSE(second->IsConnected());
  second->Disconnect();
  EXPECT_NE(g_KernelState, nullptr);
  delete second;
  EXPECT_NE(g_KernelState, nullptr);
  delete first;  // the destructor disconnects
  EXPECT_EQ(g_KernelState, nullptr);
}

// Termination ends only the connection flag: the server is then refused, and the
// kernel goes only with Disconnect.
TEST(ClientConnection, TerminateOnlyEndsTheConnectionFlag) {
  platform::testing::TempFolder folder;
  CClient client;
  ASSERT_TRUE(client.Connect());
  CServer* server = client.GetServer();
  ASSERT_NE(server, nullptr);
  EXPECT_EQ(server, g_KernelState->GetServer());
  gnxsys::CThread::SetValue(&client);
  client.DoTerminate();
  EXPECT_FALSE(client.IsConnected());
  EXPECT_EQ(gnxsys::CThread::GetValue(), nullptr);
  testing::SinkCapture sink;
  EXPECT_THROW(client.GetServer(), gnxsys::CException);
  EXPECT_EQ(sink.Output(), testing::SinkCapture::LogLine("internal.gnx.CClient.GetServer.autorization_error",
                                                         "Client not connected"));
  EXPECT_NE(g_KernelState, nullptr);
  client.Disconnect();
  EXPECT_EQ(g_KernelState, nullptr);
}

// A program that ends without disconnecting: the library's unloading disconnects and
// deletes its client, and the process ends cleanly (the leak check of the sanitiser
// runs after it).
TEST(ClientConnectionDeathTest, UnloadingDisconnectsAClientTheProgramLeftConnected) {
  platform::testing::TempFolder folder;
  EXPECT_EXIT(
      {
        CClient* client = new CClient;
        if (!client->Connect()) std::_Exit(5);
        new CString(u"left in the heap");
        std::exit(IsRegion(client) ? 0 : 6);
      },
      ::testing::ExitedWithCode(0), "");
}

using ClientTest = testing::KernelTest;

TEST_F(ClientTest, ObjectsToUpdateAreTakenOnce) {
  EXPECT_FALSE(m_Client.IsCachesObsolete());
  EXPECT_EQ(m_Client.GetObjectsToUpdate(), nullptr);
  auto* objects = new CMemoryBuffer<CObjectID>;
  m_Client.SetObjectsToUpdate(objects);
  EXPECT_TRUE(m_Client.IsCachesObsolete());
  CMemoryBuffer<CObjectID>* taken = m_Client.GetObjectsToUpdate();
  EXPECT_EQ(taken, objects);
  EXPECT_FALSE(m_Client.IsCachesObsolete());
  EXPECT_EQ(m_Client.GetObjectsToUpdate(), nullptr);
  delete taken;  // the caller owns what it took
  m_Client.SetObjectsToUpdate(new CMemoryBuffer<CObjectID>);  // the client deletes it
}

TEST_F(ClientTest, ActiveDatabaseIgnoresNull) {
  EXPECT_EQ(CClient::GetActiveDBProxy(), nullptr);
  CDatabaseProxy* proxy = new CDatabaseProxy;
  CClient::SetActiveDBProxy(proxy);
  EXPECT_EQ(CClient::GetActiveDBProxy(), proxy);
  CClient::SetActiveDBProxy(nullptr);
  EXPECT_EQ(CClient::GetActiveDBProxy(), proxy);
  g_KernelState->m_ActiveDBProxy = nullptr;
}

// The heap keeps no statistics: each query logs its own name under "message" and
// answers a fixed value (0 stands for the ones that answer nothing).
TEST_F(ClientTest, HeapStatisticsLogTheirNameAndAnswerFixedValues) {
  struct {
    const char* name;
    std::function<uint32_t()> ask;
    uint32_t value;
  } cases[] = {
      {"GetCacheL1Status", [] { return uint32_t(CClient::GetCacheL1Status()); }, 1},
      {"GetCacheL1Info", [] { return CClient::GetCacheL1Info(), 0u; }, 0},
      {"GetCacheL1Location", [] { return uint32_t(CClient::GetCacheL1Location()); }, 1},
      {"GetCacheL1Buffer", [] { return uint32_t(CClient::GetCacheL1Buffer()); }, 1},
      {"GetCacheL1Size", [] { return CClient::GetCacheL1Size(); }, 1},
      {"GetCacheL1Limit", [] { return CClient::GetCacheL1Limit(); }, 1},
      {"GetCacheL1Allocated", [] { return CClient::GetCacheL1Allocated(); }, 0},
      {"GetCacheL1Flags", [] { return CClient::GetCacheL1Flags(); }, 0},
      {"GetCacheL1Owners", [] { return CClient::GetCacheL1Owners(), 0u; }, 0},
      {"SetCacheL1Marker", [] { return CClient::SetCacheL1Marker(), 0u; }, 0},
  };
  for (const auto& c : cases) {
    testing::SinkCapture capture;
    EXPECT_EQ(c.ask(), c.value) << c.name;
    EXPECT_EQ(capture.Output(), testing::SinkCapture::LogLine("message", c.name)) << c.name;
  }
}

// A client-derived object a factory built in the kernel heap goes back to the heap; one
// made with new is a region of its own.
TEST_F(ClientTest, DeleteGivesEachClientBackWhereItCameFrom) {
  void* block = Heap()->Alloc(sizeof(CClient), true, true);
  CClient* inHeap = new (block) CClient;
  EXPECT_TRUE(Heap()->IsValidObject(inHeap));
  delete inHeap;
  EXPECT_EQ(Heap()->GetBlockFlags(block) & CHeap::kAllocated, 0);

  CClient* inRegion = new CClient;
  EXPECT_EQ(Heap()->FindBlock(inRegion), nullptr);
  delete inRegion;
}

// The loaded kernel library answers "gnxkernel.dll" without a second copy; the counter
// is reset whether or not a pre-registration export was found.
TEST_F(ClientTest, PreRegisterLoaderFindsTheLoadedKernel) {
  g_KernelState->m_PreregisterIndex = 7;
  EXPECT_TRUE(g_KernelState->PreRegisterKernel());
  EXPECT_EQ(g_KernelState->m_PreregisterIndex, 0);
}

// Only files the library name table lists and that are images for this machine are
// considered by the start-up's scan.
TEST(KernelScan, OnlyListedImagesOfTheProgramFolder) {
  platform::testing::TempFolder folder;
  const std::string image = std::string(GNX_KERNEL_FIXTURES) + "/libkfix_counted.so";
  namespace fs = std::filesystem;
  fs::copy_file(image, folder.File("libGNXGraph.so"));
  fs::copy_file(image, folder.File("QuorlanPDA"));
  fs::copy_file(image, folder.File("libunlisted.so"));
  folder.Write("libGNXForms.so", "not an image");
  fs::create_directory(folder.File("libGNXGeoObject.so"));

  const std::u16string root = platform::FromUtf8(folder.path());
  auto entries = TKernelState::FindScanEntries(root.c_str());
  std::sort(entries.begin(), entries.end(),
            [](const auto& a, const auto& b) { return a.name < b.name; });
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].name, u"GNXGraph.dll");
  EXPECT_FALSE(entries[0].program);
  EXPECT_EQ(entries[0].path, platform::FromUtf8(folder.File("libGNXGraph.so")));
  EXPECT_EQ(entries[1].name, u"QuorlanPDA.exe");
  EXPECT_TRUE(entries[1].program);
  EXPECT_TRUE(TKernelState::FindScanEntries(u"/nonexistent/folder").empty());
}

}  // namespace
}  // namespace gnx

// Connection of catalogue entries: fixture modules that count their registration,
// initialisation and finalisation, two modules importing each other, a failing
// registration, the running program's registration found through its export list, and
// the directory pass over a program folder of copied modules.
#include <gtest/gtest.h>
#include <dlfcn.h>
#include <unistd.h>

#include <memory>

#include <filesystem>
#include <string>
#include <vector>

#include "../registry/registry_fixture.h"
#include "gnx/testing/sink_capture.h"
#include "catalogue_fixture.h"
#include "gnx/client.h"
#include "gnx/library.h"
#include "gnx/library_list.h"
#include "gnx/modificator.h"
#include "gnx/named_transaction.h"
#include "gnxsys/library.h"
#include "platform/library_names.h"
#include "platform/testing/temp_folder.h"
#include "platform/utf16.h"

namespace {
int g_ProgramRegistrations = 0;
}

// The test program's own registration function, exported as the program's is.
extern "C" void AutoRegister() { ++g_ProgramRegistrations; }

namespace gnx::testing {
namespace {

using TCount = int (*)(int);
using TSetHook = void (*)(void (*)(), int);
enum { kRegistered = 0, kInitialized = 1, kFinalized = 2 };

// What the fixture's registration saw.
struct TSeen {
  std::vector<std::string> m_CurrentLibraries;
  std::vector<std::string> m_Transactions;
  CString* m_Victim = nullptr;  // changed during the registration when set
};
TSeen g_Seen;

void RecordRegistration() {
  CClient* client = internal::GetProcessClient();
  CLibrary* current = client->GetCurrLibrary();
  g_Seen.m_CurrentLibraries.push_back(current ? Utf8(current->GetNameText()) : "");
  CTransaction* transaction = client->GetCurTransaction();
  auto* named = dynamic_cast<CNamedTransaction*>(transaction);
  g_Seen.m_Transactions.push_back(named ? platform::ToUtf8(named->GetNameText()) : "");
  if (g_Seen.m_Victim) {
    CModificator guard(g_Seen.m_Victim);
    *g_Seen.m_Victim = u"changed by a failed registration";
  }
}

class ConnectionTest : public RegistryTest {
 protected:
  ConnectionTest() { m_HeapSize = 1 << 23; }  // the test program's export list is long
  void SetUp() override {
    RegistryTest::SetUp();
    g_Seen = TSeen();
    m_List.m_List = new CArray<CLibrary>;
    SetLibraryList(&m_List);
    // Changes are recorded in the client's transactions.
    SetTransactionDirectory(&m_Client);
    ASSERT_TRUE(TKernelState::StoreFolder(g_KernelState->m_SysDir, platform::FromUtf8(kFixtures).c_str()));
  }
  void TearDown() override {
    for (void* handle : m_Hooked) {
      reinterpret_cast<TSetHook>(dlsym(handle, "FixtureSetHook"))(nullptr, 0);
      dlclose(handle);
    }
    g_KernelState->m_ConnectedLibraries.Clear();  // the test's own objects go with it
    SetLibraryList(nullptr);
    m_List.m_List = nullptr;
    m_Client.EndTransactions();
    SetTransactionDirectory(&m_Directory);
    RegistryTest::TearDown();
  }

  // A committed entry of that name, listed in the server's list.
  CLibrary* Listed(const std::string& name) {
    auto* entry = new CLibrary;
    entry->GetName()->SetBuffer(platform::FromUtf8(name).c_str());
    entry->CommitObject(0, false);
    m_List.m_List->Append(entry);
    return entry;
  }
  // The module recorded for entry by its connection; null when it was never tried.
  gnxsys::CLibrary* Recorded(CLibrary* entry) {
    return reinterpret_cast<gnxsys::CLibrary*>(g_KernelState->m_ConnectedLibraries.GetInstance(entry->GetObjectID()->GetID()));
  }
  // A fixture's counter as it stands (the fixture is loaded for the question).
  static int Count(const std::string& file, int which) {
    void* handle = dlopen(FixturePath(file).c_str(), RTLD_NOW);
    if (!handle) return -1;
    int count = reinterpret_cast<TCount>(dlsym(handle, "FixtureCount"))(which);
    dlclose(handle);
    return count;
  }
  // A fixture's counter, read from the entry's module.
  static int Count(CLibrary* entry, int which) {
    auto count = reinterpret_cast<TCount>(entry->GetModule()->GetFunction(u"FixtureCount"));
    return count ? count(which) : -1;
  }
  void Hook(const std::string& file, bool fail) {
    void* handle = dlopen(FixturePath(file).c_str(), RTLD_NOW);
    ASSERT_NE(handle, nullptr) << dlerror();
    reinterpret_cast<TSetHook>(dlsym(handle, "FixtureSetHook"))(&RecordRegistration, fail ? 1 : 0);
    m_Hooked.push_back(handle);  // loaded with its hook until the test ends
  }

  // Entries for the modules the test program imports, already tried in this process,
  // so that connecting the program connects none of them.
  void MarkProgramImportsTried() {
    for (const std::string& line : Lines("readelf -d /proc/" + std::to_string(getpid()) + "/exe")) {
      size_t open = line.find("(NEEDED)");
      if (open == std::string::npos) continue;
      size_t start = line.find('[');
      size_t end = line.find(']');
      std::string name = platform::HandheldNameOf(line.substr(start + 1, end - start - 1));
      CLibrary* entry = Listed(name);
      m_Untried.push_back(std::make_unique<gnxsys::CLibrary>());
      g_KernelState->m_ConnectedLibraries.Append(entry->GetObjectID()->GetID(),
                                                 reinterpret_cast<int64_t>(m_Untried.back().get()), true);
    }
  }
  gnxsys::CLibrary* Load(const std::string& file) {
    m_Modules.push_back(std::make_unique<gnxsys::CLibrary>());
    m_Modules.back()->Connect(platform::FromUtf8(FixturePath(file)).c_str());
    return m_Modules.back().get();
  }

  TestLibraryList m_List;
  std::vector<void*> m_Hooked;
  std::vector<std::unique_ptr<gnxsys::CLibrary>> m_Modules;
  std::vector<std::unique_ptr<gnxsys::CLibrary>> m_Untried;
};

TEST_F(ConnectionTest, ConnectsOnceRegistersInsideTheTransactionThenInitialises) {
  CLibrary* before = Listed("Previous.dll");
  m_Client.SetCurrLibrary(before);
  Hook("libkfix_connect_lone.so", false);
  const int registered = Count("libkfix_connect_lone.so", kRegistered);
  const int initialized = Count("libkfix_connect_lone.so", kInitialized);
  const int finalized = Count("libkfix_connect_lone.so", kFinalized);
  CLibrary* entry = Listed("libkfix_connect_lone.so");

  entry->Connect();
  entry->Connect();

  ASSERT_NE(Recorded(entry), nullptr);
  EXPECT_EQ(entry->GetModule(), Recorded(entry));
  EXPECT_TRUE(entry->IsLoaded());
  EXPECT_EQ(Count(entry, kRegistered), registered + 1);
  EXPECT_EQ(Count(entry, kInitialized), initialized + 1);
  EXPECT_EQ(Count(entry, kFinalized), finalized);
  EXPECT_EQ(g_Seen.m_CurrentLibraries, std::vector<std::string>{"libkfix_connect_lone.so"});
  EXPECT_EQ(g_Seen.m_Transactions, std::vector<std::string>{"RegistrationTransaction"});
  EXPECT_EQ(m_Client.GetCurrLibrary(), before);
  EXPECT_EQ(m_Client.GetCurTransaction(), nullptr);
  // The refresh walked the image: its exports are catalogued.
  EXPECT_NE(entry->GetFunctions()->GetCount(), 0u);
  m_Client.SetCurrLibrary(nullptr);
}

TEST_F(ConnectionTest, NamesThatAreSkippedOrRefused) {
  struct TCase {
    const char* m_Name;
    bool m_Tried;  // recorded in the connected table
  } const cases[] = {
      {"unicows.dll", false},
      {"UNICOWS.DLL", true},  // only the exact spelling is skipped
      {"../kernel_fixtures/libkfix_connect_lone.so", true},
      {"stub/libkfix_connect_peer.so", true},
      {"stub\\libkfix_connect_peer.so", true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.m_Name);
    CLibrary* entry = Listed(c.m_Name);
    entry->Connect();
    gnxsys::CLibrary* module = Recorded(entry);
    EXPECT_EQ(module != nullptr, c.m_Tried);
    if (module) { EXPECT_FALSE(module->IsConnected()); }
    EXPECT_EQ(entry->GetModule(), nullptr);
  }
  CLibrary* unnamed = Listed("");
  unnamed->Connect();
  EXPECT_EQ(Recorded(unnamed), nullptr);
  // Nothing the refused names point at was loaded on their account.
  EXPECT_EQ(dlopen(FixturePath("stub/libkfix_connect_peer.so").c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);
}

TEST_F(ConnectionTest, ModulesImportingEachOtherAreConnectedOnceEachImportsFirst) {
  Hook("libkfix_connect_first.so", false);
  Hook("libkfix_connect_peer.so", false);
  const int firstRegistered = Count("libkfix_connect_first.so", kRegistered);
  const int peerRegistered = Count("libkfix_connect_peer.so", kRegistered);
  const int peerInitialized = Count("libkfix_connect_peer.so", kInitialized);
  CLibrary* first = Listed("libkfix_connect_first.so");

  first->Connect();

  CLibrary* peer = FindListedLibrary(CString(u"libkfix_connect_peer.so"));
  ASSERT_NE(peer, nullptr);
  ASSERT_NE(Recorded(peer), nullptr);
  EXPECT_EQ(Count(first, kRegistered), firstRegistered + 1);
  EXPECT_EQ(Count(peer, kRegistered), peerRegistered + 1);
  EXPECT_EQ(Count(peer, kInitialized), peerInitialized + 1);
  // The peer's own import of the first found it connected already (tried).
  EXPECT_EQ(g_Seen.m_CurrentLibraries, (std::vector<std::string>{"libkfix_connect_peer.so", "libkfix_connect_first.so"}));
  peer->Connect();
  first->Connect();
  EXPECT_EQ(Count(first, kRegistered), firstRegistered + 1);
  EXPECT_EQ(Count(peer, kRegistered), peerRegistered + 1);
}

TEST_F(ConnectionTest, FailedRegistrationRaisesAndLeavesNothingForTheNextCommit) {
  // A stored object (listed, then committed, as catalogue entries are).
  CArray<CString> holder;
  auto* victim = new CString(u"stored");
  holder.Append(victim);
  victim->CommitObject(0, false);
  g_Seen.m_Victim = victim;
  Hook("libkfix_connect_lone.so", true);
  CLibrary* before = Listed("Previous.dll");
  m_Client.SetCurrLibrary(before);
  CLibrary* entry = Listed("libkfix_connect_lone.so");

  SinkCapture sink;
  EXPECT_ANY_THROW(entry->Connect());
  EXPECT_NE(sink.Output().find("internal.gnx.CLibrary.Connect.connection_fail: Library 'libkfix_connect_lone.so' "
                               "generate error"),
            std::string::npos)
      << sink.Output();

  // The change made inside the failed connection was rolled back, not kept for the
  // next connection's commit.
  ASSERT_EQ(g_Seen.m_Transactions.size(), 1u);
  CNamedTransaction* registration = m_Client.GetTransaction(CLibrary::kRegistrationTransaction, nullptr);
  EXPECT_FALSE(registration->HasModifiedObjects());
  EXPECT_EQ(m_Client.GetCurrLibrary(), before);
  EXPECT_EQ(m_Client.GetCurTransaction(), nullptr);
  // Tried once: no second attempt in this process.
  entry->Connect();
  EXPECT_EQ(g_Seen.m_Transactions.size(), 1u);
  m_Client.SetCurrLibrary(nullptr);
}

TEST_F(ConnectionTest, RunningProgramRegistersThroughItsExportList) {
  g_ProgramRegistrations = 0;
  MarkProgramImportsTried();
  CLibrary* program = Listed("QuorlanPDA.exe");
  program->Connect();
  EXPECT_EQ(g_ProgramRegistrations, 1);
  EXPECT_NE(program->GetFunctions()->GetCount(), 0u);

  // The registration function as the last export: found at the real load base plus
  // its offset, whatever the stored preferred base says.
  Dl_info info{};
  ASSERT_NE(dladdr(reinterpret_cast<void*>(&AutoRegister), &info), 0);
  auto offset = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&AutoRegister) - reinterpret_cast<uintptr_t>(info.dli_fbase));
  CLibrary* listing = Listed("QuorlanPDA.exe");
  for (const char16_t* name : {u"first", u"autoregister", u"AutoRegister"}) {
    listing->GetFunctions()->Append(new CString(name));
    uint32_t address = name[0] == u'A' ? offset : 0;
    listing->GetFuncPtrs()->Write(listing->GetFuncPtrs()->GetSize(), sizeof address, &address);
  }
  EXPECT_EQ(listing->FindAutoRegister(program->GetModule(), 0x10000), &AutoRegister);

  // Another program's image is not searched, even when it exports the function.
  CLibrary* other = Listed("Other.exe");
  gnxsys::CLibrary* lone = Load("libkfix_connect_lone.so");
  ASSERT_NE(lone->GetFunction(u"AutoRegister"), nullptr);
  EXPECT_EQ(other->FindAutoRegister(lone, 0), nullptr);
  CLibrary* library = Listed("libkfix_connect_lone.so");
  EXPECT_EQ(reinterpret_cast<void*>(library->FindAutoRegister(lone, 0)), lone->GetFunction(u"AutoRegister"));
}

TEST_F(ConnectionTest, DirectoryPassConnectsOnlyListedImagesOfThisMachine) {
  platform::testing::TempFolder folder;
  namespace fs = std::filesystem;
  fs::copy_file(FixturePath("libkfix_connect_lone.so"), folder.File("libGNXGraph.so"));
  fs::copy_file(FixturePath("libkfix_connect_lone.so"), folder.File("stranger.dll"));
  folder.Write("libGNXForms.so", "not an image at all");
  ASSERT_TRUE(TKernelState::StoreFolder(g_KernelState->m_SysDir, platform::FromUtf8(folder.path()).c_str()));
  CLibrary* graph = Listed("GNXGraph.dll");
  CLibrary* forms = Listed("GNXForms.dll");
  CLibrary* stranger = Listed("stranger.dll");

  CLibrary::ConnectProgramFolder();

  ASSERT_NE(Recorded(graph), nullptr);
  EXPECT_TRUE(Recorded(graph)->IsConnected());
  EXPECT_TRUE(graph->IsExist());
  EXPECT_EQ(Count(graph, kRegistered), 1);
  EXPECT_EQ(Recorded(forms), nullptr);
  EXPECT_EQ(Recorded(stranger), nullptr);
  // A second pass passes nothing again.
  CLibrary::ConnectProgramFolder();
  EXPECT_EQ(Count(graph, kRegistered), 1);
}

}  // namespace
}  // namespace gnx::testing

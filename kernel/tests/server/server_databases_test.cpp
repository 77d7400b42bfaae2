#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "gnx/class.h"
#include "gnx/database.h"
#include "gnx/language_registry.h"
#include "gnx/library_list.h"
#include "gnx/local_database.h"
#include "gnx/remote_database.h"
#include "gnx/remote_server.h"
#include "gnx/tcp_socket.h"
#include "gnxsys/message_record.h"
#include "server_fixture.h"

namespace gnx {
namespace {

using testing::ServerTest;

std::string Utf8(const CString& s) { return platform::ToUtf8(std::u16string(s.GetBuffer(), s.GetLength())); }

class ServerDatabasesTest : public ServerTest {
 protected:
  bool Create(const char16_t* name, uint16_t base = 0, const char16_t* storage = nullptr,
              const char16_t* directory = nullptr) {
    CString s(storage ? storage : u""), d(directory ? directory : u"");
    return m_Server->CreateDatabase(CString(name), storage ? &s : nullptr, directory ? &d : nullptr, base);
  }
  bool Attach(const char16_t* storage, const char16_t* name = nullptr, const char16_t* directory = nullptr) {
    CString n(name ? name : u""), d(directory ? directory : u"");
    return m_Server->AttachDatabase(CString(storage), name ? &n : nullptr, directory ? &d : nullptr);
  }
  uint16_t BaseOf(const char16_t* name) {
    CDatabaseProxy* proxy = m_Server->GetDatabaseProxy(CString(name));
    return proxy ? proxy->GetBaseID() : 0xFFFF;
  }
  std::vector<std::string> Names(bool unregistered) {
    CPtrArray<CString> out;
    out.Append(new CString(u"before"));
    unregistered ? m_Server->EnumUnregistredDatabases(out) : m_Server->EnumDatabases(out);
    std::vector<std::string> names;
    for (uint32_t i = 0; i < out.GetCount(); ++i) names.push_back(Utf8(*out.GetAt(i)));
    return names;
  }
};

// The process server, once installed, is what the catalogue and the languages ask for
// libraries and databases; taking it away takes their links away.
TEST_F(ServerDatabasesTest, TheInstalledServerAnswersTheLibraryListAndTheRegistry) {
  ASSERT_NE(GetLibraryList(), nullptr);
  EXPECT_EQ(GetLibraryList()->GetLibraries(), m_Server->GetLibraries());
  ASSERT_TRUE(Create(u"city"));
  ASSERT_NE(GetLanguageRegistry(), nullptr);
  EXPECT_EQ(GetLanguageRegistry()->FindDatabase(CString(u"nowhere")), nullptr);
  InstallProcessServer(nullptr);
  EXPECT_EQ(GetLibraryList(), nullptr);
  EXPECT_EQ(GetLanguageRegistry(), nullptr);
  InstallProcessServer(m_Server);
}

TEST_F(ServerDatabasesTest, CreationChoosesBaseIDsAndMakesFiles) {
  ASSERT_TRUE(Create(u"a"));
  EXPECT_EQ(BaseOf(u"a"), 1);
  ASSERT_TRUE(Create(u"b"));
  EXPECT_EQ(BaseOf(u"b"), 2);
  ASSERT_TRUE(Create(u"far", 300));
  EXPECT_EQ(BaseOf(u"far"), 300);
  EXPECT_TRUE(Exists("a.gnx") && Exists("b.gnx") && Exists("far.gnx"));

  // A subdirectory is made below the database directory; storage names the file.
  ASSERT_TRUE(Create(u"city", 0, u"town", u"maps"));
  EXPECT_TRUE(Exists("maps/town.gnx"));
  auto* proxy = static_cast<CLocalDatabase*>(m_Server->GetDatabaseProxy(CString(u"CITY")));
  ASSERT_NE(proxy, nullptr);
  EXPECT_EQ(Utf8(*proxy->GetDirectory()), "maps/");
  EXPECT_EQ(Utf8(proxy->GetFilePath()), Path("maps/town.gnx"));
  EXPECT_EQ(proxy->GetBaseID(), 3);
  EXPECT_TRUE(proxy->IsConnected());
  // The record names the new base id and carries the system database's stamp.
  EXPECT_EQ(proxy->GetStartupCopy()->GetBaseID(), 3);
  EXPECT_EQ(proxy->GetStartupCopy()->GetStamp(), testing::kSystemStamp);
  EXPECT_EQ(Utf8(*m_Server->GetDatabase(uint16_t(3))->GetName()), "city");
  EXPECT_EQ(Refusal(), "");
}

// (operation, arguments, files present) -> result, code and text; nothing is added on
// a refusal.
TEST_F(ServerDatabasesTest, RefusalsGiveTheirCodesAndTexts) {
  ASSERT_NE(m_Server->GetResourceDatabase(), nullptr);
  ASSERT_TRUE(Create(u"a"));
  WriteDatabaseFile("x.gnx", 9, testing::kSystemStamp);
  struct Case {
    const char* what;
    std::function<bool()> call;
    std::string refusal;
  } cases[] = {
      {"name known", [&] { return Create(u"A"); },
       "1012 notify.CServer.CreateDatabase - База даних з таким іменем вже існує"},
      {"file exists", [&] { return Create(u"x"); },
       "1012 notify.CServer.CreateDatabase - База даних з таким іменем файлу вже існує"},
      {"base id taken", [&] { return Create(u"c", 1); },
       "1004 notify.CServer.CreateDatabase - Database with such base ID already exists"},
      {"storage climbs", [&] { return Create(u"c", 0, u"../c"); },
       "1003 notify.CServer.CreateDatabase - Invalid file name or path"},
      {"storage with a folder", [&] { return Create(u"c", 0, u"sub\\c"); },
       "1003 notify.CServer.CreateDatabase - Invalid file name or path"},
      {"absolute folder", [&] { return Create(u"c", 0, nullptr, u"/tmp"); },
       "1003 notify.CServer.CreateDatabase - Invalid file name or path"},
      {"folder climbs", [&] { return Create(u"c", 0, nullptr, u"maps\\..\\.."); },
       "1003 notify.CServer.CreateDatabase - Invalid file name or path"},
      {"attach known", [&] { return Attach(u"a"); },
       "1020 notify.CServer.AttachDatabase - Database allready exists"},
      {"attach missing file", [&] { return Attach(u"nothing"); },
       "1003 notify.CServer.ConnectDatabase - Invalid file name or path"},
      {"attach climbs", [&] { return Attach(u"..\\x"); },
       "1003 notify.CServer.ConnectDatabase - Invalid file name or path"},
      {"attach absolute folder", [&] { return Attach(u"x", nullptr, u"/"); },
       "1003 notify.CServer.ConnectDatabase - Invalid file name or path"},
      {"detach unknown", [&] { return m_Server->DetachDatabase(CString(u"zz")); }, ""},
      {"remove from the empty list", [&] { return m_Server->RemoveDatabase(CString(u"a")); }, ""},
  };
  for (auto& c : cases) {
    uint32_t count = m_Server->GetDatabaseProxies()->GetCount();
    EXPECT_FALSE(c.call()) << c.what;
    EXPECT_EQ(Refusal(), c.refusal) << c.what;
    EXPECT_EQ(m_Server->GetDatabaseProxies()->GetCount(), count) << c.what;
  }
  EXPECT_FALSE(Exists("../c.gnx"));
  EXPECT_FALSE(Exists("sub"));
}

TEST_F(ServerDatabasesTest, AttachingCreatesTheResourceDatabaseFirstAndChecksTheFile) {
  WriteDatabaseFile("good.gnx", 7, testing::kSystemStamp);
  ASSERT_TRUE(Attach(u"good", u"Nice"));
  // The resource database was made with base id 254 before the attach.
  EXPECT_EQ(BaseOf(u"Resource"), 254);
  EXPECT_TRUE(Exists("Resource.gnx"));
  EXPECT_EQ(BaseOf(u"nice"), 7);
  EXPECT_EQ(BaseOf(u"good"), 7);  // the storage name, exactly
  EXPECT_NE(m_Server->GetDatabase(uint16_t(7)), nullptr);
  EXPECT_EQ(Refusal(), "");
  // A second resource look-up neither attaches nor creates.
  uint32_t count = m_Server->GetDatabaseProxies()->GetCount();
  EXPECT_NE(m_Server->GetResourceDatabase(), nullptr);
  EXPECT_EQ(m_Server->GetDatabaseProxies()->GetCount(), count);

  // Made under another system database: one message-level error, then 1019.
  WriteDatabaseFile("foreign.gnx", 8, testing::kSystemStamp + 1);
  gnxsys::ClearRecentMessages();
  EXPECT_FALSE(Attach(u"foreign"));
  EXPECT_EQ(Refusal(), "1019 notify.CServer.ConnectDatabase - invalid database version");
  auto messages = gnxsys::RecentMessages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(platform::ToUtf8(messages[0].key), "message.Quorlan");

  // A copy of an attached file, and a copy of the system database, carry a base id
  // in use.
  WriteDatabaseFile("copy.gnx", 7, testing::kSystemStamp);
  EXPECT_FALSE(Attach(u"copy"));
  EXPECT_EQ(Refusal(), "1004 notify.CServer.ConnectDatabase - Database with such BaseID allready exists");
  WriteDatabaseFile("sys.gnx", 0, testing::kSystemStamp);
  EXPECT_FALSE(Attach(u"sys"));
  EXPECT_EQ(Refusal(), "1004 notify.CServer.ConnectDatabase - Database with such BaseID allready exists");
  // A subdirectory is looked into.
  MakeFolder("maps");
  WriteDatabaseFile("maps/m.gnx", 12, testing::kSystemStamp);
  EXPECT_TRUE(Attach(u"m", nullptr, u"maps"));
  EXPECT_EQ(BaseOf(u"m"), 12);
}

// The record an attach takes is the one the file's copy puts back, not the one a write
// that was cut off had begun.
TEST_F(ServerDatabasesTest, AnAttachPutsACutOffWriteBackBeforeTakingTheRecord) {
  WriteDatabaseFile("cut.gnx", 9, testing::kSystemStamp);
  std::filesystem::copy_file(Path("cut.gnx"), Path("cut.bkp"));  // the copy: page 0 as it was
  {
    std::fstream file(Path("cut.gnx"), std::ios::binary | std::ios::in | std::ios::out);
    auto page = std::make_unique<TPage>();
    file.read(reinterpret_cast<char*>(page->m_Bytes), kPageSize);
    TStartup announced;
    announced.CopyFromPage(*page);
    announced.SetBackupCount(1);
    announced.SetLastPage(5);  // what the cut-off write was about to make true
    announced.CopyToPage(*page);
    StampPageChecksum(*page);
    file.seekp(0);
    file.write(reinterpret_cast<const char*>(page->m_Bytes), kPageSize);
  }
  ASSERT_TRUE(Attach(u"cut"));
  const TStartup* record = m_Server->GetDatabaseProxy(CString(u"cut"))->GetStartupCopy();
  EXPECT_EQ(record->GetBackupCount(), 0u);
  EXPECT_EQ(record->GetLastPage(), 0u);
  EXPECT_FALSE(Exists("cut.bkp"));
}

// An attach that refuses the record the file's copy would put back (another system's
// file, a base id of none or in use) leaves the file and its copy as they were: the
// copy is looked at before it is put back.
TEST_F(ServerDatabasesTest, AnAttachRefusedForTheRecordItWouldTakeLeavesTheFileAndItsCopy) {
  ASSERT_NE(m_Server->GetResourceDatabase(), nullptr);
  struct Case {
    const char* what;
    uint16_t baseID;
    uint64_t stamp;
    const char* refusal;
  } cases[] = {
      {"another system", 9, testing::kSystemStamp + 1, "1019 notify.CServer.ConnectDatabase - invalid database version"},
      {"base id 0", 0, testing::kSystemStamp,
       "1004 notify.CServer.ConnectDatabase - Database with such BaseID allready exists"},
      {"the resource database's base id", 254, testing::kSystemStamp,
       "1004 notify.CServer.ConnectDatabase - Database with such BaseID allready exists"},
  };
  auto bytes = [&](const char* name) {
    std::ifstream in(Path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  for (const Case& c : cases) {
    WriteDatabaseFile("held.gnx", c.baseID, c.stamp);
    std::filesystem::copy_file(Path("held.gnx"), Path("held.bkp"), std::filesystem::copy_options::overwrite_existing);
    {
      std::fstream file(Path("held.gnx"), std::ios::binary | std::ios::in | std::ios::out);
      auto page = std::make_unique<TPage>();
      file.read(reinterpret_cast<char*>(page->m_Bytes), kPageSize);
      TStartup announced;
      announced.CopyFromPage(*page);
      announced.SetBackupCount(1);  // a write was cut off: the copy would go back
      announced.SetLastPage(5);
      announced.CopyToPage(*page);
      StampPageChecksum(*page);
      file.seekp(0);
      file.write(reinterpret_cast<const char*>(page->m_Bytes), kPageSize);
    }
    const std::string file = bytes("held.gnx"), copy = bytes("held.bkp");
    Refusal();
    EXPECT_FALSE(Attach(u"held")) << c.what;
    EXPECT_EQ(Refusal(), c.refusal) << c.what;
    EXPECT_TRUE(bytes("held.gnx") == file) << c.what;
    ASSERT_TRUE(Exists("held.bkp")) << c.what;
    EXPECT_TRUE(bytes("held.bkp") == copy) << c.what;
  }
}

TEST_F(ServerDatabasesTest, AResourceFileOfAnotherSystemBlocksEveryAttach) {
  WriteDatabaseFile("Resource.gnx", 254, testing::kSystemStamp + 1);
  WriteDatabaseFile("good.gnx", 7, testing::kSystemStamp);
  EXPECT_FALSE(Attach(u"good"));
  // The resource attach failed with 1019 and its creation with 1012; nothing more.
  EXPECT_EQ(Refusal(), "1012 notify.CServer.CreateDatabase - База даних з таким іменем файлу вже існує");
  EXPECT_EQ(m_Server->GetDatabaseProxies()->GetCount(), 1u);
}

TEST_F(ServerDatabasesTest, OnlyHandedOutDatabasesStayInUse) {
  ASSERT_TRUE(Create(u"a"));
  ASSERT_TRUE(Create(u"b"));
  // Duplicate checks do not count a use.
  EXPECT_FALSE(Attach(u"a"));
  EXPECT_FALSE(Create(u"a"));
  Refusal();
  CDatabaseProxy* a = m_Server->GetDatabaseProxy(CString(u"a"));
  ASSERT_TRUE(m_Server->DetachDatabase(CString(u"a")));
  EXPECT_TRUE(a->IsDetached());
  EXPECT_EQ(m_Server->GetDatabaseProxy(CString(u"a")), nullptr);
  ASSERT_EQ(m_Server->GetDetachedDatabases()->GetCount(), 1u);
  EXPECT_EQ(m_Server->GetDetachedDatabases()->GetAt(0), a);

  // A database handed out by name (any case) is in use until released.
  ASSERT_NE(m_Server->GetDatabase(CString(u"B")), nullptr);
  EXPECT_FALSE(m_Server->DetachDatabase(CString(u"b")));
  EXPECT_EQ(Refusal(), "1008 notify.CServer.Detach database - database is in use");
  m_Server->GetDatabaseProxy(CString(u"b"))->Release();
  EXPECT_TRUE(m_Server->DetachDatabase(CString(u"b")));
}

// A look-up by base id answers from the list as it is now: a proxy asked for just
// before stays alive on the detached list, and is no longer found by its id; others
// move up in the list and are still found.
TEST_F(ServerDatabasesTest, ABaseIDFindsItsProxyOnlyWhileTheDatabaseIsAttached) {
  ASSERT_TRUE(Create(u"a"));
  ASSERT_TRUE(Create(u"b"));
  ASSERT_TRUE(Create(u"c"));
  const uint16_t a = BaseOf(u"a"), b = BaseOf(u"b"), c = BaseOf(u"c");
  CDatabaseProxy* proxyA = m_Server->GetDatabaseProxy(CString(u"a"));
  CDatabaseProxy* proxyC = m_Server->GetDatabaseProxy(CString(u"c"));
  for (int twice = 0; twice < 2; ++twice) {
    EXPECT_EQ(m_Server->GetDatabaseProxy(a), proxyA);
    EXPECT_EQ(m_Server->GetDatabaseProxy(c), proxyC);
  }
  EXPECT_EQ(m_Server->GetDatabaseProxy(a), proxyA);
  ASSERT_TRUE(m_Server->DetachDatabase(CString(u"a")));
  EXPECT_EQ(m_Server->GetDatabaseProxy(a), nullptr);
  EXPECT_EQ(m_Server->GetDatabaseProxy(c), proxyC);
  ASSERT_TRUE(m_Server->DetachDatabase(CString(u"b")));
  EXPECT_EQ(m_Server->GetDatabaseProxy(b), nullptr);
  EXPECT_EQ(m_Server->GetDatabaseProxy(c), proxyC);
  EXPECT_EQ(m_Server->GetDatabaseProxy(static_cast<uint16_t>(c + 100)), nullptr);
}

TEST_F(ServerDatabasesTest, EnumerationsListAttachedAndUnregisteredDatabases) {
  ASSERT_TRUE(Create(u"a"));
  EXPECT_EQ(Names(false), (std::vector<std::string>{"before", "gnxkernel", "a"}));
  // The folder is found without regard to case; attached names are left out.
  MakeFolder("db");
  WriteDatabaseFile("db/m1.gnx", 40, testing::kSystemStamp);
  WriteDatabaseFile("db/a.gnx", 41, testing::kSystemStamp);
  MakeFolder("db/folder.gnx");
  std::ofstream(Path("db/notes.txt")) << "x";
  EXPECT_EQ(Names(true), (std::vector<std::string>{"before", "m1"}));
}

TEST_F(ServerDatabasesTest, RemoteServersNeedTheTransport) {
  EXPECT_FALSE(m_Server->AttachRemoteServer(CString(u"10.0.0.1"), 5000));
  EXPECT_EQ(Refusal(), "1012 notify.CServer.AttachRemoteServer. Can't find protocol specified");
  CPtrArray<CString> out;
  EXPECT_FALSE(m_Server->EnumRemoteServers(out));
  EXPECT_EQ(m_Server->GetRemoteServer(CString(u"10.0.0.1")), nullptr);
}

// The server's protocol list offers "CTCPSocket", made by the transport's own factory.
class ServerRemoteServersTest : public ServerDatabasesTest {
 protected:
  static constexpr uint16_t kTransportIndex = 301;
  void SetUp() override {
    ServerDatabasesTest::SetUp();
    auto* transport = new CClass;
    transport->SetName(u"CTCPSocket");
    transport->SetClassIDIndex(kTransportIndex);
    transport->SetUserDefined(false);
    g_KernelState->m_FactoryByClassIndex.Append(kTransportIndex, reinterpret_cast<int64_t>(&m_Factory), true);
    m_Server->GetProtocolsPatterns()->Append(transport);
  }
  void TearDown() override {
    g_KernelState->m_FactoryByClassIndex.Delete(kTransportIndex);
    ServerDatabasesTest::TearDown();
  }
  bool AttachRemote(const char16_t* address, uint32_t port) {
    return m_Server->AttachRemoteServer(CString(address), port);
  }
  std::vector<std::string> RemoteNames() {
    CPtrArray<CString> out;
    std::vector<std::string> names;
    if (!m_Server->EnumRemoteServers(out)) names.push_back("(false)");
    for (uint32_t i = 0; i < out.GetCount(); ++i)
      names.push_back(platform::ToUtf8(out.GetAt(i)->GetBuffer(), out.GetAt(i)->GetLength()));
    return names;
  }
  static std::string Property(CAnyNetProtocol* protocol, const char16_t* name) {
    CAnyDomain* value = protocol->GetProperty(CString(name));
    if (!value) return "(none)";
    CString text;
    value->ToString(text, nullptr);
    return platform::ToUtf8(text.GetBuffer(), text.GetLength());
  }
  // The fixture's heap goes without destructors; the cartridges' sockets must not.
  void ForgetRemoteServers() {
    CArray<CRemoteServer>* list = m_Server->GetRemoteServers();
    for (uint32_t i = 0; list && i < list->GetCount(); ++i) {
      CAnyNetProtocol* protocol = list->GetAt(i)->GetProtocol();
      list->GetAt(i)->SetProtocol(nullptr);
      delete protocol;
    }
  }
  CFactory<CTCPSocket> m_Factory;
};

TEST_F(ServerRemoteServersTest, AnAttachedServerIsFiledNotConnectedUnderItsAddress) {
  EXPECT_EQ(RemoteNames(), (std::vector<std::string>{"(false)"}));
  const int commits = m_HandOff.m_Commits;
  ASSERT_TRUE(AttachRemote(u"10.0.0.1", 5000));
  EXPECT_EQ(m_HandOff.m_Commits, commits + 1);
  EXPECT_EQ(Refusal(), "");

  CRemoteServer* remote = m_Server->GetRemoteServer(CString(u"10.0.0.1"));
  ASSERT_NE(remote, nullptr);
  EXPECT_FALSE(remote->IsConnected());
  EXPECT_TRUE(remote->GetName()->IsEqual(u"10.0.0.1", true));
  CAnyNetProtocol* protocol = remote->GetProtocol();
  ASSERT_NE(dynamic_cast<CTCPSocket*>(protocol), nullptr);
  EXPECT_EQ(Property(protocol, u"Address"), "10.0.0.1");
  EXPECT_EQ(protocol->GetProperty(CString(u"Port"))->GetIntegerValue(), 5000);
  EXPECT_FALSE(protocol->IsConnected());

  // Names are the addresses exactly, listed in the order attached.
  ASSERT_TRUE(AttachRemote(u"maps.example", 6000));
  ASSERT_TRUE(AttachRemote(u"MAPS.example", 6000));
  EXPECT_EQ(RemoteNames(), (std::vector<std::string>{"10.0.0.1", "maps.example", "MAPS.example"}));
  EXPECT_EQ(m_Server->GetRemoteServer(CString(u"Maps.Example")), nullptr);
  EXPECT_NE(m_Server->GetRemoteServer(CString(u"MAPS.example")), m_Server->GetRemoteServer(CString(u"maps.example")));

  // Refusals leave the list as it was.
  struct Case {
    const char16_t* address;
    std::string refusal;
  } cases[] = {
      {u"10.0.0.1", "1020 notify.CServer.AttachRemoteServer. Server allready connected"},
      {u"maps.example", "1020 notify.CServer.AttachRemoteServer. Server allready connected"},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(AttachRemote(c.address, 7000)) << platform::ToUtf8(c.address);
    EXPECT_EQ(Refusal(), c.refusal);
  }
  m_Server->GetProtocolsPatterns()->Clear();
  EXPECT_FALSE(AttachRemote(u"10.0.0.2", 5000));
  EXPECT_EQ(Refusal(), "1012 notify.CServer.AttachRemoteServer. Can't find protocol specified");
  EXPECT_EQ(m_Server->GetRemoteServers()->GetCount(), 3u);
  EXPECT_EQ(Property(m_Server->GetRemoteServer(CString(u"10.0.0.1"))->GetProtocol(), u"Port"), "5000");
  ForgetRemoteServers();
}

// Detaching a remote database also takes it from its server's attached databases.
TEST_F(ServerRemoteServersTest, DetachingARemoteDatabaseLeavesItsServer) {
  ASSERT_TRUE(AttachRemote(u"10.0.0.1", 5000));
  CRemoteServer* remote = m_Server->GetRemoteServer(CString(u"10.0.0.1"));
  auto* database = new CRemoteDatabase;
  database->SetName(CString(u"maps"));
  database->SetServer(remote);
  database->SetConnected(true);
  remote->GetAttachedDatabases()->Append(database);
  m_Server->GetDatabaseProxies()->Append(database);
  ASSERT_TRUE(m_Server->DetachDatabase(CString(u"maps")));
  EXPECT_EQ(remote->GetAttachedDatabases()->GetCount(), 0u);
  EXPECT_EQ(m_Server->GetDatabaseProxy(CString(u"maps")), nullptr);
  ASSERT_EQ(m_Server->GetDetachedDatabases()->GetCount(), 1u);
  EXPECT_EQ(m_Server->GetDetachedDatabases()->GetAt(0), database);
  ForgetRemoteServers();
}

// 254 is the resource database's even while it is not attached.
class ServerManyDatabasesTest : public ServerDatabasesTest {
 protected:
  void SetUp() override {
    m_Frames = 300;
    ServerDatabasesTest::SetUp();
  }
};

TEST_F(ServerManyDatabasesTest, TheAutomaticBaseIDSkipsTheResourceDatabase) {
  for (uint16_t base = 1; base <= 253; ++base) {
    std::u16string name = u"d" + platform::FromUtf8(std::to_string(base));
    ASSERT_TRUE(Create(name.c_str(), base)) << base;
  }
  ASSERT_TRUE(Create(u"next"));
  EXPECT_EQ(BaseOf(u"next"), 255);
}

}  // namespace
}  // namespace gnx

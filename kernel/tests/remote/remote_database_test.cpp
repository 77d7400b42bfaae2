#include "gnx/remote_database.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gnx/kernel_state.h"
#include "gnx/ptr_array.h"
#include "gnx/server.h"
#include "remote_fixture.h"

namespace gnx {
namespace {

using testing::Bytes;
using testing::GetU16;
using testing::GetU32;
using testing::PutU16;
using testing::PutU32;
using testing::ReplyOf;
using testing::ScriptedPeer;

constexpr uint16_t kBase = 5;
constexpr uint32_t kLastPage = 3;

// A read-page reply: page bytes from 36; page 0 carries a record whose last page is 3.
Bytes PageReply(uint16_t page) {
  Bytes reply = ReplyOf(8, 0, 0, 36 + kPageSize);
  PutU16(reply, 36 + 8, page);
  if (page == 0) {
    PutU32(reply, 36 + 32 + 4, kLastPage);
    PutU32(reply, 36 + 32 + 12, kLastPage);
  } else {
    PutU16(reply, 36 + 20, kBase);
    // Two free blocks: slot 1 (free size 0x100, next 4) and slot 4 (0x40, last);
    // slot 0 heads an object whose version is 9.
    PutU16(reply, 36 + 16, 1);
    PutU16(reply, 36 + 32 + 14, 9);
    PutU32(reply, 36 + 32 + 16 * 1, 0x100);
    PutU16(reply, 36 + 32 + 16 * 1 + 10, 4);
    PutU32(reply, 36 + 32 + 16 * 4, 0x40);
    PutU16(reply, 36 + 32 + 16 * 4 + 10, 0xFFFF);
  }
  return reply;
}
Bytes OpenReply() {
  Bytes reply = ReplyOf(2);
  PutU32(reply, 36, 0x00AB0000 | kBase);  // only the low 16 bits name the base
  return reply;
}
Bytes FreePageReply(uint16_t page) {
  Bytes reply = ReplyOf(10, 0, 0, 52);
  PutU16(reply, 36, page);
  PutU32(reply, 40, kLastPage);
  PutU32(reply, 44, kLastPage);
  PutU16(reply, 50, kBase);
  return reply;
}

class RemoteDatabaseTest : public testing::RemoteTest {
 protected:
  void SetUp() override {
    RemoteTest::SetUp();
    MakeCache(16);
    m_Database.reset(new CRemoteDatabase);
    m_Database->SetName(CString(u"maps"));
    m_Directory.m_Proxies[kBase] = m_Database.get();
  }
  void TearDown() override {
    m_Directory.m_Proxies.clear();
    DropServer();  // before the database it may still list
    m_Database.reset();
    RemoteTest::TearDown();
  }
  // A server logged in on peer whose first steps after the login open the database and
  // read its page 0; the database is connected.
  void Attach(ScriptedPeer& peer) {
    CRemoteServer& server = MakeServer(peer);
    m_Database->SetServer(&server);
    ASSERT_TRUE(m_Database->Connect());
  }
  std::vector<ScriptedPeer::Step> Opening() {
    return {ScriptedPeer::Answer(LoginReply()), ScriptedPeer::Answer(OpenReply()), ScriptedPeer::Answer(PageReply(0))};
  }
  size_t Sent(ScriptedPeer& peer) { return peer.Requests().size(); }

  std::unique_ptr<CRemoteDatabase> m_Database;
};

TEST_F(RemoteDatabaseTest, ConnectOpensTheDatabaseAndHoldsItsPageZero) {
  auto script = Opening();
  script.push_back(ScriptedPeer::Answer(PageReply(3)));
  script.push_back(ScriptedPeer::Answer(ReplyOf(8, 0, 0, 100)));  // a page reply cut short
  ScriptedPeer peer(script);
  Attach(peer);
  EXPECT_TRUE(m_Database->IsConnected());
  EXPECT_TRUE(m_Database->IsRemote());
  EXPECT_EQ(m_Database->GetBaseID(), kBase);
  EXPECT_EQ(m_Database->GetRecord().GetLastPage(), kLastPage);
  TPage* page0 = m_Cache->GetPage(0, kBase);
  ASSERT_NE(page0, nullptr);
  EXPECT_TRUE(page0->HasFlags(kPageLockedInMemory));
  EXPECT_TRUE(m_Database->Connect());  // connected: nothing sent
  ASSERT_EQ(Sent(peer), 3u);
  EXPECT_EQ(peer.Requests()[1], remote::BuildOpenDatabase(u"maps", u"admin", u"s3cret"));
  EXPECT_EQ(peer.Requests()[2], remote::BuildReadPage(kBase, 0));

  // The last page is read; one beyond it is refused before anything is sent.
  auto frame = std::make_unique<TPage>();
  m_Database->ReadPage(kLastPage, frame.get());
  EXPECT_EQ(frame->GetPageNumber(), kLastPage);
  EXPECT_EQ(testing::Raised([&] { m_Database->ReadPage(kLastPage + 1, frame.get()); }),
            "internal.CCacheL2.GetPage.bad_objectid: "
            "Попытка чтения/записи объекта по испорченному объектному идентификатору");
  EXPECT_EQ(Sent(peer), 4u);
  // A short reply leaves the frame as it was.
  m_Database->ReadPage(1, frame.get());
  EXPECT_EQ(frame->GetPageNumber(), kLastPage);
  EXPECT_EQ(Sent(peer), 5u);
  EXPECT_TRUE(m_Database->Disconnect());
}

TEST_F(RemoteDatabaseTest, ARefusedOpenIsAnAuthorizationFailure) {
  ScriptedPeer peer({ScriptedPeer::Answer(LoginReply()), ScriptedPeer::Answer(ReplyOf(2, 1, 1009))});
  m_Database->SetServer(&MakeServer(peer));
  EXPECT_FALSE(m_Database->Connect());
  EXPECT_EQ(LastCode(), 1006u);
  EXPECT_FALSE(m_Database->IsConnected());
}

TEST_F(RemoteDatabaseTest, PagesHeldOnTheServerAreListedOnce) {
  auto script = Opening();
  for (Bytes reply : {ReplyOf(13), FreePageReply(2), PageReply(2), FreePageReply(2), ReplyOf(10, 1, 1002)})
    script.push_back(ScriptedPeer::Answer(reply));
  ScriptedPeer peer(script);
  Attach(peer);
  CRemoteServer& server = *m_Server;
  size_t before = Sent(peer);

  // A page already held: nothing sent.
  TPage* page0 = m_Cache->GetPage(0, kBase);
  EXPECT_TRUE(m_Database->DoLockPage(page0));
  EXPECT_EQ(Sent(peer), before);
  // A page lock granted: held and listed.
  auto loose = std::make_unique<TPage>();
  loose->SetPageNumber(1);
  EXPECT_TRUE(m_Database->DoLockPage(loose.get()));
  EXPECT_TRUE(loose->HasFlags(kPageLockedInMemory));
  EXPECT_EQ(peer.Requests().back(), remote::BuildLockPage(1, kBase));

  // No current page: 0xFFFFFFFF and the flag 0; the granted page is read, held, listed.
  m_Database->DoLockFreePage(nullptr, 100, 0);
  TPage* free = m_Database->GetFreePage();
  ASSERT_NE(free, nullptr);
  EXPECT_EQ(free->GetPageNumber(), 2);
  EXPECT_TRUE(free->HasFlags(kPageLockedInMemory));
  std::vector<Bytes> requests = peer.Requests();
  EXPECT_EQ(requests[before + 1], remote::BuildTakeFreePage(remote::kNoCurrentPage, 100, kBase, false));
  EXPECT_EQ(requests[before + 2], remote::BuildReadPage(kBase, 2));
  EXPECT_EQ(server.GetPageList().GetCount(), 2u);

  // An unchanged current page goes back first; granted again, it is listed once.
  m_Database->DoLockFreePage(nullptr, 100, 0);
  EXPECT_EQ(peer.Requests().back(), remote::BuildTakeFreePage(2, 100, kBase, false));
  EXPECT_EQ(m_Database->GetFreePage(), free);
  EXPECT_TRUE(free->HasFlags(kPageLockedInMemory));
  EXPECT_EQ(server.GetPageList().GetCount(), 2u);

  // A modified current page stays held and listed, even when the server refuses.
  free->AddFlags(kPageModified);
  m_Database->DoLockFreePage(nullptr, 100, 0);
  EXPECT_EQ(peer.Requests().back(), remote::BuildTakeFreePage(2, 100, kBase, true));
  EXPECT_TRUE(free->HasFlags(kPageLockedInMemory));
  EXPECT_EQ(server.GetPageList().GetCount(), 2u);

  // The end of a commit with no lock records sends nothing, yet forgets the free page
  // and the changes.
  server.GetAttachedDatabases()->Append(m_Database.get());
  m_Database->SetModified(true);
  EXPECT_TRUE(server.HasChanges());
  size_t sent = Sent(peer);
  EXPECT_TRUE(server.DoEndCommit());
  EXPECT_EQ(Sent(peer), sent);
  EXPECT_EQ(m_Database->GetFreePage(), nullptr);
  EXPECT_FALSE(server.HasChanges());
  server.GetAttachedDatabases()->Remove(m_Database.get());
}

TEST_F(RemoteDatabaseTest, LocksCarryTheVersionOfTheHeadBlockAndUnlocksWait) {
  auto script = Opening();
  script.push_back(ScriptedPeer::Answer(PageReply(2)));
  Bytes refused = ReplyOf(11, 1, 0);
  PutU32(refused, 36, 0);  // a refusal without a reason still refuses
  for (Bytes reply : {ReplyOf(11), ReplyOf(11), refused, ReplyOf(12), ReplyOf(12, 1, 1002)})
    script.push_back(ScriptedPeer::Answer(reply));
  ScriptedPeer peer(script);
  Attach(peer);
  ASSERT_NE(m_Cache->GetPage(2, kBase), nullptr);

  CString mine, other;
  mine.GetObjectID()->SetPageID(2), mine.GetObjectID()->SetBlockID(0), mine.GetObjectID()->SetBaseID(kBase);
  other.GetObjectID()->SetPageID(7), other.GetObjectID()->SetBaseID(9);
  EXPECT_TRUE(m_Database->LockObject(&mine));
  TLockObject expected{*mine.GetObjectID(), 9};
  EXPECT_EQ(peer.Requests().back(), remote::BuildLockObjects({expected}));
  EXPECT_TRUE(m_Database->IsModified());

  CPtrArray<CAnyObject> objects;
  objects.Append(&other);
  EXPECT_EQ(m_Database->LockObjects(&objects), 0u);  // none of this database: count 0
  EXPECT_EQ(peer.Requests().back(), remote::BuildLockObjects({}));
  EXPECT_NE(m_Database->LockObjects(&objects), 0u);
  objects.Append(&mine);
  EXPECT_EQ(m_Database->UnlockObjects(&objects), 0u);  // every object, whatever its base
  EXPECT_EQ(peer.Requests().back(), remote::BuildUnlockObjects({*other.GetObjectID(), *mine.GetObjectID()}));

  size_t sent = Sent(peer);
  EXPECT_TRUE(m_Database->DoUnlockObject(&mine, true));
  EXPECT_EQ(Sent(peer), sent);
  EXPECT_EQ(m_Server->GetPendingUnlocks().GetCount(), 1u);
  EXPECT_FALSE(m_Database->DoFlushUnlocks());  // refused: the list is empty all the same
  EXPECT_EQ(m_Server->GetPendingUnlocks().GetCount(), 0u);
  EXPECT_EQ(peer.Requests().back(), remote::BuildUnlockObjects({*mine.GetObjectID()}));
  EXPECT_TRUE(m_Database->DoFlushUnlocks());  // nothing pending: nothing sent
  EXPECT_EQ(Sent(peer), sent + 1);
  objects.Clear();
}

TEST_F(RemoteDatabaseTest, TheClassTableComesFromTheReplyWithinItsBounds) {
  CObjectID a, b;
  a.SetPageID(4), a.SetBlockID(1), a.SetBaseID(kBase);
  b.SetPageID(4), b.SetBlockID(2), b.SetBaseID(kBase);
  Bytes table = ReplyOf(35, 0, 0, 52 + 16);
  PutU16(table, 46, 2);
  PutU32(table, 48, 0x00010002);  // the index is its low 16 bits
  for (int i = 0; i < 2; ++i) {
    const CObjectID& id = i ? b : a;
    PutU16(table, 52 + 8 * i, id.GetPageID());
    PutU16(table, 54 + 8 * i, id.GetBlockID());
    PutU16(table, 56 + 8 * i, id.GetBaseID());
  }
  Bytes tooMany = table;
  PutU16(tooMany, 46, 4096);
  auto script = Opening();
  for (Bytes reply : {table, tooMany, ReplyOf(35, 1, 1002), ReplyOf(37)}) script.push_back(ScriptedPeer::Answer(reply));
  ScriptedPeer peer(script);
  Attach(peer);
  TStartup& record = m_Database->GetRecord();
  EXPECT_EQ(m_Database->RegisterClassID(b), 2);
  EXPECT_EQ(record.GetClassUsed(), 2);
  EXPECT_TRUE(record.GetClassEntry(1).IsEqual(b));
  EXPECT_EQ(peer.Requests().back(), remote::BuildRegisterClass(b, kBase));
  EXPECT_EQ(m_Database->RegisterClassID(b), 0);  // more classes than the table holds
  EXPECT_EQ(m_Database->RegisterClassID(b), 0);  // refused
  EXPECT_EQ(record.GetClassUsed(), 2);
  m_Database->UnregisterClassID(1);
  EXPECT_EQ(record.GetClassUsed(), 1);
  EXPECT_EQ(record.GetClassFree(), 1);
  EXPECT_EQ(record.GetClassEntry(1).GetPageID(), 0);
  EXPECT_EQ(peer.Requests().back(), remote::BuildRemoveClass(1, kBase));
  size_t sent = Sent(peer);
  m_Database->UnregisterClassID(0);  // never an entry: nothing sent
  EXPECT_EQ(Sent(peer), sent);
}

// The remote half of a commit: lock records, the objects, the free-block lists of the
// held pages, the end; each logged just before it is sent.
TEST_F(RemoteDatabaseTest, CommitStepsSendTheirMessagesAndLogThem) {
  auto script = Opening();
  script.push_back(ScriptedPeer::Answer(PageReply(2)));
  for (Bytes reply : {ReplyOf(4), ReplyOf(5), ReplyOf(6), ReplyOf(7, 1, 1002), ReplyOf(7)})
    script.push_back(ScriptedPeer::Answer(reply));
  ScriptedPeer peer(script);
  Attach(peer);
  CRemoteServer& server = *m_Server;
  ASSERT_NE(m_Cache->GetPage(2, kBase), nullptr);
  server.AppendPage(MakePageKey(2, kBase));

  uint8_t record[TLockObject::kSize];
  TLockObject{*CString().GetObjectID(), 3}.Store(record);
  CAnyMemoryBuffer records;
  records.Write(0, sizeof record, record);
  records.Write(sizeof record, 5, "extra");  // a partial record is not taken
  EXPECT_TRUE(server.AddLockObjects(records));
  EXPECT_EQ(server.GetLockCount(), 1u);
  server.SetTransactionType(0x00020001);
  EXPECT_TRUE(server.DoLockObjects(0, 42));
  CAnyMemoryBuffer stream;
  stream.Write(0, 3, "abc");
  EXPECT_TRUE(server.DoCommitObjects(stream));
  EXPECT_FALSE(server.DoEndCommit());  // refused: the records wait for the next end
  EXPECT_EQ(server.GetLockCount(), 1u);
  EXPECT_TRUE(server.DoEndCommit());
  EXPECT_EQ(server.GetLockCount(), 0u);

  std::vector<Bytes> requests = peer.Requests();
  ASSERT_EQ(requests.size(), 9u);
  EXPECT_EQ(requests[4], remote::BuildLockCommitObjects(1, 42, record, 1));
  EXPECT_EQ(requests[5], remote::BuildCommitObjects(1, 1, reinterpret_cast<const uint8_t*>("abc"), 3));
  TPageFreeList held{MakePageKey(2, kBase), 1, {{0x100, 4}, {0x40, -1}}};
  EXPECT_EQ(requests[6], remote::BuildUpdatePages({held}));
  EXPECT_EQ(requests[7], remote::BuildPlain(7));
  EXPECT_EQ(ClientLog(),
            "Client connected successfuly.\n"
            "\nDoLockObjects:\n  TransactionNumber: 42\n  Objects count: 1\n"
            "\nDoCommitObjects:\n  TransactionNumber: 42\n  Objects count: 1\n"
            "\nDoUpdatePages:\n  TransactionNumber: 42\n  Objects count: 1\n"
            "\nDoEndCommit:\n  TransactionNumber: 42\n"
            "\nDoEndCommit:\n  TransactionNumber: 42\n");
}

}  // namespace
}  // namespace gnx

namespace gnx {
namespace {

// Attaching the resource database of a server: the process server and the system
// database (base 0) are stand-ins with the version stamp 0x1234.
class RemoteAttachTest : public testing::RemoteTest {
 protected:
  static constexpr uint64_t kStamp = 0x1234;
  void SetUp() override {
    RemoteTest::SetUp();
    MakeCache(16);
    m_System.reset(new TSystemProxy);
    m_System->GetRecord().SetStamp(kStamp);
    m_Directory.m_Proxies[0] = m_System.get();
    g_KernelState->m_Server.DoSetInstance(new CServer);
  }
  void TearDown() override {
    DropServer();
    if (CServer* server = g_KernelState->GetServer()) server->GetDatabaseProxies()->Clear();
    g_KernelState->m_Server.DoSetInstance(nullptr);
    m_Directory.m_Proxies.clear();
    m_System.reset();
    m_Client.EndTransactions();  // the attach made the "Enclosed" transaction on this heap
    RemoteTest::TearDown();
  }
  // Page 0 of a database of that stamp.
  static Bytes PageZero(uint64_t stamp) {
    Bytes reply = PageReply(0);
    PutU32(reply, 36 + 32 + 40, uint32_t(stamp));
    PutU32(reply, 36 + 32 + 44, uint32_t(stamp >> 32));
    return reply;
  }

  struct TSystemProxy : CDatabaseProxy {
    TStartup& GetRecord() { return m_Startup; }
  };
  std::unique_ptr<TSystemProxy> m_System;
};

TEST_F(RemoteAttachTest, AResourceDatabaseOfTheSameVersionIsListedTwice) {
  ScriptedPeer peer({ScriptedPeer::Answer(LoginReply()), ScriptedPeer::Answer(OpenReply()),
                     ScriptedPeer::Answer(PageZero(kStamp))});
  CRemoteServer& server = MakeServer(peer);
  CString alias(u"res");
  ASSERT_TRUE(server.AttachDatabase(CString(kResourceDatabaseName), &alias, nullptr));
  EXPECT_EQ(peer.Codes(), (std::vector<uint32_t>{0, 2, 8}));
  ASSERT_EQ(server.GetAttachedDatabases()->GetCount(), 1u);
  CRemoteDatabase* database = server.GetAttachedDatabases()->GetAt(0);
  EXPECT_EQ(database->GetBaseID(), kBase);
  EXPECT_TRUE(database->IsConnected());
  EXPECT_EQ(database->GetServer(), &server);
  EXPECT_EQ(server.FindAttachedDatabase(CString(u"res")), database);
  EXPECT_EQ(server.FindAttachedDatabase(CString(u"Resource")), nullptr);  // the alias names it
  EXPECT_EQ(g_KernelState->GetServer()->GetDatabaseProxies()->GetCount(), 1u);
  server.GetAttachedDatabases()->Clear();
}

TEST_F(RemoteAttachTest, AnotherVersionOrABaseInUseIsRefusedAndListedNowhere) {
  ScriptedPeer peer({ScriptedPeer::Answer(LoginReply()), ScriptedPeer::Answer(OpenReply()),
                     ScriptedPeer::Answer(PageZero(kStamp + 1)), ScriptedPeer::Answer(OpenReply()),
                     ScriptedPeer::Answer(ReplyOf(2, 1, 1009))});
  SetUserLanguage(&m_English);
  CRemoteServer& server = MakeServer(peer);
  CString resource(kResourceDatabaseName);
  EXPECT_FALSE(server.AttachDatabase(resource, nullptr, nullptr));
  EXPECT_EQ(LastCode(), 1019u);
  bool explained = false;
  for (const auto& message : gnxsys::RecentMessages()) explained |= message.key == u"message.Quorlan";
  EXPECT_TRUE(explained);
  // The base the server answers is known here already.
  m_Directory.m_Proxies[kBase] = m_System.get();
  EXPECT_FALSE(server.AttachDatabase(resource, nullptr, nullptr));
  EXPECT_EQ(LastCode(), 1004u);
  EXPECT_FALSE(server.AttachDatabase(resource, nullptr, nullptr));
  EXPECT_EQ(LastCode(), 1006u);
  EXPECT_EQ(peer.Codes(), (std::vector<uint32_t>{0, 2, 8, 2, 2}));
  EXPECT_EQ(server.GetAttachedDatabases()->GetCount(), 0u);
  EXPECT_EQ(g_KernelState->GetServer()->GetDatabaseProxies()->GetCount(), 0u);
}

}  // namespace
}  // namespace gnx

// The remote half of a commit, end to end against a scripted server: an object of a
// remote database changed in a transaction is locked on its server when the commit
// stores it (request 4), and the write-behind sends it (5), the free-block lists of
// the pages held (6) and the end of the commit (7). A server that refuses the locks
// fails the commit, which is rolled back.
//
// The transactions' own remote steps against the same server: a rollback gives its
// objects back in one unlock request, a change of type locks or unlocks the changed
// objects, a locking enclosed transaction takes an object's lock as it records it, and
// the end of the process client's transactions logs off the process server's remote
// servers.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "../storage/commit_fixture.h"
#include "gnx/integer.h"
#include "gnx/class.h"
#include "gnx/enclosed_transaction.h"
#include "gnx/factory.h"
#include "gnx/remote_database.h"
#include "gnx/remote_server.h"
#include "gnx/running_services.h"
#include "gnx/server.h"
#include "gnx/tcp_socket.h"
#include "gnx/transactor.h"
#include "gnxsys/exception.h"
#include "gnxsys/message_record.h"
#include "platform/settings.h"
#include "platform/utf16.h"
#include "remote_peer.h"

namespace gnx {
namespace {

using testing::Bytes;
using testing::PutU16;
using testing::PutU32;
using testing::ReplyOf;
using testing::ScriptedPeer;
using testing::TRecord;

constexpr uint16_t kRemote = 7;
constexpr uint16_t kPage = 2;
constexpr uint16_t kVersion = 9;

Bytes OpenReply() {
  Bytes reply = ReplyOf(2);
  PutU32(reply, 36, kRemote);
  return reply;
}
Bytes PageZeroReply() {
  Bytes reply = ReplyOf(8, 0, 0, 36 + kPageSize);
  PutU32(reply, 36 + 32 + 4, 3);  // last page
  PutU32(reply, 36 + 32 + 12, 3);
  return reply;
}
// Page 2: a record of round 0 and 4 bytes in the block at slot 0 (version 9).
Bytes RecordPageReply() {
  Bytes reply = ReplyOf(8, 0, 0, 36 + kPageSize);
  const size_t page = 36, block = page + 32;
  PutU16(reply, page + 8, kPage);
  PutU16(reply, page + 16, 0xFFFF);  // no free block
  PutU16(reply, page + 20, kRemote);
  PutU32(reply, block, 12);
  PutU16(reply, block + 4, 12);
  reply[block + 12] = 1;
  PutU16(reply, block + 14, kVersion);
  PutU32(reply, block + 20, 0);  // round
  PutU32(reply, block + 24, 4);  // size
  for (uint32_t i = 0; i < 4; ++i) reply[block + 28 + i] = TRecord::Byte(0, i);
  return reply;
}

class RemoteCommitTest : public testing::ObjectStoreTest {
 protected:
  static constexpr size_t kOpeningRequests = 5;

  void SetUp() override {
    ObjectStoreTest::SetUp();
    // The scripted peers answer every request: the bound only ends a test whose peer
    // waits wrongly, and a loaded machine may keep the peer's thread from answering
    // for longer than a short one.
    platform::SetSetting("TcpReadTimeout", "30000");
    setenv("GNX_REMOTE_PASSWORD", "s3cret", 1);
    std::u16string folder = platform::FromUtf8(m_Folder.path() + "/");
    platform::Utf16Copy(g_KernelState->m_SysDir, TKernelState::kDirCapacity, folder.c_str());
    ASSERT_EQ(mkdir(m_Folder.File("Log").c_str(), 0700), 0);
    gnxsys::ClearRecentMessages();
    g_KernelState->m_Server.DoSetInstance(new CServer);
    // No transport is registered here: the notification services connect as the socket.
    CRemoteServer::SetNotificationProtocolMaker([]() -> CAnyNetProtocol* { return new CTCPSocket; });
  }
  void TearDown() override {
    m_Held.Remove();
    CAnyService* service = m_Remote ? m_Remote->GetNotificationService() : nullptr;
    if (CServer* server = g_KernelState->GetServer()) server->GetDatabaseProxies()->Clear();
    m_Directory.m_Proxies.erase(kRemote);
    if (m_Remote) m_Remote->GetAttachedDatabases()->Clear();
    m_Remote.reset();
    StopRunningServices(3000);
    CRemoteServer::SetNotificationProtocolMaker(nullptr);
    delete service;
    m_Database2.reset();
    m_Socket.reset();
    g_KernelState->m_Server.DoSetInstance(nullptr);
    m_Client.EndTransactions();
    unsetenv("GNX_REMOTE_PASSWORD");
    platform::SetSetting("TcpReadTimeout", "");
    ObjectStoreTest::TearDown();
  }

  // The opening requests: login, open the database, its page 0, the record's page and
  // the lock of that page.
  std::vector<ScriptedPeer::Step> Opening() {
    Bytes login = ReplyOf(0);
    PutU16(login, 36, m_Notifier.Port());
    PutU16(login, 38, 7);
    return {ScriptedPeer::Answer(login), ScriptedPeer::Answer(OpenReply()), ScriptedPeer::Answer(PageZeroReply()),
            ScriptedPeer::Answer(RecordPageReply()), ScriptedPeer::Answer(ReplyOf(13))};
  }
  // A server logged in on peer, the remote database attached through it and listed by
  // the process server, and its record loaded.
  void Attach(ScriptedPeer& peer) {
    m_Socket = std::make_unique<CTCPSocket>();
    CString address(u"127.0.0.1");
    CInteger port(peer.Port());
    m_Socket->SetProperty(CString(u"Address"), &address);
    m_Socket->SetProperty(CString(u"Port"), &port);
    m_Remote = std::make_unique<CRemoteServer>();
    m_Remote->SetName(address);
    m_Remote->SetProtocol(m_Socket.get());
    ASSERT_TRUE(m_Remote->Connect());
    m_Database2 = std::make_unique<CRemoteDatabase>();
    m_Database2->SetName(CString(u"maps"));
    m_Database2->SetServer(m_Remote.get());
    m_Directory.m_Proxies[kRemote] = m_Database2.get();
    ASSERT_TRUE(m_Database2->Connect());
    ASSERT_EQ(m_Database2->GetBaseID(), kRemote);
    m_Remote->GetAttachedDatabases()->Append(m_Database2.get());
    g_KernelState->GetServer()->GetDatabaseProxies()->Append(m_Database2.get());

    m_Record = new TRecord;
    m_Held = m_Record;  // whoever changes an object holds it
    m_Record->m_Size = 4;
    m_Record->AddRef();
    CObjectID* id = m_Record->GetObjectID();
    id->SetPageID(kPage);
    id->SetBaseID(kRemote);
    m_Record->ClearLocalFlags(CAnyObject::kPending);
    m_Objects->SetBlockFlags(m_Record, CHeap::kStored);
    m_Objects->EnterInstance(m_Record);
    m_Store->ReloadObject(m_Record);
    ASSERT_TRUE(m_Record->m_Intact);
    TPage* page = m_Store->GetPage(kPage, kRemote);
    ASSERT_TRUE(m_Database2->DoLockPage(page));  // request 13: the page is held
  }
  bool CommitRound(uint32_t round) {
    CTransaction* transaction = m_Client.GetDefaultTransaction();
    {
      CTransactor scope(transaction);
      m_Record->Set(round, 4);
    }
    m_Type = uint32_t(transaction->GetType());
    bool result = transaction->Commit();
    m_Number = CTransaction::GetTransactionCounter();
    return result;
  }
  // The record changed in transaction, which stays open for the caller.
  void Change(CTransaction* transaction, uint32_t round) {
    CTransactor scope(transaction);
    m_Record->Set(round, 4);
  }
  // What the peer was sent after the opening requests.
  static std::vector<Bytes> SentAfterOpening(ScriptedPeer& peer) {
    std::vector<Bytes> requests = peer.Requests();
    const size_t opening = std::min(requests.size(), kOpeningRequests);
    return {requests.begin() + std::ptrdiff_t(opening), requests.end()};
  }
  Bytes LockRequest() { return remote::BuildLockObjects({{*m_Record->GetObjectID(), kVersion}}); }
  Bytes UnlockRequest() { return remote::BuildUnlockObjects({*m_Record->GetObjectID()}); }
  uint8_t* LockRecord(uint8_t* at, uint32_t version) {
    TLockObject{*m_Record->GetObjectID(), version}.Store(at);
    return at;
  }

  ScriptedPeer m_Notifier{{ScriptedPeer::NoReply()}};
  std::unique_ptr<CTCPSocket> m_Socket;
  std::unique_ptr<CRemoteServer> m_Remote;
  std::unique_ptr<CRemoteDatabase> m_Database2;
  TRecord* m_Record = nullptr;
  CPtr<TRecord> m_Held;
  uint32_t m_Type = 0;
  uint32_t m_Number = 0;
};

TEST_F(RemoteCommitTest, ACommitLocksItsObjectsAndTheWriteBehindSendsThemAndEndsTheCommit) {
  auto script = Opening();
  script.push_back(ScriptedPeer::Answer(ReplyOf(4)));
  // The commit starts the file server, whose pass may begin at once: holding the
  // objects' reply keeps the end of the commit, and the unlock, until the count is read.
  script.push_back(ScriptedPeer::Held(ReplyOf(5)));
  for (uint32_t code : {6u, 7u}) script.push_back(ScriptedPeer::Answer(ReplyOf(code)));
  ScriptedPeer peer(script);
  Attach(peer);
  ASSERT_TRUE(CommitRound(1));
  EXPECT_EQ(m_Remote->GetLockCount(), 1u);
  peer.Release();
  EXPECT_TRUE(m_Store->Flush());

  std::vector<Bytes> requests = peer.Requests();
  ASSERT_EQ(requests.size(), 9u);
  uint8_t record[TLockObject::kSize];
  EXPECT_EQ(requests[5], remote::BuildLockCommitObjects(m_Type, m_Number, LockRecord(record, kVersion), 1));
  // Request 5: the identifier, then the block as it is now: round 1, the version raised
  // once and its in-commit mark cleared.
  const Bytes& sent = requests[6];
  ASSERT_EQ(sent.size(), 44u + 8 + 20 + 12);
  EXPECT_EQ(LoadU32(sent.data() + 40), 1u);
  EXPECT_EQ(LoadU16(sent.data() + 44), kPage);
  EXPECT_EQ(LoadU16(sent.data() + 44 + 4), kRemote);
  EXPECT_EQ(LoadU16(sent.data() + 52 + TBlock::kVersionAt), kVersion + 1);
  EXPECT_EQ(sent[52 + TBlock::kFlagsAt] & TBlock::kVersionRaised, 0);
  EXPECT_EQ(LoadU32(sent.data() + 72), 1u);  // the round
  EXPECT_EQ(requests[7], remote::BuildUpdatePages({{MakePageKey(kPage, kRemote), -1, {}}}));
  EXPECT_EQ(requests[8], remote::BuildPlain(remote::kEndCommit));
  EXPECT_EQ(m_Remote->GetLockCount(), 0u);
  EXPECT_FALSE(m_Remote->HasChanges());
}

// An object stored on its own (not by a commit's round) is locked on its server as it
// is stored; the commit that follows takes no second lock for it: lock, objects,
// pages, end.
TEST_F(RemoteCommitTest, AnObjectStoredOnItsOwnIsLockedOnItsServerOnce) {
  auto script = Opening();
  for (uint32_t code : {4u, 5u, 6u, 7u}) script.push_back(ScriptedPeer::Answer(ReplyOf(code)));
  ScriptedPeer peer(script);
  Attach(peer);
  CTransaction* transaction = m_Client.GetDefaultTransaction();
  Change(transaction, 1);
  m_Objects->StoreIntoPages(m_Record);
  EXPECT_EQ(m_Remote->GetLockCount(), 1u);
  std::vector<Bytes> sent = SentAfterOpening(peer);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(LoadU32(sent[0].data()), remote::kLockCommitObjects);

  ASSERT_TRUE(transaction->Commit());
  m_Store->Flush();  // after the write-behind's own pass, if it ran first
  sent = SentAfterOpening(peer);
  ASSERT_EQ(sent.size(), 4u);
  EXPECT_EQ(LoadU32(sent[1].data()), remote::kCommitObjects);
  EXPECT_EQ(m_Remote->GetLockCount(), 0u);
}

TEST_F(RemoteCommitTest, AServerRefusingTheLocksFailsTheCommitAndRollsItBack) {
  auto script = Opening();
  script.push_back(ScriptedPeer::Answer(ReplyOf(4, 1, 1010)));
  script.push_back(ScriptedPeer::Answer(ReplyOf(12)));
  ScriptedPeer peer(script);
  Attach(peer);
  EXPECT_FALSE(CommitRound(1));

  EXPECT_EQ(m_Record->m_Round, 0u);  // read back as the server holds it
  EXPECT_FALSE(m_Client.GetDefaultTransaction()->HasModifiedObjects());
  EXPECT_EQ(m_Remote->GetLockCount(), 0u);
  bool reported = false;
  for (const auto& message : gnxsys::RecentMessages())
    reported |= message.key == u"Warning" && message.text == u"Transaction failed";
  EXPECT_TRUE(reported);
  // The rollback gives the object back to its server; nothing of it is left to send.
  m_Store->Flush();
  uint8_t record[TLockObject::kSize];
  EXPECT_EQ(SentAfterOpening(peer),
            (std::vector<Bytes>{remote::BuildLockCommitObjects(m_Type, m_Number, LockRecord(record, kVersion), 1),
                                UnlockRequest()}));
}

// A server that does not take the objects gets no end of commit (it would release the
// locks of changes it never received); its records wait for the next pass.
TEST_F(RemoteCommitTest, AServerRefusingTheObjectsKeepsItsLocksForTheNextPass) {
  auto script = Opening();
  script.push_back(ScriptedPeer::Answer(ReplyOf(4)));
  script.push_back(ScriptedPeer::Answer(ReplyOf(5, 1, 1010)));
  ScriptedPeer peer(script);
  Attach(peer);
  ASSERT_TRUE(CommitRound(1));
  m_Store->Flush();
  std::vector<Bytes> requests = peer.Requests();
  ASSERT_EQ(requests.size(), 7u);
  EXPECT_EQ(LoadU32(requests.back().data()), remote::kCommitObjects);
  EXPECT_EQ(m_Remote->GetLockCount(), 1u);
  EXPECT_TRUE(m_Remote->HasChanges());
}

// The unlocks of a rollback wait on the server until the rollback ends and then leave
// in one request; the object is read back as its page holds it.
TEST_F(RemoteCommitTest, ARollbackGivesItsRemoteObjectsBackInOneRequest) {
  auto script = Opening();
  script.push_back(ScriptedPeer::Answer(ReplyOf(12)));
  ScriptedPeer peer(script);
  Attach(peer);
  CTransaction* transaction = m_Client.GetDefaultTransaction();
  Change(transaction, 1);
  transaction->Rollback();

  EXPECT_EQ(m_Record->m_Round, 0u);
  EXPECT_EQ(m_Remote->FlushUnlocks(), true);  // nothing was left waiting
  EXPECT_EQ(SentAfterOpening(peer), std::vector<Bytes>{UnlockRequest()});
}

// Without changed objects a change of type is a plain assignment; with them the
// modified remote database locks them (any type but 0) or unlocks them (type 0), and a
// refused lock keeps the type.
TEST_F(RemoteCommitTest, ChangingTheTypeLocksOrUnlocksTheChangedObjects) {
  auto script = Opening();
  for (Bytes reply : {ReplyOf(11), ReplyOf(12), ReplyOf(11, 1, 1010)}) script.push_back(ScriptedPeer::Answer(reply));
  ScriptedPeer peer(script);
  Attach(peer);
  CTransaction* transaction = m_Client.GetDefaultTransaction();
  EXPECT_TRUE(transaction->SetType(1));
  EXPECT_TRUE(transaction->SetType(0));
  EXPECT_EQ(SentAfterOpening(peer), std::vector<Bytes>{});

  Change(transaction, 1);
  EXPECT_TRUE(transaction->SetType(1));
  EXPECT_TRUE(transaction->SetType(1));  // the same type sends nothing
  EXPECT_TRUE(transaction->SetType(0));
  EXPECT_FALSE(transaction->SetType(1));
  EXPECT_EQ(transaction->GetType(), 0);
  EXPECT_EQ(SentAfterOpening(peer), (std::vector<Bytes>{LockRequest(), UnlockRequest(), LockRequest()}));
  transaction->ReleaseLists();
}

// Inside a locking transaction, an enclosed one locks an unmarked remote object before
// it records it (a refused lock is a conflict that rolls it back), and unlocks it at
// once when it forgets it.
TEST_F(RemoteCommitTest, ALockingEnclosedTransactionLocksWhatItRecords) {
  auto script = Opening();
  for (Bytes reply : {ReplyOf(11, 1, 1010), ReplyOf(11), ReplyOf(12)}) script.push_back(ScriptedPeer::Answer(reply));
  ScriptedPeer peer(script);
  Attach(peer);
  CTransaction* outer = m_Client.GetDefaultTransaction();
  ASSERT_TRUE(outer->SetType(1));
  auto* inner = static_cast<CEnclosedTransaction*>(m_Client.GetEnclosedTransaction(u"Locking", nullptr));
  {
    CTransactor outerScope(outer);
    int32_t code = 0;
    try {
      Change(inner, 1);
    } catch (const gnxsys::CException& e) {
      code = e.GetCode();
    }
    EXPECT_EQ(code, 5006);
    EXPECT_EQ(m_Record->m_Round, 0u);

    Change(inner, 2);
    EXPECT_EQ(inner->GetType(), 1);
    EXPECT_TRUE(inner->HasObject(m_Record));
    inner->ForgetModified(m_Record);
    EXPECT_FALSE(inner->HasObject(m_Record));
  }
  EXPECT_EQ(SentAfterOpening(peer), (std::vector<Bytes>{LockRequest(), LockRequest(), UnlockRequest()}));
  outer->ReleaseLists();
}

// Every remote server of the process server's list that is in memory logs off when the
// process client's transactions end; one not connected sends nothing.
TEST_F(RemoteCommitTest, TheClientsEndLogsOffTheListedRemoteServers) {
  constexpr uint16_t kTransportIndex = 301;
  CFactory<CTCPSocket> factory;
  auto* transport = new CClass;
  transport->SetName(u"CTCPSocket");
  transport->SetClassIDIndex(kTransportIndex);
  transport->SetUserDefined(false);
  g_KernelState->m_FactoryByClassIndex.Append(kTransportIndex, reinterpret_cast<int64_t>(&factory), true);
  CServer* server = g_KernelState->GetServer();
  server->GetProtocolsPatterns()->Append(transport);
  ScriptedPeer peer({ScriptedPeer::Answer(Opening().front().reply)});
  ASSERT_TRUE(server->AttachRemoteServer(CString(u"127.0.0.1"), peer.Port()));
  ASSERT_TRUE(server->AttachRemoteServer(CString(u"127.0.0.2"), peer.Port()));
  CRemoteServer* remote = server->GetRemoteServer(CString(u"127.0.0.1"));
  ASSERT_TRUE(remote->Connect());

  m_Client.EndTransactions();
  EXPECT_FALSE(remote->IsConnected());
  ASSERT_TRUE(peer.WaitForRequests(2));
  EXPECT_EQ(peer.Codes(), (std::vector<uint32_t>{remote::kLogin, remote::kDisconnect}));

  // The servers go before their notification service: a server's end asks it to stop.
  // The fixture's heap goes without destructors; the cartridges' sockets must not.
  CAnyService* service = remote->GetNotificationService();
  CArray<CRemoteServer>* list = server->GetRemoteServers();
  std::vector<CRemoteServer*> remotes;
  for (uint32_t i = 0; i < list->GetCount(); ++i) remotes.push_back(list->GetAt(i));
  list->Clear();
  for (CRemoteServer* listed : remotes) {
    CAnyNetProtocol* protocol = listed->GetProtocol();
    listed->SetProtocol(nullptr);
    delete protocol;
    delete listed;
  }
  StopRunningServices(3000);
  delete service;
  g_KernelState->m_FactoryByClassIndex.Delete(kTransportIndex);
}

}  // namespace
}  // namespace gnx

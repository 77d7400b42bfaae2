// A kernel with a program folder, a page cache and a database directory, plus a remote
// server whose cartridge is aimed at a scripted peer on 127.0.0.1.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "../storage/storage_doubles.h"
#include "gnx/integer.h"
#include "gnx/language_link.h"
#include "gnx/remote_server.h"
#include "gnx/running_services.h"
#include "gnx/service.h"
#include "gnx/tcp_socket.h"
#include "gnxsys/message_record.h"
#include "platform/settings.h"
#include "remote_peer.h"

namespace gnx::testing {

class EnglishUser : public IUserLanguage {
 public:
  TLangID GetGUILangID() override { return 2; }
};

class RemoteTest : public StorageTest {
 protected:
  static constexpr uint16_t kConnectionNumber = 7;

  void SetUp() override {
    StorageTest::SetUp();
    // The scripted peers answer every request: the bound only ends a test whose peer
    // waits wrongly, and a loaded machine may keep the peer's thread from answering
    // for longer than a short one.
    platform::SetSetting("TcpReadTimeout", "30000");
    setenv("GNX_REMOTE_PASSWORD", "s3cret", 1);
    ASSERT_EQ(mkdir(m_Folder.File("Log").c_str(), 0700), 0);
    gnxsys::ClearRecentMessages();
    m_Socket.reset(new CTCPSocket);
    // No transport is registered here: the notification services connect as the socket.
    CRemoteServer::SetNotificationProtocolMaker([]() -> CAnyNetProtocol* { return new CTCPSocket; });
  }
  void TearDown() override {
    DropServer();
    CRemoteServer::SetNotificationProtocolMaker(nullptr);
    m_Socket.reset();
    SetUserLanguage(nullptr);
    unsetenv("GNX_REMOTE_PASSWORD");
    platform::SetSetting("TcpReadTimeout", "");
    StorageTest::TearDown();
  }

  // The server goes, then its notification service is stopped and deleted (no
  // collection runs in these tests to free it).
  void DropServer() {
    CAnyService* service = m_Server ? m_Server->GetNotificationService() : nullptr;
    m_Server.reset();
    StopRunningServices(3000);
    delete service;
  }
  // The accepted login: notifications on the notifier's port, connection 7.
  Bytes LoginReply() {
    Bytes reply = ReplyOf(0);
    PutU16(reply, 36, m_Notifier.Port());
    PutU16(reply, 38, kConnectionNumber);
    return reply;
  }
  // A server whose cartridge is aimed at peer.
  CRemoteServer& MakeServer(ScriptedPeer& peer) {
    m_Server = std::make_unique<CRemoteServer>();
    CString address(u"127.0.0.1");
    CInteger port(peer.Port());
    m_Socket->SetProperty(CString(u"Address"), &address);
    m_Socket->SetProperty(CString(u"Port"), &port);
    m_Server->SetName(address);
    m_Server->SetProtocol(m_Socket.get());
    return *m_Server;
  }
  // MakeServer and an accepted login (the peer's first step must accept it).
  CRemoteServer& Connected(ScriptedPeer& peer) {
    CRemoteServer& server = MakeServer(peer);
    EXPECT_TRUE(server.Connect());
    return server;
  }
  std::string ClientLog() { return m_Folder.Read("Log/ClientLog.log"); }
  uint32_t LastCode() { return m_Client.GetLastException(); }

  EnglishUser m_English;
  ScriptedPeer m_Notifier{{ScriptedPeer::NoReply()}};
  std::unique_ptr<CTCPSocket> m_Socket;  // kernel objects live on the kernel heap
  std::unique_ptr<CRemoteServer> m_Server;
};

}  // namespace gnx::testing

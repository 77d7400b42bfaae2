/*
 * Drives CRemoteServer against a peer that plays a prepared script of replies and records the
 * requests it gets. Each test queues its replies in the order of the calls it will make, so an
 * extra or missing request shifts later replies onto the wrong call. The results are then read
 * from three sides: the return value and LastCode, the requests the peer recorded, and the client
 * log or shown messages. The last test needs no peer and takes a server through a stream and back.
 */
#include "gnx/remote_server.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "gnx/buffer.h"
#include "gnx/remote_database.h"
#include "gnx/stream.h"
#include "remote_fixture.h"

namespace gnx {
namespace {

using testing::Bytes;
using testing::GetU16;
using testing::GetU32;
using testing::ReplyOf;
using testing::ScriptedPeer;

using RemoteServerTest = testing::RemoteTest;

TEST_F(RemoteServerTest, LoginSendsTheSettingsStartsNotificationsAndStartsTheClientLogAnew) {
  // The exact comparison after Connect fails if this line survives, which shows that a login
  // replaces the log instead of adding to it.
  m_Folder.Write("Log/ClientLog.log", "lines of an earlier login\n");
  // Two steps serve four calls: the second Connect and the second Disconnect have no step, and the
  // final code list of 0 and 1 confirms that neither sent a request.
  ScriptedPeer peer({ScriptedPeer::Answer(LoginReply()), ScriptedPeer::NoReply()});
  SetUserLanguage(&m_English);
  CRemoteServer& server = MakeServer(peer);
  ASSERT_TRUE(server.Connect());
  EXPECT_TRUE(server.IsConnected());
  EXPECT_TRUE(server.Connect());  // already connected: nothing sent
  EXPECT_EQ(ClientLog(), "Client connected successfuly.\n");

  ASSERT_TRUE(peer.WaitForRequests(1));
  CString host;
  CAnyNetProtocol::GetCurrentHostName(host);
  std::u16string_view hostText(host.GetBuffer(), host.GetLength());
  EXPECT_EQ(peer.Requests()[0], remote::BuildLogin(2, u"admin", u"s3cret", hostText));
  // The notification connection names the login's connection number.
  ASSERT_TRUE(m_Notifier.WaitForRequests(1));
  Bytes registration = m_Notifier.Requests()[0];
  EXPECT_EQ(registration.size(), 40u);
  EXPECT_EQ(GetU32(registration, 0), 39u);
  // The connection number fills the last four of the 40 bytes, 36 to 39.
  EXPECT_EQ(GetU32(registration, 36), kConnectionNumber);

  EXPECT_TRUE(server.Disconnect());
  EXPECT_FALSE(server.IsConnected());
  EXPECT_FALSE(m_Socket->IsConnected());
  EXPECT_TRUE(server.Disconnect());  // not connected: nothing sent
  // The disconnect request gets no reply, so Disconnect returning does not tell whether the peer
  // has recorded it; reading the codes without this wait could find only the login.
  ASSERT_TRUE(peer.WaitForRequests(2));
  EXPECT_EQ(peer.Codes(), (std::vector<uint32_t>{0, 1}));
  EXPECT_EQ(ClientLog(), "Client connected successfuly.\nClient disconnected.\n");
  EXPECT_EQ(ClientLog().find("s3cret"), std::string::npos);
}

// One Connect call makes all three login attempts, hence three 0 codes. The three-byte reply
// counts as a refusal like the two with code 1006: it shows the same message and leaves 1006 as
// the last code. The socket stays connected although the server reports that it is not, and no
// notification service or log line is left behind.
TEST_F(RemoteServerTest, ThreeRefusedLoginsShowThreeMessagesAndLeaveTheCartridgeConnected) {
  ScriptedPeer peer({ScriptedPeer::Answer(ReplyOf(0, 1, 1006)), ScriptedPeer::Answer(ReplyOf(0, 1, 1006)),
                     ScriptedPeer::Answer(Bytes{1, 2, 3})});  // the third reply is garbage
  CRemoteServer& server = MakeServer(peer);
  EXPECT_FALSE(server.Connect());
  EXPECT_EQ(LastCode(), 1006u);
  EXPECT_FALSE(server.IsConnected());
  EXPECT_TRUE(m_Socket->IsConnected());
  int shown = 0;
  for (const auto& message : gnxsys::RecentMessages())
    if (message.key == u"Error" && message.text == u"Invalid user name or authenticator") ++shown;
  EXPECT_EQ(shown, 3);
  EXPECT_EQ(peer.Codes(), (std::vector<uint32_t>{0, 0, 0}));
  EXPECT_EQ(server.GetNotificationService(), nullptr);
  EXPECT_EQ(ClientLog(), "");
}

TEST_F(RemoteServerTest, ConnectWithoutACartridgeOrAReachableServer) {
  CRemoteServer server;
  EXPECT_FALSE(server.Connect());
  EXPECT_EQ(LastCode(), 1007u);
  ScriptedPeer closed({});
  CRemoteServer& unreachable = MakeServer(closed);
  CInteger nobody(1);  // nothing listens on port 1
  // Set after MakeServer, so that Connect meets this port and fails at the socket with 1001,
  // unlike the server without a cartridge, which gives 1007.
  m_Socket->SetProperty(CString(u"Port"), &nobody);
  EXPECT_FALSE(unreachable.Connect());
  EXPECT_EQ(LastCode(), 1001u);
}

// Every administration operation: not connected (1001, nothing sent), accepted, refused
// with a server code, refused with a code of another family (raised as 1001).
TEST_F(RemoteServerTest, AdministrationFollowsOnePattern) {
  CString user(u"ivan"), group(u"drivers"), renamed(u"petro");
  CAnyBuffer authenticator;
  authenticator.Write(0, 3, "abc");
  CObjectID object;
  object.SetPageID(3), object.SetBlockID(1), object.SetBaseID(5);
  struct Operation {
    const char* name;
    uint32_t code;
    std::function<bool(CRemoteServer&)> call;
  };
  uint32_t rights = 0;
  CPtrArray<CString> names;
  // The lambdas capture the arguments by reference, so the names, object, rights and list above
  // must outlive this table. Its order also fixes the order of the script and of the expected
  // codes.
  std::vector<Operation> operations = {
      {"CreateUser", 18, [&](CRemoteServer& s) { return s.CreateUser(user, authenticator); }},
      {"CreateGroup", 19, [&](CRemoteServer& s) { return s.CreateGroup(group); }},
      {"RemoveUser", 20, [&](CRemoteServer& s) { return s.RemoveUser(user); }},
      {"RemoveGroup", 21, [&](CRemoteServer& s) { return s.RemoveGroup(group); }},
      {"AppendUserToGroup", 22, [&](CRemoteServer& s) { return s.AppendUserToGroup(group, user); }},
      {"RemoveUserFromGroup", 23, [&](CRemoteServer& s) { return s.RemoveUserFromGroup(group, user); }},
      {"ChangeAuthenticator", 24, [&](CRemoteServer& s) { return s.ChangeAuthenticator(user, authenticator); }},
      {"ChangeUserName", 25, [&](CRemoteServer& s) { return s.ChangeUserName(user, renamed); }},
      {"ChangeGroupName", 26, [&](CRemoteServer& s) { return s.ChangeGroupName(group, renamed); }},
      {"ChangeUserRights", 27, [&](CRemoteServer& s) { return s.ChangeUserRights(user, object, 1, 3); }},
      {"ChangeGroupRights", 28, [&](CRemoteServer& s) { return s.ChangeGroupRights(group, object, 1, 3); }},
      {"GetUserRightsOnObject", 29, [&](CRemoteServer& s) { return s.GetUserRightsOnObject(&user, object, rights, true); }},
      {"GetGroupRightsOnObject", 30, [&](CRemoteServer& s) { return s.GetGroupRightsOnObject(group, object, rights); }},
      {"EnumUsers", 31, [&](CRemoteServer& s) { return s.EnumUsers(names); }},
      {"EnumGroups", 32, [&](CRemoteServer& s) { return s.EnumGroups(names); }},
      {"EnumUserGroups", 33, [&](CRemoteServer& s) { return s.EnumUserGroups(names, &user); }},
      {"EnumUsersInGroup", 34, [&](CRemoteServer& s) { return s.EnumUsersInGroup(names, group); }},
      {"RegisterDBOnServer", 16, [&](CRemoteServer& s) { return s.RegisterDBOnServer(user, renamed); }},
  };
  // One login reply, then three replies for each of the 18 operations: 55 steps in all. The loop
  // that makes the calls must follow the same order, or an operation would get the reply meant for
  // another.
  std::vector<ScriptedPeer::Step> script{ScriptedPeer::Answer(LoginReply())};
  for (const Operation& op : operations) {
    Bytes accepted = testing::ListReplyOf(op.code, {});  // a list reply suits every operation
    script.push_back(ScriptedPeer::Answer(accepted));
    script.push_back(ScriptedPeer::Answer(ReplyOf(op.code, 1, 1013)));
    script.push_back(ScriptedPeer::Answer(ReplyOf(op.code, 1, 6001)));
  }
  ScriptedPeer peer(script);
  CRemoteServer& server = MakeServer(peer);
  for (const Operation& op : operations) {
    SCOPED_TRACE(op.name);
    EXPECT_FALSE(op.call(server));
    EXPECT_EQ(LastCode(), 1001u);
  }
  // Read before Connect, while even a login request would still show up here.
  EXPECT_TRUE(peer.Codes().empty());
  ASSERT_TRUE(server.Connect());
  for (const Operation& op : operations) {
    SCOPED_TRACE(op.name);
    EXPECT_TRUE(op.call(server));
    // The same request meets its three replies in turn. Code 1013 reaches the caller unchanged,
    // while 6001 arrives as 1001. As the expected codes alternate, a refusal that raised nothing
    // would leave the previous code in place and fail the check.
    EXPECT_FALSE(op.call(server));
    EXPECT_EQ(LastCode(), 1013u);
    EXPECT_FALSE(op.call(server));
    EXPECT_EQ(LastCode(), 1001u);  // a fatal code is never the peer's to choose
  }
  // Begins 0, 18, 18, 18, 19: a refused operation is sent once and not tried again, unlike a
  // refused login.
  std::vector<uint32_t> expected{0};
  for (const Operation& op : operations) expected.insert(expected.end(), {op.code, op.code, op.code});
  EXPECT_EQ(peer.Codes(), expected);
}

TEST_F(RemoteServerTest, ListsLanguageAndGroupMembership) {
  Bytes language = ReplyOf(17);
  testing::PutU32(language, 36, 2);
  ScriptedPeer peer({ScriptedPeer::Answer(LoginReply()),
                     ScriptedPeer::Answer(testing::ListReplyOf(14, {u"maps", u"roads"})),
                     ScriptedPeer::Answer([] {  // refused, yet its list is read
                       // Neither the operation code 99 in place of 14 nor the refusal set at
                       // offset 20 keeps EnumDatabases from taking the name.
                       Bytes b = testing::ListReplyOf(99, {u"other"});
                       testing::PutU32(b, 20, 1);
                       return b;
                     }()),
                     ScriptedPeer::Answer(testing::ListReplyOf(31, {u"admin", u"ivan"})),
                     ScriptedPeer::Answer(ReplyOf(31, 1, 1002)),
                     ScriptedPeer::Answer(language), ScriptedPeer::Answer(ReplyOf(17, 1, 1002)),
                     ScriptedPeer::Answer(testing::ListReplyOf(33, {u"drivers"})),
                     ScriptedPeer::Answer(testing::ListReplyOf(33, {u"Administrators"})),
                     ScriptedPeer::Answer(testing::ListReplyOf(33, {u"guests"}))});
  SetUserLanguage(&m_English);
  CRemoteServer& server = MakeServer(peer);
  EXPECT_EQ(server.GetUserLangID(), 0);  // not connected
  ASSERT_TRUE(server.Connect());
  auto texts = [](CPtrArray<CString>& list) {
    std::vector<std::u16string> out;
    for (uint32_t i = 0; i < list.GetCount(); ++i) out.push_back(list.GetAt(i)->GetBuffer());
    return out;
  };
  CPtrArray<CString> databases;
  EXPECT_TRUE(server.EnumDatabases(databases));
  EXPECT_TRUE(server.EnumDatabases(databases));  // refused: still true, its names taken
  // The second call adds to the list instead of replacing it, so "other" follows the two names of
  // the first.
  EXPECT_EQ(texts(databases), (std::vector<std::u16string>{u"maps", u"roads", u"other"}));
  CPtrArray<CString> users;
  EXPECT_TRUE(server.EnumUsers(users));
  EXPECT_FALSE(server.EnumUsers(users));  // refused: the list is left as it was
  EXPECT_EQ(texts(users), (std::vector<std::u16string>{u"admin", u"ivan"}));
  // With the call before Connect, this covers three outcomes: 0 without a connection, the value at
  // offset 36 of an accepted reply, here 2, and -1 for a refusal.
  EXPECT_EQ(server.GetUserLangID(), 2);
  EXPECT_EQ(server.GetUserLangID(), -1);
  CString user(u"ivan"), drivers(u"drivers"), pilots(u"pilots");
  EXPECT_TRUE(server.IsUserInGroup(&user, drivers));
  // The reply lists only "Administrators", not "pilots", and membership there is enough for a true
  // answer. The next reply, "guests", matches neither name and gives false.
  EXPECT_TRUE(server.IsUserInGroup(&user, pilots));  // a user of the first predefined group
  EXPECT_FALSE(server.IsUserInGroup(nullptr, pilots));
  // Request 33 without a user carries no text.
  EXPECT_EQ(peer.Requests().back(), remote::BuildNamed(33, nullptr));
}

TEST_F(RemoteServerTest, CreateDatabaseNeedsAConnectionAndSendsTheNameAsStorage) {
  ScriptedPeer peer({ScriptedPeer::Answer(LoginReply()), ScriptedPeer::Answer(ReplyOf(3, 1, 1005))});
  CRemoteServer& server = MakeServer(peer);
  CString name(u"maps");
  EXPECT_FALSE(server.CreateDatabase(name, nullptr, nullptr, 12));
  EXPECT_EQ(LastCode(), 1001u);
  EXPECT_FALSE(server.RemoveDatabase(name));
  ASSERT_TRUE(server.Connect());
  EXPECT_FALSE(server.CreateDatabase(name, nullptr, nullptr, 12));  // refused: no notice
  ASSERT_TRUE(peer.WaitForRequests(2));
  // Index 1 directly follows the login, so the create and remove calls made before Connect sent
  // nothing. With null for the optional arguments, the name "maps" goes out twice.
  EXPECT_EQ(peer.Requests()[1], remote::BuildCreateDatabase(12, u"maps", u"maps"));
}

TEST_F(RemoteServerTest, StoredFormHoldsTheCartridgeTheNameAndTheDatabases) {
  CRemoteServer server;
  server.SetName(CString(u"host"));
  EXPECT_EQ(server.GetPreferredSize(), server.GetName()->GetPreferredSize() + 8 +
                                           server.GetAttachedDatabases()->GetPreferredSize());
  CStream stream;
  ASSERT_TRUE(server.ObjectToBuffer(&stream));
  uint32_t size = stream.GetSize();
  // Each shorter prefix, from 0 bytes to size - 1, must be refused, so no trailing part of the
  // stored form is optional. A new server for each cut keeps a partial read from affecting the
  // next.
  for (uint32_t cut = 0; cut < size; ++cut) {
    CStream part;
    part.Write(stream.GetBuffer(), cut);
    // Writing leaves the position at the end; reading has to begin at the first byte, or even a
    // complete form would fail to load.
    part.Seek(0);
    CRemoteServer back;
    EXPECT_FALSE(back.ObjectFromBuffer(&part)) << cut;
  }
  stream.Seek(0);
  CRemoteServer back;
  ASSERT_TRUE(back.ObjectFromBuffer(&stream));
  EXPECT_TRUE(back.GetName()->IsEqual(u"host", true));
  // A loaded server starts unconnected, and its protocol is null because none was set before
  // storing.
  EXPECT_FALSE(back.IsConnected());
  EXPECT_EQ(back.GetProtocol(), nullptr);
}

}  // namespace
}  // namespace gnx

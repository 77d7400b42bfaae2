#include "gnx/server.h"

#include <gtest/gtest.h>

#include "gnx/buffer.h"
#include "gnx/factory.h"
#include "object_fixture.h"

namespace gnx {
namespace {

using testing::KernelTest;

class ServerObjectTest : public KernelTest {};

// Every operation of the interface refuses and leaves its arguments as they were.
TEST_F(ServerObjectTest, InterfaceRefusesEverything) {
  CFactory<CAnyServer> factory;
  CPtr<CAnyServer> server(static_cast<CAnyServer*>(factory.CreateInstance()));
  ASSERT_TRUE(server.Get());
  CString name(u"a"), other(u"b");
  CAnyBuffer buffer;
  CObjectID id;
  uint32_t rights = 7;
  CPtrArray<CString> names;
  CAnyServer* s = server.Get();
  EXPECT_FALSE(s->Connect());
  EXPECT_FALSE(s->Disconnect());
  EXPECT_FALSE(s->AttachDatabase(name, &other, &other));
  EXPECT_FALSE(s->DetachDatabase(name));
  EXPECT_FALSE(s->CreateDatabase(name, &other, &other, 3));
  EXPECT_FALSE(s->RemoveDatabase(name));
  EXPECT_FALSE(s->EnumDatabases(names));
  EXPECT_FALSE(s->EnumUnregistredDatabases(names));
  EXPECT_FALSE(s->CreateUser(name, buffer));
  EXPECT_FALSE(s->CreateGroup(name));
  EXPECT_FALSE(s->RemoveUser(name));
  EXPECT_FALSE(s->RemoveGroup(name));
  EXPECT_FALSE(s->AppendUserToGroup(name, other));
  EXPECT_FALSE(s->RemoveUserFromGroup(name, other));
  EXPECT_FALSE(s->ChangeAuthenticator(name, buffer));
  EXPECT_FALSE(s->ChangeUserName(name, other));
  EXPECT_FALSE(s->ChangeGroupName(name, other));
  EXPECT_FALSE(s->ChangeUserRights(name, id, 1, 1));
  EXPECT_FALSE(s->ChangeGroupRights(name, id, 1, 1));
  EXPECT_FALSE(s->GetUserRightsOnObject(&name, id, rights, true));
  EXPECT_FALSE(s->GetGroupRightsOnObject(name, id, rights));
  EXPECT_FALSE(s->EnumUsers(names));
  EXPECT_FALSE(s->EnumGroups(names));
  EXPECT_FALSE(s->EnumUserGroups(names, &name));
  EXPECT_FALSE(s->EnumUsersInGroup(names, name));
  EXPECT_FALSE(s->IsUserInGroup(&name, other));
  EXPECT_EQ(rights, 7u);
  EXPECT_EQ(names.GetCount(), 0u);
  EXPECT_EQ(std::u16string(name.GetBuffer()), u"a");
  EXPECT_EQ(std::u16string(other.GetBuffer()), u"b");
}

TEST_F(ServerObjectTest, FreshServerIsEmpty) {
  CFactory<CServer> factory;
  CPtr<CServer> server(static_cast<CServer*>(factory.CreateInstance()));
  ASSERT_TRUE(server.Get());
  EXPECT_TRUE(server->Connect());
  server->Terminate();
  // Seventeen references of 8 bytes and five empty arrays of a count each.
  EXPECT_EQ(server->GetPreferredSize(), 136u + 5 * 4);
  EXPECT_EQ(server->GetRemoteServers(), nullptr);
  EXPECT_EQ(server->GetCodecs(), nullptr);
  EXPECT_EQ(server->GetLogins(), nullptr);
  EXPECT_EQ(server->GetProtocols(), nullptr);
  ASSERT_NE(server->GetServices(), nullptr);
  EXPECT_EQ(server->GetServices()->GetCount(), 0u);
  EXPECT_EQ(server->GetServices(), server->GetServices());
  EXPECT_FALSE(server->IsDatabaseModified());
  EXPECT_TRUE(server->Disconnect());
}

}  // namespace
}  // namespace gnx

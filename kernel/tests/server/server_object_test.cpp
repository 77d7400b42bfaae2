#include "gnx/server.h"

#include <gtest/gtest.h>

#include "gnx/buffer.h"
#include "gnx/factory.h"
#include "gnx/group.h"
#include "gnx/transactor.h"
#include "gnx/user.h"
#include "object_fixture.h"
#include "server_fixture.h"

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

namespace gnx {
namespace {

using testing::ServerTest;

// The stored identifier (page, block, base 0, flags 0) of reference slot n.
void PutID(CStream& s, uint16_t page, uint16_t block) {
  s.WriteU16(page);
  s.WriteU16(block);
  s.WriteU16(0);
  s.WriteU16(0);
}

// A stored server: four empty arrays, the two references, a proxy array of two stored
// proxies, then the fifteen references; reference slot n names page 10 + n.
std::vector<uint8_t> StoredServer(bool systemProxyEmpty) {
  CStream s;
  for (int i = 0; i < 4; ++i) s.WriteU32(0);
  PutID(s, 15, 1);  // m_Libraries
  PutID(s, 16, 1);  // m_Databases
  s.WriteU32(2);
  PutID(s, systemProxyEmpty ? 0 : 99, systemProxyEmpty ? 0 : 1);
  PutID(s, 100, 1);
  for (uint16_t n = 8; n <= 22; ++n) PutID(s, uint16_t(10 + n), 1);
  auto* bytes = static_cast<uint8_t*>(s.GetBuffer());
  return std::vector<uint8_t>(bytes, bytes + s.GetSize());
}

class ServerStoredFormTest : public ServerTest {
 protected:
  CServer* NewStoredServer() {
    CFactory<CServer> factory;
    auto* server = static_cast<CServer*>(factory.CreateInstance());
    m_Cache->SetBlockFlags(server, CHeap::kStored);
    return server;
  }
  // The 8 bytes of the member the descriptor names, read in place.
  static uint64_t MemberBytes(CServer* server, const char* name, int occurrence = 0) {
    TMemberTable table = CServer::MemberTable();
    for (uint32_t i = 0; i < table.m_Count; ++i) {
      if (std::string(table.m_Entries[i].m_Name) != name || occurrence-- > 0) continue;
      uint64_t v = 0;
      std::memcpy(&v, reinterpret_cast<uint8_t*>(server) + table.m_Entries[i].m_Offset, 8);
      return v;
    }
    return ~0ull;
  }
};

uint64_t ID(uint16_t page, uint16_t block) { return uint64_t(page) | uint64_t(block) << 16; }

TEST_F(ServerStoredFormTest, FieldsComeAndGoInTheStoredOrder) {
  const std::vector<uint8_t> stored = StoredServer(false);
  CPtr<CServer> server(NewStoredServer());
  {
    CTransactor scope(Default());
    CStream in;
    in.SetLocalFlags(CAnyObject::kStorageStream);
    in.Write(stored.data(), uint32_t(stored.size()));
    in.Seek(0);
    ASSERT_TRUE(server->ObjectFromBuffer(&in));
    scope.Commit();
  }
  // Putting the live system proxy in is no change of the server.
  EXPECT_EQ(m_HandOff.m_Handed, 0u);
  ASSERT_EQ(server->GetDatabaseProxies()->GetCount(), 2u);
  EXPECT_EQ(server->GetDatabaseProxies()->GetAt(0), m_System);
  EXPECT_FALSE(server->GetDatabaseProxies()->IsLoaded(1));

  // The root-utility and remote-server references follow the class lists.
  EXPECT_EQ(MemberBytes(server.Get(), "m_Libraries"), ID(15, 1));
  EXPECT_EQ(MemberBytes(server.Get(), "m_Databases"), ID(16, 1));
  EXPECT_EQ(MemberBytes(server.Get(), "m_CodecContexts"), ID(18, 1));
  EXPECT_EQ(MemberBytes(server.Get(), "m_Codecs"), ID(19, 1));
  EXPECT_EQ(MemberBytes(server.Get(), "m_Utilities"), ID(27, 1));
  EXPECT_EQ(MemberBytes(server.Get(), "m_RootUtilities"), ID(28, 1));
  EXPECT_EQ(MemberBytes(server.Get(), "m_RemoteServers"), ID(29, 1));
  EXPECT_EQ(MemberBytes(server.Get(), "m_Codecs", 1), ID(30, 1));
  EXPECT_EQ(MemberBytes(server.Get(), "m_Logins", 1), ID(31, 1));
  EXPECT_EQ(MemberBytes(server.Get(), "m_Protocols", 1), ID(32, 1));

  // Written back: the same bytes, but element 0 empty; the live proxy stays in place.
  CStream out;
  out.SetLocalFlags(CAnyObject::kStorageStream);
  ASSERT_TRUE(server->ObjectToBuffer(&out));
  const auto* bytes = static_cast<const uint8_t*>(out.GetBuffer());
  EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + out.GetSize()), StoredServer(true));
  EXPECT_EQ(out.GetSize(), server->GetPreferredSize());
  EXPECT_EQ(server->GetDatabaseProxies()->GetAt(0), m_System);
  EXPECT_FALSE(server->IsModified());

  // Disconnecting tells the loaded proxies only.
  EXPECT_TRUE(server->Disconnect());
  EXPECT_FALSE(server->GetDatabaseProxies()->IsLoaded(1));
}

// A damaged stored server is refused or read without harm: a cut form is always
// refused, a flipped one never reads beyond its bytes unnoticed.
TEST_F(ServerStoredFormTest, DamagedFormsAreRefusedCleanly) {
  const std::vector<uint8_t> stored = StoredServer(true);
  for (size_t cut = 0; cut < stored.size(); ++cut) {
    CPtr<CServer> server(NewStoredServer());
    CStream in;
    in.SetLocalFlags(CAnyObject::kStorageStream);
    in.Write(stored.data(), uint32_t(cut));
    in.Seek(0);
    EXPECT_FALSE(server->ObjectFromBuffer(&in)) << cut;
  }
  uint32_t seed = 17;
  for (int round = 0; round < 200; ++round) {
    std::vector<uint8_t> damaged = stored;
    for (int flips = 0; flips < 3; ++flips) {
      seed = seed * 1103515245u + 12345u;
      // Counts and the identifiers' words; flag words are left to the reference tests.
      size_t at = (seed >> 8) % damaged.size();
      if ((at >= 40 ? (at - 40) % 8 : 0) >= 6 && at >= 40) continue;
      damaged[at] ^= uint8_t(1u << ((seed >> 4) % 8));
    }
    CPtr<CServer> server(NewStoredServer());
    CStream in;
    in.SetLocalFlags(CAnyObject::kStorageStream);
    in.Write(damaged.data(), uint32_t(damaged.size()));
    in.Seek(0);
    // A form that reads whole never took a byte beyond its end.
    if (server->ObjectFromBuffer(&in)) { EXPECT_LE(in.GetPosition(), in.GetSize()) << round; }
  }
}

// A server the object cache makes for an empty reference starts with "admin" in the
// administrators' group on both sides, the other two predefined groups and two plain
// groups named from the kernel's table.
TEST_F(ServerStoredFormTest, ANewServerHasItsFirstUsersAndGroups) {
  CRef<CServer> reference;
  CServer* server = reference.Get();
  ASSERT_NE(server, nullptr);
  CArray<CGroup>* groups = server->GetGroups();
  ASSERT_EQ(groups->GetCount(), 5u);
  std::vector<int32_t> kinds;
  for (uint32_t i = 0; i < 3; ++i) {
    auto* predefined = dynamic_cast<CPredefinedGroup*>(groups->GetAt(i));
    ASSERT_NE(predefined, nullptr) << i;
    kinds.push_back(predefined->GetType());
  }
  EXPECT_EQ(kinds, (std::vector<int32_t>{0, 1, 2}));
  std::vector<std::string> plain;
  for (uint32_t i = 3; i < 5; ++i) {
    EXPECT_EQ(dynamic_cast<CPredefinedGroup*>(groups->GetAt(i)), nullptr);
    CString name;
    groups->GetAt(i)->GetName(name);
    plain.push_back(platform::ToUtf8(std::u16string(name.GetBuffer(), name.GetLength())));
  }
  EXPECT_FALSE(plain[0].empty());
  EXPECT_FALSE(plain[1].empty());
  EXPECT_NE(plain[0], plain[1]);

  CGroup* administrators = groups->GetAt(0);
  ASSERT_EQ(administrators->GetUsers()->GetCount(), 1u);
  auto* admin = dynamic_cast<CPredefinedUser*>(administrators->GetUsers()->GetAt(0));
  ASSERT_NE(admin, nullptr);
  EXPECT_EQ(admin->GetType(), CPredefinedUser::kAdmin);
  CString adminName;
  admin->GetName(adminName);
  EXPECT_EQ(std::u16string(adminName.GetBuffer()), u"admin");
  ASSERT_EQ(admin->GetGroups()->GetCount(), 1u);
  EXPECT_EQ(admin->GetGroups()->GetAt(0), administrators);
}

}  // namespace
}  // namespace gnx

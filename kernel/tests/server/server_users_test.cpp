/*
 * Drives CServer's administration of users, groups, memberships, rights and log-ins through its
 * public calls and compares what comes back. The fixture gives the client a current user, which
 * the server consults before administrative work, and an observer that keeps the last error.
 * Expect runs one operation and checks its result together with that error, while Names and its
 * short forms turn enumerations into plain vectors to compare. Tests change who asks by calling
 * SetUser on the client, so a user object has to stop being the current one before it is deleted.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "gnx/client_event.h"
#include "gnx/server.h"
#include "gnx/stream.h"
#include "server/current_user.h"
#include "platform/utf16.h"
#include "server/user_fixture.h"

namespace gnx {
namespace {

using testing::MakeID;
using testing::Text;

// The last error raised by code, as the client's observers are told it.
class LastError : public CClientEvent {
 public:
  // A later error overwrites an earlier one. Null text is kept as empty, which equals the text
  // Expect compares with by default.
  bool OnException(uint32_t code, const char16_t* text) override {
    m_Code = code;
    m_Text = text ? text : u"";
    return true;
  }
  uint32_t m_Code = 0;
  std::u16string m_Text;
};

// Owns m_Server and m_Root as plain pointers and frees them in TearDown. m_Error is attached to
// the client by address, so it has to be detached while the fixture still exists.
class ServerUsers : public testing::UserTest {
 protected:
  void SetUp() override {
    UserTest::SetUp();
    m_Server = new CServer;
    m_Root = new CPredefinedUser(CPredefinedUser::kSystem);
    // With the predefined system user current, the tests can create users and groups without being
    // granted a right first.
    m_Client.SetUser(m_Root);
    m_Client.AttachEvent(&m_Error);
  }
  void TearDown() override {
    // The client lets go of the observer and the current user before anything is deleted, so it
    // never points at a freed object. A test may delete the server itself if it sets m_Server to
    // null, since deleting null does nothing.
    m_Client.DetachEvent(&m_Error);
    m_Client.SetUser(nullptr);
    delete m_Server;
    delete m_Root;
    UserTest::TearDown();
  }

  // Runs enumerate on an array of its own and copies the texts out before that array goes away.
  // The result of enumerate is dropped unless ok is given, so an empty vector alone may mean no
  // names or a refusal.
  std::vector<std::u16string> Names(std::function<bool(CPtrArray<CString>&)> enumerate, bool* ok = nullptr) {
    CPtrArray<CString> names;
    bool result = enumerate(names);
    if (ok) *ok = result;
    std::vector<std::u16string> out;
    for (uint32_t i = 0; i < names.GetCount(); ++i) out.push_back(Text(*names.GetAt(i)));
    return out;
  }
  std::vector<std::u16string> Users() {
    return Names([this](CPtrArray<CString>& n) { return m_Server->EnumUsers(n); });
  }
  // Asks by name, which needs the administration right when the user is not the current one; a
  // null name would mean the current user instead.
  std::vector<std::u16string> GroupsOf(const char16_t* user) {
    CString name(user);
    return Names([&](CPtrArray<CString>& n) { return m_Server->EnumUserGroups(n, &name); });
  }
  std::vector<std::u16string> MembersOf(const char16_t* group) {
    CString name(group);
    return Names([&](CPtrArray<CString>& n) { return m_Server->EnumUsersInGroup(n, name); });
  }
  // Runs op; expects its result and, for a refusal, the code and text it raised.
  void Expect(const char* what, const std::function<bool()>& op, bool result, uint32_t code = 0,
              const std::u16string& text = u"") {
    // Cleared first so that an error left by an earlier call cannot be taken for this one. With
    // the default code 0 and empty text, the operation must therefore raise nothing at all.
    m_Error.m_Code = 0;
    m_Error.m_Text.clear();
    EXPECT_EQ(op(), result) << what;
    EXPECT_EQ(m_Error.m_Code, code) << what;
    EXPECT_EQ(m_Error.m_Text, text) << what;
    // The client's own last code is not reset here and may date from an earlier refusal, so it is
    // compared only when an error is expected.
    if (code) {
      EXPECT_EQ(m_Client.GetLastException(), code) << what;
    }
  }

  // Puts user at the end of the server's users. The list is the server's own: the only
  // public road into it is the server's stored form, which is rewritten here with one
  // more element (through a transfer stream, so that the element keeps its pointer).
  void AdoptUser(CUser* user) {
    // The form begins with a 4-byte count of directories and 8 bytes for each, then the same for
    // users. With no directories and one user, users is 4, the old element fills bytes 8 to 15,
    // and the new one goes in at byte 16. What follows the user list is copied unchanged; a change
    // to the order of the server's stored fields breaks this arithmetic.
    CStream out;
    ASSERT_TRUE(m_Server->ObjectToBuffer(&out));
    const auto* p = static_cast<const uint8_t*>(out.GetBuffer());
    std::vector<uint8_t> bytes(p, p + out.GetSize());
    auto u32 = [&](size_t at) { return uint32_t(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | bytes[at + 3] << 24); };
    const size_t users = 4 + 8 * size_t(u32(0));  // after the directories
    const uint32_t count = u32(users);
    // A one-element array writes the element just as the server's own list would. Skipping its
    // 4-byte count leaves the 8 bytes to splice in.
    CArray<CUser> one;
    one.Append(user);
    CStream element;
    ASSERT_TRUE(one.ObjectToBuffer(&element));
    const auto* e = static_cast<const uint8_t*>(element.GetBuffer()) + 4;
    std::vector<uint8_t> form(bytes.begin(), bytes.begin() + users);
    // The raised count goes out low byte first, the order u32 reads it in.
    for (int i = 0; i < 4; ++i) form.push_back(uint8_t((count + 1) >> (8 * i)));
    form.insert(form.end(), bytes.begin() + users + 4, bytes.begin() + users + 4 + 8 * count);
    form.insert(form.end(), e, e + 8);
    form.insert(form.end(), bytes.begin() + users + 4 + 8 * count, bytes.end());
    CStream in;
    in.Write(form.data(), uint32_t(form.size()));
    in.Seek(0);
    ASSERT_TRUE(m_Server->ObjectFromBuffer(&in));
  }

  CServer* m_Server = nullptr;
  CPredefinedUser* m_Root = nullptr;
  LastError m_Error;
};

// A refusal's text is this prefix, an operation name and a reason. The operation name is not
// always the method's: ChangeUserRights reports GrantUserRights, and ChangeGroupRights reports
// GrantGroupRights.
const std::u16string kPrefix = u"notify.CServer.";

// One list of operations run in order on a single server, each row relying on what the rows before
// it left. Names match by exact case, and renaming a name to itself succeeds before any look-up,
// even for the unknown zz.
TEST_F(ServerUsers, NamesThatExistOrDoNot) {
  CServer& s = *m_Server;
  CAnyBuffer none;
  CObjectID object = MakeID(3, 1);
  uint32_t word = 0;
  CPtrArray<CString> names;
  CString a(u"a"), b(u"b"), upperA(u"A"), g(u"g"), h(u"h"), zz(u"zz");
  const std::u16string userExists = u" - користувач з таким іменем вже існує";
  const std::u16string noUser = u" - користувач з таким іменем не існує";
  const std::u16string noGroup = u" - група з таким іменем не існує";
  // Membership calls use one text and code 1012 whether the group or the user is unknown; the
  // other name errors here carry 1009.
  const std::u16string wrongNames = u" - невірне ім'я групи чи користувача";
  // Rows cannot be reordered freely: "rename onto an existing user" needs both a and A, and
  // "rename a to b" must come after it.
  struct Case {
    const char* what;
    std::function<bool()> op;
    bool result;
    uint32_t code;
    std::u16string text;
  } cases[] = {
      {"create a", [&] { return s.CreateUser(a, none); }, true, 0, u""},
      {"create a again", [&] { return s.CreateUser(a, none); }, false, 1009, kPrefix + u"CreateUser" + userExists},
      {"create A: names differ in case", [&] { return s.CreateUser(upperA, none); }, true, 0, u""},
      {"create group g", [&] { return s.CreateGroup(g); }, true, 0, u""},
      {"create group g again", [&] { return s.CreateGroup(g); }, false, 1009,
       kPrefix + u"CreateGroup - група з таким іменем вже існує"},
      {"remove unknown user", [&] { return s.RemoveUser(zz); }, false, 1009, kPrefix + u"RemoveUser" + noUser},
      {"remove unknown group", [&] { return s.RemoveGroup(zz); }, false, 1009, kPrefix + u"RemoveGroup" + noGroup},
      {"append to unknown group", [&] { return s.AppendUserToGroup(zz, a); }, false, 1012,
       kPrefix + u"AppendUserToGroup" + wrongNames},
      {"append unknown user", [&] { return s.AppendUserToGroup(g, zz); }, false, 1012,
       kPrefix + u"AppendUserToGroup" + wrongNames},
      {"take unknown user out", [&] { return s.RemoveUserFromGroup(g, zz); }, false, 1012,
       kPrefix + u"RemoveUserFromGroup" + wrongNames},
      {"take a non-member out", [&] { return s.RemoveUserFromGroup(g, a); }, true, 0, u""},
      {"authenticator of unknown user", [&] { return s.ChangeAuthenticator(zz, none); }, false, 1009,
       kPrefix + u"ChangeAuthenticator" + noUser},
      {"rename to itself", [&] { return s.ChangeUserName(zz, zz); }, true, 0, u""},
      {"rename unknown user", [&] { return s.ChangeUserName(zz, b); }, false, 1009,
       kPrefix + u"ChangeUserName" + noUser},
      {"rename onto an existing user", [&] { return s.ChangeUserName(a, upperA); }, false, 1009,
       kPrefix + u"ChangeUserName" + userExists},
      {"rename a to b", [&] { return s.ChangeUserName(a, b); }, true, 0, u""},
      {"rename unknown group", [&] { return s.ChangeGroupName(zz, h); }, false, 1009,
       kPrefix + u"ChangeGroupName" + noGroup},
      {"rename group onto itself", [&] { return s.ChangeGroupName(g, g); }, true, 0, u""},
      {"rename g to h", [&] { return s.ChangeGroupName(g, h); }, true, 0, u""},
      {"rights of unknown user", [&] { return s.ChangeUserRights(zz, object, 1, 1); }, false, 1009,
       kPrefix + u"GrantUserRights" + noUser},
      {"rights of unknown group", [&] { return s.ChangeGroupRights(zz, object, 1, 1); }, false, 1009,
       kPrefix + u"GrantGroupRights" + noGroup},
      {"read rights of unknown user", [&] { return s.GetUserRightsOnObject(&zz, object, word, true); }, false,
       1009, kPrefix + u"GetUserRightsOnObject" + noUser},
      {"read rights of unknown group", [&] { return s.GetGroupRightsOnObject(zz, object, word); }, false, 1009,
       kPrefix + u"GetGroupRightsOnObject" + noGroup},
      {"groups of unknown user", [&] { return s.EnumUserGroups(names, &zz); }, false, 1009,
       kPrefix + u"EnumUserGroups" + noUser},
      {"members of unknown group", [&] { return s.EnumUsersInGroup(names, zz); }, false, 1009,
       kPrefix + u"EnumUsersInGroup" + noUser},
  };
  for (const Case& c : cases) Expect(c.what, c.op, c.result, c.code, c.text);
  // The users went from a, A to b, A: a rename keeps the user's place in the list, and the refused
  // calls added nobody.
  EXPECT_EQ(Users(), (std::vector<std::u16string>{u"b", u"A"}));
  EXPECT_EQ(names.GetCount(), 0u);
  CString renamed(u"b");
  EXPECT_TRUE(s.IsExistUser(renamed));
  EXPECT_FALSE(s.IsExistUser(a));
}

// The names used below exist, or are free where something is to be created, so each refusal can
// come only from the missing right and not from a name.
TEST_F(ServerUsers, WithoutTheRightAdministrationRefusesAndChangesNothing) {
  CServer& s = *m_Server;
  CAnyBuffer none;
  CString other(u"other"), g(u"g"), x(u"x"), y(u"y"), clerkName(u"clerk");
  ASSERT_TRUE(s.CreateUser(other, none));
  ASSERT_TRUE(s.CreateGroup(g));
  ASSERT_TRUE(s.AppendUserToGroup(g, other));
  CObjectID object = MakeID(5, 5);
  // The clerk is one of the server's users, with rights on an object but without the
  // right to administer (0x10 on the server).
  auto* clerk = new CUser;
  clerk->SetName(clerkName);
  clerk->ChangeRights(&object, 0x0F, 0xFF);
  AdoptUser(clerk);
  // Done while the system user is still current. It also shows that the server finds the adopted
  // clerk by name.
  ASSERT_TRUE(s.AppendUserToGroup(g, clerkName));
  m_Client.SetUser(clerk);

  uint32_t word = 0;
  CPtrArray<CString> names;
  const std::u16string noRight = u" - користувач не має права на виконання цієї операції";
  struct Case {
    const char* what;
    std::function<bool()> op;
    // The name the error text carries, which for the two grants differs from the method called.
    std::u16string operation;
  } refused[] = {
      {"create user", [&] { return s.CreateUser(x, none); }, u"CreateUser"},
      {"create group", [&] { return s.CreateGroup(x); }, u"CreateGroup"},
      {"remove user", [&] { return s.RemoveUser(other); }, u"RemoveUser"},
      {"remove group", [&] { return s.RemoveGroup(g); }, u"RemoveGroup"},
      {"append", [&] { return s.AppendUserToGroup(g, other); }, u"AppendUserToGroup"},
      {"take out", [&] { return s.RemoveUserFromGroup(g, other); }, u"RemoveUserFromGroup"},
      {"another's authenticator", [&] { return s.ChangeAuthenticator(other, none); }, u"ChangeAuthenticator"},
      {"rename user", [&] { return s.ChangeUserName(other, x); }, u"ChangeUserName"},
      {"rename group", [&] { return s.ChangeGroupName(g, x); }, u"ChangeGroupName"},
      {"grant user", [&] { return s.ChangeUserRights(clerkName, object, 0x10, 0x10); }, u"GrantUserRights"},
      {"grant group", [&] { return s.ChangeGroupRights(g, object, 0x10, 0x10); }, u"GrantGroupRights"},
      {"read another's rights", [&] { return s.GetUserRightsOnObject(&other, object, word, true); },
       u"GetUserRightsOnObject"},
      {"read even one's own rights by name", [&] { return s.GetUserRightsOnObject(&clerkName, object, word, true); },
       u"GetUserRightsOnObject"},
      {"read a group's rights", [&] { return s.GetGroupRightsOnObject(g, object, word); }, u"GetGroupRightsOnObject"},
      {"another's groups", [&] { return s.EnumUserGroups(names, &other); }, u"EnumUserGroups"},
      {"members", [&] { return s.EnumUsersInGroup(names, g); }, u"EnumUsersInGroup"},
  };
  // Code 1011 is expected even where the call would change nothing, as in appending other to g,
  // where it already belongs: the right is checked before the membership.
  for (const Case& c : refused) Expect(c.what, c.op, false, 1011, kPrefix + c.operation + noRight);
  EXPECT_EQ(names.GetCount(), 0u);
  // The clerk comes second because AdoptUser puts it at the end. No x was created, and other was
  // neither removed nor renamed.
  EXPECT_EQ(Users(), (std::vector<std::u16string>{u"other", u"clerk"}));

  // What needs no right: renaming to the same name, one's own authenticator, rights and
  // groups, the lists and membership.
  Expect("rename to itself", [&] { return s.ChangeUserName(other, other); }, true);
  Expect("own authenticator", [&] { return s.ChangeAuthenticator(clerkName, none); }, true);
  // A null name means the current user and needs no right, whereas the same question with the
  // clerk's own name was refused above. The last argument, false, leaves out rights that come from
  // groups.
  Expect("own rights", [&] { return s.GetUserRightsOnObject(nullptr, object, word, false); }, true);
  EXPECT_EQ(word, 0x0Fu);
  EXPECT_EQ(Names([&](CPtrArray<CString>& n) { return s.EnumUserGroups(n, nullptr); }),
            (std::vector<std::u16string>{u"g"}));
  // Unlike the rights query, listing groups accepts the current user's own name.
  EXPECT_EQ(Names([&](CPtrArray<CString>& n) { return s.EnumUserGroups(n, &clerkName); }),
            (std::vector<std::u16string>{u"g"}));
  EXPECT_TRUE(s.IsUserInGroup(nullptr, g));
  EXPECT_TRUE(s.IsUserInGroup(&other, g));
  // An unknown user is simply not a member.
  EXPECT_FALSE(s.IsUserInGroup(&x, g));

  // The right may come from a group.
  m_Client.SetUser(m_Root);
  ASSERT_TRUE(s.ChangeGroupRights(g, object, 0, 0));
  // A default identifier stands for the server itself, which is where the administration right
  // 0x10 has to be held.
  CObjectID server;
  ASSERT_TRUE(s.ChangeGroupRights(g, server, 0x10, 0x10));
  m_Client.SetUser(clerk);
  // The clerk was given nothing directly; the call passes only because the clerk belongs to g.
  Expect("create user with the group's right", [&] { return s.CreateUser(y, none); }, true);
  // Order matters: the clerk first stops being the current user, then the server goes, whose lists
  // still refer to the clerk, and the clerk last. Setting m_Server to null keeps TearDown from
  // deleting it twice.
  m_Client.SetUser(m_Root);
  delete m_Server;
  m_Server = nullptr;
  delete clerk;
}

// Users list their groups and groups list their members, so each change is checked from both ends.
TEST_F(ServerUsers, MembershipIsKeptOnBothSides) {
  CServer& s = *m_Server;
  CAnyBuffer none;
  CString g(u"g"), h(u"h"), u1(u"u1"), u2(u"u2"), u3(u"u3");
  for (CString* name : {&u1, &u2, &u3}) ASSERT_TRUE(s.CreateUser(*name, none));
  ASSERT_TRUE(s.CreateGroup(g));
  ASSERT_TRUE(s.CreateGroup(h));
  ASSERT_TRUE(s.AppendUserToGroup(g, u1));
  ASSERT_TRUE(s.AppendUserToGroup(g, u1));  // a second time changes nothing
  EXPECT_EQ(MembersOf(u"g"), (std::vector<std::u16string>{u"u1"}));
  EXPECT_EQ(GroupsOf(u"u1"), (std::vector<std::u16string>{u"g"}));

  for (CString* name : {&u2, &u3}) ASSERT_TRUE(s.AppendUserToGroup(g, *name));
  ASSERT_TRUE(s.AppendUserToGroup(h, u1));
  // Removing a group must also take it out of every member's list; with three members, one that
  // was passed over would show in the loop below.
  ASSERT_TRUE(s.RemoveGroup(g));
  for (const char16_t* name : {u"u1", u"u2", u"u3"}) {
    std::vector<std::u16string> groups = GroupsOf(name);
    EXPECT_EQ(std::count(groups.begin(), groups.end(), u"g"), 0) << platform::ToUtf8(name);
  }
  EXPECT_EQ(GroupsOf(u"u1"), (std::vector<std::u16string>{u"h"}));

  ASSERT_TRUE(s.AppendUserToGroup(h, u2));
  // Here h holds u1 and u2, and removing the user u1 must leave only u2 in it.
  ASSERT_TRUE(s.RemoveUser(u1));
  EXPECT_EQ(MembersOf(u"h"), (std::vector<std::u16string>{u"u2"}));
  ASSERT_TRUE(s.RemoveUserFromGroup(h, u2));
  EXPECT_TRUE(MembersOf(u"h").empty());
  EXPECT_TRUE(GroupsOf(u"u2").empty());
  // Leaving a group does not remove the user: u2 is still listed.
  EXPECT_EQ(Users(), (std::vector<std::u16string>{u"u2", u"u3"}));
  // The predefined user belongs to every group by its own answer.
  EXPECT_TRUE(s.IsUserInGroup(nullptr, h));
}

TEST_F(ServerUsers, RightsThroughTheServer) {
  CServer& s = *m_Server;
  CAnyBuffer none;
  CString u(u"u"), g(u"g");
  ASSERT_TRUE(s.CreateUser(u, none));
  ASSERT_TRUE(s.CreateGroup(g));
  CObjectID object = MakeID(8, 2, 1);
  uint32_t word = 0;
  ASSERT_TRUE(s.ChangeUserRights(u, object, 0x10, 0x10));
  // Leaves the 0x10 granted just before untouched, as the next read shows.
  ASSERT_TRUE(s.ChangeUserRights(u, object, 0, 0x40));
  ASSERT_TRUE(s.GetUserRightsOnObject(&u, object, word, true));
  EXPECT_EQ(word, 0x10u);
  ASSERT_TRUE(s.ChangeGroupRights(g, object, 0x40, 0x40));
  ASSERT_TRUE(s.AppendUserToGroup(g, u));
  ASSERT_TRUE(s.GetUserRightsOnObject(&u, object, word, true));
  // The user's own 0x10 joined with the group's 0x40 gives 0x50. Passing false below returns the
  // 0x10 alone.
  EXPECT_EQ(word, 0x50u);
  ASSERT_TRUE(s.GetUserRightsOnObject(&u, object, word, false));
  EXPECT_EQ(word, 0x10u);
  ASSERT_TRUE(s.GetGroupRightsOnObject(g, object, word));
  EXPECT_EQ(word, 0x40u);

  // No object and page and block 0 both mean the server.
  CObjectID none0;
  // Differs from the default identifier only in its base, 3, so the right set through none0 must
  // be read back through this one.
  CObjectID base3 = MakeID(0, 0, 3);
  ASSERT_TRUE(s.ChangeUserRights(u, none0, 0x10, 0x10));
  ASSERT_TRUE(s.GetUserRightsOnObject(&u, base3, word, false));
  EXPECT_EQ(word, 0x10u);

  // The current predefined user has everything without asking.
  ASSERT_TRUE(s.GetUserRightsOnObject(nullptr, object, word, false));
  EXPECT_EQ(word, 0xFFFFFFFFu);
}

// The users are created as b, then a, so a sorted list would be noticed.
TEST_F(ServerUsers, EnumerationsAppendInListOrder) {
  CServer& s = *m_Server;
  CAnyBuffer none;
  CString b(u"b"), a(u"a"), g(u"g");
  ASSERT_TRUE(s.CreateUser(b, none));
  ASSERT_TRUE(s.CreateUser(a, none));
  ASSERT_TRUE(s.CreateGroup(g));
  ASSERT_TRUE(s.AppendUserToGroup(g, b));
  ASSERT_TRUE(s.AppendUserToGroup(g, a));
  CPtrArray<CString> names;
  // An entry already in the array must survive, since enumerations add to the end and do not
  // clear.
  names.Append(new CString(u"earlier"));
  ASSERT_TRUE(s.EnumUsers(names));
  ASSERT_TRUE(s.EnumGroups(names));
  std::vector<std::u16string> got;
  for (uint32_t i = 0; i < names.GetCount(); ++i) got.push_back(Text(*names.GetAt(i)));
  EXPECT_EQ(got, (std::vector<std::u16string>{u"earlier", u"b", u"a", u"g"}));
  EXPECT_EQ(MembersOf(u"g"), (std::vector<std::u16string>{u"b", u"a"}));
  // The position counts from 0 over the whole array: earlier, b, a, g puts a at 2.
  EXPECT_EQ(CUser::FindUserInList(names, a), 2);
}

TEST_F(ServerUsers, LoginChecksTheStoredHash) {
  CServer& s = *m_Server;
  CString u(u"u"), plain(u"plain"), nobody(u"nobody");
  CAnyBuffer* secret = Secret("first");
  CAnyBuffer* next = Secret("second");
  CAnyBuffer* none = new CAnyBuffer;
  ASSERT_TRUE(s.CreateUser(u, *secret));
  ASSERT_TRUE(s.CreateUser(plain, *none));
  // Creation is over, so the check for code 0 below covers the log-ins alone.
  m_Error.m_Code = 0;
  EXPECT_TRUE(s.TryLogin(u, *secret));
  EXPECT_FALSE(s.Login(u, *next));
  // An unknown name is just a failed log-in here, not the 1009 error that administrative calls
  // raise for it.
  EXPECT_FALSE(s.TryLogin(nobody, *none));
  EXPECT_FALSE(s.TryLogin(plain, *none));  // a user without an authenticator never logs in
  EXPECT_EQ(m_Error.m_Code, 0u);          // a refused log-in raises nothing
  // The new authenticator replaces the old one: first stops working and second, refused above, is
  // now accepted.
  ASSERT_TRUE(s.ChangeAuthenticator(u, *next));
  EXPECT_FALSE(s.TryLogin(u, *secret));
  EXPECT_TRUE(s.Login(u, *next));
  // The buffers remain the test's to free after being passed to CreateUser and
  // ChangeAuthenticator.
  delete secret;
  delete next;
  delete none;
}

}  // namespace
}  // namespace gnx

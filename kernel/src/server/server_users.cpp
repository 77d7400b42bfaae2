// The in-process server's users, groups and rights: the administrative operations, the
// enumerations and the log-in checks.
#include "current_user.h"
#include "gnx/buffer.h"
#include "gnx/client.h"
#include "gnx/group.h"
#include "gnx/server.h"
#include "gnx/user.h"
#include "rights_rules.h"

namespace gnx {
namespace {

// The server's refusal codes of this part.
constexpr uint32_t kNameError = 1009;   // a name that does not exist or already exists
constexpr uint32_t kNoRight = 1011;     // the current user may not administer
constexpr uint32_t kWrongNames = 1012;  // a wrong group or user name

// Raises the refusal (notify level: neither shown nor logged; the caller reads the code
// back from the client) and answers false. text is a fixed literal: it is the format.
bool Refuse(const CServer* server, uint32_t code, const char16_t* text) {
  CClient::RaiseException(server, code, text);
  return false;
}

// Whether the current user may administer users, groups and rights.
bool MayAdminister() {
  // The check names no object, and without a current user the answer is no before any right is
  // looked at.
  CUser* user = CurrentUser();
  return user && user->CheckRights(nullptr, rights::kAdminister);
}


// Appends a new heap text per named object of list, in list order; holes are passed.
template <class T>
void AppendNames(CArray<T>& list, CPtrArray<CString>& names) {
  // New names go after whatever the caller's array already holds. The count is read once, so the
  // list must not change during the walk.
  for (uint32_t i = 0, n = list.GetCount(); i < n; ++i) {
    if (!list.IsExist(i)) continue;
    T* entry = list.GetAt(i);
    if (!entry) continue;
    // The raw pointer is handed to the caller's array; nothing here keeps or frees it.
    auto* name = new CString;
    entry->GetName(*name);
    names.Append(name);
  }
}

// Takes the first element of each side's list out, count times, as the server does
// when a user or a group goes: holes in a damaged list are deleted without a partner.
template <class TOwner, class TPartner, class TListOf>
void Unlink(TOwner* owner, CArray<TPartner>* partners, TListOf listOf) {
  // The count is taken before the loop, since the list shrinks as it runs. For a user in three
  // groups n goes 3, 2, 1 and each round works on slot 0, leaving two, one and then no entries.
  for (uint32_t n = partners->GetCount(); n > 0; --n) {
    if (partners->IsExist(uint32_t(0))) {
      // listOf picks the partner's list that points back at the owner: a group's users when a user
      // goes, a user's groups when a group goes. This happens before the slot is deleted, because
      // the partner is reached through that slot.
      if (TPartner* partner = partners->GetAt(0)) listOf(partner)->Remove(owner);
    }
    // Runs for a hole as well; otherwise slot 0 would stay a hole and the entries behind it would
    // never be reached.
    partners->DoDelete(uint32_t(0));
  }
}

}  // namespace

// A null name means the current user; any other name is looked up in list order and the first
// match wins. No reference is taken here for the caller, so code that removes the user must hold
// its own.
CUser* CServer::GetUser(const CString* name) {
  if (!name) return CurrentUser();
  CString text;
  for (uint32_t i = 0, n = m_Users.GetCount(); i < n; ++i) {
    if (!m_Users.IsExist(i)) continue;
    CUser* user = m_Users.GetAt(i);
    if (!user) continue;
    text.SetBuffer(u"");
    user->GetName(text);
    if (text.IsEqual(*name, true)) return user;
  }
  return nullptr;
}

// Works as GetUser does for names, but has no null case: there is no current group to fall back
// on.
CGroup* CServer::GetGroup(const CString& name) {
  CString text;
  for (uint32_t i = 0, n = m_Groups.GetCount(); i < n; ++i) {
    if (!m_Groups.IsExist(i)) continue;
    CGroup* group = m_Groups.GetAt(i);
    if (!group) continue;
    text.SetBuffer(u"");
    group->GetName(text);
    if (text.IsEqual(name, true)) return group;
  }
  return nullptr;
}

// Asks for no right and raises nothing when the name is unknown.
bool CServer::IsExistUser(CString& name) { return GetUser(&name) != nullptr; }

// The right is checked before the name, so a caller who may not administer gets kNoRight whether
// or not the name is taken.
bool CServer::CreateUser(const CString& name, CAnyBuffer& authenticator) {
  if (!MayAdminister())
    return Refuse(this, kNoRight, u"notify.CServer.CreateUser - користувач не має права на виконання цієї операції");
  if (GetUser(&name))
    return Refuse(this, kNameError, u"notify.CServer.CreateUser - користувач з таким іменем вже існує");
  auto* user = new CUser;
  user->SetName(name);
  // Only the hash of the authenticator is kept; without one the user cannot log in.
  if (!authenticator.IsEmpty() && !user->SetAuthenticator(authenticator)) {
    // No list holds the user yet, so a plain delete is enough. This false comes from
    // SetAuthenticator, and Refuse is not called for it.
    delete user;
    return false;
  }
  // Appended last, so a user whose authenticator was rejected never shows up in a lookup or an
  // enumeration.
  m_Users.Append(user);
  return true;
}

bool CServer::CreateGroup(const CString& name) {
  if (!MayAdminister())
    return Refuse(this, kNoRight, u"notify.CServer.CreateGroup - користувач не має права на виконання цієї операції");
  // GetGroup stops at the first match, so a second group of the same name could not be reached by
  // name.
  if (GetGroup(name))
    return Refuse(this, kNameError, u"notify.CServer.CreateGroup - група з таким іменем вже існує");
  auto* group = new CGroup;
  group->SetName(name);
  m_Groups.Append(group);
  return true;
}

bool CServer::RemoveUser(const CString& name) {
  if (!MayAdminister())
    return Refuse(this, kNoRight, u"notify.CServer.RemoveUser - користувач не має права на виконання цієї операції");
  CUser* user = GetUser(&name);
  if (!user)
    return Refuse(this, kNameError, u"notify.CServer.RemoveUser - користувач з таким іменем не існує");
  // Keeps the user alive to the end of the method: the lists let go of it one after another, and
  // Unlink still needs the pointer.
  CPtr<CUser> hold(user);
  m_Users.Remove(user);
  // Group membership is stored on both sides, so each group's user list must drop the user too, or
  // it would go on naming a removed one.
  Unlink(user, user->GetGroups(), [](CGroup* g) { return g->GetUsers(); });
  return true;
}

bool CServer::RemoveGroup(const CString& name) {
  if (!MayAdminister())
    return Refuse(this, kNoRight, u"notify.CServer.RemoveGroup - користувач не має права на виконання цієї операції");
  CGroup* group = GetGroup(name);
  if (!group)
    return Refuse(this, kNameError, u"notify.CServer.RemoveGroup - група з таким іменем не існує");
  // Holds the group while the server's list and its members' lists let go of it, as RemoveUser
  // does for a user.
  CPtr<CGroup> hold(group);
  m_Groups.Remove(group);
  Unlink(group, group->GetUsers(), [](CUser* u) { return u->GetGroups(); });
  return true;
}

bool CServer::AppendUserToGroup(const CString& groupName, const CString& userName) {
  if (!MayAdminister())
    return Refuse(this, kNoRight,
                  u"notify.CServer.AppendUserToGroup - користувач не має права на виконання цієї операції");
  CGroup* group = GetGroup(groupName);
  CUser* user = GetUser(&userName);
  // One code covers both names, so the caller cannot tell from it which of the two was wrong.
  if (!group || !user)
    return Refuse(this, kWrongNames, u"notify.CServer.AppendUserToGroup - невірне ім'я групи чи користувача");
  // Repeating the call succeeds without a second entry. Only the user's side is tested, which
  // relies on both lists being changed together.
  if (user->GetGroups()->IsExist(group)) return true;
  // Both sides must be written: rights and enumerations start from either one, and Unlink finds
  // its partners through them.
  group->GetUsers()->Append(user);
  user->GetGroups()->Append(group);
  return true;
}

bool CServer::RemoveUserFromGroup(const CString& groupName, const CString& userName) {
  if (!MayAdminister())
    return Refuse(this, kNoRight,
                  u"notify.CServer.RemoveUserFromGroup - користувач не має права на виконання цієї операції");
  CGroup* group = GetGroup(groupName);
  CUser* user = GetUser(&userName);
  if (!group || !user)
    return Refuse(this, kWrongNames, u"notify.CServer.RemoveUserFromGroup - невірне ім'я групи чи користувача");
  // Membership is not tested first, so the answer is true whether or not the user was in the
  // group.
  group->GetUsers()->Remove(user);
  user->GetGroups()->Remove(group);
  return true;
}

bool CServer::ChangeAuthenticator(const CString& userName, CAnyBuffer& authenticator) {
  // The user is resolved before the right is checked, because the exemption below compares user
  // objects and not names.
  CUser* user = GetUser(&userName);
  if (!user)
    return Refuse(this, kNameError, u"notify.CServer.ChangeAuthenticator - користувач з таким іменем не існує");
  // A user may always change its own authenticator.
  if (user != CurrentUser() && !MayAdminister())
    return Refuse(this, kNoRight,
                  u"notify.CServer.ChangeAuthenticator - користувач не має права на виконання цієї операції");
  return user->SetAuthenticator(authenticator);
}

bool CServer::ChangeUserName(const CString& oldName, CString& newName) {
  // An unchanged name succeeds at once. Further down, the duplicate test would find the user
  // itself and refuse.
  if (oldName.IsEqual(newName, true)) return true;
  if (!MayAdminister())
    return Refuse(this, kNoRight, u"notify.CServer.ChangeUserName - користувач не має права на виконання цієї операції");
  CUser* user = GetUser(&oldName);
  if (!user)
    return Refuse(this, kNameError, u"notify.CServer.ChangeUserName - користувач з таким іменем не існує");
  if (GetUser(&newName))
    return Refuse(this, kNameError, u"notify.CServer.ChangeUserName - користувач з таким іменем вже існує");
  // Only the user's own name changes. Groups refer to the user object, so memberships need no
  // update.
  user->SetName(newName);
  return true;
}

bool CServer::ChangeGroupName(const CString& oldName, CString& newName) {
  // Same shortcut as in ChangeUserName: the duplicate test would otherwise meet the group itself.
  if (oldName.IsEqual(newName, true)) return true;
  if (!MayAdminister())
    return Refuse(this, kNoRight, u"notify.CServer.ChangeGroupName - користувач не має права на виконання цієї операції");
  CGroup* group = GetGroup(oldName);
  if (!group) return Refuse(this, kNameError, u"notify.CServer.ChangeGroupName - група з таким іменем не існує");
  if (GetGroup(newName))
    return Refuse(this, kNameError, u"notify.CServer.ChangeGroupName - група з таким іменем вже існує");
  group->SetName(newName);
  return true;
}

bool CServer::ChangeUserRights(const CString& userName, CObjectID& object, uint32_t word, uint32_t mask) {
  if (!MayAdminister())
    return Refuse(this, kNoRight, u"notify.CServer.GrantUserRights - користувач не має права на виконання цієї операції");
  CUser* user = GetUser(&userName);
  if (!user)
    return Refuse(this, kNameError, u"notify.CServer.GrantUserRights - користувач з таким іменем не існує");
  // The answer is that of the user object, so a false from here comes without a code raised by
  // this method.
  return user->ChangeRights(&object, word, mask);
}

bool CServer::ChangeGroupRights(const CString& groupName, CObjectID& object, uint32_t word, uint32_t mask) {
  if (!MayAdminister())
    return Refuse(this, kNoRight, u"notify.CServer.GrantGroupRights - користувач не має права на виконання цієї операції");
  CGroup* group = GetGroup(groupName);
  if (!group) return Refuse(this, kNameError, u"notify.CServer.GrantGroupRights - група з таким іменем не існує");
  return group->ChangeRights(&object, word, mask);
}

// A null name asks about the current user and skips the administrative check; a given name needs
// that right even when it is the caller's own. The word is written only on success.
bool CServer::GetUserRightsOnObject(const CString* userName, CObjectID& object, uint32_t& word, bool withGroups) {
  CUser* user = nullptr;
  if (!userName) {
    // One's own rights need no right.
    user = CurrentUser();
    // Without a current user the answer is a plain false, with no code raised.
    if (!user) return false;
  } else {
    if (!MayAdminister())
      return Refuse(this, kNoRight,
                    u"notify.CServer.GetUserRightsOnObject - користувач не має права на виконання цієї операції");
    user = GetUser(userName);
    if (!user)
      return Refuse(this, kNameError, u"notify.CServer.GetUserRightsOnObject - користувач з таким іменем не існує");
  }
  // withGroups is passed through for the user object to apply; the group counterpart below has no
  // such choice.
  word = user->GetRightsOnObject(&object, withGroups);
  return true;
}

bool CServer::GetGroupRightsOnObject(const CString& groupName, CObjectID& object, uint32_t& word) {
  if (!MayAdminister())
    return Refuse(this, kNoRight,
                  u"notify.CServer.GetGroupRightsOnObject - користувач не має права на виконання цієї операції");
  CGroup* group = GetGroup(groupName);
  if (!group)
    return Refuse(this, kNameError, u"notify.CServer.GetGroupRightsOnObject - група з таким іменем не існує");
  word = group->GetRightsOnObject(&object);
  return true;
}

bool CServer::EnumUsers(CPtrArray<CString>& names) {
  AppendNames(m_Users, names);
  return true;
}

bool CServer::EnumGroups(CPtrArray<CString>& names) {
  AppendNames(m_Groups, names);
  return true;
}

// A null name reaches GetUser and means the current user; if there is none, the refusal is
// kNameError.
bool CServer::EnumUserGroups(CPtrArray<CString>& names, CString* userName) {
  CUser* user = GetUser(userName);
  if (!user)
    return Refuse(this, kNameError, u"notify.CServer.EnumUserGroups - користувач з таким іменем не існує");
  // Users are compared as objects, so one's own groups are listed without the right even when the
  // name was spelled out.
  if (user != CurrentUser() && !MayAdminister())
    return Refuse(this, kNoRight, u"notify.CServer.EnumUserGroups - користувач не має права на виконання цієї операції");
  AppendNames(*user->GetGroups(), names);
  return true;
}

bool CServer::EnumUsersInGroup(CPtrArray<CString>& names, CString& groupName) {
  if (!MayAdminister())
    return Refuse(this, kNoRight,
                  u"notify.CServer.EnumUsersInGroup - користувач не має права на виконання цієї операції");
  CGroup* group = GetGroup(groupName);
  if (!group)
    return Refuse(this, kNameError, u"notify.CServer.EnumUsersInGroup - користувач з таким іменем не існує");
  AppendNames(*group->GetUsers(), names);
  return true;
}

// A null name asks about the current user. An unknown user gives false without a code, the same
// answer as for a user outside the group.
bool CServer::IsUserInGroup(CString* userName, CString& group) {
  CUser* user = GetUser(userName);
  return user && user->IsUserInGroup(group);
}

// The stored authenticator is a hash: the given one is checked against it, never
// compared as bytes, and a user without one is refused.
bool CServer::TryLogin(const CString& userName, const CAnyBuffer& authenticator) {
  // An unknown name and a wrong authenticator both give a plain false, with no code to tell them
  // apart.
  CUser* user = GetUser(&userName);
  return user && user->IsAuthentic(authenticator);
}

// The process's client keeps its own user: a log-in only answers.
bool CServer::Login(const CString& userName, const CAnyBuffer& authenticator) {
  // A true answer leaves CurrentUser as it was, so the rights checks above go on judging the same
  // user.
  return TryLogin(userName, authenticator);
}

}  // namespace gnx

/*
 * Acts as the client's side of a database server: it logs in over a network protocol, sends
 * requests and turns refusals into exceptions raised through CClient. Connect must succeed first;
 * the administration calls check m_IsConnected and then pass through Administer or AdministerList,
 * which exchange one request for one reply. A commit runs on state gathered beforehand, the lock
 * list and the page list: DoLockObjects sends lock records, DoCommitObjects sends the object
 * stream and the free lists of changed pages, and DoEndCommit closes the transaction and empties
 * the lock list.
 */
#include "gnx/remote_server.h"

#include <string>
#include <vector>

#include "gnx/buffer.h"
#include "gnx/client.h"
#include "gnx/stream.h"
#include "gnx/language_link.h"
#include "gnx/lock.h"
#include "gnx/page_cache.h"
#include "gnx/database_directory.h"
#include "gnx/kernel_notice_target.h"
#include "gnx/remote_database.h"
#include "gnx/remote_log.h"
#include "gnx/remote_login.h"
#include "gnx/replication_service.h"
#include "gnxsys/exception.h"

namespace gnx {
namespace {

// Counts whole logins, not connections. Login fetches the name and password anew each time, so a
// password file changed between two attempts is picked up.
constexpr int kLoginAttempts = 3;
// Raised when there is no connection, and also when an accepted rights reply is too short to hold
// its value. TReply::GetRefusalCode falls back to the same number.
constexpr uint32_t kNotConnected = 1001;
constexpr uint32_t kAuthorizationFailed = 1006;
constexpr uint32_t kNoProtocol = 1007;
// The program's string resource holding the first predefined group's name.
constexpr uint32_t kFirstGroupNameResource = 102;

// Shared by all servers of the process and read only when a login starts its notification service,
// so a later change does not reach a service already running. Null selects the kernel's own
// target, and a null maker selects the TCP socket.
IChangeNoticeTarget* g_NoticeTarget = nullptr;
CAnyNetProtocol* (*g_NotificationProtocolMaker)() = nullptr;

// The view copies nothing: the CString has to outlive it and stay unchanged while it is in use.
std::u16string_view View(const CString& text) { return {text.GetBuffer(), text.GetLength()}; }
// Deleted so that a raw buffer cannot be passed as text by mistake; authenticators go through
// Bytes with a size of their own.
std::u16string_view View(const CAnyBuffer& buffer) = delete;

const uint8_t* Bytes(const CAnyBuffer& buffer) { return static_cast<const uint8_t*>(buffer.GetBuffer()); }

// Each name becomes a new CString on the heap and its pointer is handed to the array; nothing here
// keeps or deletes it.
void Append(CPtrArray<CString>& out, const std::vector<std::u16string>& names) {
  for (const std::u16string& name : names) out.Append(new CString(name.c_str()));
}

// Overwrites a secret before its memory is given back.
void Wipe(std::u16string& secret) { secret.assign(secret.size(), u'\0'); }

}  // namespace

CRemoteServer::CRemoteServer()
    : m_TransactionType(0), m_TransactionNumber(0), m_HasChanges(false), m_IsConnected(false), m_ObjectsSent(false) {
  // These members belong to a running session. The stored form written by ObjectToBuffer holds
  // just the protocol, the host name and the attached databases.
  m_LockList.SetAsNotSerializable(true);
  m_PendingUnlocks.SetAsNotSerializable(true);
  m_PageList.SetAsNotSerializable(true);
  m_LoggedUserName.SetAsNotSerializable(true);
}

CRemoteServer::~CRemoteServer() {
  // Disconnect posts its message through the protocol, so it is called only while there is one.
  // The notification service is stopped separately, since Disconnect does not touch it.
  if (m_IsConnected && m_Protocol.IsExist()) Disconnect();
  if (auto* service = static_cast<CAnyService*>(m_NotificationService.DoGetInstance())) service->Disconnect();
}

// --- stored form ---

bool CRemoteServer::ObjectToBuffer(CStream* stream) {
  // ObjectFromBuffer reads these three parts in the same order and stops at the first that fails;
  // a part added to one has to be added to the other at the same place.
  m_Protocol.ObjectToBuffer(stream);
  m_HostName.ObjectToBuffer(stream);
  return m_AttachedDatabases.ObjectToBuffer(stream);
}

bool CRemoteServer::ObjectFromBuffer(CStream* stream) {
  return m_Protocol.ObjectFromBuffer(stream) && m_HostName.ObjectFromBuffer(stream) &&
         m_AttachedDatabases.ObjectFromBuffer(stream);
}

uint32_t CRemoteServer::GetPreferredSize() {
  return m_HostName.GetPreferredSize() + 8 + m_AttachedDatabases.GetPreferredSize();
}

// --- connection ---

CAnyNetProtocol* CRemoteServer::GetProtocol() { return m_Protocol.IsExist() ? m_Protocol.Get() : nullptr; }

bool CRemoteServer::Exchange(const TMessage& request, CAnyMemoryBuffer& reply) {
  return m_Exchange.Exchange(GetProtocol(), request, reply);
}

// The pointer is kept, not the object, so the target has to live as long as a service may be
// started with it.
void CRemoteServer::SetChangeNoticeTarget(IChangeNoticeTarget* target) { g_NoticeTarget = target; }

void CRemoteServer::SetNotificationProtocolMaker(CAnyNetProtocol* (*maker)()) { g_NotificationProtocolMaker = maker; }

CAnyService* CRemoteServer::GetNotificationService() const {
  return static_cast<CAnyService*>(m_NotificationService.DoGetInstance());
}

// Makes one attempt and leaves the reply with the caller, because Connect still needs the port and
// connection numbers in it. The user name is remembered even when the server refuses it.
bool CRemoteServer::Login(CAnyMemoryBuffer& reply) {
  std::u16string user = remote::GetLoginUserName();
  m_LoggedUserName.SetBuffer(user.c_str());
  std::u16string password = remote::GetLoginPassword();
  IUserLanguage* language = GetUserLanguage();
  CString host;
  CAnyNetProtocol::GetCurrentHostName(host);
  // Without a user language the ID sent is 0. A user, host or password too long for its field
  // makes the request empty.
  TMessage request = remote::BuildLogin(uint32_t(language ? language->GetGUILangID() : 0), user, password, View(host));
  // The request now holds its own copy of the password, so this one is overwritten before the wait
  // for the server begins.
  Wipe(password);
  bool sent = Exchange(request, reply);
  // The request contains the password as plain units; it can be overwritten only after the
  // exchange has finished with it.
  std::fill(request.begin(), request.end(), uint8_t(0));
  TReply answer = CRemoteExchange::View(reply);
  // Acceptance alone covers just the header. The 4 bytes at 36 are checked here so that Connect
  // can read two u16 values from them unchecked.
  return sent && answer.IsAccepted(remote::kLogin) && answer.Holds(36, 4);
}

void CRemoteServer::StartNotificationService(uint16_t port, uint16_t connection) {
  // A service of an earlier login would keep a connection of its own to the server:
  // it is asked to stop before the new one starts.
  if (CAnyService* previous = GetNotificationService()) previous->Disconnect();
  IChangeNoticeTarget* target = g_NoticeTarget ? g_NoticeTarget : &CKernelNoticeTarget::Instance();
  // The service is only created and stored here; Connect starts it once the reference counts are
  // raised.
  auto* service = new CReplicationService(m_HostName, port, connection, target,
                                          g_NotificationProtocolMaker ? g_NotificationProtocolMaker
                                                                      : &CReplicationService::MakeTCPSocket);
  m_NotificationService.DoSetInstance(service);
}

bool CRemoteServer::Connect() {
  // A second call must not log in again or raise the reference counts twice, as Disconnect lowers
  // them once.
  if (m_IsConnected) return true;
  CAnyNetProtocol* protocol = GetProtocol();
  if (!protocol) {
    CClient::RaiseException(this, kNoProtocol, u"warning.gnx.CRemoteServer.Connect. Не встановлено мережевий протокол");
    return false;
  }
  // After refused logins the cartridge is still connected: the next attempt logs in
  // over that connection.
  if (!protocol->IsConnected() && !protocol->Connect()) {
    CClient::RaiseException(this, kNotConnected, u"notify.CRemoteServer.Connect. Неможливо підконектитись до сервера");
    return false;
  }
  CAnyMemoryBuffer reply;
  bool accepted = false;
  // Each refusal shows a message before the next attempt, so a login that fails throughout shows
  // three and then raises kAuthorizationFailed once.
  for (int attempt = 0; attempt < kLoginAttempts && !accepted; ++attempt) {
    accepted = Login(reply);
    if (!accepted) gnxsys::CException::ShowMessage(u"Error", u"Invalid user name or authenticator");
  }
  if (!accepted) {
    CClient::RaiseException(this, kAuthorizationFailed, u"notify.CRemoteServer.Connect. Authorization failed");
    return false;
  }
  TReply answer = CRemoteExchange::View(reply);
  // Offset 36 holds the port and 38 the connection number, both covered by the check in Login.
  StartNotificationService(answer.U16(36), answer.U16(38));
  WriteClientLog(u"Client connected successfuly.\n", true, nullptr);
  // The open connection holds one reference to this object and one to the protocol, so neither
  // goes away while it lasts. Disconnect gives both back.
  IncPtrCount();
  protocol->IncPtrCount();
  if (CAnyService* service = GetNotificationService()) service->Connect();
  // Set last: until here an early return leaves the object unconnected and a later Connect can
  // start over.
  m_IsConnected = true;
  return true;
}

bool CRemoteServer::Disconnect() {
  if (!m_IsConnected) return true;
  CAnyNetProtocol* protocol = GetProtocol();
  // Posted without a reply buffer and without looking at a result: the local side closes whether
  // or not the server got the message.
  m_Exchange.Post(protocol, remote::BuildPlain(remote::kDisconnect));
  WriteClientLog(u"Client disconnected.\n", false, nullptr);
  if (protocol) protocol->Disconnect();
  // Cleared before the references are given back. Should DecPtrCount destroy this object, the
  // destructor then finds it unconnected and does not come here again; for the same reason no
  // member is used after that call.
  m_IsConnected = false;
  if (protocol) protocol->DecPtrCount();
  DecPtrCount();
  return true;
}

// --- databases ---

bool CRemoteServer::RemoveDatabase(const CString&) { return false; }

// Fails only when offline. A refused or unreadable reply adds no names and still returns true, so
// an empty result does not prove that the server has no databases; AdministerList is stricter.
bool CRemoteServer::EnumDatabases(CPtrArray<CString>& out) {
  if (!m_IsConnected) {
    CClient::RaiseException(this, kNotConnected, u"notify.CRemoteServer.EnumDatabases. Немає зв'язку з сервером");
    return false;
  }
  CAnyMemoryBuffer reply;
  if (!Exchange(remote::BuildPlain(remote::kListDatabases), reply) && reply.IsEmpty()) {
    // The request may have gone out; whatever the reply, the listing reports success.
  }
  std::vector<std::u16string> names;
  if (CRemoteExchange::View(reply).ReadList(names)) Append(out, names);
  return true;
}

bool CRemoteServer::EnumUnregistredDatabases(CPtrArray<CString>& out) {
  if (!m_IsConnected) {
    CClient::RaiseException(this, kNotConnected, nullptr);
    return false;
  }
  CAnyMemoryBuffer reply;
  // The result of the exchange is not needed: ReadList refuses a reply that is too short and then
  // nothing is appended.
  Exchange(remote::BuildPlain(remote::kListUnregisteredDatabases), reply);
  std::vector<std::u16string> names;
  if (CRemoteExchange::View(reply).ReadList(names)) Append(out, names);
  return true;
}

bool CRemoteServer::RegisterDBOnServer(const CString& first, CString& second) {
  CAnyMemoryBuffer reply;
  return Administer(remote::BuildRegisterDatabase(View(first), View(second)), remote::kRegisterDatabase,
                    u"notify.CRemoteServer.RegisterDBOnServer. Немає зв'язку з сервером",
                    u"notify.CRemoteServer.RegisterDBOnServer. Запит до сервера завершився невдачею", reply);
}

// Returns the first match in list order, or null. The pointer is the list's own entry, so the
// caller gets no reference of its own.
CRemoteDatabase* CRemoteServer::FindAttachedDatabase(const CString& name) {
  for (uint32_t i = 0; i < m_AttachedDatabases.GetCount(); ++i) {
    CRemoteDatabase* database = m_AttachedDatabases.GetAt(i);
    if (!database) continue;
    CString alias;
    database->GetAlias(alias);  // the alias, else the name, else the storage name
    if (alias.IsEqual(name.GetBuffer(), true)) return database;
  }
  return nullptr;
}

// --- administration ---

bool CRemoteServer::Administer(const TMessage& request, uint32_t code, const char16_t* offline,
                               const char16_t* refused, CAnyMemoryBuffer& reply) {
  // The request has already been built by the caller, but nothing is sent while offline. The
  // offline and refused texts may be null, which raises the code without a text.
  if (!m_IsConnected) {
    CClient::RaiseException(this, kNotConnected, offline);
    return false;
  }
  bool sent = Exchange(request, reply);
  TReply answer = CRemoteExchange::View(reply);
  // The code must be the one the request was built with, because IsAccepted compares it with the
  // code in the reply.
  if (sent && answer.IsAccepted(code)) return true;
  // A failed exchange ends here too; a reply without an error code field then counts as 1001.
  CClient::RaiseException(this, answer.GetRefusalCode(), refused);
  return false;
}

bool CRemoteServer::AdministerList(const TMessage& request, uint32_t code, const char16_t* offline,
                                   const char16_t* refused, CPtrArray<CString>& out) {
  CAnyMemoryBuffer reply;
  if (!m_IsConnected) {
    CClient::RaiseException(this, kNotConnected, offline);
    return false;
  }
  bool sent = Exchange(request, reply);
  TReply answer = CRemoteExchange::View(reply);
  std::vector<std::u16string> names;
  // The list has to be readable as well. An accepted reply with a broken list is raised as a
  // refusal, and out keeps what it had.
  if (sent && answer.IsAccepted(code) && answer.ReadList(names)) {
    Append(out, names);
    return true;
  }
  CClient::RaiseException(this, answer.GetRefusalCode(), refused);
  return false;
}

// A refusal raises the server's code with a null text here, unlike in the other user and group
// calls.
bool CRemoteServer::CreateUser(const CString& name, CAnyBuffer& authenticator) {
  CAnyMemoryBuffer reply;
  return Administer(remote::BuildCreateUser(Bytes(authenticator), authenticator.GetSize(), View(name)),
                    remote::kCreateUser, u"notify.CRemoteServer.CreateUser. Немає зв'язку з сервером", nullptr,
                    reply);
}

bool CRemoteServer::CreateGroup(const CString& name) {
  CAnyMemoryBuffer reply;
  // BuildNamed takes the address of a view, since null has a meaning of its own there, so the view
  // needs a name.
  std::u16string_view text = View(name);
  return Administer(remote::BuildNamed(remote::kCreateGroup, &text), remote::kCreateGroup,
                    u"notify.CRemoteServer.CreateGroup. Немає зв'язку з сервером",
                    u"notify.CRemoteServer.CreateGroup. Запит до сервера завершився невдачею", reply);
}

bool CRemoteServer::RemoveUser(const CString& name) {
  CAnyMemoryBuffer reply;
  std::u16string_view text = View(name);
  return Administer(remote::BuildNamed(remote::kRemoveUser, &text), remote::kRemoveUser,
                    u"notify.CRemoteServer.RemoveUser. Немає зв'язку з сервером",
                    u"notify.CRemoteServer.RemoveUser. Запит до сервера завершився невдачею", reply);
}

bool CRemoteServer::RemoveGroup(const CString& name) {
  CAnyMemoryBuffer reply;
  std::u16string_view text = View(name);
  return Administer(remote::BuildNamed(remote::kRemoveGroup, &text), remote::kRemoveGroup,
                    u"notify.CRemoteServer.RemoveGroup. Немає зв'язку з сервером",
                    u"notify.CRemoteServer.RemoveGroup. Запит до сервера завершився невдачею", reply);
}

// The group goes first in both membership requests; swapping the two names would still build a
// valid message.
bool CRemoteServer::AppendUserToGroup(const CString& group, const CString& user) {
  CAnyMemoryBuffer reply;
  return Administer(remote::BuildGroupAndUser(remote::kAddUserToGroup, View(group), View(user)),
                    remote::kAddUserToGroup, u"notify.CRemoteServer.AppendUserToGroup. Немає зв'язку з сервером",
                    u"notify.CRemoteServer.AppendUserToGroup. Запит до сервера завершився невдачею", reply);
}

bool CRemoteServer::RemoveUserFromGroup(const CString& group, const CString& user) {
  CAnyMemoryBuffer reply;
  return Administer(remote::BuildGroupAndUser(remote::kRemoveUserFromGroup, View(group), View(user)),
                    remote::kRemoveUserFromGroup,
                    u"notify.CRemoteServer.RemoveUserFromGroup. Немає зв'язку з сервером",
                    u"notify.CRemoteServer.RemoveUserFromGroup. Запит до сервера завершився невдачею", reply);
}

bool CRemoteServer::ChangeAuthenticator(const CString& user, CAnyBuffer& authenticator) {
  CAnyMemoryBuffer reply;
  return Administer(remote::BuildChangeAuthenticator(View(user), Bytes(authenticator), authenticator.GetSize()),
                    remote::kChangeAuthenticator,
                    u"notify.CRemoteServer.ChangeAuthenticator. Немає зв'язку з сервером",
                    u"notify.CRemoteServer.ChangeAuthenticator. Запит до сервера завершився невдачею", reply);
}

// newName is only read, although it is passed by a non-const reference; the same holds for
// ChangeGroupName.
bool CRemoteServer::ChangeUserName(const CString& oldName, CString& newName) {
  CAnyMemoryBuffer reply;
  return Administer(remote::BuildRename(remote::kRenameUser, View(oldName), View(newName)), remote::kRenameUser,
                    u"notify.CRemoteServer.ChangeUserName. Немає зв'язку з сервером",
                    u"notify.CRemoteServer.ChangeUserName. Запит до сервера завершився невдачею", reply);
}

bool CRemoteServer::ChangeGroupName(const CString& oldName, CString& newName) {
  CAnyMemoryBuffer reply;
  return Administer(remote::BuildRename(remote::kRenameGroup, View(oldName), View(newName)), remote::kRenameGroup,
                    u"notify.CRemoteServer.ChangeGroupName. Немає зв'язку з сервером",
                    u"notify.CRemoteServer.ChangeGroupName. Запит до сервера завершився невдачею", reply);
}

bool CRemoteServer::ChangeUserRights(const CString& user, CObjectID& object, uint32_t rights, uint32_t mask) {
  CAnyMemoryBuffer reply;
  return Administer(remote::BuildChangeRights(remote::kChangeUserRights, object, rights, mask, View(user)),
                    remote::kChangeUserRights,
                    u"notify.CRemoteServer.ChangeUserRightsOnObject. Немає зв'язку з сервером",
                    u"notify.CRemoteServer.ChangeUserRightsOnObject. Запит до сервера завершився невдачею", reply);
}

bool CRemoteServer::ChangeGroupRights(const CString& group, CObjectID& object, uint32_t rights, uint32_t mask) {
  CAnyMemoryBuffer reply;
  return Administer(remote::BuildChangeRights(remote::kChangeGroupRights, object, rights, mask, View(group)),
                    remote::kChangeGroupRights, u"notify.CRemoteServer.GrantGroupRights. Немає зв'язку з сервером",
                    u"notify.CRemoteServer.GrantGroupRights. Запит до сервера завершився невдачею", reply);
}

bool CRemoteServer::GetUserRightsOnObject(const CString* user, CObjectID& object, uint32_t& rights,
                                          bool withGroups) {
  CAnyMemoryBuffer reply;
  // A null user is sent as an empty name, not left out as in EnumUserGroups.
  std::u16string_view name = user ? View(*user) : std::u16string_view();
  if (!Administer(remote::BuildUserRightsOnObject(object, withGroups, name), remote::kUserRightsOnObject,
                  u"notify.CRemoteServer.GetUserRightsOnObject. Немає зв'язку з сервером",
                  u"notify.CRemoteServer.GetUserRightsOnObject. Запит до сервера завершився невдачею", reply))
    return false;
  TReply answer = CRemoteExchange::View(reply);
  // Administer has checked only the header, so the value needs its own check. The caller's rights
  // stay unchanged on each path that returns false.
  if (!answer.Holds(36, 4)) {
    CClient::RaiseException(this, kNotConnected,
                            u"notify.CRemoteServer.GetUserRightsOnObject. Запит до сервера завершився невдачею");
    return false;
  }
  rights = answer.U32(36);
  return true;
}

// rights goes both ways: its value on entry is sent with the request, so the caller has to set it
// before the call, and the server's answer replaces it.
bool CRemoteServer::GetGroupRightsOnObject(const CString& group, CObjectID& object, uint32_t& rights) {
  CAnyMemoryBuffer reply;
  if (!Administer(remote::BuildGroupRightsOnObject(object, rights, View(group)), remote::kGroupRightsOnObject,
                  u"notify.CRemoteServer.GetGroupRightsOnObject. Немає зв'язку з сервером",
                  u"notify.CRemoteServer.GetGroupRightsOnObject. Запит до сервера завершився невдачею", reply))
    return false;
  TReply answer = CRemoteExchange::View(reply);
  if (!answer.Holds(36, 4)) {
    CClient::RaiseException(this, kNotConnected,
                            u"notify.CRemoteServer.GetGroupRightsOnObject. Запит до сервера завершився невдачею");
    return false;
  }
  rights = answer.U32(36);
  return true;
}

// Tells its failures apart by value: 0 when offline and -1 when the request fails or is refused.
// Both also raise an exception.
int32_t CRemoteServer::GetUserLangID() {
  if (!m_IsConnected) {
    CClient::RaiseException(this, kNotConnected, nullptr);
    return 0;
  }
  CAnyMemoryBuffer reply;
  bool sent = Exchange(remote::BuildPlain(remote::kUserLanguage), reply);
  TReply answer = CRemoteExchange::View(reply);
  if (sent && answer.IsAccepted(remote::kUserLanguage) && answer.Holds(36, 4)) return int32_t(answer.U32(36));
  CClient::RaiseException(this, answer.GetRefusalCode(), nullptr);
  return -1;
}

bool CRemoteServer::EnumUsers(CPtrArray<CString>& names) {
  return AdministerList(remote::BuildPlain(remote::kListUsers), remote::kListUsers,
                        u"notify.CRemoteServer.EnumUsers. Немає зв'язку з сервером",
                        u"notify.CRemoteServer.EnumUsers. Запит до сервера завершився невдачею", names);
}

bool CRemoteServer::EnumGroups(CPtrArray<CString>& names) {
  return AdministerList(remote::BuildPlain(remote::kListGroups), remote::kListGroups,
                        u"notify.CRemoteServer.EnumGroups. Немає зв'язку з сервером",
                        u"notify.CRemoteServer.EnumGroups. Запит до сервера завершився невдачею", names);
}

bool CRemoteServer::EnumUserGroups(CPtrArray<CString>& names, CString* user) {
  // A null user sends a message with no name at all, which BuildNamed keeps distinct from an empty
  // name.
  std::u16string_view text = user ? View(*user) : std::u16string_view();
  return AdministerList(remote::BuildNamed(remote::kListUserGroups, user ? &text : nullptr),
                        remote::kListUserGroups, u"notify.CRemoteServer.EnumUserGroups. Немає зв'язку з сервером",
                        u"notify.CRemoteServer.EnumUserGroups. Запит до сервера завершився невдачею", names);
}

bool CRemoteServer::EnumUsersInGroup(CPtrArray<CString>& names, CString& group) {
  std::u16string_view text = View(group);
  return AdministerList(remote::BuildNamed(remote::kListGroupUsers, &text), remote::kListGroupUsers,
                        u"notify.CRemoteServer.EnumUsersInGroup. Немає зв'язку з сервером",
                        u"notify.CRemoteServer.EnumUsersInGroup. Запит до сервера завершився невдачею", names);
}

// Membership in the first predefined group counts as membership in any group: a user who is only
// in that one gets true for every name asked. A failed listing gives false, after AdministerList
// has raised the reason.
bool CRemoteServer::IsUserInGroup(CString* user, CString& group) {
  CPtrArray<CString> groups;
  if (!EnumUserGroups(groups, user)) return false;
  CString firstGroup;
  firstGroup.Load(0, kFirstGroupNameResource);
  for (uint32_t i = 0; i < groups.GetCount(); ++i) {
    CString* name = groups.GetAt(i);
    if (!name) continue;
    if (name->IsEqual(group.GetBuffer(), true)) return true;
    // The emptiness check matters when the resource yields no text; otherwise an empty group name
    // in the list would match it and grant membership everywhere.
    if (!firstGroup.IsEmpty() && name->IsEqual(firstGroup.GetBuffer(), true)) return true;
  }
  return false;
}

// --- logs ---

bool CRemoteServer::WriteClientLog(const char16_t* text, bool newFile, const char16_t* path) {
  if (path) return remote::WriteLogText(text, newFile, path);
  // Kept in a local so that the pointer from c_str stays valid during the write.
  std::u16string file = remote::DefaultLogPath(u"ClientLog.log");
  return remote::WriteLogText(text, newFile, file.c_str());
}

bool CRemoteServer::WriteServerLog(const char16_t* text, bool newFile, const char16_t* path) {
  // The default is resolved here because WriteClientLog would turn a null path into ClientLog.log.
  std::u16string file = path ? std::u16string(path) : remote::DefaultLogPath(u"ServerLog.log");
  return WriteClientLog(text, newFile, file.c_str());
}

// Called before a step's request goes out, so the log names a step even when its exchange fails.
// Step DoLockObjects of transaction 7 with 3 objects gives an empty line, the step name,
// "TransactionNumber: 7" and "Objects count: 3".
void CRemoteServer::LogCommitStep(const char16_t* step, uint32_t count, bool withCount) {
  std::u16string line = u"\n";
  line += step;
  line += u":\n  TransactionNumber: ";
  // to_string yields plain ASCII digits, so widening them one by one is enough.
  for (char c : std::to_string(m_TransactionNumber)) line += char16_t(c);
  line += u"\n";
  if (withCount) {
    line += u"  Objects count: ";
    for (char c : std::to_string(count)) line += char16_t(c);
    line += u"\n";
  }
  WriteClientLog(line.c_str(), false, nullptr);
}

// --- the commit steps ---

bool CRemoteServer::AddLockObjects(const CAnyMemoryBuffer& records) {
  // Rounds down to whole records: with 12-byte records, 30 bytes append 24 and the rest is
  // dropped. A partial record would shift all that are appended after it.
  uint32_t whole = records.GetSize() / TLockObject::kSize * TLockObject::kSize;
  if (whole) m_LockList.AppendBuffer(records.GetBuffer(), whole);
  return true;
}

bool CRemoteServer::DoLockObjects(uint32_t first, uint32_t transactionNumber) {
  uint32_t count = GetLockCount();
  // Sends the records from first on. Of 5 records, first = 3 sends 2; first = 9 is cut to 5 and
  // sends 0, where the subtraction would otherwise wrap. The request goes out even with no
  // records.
  if (first > count) first = count;
  // Kept for the log lines of the later commit steps, which get no transaction number of their
  // own.
  m_TransactionNumber = transactionNumber;
  const uint8_t* records = static_cast<const uint8_t*>(m_LockList.GetBuffer());
  TMessage request = remote::BuildLockCommitObjects(m_TransactionType, transactionNumber,
                                                    records ? records + first * TLockObject::kSize : nullptr,
                                                    count - first);
  LogCommitStep(u"DoLockObjects", count - first, true);
  CAnyMemoryBuffer reply;
  return Exchange(request, reply) && CRemoteExchange::View(reply).IsAccepted(remote::kLockCommitObjects);
}

bool CRemoteServer::DoCommitObjects(const CAnyMemoryBuffer& stream) {
  // The count covers the whole lock list, not just the records sent by the last DoLockObjects.
  TMessage request = remote::BuildCommitObjects(uint16_t(m_TransactionType), GetLockCount(),
                                                static_cast<const uint8_t*>(stream.GetBuffer()), stream.GetSize());
  LogCommitStep(u"DoCommitObjects", GetLockCount(), true);
  CAnyMemoryBuffer reply;
  if (!Exchange(request, reply) || !CRemoteExchange::View(reply).IsAccepted(remote::kCommitObjects)) return false;
  // The pages go out only after the server has accepted the objects, and m_ObjectsSent is set only
  // when both were accepted.
  if (!DoUpdatePages()) return false;
  m_ObjectsSent = true;
  return true;
}

bool CRemoteServer::DoUpdatePages() {
  uint32_t count = m_PageList.GetCount();
  if (count == 0) return true;
  CPageCache* cache = GetProcessPageCache();
  std::vector<TPageFreeList> pages;
  for (uint32_t i = 0; i < count; ++i) {
    TPageFreeList entry;
    entry.m_PageKey = m_PageList[i];
    // The key packs two u16 values, the low half being the first argument: 0x00020005 asks for
    // GetPage(5, 2). A page that is not in the cache is still reported, with no blocks.
    TPage* page = cache ? cache->GetPage(uint16_t(entry.m_PageKey), uint16_t(entry.m_PageKey >> 16)) : nullptr;
    if (page) {
      entry.m_FirstFree = page->GetFirstFreeBlock();
      // The list is walked at most once round the slot area: a damaged link ends it.
      int16_t block = entry.m_FirstFree;
      // A negative or too large index ends the list. The step limit stops a link that leads back
      // to an earlier block, so no page adds more than kSlotCount entries.
      for (uint32_t steps = 0; block >= 0 && uint32_t(block) < kSlotCount && steps < kSlotCount; ++steps) {
        // A free block's header lies at the start of its slot: the free size is the u16 at 0 and
        // the index of the next free block the signed 16-bit value at 10.
        const uint8_t* header = page->m_Bytes + kPageHeaderSize + kSlotSize * uint32_t(block);
        int16_t next = int16_t(LoadU16(header + 10));
        // The link is sent as found, so the last entry carries the value that ended the walk.
        entry.m_Blocks.push_back({LoadU16(header), next});
        block = next;
      }
    }
    pages.push_back(std::move(entry));
  }
  LogCommitStep(u"DoUpdatePages", uint32_t(pages.size()), true);
  CAnyMemoryBuffer reply;
  return Exchange(remote::BuildUpdatePages(pages), reply) &&
         CRemoteExchange::View(reply).IsAccepted(remote::kUpdatePages);
}

bool CRemoteServer::DoEndCommit() {
  // Free pages and both flags are reset before the server is asked, so they are reset even if the
  // request then fails. The lock list is different: it is emptied only after acceptance.
  ReleaseFreePages();
  m_HasChanges = false;
  m_ObjectsSent = false;
  // With no lock records there is nothing to end on the server, so this succeeds without a
  // request.
  if (m_LockList.IsEmpty()) return true;
  LogCommitStep(u"DoEndCommit", 0, false);
  CAnyMemoryBuffer reply;
  if (!Exchange(remote::BuildPlain(remote::kEndCommit), reply) ||
      !CRemoteExchange::View(reply).IsAccepted(remote::kEndCommit))
    return false;
  CPageCache* cache = GetProcessPageCache();
  if (cache) {
    // The cache lock is taken before m_Lock; code that needs both has to keep this order or two
    // threads can block each other. Neither is held during the exchange above.
    CLock cacheLock(cache->GetLock());
    CLock lock(m_Lock);
    m_LockList.Clear();
  } else {
    CLock lock(m_Lock);
    m_LockList.Clear();
  }
  return true;
}

void CRemoteServer::ReleaseFreePages() {
  for (uint32_t i = 0; i < m_AttachedDatabases.GetCount(); ++i)
    if (CRemoteDatabase* database = m_AttachedDatabases.GetAt(i)) database->ForgetFreePage(database->GetFreePage());
}

bool CRemoteServer::FlushUnlocks() {
  uint32_t count = m_PendingUnlocks.GetCount();
  if (count == 0) return true;
  // The IDs are copied and the list emptied before the exchange, so IDs queued while it runs wait
  // for the next flush instead of being removed unsent. A failed exchange does not put the copied
  // ones back.
  std::vector<CObjectID> ids(m_PendingUnlocks.GetData(), m_PendingUnlocks.GetData() + count);
  m_PendingUnlocks.RemoveAll();
  CAnyMemoryBuffer reply;
  return Exchange(remote::BuildUnlockObjects(ids), reply) &&
         CRemoteExchange::View(reply).IsAccepted(remote::kUnlockObjects);
}

// Removes the first match only and returns at once, since deleting moves the later entries and the
// index would no longer fit. An absent key changes nothing.
void CRemoteServer::RemovePage(uint32_t pageKey) {
  for (uint32_t i = 0; i < m_PageList.GetCount(); ++i) {
    if (m_PageList[i] == pageKey) {
      m_PageList.Delete(i);
      return;
    }
  }
}

}  // namespace gnx

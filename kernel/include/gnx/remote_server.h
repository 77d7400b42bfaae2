// CRemoteServer: this kernel's representative of a database server in another process
// or on another machine. It implements the server interface by sending the requests of
// the remote protocol (gnx/remote_protocol.h) over its network protocol cartridge
// ("CTCPSocket", properties "Address" and "Port"), logs in, starts the notification
// service that receives the server's change notices, keeps the remote databases
// attached through it (gnx/remote_database.h) and carries the remote half of a commit:
// the lock records, the committed objects, the free-block lists of the changed pages
// and the end of the commit.
//
// Refusals: an operation of the interface that finds the server not connected raises
// code 1001 with its text and returns false; a refused reply raises the reply's error
// code (a code outside 1000-1999, or a reply that is short or answers another request,
// counts as 1001) with the operation's text and returns false. The commit steps raise
// nothing and return false. No operation tries to connect but Connect and
// AttachDatabase.
//
// Stored form: m_Protocol (an 8-byte reference), m_HostName, m_AttachedDatabases. A
// server read back is not connected, with empty lists.
//
// Threads: administration, Connect, Disconnect and AttachDatabase on the calling
// thread; DoLockObjects on the committing thread; DoCommitObjects, DoUpdatePages and
// DoEndCommit on the write-behind thread under the page-cache lock. All requests share
// the one connection through the exchange, which keeps each request and its reply
// together. The lock list is emptied under the page-cache lock, then the server lock.
#pragma once

#include <cstdint>

#include "gnx/any_server.h"
#include "gnx/array.h"
#include "gnx/memory_buffer.h"
#include "gnx/net_protocol.h"
#include "gnx/ptr.h"
#include "gnx/reference.h"
#include "gnx/remote_exchange.h"
#include "gnx/remote_protocol.h"
#include "gnx/string.h"
#include "gnx/vector.h"
#include "gnxsys/mutex.h"

namespace gnx {

class CAnyService;
class CRemoteDatabase;
class IChangeNoticeTarget;

class CRemoteServer : public CAnyServer {
 public:
  // Not connected, no changes, empty lists.
  CRemoteServer();
  // A connected server whose protocol is set disconnects first.
  ~CRemoteServer() override;
  CRemoteServer(const CRemoteServer&) = delete;
  CRemoteServer& operator=(const CRemoteServer&) = delete;

  // --- stored form ---
  bool ObjectToBuffer(CStream* stream) override;
  // False when the stream does not hold a whole form.
  bool ObjectFromBuffer(CStream* stream) override;
  // m_HostName's size + 8 + m_AttachedDatabases' size.
  uint32_t GetPreferredSize() override;

  // --- the server interface ---
  // Already connected: true. Else connects the cartridge (1007 without one, 1001 when
  // it cannot connect) and logs in, at most three times; each refusal shows "Invalid
  // user name or authenticator" (title "Error"), the third raises 1006 and leaves the
  // cartridge connected. An accepted login starts the notification service and starts
  // the client log anew.
  bool Connect() override;
  // Connected: sends the disconnect message (no reply read), logs it and disconnects
  // the cartridge. Always true.
  bool Disconnect() override;
  // Attaches the database name of the remote server (alias may be null; the third
  // argument is not used). See the codes of the source file.
  bool AttachDatabase(const CString& name, CString* alias, const CString* third) override;
  // The process server's DetachDatabase(name).
  bool DetachDatabase(const CString& name) override;
  // Asks the server for a new database (storage defaults to name; directory is not
  // sent), then attaches it.
  bool CreateDatabase(const CString& name, CString* storage, const CString* directory, uint16_t baseID) override;
  // False: a remote database is never removed from here.
  bool RemoveDatabase(const CString& name) override;
  // True whenever the request was sent; the names of a readable list are appended,
  // whatever its status.
  bool EnumDatabases(CPtrArray<CString>& out) override;
  bool EnumUnregistredDatabases(CPtrArray<CString>& out) override;
  bool CreateUser(const CString& name, CAnyBuffer& authenticator) override;
  bool CreateGroup(const CString& name) override;
  bool RemoveUser(const CString& name) override;
  bool RemoveGroup(const CString& name) override;
  bool AppendUserToGroup(const CString& group, const CString& user) override;
  bool RemoveUserFromGroup(const CString& group, const CString& user) override;
  bool ChangeAuthenticator(const CString& user, CAnyBuffer& authenticator) override;
  bool ChangeUserName(const CString& oldName, CString& newName) override;
  bool ChangeGroupName(const CString& oldName, CString& newName) override;
  bool ChangeUserRights(const CString& user, CObjectID& object, uint32_t rights, uint32_t mask) override;
  bool ChangeGroupRights(const CString& group, CObjectID& object, uint32_t rights, uint32_t mask) override;
  // A null user is sent as the empty name; rights receives the reply's value.
  bool GetUserRightsOnObject(const CString* user, CObjectID& object, uint32_t& rights, bool withGroups) override;
  // rights goes out as it is and receives the reply's value.
  bool GetGroupRightsOnObject(const CString& group, CObjectID& object, uint32_t& rights) override;
  bool EnumUsers(CPtrArray<CString>& names) override;
  bool EnumGroups(CPtrArray<CString>& names) override;
  // A null user is sent as no text at all.
  bool EnumUserGroups(CPtrArray<CString>& names, CString* user) override;
  bool EnumUsersInGroup(CPtrArray<CString>& names, CString& group) override;
  // True when user's groups hold group, or hold the first predefined group (the
  // program's string resource 102).
  bool IsUserInGroup(CString* user, CString& group) override;

  // --- further members ---
  CString* GetName() { return &m_HostName; }
  void SetName(const CString& name) { m_HostName.SetBuffer(name); }
  // The cartridge; null when none is set.
  CAnyNetProtocol* GetProtocol();
  void SetProtocol(CAnyNetProtocol* protocol) { m_Protocol = protocol; }
  bool IsConnected() const { return m_IsConnected; }
  CArray<CRemoteDatabase>* GetAttachedDatabases() { return &m_AttachedDatabases; }
  // Request 16 with both texts as given.
  bool RegisterDBOnServer(const CString& first, CString& second);
  // The user's interface language on the server; 0 when not connected, -1 when refused.
  int32_t GetUserLangID();
  // The first attached database whose alias, else name, else storage name equals
  // name exactly; null when none.
  CRemoteDatabase* FindAttachedDatabase(const CString& name);
  // The notification service of the last accepted login; null before.
  CAnyService* GetNotificationService() const;

  // The logs (gnx/remote_log.h): text to the client (server) log, or to path when one
  // is given; a new file replaces the old. False when the line could not be written.
  static bool WriteClientLog(const char16_t* text, bool newFile, const char16_t* path);
  static bool WriteServerLog(const char16_t* text, bool newFile, const char16_t* path);

  // The caches that change notices update; the notification services started from
  // then on apply their notices there. Null (the default) stands for the process's
  // own caches (gnx/kernel_notice_target.h).
  // REQUIRES: target outlives every service started with it.
  static void SetChangeNoticeTarget(IChangeNoticeTarget* target);
  // How the notification services started from then on make their connection's
  // protocol; null (the default) stands for the registered transport "CTCPSocket"
  // (CReplicationService::MakeTCPSocket).
  static void SetNotificationProtocolMaker(CAnyNetProtocol* (*maker)());

  // --- the commit steps ---
  // Records of TLockObject::kSize bytes, committed to this server since the last
  // accepted end of commit.
  CAnyMemoryBuffer& GetLockList() { return m_LockList; }
  uint32_t GetLockCount() const { return m_LockList.GetSize() / TLockObject::kSize; }
  void SetTransactionType(uint32_t type) { m_TransactionType = type; }
  // Appends whole records to the lock list; true.
  bool AddLockObjects(const CAnyMemoryBuffer& records);
  // Request 4 with the lock list's records from index first to its end; accepted.
  bool DoLockObjects(uint32_t first, uint32_t transactionNumber);
  // Request 5 with the commit stream, then, when accepted, DoUpdatePages. When both
  // are accepted the objects count as sent until the next DoEndCommit.
  bool DoCommitObjects(const CAnyMemoryBuffer& stream);
  // Whether the server took this pass's objects: only then is its end of commit sent.
  bool AreObjectsSent() const { return m_ObjectsSent; }
  // Request 6 with the free-block lists of the page list's pages; true without a
  // request when the list is empty. The list is not changed.
  bool DoUpdatePages();
  // Forgets the free pages, the has-changes flag and that objects were sent; then,
  // with records on the lock list, request 7, and when accepted the lock list is
  // emptied. True when nothing was to be sent or the reply was accepted.
  bool DoEndCommit();
  // Every attached database forgets its current free page.
  void ReleaseFreePages();
  // Request 12 with the pending unlocks (the list is emptied first); true without a
  // request when none is pending.
  bool FlushUnlocks();
  void SetHasChanges(bool value) { m_HasChanges = value; }
  bool HasChanges() const { return m_HasChanges; }

  // --- what the remote databases use ---
  void AppendPendingUnlock(const CObjectID& id) { m_PendingUnlocks.Append(id); }
  const CVector<CObjectID>& GetPendingUnlocks() const { return m_PendingUnlocks; }
  // The pages this client holds locked on the server, as page keys.
  void AppendPage(uint32_t pageKey) { m_PageList.Append(pageKey); }
  // Takes out the first equal key, if any.
  void RemovePage(uint32_t pageKey);
  const CVector<uint32_t>& GetPageList() const { return m_PageList; }
  // One request and its reply over the connection (false when none is set or the
  // exchange fails).
  bool Exchange(const TMessage& request, CAnyMemoryBuffer& reply);
  gnxsys::CMutex& GetLock() { return m_Lock; }

 private:
  // The request of an administration operation: offline is raised as 1001 when not
  // connected; refused (may be null: the code's own text) with the refusal code.
  bool Administer(const TMessage& request, uint32_t code, const char16_t* offline, const char16_t* refused,
                  CAnyMemoryBuffer& reply);
  bool AdministerList(const TMessage& request, uint32_t code, const char16_t* offline, const char16_t* refused,
                      CPtrArray<CString>& out);
  bool Login(CAnyMemoryBuffer& reply);
  void StartNotificationService(uint16_t port, uint16_t connection);
  void LogCommitStep(const char16_t* step, uint32_t count, bool withCount);

  CArray<CRemoteDatabase> m_AttachedDatabases;
  CRef<CAnyNetProtocol> m_Protocol;
  CAnyPtr m_NotificationService;
  CString m_HostName;
  CString m_LoggedUserName;
  uint32_t m_TransactionType;
  uint32_t m_TransactionNumber;  // of the last lock records sent, for the log lines
  CAnyMemoryBuffer m_LockList;
  CVector<CObjectID> m_PendingUnlocks;
  CVector<uint32_t> m_PageList;
  gnxsys::CMutex m_Lock;
  CRemoteExchange m_Exchange;
  bool m_HasChanges;
  bool m_IsConnected;
  bool m_ObjectsSent;  // this pass's request 5 and 6 were accepted

  // The descriptor fields and the members holding them (the registry checks them).
  GNX_MEMBERS(CRemoteServer);
};

}  // namespace gnx

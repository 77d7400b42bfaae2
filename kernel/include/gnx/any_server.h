// CAnyServer: the interface of a database server — connecting, databases, users,
// groups and rights. The in-process server (CServer, gnx/server.h) implements it over
// the system database; a remote server forwards the same operations to another
// process. Every operation of this base answers false and changes nothing.
//
// Refusals: a server operation that refuses raises a numbered notify-level code
// (1001-1020) with a fixed text through the client and returns false; the caller reads
// the code back from the client.
#pragma once

#include <cstdint>

#include "gnx/object.h"
#include "gnx/object_id.h"
#include "gnx/ptr_array.h"
#include "gnx/string.h"

namespace gnx {

class CAnyBuffer;
class CDatabase;

class CAnyServer : public CAnyObject {
 public:
  CAnyServer() = default;
  ~CAnyServer() override = default;

  // --- the server's operations, in slot order ---
  virtual bool Connect();
  virtual bool Disconnect();
  // Attaches the existing database file storage (+ ".gnx") of the database directory,
  // or of directory below it. name and directory may be null.
  virtual bool AttachDatabase(const CString& storage, CString* name, const CString* directory);
  virtual bool DetachDatabase(const CString& name);
  // Makes a new database file and its objects; storage defaults to name, baseID 0
  // lets the server choose one.
  virtual bool CreateDatabase(const CString& name, CString* storage, const CString* directory,
                              uint16_t baseID);
  virtual bool RemoveDatabase(const CString& name);
  // Append names to out (never cleared).
  virtual bool EnumDatabases(CPtrArray<CString>& out);
  virtual bool EnumUnregistredDatabases(CPtrArray<CString>& out);
  virtual bool CreateUser(const CString& name, CAnyBuffer& authenticator);
  virtual bool CreateGroup(const CString& name);
  virtual bool RemoveUser(const CString& name);
  virtual bool RemoveGroup(const CString& name);
  virtual bool AppendUserToGroup(const CString& group, const CString& user);
  virtual bool RemoveUserFromGroup(const CString& group, const CString& user);
  virtual bool ChangeAuthenticator(const CString& user, CAnyBuffer& authenticator);
  virtual bool ChangeUserName(const CString& oldName, CString& newName);
  virtual bool ChangeGroupName(const CString& oldName, CString& newName);
  virtual bool ChangeUserRights(const CString& user, CObjectID& object, uint32_t rights, uint32_t mask);
  virtual bool ChangeGroupRights(const CString& group, CObjectID& object, uint32_t rights,
                                 uint32_t mask);
  virtual bool GetUserRightsOnObject(const CString* user, CObjectID& object, uint32_t& rights,
                                     bool withGroups);
  virtual bool GetGroupRightsOnObject(const CString& group, CObjectID& object, uint32_t& rights);
  virtual bool EnumUsers(CPtrArray<CString>& names);
  virtual bool EnumGroups(CPtrArray<CString>& names);
  virtual bool EnumUserGroups(CPtrArray<CString>& names, CString* user);
  virtual bool EnumUsersInGroup(CPtrArray<CString>& names, CString& group);
  virtual bool IsUserInGroup(CString* user, CString& group);

  // The resource database (base id 254, "Resource") of the process's server, attached
  // or, failing that, created on demand through this server's own operations. Null
  // when it can be neither; the attach and create have reported why. Not owned.
  CDatabase* GetResourceDatabase();

  GNX_MEMBERS(CAnyServer);
};

// The base id of the resource database and its storage name.
constexpr uint16_t kResourceBaseID = 254;
inline constexpr char16_t kResourceDatabaseName[] = u"Resource";

}  // namespace gnx

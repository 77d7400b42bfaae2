/*
 * Gives the base server type a refusing default for its operations and implements one shared
 * look-up, that of the resource database. The defaults ignore their arguments, change no state and
 * return false, so a caller cannot tell an operation this server lacks from one that failed.
 * GetResourceDatabase works differently: it searches the process's server held by g_KernelState,
 * and when the database is not there it runs this object's own attach or create and searches
 * again.
 */
#include "gnx/any_server.h"

#include <string>

#include "gnx/database_directory.h"
#include "gnx/kernel_state.h"
#include "gnx/server.h"
#include "gnxsys/file.h"

namespace gnx {

GNX_MEMBER_TABLE(CAnyServer) { return {}; }

bool CAnyServer::Connect() { return false; }
bool CAnyServer::Disconnect() { return false; }
bool CAnyServer::AttachDatabase(const CString&, CString*, const CString*) { return false; }
bool CAnyServer::DetachDatabase(const CString&) { return false; }
bool CAnyServer::CreateDatabase(const CString&, CString*, const CString*, uint16_t) { return false; }
bool CAnyServer::RemoveDatabase(const CString&) { return false; }
// The list is left as it came, so a caller must test the result before reading an empty list as a
// server without databases.
bool CAnyServer::EnumDatabases(CPtrArray<CString>&) { return false; }
bool CAnyServer::EnumUnregistredDatabases(CPtrArray<CString>&) { return false; }
bool CAnyServer::CreateUser(const CString&, CAnyBuffer&) { return false; }
bool CAnyServer::CreateGroup(const CString&) { return false; }
bool CAnyServer::RemoveUser(const CString&) { return false; }
bool CAnyServer::RemoveGroup(const CString&) { return false; }
bool CAnyServer::AppendUserToGroup(const CString&, const CString&) { return false; }
bool CAnyServer::RemoveUserFromGroup(const CString&, const CString&) { return false; }
bool CAnyServer::ChangeAuthenticator(const CString&, CAnyBuffer&) { return false; }
bool CAnyServer::ChangeUserName(const CString&, CString&) { return false; }
bool CAnyServer::ChangeGroupName(const CString&, CString&) { return false; }
bool CAnyServer::ChangeUserRights(const CString&, CObjectID&, uint32_t, uint32_t) { return false; }
bool CAnyServer::ChangeGroupRights(const CString&, CObjectID&, uint32_t, uint32_t) { return false; }
// The rights word is not written on this refusal; the caller's variable keeps whatever it held.
bool CAnyServer::GetUserRightsOnObject(const CString*, CObjectID&, uint32_t&, bool) { return false; }
bool CAnyServer::GetGroupRightsOnObject(const CString&, CObjectID&, uint32_t&) { return false; }
bool CAnyServer::EnumUsers(CPtrArray<CString>&) { return false; }
bool CAnyServer::EnumGroups(CPtrArray<CString>&) { return false; }
bool CAnyServer::EnumUserGroups(CPtrArray<CString>&, CString*) { return false; }
bool CAnyServer::EnumUsersInGroup(CPtrArray<CString>&, CString&) { return false; }
bool CAnyServer::IsUserInGroup(CString*, CString&) { return false; }

// The look-ups go to the process's server; the attach and the create are this
// server's own (virtual) operations.
CDatabase* CAnyServer::GetResourceDatabase() {
  CServer* server = g_KernelState ? g_KernelState->GetServer() : nullptr;
  // Without a process server there is nowhere to find the result, so nothing is attached or
  // created either.
  if (!server) return nullptr;
  CString resource(kResourceDatabaseName);
  CDatabase* database = server->GetDatabase(kResourceBaseID);
  // Without its file the resource database can only be made: an attach would refuse
  // with a code the caller of a successful operation has no use for.
  if (!database && gnxsys::CFile::IsExist((std::u16string(GetDatabaseFolder().GetBuffer()) +
                                           kResourceDatabaseName + u".gnx").c_str())) {
    // The result is ignored because the look-up that follows decides.
    // CRemoteServer::AttachDatabase calls back into this method for other names, so passing
    // exactly the resource database's name is what stops the two from recursing.
    AttachDatabase(resource, nullptr, nullptr);
    database = server->GetDatabase(kResourceBaseID);
  }
  // Reached without the file, and also when the attach left nothing under the base.
  if (!database) {
    CreateDatabase(resource, nullptr, nullptr, kResourceBaseID);
    database = server->GetDatabase(kResourceBaseID);
  }
  // Still null when neither way worked, so callers must test it.
  return database;
}

}  // namespace gnx

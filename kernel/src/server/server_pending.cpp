// Libraries, cartridge classes, class lookup, users, groups and rights of the
// in-process server: every answer is "nothing" until their own sources replace this
// file.
#include "gnx/server.h"

namespace gnx {

// With null here, the registry host's GetLibraryClasses gives null and its ConnectLibrary gives
// false before any connection is tried.
CLibrary* CServer::GetLibrary(const CString&) { return nullptr; }
// The cartridge lookups ignore the name and raise nothing, so the caller has only the null to go
// by.
CClass* CServer::GetCodecContext(const CString&) { return nullptr; }
CClass* CServer::GetCodec(const CString&) { return nullptr; }
CClass* CServer::GetConverter(const CString&) { return nullptr; }
CClass* CServer::GetIndex(const CString&) { return nullptr; }
CClass* CServer::GetLogin(const CString&) { return nullptr; }
CClass* CServer::GetLanguage(const CString&) { return nullptr; }
CClass* CServer::GetLocale(const CString&) { return nullptr; }
CClass* CServer::GetProtocol(const CString&) { return nullptr; }
CClass* CServer::GetService(const CString&) { return nullptr; }
CClass* CServer::GetUtility(const CString&) { return nullptr; }
// Null sends the registry host's FindClass on to the kernel state's classes by index, where a
// class pre-registered in this run is still found by name.
CClass* CServer::FindClass(const CString&, bool) { return nullptr; }
CAnyService* CServer::EnumServices(uint32_t) { return nullptr; }

// The administrative operations answer false without raising a code on the client, so the false
// carries no reason. The arguments are not read and no list changes.
bool CServer::CreateUser(const CString&, CAnyBuffer&) { return false; }
bool CServer::CreateGroup(const CString&) { return false; }
bool CServer::RemoveUser(const CString&) { return false; }
bool CServer::RemoveGroup(const CString&) { return false; }
bool CServer::AppendUserToGroup(const CString&, const CString&) { return false; }
bool CServer::RemoveUserFromGroup(const CString&, const CString&) { return false; }
bool CServer::ChangeAuthenticator(const CString&, CAnyBuffer&) { return false; }
bool CServer::ChangeUserName(const CString&, CString&) { return false; }
bool CServer::ChangeGroupName(const CString&, CString&) { return false; }
bool CServer::ChangeUserRights(const CString&, CObjectID&, uint32_t, uint32_t) { return false; }
bool CServer::ChangeGroupRights(const CString&, CObjectID&, uint32_t, uint32_t) { return false; }
// The word stays as the caller set it, so it means something only after a true answer.
bool CServer::GetUserRightsOnObject(const CString*, CObjectID&, uint32_t&, bool) { return false; }
bool CServer::GetGroupRightsOnObject(const CString&, CObjectID&, uint32_t&) { return false; }
// Nothing is appended, and the false keeps this apart from a successful enumeration of an empty
// list.
bool CServer::EnumUsers(CPtrArray<CString>&) { return false; }
bool CServer::EnumGroups(CPtrArray<CString>&) { return false; }
bool CServer::EnumUserGroups(CPtrArray<CString>&, CString*) { return false; }
bool CServer::EnumUsersInGroup(CPtrArray<CString>&, CString&) { return false; }
bool CServer::IsUserInGroup(CString*, CString&) { return false; }
bool CServer::TryLogin(const CString&, const CAnyBuffer&) { return false; }
bool CServer::Login(const CString&, const CAnyBuffer&) { return false; }
bool CServer::IsExistUser(CString&) { return false; }
// Null even for a null name, so the current user is not reported through this lookup either.
CUser* CServer::GetUser(const CString*) { return nullptr; }
CGroup* CServer::GetGroup(const CString&) { return nullptr; }

}  // namespace gnx

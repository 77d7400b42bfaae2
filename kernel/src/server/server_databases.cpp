#include "gnx/server.h"

#include "gnx/database.h"
#include "gnx/database_proxy.h"
#include "gnx/kernel_state.h"

namespace gnx {

bool CServer::AttachDatabase(const CString&, CString*, const CString*) { return false; }
bool CServer::DetachDatabase(const CString&) { return false; }
bool CServer::CreateDatabase(const CString&, CString*, const CString*, uint16_t) { return false; }
bool CServer::RemoveDatabase(const CString&) { return false; }
bool CServer::EnumDatabases(CPtrArray<CString>&) { return false; }
bool CServer::EnumUnregistredDatabases(CPtrArray<CString>&) { return false; }
bool CServer::AttachRemoteServer(const CString&, uint32_t) { return false; }
CDatabaseProxy* CServer::GetDatabaseProxy(uint16_t) { return nullptr; }
CDatabaseProxy* CServer::GetDatabaseProxy(const CString&) { return nullptr; }
CDatabase* CServer::GetDatabase(uint16_t) { return nullptr; }
CDatabase* CServer::GetDatabase(const CString&) { return nullptr; }
bool CServer::CreateDatabase(const CString&, const CString&, const CString&) { return false; }
bool CServer::EnumRemoteServers(CPtrArray<CString>&) { return false; }
CRemoteServer* CServer::GetRemoteServer(const CString&) { return nullptr; }
CDatabaseProxy* CServer::FindDatabaseProxy(const CString&) { return nullptr; }

}  // namespace gnx

// The client's static members over the kernel state: the folders and the databases.
#include "gnx/client.h"
#include "gnx/database_proxy.h"
#include "gnx/kernel_state.h"
#include "gnx/server.h"
#include "gnxsys/thread.h"

namespace gnx {

// The caller's string is overwritten even without a kernel state, so its earlier text is lost
// either way.
void CClient::GetSysDir(CString& folder) { folder.SetBuffer(g_KernelState ? g_KernelState->m_SysDir : u""); }

void CClient::GetSysDBDir(CString& folder) {
  folder.SetBuffer(g_KernelState ? g_KernelState->m_SysDBDir : u"");
}

CDatabaseProxy* CClient::GetActiveDBProxy() {
  return g_KernelState ? g_KernelState->m_ActiveDBProxy.Get() : nullptr;
}

CDatabase* CClient::GetActiveDB() {
  CDatabaseProxy* proxy = GetActiveDBProxy();
  return proxy ? proxy->GetDatabase() : nullptr;
}

// A null proxy is ignored, so this call cannot clear the active database. Activating one also
// switches the thread's locale to its language.
void CClient::SetActiveDBProxy(CDatabaseProxy* proxy) {
  if (!proxy || !g_KernelState) return;
  g_KernelState->m_ActiveDBProxy = proxy;
  gnxsys::CThread::SetLocale(proxy->GetLangID());
}

// Reads the server from the kernel state, since GetServer raises an exception while the client is
// not connected; here a missing server just gives null.
CDatabase* CClient::GetDatabase(uint16_t baseID) {
  CServer* server = g_KernelState ? g_KernelState->GetServer() : nullptr;
  return server ? server->GetDatabase(baseID) : nullptr;
}

CDatabaseProxy* CClient::GetDatabaseProxy(uint16_t baseID) {
  CServer* server = g_KernelState ? g_KernelState->GetServer() : nullptr;
  return server ? server->GetDatabaseProxy(baseID) : nullptr;
}

}  // namespace gnx

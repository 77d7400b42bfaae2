// The client's static members over the kernel state: the folders, the databases and
// the heap's statistics.
#include "gnx/client.h"
#include "gnx/database_proxy.h"
#include "gnx/heap.h"
#include "gnx/kernel_state.h"
#include "gnx/language_link.h"
#include "gnx/server.h"
#include "gnxsys/thread.h"

namespace gnx {

void CClient::GetSysDir(CString& folder) { folder.SetBuffer(g_KernelState ? g_KernelState->m_SysDir : u""); }

void CClient::GetSysDBDir(CString& folder) {
  folder.SetBuffer(g_KernelState ? g_KernelState->m_SysDBDir : u"");
}

CDatabaseProxy* CClient::GetActiveDBProxy() {
  return g_KernelState ? g_KernelState->m_ActiveDBProxy.Get() : nullptr;
}

namespace {

// The interface language of the active database's start-up record: string tables,
// aliases and time texts follow the database the user works in. 0 (Russian) while no
// database is active.
class CActiveDatabaseLanguage final : public ILanguageSource {
 public:
  TLangID GetLangID() override {
    CDatabaseProxy* proxy = CClient::GetActiveDBProxy();
    return proxy ? proxy->GetLangID() : 0;
  }
  void SetLangID(TLangID language) override {
    if (CDatabaseProxy* proxy = CClient::GetActiveDBProxy()) proxy->SetLangID(language);
  }
};

CActiveDatabaseLanguage g_ActiveDatabaseLanguage;

}  // namespace

void CClient::InstallLanguageSource() {
  if (!GetLanguageSource()) SetLanguageSource(&g_ActiveDatabaseLanguage);
}

void CClient::RemoveLanguageSource() {
  if (GetLanguageSource() == &g_ActiveDatabaseLanguage) SetLanguageSource(nullptr);
}

CDatabase* CClient::GetActiveDB() {
  CDatabaseProxy* proxy = GetActiveDBProxy();
  return proxy ? proxy->GetDatabase() : nullptr;
}

void CClient::SetActiveDBProxy(CDatabaseProxy* proxy) {
  if (!proxy || !g_KernelState) return;
  g_KernelState->m_ActiveDBProxy = proxy;
  gnxsys::CThread::SetLocale(proxy->GetLangID());
}

CDatabase* CClient::GetDatabase(uint16_t baseID) {
  CServer* server = g_KernelState ? g_KernelState->GetServer() : nullptr;
  return server ? server->GetDatabase(baseID) : nullptr;
}

CDatabaseProxy* CClient::GetDatabaseProxy(uint16_t baseID) {
  CServer* server = g_KernelState ? g_KernelState->GetServer() : nullptr;
  return server ? server->GetDatabaseProxy(baseID) : nullptr;
}

namespace {

// The heap of the process client's object cache; null before the kernel has one.
CHeap* ProcessHeap() { return g_KernelState ? g_KernelState->m_ObjectCache : nullptr; }

template <class TResult>
TResult AskHeap(TResult (CHeap::*query)()) {
  CHeap* heap = ProcessHeap();
  if (!heap) return TResult();
  return (heap->*query)();
}

}  // namespace

bool CClient::GetCacheL1Status() { return AskHeap(&CHeap::GetCacheL1Status); }
void CClient::GetCacheL1Info() { AskHeap(&CHeap::GetCacheL1Info); }
bool CClient::GetCacheL1Location() { return AskHeap(&CHeap::GetCacheL1Location); }
bool CClient::GetCacheL1Buffer() { return AskHeap(&CHeap::GetCacheL1Buffer); }
uint32_t CClient::GetCacheL1Size() { return AskHeap(&CHeap::GetCacheL1Size); }
uint32_t CClient::GetCacheL1Limit() { return AskHeap(&CHeap::GetCacheL1Limit); }
uint32_t CClient::GetCacheL1Allocated() { return AskHeap(&CHeap::GetCacheL1Allocated); }
uint32_t CClient::GetCacheL1Flags() { return AskHeap(&CHeap::GetCacheL1Flags); }
void CClient::GetCacheL1Owners() { AskHeap(&CHeap::GetCacheL1Owners); }
void CClient::SetCacheL1Marker() { AskHeap(&CHeap::SetCacheL1Marker); }

}  // namespace gnx

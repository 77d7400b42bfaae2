// What the class registry, the page cache and the proxies ask of the process's server,
// answered from whatever server the kernel state holds at the time of the question.
#include <string>

#include "gnx/class.h"
#include "gnx/client.h"
#include "gnx/database_directory.h"
#include "gnx/database_proxy.h"
#include "gnx/gnml.h"
#include "gnx/kernel_state.h"
#include "gnx/library.h"
#include "gnx/lock.h"
#include "gnx/registry_host.h"
#include "gnx/server.h"
#include "gnx/server_links.h"
#include "gnx/startup_record.h"
#include "platform/settings.h"
#include "platform/utf16.h"

namespace gnx {
namespace {

CServer* Server() { return g_KernelState ? g_KernelState->GetServer() : nullptr; }

// The class table of a database lives in its proxy's record copy.
// The system database's proxy answers before its server is loaded (pre-registration
// reads its class table).
// A database detached since the last write pass stays connected until that pass has
// written it. The transaction that detaches it has changed objects of it (letting go
// of its root changes the root's count; changes made before it are still pending):
// whoever stores into the pages, under the page-cache lock that also guards the
// detached list, still finds its proxy, so those changes reach its file instead of
// failing the whole commit. Every other question finds no detached database.
CDatabaseProxy* DetachedProxy(CServer& server, uint16_t base) {
  if (!CStoreMutex::IsHeldByThisThread()) return nullptr;
  CPtrArray<CDatabaseProxy>& detached = *server.GetDetachedDatabases();
  for (uint32_t i = detached.GetCount(); i-- > 0;)
    if (CDatabaseProxy* proxy = detached.GetAt(i); proxy && proxy->IsConnected() && proxy->GetBaseID() == base)
      return proxy;
  return nullptr;
}

CDatabaseProxy* Proxy(uint16_t base) {
  if (base == 0) return g_KernelState ? g_KernelState->m_SystemDBProxy.Get() : nullptr;
  CServer* server = Server();
  if (!server) return nullptr;
  if (CDatabaseProxy* proxy = server->GetDatabaseProxy(base)) return proxy;
  return DetachedProxy(*server, base);
}

class CServerHost final : public IClassRegistryHost, public IDatabaseDirectory {
 public:
  // --- IClassRegistryHost ---
  // The system database's table first; a class pre-registered in this run that the
  // table does not name yet is found among the classes by index.
  CClass* FindClass(const CString& name) override {
    if (CServer* server = Server())
      if (CClass* cls = server->FindClass(name, true)) return cls;
    if (!g_KernelState) return nullptr;
    CPtrArray<CClass>& byIndex = g_KernelState->m_ClassesByIndex;
    for (uint32_t i = 0; i < byIndex.GetCount(); ++i)
      if (CClass* cls = byIndex.GetAt(i); cls && cls->GetName()->IsEqual(name, true)) return cls;
    return nullptr;
  }
  CArray<CClass>* GetLibraryClasses(const CString& library) override {
    CServer* server = Server();
    CLibrary* found = server ? server->GetLibrary(library) : nullptr;
    return found ? found->GetClasses() : nullptr;
  }
  // A class made by name whose library is catalogued but not connected yet: the
  // library's own connection (imports, registration, initialisation), tried once per
  // process; true when its module is loaded afterwards.
  bool ConnectLibrary(const CString& library) override {
    CServer* server = Server();
    CLibrary* found = server ? server->GetLibrary(library) : nullptr;
    if (!found) return false;
    CPtr<CLibrary> hold(found);
    found->Connect();
    return found->IsLoaded();
  }
  // The process client's current library: the entry whose registration runs.
  bool GetCurrentLibrary(CString& name) override {
    CClient* client = internal::GetProcessClient();
    CLibrary* library = client ? client->GetCurrLibrary() : nullptr;
    if (!library) return false;
    name = library->GetNameText();
    return true;
  }
  CArray<CClass>* GetClassList(TClassList list) override {
    CServer* server = Server();
    if (!server) return nullptr;
    switch (list) {
      case kCodecContexts: return server->GetCodecContexts();
      case kCodecsPatterns: return server->GetCodecsPatterns();
      case kConverters: return server->GetConverters();
      case kIndexes: return server->GetIndexes();
      case kLoginsPatterns: return server->GetLoginsPatterns();
      case kLanguages: return server->GetLanguages();
      case kLocales: return server->GetLocales();
      case kProtocolsPatterns: return server->GetProtocolsPatterns();
      case kUtilities: return server->GetUtilities();
      case kServices: return server->GetServices();
      default: return nullptr;
    }
  }
  CDatabase* GetDatabase(uint16_t base) override {
    CServer* server = Server();
    return server ? server->GetDatabase(base) : nullptr;
  }
  uint16_t AllocateClassIndex(uint16_t base, const CObjectID& identifier) override {
    CDatabaseProxy* proxy = Proxy(base);
    return proxy ? proxy->RegisterClassID(identifier) : 0;
  }
  void SetClassEntry(uint16_t base, uint16_t index, const CObjectID& identifier) override {
    if (CDatabaseProxy* proxy = Proxy(base)) proxy->SetClassID(index, identifier);
  }
  void FreeClassIndex(uint16_t base, uint16_t index) override {
    if (CDatabaseProxy* proxy = Proxy(base)) proxy->UnregisterClassID(index);
  }
  CObjectID GetClassEntry(uint16_t base, uint16_t index) override {
    CDatabaseProxy* proxy = Proxy(base);
    if (!proxy || index == 0 || index > kMaxClassIndex) return CObjectID();
    return proxy->GetStartupCopy()->GetClassEntry(index);
  }
  CClass* ParseDescriptor(const CString& descriptor, CString& error) override {
    return CGNML::ReadDescriptor(descriptor, error);
  }

  // --- IDatabaseDirectory ---
  CDatabaseProxy* GetDatabaseProxy(uint16_t baseID) override { return Proxy(baseID); }
  // The kernel state's folder of the system database, else the program folder.
  CString GetSysDBDir() override {
    if (g_KernelState && g_KernelState->m_SysDBDir[0]) return CString(g_KernelState->m_SysDBDir);
    std::string folder = platform::ProgramFolder();
    if (folder.empty() || folder.back() != '/') folder += '/';
    return CString(platform::FromUtf8(folder).c_str());
  }
};

CServerHost g_Host;

}  // namespace

void InstallProcessServer(CServer* server) {
  if (!g_KernelState) return;
  g_KernelState->m_Server.DoSetInstance(server);
  if (!server) {
    RemoveServerLinks();
    return;
  }
  SetClassRegistryHost(&g_Host);
  SetDatabaseDirectory(&g_Host);
  InstallServerLinks();
  // The system database's proxy marks the server only when it becomes modified: pages
  // stored while the previous server was installed (the first start makes the database
  // with one server object and then loads it afresh) would otherwise never be written.
  if (CDatabaseProxy* system = g_KernelState->m_SystemDBProxy.Get(); system && system->IsModified())
    server->MarkDatabaseModified();
}

}  // namespace gnx

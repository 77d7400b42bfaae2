/*
 * Answers questions about libraries, classes, databases and packages by asking the kernel state
 * for the process's server on each call. The two link objects keep no state of their own, so a
 * newly installed server is picked up at once, and without a server the answers are null or false.
 * InstallServerLinks publishes both objects and RemoveServerLinks withdraws them.
 */
#include "gnx/server_links.h"

#include "gnx/class.h"
#include "gnx/database.h"
#include "gnx/database_proxy.h"
#include "gnx/kernel_state.h"
#include "gnx/language_registry.h"
#include "gnx/library.h"
#include "gnx/library_list.h"
#include "gnx/package.h"
#include "gnx/server.h"

namespace gnx {
namespace {

CServer* ProcessServer() { return g_KernelState ? g_KernelState->GetServer() : nullptr; }

class CServerLibraryList final : public ILibraryList {
 public:
  CArray<CLibrary>* GetLibraries() override {
    CServer* server = ProcessServer();
    return server ? server->GetLibraries() : nullptr;
  }
};

class CServerLanguageRegistry final : public ILanguageRegistry {
 public:
  // Scans the libraries in list order and the classes of each in theirs, so of two classes with
  // equal names the one in the earlier library wins.
  CClass* FindClass(const char16_t* name) override {
    CServer* server = ProcessServer();
    if (!server || !name) return nullptr;
    CArray<CLibrary>* libraries = server->GetLibraries();
    for (uint32_t i = 0, n = libraries->GetCount(); i < n; ++i) {
      if (!libraries->IsExist(i)) continue;
      CLibrary* library = libraries->GetAt(i);
      if (!library) continue;
      CArray<CClass>* classes = library->GetClasses();
      for (uint32_t k = 0, m = classes->GetCount(); k < m; ++k) {
        if (!classes->IsExist(k)) continue;
        CClass* cls = classes->GetAt(k);
        if (cls && cls->GetNameText().IsEqual(name, false)) return cls;
      }
    }
    return nullptr;
  }

  // A proxy is enough here: a database can be known while FindDatabase still gives null for it.
  bool IsDatabase(const CString& name) override {
    CServer* server = ProcessServer();
    return server && server->GetDatabaseProxy(name) != nullptr;
  }

  bool IsPackageExist(const CString& database, const CString& package) override {
    CDatabase* db = FindDatabase(database);
    CPackage* root = db ? db->GetObjectPackage() : nullptr;
    return root && root->GetPackage(package, false) != nullptr;
  }

  // The lookups connect no database and count no use of it.
  CDatabase* FindDatabase(const CString& name) override {
    CServer* server = ProcessServer();
    if (!server) return nullptr;
    // The cast selects the lookup by base id: an empty name means base 0, the system database.
    CDatabaseProxy* proxy = name.IsEmpty() ? server->GetDatabaseProxy(uint16_t(0)) : server->GetDatabaseProxy(name);
    if (!proxy || !proxy->GetDatabaseRef()->IsExist()) return nullptr;
    return proxy->GetDatabase();
  }
};

CServerLibraryList g_LibraryList;
CServerLanguageRegistry g_LanguageRegistry;

}  // namespace

void InstallServerLinks() {
  SetLibraryList(&g_LibraryList);
  SetLanguageRegistry(&g_LanguageRegistry);
}

// Each pointer is cleared only while it is still this file's own, so a replacement set elsewhere
// stays.
void RemoveServerLinks() {
  if (GetLibraryList() == &g_LibraryList) SetLibraryList(nullptr);
  if (GetLanguageRegistry() == &g_LanguageRegistry) SetLanguageRegistry(nullptr);
}

}  // namespace gnx

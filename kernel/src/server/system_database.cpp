// The first contents of the system database, made when its file is absent or empty.
#include <chrono>
#include <random>
#include <string>

#include "cartridges/file_path.h"
#include "gnx/client.h"
#include "gnx/database.h"
#include "gnx/database_directory.h"
#include "gnx/kernel_state.h"
#include "gnx/local_database.h"
#include "gnx/page_cache.h"
#include "gnx/reference.h"
#include "gnx/server.h"
#include "gnx/transactor.h"
#include "server/kernel_strings.h"
#include "platform/utf16.h"

#include <sys/stat.h>

namespace gnx {
namespace {

// A stamp no other system database is likely to carry: the databases made under this
// one copy it, and an attach compares it.
uint64_t NewStamp() {
  std::random_device device;
  uint64_t stamp = (uint64_t(device()) << 32) ^ device();
  stamp ^= uint64_t(std::chrono::system_clock::now().time_since_epoch().count());
  return stamp ? stamp : 1;
}

// Absent, or present without a byte: a file that holds anything is never overwritten.
bool IsAbsentOrEmpty(CLocalDatabase& proxy) {
  CString path = proxy.GetFilePath();
  std::string file = internal::FilePath(std::u16string(path.GetBuffer(), path.GetLength()));
  if (file.empty()) return false;
  struct stat info {};
  if (::stat(file.c_str(), &info) != 0) return true;
  return S_ISREG(info.st_mode) && info.st_size == 0;
}

CObjectID StoredID(CAnyObject* object) {
  CObjectID id = *object->GetObjectID();
  id.SetFlags(0);
  return id;
}

}  // namespace

bool CreateSystemDatabase(CLocalDatabase& proxy, void (*preregister)()) {
  // The objects can only be placed in pages by the object store the kernel state holds.
  if (!g_KernelState || !g_KernelState->m_ObjectCache || !g_KernelState->m_PageCache.IsExist() ||
      proxy.IsConnected())
    return false;
  if (!IsAbsentOrEmpty(proxy)) return false;
  CPageCache* cache = GetProcessPageCache();
  if (!cache) return false;
  g_KernelState->m_PreregisterIndex = 0;  // a new class table: entries are given out
  proxy.SetBaseID(0);
  g_KernelState->m_SystemDBProxy.DoSetInstance(&proxy);

  // 1. Page 0 of the empty file, pinned; the record says base id 0, the device's
  //    language and a new stamp. The proxy counts as connected while it is filled, so
  //    that reading its record does not try to connect a database without a server.
  TPage* page0 = cache->GetPage(0, 0);
  if (!page0) return false;
  page0->AddFlags(kPageLockedInMemory);
  TStartup* record = proxy.GetStartupCopy();
  record->SetBaseID(0);
  record->SetLangID(uint8_t(DeviceInterfaceLanguage()));
  record->SetStamp(NewStamp());
  proxy.SetConnected(true);

  {
    CClient* client = CAnyObject::GetClient();
    CTransactor scope(client ? client->GetDefaultTransaction() : nullptr);
    // 2. The server first, made as the object cache makes any new object (with its
    //    first users and groups), so that pre-registration files into its lists.
    CRef<CServer> serverRef;
    CServer* server = serverRef.Get();
    InstallProcessServer(server);
    server->GetDatabaseProxies()->Append(&proxy);
    CRef<CDatabase> databaseRef;
    CDatabase* database = databaseRef.Get();
    database->SetName(CString(u"gnxkernel"));
    proxy.SetDatabase(database);
    // 3. The kernel's classes, in their fixed order, into the class table.
    if (preregister) preregister();
    // 4. Server and database object into base id 0, named by the record.
    server->ReserveObjectID(0);
    server->CommitObject(0, true);
    database->ReserveObjectID(0);
    database->CommitObject(0, true);
    record->SetServerRef(StoredID(server));
    record->SetDatabaseRef(StoredID(database));
    server->AddRef();
    database->AddRef();
    scope.Commit();
  }
  // 5. Written before anything else may read the file.
  record->CopyToPage(*page0);
  page0->AddFlags(kPageModified);
  cache->WriteDatabase(&proxy);
  proxy.SetConnected(false);
  return true;
}

}  // namespace gnx

// The first contents of the system database, made when its file is absent or empty.
#include <chrono>
#include <random>
#include <string>

#include "cartridges/file_path.h"
#include "gnx/class.h"
#include "gnx/client.h"
#include "gnx/database.h"
#include "gnx/database_directory.h"
#include "gnx/kernel_state.h"
#include "gnx/library.h"
#include "gnx/local_database.h"
#include "gnx/modificator.h"
#include "gnx/page_cache.h"
#include "gnx/reference.h"
#include "gnx/server.h"
#include "gnx/transactor.h"
#include "registry/kernel_class_list.h"
#include "server/kernel_strings.h"
#include "platform/utf16.h"

#include <sys/stat.h>

namespace gnx {
namespace {

// The catalogue name of the kernel's own module.
constexpr char16_t kKernelEntry[] = u"gnxkernel.dll";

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

// The kernel's catalogue entry, listed first in the server's library list, with the
// kernel's classes registered into it (it is the current library meanwhile): its later
// connection finds every text by its hash sum and reads none again.
void RegisterIntoKernelEntry(CServer* server) {
  CClient* client = internal::GetProcessClient();
  CArray<CLibrary>* libraries = server->GetLibraries();
  if (!client || !libraries) {
    AutoRegisterKernelClasses();
    return;
  }
  CRef<CLibrary> entryRef;
  CLibrary* entry = entryRef.Get();
  {
    CModificator guard(entry);
    entry->GetName()->SetBuffer(kKernelEntry);
  }
  libraries->Append(entry);
  CPtr<CLibrary> previous(client->GetCurrLibrary());
  client->SetCurrLibrary(entry);
  try {
    AutoRegisterKernelClasses();
  } catch (...) {
    client->SetCurrLibrary(previous.Get());
    throw;
  }
  client->SetCurrLibrary(previous.Get());
}

// Each registered class's object gets its identifier now, and its class-table entry
// names it: the commit stores the classes under these identifiers, and the record is
// written after it. Indices without a registered class (reserved, lacking in this
// build, or for another platform) keep their empty entries.
void NameClassObjects(TStartup& record) {
  CPtrArray<CClass>& byIndex = g_KernelState->m_ClassesByIndex;
  for (uint32_t index = 1; index < byIndex.GetCount() && index <= kMaxClassIndex; ++index) {
    CClass* cls = byIndex.GetAt(index);
    if (!cls || cls->GetName()->IsEmpty()) continue;
    cls->ReserveObjectID(0);
    record.SetClassEntry(static_cast<uint16_t>(index), StoredID(cls));
  }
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
    // A transaction of its own, committed and written here whatever transaction the
    // caller has begun: the proxy's connection reads the server from the file.
    CClient* client = CAnyObject::GetClient();
    CTransactor scope(client ? client->GetTransaction(CLibrary::kRegistrationTransaction, nullptr) : nullptr);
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
    // 3. The kernel's classes, in their fixed order, into the class table; then their
    //    descriptors, so that the classes the server and the database object are
    //    stored by exist before they are committed.
    if (preregister) {
      preregister();
      RegisterIntoKernelEntry(server);
      NameClassObjects(*record);
    }
    // 4. Server and database object into base id 0, named by the record.
    server->ReserveObjectID(0);
    server->CommitObject(0, true);
    database->ReserveObjectID(0);
    database->CommitObject(0, true);
    record->SetServerRef(StoredID(server));
    record->SetDatabaseRef(StoredID(database));
    server->AddRef();
    database->AddRef();
    if (CTransaction* transaction = scope.GetTransaction()) transaction->SynchronousCommit();
  }
  // 5. Written before anything else may read the file.
  record->CopyToPage(*page0);
  page0->AddFlags(kPageModified);
  cache->WriteDatabase(&proxy);
  proxy.SetConnected(false);
  return true;
}

}  // namespace gnx

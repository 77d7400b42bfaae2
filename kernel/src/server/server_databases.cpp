// The in-process server's databases: create, attach, find, enumerate and detach them,
// and the list of remote servers.
#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "gnx/backup_copy.h"
#include "gnx/class.h"
#include "gnx/client.h"
#include "gnx/database.h"
#include "gnx/database_directory.h"
#include "gnx/database_refusal.h"
#include "gnx/file_protocol.h"
#include "gnx/file_server.h"
#include "gnx/integer.h"
#include "gnx/kernel_state.h"
#include "gnx/local_database.h"
#include "gnx/lock.h"
#include "gnx/net_protocol.h"
#include "gnx/page_cache.h"
#include "gnx/ptr.h"
#include "gnx/reference_cache.h"
#include "gnx/remote_database.h"
#include "gnx/remote_server.h"
#include "gnx/server.h"
#include "gnx/transactor.h"
#include "gnxsys/file.h"
#include "gnxsys/file_search.h"
#include "gnxsys/folders.h"
#include "gnxsys/thread.h"
#include "server/detach_holds.h"
#include "server/kernel_strings.h"

namespace gnx {
namespace {

// The write-behind walks the proxy list and the remote servers on the file server's
// thread under the page-cache lock; the lists grow under the same lock.
template <class T>
void AppendUnderCacheLock(CArray<T>& list, std::type_identity_t<T>* element) {
  CPageCache* cache = GetProcessPageCache();
  std::unique_ptr<CLock> lock(cache ? new CLock(cache->GetLock()) : nullptr);
  list.Append(element);
}

// Codes of the server's refusals (notify level: stored in the client, never shown).
constexpr uint32_t kTooManyDatabases = 1002;
constexpr uint32_t kBadFileName = 1003;
constexpr uint32_t kBaseIDTaken = 1004;
constexpr uint32_t kDatabaseInUse = 1008;
constexpr uint32_t kNameTaken = 1012;
constexpr uint32_t kBadVersion = 1019;
constexpr uint32_t kAlreadyAttached = 1020;
constexpr const char16_t* kOpenTransactionKey = u"internal.gnx.CServer.CreateDatabase.open_transaction";
constexpr const char16_t* kOpenTransactionText =
    u"A database cannot be created inside an open transaction: commit or end it first";

// The proxy list holds at most this many elements, the system proxy included.
constexpr uint32_t kMaxProxies = 65535;
constexpr uint16_t kLastBaseID = 65534;
// The name buffer of the search for unregistered database files.
constexpr uint32_t kSearchNameSize = 256;

constexpr char16_t kFileExtension[] = u".gnx";
// The network transport cartridge a remote server speaks through.
constexpr char16_t kTransportClass[] = u"CTCPSocket";

std::u16string Units(const CString& text) { return std::u16string(text.GetBuffer(), text.GetLength()); }

// Paths are built with '/'; a caller's '\' means the same.
std::u16string Slashed(std::u16string path) {
  for (char16_t& c : path)
    if (c == u'\\') c = u'/';
  return path;
}

// A storage name is one file name: no separator, no "..", no NUL, not empty.
bool IsSafeStorageName(const std::u16string& name) {
  return !name.empty() && name.find_first_of(std::u16string(u"/\\\0", 3)) == std::u16string::npos &&
         name.find(u"..") == std::u16string::npos;
}

// A subdirectory stays below the database directory: relative, no "..", no NUL, no
// drive.
bool IsSafeDirectory(const std::u16string& directory) {
  if (directory.find(u'\0') != std::u16string::npos || directory.find(u"..") != std::u16string::npos)
    return false;
  if (!directory.empty() && (directory[0] == u'/' || directory[0] == u'\\')) return false;
  return directory.find(u':') == std::u16string::npos;
}

// The subdirectory with its closing '/'.
std::u16string NormalisedDirectory(const CString& directory) {
  std::u16string path = Slashed(Units(directory));
  if (!path.empty() && path.back() != u'/') path += u'/';
  return path;
}

CServer* ProcessServer(CServer* fallback) {
  CServer* server = g_KernelState ? g_KernelState->GetServer() : nullptr;
  return server ? server : fallback;
}

CDatabaseProxy* SystemProxy() { return g_KernelState ? g_KernelState->m_SystemDBProxy.Get() : nullptr; }

CTransaction* DefaultTransaction() {
  CClient* client = CAnyObject::GetClient();
  return client ? client->GetDefaultTransaction() : nullptr;
}

bool Refuse(const CServer* server, uint32_t code, const char16_t* text) {
  CClient::RaiseException(server, code, u"%S", text);
  return false;
}

// A database detached a moment ago is written and closed by the next write pass, on
// the file server's thread. A file read while that pass writes it has a page 0 that
// announces pages not written yet, and passes for one whose write was cut off (its
// copy would be put back under the writer). So a file is opened for attaching only
// once no detached database has writes waiting. The pass holds the page-cache lock
// from its start to its end: under that lock the list and the pending mark are
// settled. Without a running file server nothing is written, and nothing is waited for.
void AwaitDetachedWrites(CServer& server) {
  CPageCache* cache = GetProcessPageCache();
  if (!cache) return;
  for (;;) {
    {
      CLock lock(cache->GetLock());
      if (server.GetDetachedDatabases()->GetCount() == 0 || !cache->IsPending()) return;
    }
    if (!FindRunningFileServer()) return;
    WakeFileServers();
    gnxsys::CThread::Sleep(1);
  }
}

// Detached databases held for their detaching transaction, with the thread that
// detached them (the transaction's thread). Guarded by the page-cache lock.
struct TDetachHold {
  const CDatabaseProxy* proxy;
  std::thread::id thread;
};

std::vector<TDetachHold>& DetachHolds() {
  static std::vector<TDetachHold> holds;
  return holds;
}

bool FileExists(const std::u16string& path) { return gnxsys::CFile::IsExist(path.c_str()); }

// The identifier of a committed object as a start-up record holds it: no local flags.
CObjectID StoredID(CAnyObject* object) {
  CObjectID id = *object->GetObjectID();
  id.SetFlags(0);
  return id;
}

}  // namespace

// --- lookups ---

namespace {

// Every object read asks for the proxy of its database, and reads come in runs from
// one database: each thread remembers its last answer. It is believed while the list
// still holds that proxy in that slot under the same base id, and while no object left
// the object cache since (a proxy reached by its identifier is in the instance table,
// so it cannot have been freed meanwhile; one held in pointer form is kept alive by the
// slot that still names it). A database's base id is unique among the proxies.
struct TLastProxy {
  const CServer* server = nullptr;
  uint64_t epoch = 0;
  CDatabaseProxy* proxy = nullptr;
  uint32_t slot = 0;
  uint16_t base = 0;
};
// Asked at every read; the kernel is loaded with the program: the static model.
__attribute__((tls_model("initial-exec"))) thread_local TLastProxy t_LastProxy;

}  // namespace

CDatabaseProxy* CServer::GetDatabaseProxy(uint16_t baseID) {
  if (baseID == 0) return SystemProxy();
  const uint64_t epoch = CReferenceCache::InstanceEpoch();
  TLastProxy& last = t_LastProxy;
  if (last.server == this && last.base == baseID && last.epoch == epoch &&
      m_DatabaseProxies.HoldsAt(last.slot, last.proxy) && last.proxy->GetBaseID() == baseID)
    return last.proxy;
  for (uint32_t i = 0; i < m_DatabaseProxies.GetCount(); ++i) {
    if (!m_DatabaseProxies.IsExist(i)) continue;
    CDatabaseProxy* proxy = m_DatabaseProxies.GetAt(i);
    if (proxy && proxy->GetBaseID() == baseID) {
      last = TLastProxy{this, epoch, proxy, i, baseID};
      return proxy;
    }
  }
  return nullptr;
}

CDatabaseProxy* CServer::GetDatabaseProxy(const CString& name) {
  for (uint32_t i = 0; i < m_DatabaseProxies.GetCount(); ++i) {
    if (!m_DatabaseProxies.IsExist(i)) continue;
    CDatabaseProxy* proxy = m_DatabaseProxies.GetAt(i);
    if (!proxy) continue;
    CString text;
    proxy->GetName(text);
    if (text.IsEqual(name, false)) return proxy;
    proxy->GetAlias(text);
    if (text.IsEqual(name, false)) return proxy;
    if (proxy->GetStorageName()->IsEqual(name, true)) return proxy;
  }
  return nullptr;
}

namespace {

// A database whose object loaded is accepted: a copy left beside its file can go.
CDatabase* Accepted(CDatabaseProxy* proxy, CDatabase* database) {
  if (auto* local = dynamic_cast<CLocalDatabase*>(proxy); local && database) local->DeleteLeftoverCopy();
  return database;
}

}  // namespace

CDatabase* CServer::GetDatabase(uint16_t baseID) {
  CDatabaseProxy* proxy = GetDatabaseProxy(baseID);
  if (!proxy) return nullptr;
  if (!proxy->IsConnected()) proxy->Connect();
  return Accepted(proxy, proxy->GetDatabase());
}

CDatabaseProxy* CServer::FindDatabaseProxy(const CString& name) {
  for (uint32_t i = 0; i < m_DatabaseProxies.GetCount(); ++i) {
    if (!m_DatabaseProxies.IsExist(i)) continue;
    CDatabaseProxy* proxy = m_DatabaseProxies.GetAt(i);
    if (!proxy) continue;
    CString own;
    proxy->GetName(own);
    if (own.IsEqual(name, false) || proxy->GetStorageName()->IsEqual(name, false)) return proxy;
    // Only a root that exists is asked for its name: looking must not make one.
    if (proxy->GetDatabaseRef()->IsExist()) {
      CDatabase* database = proxy->GetDatabase();
      if (database && database->GetName()->IsEqual(name, false)) return proxy;
    }
  }
  return nullptr;
}

CDatabase* CServer::GetDatabase(const CString& name) {
  CDatabaseProxy* proxy = FindDatabaseProxy(name);
  if (!proxy) return nullptr;
  if (!proxy->IsConnected()) proxy->Connect();
  proxy->AddSession();
  return Accepted(proxy, proxy->GetDatabase());
}

// --- attach ---

bool CServer::AttachDatabase(const CString& storage, CString* name, const CString* directory) {
  // The duplicate check counts no use: a database found here stays detachable.
  if (FindDatabaseProxy(storage))
    return Refuse(this, kAlreadyAttached, u"notify.CServer.AttachDatabase - Database allready exists");
  // The resource database may have to be created, which is done outside the attach's
  // own transaction.
  if (!storage.IsEqual(kResourceDatabaseName, true) && !GetResourceDatabase()) return false;
  CTransactor scope(DefaultTransaction());

  std::u16string storageName = Units(storage);
  std::u16string folder = directory ? NormalisedDirectory(*directory) : std::u16string();
  if (!IsSafeStorageName(storageName) || (directory && !IsSafeDirectory(Units(*directory))))
    return Refuse(this, kBadFileName, u"notify.CServer.ConnectDatabase - Invalid file name or path");
  std::u16string path = Units(GetDatabaseFolder()) + folder + storageName + kFileExtension;
  if (!FileExists(path))
    return Refuse(this, kBadFileName, u"notify.CServer.ConnectDatabase - Invalid file name or path");
  if (m_DatabaseProxies.GetCount() >= kMaxProxies)
    return Refuse(this, kTooManyDatabases,
                  u"notify.CServer.ConnectDatabase - You can't create more then 256 physical databases");
  AwaitDetachedWrites(*this);

  CPtr<CLocalDatabase> proxy(new CLocalDatabase);
  proxy->SetStorageName(storage);
  proxy->SetName(name ? *name : storage);
  if (directory) proxy->SetDirectory(CString(folder.c_str()), true);

  CPtr<CFileProtocol> protocol(new CFileProtocol);
  CString pathText(path.c_str());
  protocol->SetPropertyValue(0, &pathText);
  if (!protocol->Connect())
    return Refuse(this, kBadFileName, u"notify.CServer.ConnectDatabase - Invalid file name or path");
  proxy->SetProtocol(protocol.Get());

  // A file whose last write was cut off goes back to its copy before its record is
  // taken, but only once the record it will then hold passes the checks below: a
  // refused file keeps its bytes and its copy. The record read after the restore
  // later replaces the cached page 0.
  CDatabaseProxy* system = SystemProxy();
  const uint64_t systemStamp = system ? system->GetStartupCopy()->GetStamp() : 0;
  // Nothing when the record may be taken; else the refusal's result (false).
  auto refusal = [&](const TStartup& taken) -> std::optional<bool> {
    if (taken.GetStamp() != systemStamp) {
      internal::NoteDatabaseRefusal(pathText, TRefusalKind::kForeign);
      CString text = KernelText(kStringVersionError);
      CClient::RaiseException(this, u"message.Quorlan", u"%S", text.GetBuffer());
      return Refuse(this, kBadVersion, u"notify.CServer.ConnectDatabase - invalid database version");
    }
    if (taken.GetBaseID() == 0 || GetDatabaseProxy(taken.GetBaseID()))
      return Refuse(this, kBaseIDTaken,
                    u"notify.CServer.ConnectDatabase - Database with such BaseID allready exists");
    return std::nullopt;
  };
  bool fromCopy = false;
  TStartup record = RecordToOpen(*protocol.Get(), fromCopy);
  if (fromCopy)
    if (auto refused = refusal(record)) return *refused;
  // Without a copy to put back the restore writes nothing (a damaged page 0 raises).
  if (RestoreDatabase(*protocol.Get(), record.GetBaseID())) {
    auto page0 = std::make_unique<TPage>();
    proxy->ReadPage(0, page0.get());
    record.CopyFromPage(*page0);
  }
  if (auto refused = refusal(record)) return *refused;
  const uint16_t baseID = record.GetBaseID();

  proxy->SetBaseID(baseID);
  AppendUnderCacheLock(m_DatabaseProxies, proxy.Get());
  *proxy->GetStartupCopy() = record;
  // The root named by the record (a record without one gets a new root).
  *proxy->GetDatabaseRef()->GetRawID() = record.GetDatabaseRef();
  CDatabase* database = proxy->GetDatabase();

  CPageCache* cache = GetProcessPageCache();
  if (TPage* cached = cache ? cache->GetPage(0, baseID) : nullptr) {
    record.CopyToPage(*cached);
    // The record lives in this frame from now on: it must not be evicted.
    cached->AddFlags(kPageLockedInMemory);
  }
  proxy->SetDatabase(database);
  // The database object and the file stay for the life of the process.
  database->IncPtrCount();
  protocol->IncPtrCount();
  proxy->SetConnected(true);
  scope.Commit();
  if (cache) {
    // Attached: a copy left beside the file by a finished write can go (the write-behind
    // makes and deletes copies under the cache's lock).
    CLock cacheLock(cache->GetLock());
    DeleteLeftoverCopy(*protocol.Get());
  }
  return true;
}

// --- create ---

bool CServer::CreateDatabase(const CString& name, CString* storage, const CString* directory,
                             uint16_t baseID) {
  CTransactor scope(DefaultTransaction());
  // The new database's objects and its start-up record must be committed before its
  // page 0 is set and its file made. Inside a transaction the caller holds open, that
  // commit would be a nested one, which does nothing: the caller's commit then leaves
  // a database without its objects, or a file that belongs to no committed database.
  if (CTransaction* transaction = scope.GetTransaction(); transaction && transaction->GetNesting() > 0)
    CClient::RaiseException(this, kOpenTransactionKey, u"%S", kOpenTransactionText);
  if (FindDatabaseProxy(name))
    return Refuse(this, kNameTaken, u"notify.CServer.CreateDatabase - База даних з таким іменем вже існує");
  if (m_DatabaseProxies.GetCount() >= kMaxProxies)
    return Refuse(this, kTooManyDatabases,
                  u"notify.CServer.CreateDatabase - You can't create more then 256 physical databases");

  const CString& storageName = storage ? *storage : name;
  if (!IsSafeStorageName(Units(storageName)) || (directory && !IsSafeDirectory(Units(*directory))))
    return Refuse(this, kBadFileName, u"notify.CServer.CreateDatabase - Invalid file name or path");

  std::u16string path = Units(GetDatabaseFolder());
  CPtr<CLocalDatabase> proxy(new CLocalDatabase);
  if (directory) {
    std::u16string folder = NormalisedDirectory(*directory);
    proxy->SetDirectory(CString(folder.c_str()), true);
    path += folder;
  }
  CPtr<CFileProtocol> protocol(new CFileProtocol);
  // An existing folder is no error.
  gnxsys::_CreateDirectory(path.c_str());
  path += Units(storageName) + kFileExtension;
  if (FileExists(path))
    return Refuse(this, kNameTaken,
                  u"notify.CServer.CreateDatabase - База даних з таким іменем файлу вже існує");
  proxy->SetStorageName(storageName);
  proxy->SetName(name);

  if (baseID != 0) {
    if (GetDatabaseProxy(baseID))
      return Refuse(this, kBaseIDTaken,
                    u"notify.CServer.CreateDatabase - Database with such base ID already exists");
  } else {
    // 254 belongs to the resource database even while it is not attached.
    for (uint16_t candidate = 1; candidate <= kLastBaseID && baseID == 0; ++candidate)
      if (candidate != kResourceBaseID && !GetDatabaseProxy(candidate)) baseID = candidate;
  }

  proxy->SetBaseID(baseID);
  AppendUnderCacheLock(m_DatabaseProxies, proxy.Get());
  CString pathText(path.c_str());
  protocol->SetPropertyValue(0, &pathText);
  proxy->SetProtocol(protocol.Get());
  proxy->CommitObject(0, false);

  TStartup* record = proxy->GetStartupCopy();
  CPtr<CDatabase> database(new CDatabase);
  database->DoInitialize();
  database->SetName(name);
  proxy->SetDatabase(database.Get());
  database->ReserveObjectID(baseID);
  database->CommitObject(baseID, false);
  record->SetDatabaseRef(StoredID(database.Get()));

  CPtr<CServer> server(new CServer);
  server->ReserveObjectID(baseID);
  server->CommitObject(baseID, false);
  record->SetServerRef(StoredID(server.Get()));
  record->SetBaseID(baseID);
  if (CDatabaseProxy* system = SystemProxy()) record->SetStamp(system->GetStartupCopy()->GetStamp());
  database->AddRef();
  server->AddRef();
  scope.Commit();

  // The write-behind may take the commit's pages at once, before the file is open: a
  // pass finds the database not connected, writes none of its pages and counts the
  // commit as written. So the database is connected under the store's lock, no pass
  // sees it half done, and its pages are pending again for the next pass (a clean
  // disconnect runs one too).
  CPageCache* cache = GetProcessPageCache();
  std::unique_ptr<CLock> lock(cache ? new CLock(cache->GetLock()) : nullptr);
  if (TPage* cached = cache ? cache->GetPage(0, baseID) : nullptr) {
    record->CopyToPage(*cached);
    cached->AddFlags(kPageLockedInMemory);
  }
  proxy->SetDatabase(database.Get());
  proxy->IncPtrCount();
  database->IncPtrCount();
  protocol->IncPtrCount();
  if (!protocol->IsConnected()) protocol->Connect();
  proxy->SetConnected(true);
  proxy->SetModified(true);
  if (cache) cache->SetPending(true);
  lock.reset();
  WakeFileServers();
  return true;
}

bool CServer::CreateDatabase(const CString& name, const CString& protocolClass, const CString&) {
  CArray<CString>* names = GetDatabases();
  for (uint32_t i = 0; i < names->GetCount(); ++i)
    if (names->IsExist(i) && names->GetAt(i)->IsEqual(name, false)) return false;
  CArray<CClass>* classes = GetProtocolsPatterns();
  for (uint32_t i = 0; i < classes->GetCount(); ++i) {
    if (!classes->IsExist(i)) continue;
    CClass* cls = classes->GetAt(i);
    if (!cls || !cls->GetNameText().IsEqual(protocolClass, false)) continue;
    CPtr<CAnyObject> instance(cls->CreateInstance());
    return instance.Get() != nullptr;
  }
  return false;
}

// --- detach and the name list ---

namespace internal {

void HoldDetached(const CDatabaseProxy* proxy) { DetachHolds().push_back({proxy, std::this_thread::get_id()}); }

bool ReleaseDetachedOfThisThread() {
  auto& holds = DetachHolds();
  const auto before = holds.size();
  const std::thread::id self = std::this_thread::get_id();
  holds.erase(std::remove_if(holds.begin(), holds.end(), [&](const TDetachHold& hold) { return hold.thread == self; }),
              holds.end());
  return holds.size() != before;
}

bool IsDetachedHeld(const CDatabaseProxy* proxy) {
  const auto& holds = DetachHolds();
  return std::any_of(holds.begin(), holds.end(), [&](const TDetachHold& hold) { return hold.proxy == proxy; });
}

}  // namespace internal

bool CServer::DetachDatabase(const CString& name) {
  CLock lock(m_Lock);
  CPtr<CDatabaseProxy> proxy(GetDatabaseProxy(name));
  if (!proxy.Get()) return false;
  if (proxy->IsConnected()) {
    if (!proxy->IsReleased())
      return Refuse(this, kDatabaseInUse, u"notify.CServer.Detach database - database is in use");
    proxy->Unload();
  } else if (!proxy->Connect()) {
    return false;
  }
  CTransactor scope(DefaultTransaction());
  CAnyRef* root = proxy->GetDatabaseRef();
  if (root->IsExist()) {
    CPtr<CDatabase> database(proxy->GetDatabase());
    proxy->SetDatabase(nullptr);
    if (database.Get() && database->GetRefCount() == 0) database->AddRef();
  }
  proxy->SetDetached(true);
  {
    // The page cache's write pass empties the detached list under its own lock.
    CPageCache* cache = GetProcessPageCache();
    std::unique_ptr<CLock> cacheLock(cache ? new CLock(cache->GetLock()) : nullptr);
    m_DatabaseProxies.Remove(proxy.Get());
    m_DetachedDatabases.Append(proxy.Get());
    internal::HoldDetached(proxy.Get());
    // A remote proxy also leaves its server's list of attached databases, which the
    // write-behind reads under the same lock.
    if (proxy->IsRemote()) {
      auto* database = static_cast<CRemoteDatabase*>(proxy.Get());
      if (CRemoteServer* remote = database->GetServer()) remote->GetAttachedDatabases()->Remove(database);
    }
  }
  scope.Commit();
  return true;
}

bool CServer::RemoveDatabase(const CString& name) {
  CArray<CString>* names = GetDatabases();
  for (uint32_t i = 1; i < names->GetCount(); ++i) {
    if (names->IsExist(i) && names->GetAt(i)->IsEqual(name, false)) {
      names->DoDelete(i);
      return true;
    }
  }
  return false;
}

bool CServer::EnumDatabases(CPtrArray<CString>& out) {
  CArray<CDatabaseProxy>* proxies = ProcessServer(this)->GetDatabaseProxies();
  for (uint32_t i = 0; i < proxies->GetCount(); ++i) {
    if (!proxies->IsExist(i)) continue;
    auto* text = new CString;
    proxies->GetAt(i)->GetName(*text);
    out.Append(text);
  }
  return true;
}

// The folder "DB" is found without regard to case, as every file of the program is.
bool CServer::EnumUnregistredDatabases(CPtrArray<CString>& out) {
  std::u16string base = Units(GetDatabaseFolder());
  char16_t found[kSearchNameSize + 1] = {};
  bool isFolder = false;
  std::u16string folder;
  gnxsys::CFileSearch folders;
  for (bool more = folders.FindFirst((base + u"*").c_str(), found, kSearchNameSize, isFolder); more;
       more = folders.FindNext(found, kSearchNameSize, isFolder)) {
    if (isFolder && CString::IsEqual(found, u"DB", false)) {
      folder = base + found + u"/";
      break;
    }
  }
  if (folder.empty()) return true;
  CServer* server = ProcessServer(this);
  gnxsys::CFileSearch files;
  for (bool more = files.FindFirst((folder + u"*.gnx").c_str(), found, kSearchNameSize, isFolder); more;
       more = files.FindNext(found, kSearchNameSize, isFolder)) {
    if (isFolder) continue;
    std::u16string file(found);
    if (file.size() < 4) continue;
    CString bare(file.substr(0, file.size() - 4).c_str());
    if (!server->GetDatabaseProxy(bare)) out.Append(new CString(bare));
  }
  return true;
}

// --- remote servers ---

// The remote server is filed not connected: its cartridge knows where the peer is, and
// Connect (or the first AttachDatabase through it) logs in later.
bool CServer::AttachRemoteServer(const CString& address, uint32_t port) {
  CTransactor scope(DefaultTransaction());
  if (GetRemoteServer(address))
    return Refuse(this, kAlreadyAttached, u"notify.CServer.AttachRemoteServer. Server allready connected");
  CPtr<CRemoteServer> remote(new CRemoteServer);
  CClass* transport = ProcessServer(this)->GetProtocol(CString(kTransportClass));
  if (!transport)
    return Refuse(this, kNameTaken, u"notify.CServer.AttachRemoteServer. Can't find protocol specified");
  // A class that cannot be made raises its own error; one that is no network
  // transport could never reach the peer.
  CPtr<CAnyObject> instance(transport->CreateInstance());
  auto* protocol = dynamic_cast<CAnyNetProtocol*>(instance.Get());
  if (!protocol) return false;
  CString host(address);
  CInteger number(int64_t{port});
  protocol->SetProperty(CString(u"Address"), &host);
  protocol->SetProperty(CString(u"Port"), &number);
  remote->SetProtocol(protocol);
  remote->SetName(address);
  AppendUnderCacheLock(*m_RemoteServers.Get(), remote.Get());
  scope.Commit();
  return true;
}

bool CServer::EnumRemoteServers(CPtrArray<CString>& out) {
  CArray<CRemoteServer>* list = GetRemoteServers();
  if (!list) return false;
  bool any = false;
  for (uint32_t i = 0; i < list->GetCount(); ++i) {
    if (!list->IsExist(i)) continue;
    out.Append(new CString(*list->GetAt(i)->GetName()));
    any = true;
  }
  return any;
}

// Names are compared exactly: the address as it was attached.
CRemoteServer* CServer::GetRemoteServer(const CString& name) {
  if (!GetRemoteServers()) return nullptr;
  CArray<CRemoteServer>* list = ProcessServer(this)->GetRemoteServers();
  if (!list) return nullptr;
  for (uint32_t i = 0; i < list->GetCount(); ++i) {
    if (!list->IsExist(i)) continue;
    CRemoteServer* remote = list->GetAt(i);
    if (remote && remote->GetName()->IsEqual(name, true)) return remote;
  }
  return nullptr;
}

}  // namespace gnx

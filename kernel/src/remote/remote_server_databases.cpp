// The database operations of the remote server: attaching a database of the server,
// asking the server for a new one, detaching.
#include <memory>

#include "gnx/client.h"
#include "gnx/database_directory.h"
#include "gnx/kernel_state.h"
#include "gnx/page_cache.h"
#include "gnx/remote_database.h"
#include "gnx/remote_server.h"
#include "gnx/server.h"
#include "gnx/transactor.h"

namespace gnx {
namespace {

constexpr uint32_t kNotConnected = 1001;
constexpr uint32_t kBaseIDInUse = 1004;
constexpr uint32_t kAlreadyExists = 1005;
constexpr uint32_t kAuthorizationFailed = 1006;
constexpr uint32_t kInvalidVersion = 1019;
// The program's string resource that explains a database of another version.
constexpr uint32_t kInvalidVersionResource = 108;

CServer* ProcessServer() { return g_KernelState ? g_KernelState->GetServer() : nullptr; }

std::u16string_view View(const CString& text) { return {text.GetBuffer(), text.GetLength()}; }

}  // namespace

bool CRemoteServer::AttachDatabase(const CString& name, CString* alias, const CString*) {
  CServer* server = ProcessServer();
  // 1. A name the process already knows.
  if (server && server->GetDatabaseProxy(name)) {
    CClient::RaiseException(this, kAlreadyExists, u"notify.CRemoteServer.AttachDatabase - Database allready exists");
    return false;
  }
  // 2. Every database but the resource database comes after it.
  if (!name.IsEqual(kResourceDatabaseName, true) && !GetResourceDatabase()) return false;
  // 3.
  if (!Connect()) return false;
  // 4. A new database object: it is dropped on every refusal below.
  CPtr<CRemoteDatabase> database(new CRemoteDatabase);
  database->SetName(name);
  if (alias) database->SetAlias(*alias);
  database->SetServer(this);
  // 5.
  if (!database->DoOpenDatabase()) {
    CClient::RaiseException(this, kAuthorizationFailed, u"notify.CRemoteServer.AttachDatabase. Authorization failed");
    return false;
  }
  // 6.
  uint16_t base = database->GetBaseID();
  if (FindDatabaseProxy(base)) {
    CClient::RaiseException(this, kBaseIDInUse,
                            u"notify.CRemoteServer.AttachDatabase. Database with such BaseID allready exists");
    return false;
  }
  // 7. Page 0 straight from the server (the page cache does not know the base yet).
  std::unique_ptr<TPage> page0(new TPage{});
  database->ReadPage(0, page0.get());
  TStartup* record = &database->GetRecord();
  record->CopyFromPage(*page0);
  database->MarkConnected(true);
  // 8. The system database and this one must be of the same version.
  CDatabaseProxy* system = FindDatabaseProxy(0);
  if (!system || system->GetStartup()->GetStamp() != record->GetStamp()) {
    database->MarkConnected(false);
    CString explanation;
    if (GetUserLanguage()) explanation.Load(0, kInvalidVersionResource);
    CClient::RaiseException(this, u"message.Quorlan", u"%S", explanation.GetBuffer());
    CClient::RaiseException(this, kInvalidVersion, u"notify.CServer.AttachDatabase - invalid database version");
    return false;
  }
  if (!server) return false;
  // 9. Filed in both lists, page 0 of the cache holding the record, the root named.
  CClient* client = internal::GetProcessClient();
  {
    CTransactor outer(client ? client->GetDefaultTransaction() : nullptr);
    {
      CTransactor inner(client ? client->GetTransaction(u"Enclosed", nullptr) : nullptr);
      m_AttachedDatabases.Append(database.Get());
      server->GetDatabaseProxies()->Append(database.Get());
      CPageCache* cache = GetProcessPageCache();
      if (TPage* cached = cache ? cache->GetPage(0, base) : nullptr) record->CopyToPage(*cached);
      CObjectID root = record->GetDatabaseRef();
      CObjectID* named = database->GetDatabaseRef()->GetRawID();
      named->SetPageID(root.GetPageID());
      named->SetBlockID(root.GetBlockID());
      named->SetBaseID(root.GetBaseID());
      inner.Commit();
    }
    outer.Commit();
  }
  // 10.
  if (database->GetDatabaseRef()->IsExist()) {
    try {
      if (CAnyObject* root = database->GetDatabaseRef()->DoGetInstance(nullptr, false)) root->IncPtrCount();
    } catch (...) {
      // A root the object cache cannot read yet is read on its first use instead.
    }
  }
  return true;
}

bool CRemoteServer::DetachDatabase(const CString& name) {
  CServer* server = ProcessServer();
  return server && server->DetachDatabase(name);
}

bool CRemoteServer::CreateDatabase(const CString& name, CString* storage, const CString*, uint16_t baseID) {
  CServer* server = ProcessServer();
  if (server && server->GetDatabaseProxy(name)) {
    CClient::RaiseException(this, kAlreadyExists, u"notify.CRemoteServer.CreateDatabase - Database allready exists");
    return false;
  }
  if (!m_IsConnected) {
    CClient::RaiseException(this, kNotConnected, u"notify.CRemoteServer.CreateDatabase. Немає зв'язку з сервером");
    return false;
  }
  CAnyMemoryBuffer reply;
  if (!Exchange(remote::BuildCreateDatabase(baseID, View(name), View(storage ? *storage : name)), reply) ||
      !CRemoteExchange::View(reply).IsAccepted(remote::kCreateDatabase))
    return false;
  return AttachDatabase(name, nullptr, nullptr);
}

}  // namespace gnx

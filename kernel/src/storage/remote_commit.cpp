// The remote servers' part of a commit: the locks taken before each store of a
// transaction's changed objects, and the send and end of the write-behind. A process
// whose server has no remote server with changes has nothing to do here.
//
// The remote servers are those of the process server's list and those of the remote
// databases among its database proxies (each server once): a server has changes only
// when a database attached through it was marked modified.
#include <algorithm>
#include <vector>

#include "gnx/array.h"
#include "gnx/cache_l1.h"
#include "gnx/cache_l2.h"
#include "gnx/client.h"
#include "gnx/database_directory.h"
#include "gnx/kernel_state.h"
#include "gnx/ptr_array.h"
#include "gnx/remote_database.h"
#include "gnx/remote_server.h"
#include "gnx/server.h"
#include "gnx/transaction.h"
#include "gnxsys/exception.h"

namespace gnx {
namespace {

std::vector<CRemoteServer*> ServersWithChanges() {
  std::vector<CRemoteServer*> servers;
  CServer* server = g_KernelState ? g_KernelState->GetServer() : nullptr;
  if (!server) return servers;
  auto add = [&servers](CRemoteServer* remote) {
    if (remote && remote->HasChanges() && std::find(servers.begin(), servers.end(), remote) == servers.end())
      servers.push_back(remote);
  };
  // The write-behind's thread never loads an object: an element not in memory has no
  // connection and no changes.
  if (CArray<CRemoteServer>* list = server->GetRemoteServers())
    for (uint32_t i = 0; i < list->GetCount(); ++i) add(list->GetLoaded(i));
  CArray<CDatabaseProxy>& proxies = *server->GetDatabaseProxies();
  for (uint32_t i = 0; i < proxies.GetCount(); ++i)
    if (auto* remote = dynamic_cast<CRemoteDatabase*>(proxies.GetLoaded(i))) add(remote->GetServer());
  return servers;
}

bool NamesStoredObject(const CAnyObject* object) {
  return object->GetObjectID()->IsExist() && !(object->GetLocalFlags() & CAnyObject::kPending);
}

// The lock records of the transaction's changed objects in database base: each head's
// version is raised once per commit, and an object already raised in this commit is
// not listed again.
void CollectLockRecords(CCacheL2& store, const CAnyPtrArray& changed, uint16_t base, CAnyMemoryBuffer& records) {
  for (uint32_t i = 0; i < changed.GetCount(); ++i) {
    CAnyObject* object = changed.DoGetInstance(i);
    if (!object || !NamesStoredObject(object) || object->GetObjectID()->GetBaseID() != base) continue;
    CObjectID id = *object->GetObjectID();
    bool alreadyRaised = false;
    const uint16_t version = store.UpdateVersion(&id, true, &alreadyRaised);
    if (alreadyRaised) continue;
    uint8_t record[TLockObject::kSize];
    TLockObject{id, version}.Store(record);
    records.AppendBuffer(record, TLockObject::kSize);
  }
}

// The records from first on leave the lock list again.
void DropLockRecords(CRemoteServer& server, uint32_t first) {
  CAnyMemoryBuffer& list = server.GetLockList();
  list.Resize(first * TLockObject::kSize, false);
}

}  // namespace

// A server that refuses the locks fails the whole commit: the transaction's objects are
// read back as stored, and the exception takes the commit's failure path (its pages
// dropped unwritten, false), so nothing of it is stored without its locks.
bool CCacheL1::LockOnRemoteServers(CTransaction* transaction) {
  CAnyPtrArray* changed = transaction->GetModifiedObjects();
  if (!changed || !m_PageCache) return true;
  bool refused = false;
  for (CRemoteServer* server : ServersWithChanges()) {
    const uint32_t remembered = server->GetLockCount();
    CAnyMemoryBuffer records;
    records.SetAsNotSerializable(true);
    CArray<CRemoteDatabase>& databases = *server->GetAttachedDatabases();
    for (uint32_t i = 0; i < databases.GetCount(); ++i)
      if (CRemoteDatabase* database = databases.GetLoaded(i))
        CollectLockRecords(*m_PageCache, *changed, database->GetBaseID(), records);
    server->AddLockObjects(records);
    server->SetTransactionType(uint32_t(transaction->GetType()));
    if (server->GetLockCount() == remembered) continue;
    if (!server->DoLockObjects(remembered, CTransaction::GetTransactionCounter())) {
      DropLockRecords(*server, remembered);
      refused = true;
      break;
    }
  }
  if (!refused) return true;
  gnxsys::CException::ShowMessage(u"Warning", u"Transaction failed");
  transaction->Rollback();
  gnxsys::CException::Raise();
}

// The store of one object outside a commit's round (a reference or an object tree
// committed on its own): an object of a remote database is locked on its server as the
// commit locks its objects. A refusal leaves no record behind and raises, so that the
// store is not kept without its lock.
void CCacheL1::LockStoredObject(CAnyObject* object) {
  auto* database = dynamic_cast<CRemoteDatabase*>(FindDatabaseProxy(object->GetObjectID()->GetBaseID()));
  CRemoteServer* server = database && database->IsRemote() ? database->GetServer() : nullptr;
  if (!server) return;
  CObjectID id = *object->GetObjectID();
  bool alreadyRaised = false;
  const uint16_t version = m_PageCache->UpdateVersion(&id, true, &alreadyRaised);
  if (alreadyRaised) return;
  const uint32_t remembered = server->GetLockCount();
  uint8_t record[TLockObject::kSize];
  TLockObject{id, version}.Store(record);
  CAnyMemoryBuffer records;
  records.SetAsNotSerializable(true);
  records.AppendBuffer(record, TLockObject::kSize);
  server->AddLockObjects(records);
  if (server->DoLockObjects(remembered, CTransaction::GetTransactionCounter())) return;
  DropLockRecords(*server, remembered);
  CClient::RaiseException(object, u"internal.gnx.CCacheL1.StoreIntoPages.lock_refused", u"%S",
                          u"The remote server refused the lock of the stored object");
}

// A server that does not take the objects keeps its lock records and its changes: its
// end of commit is not sent (that would release locks of changes it never received),
// and the next pass sends them again.
bool CCacheL2::SendToRemoteServers() {
  for (CRemoteServer* server : ServersWithChanges()) {
    const auto* records = static_cast<const uint8_t*>(server->GetLockList().GetBuffer());
    const uint32_t count = server->GetLockCount();
    std::vector<TLockObject> locks;
    for (uint32_t i = 0; i < count; ++i) locks.push_back(TLockObject::Load(records + i * TLockObject::kSize));
    CStream stream;
    Send(locks.data(), count, &stream);
    CAnyMemoryBuffer bytes;
    bytes.SetAsNotSerializable(true);
    bytes.AppendBuffer(stream.GetBuffer(), stream.GetSize());
    if (!server->DoCommitObjects(bytes)) return false;
  }
  return true;
}

void CCacheL2::EndRemoteCommits() {
  for (CRemoteServer* server : ServersWithChanges())
    if (server->AreObjectsSent()) server->DoEndCommit();
}

}  // namespace gnx

#include "gnx/transaction.h"

#include <atomic>

#include "gnx/array.h"
#include "gnx/client.h"
#include "gnx/database_directory.h"
#include "gnx/database_proxy.h"
#include "gnx/heap.h"
#include "gnx/kernel_state.h"
#include "gnx/kernel_thread.h"
#include "gnx/modificator.h"
#include "gnx/remote_database.h"
#include "gnx/server.h"
#include "heap/object_heap.h"
#include "transactions/object_list.h"
#include "untracked.h"

namespace gnx {
namespace {

std::atomic<ICommitHandOff*> g_HandOff{nullptr};
std::atomic<uint32_t> g_TransactionCounter{0};

// Sets the rolling-back flag for a scope (also when a destructor throws).
class TRollingBack {
 public:
  explicit TRollingBack(uint8_t& flag) : m_Flag(flag) { m_Flag = 1; }
  ~TRollingBack() { m_Flag = 0; }
  TRollingBack(const TRollingBack&) = delete;
  TRollingBack& operator=(const TRollingBack&) = delete;

 private:
  uint8_t& m_Flag;
};

// Ends a transaction when the scope closes, so a throwing hand-off leaves the
// client's transaction stack as it found it.
class TBegun {
 public:
  explicit TBegun(CTransaction* t) : m_T(t) { m_T->Begin(); }
  ~TBegun() { m_T->End(); }
  TBegun(const TBegun&) = delete;
  TBegun& operator=(const TBegun&) = delete;

 private:
  CTransaction* m_T;
};

// Visits the process server's database proxies that are in memory, in list order,
// until visit answers false. A proxy not loaded has neither changes nor collected
// unlocks; a process without a server has no list.
template <class F>
void ForEachLoadedProxy(F&& visit) {
  CServer* server = g_KernelState ? g_KernelState->GetServer() : nullptr;
  if (!server) return;
  CArray<CDatabaseProxy>& proxies = *server->GetDatabaseProxies();
  for (uint32_t i = 0; i < proxies.GetCount(); ++i)
    if (CDatabaseProxy* proxy = proxies.GetLoaded(i))
      if (!visit(proxy)) return;
}

// Locks (any type but 0) or unlocks (type 0) the changed objects on every modified
// remote database; false when one refuses the locks.
bool RelockOnRemoteDatabases(CAnyPtrArray* changed, CTransaction::TType type) {
  bool granted = true;
  ForEachLoadedProxy([&](CDatabaseProxy* proxy) {
    if (!proxy->IsRemote() || !proxy->IsModified()) return true;
    auto* remote = static_cast<CRemoteDatabase*>(proxy);
    if (type == 0) {
      remote->UnlockObjects(changed);
      return true;
    }
    granted = remote->LockObjects(changed) == 0;
    return granted;
  });
  return granted;
}

}  // namespace

ICommitHandOff* SetCommitHandOff(ICommitHandOff* handOff) { return g_HandOff.exchange(handOff); }
ICommitHandOff* GetCommitHandOff() { return g_HandOff.load(); }

CTransaction::CTransaction()
    : m_Type(0), m_Identifier(kDefaultIdentifier), m_RollingBack(0), m_Nesting(0) {}

CTransaction::~CTransaction() = default;

uint32_t CTransaction::GetTransactionCounter() { return g_TransactionCounter.load(); }

void CTransaction::Begin() {
  CClient* client = GetClient();
  if (!client) return;
  if (client->m_CurTransaction.Get() == this) ++m_Nesting;
  client->m_TransactionStack.push_back(client->m_CurTransaction);
  client->m_CurTransaction = this;
  CModificator::SetHook(&CModificator::DoSetModificated);
}

void CTransaction::End() {
  CClient* client = GetClient();
  if (!client || client->m_TransactionStack.empty()) return;
  CPtr<CTransaction> previous = client->m_TransactionStack.back();
  client->m_TransactionStack.pop_back();
  client->m_CurTransaction = previous;
  if (!previous) CModificator::SetHook(&CModificator::DoSkipModificated);
  if (previous.Get() == this && m_Nesting > 0) --m_Nesting;
}

bool CTransaction::Commit() {
  RequireKernelThread(u"internal.gnx.CTransaction.Commit.foreign_thread");
  if (m_Nesting != 0) return true;
  ++g_TransactionCounter;
  // The file server writes behind the commit: the first commit starts it.
  if (g_KernelState) g_KernelState->StartFileServer();
  return DoCommit();
}

bool CTransaction::SynchronousCommit() {
  if (!Commit()) return false;
  if (ICommitHandOff* handOff = GetCommitHandOff()) handOff->WaitForCommitDone();
  return true;
}

bool CTransaction::DoCommit() {
  bool result = false;
  {
    CPtr<CTransaction> hold(this);
    TBegun begun(this);
    ICommitHandOff* handOff = GetCommitHandOff();
    result = handOff && handOff->Commit(this);
  }
  NotifyCommit();
  return result;
}

void CTransaction::Rollback() {
  RequireKernelThread(u"internal.gnx.CTransaction.Rollback.foreign_thread");
  CPtr<CTransaction> hold(this);
  TRollingBack flag(m_RollingBack);
  DoRollback();
  ForEachLoadedProxy([](CDatabaseProxy* proxy) {
    proxy->DoFlushUnlocks();
    return true;
  });
}

void CTransaction::UnlockInDatabase(CAnyObject* object) {
  if (CDatabaseProxy* proxy = FindDatabaseProxy(object->GetObjectID()->GetBaseID()))
    proxy->DoUnlockObject(object, m_RollingBack != 0);
}

void CTransaction::RollbackList(CAnyPtrArray* list) {
  for (uint32_t i = 0; i < list->GetCount(); ++i) {
    CAnyObject* object = list->DoGetInstance(i);
    if (!object) continue;
    UnlockInDatabase(object);
    list->DoSetInstance(i, nullptr);
    // Only an object with its own heap block can be deleted; a static one is re-read.
    if (object->GetPtrCount() == 0 && (object->GetLocalFlags() & CAnyObject::kOwnBlock)) {
      object->IncPtrCount();  // the destructor's own releases must not reach 0 again
      delete object;
      continue;
    }
    object->Reload();
    WriteMark(object, 0);
  }
  list->Clear();
}

void CTransaction::DoRollback() {
  if (!m_Modified) return;
  RollbackList(DetachModifiedObjects().Get());
  if (CDetachedList dropped = DetachDeletedObjects()) RollbackList(dropped.Get());
  DetachModifiedObjects();  // whatever the re-reading recorded meanwhile
  NotifyRollback();
}

uint8_t CTransaction::MarkOf(const CAnyObject* object) {
  THeapBlock* block = object_heap::FindBlock(object);
  return block ? block->mark : 0;
}

void CTransaction::WriteMark(CAnyObject* object, uint8_t identifier) {
  if (THeapBlock* block = object_heap::FindBlock(object)) block->mark = identifier;
}

void CTransaction::MarkBlock(CAnyObject* object, uint8_t identifier) {
  THeapBlock* block = object_heap::FindBlock(object);
  if (!block) return;
  block->mark = identifier;
  block->flags |= CHeap::kModified;
}

int CTransaction::CheckModification(CAnyObject* object) {
  bool stored = (object->GetHeapFlags() & CHeap::kStored) != 0;
  bool placed = (object->GetLocalFlags() & CAnyObject::kReservedID) != 0;
  if (!stored && !placed) return kNothing;
  uint8_t mark = MarkOf(object);
  if (mark <= kDefaultIdentifier || mark == m_Identifier) return kRecord;
  return kConflict;
}

CPtr<CAnyPtrArray> CTransaction::MakeList() {
  CPtr<CAnyPtrArray> list;
  {
    TUntracked untracked;
    list = new CObjectList;
  }
  list->SetAsNotSerializable(true);
  return list;
}

CAnyPtrArray* CTransaction::MakeModifiedObjects() {
  if (!m_Modified) m_Modified = MakeList();
  return m_Modified.Get();
}

uint32_t CTransaction::IndexOf(CAnyPtrArray* list, CAnyObject* object) {
  CAnyDomain::TIterator at;
  return list->DoFind(at, object) ? at.m_Position : list->GetCount();
}

CDetachedList CTransaction::DetachModifiedObjects() {
  CDetachedList taken(m_Modified.Get());
  m_Modified = nullptr;
  return taken;
}

CDetachedList CTransaction::DetachDeletedObjects() {
  CDetachedList taken(m_Dropped.Get());
  m_Dropped = nullptr;
  return taken;
}

bool CTransaction::AppendModified(CAnyObject* object) {
  MarkBlock(object, m_Identifier);
  // The database has changes to write (a remote one: to send to its server).
  const CObjectID* id = object->GetObjectID();
  if (id->IsExist() && !(object->GetLocalFlags() & CAnyObject::kPending))
    if (CDatabaseProxy* proxy = FindDatabaseProxy(id->GetBaseID())) proxy->SetModified(true);
  CAnyPtrArray* list = MakeModifiedObjects();
  if (!list->IsExist(object)) list->DoAppend(object);
  return true;
}

bool CTransaction::AdoptModified(CAnyObject* object) {
  if (object->GetLocalFlags() & CAnyObject::kPending) return true;
  if (!object->GetObjectID()->IsExist()) return false;
  if (HasObject(object)) return true;
  return AppendModified(object);
}

void CTransaction::ForgetModified(CAnyObject*) {}

bool CTransaction::HasObject(CAnyObject* object) { return m_Modified && m_Modified->IsExist(object); }

bool CTransaction::HasModifiedObjects() const { return m_Modified && !m_Modified->IsEmpty(); }

bool CTransaction::SetType(TType type) {
  if (type == m_Type) return true;
  if (HasModifiedObjects() && !RelockOnRemoteDatabases(m_Modified.Get(), type)) return false;
  m_Type = type;
  return true;
}

CAnyPtrArray* CTransaction::GetDeletedObjects() {
  if (!m_Dropped) m_Dropped = MakeList();
  return m_Dropped.Get();
}

void CTransaction::AppendDropped(CAnyObject* object) { GetDeletedObjects()->DoAppend(object); }

void CTransaction::AppendNewObject(CAnyObject*) {}

void CTransaction::ReleaseLists() {
  // Each list is taken off first: a release that runs a destructor finds no list.
  DetachModifiedObjects();
  DetachDeletedObjects();
}

void CTransaction::RollbackFailedCommit(std::vector<CDetachedList>& taken) {
  CPtr<CTransaction> hold(this);
  {
    TRollingBack flag(m_RollingBack);
    taken.push_back(DetachModifiedObjects());
    taken.push_back(DetachDeletedObjects());
    // The lists keep their objects until the end, so none is collected while re-read.
    for (CDetachedList& list : taken) {
      if (!list) continue;
      for (uint32_t i = 0; i < list->GetCount(); ++i) {
        CAnyObject* object = list->DoGetInstance(i);
        if (!object) continue;
        const CObjectID* id = object->GetObjectID();
        if (!id->IsExist() || (object->GetLocalFlags() & CAnyObject::kPending)) {
          WriteMark(object, 0);  // placed by the failed commit only: pending again
          continue;
        }
        UnlockInDatabase(object);
        // Re-read even when no pointer counts on it, unlike Rollback: the caller of the
        // failed commit may still hold it by a plain pointer (a package's list, a
        // proxy), and the collector frees it in its time once nothing does. Its
        // database may be the one whose missing proxy failed the commit: then it keeps
        // its values.
        try {
          object->Reload();
        } catch (...) {
        }
        object->Unmodify();
        WriteMark(object, 0);
      }
    }
    taken.clear();
    DetachModifiedObjects();  // whatever the re-reading recorded meanwhile
  }
  ForEachLoadedProxy([](CDatabaseProxy* proxy) {
    proxy->DoFlushUnlocks();
    return true;
  });
}

void CTransaction::NotifyCommit() {
  CEventSite::FireEvent(GetEvents(), &CTransactionEvent::OnCommit, this);
}

void CTransaction::NotifyRollback() {
  CEventSite::FireEvent(GetEvents(), &CTransactionEvent::OnRollback, this);
}

}  // namespace gnx

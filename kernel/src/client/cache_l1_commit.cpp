// The committing thread's half of a commit: a transaction's objects move into the
// object store, and the write-behind (CCacheL2::Flush on the file server's thread)
// takes them from there.
#include "gnx/cache_l1.h"

#include <cassert>
#include <vector>

#include "gnx/cache_l2.h"
#include "gnx/client.h"
#include "gnx/database_proxy.h"
#include "gnx/file_server.h"
#include "gnx/kernel_thread.h"
#include "gnx/lock.h"
#include "gnx/object.h"
#include "gnx/running_services.h"
#include "server/detach_holds.h"
#include "storage/move_log.h"

namespace gnx {
namespace {

constexpr const char16_t* kNoFileServerKey = u"internal.gnx.CCacheL1.Commit.no_file_server";
constexpr const char16_t* kNoFileServerText = u"No file server runs to write the committed objects";

// The generation of the last commit this thread handed off: a synchronous commit
// waits for its own, not for whatever another thread committed since.
thread_local uint64_t t_LastGeneration = 0;

// A file server whose thread still runs, also one that is stopping: its last pass
// still writes what was handed off.
bool IsFileServerListed() {
  for (CAnyService* service : GetRunningServices())
    if (dynamic_cast<CFileServer*>(service)) return true;
  return false;
}

CAnyObject* EntryAt(const CAnyPtrArray& list, uint32_t i) { return list.DoGetInstance(i); }

// Names an object that has its blocks in a database.
bool NamesStoredObject(const CAnyObject* object) {
  return object->GetObjectID()->IsExist() && !(object->GetLocalFlags() & CAnyObject::kPending);
}

}  // namespace

bool CCacheL1::Commit(CTransaction* transaction) {
  RequireKernelThread(u"internal.gnx.CCacheL1.Commit.foreign_thread");
  CCacheL2* store = m_PageCache;
  if (!store || !transaction) return false;
  uint64_t generation = AwaitTurn(store);
  bool result = true;
  // The lists the move takes off the transaction stay here until the commit is over,
  // so that a failed move still knows every object it handled.
  std::vector<CDetachedList> taken;
  {
    CLock storeLock(store->GetLock());
    CLock heapLock(m_Lock);
    internal::TMoveLog log;
    store->SetMoveLog(&log);
    try {
      MoveObjects(transaction, taken);
    } catch (...) {
      // Nothing of this commit reaches a file, and nothing else is lost: the pages it
      // modified go unwritten (no other work has pages waiting: BeginCommit saw to
      // that), its databases end where they ended, and what it placed or released
      // returns to where it was.
      store->SetMoveLog(nullptr);
      UndoMove(log);
      result = false;
    }
    store->SetMoveLog(nullptr);
    if (result) taken.clear();
    // The databases this thread detached have their last changes now: the next pass
    // writes them and lets them go.
    if (internal::ReleaseDetachedOfThisThread()) store->SetPending(true);
  }
  store->EndCommit(generation);
  t_LastGeneration = generation;
  // Its objects return to their last committed state, read from the files; other
  // objects in memory are left alone. Outside the locks: a reader may connect a library.
  if (!result) transaction->RollbackFailedCommit(taken);
  // The write-behind takes the handed-off objects now rather than after its pause.
  WakeFileServers();
  return result;
}

void CCacheL1::WaitForCommitDone() {
  CCacheL2* store = m_PageCache;
  if (!store) return;
  const uint64_t generation = t_LastGeneration;
  while (!store->IsWritten(generation)) WaitForWriteBehind();
}

uint64_t CCacheL1::AwaitTurn(CCacheL2* store) {
  for (;;) {
    if (uint64_t generation = store->BeginCommit()) return generation;
    WakeFileServers();
    WaitForWriteBehind();
  }
}

void CCacheL1::WaitForWriteBehind() {
  // The write-behind takes the store's lock before it can signal: waiting under it
  // would wait for ever.
  assert(!CStoreMutex::IsHeldByThisThread() && "a thread holding the object store's lock waits for the write-behind");
  if (!IsFileServerListed()) CClient::RaiseException(nullptr, kNoFileServerKey, u"%S", kNoFileServerText);
  m_CommitDoneEvent.WaitForEvent(kWriteBehindWaitMs);
}

void CCacheL1::MoveObjects(CTransaction* transaction, std::vector<CDetachedList>& taken) {
  StoreChangedObjects(transaction, taken);
  // Deleting may change further objects (DoRemoveFromDB): they are stored after it.
  DeleteDroppedObjects(transaction, taken);
  StoreChangedObjects(transaction, taken);
}

void CCacheL1::StoreChangedObjects(CTransaction* transaction, std::vector<CDetachedList>& taken) {
  while (transaction->HasModifiedObjects()) {
    if (!LockOnRemoteServers(transaction)) return;
    // Objects changed while storing land in the transaction's new list: the next round.
    taken.push_back(transaction->DetachModifiedObjects());
    CAnyPtrArray* changed = taken.back().Get();
    for (uint32_t i = 0; i < changed->GetCount(); ++i) {
      CAnyObject* object = EntryAt(*changed, i);
      if (!object) continue;
      if ((GetBlockFlags(object) & kModified) && NamesStoredObject(object)) {
        if (object->GetRefCount() > 0) m_PageCache->StoreObject(object);
        else transaction->AppendDropped(object);
      }
      if (THeapBlock* block = FindBlock(object)) block->mark = 0;
    }
  }
}

void CCacheL1::DeleteDroppedObjects(CTransaction* transaction, std::vector<CDetachedList>& taken) {
  internal::TMoveLog* log = m_PageCache->GetMoveLog();
  for (;;) {
    taken.push_back(transaction->DetachDeletedObjects());
    CAnyPtrArray* dropped = taken.back().Get();
    if (!dropped || dropped->GetCount() == 0) return;
    for (uint32_t i = 0; i < dropped->GetCount(); ++i) {
      CAnyObject* object = EntryAt(*dropped, i);
      if (!object || !NamesStoredObject(object) || object->GetRefCount() != 0) continue;
      CObjectID* id = object->GetObjectID();
      if (log) log->NoteRemoved(object);
      if (!m_PageCache->FreeObject(*id)) continue;
      m_Instances.Delete(id->GetHashID());
      InstancesDropped();
      id->Clear();
      object->SetLocalFlags(CAnyObject::kPending);
      ClearBlockFlags(object, kStored);
      object->DoRemoveFromDB();
    }
  }
}

void CCacheL1::UndoMove(internal::TMoveLog& log) {
  m_PageCache->DiscardModified();
  for (const internal::TMoveLog::TExtent& extent : log.extents) {
    TStartup* record = extent.proxy->GetStartupCopy();
    record->SetLastPage(extent.lastPage);
    record->SetFreePage(extent.freePage);
  }
  // Released first: an object released after the move placed it goes back to pending.
  for (auto& [object, before] : log.removed) {
    *object->GetObjectID() = before;
    SetBlockFlags(object, kStored);
    AppendInstance(&m_Instances, before.GetHashID(), object);
  }
  for (auto& [object, before] : log.placed) {
    CObjectID* id = object->GetObjectID();
    const int64_t key = id->GetHashID();
    if (key != 0 && key != before.GetHashID() && m_Instances.GetInstance(key) == reinterpret_cast<intptr_t>(object)) {
      m_Instances.Delete(key);
      InstancesDropped();
    }
    *id = before;
    if (!before.IsExist() || (before.GetFlags() & CAnyObject::kPending)) ClearBlockFlags(object, kStored);
  }
}

}  // namespace gnx

// The committing thread's half of a commit: a transaction's objects move into the
// object store, and the write-behind (CCacheL2::Flush on the file server's thread)
// takes them from there.
#include "gnx/cache_l1.h"

#include <cassert>

#include "gnx/cache_l2.h"
#include "gnx/client.h"
#include "gnx/file_server.h"
#include "gnx/lock.h"
#include "gnx/object.h"
#include "gnx/running_services.h"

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
  CCacheL2* store = m_PageCache;
  if (!store || !transaction) return false;
  uint64_t generation = AwaitTurn(store);
  bool result = true;
  {
    CLock storeLock(store->GetLock());
    CLock heapLock(m_Lock);
    try {
      MoveObjects(transaction);
    } catch (...) {
      // Nothing of this commit reaches a file: the objects nothing else holds leave
      // memory, the others keep their values unmarked, and every modified page goes.
      transaction->ReleaseLists();
      ResetAfterFailure();
      store->Rollback();
      result = false;
    }
  }
  store->EndCommit(generation);
  t_LastGeneration = generation;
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

void CCacheL1::MoveObjects(CTransaction* transaction) {
  StoreChangedObjects(transaction);
  // Deleting may change further objects (DoRemoveFromDB): they are stored after it.
  DeleteDroppedObjects(transaction);
  StoreChangedObjects(transaction);
}

void CCacheL1::StoreChangedObjects(CTransaction* transaction) {
  while (transaction->HasModifiedObjects()) {
    if (!LockOnRemoteServers(transaction)) return;
    // Objects changed while storing land in the transaction's new list: the next round.
    auto changed = transaction->DetachModifiedObjects();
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

void CCacheL1::DeleteDroppedObjects(CTransaction* transaction) {
  for (;;) {
    auto dropped = transaction->DetachDeletedObjects();
    if (!dropped || dropped->GetCount() == 0) return;
    for (uint32_t i = 0; i < dropped->GetCount(); ++i) {
      CAnyObject* object = EntryAt(*dropped, i);
      if (!object || !NamesStoredObject(object) || object->GetRefCount() != 0) continue;
      CObjectID* id = object->GetObjectID();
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

}  // namespace gnx

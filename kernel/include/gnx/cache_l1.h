// CCacheL1: the object cache — the kernel heap of the process together with the table
// of the persistent objects in memory. References resolve here (gnx/reference_cache.h
// carries out the rules); what is not loaded is built by the object store
// (CCacheL2::Receive) and entered in the table, new objects are placed and stored
// through the store, and every object block the heap frees leaves the table first.
//
// The cache lives in a zero-filled region of virtual memory of its own (it holds the
// heap, so it cannot live in it); its instance table's 524,288 buckets lie inside it.
// The constructor records it in the kernel state as the process's object cache; the
// destructor withdraws it.
//
// Threads: the cache belongs to the kernel's thread (gnx/kernel_thread.h). Its public
// entries (resolution by identifier, assignment, storing, placing, reservations,
// commits, collection, reset, the dump) raise
// "internal.gnx.CCacheL1.<entry>.foreign_thread" on another thread outside a
// hand-over, before they touch the table, the heap or the store. The instance table's
// own access (FindInstance, EnterInstance, ForgetInstance) is not checked: the heap
// frees objects on whichever thread lets go of them last.
//
// Locks: the instance table locks itself. Storing (StoreIntoPages, a tree of owned
// objects, a committed reference) takes the page-cache lock and then the heap lock,
// the kernel's one order; resolution takes no cache lock of its own.
//
// The cache is the process's commit hand-off (gnx/transaction.h): Commit moves a
// transaction's objects into the store on the committing thread, and the file server
// writes them behind it (CCacheL2::Flush). Initialize installs it; the destructor
// removes it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "gnx/hash.h"
#include "gnx/heap.h"
#include "gnx/reference_cache.h"
#include "gnx/transaction.h"
#include "gnxsys/event.h"

namespace gnx {

class CCacheL2;
namespace internal {
struct TMoveLog;
}

class CCacheL1 : public CHeap, public CReferenceCache, public ICommitHandOff {
 public:
  static constexpr uint32_t kInstanceBuckets = 524288;
  // A commit or a synchronous commit waiting for the write-behind looks this often
  // whether a file server still runs.
  static constexpr uint32_t kWriteBehindWaitMs = 100;

  // A zero-filled region of exactly size bytes; released by delete.
  static void* operator new(size_t size);
  static void operator delete(void* p, size_t size);

  // Records the cache as g_KernelState->m_ObjectCache (REQUIRES: the kernel state).
  CCacheL1();
  // Drops the store link, resets the heap's objects (as ResetAfterFailure, on any
  // thread) and withdraws the cache from the kernel state.
  ~CCacheL1() override;

  // The heap's region (size 0: "Heap size" of "memory.ini") and the commit-done event,
  // created signalled; the cache becomes the commit hand-off. False when the region
  // cannot be had.
  bool Initialize(uint32_t size) override;

  // The first half of a commit, on the committing thread. Waits for its turn (no other
  // commit in progress, every earlier one written); then, under the page-cache lock
  // and the heap lock, stores the transaction's changed objects, deletes the dropped
  // ones nothing refers to any more, and stores what that changed; then hands the work
  // to the write-behind (the commit event). An exception while moving undoes the move
  // alone: the pages it modified are dropped unwritten (files untouched; no other work
  // has pages waiting then), its databases end where they ended, what it placed or
  // released is as before, and the transaction's objects are rolled back to their
  // stored state (CTransaction::RollbackFailedCommit); the answer is false. Objects
  // outside the transaction are not touched. False without an object store.
  // Waiting with no file server running raises
  // "internal.gnx.CCacheL1.Commit.no_file_server": nothing would ever end the wait.
  bool Commit(CTransaction* transaction) override;
  // Returns once the write-behind has written the last commit this thread handed off.
  // Raises as Commit does when no file server runs to write it.
  void WaitForCommitDone() override;

  // The object store; set by CCacheL2::Initialize.
  CCacheL2* GetPageCache() const { return m_PageCache; }
  void SetPageCache(CCacheL2* store) { m_PageCache = store; }
  gnxsys::CEvent& GetCommitDoneEvent() { return m_CommitDoneEvent; }

  // Places (when new) and stores one object, under the page-cache lock and then the
  // heap lock. An object already placed is stored only when it was changed in a
  // transaction. An object of a remote database is locked on its server; a newly
  // placed object is entered in the table under its key.
  void StoreIntoPages(CAnyObject* object);
  // Gives the target of an address-form reference its place in the database of the
  // reference's holder; the commit that follows writes it.
  void PlaceReferencedObject(CAbstractRef* reference, CAnyObject* object) { AssignObjectID(reference, object); }
  // The heap's collector passes under the heap lock.
  void CollectUnderLock();
  void ResetAfterFailure();
  // The heap's dump file (header, then the region); false when it cannot be written.
  bool MakeMemoryDump();

  uint32_t GetInstanceCount() const { return m_Instances.GetCount(); }

 protected:
  CAnyHash* GetInstanceTable() override { return &m_Instances; }
  void DoBeforeFreeObject(void* address) override;
  void DoPrefetchObject(const CObjectID& id) override;
  CAnyObject* DoReadObject(const CObjectID& id, CAnyFactory* factory) override;
  // The missing objects' blocks copied as one group, then each built and entered in
  // turn; one that something else read meanwhile is taken from the instance table.
  void DoReadObjects(const CObjectID* ids, uint32_t count, CAnyObject* const* found, uint64_t epoch, uint32_t first,
                     TTake take, void* context) override;
  bool DoCreateObjectID(CAnyObject* object, uint16_t base, CObjectID& id) override;
  void DoWriteObject(CAnyObject* object) override { StoreIntoPages(object); }
  bool DoReservePage(CAnyObject* object, uint16_t base, CObjectID& id) override;
  bool DoReserveObjectID(CAnyObject* object, uint16_t page, uint16_t base, CObjectID& id) override;
  bool DoIsValidPage(uint16_t base, uint16_t page) override;
  void LockForStore() override;
  void UnlockForStore() override;

 public:
  void ReloadObject(CAnyObject* object) override;

 private:
  // Waits for the commit's turn; returns its generation. REQUIRES: the calling thread
  // holds no object store's lock (the write-behind it waits for needs it).
  uint64_t AwaitTurn(CCacheL2* store);
  // One timed wait for the commit-done event; raises when no file server runs.
  // REQUIRES: the calling thread holds no object store's lock; asserted in Debug builds.
  void WaitForWriteBehind();
  // REQUIRES: the page-cache lock and the heap lock. Every list taken off the
  // transaction is appended to taken.
  void MoveObjects(CTransaction* transaction, std::vector<CDetachedList>& taken);
  void StoreChangedObjects(CTransaction* transaction, std::vector<CDetachedList>& taken);
  void DeleteDroppedObjects(CTransaction* transaction, std::vector<CDetachedList>& taken);
  // After a failed move, what the log holds is put back. REQUIRES: both locks.
  void UndoMove(internal::TMoveLog& log);
  // The transaction's changed objects locked on the remote servers that have changes;
  // true when every such server agreed (and when none has changes).
  bool LockOnRemoteServers(CTransaction* transaction);
  // One stored object of a remote database locked on its server (once per commit).
  void LockStoredObject(CAnyObject* object);

  CCacheL2* m_PageCache;
  CIdentifierHash<kInstanceBuckets> m_Instances;
  gnxsys::CEvent m_CommitDoneEvent;
};

}  // namespace gnx

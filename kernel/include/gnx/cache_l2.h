// CCacheL2: the object store — the page cache that knows what lies inside a page. It
// gives objects their place (the CObjectID: page, head block, base id), stores an
// object's serialised form in a chain of blocks (gnx/page_block.h), grows, shrinks and
// frees such chains with the page's free list, builds instances from their blocks and
// refreshes them in place. One per process, in g_KernelState->m_PageCache.
//
// Free blocks of a page form a list through their next-block field in ascending block
// order, from the page's first-free field; a free block's size and capacity both give
// its usable bytes. Reservation takes the first free block that is large enough and
// carves the request from its front.
//
// Every header read from a page is checked before it is used (block number, capacity
// on the slot grid and inside the page, size against capacity, class index, chains
// that revisit a block): a damaged page raises "internal.CCacheL2.GetPage.bad_objectid"
// and nothing is read or written out of bounds.
//
// Stored reference counts saturate at 255: a stored 255 stays 255, so an object named
// by that many references is never freed by its count.
//
// Locks (the order is written in gnx/page_cache.h): StoreObject, ReserveObjectIDInPage,
// ReservePage and Initialize hold the page-cache lock for their whole run (it is
// recursive, so nested stores proceed); ReserveObjectID, FreeObject and UpdateVersion
// expect the caller to hold it. Receive and ReloadObject hold it only while they copy
// the object's blocks: the object is built and read after it is released, since its
// factory and reader may connect a library and commit. The heap lock, when needed, is
// always taken after it.
//
// The hand-off between a commit and the write-behind lives here, under the page-cache
// lock: whether a commit is between its start and its hand-off, the generation of the
// last commit begun, of the last handed off and of the last written, and the pending
// flag. A commit begins only when no other is in progress and every commit handed off
// is written, and nothing stored outside a commit is left unwritten either, so the
// pages a commit leaves modified are its own; the write-behind writes only when no commit is in progress, so it never
// writes half a commit; the object cache's commit-done event is signalled exactly when
// no commit is in progress and every handed-off commit is written. Neither side waits
// without a time-out.
#pragma once

#include <cstdint>
#include <vector>

#include "gnx/archiver.h"
#include "gnx/lock_object.h"
#include "gnx/page_block.h"
#include "gnx/page_cache.h"
#include "gnx/ptr.h"
#include "gnx/stream.h"
#include "gnx/write_behind.h"
#include "gnxsys/event.h"

namespace gnx {

class CAnyCodec;
class CAnyFactory;
class CClass;
class CDatabaseProxy;
namespace internal {
struct TMoveLog;
}

class CCacheL2 : public CPageCache, public IWriteBehind {
 public:
  static constexpr uint32_t kChainReserve = 1024;
  static constexpr uint32_t kWriteReserve = 131072;
  // From this read depth on only the caller's factory creates instances.
  static constexpr uint32_t kMaxClassReadDepth = 64;
  // Class indexes below this one are the kernel's pre-registered classes.
  static constexpr uint16_t kFirstLoadableClass = 96;
  static constexpr uint32_t kCodecFailed = 5003;

  CCacheL2();
  // Removes itself as the write-behind and as the object cache's page cache.
  ~CCacheL2() override;

  // --- operations, in slot order after the page cache's ---
  // Under the page-cache lock: sizes the frames (0: from "memory.ini"), links the
  // process's object cache to this store, reserves the depth-0 streams, creates the
  // commit event (manual reset, not signalled) and the archiver, and installs the
  // store as the process's write-behind.
  void Initialize(CAnyObject* owner, uint32_t pageCount) override;
  // One write-behind pass. While a commit is between its start and its hand-off,
  // nothing is written: the pass waits at most kCommitWaitMs for the commit event and
  // returns (the file server asks again). Otherwise, when pages are pending, under the
  // page-cache lock: the commit event is reset; every modified local database of the
  // server (without a server: of the modified frames) through CommitDatabase; the
  // remote servers' objects sent; the detached databases written, then detached and
  // disconnected, from the last to the first; the remote servers' commits ended; the
  // pending flag cleared. Then every handed-off commit counts as written and the
  // commit-done event is signalled. Always true; a failed write raises.
  bool Flush() override;
  // A block in the proxy's current free page for object (its preferred plus reserved
  // size) or, without one, for size bytes (at most 65,484). Returns result: page, head
  // block, the proxy's base id and the object's local flags. REQUIRES: page-cache lock.
  virtual CObjectID* ReserveObjectID(CObjectID* result, CAnyObject* object, CDatabaseProxy* proxy,
                                     uint32_t size);
  // Releases every block of the chain at id; true when there was nothing to release.
  // False when the proxy refuses a page (the blocks released so far stay released).
  // REQUIRES: page-cache lock.
  virtual bool FreeObject(CObjectID id);
  // Writes the object's current state into its blocks, placing it first when it has
  // no place yet. Exceptions of the object's serialisation pass through.
  virtual void StoreObject(CAnyObject* object);
  // Writes one database's modified pages (the ordered write) and clears its modified
  // mark; true, also for a database that is not connected.
  virtual bool CommitDatabase(CDatabaseProxy* proxy);

  // --- placement ---
  // A block in that cluster page of the database or further along its cluster chain
  // (a new cluster page is linked at its end when all are full); with an object the
  // identifier is written into it too. An empty result when the page is absent or is
  // no cluster page.
  CObjectID* ReserveObjectIDInPage(CObjectID* result, CAnyObject* object, uint16_t baseID, uint16_t page,
                                   uint32_t size);
  // A new cluster page at the end of the database, with object (when given) placed in
  // it. Returns the page number; 0 when the database is unknown.
  uint16_t ReservePage(CAnyObject* object, uint16_t baseID);

  // --- reading ---
  // A new instance built from the blocks of id; null when the page cannot be had.
  // REQUIRES: the calling thread does not hold the page-cache lock (a class whose
  // library is connected on the way commits its registration). Raises "internal.gnx.CCacheL2.ReceiveInstance.creation_error" when no instance can
  // be made.
  CAnyObject* Receive(CObjectID* id, CAnyFactory* factory);
  // Reads an existing instance again from its blocks (unwrapping an archived body and
  // resolving its references in its own database). An object whose page is absent is
  // left unchanged. REQUIRES: as Receive.
  void ReloadObject(CAnyObject* object);

  // --- reading a group ---
  // Reads of many objects at once (a leaf's records) take their blocks in one hold of
  // the lock, where reads one by one take it, and look the page up, for each object.
  static constexpr uint32_t kMaxGroup = 64;
  // What CopyGroup took of one object: its head's fields and where its bytes lie in
  // the group's bodies. Not copied: the page is not at hand without raising, or the
  // object is a chain or its head fails a check; Receive reads such an object, and
  // raises for it, as it would alone.
  struct TGroupCopy {
    uint32_t at;
    uint32_t size;
    uint16_t index;
    uint8_t refCount;
    uint8_t flags;
    bool copied;
  };
  // The blocks of count objects (at most kMaxGroup), the k-th ids[which[k]], into
  // bodies and copies[k], under one hold of the page-cache lock, the identifiers taken
  // in page order so that each page is looked up once. REQUIRES: as Receive.
  void CopyGroup(const CObjectID* ids, const uint32_t* which, uint32_t count, TGroupCopy* copies,
                 std::vector<uint8_t>& bodies);
  // The instance of id built from the bytes CopyGroup copied for it (body, copy.size
  // of them), as Receive builds it from its blocks, read through view (a stream the
  // caller keeps for the group). REQUIRES: as Receive; copy.copied.
  CAnyObject* ReceiveCopy(CObjectID* id, const TGroupCopy& copy, const uint8_t* body, CViewStream& view,
                          CAnyFactory* factory);
  // How many instances the calling thread has built so far (Receive and ReceiveCopy,
  // nested reads included): a group read tells from it whether anything was read
  // while it built its own.
  static uint64_t GetReadCount();

  // --- versions and the commit stream ---
  // Whether the head's version was raised in this commit (into alreadyRaised); with
  // raise and not yet raised: raised, and the version before it returned; otherwise
  // the current version. REQUIRES: the commit's locks.
  uint16_t UpdateVersion(CObjectID* id, bool raise, bool* alreadyRaised);
  // The commit records of the locked objects: for each, its 8-byte identifier, then
  // every block of its chain as the 20-byte header and its whole data area; each
  // head's version-raised flag is cleared. True. The remote hand-off of the stream is
  // the remote server's.
  bool Send(const TLockObject* records, uint32_t count, CStream* stream);

  // IWriteBehind: the pending flag. When it is clear and no commit is in progress,
  // every handed-off commit counts as written and the commit-done event is signalled
  // first, so a commit that stored nothing is completed by the next pass.
  bool IsPending() override;

  // --- the hand-off (each under the page-cache lock) ---
  static constexpr uint32_t kCommitWaitMs = 100;
  // A commit's turn: when no commit is in progress, every handed-off commit is written
  // and nothing is pending, marks a commit in progress, resets the object cache's
  // commit-done event and returns the commit's generation (from 1); else 0 (the caller
  // waits and asks again; with only stores pending, the event is reset too, and the
  // next pass signals it). A caller that already holds the page-cache lock is not held
  // back by pending stores (no pass can write them meanwhile); should its commit fail,
  // they are dropped with its own pages.
  uint64_t BeginCommit();
  // The commit of that generation has moved its objects (or failed): it is no longer
  // in progress, it counts as handed off, and the commit event is signalled.
  void EndCommit(uint64_t generation);
  // Whether the write-behind has finished with the commit of that generation.
  bool IsWritten(uint64_t generation);
  bool IsCommitInProgress();
  // While a log is installed, every database the store touches and every object it
  // places is noted in it (move_log.h); null removes it. REQUIRES: the page-cache lock,
  // held until the log is removed.
  void SetMoveLog(internal::TMoveLog* log) { m_MoveLog = log; }
  internal::TMoveLog* GetMoveLog() const { return m_MoveLog; }

  // The calling thread's depth of nested reads.
  uint32_t GetReadDepth() const;
  uint32_t GetWriteDepth() const { return m_WriteDepth; }
  CArchiver* GetArchiver() const { return m_Archiver.Get(); }
  gnxsys::CEvent& GetCommitEvent() { return m_CommitEvent; }

 protected:
  // The write-behind's steps; REQUIRES: the page-cache lock.
  void WriteModifiedDatabases();
  void WriteDetachedDatabases();
  // Remote servers: the locked objects of every server with changes sent (false: a
  // server refused, which ends the step); then each such server's commit ended.
  bool SendToRemoteServers();
  void EndRemoteCommits();
  // REQUIRES: the page-cache lock. When no commit is in progress: every handed-off
  // commit counts as written and the commit-done event is signalled.
  void FinishPass();

 private:
  struct TFound {
    int32_t block;     // -1: none
    int32_t previous;  // the free block before it, -1 when it is the first
  };
  // The page of an identifier (page 0 holds the start-up record and no blocks);
  // null when the page cannot be had.
  TPage* PageOf(uint16_t page, uint16_t baseID);
  // First fit along the page's free list.
  TFound FindFreeBlock(TPage& page, uint32_t size);
  // Takes size bytes from the front of the found free block; an object's head counts
  // in the page's object count.
  void Carve(TPage& page, TFound found, uint32_t size, bool reservedRoom, bool head);
  void ReturnToFreeList(TPage& page, uint16_t block);
  // Releases the chain at id; head: id is an object's head (it leaves the count).
  bool FreeChain(CObjectID id, bool head);
  struct THeadCopy {
    uint8_t refCount;
    uint16_t index;
    uint8_t flags;
  };
  // The chain at id: every block's whole data area into body, cut to the object's
  // size. REQUIRES: the page-cache lock.
  void CopyChain(const CObjectID& id, std::vector<uint8_t>& body);
  // Under the page-cache lock: the head's fields and the object's bytes (of its one
  // block or its chain); false when the page cannot be had.
  bool CopyObject(const CObjectID& id, THeadCopy& head, std::vector<uint8_t>& body);
  // Steps 3-8 of a read: the instance made, counted, read from the bytes of view and
  // given its identifier.
  CAnyObject* Build(CObjectID* id, const THeadCopy& head, CViewStream& view, CAnyFactory* factory);
  // Writes size bytes of stream along the chain at id, reserving blocks where it ends
  // early; growing: the object was stored before, and its new blocks get room to grow.
  // rest: the old chain's surplus, to be released.
  void WriteChain(TPage* page, const CObjectID& id, CDatabaseProxy* proxy, CStream& stream, uint32_t size,
                  CObjectID& rest, bool growing);
  // A chain at id whose blocks hold fewer than size bytes ends after its head and the
  // whole-page blocks that follow it; the rest of it is released.
  void CutChainToGrow(const CObjectID& id, uint32_t size);
  CClass* FindClass(CDatabaseProxy* proxy, uint16_t index, bool userDefined);
  CAnyObject* CreateInstance(CClass* cls, uint16_t index, CAnyFactory* factory);
  // The body read from stream by the block flags; cls only for a user-defined class.
  // False when the object's reader refused the stored form.
  bool ReadBody(CAnyObject* object, CClass* cls, uint8_t blockFlags, CStream& stream, uint16_t baseID);
  void WriteBody(CAnyObject* object, CClass* cls, uint8_t blockFlags, CStream& stream);
  // The first codec of "gnx.codecs" of the system database; raises 5003 without one.
  CAnyCodec* FindCodec();
  void Archive(CStream& stream);

  uint32_t m_WriteDepth;
  CStream m_WriteStream;
  CPtr<CArchiver> m_Archiver;
  gnxsys::CEvent m_CommitEvent;
  // The hand-off, under the page-cache lock.
  bool m_CommitInProgress;
  uint64_t m_BegunGeneration;
  uint64_t m_HandedGeneration;
  uint64_t m_WrittenGeneration;
  internal::TMoveLog* m_MoveLog;
  // Notes for the installed log, if any.
  void NoteDatabase(CDatabaseProxy* proxy);
  void NotePlaced(CAnyObject* object);
};

// The process's object store (g_KernelState->m_PageCache); null before it exists.
CCacheL2* GetObjectStore();

}  // namespace gnx

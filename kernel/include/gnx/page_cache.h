// CPageCache: the 64 KB pages of every connected database in memory — a fixed number
// of frames, an index from (base id, page number) to frame, and a recency list that
// decides which page leaves when a frame is needed. Pages are read through their
// database's proxy (database_proxy.h), never directly; one cache serves the process.
//
// Frames are named by their index: the recency list (index 0 the most recently used)
// and the released-frame list (linked through the 32-bit word at byte 8 of each
// released frame) hold frame indexes, never addresses.
//
// Size: "Cache L2 size" in "memory.ini" of the program folder, in bytes: absent or 0
// gives 128 frames (and 8,388,608 is written back); any other value value / 65,536
// frames, at least 8. No ini file: 128 frames.
//
// Dirty frames (page flag 0x10) leave memory only through the ordered write of their
// database (WriteDatabase), never by eviction: their old image must be in the
// database's crash-recovery copy before the file changes. Eviction takes the least
// recently used clean, unlocked frame (never index 0); when only dirty ones are left,
// frames of a headroom beyond the configured size are used — 16 times as many as the
// configured frames, reserved as address space and committed only when used — and
// when that is spent too, "internal.gnx.CCacheL2.GetPage.enought_memory" ("Can't find
// unlocked page") is raised. Frames with 0x20 or 0x40 are never evicted.
//
// The cache lives in a zero-filled region of virtual memory of its own, outside the
// kernel heap (as the kernel state does): it outlives the heap's objects it serves.
//
// Locks, in the order a thread takes them (never the other way round):
//   1. the page-cache lock (m_Lock, recursive; also the object store's lock): every
//      frame operation, the object store's blocks and the commit hand-off;
//   2. a database proxy's lock;
//   3. the heap lock of the object cache (CHeap::GetLock).
// REQUIRES of every holder of the page-cache lock: no wait on another thread while it
// is held. The file server's write-behind needs it to write, so a commit that waits
// for the write-behind (CCacheL1::Commit, WaitForCommitDone) must not run under it;
// nor may anything that can commit: a library's connection, an object's reader or
// factory. Holders do page work and the serialisation of objects being stored, and
// Receive and ReloadObject copy an object's blocks under it and build the object
// after it is released. Debug builds assert it where a commit waits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "gnx/hash.h"
#include "gnx/lock.h"
#include "gnx/object.h"
#include "gnx/page_format.h"
#include "gnxsys/mutex.h"

namespace gnx {

class CDatabaseProxy;

class CPageCache : public CAnyObject {
 public:
  using TPage = gnx::TPage;

  static constexpr uint32_t kDefaultPageCount = 128;
  static constexpr uint32_t kDefaultSizeSetting = 8388608;  // written back for 128 frames
  static constexpr uint32_t kMinPageCount = 8;
  static constexpr uint32_t kHeadroomFactor = 16;

  // A zero-filled region of exactly size bytes of its own; released by delete.
  static void* operator new(size_t size);
  static void operator delete(void* p, size_t size);

  CPageCache();
  // Clear, then the frame area and the headroom are released.
  ~CPageCache() override;

  // --- operations, in slot order ---
  // Sizes and reserves the frames: pageCount frames, or with 0 the size from
  // "memory.ini". Once only: a second call changes nothing.
  virtual void Initialize(CAnyObject* owner, uint32_t pageCount);
  // Nothing to do here; true.
  virtual bool Flush();
  // DiscardModified.
  virtual void Rollback();
  // Every page leaves the cache; every frame is free again; pending 0.
  virtual void Clear();
  // From the least recently used end to index 0, each modified frame leaves the cache
  // unwritten (DropPageAt); pending 0.
  virtual void DiscardModified();
  // Takes the page (*page when given, else the proxy's current free page) out of its
  // database's free-page chain; a page not in the chain raises
  // "internal.gnx.CCacheL2.DoUnlockFreePage".
  virtual void DoUnlockFreePage(CDatabaseProxy* proxy, TPage** page);

  // The page, read through its proxy on first use and moved to index 0; null when no
  // proxy has the base id. A negative page number asks for a frame only: it is
  // returned at index 0 as it is, neither read nor indexed. A page above 65,535 or the
  // database's last page raises "internal.CCacheL2.GetPage.bad_objectid"; a read that
  // raises leaves the frame free again.
  TPage* GetPage(int32_t pageNumber, uint16_t baseID);
  // Asks the header and first bytes of that block to be brought into the processor's
  // cache when its page is in memory: nothing is read from the database, and the
  // pages' recency is left as it is.
  void PrefetchBlock(uint16_t pageNumber, uint16_t block, uint16_t baseID);
  // The same for count blocks of one page, which is looked up once.
  void PrefetchBlocks(uint16_t pageNumber, const uint16_t* blocks, uint32_t count, uint16_t baseID);
  // Whether the index holds the page (no lock taken).
  bool IsPageLoaded(int32_t pageNumber, uint16_t baseID);
  // GetPage, then DropPageAt(0); true.
  bool DropPage(int32_t pageNumber, uint16_t baseID);
  // The frame at that recency index leaves the index and the list unwritten and is
  // released. Nothing for an index past the list.
  void DropPageAt(uint32_t index);
  // Every page of the database leaves the cache unwritten (its file was put back).
  void DropDatabase(uint16_t baseID);
  // For an object built from pages (heap block flag 0x10): the class table entry of its
  // head block's class index in its database's record, as CObjectID::GetID; else 0.
  int64_t GetClassObjID(CAnyObject* object);

  // The ordered write of one database: its modified frames (and page 0) through the
  // proxy's WriteDatabase, under the page-cache lock. Afterwards the frames are clean.
  // A failure raises and leaves the frames modified (Rollback discards them).
  void WriteDatabase(CDatabaseProxy* proxy);

  // --- state ---
  uint32_t GetPageCount() const { return m_PageCount; }
  uint32_t GetHeadroomCount() const { return m_HeadroomCount; }
  // Frames in use (the recency list's length).
  uint32_t GetUsedCount() const { return uint32_t(m_Recency.size()); }
  // The frame at that recency index; null past the list.
  TPage* GetPageAt(uint32_t index);
  // The frame's recency index; -1 when it is not in the list.
  int32_t GetPageIndex(const TPage* frame) const;
  bool IsPending() const { return m_Pending != 0; }
  void SetPending(bool value) { m_Pending = value ? 1 : 0; }
  CStoreMutex& GetLock() { return m_Lock; }

 private:
  static constexpr uint32_t kNoFrame = 0xFFFFFFFF;
  static int64_t Key(uint16_t baseID, uint32_t pageNumber) { return (int64_t(baseID) << 32) | pageNumber; }

  TPage* Frame(uint32_t frame) const;
  int32_t FrameOf(const TPage* page) const;
  uint32_t FrameCapacity() const { return m_PageCount + m_HeadroomCount; }
  void MoveToFront(uint32_t index);
  uint32_t TakeFreeFrame(bool headroom);
  uint32_t ChooseFrame();
  void ReleaseFrame(uint32_t frame);
  static uint32_t ReadPageCountSetting();

  TPage* m_Frames;                // m_PageCount frames, committed at Initialize
  uint32_t m_PageCount;
  TPage* m_Headroom;              // m_HeadroomCount frames reserved, committed when used
  uint32_t m_HeadroomCount;
  uint32_t m_HeadroomCommitted;   // headroom frames committed so far
  uint32_t m_Released;            // first released frame, kNoFrame when none
  uint32_t m_NextUnused;          // frames of the area never used so far
  std::vector<uint32_t> m_Recency;    // frame indexes, 0 most recently used
  std::vector<int64_t> m_FrameKeys;   // each frame's key in the index, -1 when none
  CHash<1024> m_Index;            // key -> frame index + 1
  CStoreMutex m_Lock;
  uint8_t m_Pending;
};

}  // namespace gnx

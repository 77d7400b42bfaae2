// CHeap: the kernel's memory manager. Every kernel object and every growable kernel
// buffer lives in it.
//
// One region ("Heap size" of "memory.ini", 4 MB by default) is committed whole at
// Initialize, inside a reservation of kGrowth times its size where the window has the
// room. Requests below 32,760 bytes are served from it by best fit over the free blocks
// keyed by size (a table of the sizes below 8 KB, a tree of the larger ones; the blocks
// of one size chain behind the first freed, through their records); a block 1 to 11
// bytes too large is passed over for one that can be split, so no free fragment under
// 12 bytes arises. A request that finds no
// block runs at most one collection; after a miss's collection that did not make room
// for its request, or left less than a quarter of the region free, none runs before
// half the region's size has been allocated again: the region grows its committed part
// within the reservation instead. Larger requests, and requests the full reservation cannot
// serve, get a reservation of their own. Freed neighbours are merged only by
// CollectGarbage. Any address finds the block that contains it: in the region, whose
// blocks lie end to end, through a table of where blocks start and a short walk along
// their headers; outside it, through the trees of the data addresses of the large object
// blocks and of the other large blocks. The object-block tree also holds the region's
// object blocks, in address order for the collector's passes.
//
// An object block's data starts on an 8-byte boundary (objects hold pointers): when a
// free block's data lies 4 off, a free 4-byte block is left in front of the object.
//
// Every block is an 8-byte header followed by its data (a multiple of 4 bytes):
//   u32 data size, u8 flags, u8 transaction mark, u16 base id (plain blocks; 0 unless
//   set). A free block's bytes 4-11 hold the handles of its duplicate chain instead.
// The region and the large blocks lie in the kernel's handle window (gnx/handle.h);
// the trees hold handles.
//
// Thread-safe: every operation holds the heap lock, which is recursive, so collector
// passes may allocate and free from inside destructors.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "gnx/btree_ex.h"
#include "gnxsys/mutex.h"

namespace gnx {

struct THeapBlock {
  uint32_t size;    // data bytes
  uint8_t flags;
  uint8_t mark;     // transaction mark; cleared with the modified flag
  uint16_t baseId;  // database of a plain block's references
};
static_assert(sizeof(THeapBlock) == 8);

class CHeap {
 public:
  static constexpr uint8_t kAllocated = 0x01;
  static constexpr uint8_t kObject = 0x02;
  static constexpr uint8_t kModified = 0x04;
  static constexpr uint8_t kStored = 0x10;
  // The collector's own bit, never answered by GetBlockFlags: an object block made since
  // the last pass that ran outside an allocation (see RunPass).
  static constexpr uint8_t kYoung = 0x20;
  static constexpr uint32_t kLargeBlock = 32760;       // aligned sizes from here on
  static constexpr uint32_t kDefaultSize = 4194304;    // bytes, when "memory.ini" has none
  static constexpr uint32_t kGrowth = 4;               // reservation, in region sizes
  static constexpr uint32_t kMinSplit = 12;            // smallest free block, header included
  static constexpr uint32_t kObjectAlignment = 8;      // of an object block's data
  // Smallest node regions of the trees; larger heaps get more (RegionsFor).
  static constexpr uint32_t kBlockTreeRegion = 393216;
  static constexpr uint32_t kFreeTreeRegion = 65536;

  CHeap();
  virtual ~CHeap();  // gives the region back; large blocks still allocated stay
  CHeap(const CHeap&) = delete;
  CHeap& operator=(const CHeap&) = delete;

  // Reserves and commits the region (size 0: from "memory.ini") and makes it one free
  // block. False when the region cannot be had.
  virtual bool Initialize(uint32_t size);

  // A block of size bytes (raised to a multiple of 4), zero-filled on request, as an
  // object block or a plain one. Null for size 0 and when no memory is left.
  void* Alloc(uint32_t size, bool zeroFill, bool isObject);
  // Grows a plain block by moving it, or keeps it when it is large enough (zeroing the
  // bytes past newSize on request); null address: Alloc; newSize 0: Free. Raises
  // "internal.gnx.CCacheL1.Realloc.memory_error" for a free block or an address that
  // is no block of this heap.
  void* Realloc(void* address, uint32_t newSize, bool zeroFill);
  // Releases a block; null and already free blocks are left alone. Raises like Realloc
  // for an address outside the region that is no large block of this heap. Returns null.
  void* Free(void* address);
  // Zero-fill and overlap-safe copy under the heap lock; false for null or size 0.
  bool Fill(void* address, uint32_t size);
  bool Copy(void* destination, const void* source, uint32_t size);

  // The header of the allocated block whose data contains address (object blocks
  // first); null when none.
  THeapBlock* FindBlock(const void* address);
  // The data address of that block, null when none.
  void* GetBlockStart(const void* address);
  uint8_t GetBlockFlags(const void* address);   // 0 when no block
  uint32_t GetBlockSize(const void* address);   // 0 when no block
  bool SetBlockFlags(const void* address, uint8_t bits);
  // Clears bits; clearing kModified clears the transaction mark too.
  bool ClearBlockFlags(const void* address, uint8_t bits);
  // True when address is exactly the data address of an object block.
  bool IsValidObject(const void* address);
  // True when address lies on the calling thread's stack (its range must be recorded).
  static bool IsStackPtr(const void* address);

  // The heap lock, for callers that hold it across several operations. It comes last
  // in the kernel's lock order (gnx/page_cache.h): a holder never takes the page-cache
  // lock, and never waits on another thread.
  gnxsys::CMutex& GetLock() { return m_Lock; }

  // Runs DoCollectGarbage, then rebuilds the free tree, merging free neighbours; a
  // merged free block of 64 KB or more gives the memory of its whole pages back (they
  // read as zeros when next used).
  void CollectGarbage();
  // Collector pass for one database: deletes the objects of that base id that no
  // in-memory pointer holds.
  void UnloadObjects(uint16_t baseId);

  // Writes the dump file: a header (its length, the region size, the region's base
  // address, the record count; addresses as u64), the class records (each the virtual
  // table address of a registered class's instances and the class's identifier, both
  // u64; at most 341), then the raw region. The file is
  // the "HeapDumpFile" setting (relative to the program folder; "gnxheap.dmp" by
  // default), written with mode 0600 as a new file that replaces the old one only
  // once complete (WriteDumpImage renames it). False when it cannot be written.
  bool WriteDumpHeader();
  bool WriteDumpImage();

  // Statistics queries. The heap keeps no statistics: each logs one line holding its
  // own name (raised at the level message) and answers a fixed value.
  bool GetCacheL1Status();      // true
  void GetCacheL1Info();
  bool GetCacheL1Location();    // true
  bool GetCacheL1Buffer();      // true
  uint32_t GetCacheL1Size();    // 1
  uint32_t GetCacheL1Limit();   // 1
  uint32_t GetCacheL1Allocated();  // 0
  uint32_t GetCacheL1Flags();   // 0
  void GetCacheL1Owners();
  void SetCacheL1Marker();

  char* GetRegionBase() const { return m_RegionBase; }
  uint32_t GetRegionSize() const { return m_RegionSize; }  // grows up to the reservation
  uint32_t GetReservedSize() const { return m_Reserved; }
  // Collections run because an allocation missed, since Initialize.
  uint32_t GetMissCollections() const { return m_MissCollections; }
  // Bytes allocated since the last collection (a region this large may take its
  // garbage a long way before a miss collects it).
  uint32_t GetAllocatedSinceCollection() const { return m_SinceCollection; }

  // Node-region sizes of the block trees and of the free tree for a region of
  // regionSize bytes: never below the fixed figures, enough for every block it holds.
  static uint32_t BlockTreeRegionFor(uint32_t regionSize);
  static uint32_t FreeTreeRegionFor(uint32_t regionSize);

 protected:
  // Called for every object block before it is released.
  virtual void DoBeforeFreeObject(void* address);
  // Collector passes over the objects of the kernel's object heap, in address order,
  // with the collector switch on (releasing an object's last pointer deletes it).
  // Blocks whose object was never constructed are passed over. A heap that is not the
  // kernel's object heap holds no objects: its passes do nothing.
  //   DoReset: deletes the objects no pointer holds and unmarks the modified others
  //   (after a failed commit, and when the object cache goes). The walk runs again
  //   while it deleted something: an object deleted late in the walk may let go of
  //   the last pointer into one already passed (a pointer to an embedded object
  //   never deletes on release), and what a reset leaves behind at the cache's end is
  //   never destroyed, whatever it holds outside the heap.
  //   DoCollectGarbage: deletes the objects no pointer holds, except modified ones
  //   that a stored reference still names.
  // A pass run because an allocation missed may run inside a constructor whose object
  // no pointer holds yet, or before a new object is handed to its holder: it spares the
  // objects that a word of the calling thread's stack or registers points into. When
  // another thread made objects since the last pass that ran outside an allocation (or
  // the stack cannot be read whole), it spares every object made since then instead.
  virtual void DoReset();
  virtual void DoCollectGarbage();

  gnxsys::CMutex m_Lock;

 private:
  bool InRegion(const void* address) const;
  THeapBlock* Header(uint32_t handle) const;
  THeapBlock* Contains(CBTreeEx& tree, uint32_t handle) const;
  THeapBlock* RegionBlock(const void* address) const;
  void NoteStart(const THeapBlock* header);
  void BlocksDropped();
  bool IsLargeBlock(const void* address);
  uint32_t ObjectLead(uint32_t freeRecord, bool aligned) const;
  bool Fits(uint32_t freeRecord, uint32_t size, bool aligned) const;
  void* AllocFromRegion(uint32_t size, bool zeroFill, bool isObject);
  void* AllocLarge(uint32_t size, bool zeroFill, bool isObject);
  uint32_t FindFree(uint32_t size, bool aligned);
  bool StackHeldObjects(std::vector<uint32_t>& held);
  bool Grow(uint32_t need);
  void Enter(void* data, THeapBlock* header, bool isObject, bool zeroFill);
  void ToFreeTree(THeapBlock* header);
  void FromFreeTree(uint32_t record);
  uint32_t CeilingFree(uint32_t size) const;
  void ClearFreeTree();
  void ReleaseRegion();
  // Runs one collector pass: decide says for each constructed object whether to
  // delete it (and may change what it keeps). True when the pass deleted an object.
  template <class TDecide>
  bool RunPass(TDecide decide);
  std::string DumpPath() const;

  CBTreeEx m_ObjectBlocks;
  CBTreeEx m_PlainBlocks;
  CBTreeEx m_FreeBlocks;
  char* m_RegionBase;
  uint32_t m_RegionSize;
  uint32_t m_Reserved;          // bytes the region may grow to
  uint32_t m_MissPasses;        // collections running because an allocation missed
  uint32_t m_MissCollections;
  uint32_t m_SinceCollection;   // bytes allocated since the last collection
  uint32_t m_Threshold;         // of m_SinceCollection, before a miss may collect
  uintptr_t m_YoungThread;      // the thread that made the young objects
  bool m_MixedYoung;            // another thread made young objects too
  // The free blocks of each size below kSizeTable, by size / 4: the head of the size's
  // chain (0: no free block of that size) and the last of it; a bit per size that has
  // a block and a bit per nonzero word of those bits. The free tree holds the larger
  // sizes only. The chains are the ones the free tree keeps for its keys: the head's
  // last-duplicate link names the last record, the next-duplicate links run from the
  // head to it.
  struct TSizeEntry {
    uint32_t head;
    uint32_t last;
  };
  static constexpr uint32_t kSizeTable = 8192;
  static constexpr uint32_t kSizeSlots = kSizeTable / 4;
  static constexpr uint32_t kSizeTableBytes = kSizeSlots * sizeof(TSizeEntry);
  TSizeEntry* m_Sizes;  // kSizeSlots entries, from Initialize on
  uint64_t m_SizeBits[kSizeSlots / 64];
  uint64_t m_SizeWords;
  static_assert(kSizeSlots / 64 <= 64, "one word of word bits");

  // Where the region's blocks start: for each kStartChunk bytes of the reservation,
  // 1 + (offset in the chunk) / 4 of the first block header that starts in it, 0 when
  // none. Splits add starts; only a collection's merging takes them away, and it
  // writes the table anew. Zero-filled memory of its own, from Initialize on.
  static constexpr uint32_t kStartChunk = 128;
  uint8_t* m_Starts;
  uint32_t m_StartsBytes;
  // Advanced under the heap lock whenever a block leaves the heap: FindBlock's memo of
  // the last answer is believed only under the epoch it was found in. Each heap starts
  // a range of its own, so a memo never outlives its heap.
  std::atomic<uint64_t> m_BlockEpoch;

  friend struct CHeapProbe;  // the tests' walk of the region
};

}  // namespace gnx

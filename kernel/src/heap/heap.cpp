// The object heap: region, large blocks, block lookup, merging and the dump.
#include "gnx/heap.h"

#include <fcntl.h>
#include <unistd.h>

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

#include "heap/address_window.h"
#include "gnx/client.h"
#include "gnx/database_proxy.h"
#include "gnx/handle.h"
#include "gnx/kernel_state.h"
#include "gnx/lock.h"
#include "gnx/startup_record.h"
#include "gnxsys/thread.h"
#include "heap/heap_settings.h"
#include "heap/virtual_memory.h"
#include "platform/settings.h"

namespace gnx {
namespace {

constexpr char16_t kReallocKey[] = u"internal.gnx.CCacheL1.Realloc.memory_error";
constexpr char16_t kNotAllocated[] = u"Buffer is not allocated or already free";
constexpr char16_t kNotOurs[] = u"Buffer is not valid or created in another memory menager";
constexpr uint32_t kHeaderSize = sizeof(THeapBlock);
// Large blocks the block trees have room for beside the region's own blocks.
constexpr uint32_t kLargeBlockRoom = 16384;
// A free stretch at least this long gives the memory of its pages back at a collection:
// what a passing burst of allocations touched (a day's track read from its file) would
// otherwise stay resident for the program's life. Shorter stretches keep theirs, as the
// blocks carved from them soon would only fault their pages in again.
constexpr uint32_t kDiscardBytes = 65536;

// Counts a collection run because an allocation missed, for as long as it runs.
struct TCounted {
  explicit TCounted(uint32_t& count) : m_Count(count) { ++m_Count; }
  ~TCounted() { --m_Count; }
  TCounted(const TCounted&) = delete;
  TCounted& operator=(const TCounted&) = delete;
  uint32_t& m_Count;
};

THeapBlock* HeaderOf(const void* data) {
  return reinterpret_cast<THeapBlock*>(static_cast<char*>(const_cast<void*>(data)) - kHeaderSize);
}
char* DataOf(THeapBlock* h) { return reinterpret_cast<char*>(h) + kHeaderSize; }

// Flags, mark, base id and the first data word: the free record's chain links.
void ClearLinks(THeapBlock* h) { std::memset(reinterpret_cast<char*>(h) + 4, 0, 8); }

uint32_t Aligned4(uint32_t size) { return (size + 3u) & ~3u; }

// Every reference assigned asks which block holds it (FindBlock), and consecutive
// questions mostly name one of two holders (a record being read and the buffer its
// reader just made; an array and its new item): each thread remembers the last two
// blocks it found or made. An allocated block keeps its place and size until it is
// freed or moved, so the answers stay right until a block leaves the heap; each such
// removal advances the heap's epoch, and an answer is believed only under the epoch it
// was found in. The epoch is read before the heap is asked, so a block freed while the
// answer is being kept leaves a memo that is void from the start. Each heap counts in a
// range of its own (2^40 removals wide), so a heap made where another was never meets
// its memos.
std::atomic<uint64_t> g_EpochRanges{0};
uint64_t NewEpochRange() { return (g_EpochRanges.fetch_add(1, std::memory_order_relaxed) + 1) << 40; }

struct TLastBlock {
  const CHeap* heap = nullptr;
  uint64_t epoch = 0;
  uint32_t start = 0;  // handle of the block's data
  uint32_t size = 0;
  THeapBlock* header = nullptr;

  bool Holds(const CHeap* h, uint64_t now, uint32_t handle) const {
    return heap == h && epoch == now && handle && handle - start < size;
  }
};
struct TLastBlocks {
  TLastBlock last[2];  // the latest first

  void Keep(const TLastBlock& block) {
    last[1] = last[0];
    last[0] = block;
  }
  // The remembered block that holds handle, null when none.
  THeapBlock* Find(const CHeap* heap, uint64_t now, uint32_t handle) {
    if (last[0].Holds(heap, now, handle)) return last[0].header;
    if (!last[1].Holds(heap, now, handle)) return nullptr;
    std::swap(last[0], last[1]);
    return last[0].header;
  }
};
// Asked at every block look-up; the kernel is loaded with the program, so its thread
// variables can take the static model (no look-up call per access).
__attribute__((tls_model("initial-exec"))) thread_local TLastBlocks t_LastBlocks;

// An allocated block of the region is shorter than kLargeBlock, so one that holds an
// address and began before the address's chunk began within this many chunks before it.
constexpr uint32_t StartChunksBack(uint32_t chunk) { return (CHeap::kLargeBlock + kHeaderSize + chunk - 1) / chunk; }

// Bytes of the table of starts for a reservation, in whole pages.
uint32_t StartsBytesFor(uint32_t reserved, uint32_t chunk) {
  const uint64_t chunks = (uint64_t{reserved} + chunk - 1) / chunk;
  return static_cast<uint32_t>((chunks + window::kPageSize - 1) & ~uint64_t{window::kPageSize - 1});
}

}  // namespace

// Writers hold the heap lock; FindBlock's memo reads without it.
inline void CHeap::BlocksDropped() {
  m_BlockEpoch.store(m_BlockEpoch.load(std::memory_order_relaxed) + 1, std::memory_order_release);
}

CHeap::CHeap()
    : m_RegionBase(nullptr), m_RegionSize(0), m_Reserved(0), m_MissPasses(0), m_MissCollections(0),
      m_SinceCollection(0), m_Threshold(0), m_YoungThread(0), m_MixedYoung(false),
      m_Sizes(nullptr), m_SizeBits{}, m_SizeWords(0), m_Starts(nullptr), m_StartsBytes(0),
      m_BlockEpoch(NewEpochRange()) {}

CHeap::~CHeap() { ReleaseRegion(); }

void CHeap::ReleaseRegion() {
  BlocksDropped();
  m_ObjectBlocks.Clear(true);
  m_PlainBlocks.Clear(true);
  ClearFreeTree();
  m_FreeBlocks.Clear(true);
  if (m_Sizes) {
    vm::Decommit(m_Sizes, kSizeTableBytes);
    vm::Release(m_Sizes, kSizeTableBytes);
    m_Sizes = nullptr;
  }
  if (m_Starts) {
    vm::Decommit(m_Starts, m_StartsBytes);
    vm::Release(m_Starts, m_StartsBytes);
    m_Starts = nullptr;
    m_StartsBytes = 0;
  }
  if (m_RegionBase) window::Release(m_RegionBase);
  m_RegionBase = nullptr;
  m_RegionSize = 0;
  m_Reserved = 0;
}

uint32_t CHeap::BlockTreeRegionFor(uint32_t regionSize) {
  uint32_t need = CBTreeEx::RegionSizeFor(regionSize / kMinSplit + kLargeBlockRoom);
  return need > kBlockTreeRegion ? need : kBlockTreeRegion;
}

uint32_t CHeap::FreeTreeRegionFor(uint32_t regionSize) {
  // The free tree holds one record per distinct size; k distinct sizes take at least
  // 2k^2 bytes of region, so there are at most sqrt(size / 2) of them.
  uint32_t distinct = static_cast<uint32_t>(std::sqrt(regionSize / 2.0)) + 64;
  uint32_t need = CBTreeEx::RegionSizeFor(distinct);
  return need > kFreeTreeRegion ? need : kFreeTreeRegion;
}

bool CHeap::Initialize(uint32_t size) {
  CLock guard(m_Lock);
  if (size == 0) size = internal::ReadHeapSizeSetting();
  size &= ~3u;
  if (size < 2 * kHeaderSize) return false;
  ReleaseRegion();
  // The room to grow is a wish: a window without it still gives the region alone.
  void* base = nullptr;
  uint64_t reserved = 0;
  for (uint64_t factor = kGrowth; !base && factor >= 1; factor /= 2) {
    reserved = uint64_t{size} * factor;
    if (reserved > 0xFFFF0000u) continue;
    base = window::Reserve(static_cast<uint32_t>(reserved), size);
  }
  if (!base) return false;
  // The size table and the table of block starts live beside the trees' nodes, in
  // memory of their own, zero-filled (the pages of the starts of a region that has not
  // grown yet are never touched).
  const uint32_t startsBytes = StartsBytesFor(static_cast<uint32_t>(reserved), kStartChunk);
  void* table = vm::Reserve(kSizeTableBytes);
  void* starts = vm::Reserve(startsBytes);
  if (!table || !starts || !vm::Commit(table, kSizeTableBytes) || !vm::Commit(starts, startsBytes)) {
    if (table) vm::Release(table, kSizeTableBytes);
    if (starts) vm::Release(starts, startsBytes);
    window::Release(base);
    return false;
  }
  m_Sizes = static_cast<TSizeEntry*>(table);
  m_Starts = static_cast<uint8_t*>(starts);
  m_StartsBytes = startsBytes;
  m_RegionBase = static_cast<char*>(base);
  m_RegionSize = size;
  m_Reserved = static_cast<uint32_t>(reserved);
  m_MissCollections = 0;
  m_SinceCollection = 0;
  m_Threshold = 0;
  m_ObjectBlocks.Initialize(BlockTreeRegionFor(m_Reserved));
  m_PlainBlocks.Initialize(BlockTreeRegionFor(m_Reserved));
  m_FreeBlocks.Initialize(FreeTreeRegionFor(m_Reserved));
  m_FreeBlocks.SetIndirect(true);
  THeapBlock* all = reinterpret_cast<THeapBlock*>(m_RegionBase);
  all->size = size - kHeaderSize;
  NoteStart(all);
  ToFreeTree(all);
  return true;
}

inline bool CHeap::InRegion(const void* address) const {
  const char* p = static_cast<const char*>(address);
  return m_RegionBase && p >= m_RegionBase + kHeaderSize && p < m_RegionBase + m_RegionSize;
}

inline THeapBlock* CHeap::Header(uint32_t handle) const { return static_cast<THeapBlock*>(HandleToPtr(handle)); }

// The block of tree whose data contains the address with that handle, or null.
THeapBlock* CHeap::Contains(CBTreeEx& tree, uint32_t handle) const {
  uint32_t start = tree.Find(handle, false);
  if (!start) return nullptr;
  THeapBlock* h = HeaderOf(HandleToPtr(start));
  return handle - start < h->size ? h : nullptr;
}

inline void CHeap::NoteStart(const THeapBlock* header) {
  const uint32_t off = static_cast<uint32_t>(reinterpret_cast<const char*>(header) - m_RegionBase);
  uint8_t& first = m_Starts[off / kStartChunk];
  const uint8_t at = static_cast<uint8_t>(off % kStartChunk / 4 + 1);
  if (!first || at < first) first = at;
}

// The allocated block of the region whose data holds address, or null: the last block
// that starts at or before it, walked to along the headers from the first start of its
// chunk, or of the nearest earlier chunk that has one. REQUIRES: InRegion(address).
THeapBlock* CHeap::RegionBlock(const void* address) const {
  const uint32_t off = static_cast<uint32_t>(static_cast<const char*>(address) - m_RegionBase);
  uint32_t chunk = off / kStartChunk;
  auto firstStart = [this](uint32_t c) { return uint64_t{c} * kStartChunk + (m_Starts[c] - 1u) * 4u; };
  if (!m_Starts[chunk] || firstStart(chunk) > off) {
    // The block began before this chunk, at the last start of an earlier one.
    constexpr uint32_t kBack = StartChunksBack(kStartChunk);
    const uint32_t stop = chunk > kBack ? chunk - kBack : 0;
    do {
      if (chunk == stop) return nullptr;  // a block that long is no allocated one
      --chunk;
    } while (!m_Starts[chunk]);
  }
  uint64_t at = firstStart(chunk);
  for (;;) {
    const uint64_t next = at + kHeaderSize + reinterpret_cast<const THeapBlock*>(m_RegionBase + at)->size;
    if (next > off) break;
    at = next;
  }
  THeapBlock* h = reinterpret_cast<THeapBlock*>(m_RegionBase + at);
  if (!(h->flags & kAllocated) || off < at + kHeaderSize || off - at - kHeaderSize >= h->size) return nullptr;
  return h;
}

bool CHeap::IsLargeBlock(const void* address) {
  if (!window::Contains(address) || InRegion(address)) return false;
  uint32_t h = FindHandle(address);
  return m_ObjectBlocks.Find(h, false) == h || m_PlainBlocks.Find(h, false) == h;
}

inline void CHeap::Enter(void* data, THeapBlock* header, bool isObject, bool zeroFill) {
  if (zeroFill) std::memset(data, 0, header->size);
  header->flags = isObject ? (kAllocated | kObject | kYoung) : kAllocated;
  if (isObject) {
    const uintptr_t self = static_cast<uintptr_t>(pthread_self());
    if (m_YoungThread != self) {
      m_MixedYoung = m_MixedYoung || m_YoungThread != 0;
      m_YoungThread = self;
    }
  }
  // The region's plain blocks are found through the table of starts alone.
  if (isObject) m_ObjectBlocks.Append(PtrToHandle(data));
  else if (!InRegion(data)) m_PlainBlocks.Append(PtrToHandle(data));
}

// A freed block goes to the end of its size's chain, or stands for its size alone.
inline void CHeap::ToFreeTree(THeapBlock* header) {
  ClearLinks(header);
  const uint32_t record = PtrToHandle(header);
  if (header->size >= kSizeTable) {
    m_FreeBlocks.Append(record);
    return;
  }
  const uint32_t slot = header->size / 4;
  TSizeEntry& entry = m_Sizes[slot];
  if (entry.head) {
    m_FreeBlocks.Chain(entry.head, entry.last, record);
    entry.last = record;
    return;
  }
  entry = TSizeEntry{record, record};
  m_SizeBits[slot / 64] |= uint64_t{1} << (slot % 64);
  m_SizeWords |= uint64_t{1} << (slot / 64);
}

// Takes record, the head of its size, out of the free set; the next of its chain, if
// any, takes the head's place and its link to the chain's last record (the removed
// head's own links are left as they were).
inline void CHeap::FromFreeTree(uint32_t record) {
  CBTreeEx::TRecord* r = static_cast<CBTreeEx::TRecord*>(HandleToPtr(record));
  const uint32_t size = r->key;
  if (size >= kSizeTable) {
    m_FreeBlocks.DeleteHead(record);
    return;
  }
  const uint32_t slot = size / 4;
  TSizeEntry& entry = m_Sizes[slot];
  if (const uint32_t next = r->nextDuplicate) {
    CBTreeEx::TRecord* first = static_cast<CBTreeEx::TRecord*>(HandleToPtr(next));
    if (entry.last == next) {  // alone now; only written, so its line is not waited for
      first->lastDuplicate = 0;
      first->nextDuplicate = 0;
    } else {
      first->lastDuplicate = entry.last;
    }
    entry.head = next;
    return;
  }
  entry = TSizeEntry{};
  uint64_t& bits = m_SizeBits[slot / 64];
  bits &= ~(uint64_t{1} << (slot % 64));
  if (!bits) m_SizeWords &= ~(uint64_t{1} << (slot / 64));
}

// The ceiling search over the free set: the head of the smallest free size at or above
// size.
inline uint32_t CHeap::CeilingFree(uint32_t size) const {
  if (size >= kSizeTable) return m_FreeBlocks.Find(size, true);
  uint32_t word = size / 4 / 64;
  uint64_t bits = m_SizeBits[word] & (~uint64_t{0} << (size / 4 % 64));
  if (!bits) {
    const uint64_t words = m_SizeWords & ~((uint64_t{2} << word) - 1);  // the words after it
    if (!words) return m_FreeBlocks.Find(kSizeTable, true);
    word = static_cast<uint32_t>(__builtin_ctzll(words));
    bits = m_SizeBits[word];
  }
  return m_Sizes[word * 64 + static_cast<uint32_t>(__builtin_ctzll(bits))].head;
}

void CHeap::ClearFreeTree() {
  m_FreeBlocks.Clear(false);
  for (uint32_t word = 0; word < kSizeSlots / 64; ++word) {
    for (uint64_t bits = m_SizeBits[word]; bits && m_Sizes; bits &= bits - 1)
      m_Sizes[word * 64 + static_cast<uint32_t>(__builtin_ctzll(bits))] = TSizeEntry{};
    m_SizeBits[word] = 0;
  }
  m_SizeWords = 0;
}

void* CHeap::Alloc(uint32_t size, bool zeroFill, bool isObject) {
  if (size == 0 || size > 0xFFFFFFFFu - 2 * window::kPageSize) return nullptr;
  size = Aligned4(size);
  CLock guard(m_Lock);
  // A commit the system refuses has the kernel's memory observer collect from inside
  // this call: that pass counts as a miss, so it spares the loose objects the caller
  // still holds, among them the one whose constructor is asking.
  TCounted missing(m_MissPasses);
  void* p = size < kLargeBlock && m_RegionBase ? AllocFromRegion(size, zeroFill, isObject) : nullptr;
  if (!p) p = AllocLarge(size, zeroFill, isObject);
  // The next look-ups of the thread mostly name the block just made (a new object's
  // constructor and its reader ask where it lies): the memo starts with it. The lock
  // is held, so the epoch read is the one the block stands under.
  if (p)
    t_LastBlocks.Keep(
        {this, m_BlockEpoch.load(std::memory_order_relaxed), PtrToHandle(p), HeaderOf(p)->size, HeaderOf(p)});
  return p;
}

// Objects hold pointers, so their data must lie on an 8-byte boundary; block sizes are
// multiples of 4 only. A free block whose data lies 4 off gives an object the room
// after a free 4-byte block of its own (12 bytes with its header). Plain blocks whose
// size is a multiple of 8 get the same: they are the buffers of arrays of pointers and
// of 8-byte numbers (the memory buffers ask for such sizes), whose items would
// otherwise lie 4 off whenever a block of 4 mod 8 bytes went before them.
inline uint32_t CHeap::ObjectLead(uint32_t freeRecord, bool aligned) const {
  if (!aligned) return 0;
  return reinterpret_cast<uintptr_t>(DataOf(Header(freeRecord))) % kObjectAlignment ? kMinSplit : 0;
}

// Whether the free block can hold size bytes (after its lead) with no remainder or
// one that can stand as a free block.
inline bool CHeap::Fits(uint32_t freeRecord, uint32_t size, bool aligned) const {
  uint64_t need = uint64_t{size} + ObjectLead(freeRecord, aligned);
  uint32_t have = Header(freeRecord)->size;
  return have == need || have >= need + kMinSplit;
}

// The best-fit free block for size bytes, 0 when none. A block 1 to 11 bytes too large
// is passed over for one that splits; an aligned block may need 12 more for its lead.
inline uint32_t CHeap::FindFree(uint32_t size, bool aligned) {
  uint32_t found = CeilingFree(size);
  if (found && !Fits(found, size, aligned)) found = CeilingFree(size + kMinSplit);
  if (found && !Fits(found, size, aligned)) found = CeilingFree(size + 2 * kMinSplit);
  return found;
}

// Commits more of the reservation as one free block after the region's last block:
// at least need bytes with its header, and a quarter of the region at a time, so that
// growing stays rare. False when the reservation has no such room.
bool CHeap::Grow(uint32_t need) {
  const uint32_t room = m_Reserved - m_RegionSize;
  uint64_t step = std::max<uint64_t>(uint64_t{need} + kHeaderSize, m_RegionSize / 4);
  step = std::min<uint64_t>(std::max<uint64_t>(step, 65536), room) & ~uint64_t{3};
  if (step < uint64_t{need} + kHeaderSize) return false;
  if (!window::CommitTo(m_RegionBase, static_cast<uint32_t>(m_RegionSize + step))) return false;
  THeapBlock* tail = reinterpret_cast<THeapBlock*>(m_RegionBase + m_RegionSize);
  tail->size = static_cast<uint32_t>(step) - kHeaderSize;
  m_RegionSize += static_cast<uint32_t>(step);
  NoteStart(tail);
  ToFreeTree(tail);
  return true;
}

// Best fit. A miss collects at most once, and not before the threshold the last
// collection left, then grows the region; null when even the reservation has no room.
inline void* CHeap::AllocFromRegion(uint32_t size, bool zeroFill, bool isObject) {
  const bool aligned = isObject || size % kObjectAlignment == 0;
  uint32_t found = FindFree(size, aligned);
  if (!found && m_SinceCollection >= m_Threshold) {
    ++m_MissCollections;
    TCounted missing(m_MissPasses);
    CollectGarbage();
    found = FindFree(size, aligned);
    // A collection that did not make room for this request is not repeated at the next.
    if (!found) m_Threshold = std::max(m_Threshold, m_RegionSize / 2);
  }
  // Room for the request beside an object's lead and a remainder that can stand.
  if (!found && Grow(size + 3 * kMinSplit)) found = FindFree(size, aligned);
  if (!found) return nullptr;
  const uint32_t lead = ObjectLead(found, aligned);
  THeapBlock* front = Header(found);
  THeapBlock* h = reinterpret_cast<THeapBlock*>(reinterpret_cast<char*>(front) + lead);
  const uint32_t have = front->size - lead;  // from h's header on
  THeapBlock* rest = have == size ? nullptr : reinterpret_cast<THeapBlock*>(DataOf(h) + size);
  if (lead) NoteStart(h);
  if (rest) NoteStart(rest);
  // A large block split into a large remainder: the remainder takes the block's place
  // in the free tree when no other size lies between theirs (carving from the region's
  // big free tail), where leaving and entering would both descend and rebalance.
  bool replaced = false;
  if (rest) {
    rest->size = have - size - kHeaderSize;
    if (rest->size >= kSizeTable) {
      ClearLinks(rest);
      replaced = m_FreeBlocks.ReplaceAlone(found, PtrToHandle(rest));
    }
  }
  if (!replaced) FromFreeTree(found);  // the found record is the head of its size
  if (lead) {
    front->size = lead - kHeaderSize;
    ToFreeTree(front);
  }
  if (rest && !replaced) ToFreeTree(rest);
  h->size = size;
  ClearLinks(h);
  void* data = DataOf(h);
  Enter(data, h, isObject, zeroFill);
  m_SinceCollection += size + kHeaderSize;
  return data;
}

void* CHeap::AllocLarge(uint32_t size, bool zeroFill, bool isObject) {
  void* p = window::Allocate(size + kHeaderSize);
  if (!p) return nullptr;
  THeapBlock* h = static_cast<THeapBlock*>(p);
  h->size = window::SizeOf(p) - kHeaderSize;
  ClearLinks(h);
  void* data = DataOf(h);
  Enter(data, h, isObject, zeroFill);
  m_SinceCollection += size;
  return data;
}

void* CHeap::Free(void* address) {
  if (!address) return nullptr;
  CLock guard(m_Lock);
  if (InRegion(address)) {
    THeapBlock* h = HeaderOf(address);
    if (!(h->flags & kAllocated)) return nullptr;
    bool isObject = h->flags & kObject;
    if (isObject) {
      DoBeforeFreeObject(address);
      m_ObjectBlocks.Delete(PtrToHandle(address));
    }
    BlocksDropped();
    ToFreeTree(h);
    return nullptr;
  }
  if (!IsLargeBlock(address)) CClient::RaiseException(nullptr, kReallocKey, kNotOurs);
  THeapBlock* h = HeaderOf(address);
  bool isObject = h->flags & kObject;
  if (isObject) DoBeforeFreeObject(address);
  (isObject ? m_ObjectBlocks : m_PlainBlocks).Delete(PtrToHandle(address));
  BlocksDropped();
  window::Release(h);
  return nullptr;
}

void* CHeap::Realloc(void* address, uint32_t newSize, bool zeroFill) {
  if (!address) return Alloc(newSize, zeroFill, false);
  newSize = Aligned4(newSize);
  if (newSize == 0) return Free(address);
  CLock guard(m_Lock);
  bool inRegion = InRegion(address);
  THeapBlock* old = HeaderOf(address);
  if (inRegion ? !(old->flags & kAllocated) : !IsLargeBlock(address))
    CClient::RaiseException(nullptr, kReallocKey, inRegion ? kNotAllocated : kNotOurs);
  if (old->size >= newSize) {
    if (zeroFill) std::memset(static_cast<char*>(address) + newSize, 0, old->size - newSize);
    return address;
  }
  void* moved = Alloc(newSize, zeroFill, false);
  if (!moved) return nullptr;
  THeapBlock* h = HeaderOf(moved);
  uint32_t capacity = h->size;
  // Header and data travel together: the flags and the base id stay with the bytes.
  std::memcpy(h, old, old->size + kHeaderSize);
  h->size = capacity;
  h->flags = static_cast<uint8_t>((h->flags & ~kObject) | kAllocated);  // it is in the plain tree
  if (inRegion) {
    if (old->flags & kObject) m_ObjectBlocks.Delete(PtrToHandle(address));
    BlocksDropped();
    ToFreeTree(old);
  } else {
    old->flags &= static_cast<uint8_t>(~kObject);
    m_ObjectBlocks.Delete(PtrToHandle(address));
    m_PlainBlocks.Delete(PtrToHandle(address));
    BlocksDropped();
    window::Release(old);
  }
  return moved;
}

bool CHeap::Fill(void* address, uint32_t size) {
  if (!address || !size) return false;
  CLock guard(m_Lock);
  std::memset(address, 0, size);
  return true;
}

bool CHeap::Copy(void* destination, const void* source, uint32_t size) {
  if (!destination || !source || !size) return false;
  CLock guard(m_Lock);
  std::memmove(destination, source, size);
  return true;
}

THeapBlock* CHeap::FindBlock(const void* address) {
  if (!window::Contains(address)) return nullptr;
  const uint64_t epoch = m_BlockEpoch.load(std::memory_order_acquire);
  if (THeapBlock* known = t_LastBlocks.Find(this, epoch, PtrToHandle(address))) return known;
  CLock guard(m_Lock);
  THeapBlock* b = nullptr;
  if (InRegion(address)) {
    b = RegionBlock(address);
  } else {
    uint32_t h = FindHandle(address);
    b = Contains(m_ObjectBlocks, h);
    if (!b) b = Contains(m_PlainBlocks, h);
  }
  if (b) t_LastBlocks.Keep({this, epoch, PtrToHandle(DataOf(b)), b->size, b});
  return b;
}

void* CHeap::GetBlockStart(const void* address) {
  THeapBlock* h = FindBlock(address);
  return h ? DataOf(h) : nullptr;
}

uint8_t CHeap::GetBlockFlags(const void* address) {
  THeapBlock* h = FindBlock(address);
  return h ? static_cast<uint8_t>(h->flags & ~kYoung) : 0;
}

uint32_t CHeap::GetBlockSize(const void* address) {
  CLock guard(m_Lock);
  THeapBlock* h = FindBlock(address);
  return h ? h->size : 0;
}

bool CHeap::SetBlockFlags(const void* address, uint8_t bits) {
  CLock guard(m_Lock);
  THeapBlock* h = FindBlock(address);
  if (!h) return false;
  h->flags |= bits;
  return true;
}

bool CHeap::ClearBlockFlags(const void* address, uint8_t bits) {
  CLock guard(m_Lock);
  THeapBlock* h = FindBlock(address);
  if (!h) return false;
  h->flags &= static_cast<uint8_t>(~bits);
  if (bits & kModified) h->mark = 0;
  return true;
}

bool CHeap::IsValidObject(const void* address) {
  if (!window::Contains(address)) return false;
  // The memo's block answers without the lock while it stands (see FindBlock): its
  // object bit never changes while it is allocated.
  const uint64_t epoch = m_BlockEpoch.load(std::memory_order_acquire);
  if (THeapBlock* known = t_LastBlocks.Find(this, epoch, PtrToHandle(address)))
    return DataOf(known) == address && (known->flags & kObject);
  CLock guard(m_Lock);
  if (InRegion(address)) {
    const THeapBlock* b = RegionBlock(address);
    return b && DataOf(const_cast<THeapBlock*>(b)) == address && (b->flags & kObject);
  }
  uint32_t h = FindHandle(address);
  return h && m_ObjectBlocks.Find(h, false) == h;
}

bool CHeap::IsStackPtr(const void* address) { return gnxsys::CThread::IsStackPtr(address); }

void CHeap::CollectGarbage() {
  CLock guard(m_Lock);
  m_SinceCollection = 0;  // allocations of the pass's own destructors count for the next
  // A destructor's miss grows the region, never collects inside; a pass that throws
  // leaves the threshold as it found it.
  struct TRestore {
    uint32_t& threshold;
    uint32_t before;
    ~TRestore() {
      if (threshold == UINT32_MAX) threshold = before;
    }
  } restore{m_Threshold, m_Threshold};
  const uint32_t threshold = m_Threshold;
  m_Threshold = UINT32_MAX;
  DoCollectGarbage();
  ClearFreeTree();
  // Merging takes starts away: the table is written anew, block by block.
  if (m_Starts) std::memset(m_Starts, 0, (m_RegionSize + kStartChunk - 1) / kStartChunk);
  uint64_t off = 0, free = 0;
  while (off + kHeaderSize <= m_RegionSize) {
    THeapBlock* h = reinterpret_cast<THeapBlock*>(m_RegionBase + off);
    NoteStart(h);
    uint64_t next = off + kHeaderSize + h->size;
    if (!(h->flags & kAllocated)) {
      ClearLinks(h);
      while (next + kHeaderSize <= m_RegionSize) {
        THeapBlock* n = reinterpret_cast<THeapBlock*>(m_RegionBase + next);
        if (n->flags & kAllocated) break;
        h->size += n->size + kHeaderSize;
        next += kHeaderSize + n->size;
      }
      ToFreeTree(h);
      free += h->size;
      // The free record (size and chain links) stays.
      if (h->size >= kDiscardBytes)
        vm::Discard(reinterpret_cast<char*>(h) + kMinSplit, h->size + kHeaderSize - kMinSplit);
    }
    off = next;
  }
  // A miss's collection that left less than a quarter of the region free is not worth
  // repeating before half the region's size has been allocated again: the misses until
  // then grow the region instead.
  m_Threshold = !m_MissPasses ? threshold : free < m_RegionSize / 4 ? m_RegionSize / 2 : 0;
}

void CHeap::DoBeforeFreeObject(void*) {}

std::string CHeap::DumpPath() const {
  std::string name = platform::GetSetting("HeapDumpFile", "gnxheap.dmp");
  if (!name.empty() && name[0] == '/') return name;
  return platform::ProgramFolder() + "/" + name;
}

namespace {

void PutU32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}
void PutU64(std::string& out, uint64_t v) {
  for (int i = 0; i < 8; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

bool WriteAll(int fd, const char* p, size_t n) {
  while (n) {
    ssize_t w = ::write(fd, p, n);
    if (w <= 0) return false;
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

// At most this many class records: a 4,096-byte area of the original 12-byte records.
constexpr uint32_t kMaxDumpClasses = 341;
constexpr uint32_t kDumpClassBytes = 8 + 8;

// A record (virtual table address, class identifier) for every live entry of the
// system database's class table whose class has a compiled type in this process, so
// that a reader of the image can tell each object's class by its first word.
uint32_t AppendClassRecords(std::string& out) {
  TKernelState* state = g_KernelState;
  CDatabaseProxy* system = state ? state->m_SystemDBProxy.Get() : nullptr;
  if (!system) return 0;
  const TStartup* record = system->GetStartupCopy();
  uint32_t count = 0;
  for (uint32_t i = 1; i <= kMaxClassIndex && count < kMaxDumpClasses; ++i) {
    const CObjectID entry = record->GetClassEntry(static_cast<uint16_t>(i));
    if (entry.GetPageID() == 0) continue;  // free: only its link to the next free one
    const int64_t table = state->m_TypeKeyByClassObjID.GetInstance(entry.GetID());
    if (table == 0) continue;
    PutU64(out, static_cast<uint64_t>(table));
    PutU64(out, static_cast<uint64_t>(entry.GetID()));
    ++count;
  }
  return count;
}

}  // namespace

bool CHeap::WriteDumpHeader() {
  CLock guard(m_Lock);
  constexpr uint32_t kHeaderBytes = 4 + 4 + 8 + 4;
  std::string records;
  const uint32_t count = AppendClassRecords(records);
  std::string header;
  PutU32(header, kHeaderBytes + kDumpClassBytes * count);
  PutU32(header, m_RegionSize);
  PutU64(header, reinterpret_cast<uintptr_t>(m_RegionBase));
  PutU32(header, count);
  header += records;
  std::string temp = DumpPath() + ".tmp";
  ::unlink(temp.c_str());
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  bool ok = WriteAll(fd, header.data(), header.size());
  ok = (::close(fd) == 0) && ok;
  if (!ok) ::unlink(temp.c_str());
  return ok;
}

bool CHeap::WriteDumpImage() {
  CLock guard(m_Lock);
  std::string path = DumpPath();
  std::string temp = path + ".tmp";
  int fd = ::open(temp.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = WriteAll(fd, m_RegionBase, m_RegionSize);
  ok = (::fsync(fd) == 0) && ok;
  ok = (::close(fd) == 0) && ok;
  if (ok) ok = ::rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) ::unlink(temp.c_str());
  return ok;
}

}  // namespace gnx

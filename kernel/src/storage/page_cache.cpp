/*
 * Keeps database pages in memory frames, found by a key of base id and page number. m_Recency
 * lists the frames in use, latest first; m_FrameKeys gives the key a frame holds, or -1, and
 * m_Index leads from the key back to the frame. GetPage answers from the index, or takes a frame
 * from ChooseFrame and has the database proxy fill it. Eviction passes over modified pages, so
 * when those fill the cache it grows into a second area, the headroom. The mutex at the end
 * counts, per thread, how often a store lock is held.
 */
#include "gnx/page_cache.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "gnx/client.h"
#include "gnx/database_directory.h"
#include "gnx/database_proxy.h"
#include "gnx/heap.h"
#include "gnx/lock.h"
#include "gnx/page_block.h"
#include "gnxsys/ini_file.h"
#include "gnxsys/memory.h"
#include "platform/settings.h"
#include "platform/utf16.h"
#include "heap/heap_settings.h"
#include "storage/free_page_chain.h"

namespace gnx {
namespace {

constexpr const char16_t* kNoFrameKey = u"internal.gnx.CCacheL2.GetPage.enought_memory";
constexpr const char16_t* kBadPageKey = u"internal.CCacheL2.GetPage.bad_objectid";
constexpr const char16_t* kUnlockKey = u"internal.gnx.CCacheL2.DoUnlockFreePage";
constexpr uint32_t kReleasedLinkAt = 8;  // the released-frame list's word in a free frame
constexpr uint32_t kBlockClassAt = 6;    // class index in a block header
// Either flag makes ChooseFrame pass over a frame, even when the page is unmodified.
constexpr uint8_t kUnevictable = kPageLocked | kPageLockedInMemory;

// Address space for count frames; with commit the frames are usable (zero) at once.
CPageCache::TPage* ReserveFrames(uint32_t count, bool commit) {
  if (count == 0) return nullptr;
  uint32_t size = count * kPageSize;
  void* area = gnxsys::CMemory::Reserve(size, true);
  if (commit) gnxsys::CMemory::Commit(area, size, 0, true);
  return static_cast<CPageCache::TPage*>(area);
}

void ReleaseFrames(CPageCache::TPage* area, uint32_t count) {
  if (!area) return;
  gnxsys::CMemory::Decommit(area, count * kPageSize);
  gnxsys::CMemory::Free(area, count * kPageSize);
}

}  // namespace

void* CPageCache::operator new(size_t size) {
  uint32_t n = static_cast<uint32_t>(size);
  void* p = gnxsys::CMemory::Reserve(n, true);
  gnxsys::CMemory::Commit(p, n, 0, true);
  gnxsys::CMemory::Fill(p, n);
  return p;
}

// The sized form is needed because Decommit and Free both take the length of the region.
void CPageCache::operator delete(void* p, size_t size) {
  gnxsys::CMemory::Decommit(p, static_cast<uint32_t>(size));
  gnxsys::CMemory::Free(p, static_cast<uint32_t>(size));
}

CPageCache::CPageCache()
    : m_Frames(nullptr),
      m_PageCount(0),
      m_Headroom(nullptr),
      m_HeadroomCount(0),
      m_HeadroomCommitted(0),
      m_Released(kNoFrame),
      m_NextUnused(0),
      m_Pending(0) {
  // The cache is an object with a block of its own (its region), not one of the heap's.
  if (!(GetLocalFlags() & kOnStack)) SetLocalFlags(kOwnBlock);
}

CPageCache::~CPageCache() {
  // Clear comes first: it still decommits the used part of m_Headroom, whose address space is
  // freed below.
  Clear();
  ReleaseFrames(m_Frames, m_PageCount);
  ReleaseFrames(m_Headroom, m_HeadroomCount);
}

// The setting counts bytes and is rounded down to whole frames, but never below kMinPageCount. A
// missing or unloadable file gives the default count. So does a size of zero, which is also
// replaced in the file by kDefaultSizeSetting.
uint32_t CPageCache::ReadPageCountSetting() {
  std::string path = platform::ProgramFolder() + "/memory.ini";
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return kDefaultPageCount;
  gnxsys::CIniFile ini;
  if (!ini.LoadFile(platform::FromUtf8(path).c_str())) return kDefaultPageCount;
  uint32_t size = 0;
  ini.ReadNum(u"Cache L2 size", size, 0);
  if (size == 0) {
    ini.WriteNum(u"Cache L2 size", kDefaultSizeSetting);
    internal::SaveSettingsBack(ini);
    return kDefaultPageCount;
  }
  // Below a few frames the cache could not hold the pinned pages of one commit.
  return std::max(size / kPageSize, kMinPageCount);
}

void CPageCache::Initialize(CAnyObject*, uint32_t pageCount) {
  CLock lock(m_Lock);
  // Once the frames exist a further call changes nothing, whatever count it asks for. A count of 0
  // means that the setting decides.
  if (m_Frames) return;
  if (pageCount == 0) pageCount = ReadPageCountSetting();
  pageCount = std::min(pageCount, kMaxPageNumber);  // the area's bytes fit 32 bits
  m_Frames = ReserveFrames(pageCount, true);
  m_PageCount = pageCount;
  m_HeadroomCount = std::min(pageCount * kHeadroomFactor, kMaxPageNumber);
  // Only address space is taken for the headroom; TakeFreeFrame commits it one frame at a time
  // when it is needed.
  m_Headroom = ReserveFrames(m_HeadroomCount, false);
  m_Recency.reserve(FrameCapacity());
  // Frame numbers run on from the main area into the headroom, so both counts must be set before
  // the keys are sized.
  m_FrameKeys.assign(FrameCapacity(), -1);
}

bool CPageCache::Flush() { return true; }

void CPageCache::Rollback() { DiscardModified(); }

void CPageCache::Clear() {
  CLock lock(m_Lock);
  m_Index.Clear();
  std::fill(m_FrameKeys.begin(), m_FrameKeys.end(), -1);
  m_Recency.clear();
  // With the released list forgotten and m_NextUnused back at 0, the main frames count as never
  // used, and the old links in their bytes are not followed.
  m_Released = kNoFrame;
  m_NextUnused = 0;
  // The headroom is given back; what was used of it reads as zeros when committed again.
  if (m_HeadroomCommitted) gnxsys::CMemory::Decommit(m_Headroom, m_HeadroomCommitted * kPageSize);
  m_HeadroomCommitted = 0;
  m_Pending = 0;
}

void CPageCache::DiscardModified() {
  CLock lock(m_Lock);
  // Runs from the back because dropping an entry shifts the ones behind it: in A, B, C, dropping C
  // at 2 leaves A and B where the loop will look next.
  for (uint32_t i = uint32_t(m_Recency.size()); i-- > 0;)
    if (Frame(m_Recency[i])->HasFlags(kPageModified)) DropPageAt(i);
  m_Pending = 0;
}

// Takes a page out of the database's free-page chain: the caller's page if one is passed, else the
// proxy's current free page. Afterwards whichever pointer named it is cleared, so that it is not
// used as a free page again. The cache lock is taken before the proxy's; other code needing both
// must keep that order.
void CPageCache::DoUnlockFreePage(CDatabaseProxy* proxy, TPage** page) {
  CLock lock(m_Lock);
  TPage* target = page ? *page : proxy->GetFreePage();
  if (!target) internal::RaisePageNotInChain(kUnlockKey);
  CLock proxyLock(proxy->GetProxyLock());
  internal::UnlinkFreePage(*this, *proxy->GetStartup(), proxy->GetBaseID(), target, kUnlockKey);
  if (page)
    *page = nullptr;
  else
    proxy->ForgetFreePage(target);
}

// Leaves the page it returns at the front of m_Recency, which DropPage relies on. A negative
// number asks for a frame without a page: it gets no key, nothing is read into it, and its bytes
// are whatever was there before. The result is null before Initialize or when no proxy is known
// for the base id.
CPageCache::TPage* CPageCache::GetPage(int32_t pageNumber, uint16_t baseID) {
  CLock lock(m_Lock);
  if (!m_Frames) return nullptr;
  if (pageNumber > int32_t(kMaxPageNumber))
    CClient::RaiseException(this, kBadPageKey, u"%S",
                            u"Попытка чтения/записи объекта по испорченному объектному идентификатору");
  if (pageNumber >= 0) {
    // The index stores the frame number plus one, so that 0 can mean "not found": frame 0 is kept
    // as 1.
    if (int64_t found = m_Index.GetInstance(Key(baseID, uint32_t(pageNumber)))) {
      uint32_t frame = uint32_t(found - 1);
      // Runs of look-ups name the page at the front (a group read's page, a chain's):
      // no search of the list for it.
      if (m_Recency.empty() || m_Recency[0] != frame)
        MoveToFront(uint32_t(std::find(m_Recency.begin(), m_Recency.end(), frame) - m_Recency.begin()));
      return Frame(frame);
    }
  }
  CDatabaseProxy* proxy = FindDatabaseProxy(baseID);
  if (!proxy) return nullptr;
  uint32_t frame = ChooseFrame();
  TPage* page = Frame(frame);
  if (pageNumber < 0) return page;
  int64_t key = Key(baseID, uint32_t(pageNumber));
  m_Index.Append(key, int64_t(frame) + 1, false);
  m_FrameKeys[frame] = key;
  try {
    proxy->ReadPage(uint16_t(pageNumber), page);
  } catch (...) {
    // ChooseFrame put this frame at index 0; dropping it also takes back the index entry made
    // before the read.
    DropPageAt(0);  // the frame holds nothing that may be found
    throw;
  }
  // A modified flag left on a page just read would bar it from eviction and make WriteDatabase
  // pass it on. Page 0 alone may keep kPageLockedInMemory, which holds it in the cache.
  page->RemoveFlags(kPageModified);
  if (pageNumber != 0) page->RemoveFlags(kPageLockedInMemory);
  return page;
}

// Only a hint to the processor: a page that is not in the index is not read, and the recency order
// stays as it is. Two fetches 64 bytes apart cover the block header and the start of what follows
// it.
void CPageCache::PrefetchBlock(uint16_t pageNumber, uint16_t block, uint16_t baseID) {
  if (pageNumber == 0 || block >= kSlotCount) return;
  CLock lock(m_Lock);
  if (!m_Frames) return;
  const int64_t found = m_Index.GetInstance(Key(baseID, pageNumber));
  if (!found) return;
  const uint8_t* header = TBlock(*Frame(uint32_t(found - 1)), block).Header();
  __builtin_prefetch(header);
  __builtin_prefetch(header + 64);
}

// One lock and one look-up serve the whole group, as the blocks share a page. A block number
// outside the slots is skipped and the rest still fetched.
void CPageCache::PrefetchBlocks(uint16_t pageNumber, const uint16_t* blocks, uint32_t count, uint16_t baseID) {
  if (pageNumber == 0 || count == 0) return;
  CLock lock(m_Lock);
  if (!m_Frames) return;
  const int64_t found = m_Index.GetInstance(Key(baseID, pageNumber));
  if (!found) return;
  TPage& page = *Frame(uint32_t(found - 1));
  for (uint32_t k = 0; k < count; ++k) {
    if (blocks[k] >= kSlotCount) continue;
    const uint8_t* header = TBlock(page, blocks[k]).Header();
    __builtin_prefetch(header);
    __builtin_prefetch(header + 64);
  }
}

bool CPageCache::IsPageLoaded(int32_t pageNumber, uint16_t baseID) {
  return pageNumber >= 0 && m_Index.GetInstance(Key(baseID, uint32_t(pageNumber))) != 0;
}

bool CPageCache::DropPage(int32_t pageNumber, uint16_t baseID) {
  CLock lock(m_Lock);
  // GetPage has just moved the page to the front, so index 0 is the entry to drop.
  if (GetPage(pageNumber, baseID)) DropPageAt(0);
  return true;
}

void CPageCache::DropPageAt(uint32_t index) {
  // Callers such as DiscardModified and DropDatabase already hold this lock, so it must allow the
  // same thread to take it again.
  CLock lock(m_Lock);
  if (index >= m_Recency.size()) return;
  uint32_t frame = m_Recency[index];
  // The key has the base id above the low 32 bits and the page number in them: base 2, page 5 is
  // 0x200000005. A frame handed out for a negative page number has -1 here and no index entry to
  // delete.
  int64_t key = m_FrameKeys[frame];
  if (key >= 0) {
    m_Index.Delete(key);
    m_FrameKeys[frame] = -1;
    // A proxy must not keep a frame that may be reused as its current free page.
    if (CDatabaseProxy* proxy = FindDatabaseProxy(uint16_t(key >> 32))) proxy->ForgetFreePage(Frame(frame));
  }
  m_Recency.erase(m_Recency.begin() + index);
  ReleaseFrame(frame);
}

void CPageCache::DropDatabase(uint16_t baseID) {
  CLock lock(m_Lock);
  for (uint32_t i = uint32_t(m_Recency.size()); i-- > 0;) {
    int64_t key = m_FrameKeys[m_Recency[i]];
    if (key >= 0 && uint16_t(key >> 32) == baseID) DropPageAt(i);
  }
}

// Finds an object's class through its stored block: the header in the page gives a class index,
// and the start-up record's entry for that index gives the identifier. The result is 0 when the
// object is null or not stored, its block lies outside the slots, its page or proxy cannot be had,
// or the index is out of range.
int64_t CPageCache::GetClassObjID(CAnyObject* object) {
  if (!object || !(object->GetHeapFlags() & CHeap::kStored)) return 0;
  const CObjectID* id = object->GetObjectID();
  if (id->GetBlockID() >= kSlotCount) return 0;
  CLock lock(m_Lock);
  TPage* page = GetPage(id->GetPageID(), id->GetBaseID());
  CDatabaseProxy* proxy = FindDatabaseProxy(id->GetBaseID());
  if (!page || !proxy) return 0;
  uint16_t index = LoadU16(page->m_Bytes + kPageHeaderSize + kSlotSize * id->GetBlockID() + kBlockClassAt);
  if (index == 0 || index > kMaxClassIndex) return 0;
  return proxy->GetStartup()->GetClassEntry(index).GetID();
}

void CPageCache::WriteDatabase(CDatabaseProxy* proxy) {
  CLock lock(m_Lock);
  uint16_t base = proxy->GetBaseID();
  // Fetched before the frames are gathered, because GetPage reorders m_Recency and may evict a
  // frame to load page 0.
  TPage* page0 = GetPage(0, base);
  if (!page0) return;
  std::vector<TPage*> modified;
  for (uint32_t frame : m_Recency) {
    int64_t key = m_FrameKeys[frame];
    uint32_t n = uint32_t(key);
    // Page 0 is left out here since it is handed to the proxy separately, whether modified or not.
    if (key < 0 || uint16_t(key >> 32) != base || n == 0 || !Frame(frame)->HasFlags(kPageModified)) continue;
    // The index says where a frame belongs; a page made only in memory may not say it.
    Frame(frame)->SetPageNumber(uint16_t(n));
    Frame(frame)->SetBaseID(base);
    modified.push_back(Frame(frame));
  }
  proxy->WriteDatabase(*page0, modified);
}

CPageCache::TPage* CPageCache::GetPageAt(uint32_t index) {
  CLock lock(m_Lock);
  return index < m_Recency.size() ? Frame(m_Recency[index]) : nullptr;
}

// Gives -1 both for a pointer outside the two areas and for a frame that is not in use.
int32_t CPageCache::GetPageIndex(const TPage* page) const {
  int32_t frame = FrameOf(page);
  auto at = std::find(m_Recency.begin(), m_Recency.end(), uint32_t(frame));
  return frame < 0 || at == m_Recency.end() ? -1 : int32_t(at - m_Recency.begin());
}

// Numbers below m_PageCount lie in the main area, the rest in the headroom: with 100 main frames,
// frame 103 is headroom frame 3. FrameOf is the inverse.
CPageCache::TPage* CPageCache::Frame(uint32_t frame) const {
  return frame < m_PageCount ? m_Frames + frame : m_Headroom + (frame - m_PageCount);
}

int32_t CPageCache::FrameOf(const TPage* page) const {
  if (page >= m_Frames && page < m_Frames + m_PageCount) return int32_t(page - m_Frames);
  if (page >= m_Headroom && page < m_Headroom + m_HeadroomCount) return int32_t(m_PageCount + (page - m_Headroom));
  return -1;
}

void CPageCache::MoveToFront(uint32_t index) {
  // An index at or past the end, as a failed search gives, changes nothing.
  if (index == 0 || index >= m_Recency.size()) return;
  uint32_t frame = m_Recency[index];
  // The entries before the chosen one move back by one place: 7, 3, 9 with index 2 becomes 9, 7,
  // 3.
  std::memmove(m_Recency.data() + 1, m_Recency.data(), index * sizeof(uint32_t));
  m_Recency[0] = frame;
}

// A released frame, else one never used; the headroom only when asked for.
uint32_t CPageCache::TakeFreeFrame(bool headroom) {
  if (m_Released != kNoFrame) {
    uint32_t frame = m_Released;
    // The list is threaded through the free frames themselves, so the link must be read before the
    // frame is filled again.
    m_Released = LoadU32(Frame(frame)->m_Bytes + kReleasedLinkAt);
    return frame;
  }
  if (m_NextUnused < m_PageCount) return m_NextUnused++;
  if (!headroom || m_HeadroomCommitted >= m_HeadroomCount) return kNoFrame;
  gnxsys::CMemory::Commit(m_Headroom + m_HeadroomCommitted, kPageSize, 0, true);
  // With 100 main frames and 2 of the headroom committed, this returns frame 102 and leaves 3
  // committed.
  return m_PageCount + m_HeadroomCommitted++;
}

// Returns a frame already placed at the front of m_Recency and without a key, or raises an
// exception; the caller gives it its key.
uint32_t CPageCache::ChooseFrame() {
  if (m_Recency.size() < m_PageCount) {
    // This cannot fail: a frame handed out is either in m_Recency or on the released list, so with
    // fewer than m_PageCount listed, a released or unused one is left.
    uint32_t frame = TakeFreeFrame(false);
    m_Recency.insert(m_Recency.begin(), frame);
    return frame;
  }
  bool dirtyLeft = false;
  // Goes from the least recently used entry forward and stops before index 0, so the page fetched
  // last is not evicted by the next request. With four entries it tries 3, 2 and 1.
  for (uint32_t i = uint32_t(m_Recency.size()); i-- > 1;) {
    uint32_t frame = m_Recency[i];
    uint8_t flags = Frame(frame)->GetFlags();
    if (flags & kUnevictable) continue;
    if (flags & kPageModified) {
      dirtyLeft = true;
      continue;
    }
    if (m_FrameKeys[frame] >= 0) m_Index.Delete(m_FrameKeys[frame]);
    m_FrameKeys[frame] = -1;
    MoveToFront(i);
    return frame;
  }
  // Only dirty frames could go, and their old images are in no copy yet: grow into
  // the headroom instead of writing them.
  uint32_t frame = dirtyLeft ? TakeFreeFrame(true) : kNoFrame;
  // When the frames tried are all locked, none of them dirty, the headroom is not used and the
  // request fails at once.
  if (frame == kNoFrame) CClient::RaiseException(this, kNoFrameKey, u"%S", u"Can't find unlocked page");
  m_Recency.insert(m_Recency.begin(), frame);
  return frame;
}

// The link overwrites bytes of the page, so the frame must already be out of m_Recency and the
// index, as DropPageAt arranges.
void CPageCache::ReleaseFrame(uint32_t frame) {
  StoreU32(Frame(frame)->m_Bytes + kReleasedLinkAt, m_Released);
  m_Released = frame;
}

}  // namespace gnx

namespace gnx {
namespace {

// How often this thread holds an object store's lock; asked at every read, and the
// kernel is loaded with the program: the static model.
__attribute__((tls_model("initial-exec"))) thread_local uint32_t t_StoreLockDepth = 0;

}  // namespace

// Counts after the lock is gained, and Unlock counts down before giving it up, so a nonzero depth
// means that this thread holds a lock. A depth, not a flag, keeps nested locking right.
void CStoreMutex::Lock() {
  gnxsys::CMutex::Lock();
  ++t_StoreLockDepth;
}

void CStoreMutex::Unlock() {
  --t_StoreLockDepth;
  gnxsys::CMutex::Unlock();
}

// The depth is shared by all store mutexes of the thread, so this is true when any of them is
// held, not necessarily this one.
bool CStoreMutex::IsHeldByThisThread() { return t_StoreLockDepth != 0; }

}  // namespace gnx

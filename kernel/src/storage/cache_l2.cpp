/*
 * Hands out, frees, versions and streams the blocks that hold stored objects inside database
 * pages. Space comes from an ascending free list in each page: FindFreeBlock searches it, Carve
 * takes a block from it and ReturnToFreeList merges one back. An object occupies a chain of used
 * blocks linked by page and block number, which FreeChain and Send follow through the block
 * checks. Changed pages are marked kPageModified for the later write. A page pointer must not be
 * relied on after another page is fetched or made, since its frame may be reused.
 */
#include "gnx/cache_l2.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "gnx/cache_l1.h"
#include "gnx/client.h"
#include "gnx/database_directory.h"
#include "gnx/database_proxy.h"
#include "gnx/heap.h"
#include "gnx/kernel_state.h"
#include "gnx/lock.h"
#include "storage/block_checks.h"
#include "storage/move_log.h"

namespace gnx {

using block_checks::RaiseBadBlock;

namespace {

// A free remainder needs its own header and the smallest capacity.
constexpr uint32_t kMinSplitRoom = kBlockHeaderSize + 12;
constexpr uint32_t kBlockStartBytes = 32;  // what a block absorbed into a neighbour loses

CCacheL1* ObjectCache() {
  // Null before the kernel state exists, and also when the heap there is not a CCacheL1, so
  // callers test the result.
  return g_KernelState ? dynamic_cast<CCacheL1*>(g_KernelState->m_ObjectCache) : nullptr;
}

}  // namespace

CCacheL2* GetObjectStore() {
  if (!g_KernelState || !g_KernelState->m_PageCache.IsExist()) return nullptr;
  return g_KernelState->m_PageCache.Get();
}

CCacheL2::CCacheL2()
    : m_WriteDepth(0),
      m_CommitInProgress(false),
      m_BegunGeneration(0),
      m_HandedGeneration(0),
      m_WrittenGeneration(0),
      m_MoveLog(nullptr) {}

CCacheL2::~CCacheL2() {
  // Each outside pointer is cleared only while it still names this store, so a store that has
  // replaced it keeps its registration.
  if (GetWriteBehind() == this) SetWriteBehind(nullptr);
  if (CCacheL1* cache = ObjectCache()) {
    if (cache->GetPageCache() == this) cache->SetPageCache(nullptr);
  }
  if (g_KernelState && g_KernelState->m_PageCache.DoGetInstance() == this) {
    IncPtrCount();  // emptying the member must not delete what is being destroyed
    g_KernelState->m_PageCache.DoSetInstance(nullptr);
  }
}

void CCacheL2::Initialize(CAnyObject* owner, uint32_t pageCount) {
  CLock lock(GetLock());
  CPageCache::Initialize(owner, pageCount);
  if (CCacheL1* cache = ObjectCache()) cache->SetPageCache(this);
  m_WriteStream.Reserve(kWriteReserve);
  m_CommitEvent.Create(true, true);
  if (!m_Archiver.IsExist()) m_Archiver = new CArchiver;
  SetWriteBehind(this);
}

// Notes the database before anything can raise, so that a refusal names the right one. The result
// can still be null when the page cannot be had, and callers handle that themselves.
CPageCache::TPage* CCacheL2::PageOf(uint16_t page, uint16_t baseID) {
  block_checks::HaveBlocksOf(baseID);
  if (page == 0) RaiseBadBlock(u"page 0 holds no blocks", page, 0);
  return GetPage(page, baseID);
}

// --- free blocks ---

CCacheL2::TFound CCacheL2::FindFreeBlock(TPage& page, uint32_t size) {
  // First fit: the lowest block that is large enough wins. The predecessor is returned with it
  // because the list is singly linked and Carve must relink it; a previous of -1 means the block
  // heads the list, and a block of -1 means nothing fits.
  int32_t previous = -1;
  for (int32_t b = page.GetFirstFreeBlock(); b != kNoFreeBlock;) {
    // The list ascends: a link that does not lead onwards is damage, and ends a loop.
    if (b <= previous) RaiseBadBlock(u"free list does not ascend", page.GetPageNumber(), uint32_t(b));
    TBlock block = block_checks::CheckedFree(page, b);
    if (block.GetSize() >= size) return {b, previous};
    previous = b;
    b = block.GetNextBlock();
  }
  return {-1, -1};
}

// Turns a free block that FindFreeBlock returned into a used one. The found pair must be fresh:
// any change to the page's free list in between would make the predecessor wrong.
void CCacheL2::Carve(TPage& page, TFound found, uint32_t size, bool reservedRoom, bool head) {
  TBlock block(page, uint16_t(found.block));
  uint32_t room = block.GetSize();
  uint32_t end = uint32_t(found.block) + SlotsForSize(size);
  uint32_t capacity = CapacityOfSlots(end - uint32_t(found.block));
  int16_t successor = block.GetNextBlock();
  int16_t link = successor;
  // The split is made only if the remainder can stand as a block: at the exact limit it gets a
  // size of 12, and with less room the whole block is taken. The remainder starts at slot end,
  // above the taken part, so putting it in the old block's place keeps the list ascending.
  if (room >= capacity + kMinSplitRoom) {
    TBlock rest(page, uint16_t(end));
    std::memset(rest.Header(), 0, kBlockHeaderSize);
    uint16_t restSize = uint16_t(room - capacity - kBlockHeaderSize);
    rest.SetSize(restSize);
    rest.SetCapacity(restSize);
    rest.SetNextBlock(successor);
    link = int16_t(end);
  } else {
    capacity = room;  // too little left for a block of its own: all of it is taken
  }
  if (found.previous < 0) page.SetFirstFreeBlock(link);
  else TBlock(page, uint16_t(found.previous)).SetNextBlock(link);

  // Size keeps what was asked for, while capacity is what the block really occupies. Freeing and
  // streaming go by capacity.
  block.SetSize(size);
  block.SetCapacity(uint16_t(capacity));
  block.SetClassIndex(0);
  // The rest of the header and the first data bytes start zero.
  std::memset(block.Header() + TBlock::kNextPageAt, 0, 20);
  if (reservedRoom) block.AddFlags(TBlock::kReservedRoom);
  // Only an object's first block is counted. FreeChain takes the count down again under the same
  // condition.
  if (head) page.SetObjectCount(uint16_t(page.GetObjectCount() + 1));
  page.AddFlags(kPageModified);
}

// Puts a used block back in slot order and joins it with free neighbours on either side. The
// caller must have checked the block and read its chain links first, because this overwrites the
// next-block link and may clear the header.
void CCacheL2::ReturnToFreeList(TPage& page, uint16_t number) {
  TBlock block(page, number);
  // A free block must have size equal to capacity, or CheckedFree would reject it on the next
  // walk.
  block.SetSize(block.GetCapacity());
  // The walk leaves below at the last free block before number and above at the first one after
  // it.
  int32_t below = -1;
  int32_t above = kNoFreeBlock;
  for (int32_t b = page.GetFirstFreeBlock(); b != kNoFreeBlock;) {
    if (b <= below) RaiseBadBlock(u"free list does not ascend", page.GetPageNumber(), uint32_t(b));
    if (b == number) RaiseBadBlock(u"block is free already", page.GetPageNumber(), number);
    block_checks::CheckedFree(page, b);
    if (b > number) {
      above = b;
      break;
    }
    below = b;
    b = TBlock(page, uint16_t(b)).GetNextBlock();
  }
  TBlock merged = block;
  // Blocks touch when one ends at the slot where the other starts: a free block covering slots 4
  // to 6 has end slot 7 and absorbs block 7. The joined size also gains the absorbed header, which
  // becomes plain room.
  if (below >= 0 && TBlock(page, uint16_t(below)).GetEndSlot() == number) {
    merged = TBlock(page, uint16_t(below));
    uint32_t size = merged.GetSize() + kBlockHeaderSize + block.GetSize();
    merged.SetSize(size);
    merged.SetCapacity(uint16_t(size));
    std::memset(block.Header(), 0, kBlockStartBytes);
  } else if (below >= 0) {
    TBlock(page, uint16_t(below)).SetNextBlock(int16_t(number));
  } else {
    page.SetFirstFreeBlock(int16_t(number));
  }
  // Tests merged rather than the freed block, so a block freed between two free ones ends up in a
  // single block with both. The upper block's own link is carried over, which takes it out of the
  // list.
  if (above != kNoFreeBlock && merged.GetEndSlot() == uint32_t(above)) {
    TBlock next(page, uint16_t(above));
    uint32_t size = merged.GetSize() + kBlockHeaderSize + next.GetSize();
    merged.SetSize(size);
    merged.SetCapacity(uint16_t(size));
    merged.SetNextBlock(next.GetNextBlock());
    std::memset(next.Header(), 0, kBlockStartBytes);
  } else {
    merged.SetNextBlock(int16_t(above));
  }
  if (merged.GetEndSlot() > kSlotCount) RaiseBadBlock(u"free blocks overlap", page.GetPageNumber(), merged.Number());
  page.AddFlags(kPageModified);
}

bool CCacheL2::FreeObject(CObjectID id) { return FreeChain(id, true); }

// Frees every block of the chain that starts at id. It returns true when there is nothing to free
// (no identifier, a pending one, or a database without a proxy) and false when a page cannot be
// had or locked. A false on a later page leaves the earlier blocks already freed. With head false,
// the page's object count stays as it is.
bool CCacheL2::FreeChain(CObjectID id, bool head) {
  if (!id.IsExist() || (id.GetFlags() & CAnyObject::kPending)) return true;
  CLock lock(GetLock());
  CDatabaseProxy* proxy = FindDatabaseProxy(id.GetBaseID());
  if (!proxy) return true;
  NoteDatabase(proxy);
  block_checks::TChainWalk walk;
  uint16_t pageNumber = id.GetPageID();
  int32_t number = id.GetBlockID();
  uint16_t current = 0;
  TPage* page = nullptr;
  for (bool first = true;; first = false) {
    // Consecutive blocks on one page reuse the page pointer; it is fetched and locked again only
    // when the chain moves to another page.
    if (!page || pageNumber != current) {
      page = PageOf(pageNumber, id.GetBaseID());
      if (!page) return false;
      // Dirty before the proxy walks its chain: a clean frame could be reused meanwhile.
      page->AddFlags(kPageModified);
      if (!proxy->DoLockPage(page)) return false;
      current = pageNumber;
    }
    TBlock block = block_checks::CheckedUsed(*page, number);
    walk.Visit(pageNumber, uint16_t(number));
    // Both links are read before the block is freed, since ReturnToFreeList reuses the next-block
    // field for the free list.
    uint16_t nextPage = block.GetNextPage();
    int16_t nextBlock = block.GetNextBlock();
    // The test for a positive count keeps 0 from wrapping to 65535.
    if (first && head && page->GetObjectCount() > 0) page->SetObjectCount(uint16_t(page->GetObjectCount() - 1));
    block.SetClassIndex(0);
    std::memset(block.Data(), 0, block.GetCapacity());
    ReturnToFreeList(*page, uint16_t(number));
    // Page 0 holds no blocks, so a next page of 0 marks the end of the chain.
    if (nextPage == 0) return true;
    pageNumber = nextPage;
    number = nextBlock;
  }
}

// --- reservation ---

void CCacheL2::NoteDatabase(CDatabaseProxy* proxy) {
  if (m_MoveLog && proxy) m_MoveLog->NoteDatabase(proxy, *proxy->GetStartupCopy());
}

void CCacheL2::NotePlaced(CAnyObject* object) {
  if (m_MoveLog && object) m_MoveLog->NotePlaced(object);
}

// Reserves a first block in the proxy's current free page, moving to another page while the block
// does not fit. The result stays cleared on failure. Unlike ReserveObjectIDInPage, it leaves the
// object's own identifier untouched.
CObjectID* CCacheL2::ReserveObjectID(CObjectID* result, CAnyObject* object, CDatabaseProxy* proxy, uint32_t size) {
  result->Clear();
  if (!proxy) return result;
  NoteDatabase(proxy);
  NotePlaced(object);
  // With an object given, the size argument is ignored. The request is then capped at the largest
  // block, so a bigger object gets only that much here.
  uint32_t wanted = object ? object->GetPreferredSize() + object->GetReservedSize() : size;
  wanted = std::min(wanted, kMaxBlockCapacity);
  bool reservedRoom = object && object->GetReservedSize() != 0;
  if (!proxy->GetFreePage()) proxy->DoLockFreePage(nullptr, wanted, 0);
  TFound found{-1, -1};
  // Each new free page has room for the largest block; the bound only guards a proxy
  // that keeps answering with full pages.
  for (uint32_t tries = 0; tries <= kMaxPageNumber; ++tries) {
    TPage* page = proxy->GetFreePage();
    if (!page) return result;
    found = FindFreeBlock(*page, wanted);
    if (found.block >= 0) {
      Carve(*page, found, wanted, reservedRoom, object != nullptr);
      result->SetPageID(page->GetPageNumber());
      result->SetBlockID(uint16_t(found.block));
      result->SetBaseID(proxy->GetBaseID());
      result->SetFlags(object ? object->GetLocalFlags() : 0);
      return result;
    }
    proxy->DoLockFreePage(nullptr, wanted, page->GetPageNumber());
  }
  return result;
}

// Reserves a block in a cluster, starting at the given page and following the next-page links
// until one has room. A missing page, page 0 or a page without the cluster flag gives an empty
// result. On success the object's own identifier is set too.
CObjectID* CCacheL2::ReserveObjectIDInPage(CObjectID* result, CAnyObject* object, uint16_t baseID, uint16_t pageNumber,
                                           uint32_t size) {
  CLock lock(GetLock());
  result->Clear();
  if (pageNumber == 0) return result;
  NoteDatabase(FindDatabaseProxy(baseID));
  NotePlaced(object);
  TPage* page = GetPage(pageNumber, baseID);
  if (!page || !page->HasFlags(kPageCluster)) return result;
  uint32_t wanted = object ? object->GetPreferredSize() + object->GetReservedSize() : size;
  wanted = std::min(wanted, kMaxBlockCapacity);
  std::set<uint16_t> passed;
  TFound found = FindFreeBlock(*page, wanted);
  while (found.block < 0) {
    // Each page may be passed once; a second insert of the same number means the links form a
    // loop, which would otherwise never end.
    if (!passed.insert(pageNumber).second) RaiseBadBlock(u"cluster chain returns to a page", pageNumber, 0);
    uint16_t next = page->GetNextPage();
    if (next == 0) {
      CDatabaseProxy* proxy = FindDatabaseProxy(baseID);
      next = proxy ? proxy->NewPage(nullptr) : 0;
      if (next == 0) return result;
      // The new page may have taken this page's frame: ask again.
      page = GetPage(pageNumber, baseID);
      if (!page) return result;
      // The link is set only once the new page exists, so a failed NewPage leaves the cluster's
      // chain unchanged.
      page->SetNextPage(next);
      page->AddFlags(kPageModified);
    }
    pageNumber = next;
    page = PageOf(pageNumber, baseID);
    if (!page) return result;
    found = FindFreeBlock(*page, wanted);
  }
  Carve(*page, found, wanted, object && object->GetReservedSize() != 0, object != nullptr);
  result->SetPageID(pageNumber);
  result->SetBlockID(uint16_t(found.block));
  result->SetBaseID(baseID);
  if (object) {
    result->SetFlags(object->GetLocalFlags());
    CObjectID* own = object->GetObjectID();
    own->SetPageID(pageNumber);
    own->SetBlockID(uint16_t(found.block));
    own->SetBaseID(baseID);
  }
  return result;
}

// Adds a page after the database's last one, formats it as a cluster page and, if an object is
// given, places it there. Returns the new number, or 0 on failure, which no such page can have.
uint16_t CCacheL2::ReservePage(CAnyObject* object, uint16_t baseID) {
  CLock lock(GetLock());
  CDatabaseProxy* proxy = FindDatabaseProxy(baseID);
  if (!proxy) return 0;
  NoteDatabase(proxy);
  TStartup* record = proxy->GetStartup();
  uint32_t last = record->GetLastPage();
  if (last >= kMaxPageNumber) RaiseBadBlock(u"the database has no page numbers left", last, 0);
  uint16_t number = uint16_t(last + 1);
  record->SetLastPage(number);
  TPage* page = GetPage(number, baseID);
  if (!page) return 0;
  // Clears the whole frame, header included, so the page number, base and flags must be set after
  // it.
  std::memset(page->m_Bytes, 0, kPageSize);
  page->SetPageNumber(number);
  page->SetBaseID(baseID);
  page->SetFlags(kPageCluster);
  page->SetFirstFreeBlock(0);
  // The empty page is one free block from slot 0 with no successor, its size equal to its capacity
  // as CheckedFree demands.
  TBlock whole(*page, 0);
  whole.SetSize(kMaxBlockCapacity);
  whole.SetCapacity(uint16_t(kMaxBlockCapacity));
  whole.SetNextBlock(kNoFreeBlock);
  page->AddFlags(kPageModified);
  // The write-behind pass skips a proxy that is not marked modified, even if its pages are.
  proxy->SetModified(true);
  if (object) {
    CObjectID placed;
    // This takes the store's lock again on the same thread. The local result can be dropped
    // because the object receives the identifier itself.
    ReserveObjectIDInPage(&placed, object, baseID, number, 0);
  }
  return number;
}

// --- versions and the commit stream ---

uint16_t CCacheL2::UpdateVersion(CObjectID* id, bool raise, bool* alreadyRaised) {
  // Returns the version from before any raise, or 0 without the page. With 7 stored, a first
  // raising call stores 8 and returns 7; a second returns 8 with alreadyRaised set and changes
  // nothing, until Send clears the mark.
  if (alreadyRaised) *alreadyRaised = false;
  TPage* page = PageOf(id->GetPageID(), id->GetBaseID());
  if (!page) return 0;
  TBlock head = block_checks::CheckedUsed(*page, id->GetBlockID());
  uint16_t version = head.GetVersion();
  bool raised = head.HasFlags(TBlock::kVersionRaised);
  if (alreadyRaised) *alreadyRaised = raised;
  if (!raise || raised) return version;
  head.AddFlags(TBlock::kVersionRaised);
  head.SetVersion(uint16_t(version + 1));
  page->AddFlags(kPageModified);
  return version;
}

// Writes each record as its identifier followed by the raw blocks of its chain, in chain order. A
// record whose first page cannot be had is left out entirely.
bool CCacheL2::Send(const TLockObject* records, uint32_t count, CStream* stream) {
  CLock lock(GetLock());
  for (uint32_t i = 0; i < count; ++i) {
    const CObjectID& id = records[i].m_ObjectID;
    uint16_t base = id.GetBaseID();
    TPage* page = PageOf(id.GetPageID(), base);
    if (!page) continue;
    TBlock head = block_checks::CheckedUsed(*page, id.GetBlockID());
    // Cleared before the block is copied, so the streamed header does not carry the mark and the
    // next UpdateVersion can raise again.
    head.RemoveFlags(TBlock::kVersionRaised);
    page->AddFlags(kPageModified);
    WriteObjectID(stream, id);
    block_checks::TChainWalk walk;
    uint16_t pageNumber = id.GetPageID();
    int32_t number = id.GetBlockID();
    while (true) {
      TBlock block = block_checks::CheckedUsed(*page, number);
      walk.Visit(pageNumber, uint16_t(number));
      stream->Write(block.Header(), kBlockHeaderSize + block.GetCapacity());
      if (block.GetNextPage() == 0) break;
      pageNumber = block.GetNextPage();
      number = block.GetNextBlock();
      page = PageOf(pageNumber, base);
      // Skipping is no longer possible here: part of this object is already in the stream, so a
      // missing page raises.
      if (!page) RaiseBadBlock(u"a page of the chain cannot be had", pageNumber, uint32_t(number));
    }
  }
  // The remote server's DoCommitObjects takes the stream from here (remote databases).
  return true;
}

}  // namespace gnx

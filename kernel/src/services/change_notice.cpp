/*
 * Builds the request for change notices, parses the notices that come back and applies them to the
 * caches behind an IChangeNoticeTarget. ParseChangeNotice turns checked bytes into lists of
 * objects and pages; ApplyChangeNotice then drops the stale pages and deletes or reloads the
 * loaded objects while it holds the target's three locks.
 */
#include "gnx/change_notice.h"

#include "gnx/kernel_thread.h"
#include "gnx/little_endian.h"
#include "gnx/lock.h"

namespace gnx {

std::vector<uint8_t> MakeNotificationRequest(uint16_t connectionNumber) {
  std::vector<uint8_t> request(kRequestHeaderSize, 0);
  StoreU32(request.data(), kNotificationRequestCode);
  StoreU32(request.data() + kConnectionNumberOffset, connectionNumber);
  return request;
}

// Null or fewer than four bytes give 0 instead of a read past the end.
uint32_t MessageCode(const uint8_t* data, uint32_t size) { return data && size >= 4 ? LoadU32(data) : 0; }

// Each refusal comes before the lists are filled, so after false both are empty.
bool ParseChangeNotice(const uint8_t* data, uint32_t size, TChangeNotice& notice) {
  notice.m_Objects.clear();
  notice.m_Pages.clear();
  if (size < kNoticeEntriesOffset || MessageCode(data, size) != kChangeNoticeCode) return false;
  const uint32_t pages = LoadU32(data + kNoticePageCountOffset);
  const uint32_t objects = LoadU32(data + kNoticeObjectCountOffset);
  if (pages > kMaxNoticeEntries || objects > kMaxNoticeEntries) return false;
  // Computed in 64 bits so that the sum cannot wrap. Two objects and three pages need 16 + 12 = 28
  // bytes after the entries offset; extra bytes at the end are accepted.
  const uint64_t needed = kNoticeEntriesOffset + 8ull * objects + 4ull * pages;
  if (size < needed) return false;
  const uint8_t* p = data + kNoticeEntriesOffset;
  notice.m_Objects.resize(objects);
  for (CObjectID& id : notice.m_Objects) {
    id.SetPageID(LoadU16(p));
    id.SetBlockID(LoadU16(p + 2));
    id.SetBaseID(LoadU16(p + 4));
    id.SetFlags(LoadU16(p + 6));
    p += 8;
  }
  notice.m_Pages.resize(pages);
  for (TChangeNotice::TPage& page : notice.m_Pages) {
    page.m_PageID = LoadU16(p);
    page.m_BaseID = LoadU16(p + 2);
    p += 4;
  }
  return true;
}

// The locks are taken in the order page cache, heap, client, and are released in reverse after
// handOver has ended.
void ApplyChangeNotice(const TChangeNotice& notice, IChangeNoticeTarget& target) {
  CLock pageCache(target.GetPageCacheLock());
  CLock heap(target.GetHeapLock());
  CLock client(target.GetClientLock());
  // The notice changes the kernel's thread's caches from the service's thread: under
  // the three locks, which that thread's commits, stores and collections take too.
  CThreadHandOver handOver;
  std::vector<CObjectID> toUpdate = target.TakeUpdateList();
  for (const TChangeNotice::TPage& page : notice.m_Pages)
    if (target.IsPageLoaded(page.m_PageID, page.m_BaseID)) target.DropPage(page.m_PageID, page.m_BaseID);
  // Runs before the lookups below, so none of them returns an object that this collection frees.
  target.CollectGarbage();
  bool obsolete = false;
  for (const CObjectID& id : notice.m_Objects) {
    CAnyObject* object = target.GetLoadedInstance(id);
    if (!object) continue;
    obsolete = true;
    toUpdate.push_back(id);
    // An object that no pointer holds can be deleted; a held one must stay at its address and is
    // reloaded in place.
    if (object->GetPtrCount() == 0)
      target.DeleteInstance(object);
    else
      target.ReloadInstance(object);
  }
  if (obsolete) target.SetCachesObsolete();
  if (!toUpdate.empty()) target.GiveUpdateList(std::move(toUpdate));
}

}  // namespace gnx

/*
 * Turns a queued request and its optional free-block lists into a TQueuedTransaction, checking
 * lengths, slot positions, chains and overlaps on the way. ReadObjects notes which slots the
 * blocks of each page cover; Overlap tests those ranges, and ReadFreeLists then compares the free
 * blocks with them. Each step returns null or a text for the first fault, and a fault leaves the
 * result empty. Blocks are recorded by their offset in the request, so its bytes are still needed
 * to reach their data.
 */
#include "gnx/queued_transaction.h"

#include <algorithm>
#include <map>
#include <unordered_set>
#include <utility>

#include "gnx/little_endian.h"
#include "gnx/page_block.h"

namespace gnx {
namespace {

// The least bytes an object record takes: its identifier and one header with the
// smallest capacity.
constexpr uint32_t kMinRecordSize = 8 + kBlockHeaderSize + 12;
// A page entry without free blocks, and one free block of an entry.
constexpr uint32_t kMinEntrySize = 6;
constexpr uint32_t kFreeBlockSize = 4;

// A block of capacity starting at slot block lies on the slot grid and inside the
// slot area.
bool FitsSlots(uint32_t block, uint32_t capacity) {
  return capacity >= 12 && (capacity + kBlockHeaderSize) % kSlotSize == 0 &&
         block + SlotsOfCapacity(capacity) <= kSlotCount;
}

// Base 2, page 5 gives 0x20005, the same layout that ReadFreeLists takes apart in an entry's page
// key.
uint64_t PageKey64(uint16_t baseID, uint16_t pageID) { return (uint64_t(baseID) << 16) | pageID; }

// The slots each page's blocks cover, to find blocks that overlap.
using TSlotRanges = std::map<uint64_t, std::vector<std::pair<uint32_t, uint32_t>>>;

// Ranges of one page may repeat exactly (an object sent twice: the later copy is
// applied last), never overlap otherwise.
bool Overlap(TSlotRanges& ranges) {
  for (auto& [key, list] : ranges) {
    // Once sorted, comparing neighbours is enough. Ranges exclude their end: (0,4) and (4,6) pass,
    // (0,4) twice passes, (0,4) and (3,6) overlap.
    std::sort(list.begin(), list.end());
    for (size_t i = 1; i < list.size(); ++i)
      if (list[i].first < list[i - 1].second && list[i] != list[i - 1]) return true;
  }
  return false;
}

const char16_t* ReadObjects(const uint8_t* data, uint32_t size, TQueuedTransaction& out, TSlotRanges& ranges) {
  if (!data || size < TQueuedTransaction::kFirstRecordAt) return u"the request is shorter than its object count";
  const uint32_t count = LoadU32(data + TQueuedTransaction::kObjectCountAt);
  // Bounds the count by what the bytes could hold before memory is reserved for it. Dividing the
  // size, rather than multiplying the count, cannot overflow.
  if (count > (size - TQueuedTransaction::kFirstRecordAt) / kMinRecordSize)
    return u"the request holds fewer objects than it announces";
  out.m_ObjectCount = count;
  out.m_Objects.reserve(count);
  uint32_t at = TQueuedTransaction::kFirstRecordAt;
  for (uint32_t i = 0; i < count; ++i) {
    // The subtraction cannot wrap, because at moves on only after the bytes it passes over were
    // checked to be there.
    if (size - at < 8) return u"an object record is cut short";
    TQueuedObject object;
    object.m_ID = LoadObjectID(data + at);
    at += 8;
    const uint16_t base = object.m_ID.GetBaseID();
    uint16_t page = object.m_ID.GetPageID();
    uint32_t block = object.m_ID.GetBlockID();
    if (page == 0) return u"an object lies on page 0";
    // Kept per object: it makes a chain that loops end at its first repeated block, while a later
    // record may still repeat the same object.
    std::unordered_set<uint32_t> seen;
    while (true) {
      if (block >= kSlotCount) return u"a block number lies outside the slots";
      if (!seen.insert((uint32_t(page) << 16) | block).second) return u"a block chain returns to a block";
      if (size - at < kBlockHeaderSize) return u"a block header is cut short";
      const uint8_t* header = data + at;
      const uint16_t capacity = LoadU16(header + TBlock::kCapacityAt);
      if (!FitsSlots(block, capacity)) return u"a block lies off the slot grid or past its page";
      if (size - at - kBlockHeaderSize < capacity) return u"a block's data is cut short";
      object.m_Blocks.push_back({page, uint16_t(block), at, capacity});
      ranges[PageKey64(base, page)].emplace_back(block, block + SlotsOfCapacity(capacity));
      at += kBlockHeaderSize + capacity;
      const uint16_t nextPage = LoadU16(header + TBlock::kNextPageAt);
      // Next page 0 ends the chain, and the next-block field is then not looked at.
      if (nextPage == 0) break;
      const int16_t nextBlock = int16_t(LoadU16(header + TBlock::kNextBlockAt));
      if (nextBlock < 0) return u"a block chain goes on to no block";
      // The chain may go on in another page but stays in the object's database, since base is not
      // changed; the next header follows directly in the request.
      page = nextPage;
      block = uint32_t(nextBlock);
    }
    out.m_Objects.push_back(std::move(object));
  }
  return nullptr;
}

const char16_t* ReadFreeLists(const uint8_t* data, uint32_t size, TQueuedTransaction& out, TSlotRanges& ranges) {
  if (size < TQueuedTransaction::kFirstEntryAt) return u"the free-block lists are shorter than their page count";
  const uint32_t count = LoadU16(data + TQueuedTransaction::kPageCountAt);
  if (count > (size - TQueuedTransaction::kFirstEntryAt) / kMinEntrySize)
    return u"the free-block lists hold fewer pages than they announce";
  uint32_t at = TQueuedTransaction::kFirstEntryAt;
  TSlotRanges freeRanges;
  for (uint32_t i = 0; i < count; ++i) {
    if (size - at < kMinEntrySize) return u"a page entry is cut short";
    TPageFreeList entry;
    entry.m_PageKey = LoadU32(data + at);
    // A negative value means that the page has no free blocks, and no block records follow the
    // entry.
    entry.m_FirstFree = int16_t(LoadU16(data + at + 4));
    at += kMinEntrySize;
    const uint16_t page = uint16_t(entry.m_PageKey);
    const uint16_t base = uint16_t(entry.m_PageKey >> 16);
    if (page == 0) return u"a free-block list names page 0";
    if (entry.m_FirstFree >= 0 && uint32_t(entry.m_FirstFree) >= kSlotCount)
      return u"a free block lies outside the slots";
    // The list ascends through the slots, so it ends within kSlotCount steps.
    for (int32_t block = entry.m_FirstFree; block >= 0;) {
      if (size - at < kFreeBlockSize) return u"a free-block list is cut short";
      TPageFreeList::TFreeBlock free{LoadU16(data + at), int16_t(LoadU16(data + at + 2))};
      at += kFreeBlockSize;
      if (!FitsSlots(uint32_t(block), free.m_FreeSize)) return u"a free block lies off the slot grid or past its page";
      const uint32_t end = uint32_t(block) + SlotsOfCapacity(free.m_FreeSize);
      // The next free block may start where this one ends, but not before: a block at slot 10
      // covering 3 slots allows 13 and refuses 12.
      if (free.m_Next >= 0 && (uint32_t(free.m_Next) < end || uint32_t(free.m_Next) >= kSlotCount))
        return u"a free-block list does not ascend past its blocks";
      entry.m_Blocks.push_back(free);
      freeRanges[PageKey64(base, page)].emplace_back(uint32_t(block), end);
      block = free.m_Next;
    }
    out.m_FreeLists.push_back(std::move(entry));
  }
  // A free block must not cover a block the transaction writes into the same page.
  for (auto& [key, list] : freeRanges) {
    // Only pages that the transaction also writes need comparing; free blocks of other pages have
    // nothing here to collide with.
    auto written = ranges.find(key);
    if (written == ranges.end()) continue;
    for (const auto& free : list)
      for (const auto& used : written->second)
        if (free.first < used.second && used.first < free.second) return u"a free block covers a block of an object";
  }
  return nullptr;
}

}  // namespace

// Returns the first entry for the page, or null if there is none. The pointer leads into
// m_FreeLists and holds only while that list is unchanged.
const TPageFreeList* TQueuedTransaction::FindFreeList(uint16_t pageID, uint16_t baseID) const {
  const uint32_t key = MakePageKey(pageID, baseID);
  for (const TPageFreeList& entry : m_FreeLists)
    if (entry.m_PageKey == key) return &entry;
  return nullptr;
}

// Gives the count as announced, or 0 for a null or too short request; only ReadObjects holds it
// against the request's size.
uint32_t QueuedObjectCount(const uint8_t* request, uint32_t size) {
  return request && size >= TQueuedTransaction::kFirstRecordAt ? LoadU32(request + TQueuedTransaction::kObjectCountAt)
                                                                : 0;
}

const char16_t* ReadQueuedTransaction(const uint8_t* request, uint32_t size, const uint8_t* freeLists,
                                      uint32_t freeSize, TQueuedTransaction& out) {
  // Starts from an empty result, so that nothing from an earlier use of out mixes with this
  // request.
  out = TQueuedTransaction();
  TSlotRanges ranges;
  const char16_t* fault = ReadObjects(request, size, out, ranges);
  if (!fault && Overlap(ranges)) fault = u"blocks of one page overlap";
  // Null freeLists means that none came with the request: m_FreeLists stays empty and this is no
  // fault.
  if (!fault && freeLists) fault = ReadFreeLists(freeLists, freeSize, out, ranges);
  if (fault) out = TQueuedTransaction();
  return fault;
}

}  // namespace gnx

// A commit that a remote client sent to this server, as the server-side object store
// keeps it queued: the commit request and the free-block lists of its pages.
//
// Commit request (little-endian): the 40-byte request header, u32 object count at 40,
// then from 44 the object records one after another: the 8-byte object identifier,
// then for each block of the object's chain its 20-byte block header (gnx/page_block.h)
// and as many data bytes as the header's capacity; the chain goes on while the
// header's next page is not 0, at the header's next page and next block.
//
// Free-block lists: bytes 0-35 not read, u16 page count at 36, from 40 the page
// entries: u32 page key (page number, base id), i16 first free block (-1: none), then
// for each free block u16 size and i16 next free block; the entry ends with the pair
// whose next block is negative.
//
// Both come from the network. The reader checks every count, length and block against
// the bytes it was given before anything is applied: a block off the slot grid or past
// its page, a chain that returns to a block or runs past the request, blocks of one
// page that overlap, counts beyond what the bytes can hold. Every loop is bounded by
// the bytes it reads. Pure functions over bytes; safe from any thread.
#pragma once

#include <cstdint>
#include <vector>

#include "gnx/object_id.h"
#include "gnx/remote_protocol.h"

namespace gnx {

struct TQueuedBlock {
  uint16_t m_PageID;
  uint16_t m_BlockID;
  uint32_t m_At;  // where its header starts in the request
  uint16_t m_Capacity;
};

struct TQueuedObject {
  CObjectID m_ID;
  std::vector<TQueuedBlock> m_Blocks;  // head first, in chain order
};

struct TQueuedTransaction {
  static constexpr uint32_t kObjectCountAt = 40;
  static constexpr uint32_t kFirstRecordAt = 44;
  static constexpr uint32_t kPageCountAt = 36;
  static constexpr uint32_t kFirstEntryAt = 40;

  uint32_t m_ObjectCount = 0;
  std::vector<TQueuedObject> m_Objects;
  std::vector<TPageFreeList> m_FreeLists;

  // The entry of that page of that database; null when the lists name none (the
  // first one when they name it twice).
  const TPageFreeList* FindFreeList(uint16_t pageID, uint16_t baseID) const;
};

// The announced object count of a request (u32 at 40); 0 when it is too short.
uint32_t QueuedObjectCount(const uint8_t* request, uint32_t size);

// Reads the request and, when freeLists is not null, the free-block lists. Returns
// null when both are sound, with out filled; else a short text saying what is wrong,
// with out emptied.
const char16_t* ReadQueuedTransaction(const uint8_t* request, uint32_t size, const uint8_t* freeLists,
                                      uint32_t freeSize, TQueuedTransaction& out);

}  // namespace gnx

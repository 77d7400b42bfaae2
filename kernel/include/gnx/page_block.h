// TBlock: the 20-byte header of a block of a stored object, read and written in place
// in a page frame. A block starts at a slot (slot n at byte 32 + 16 x n of the page),
// covers whole slots and holds capacity = slots x 16 - 20 data bytes after its header,
// so a capacity is always 16 x k + 12; the largest block covers the whole slot area.
//
// Header, little-endian:
//    0 u32 size        head: the whole serialised object; continuation: the bytes of
//                      the object from this block on; free block: its usable bytes
//    4 u16 capacity    data bytes of the block
//    6 u16 class index 0 = not set; nonzero marks an object's head block
//    8 u16 next page   of the chain; 0 = last block
//   10 i16 next block  of the chain; in a free block the next free block (-1 = none)
//   12 u8  reference count (the persistent count, saturated at 255)
//   13 u8  block flags (kArchived ...)
//   14 u16 version     raised once per commit that locks the object remotely
//   16 4 bytes reserved, zero
//
// A TBlock is a view: it names a frame and a slot and owns nothing. Nothing here
// checks what the header says; the object store checks every header it follows.
#pragma once

#include <cstdint>

#include "gnx/little_endian.h"
#include "gnx/page_format.h"

namespace gnx {

constexpr uint32_t kBlockHeaderSize = 20;
// The slot area less one header: 4,094 x 16 - 20.
constexpr uint32_t kMaxBlockCapacity = kSlotCount * kSlotSize - kBlockHeaderSize;
static_assert(kMaxBlockCapacity == 0xFFCC);
constexpr uint8_t kMaxStoredRefCount = 255;

// Slots a block of that capacity covers.
constexpr uint32_t SlotsOfCapacity(uint32_t capacity) { return (capacity + kBlockHeaderSize) / kSlotSize; }
// Capacity of a block of that many slots.
constexpr uint32_t CapacityOfSlots(uint32_t slots) { return slots * kSlotSize - kBlockHeaderSize; }
// Slots a block carved for size bytes covers: 2 up to 12 bytes, one more per 16.
constexpr uint32_t SlotsForSize(uint32_t size) { return size <= 12 ? 2 : 2 + (size - 12 + 15) / kSlotSize; }

class TBlock {
 public:
  static constexpr uint32_t kSizeAt = 0;
  static constexpr uint32_t kCapacityAt = 4;
  static constexpr uint32_t kClassAt = 6;
  static constexpr uint32_t kNextPageAt = 8;
  static constexpr uint32_t kNextBlockAt = 10;
  static constexpr uint32_t kRefCountAt = 12;
  static constexpr uint32_t kFlagsAt = 13;
  static constexpr uint32_t kVersionAt = 14;
  static constexpr uint32_t kReservedAt = 16;

  // Block flags (byte 13).
  static constexpr uint8_t kArchived = 0x02;
  static constexpr uint8_t kEncoded = 0x04;
  static constexpr uint8_t kReservedRoom = 0x10;
  static constexpr uint8_t kVersionRaised = 0x20;
  static constexpr uint8_t kUserDefined = 0x80;

  // REQUIRES: block < kSlotCount.
  TBlock(TPage& page, uint16_t block) : m_Page(&page), m_Block(block) {}

  TPage& Page() const { return *m_Page; }
  uint16_t Number() const { return m_Block; }
  // Byte offset of the header in the page.
  uint32_t Offset() const { return kPageHeaderSize + kSlotSize * m_Block; }
  uint8_t* Header() const { return m_Page->m_Bytes + Offset(); }
  uint8_t* Data() const { return Header() + kBlockHeaderSize; }
  // Bytes from the header to the end of the slot area.
  uint32_t RoomToPageEnd() const { return kPageSize - Offset(); }

  uint32_t GetSize() const { return LoadU32(Header() + kSizeAt); }
  void SetSize(uint32_t v) const { StoreU32(Header() + kSizeAt, v); }
  uint16_t GetCapacity() const { return LoadU16(Header() + kCapacityAt); }
  void SetCapacity(uint16_t v) const { StoreU16(Header() + kCapacityAt, v); }
  uint16_t GetClassIndex() const { return LoadU16(Header() + kClassAt); }
  void SetClassIndex(uint16_t v) const { StoreU16(Header() + kClassAt, v); }
  uint16_t GetNextPage() const { return LoadU16(Header() + kNextPageAt); }
  void SetNextPage(uint16_t v) const { StoreU16(Header() + kNextPageAt, v); }
  int16_t GetNextBlock() const { return int16_t(LoadU16(Header() + kNextBlockAt)); }
  void SetNextBlock(int16_t v) const { StoreU16(Header() + kNextBlockAt, uint16_t(v)); }
  uint8_t GetRefCount() const { return Header()[kRefCountAt]; }
  void SetRefCount(uint8_t v) const { Header()[kRefCountAt] = v; }
  uint8_t GetFlags() const { return Header()[kFlagsAt]; }
  void SetFlags(uint8_t v) const { Header()[kFlagsAt] = v; }
  bool HasFlags(uint8_t bits) const { return (GetFlags() & bits) != 0; }
  void AddFlags(uint8_t bits) const { SetFlags(uint8_t(GetFlags() | bits)); }
  void RemoveFlags(uint8_t bits) const { SetFlags(uint8_t(GetFlags() & ~bits)); }
  uint16_t GetVersion() const { return LoadU16(Header() + kVersionAt); }
  void SetVersion(uint16_t v) const { StoreU16(Header() + kVersionAt, v); }

  // Slots the block covers by its capacity.
  uint32_t GetSlots() const { return SlotsOfCapacity(GetCapacity()); }
  // The slot just past the block.
  uint32_t GetEndSlot() const { return m_Block + GetSlots(); }

 private:
  TPage* m_Page;
  uint16_t m_Block;
};

}  // namespace gnx

// TPage: one 65,536-byte page of a database file, exactly as it lies on disc. Page n of
// a ".gnx" file starts at byte n x 65,536; the page image in memory is the page image
// on disc, so a frame is read and written whole.
//
// Header (32 bytes, every page), little-endian:
//    0 u64 checksum (ComputePageChecksum, stored just before the page is written)
//    8 u16 page number          10 u16 reserved
//   12 u16 objects headed here  14 u16 reserved
//   16 i16 first free block (-1: none)
//   18 u16 next page (free-page chain or cluster chain; 0 = end)
//   20 u16 base id (0 in page 0) 22 u16 reserved
//   24 u8  page flags            25..31 reserved
// Then the slot area: 4,094 slots of 16 bytes from byte 32 (blocks, laid out by the
// object store). Page 0 holds the start-up record at byte 32 instead (startup_record.h).
#pragma once

#include <cstdint>

#include "gnx/little_endian.h"

namespace gnx {

constexpr uint32_t kPageSize = 65536;
constexpr uint32_t kPageHeaderSize = 32;
constexpr uint32_t kSlotSize = 16;
constexpr uint32_t kSlotCount = 4094;
// The one free block of a fresh page: the slot area less its 20-byte block header,
// rounded to the slot grid.
constexpr uint16_t kFreshFreeBlockSize = 0xFFCC;
constexpr int16_t kNoFreeBlock = -1;

// Page flags (header byte 24).
constexpr uint8_t kPageCluster = 0x08;
constexpr uint8_t kPageModified = 0x10;  // cleared before every write: 0 on disc
constexpr uint8_t kPageLocked = 0x20;
constexpr uint8_t kPageLockedInMemory = 0x40;

struct TPage {
  // Header offsets.
  static constexpr uint32_t kChecksumAt = 0;
  static constexpr uint32_t kPageNumberAt = 8;
  static constexpr uint32_t kObjectCountAt = 12;
  static constexpr uint32_t kFirstFreeAt = 16;
  static constexpr uint32_t kNextPageAt = 18;
  static constexpr uint32_t kBaseIDAt = 20;
  static constexpr uint32_t kFlagsAt = 24;

  uint64_t GetChecksum() const { return LoadU64(m_Bytes + kChecksumAt); }
  void SetChecksum(uint64_t v) { StoreU64(m_Bytes + kChecksumAt, v); }
  uint16_t GetPageNumber() const { return LoadU16(m_Bytes + kPageNumberAt); }
  void SetPageNumber(uint16_t v) { StoreU16(m_Bytes + kPageNumberAt, v); }
  uint16_t GetObjectCount() const { return LoadU16(m_Bytes + kObjectCountAt); }
  void SetObjectCount(uint16_t v) { StoreU16(m_Bytes + kObjectCountAt, v); }
  int16_t GetFirstFreeBlock() const { return int16_t(LoadU16(m_Bytes + kFirstFreeAt)); }
  void SetFirstFreeBlock(int16_t v) { StoreU16(m_Bytes + kFirstFreeAt, uint16_t(v)); }
  uint16_t GetNextPage() const { return LoadU16(m_Bytes + kNextPageAt); }
  void SetNextPage(uint16_t v) { StoreU16(m_Bytes + kNextPageAt, v); }
  uint16_t GetBaseID() const { return LoadU16(m_Bytes + kBaseIDAt); }
  void SetBaseID(uint16_t v) { StoreU16(m_Bytes + kBaseIDAt, v); }
  uint8_t GetFlags() const { return m_Bytes[kFlagsAt]; }
  void SetFlags(uint8_t v) { m_Bytes[kFlagsAt] = v; }
  bool HasFlags(uint8_t bits) const { return (m_Bytes[kFlagsAt] & bits) != 0; }
  void AddFlags(uint8_t bits) { m_Bytes[kFlagsAt] = uint8_t(m_Bytes[kFlagsAt] | bits); }
  void RemoveFlags(uint8_t bits) { m_Bytes[kFlagsAt] = uint8_t(m_Bytes[kFlagsAt] & ~bits); }

  alignas(8) uint8_t m_Bytes[kPageSize];
};
static_assert(sizeof(TPage) == kPageSize);

// Bit 63 of a stored sum: the form of ComputePageChecksum.
constexpr uint64_t kChecksumMark = uint64_t(1) << 63;

// The sum stored in header bytes 0-7: over the 65,504 bytes from offset 32, each as a
// signed byte times its place counted from 1 (byte 32 weighs 1), the 32-bit product
// added as unsigned; then the first free block sign-extended, 2 x the object count, 3 x
// the page number and 4 x the next page. The sum keeps 63 bits; bit 63 is set as the
// mark of this form. A zero page gives the mark alone; a lone 0xFF at offset 33 gives
// the mark plus 0xFFFFFFFE.
uint64_t ComputePageChecksum(const TPage& page);
// The sum of pages written before the mark: each byte weighed by its index from 0, so
// that byte 32 counted for nothing, 64 bits, no mark. Only ever compared, never written.
uint64_t ComputeFormerPageChecksum(const TPage& page);
// Whether the stored sum matches the page by the form its mark names: a page written
// before the mark is still read, and every page written now carries the mark.
bool HasSoundChecksum(const TPage& page);
// Stores ComputePageChecksum in the header.
void StampPageChecksum(TPage& page);

// What a page read from the file must satisfy before anything of it is used.
struct TPageExpectation {
  uint16_t pageNumber;  // where it was read from
  uint16_t baseID;      // the database's base id (pages other than 0 carry it)
  uint32_t lastPage;    // the database's last page number: the bound of every link
};
// Null when the page may be used; else a short English description of the first fault
// found: a checksum that does not match, a page number or base id other than expected,
// a first free block outside -1 ... 4,093, an object count above the slot count or a
// next page above the last page. A page that was never written (a hole of the file,
// all its header zero and its body zero) passes for any page number.
const char16_t* CheckPage(const TPage& page, const TPageExpectation& expected);

}  // namespace gnx

// TStartup: the start-up record of a database, 32,820 bytes kept at byte 32 of page 0.
// The record is its bytes: every field is read and written little-endian at its offset
// through the accessors below, and copies into and out of page 0 are byte copies.
//
// Offsets in the record (add 32 for page 0):
//    0 u32 reserved            4 u32 last page number (new pages take last + 1)
//    8 u16 free-page head     10 u16 free-page head at the end of the last commit
//   12 u32 stored-last page   16 u32 backup page count (records of the ".bkp" copy)
//   20 u16 base id            22 u8 language (0 Russian, 1 Ukrainian, 2 English)
//   24 8 bytes server reference, 32 8 bytes database reference (stored identifiers)
//   40 u64 version stamp
//   48 u16 first free class-table entry (0 = none), 50 u16 used entries
//   52 4,096 x 8 bytes class table (entry 0 never used; free entries are chained
//      through their block word)
#pragma once

#include <cstdint>

#include "gnx/object_id.h"
#include "gnx/page_format.h"

namespace gnx {

constexpr uint32_t kStartupSize = 32820;
constexpr uint32_t kStartupInPage = 32;  // the record's offset in page 0
constexpr uint32_t kClassTableSize = 4096;
constexpr uint16_t kMaxClassIndex = 4095;  // entry 0 is never given out
constexpr uint8_t kMaxLanguage = 2;
// Page numbers are 16 bits wide wherever they are stored (headers, identifiers).
constexpr uint32_t kMaxPageNumber = 0xFFFF;

class TStartup {
 public:
  static constexpr uint32_t kLastPageAt = 4;
  static constexpr uint32_t kFreePageAt = 8;
  static constexpr uint32_t kStoredFreePageAt = 10;
  static constexpr uint32_t kStoredLastPageAt = 12;
  static constexpr uint32_t kBackupCountAt = 16;
  static constexpr uint32_t kBaseIDAt = 20;
  static constexpr uint32_t kLanguageAt = 22;
  static constexpr uint32_t kServerAt = 24;
  static constexpr uint32_t kDatabaseAt = 32;
  static constexpr uint32_t kStampAt = 40;
  static constexpr uint32_t kClassFreeAt = 48;
  static constexpr uint32_t kClassUsedAt = 50;
  static constexpr uint32_t kClassTableAt = 52;

  // A zeroed record.
  TStartup();

  uint32_t GetLastPage() const { return LoadU32(m_Bytes + kLastPageAt); }
  void SetLastPage(uint32_t v) { StoreU32(m_Bytes + kLastPageAt, v); }
  uint16_t GetFreePage() const { return LoadU16(m_Bytes + kFreePageAt); }
  void SetFreePage(uint16_t v) { StoreU16(m_Bytes + kFreePageAt, v); }
  uint16_t GetStoredFreePage() const { return LoadU16(m_Bytes + kStoredFreePageAt); }
  void SetStoredFreePage(uint16_t v) { StoreU16(m_Bytes + kStoredFreePageAt, v); }
  uint32_t GetStoredLastPage() const { return LoadU32(m_Bytes + kStoredLastPageAt); }
  void SetStoredLastPage(uint32_t v) { StoreU32(m_Bytes + kStoredLastPageAt, v); }
  uint32_t GetBackupCount() const { return LoadU32(m_Bytes + kBackupCountAt); }
  void SetBackupCount(uint32_t v) { StoreU32(m_Bytes + kBackupCountAt, v); }
  uint16_t GetBaseID() const { return LoadU16(m_Bytes + kBaseIDAt); }
  void SetBaseID(uint16_t v) { StoreU16(m_Bytes + kBaseIDAt, v); }
  uint8_t GetLangID() const { return m_Bytes[kLanguageAt]; }
  void SetLangID(uint8_t v) { m_Bytes[kLanguageAt] = v; }
  CObjectID GetServerRef() const { return LoadID(kServerAt); }
  void SetServerRef(const CObjectID& id) { StoreID(kServerAt, id); }
  CObjectID GetDatabaseRef() const { return LoadID(kDatabaseAt); }
  void SetDatabaseRef(const CObjectID& id) { StoreID(kDatabaseAt, id); }
  uint64_t GetStamp() const { return LoadU64(m_Bytes + kStampAt); }
  void SetStamp(uint64_t v) { StoreU64(m_Bytes + kStampAt, v); }
  uint16_t GetClassFree() const { return LoadU16(m_Bytes + kClassFreeAt); }
  void SetClassFree(uint16_t v) { StoreU16(m_Bytes + kClassFreeAt, v); }
  uint16_t GetClassUsed() const { return LoadU16(m_Bytes + kClassUsedAt); }
  void SetClassUsed(uint16_t v) { StoreU16(m_Bytes + kClassUsedAt, v); }
  // REQUIRES: index < kClassTableSize.
  CObjectID GetClassEntry(uint16_t index) const { return LoadID(kClassTableAt + 8u * index); }
  void SetClassEntry(uint16_t index, const CObjectID& id) { StoreID(kClassTableAt + 8u * index, id); }

  // Raw copies between the record and page 0 (bytes 32 ... 32,851).
  void CopyFromPage(const TPage& page0);
  void CopyToPage(TPage& page0) const;

  const uint8_t* GetBytes() const { return m_Bytes; }
  uint8_t* GetBytes() { return m_Bytes; }

 private:
  CObjectID LoadID(uint32_t at) const;
  void StoreID(uint32_t at, const CObjectID& id);

  uint8_t m_Bytes[kStartupSize];
};

// Null when the record read from page 0 may be used by a database whose file holds
// fileSize bytes; else a short English description of the first fault: a last page
// beyond 16-bit page numbers, a stored-last page above the last page or beyond the
// file's end, a free-page head above the last page, a backup count above the pages it
// could hold (stored-last + 1), a language above 2, a reference to a page above the
// last page, a class-table head or used count above 4,095.
const char16_t* CheckStartup(const TStartup& record, uint64_t fileSize);

}  // namespace gnx

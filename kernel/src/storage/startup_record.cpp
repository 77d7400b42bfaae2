/*
 * Keeps an in-memory copy of the startup record that sits inside page 0, moves it to and from that
 * page, and judges whether its values fit the database file. The record stays as raw bytes and
 * object IDs are decoded on access, so copying it is a plain block copy. Nothing in CopyFromPage
 * tests the values; that is left to CheckStartup.
 */
#include "gnx/startup_record.h"

#include <cstring>

namespace gnx {

// The class table ends the record exactly, at 8 bytes an entry.
static_assert(TStartup::kClassTableAt + 8 * kClassTableSize == kStartupSize);
static_assert(kStartupInPage + kStartupSize <= kPageSize);

TStartup::TStartup() { std::memset(m_Bytes, 0, sizeof(m_Bytes)); }

void TStartup::CopyFromPage(const TPage& page0) {
  std::memcpy(m_Bytes, page0.m_Bytes + kStartupInPage, kStartupSize);
}

void TStartup::CopyToPage(TPage& page0) const {
  std::memcpy(page0.m_Bytes + kStartupInPage, m_Bytes, kStartupSize);
}

CObjectID TStartup::LoadID(uint32_t at) const {
  CObjectID id;
  id.SetPageID(LoadU16(m_Bytes + at));
  id.SetBlockID(LoadU16(m_Bytes + at + 2));
  id.SetBaseID(LoadU16(m_Bytes + at + 4));
  id.SetFlags(LoadU16(m_Bytes + at + 6));
  return id;
}

void TStartup::StoreID(uint32_t at, const CObjectID& id) {
  StoreU16(m_Bytes + at, id.GetPageID());
  StoreU16(m_Bytes + at + 2, id.GetBlockID());
  StoreU16(m_Bytes + at + 4, id.GetBaseID());
  StoreU16(m_Bytes + at + 6, id.GetFlags());
}

// Returns the reason of the first failed check, or null when all pass.
const char16_t* CheckStartup(const TStartup& record, uint64_t fileSize) {
  uint32_t last = record.GetLastPage();
  uint32_t storedLast = record.GetStoredLastPage();
  if (last > kMaxPageNumber) return u"last page beyond 16-bit page numbers";
  if (storedLast > last) return u"stored-last page above the last page";
  // Stored-last page 2 needs three whole pages; the 64-bit product cannot wrap.
  if ((uint64_t(storedLast) + 1) * kPageSize > fileSize) return u"stored-last page beyond the end of the file";
  if (record.GetFreePage() > last || record.GetStoredFreePage() > last) return u"free-page head beyond the last page";
  if (record.GetBackupCount() > storedLast + 1) return u"backup page count above the pages it could hold";
  if (record.GetLangID() > kMaxLanguage) return u"language out of range";
  if (record.GetServerRef().GetPageID() > last || record.GetDatabaseRef().GetPageID() > last)
    return u"root reference beyond the last page";
  if (record.GetClassFree() > kMaxClassIndex || record.GetClassUsed() > kMaxClassIndex)
    return u"class table head or count out of range";
  return nullptr;
}

}  // namespace gnx

// The database file the ordered write's and the put-back's tests start from: pages 0-9
// of base kBase, page 5 a hole of the file (never written, so it reads as zeros), each
// other page filled after its own number so that a page put back in the wrong place
// shows.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "gnx/backup_copy.h"
#include "gnx/file_protocol.h"
#include "gnx/page_format.h"
#include "gnx/startup_record.h"
#include "platform/utf16.h"

namespace gnx::testing {

constexpr uint16_t kBase = 4;

// Page n of the database (page 0 of base 0), with no free block and bytes from fill.
inline std::unique_ptr<TPage> Page(uint16_t n, uint8_t fill) {
  auto page = std::make_unique<TPage>();
  std::memset(page->m_Bytes, 0, kPageSize);
  page->SetPageNumber(n);
  page->SetBaseID(n ? kBase : 0);
  page->SetFirstFreeBlock(kNoFreeBlock);
  for (uint32_t i = 32; i < kPageSize; i += 61) page->m_Bytes[i] = uint8_t(fill + i);
  return page;
}

// Connects file to the database file at path (made when absent).
inline void Open(CFileProtocol& file, const std::string& path) {
  CString name(platform::FromUtf8(path).c_str());
  file.SetPropertyValue(0, &name);
  ASSERT_TRUE(file.Connect());
}

// record describes the ten pages (the free-page head at 9); written into file, page 0
// last from page0 with record.
inline void WriteTenPageDatabase(CFileProtocol& file, TStartup& record, TPage& page0) {
  record.SetLastPage(9);
  record.SetBaseID(kBase);
  record.SetFreePage(9);
  record.SetStoredFreePage(9);
  for (uint16_t n = 1; n <= 9; ++n) {
    if (n == 5) continue;  // a hole of the file
    ASSERT_TRUE(WriteDatabasePage(file, record, n, *Page(n, uint8_t(n))));
  }
  record.CopyToPage(page0);
  ASSERT_TRUE(WriteDatabasePage(file, record, 0, page0));
}

}  // namespace gnx::testing

// The free-page chain of one database: pages with free blocks, linked through their
// next-page fields in descending page order from the record's head (record byte 8).
// Shared by the page cache's and the local database's unlock operations, which differ
// only in the error they raise.
#pragma once

#include <cstdint>

#include "gnx/page_cache.h"
#include "gnx/startup_record.h"

namespace gnx::internal {

// Takes page out of the chain: its predecessor (or the head) takes its next page and
// is flagged modified; the page's next page becomes 0, it is flagged modified and
// loses flag 0x40. A chain that ends, loops or leaves the database before reaching
// the page raises key with "Не найдена страница для удаления".
// REQUIRES: the caller holds the page-cache lock.
void UnlinkFreePage(CPageCache& cache, TStartup& record, uint16_t baseID, TPage* page, const char16_t* key);

// Raises key with "Не найдена страница для удаления" (the chain never reached a page).
[[noreturn]] void RaisePageNotInChain(const char16_t* key);

}  // namespace gnx::internal

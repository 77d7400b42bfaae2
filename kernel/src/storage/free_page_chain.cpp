#include "storage/free_page_chain.h"

#include <cstdlib>

#include "gnx/client.h"

namespace gnx::internal {

void RaisePageNotInChain(const char16_t* key) {
  CClient::RaiseException(nullptr, key, u"%S", u"Не найдена страница для удаления");
  std::abort();  // not reached: internal errors throw
}

void UnlinkFreePage(CPageCache& cache, TStartup& record, uint16_t baseID, TPage* page, const char16_t* key) {
  uint16_t target = page->GetPageNumber();
  uint32_t last = record.GetLastPage();
  TPage* previous = nullptr;
  uint16_t n = record.GetFreePage();
  // A sound chain visits each page once; a damaged one may loop or leave the database.
  for (uint32_t steps = 0; n != target; ++steps) {
    if (n == 0 || n > last || steps > last) RaisePageNotInChain(key);
    previous = cache.GetPage(n, baseID);
    if (!previous) RaisePageNotInChain(key);
    n = previous->GetNextPage();
  }
  if (target == 0) RaisePageNotInChain(key);
  if (previous) {
    previous->SetNextPage(page->GetNextPage());
    previous->AddFlags(kPageModified);
  } else {
    record.SetFreePage(page->GetNextPage());
  }
  page->SetNextPage(0);
  page->AddFlags(kPageModified);
  page->RemoveFlags(kPageLockedInMemory);
}

}  // namespace gnx::internal

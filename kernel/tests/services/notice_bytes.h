// A change notice as a server writes it, for the tests of its reader and its
// application; the counts may be forced to lie.
#pragma once

#include <cstdint>
#include <vector>

#include "gnx/change_notice.h"
#include "gnx/little_endian.h"
#include "gnx/object_id.h"

namespace gnx::testing {

inline std::vector<uint8_t> Notice(const std::vector<CObjectID>& objects,
                                   const std::vector<TChangeNotice::TPage>& pages, int64_t forcedObjects = -1,
                                   int64_t forcedPages = -1) {
  std::vector<uint8_t> m(56 + 8 * objects.size() + 4 * pages.size(), 0);
  StoreU32(m.data(), kChangeNoticeCode);
  StoreU32(m.data() + 48, forcedPages >= 0 ? uint32_t(forcedPages) : uint32_t(pages.size()));
  StoreU32(m.data() + 52, forcedObjects >= 0 ? uint32_t(forcedObjects) : uint32_t(objects.size()));
  uint8_t* p = m.data() + 56;
  for (const CObjectID& id : objects) {
    StoreU16(p, id.GetPageID()), StoreU16(p + 2, id.GetBlockID()), StoreU16(p + 4, id.GetBaseID());
    p += 8;
  }
  for (const auto& page : pages) {
    StoreU16(p, page.m_PageID), StoreU16(p + 2, page.m_BaseID);
    p += 4;
  }
  return m;
}

}  // namespace gnx::testing

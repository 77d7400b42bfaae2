// TSort: the order asked of a selection or a sort.
#pragma once

#include <cstdint>

namespace gnx {

enum TSort : int32_t { kSortNone = 0, kSortAscending = 1, kSortDescending = 2 };

}  // namespace gnx

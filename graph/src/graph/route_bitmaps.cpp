// The table of the library's route pictures by resource number.
#include "gnx/route_bitmaps.h"

#include <array>

namespace gnx {

namespace {

std::array<uint32_t, 256>& Table() {
  static std::array<uint32_t, 256> table{};
  return table;
}

}  // namespace

uint32_t GetRouteBitmap(uint32_t resource) { return resource < Table().size() ? Table()[resource] : 0; }

void SetRouteBitmap(uint32_t resource, uint32_t handle) {
  if (resource < Table().size()) Table()[resource] = handle;
}

}  // namespace gnx

// The table of the library's route pictures by resource number, and their loading,
// enlarging and deletion.
#include "gnxgraph/route_bitmaps.h"

#include <array>
#include <cstddef>  // the platform's bitmap calls use size_t without it

#include "gnxsys/module_resources.h"
#include "library/entry.h"
#include "platform/gdi.h"

namespace gnx {

namespace {

std::array<uint32_t, 256>& Table() {
  static std::array<uint32_t, 256> table{};
  return table;
}

// Every number a route node asks for: the manoeuvres, then both kinds of marker.
constexpr uint32_t kLoaded[] = {168, 164, 172, 167, 170, 169, 171, 174, 175, 121, 123, 124, 120, 122, 102};

// The picture loaded anew in the place of number, the one there before deleted.
void Replace(uint32_t number, uint32_t module, uint32_t resource) {
  if (const uint32_t old = GetRouteBitmap(number)) DeleteObject(old);
  SetRouteBitmap(number, gnxsys::_LoadBitmap(module, static_cast<int32_t>(resource)));
}

}  // namespace

uint32_t GetRouteBitmap(uint32_t resource) { return resource < Table().size() ? Table()[resource] : 0; }

void SetRouteBitmap(uint32_t resource, uint32_t handle) {
  if (resource < Table().size()) Table()[resource] = handle;
}

void LoadRouteBitmaps(uint32_t module) {
  for (uint32_t number : kLoaded) Replace(number, module, number);
}

void FreeRouteBitmaps() {
  for (uint32_t number : kLoaded) {
    if (const uint32_t handle = GetRouteBitmap(number)) DeleteObject(handle);
    SetRouteBitmap(number, 0);
  }
}

void EnlargeRouteMarkers(uint32_t module) {
  for (int kind = 0; kind < 3; ++kind) {
    Replace(kGraphPointMarkers[kind], module, kLargeGraphPointMarkers[kind]);
    Replace(kMapPointMarkers[kind], module, kLargeMapPointMarker);
  }
}

}  // namespace gnx

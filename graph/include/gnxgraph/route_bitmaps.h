// The road-graph library's route pictures: manoeuvre arrows and terminal markers, by
// their resource numbers. The library loads them when the process attaches it and
// deletes them when it detaches; route nodes lend a handle to a local bitmap and to
// the canvas for one drawing call and never delete it. A number without a loaded
// picture answers 0.
#pragma once

#include <cstdint>

namespace gnx {

// The pictures of the manoeuvre codes 0-9 (code 1, the finish, has none).
inline constexpr uint32_t kTurnBitmaps[10] = {168, 0, 164, 172, 167, 170, 169, 171, 174, 175};
// The markers of the terminal kinds start, finish and via: at the graph point and at
// the map point. After CRoute::EnlargeBitmaps these numbers answer the large forms.
inline constexpr uint32_t kGraphPointMarkers[3] = {121, 123, 124};
inline constexpr uint32_t kMapPointMarkers[3] = {120, 122, 102};
// The large forms: one per kind at the graph point, one picture for every map point.
inline constexpr uint32_t kLargeGraphPointMarkers[3] = {177, 176, 178};
inline constexpr uint32_t kLargeMapPointMarker = 179;

uint32_t GetRouteBitmap(uint32_t resource);
// Records the handle loaded for a resource number (0 forgets it). Numbers past 255 are
// ignored.
void SetRouteBitmap(uint32_t resource, uint32_t handle);

}  // namespace gnx

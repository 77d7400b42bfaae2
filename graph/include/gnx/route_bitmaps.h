// The road-graph library's route pictures: manoeuvre arrows and terminal markers, by
// their resource numbers. The library loads them once and owns them for its lifetime;
// route nodes lend a handle to a local bitmap and to the canvas for one drawing call
// and never delete it. A number without a loaded picture answers 0.
#pragma once

#include <cstdint>

namespace gnx {

uint32_t GetRouteBitmap(uint32_t resource);
// Records the handle loaded for a resource number (0 forgets it). Numbers past 255 are
// ignored.
void SetRouteBitmap(uint32_t resource, uint32_t handle);

}  // namespace gnx

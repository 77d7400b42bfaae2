// The library's life in the process: the module handle its entry point receives and
// the route pictures loaded from that module's resources.
#pragma once

#include <cstdint>

namespace gnx {

// The library's module handle as the entry point received it; 0 before the attach.
uint32_t GraphModule();

// Loads the manoeuvre pictures and the terminal markers of module into the picture
// table; a picture that does not load stays 0.
void LoadRouteBitmaps(uint32_t module);
// Deletes each loaded picture once and empties the table.
void FreeRouteBitmaps();
// Deletes the six terminal markers and loads their large forms from module in their
// places (each map marker a handle of its own).
void EnlargeRouteMarkers(uint32_t module);

}  // namespace gnx

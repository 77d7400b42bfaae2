// The plain background of the program's windows: their whole client area in one
// colour, painted when the window erases its background (or first thing when it draws).
#pragma once

#include <cstdint>

#include "gnxforms/window.h"
#include "gnxgraphics/canvas.h"

namespace qrl {

// Fills the window's client area with a solid brush of the colour (0x00BBGGRR).
// A null canvas paints nothing.
void FillBackground(gnx::CWindow* window, gnx::CCanvas* canvas, uint32_t colour);

}  // namespace qrl

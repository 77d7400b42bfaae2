// The canvas's brush origin follows the view as it scrolls, so that pattern fills stay
// aligned with the map: shifted by the pixels scrolled, or back to (0, 0) after a jump
// of a whole screen. A null canvas (a scaler used on its own) has nothing to follow.
#pragma once

#include <cstdint>

namespace gnx {
class CCanvas;
}

namespace gnx::graphics {

void ShiftBrushOrigin(CCanvas* canvas, int32_t dx, int32_t dy);
void ResetBrushOrigin(CCanvas* canvas);

}  // namespace gnx::graphics

#include "scaler/brush_origin.h"

namespace gnx::graphics {

// No canvas class carries a brush yet, so no canvas can be given: there is nothing to
// move until the canvas defines its brush origin here.
void ShiftBrushOrigin(CCanvas*, int32_t, int32_t) {}
void ResetBrushOrigin(CCanvas*) {}

}  // namespace gnx::graphics

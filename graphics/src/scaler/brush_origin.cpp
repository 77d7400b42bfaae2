/*
 * Each shift adds to the origin the brush has at that moment, so successive shifts accumulate
 * until a reset.
 */
#include "scaler/brush_origin.h"

#include "gnxgraphics/canvas.h"

namespace gnx::graphics {

void ShiftBrushOrigin(CCanvas* canvas, int32_t dx, int32_t dy) {
  if (!canvas) return;
  int32_t x = 0, y = 0;
  canvas->GetBrush()->GetOrigin(x, y);
  canvas->GetBrush()->SetOrigin(x + dx, y + dy);
}

void ResetBrushOrigin(CCanvas* canvas) {
  if (canvas) canvas->GetBrush()->SetOrigin(0, 0);
}

}  // namespace gnx::graphics

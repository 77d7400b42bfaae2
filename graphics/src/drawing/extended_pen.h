// Who draws the lines of an extended pen and the end markers of every pen. By default
// the pen's styled strokes (drawing/pen_strokes.h); tests put a recording double in
// its place to see what the canvas hands over.
#pragma once

#include <cstdint>

#include "gnxgraphics/coord.h"

namespace gnx {
class CCanvas;
class CPen;
}  // namespace gnx

namespace gnx::graphics {

class IExtendedPenDrawing {
 public:
  virtual void Polyline(CPen& pen, TLongPoint* points, int32_t count) = 0;
  virtual void Polygon(CPen& pen, TLongPoint* points, int32_t count) = 0;
  virtual void Rectangle(CPen& pen, int32_t x1, int32_t y1, int32_t x2, int32_t y2) = 0;
  virtual void LineTo(CPen& pen, int32_t x, int32_t y, CCanvas* canvas) = 0;
  virtual void DrawEndings(CPen& pen, TLongPoint* points, int32_t count, bool closed) = 0;

 protected:
  ~IExtendedPenDrawing() = default;
};

// Installs drawing (null: the styled strokes); returns the previous one.
IExtendedPenDrawing* SetExtendedPenDrawing(IExtendedPenDrawing* drawing);

}  // namespace gnx::graphics

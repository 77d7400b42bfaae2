/*
 * Routes the drawing calls of a pen to an exchangeable implementation. The CPen methods pass
 * themselves to g_Drawing, one pointer shared by all pens, which starts at a built-in object that
 * makes a short-lived CPenStrokes for each call. The pointer is never null, so the forwarders need
 * no check.
 */
#include "drawing/extended_pen.h"
#include "drawing/pen_strokes.h"
#include "gnxgraphics/pen.h"

namespace gnx {
namespace graphics {
namespace {

class CStyledDrawing final : public IExtendedPenDrawing {
 public:
  void Polyline(CPen& pen, TLongPoint* points, int32_t count) override { CPenStrokes(pen).Polyline(points, count); }
  void Polygon(CPen& pen, TLongPoint* points, int32_t count) override { CPenStrokes(pen).Polygon(points, count); }
  void Rectangle(CPen& pen, int32_t x1, int32_t y1, int32_t x2, int32_t y2) override {
    CPenStrokes(pen).Rectangle(x1, y1, x2, y2);
  }
  void LineTo(CPen& pen, int32_t x, int32_t y, CCanvas* canvas) override { CPenStrokes(pen).LineTo(x, y, canvas); }
  void DrawEndings(CPen& pen, TLongPoint* points, int32_t count, bool closed) override {
    CPenStrokes(pen).DrawEndings(points, count, closed);
  }
};

CStyledDrawing g_Styled;
IExtendedPenDrawing* g_Drawing = &g_Styled;

}  // namespace

// Null brings the built-in drawing back, and null is also returned when that was in use, so a
// caller can restore the former state by passing the result in again. Ownership is not taken: the
// object must live as long as it is installed.
IExtendedPenDrawing* SetExtendedPenDrawing(IExtendedPenDrawing* drawing) {
  IExtendedPenDrawing* previous = g_Drawing == &g_Styled ? nullptr : g_Drawing;
  g_Drawing = drawing ? drawing : &g_Styled;
  return previous;
}

}  // namespace graphics

void CPen::Polyline(TLongPoint* points, int32_t count) { graphics::g_Drawing->Polyline(*this, points, count); }
void CPen::Polygon(TLongPoint* points, int32_t count) { graphics::g_Drawing->Polygon(*this, points, count); }
void CPen::Rectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  graphics::g_Drawing->Rectangle(*this, x1, y1, x2, y2);
}
void CPen::LineTo(int32_t x, int32_t y, CCanvas* canvas) { graphics::g_Drawing->LineTo(*this, x, y, canvas); }
void CPen::DrawEndings(TLongPoint* points, int32_t count, bool closed) {
  graphics::g_Drawing->DrawEndings(*this, points, count, closed);
}

}  // namespace gnx

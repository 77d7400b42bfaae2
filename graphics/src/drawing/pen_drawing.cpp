#include <vector>

#include "drawing/extended_pen.h"
#include "gnx/canvas.h"
#include "gnx/pen.h"
#include "platform/gdi/draw.h"

namespace gnx {
namespace graphics {
namespace {

std::vector<POINT> DevicePoints(const TLongPoint* points, int32_t count) {
  std::vector<POINT> out(count > 0 ? static_cast<size_t>(count) : 0);
  for (int32_t i = 0; i < count; ++i) out[i] = POINT{points[i].x, points[i].y};
  return out;
}

class CPlainDrawing final : public IExtendedPenDrawing {
 public:
  void Polyline(CPen& pen, TLongPoint* points, int32_t count) override {
    if (count < 2) return;
    auto device = DevicePoints(points, count);
    ::Polyline(pen.GetDevice(), device.data(), count);
  }
  void Polygon(CPen& pen, TLongPoint* points, int32_t count) override {
    if (count < 2) return;
    auto device = DevicePoints(points, count);
    if (count == 2)
      ::Polyline(pen.GetDevice(), device.data(), count);
    else
      ::Polygon(pen.GetDevice(), device.data(), count);
  }
  void Rectangle(CPen& pen, int32_t x1, int32_t y1, int32_t x2, int32_t y2) override {
    ::Rectangle(pen.GetDevice(), x1, y1, x2 + 1, y2 + 1);
  }
  void LineTo(CPen& pen, int32_t x, int32_t y, CCanvas* canvas) override {
    if (!canvas) return;
    const TLongPoint from = canvas->GetCurPosition();
    const POINT line[2] = {{from.x, from.y}, {x, y}};
    ::Polyline(pen.GetDevice(), line, 2);
  }
  void DrawEndings(CPen&, TLongPoint*, int32_t, bool) override {}
};

CPlainDrawing g_Plain;
IExtendedPenDrawing* g_Drawing = &g_Plain;

}  // namespace

IExtendedPenDrawing* SetExtendedPenDrawing(IExtendedPenDrawing* drawing) {
  IExtendedPenDrawing* previous = g_Drawing == &g_Plain ? nullptr : g_Drawing;
  g_Drawing = drawing ? drawing : &g_Plain;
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

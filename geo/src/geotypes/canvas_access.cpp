/*
 * Stands between the map shapes and the graphics classes, so that shapes draw through an interface
 * that can be exchanged. The methods pass their arguments to the canvas or to its pen, brush,
 * background and font. A null canvas is accepted: drawing calls do nothing and queries give a
 * neutral value. Canvas() hands out the implementation in force, which SetCanvasAccess replaces
 * for all callers at once.
 */
#include "geotypes/canvas_access.h"

#include "gnxgraphics/bitmap.h"
#include "gnxgraphics/canvas.h"
#include "gnxgraphics/points.h"

namespace gnx {

using A = CGraphicsCanvasAccess;

CScaler* A::GetScaler(CCanvas* canvas) { return canvas && canvas->HasScaler() ? canvas->GetScaler() : nullptr; }
CBitmap* A::GetIcon(CCanvas* canvas) { return canvas ? canvas->GetIcon() : nullptr; }
// Both sizes are set first, so a null bitmap gives 0 by 0. A bitmap may report a negative height,
// as top-down bitmaps do on Windows; -480 is handed on as 480.
void A::GetBitmapSize(CBitmap* bitmap, int32_t& width, int32_t& height) {
  width = height = 0;
  if (bitmap) bitmap->GetSize(width, height);
  if (height < 0) height = -height;
}
bool A::SetPretranslation(CCanvas* canvas, bool on) { return canvas ? canvas->SetPretranslation(on) : true; }
void A::PreparePoint(CCanvas* canvas, int32_t& x, int32_t& y) {
  if (canvas) canvas->PreparePoint(x, y);
}

void A::Pixel(CCanvas* canvas, int32_t x, int32_t y) {
  if (!canvas) return;
  // The canvas sets a pixel in device coordinates; the values hand map points.
  canvas->PreparePoint(x, y);
  canvas->Pixel(x, y);
}
void A::Rectangle(CCanvas* canvas, int32_t minX, int32_t minY, int32_t maxX, int32_t maxY) {
  if (canvas) canvas->Rectangle(minX, minY, maxX, maxY);
}
void A::Circle(CCanvas* canvas, int32_t x, int32_t y, int32_t radius) {
  if (canvas) canvas->Circle(x, y, radius);
}
// The array forms clip to the scaler's clip rectangle, which a canvas without a scaler
// does not have (asking for it would give the canvas a default scaler): there the
// points are drawn as the device points they are.
void A::Polyline(CCanvas* canvas, CPoints* points) {
  if (!canvas || !points) return;
  if (canvas->HasScaler())
    canvas->Polyline(points);
  else
    canvas->Polyline(points->GetPoints(), static_cast<int32_t>(points->GetCount()));
}
// Makes the same choice as Polyline, for the same reason.
void A::Polygon(CCanvas* canvas, CPoints* points) {
  if (!canvas || !points) return;
  if (canvas->HasScaler())
    canvas->Polygon(points);
  else
    canvas->Polygon(points->GetPoints(), static_cast<int32_t>(points->GetCount()));
}
void A::OutText(CCanvas* canvas, int32_t minX, int32_t minY, int32_t maxX, int32_t maxY, CString* text) {
  if (canvas) canvas->OutText(minX, minY, maxX, maxY, text);
}
// The operation travels as a plain number so that callers need not know CBitmap; it must be one of
// the CBitmap::TRop values.
void A::PatBlt(CCanvas* canvas, int32_t minX, int32_t minY, int32_t maxX, int32_t maxY, int32_t rop) {
  if (canvas) canvas->PatBlt(minX, minY, maxX, maxY, static_cast<CBitmap::TRop>(rop));
}
void A::BitBlt(CBitmap* bitmap, CCanvas* canvas, int32_t x, int32_t y, int32_t w, int32_t h, int32_t sx, int32_t sy,
               int32_t rop) {
  if (bitmap && canvas) bitmap->BitBlt(canvas, x, y, w, h, sx, sy, static_cast<CBitmap::TRop>(rop));
}
// The corners are map points, and there must be at least three of them. The source is the whole
// bitmap, from 0, 0 to w, h, without a mask.
void A::PlgBlt(CBitmap* bitmap, CCanvas* canvas, const TPoint* corners, int32_t w, int32_t h) {
  if (!bitmap || !canvas || !corners) return;
  TLongPoint device[3];
  // Tells PreparePoint how many points go in and receives how many are left. Clipping can also add
  // points, so anything but three leaves the picture undrawn.
  int32_t count = 3;
  // A perspective view may cut a corner away: then there is no parallelogram.
  if (canvas->PreparePoint(device, 3, corners, count) > 3 || count < 3) return;
  bitmap->PlgBlt(canvas, device, 0, 0, w, h, nullptr, 0, 0);
}

// Changes the canvas's own pen, which stays so for later drawing. The colours keep their bits in
// the cast to signed.
void A::CreatePen(CCanvas* canvas, int32_t type, int32_t style, int32_t width, uint32_t color, int32_t endType,
                  int32_t dashLength, uint32_t extraColor) {
  if (canvas)
    canvas->GetPen()->Create(type, style, width, static_cast<int32_t>(color), endType, dashLength,
                             static_cast<int32_t>(extraColor));
}
void A::CreateXorPen(CCanvas* canvas, int32_t width) {
  if (canvas) canvas->GetPen()->CreateXor(width);
}
// Meant to be paired with SetPen around a temporary change. The state covers type, width and
// colour only; style, line ends and dash length are not in it. A null canvas gives a state of
// default values.
CCanvasAccess::TPenState A::GetPen(CCanvas* canvas) {
  if (!canvas) return {};
  CPen* pen = canvas->GetPen();
  return {pen->GetType(), pen->GetWidth(), static_cast<uint32_t>(pen->GetColor())};
}
void A::SetPen(CCanvas* canvas, const TPenState& state) {
  if (!canvas) return;
  CPen* pen = canvas->GetPen();
  pen->SetType(state.m_Type);
  pen->SetWidth(state.m_Width);
  pen->SetColor(static_cast<int32_t>(state.m_Color));
}
void A::CreateBrush(CCanvas* canvas, int32_t type, int32_t value, int32_t style) {
  if (canvas) canvas->GetBrush()->Create(type, value, style);
}
int32_t A::GetBrushType(CCanvas* canvas) { return canvas ? canvas->GetBrush()->GetType() : 0; }
void A::SetBrushType(CCanvas* canvas, int32_t type) {
  if (canvas) canvas->GetBrush()->SetType(type);
}
void A::DefaultBackground(CCanvas* canvas) {
  if (canvas) canvas->GetBackground()->Default();
}
// The 0 for a null canvas differs from the 1 that CBoundImage::DoPaint tests for, so that method
// goes on to PlgBlt, which then returns without drawing.
int32_t A::GetRop(CCanvas* canvas) { return canvas ? canvas->GetBackground()->GetRop() : 0; }
void A::SetRop(CCanvas* canvas, int32_t rop) {
  if (canvas) canvas->GetBackground()->SetRop(rop);
}
int32_t A::GetFontAngle(CCanvas* canvas) { return canvas ? canvas->GetFont()->GetAngle() : 0; }
void A::SetFontAngle(CCanvas* canvas, int32_t tenths) {
  if (canvas) canvas->GetFont()->SetAngle(tenths);
}
void A::SetFontAlignment(CCanvas* canvas, int32_t alignment) {
  if (canvas) canvas->GetFont()->SetAlignment(alignment);
}
int32_t A::GetTextWidth(CCanvas* canvas, const char16_t* text, int32_t length) {
  return canvas ? canvas->GetTextWidth(text, length) : 0;
}

namespace {

CGraphicsCanvasAccess g_GraphicsCanvas;
// Set from a constant address, so it is valid even while other files are still building their
// static objects. It is never null, as SetCanvasAccess puts the default back in place of a null.
CCanvasAccess* g_Access = &g_GraphicsCanvas;

}  // namespace

// Callers may keep this reference for a whole painting, so an implementation must not be destroyed
// while one is running.
CCanvasAccess& Canvas() { return *g_Access; }

// Returns the implementation used before, so a caller can put it back afterwards; null selects the
// default. Nothing is deleted here: the object stays the caller's and must outlive its use.
CCanvasAccess* SetCanvasAccess(CCanvasAccess* access) {
  CCanvasAccess* before = g_Access;
  g_Access = access ? access : &g_GraphicsCanvas;
  return before;
}

}  // namespace gnx

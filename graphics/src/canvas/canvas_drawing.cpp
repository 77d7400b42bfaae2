/*
 * Draws lines, shapes, fills and block copies for a canvas through GDI calls on its device
 * context. Map coordinates are first turned into device pixels, single points in place by
 * PreparePoint and point arrays in one work buffer that later calls reuse. Most outline methods
 * then bring pen, brush and background up to date on the device, and an extended pen takes over
 * the outlines it can draw itself. The rubber-band methods instead select stock or temporary
 * objects and XOR mixing for their own scope. A few operations draw nothing and only report an
 * error.
 */
#include <algorithm>
#include <utility>

#include "drawing/device.h"
#include "gnxgraphics/canvas.h"
#include "gnxgraphics/points.h"
#include "gnxgraphics/rect.h"
#include "platform/gdi/blit.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/draw.h"
#include "platform/gdi/object.h"
#include "platform/gdi/pen_brush.h"

namespace gnx {
namespace {

using graphics::CScopedObject;
using graphics::CScopedRop2;
using graphics::CScopedSelect;

// Device points are TLongPoint records, laid out as the platform's POINT.
static_assert(sizeof(TLongPoint) == sizeof(POINT));
// The cast copies nothing, so the result lives as long as the array behind it. The assertion above
// compares sizes only; the order of x and y must be kept by hand.
const POINT* AsPoints(const TLongPoint* points) { return reinterpret_cast<const POINT*>(points); }

// Orders each axis on its own, so any two opposite corners become the low and the high corner:
// (9,2) and (3,7) become (3,2) and (9,7).
void Sort(int32_t& x1, int32_t& y1, int32_t& x2, int32_t& y2) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
}

// Callers do their arithmetic in 64 bits and narrow here last, so 2147483647 + 1 is formed
// correctly before it is brought back into 32-bit range.
int32_t Wide(int64_t value) { return SaturateLong(value); }

}  // namespace

// --- work buffer and clipping ---

TLongPoint* CCanvas::WorkPoints(uint32_t count) {
  // The size is in bytes: a point takes 8, so 100 points need 800.
  const uint32_t bytes = count * static_cast<uint32_t>(sizeof(TLongPoint));
  // The buffer only grows here, and a resize may move it. A pointer from an earlier call must not
  // be used after another call, which hands out the same memory again.
  if (m_Buffer.GetSize() < bytes) m_Buffer.Resize(bytes, false);
  return static_cast<TLongPoint*>(m_Buffer.GetBuffer());
}

// Maps points into the shared work buffer and retries with more space when PreparePoint asks for
// it. On return count holds what the mapping produced, which can differ from what was given, so
// callers check it again. With 5 points, room 6 and a need of 9, the first pass is dropped and a
// second runs with capacity 9.
TLongPoint* CCanvas::MapIntoBuffer(const TPoint* points, int32_t& count, uint32_t room) {
  const int32_t given = count;
  // Capacity never starts below the number of points given, nor below one, so a count of zero
  // still gets a usable buffer.
  uint32_t capacity = std::max<uint32_t>(room, static_cast<uint32_t>(std::max(given, 1)));
  for (;;) {
    TLongPoint* out = WorkPoints(capacity);
    // PreparePoint changes count, so each retry must start again from the number given.
    count = given;
    const int32_t needed = PreparePoint(out, static_cast<int32_t>(capacity), points, count);
    if (needed <= static_cast<int32_t>(capacity)) return out;
    capacity = static_cast<uint32_t>(needed);
  }
}

// Returns either the caller's own points or the address of clipped. The caller must therefore keep
// clipped alive for as long as it uses the result, and must not assume that a copy was made.
CPoints* CCanvas::ClipToView(CPoints* points, CPoints& clipped, bool polygon) {
  // The clip rectangle is in map units: points that are device pixels already (no
  // pretranslation, or no scaler) are not cut by it.
  if (!IsTranslating()) return points;
  const TRect& clip = GetScaler()->GetClipRect();
  TRect box;
  points->GetMbr(box);
  // Edges count as inside: with a clip of 0 to 100 on both axes, a box of 0 to 100 is returned
  // uncut, while one reaching 101 goes through ClipByRect.
  if (box.MinX >= clip.MinX && box.MaxX <= clip.MaxX && box.MinY >= clip.MinY && box.MaxY <= clip.MaxY)
    return points;
  points->ClipByRect(clip.MinX, clip.MinY, clip.MaxX, clip.MaxY, clipped, polygon);
  return &clipped;
}

// --- lines ---

void CCanvas::MoveTo(int32_t x, int32_t y) {
  PreparePoint(x, y);
  if (m_Device != 0) {
    // R2_NOP leaves the destination pixels as they are, so this zero-length line has no visible
    // effect.
    CScopedRop2 nothing(m_Device, R2_NOP);
    const POINT dot[2] = {{x, y}, {x, y}};
    ::Polyline(m_Device, dot, 2);
  }
  // The position is kept in device pixels, because x and y were mapped above. LineTo uses it as
  // its start without mapping it a second time.
  m_CurPositionX = x;
  m_CurPositionY = y;
}

void CCanvas::LineTo(int32_t x, int32_t y) {
  PreparePoint(x, y);
  m_Pen.Validate(this);
  // The background carries the device's raster mode as well as its colour and mode, so even a
  // plain line depends on it being validated.
  m_Background.Validate(this);
  if (m_Pen.GetType() == CPen::kExtended) {
    m_Pen.LineTo(x, y, this);
  } else {
    const POINT line[2] = {{m_CurPositionX, m_CurPositionY}, {x, y}};
    ::Polyline(m_Device, line, 2);
  }
  // Updated only after drawing, since both branches run while the old position still marks the
  // start of the line.
  m_CurPositionX = x;
  m_CurPositionY = y;
}

void CCanvas::PlainPolyline(TLongPoint* points, int32_t count) {
  // The device overload of Polyline lets a single point through; it moves the position but draws
  // no line here.
  if (count >= 2) ::Polyline(m_Device, AsPoints(points), count);
}

// Takes points that are device pixels already and validates nothing, so the caller must have
// validated pen and background. The current position ends on the last point whichever pen was
// used.
void CCanvas::Polyline(TLongPoint* points, int32_t count) {
  if (!points || count < 1) return;
  if (m_Pen.GetType() == CPen::kExtended) {
    m_Pen.Polyline(points, count);
  } else {
    PlainPolyline(points, count);
    // Endings are drawn after the line, so they lie on top of it. An extended pen gets the whole
    // job in the other branch.
    m_Pen.DrawEndings(points, count, false);
  }
  m_CurPositionX = points[count - 1].x;
  m_CurPositionY = points[count - 1].y;
}

void CCanvas::Polyline(const TPoint* points, int32_t count) {
  if (!points || count < 2) return;
  TLongPoint* device = MapIntoBuffer(points, count, static_cast<uint32_t>(count));
  // The mapping may leave fewer points than were given, so the check is repeated before anything
  // is drawn.
  if (count < 2) return;
  m_Pen.Validate(this);
  m_Background.Validate(this);
  Polyline(device, count);
}

void CCanvas::Polyline(CPoints* points) {
  if (!points) return;
  // Declared here because drawn may point to it until the call below has finished. The false
  // passed to ClipToView cuts the points as an open line, not as an area.
  CPoints clipped(true);
  CPoints* drawn = ClipToView(points, clipped, false);
  Polyline(drawn->GetPoints(), static_cast<int32_t>(drawn->GetCount()));
}

// --- shapes ---

void CCanvas::Polygon(TLongPoint* points, int32_t count) {
  m_Pen.Validate(this);
  m_Brush.Validate(this);
  m_Background.Validate(this);
  // With a plain pen, three or more points make a filled polygon, two make a single line and fewer
  // draw nothing.
  if (m_Pen.GetType() == CPen::kExtended) {
    m_Pen.Polygon(points, count);
  } else if (points && count >= 3) {
    ::Polygon(m_Device, AsPoints(points), count);
  } else if (points && count == 2) {
    ::Polyline(m_Device, AsPoints(points), count);
  }
}

void CCanvas::Polygon(const TPoint* points, int32_t count) {
  if (!points || count < 2) return;
  // Two points take the Polyline path, which also moves the current position to the second point;
  // a real polygon leaves the position alone.
  if (count == 2) {
    Polyline(points, 2);
    return;
  }
  // Asks for one slot beyond the points given, so 4 corners get room for at least 5.
  TLongPoint* device = MapIntoBuffer(points, count, static_cast<uint32_t>(count) + 1);
  Polygon(device, count);
}

void CCanvas::Polygon(CPoints* points) {
  if (!points) return;
  CPoints clipped(true);
  // The true cuts the points as a closed area, so the clipped result can still be filled.
  CPoints* drawn = ClipToView(points, clipped, true);
  Polygon(drawn->GetPoints(), static_cast<int32_t>(drawn->GetCount()));
}

void CCanvas::PolyPolygon(CPoints** polygons, uint32_t count) {
  if (!polygons) return;
  // Each polygon is filled and outlined by itself, in array order. Overlaps are painted over and
  // do not become holes, as they could in one platform PolyPolygon call.
  for (uint32_t i = 0; i < count; ++i) Polygon(polygons[i]);
}

void CCanvas::PolyPolygon(TLongPoint* points, const int32_t* counts, uint32_t count) {
  if (!points || !counts) return;
  for (uint32_t i = 0; i < count; ++i) {
    Polygon(points, counts[i]);
    // A negative count moves the pointer by nothing: counts of 4, -1 and 3 start their figures at
    // points 0, 4 and 4.
    points += std::max(counts[i], 0);
  }
}

void CCanvas::Rectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  PreparePoint(x1, y1);
  PreparePoint(x2, y2);
  m_Pen.Validate(this);
  m_Brush.Validate(this);
  m_Background.Validate(this);
  // GDI leaves out the right and bottom edges of a rectangle, so the plain branch adds one to
  // include the given corner: with x2 = 20 it passes 21 and the last column drawn is 20.
  if (m_Pen.GetType() == CPen::kExtended)
    m_Pen.Rectangle(x1, y1, x2, y2);
  else
    ::Rectangle(m_Device, x1, y1, Wide(int64_t{x2} + 1), Wide(int64_t{y2} + 1));
}

void CCanvas::Ellipse(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  PreparePoint(x1, y1);
  PreparePoint(x2, y2);
  m_Pen.Validate(this);
  m_Brush.Validate(this);
  m_Background.Validate(this);
  // An extended pen draws an ellipse with its main device pen, which is selected.
  ::Ellipse(m_Device, x1, y1, x2, y2);
}

void CCanvas::Circle(int32_t x, int32_t y, int32_t radius) {
  PreparePoint(x, y);
  // The radius is a length, not a position, so it is mapped by PrepareLength. Held in 64 bits, it
  // can be doubled and added without overflow.
  const int64_t r = PrepareLength(radius);
  // The box in 32 bits: a circle near the 16-bit edge must not wrap to the far side.
  const int32_t left = Wide(x - r), top = Wide(y - r);
  // Measured from the narrowed left and top, so the box keeps its size when those were limited.
  // With x = 100 and r = 30 it runs from 70 to 130.
  const int32_t right = Wide(left + 2 * r), bottom = Wide(top + 2 * r);
  m_Pen.Validate(this);
  m_Brush.Validate(this);
  m_Background.Validate(this);
  ::Ellipse(m_Device, left, top, right, bottom);
}

// --- pixels ---

int32_t CCanvas::GetPixel(int32_t x, int32_t y) const { return static_cast<int32_t>(::GetPixel(m_Device, x, y)); }

// Takes device pixels as they are, without the mapping that Rectangle or LineTo apply.
void CCanvas::SetPixel(int32_t x, int32_t y, int32_t color) {
  ::SetPixel(m_Device, x, y, static_cast<COLORREF>(color));
}

// Paints in the background colour, not in that of the pen or brush.
void CCanvas::Pixel(int32_t x, int32_t y) { SetPixel(x, y, m_Background.GetColor()); }

// --- rubber bands ---

void CCanvas::XorLine(TLongPoint a, TLongPoint b, bool translate) {
  if (translate) {
    PreparePoint(a.x, a.y);
    PreparePoint(b.x, b.y);
  }
  // XOR with white inverts a pixel, 0x123456 becoming 0xEDCBA9, so drawing the same line again
  // brings the old picture back. This holds for the other white rubber bands too.
  CScopedSelect pen(m_Device, GetStockObject(WHITE_PEN));
  CScopedRop2 mix(m_Device, R2_XORPEN);
  const POINT line[2] = {{a.x, a.y}, {b.x, b.y}};
  ::Polyline(m_Device, line, 2);
}

void CCanvas::XorSector(TLongPoint a, TLongPoint b, TLongPoint c, bool translate) {
  if (translate) {
    PreparePoint(a.x, a.y);
    PreparePoint(b.x, b.y);
    PreparePoint(c.x, c.y);
  }
  CScopedSelect pen(m_Device, GetStockObject(WHITE_PEN));
  CScopedRop2 mix(m_Device, R2_XORPEN);
  // An open path of two segments that meet in b; c is not joined back to a.
  const POINT line[3] = {{a.x, a.y}, {b.x, b.y}, {c.x, c.y}};
  ::Polyline(m_Device, line, 3);
}

void CCanvas::XorPolygon(CPoints* points, bool closed, bool translate) {
  int32_t count = points ? static_cast<int32_t>(points->GetCount()) : 0;
  if (count < 2) return;
  TLongPoint* device = nullptr;
  if (translate) {
    device = MapIntoBuffer(points->GetPoints(), count, static_cast<uint32_t>(count));
  } else {
    // Untranslated points are still copied, because the platform needs an array of 32-bit device
    // points. Both branches end in the same work buffer.
    device = WorkPoints(static_cast<uint32_t>(count));
    for (int32_t i = 0; i < count; ++i) device[i] = TLongPoint(points->GetPointX(i), points->GetPointY(i));
  }
  if (count < 2) return;
  CScopedSelect pen(m_Device, GetStockObject(WHITE_PEN));
  CScopedRop2 mix(m_Device, R2_XORPEN);
  // A closed figure needs at least three points; with two, it is drawn as one line. The hollow
  // brush keeps the inside from being XORed along with the outline.
  if (closed && count > 2) {
    CScopedSelect hollow(m_Device, GetStockObject(NULL_BRUSH));
    ::Polygon(m_Device, AsPoints(device), count);
  } else {
    ::Polyline(m_Device, AsPoints(device), count);
  }
}

void CCanvas::XorRectangle(TLongPoint a, TLongPoint b, bool dashed, bool translate) {
  if (translate) {
    PreparePoint(a.x, a.y);
    PreparePoint(b.x, b.y);
  }
  // Declared before the selection below so that it is destroyed after it: the pen must be out of
  // the device before it is deleted. Without dashes no pen is created and the stock one is used.
  CScopedObject dashes(dashed ? CreatePen(PS_DASH, 1, 0xFFFFFF) : 0);
  CScopedSelect brush(m_Device, GetStockObject(NULL_BRUSH));
  CScopedSelect pen(m_Device, dashed ? dashes.Get() : GetStockObject(WHITE_PEN));
  CScopedRop2 mix(m_Device, R2_XORPEN);
  ::Rectangle(m_Device, a.x, a.y, Wide(int64_t{b.x} + 1), Wide(int64_t{b.y} + 1));
}

void CCanvas::XorEllipse(TLongPoint a, TLongPoint b, bool translate) {
  if (translate) {
    PreparePoint(a.x, a.y);
    PreparePoint(b.x, b.y);
  }
  // Without a brush only the outline is inverted, and the picture inside the ellipse stays
  // visible.
  CScopedSelect brush(m_Device, GetStockObject(NULL_BRUSH));
  CScopedSelect pen(m_Device, GetStockObject(WHITE_PEN));
  CScopedRop2 mix(m_Device, R2_XORPEN);
  ::Ellipse(m_Device, a.x, a.y, b.x, b.y);
}

// --- fills ---

void CCanvas::FillRect(CRect& rect, CBrush* brush) {
  int32_t x1 = rect.GetMinX(), y1 = rect.GetMinY(), x2 = rect.GetMaxX(), y2 = rect.GetMaxY();
  if (IsTranslating()) {
    const TPoint corners[2] = {TPoint(rect.GetMinX(), rect.GetMinY()), TPoint(rect.GetMaxX(), rect.GetMaxY())};
    TLongPoint mapped[2];
    int32_t count = 2;
    // Both corners are mapped in one call, and count tells how many came back.
    m_Scaler->MapToScreen(mapped, corners, count);
    if (count < 2) return;  // a perspective view cut the corners away
    x1 = mapped[0].x, y1 = mapped[0].y, x2 = mapped[1].x, y2 = mapped[1].y;
    // Mapping can turn an axis round, as map y may grow upward while screen y grows downward, so
    // the edges are put in order again.
    Sort(x1, y1, x2, y2);
  }
  // A brush passed in is asked for its handle without a canvas, while the canvas's own brush gets
  // this one.
  const uint32_t handle = brush ? brush->GetHandle(nullptr) : m_Brush.GetHandle(this);
  const RECT area{x1, y1, x2, y2};
  ::FillRect(m_Device, &area, handle);
}

void CCanvas::FillRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, CBrush* brush) {
  if (IsTranslating()) {
    m_Scaler->MapToScreen(x1, y1, x1, y1);
    m_Scaler->MapToScreen(x2, y2, x2, y2);
    Sort(x1, y1, x2, y2);
  }
  m_Brush.Validate(this);
  const uint32_t handle = brush ? brush->GetHandle(nullptr) : m_Brush.GetHandle(this);
  const RECT area{x1, y1, x2, y2};
  ::FillRect(m_Device, &area, handle);
}

void CCanvas::PatBlt(int32_t x1, int32_t y1, int32_t x2, int32_t y2, CBitmap::TRop rop) {
  PreparePoint(x1, y1);
  PreparePoint(x2, y2);
  // Sorted first so that the width and height below are not negative. Their differences are taken
  // in 64 bits, since two far-apart 32-bit edges can differ by more than 32 bits hold.
  Sort(x1, y1, x2, y2);
  ::PatBlt(m_Device, x1, y1, Wide(int64_t{x2} - x1), Wide(int64_t{y2} - y1), CBitmap::GetRopCode(rop));
}

void CCanvas::DrawEdge(int32_t x1, int32_t y1, int32_t x2, int32_t y2, TEdge edge, TEdgeFlags flags) {
  RECT area{x1, y1, x2, y2};
  // An edge or flag value outside its table becomes 0 and never indexes past the 8 edge or 7 flag
  // entries.
  const UINT e = edge >= 0 && edge < 8 ? static_cast<UINT>(m_Edge[edge]) : 0;
  const UINT f = flags >= 0 && flags < 7 ? static_cast<UINT>(m_EdgeFlags[flags]) : 0;
  ::DrawEdge(m_Device, &area, e, f);
}

// Reports an error and ignores its arguments; nothing is drawn.
void CCanvas::FloodFill(int32_t, int32_t, int32_t, TFillStyle) {
  RunError(static_cast<TErrorType>(4), u"FloodFill is not supported in WinCE. <CCanvas::FloodFill>", this);
}

void CCanvas::GradientFill(CGradient*, int32_t*, int32_t, CGradient::TMode) {
  RunError(static_cast<TErrorType>(4), u"GradientFill is not supported in WinCE. <CCanvas::GradientFill>", this);
}

void CCanvas::Arc(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) {
  RunError(kInternalError, u"Abstract error <CCanvas::Pie - undefined method>", this);
}

void CCanvas::AngleArc(int32_t, int32_t, int32_t, double, double) {
  RunError(kInternalError, u"Abstract error <CCanvas::Pie - undefined method>", this);
}

void CCanvas::Pie(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) {
  RunError(kInternalError, u"Abstract error <CCanvas::Pie - undefined method>", this);
}

void CCanvas::Chord(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) {
  RunError(kInternalError, u"Abstract error <CCanvas::Chord - undefined method>", this);
}

void CCanvas::PolyBezier(TLongPoint*, int32_t) {
  RunError(kInternalError, u"Abstract error <CCanvas::PolyBezier - undefined method>", this);
}

// --- copies ---

void CCanvas::BitBlt(int32_t x, int32_t y, int32_t width, int32_t height, CCanvas* source, int32_t sourceX,
                     int32_t sourceY, CBitmap::TRop rop) {
  if (!source) return;
  // A copy that fails is not reported.
  ::BitBlt(m_Device, x, y, width, height, source->m_Device, sourceX, sourceY, CBitmap::GetRopCode(rop));
}

void CCanvas::BitBlt(CBitmap* target, int32_t x, int32_t y, int32_t width, int32_t height, int32_t sourceX,
                     int32_t sourceY, CBitmap::TRop rop) {
  if (!target) return;
  // The bitmap is put into a temporary memory canvas, and this canvas becomes the source of the
  // copy.
  CCanvas into;
  into.CreateMemoryCanvas();
  into.AssignBitmap(target);
  into.BitBlt(x, y, width, height, this, sourceX, sourceY, rop);
  // Detaches the caller's bitmap before the temporary canvas goes away; GDI allows a bitmap to be
  // selected into only one device context at a time.
  into.AssignBitmap(nullptr);
}

void CCanvas::StretchBlt(int32_t x, int32_t y, int32_t width, int32_t height, CCanvas* source, int32_t sourceX,
                         int32_t sourceY, int32_t sourceWidth, int32_t sourceHeight, CBitmap::TRop rop) {
  if (!source) return;
  ::StretchBlt(m_Device, x, y, width, height, source->m_Device, sourceX, sourceY, sourceWidth, sourceHeight,
               CBitmap::GetRopCode(rop));
}

void CCanvas::StretchBlt(CBitmap* target, int32_t x, int32_t y, int32_t width, int32_t height, int32_t sourceX,
                         int32_t sourceY, int32_t sourceWidth, int32_t sourceHeight, CBitmap::TRop rop) {
  if (!target) return;
  // Works as the BitBlt overload for a bitmap does, including the detaching at the end.
  CCanvas into;
  into.CreateMemoryCanvas();
  into.AssignBitmap(target);
  into.StretchBlt(x, y, width, height, this, sourceX, sourceY, sourceWidth, sourceHeight, rop);
  into.AssignBitmap(nullptr);
}

void CCanvas::Transparent(int32_t x, int32_t y, int32_t width, int32_t height, CCanvas* source, int32_t sourceX,
                          int32_t sourceY, int32_t sourceWidth, int32_t sourceHeight, int32_t transparentColor) {
  if (!source) return;
  // Source pixels of the transparent colour are skipped, so the target shows through there.
  TransparentImage(m_Device, x, y, width, height, source->m_Device, sourceX, sourceY, sourceWidth, sourceHeight,
                   static_cast<COLORREF>(transparentColor));
}

void CCanvas::PlgBlt(TLongPoint* points, CCanvas* source, int32_t sourceX, int32_t sourceY, int32_t width,
                     int32_t height, CBitmap* mask, int32_t maskX, int32_t maskY) {
  // The platform reads exactly three points, the upper-left, upper-right and lower-left corners of
  // the target, and derives the fourth.
  if (!points || !source) return;
  ::PlgBlt(m_Device, AsPoints(points), source->m_Device, sourceX, sourceY, width, height,
           mask ? mask->GetHandle() : 0, maskX, maskY);
}

void CCanvas::AlphaBlend(int32_t, int32_t, int32_t, int32_t, CCanvas*, int32_t, int32_t, int32_t, int32_t,
                         CGradient::TBlend) {
  RunError(static_cast<TErrorType>(4), u"AlphaBlending is not supported in WinCE. <CCanvas::AlphaBlend>", this);
}

// --- view and objects ---

bool CCanvas::PlaceToCenter(TCoord x, TCoord y) { return HasScaler() && m_Scaler->PlaceToCenter(this, x, y); }

bool CCanvas::Zoom(TCoord x1, TCoord y1, TCoord x2, TCoord y2, bool zoomIn) {
  // Without a scaler the result is false and nothing is called.
  return HasScaler() && m_Scaler->Zoom(x1, y1, x2, y2, zoomIn);
}

void CCanvas::Scroll(int32_t dx, int32_t dy, TLongRect& rect) {
  const RECT area{rect.MinX, rect.MinY, rect.MaxX, rect.MaxY};
  // The same rectangle is both scrolled and used as the clip, so pixels moved beyond it are
  // dropped. No update area is requested, so the caller must redraw the uncovered strip.
  ScrollDC(m_Device, dx, dy, &area, &area, 0, nullptr);
}

void CCanvas::Draw(CAnyObject* object, void* parameter) {
  if (!object) return;
  int64_t result = 0;
  // The canvas and the caller's parameter travel as integers in the two message parameters. The
  // result is discarded, so a caller cannot tell whether the object drew anything.
  object->RunMessage(u"Draw", this, &result, static_cast<int64_t>(reinterpret_cast<uintptr_t>(this)),
                     static_cast<int64_t>(reinterpret_cast<uintptr_t>(parameter)));
}

}  // namespace gnx

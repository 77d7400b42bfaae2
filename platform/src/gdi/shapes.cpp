// Lines, shapes, fills and pixels on a DC.
#include <algorithm>
#include <cmath>

#include "gdi/objects.h"
#include "gdi/painter.h"
#include "gdi/raster_shapes.h"
#include "gdi/trace.h"
#include "gdi/wide_line_memo.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/draw.h"
#include "platform/gdi/pen_brush.h"
#include "platform/gdi/sys_color.h"
#include "platform/gdi/text_record.h"

namespace platform {
namespace {

// A dashed pen draws kDashOn pixels and leaves kDashOff, restarting at each call.
constexpr int kDashOn = 6;
// One period is 8 pixels: indexes 0 to 5 are drawn, 6 and 7 are left, and 8 starts the next dash.
constexpr int kDashOff = 2;

// The bounds of the reachable area, one pixel wider on each side. When nothing is reachable the
// bounds are all zero, and the limit is still the small box from -1 to 1.
RECT Limit(const Painter& painter) {
  RECT box = painter.reach().bounds();
  return RECT{box.left - 1, box.top - 1, box.right + 1, box.bottom + 1};
}

// The default style is PS_NULL, so a DC whose pen cannot be looked up draws no outline.
struct PenInfo {
  int style = PS_NULL;
  int width = 1;
  COLORREF color = 0;
};

PenInfo CurrentPen(const DeviceContext& dc) {
  PenInfo info;
  if (auto pen = LookupPen(dc.pen)) {
    info.style = pen->style;
    // Widths of zero or less count as one pixel.
    info.width = std::max(1, pen->width);
    info.color = pen->color;
  }
  return info;
}

// Strokes the path through points (closed joins the last to the first) with the DC's
// pen through its mix mode. A one-pixel pen leaves out the final end point of an open
// path; each pixel is drawn once, so XOR drawing undoes itself.
void Stroke(Painter& painter, const std::vector<POINT>& points, bool closed) {
  DeviceContext& dc = painter.dc();
  const PenInfo pen = CurrentPen(dc);
  if (pen.style == PS_NULL || points.empty()) return;
  const RECT limit = Limit(painter);
  // Width is tested before style, so a wider pen is stroked without gaps even when its style is
  // PS_DASH.
  if (pen.width > 1) {
    // Segments that meet share pixels, which a mix mode must meet once.
    std::vector<Region::Span> spans;
    // These spans go to the painter unmerged, so drawing through a mix mode depends on them
    // sharing no pixel. Otherwise the spans below may overlap and pass through FromSpans first.
    if (MemoWideLineSpans(points, closed, pen.width, limit, spans)) {
      painter.fill_spans(spans, painter.color_ink(pen.color), dc.rop2);
      return;
    }
    WideLineSpans(points, closed, pen.width, limit, spans);
    painter.fill(Region::FromSpans(std::move(spans)), painter.color_ink(pen.color), dc.rop2);
    return;
  }
  std::vector<POINT> pixels;
  // Each segment leaves out its end, which the next segment starts with, so a joint appears once.
  // The path (0,0), (3,0), (3,2) gives columns 0 to 2 of row 0, then (3,0) and (3,1); the final
  // point (3,2) is not drawn.
  for (size_t i = 0; i + 1 < points.size(); ++i) LinePixels(points[i], points[i + 1], limit, pixels);
  // With two points the closing segment would only run back over the first, so it is added from
  // three points on.
  if (closed && points.size() > 2) LinePixels(points.back(), points.front(), limit, pixels);
  if (pen.style != PS_DASH && dc.rop2 == R2_COPYPEN) {
    // A pixel the path passes twice is simply written twice: no region is needed to
    // make it once. Runs along a row become one span.
    std::vector<Region::Span> runs;
    // Runs grow in either direction, since a segment may go leftwards: pixels 5, 4, 3 of one row
    // become [3, 6).
    for (const POINT& p : pixels) {
      if (!runs.empty() && runs.back().y == p.y && runs.back().x1 == p.x) ++runs.back().x1;
      else if (!runs.empty() && runs.back().y == p.y && runs.back().x0 == p.x + 1) --runs.back().x0;
      else runs.push_back(Region::Span{p.y, p.x, p.x + 1});
    }
    painter.fill_spans(runs, painter.color_ink(pen.color), R2_COPYPEN);
    return;
  }
  std::vector<Region::Span> on, off;
  // k counts along the whole path rather than per segment, so the dash pattern carries on around
  // corners.
  for (size_t k = 0; k < pixels.size(); ++k) {
    const bool drawn = pen.style != PS_DASH || static_cast<int>(k % (kDashOn + kDashOff)) < kDashOn;
    (drawn ? on : off).push_back(Region::Span{pixels[k].y, pixels[k].x, pixels[k].x + 1});
  }
  const Region on_area = Region::FromSpans(std::move(on));
  painter.fill(on_area, painter.color_ink(pen.color), dc.rop2);
  if (!off.empty() && dc.bk_mode == OPAQUE) {
    Region gaps = Region::FromSpans(std::move(off));
    // Where the path crosses itself, a pixel can be in both a dash and a gap. The dash keeps it,
    // so the mix mode does not meet it a second time.
    gaps.subtract(on_area);
    painter.fill(gaps, painter.color_ink(dc.bk_color), dc.rop2);
  }
}

RECT Ordered(int left, int top, int right, int bottom) {
  return RECT{std::min(left, right), std::min(top, bottom), std::max(left, right),
              std::max(top, bottom)};
}

// The frame a pen of width w draws around box: centred on the path through the
// outermost pixels, so a one-pixel pen covers exactly the box's edge pixels.
Region Frame(const RECT& box, int w) {
  // Of the width, lo pixels lie on one side of the path, hi on the other, and one on it. For
  // columns 0 to 10 and w = 2, lo is 0 and hi is 1: the outer area is [0, 11) and the hole [2, 9),
  // leaving columns 0, 1 and 9, 10.
  const int lo = (w - 1) / 2, hi = w / 2;
  Region frame(RECT{box.left - lo, box.top - lo, box.right + hi, box.bottom + hi});
  // When the box is too small for a hole, this rectangle is empty and the frame is solid.
  frame.subtract(RECT{box.left + hi + 1, box.top + hi + 1, box.right - 1 - lo, box.bottom - 1 - lo});
  return frame;
}

// The clockwise path through the edge pixels of box, for dashed outlines.
std::vector<POINT> FramePath(const RECT& box) {
  // Lines run between pixel centres, so the path uses the last column and row inside the box, one
  // less than right and bottom.
  const int l = box.left, t = box.top, r = box.right - 1, b = box.bottom - 1;
  return {POINT{l, t}, POINT{r, t}, POINT{r, b}, POINT{l, b}};
}

}  // namespace
}  // namespace platform

using platform::LookupDC;
using platform::Painter;
using platform::Region;

BOOL MoveToEx(HDC dc, int x, int y, POINT* previous) {
  auto object = LookupDC(dc);
  if (!object) return FALSE;
  if (platform::TracingDrawing()) platform::TraceDraw("MoveToEx", dc, {POINT{x, y}});
  // The old position must be handed out before it is overwritten.
  if (previous) *previous = object->position;
  object->position = POINT{x, y};
  return TRUE;
}

BOOL GetCurrentPositionEx(HDC dc, POINT* position) {
  auto object = LookupDC(dc);
  if (!object || !position) return FALSE;
  *position = object->position;
  return TRUE;
}

BOOL LineTo(HDC dc, int x, int y) {
  auto object = LookupDC(dc);
  if (!object) return FALSE;
  if (platform::TracingDrawing()) platform::TraceDraw("LineTo", dc, {object->position, POINT{x, y}});
  Painter painter(*object);
  // A one-pixel pen leaves out the end point. The next LineTo starts there and draws it, so a
  // chain of calls meets each joint once.
  platform::Stroke(painter, {object->position, POINT{x, y}}, false);
  // The position moves even when the pen is null and nothing is drawn.
  object->position = POINT{x, y};
  return TRUE;
}

BOOL Polyline(HDC dc, const POINT* points, int count) {
  auto object = LookupDC(dc);
  if (!object || !points || count < 2) return FALSE;
  if (platform::TracingDrawing()) platform::TraceDraw("Polyline", dc, std::vector<POINT>(points, points + count));
  Painter painter(*object);
  // The path comes from the array alone: the DC's current position is neither used nor moved.
  platform::Stroke(painter, std::vector<POINT>(points, points + count), false);
  return TRUE;
}

BOOL Polygon(HDC dc, const POINT* points, int count) {
  auto object = LookupDC(dc);
  if (!object || !points || count < 2) return FALSE;
  if (platform::TracingDrawing()) platform::TraceDraw("Polygon", dc, std::vector<POINT>(points, points + count));
  Painter painter(*object);
  std::vector<POINT> path(points, points + count);
  std::vector<Region::Span> inside;
  platform::PolygonSpans(path, platform::Limit(painter), inside);
  // The inside is painted first so that the outline lands on top of it. PolygonSpans gives spans
  // that share no pixel, so they can go to the painter under any mix mode without being merged.
  painter.fill_spans(inside, painter.brush_ink(), object->rop2);
  platform::Stroke(painter, path, true);
  return TRUE;
}

BOOL Rectangle(HDC dc, int left, int top, int right, int bottom) {
  auto object = LookupDC(dc);
  if (!object) return FALSE;
  if (platform::TracingDrawing()) platform::TraceDraw("Rectangle", dc, {POINT{left, top}, POINT{right, bottom}});
  Painter painter(*object);
  const RECT box = platform::Ordered(left, top, right, bottom);
  const platform::PenInfo pen = platform::CurrentPen(*object);
  if (pen.style == PS_NULL) {
    // Without an outline the fill is one pixel smaller on the right and bottom.
    painter.fill_rect(RECT{box.left, box.top, box.right - 1, box.bottom - 1}, painter.brush_ink(),
                      object->rop2);
    return TRUE;
  }
  // A dashed outline follows the edge pixels, so the inside is sized for a width of one whatever
  // the pen says.
  const int w = pen.style == PS_DASH ? 1 : pen.width;
  const int lo = (w - 1) / 2, hi = w / 2;
  // This is the same rectangle that Frame cuts out as its hole, so fill and frame share no pixel
  // and a mix mode meets each one once. A 10 by 10 box at the origin with w = 1 fills columns and
  // rows 1 to 8.
  painter.fill_rect(RECT{box.left + hi + 1, box.top + hi + 1, box.right - 1 - lo, box.bottom - 1 - lo},
                    painter.brush_ink(), object->rop2);
  // A box without width or height has no edge pixels, yet Frame would still give some for a wide
  // pen, so the call ends here.
  if (box.right - box.left < 1 || box.bottom - box.top < 1) return TRUE;
  if (pen.style == PS_DASH) platform::Stroke(painter, platform::FramePath(box), true);
  else painter.fill(platform::Frame(box, w), painter.color_ink(pen.color), object->rop2);
  return TRUE;
}

BOOL Ellipse(HDC dc, int left, int top, int right, int bottom) {
  auto object = LookupDC(dc);
  if (!object) return FALSE;
  if (platform::TracingDrawing()) platform::TraceDraw("Ellipse", dc, {POINT{left, top}, POINT{right, bottom}});
  Painter painter(*object);
  RECT box = platform::Ordered(left, top, right, bottom);
  const RECT limit = platform::Limit(painter);
  const platform::PenInfo pen = platform::CurrentPen(*object);
  if (pen.style == PS_NULL) {
    // As with Rectangle, the area without an outline is one pixel smaller on the right and bottom.
    box.right -= 1;
    box.bottom -= 1;
    painter.fill(platform::EllipseArea(box, 0, limit), painter.brush_ink(), object->rop2);
    return TRUE;
  }
  const Region outer = platform::EllipseArea(box, 0, limit);
  // The pen's whole width lies inside the box here, whereas Rectangle centres it on the edge
  // pixels. Any style but PS_NULL gives a solid ring.
  Region inner = platform::EllipseArea(box, pen.width, limit);
  Region ring = outer;
  // Taking the inner area out of the ring keeps brush and pen from both mixing into the same
  // pixel.
  ring.subtract(inner);
  painter.fill(inner, painter.brush_ink(), object->rop2);
  painter.fill(ring, painter.color_ink(pen.color), object->rop2);
  return TRUE;
}

int FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
  auto object = LookupDC(dc);
  if (!object || !rect) return 0;
  Painter painter(*object);
  // R2_COPYPEN is passed instead of the DC's rop2, so the DC's mix mode has no effect on this
  // fill.
  painter.fill_rect(*rect, painter.brush_ink(brush), R2_COPYPEN);
  return 1;
}

int FrameRect(HDC dc, const RECT* rect, HBRUSH brush) {
  auto object = LookupDC(dc);
  if (!object || !rect) return 0;
  Painter painter(*object);
  painter.fill(platform::Frame(*rect, 1), painter.brush_ink(brush), R2_COPYPEN);
  return 1;
}

BOOL InvertRect(HDC dc, const RECT* rect) {
  auto object = LookupDC(dc);
  if (!object || !rect) return FALSE;
  Painter painter(*object);
  // R2_NOT inverts the destination and ignores the ink, so the value 0 does not matter, and a
  // second call with the same rectangle restores the pixels.
  painter.fill_rect(*rect, platform::Ink::Solid(0), R2_NOT);
  return TRUE;
}

BOOL DrawFocusRect(HDC dc, const RECT* rect) {
  auto object = LookupDC(dc);
  if (!object || !rect) return FALSE;
  Painter painter(*object);
  // Every other pixel of the frame, inverted.
  std::vector<Region::Span> dots;
  // The pattern depends on DC coordinates, not on the rectangle's corner: on row 0 it picks
  // columns 0, 2, 4. The same rectangle therefore picks the same pixels again, and a second call
  // removes the first.
  for (const RECT& r : platform::Frame(*rect, 1).rects())
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x)
        if ((x + y) % 2 == 0) dots.push_back(Region::Span{y, x, x + 1});
  painter.fill(Region::FromSpans(std::move(dots)), platform::Ink::Solid(0), R2_NOT);
  return TRUE;
}

COLORREF GetPixel(HDC dc, int x, int y) {
  auto object = LookupDC(dc);
  if (!object) return CLR_INVALID;
  Painter painter(*object);
  if (!painter.ready() || !painter.visible(x, y)) return CLR_INVALID;
  platform::Surface& s = painter.surface();
  // Visibility is tested in DC coordinates, while the surface needs the DC's origin added.
  return s.value_to_color(s.value(x + object->origin.x, y + object->origin.y));
}

COLORREF SetPixel(HDC dc, int x, int y, COLORREF color) {
  auto object = LookupDC(dc);
  if (!object) return CLR_INVALID;
  Painter painter(*object);
  if (!painter.ready() || !painter.visible(x, y)) return CLR_INVALID;
  // The colour is first turned into the surface's own value and then written directly, without the
  // DC's mix mode. The return value is converted back from it, so it can differ from the colour
  // asked for.
  const uint32_t v = painter.color_ink(color).value;
  platform::Surface& s = painter.surface();
  s.set_value(x + object->origin.x, y + object->origin.y, v);
  return s.value_to_color(v);
}

BOOL DrawEdge(HDC dc, RECT* rect, UINT edge, UINT flags) {
  auto object = LookupDC(dc);
  if (!object || !rect) return FALSE;
  Painter painter(*object);
  RECT r = *rect;
  // Each ring: colours of its top-left and bottom-right sides.
  struct Ring {
    UINT bit;
    int top_left;
    int bottom_right;
  };
  static constexpr Ring kRings[2][2] = {
      {{BDR_RAISEDOUTER, COLOR_3DLIGHT, COLOR_3DDKSHADOW}, {BDR_SUNKENOUTER, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT}},
      {{BDR_RAISEDINNER, COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW}, {BDR_SUNKENINNER, COLOR_3DDKSHADOW, COLOR_3DLIGHT}}};
  // The outer ring comes before the inner one, because each drawn ring shrinks r for the next.
  for (const auto& pair : kRings) {
    // If both bits of a pair are set, the raised ring wins. If neither is, the ring is skipped and
    // r keeps its size.
    const Ring* ring = (edge & pair[0].bit) ? &pair[0] : (edge & pair[1].bit) ? &pair[1] : nullptr;
    if (!ring) continue;
    const platform::Ink tl = painter.color_ink(GetSysColor(ring->top_left));
    const platform::Ink br = painter.color_ink(GetSysColor(ring->bottom_right));
    // Bottom and right run their full length while top and left stop one pixel short, so the
    // top-right and bottom-left corners take the bottom-right colour. For a 10 by 10 box at the
    // origin, the top covers columns 0 to 8 and (9, 0) belongs to the right side.
    if (flags & BF_BOTTOM) painter.fill_rect(RECT{r.left, r.bottom - 1, r.right, r.bottom}, br, R2_COPYPEN);
    if (flags & BF_RIGHT) painter.fill_rect(RECT{r.right - 1, r.top, r.right, r.bottom}, br, R2_COPYPEN);
    if (flags & BF_TOP) painter.fill_rect(RECT{r.left, r.top, r.right - 1, r.top + 1}, tl, R2_COPYPEN);
    if (flags & BF_LEFT) painter.fill_rect(RECT{r.left, r.top, r.left + 1, r.bottom - 1}, tl, R2_COPYPEN);
    // Only sides that were asked for move inwards, so the next ring and the middle reach the full
    // edge on the others.
    if (flags & BF_LEFT) ++r.left;
    if (flags & BF_TOP) ++r.top;
    if (flags & BF_RIGHT) --r.right;
    if (flags & BF_BOTTOM) --r.bottom;
  }
  // By now r is what the rings have left, so the middle does not paint over them.
  if (flags & BF_MIDDLE) painter.fill_rect(r, painter.color_ink(GetSysColor(COLOR_BTNFACE)), R2_COPYPEN);
  // Without BF_ADJUST the caller's rectangle stays as it was; with it, the caller gets the area
  // inside the edges.
  if (flags & BF_ADJUST) *rect = r;
  return TRUE;
}

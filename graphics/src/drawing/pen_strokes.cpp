/*
 * Draws figures with an extended pen on the device context that the pen got from Validate, which
 * therefore has to run first. Rectangle and LineTo turn their input into points for DrawPoly,
 * which draws the base line, lets Decorate add the pattern of the style and finishes with the end
 * markers. Dashes, ticks and chevrons walk the segments and carry the unfinished distance from one
 * to the next, so a pattern runs on round corners. Pens and brushes made here are deselected again
 * before they are deleted.
 */
#include "drawing/pen_strokes.h"

#include <algorithm>

#include "drawing/device.h"
#include "gnxgraphics/angle.h"
#include "gnxgraphics/canvas.h"
#include "gnxgraphics/pen.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/draw.h"
#include "platform/gdi/object.h"
#include "platform/gdi/pen_brush.h"

namespace gnx::graphics {
namespace {

// AsPoints reinterprets whole arrays, so the two types must agree in size, and in the order of x
// and y as well, which this line does not check.
static_assert(sizeof(TLongPoint) == sizeof(POINT));
const POINT* AsPoints(const TLongPoint* points) { return reinterpret_cast<const POINT*>(points); }

// Lets callers compute in 64 bits and come back to the 32 bits GDI takes, held at the limit
// instead of wrapping.
int32_t Sat(int64_t value) { return SaturateLong(value); }
// A pattern length held between 1 pixel and the 32-bit range, so that the loops move on.
int64_t Period(int64_t value) { return std::clamp<int64_t>(value, 1, INT32_MAX); }

// One segment p -> q of a point list: its rounded length s, the unit step u = v / s
// and the vector FindDxDy made for the routine's length.
struct TSegment {
  TLongPoint p, q;
  int64_t s;
  double ux, uy;
  int32_t ox, oy;
  bool first;  // the first segment (of non-zero length) of the list
};

// Calls visit for p[i-1] -> p[i], i = 1 .. count-1, and for a closed figure the closing
// segment; FindDxDy runs on q - p, or on p - q when reversed. Zero-length segments are
// passed over: they have no direction and move no distance.
template <class F>
void WalkSegments(const TLongPoint* points, int32_t count, bool closed, double length, bool reversed, F&& visit) {
  bool first = true;
  // Four points give three segments when open and four when closed; the last of those wraps to
  // points[0].
  const int32_t last = closed ? count : count - 1;
  for (int32_t i = 1; i <= last; ++i) {
    const TLongPoint p = points[i - 1];
    const TLongPoint q = points[i == count ? 0 : i];
    // Subtracted as doubles, because the difference of two 32-bit coordinates can overflow.
    const double vx = static_cast<double>(q.x) - p.x, vy = static_cast<double>(q.y) - p.y;
    int32_t ox = 0, oy = 0, s = 0;
    CAngle::FindDxDy(reversed ? -vx : vx, reversed ? -vy : vy, length, ox, oy, &s);
    if (s <= 0) continue;
    // Dividing by the rounded length makes distance s land exactly on q: (3,3) has length 4.24, so
    // s = 4 and the step is 0.75, and 4 * 0.75 = 3. The step always runs from p to q, even when
    // reversed is set.
    TSegment segment{p, q, s, vx / s, vy / s, ox, oy, first};
    first = false;
    visit(segment);
  }
}

// The point at distance along the segment from start (rounded).
void Along(const TSegment& g, double startX, double startY, double distance, double& x, double& y) {
  x = RoundHalfAway(startX + distance * g.ux);
  y = RoundHalfAway(startY + distance * g.uy);
}

// Selects object when there is one and answers what came out (0 when nothing changed).
uint32_t SelectIf(uint32_t dc, uint32_t object) { return object ? SelectObject(dc, object) : 0; }

}  // namespace

CPenStrokes::CPenStrokes(CPen& pen) : m_Pen(pen), m_Dc(pen.GetDevice()) {}

// Repeats the calculation of Validate from the stored factor. The result can be 0, which DrawPoly
// and DrawArrowsLine raise to 1.
int32_t CPenStrokes::PixelWidth() const {
  if (!m_Pen.IsScaled()) return m_Pen.GetWidth();
  return ToLong(m_Pen.GetWidth() * m_Pen.GetMeterToPixelFactor());
}

void CPenStrokes::Stroke(double x1, double y1, double x2, double y2) {
  ::MoveToEx(m_Dc, ToLong(x1), ToLong(y1), nullptr);
  ::LineTo(m_Dc, ToLong(x2), ToLong(y2));
}

void CPenStrokes::Dot(int32_t x, int32_t y, int32_t r) {
  ::Ellipse(m_Dc, Sat(int64_t{x} - r), Sat(int64_t{y} - r), Sat(int64_t{x} + r), Sat(int64_t{y} + r));
}

void CPenStrokes::Figure(const TLongPoint* points, int32_t count, bool closed) {
  if (closed)
    ::Polygon(m_Dc, AsPoints(points), count);
  else
    ::Polyline(m_Dc, AsPoints(points), count);
}

void CPenStrokes::FigureAgain(const TLongPoint* points, int32_t count, bool closed, uint32_t pen, bool nullBrush) {
  // A zero handle leaves the current pen in place. The pen selected here is not put back; DrawPoly
  // does that at the end.
  SelectIf(m_Dc, pen);
  // GDI fills a polygon with the current brush, so without the null brush the second pass would
  // paint over the interior again.
  if (closed && nullBrush) {
    const uint32_t brush = SelectObject(m_Dc, GetStockObject(NULL_BRUSH));
    Figure(points, count, closed);
    SelectIf(m_Dc, brush);
  } else {
    Figure(points, count, closed);
  }
}

// --- entry points ---

void CPenStrokes::Rectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  // Sorting the corners fixes the starting point and the direction of travel, so one-sided ticks
  // fall on the same side whichever two corners the caller names.
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  const TLongPoint corners[4] = {TLongPoint(x2, y2), TLongPoint(x2, y1), TLongPoint(x1, y1), TLongPoint(x1, y2)};
  DrawPoly(corners, 4, true);
}

void CPenStrokes::LineTo(int32_t x, int32_t y, CCanvas* canvas) {
  if (!canvas) return;
  const TLongPoint line[2] = {canvas->GetCurPosition(), TLongPoint(x, y)};
  DrawPoly(line, 2, false);
}

void CPenStrokes::DrawPoly(const TLongPoint* points, int32_t count, bool closed) {
  if (!points || count < 2) return;
  int32_t w = PixelWidth();
  // Pattern lengths are multiples of w and d, so both are at least 1 from here on if they were 0.
  if (w == 0) w = 1;
  int64_t d = m_Pen.GetDashLength();
  if (d == 0) d = 1;
  const uint32_t word = CPen::GetStyleWord(m_Pen.GetStyle());
  const bool ownBase = (word & CPen::kOwnBaseLine) != 0;

  // With the null pen the base pass fills the inside of a closed figure but draws no outline; the
  // visible line then comes from Decorate.
  uint32_t made = ownBase ? 0 : CreatePen(PS_NULL, 1, 0);
  const uint32_t previous = SelectIf(m_Dc, ownBase ? m_Pen.GetHandle() : made);
  Figure(points, count, closed);

  if (word & (CPen::kDecorated | CPen::kOneOverlay | CPen::kTwoOverlays)) {
    if (ownBase) {
      // The dashes of a style with its own base line are drawn with the first overlay pen. When
      // there is none, the main pen stays selected.
      SelectIf(m_Dc, m_Pen.GetExtraHandle1());
    } else {
      const uint32_t solid = CreatePen(PS_SOLID, w, m_Pen.GetColor());
      SelectIf(m_Dc, solid);
      // The null pen may be deleted only now that the solid one has taken its place; made then
      // names the pen to delete at the end.
      DeleteMade(made);
      made = solid;
    }
    Decorate(points, count, closed, w, d);
  }

  SelectIf(m_Dc, previous);
  DeleteMade(made);
  DrawEndings(points, count, closed);
  // Leaves the current position where the figure ends, so that a following line can join on.
  const TLongPoint& at = closed ? points[0] : points[count - 1];
  ::MoveToEx(m_Dc, at.x, at.y, nullptr);
}

void CPenStrokes::Decorate(const TLongPoint* pts, int32_t n, bool closed, int32_t w, int64_t d) {
  // One dash plus the default gap, in units of w: d = 16 gives 16 + 2 + 1 = 19. Ticks and chevrons
  // add 1 to their step, so a step of D - 1 keeps them in time with the dashes.
  const int64_t D = d + (d >> 3) + 1;
  const double w15 = 1.5 * w, w2 = 2.0 * w;
  // The offset is in pixels, while dash and gap are multiplied by w later. A dash or gap of 0
  // stands for the default length.
  auto dashes = [&](int64_t offset, int64_t dash, int64_t gap) {
    DrawDashLine(pts, n, Sat(offset), Sat(dash), Sat(gap), closed, w);
  };
  auto ticks = [&](double length, int64_t first, int64_t step, bool side, bool oneSided) {
    DrawCrossLines(pts, n, length, Sat(first), Sat(step), side, oneSided, closed, w);
  };
  auto chevrons = [&](int64_t step, int64_t first, bool forward) {
    DrawArrowsPolyline(pts, n, Sat(step), Sat(first), forward, closed, w);
  };
  const uint32_t overlay1 = m_Pen.GetExtraHandle1(), overlay2 = m_Pen.GetExtraHandle2();
  switch (m_Pen.GetStyle()) {
    case 0: dashes(0, d, (d >> 3) + 1); break;
    case 7:
    case 8: ticks(w15, 3, d, true, false); break;
    case 9:
      ticks(w15, 3, d + 2, true, false);
      ticks(w15, 5, d + 2, true, false);
      break;
    case 10:
      dashes(0, 0, 0);
      // Places the tick in the middle of the dash: with d = 16 and w = 2 the dashes cover 32
      // pixels of every 38, and ticks start at 16 and repeat every 38.
      ticks(w15, d >> 1, D - 1, true, false);
      break;
    case 11:
      dashes(0, 0, d);
      ticks(w15, 0, 2 * d - 1, true, false);
      break;
    case 12:
      // Shortening the dash by one and widening the gap by one keeps the period at D, with a tick
      // at either end of the dash.
      dashes(0, d - 1, (d >> 3) + 2);
      ticks(w15, 0, D - 1, true, false);
      ticks(w15, d - 1, D - 1, true, false);
      break;
    case 13:
      dashes(0, 0, 0);
      ticks(w15, (d >> 1) - 1, D - 1, true, false);
      ticks(w15, (d >> 1) + 1, D - 1, true, false);
      break;
    case 14:
      // Three passes share the period d + 5. For d = 16, long dashes cover units 0 to 16, short
      // ones 17 to 20, and the tick at 18 crosses the short one, which gives a plus sign between
      // long dashes.
      dashes(int64_t{w} * (d + 1), 3, d + 2);
      dashes(0, 0, 5);
      ticks(1.0 * w, d + 2, d + 4, true, false);
      break;
    case 19: case 20: case 21: case 33: dashes(0, d, d); break;
    case 23: case 42: FigureAgain(pts, n, closed, overlay1, true); break;
    case 31:
      FigureAgain(pts, n, closed, overlay1, true);
      FigureAgain(pts, n, closed, overlay2, true);
      break;
    case 24:
      chevrons(d + 3, 3, true);
      chevrons(d + 3, 3, false);
      break;
    case 25:
      dashes(0, 0, (d >> 3) + 6);
      // The dash and its wider gap add up to D + 5, the same period as the chevrons, which sit 3
      // units into the gap. Drawn in both directions, they meet at their tips and form a cross.
      chevrons(D + 4, d + 3, true);
      chevrons(D + 4, d + 3, false);
      break;
    case 26: case 27: chevrons(d, 3, false); break;
    case 28: case 29: chevrons(d, 3, true); break;
    case 30:
      chevrons(d + 5, 3, false);
      chevrons(d + 5, 8, true);
      break;
    case 32:
      // Unlike the other overlays this one passes false, so a closed figure is filled again with
      // the current brush.
      FigureAgain(pts, n, closed, overlay1, false);
      ticks(2.5 * w, 3, d, true, false);
      break;
    case 34: ticks(w2, 3, d, true, true); break;
    case 35: ticks(w2, 3, d, false, true); break;
    case 36:
      ticks(w2, 3, d, false, true);
      ticks(w2, (d >> 1) + 4, d, true, true);
      break;
    case 37:
      ticks(w2, 3, d + 3, false, true);
      ticks(w2, 5, d + 3, false, true);
      ticks(w2, (d >> 1) + 6, d + 3, true, true);
      ticks(w2, (d >> 1) + 8, d + 3, true, true);
      break;
    case 38: case 39: {
      const bool side = m_Pen.GetStyle() == 38;
      dashes(0, 0, 0);
      ticks(w2, (d >> 1) - 1, D - 1, side, true);
      ticks(w2, (d >> 1) + 1, D - 1, side, true);
      break;
    }
    case 40:
      dashes(0, 0, 0);
      // Each set of ticks repeats every second dash and the two are one dash apart, so the ticks
      // change sides from dash to dash.
      ticks(w2, d >> 1, 2 * D - 1, false, true);
      ticks(w2, (d >> 1) + D, 2 * D - 1, true, true);
      break;
    case 41:
      dashes(0, 0, 0);
      ticks(w2, (d >> 1) - 1, 2 * D - 1, false, true);
      ticks(w2, (d >> 1) + D - 1, 2 * D - 1, true, true);
      ticks(w2, (d >> 1) + 1, 2 * D - 1, false, true);
      ticks(w2, (d >> 1) + D + 1, 2 * D - 1, true, true);
      break;
    default: break;  // styles whose base line is all there is
  }
}

// --- decorations ---

void CPenStrokes::DrawDashLine(const TLongPoint* points, int32_t count, int32_t offset, int32_t dashUnits,
                               int32_t gapUnits, bool closed, int32_t w) {
  if (!points || count < 2) return;
  const int64_t stored = m_Pen.GetDashLength();
  int64_t dash = (dashUnits != 0 ? dashUnits : stored) * int64_t{w};
  int64_t gap = (gapUnits != 0 ? gapUnits : (stored >> 3) + 1) * int64_t{w};
  dash = std::clamp<int64_t>(dash, 0, INT32_MAX);
  gap = std::clamp<int64_t>(gap, 0, INT32_MAX);
  // Without this a pattern of length 0 would never move along the segment.
  if (dash + gap < 1) gap = 1;
  // State carried over corners: skip is the blank distance still to pass, carry the part of a dash
  // still to draw. With dash 10 and gap 4, a segment of 30 gets 0-10, 14-24 and 28-30 and leaves
  // carry 8; a next one of 20 gets 0-8 and 12-20 and leaves carry 2.
  int64_t skip = offset, carry = 0;
  WalkSegments(points, count, closed, w, false, [&](const TSegment& g) {
    const int64_t s = g.s;
    auto piece = [&](int64_t from, int64_t to) {
      double x1, y1, x2, y2;
      Along(g, g.p.x, g.p.y, static_cast<double>(from), x1, y1);
      Along(g, g.p.x, g.p.y, static_cast<double>(to), x2, y2);
      Stroke(x1, y1, x2, y2);
    };
    if (skip > s) {
      skip -= s;
      return;
    }
    bool pending = false;
    if (carry > 0) {
      if (carry > s) {
        piece(0, s);
        carry -= s;
        return;
      }
      piece(0, carry);
      // The gap after the finished dash crosses the corner, so its remainder becomes the blank
      // start of the next segment.
      if (carry + gap > s) {
        skip = carry + gap - s;
        carry = 0;
        return;
      }
      pending = true;
    }
    int64_t end = 0;
    for (int64_t k = 1;; ++k) {
      // After a carried dash, a gap comes before the first new dash; otherwise the first dash
      // starts right after skip.
      const int64_t start = pending ? carry + k * gap + (k - 1) * dash : skip + (k - 1) * (dash + gap);
      end = pending ? carry + k * (dash + gap) : skip + (k - 1) * gap + k * dash;
      if (end > s) {
        piece(start, s);
        carry = end - s;
        skip = 0;
        return;
      }
      piece(start, end);
      if (end + gap >= s || k > s) break;
    }
    skip = end + gap - s;
    carry = 0;
  });
}

void CPenStrokes::DrawCrossLines(const TLongPoint* points, int32_t count, double tickLength, int32_t firstUnits,
                                 int32_t stepUnits, bool side, bool oneSided, bool closed, int32_t w) {
  if (!points || count < 2) return;
  // Ticks are step + 1 widths apart, so one pen width is added to the distance that the caller
  // gives.
  const int64_t period = Period((int64_t{stepUnits} + 1) * w);
  int64_t skip = int64_t{firstUnits} * w;
  const bool oddWidth = m_Pen.GetWidth() % 2 != 0;
  const bool oddPixels = w % 2 != 0;
  // A pen of its own, since the pen selected for the dashes may have another colour or width.
  const uint32_t pen = CreatePen(PS_SOLID, w, m_Pen.GetColor());
  const uint32_t previous = SelectIf(m_Dc, pen);
  WalkSegments(points, count, closed, tickLength, false, [&](const TSegment& g) {
    const int64_t s = g.s;
    if (skip > s) {
      skip -= s;
      return;
    }
    if (period > s && skip == 0 && !g.first) {
      skip = period - s;
      return;
    }
    // The tick across the segment; an odd stored width reaches one pixel further out.
    const double tx = g.oy, ty = g.ox;
    const double t1x = oddWidth && tx > 0 ? tx + 1 : tx, t1y = oddWidth && ty > 0 ? ty + 1 : ty;
    const double t2x = oddWidth && tx < 0 ? tx - 1 : tx, t2y = oddWidth && ty < 0 ? ty - 1 : ty;
    double sx = g.p.x, sy = g.p.y;
    if (oddPixels) {
      if (g.p.x - g.q.x > 0) sx -= 1;
      if (g.p.y - g.q.y > 0) sy -= 1;
    }
    for (int64_t k = 1;; ++k) {
      double px, py;
      // Half a pen width further on, so that the tick's stroke starts, rather than centres, at the
      // computed distance.
      Along(g, sx, sy, static_cast<double>(skip + (k - 1) * period + (w >> 1)), px, py);
      if (!oneSided)
        Stroke(px + t1x, py + t1y, px - t2x, py - t2y);
      else if (!side)
        Stroke(px, py, px + t2x, py + t2y);
      else
        Stroke(px, py, px - t1x, py - t1y);
      if (skip + k * period > s || k > s) {
        // Carries the rest of the period over the corner: with period 38 and first distance 16, a
        // segment of 100 has ticks at 16, 54 and 92, and the next tick falls 38 - 8 = 30 into the
        // following segment.
        skip = period - (s - (skip + (k - 1) * period));
        break;
      }
    }
  });
  SelectIf(m_Dc, previous);
  DeleteMade(pen);
}

void CPenStrokes::DrawArrowsPolyline(const TLongPoint* points, int32_t count, int32_t stepUnits, int32_t firstUnits,
                                     bool forward, bool closed, int32_t w) {
  if (!points || count < 2) return;
  const int64_t period = Period((int64_t{stepUnits} + 1) * w);
  int64_t skip = int64_t{firstUnits} * w;
  const uint32_t pen = CreatePen(PS_SOLID, w, m_Pen.GetColor());
  const uint32_t previous = SelectIf(m_Dc, pen);
  // The flag forward only reverses the vector given to FindDxDy and so turns the chevrons round;
  // their positions still run from p to q.
  WalkSegments(points, count, closed, 1.5 * w, forward, [&](const TSegment& g) {
    const int64_t s = g.s;
    if (skip > s) {
      skip -= s;
      return;
    }
    // With a first distance of 0, a segment shorter than one period gets no chevron and only uses
    // up distance.
    if (period > s && skip == 0) {
      skip = period - s;
      return;
    }
    // The barbs lie at 45 degrees on either side of (ox, -oy). With ox = 3, oy = 0 and the tip at
    // (100,50), the stroke goes from (103,47) to the tip and on to (103,53).
    const double ox = g.ox, oy = g.oy;
    for (int64_t k = 1;; ++k) {
      double px, py;
      Along(g, g.p.x, g.p.y, static_cast<double>(skip + (k - 1) * period + (w >> 1)), px, py);
      ::MoveToEx(m_Dc, ToLong(px + ox - oy), ToLong(py - ox - oy), nullptr);
      ::LineTo(m_Dc, ToLong(px), ToLong(py));
      ::LineTo(m_Dc, ToLong(px + ox + oy), ToLong(py + ox - oy));
      if (skip + k * period > s || k > s) {
        skip = period - (s - (skip + (k - 1) * period));
        break;
      }
    }
  });
  SelectIf(m_Dc, previous);
  DeleteMade(pen);
}

void CPenStrokes::DrawArrowsLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t stepUnits,
                                 int32_t firstUnits, bool forward) {
  int32_t w = PixelWidth();
  if (w == 0) w = 1;
  const TLongPoint line[2] = {TLongPoint(x1, y1), TLongPoint(x2, y2)};
  DrawArrowsPolyline(line, 2, stepUnits, firstUnits, forward, false, w);
}

// --- end markers ---

void CPenStrokes::DrawArrow(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t w, int32_t endType) {
  // The end type packs a signed angle in its top byte, a length factor in the next one and flags
  // below. Zero in either byte selects a default. Angle 20 and factor 5 with w = 2 give barbs of
  // length 10 turned 160 degrees from the direction of the line, so they point back from the tip.
  int32_t angle = static_cast<int8_t>(static_cast<uint32_t>(endType) >> 24);
  if (angle == 0) angle = (endType & CPen::kWideArrow) ? 30 : 12;
  int32_t factor = (static_cast<uint32_t>(endType) >> 16) & 0xFF;
  if (factor == 0) factor = 7;
  int32_t ax = 0, ay = 0, bx = 0, by = 0;
  CAngle::FindDxDy(x1, y1, x2, y2, static_cast<double>(factor) * w, ax, ay, bx, by, 180 - angle, true);
  // Both branches leave the current position at the tip: Polygon does not move it, hence the extra
  // MoveToEx.
  if (endType & CPen::kFilledArrow) {
    const POINT head[3] = {{x2, y2}, {ax, ay}, {bx, by}};
    ::Polygon(m_Dc, head, 3);
    ::MoveToEx(m_Dc, x2, y2, nullptr);
  } else {
    Stroke(ax, ay, x2, y2);
    Stroke(bx, by, x2, y2);
  }
}

void CPenStrokes::DrawEndings(const TLongPoint* points, int32_t count, bool closed) {
  if (!points || count < 2) return;
  const int32_t endType = m_Pen.GetEndType();
  if (endType == 0) return;
  // Plain pen types take markers whenever an end type is set; extended ones need the flag in their
  // style word.
  if (m_Pen.GetType() == CPen::kExtended && !(CPen::GetStyleWord(m_Pen.GetStyle()) & CPen::kEndingsAllowed))
    return;
  const int32_t w = PixelWidth();
  // Markers use a solid pen in the main colour, so the dashes or overlays of the style do not
  // break them up.
  const uint32_t pen = CreatePen(PS_SOLID, w, m_Pen.GetColor());
  const uint32_t brush = CreateSolidBrush(m_Pen.GetColor());
  const uint32_t previousPen = SelectIf(m_Dc, pen);
  const uint32_t previousBrush = SelectIf(m_Dc, brush);
  // A pen of one pixel gets a radius of 3 so that its dot stays visible; beyond that the radius is
  // 2 * w, for instance 8 for w = 4.
  const int32_t r = w == 1 ? 3 : Sat(2 * int64_t{w});
  const TLongPoint first = points[0], last = points[count - 1];

  // The arrow wins if both flags are set. On a closed figure it follows the closing segment from
  // the last point to the first.
  if (endType & CPen::kEndArrow) {
    const TLongPoint from = closed ? last : points[count - 2];
    const TLongPoint tip = closed ? first : last;
    DrawArrow(from.x, from.y, tip.x, tip.y, w, endType);
  } else if (endType & CPen::kEndDot) {
    const TLongPoint at = closed ? first : last;
    Dot(at.x, at.y, r);
  }
  ::MoveToEx(m_Dc, first.x, first.y, nullptr);
  // Drawn from the second point towards the first, so this arrow points away from the line.
  if (endType & CPen::kStartArrow)
    DrawArrow(points[1].x, points[1].y, first.x, first.y, w, endType);
  else if (endType & CPen::kStartDot)
    Dot(first.x, first.y, r);
  const TLongPoint at = closed ? first : last;
  ::MoveToEx(m_Dc, at.x, at.y, nullptr);

  // Both go back into the context before the deletes, because GDI objects must not be deleted
  // while selected.
  SelectIf(m_Dc, previousBrush);
  SelectIf(m_Dc, previousPen);
  DeleteMade(brush);
  DeleteMade(pen);
}

void CPenStrokes::DrawEndings(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  const TLongPoint line[2] = {TLongPoint(x1, y1), TLongPoint(x2, y2)};
  DrawEndings(line, 2, false);
}

void CPenStrokes::DrawOverlappedEllipse(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  const uint32_t word = CPen::GetStyleWord(m_Pen.GetStyle());
  const int64_t w = ToLong(m_Pen.GetWidth() * m_Pen.GetMeterToPixelFactor());
  const uint32_t previousPen = SelectIf(m_Dc, m_Pen.GetHandle());
  ::Ellipse(m_Dc, left, top, right, bottom);
  // The first ellipse was filled with the current brush; the null brush keeps the following ones
  // from covering that interior.
  const uint32_t previousBrush = SelectObject(m_Dc, GetStockObject(NULL_BRUSH));
  auto again = [&](uint32_t pen, int64_t grow) {
    SelectIf(m_Dc, pen);
    ::Ellipse(m_Dc, Sat(left - grow), Sat(top - grow), Sat(right + grow), Sat(bottom + grow));
  };
  if (word & CPen::kDecorated) {
    // These exact words stand at styles 35 and 34 of the style table. Neither has extra pens, so
    // SelectIf keeps the main pen and the second ellipse is drawn with it, w pixels further in or
    // further out.
    if (word == 0x19000024)
      again(m_Pen.GetExtraHandle1(), -w);
    else if (word == 0x1A000023)
      again(m_Pen.GetExtraHandle2(), w);
  } else if (word & (CPen::kOneOverlay | CPen::kTwoOverlays)) {
    again(m_Pen.GetExtraHandle1(), 0);
    if (word & CPen::kTwoOverlays) again(m_Pen.GetExtraHandle2(), 0);
  }
  SelectIf(m_Dc, previousBrush);
  SelectIf(m_Dc, previousPen);
}

}  // namespace gnx::graphics

/*
 * Keeps a circle as a centre and a whole-number radius, and builds its box, stored form,
 * transforms, reprojection and intersection tests from these. Each transform works on copies of
 * the centre and writes the result back through SetCenter or under a CModificator; a result equal
 * to the present value changes nothing. Tests against a polygon or a polyline first compare boxes
 * and then walk the edges by distance from the centre, while those against a circle or a point
 * need one distance only. IntersectSegment gives the meeting points themselves.
 */
#include "gnxgeo/circle.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "geotypes/canvas_access.h"
#include "gnx/array.h"
#include "gnx/modificator.h"
#include "gnx/stream.h"
#include "gnxgeo/any_projection.h"
#include "gnxgeo/geo_point.h"
#include "gnxgeo/polygon.h"
#include "gnxgeo/polyline.h"
#include "gnxgraphics/point.h"
#include "gnxgraphics/rect.h"
#include "gnxgraphics/scaler.h"

namespace gnx {

GNX_MEMBER_TABLE(CCircle) {
  static const TMemberOffset k[] = {GNX_MEMBER(CCircle, m_CenterX), GNX_MEMBER(CCircle, m_CenterY),
                                    GNX_MEMBER(CCircle, m_Radius)};
  return {k, 3};
}

CAnyObject* CCircle::CreateInstance(bool array) {
  if (array) return new CArray<CCircle>;
  return new CCircle;
}

// Radius 100 gives 157.08 / 3 = 52.36, cut to 52, plus 1: 53 steps, or max when that is smaller.
// Radius 600 would give 315 and is held at 300.
int32_t CCircle::GetOptimalAccuracy(int32_t max, int32_t radius) {
  if (max == 0) return 1;
  // One point for every 3 map units of a quarter arc, at most 300.
  constexpr double kHalfPi = 1.5707963267948966;
  double n = std::trunc(kHalfPi * radius / 3) + 1;
  if (n > 300) n = 300;
  const int32_t steps = static_cast<int32_t>(n);
  return steps < max ? steps : max;
}

// The sums are made in 64 bits because a coordinate plus the radius can pass the range of TCoord.
// Near that limit the box is cut off, and its middle is no longer the circle's centre.
void CCircle::CalculateMbr(TCoord x, TCoord y, int32_t r, TCoord& minX, TCoord& minY, TCoord& maxX, TCoord& maxY) {
  minX = SaturateCoord(static_cast<int64_t>(x) - r);
  minY = SaturateCoord(static_cast<int64_t>(y) - r);
  maxX = SaturateCoord(static_cast<int64_t>(x) + r);
  maxY = SaturateCoord(static_cast<int64_t>(y) + r);
}

void CCircle::SetCenter(TCoord x, TCoord y) {
  if (x == m_CenterX && y == m_CenterY) return;
  CModificator guard(this);
  m_CenterX = x;
  m_CenterY = y;
}

void CCircle::SetCenterX(TCoord x) { SetCenter(x, m_CenterY); }
void CCircle::SetCenterY(TCoord y) { SetCenter(m_CenterX, y); }

void CCircle::SetRadius(int32_t radius) {
  // Equality is tested first, so a radius below 1 that came from a stream can be set again to the
  // same value without an error.
  if (radius == m_Radius) return;
  if (radius < 1) RunError(static_cast<TErrorType>(3), u"Radius must be more than zero : <CCircle::SetRadius>", this);
  CModificator guard(this);
  m_Radius = radius;
}

bool CCircle::ObjectToBuffer(CStream* stream) {
  stream->WriteU16(static_cast<uint16_t>(m_CenterX));
  stream->WriteU16(static_cast<uint16_t>(m_CenterY));
  stream->WriteI32(m_Radius);
  return CGeoType::ObjectToBuffer(stream);
}

// Reads into locals, so a stream too short for centre and radius leaves the circle as it was. The
// radius is taken without SetRadius's check, so one below 1 can be held afterwards.
bool CCircle::ObjectFromBuffer(CStream* stream) {
  uint16_t x = 0, y = 0;
  int32_t r = 0;
  if (!stream->ReadU16(x) || !stream->ReadU16(y) || !stream->ReadI32(r)) return false;
  m_CenterX = static_cast<TCoord>(x);
  m_CenterY = static_cast<TCoord>(y);
  m_Radius = r;
  return CGeoType::ObjectFromBuffer(stream);
}

CGeoType* CCircle::Move(int32_t dx, int32_t dy) {
  if (dx == 0 && dy == 0) return this;
  TCoord x = m_CenterX, y = m_CenterY;
  CPoint::Move(x, y, dx, dy);
  SetCenter(x, y);
  return this;
}

CGeoType* CCircle::Rotate(int32_t x, int32_t y, double angle) {
  if (angle == 0.0) return this;
  TCoord cx = m_CenterX, cy = m_CenterY;
  CGeoPoint::Rotate(cx, cy, static_cast<TCoord>(x), static_cast<TCoord>(y), angle);
  SetCenter(cx, cy);
  return this;
}

CGeoType* CCircle::Scale(int32_t x, int32_t y, double kx, double ky) {
  if (kx != ky) RunError(static_cast<TErrorType>(3), u"Circle transforms to ellipse : <CCircle::Scale()>", this);
  // Adding a half and cutting the fraction rounds the radius: 5 by 1.5 gives 8.0 and becomes 8,
  // while 5 by 0.05 gives 0.75, is cut to 0 and is refused.
  const double r = kx * m_Radius + 0.5;
  // A radius that cannot be held, or one below 1 (a factor of 0 or below, or a tiny
  // one), would leave no valid circle: the circle stays as it was.
  if (!(r <= 2147483647.0)) {
    RunError(static_cast<TErrorType>(5), u"Exceeds long limits: <CCircle::Scale()>", this);
    return this;
  }
  if (std::trunc(r) < 1) {
    RunError(static_cast<TErrorType>(5), u"Invalid radius value - 0 : <CCircle::Scale()>", this);
    return this;
  }
  TCoord cx = m_CenterX, cy = m_CenterY;
  CPoint::Scale(cx, cy, static_cast<TCoord>(x), static_cast<TCoord>(y), kx, ky);
  const auto radius = static_cast<int32_t>(std::trunc(r));
  if (cx == m_CenterX && cy == m_CenterY && radius == m_Radius) return this;
  CModificator guard(this);
  m_CenterX = cx;
  m_CenterY = cy;
  m_Radius = radius;
  return this;
}

CGeoType* CCircle::Symmetric(TCoord x1, TCoord y1, TCoord x2, TCoord y2) {
  TCoord cx = m_CenterX, cy = m_CenterY;
  CGeoPoint::Symmetric(cx, cy, x1, y1, x2, y2);
  SetCenter(cx, cy);
  return this;
}

bool CCircle::GetMbr(CRect& rect) {
  TCoord a = 0, b = 0, c = 0, d = 0;
  CalculateMbr(m_CenterX, m_CenterY, m_Radius, a, b, c, d);
  rect.SetValue(a, b, c, d, true);
  return true;
}

bool CCircle::DoPaint(CCanvas* canvas, TDrawParams*) {
  CCanvasAccess& c = Canvas();
  if (CScaler* scaler = c.GetScaler(canvas)) {
    TCoord a = 0, b = 0, cc = 0, d = 0;
    CalculateMbr(m_CenterX, m_CenterY, m_Radius, a, b, cc, d);
    const TLongRect shown = scaler->GetVisibleBox();
    // Only boxes are compared, so a circle with just a corner of its box in view still goes to the
    // canvas. One out of view also answers true, as there is nothing to draw.
    if (a > shown.MaxX || shown.MinX > cc || b > shown.MaxY || shown.MinY > d) return true;
  }
  c.Circle(canvas, m_CenterX, m_CenterY, m_Radius);
  return true;
}

bool CCircle::ConvertToProjection(CAnyProjection* from, CAnyProjection* to, CGeoType* target) {
  if (!from) return true;
  double ox = 0, oy = 0, ex = 0, ey = 0;
  from->ConvertToProjection(m_CenterX, m_CenterY, ox, oy, to);
  // The radius is measured at the circle itself, from its converted centre: a
  // projection need not be linear through the map's origin.
  from->ConvertToProjection(static_cast<double>(m_CenterX) + m_Radius, m_CenterY, ex, ey, to);
  const double cx = RoundHalfAway(ox), cy = RoundHalfAway(oy);
  const double r = RoundHalfAway(std::hypot(RoundHalfAway(ex) - cx, RoundHalfAway(ey) - cy));
  // Held to the int32_t range before the cast, which is undefined beyond it, and then to at least
  // 1, which SetRadius demands.
  int32_t radius = r > 2147483647.0 ? 2147483647 : static_cast<int32_t>(r);
  if (radius < 1) radius = 1;
  CCircle* into = this;
  // A target of another class is ignored, and this circle itself is converted.
  if (target && typeid(*target) == typeid(CCircle)) into = static_cast<CCircle*>(target);
  into->SetCenter(ToCoord(ox), ToCoord(oy));
  into->SetRadius(radius);
  return true;
}

// Answers the number of points, 0 to 2, written in order from (x1, y1) to (x2, y2). Kind 6 is a
// touch, 2 means the first point is where the segment enters the disc, and 3 is a single point
// where it leaves. With 0 no output changes; with 1 bx and by keep their values.
int32_t CCircle::IntersectSegment(TCoord x1, TCoord y1, TCoord x2, TCoord y2, TCoord& ax, TCoord& ay, TCoord& bx,
                                  TCoord& by, int32_t* kind) {
  const double r = m_Radius;
  const double r2 = r * r;
  const int64_t cx = m_CenterX, cy = m_CenterY;
  auto put = [&](int32_t n, int32_t k, int64_t px, int64_t py, int64_t qx, int64_t qy) {
    ax = SaturateCoord(px);
    ay = SaturateCoord(py);
    if (n == 2) {
      bx = SaturateCoord(qx);
      by = SaturateCoord(qy);
    }
    if (kind) *kind = k;
    return n;
  };
  // A vertical segment has no slope, so it is solved by half the chord, h. With centre (0, 0),
  // radius 5 and x = 3, h is 4; going from y = 0 up to y = 10 the segment starts inside and leaves
  // at (3, 4), one point of kind 3.
  if (x1 == x2) {
    const int64_t x = x1;
    const double dx = static_cast<double>(x - cx);
    const int64_t lowY = y1 < y2 ? y1 : y2, highY = y1 < y2 ? y2 : y1;
    const bool up = y1 < y2;
    if (std::fabs(dx) > r) return 0;
    if (std::fabs(dx) == r) {
      if (cy >= lowY && cy <= highY) return put(1, 6, x, cy, 0, 0);
      return 0;
    }
    const auto h = static_cast<int64_t>(std::trunc(std::sqrt(r2 - dx * dx) + 0.5));
    const int64_t low = cy - h, high = cy + h;
    if (high < lowY || low > highY) return 0;
    if (high > highY) {
      if (low < lowY) return 0;  // the segment lies inside the disc
      return put(1, up ? 2 : 3, x, low, 0, 0);
    }
    if (low < lowY) return put(1, up ? 3 : 2, x, high, 0, 0);
    if (up) return put(2, 2, x, low, x, high);
    return put(2, 2, x, high, x, low);
  }
  const double k = static_cast<double>(static_cast<int64_t>(y1) - y2) / static_cast<double>(static_cast<int64_t>(x1) - x2);
  const double c = static_cast<double>(y1 - cy) - k * static_cast<double>(x1 - cx);
  const double a = k * k + 1;
  // With the circle's centre as origin the line is y = k * x + c, and putting it into the circle's
  // equation gives a quadratic in x. d is a quarter of its discriminant; below zero the line
  // misses the circle.
  const double d = r2 * a - c * c;
  if (d < 0) return 0;
  const double s = std::sqrt(d);
  // Takes the height from the circle, not the line, and the sign from whichever of +m and -m lies
  // nearer the line's height l. The max keeps rounding at the rim from putting a negative number
  // under the root.
  auto pointAt = [&](double x, int64_t& px, int64_t& py) {
    const double m = std::sqrt(std::max(0.0, r2 - x * x));
    const double l = k * x + c;
    const double sign = std::fabs(l + m) < std::fabs(l - m) ? -1.0 : 1.0;
    px = cx + static_cast<int64_t>(RoundHalfAway(x));
    py = cy + static_cast<int64_t>(sign * std::trunc(m + 0.5));
  };
  const double xa = (-s - k * c) / a, xb = (s - k * c) / a;
  int64_t pax = 0, pay = 0, pbx = 0, pby = 0;
  pointAt(xa, pax, pay);
  pointAt(xb, pbx, pby);
  // Only the roots on the segment count, placed along its longer axis as they are,
  // not rounded: on a steep segment both roots of the line can round to the same x
  // although one lies far beyond the segment's end, and a root just past an end that
  // lies inside the disc would make the rest of the line count as outside.
  const bool steep = std::fabs(k) > 1;
  const bool east = x1 < x2;
  auto along = [&](double x) { return steep ? k * x + c : x; };
  const double u1 = steep ? static_cast<double>(y1 - cy) : static_cast<double>(x1 - cx);
  const double u2 = steep ? static_cast<double>(y2 - cy) : static_cast<double>(x2 - cx);
  const double length = std::fabs(u2 - u1);
  // Distance from the segment's start along its axis; the root of smaller x is met
  // first going east.
  auto from = [&](double x) { return u2 > u1 ? along(x) - u1 : u1 - along(x); };
  // A root at an end, give or take the rounding of the doubles, is on the segment.
  constexpr double kAtEnd = 1e-6;
  // For radius 5 at (0, 0) and the segment (-10, 0) to (0, 0) the roots lie 5 and 15 along a
  // length of 10, so only (-5, 0) is answered, with kind 2. Walked the other way they lie at -5
  // and 5, and the same point gets kind 3.
  const double first = from(east ? xa : xb), second = from(east ? xb : xa);
  if (first > length + kAtEnd || second < -kAtEnd) return 0;
  if (pax == pbx && pay == pby) return put(1, 6, pax, pay, 0, 0);
  const int64_t fx = east ? pax : pbx, fy = east ? pay : pby, sx = east ? pbx : pax, sy = east ? pby : pay;
  if (second > length + kAtEnd) {
    if (first < -kAtEnd) return 0;  // the segment lies inside the disc
    return put(1, 2, fx, fy, 0, 0);
  }
  if (first < -kAtEnd) return put(1, 3, sx, sy, 0, 0);
  return put(2, 2, fx, fy, sx, sy);
}

bool CCircle::DoIsIntersect(CPolygon* polygon, TIntersect* kind) {
  // Set first because the early return in the loop relies on it.
  if (kind) *kind = itCross;
  CRect mine, other;
  GetMbr(mine);
  if (!polygon || !polygon->GetMbr(other) ||
      !mine.IsIntersect(other.GetMinX(), other.GetMinY(), other.GetMaxX(), other.GetMaxY())) {
    if (kind) *kind = itApart;
    return false;
  }
  CPoints* points = polygon->GetPoints();
  const TPoint* p = points->GetPoints();
  const uint32_t n = points->GetCount();
  const double r = m_Radius;
  // The nearest approach over every edge decides whether the values are apart; the
  // farthest end whether the disc lies inside the ring.
  double nearest = HUGE_VAL, farthest = 0;
  for (uint32_t i = 1; i < n; ++i) {
    double far = 0;
    const double near = CPoly::Distance(m_CenterX, m_CenterY, p[i - 1].x, p[i - 1].y, p[i].x, p[i].y, &far);
    if (far > r && near < r) return true;
    nearest = std::min(nearest, near);
    farthest = std::max(farthest, far);
  }
  // Past the loop no edge runs from within the radius to beyond it. A circle of radius 5 in the
  // middle of a 20 x 20 square has nearest 10, farthest about 14.1 and its centre inside, which
  // gives itInside.
  const bool inside = polygon->IsInside(m_CenterX, m_CenterY, nullptr);
  if (nearest > r && !inside) {
    if (kind) *kind = itApart;
    return false;
  }
  if (kind) *kind = inside && farthest > r ? itInside : itContain;
  return true;
}

bool CCircle::DoIsIntersect(CPolyline* line, TIntersect* kind) {
  if (kind) *kind = itCross;
  CRect mine, other;
  GetMbr(mine);
  if (!line || !line->GetMbr(other) ||
      !mine.IsIntersect(other.GetMinX(), other.GetMinY(), other.GetMaxX(), other.GetMaxY())) {
    if (kind) *kind = itApart;
    return false;
  }
  CPoints* points = line->GetPoints();
  const TPoint* p = points->GetPoints();
  const uint32_t n = points->GetCount();
  const double r = m_Radius;
  double nearest = HUGE_VAL, farthest = 0;
  for (uint32_t i = 1; i < n; ++i) {
    if (p[i - 1] == p[i]) continue;
    double far = 0;
    double near = CPoly::Distance(m_CenterX, m_CenterY, p[i - 1].x, p[i - 1].y, p[i].x, p[i].y, &far);
    near = std::trunc(near + 0.5);
    far = std::trunc(far + 0.5);
    if ((near < r && far > r) || near == r) return true;
    nearest = std::min(nearest, near);
    farthest = std::max(farthest, far);
  }
  // A line whose vertices all coincide also ends here, since nearest is then still infinite.
  if (nearest > r) {
    // No common point: report it as such, not as a crossing.
    if (kind) *kind = itNone;
    return false;
  }
  if (kind && farthest < r) *kind = itContain;
  return true;
}

bool CCircle::DoIsIntersect(CCircle* other, TIntersect* kind) {
  if (kind) *kind = itApart;
  if (!other) return false;
  const double d = std::trunc(CPoly::Distance(m_CenterX, m_CenterY, other->m_CenterX, other->m_CenterY) + 0.5);
  const double r = m_Radius, ro = other->m_Radius;
  if (r + ro < d) return false;
  TIntersect k = itCross;
  // Inside is tested first, so equal circles on one centre answer itInside. Radius 3 against 10 at
  // distance 7 just fits, as 3 + 7 <= 10.
  if (r + d <= ro)
    k = itInside;
  else if (ro + d <= r)
    k = itContain;
  if (kind) *kind = k;
  return true;
}

bool CCircle::DoIsIntersect(TCoord x, TCoord y, TIntersect* kind, bool filled) {
  if (kind) *kind = itNone;
  const double d = RoundHalfAway(CPoly::Distance(m_CenterX, m_CenterY, x, y));
  // The distance is already rounded, so without filling a point within about half a unit of the
  // rim still hits.
  const bool hit = filled ? d <= m_Radius : d == m_Radius;
  if (hit && kind) *kind = itCross;
  return hit;
}

}  // namespace gnx

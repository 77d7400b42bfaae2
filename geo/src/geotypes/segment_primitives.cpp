// The coordinate primitives of the line and area algorithms: distances and nearest
// points, the segment intersection with its grid snapping, the offset vector of the
// buffer zones, the circle approximation, the rectangle pre-filter of the set
// operations and the ray parity of contours.
#include <algorithm>
#include <cmath>
#include <vector>
#include <cstdlib>

#include "gnxgeo/circle.h"
#include "gnxgeo/geo_point.h"
#include "gnxgeo/poly.h"
#include "gnxgraphics/rect.h"

namespace gnx {
namespace {

// U.x V.y - U.y V.x, exact for 16-bit differences.
int64_t Cross(int64_t ux, int64_t uy, int64_t vx, int64_t vy) { return ux * vy - uy * vx; }

// Zero counts as neither sign, so a point exactly on a line is never taken to be on one side with
// another. Touching ends therefore survive the early exits that use this test.
bool SameStrictSign(int64_t a, int64_t b) { return (a < 0 && b < 0) || (a > 0 && b > 0); }
bool SameStrictSign(double a, double b) { return (a < 0 && b < 0) || (a > 0 && b > 0); }

// The snapping step: the single-precision 0.99 the snapping was made with.
constexpr double kSnapStep = static_cast<double>(0.99f);

// cross(C - pivot, partner - pivot) for two partners on one strict side: the join from
// pivot to C passes on one side of the partner segment.
bool PassesOneSide(double cx, double cy, const TPoint& pivot, const TPoint& s1, const TPoint& s2) {
  // Both cross products share the join vector from the pivot, so only their signs matter. A
  // partner lying on the join gives zero and makes the answer false.
  const double ux = cx - pivot.x, uy = cy - pivot.y;
  const double c1 = ux * (s1.y - pivot.y) - uy * (s1.x - pivot.x);
  const double c2 = ux * (s2.y - pivot.y) - uy * (s2.x - pivot.x);
  return SameStrictSign(c1, c2);
}

}  // namespace

double CPoly::Distance(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  // The widening to 64 bits comes before the subtraction, since the difference of two far-apart
  // 32-bit values would overflow in 32.
  const double dx = static_cast<double>(static_cast<int64_t>(x2) - x1);
  const double dy = static_cast<double>(static_cast<int64_t>(y2) - y1);
  return std::sqrt(dx * dx + dy * dy);
}

double CPoly::Distance(int32_t px, int32_t py, int32_t ax, int32_t ay, int32_t bx, int32_t by) {
  return Distance(px, py, ax, ay, bx, by, nullptr);
}

// The two angle tests come first and settle the cases where an end of AB is the nearest point; the
// perpendicular is used only when neither applies. The optional other receives the distance to the
// remaining end, or to the farther end in the perpendicular case.
double CPoly::Distance(int32_t px, int32_t py, int32_t ax, int32_t ay, int32_t bx, int32_t by, double* other) {
  const double pa = Distance(px, py, ax, ay);
  const double pb = Distance(px, py, bx, by);
  if (CGeoAngle::Angle(bx, by, ax, ay, px, py) <= 0) {
    if (other) *other = pb;
    return pa;
  }
  if (CGeoAngle::Angle(px, py, bx, by, ax, ay) <= 0) {
    if (other) *other = pa;
    return pb;
  }
  if (other) *other = pa > pb ? pa : pb;
  // The cross product is twice the area of triangle PAB, so dividing by the base AB gives the
  // height. For P (0,4), A (-3,0), B (3,0) it is 24, and 24 / 6 = 4.
  const int64_t c = Cross(static_cast<int64_t>(ax) - px, static_cast<int64_t>(ay) - py, static_cast<int64_t>(bx) - px,
                          static_cast<int64_t>(by) - py);
  return std::fabs(static_cast<double>(c)) / Distance(ax, ay, bx, by);
}

// The line is y = k*x + b, so a vertical line can't be passed here. With k = 0, b = 3 and y = 5
// the distance is 2.
double CPoly::Distance(int32_t x, int32_t y, double k, double b) {
  return std::fabs(k * x - y + b) / std::sqrt(k * k + 1);
}

void CPoly::GetNearestDot(int32_t px, int32_t py, int32_t ax, int32_t ay, int32_t bx, int32_t by, int32_t& x,
                          int32_t& y) {
  // Upright and level segments are answered by clamping alone, with no rounding. A segment of zero
  // length also ends here, which keeps the divisor of the projection below from being zero.
  if (ax == bx) {
    x = bx;
    y = std::clamp(py, std::min(ay, by), std::max(ay, by));
    return;
  }
  if (ay == by) {
    x = std::clamp(px, std::min(ax, bx), std::max(ax, bx));
    y = by;
    return;
  }
  const double dx = static_cast<double>(bx) - ax, dy = static_cast<double>(by) - ay;
  // t is the place of the perpendicular's foot along AB, 0 at A and 1 at B. For A (0,0), B (4,2),
  // P (1,3) it is 10 / 20 = 0.5, so the foot is (2,1).
  const double t = ((static_cast<double>(px) - ax) * dx + (static_cast<double>(py) - ay) * dy) / (dx * dx + dy * dy);
  const double fx = ax + t * dx, fy = ay + t * dy;
  const int32_t minX = std::min(ax, bx), maxX = std::max(ax, bx);
  // Testing x alone is enough, because on a slanted segment x settles the place along it. Outside
  // the range the answer is the end with the smaller or larger x, with its y picked by the
  // direction of AB.
  if (fx >= minX && fx <= maxX) {
    x = ToLong(fx);
    y = ToLong(fy);
  } else if (fx < minX) {
    x = minX;
    y = ax < bx ? ay : by;
  } else {
    x = maxX;
    y = ax > bx ? ay : by;
  }
}

// Turns the vector a quarter to the left, with y up, and scales it to the distance; a negative
// distance gives the other side. For (3,4) and 10 the factor is 2 and the result (-8,6). The
// vector must not be zero, as its length is the divisor.
void CPoly::findEquiDxDy(double dx, double dy, double distance, double& ex, double& ey) {
  const double f = distance / std::sqrt(dx * dx + dy * dy);
  ex = -dy * f;
  ey = dx * f;
}

void CPoly::findEquiDxDy(double dx, double dy, double distance, int32_t& ex, int32_t& ey) {
  double x = 0, y = 0;
  findEquiDxDy(dx, dy, distance, x, y);
  ex = ToLong(x);
  ey = ToLong(y);
}

// Returns 0 for no contact, 1 for collinear segments that meet, and 2 or 3 for one common point,
// by whether B's direction turns left or right of A's. Each output pointer may be null. The point
// is written for a single contact only, so a collinear overlap leaves px and py as they were.
int32_t CPoly::LineInters(TCoord x1, TCoord y1, TCoord x2, TCoord y2, TCoord x3, TCoord y3, TCoord x4, TCoord y4,
                          TCoord* px, TCoord* py, int32_t* kind, int32_t* code) {
  // 1. Bounding rectangles that do not overlap (touching overlaps).
  if (std::max(x1, x2) < std::min(x3, x4) || std::max(x3, x4) < std::min(x1, x2) ||
      std::max(y1, y2) < std::min(y3, y4) || std::max(y3, y4) < std::min(y1, y2))
    return 0;
  // 2.
  int32_t k = 1;
  // These defaults are written before the side tests, so a return of 0 may still have changed kind
  // and code. Callers must look at the result first.
  if (kind) *kind = 1;
  if (code) *code = 0;
  auto put = [&](TCoord x, TCoord y) {
    if (px) *px = x;
    if (py) *py = y;
  };
  // 3. One segment wholly on one side of the other's line.
  const int64_t dAx = x2 - x1, dAy = y2 - y1, dBx = x4 - x3, dBy = y4 - y3;
  // cA1 and cA2 tell on which side of A's line B's start and end lie; cB1 and cB2 do the same for
  // A's ends against B's line. Zero means the end is on the line.
  const int64_t cA1 = Cross(dAx, dAy, x3 - x1, y3 - y1);
  const int64_t cA2 = Cross(dAx, dAy, x4 - x1, y4 - y1);
  if (SameStrictSign(cA1, cA2)) return 0;
  const int64_t cB1 = Cross(dBx, dBy, x1 - x3, y1 - y3);
  const int64_t cB2 = Cross(dBx, dBy, x2 - x3, y2 - y3);
  if (SameStrictSign(cB1, cB2)) return 0;
  const bool a1b1 = x1 == x3 && y1 == y3, a1b2 = x1 == x4 && y1 == y4;
  const bool a2b1 = x2 == x3 && y2 == y3, a2b2 = x2 == x4 && y2 == y4;
  // 4. Collinear: the arrangement along A, by the positions of B's ends on A's axis.
  if (cA1 == 0 && cA2 == 0) {
    k = a1b1 ? 2 : a1b2 ? 3 : a2b1 ? 4 : a2b2 ? 5 : 1;
    if (kind) *kind = k;
    // Positions along A are kept as dot products, so A runs from 0 to its squared length and no
    // division is needed. For A (0,0)-(4,0) and B (2,0)-(6,0), length is 16, t1 is 8 and t2 is 24,
    // which gives code 3: B starts inside A.
    const int64_t length = dAx * dAx + dAy * dAy;
    const int64_t t1 = (x3 - x1) * dAx + (y3 - y1) * dAy;
    const int64_t t2 = (x4 - x1) * dAx + (y4 - y1) * dAy;
    int32_t c = 0;
    if (t1 <= t2) {  // the same way
      // The order matters: equality must precede the two containments, which would also accept it,
      // and the end-to-end touches must precede the partial overlaps.
      if (t1 == 0 && t2 == length) c = 5;
      else if (t1 >= 0 && t2 <= length) c = 1;
      else if (t1 <= 0 && t2 >= length) c = 2;
      else if (t1 == length) { c = 8; put(x3, y3); }
      else if (t2 == 0) { c = 8; put(x4, y4); }
      else if (t1 > 0 && t1 < length) c = 3;
      else if (t2 > 0 && t2 < length) c = 4;
      else return 0;
    } else {  // the other way
      // The same cases with B reversed, so t2 is the lower bound and the codes are negative. A
      // touch at one end stays 8 in both directions.
      if (t1 == length && t2 == 0) c = -5;
      else if (t2 >= 0 && t1 <= length) c = -1;
      else if (t2 <= 0 && t1 >= length) c = -2;
      else if (t2 == length) { c = 8; put(x4, y4); }
      else if (t1 == 0) { c = 8; put(x3, y3); }
      else if (t2 > 0 && t2 < length) c = -6;
      else if (t1 > 0 && t1 < length) c = -7;
      else return 0;
    }
    if (code) *code = c;
    return 1;
  }
  // 5. One common point.
  const int32_t result = Cross(dAx, dAy, dBx, dBy) > 0 ? 2 : 3;
  // Shared ends are tested before an end on the other's interior, since a shared end also gives a
  // zero cross product. All these cases return an existing vertex exactly; only a proper crossing
  // is calculated and snapped.
  if (a1b1) { k = 2; put(x1, y1); }
  else if (a1b2) { k = 3; put(x1, y1); }
  else if (a2b1) { k = 4; put(x2, y2); }
  else if (a2b2) { k = 5; put(x2, y2); }
  else if (cA1 == 0) { k = 8; put(x3, y3); }
  else if (cA2 == 0) { k = 9; put(x4, y4); }
  else if (cB1 == 0) { k = 6; put(x1, y1); }
  else if (cB2 == 0) { k = 7; put(x2, y2); }
  else {
    // t is the crossing's place along A. Parallel segments have all returned by now, so the
    // divisor is not zero. For A (0,0)-(4,4) and B (0,4)-(4,0) it is 16 / 32, giving (2,2).
    const double t = (static_cast<double>(y3 - y1) * static_cast<double>(dBx) - static_cast<double>(x3 - x1) * static_cast<double>(dBy)) /
                     (static_cast<double>(dAy) * static_cast<double>(dBx) - static_cast<double>(dBy) * static_cast<double>(dAx));
    const double x = x1 + t * static_cast<double>(dAx);
    const double y = y1 + t * static_cast<double>(dAy);
    if (x < std::min(x1, x2) || x > std::max(x1, x2)) return 0;
    TCoord sx = 0, sy = 0;
    FindIntrsDotApproxim(x, y, TPoint(x1, y1), TPoint(x2, y2), TPoint(x3, y3), TPoint(x4, y4), &sx, &sy);
    put(sx, sy);
    if (sx == x1 && sy == y1 && CPoints::DotToLine(x3, y3, x4, y4, x1, y1) == 0) k = 6;
    else if (sx == x2 && sy == y2 && CPoints::DotToLine(x3, y3, x4, y4, x2, y2) == 0) k = 7;
  }
  if (kind) *kind = k;
  return result;
}

// Chooses a grid point for a calculated crossing. Moving the crossing to the grid bends the
// segments, and the join from a segment's start may then leave both ends of the other segment on
// one side, so that they no longer cross. Neighbouring grid points are tried when that happens.
void CPoly::FindIntrsDotApproxim(double x, double y, const TPoint& a1, const TPoint& a2, const TPoint& b1,
                                 const TPoint& b2, TCoord* px, TCoord* py) {
  const TPoint r(ToCoord(x), ToCoord(y));
  auto answer = [&](TCoord ax, TCoord ay) {
    if (px) *px = ax;
    if (py) *py = ay;
  };
  if (r == a1 || r == a2) return answer(r.x, r.y);
  const TPoint* pivot = nullptr;
  const TPoint *s1 = nullptr, *s2 = nullptr;
  // A's start is tried as the pivot first, and B's start only if A's join still separates B's
  // ends. If both joins do, the converted point stands.
  if (PassesOneSide(r.x, r.y, a1, b1, b2)) {
    pivot = &a1;
    s1 = &b1;
    s2 = &b2;
  } else {
    if (r == b1 || r == b2) return answer(r.x, r.y);
    if (!PassesOneSide(r.x, r.y, b1, a1, a2)) return answer(r.x, r.y);
    pivot = &b1;
    s1 = &a1;
    s2 = &a2;
  }
  const double ddx = static_cast<double>(r.x) - pivot->x, ddy = static_cast<double>(r.y) - pivot->y;
  // The step leads away from the pivot on each axis, and is zero on an axis where the point is
  // level with it, which makes some candidates coincide.
  const double sx = ddx > 0 ? kSnapStep : ddx < 0 ? -kSnapStep : 0.0;
  const double sy = ddy > 0 ? kSnapStep : ddy < 0 ? -kSnapStep : 0.0;
  // Being just under 1, the step reaches the next grid line only from a fractional place: with a
  // positive step 2.4 gives 2 and then 3, while 2.0 gives 2 both times.
  const double candidates[4][2] = {{std::trunc(x), std::trunc(y)},
                                   {std::trunc(x), std::trunc(y + sy)},
                                   {std::trunc(x + sx), std::trunc(y + sy)},
                                   {std::trunc(x + sx), std::trunc(y)}};
  // The first candidate whose join no longer leaves both partners on one side wins, so the order
  // of the table decides between several that fit. If none does, the converted point is returned
  // after all.
  for (const auto& c : candidates) {
    const TCoord cx = TruncToCoord(c[0]), cy = TruncToCoord(c[1]);
    if (cx == pivot->x && cy == pivot->y) return answer(cx, cy);
    if (!PassesOneSide(cx, cy, *pivot, *s1, *s2)) return answer(cx, cy);
  }
  answer(r.x, r.y);
}

void CPoly::FromCircle(TCoord cx, TCoord cy, int32_t radius, CPoints& out) {
  constexpr double kHalfPi = 1.5707963267948966;
  // n is the number of steps in a quarter circle. The octant takes n / 2 of them plus the start,
  // and its arrays hold 16 points, so n must lie between 1 and 31.
  const int32_t n = CCircle::GetOptimalAccuracy(9, radius);
  const double step = kHalfPi / n;
  const double c = std::cos(step), s = std::sin(step);
  // One octant relative to the centre, clockwise from angle 0 (y up).
  int64_t ox[16], oy[16];
  int count = 0;
  ox[count] = radius;
  oy[count++] = 0;
  double px = radius, py = 0.0;
  for (int k = 1; k <= n / 2; ++k) {
    // Both new coordinates need the old px and py, so they are worked out before either is
    // overwritten.
    const double nx = px * c + py * s, ny = py * c - px * s;
    px = nx;
    py = ny;
    const int64_t qx = static_cast<int64_t>(std::trunc(px + 0.5)), qy = static_cast<int64_t>(std::trunc(py - 0.5));
    if (k == 1) {
      ox[count] = qx;
      oy[count++] = qy;
      continue;
    }
    const int64_t prevX = ox[count - 2], prevY = oy[count - 2], lastX = ox[count - 1], lastY = oy[count - 1];
    // A positive product means the last point bulges outside the chord from its predecessor to the
    // new point, so the outline stays convex and the point is kept. With (10,0), (10,-2) and a new
    // (9,-4) the product is 2. Otherwise the last point is replaced.
    if (Cross(qx - prevX, qy - prevY, lastX - prevX, lastY - prevY) > 0) {
      ox[count] = qx;
      oy[count++] = qy;
    } else if (count > 2 && Cross(qx - ox[count - 3], qy - oy[count - 3], prevX - ox[count - 3], prevY - oy[count - 3]) <= 0) {
      // The point before the last lies on or inside the longer chord too, so both give way to the
      // new one. The count > 2 condition keeps the start point of the octant in place.
      --count;
      ox[count - 1] = qx;
      oy[count - 1] = qy;
    } else {
      ox[count - 1] = qx;
      oy[count - 1] = qy;
    }
  }
  // Eight-fold symmetry about the centre.
  const int m = 2 * (count - 1) + (n % 2);
  // m is the number of edges in a quarter. With an odd n the octant stops short of the diagonal,
  // so one more edge joins it to its mirror image: three octant points give m = 4 for an even n
  // and 5 for an odd one. The extra point repeats the first and closes the ring.
  out.Resize(4 * m + 1);
  TPoint* v = out.GetPoints();
  auto set = [&](int i, int64_t dx, int64_t dy) { v[i].Set(SaturateCoord(cx + dx), SaturateCoord(cy + dy)); };
  for (int i = 0; i < count; ++i) {
    const int64_t x = ox[i], y = oy[i];
    set(i, x, y);
    set(m - i, -y, -x);
    set(m + i, y, -x);
    set(2 * m - i, -x, y);
    set(2 * m + i, -x, -y);
    set(3 * m - i, y, x);
    set(3 * m + i, -y, x);
    set(4 * m - i, x, -y);
  }
  // The points were written straight through the pointer, so the bounding rectangle has to be
  // brought up to date afterwards.
  out.UpdateMbr();
}

namespace {

// The runs as a list of (first, last) in process memory, for an overlay that needs
// them for one operation only.
struct TRunList {
  // A reference to the caller's vector, which must outlive this wrapper. In each entry x is the
  // first segment of a run and y the last, both inclusive.
  std::vector<TPoint>& runs;
  uint32_t GetCount() const { return static_cast<uint32_t>(runs.size()); }
  void Append(TCoord first, TCoord last) { runs.emplace_back(first, last); }
  TCoord GetPointY(uint32_t i) const { return runs[i].y; }
  void SetPointY(uint32_t i, TCoord last) { runs[i].y = last; }
};

// Sector 10 is the inside of the rectangle. A run opens where the line enters it, provisionally
// reaching to the last segment, and is cut back at the segment that leaves. Segments with both
// ends outside are judged by the corners. Runs are appended without clearing what the list held.
template <class TRuns>
void CriticalRuns(CPoints* points, TRuns& intervals, const TRect& rect) {
  const int32_t n = static_cast<int32_t>(points->GetCount());
  if (n < 2) return;
  const TPoint* p = points->GetPoints();
  const int32_t lastSegment = n - 2;
  const TPoint ul(rect.MinX, rect.MaxY), ur(rect.MaxX, rect.MaxY), lr(rect.MaxX, rect.MinY), ll(rect.MinX, rect.MinY);
  auto sector = [&](const TPoint& q) { return CRect::AnalizePoint(q.x, q.y, rect.MinX, rect.MinY, rect.MaxX, rect.MaxY); };
  int32_t current = -1;  // index of the run being extended
  auto append = [&](int32_t first, int32_t last) {
    intervals.Append(static_cast<TCoord>(first), static_cast<TCoord>(last));
    current = static_cast<int32_t>(intervals.GetCount()) - 1;
  };
  if (sector(p[0]) == 10) append(0, lastSegment);
  for (int32_t i = 0; i + 1 < n; ++i) {
    const TPoint& a = p[i];
    const TPoint& b = p[i + 1];
    // A repeated point has no direction for the side tests and can't change the sector, so the
    // open run simply continues over it.
    if (a == b) continue;
    const int32_t prev = sector(a), cur = sector(b);
    if (prev == 10 && cur == 10) continue;
    if (prev == 10) {
      if (current >= 0) intervals.SetPointY(static_cast<uint32_t>(current), static_cast<TCoord>(i));
      continue;
    }
    if (cur == 10) {
      // A run that ended on the segment just before is reopened instead of starting a neighbour:
      // if (2,3) is the current run and segment 4 enters, it becomes (2,lastSegment).
      if (current >= 0 && intervals.GetPointY(static_cast<uint32_t>(current)) == i - 1)
        intervals.SetPointY(static_cast<uint32_t>(current), static_cast<TCoord>(lastSegment));
      else
        append(i, lastSegment);
      continue;
    }
    auto left = [&](const TPoint& q) { return CPoints::DotToLine(a.x, a.y, b.x, b.y, q.x, q.y) == -1; };
    auto right = [&](const TPoint& q) { return CPoints::DotToLine(a.x, a.y, b.x, b.y, q.x, q.y) == 1; };
    bool listed = true, unless = false;
    // The cases fit sectors numbered clockwise from 1 at the upper left corner to 8 at the left
    // side. Pairs not named lie beyond one common side and can't meet the rectangle. For the
    // others, a corner on the wrong side of the segment proves a miss; opposite sides, such as 2
    // and 6, always meet. A corner on the line is no miss, so touching counts.
    switch (cur) {
      case 1:
        if (prev == 4) unless = left(ur);
        else if (prev == 5) unless = left(ur) || right(ll);
        else if (prev == 6) unless = right(ll);
        else listed = false;
        break;
      case 2:
        if (prev == 4 || prev == 5) unless = left(ur);
        else if (prev == 6) unless = false;
        else if (prev == 7 || prev == 8) unless = right(ul);
        else listed = false;
        break;
      case 3:
        if (prev == 6) unless = left(lr);
        else if (prev == 7) unless = right(ul) || left(lr);
        else if (prev == 8) unless = right(ul);
        else listed = false;
        break;
      case 4:
        if (prev == 1 || prev == 2) unless = right(ur);
        else if (prev == 6 || prev == 7) unless = left(lr);
        else if (prev == 8) unless = false;
        else listed = false;
        break;
      case 5:
        if (prev == 1) unless = right(ur) || left(ll);
        else if (prev == 2) unless = right(ur);
        else if (prev == 8) unless = left(ll);
        else listed = false;
        break;
      case 6:
        if (prev == 1 || prev == 8) unless = left(ll);
        else if (prev == 2) unless = false;
        else if (prev == 3 || prev == 4) unless = right(lr);
        else listed = false;
        break;
      case 7:
        if (prev == 2) unless = left(ul);
        else if (prev == 3) unless = left(ul) || right(lr);
        else if (prev == 4) unless = right(lr);
        else listed = false;
        break;
      case 8:
        if (prev == 2 || prev == 3) unless = left(ul);
        else if (prev == 4) unless = false;
        else if (prev == 5 || prev == 6) unless = right(ll);
        else listed = false;
        break;
      default:
        listed = false;
    }
    // A segment that passes through gets a run of its own, which becomes the current one and may
    // be extended if the next segment ends inside.
    if (listed && !unless) append(i, i);
  }
}

}  // namespace

void CPoly::FindCriticalIntervals(CPoints& intervals, const TRect& rect) { CriticalRuns(GetPoints(), intervals, rect); }

void CPoly::FindCriticalIntervals(std::vector<TPoint>& intervals, const TRect& rect) {
  TRunList runs{intervals};
  CriticalRuns(GetPoints(), runs, rect);
}

// Casts a ray from vertex from, away from the next vertex, and tells by parity whether the part of
// the ring between from and to encloses it. A null contour or one with fewer than five distinct
// vertices gives false.
bool CPoly::CGcontEmbrace(CPoints* contour, int32_t from, int32_t to) {
  if (!contour) return false;
  const int32_t count = static_cast<int32_t>(contour->GetCount());
  const int32_t m = count - 1;  // distinct vertices of the closed contour
  if (m < 5) return false;
  // Indexes wrap in both directions, so -1 is the last distinct vertex; the closing copy of the
  // first is never counted.
  auto at = [&](int64_t i) -> const TPoint& { return contour->GetPoints()[((i % m) + m) % m]; };
  const TPoint& p = at(from);
  const TPoint& next = at(from + 1);
  TPoint end = p;
  if (p.y > next.y) end.y = 32767;
  else if (p.y < next.y) end.y = -32768;
  else end.x = p.x > next.x ? 32767 : -32768;
  // The edges whose both ends lie strictly between from and to in ring order.
  const int64_t f = ((from % m) + m) % m, t = ((to % m) + m) % m;
  // With m = 8, from 6 to 2 the span is 4, and the edges tested are 7-0 and 0-1. Neighbouring or
  // equal vertices leave no edge to test, hence false.
  const int64_t span = ((t - f) % m + m) % m;  // vertices from f forward to t
  int crossings = 0, remembered = 0;
  for (int64_t k = 1; k + 1 < span; ++k) {
    const TPoint& a = at(f + k);
    const TPoint& b = at(f + k + 1);
    if (a == b) continue;
    int32_t kind = 0;
    const int32_t r = LineInters(p.x, p.y, end.x, end.y, a.x, a.y, b.x, b.y, nullptr, nullptr, &kind, nullptr);
    // Edges lying along the ray return 1 and are passed over, leaving the remembered direction for
    // the edge that follows them.
    if (r != 2 && r != 3) continue;
    // When an edge ends on the ray its direction is remembered, and the edge that starts there
    // counts only if it crosses the same way. A line passing through a vertex thus counts once,
    // and one that touches and turns back not at all.
    if (kind == 1 || kind == 6 || kind == 7) ++crossings;
    else if (kind == 2 || kind == 4 || kind == 8) crossings += r == remembered ? 1 : 0;
    else remembered = r;
  }
  return (crossings & 1) != 0;
}

}  // namespace gnx

/*
 * Computes crossings of straight lines, the coefficients of y = k * x + m, the side of a line a
 * point lies on, and points or segments moved by a distance. The FindInters overloads for integer
 * and double points pass into shared helpers that calculate in double and convert once, when the
 * result is stored. Lines count as endless: a crossing need not lie between the given points.
 * Nothing is kept between calls, and the bool results report whether a unique answer exists.
 */
#include <cmath>

#include "gnxgraphics/angle.h"
#include "gnxgraphics/points.h"

namespace gnx {
namespace {

// The crossing of the line through (x1, y1), (x2, y2) with y = c (byX) or x = c.
double Crossing(double x1, double y1, double x2, double y2, double c, bool byX) {
  const double dx = x1 - x2;
  const double dy = y1 - y2;
  // A segment level with the cutting line has no single crossing, so its first point answers
  // instead of a division by zero. For (0, 0), (10, 20) and c = 5 the result is 0 + 5 * -10 / -20
  // = 2.5.
  if (byX) return y1 == y2 ? x1 : x1 + (c - y1) * dx / dy;
  return x1 == x2 ? y1 : y1 + (c - x1) * dy / dx;
}

// Equates k1 * x + m1 with k * x + m. Points (0, 0), (2, 2) against k = -1, m = 4 give x = 4 / 2 =
// 2 and y = 2. A vertical or exactly parallel line returns false and leaves out untouched.
template <class P>
bool IntersectWithLine(const P& p1, const P& p2, double k, double m, TPoint& out) {
  double k1 = 0.0, m1 = 0.0;
  if (!CPoints::LineParams(p1, p2, k1, m1) || k1 == k) return false;
  const double x = (m - m1) / (k1 - k);
  out.Set(ToCoord(x), ToCoord(k1 * x + m1));
  return true;
}

// The slope form cannot express a vertical line, so such a line supplies x directly and the other
// one supplies y at that x. Two vertical lines return false, even when they coincide.
template <class P>
bool IntersectLines(const P& a1, const P& a2, const P& b1, const P& b2, TPoint& out) {
  const bool aVertical = a1.x == a2.x;
  if (b1.x != b2.x) {
    if (!aVertical) {
      double k = 0.0, m = 0.0;
      CPoints::LineParams(b1, b2, k, m);
      return IntersectWithLine(a1, a2, k, m, out);
    }
    // x is converted before y is computed, so y belongs to the x that is stored.
    const TCoord x = ToCoord(a1.x);
    out.Set(x, ToCoord(Crossing(b1.x, b1.y, b2.x, b2.y, x, false)));
    return true;
  }
  if (aVertical) return false;
  const TCoord x = ToCoord(b1.x);
  out.Set(x, ToCoord(Crossing(a1.x, a1.y, a2.x, a2.y, x, false)));
  return true;
}

}  // namespace

TCoord CPoints::FindInters(TCoord x1, TCoord y1, TCoord x2, TCoord y2, TCoord c, bool byX) {
  return ToCoord(Crossing(x1, y1, x2, y2, c, byX));
}

TCoord CPoints::FindInters(const TDoublePoint& p1, const TDoublePoint& p2, double c, bool byX) {
  return ToCoord(Crossing(p1.x, p1.y, p2.x, p2.y, c, byX));
}

bool CPoints::FindInters(const TPoint& p1, const TPoint& p2, double k, double m, TPoint& out) {
  return IntersectWithLine(p1, p2, k, m, out);
}

bool CPoints::FindInters(const TDoublePoint& p1, const TDoublePoint& p2, double k, double m, TPoint& out) {
  return IntersectWithLine(p1, p2, k, m, out);
}

bool CPoints::FindInters(const TPoint& a1, const TPoint& a2, const TPoint& b1, const TPoint& b2, TPoint& out) {
  return IntersectLines(a1, a2, b1, b2, out);
}

bool CPoints::FindInters(const TDoublePoint& a1, const TDoublePoint& a2, const TDoublePoint& b1,
                         const TDoublePoint& b2, TPoint& out) {
  return IntersectLines(a1, a2, b1, b2, out);
}

// Widened to double first, so that differences of far apart 32-bit values cannot overflow.
bool CPoints::LineParams(int32_t x1, int32_t y1, int32_t x2, int32_t y2, double& k, double& m) {
  return LineParams(TDoublePoint{static_cast<double>(x1), static_cast<double>(y1)},
                    TDoublePoint{static_cast<double>(x2), static_cast<double>(y2)}, k, m);
}

bool CPoints::LineParams(const TDoublePoint& p1, const TDoublePoint& p2, double& k, double& m) {
  const double dx = p2.x - p1.x;
  if (dx == 0.0) return false;
  k = (p2.y - p1.y) / dx;
  m = p1.y - k * p1.x;
  return true;
}

// The sign of the cross product gives the side: for (0, 0) to (10, 0) and the point (5, 3) it is
// 30, hence -1. Swapping the line's ends flips the sign.
TDotToLine CPoints::DotToLine(TCoord x1, TCoord y1, TCoord x2, TCoord y2, TCoord px, TCoord py) {
  const double cross = (static_cast<double>(x2) - x1) * (static_cast<double>(py) - y1) -
                       (static_cast<double>(y2) - y1) * (static_cast<double>(px) - x1);
  if (cross > 0) return -1;
  return cross < 0 ? 1 : 0;
}

void CPoints::OffsetLine(const TPoint& p1, const TPoint& p2, double d, TPoint& o1, TPoint& o2) {
  // Equal points would make the slope 0 / 0; a vertical segment only makes it infinite, which atan
  // turns into a quarter turn.
  if (p1 == p2) {
    o1 = p1;
    o2 = p2;
    return;
  }
  const double slope = (static_cast<double>(p2.y) - p1.y) / (static_cast<double>(p2.x) - p1.x);
  double alpha = CAngle::DegreeToRadian(-90.0);
  // The slope loses the direction of a segment running towards smaller x.
  if (p2.x < p1.x) alpha = CAngle::kPi - alpha;
  const double theta = alpha + std::atan(slope);
  const int32_t ox = ToLong(d * std::cos(theta));
  const int32_t oy = ToLong(d * std::sin(theta));
  // Both ends get the same whole offset, which keeps the segment parallel unless a coordinate
  // saturates.
  o1.Set(SaturateCoord(static_cast<int64_t>(p1.x) + ox), SaturateCoord(static_cast<int64_t>(p1.y) + oy));
  o2.Set(SaturateCoord(static_cast<int64_t>(p2.x) + ox), SaturateCoord(static_cast<int64_t>(p2.y) + oy));
}

// Moves p1 along the direction to p2; d may exceed the length or be negative. (0, 0), (3, 4) with
// d = 10 has l = 5 and gives (6, 8). The points are copies, so x and y may refer to the caller's
// own point.
void CPoints::OffsetPoint(TPoint p1, TPoint p2, double d, TCoord& x, TCoord& y) {
  const double dx = static_cast<double>(p2.x) - p1.x;
  const double dy = static_cast<double>(p2.y) - p1.y;
  const double l = std::sqrt(dx * dx + dy * dy);
  if (l == 0.0) {
    x = p1.x;
    y = p1.y;
    return;
  }
  x = ToCoord(p1.x + d * dx / l);
  y = ToCoord(p1.y + d * dy / l);
}

}  // namespace gnx

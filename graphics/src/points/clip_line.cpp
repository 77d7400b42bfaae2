// Cutting a polyline by a straight line, keeping the side left of its direction (or
// on it). The perspective scaler cuts every polyline at its near line this way.
#include "gnxgraphics/points.h"

namespace gnx {
namespace {

// Where the segment p-c crosses the line a-b (slope k, offset m unless vertical).
TPoint Crossing(const TPoint& p, const TPoint& c, const TPoint& a, const TPoint& b, bool vertical, double k,
                double m) {
  if (vertical) return TPoint(a.x, CPoints::FindInters(p, c, a.x, false));
  TPoint out;
  if (CPoints::FindInters(p, c, k, m, out)) return out;
  // The segment is vertical (a parallel one never crosses): the line's point at p.x.
  return TPoint(p.x, CPoints::FindInters(a, b, p.x, false));
}

}  // namespace

void CPoints::ClipByLine(const TPoint* points, uint32_t count, const TPoint& a, const TPoint& b, CPoints& result) {
  if (!points || count == 0) return;
  double k = 0.0, m = 0.0;
  const bool vertical = !LineParams(a, b, k, m);
  const auto side = [&](const TPoint& p) { return DotToLine(a.x, a.y, b.x, b.y, p.x, p.y); };
  int previous = side(points[0]);
  if (previous != 1) result.Append(points[0].x, points[0].y);
  for (uint32_t i = 1; i < count; ++i) {
    const TPoint& p = points[i - 1];
    const TPoint& c = points[i];
    const int s = side(c);
    if (s != 1) {
      if (previous == 1 && s == -1) {
        const TPoint x = Crossing(p, c, a, b, vertical, k, m);
        result.Append(x.x, x.y);
      }
      result.Append(c.x, c.y);
    } else if (previous == -1) {
      const TPoint x = Crossing(p, c, a, b, vertical, k, m);
      result.Append(x.x, x.y);
    }
    previous = s;
  }
}

}  // namespace gnx

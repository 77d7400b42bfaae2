#include "gdi/raster_shapes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "gdi/coverage_mask.h"

namespace platform {
namespace {

using Spans = std::vector<Region::Span>;

// Far-off columns are pinned well outside any surface, so casts stay in range.
double Pin(double x) { return std::clamp(x, -1e9, 1e9); }

// The pixels x whose centres x + 0.5 lie in [lo, hi].
void AddCentres(Spans& spans, int32_t y, double lo, double hi) {
  const double a = std::ceil(Pin(lo) - 0.5), b = std::floor(Pin(hi) - 0.5);
  if (a <= b) spans.push_back(Region::Span{y, static_cast<int32_t>(a), static_cast<int32_t>(b) + 1});
}

struct Interval {
  double lo = 1e300;
  double hi = -1e300;
  void add(double x) {
    lo = std::min(lo, x);
    hi = std::max(hi, x);
  }
  bool empty() const { return lo > hi; }
};

// Where the row at height yc crosses the disc of radius r around (cx, cy).
void DiscRow(double cx, double cy, double r, double yc, Interval& in) {
  const double dy = yc - cy;
  if (std::abs(dy) > r) return;
  const double half = std::sqrt(r * r - dy * dy);
  in.add(cx - half);
  in.add(cx + half);
}

// Where the row crosses the convex quadrilateral q.
void QuadRow(const double (&q)[4][2], double yc, Interval& in) {
  for (int i = 0; i < 4; ++i) {
    const double* p = q[i];
    const double* n = q[(i + 1) % 4];
    if ((p[1] <= yc && n[1] >= yc) || (n[1] <= yc && p[1] >= yc)) {
      if (p[1] == n[1]) {
        in.add(p[0]);
        in.add(n[0]);
      } else {
        in.add(p[0] + (yc - p[1]) * (n[0] - p[0]) / (n[1] - p[1]));
      }
    }
  }
}

// The rows CapsuleSpans visits for a segment between rows ay and by (centres): only
// those whose centres lie within r of the rows it spans, since the rows beyond meet
// neither disc nor body (a day's track is thousands of segments a pixel long, each of
// three or four rows).
void CapsuleRows(double ay, double by, double r, const RECT& limit, int32_t& y0, int32_t& y1) {
  y0 = static_cast<int32_t>(std::max<double>(limit.top, std::floor(std::min(ay, by) - r - 0.5)));
  y1 = static_cast<int32_t>(std::min<double>(limit.bottom, std::ceil(std::max(ay, by) + r - 0.5)));
}

void CapsuleSpans(POINT a, POINT b, double r, const RECT& limit, Spans& spans) {
  const double ax = a.x + 0.5, ay = a.y + 0.5, bx = b.x + 0.5, by = b.y + 0.5;
  const double dx = bx - ax, dy = by - ay, len = std::hypot(dx, dy);
  double q[4][2] = {};
  const bool has_body = len > 0;
  if (has_body) {
    const double nx = -dy / len * r, ny = dx / len * r;
    q[0][0] = ax + nx; q[0][1] = ay + ny;
    q[1][0] = bx + nx; q[1][1] = by + ny;
    q[2][0] = bx - nx; q[2][1] = by - ny;
    q[3][0] = ax - nx; q[3][1] = ay - ny;
  }
  int32_t y0 = 0, y1 = 0;
  CapsuleRows(ay, by, r, limit, y0, y1);
  for (int32_t y = y0; y <= y1; ++y) {
    const double yc = y + 0.5;
    Interval in;
    DiscRow(ax, ay, r, yc, in);
    DiscRow(bx, by, r, yc, in);
    if (has_body) QuadRow(q, yc, in);
    if (!in.empty()) AddCentres(spans, y, in.lo, in.hi);
  }
}

}  // namespace

// Cuts segment a-b to box (Liang-Barsky); false when it misses the box.
bool ClipSegment(POINT& a, POINT& b, const RECT& box) {
  double t0 = 0, t1 = 1;
  const double dx = static_cast<double>(b.x) - a.x, dy = static_cast<double>(b.y) - a.y;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {static_cast<double>(a.x) - box.left, static_cast<double>(box.right) - a.x,
                       static_cast<double>(a.y) - box.top, static_cast<double>(box.bottom) - a.y};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0) t0 = std::max(t0, t);
    else t1 = std::min(t1, t);
  }
  if (t0 > t1) return false;
  const POINT a0 = a;
  a = POINT{static_cast<LONG>(std::lround(a0.x + t0 * dx)), static_cast<LONG>(std::lround(a0.y + t0 * dy))};
  b = POINT{static_cast<LONG>(std::lround(a0.x + t1 * dx)), static_cast<LONG>(std::lround(a0.y + t1 * dy))};
  return true;
}

void LinePixels(POINT a, POINT b, const RECT& limit, std::vector<POINT>& out) {
  const int64_t span = std::max<int64_t>(static_cast<int64_t>(limit.right) - limit.left,
                                         static_cast<int64_t>(limit.bottom) - limit.top);
  const int64_t length = std::max(std::llabs(static_cast<int64_t>(b.x) - a.x),
                                  std::llabs(static_cast<int64_t>(b.y) - a.y));
  if (length > 4 * span + 64) {
    const RECT margin{limit.left - 32, limit.top - 32, limit.right + 32, limit.bottom + 32};
    if (!ClipSegment(a, b, margin)) return;
  }
  const int32_t dx = std::abs(b.x - a.x), dy = -std::abs(b.y - a.y);
  const int32_t sx = a.x < b.x ? 1 : -1, sy = a.y < b.y ? 1 : -1;
  int32_t err = dx + dy;
  POINT p = a;
  while (p.x != b.x || p.y != b.y) {
    out.push_back(p);
    const int32_t e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      p.x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      p.y += sy;
    }
  }
}

void WideLineSpans(const std::vector<POINT>& points, bool closed, int width, const RECT& limit, Spans& out) {
  const double r = width / 2.0;
  const size_t n = points.size();
  for (size_t i = 0; i + 1 < n; ++i) CapsuleSpans(points[i], points[i + 1], r, limit, out);
  if (closed && n > 2) CapsuleSpans(points[n - 1], points[0], r, limit, out);
}

bool WideLineDisjointSpans(const std::vector<POINT>& points, bool closed, int width, const RECT& limit, Spans& out) {
  const size_t n = points.size();
  if (n < 2) return true;
  const double r = width / 2.0;
  // Columns and rows a segment's pixels may reach beyond its ends, rounding included.
  const int64_t reach = static_cast<int64_t>(std::ceil(r)) + 2;
  int64_t left = points[0].x, top = points[0].y, right = left, bottom = top;
  for (const POINT& p : points) {
    left = std::min<int64_t>(left, p.x);
    right = std::max<int64_t>(right, p.x);
    top = std::min<int64_t>(top, p.y);
    bottom = std::max<int64_t>(bottom, p.y);
  }
  const RECT box{static_cast<LONG>(std::max<int64_t>(limit.left, left - reach)),
                 static_cast<LONG>(std::max<int64_t>(limit.top, top - reach)),
                 static_cast<LONG>(std::min<int64_t>(limit.right, right + reach + 1)),
                 static_cast<LONG>(std::min<int64_t>(limit.bottom, bottom + reach + 1))};
  if (box.left >= box.right || box.top >= box.bottom) return true;  // nothing inside limit
  CoverageMask mask;
  if (!mask.reset(box)) return false;
  Spans piece;
  const auto segment = [&](POINT a, POINT b) {
    // A segment whose every pixel is set already would add nothing: where a dense
    // track covers the same ground again, most are.
    int32_t y0 = 0, y1 = 0;
    CapsuleRows(a.y + 0.5, b.y + 0.5, r, limit, y0, y1);
    const int64_t x0 = std::min(a.x, b.x) - reach, x1 = std::max(a.x, b.x) + reach + 1;
    if (mask.covers(y0, y1 + 1, static_cast<int32_t>(std::max<int64_t>(x0, box.left)),
                    static_cast<int32_t>(std::min<int64_t>(x1, box.right))))
      return;
    piece.clear();
    CapsuleSpans(a, b, r, limit, piece);
    for (const Region::Span& s : piece) mask.add(s);
  };
  for (size_t i = 0; i + 1 < n; ++i) segment(points[i], points[i + 1]);
  if (closed && n > 2) segment(points[n - 1], points[0]);
  mask.spans(out);
  return true;
}

void PolygonSpans(const std::vector<POINT>& points, const RECT& limit, Spans& spans) {
  if (points.size() < 3) return;
  int32_t top = points[0].y, bottom = points[0].y;
  for (const POINT& p : points) {
    top = std::min(top, p.y);
    bottom = std::max(bottom, p.y);
  }
  top = std::max(top, limit.top);
  bottom = std::min(bottom, limit.bottom);
  std::vector<double> xs;
  for (int32_t y = top; y < bottom; ++y) {
    const double yc = y + 0.5;
    xs.clear();
    for (size_t i = 0; i < points.size(); ++i) {
      const POINT& p = points[i];
      const POINT& q = points[(i + 1) % points.size()];
      // Half-open in y, so a vertex on the row counts once.
      if ((p.y <= yc) != (q.y <= yc))
        xs.push_back(p.x + (yc - p.y) * static_cast<double>(q.x - p.x) / (q.y - p.y));
    }
    std::sort(xs.begin(), xs.end());
    for (size_t k = 0; k + 1 < xs.size(); k += 2) {
      // Centres in [xs[k], xs[k + 1]): the right crossing is outside.
      const double a = std::ceil(Pin(xs[k]) - 0.5), b = std::ceil(Pin(xs[k + 1]) - 0.5);
      if (a < b) spans.push_back(Region::Span{y, static_cast<int32_t>(a), static_cast<int32_t>(b)});
    }
  }
}

Region PolygonFill(const std::vector<POINT>& points, const RECT& limit) {
  Spans spans;
  PolygonSpans(points, limit, spans);
  return Region::FromSpans(std::move(spans));
}

Region EllipseArea(const RECT& box, double inset, const RECT& limit) {
  const double cx = (box.left + box.right) / 2.0, cy = (box.top + box.bottom) / 2.0;
  const double rx = (box.right - box.left) / 2.0 - inset, ry = (box.bottom - box.top) / 2.0 - inset;
  if (rx <= 0 || ry <= 0) return Region();
  Spans spans;
  for (int32_t y = std::max(box.top, limit.top); y < std::min(box.bottom, limit.bottom); ++y) {
    const double t = (y + 0.5 - cy) / ry;
    if (t * t > 1) continue;
    const double half = rx * std::sqrt(1 - t * t);
    AddCentres(spans, y, cx - half, cx + half);
  }
  return Region::FromSpans(std::move(spans));
}

}  // namespace platform

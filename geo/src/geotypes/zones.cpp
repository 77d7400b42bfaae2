// Buffer and band zones: of lines (one piece per segment with round joins and end caps,
// or one band contour), of polygons (one piece per vertex, grown outward or shrunk
// inward), of areas with holes and of composites. Pieces are small polygons, united in
// neighbouring pairs through the area set operations.
#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "geotypes/zone_pieces.h"
#include "gnx/client.h"
#include "gnxgeo/circle.h"
#include "gnxgeo/complex_area.h"
#include "gnxgeo/geo_object.h"
#include "gnxgeo/polygon.h"
#include "gnxgeo/polyline.h"
#include "gnxgraphics/rect.h"

namespace gnx {
namespace {

constexpr double kHalfPi = 1.5707963267948966;
constexpr uint32_t kExceedsBounds = 1205;
constexpr const char16_t* kExceedsText = u"notify.CPolygon.CreateBufferZone - Exceeds TCoord bounds";
// How far inside the polygon a hole of the band must start to be kept (shrink), and
// the least snap distance within which a sliver's corners lie (growth).
constexpr double kShrinkHoleDistance = 0.53;
constexpr double kGrowthHoleDistance = 0.76;

TZonePieceSeam g_Seam = nullptr;
void* g_SeamContext = nullptr;

struct TVec {
  double x, y;
};

int64_t Cross(int64_t ax, int64_t ay, int64_t bx, int64_t by) { return ax * by - ay * bx; }

TPoint Add(const TPoint& p, int32_t dx, int32_t dy) { return TPoint(ToCoord(p.x + dx), ToCoord(p.y + dy)); }

// Clockwise by delta (y up).
TVec Turn(const TVec& v, double delta) {
  const double c = std::cos(delta), s = std::sin(delta);
  return {v.x * c + v.y * s, v.y * c - v.x * s};
}

// Appends an arc point: in place of the last one when the last two and it do not make
// a strictly convex turn (points that rounding made collinear or backward).
void PutArcPoint(std::vector<TPoint>& out, size_t fixed, const TPoint& q) {
  if (out.size() >= fixed + 1 && out.size() >= 2) {
    const TPoint& b = out[out.size() - 2];
    const TPoint& l = out.back();
    if (Cross(q.x - b.x, q.y - b.y, l.x - b.x, l.y - b.y) <= 0) {
      out.back() = q;
      return;
    }
  }
  out.push_back(q);
}

void PutDistinct(std::vector<TPoint>& out, const TPoint& p) {
  if (out.empty() || !(out.back() == p)) out.push_back(p);
}

CPolygon* MakePiece(std::vector<TPoint>& points) {
  if (g_Seam) g_Seam(points.data(), static_cast<uint32_t>(points.size()), g_SeamContext);
  auto* piece = new CPolygon;
  piece->GetPoints()->SetPoints(points.data(), static_cast<uint32_t>(points.size()));
  piece->TopologyTest(4);
  return piece;
}

// The union of a zone's pieces, each meeting the next along their seam, taken in
// neighbouring pairs round by round: every union then costs about the size of its two
// halves, where uniting piece by piece into one growing zone costs the zone's size for
// every piece. A union that fails keeps the left operand, as a piece that failed to join
// the growing zone was left out of it.
CGeoType* UniteInPairs(std::vector<CPtr<CGeoType>>& pieces) {
  while (pieces.size() > 1) {
    std::vector<CPtr<CGeoType>> next;
    next.reserve((pieces.size() + 1) / 2);
    for (size_t i = 0; i < pieces.size(); i += 2) {
      if (i + 1 == pieces.size()) {
        next.push_back(pieces[i]);
        continue;
      }
      CPtr<CGeoType> u = pieces[i]->Unite(pieces[i + 1]);
      next.push_back(u.IsExist() ? u : pieces[i]);
    }
    pieces.swap(next);
  }
  if (pieces.empty()) return nullptr;
  CPtr<CGeoType> zone = pieces.front();
  pieces.clear();
  return zone.Get();
}

TVec Offset(double dx, double dy, double w) {
  TVec e{};
  CPoly::findEquiDxDy(dx, dy, w, e.x, e.y);
  return e;
}
void OffsetInt(double dx, double dy, double w, int32_t& ex, int32_t& ey) { CPoly::findEquiDxDy(dx, dy, w, ex, ey); }

double DistanceToRing(CPolygon* polygon, TCoord x, TCoord y) {
  int32_t segment = 0, nx = 0, ny = 0;
  return polygon->Distance(x, y, &segment, &nx, &ny);
}

// Where the edges of a closed ring cross the horizontal line at height y, a half-unit
// height that passes through no vertex, so that every crossing is a plain one.
void CrossingsAt(const TPoint* p, uint32_t n, double y, std::vector<double>& xs) {
  xs.clear();
  for (uint32_t i = 1; i < n; ++i) {
    const TPoint& a = p[i - 1];
    const TPoint& b = p[i];
    if ((a.y < y) == (b.y < y)) continue;
    xs.push_back(a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y));
  }
}

// A point strictly inside a closed ring of some area: the middle of the widest stretch
// the ring encloses along a few horizontal lines across its box. False for a ring too
// flat to enclose anything at half-unit heights.
bool PointWithin(const TPoint* p, uint32_t n, double& x, double& y) {
  if (n < 4) return false;
  int32_t low = p[0].y, high = p[0].y;
  for (uint32_t i = 1; i < n; ++i) {
    low = std::min<int32_t>(low, p[i].y);
    high = std::max<int32_t>(high, p[i].y);
  }
  if (high == low) return false;
  std::vector<double> xs;
  double widest = 0;
  for (int32_t k = 1; k <= 3; ++k) {
    const double at = low + static_cast<int32_t>(static_cast<int64_t>(high - low) * k / 4) + 0.5;
    if (at >= high) continue;
    CrossingsAt(p, n, at, xs);
    std::sort(xs.begin(), xs.end());
    for (size_t i = 0; i + 1 < xs.size(); i += 2) {
      if (xs[i + 1] - xs[i] <= widest) continue;
      widest = xs[i + 1] - xs[i];
      x = (xs[i] + xs[i + 1]) / 2;
      y = at;
    }
  }
  return widest > 0;
}

// Whether a closed ring encloses (x, y), a point at a half-unit height: the crossings of
// the ring to the right of it, counted.
bool Encloses(const TPoint* p, uint32_t n, double x, double y) {
  bool inside = false;
  for (uint32_t i = 1; i < n; ++i) {
    const TPoint& a = p[i - 1];
    const TPoint& b = p[i];
    if ((a.y < y) == (b.y < y)) continue;
    if (a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y) > x) inside = !inside;
  }
  return inside;
}

}  // namespace

void SetZonePieceSeam(TZonePieceSeam seam, void* context) {
  g_Seam = seam;
  g_SeamContext = context;
}

// --- lines ---

int32_t CPolyline::EndPointBuf(TCoord x, TCoord y, TPoint* out, double dx, double dy, double width, double halfBand,
                               int32_t steps) {
  int32_t ex = 0, ey = 0, fx = 0, fy = 0;
  OffsetInt(dx, dy, width, ex, ey);
  if (halfBand != 0) OffsetInt(dx, dy, halfBand, fx, fy);
  const TPoint p(x, y);
  const TPoint c = Add(p, -fx, -fy);
  std::vector<TPoint> cap{Add(p, -ex, -ey)};
  TVec v{static_cast<double>(fx - ex), static_cast<double>(fy - ey)};
  const double delta = kHalfPi / steps;
  for (int32_t k = 0; k < 2 * steps - 1; ++k) {
    v = Turn(v, delta);
    PutArcPoint(cap, 1, TPoint(ToCoord(c.x + RoundHalfAway(v.x)), ToCoord(c.y + RoundHalfAway(v.y))));
  }
  while (cap.size() > 1 && Cross(ex, ey, cap.back().x - c.x, cap.back().y - c.y) < 0) cap.pop_back();
  if (halfBand != 0) {
    // Split after the middle: a quarter arc at each corner of the band's end.
    const size_t last = cap.size() - 1;
    size_t from = 0;
    if (last % 2 == 0) {
      from = last / 2 + 1;
    } else {
      from = (last + 1) / 2;
      cap.insert(cap.begin() + static_cast<long>(from), cap[from]);
      ++from;
    }
    for (size_t i = from; i < cap.size(); ++i) cap[i] = Add(cap[i], 2 * fx, 2 * fy);
  }
  PutDistinct(cap, Add(p, ex, ey));
  for (size_t i = 0; i < cap.size(); ++i) out[i] = cap[i];
  return static_cast<int32_t>(cap.size());
}

CGeoType* CPolyline::CreateBufferZone(int32_t width, int32_t accuracy) {
  if (width == 0) return nullptr;
  return CreateBufferBandZone(width, 0, accuracy);
}

CGeoType* CPolyline::CreateBufferBandZone(int32_t radius, int32_t halfBand, int32_t accuracy) {
  if (radius < 0 || halfBand < 0 || radius + halfBand == 0) return nullptr;
  const int64_t w64 = static_cast<int64_t>(radius) + halfBand;
  CRect box;
  if (!GetMbr(box)) return nullptr;
  if (w64 > 32767 || !box.CheckCoordBounds(static_cast<int32_t>(w64), static_cast<int32_t>(w64))) {
    CClient::RaiseException(this, kExceedsBounds, kExceedsText);
    return nullptr;
  }
  const auto w = static_cast<int32_t>(w64);
  // Repeated vertices are passed over; a line of one point has no segment.
  std::vector<TPoint> p;
  for (uint32_t i = 0; i < GetPoints()->GetCount(); ++i) PutDistinct(p, GetPoints()->GetPoints()[i]);
  if (p.size() < 2) return nullptr;
  const int32_t n = static_cast<int32_t>(p.size());
  const int32_t steps = CCircle::GetOptimalAccuracy(accuracy, w);
  const double step = kHalfPi / steps;
  std::vector<TPoint> cap(static_cast<size_t>(4 * steps + 8));
  std::vector<CPtr<CGeoType>> pieces;

  double ax = p[1].x - p[0].x, ay = p[1].y - p[0].y;
  int32_t ex = 0, ey = 0;
  OffsetInt(ax, ay, w, ex, ey);
  {
    std::vector<TPoint> piece;
    if (radius != 0) {
      const int32_t k = EndPointBuf(p[0].x, p[0].y, cap.data(), ax, ay, w, halfBand, steps);
      piece.assign(cap.begin(), cap.begin() + k);
    } else {
      piece = {Add(p[0], -ex, -ey), Add(p[0], ex, ey), Add(p[1], ex, ey), Add(p[1], -ex, -ey)};
    }
    piece.push_back(piece.front());
    pieces.emplace_back(MakePiece(piece));
  }
  int32_t start = 0;
  for (int32_t i = 1; i < n; ++i) {
    const TPoint& s = p[static_cast<size_t>(start)];
    const TPoint& pi = p[static_cast<size_t>(i)];
    std::vector<TPoint> piece{Add(s, -ex, -ey), Add(s, ex, ey)};
    if (i == n - 1) {
      if (radius != 0) {
        const int32_t k = EndPointBuf(pi.x, pi.y, cap.data(), -ax, -ay, w, halfBand, steps);
        for (int32_t j = 0; j < k; ++j) PutDistinct(piece, cap[static_cast<size_t>(j)]);
      } else {
        piece.push_back(Add(pi, ex, ey));
        piece.push_back(Add(pi, -ex, -ey));
      }
      piece.push_back(piece.front());
      pieces.emplace_back(MakePiece(piece));
      break;
    }
    const TPoint& next = p[static_cast<size_t>(i) + 1];
    const double bx = next.x - pi.x, by = next.y - pi.y;
    const double c = ax * by - ay * bx;
    if (c == 0 && ax * bx >= 0 && ay * by >= 0) {
      ax += bx;  // one straight stretch: one piece for both segments
      ay += by;
      continue;
    }
    int32_t fx = 0, fy = 0;
    OffsetInt(bx, by, w, fx, fy);
    double sine = std::fabs(c) / (std::hypot(ax, ay) * std::hypot(bx, by));
    if (sine > 1) sine = 1;
    double theta = std::asin(sine);
    if (ax * bx + ay * by <= 0) theta = 3.141592653589793 - theta;
    int32_t k = static_cast<int32_t>(std::trunc(theta / step + 0.99));
    if (k < 1) k = 1;
    const double delta = theta / k;
    piece.push_back(Add(pi, ex, ey));
    const size_t fixed = piece.size();
    if (c <= 0) {
      // A right turn: the round outer corner on the left.
      if (k >= 2) {
        TVec v{static_cast<double>(ex), static_cast<double>(ey)};
        for (int32_t j = 0; j < k - 1; ++j) {
          v = Turn(v, delta);
          PutArcPoint(piece, fixed, TPoint(ToCoord(pi.x + RoundHalfAway(v.x)), ToCoord(pi.y + RoundHalfAway(v.y))));
        }
        while (piece.size() > fixed && Cross(fx, fy, piece.back().x - pi.x, piece.back().y - pi.y) < 0) piece.pop_back();
      }
      PutDistinct(piece, Add(pi, fx, fy));
      if (k < 2) PutDistinct(piece, next);
      PutDistinct(piece, Add(pi, -ex, -ey));
    } else {
      // A left turn: the round outer corner on the right.
      if (k < 2) PutDistinct(piece, next);
      PutDistinct(piece, Add(pi, -fx, -fy));
      const size_t arc = piece.size();
      if (k >= 2) {
        TVec v{static_cast<double>(-fx), static_cast<double>(-fy)};
        for (int32_t j = 0; j < k - 1; ++j) {
          v = Turn(v, delta);
          PutArcPoint(piece, arc, TPoint(ToCoord(pi.x + RoundHalfAway(v.x)), ToCoord(pi.y + RoundHalfAway(v.y))));
        }
        while (piece.size() > arc && Cross(-ex, -ey, piece.back().x - pi.x, piece.back().y - pi.y) < 0) piece.pop_back();
      }
      PutDistinct(piece, Add(pi, -ex, -ey));
    }
    piece.push_back(piece.front());
    pieces.emplace_back(MakePiece(piece));
    ax = bx;
    ay = by;
    ex = fx;
    ey = fy;
    start = i;
  }
  return UniteInPairs(pieces);
}

CGeoType* CPolyline::CreateBandZone(int32_t width) {
  if (width <= 0) return nullptr;
  CRect box;
  if (!GetMbr(box)) return nullptr;
  if (!box.CheckCoordBounds(width, width)) {
    CClient::RaiseException(this, kExceedsBounds, kExceedsText);
    return nullptr;
  }
  CPoints* points = GetPoints();
  const int32_t n = static_cast<int32_t>(points->GetCount());
  if (n < 2) return nullptr;
  const TPoint* p = points->GetPoints();
  std::vector<TPoint> band(static_cast<size_t>(3 * (n - 1) + 1));
  size_t front = 0, back = band.size();
  auto at = [](const TPoint& q, const TVec& o, double sign) {
    return TPoint(ToCoord(q.x + sign * o.x), ToCoord(q.y + sign * o.y));
  };
  auto left = [&](const TPoint& q) {
    if (front < back) band[front++] = q;
  };
  auto right = [&](const TPoint& q) {
    if (back > front) band[--back] = q;
  };
  double ax = p[1].x - p[0].x, ay = p[1].y - p[0].y;
  TVec e = Offset(ax, ay, width);
  bool leftMitred = false, rightMitred = false;
  for (int32_t i = 1; i < n; ++i) {
    const TPoint& s = p[i - 1];
    const TPoint& pi = p[i];
    if (!leftMitred) left(at(s, e, 1));
    if (!rightMitred) right(at(s, e, -1));
    leftMitred = rightMitred = false;
    if (i == n - 1) break;
    const TPoint& next = p[i + 1];
    const double bx = next.x - pi.x, by = next.y - pi.y;
    const TVec f = Offset(bx, by, width);
    const double c = ax * by - ay * bx;
    // The mitre of the inner side: where the two offset lines meet. A reversal has no
    // such point, and one beyond the TCoord range cannot be stored: the inner side then
    // takes the incoming offset point, a bevel.
    auto mitre = [&](double sign, TPoint& out) {
      const double a1x = s.x + sign * e.x, a1y = s.y + sign * e.y, a2x = pi.x + sign * e.x, a2y = pi.y + sign * e.y;
      const double b1x = pi.x + sign * f.x, b1y = pi.y + sign * f.y, b2x = next.x + sign * f.x, b2y = next.y + sign * f.y;
      const double ux = a2x - a1x, uy = a2y - a1y, vx = b2x - b1x, vy = b2y - b1y;
      const double den = ux * vy - uy * vx;
      out = at(pi, e, sign);
      if (den == 0) return;
      const double t = ((b1x - a1x) * vy - (b1y - a1y) * vx) / den;
      const double mx = RoundHalfAway(a1x + t * ux), my = RoundHalfAway(a1y + t * uy);
      if (mx < -32768 || mx > 32767 || my < -32768 || my > 32767) return;
      out = TPoint(static_cast<TCoord>(mx), static_cast<TCoord>(my));
    };
    if (c == 0 && ax * bx >= 0 && ay * by >= 0) {
      left(at(pi, e, 1));
    } else if (c <= 0) {
      left(at(pi, e, 1));
      TPoint m;
      mitre(-1, m);
      right(m);
      rightMitred = true;
    } else {
      TPoint m;
      mitre(1, m);
      left(m);
      leftMitred = true;
      right(at(pi, e, -1));
    }
    e = f;
    ax = bx;
    ay = by;
  }
  left(at(p[n - 1], e, 1));
  right(at(p[n - 1], e, -1));
  auto* polygon = new CPolygon;
  polygon->GetPoints()->SetPoints(band.data(), static_cast<uint32_t>(band.size()));
  return polygon;
}

// --- polygons ---

namespace {

// The per-vertex pieces of a polygon's zone, united in neighbouring pairs.
class CPolygonZone {
 public:
  CPolygonZone(CPolygon* given, double distance, int32_t accuracy)
      : m_Given(given),
        m_D(distance),
        m_Step(kHalfPi / CCircle::GetOptimalAccuracy(accuracy, static_cast<int32_t>(distance))),
        m_Snap(std::max(kGrowthHoleDistance, std::min(2.0, distance / 2))) {}

  // ring: closed, the offsets of its edges pointing to the side the zone lies on. The
  // growth takes each vertex once; the shrink takes the first vertex again at the end.
  CGeoType* Run(const std::vector<TPoint>& ring, bool grow) {
    const int32_t m = static_cast<int32_t>(ring.size()) - 1;  // distinct vertices
    if (m < 3) return nullptr;
    auto at = [&](int32_t i) -> const TPoint& { return ring[static_cast<size_t>(((i % m) + m) % m)]; };
    const int32_t lastK = grow ? m - 1 : m;
    TPoint prev = at(0);
    double dx1 = at(1).x - prev.x, dy1 = at(1).y - prev.y;
    int32_t o1x = 0, o1y = 0;
    OffsetInt(dx1, dy1, m_D, o1x, o1y);
    for (int32_t k = 0; k <= lastK; ++k) {
      const TPoint cur = at(k + 1), next = at(k + 2);
      if (next == cur) continue;
      if (dx1 == 0 && dy1 == 0) {  // a repeated first point: take the edge from here
        prev = cur;
        dx1 = next.x - cur.x;
        dy1 = next.y - cur.y;
        OffsetInt(dx1, dy1, m_D, o1x, o1y);
        continue;
      }
      const double dx2 = next.x - cur.x, dy2 = next.y - cur.y;
      int32_t o2x = 0, o2y = 0;
      OffsetInt(dx2, dy2, m_D, o2x, o2y);
      const double cross = dx1 * dy2 - dx2 * dy1;
      if (cross == 0 && dx1 * dx2 >= 0 && dy1 * dy2 >= 0 && k != lastK) {
        dx1 += dx2;
        dy1 += dy2;
        continue;
      }
      std::vector<TPoint> piece{prev, Add(prev, o1x, o1y), Add(cur, o1x, o1y)};
      if (cross <= 0) Join(piece, cur, next, o1x, o1y, o2x, o2y);
      if (cross < 0) {
        // The next edge's strip is the next piece's: a copy of it here would meet a mitre
        // of that piece, rounded to the grid a little off the offset line, at a sliver
        // of an angle.
        piece.pop_back();
        piece.pop_back();
      }
      if (cross != 0) {
        piece.push_back(cur);
        piece.push_back(prev);
      } else if (!(next == prev)) {
        piece.push_back(prev);
      }
      TCorner corner;
      corner.kind = cross > 0 ? TCorner::kMitre : cross < 0 ? TCorner::kRound : TCorner::kAlone;
      if (corner.kind == TCorner::kMitre)
        corner.mitreOk = Mitre(piece[1], dx1, dy1, Add(cur, o2x, o2y), dx2, dy2, cross, corner.mitre);
      corner.dx = dx1;
      corner.dy = dy1;
      corner.points = std::move(piece);
      m_Corners.push_back(std::move(corner));
      prev = cur;
      o1x = o2x;
      o1y = o2y;
      dx1 = dx2;
      dy1 = dy2;
    }
    Chain();
    m_Acc = UniteInPairs(m_Pieces);
    if (grow) Fill();
    return m_Acc.Get();
  }

 private:
  // The piece of one vertex as Run made it (the strip of the edge that ends there, and
  // at a turn away from the zone's side the round join), and how it meets the next
  // piece: at a turn towards the zone's side the two strips overlap and their offset
  // lines meet at a mitre; at a turn away the join ends on the next strip's seam.
  struct TCorner {
    enum { kMitre, kRound, kAlone };
    int kind = kAlone;
    bool mitreOk = false;
    TPoint mitre;
    double dx = 0, dy = 0;  // the piece's edge
    std::vector<TPoint> points;
  };

  // Where the offset line of the edge (dx1, dy1) from a meets the one of (dx2, dy2)
  // from b, at a turn of cross > 0 towards the zone's side: true when the two strips
  // then make one mitred strip. That holds for a turn of at most a right angle where
  // each strip's end corner lies within the other strip, d sin(turn) within both edges
  // (a unit of room left for the grid); a sharper turn leaves a strip's corner outside.
  bool Mitre(const TPoint& a, double dx1, double dy1, const TPoint& b, double dx2, double dy2, double cross,
             TPoint& out) const {
    if (dx1 * dx2 + dy1 * dy2 < 0) return false;
    const double l1 = std::hypot(dx1, dy1), l2 = std::hypot(dx2, dy2);
    if (m_D * cross / (l1 * l2) > std::min(l1, l2) - 1) return false;
    const double t = ((b.x - a.x) * dy2 - (b.y - a.y) * dx2) / cross;
    const double mx = RoundHalfAway(a.x + t * dx1), my = RoundHalfAway(a.y + t * dy1);
    if (mx < -32768 || mx > 32767 || my < -32768 || my > 32767) return false;
    out = TPoint(static_cast<TCoord>(mx), static_cast<TCoord>(my));
    return true;
  }

  // The pieces of a run of vertices as one piece where that piece is plainly their
  // union: the vertices' edges on one side, the offset lines (cut at the mitres) and
  // the round joins on the other, a ring that does not touch itself. Fewer and larger
  // pieces cost far fewer unions. A run that does not make such a ring keeps its
  // pieces one by one.
  void Chain() {
    // A run that fails the test goes back to its pieces whole: short runs lose little.
    constexpr size_t kMostPoints = 64;
    const size_t n = m_Corners.size();
    std::vector<TPoint> ring, side;
    size_t s = 0;
    while (s < n) {
      size_t t = s;  // the run s..t
      size_t points = m_Corners[s].points.size();
      while (t + 1 < n && Links(m_Corners[t]) && m_Corners[t + 1].kind != TCorner::kAlone &&
             points + m_Corners[t + 1].points.size() <= kMostPoints) {
        ++t;
        points += m_Corners[t].points.size();
      }
      if (t > s && RunRing(s, t, ring, side) && IsPlainRing(ring)) {
        m_Pieces.emplace_back(MakePiece(ring));
      } else {
        for (size_t k = s; k <= t; ++k) m_Pieces.emplace_back(MakePiece(m_Corners[k].points));
      }
      s = t + 1;
    }
    m_Corners.clear();
  }

  static bool Links(const TCorner& c) {
    return c.kind == TCorner::kRound || (c.kind == TCorner::kMitre && c.mitreOk);
  }

  // The ring of the run s..t: from the first piece's start along the offset side to the
  // last piece's end, and back along the vertices. False where a mitre does not lie
  // ahead of the point before it on its offset line.
  bool RunRing(size_t s, size_t t, std::vector<TPoint>& ring, std::vector<TPoint>& side) const {
    ring.clear();
    side.clear();
    ring.push_back(m_Corners[s].points[0]);
    side.push_back(m_Corners[s].points[0]);
    bool mitred = false;  // the last point put is the mitre of the piece before
    for (size_t k = s; k <= t; ++k) {
      const TCorner& c = m_Corners[k];
      const std::vector<TPoint>& p = c.points;
      const size_t count = p.size();
      // The offset side of the piece: from its start to its corner's offset (a mitre
      // piece) or to the next edge's offset start (a round one); then the vertex and
      // the start again.
      const size_t last = count - 3;
      if (mitred) {
        // The mitre before lies behind this piece's first point on its offset line.
        const TPoint& m = ring.back();
        if (static_cast<double>(p[2].x - m.x) * c.dx + static_cast<double>(p[2].y - m.y) * c.dy <= 0) return false;
      }
      for (size_t i = mitred ? 2 : 1; i <= last; ++i) PutDistinct(ring, p[i]);
      side.push_back(p[count - 2]);
      mitred = false;
      if (k == t) break;
      if (c.kind == TCorner::kMitre) {
        // The mitre in place of the corner's offset point: ahead of the point before it.
        ring.pop_back();
        const TPoint& before = ring.back();
        if (static_cast<double>(c.mitre.x - before.x) * c.dx + static_cast<double>(c.mitre.y - before.y) * c.dy <= 0)
          return false;
        PutDistinct(ring, c.mitre);
        mitred = true;
      }
    }
    for (size_t i = side.size(); i-- > 0;) PutDistinct(ring, side[i]);
    return ring.size() >= 4 && ring.front() == ring.back();
  }

  // Whether a closed ring is simple: no two sides meet but neighbours at their common
  // end, and no side turns straight back over the one before. Exact integer tests.
  static bool IsPlainRing(const std::vector<TPoint>& r) {
    const size_t n = r.size() - 1;
    auto orient = [](const TPoint& a, const TPoint& b, const TPoint& c) {
      const int64_t v = Cross(b.x - a.x, b.y - a.y, c.x - a.x, c.y - a.y);
      return (v > 0) - (v < 0);
    };
    auto within = [](const TPoint& a, const TPoint& b, const TPoint& c) {  // c on the line ab: in the segment
      return std::min(a.x, b.x) <= c.x && c.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= c.y &&
             c.y <= std::max(a.y, b.y);
    };
    for (size_t i = 0; i < n; ++i) {
      const TPoint &a = r[i], &b = r[i + 1], &c = r[i + 1 == n ? 1 : i + 2];
      if (a == b) return false;
      const int64_t along = static_cast<int64_t>(b.x - a.x) * (c.x - b.x) + static_cast<int64_t>(b.y - a.y) * (c.y - b.y);
      if (orient(a, b, c) == 0 && along < 0) return false;
    }
    std::vector<uint32_t> order(n);
    for (size_t i = 0; i < n; ++i) order[i] = static_cast<uint32_t>(i);
    auto lowX = [&](uint32_t i) { return std::min(r[i].x, r[i + 1].x); };
    std::sort(order.begin(), order.end(), [&](uint32_t i, uint32_t j) { return lowX(i) < lowX(j); });
    for (size_t oi = 0; oi < n; ++oi) {
      const uint32_t i = order[oi];
      const TPoint &a = r[i], &b = r[i + 1];
      const TCoord highX = std::max(a.x, b.x), lowY = std::min(a.y, b.y), highY = std::max(a.y, b.y);
      for (size_t oj = oi + 1; oj < n && lowX(order[oj]) <= highX; ++oj) {
        const uint32_t j = order[oj];
        const TPoint &c = r[j], &d = r[j + 1];
        if (std::max(c.y, d.y) < lowY || std::min(c.y, d.y) > highY) continue;
        const uint32_t gap = i > j ? i - j : j - i;
        if (gap == 1 || gap == n - 1) continue;  // neighbours: their common end, checked above
        const int o1 = orient(a, b, c), o2 = orient(a, b, d), o3 = orient(c, d, a), o4 = orient(c, d, b);
        if (o1 * o2 < 0 && o3 * o4 < 0) return false;
        if ((o1 == 0 && within(a, b, c)) || (o2 == 0 && within(a, b, d)) || (o3 == 0 && within(c, d, a)) ||
            (o4 == 0 && within(c, d, b)))
          return false;
      }
    }
    return true;
  }

  void Join(std::vector<TPoint>& piece, const TPoint& cur, const TPoint& next, int32_t o1x, int32_t o1y, int32_t o2x,
            int32_t o2y) {
    double c = static_cast<double>(o1x) * o2y - static_cast<double>(o1y) * o2x;
    if (c > 0) c = 0;
    double s = -c / (m_D * m_D);
    if (s > 1) s = 1;
    double theta = std::asin(s);
    if (static_cast<double>(o1x) * o2x + static_cast<double>(o1y) * o2y < 0) theta = 3.141592653589793 - theta;
    int32_t m = static_cast<int32_t>(std::trunc(theta / m_Step + 0.99));
    if (m < 1) m = 1;
    const double alpha = theta / m;
    const size_t fixed = piece.size();
    if (m >= 2) {
      TVec v{static_cast<double>(o1x), static_cast<double>(o1y)};
      for (int32_t j = 0; j < m - 1; ++j) {
        v = Turn(v, alpha);
        PutArcPoint(piece, fixed, TPoint(ToCoord(cur.x + RoundHalfAway(v.x)), ToCoord(cur.y + RoundHalfAway(v.y))));
      }
      while (piece.size() > fixed &&
             static_cast<int64_t>(o2x) * (piece.back().y - cur.y) - static_cast<int64_t>(o2y) * (piece.back().x - cur.x) < 0)
        piece.pop_back();
    }
    PutDistinct(piece, Add(cur, o2x, o2y));
    piece.push_back(Add(next, o2x, o2y));
    piece.push_back(next);
  }

  // The given ring's point test, made once for the many points the holes ask about.
  // Every caller also asks the distance to the ring, and a point on the ring is near
  // it whichever way this answers, so the side tests do.
  bool Inside(TCoord x, TCoord y) {
    if (!m_Inside) m_Inside.emplace(m_Given);
    return m_Inside->Encloses(x, y);
  }

  bool Near(CPolygon* contour, double limit, bool inside) {
    TCoord x = 0, y = 0;
    if (!contour->GetPoints()->GetFirst(x, y)) return false;
    const double d = DistanceToRing(m_Given, x, y);
    return inside ? Inside(x, y) && d > limit : Inside(x, y) || d <= limit;
  }

  // Whether the polygon holds every point of the contour (within limit of its ring).
  // With sides, the middles of the contour's sides are asked too: a hole of the shrink's
  // band whose corners all lie on the ring (snapped crossings and vertices) can still
  // span a notch outside the polygon, and then a side crosses the notch, far from the
  // ring. Which corner such a hole starts at depends on the order of the unions.
  bool Within(CPolygon* contour, double limit, bool sides) {
    auto holds = [&](TCoord x, TCoord y) { return Inside(x, y) || DistanceToRing(m_Given, x, y) <= limit; };
    CPoints* points = contour->GetPoints();
    const TPoint* p = points->GetPoints();
    for (uint32_t k = 0; k < points->GetCount(); ++k) {
      if (!holds(p[k].x, p[k].y)) return false;
      if (k == 0 || !sides) continue;
      const TCoord mx = static_cast<TCoord>((static_cast<int32_t>(p[k - 1].x) + p[k].x) / 2);
      const TCoord my = static_cast<TCoord>((static_cast<int32_t>(p[k - 1].y) + p[k].y) / 2);
      if (!holds(mx, my)) return false;
    }
    return true;
  }

  // The growth fills the band's inside with the polygon itself. The pieces cover the
  // ring, so a hole of the finished band lies wholly in the polygon (filled) or wholly
  // outside it, in a bay the band closed (kept). Its corners cannot tell which: a hole
  // in the polygon may have corners off the ring where pieces crossed, so a point
  // strictly inside the hole is asked. A sliver that snapped crossings left between
  // pieces, every corner of it within the snap distance of the ring, is filled too.
  void Fill() {
    if (!m_Acc.IsExist() || m_Acc->GetType() != CGeoType::kComplexArea) return;
    CAnyArray* contours = static_cast<CComplexArea*>(m_Acc.Get())->GetPolygons();
    CPoints* given = m_Given->GetPoints();
    for (uint32_t i = contours->GetCount(); i-- > 1;) {
      CPoints* hole = static_cast<CPolygon*>(contours->DoGetInstance(i))->GetPoints();
      double x = 0, y = 0;
      const bool inPolygon = PointWithin(hole->GetPoints(), hole->GetCount(), x, y) &&
                             Encloses(given->GetPoints(), given->GetCount(), x, y);
      if (inPolygon || Within(static_cast<CPolygon*>(contours->DoGetInstance(i)), m_Snap, false)) contours->DoDelete(i);
    }
    if (contours->GetCount() == 1) m_Acc = static_cast<CGeoType*>(contours->DoGetInstance(0));
  }

 public:
  // The shrink keeps the holes of the band that lie well inside the polygon.
  CGeoType* Collect() {
    if (!m_Acc.IsExist()) return nullptr;
    const int32_t t = m_Acc->GetType();
    if (t == CGeoType::kArea) {
      auto* band = static_cast<CPolygon*>(m_Acc.Get());
      if (!Near(band, kShrinkHoleDistance, true)) return nullptr;
      // A shrunk zone lies in the polygon. A band that reaches past the polygon (the
      // pieces of a thin polygon cross its far side) is no zone: what the band leaves
      // of the polygon is.
      if (Within(band, m_Snap, true)) return band;
      CPtr<CGeoType> rest = m_Given->Subtract(band);
      return rest.Get();
    }
    if (t != CGeoType::kComplexArea) return nullptr;
    CAnyArray* contours = static_cast<CComplexArea*>(m_Acc.Get())->GetPolygons();
    CPtr<CGeoType> single;
    CPtr<CGeoObject> many;
    auto collect = [&](CGeoType* zone) {
      if (!single.IsExist() && !many.IsExist()) {
        single = zone;
        return;
      }
      if (!many.IsExist()) {
        many = new CGeoObject;
        many->Add(single, 0);
        single = nullptr;
      }
      many->Add(zone, 0);
    };
    for (uint32_t i = 1; i < contours->GetCount(); ++i) {
      auto* hole = static_cast<CPolygon*>(contours->DoGetInstance(i));
      if (!Near(hole, kShrinkHoleDistance, true)) continue;
      if (Within(hole, m_Snap, true)) {
        collect(hole);
        continue;
      }
      // Pieces that cross a thin part of the polygon enclose map outside it: only what
      // of the hole lies in the polygon is zone.
      CPtr<CGeoType> part = m_Given->Intersect(hole);
      if (!part.IsExist()) continue;
      if (part->GetType() & CGeoType::kComposite) {
        CAnyArray* areas = static_cast<CGeoObject*>(part.Get())->FindGroup(CGeoObject::kAreaGroup, false);
        for (uint32_t k = 0; areas && k < areas->GetCount(); ++k)
          collect(static_cast<CGeoType*>(areas->DoGetInstance(k)));
      } else if ((part->GetType() & 0xFFFF) == CGeoType::kArea || part->GetType() == CGeoType::kComplexArea) {
        collect(part);
      }
    }
    if (many.IsExist()) return many.Get();
    return single.Get();
  }

 private:
  CPolygon* m_Given;
  double m_D;
  double m_Step;
  // How far from the ring a snapped crossing of two pieces can put a vertex of a hole
  // that lies in the polygon: less than the distance, so that a hole outside it, all
  // the distance away, is never taken for one inside.
  double m_Snap;
  std::optional<CPolygon::TInsideTest> m_Inside;
  std::vector<TCorner> m_Corners;
  std::vector<CPtr<CGeoType>> m_Pieces;
  CPtr<CGeoType> m_Acc;
};

}  // namespace

CGeoType* CPolygon::CreateBufferZone(int32_t d, int32_t accuracy) {
  if (d == 0) return nullptr;
  CPoints* points = GetPoints();
  if (points->GetCount() < 4) return nullptr;
  if (GetDirection(0, -1) == cdNegative) {
    // A ring of direction -1 is buffered as its normalised copy.
    CPtr<CPolygon> normal = static_cast<CPolygon*>(Clone(nullptr));
    normal->TopologyTest(4);
    if (normal->GetDirection(0, -1) == cdNegative) return nullptr;
    return normal->CreateBufferZone(d, accuracy);
  }
  CRect box;
  if (!GetMbr(box)) return nullptr;
  std::vector<TPoint> ring(points->GetPoints(), points->GetPoints() + points->GetCount());
  if (d > 0) {
    if (!box.CheckCoordBounds(d, d)) {
      CClient::RaiseException(this, kExceedsBounds, kExceedsText);
      return nullptr;
    }
    CPolygonZone zone(this, d, accuracy);
    CPtr<CGeoType> grown = zone.Run(ring, true);
    return grown.Get();
  }
  const int64_t e = -static_cast<int64_t>(d);
  if (box.GetWidth() <= 2 * e || box.GetHeight() <= 2 * e) return nullptr;
  std::reverse(ring.begin(), ring.end());
  CPolygonZone zone(this, static_cast<double>(e), accuracy);
  zone.Run(ring, false);
  CPtr<CGeoType> inner = zone.Collect();
  return inner.Get();
}

// --- areas with holes ---

CGeoType* CComplexArea::CreateBufferZone(int32_t width, int32_t accuracy) {
  if (IsEmpty()) return nullptr;
  if (m_Polygons.GetCount() == 1) return Contour(0)->CreateBufferZone(width, accuracy);
  if (width < 0) return CreateInnerBufferZone(-width, accuracy);
  CPtr<CGeoType> z = Contour(0)->CreateBufferZone(width, accuracy);
  if (!z.IsExist()) return nullptr;
  CPtr<CComplexArea> r;
  if (z->GetType() == kComplexArea) {
    r = static_cast<CComplexArea*>(z.Get());
  } else if (z->GetType() == kArea) {
    r = new CComplexArea;
    r->GetPolygons()->DoAppend(z.Get());
  } else {
    return z.Get();
  }
  for (uint32_t i = 1; i < m_Polygons.GetCount(); ++i) {
    CPtr<CGeoType> s = Contour(i)->CreateBufferZone(-width, accuracy);
    if (!s.IsExist()) continue;
    if (s->GetType() & kComposite) {
      CAnyArray* group = static_cast<CGeoObject*>(s.Get())->FindGroup(CGeoObject::kAreaGroup, false);
      for (uint32_t k = 0; group && k < group->GetCount(); ++k) r->GetPolygons()->DoAppend(group->DoGetInstance(k));
    } else {
      r->GetPolygons()->DoAppend(s.Get());
    }
  }
  CPtr<CGeoType> simple = r->Simplify();
  return simple.Get();
}

CGeoType* CComplexArea::CreateInnerBufferZone(int32_t d, int32_t accuracy) {
  CRect box;
  if (!GetMbr(box)) return nullptr;
  const int64_t w = box.GetWidth(), h = box.GetHeight();
  if ((w > h ? w : h) < 2 * static_cast<int64_t>(d)) return nullptr;
  CPtr<CGeoType> z = Contour(0)->CreateBufferZone(-d, accuracy);
  for (uint32_t i = 1; i < m_Polygons.GetCount() && z.IsExist(); ++i) {
    CPtr<CGeoType> g = Contour(i)->CreateBufferZone(d, accuracy);
    if (g.IsExist()) z = z->Subtract(g);
  }
  return z.Get();
}

// --- composites ---

CGeoType* CGeoObject::CreateBufferZone(int32_t width, int32_t accuracy) {
  if (width == 0 || !GetGroups()) return nullptr;
  CPtr<CGeoType> result;
  CAnyArray* groups = GetGroups();
  for (uint32_t g = 0; g < groups->GetCount(); ++g) {
    auto* group = static_cast<CAnyArray*>(groups->DoGetInstance(g));
    if (!group || group->GetCount() == 0) continue;
    auto* first = static_cast<CGeoType*>(group->DoGetInstance(0));
    if (!first || (first->GetType() & 0xFFFF) == kLabel) continue;
    for (uint32_t i = 0; i < group->GetCount(); ++i) {
      auto* p = static_cast<CGeoType*>(group->DoGetInstance(i));
      if (!p) continue;
      CPtr<CGeoType> zone = p->CreateBufferZone(width, accuracy);
      if (!zone.IsExist()) continue;
      if (!result.IsExist()) {
        result = zone;
        continue;
      }
      CPtr<CGeoType> u = result->Unite(zone);
      if (u.IsExist()) result = u;
    }
  }
  return result.Get();
}

}  // namespace gnx

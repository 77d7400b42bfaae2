// Rings shared by the tests of the crossing-node table and of the polygon set
// operations: small degenerate arrangements (shared edges and vertices, collinear
// overlaps, touching vertices) and random simple rings.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "gnxgraphics/coord.h"

namespace gnx::testing {

// The clockwise ring of the rectangle, as CPolygon::FromRect makes it.
inline std::vector<TPoint> Square(TCoord x1, TCoord y1, TCoord x2, TCoord y2) {
  return {{x1, y1}, {x1, y2}, {x2, y2}, {x2, y1}, {x1, y1}};
}

// A ring around (0,0)-(10,10) whose bottom has a notch with its tip at (5,0).
inline std::vector<TPoint> NotchedAround() {
  return {{-5, -10}, {-5, 20}, {20, 20}, {20, -10}, {6, -10}, {5, 0}, {4, -10}, {-5, -10}};
}

struct OverlayCase {
  std::string name;
  std::vector<TPoint> a, b;
  bool cross;   // whether the rings cross (crossing nodes are made)
  bool shared;  // whether they touch or run together somewhere
};

inline std::vector<OverlayCase> DegenerateOverlayCases() {
  return {
      {"shared edge, same direction (B inside A on its lower half)", Square(0, 0, 10, 10), Square(0, 0, 10, 5), true, true},
      {"shared edge, opposite direction (adjacent squares)", Square(0, 0, 10, 10), Square(10, 0, 20, 10), true, true},
      {"shared vertex from outside", Square(0, 0, 10, 10), Square(10, 10, 20, 20), false, true},
      {"shared vertex from inside", {{0, 0}, {3, 8}, {8, 3}, {0, 0}}, Square(0, 0, 10, 10), false, true},
      {"collinear partial overlap, same direction", Square(0, 0, 10, 10), Square(5, 0, 15, 10), true, true},
      {"collinear partial overlap, opposite direction", Square(0, 0, 10, 10), Square(10, 5, 20, 15), true, true},
      {"identical rings", Square(0, 0, 10, 10), Square(0, 0, 10, 10), false, true},
      {"nested with a touching vertex", NotchedAround(), Square(0, 0, 10, 10), false, true},
      {"vertex of A on an edge of B, turning back", {{4, 6}, {6, 6}, {5, 0}, {4, 6}}, Square(0, 0, 10, 10), false, true},
      {"four ring arms at one point", Square(0, 0, 10, 10), {{5, 5}, {10, 10}, {15, 5}, {9, 1}, {5, 5}}, true, false},
  };
}

// A random star-shaped ring (simple by construction) of 4 to maxVertices vertices about
// a random centre, clockwise and closed; empty when rounding made it degenerate. Each
// vertex keeps to its own slice of the turn, so the centre stays inside.
inline std::vector<TPoint> RandomSimpleRing(std::mt19937& random, int radius, int maxVertices) {
  std::uniform_int_distribution<int> count(4, maxVertices);
  std::uniform_real_distribution<double> jitter(0.0, 0.5), length(0.2, 1.0), centre(-radius / 2.0, radius / 2.0);
  const double cx = centre(random), cy = centre(random);
  const int n = count(random);
  std::vector<TPoint> ring;
  for (int k = n - 1; k >= 0; --k) {  // decreasing angles: clockwise
    const double a = 2 * 3.141592653589793 * (k + jitter(random)) / n;
    const double r = radius * length(random) / 2;
    const TPoint p(static_cast<TCoord>(std::lround(cx + r * std::cos(a))),
                   static_cast<TCoord>(std::lround(cy + r * std::sin(a))));
    if (ring.empty() || !(ring.back() == p)) ring.push_back(p);
  }
  if (ring.size() < 3) return {};
  ring.push_back(ring.front());
  return ring;
}

// A random ring on the grid 0..size: vertices sorted by angle about their centroid, so
// shared vertices and collinear edges with another such ring are frequent. May be
// invalid (collinear runs, zero area): callers check.
inline std::vector<TPoint> RandomGridRing(std::mt19937& random, int size, int maxVertices) {
  std::uniform_int_distribution<int> count(3, maxVertices), coord(0, size);
  std::vector<TPoint> pts;
  const int n = count(random);
  for (int k = 0; k < n; ++k) pts.emplace_back(static_cast<TCoord>(coord(random)), static_cast<TCoord>(coord(random)));
  double cx = 0, cy = 0;
  for (const TPoint& p : pts) {
    cx += p.x;
    cy += p.y;
  }
  cx /= n;
  cy /= n;
  std::sort(pts.begin(), pts.end(), [&](const TPoint& p, const TPoint& q) {
    return std::atan2(p.y - cy, p.x - cx) > std::atan2(q.y - cy, q.x - cx);
  });
  pts.erase(std::unique(pts.begin(), pts.end()), pts.end());
  if (pts.size() < 3) return {};
  pts.push_back(pts.front());
  return pts;
}

// The random comparisons' seed base and case multiplier, from the environment so that
// a long run can try other seeds and more cases: GNX_TEST_SEED (0 when unset, the
// seeds the tests were written with) and GNX_TEST_REPEAT (at least 1).
inline uint32_t SeedBase() {
  const char* text = std::getenv("GNX_TEST_SEED");
  return text ? static_cast<uint32_t>(std::strtoul(text, nullptr, 10)) : 0u;
}
inline uint32_t Repeat() {
  const char* text = std::getenv("GNX_TEST_REPEAT");
  const unsigned long n = text ? std::strtoul(text, nullptr, 10) : 1ul;
  return n < 1 ? 1u : static_cast<uint32_t>(n);
}
// A generator's seed for case k of a test: the test's own mix of k, moved by the base.
inline uint32_t CaseSeed(uint32_t mixed) { return mixed + SeedBase() * 2654435761u; }

// A random simple ring that need not be star-shaped: random points joined in random
// order and untangled by 2-opt (two crossing edges are swapped for the two that join
// their ends the other way, which shortens the ring, so it ends), then turned
// clockwise. Empty when the points fall on a line or the untangling meets a touch it
// cannot resolve (a vertex on another edge): callers skip such rings.
inline std::vector<TPoint> RandomUntangledRing(std::mt19937& random, int radius, int maxVertices) {
  std::uniform_int_distribution<int> count(4, maxVertices), coord(-radius / 2, radius / 2);
  const int n = count(random);
  std::vector<TPoint> pts;
  for (int k = 0; k < n; ++k) {
    const TPoint p(static_cast<TCoord>(coord(random)), static_cast<TCoord>(coord(random)));
    if (std::find(pts.begin(), pts.end(), p) == pts.end()) pts.push_back(p);
  }
  if (pts.size() < 4) return {};
  auto side = [](const TPoint& a, const TPoint& b, const TPoint& c) {
    const int64_t v = int64_t(b.x - a.x) * (c.y - a.y) - int64_t(b.y - a.y) * (c.x - a.x);
    return v > 0 ? 1 : v < 0 ? -1 : 0;
  };
  const size_t m = pts.size();
  bool changed = true;
  for (int round = 0; changed && round < 1000; ++round) {
    changed = false;
    for (size_t i = 0; i < m; ++i)
      for (size_t j = i + 2; j < m; ++j) {
        if (i == 0 && j == m - 1) continue;  // adjacent round the closing point
        const TPoint &a = pts[i], &b = pts[i + 1], &c = pts[j], &d = pts[(j + 1) % m];
        const int s1 = side(a, b, c), s2 = side(a, b, d), s3 = side(c, d, a), s4 = side(c, d, b);
        if (s1 == 0 || s2 == 0 || s3 == 0 || s4 == 0) {
          // A vertex on the other edge (or collinear edges): nothing this walk can
          // settle when the two actually meet.
          auto within = [](const TPoint& p, const TPoint& q, const TPoint& r) {
            return std::min(p.x, q.x) <= r.x && r.x <= std::max(p.x, q.x) && std::min(p.y, q.y) <= r.y &&
                   r.y <= std::max(p.y, q.y);
          };
          if ((s1 == 0 && within(a, b, c)) || (s2 == 0 && within(a, b, d)) || (s3 == 0 && within(c, d, a)) ||
              (s4 == 0 && within(c, d, b)))
            return {};
          continue;
        }
        if (s1 != s2 && s3 != s4) {
          std::reverse(pts.begin() + static_cast<long>(i) + 1, pts.begin() + static_cast<long>(j) + 1);
          changed = true;
        }
      }
  }
  if (changed) return {};
  // Also the edges that share a vertex must not fold back onto each other.
  for (size_t i = 0; i < m; ++i) {
    const TPoint &p = pts[(i + m - 1) % m], &q = pts[i], &r = pts[(i + 1) % m];
    if (side(p, q, r) == 0) return {};
  }
  double twice = 0;
  for (size_t i = 0; i < m; ++i) {
    const TPoint &p = pts[i], &q = pts[(i + 1) % m];
    twice += double(p.x) * q.y - double(q.x) * p.y;
  }
  if (twice == 0) return {};
  if (twice > 0) std::reverse(pts.begin(), pts.end());  // counter-clockwise: turned round
  pts.push_back(pts.front());
  return pts;
}

}  // namespace gnx::testing

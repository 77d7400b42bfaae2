// Area results as GEOS sees them: our polygons, areas with holes and composites of
// them as one GEOS (multi)polygon, with each component's area, perimeter and holes.
// Tests and benchmarks only; no test framework (gtest's comparison is area_result.h).
#pragma once

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "geos_oracle.h"
#include "gnxgeo/complex_area.h"
#include "gnxgeo/geo_object.h"
#include "gnxgeo/polygon.h"

namespace gnx::testing {

inline std::vector<TPoint> PointsOf(CPoly* p) {
  return std::vector<TPoint>(p->GetPoints()->GetPoints(), p->GetPoints()->GetPoints() + p->GetPoints()->GetCount());
}

inline double Length(const std::vector<TPoint>& r) {
  double p = 0;
  for (size_t i = 1; i < r.size(); ++i) p += std::hypot(r[i].x - r[i - 1].x, r[i].y - r[i - 1].y);
  return p;
}

inline double SignedArea(const std::vector<TPoint>& ring) {
  double s = 0;
  for (size_t i = 1; i < ring.size(); ++i) s += double(ring[i].x) * ring[i - 1].y - double(ring[i - 1].x) * ring[i].y;
  return s / 2;
}

// A ring that passes a vertex more than once, cut into simple loops there.
inline void SplitLoops(std::vector<TPoint> ring, std::vector<std::vector<TPoint>>& loops) {
  if (ring.size() > 1 && ring.front() == ring.back()) ring.pop_back();
  for (size_t i = 0; i < ring.size(); ++i)
    for (size_t j = i + 1; j < ring.size(); ++j)
      if (ring[i] == ring[j]) {
        std::vector<TPoint> inner(ring.begin() + static_cast<long>(i), ring.begin() + static_cast<long>(j));
        std::vector<TPoint> outer(ring.begin(), ring.begin() + static_cast<long>(i));
        outer.insert(outer.end(), ring.begin() + static_cast<long>(j), ring.end());
        inner.push_back(inner.front());
        outer.push_back(outer.front());
        SplitLoops(inner, loops);
        SplitLoops(outer, loops);
        return;
      }
  if (ring.size() < 3) return;
  ring.push_back(ring.front());
  loops.push_back(ring);
}

// Our area result as GEOS polygons: shells and holes, each hole in the shell that
// covers it. known is false for a composite whose parts cannot be listed.
class AreaResult {
 public:
  AreaResult(GeosOracle& geos, CGeoType* result) : m_Geos(geos) {
    if (result) Add(result);
  }
  ~AreaResult() {
    if (m_Geometry) GEOSGeom_destroy_r(m_Geos.Context(), m_Geometry);
  }
  bool known = true;
  bool directionsOk = true;
  int components = 0;
  struct TComponent {
    double area, perimeter;
    int holes;
    int bigHoles;  // holes of area at least 1.5 x their perimeter (no slivers)
    // Holes of area at least 2 and at least 1 x their perimeter: surely and maybe no
    // slivers, for holes near the threshold that GEOS's exact result puts either side.
    int sureHoles, maybeHoles;
  };
  std::vector<TComponent> parts;

  GEOSGeometry* Geometry() {
    if (!m_Geometry) Build();
    return m_Geometry;
  }
  // Whether every vertex that is neither A's nor B's lies exactly on both rings: a
  // crossing the grid cannot hold moves its result, which may then touch or cross
  // itself where the exact result does not.
  bool Exact(const std::vector<TPoint>& a, const std::vector<TPoint>& b) const {
    auto isVertex = [](const std::vector<TPoint>& r, const TPoint& p) { return std::find(r.begin(), r.end(), p) != r.end(); };
    auto onRing = [](const std::vector<TPoint>& r, const TPoint& p) {
      for (size_t i = 1; i < r.size(); ++i) {
        const int64_t cx = int64_t(r[i].x - r[i - 1].x) * (p.y - r[i - 1].y) - int64_t(r[i].y - r[i - 1].y) * (p.x - r[i - 1].x);
        if (cx == 0 && std::min(r[i].x, r[i - 1].x) <= p.x && p.x <= std::max(r[i].x, r[i - 1].x) &&
            std::min(r[i].y, r[i - 1].y) <= p.y && p.y <= std::max(r[i].y, r[i - 1].y))
          return true;
      }
      return false;
    };
    // A crossing of the two rings off the grid is snapped, also onto a vertex of A or
    // B, and moves the result there.
    for (size_t i = 1; i < a.size(); ++i)
      for (size_t j = 1; j < b.size(); ++j)
        if (!CrossesOnGrid(a[i - 1], a[i], b[j - 1], b[j])) return false;
    // Two crossings snapped onto one vertex of A or B pass it twice: that vertex is
    // no exact point of the result unless it lies on both rings.
    std::vector<TPoint> seen, twice;
    for (const auto* set : {&m_Shells, &m_Holes})
      for (const auto& ring : *set)
        for (size_t k = 0; k + 1 < ring.size(); ++k) {
          if (std::find(seen.begin(), seen.end(), ring[k]) != seen.end()) twice.push_back(ring[k]);
          else seen.push_back(ring[k]);
        }
    for (const TPoint& p : twice)
      if (!(onRing(a, p) && onRing(b, p))) return false;
    for (const auto* set : {&m_Shells, &m_Holes})
      for (const auto& ring : *set)
        for (const TPoint& p : ring)
          if (!isVertex(a, p) && !isVertex(b, p) && !(onRing(a, p) && onRing(b, p))) return false;
    return true;
  }

 private:
  // Whether segments p1-p2 and q1-q2 are apart or meet only at grid points.
  static bool CrossesOnGrid(const TPoint& p1, const TPoint& p2, const TPoint& q1, const TPoint& q2) {
    const int64_t rx = p2.x - p1.x, ry = p2.y - p1.y, sx = q2.x - q1.x, sy = q2.y - q1.y;
    const int64_t den = rx * sy - ry * sx;
    if (den == 0) return true;  // parallel or collinear: any common point is a vertex
    const int64_t qpx = q1.x - p1.x, qpy = q1.y - p1.y;
    int64_t t = qpx * sy - qpy * sx, u = qpx * ry - qpy * rx;
    int64_t d = den;
    if (d < 0) {
      d = -d;
      t = -t;
      u = -u;
    }
    if (t < 0 || t > d || u < 0 || u > d) return true;  // apart
    return (t * rx) % d == 0 && (t * ry) % d == 0;
  }
  // A ring without the spikes that run out and straight back (no area, no place of
  // their own: GEOS calls them self-intersections).
  static std::vector<TPoint> WithoutSpikes(std::vector<TPoint> ring) {
    if (ring.size() > 1 && ring.front() == ring.back()) ring.pop_back();
    for (bool changed = true; changed && ring.size() >= 3;) {
      changed = false;
      for (size_t k = 0; k < ring.size() && ring.size() >= 3; ++k) {
        const TPoint& p = ring[(k + ring.size() - 1) % ring.size()];
        const TPoint& q = ring[k];
        const TPoint& r = ring[(k + 1) % ring.size()];
        const int64_t cross = int64_t(q.x - p.x) * (r.y - q.y) - int64_t(q.y - p.y) * (r.x - q.x);
        const int64_t dot = int64_t(q.x - p.x) * (r.x - q.x) + int64_t(q.y - p.y) * (r.y - q.y);
        if (q == p || (cross == 0 && dot < 0)) {
          ring.erase(ring.begin() + static_cast<long>(k));
          changed = true;
          break;
        }
      }
    }
    if (!ring.empty()) ring.push_back(ring.front());
    return ring;
  }
  void AddRing(const std::vector<TPoint>& ring, bool contourIsHole) {
    std::vector<std::vector<TPoint>> loops;
    SplitLoops(WithoutSpikes(ring), loops);
    for (auto& loop : loops) {
      const double a = SignedArea(loop);
      if (a == 0) continue;
      const bool hole = contourIsHole || a < 0;
      (hole ? m_Holes : m_Shells).push_back(loop);
    }
  }
  void Add(CGeoType* g) {
    const int32_t t = g->GetType();
    if (t & CGeoType::kComposite) {
      CAnyArray* groups = static_cast<CGeoObject*>(g)->GetGroups();
      if (!groups) {
        known = false;
        return;
      }
      for (uint32_t i = 0; i < groups->GetCount(); ++i) {
        auto* group = static_cast<CAnyArray*>(groups->DoGetInstance(i));
        for (uint32_t k = 0; group && k < group->GetCount(); ++k) Add(static_cast<CGeoType*>(group->DoGetInstance(k)));
      }
      return;
    }
    if ((t & 0xFFFF) == CGeoType::kArea || (t & 0xFFFF) == CGeoType::kAreaCircle) {
      auto* p = static_cast<CPolygon*>(g);
      // A traced piece of no area is degenerate: kept in the result, left out here.
      directionsOk = directionsOk && p->GetDirection(0, -1) != cdNegative;
      AddRing(PointsOf(p), false);
    } else if ((t & 0xFFFF) == CGeoType::kComplexArea) {
      CAnyArray* contours = static_cast<CComplexArea*>(g)->GetPolygons();
      for (uint32_t i = 0; i < contours->GetCount(); ++i) {
        auto* p = static_cast<CPolygon*>(contours->DoGetInstance(i));
        if (i == 0) directionsOk = directionsOk && p->GetDirection(0, -1) != cdNegative;
        AddRing(PointsOf(p), i > 0);
      }
    }
    // Lines and points are set aside.
  }
  GEOSGeometry* Ring(const std::vector<TPoint>& r) {
    GEOSContextHandle_t h = m_Geos.Context();
    GEOSCoordSequence* s = GEOSCoordSeq_create_r(h, static_cast<unsigned>(r.size()), 2);
    for (size_t i = 0; i < r.size(); ++i) GEOSCoordSeq_setXY_r(h, s, static_cast<unsigned>(i), r[i].x, r[i].y);
    return GEOSGeom_createLinearRing_r(h, s);
  }
  // The box of a ring: MinX, MinY, MaxX, MaxY.
  static std::vector<TCoord> Box(const std::vector<TPoint>& r) {
    std::vector<TCoord> box = {r[0].x, r[0].y, r[0].x, r[0].y};
    for (const TPoint& p : r) {
      box[0] = std::min(box[0], p.x);
      box[1] = std::min(box[1], p.y);
      box[2] = std::max(box[2], p.x);
      box[3] = std::max(box[3], p.y);
    }
    return box;
  }
  void Build() {
    GEOSContextHandle_t h = m_Geos.Context();
    std::vector<std::vector<size_t>> holesOf(m_Shells.size());
    // Each shell prepared once, and asked only about holes inside its box: results with
    // hundreds of holes in shells of thousands of vertices stay quick to place.
    std::vector<GEOSGeometry*> shellPolys;
    std::vector<const GEOSPreparedGeometry*> prepared;
    std::vector<std::vector<TCoord>> shellBoxes;
    for (auto& s : m_Shells) {
      shellPolys.push_back(GEOSGeom_createPolygon_r(h, Ring(s), nullptr, 0));
      prepared.push_back(GEOSPrepare_r(h, shellPolys.back()));
      shellBoxes.push_back(Box(s));
    }
    for (size_t k = 0; k < m_Holes.size(); ++k) {
      GEOSGeometry* hp = GEOSGeom_createPolygon_r(h, Ring(m_Holes[k]), nullptr, 0);
      const std::vector<TCoord> holeBox = Box(m_Holes[k]);
      size_t best = m_Shells.size();
      double bestArea = 0;
      for (size_t s = 0; s < m_Shells.size(); ++s) {
        const std::vector<TCoord>& b = shellBoxes[s];
        if (holeBox[0] < b[0] || holeBox[1] < b[1] || holeBox[2] > b[2] || holeBox[3] > b[3]) continue;
        if (GEOSPreparedCovers_r(h, prepared[s], hp) == 1 && (best == m_Shells.size() || std::abs(SignedArea(m_Shells[s])) < bestArea)) {
          best = s;
          bestArea = std::abs(SignedArea(m_Shells[s]));
        }
      }
      GEOSGeom_destroy_r(h, hp);
      if (best == m_Shells.size()) directionsOk = false;  // a hole in no shell
      else holesOf[best].push_back(k);
    }
    for (const GEOSPreparedGeometry* g : prepared) GEOSPreparedGeom_destroy_r(h, g);
    for (GEOSGeometry* g : shellPolys) GEOSGeom_destroy_r(h, g);
    std::vector<GEOSGeometry*> polys;
    for (size_t s = 0; s < m_Shells.size(); ++s) {
      std::vector<GEOSGeometry*> holes;
      double area = std::abs(SignedArea(m_Shells[s])), perimeter = Length(m_Shells[s]);
      int big = 0, sure = 0, maybe = 0;
      for (size_t k : holesOf[s]) {
        const double holeArea = std::abs(SignedArea(m_Holes[k])), holeLength = Length(m_Holes[k]);
        if (holeArea >= 1.5 * holeLength) ++big;
        if (holeArea >= 2.0 * holeLength) ++sure;
        if (holeArea >= 1.0 * holeLength) ++maybe;
        holes.push_back(Ring(m_Holes[k]));
        area -= std::abs(SignedArea(m_Holes[k]));
        perimeter += Length(m_Holes[k]);
      }
      polys.push_back(GEOSGeom_createPolygon_r(h, Ring(m_Shells[s]), holes.data(), static_cast<unsigned>(holes.size())));
      parts.push_back({area, perimeter, static_cast<int>(holes.size()), big, sure, maybe});
    }
    components = static_cast<int>(polys.size());
    m_Geometry = polys.size() == 1 ? polys[0]
                                   : GEOSGeom_createCollection_r(h, GEOS_MULTIPOLYGON, polys.data(),
                                                                 static_cast<unsigned>(polys.size()));
  }

  GeosOracle& m_Geos;
  std::vector<std::vector<TPoint>> m_Shells, m_Holes;
  GEOSGeometry* m_Geometry = nullptr;
};

}  // namespace gnx::testing

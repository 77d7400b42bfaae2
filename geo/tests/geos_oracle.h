// GEOS as the tests' oracle: our values as GEOS geometries in one context per test,
// and a failing case printed as WKT. Tests only; the library never links GEOS.
#pragma once

#include <geos_c.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "gnxgraphics/coord.h"

namespace gnx::testing {

class GeosOracle {
 public:
  GeosOracle() : m_Context(GEOS_init_r()) { GEOSContext_setErrorMessageHandler_r(m_Context, &Ignore, nullptr); }
  ~GeosOracle() {
    for (GEOSGeometry* g : m_Owned) GEOSGeom_destroy_r(m_Context, g);
    GEOS_finish_r(m_Context);
  }
  GeosOracle(const GeosOracle&) = delete;
  GeosOracle& operator=(const GeosOracle&) = delete;

  GEOSContextHandle_t Context() const { return m_Context; }

  // Each geometry belongs to the oracle and goes with it.
  const GEOSGeometry* Point(double x, double y) {
    GEOSCoordSequence* s = GEOSCoordSeq_create_r(m_Context, 1, 2);
    GEOSCoordSeq_setXY_r(m_Context, s, 0, x, y);
    return Own(GEOSGeom_createPoint_r(m_Context, s));
  }
  const GEOSGeometry* Line(const std::vector<TPoint>& points) { return Own(GEOSGeom_createLineString_r(m_Context, Sequence(points))); }
  // REQUIRES: a closed ring of at least 4 points.
  const GEOSGeometry* Polygon(const std::vector<TPoint>& ring) {
    GEOSGeometry* shell = GEOSGeom_createLinearRing_r(m_Context, Sequence(ring));
    return Own(GEOSGeom_createPolygon_r(m_Context, shell, nullptr, 0));
  }
  const GEOSGeometry* Polygon(const TPoint* ring, uint32_t count) {
    return Polygon(std::vector<TPoint>(ring, ring + count));
  }

  // The disc about (x, y) of radius r, segments per quarter circle.
  const GEOSGeometry* Disc(double x, double y, double r, int segments) {
    return Own(GEOSBuffer_r(m_Context, Point(x, y), r, segments));
  }
  const GEOSGeometry* Boundary(const GEOSGeometry* g) { return Own(GEOSBoundary_r(m_Context, g)); }
  bool Intersects(const GEOSGeometry* a, const GEOSGeometry* b) { return GEOSIntersects_r(m_Context, a, b) == 1; }
  bool Contains(const GEOSGeometry* a, const GEOSGeometry* b) { return GEOSContains_r(m_Context, a, b) == 1; }
  // The points where a and b meet (an intersection of points only; others are left out).
  std::vector<std::pair<double, double>> CommonPoints(const GEOSGeometry* a, const GEOSGeometry* b) {
    std::vector<std::pair<double, double>> out;
    GEOSGeometry* g = GEOSIntersection_r(m_Context, a, b);
    if (!g) return out;
    const int n = GEOSGetNumGeometries_r(m_Context, g);
    for (int i = 0; i < n; ++i) {
      const GEOSGeometry* part = GEOSGetGeometryN_r(m_Context, g, i);
      if (GEOSGeomTypeId_r(m_Context, part) != GEOS_POINT) continue;
      double x = 0, y = 0;
      GEOSGeomGetX_r(m_Context, part, &x);
      GEOSGeomGetY_r(m_Context, part, &y);
      out.emplace_back(x, y);
    }
    GEOSGeom_destroy_r(m_Context, g);
    return out;
  }
  double Distance(const GEOSGeometry* a, const GEOSGeometry* b) {
    double d = 0;
    GEOSDistance_r(m_Context, a, b, &d);
    return d;
  }
  bool IsSimple(const GEOSGeometry* g) { return GEOSisSimple_r(m_Context, g) == 1; }
  bool IsValid(const GEOSGeometry* g) { return GEOSisValid_r(m_Context, g) == 1; }
  double Area(const GEOSGeometry* g) {
    double a = 0;
    GEOSArea_r(m_Context, g, &a);
    return a;
  }
  // 'i' inside, 'b' on the boundary, 'o' outside, by the DE-9IM matrix of the point
  // against the polygon.
  char Locate(const GEOSGeometry* point, const GEOSGeometry* polygon) {
    char* matrix = GEOSRelate_r(m_Context, point, polygon);
    const char where = matrix[0] != 'F' ? 'i' : matrix[1] != 'F' ? 'b' : 'o';
    GEOSFree_r(m_Context, matrix);
    return where;
  }
  // The intersection of two segments as one point; false unless GEOS answers a point.
  bool CrossingPoint(const GEOSGeometry* a, const GEOSGeometry* b, double& x, double& y) {
    GEOSGeometry* g = GEOSIntersection_r(m_Context, a, b);
    bool ok = g && GEOSGeomTypeId_r(m_Context, g) == GEOS_POINT;
    if (ok) {
      GEOSGeomGetX_r(m_Context, g, &x);
      GEOSGeomGetY_r(m_Context, g, &y);
    }
    if (g) GEOSGeom_destroy_r(m_Context, g);
    return ok;
  }

  std::string Wkt(const GEOSGeometry* g) {
    char* text = GEOSGeomToWKT_r(m_Context, g);
    std::string out = text ? text : "";
    GEOSFree_r(m_Context, text);
    return out;
  }

 private:
  static void Ignore(const char*, void*) {}
  GEOSCoordSequence* Sequence(const std::vector<TPoint>& points) {
    GEOSCoordSequence* s = GEOSCoordSeq_create_r(m_Context, static_cast<unsigned>(points.size()), 2);
    for (size_t i = 0; i < points.size(); ++i)
      GEOSCoordSeq_setXY_r(m_Context, s, static_cast<unsigned>(i), points[i].x, points[i].y);
    return s;
  }
  const GEOSGeometry* Own(GEOSGeometry* g) {
    m_Owned.push_back(g);
    return g;
  }

  GEOSContextHandle_t m_Context;
  std::vector<GEOSGeometry*> m_Owned;
};

}  // namespace gnx::testing

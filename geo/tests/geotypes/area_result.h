// The comparison of our area results with GEOS's overlay, for the tests (the results
// as GEOS sees them are geos_area.h).
#pragma once

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "geos_area.h"

namespace gnx::testing {

// The holes of a GEOS polygon of area at least factor x their perimeter (1.5: no slivers).
inline int BigHoles(GEOSContextHandle_t h, const GEOSGeometry* polygon, double factor = 1.5) {
  int holes = 0;
  for (int r = 0; r < GEOSGetNumInteriorRings_r(h, polygon); ++r) {
    GEOSGeometry* ring = GEOSGeom_createPolygon_r(h, GEOSGeom_clone_r(h, GEOSGetInteriorRingN_r(h, polygon, r)), nullptr, 0);
    double ra = 0, rl = 0;
    GEOSArea_r(h, ring, &ra);
    GEOSLength_r(h, ring, &rl);
    GEOSGeom_destroy_r(h, ring);
    if (ra >= factor * rl) ++holes;
  }
  return holes;
}

// A component of an area result that is no sliver (area at least 1.5 x its perimeter),
// with its holes counted at twice their perimeter and at once their perimeter.
struct TComponent {
  double area = 0;
  int strictHoles = 0, lenientHoles = 0;
  bool operator<(const TComponent& other) const { return area < other.area; }
};

inline std::vector<TComponent> ComponentsOf(GEOSContextHandle_t h, const GEOSGeometry* g) {
  std::vector<TComponent> out;
  for (int k = 0; g && k < GEOSGetNumGeometries_r(h, g); ++k) {
    const GEOSGeometry* part = GEOSGetGeometryN_r(h, g, k);
    if (GEOSGeomTypeId_r(h, part) != GEOS_POLYGON || GEOSisEmpty_r(h, part) == 1) continue;
    double area = 0, length = 0;
    GEOSArea_r(h, part, &area);
    GEOSLength_r(h, part, &length);
    if (area < 1.5 * length) continue;
    out.push_back({area, BigHoles(h, part, 2), BigHoles(h, part, 1)});
  }
  std::sort(out.begin(), out.end());
  return out;
}

// The components of area at least 1.5 x their perimeter that remain of g eroded by e.
inline int ErodedComponents(GEOSContextHandle_t h, const GEOSGeometry* g, double e) {
  GEOSGeometry* eroded = GEOSBuffer_r(h, g, -e, 8);
  int count = 0;
  for (int k = 0; eroded && k < GEOSGetNumGeometries_r(h, eroded); ++k) {
    const GEOSGeometry* part = GEOSGetGeometryN_r(h, eroded, k);
    double area = 0, length = 0;
    GEOSArea_r(h, part, &area);
    GEOSLength_r(h, part, &length);
    if (GEOSisEmpty_r(h, part) != 1 && area >= 1.5 * length) ++count;
  }
  if (eroded) GEOSGeom_destroy_r(h, eroded);
  return count;
}

// Our area result against GEOS's: area and symmetric difference within bound, a valid
// result with its outer contours in direction 1; with topology also the same
// components (slivers of area under 1.5 x their perimeter left out, on both sides)
// with the same numbers of holes (a hole of area between once and twice its perimeter
// counts on either side). neck > 0 (zones, whose arcs are chords of the circle
// placed differently on each side) lets the components differ where one side joins two
// pieces by a neck the other side cuts: the counts then agree once both sides are eroded
// by neck, and the holes are compared in total.
inline void ExpectSameAreas(GeosOracle& geos, CGeoType* result, GEOSGeometry* truth, double bound, bool topology,
                            const std::string& where, double neck = 0, double twists = 0) {
  GEOSContextHandle_t h = geos.Context();
  AreaResult ours(geos, result);
  ASSERT_TRUE(ours.known) << where;
  double areaOurs = 0, areaTruth = 0, areaDiff = 0;
  GEOSArea_r(h, ours.Geometry(), &areaOurs);
  GEOSArea_r(h, truth, &areaTruth);
  const std::string mine = geos.Wkt(ours.Geometry());
  EXPECT_NEAR(areaOurs, areaTruth, bound) << "ours " << mine << "\n" << where;
  // With twists > 0, a result whose rings cross only in twists of a snapped vertex (its
  // valid form has the same area within twists) is compared in that form.
  const GEOSGeometry* mineValid = ours.Geometry();
  GEOSGeometry* repaired = nullptr;
  if (twists > 0 && !geos.IsValid(mineValid)) {
    repaired = GEOSMakeValid_r(h, mineValid);
    double areaRepaired = 0;
    if (repaired) GEOSArea_r(h, repaired, &areaRepaired);
    ASSERT_TRUE(repaired && std::fabs(areaRepaired - areaOurs) <= twists)
        << "rings that cross by more than a snapped vertex, ours " << mine << "\n" << where;
    mineValid = repaired;
  }
  struct TRepaired {
    GEOSContextHandle_t h;
    GEOSGeometry* g;
    ~TRepaired() {
      if (g) GEOSGeom_destroy_r(h, g);
    }
  } hold{h, repaired};
  GEOSGeometry* diff = GEOSSymDifference_r(h, mineValid, truth);
  ASSERT_NE(diff, nullptr) << "GEOS cannot overlay ours " << mine << "\n" << where;
  GEOSArea_r(h, diff, &areaDiff);
  GEOSGeom_destroy_r(h, diff);
  EXPECT_LE(areaDiff, bound) << "ours " << mine << "\n" << where;
  EXPECT_TRUE(geos.IsValid(mineValid)) << "ours " << mine << "\n" << where;
  EXPECT_TRUE(ours.directionsOk) << "ours " << mine << "\n" << where;
  if (!topology) return;
  std::vector<TComponent> theirs = ComponentsOf(h, truth), own = ComponentsOf(h, mineValid);
  // A hole near the sliver threshold may fall on either side of it on either side.
  auto sameHoles = [](int strictA, int lenientA, int strictB, int lenientB) {
    return lenientA >= strictB && lenientB >= strictA;
  };
  if (own.size() != theirs.size() && neck > 0) {
    const int eroded = ErodedComponents(h, mineValid, neck);
    EXPECT_EQ(eroded, ErodedComponents(h, truth, neck)) << "eroded by " << neck << ", ours " << mine << "\n" << where;
    TComponent a, b;
    for (const auto& c : own) a.strictHoles += c.strictHoles, a.lenientHoles += c.lenientHoles;
    for (const auto& c : theirs) b.strictHoles += c.strictHoles, b.lenientHoles += c.lenientHoles;
    EXPECT_TRUE(sameHoles(a.strictHoles, a.lenientHoles, b.strictHoles, b.lenientHoles))
        << "holes " << a.strictHoles << ".." << a.lenientHoles << " against " << b.strictHoles << ".." << b.lenientHoles
        << ", ours " << mine << "\n" << where;
    return;
  }
  ASSERT_EQ(own.size(), theirs.size()) << "ours " << mine << "\n" << where;
  for (size_t k = 0; k < own.size(); ++k)
    EXPECT_TRUE(sameHoles(own[k].strictHoles, own[k].lenientHoles, theirs[k].strictHoles, theirs[k].lenientHoles))
        << "component " << k << ": holes " << own[k].strictHoles << ".." << own[k].lenientHoles << " against "
        << theirs[k].strictHoles << ".." << theirs[k].lenientHoles << ", ours " << mine << "\n" << where;
}

}  // namespace gnx::testing

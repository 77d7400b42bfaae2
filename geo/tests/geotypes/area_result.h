// The comparison of our area results with GEOS's overlay, for the tests (the results
// as GEOS sees them are geos_area.h).
#pragma once

#include <algorithm>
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

// Our area result against GEOS's: area and symmetric difference within bound, a valid
// result with its outer contours in direction 1; with topology also the same
// components (slivers of area under 1.5 x their perimeter left out, on both sides)
// with the same numbers of holes.
inline void ExpectSameAreas(GeosOracle& geos, CGeoType* result, GEOSGeometry* truth, double bound, bool topology,
                            const std::string& where) {
  GEOSContextHandle_t h = geos.Context();
  AreaResult ours(geos, result);
  ASSERT_TRUE(ours.known) << where;
  double areaOurs = 0, areaTruth = 0, areaDiff = 0;
  GEOSArea_r(h, ours.Geometry(), &areaOurs);
  GEOSArea_r(h, truth, &areaTruth);
  const std::string mine = geos.Wkt(ours.Geometry());
  EXPECT_NEAR(areaOurs, areaTruth, bound) << "ours " << mine << "\n" << where;
  GEOSGeometry* diff = GEOSSymDifference_r(h, ours.Geometry(), truth);
  ASSERT_NE(diff, nullptr) << "GEOS cannot overlay ours " << mine << "\n" << where;
  GEOSArea_r(h, diff, &areaDiff);
  GEOSGeom_destroy_r(h, diff);
  EXPECT_LE(areaDiff, bound) << "ours " << mine << "\n" << where;
  EXPECT_TRUE(geos.IsValid(ours.Geometry())) << "ours " << mine << "\n" << where;
  EXPECT_TRUE(ours.directionsOk) << "ours " << mine << "\n" << where;
  if (!topology) return;
  std::vector<std::pair<double, int>> theirs, own;
  for (int k = 0; k < GEOSGetNumGeometries_r(h, truth); ++k) {
    const GEOSGeometry* g = GEOSGetGeometryN_r(h, truth, k);
    if (GEOSGeomTypeId_r(h, g) != GEOS_POLYGON || GEOSisEmpty_r(h, g) == 1) continue;
    double area = 0, length = 0;
    GEOSArea_r(h, g, &area);
    GEOSLength_r(h, g, &length);
    if (area < 1.5 * length) continue;
    theirs.emplace_back(area, BigHoles(h, g));
  }
  for (const auto& part : ours.parts)
    if (part.area >= 1.5 * part.perimeter) own.emplace_back(part.area, part.bigHoles);
  std::sort(theirs.begin(), theirs.end());
  std::sort(own.begin(), own.end());
  ASSERT_EQ(own.size(), theirs.size()) << "ours " << mine << "\n" << where;
  for (size_t k = 0; k < own.size(); ++k) EXPECT_EQ(own[k].second, theirs[k].second) << "ours " << mine << "\n" << where;
}

}  // namespace gnx::testing

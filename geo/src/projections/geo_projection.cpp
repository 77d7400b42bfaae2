/*
 * Provides two light projections that need no projection series: one takes plane coordinates as
 * degrees unchanged, the other passes them through the affine coefficients of its base. Those
 * coefficients come ready made or are worked out for a latitude and longitude box as a local frame
 * centred on it. The second projection leaves longitude and latitude untouched in both WGS84
 * steps.
 */
#include "gnxgeo/geo_projection.h"

#include <cmath>

#include "projections/sphere.h"

namespace gnx {

void CGeoProjection::ConvertToGeoProjection(double x, double y, double& lon, double& lat) const {
  lon = x;
  lat = y;
}

void CGeoProjection::ConvertFromGeoProjection(double lon, double lat, double& x, double& y) const {
  x = lon;
  y = lat;
}

double CGeoProjection::GetLengthInMeters(const TDoublePoint* points, uint32_t count) const {
  // Points are read as degrees, x as longitude and y as latitude; fewer than two give 0.
  return projections::GreatCircleLength(points, count, GetDatum()->GetMeanRadius());
}

void CSimpleProjection::ConvertToGeoProjection(double x, double y, double& lon, double& lat) const {
  TransformToGeo(x, y, lon, lat);
}

void CSimpleProjection::ConvertFromGeoProjection(double lon, double lat, double& x, double& y) const {
  TransformFromGeo(lon, lat, x, y);
}

void CSimpleProjection::ConvertToWGS84(double lon, double lat, double, double& lonOut, double& latOut, const CDatum*,
                                       double*) const {
  lonOut = lon;
  latOut = lat;
}

void CSimpleProjection::ConvertFromWGS84(double lon, double lat, double, double& lonOut, double& latOut,
                                         const CDatum*, double*) const {
  lonOut = lon;
  latOut = lat;
}

bool CSimpleProjection::Initialize(const TTransformKoef& toDB, const TTransformKoef& fromDB) {
  // The two sets are stored unchecked, so the caller must pass transforms that are inverses of
  // each other.
  SetToDBKoef(toDB);
  SetFromDBKoef(fromDB);
  return true;
}

double CSimpleProjection::GetMeridLen(double latitude, double a, double b) {
  return CProjection::MeridianArc(latitude, a, b);
}

bool CSimpleProjection::Initialize(double lat1, double lon1, double lat2, double lon2, double metresPerUnit) {
  // The frame is measured on the WGS84 ellipsoid whatever the data's datum.
  constexpr double kA = 6378137, kB = 6356752.314245179;
  // A box without height or a unit of no length has no frame: answer false rather than
  // store infinite coefficients.
  if (lat1 == lat2 || !(metresPerUnit > 0)) return false;
  const double latM = (lat1 + lat2) / 2, lonM = (lon1 + lon2) / 2;
  // This is the mean number of metres per degree of latitude across the box; swapping lat1 and
  // lat2 flips both signs and changes nothing. For 54 to 56 degrees and one-metre units r is about
  // 111,300 units per degree, and rc, narrowed by the cosine of 55, about 63,850.
  const double q = (GetMeridLen(lat2, kA, kB) - GetMeridLen(lat1, kA, kB)) / (lat2 - lat1);
  const double r = q / metresPerUnit;
  const double rc = r * std::cos(latM * (3.141592653589793 / 180));
  // The offsets put the centre of the box at (0, 0).
  const TTransformKoef toDB{-rc * lonM, rc, 0, -r * latM, 0, r};
  const TTransformKoef fromDB{lonM, 1 / rc, 0, latM, 0, 1 / r};
  // An extreme unit can still overflow r or 1 / r. Checking before the setters run keeps the
  // former coefficients on failure.
  for (double v : {toDB.Cx, toDB.Ax, toDB.Cy, toDB.Ay, fromDB.Cx, fromDB.Ax, fromDB.Cy, fromDB.Ay})
    if (!std::isfinite(v)) return false;
  SetToDBKoef(toDB);
  SetFromDBKoef(fromDB);
  return true;
}

}  // namespace gnx

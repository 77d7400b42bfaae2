// The metric slots of every projection: points go from database units to the plane
// and on to longitude and latitude, then are measured on the sphere of the datum's
// mean radius.
#include <cmath>
#include <numbers>
#include <vector>

#include "gnxgeo/any_projection.h"
#include "gnxgeo/datum.h"
#include "gnxgeo/geo_projection.h"
#include "gnxgeo/polygon.h"
#include "gnxgraphics/points.h"
#include "projections/sphere.h"

namespace gnx {
namespace projections {

namespace {

constexpr double kRadian = 0.017453292519943295;

// hav(x) = (1 − cos x)/2, evaluated as sin²(x/2): the same value without the
// cancellation of 1 − cos x on short edges (metre-sized errors on rings otherwise).
double Haversine(double x) {
  const double s = std::sin(x / 2);
  return s * s;
}

}  // namespace

double GreatCircleLength(const TDoublePoint* points, uint32_t count, double radius) {
  if (!points || count < 2) return 0;
  double sum = 0;
  for (uint32_t i = 1; i < count; ++i) {
    const TDoublePoint& p = points[i - 1];
    const TDoublePoint& q = points[i];
    double dLon = q.x - p.x;
    if (dLon > 180)
      dLon = 360 - dLon;
    else if (dLon < -180)
      dLon = 360 + dLon;
    if (std::fabs(p.y) == 90 || std::fabs(q.y) == 90) dLon = 0;
    const double sLat = std::sin((q.y - p.y) * kRadian / 2), sLon = std::sin(dLon * kRadian / 2);
    const double h = sLat * sLat + sLon * sLon * std::cos(p.y * kRadian) * std::cos(q.y * kRadian);
    sum += 2 * std::asin(std::fmin(1.0, std::sqrt(h)));
  }
  return radius * sum;
}

double SphericalRingArea(const TDoublePoint* points, uint32_t count, double radius) {
  if (!points || count < 3) return 0;
  double sum = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const TDoublePoint& p = points[i == 0 ? count - 1 : i - 1];
    const TDoublePoint& q = points[i];
    double dLon = (q.x - p.x) * kRadian;
    if (dLon == 0) continue;
    const double latP = p.y * kRadian, latQ = q.y * kRadian;
    const double d =
        2 * std::asin(std::sqrt(Haversine(latQ - latP) + std::cos(latP) * std::cos(latQ) * Haversine(dLon)));
    const double cQ = std::numbers::pi / 2 - latQ, cP = std::numbers::pi / 2 - latP;
    const double s = (d + cQ + cP) / 2;
    double e = std::fabs(4 * std::atan(std::sqrt(
                                 std::fabs(std::tan(s / 2) * std::tan((s - d) / 2) * std::tan((s - cQ) / 2) *
                                           std::tan((s - cP) / 2)))));
    if (dLon < 0) dLon += 2 * std::numbers::pi;
    if (dLon > std::numbers::pi) e = -e;
    sum += e;
  }
  return std::fabs(sum) * radius * radius;
}

}  // namespace projections

// A projection with a datum converts through itself, a datum-less one as WGS84
// geographic (so its plane coordinates count as degrees).
double CAnyProjection::ToGeographic(const TPoint* points, uint32_t count, TDoublePoint* out) const {
  const CGeoProjection fallback;
  const CDatum* datum = GetDatum();
  const CAnyProjection* converter = this;
  if (!datum) {
    converter = &fallback;
    datum = fallback.GetDatum();
  }
  for (uint32_t i = 0; i < count; ++i) {
    double x = 0, y = 0;
    TransformToGeo(points[i].x, points[i].y, x, y);
    converter->ConvertToGeoProjection(x, y, out[i].x, out[i].y);
  }
  return datum->GetMeanRadius();
}

double CAnyProjection::GetLengthInMeters(const TPoint* points, uint32_t count) const {
  if (!points || count < 2) return 0;
  std::vector<TDoublePoint> geo(count);
  const double radius = ToGeographic(points, count, geo.data());
  return projections::GreatCircleLength(geo.data(), count, radius);
}

double CAnyProjection::GetAreaInMetres(const TPoint* points, uint32_t count) const {
  if (!points || count < 3) return 0;
  std::vector<TDoublePoint> geo(count);
  const double radius = ToGeographic(points, count, geo.data());
  return projections::SphericalRingArea(geo.data(), count, radius);
}

double CAnyProjection::GetAreaInMetresPrev(CPoints* points) const {
  // The larger half extent becomes this many local units, well inside TCoord.
  constexpr double kScale = 32000;
  const uint32_t count = points ? points->GetCount() : 0;
  if (count == 0) return 0;
  std::vector<TDoublePoint> geo(count);
  const double radius = ToGeographic(points->GetPoints(), count, geo.data());
  TRect box;
  points->GetMbr(box);
  const TPoint corners[2] = {TPoint(box.MinX, box.MinY), TPoint(box.MaxX, box.MaxY)};
  TDoublePoint corner[2];
  ToGeographic(corners, 2, corner);
  const double latC = (corner[1].y + corner[0].y) / 2, latH = corner[1].y - latC;
  const double lonC = (corner[1].x + corner[0].x) / 2, lonH = corner[1].x - lonC;
  // A ring without width or height has no area (and the scaling below would divide by 0).
  if (latH == 0 || lonH == 0) return 0;
  const double cosC = std::cos(latC * (3.141592653589793 / 180));
  const double t = latH / cosC;
  double sx, sy;
  if (t > lonH) {
    sy = kScale;
    sx = lonH * kScale / t;
  } else {
    sx = kScale;
    sy = t * kScale / lonH;
  }
  CPoints local(false);
  local.Resize(count);
  TPoint* out = local.GetPoints();
  for (uint32_t i = 0; i < count; ++i) {
    out[i].x = ToCoord((geo[i].x - lonC) * sx / lonH);
    out[i].y = ToCoord((geo[i].y - latC) * sy / latH);
  }
  const double area = CPolygon::GetArea(&local);
  const double k = radius * cosC / sx * 3.141592653589793 * lonH / 180;
  return area * k * k;
}

}  // namespace gnx

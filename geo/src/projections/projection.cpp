/*
 * Supplies what datum-based projections share: ellipsoid radii, meridian arcs and the change of
 * datum to and from WGS84. A datum change turns longitude, latitude and height into Earth-centred
 * X, Y, Z, applies the seven shift, rotation and scale parameters of the projection's own datum,
 * and turns the result back on the other ellipsoid. Angles are degrees at the method boundaries
 * and radians within. The stream form nests the datum first and the affine coefficients of the
 * base last.
 */
#include "gnxgeo/projection.h"

#include <cmath>
#include <initializer_list>

#include "projections/stored_doubles.h"

namespace gnx {

using projections::ReadDouble;
using projections::WriteDouble;

namespace {

constexpr double kDegree = 3.141592653589793 / 180;
constexpr double kArcSecond = kDegree / 3600;

void CopyPoint(double lon, double lat, double h, double& lonOut, double& latOut, double* hOut) {
  lonOut = lon;
  latOut = lat;
  // Callers without interest in the height pass null.
  if (hOut) *hOut = h;
}

}  // namespace

GNX_MEMBER_TABLE(CProjection) {
  static const TMemberOffset k[] = {
      GNX_MEMBER(CProjection, m_Datum),          GNX_MEMBER(CProjection, m_Units),
      GNX_MEMBER(CProjection, m_CenterParallel), GNX_MEMBER(CProjection, m_CenterMeridian),
      GNX_MEMBER(CProjection, m_StandardParalel1), GNX_MEMBER(CProjection, m_StandardParalel2),
      GNX_MEMBER(CProjection, m_Azimuth),        GNX_MEMBER(CProjection, m_ScaleFactor),
      GNX_MEMBER(CProjection, m_FalseEasting),   GNX_MEMBER(CProjection, m_FalseNorthing),
      GNX_MEMBER(CProjection, m_Range)};
  // The count must be kept equal to the rows above by hand.
  return {k, 11};
}

double CProjection::GetNormalCutRad(double latitude, const CDatum* datum) {
  const double a = datum->m_a, b = datum->m_b;
  const double s = std::sin(latitude * kDegree);
  const double ratio = b / a;
  // Radius of curvature across the meridian: it equals a at the equator and grows to a * a / b at
  // the poles, about 6399593.6 m for WGS84.
  return a / std::sqrt(1 - (1 - ratio * ratio) * s * s);
}

// Length along the meridian from the equator, negative to the south, as a series in n. It takes
// the axes rather than a datum, so CSimpleProjection can use it with fixed ones. On WGS84 a
// latitude of 90 gives about 10001965.7 m.
double CProjection::MeridianArc(double latitude, double a, double b) {
  const double phi = latitude * kDegree;
  const double n = (a - b) / (a + b);
  const double n2 = n * n, n3 = n2 * n, n4 = n3 * n;
  return a / (1 + n) *
         ((1 + n2 / 4 + n4 / 64) * phi - (3 * n / 2 - 3 * n3 / 16) * std::sin(2 * phi) +
          (15 * n2 / 16 - 15 * n4 / 64) * std::sin(4 * phi) - (35 * n3 / 48) * std::sin(6 * phi));
}

double CProjection::GetMeridLen(double latitude) const {
  const CDatum* d = GetDatum();
  return MeridianArc(latitude, d->m_a, d->m_b);
}

void CProjection::ToGeocentric(double lon, double lat, double h, const CDatum* datum, double& X, double& Y,
                               double& Z) {
  const double N = GetNormalCutRad(lat, datum);
  const double phi = lat * kDegree, lambda = lon * kDegree;
  X = (N + h) * std::cos(phi) * std::cos(lambda);
  Y = (N + h) * std::cos(phi) * std::sin(lambda);
  // The factor 1 - m_e1_2 shortens N to the part of the normal that ends at the equatorial plane;
  // the height is measured along the same normal and is added whole.
  Z = (N * (1 - datum->m_e1_2) + h) * std::sin(phi);
}

void CProjection::FromGeocentric(double X, double Y, double Z, const CDatum* datum, double& lon, double& lat,
                                 double* hOut) {
  const double a = datum->m_a, b = datum->m_b;
  const double p = std::sqrt(X * X + Y * Y);
  double phi;
  if (p == 0) {
    // On the polar axis Bowring's denominator is a rounding remainder of either sign:
    // the pole is taken directly.
    phi = (Z < 0 ? -90 : 90) * kDegree;
  } else {
    // Bowring's formula gets the latitude from one auxiliary angle, without iterating.
    const double theta = std::atan(Z * a / (p * b));
    const double st = std::sin(theta), ct = std::cos(theta);
    phi = std::atan((Z + datum->m_e2_2 * b * st * st * st) / (p - datum->m_e1_2 * a * ct * ct * ct));
  }
  // atan2 keeps the quadrant, so the longitude falls between -180 and 180 degrees.
  const double lambda = std::atan2(Y, X);
  lat = phi / kDegree;
  lon = lambda / kDegree;
  if (hOut) {
    // On the axis cos(phi) is practically zero and p / cos(phi) would be meaningless, so the
    // height is taken from the polar radius: Z = -b gives latitude -90 and height 0. The other
    // branch reads lat, which must therefore be assigned first.
    if (p == 0)
      *hOut = std::fabs(Z) - b;
    else
      *hOut = p / std::cos(phi) - GetNormalCutRad(lat, datum);
  }
}

void CProjection::ConvertToWGS84(double lon, double lat, double h, double& lonOut, double& latOut,
                                 const CDatum* datum, double* hOut) const {
  const CDatum* own = GetDatum();
  // Equal datums, or two nulls, return the point exactly, with no rounding from the trigonometry.
  // Past this line both datums are dereferenced and must exist.
  if (CDatum::IsEqual(datum, own)) return CopyPoint(lon, lat, h, lonOut, latOut, hOut);
  double X, Y, Z;
  ToGeocentric(lon, lat, h, own, X, Y, Z);
  // The scale is kept in parts per million and the rotations in arc seconds: an m_m of 2.5 gives s
  // = 1.0000025.
  const double s = 1 + own->m_m * 1e-6;
  const double rx = own->m_EX * kArcSecond, ry = own->m_EY * kArcSecond, rz = own->m_EZ * kArcSecond;
  // The sines of the tiny rotations are replaced by the angles themselves. The signs must stay
  // opposite to those in ConvertFromWGS84.
  const double X1 = own->m_dX + s * X + rz * Y - ry * Z;
  const double Y1 = own->m_dY - rz * X + s * Y + rx * Z;
  const double Z1 = own->m_dZ + ry * X - rx * Y + s * Z;
  FromGeocentric(X1, Y1, Z1, datum, lonOut, latOut, hOut);
}

void CProjection::ConvertFromWGS84(double lon, double lat, double h, double& lonOut, double& latOut,
                                   const CDatum* datum, double* hOut) const {
  const CDatum* own = GetDatum();
  if (CDatum::IsEqual(datum, own)) return CopyPoint(lon, lat, h, lonOut, latOut, hOut);
  double X, Y, Z;
  ToGeocentric(lon, lat, h, datum, X, Y, Z);
  // The way back negates the scale, rotations and shift instead of inverting the matrix, so
  // products of small terms remain: one arc second with a 100 m shift leaves about half a
  // millimetre.
  const double s = 1 - own->m_m * 1e-6;
  const double rx = own->m_EX * kArcSecond, ry = own->m_EY * kArcSecond, rz = own->m_EZ * kArcSecond;
  const double X1 = s * X - rz * Y + ry * Z - own->m_dX;
  const double Y1 = rz * X + s * Y - rx * Z - own->m_dY;
  const double Z1 = -ry * X + rx * Y + s * Z - own->m_dZ;
  FromGeocentric(X1, Y1, Z1, own, lonOut, latOut, hOut);
}

bool CProjection::ObjectToBuffer(CStream* stream) {
  // Datum, units, nine doubles, then the base: ObjectFromBuffer depends on this order.
  m_Datum.ObjectToBuffer(stream);
  stream->WriteI32(m_Units);
  for (double v : {m_CenterParallel, m_CenterMeridian, m_StandardParalel1, m_StandardParalel2, m_Azimuth,
                   m_ScaleFactor, m_FalseEasting, m_FalseNorthing, m_Range})
    WriteDouble(stream, v);
  return CAnyProjection::ObjectToBuffer(stream);
}

// Everything is read into temporaries first, so a form cut short changes nothing.
bool CProjection::ObjectFromBuffer(CStream* stream) {
  CDatum datum;
  int32_t units = 0;
  double v[9];
  if (!datum.ObjectFromBuffer(stream) || !stream->ReadI32(units)) return false;
  for (double& d : v)
    if (!ReadDouble(stream, d)) return false;
  // The base stores its own fields once it succeeds, so it has to be the last step that can fail.
  if (!CAnyProjection::ObjectFromBuffer(stream)) return false;
  m_Datum = datum;  // the fields only: the object's own identity stays
  m_Units = units;
  double* fields[] = {&m_CenterParallel, &m_CenterMeridian, &m_StandardParalel1, &m_StandardParalel2, &m_Azimuth,
                      &m_ScaleFactor,    &m_FalseEasting,   &m_FalseNorthing,    &m_Range};
  for (int i = 0; i < 9; ++i) *fields[i] = v[i];
  return true;
}

}  // namespace gnx

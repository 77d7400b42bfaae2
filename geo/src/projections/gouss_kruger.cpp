/*
 * Projects between longitude and latitude and Gauss-Kruger grid coordinates with truncated power
 * series around a central meridian. Forward and Inverse hold the mathematics and always speak of
 * easting and northing; the conversion methods only decide which of the two is x. Both directions
 * must apply the same zone offset, false origin, scale and latitude of origin, or a round trip
 * would shift. Inverse also relies on the series coefficients that the datum derives from its
 * axes.
 */
#include "gnxgeo/gouss_kruger.h"

#include <cmath>
#include <cstdio>

#include "gnx/modificator.h"
#include "gnx/stream.h"

namespace gnx {

namespace {

constexpr double kDegree = 3.141592653589793 / 180;
constexpr double kToDegrees = 57.29577951308232;
// The zone number is carried in the millions of the easting: zone 7 with a false easting of 500000
// has its central meridian at 7500000.
constexpr double kZoneWidth = 1000000.0;
constexpr CAnyObject::TErrorType kWarning = static_cast<CAnyObject::TErrorType>(5);

// The text is built on the stack: the forward series also runs on the track converter
// thread, where no kernel string may be made. The latitude is truncated to whole
// degrees in doubles: a value beyond an int (a damaged field, the no-position mark
// DBL_MAX) has no int to be cast to. Beyond 15 digits it is written in exponent form.
void ReportLatitude(double latitude, const CAnyObject* object) {
  char narrow[80];
  const double whole = std::trunc(latitude);
  // A NaN fails both comparisons and so takes the %g form too.
  if (whole > -1e15 && whole < 1e15)
    std::snprintf(narrow, sizeof narrow, "Gauss-Kruger Convertor. Invalid latitude value : %.0f", whole);
  else std::snprintf(narrow, sizeof narrow, "Gauss-Kruger Convertor. Invalid latitude value : %g", latitude);
  char16_t text[80];
  int i = 0;
  // Stopping at 79 leaves room for the terminator. The cast through unsigned char keeps a negative
  // char from being sign-extended.
  for (; narrow[i] && i < 79; ++i) text[i] = static_cast<char16_t>(static_cast<unsigned char>(narrow[i]));
  text[i] = 0;
  CAnyObject::RunError(kWarning, text, object);
}

}  // namespace

GNX_MEMBER_TABLE(CGoussKrugerPrj) {
  static const TMemberOffset k[] = {GNX_MEMBER(CGoussKrugerPrj, m_Zone)};
  return {k, 1};
}

void CGoussKrugerPrj::Initialize(CString*, int32_t units, double centerParallel, double centerMeridian,
                                 double falseEasting, double falseNorthing, int32_t zone) {
  CModificator guard(this);
  // The scale factor and the datum are not among the arguments and keep their present values.
  m_Units = units;
  m_CenterParallel = centerParallel;
  m_CenterMeridian = centerMeridian;
  m_FalseEasting = falseEasting;
  m_FalseNorthing = falseNorthing;
  // A zone outside 1 to 32 is reported but not clamped or replaced.
  if (zone < 1 || zone > 32) RunError(kWarning, u"Gauss-Kruger Projection. Invalid Zone number", this);
  m_Zone = zone;
}

void CGoussKrugerPrj::Forward(double lon, double lat, double& easting, double& northing) const {
  // Such a latitude is reported rather than refused; t = s / c below grows steeply towards the
  // pole.
  if (lat > 89) ReportLatitude(lat, this);
  const CDatum* datum = GetDatum();
  const double N = GetNormalCutRad(lat, datum);
  // Northings count from the latitude of origin (0 for the plain grids).
  const double M = GetMeridLen(lat) - GetMeridLen(m_CenterParallel);
  // The difference is not wrapped, so lon and the central meridian must be given in the same turn:
  // 181 and -179 do not yield the same point.
  const double l = (lon - m_CenterMeridian) * kDegree;
  const double phi = lat * kDegree;
  const double s = std::sin(phi), c = std::cos(phi), t = s / c;
  const double t2 = t * t, eta2 = datum->m_e2_2 * c * c, eta4 = eta2 * eta2;
  const double c3 = c * c * c, c5 = c3 * c * c;
  const double l2 = l * l, l3 = l2 * l, l4 = l3 * l, l5 = l4 * l;
  // The northing has only even powers of l and the easting only odd ones, so points equally far
  // east and west of the meridian mirror each other.
  double y = M + N * s * c * l2 / 2 + N * s * c3 * l4 * (5 - t2 + 9 * eta2 + 4 * eta4) / 24;
  double x = N * c * l + N * c3 * l3 * (1 - t2 + eta2) / 6 +
             N * c5 * l5 * (5 - 18 * t2 + t2 * t2 + 14 * eta2 - 58 * t2 * eta2) / 120;
  easting = m_ScaleFactor * x + m_FalseEasting + m_Zone * kZoneWidth;
  northing = m_ScaleFactor * y + m_FalseNorthing;
}

void CGoussKrugerPrj::Inverse(double easting, double northing, double& lon, double& lat) const {
  const CDatum* datum = GetDatum();
  const double a = datum->m_a, b = datum->m_b;
  // Undoes the last two lines of Forward, in reverse order; the scale factor must not be zero. In
  // the zone 7 example 7500000 becomes E = 0, which ends as the central meridian itself.
  const double E = (easting - (m_Zone * kZoneWidth + m_FalseEasting)) / m_ScaleFactor;
  // Forward subtracted the arc to the latitude of origin, so it is added back to get a length
  // counted from the equator.
  const double Nn = (northing - m_FalseNorthing) / m_ScaleFactor + GetMeridLen(m_CenterParallel);
  const double mu = Nn / datum->m_Alfa;
  // This is the footpoint latitude, in radians: the latitude on the central meridian whose arc
  // from the equator equals Nn. The terms in E below correct it for the distance from the
  // meridian.
  const double phi1 = mu + datum->m_Beta * std::sin(2 * mu) + datum->m_Y * std::sin(4 * mu) +
                      datum->m_Sigma * std::sin(6 * mu);
  const double c = std::cos(phi1), t = std::tan(phi1);
  const double t2 = t * t, t4 = t2 * t2;
  const double eta2 = datum->m_e2_2 * c * c;
  const double V = std::sqrt(1 + eta2);
  const double N1 = a * a / (b * V);
  const double N2 = N1 * N1, N4 = N2 * N2;
  const double E2 = E * E, E4 = E2 * E2;
  // q already holds t * E2 / N2, so multiplying it by E2 / N2 and E4 / N4 yields the fourth and
  // sixth powers of E.
  const double q = t * E2 / N2;
  const double phi = phi1 - q * (1 + eta2) / 2 + q * E2 / (24 * N2) * (5 + 3 * t2 + 6 * eta2 - 6 * t2 * eta2) -
                     q * E4 / (720 * N4) * (61 + 90 * t2 + 45 * t4 + 107 * eta2);
  const double v = E / (N1 * c);
  const double lambda = v - v * E2 / (6 * N2) * (1 + 2 * t2 + eta2) +
                        v * E4 / (120 * N4) * (5 + 28 * t2 + 24 * t4 + 6 * eta2 + 8 * t2 * eta2);
  lat = phi * kToDegrees;
  lon = lambda * kToDegrees + m_CenterMeridian;
}

void CGoussKrugerPrj::ConvertToGeoProjection(double x, double y, double& lon, double& lat) const {
  Inverse(x, y, lon, lat);
}

void CGoussKrugerPrj::ConvertFromGeoProjection(double lon, double lat, double& x, double& y) const {
  Forward(lon, lat, x, y);
}

void CGoussKrugerClassic::ConvertToGeoProjection(double x, double y, double& lon, double& lat) const {
  // The classic axis order has x as the northing and y as the easting, so the arguments are
  // crossed here and the outputs in the method below.
  Inverse(y, x, lon, lat);
}

void CGoussKrugerClassic::ConvertFromGeoProjection(double lon, double lat, double& x, double& y) const {
  Forward(lon, lat, y, x);
}

bool CGoussKrugerPrj::ObjectToBuffer(CStream* stream) {
  // The zone precedes the base fields in the stream, and ObjectFromBuffer has to read it in that
  // place.
  stream->WriteI32(m_Zone);
  return CProjection::ObjectToBuffer(stream);
}

bool CGoussKrugerPrj::ObjectFromBuffer(CStream* stream) {
  int32_t zone = 0;
  // The zone waits in a local until the base has been read in full, so a failed read leaves m_Zone
  // alone.
  if (!stream->ReadI32(zone) || !CProjection::ObjectFromBuffer(stream)) return false;
  m_Zone = zone;
  return true;
}

}  // namespace gnx

/*
 * Describes an ellipsoid together with the shift, rotations and scale that tie it to another
 * datum. Ten values are the primary state, set by SetDatum or read from a stream; the others
 * follow from the semi-major axis and the flattening, and Derive must run after either of those
 * changes. Projections read the derived fields directly, so a stale one would bend their results
 * without an error.
 */
#include "gnxgeo/datum.h"

#include <cmath>
#include <initializer_list>

#include "projections/stored_doubles.h"

namespace gnx {

using projections::ReadDouble;
using projections::WriteDouble;

GNX_MEMBER_TABLE(CDatum) {
  static const TMemberOffset k[] = {
      GNX_MEMBER(CDatum, m_a),    GNX_MEMBER(CDatum, m_f),          GNX_MEMBER(CDatum, m_dX),
      GNX_MEMBER(CDatum, m_dY),   GNX_MEMBER(CDatum, m_dZ),         GNX_MEMBER(CDatum, m_EX),
      GNX_MEMBER(CDatum, m_EY),   GNX_MEMBER(CDatum, m_EZ),         GNX_MEMBER(CDatum, m_m),
      GNX_MEMBER(CDatum, m_PrimeMerid), GNX_MEMBER(CDatum, m_b),    GNX_MEMBER(CDatum, m_e1_2),
      GNX_MEMBER(CDatum, m_e2_2), GNX_MEMBER(CDatum, m_Alfa),       GNX_MEMBER(CDatum, m_Beta),
      GNX_MEMBER(CDatum, m_Y),    GNX_MEMBER(CDatum, m_Sigma)};
  return {k, 17};
}

CDatum::CDatum() { SetDatum(6378137, 298.257223563, 0, 0, 0, 0, 0, 0, 1.0, 0); }

void CDatum::SetDatum(double a, double inverseFlattening, double dX, double dY, double dZ, double EX, double EY,
                      double EZ, double m, double primeMeridian) {
  m_a = a;
  // The argument is the inverse flattening and must not be zero: 298.257223563 is stored as about
  // 0.00335281.
  m_f = 1 / inverseFlattening;
  m_dX = dX;
  m_dY = dY;
  m_dZ = dZ;
  m_EX = EX;
  m_EY = EY;
  m_EZ = EZ;
  m_m = m;
  m_PrimeMerid = primeMeridian;
  Derive();
}

void CDatum::Derive() {
  const double a = m_a, f = m_f;
  // For a = 6378137 and that flattening b is about 6356752.3142, m_e1_2 about 0.00669438 and
  // m_e2_2 about 0.0067395.
  const double b = a * (1 - f);
  m_b = b;
  m_e1_2 = f * (2 - f);
  m_e2_2 = a * a / (b * b) - 1;
  const double n = (a - b) / (a + b);
  const double n2 = n * n, n3 = n2 * n, n4 = n3 * n, n5 = n4 * n;
  // Alfa is the meridian length per radian of rectifying latitude. Beta, Y and Sigma weight the
  // sines of 2, 4 and 6 times that angle when CGoussKrugerPrj::Inverse turns a northing back into
  // a latitude.
  m_Alfa = (a + b) / 2 * (1 + n2 / 4 + n4 / 64);
  m_Beta = 3 * n / 2 - 27 * n3 / 32 + 269 * n5 / 512;
  m_Y = 21 * n2 / 16 - 55 * n4 / 32;
  m_Sigma = 151 * n3 / 96 - 417 * n5 / 128;
}

bool CDatum::IsEqual(const CDatum* a, const CDatum* b) {
  // Two nulls are equal, one null is not. The comparison below is exact and leaves out the derived
  // fields, which follow from m_a and m_f.
  if (!a || !b) return !a && !b;
  return a->m_a == b->m_a && a->m_f == b->m_f && a->m_dX == b->m_dX && a->m_dY == b->m_dY && a->m_dZ == b->m_dZ &&
         a->m_EX == b->m_EX && a->m_EY == b->m_EY && a->m_EZ == b->m_EZ && a->m_m == b->m_m &&
         a->m_PrimeMerid == b->m_PrimeMerid;
}

// The flattening is kept as it is rather than passed through its inverse, so that
// inverting twice gives back the very same datum.
void CDatum::Invert() {
  for (double* v : {&m_dX, &m_dY, &m_dZ, &m_EX, &m_EY, &m_EZ, &m_m}) *v = -*v;
  Derive();
}

double CDatum::GetMeanRadius() const {
  constexpr double kThird = 0.3333333333333333;
  // The cube root of a * a * b is the radius of the sphere with the ellipsoid's volume, about
  // 6371000.8 m for WGS84.
  const double ca = std::pow(m_a, kThird);
  return ca * (ca * std::pow(m_b, kThird));
}

bool CDatum::ObjectToBuffer(CStream* stream) {
  for (double v : {m_a, m_f, m_dX, m_dY, m_dZ, m_EX, m_EY, m_EZ, m_m, m_PrimeMerid}) WriteDouble(stream, v);
  return true;
}

bool CDatum::ObjectFromBuffer(CStream* stream) {
  double v[10];
  for (double& d : v)
    if (!ReadDouble(stream, d)) return false;
  double* fields[] = {&m_a, &m_f, &m_dX, &m_dY, &m_dZ, &m_EX, &m_EY, &m_EZ, &m_m, &m_PrimeMerid};
  for (int i = 0; i < 10; ++i) *fields[i] = v[i];
  // The stream holds only the primary values, so the derived ones are rebuilt here.
  Derive();
  return true;
}

}  // namespace gnx

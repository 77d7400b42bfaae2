/*
 * Carries points from one projection to another: the source turns its plane coordinates into
 * longitude and latitude, the pair crosses over WGS84 if the two datums differ, and the target
 * projects the result. Beside that path stand two affine transforms, the To set leading from the
 * plane to database units and the From set leading back; they are stored as given and not checked
 * against each other. The geographic and WGS84 steps here only raise an internal error, so a
 * concrete projection has to override the ones it uses.
 */
#include "gnxgeo/any_projection.h"

#include <initializer_list>

#include "gnx/modificator.h"
#include "gnxgeo/datum.h"
#include "projections/stored_doubles.h"

namespace gnx {

using projections::ReadDouble;
using projections::WriteDouble;

GNX_MEMBER_TABLE(CAnyProjection) {
  static const TMemberOffset k[] = {
      GNX_MEMBER(CAnyProjection, m_ToCx),         GNX_MEMBER(CAnyProjection, m_ToAx),
      GNX_MEMBER(CAnyProjection, m_ToBx),         GNX_MEMBER(CAnyProjection, m_ToCy),
      GNX_MEMBER(CAnyProjection, m_ToBy),         GNX_MEMBER(CAnyProjection, m_ToAy),
      GNX_MEMBER(CAnyProjection, m_FromCx),       GNX_MEMBER(CAnyProjection, m_FromAx),
      GNX_MEMBER(CAnyProjection, m_FromBx),       GNX_MEMBER(CAnyProjection, m_FromCy),
      GNX_MEMBER(CAnyProjection, m_FromBy),       GNX_MEMBER(CAnyProjection, m_FromAy),
      GNX_MEMBER(CAnyProjection, m_MetresInUnit), GNX_MEMBER(CAnyProjection, m_Name),
      GNX_MEMBER(CAnyProjection, m_Description)};
  // The count is written by hand and must match the rows above. The name and description are
  // listed here but take no part in the stream form below.
  return {k, 15};
}

void CAnyProjection::ConvertToGeoProjection(double, double, double&, double&) const {
  RunError(kInternalError, u"<CProjection::ConvertToGeoProjection>. Abstract class method error", this);
}

void CAnyProjection::ConvertFromGeoProjection(double, double, double&, double&) const {
  RunError(kInternalError, u"<CProjection::ConvertFromGeoProjection>. Abstract class method error", this);
}

void CAnyProjection::ConvertToWGS84(double, double, double, double&, double&, const CDatum*, double*) const {
  RunError(kInternalError, u"<CProjection::ConvertToWGS84>. Abstract class method error", this);
}

void CAnyProjection::ConvertFromWGS84(double, double, double, double&, double&, const CDatum*, double*) const {
  RunError(kInternalError, u"<CProjection::ConvertFromWGS84>. Abstract class method error", this);
}

void CAnyProjection::ConvertToProjection(double x, double y, double& xOut, double& yOut,
                                         const CAnyProjection* target) const {
  // Without a target the outputs keep whatever the caller had in them.
  if (!target) return;
  double lon = 0, lat = 0;
  ConvertToGeoProjection(x, y, lon, lat);
  // Two missing datums count as equal and skip the detour. If just one is missing they differ, and
  // both projections then need working WGS84 steps.
  if (!CDatum::IsEqual(GetDatum(), target->GetDatum())) {
    // The meeting datum lives on this thread's stack: a conversion shares nothing.
    const CDatum wgs84;
    ConvertToWGS84(lon, lat, 0.0, lon, lat, &wgs84, nullptr);
    target->ConvertFromWGS84(lon, lat, 0.0, lon, lat, &wgs84, nullptr);
  }
  double X = 0, Y = 0;
  target->ConvertFromGeoProjection(lon, lat, X, Y);
  xOut = X;
  yOut = Y;
}

void CAnyProjection::TransformToGeo(double x, double y, double& xOut, double& yOut) const {
  // A scales the axis's own input and B brings in the other one, so By multiplies x. With Cx 10,
  // Ax 2 and Bx 0.5 the point (3, 4) gives X = 10 + 6 + 2 = 18.
  const double X = m_FromCx + m_FromAx * x + m_FromBx * y;
  const double Y = m_FromCy + m_FromBy * x + m_FromAy * y;
  xOut = X;
  yOut = Y;
}

void CAnyProjection::TransformFromGeo(double x, double y, double& xOut, double& yOut) const {
  const double X = m_ToCx + m_ToAx * x + m_ToBx * y;
  const double Y = m_ToCy + m_ToBy * x + m_ToAy * y;
  xOut = X;
  yOut = Y;
}

void CAnyProjection::SetToDBKoef(const TTransformKoef& k) {
  CModificator guard(this);
  m_ToCx = k.Cx;
  m_ToAx = k.Ax;
  m_ToBx = k.Bx;
  m_ToCy = k.Cy;
  m_ToBy = k.By;
  m_ToAy = k.Ay;
}

void CAnyProjection::SetFromDBKoef(const TTransformKoef& k) {
  CModificator guard(this);
  m_FromCx = k.Cx;
  m_FromAx = k.Ax;
  m_FromBx = k.Bx;
  m_FromCy = k.Cy;
  m_FromBy = k.By;
  m_FromAy = k.Ay;
}

void CAnyProjection::SetMetresInUnit(double metres) {
  CModificator guard(this);
  m_MetresInUnit = metres;
}

bool CAnyProjection::ObjectToBuffer(CStream* stream) {
  for (double v : {m_ToCx, m_ToAx, m_ToBx, m_ToCy, m_ToBy, m_ToAy, m_FromCx, m_FromAx, m_FromBx, m_FromCy, m_FromBy,
                   m_FromAy, m_MetresInUnit})
    WriteDouble(stream, v);
  return true;
}

bool CAnyProjection::ObjectFromBuffer(CStream* stream) {
  // All the values are read before the first is stored, so a stream that ends early returns false
  // and leaves the fields as they were.
  double v[13];
  for (double& d : v)
    if (!ReadDouble(stream, d)) return false;
  // Values are matched by position alone: this order must stay that of ObjectToBuffer.
  double* fields[] = {&m_ToCx,   &m_ToAx,   &m_ToBx,   &m_ToCy,   &m_ToBy,   &m_ToAy,        &m_FromCx,
                      &m_FromAx, &m_FromBx, &m_FromCy, &m_FromBy, &m_FromAy, &m_MetresInUnit};
  for (int i = 0; i < 13; ++i) *fields[i] = v[i];
  return true;
}

}  // namespace gnx

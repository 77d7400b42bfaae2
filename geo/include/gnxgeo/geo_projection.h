// Two projections without a formula of their own:
// - CGeoProjection: geographic coordinates themselves (x the longitude, y the latitude,
//   degrees) on its datum, WGS84 when new. GPS positions live in one; the metric
//   operations use one as the converter of datum-less projections.
// - CSimpleProjection: no datum; its plane is the database itself. Its two coefficient
//   sets map database units to longitude and latitude and back, and its geographic
//   coordinates count as WGS84 (its datum changes copy the values). It is set from two
//   coefficient records or from a box and metres per unit (an equirectangular frame
//   centred on the box, x east, y north).
//
// Stored forms: CGeoProjection the CProjection form (260 bytes), CSimpleProjection the
// CAnyProjection form (104 bytes).
#pragma once

#include <cstdint>

#include "gnxgeo/projection.h"

namespace gnx {

class CGeoProjection : public CProjection {
 public:
  CGeoProjection() = default;
  ~CGeoProjection() override = default;

  // Both copy the two values.
  void ConvertToGeoProjection(double x, double y, double& lon, double& lat) const override;
  void ConvertFromGeoProjection(double lon, double lat, double& x, double& y) const override;
  void Initialize(CString& name) { (void)name; }

  // Length in metres of the line through geographic points (longitude, latitude in
  // degrees) on the sphere of the own datum's mean radius; no conversion.
  virtual double GetLengthInMeters(const TDoublePoint* points, uint32_t count) const;
  using CAnyProjection::GetLengthInMeters;
};

class CSimpleProjection : public CAnyProjection {
 public:
  CSimpleProjection() = default;
  ~CSimpleProjection() override = default;

  // The from-database set: database units to longitude and latitude.
  void ConvertToGeoProjection(double x, double y, double& lon, double& lat) const override;
  // The to-database set: longitude and latitude to database units.
  void ConvertFromGeoProjection(double lon, double lat, double& x, double& y) const override;
  // Copy longitude and latitude; the datum is not read and hOut never written.
  void ConvertToWGS84(double lon, double lat, double h, double& lonOut, double& latOut, const CDatum* datum,
                      double* hOut) const override;
  void ConvertFromWGS84(double lon, double lat, double h, double& lonOut, double& latOut, const CDatum* datum,
                        double* hOut) const override;

  // SetToDBKoef(toDB), then SetFromDBKoef(fromDB); true.
  bool Initialize(const TTransformKoef& toDB, const TTransformKoef& fromDB);
  // Both sets from a box in degrees and metres per database unit, by the WGS84
  // meridian over the box. False, with nothing changed, for lat1 == lat2, a
  // metresPerUnit not above 0 or any input that would give non-finite coefficients.
  // m_MetresInUnit is not changed.
  bool Initialize(double lat1, double lon1, double lat2, double lon2, double metresPerUnit);

  // The meridian arc to latitude degrees on the ellipsoid of semi-axes a and b.
  static double GetMeridLen(double latitude, double a, double b);
};

}  // namespace gnx

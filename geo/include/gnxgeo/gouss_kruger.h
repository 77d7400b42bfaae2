// The transverse Mercator projection of the datum's ellipsoid by the classic
// Gauss-Krüger series, in three classes:
// - CGoussKrugerPrj: x is the easting, y the northing (the UTM axes); the zone number
//   is written in front of the easting (zone × 1,000,000 added to the false easting);
// - CUTMProjection: the same conversions under its own class, for UTM zones (what
//   makes them UTM is carried by the stored parameters);
// - CGoussKrugerClassic: the classic grid's axes, x the northing and y the easting.
//
// The central meridian and the zone are independent parameters. A centre parallel
// other than 0 is a latitude of origin: the northing counts from its meridian arc,
// y = M(φ) − M(CP) + ..., and the inverse finds the footpoint of (y − FN)/k0 + M(CP),
// so forward and inverse stay inverses (with CP 0 the series are the plain ones).
//
// Accuracy against the exact transverse Mercator: within 3 mm up to 3° from the central
// meridian, about 2 cm at 4°, 20 cm at 6° (the series' truncation).
//
// A latitude above 89° is reported (error type 5, no effect) and converted all the
// same; a zone outside 1..32 given to Initialize is reported the same way and stored.
//
// Stored form (264 bytes): m_Zone i32, then the CProjection form (260).
#pragma once

#include <cstdint>

#include "gnxgeo/projection.h"

namespace gnx {

class CGoussKrugerPrj : public CProjection {
 public:
  CGoussKrugerPrj() = default;
  ~CGoussKrugerPrj() override = default;

  // Inside a change guard: units, centre parallel and meridian, false easting and
  // northing, then the zone (checked, stored in any case). The name is not stored;
  // scale factor and datum keep their values.
  void Initialize(CString* name, int32_t units, double centerParallel, double centerMeridian, double falseEasting,
                  double falseNorthing, int32_t zone);

  // Easting and northing to longitude and latitude (the inverse series).
  void ConvertToGeoProjection(double x, double y, double& lon, double& lat) const override;
  // Longitude and latitude to easting and northing (the forward series).
  void ConvertFromGeoProjection(double lon, double lat, double& x, double& y) const override;

  bool ObjectToBuffer(CStream* stream) override;
  bool ObjectFromBuffer(CStream* stream) override;
  uint32_t GetPreferredSize() override { return CProjection::GetPreferredSize() + 4; }

  int32_t m_Zone = 0;

 protected:
  void Forward(double lon, double lat, double& easting, double& northing) const;
  void Inverse(double easting, double northing, double& lon, double& lat) const;

  GNX_MEMBERS(CGoussKrugerPrj);
};

class CUTMProjection : public CGoussKrugerPrj {
 public:
  CUTMProjection() = default;
  ~CUTMProjection() override = default;
};

class CGoussKrugerClassic : public CGoussKrugerPrj {
 public:
  CGoussKrugerClassic() = default;
  ~CGoussKrugerClassic() override = default;

  // x is the northing, y the easting.
  void ConvertToGeoProjection(double x, double y, double& lon, double& lat) const override;
  void ConvertFromGeoProjection(double lon, double lat, double& x, double& y) const override;
};

}  // namespace gnx

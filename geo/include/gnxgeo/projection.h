// CProjection: the base of the projections that have a datum. It embeds one CDatum,
// keeps the classic parameters (units, centre parallel and meridian, standard
// parallels, azimuth, scale factor, false easting and northing, range) and does the
// datum change of the conversion chain: geographic to geocentric on one datum, the
// seven-parameter shift, back to geographic on the other (Bowring's method).
//
// ConvertFromWGS84 is the forward formula with the parameters negated and the
// translation applied after rotation and scale: an approximate reverse, not the exact
// inverse (there and back differs by terms of the order rotation × translation).
//
// Stored form (260 bytes): the datum (80), m_Units i32, then m_CenterParallel,
// m_CenterMeridian, m_StandardParalel1, m_StandardParalel2, m_Azimuth, m_ScaleFactor,
// m_FalseEasting, m_FalseNorthing, m_Range as doubles, then the CAnyProjection block.
#pragma once

#include <cstdint>

#include "gnxgeo/any_projection.h"
#include "gnxgeo/datum.h"

namespace gnx {

class CProjection : public CAnyProjection {
 public:
  CProjection() = default;
  ~CProjection() override = default;

  void ConvertToWGS84(double lon, double lat, double h, double& lonOut, double& latOut, const CDatum* datum,
                      double* hOut) const override;
  void ConvertFromWGS84(double lon, double lat, double h, double& lonOut, double& latOut, const CDatum* datum,
                        double* hOut) const override;
  CDatum* GetDatum() const override { return const_cast<CDatum*>(&m_Datum); }

  // Radius of curvature in the prime vertical of datum at latitude degrees, metres.
  static double GetNormalCutRad(double latitude, const CDatum* datum);
  // Meridian arc from the equator to latitude degrees on the projection's own datum.
  double GetMeridLen(double latitude) const;
  // The same on the ellipsoid of semi-axes a and b (Helmert's series in n).
  static double MeridianArc(double latitude, double a, double b);

  // Geocentric coordinates of (lon, lat, h) on datum.
  static void ToGeocentric(double lon, double lat, double h, const CDatum* datum, double& X, double& Y, double& Z);
  // Geographic coordinates of (X, Y, Z) on datum; the height only when hOut is given.
  static void FromGeocentric(double X, double Y, double Z, const CDatum* datum, double& lon, double& lat,
                             double* hOut);

  // --- kernel slots ---
  bool ObjectToBuffer(CStream* stream) override;
  bool ObjectFromBuffer(CStream* stream) override;
  uint32_t GetPreferredSize() override { return m_Datum.GetPreferredSize() + 76 + CAnyProjection::GetPreferredSize(); }

  CDatum m_Datum;
  int32_t m_Units = 0;
  double m_CenterParallel = 0;
  double m_CenterMeridian = 0;
  double m_StandardParalel1 = 0;
  double m_StandardParalel2 = 0;
  double m_Azimuth = 0;
  double m_ScaleFactor = 1.0;
  double m_FalseEasting = 500000.0;
  double m_FalseNorthing = 0;
  double m_Range = 0;

  GNX_MEMBERS(CProjection);
};

}  // namespace gnx

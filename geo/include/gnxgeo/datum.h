// CDatum: a geodetic datum, the reference ellipsoid and the seven parameters that carry
// geocentric coordinates of this datum into WGS84, with the ellipsoid constants the
// transverse Mercator series need. A new datum is WGS84 with a scale difference of
// 1.0 ppm (map databases carry that value; it is kept as it is).
//
// The shift uses the coordinate-frame convention, as map databases store it:
//   X' = dX + s·X + rz·Y − ry·Z,  Y' = dY − rz·X + s·Y + rx·Z,  Z' = dZ + ry·X − rx·Y + s·Z
// with s = 1 + m·1e-6 and the rotations in arc-seconds (PROJ's +towgs84 is the
// position-vector convention: the same with the rotations negated).
//
// The first ten fields define the datum; the seven derived ones are recomputed from
// m_a and m_f by the constructor, SetDatum, Invert and loading. Whoever writes m_a or
// m_f otherwise calls SetDatum.
//
// Stored form (80 bytes, doubles little-endian): m_a, m_f (the flattening itself),
// m_dX, m_dY, m_dZ, m_EX, m_EY, m_EZ, m_m, m_PrimeMerid. A form cut short fails the
// load and leaves the datum as it was.
#pragma once

#include <cstdint>

#include "gnx/object.h"

namespace gnx {

class CDatum : public CAnyObject {
 public:
  CDatum();
  ~CDatum() override = default;

  // Stores a, f = 1 / inverseFlattening and the shift, then the derived fields. No
  // change guard: callers that change a persistent datum guard it themselves.
  void SetDatum(double a, double inverseFlattening, double dX, double dY, double dZ, double EX, double EY,
                double EZ, double m, double primeMeridian);
  // Both null are equal, one null is not; otherwise the ten defining fields compare
  // exactly (no tolerance; derived fields play no part).
  static bool IsEqual(const CDatum* a, const CDatum* b);
  // The seven shift parameters change sign; ellipsoid and prime meridian stay.
  void Invert();

  double GetA() const { return m_a; }
  double GetB() const { return m_b; }
  double GetF() const { return m_f; }
  double GetE1Sq() const { return m_e1_2; }
  double GetE2Sq() const { return m_e2_2; }
  // R = (a²·b)^(1/3), the radius of the measuring sphere.
  double GetMeanRadius() const;

  // --- kernel slots ---
  bool ObjectToBuffer(CStream* stream) override;
  bool ObjectFromBuffer(CStream* stream) override;
  uint32_t GetPreferredSize() override { return kStoredSize; }

  static constexpr uint32_t kStoredSize = 80;

  double m_a, m_f;
  double m_dX, m_dY, m_dZ;
  double m_EX, m_EY, m_EZ;
  double m_m;
  double m_PrimeMerid;
  // Derived: semi-minor axis, first and second eccentricity squared, footpoint series.
  double m_b, m_e1_2, m_e2_2;
  double m_Alfa, m_Beta, m_Y, m_Sigma;

 private:
  void Derive();

  GNX_MEMBERS(CDatum);
};

}  // namespace gnx

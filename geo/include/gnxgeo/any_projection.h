// CAnyProjection: the root of the map projections. It carries points between the
// 16-bit database units of stored geometry and the projection's own plane through two
// affine coefficient sets, declares how a projection reaches geographic coordinates
// (longitude, latitude in degrees, longitude first) and its datum reaches WGS84, and
// owns the one chain by which a point travels from one projection into another.
//
// Each set is applied as X = Cx + Ax·x + Bx·y, Y = Cy + By·x + Ay·y. The to-database
// set takes plane coordinates to database units, the from-database set database units
// to the plane; nothing keeps one the inverse of the other.
//
// Stored form (104 bytes, doubles little-endian): the to-database set Cx, Ax, Bx, Cy,
// By, Ay, the from-database set in the same order, m_MetresInUnit. The name and the
// description are not stored. Subclasses write their own fields first and this block
// last. A form cut short fails the load and leaves the object as it was.
//
// Threads: conversions and measurements are const, read fields only, lock nothing and
// keep no cache, so the track converter thread may run them beside the interface
// thread while nobody changes the projection. Setters take a change guard and belong to
// the thread that owns the database.
#pragma once

#include <cstdint>

#include "gnx/object.h"
#include "gnx/string.h"
#include "gnxgraphics/coord.h"

namespace gnx {

class CDatum;
class CPoints;

class CAnyProjection : public CAnyObject {
 public:
  // One coefficient set, in stored order.
  struct TTransformKoef {
    double Cx = 0, Ax = 1, Bx = 0, Cy = 0, By = 0, Ay = 1;
  };

  CAnyProjection() = default;
  ~CAnyProjection() override = default;

  // --- projection slots, in slot order ---
  // Plane coordinates to longitude and latitude on the projection's own datum. The base
  // raises an internal error (type 3) and writes nothing.
  virtual void ConvertToGeoProjection(double x, double y, double& lon, double& lat) const;
  // The reverse. The base raises as above.
  virtual void ConvertFromGeoProjection(double lon, double lat, double& x, double& y) const;
  // From the projection's own datum to datum; hOut may be null. The base raises.
  virtual void ConvertToWGS84(double lon, double lat, double h, double& lonOut, double& latOut, const CDatum* datum,
                              double* hOut) const;
  // From datum to the projection's own datum. The base raises.
  virtual void ConvertFromWGS84(double lon, double lat, double h, double& lonOut, double& latOut,
                                const CDatum* datum, double* hOut) const;
  // The projection's datum; null for a projection without one (the base).
  virtual CDatum* GetDatum() const { return nullptr; }
  // Length in metres of the line through the map points, on the sphere of the datum's
  // mean radius (a datum-less projection counts as WGS84 geographic).
  virtual double GetLengthInMeters(const TPoint* points, uint32_t count) const;
  // Signed area in square metres of the ring by the older local-plane method; 0 for a
  // ring without width or height.
  virtual double GetAreaInMetresPrev(CPoints* points) const;
  // Area in square metres of the closed ring of map points (spherical excess), never
  // negative; fewer than three points give 0.
  virtual double GetAreaInMetres(const TPoint* points, uint32_t count) const;
  // metres / m_MetresInUnit (not tested against 0).
  virtual double MetersToLocalUnits(double metres) const { return metres / m_MetresInUnit; }

  // (x, y) in this projection's coordinates to (xOut, yOut) in target's, through WGS84
  // only when the two datums differ (two without a datum are equal). Both outputs are
  // written together at the end; a null target writes nothing.
  void ConvertToProjection(double x, double y, double& xOut, double& yOut, const CAnyProjection* target) const;

  // Each copies k into one set inside a change guard on this object.
  void SetToDBKoef(const TTransformKoef& k);
  void SetFromDBKoef(const TTransformKoef& k);
  void SetMetresInUnit(double metres);
  TTransformKoef GetToDBKoef() const { return {m_ToCx, m_ToAx, m_ToBx, m_ToCy, m_ToBy, m_ToAy}; }
  TTransformKoef GetFromDBKoef() const { return {m_FromCx, m_FromAx, m_FromBx, m_FromCy, m_FromBy, m_FromAy}; }
  double GetMetresInUnit() const { return m_MetresInUnit; }
  // The member strings themselves; writing through them takes no guard.
  CString* GetName() { return &m_Name; }
  CString* GetDescription() { return &m_Description; }

  // --- kernel slots ---
  bool ObjectToBuffer(CStream* stream) override;
  bool ObjectFromBuffer(CStream* stream) override;
  uint32_t GetPreferredSize() override { return kStoredSize; }

  static constexpr uint32_t kStoredSize = 104;

 protected:
  // Database units to the plane (the from-database set).
  void TransformToGeo(double x, double y, double& xOut, double& yOut) const;
  // The plane to database units (the to-database set).
  void TransformFromGeo(double x, double y, double& xOut, double& yOut) const;
  // Map points to longitude and latitude into out (count entries) for the metric
  // slots; answers the radius of the measuring sphere.
  double ToGeographic(const TPoint* points, uint32_t count, TDoublePoint* out) const;

  double m_ToCx = 0, m_ToAx = 1, m_ToBx = 0, m_ToCy = 0, m_ToBy = 0, m_ToAy = 1;
  double m_FromCx = 0, m_FromAx = 1, m_FromBx = 0, m_FromCy = 0, m_FromBy = 0, m_FromAy = 1;
  double m_MetresInUnit = 1.0;
  CString m_Name;
  CString m_Description;

  GNX_MEMBERS(CAnyProjection);
};

}  // namespace gnx

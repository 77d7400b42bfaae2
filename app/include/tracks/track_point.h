// CTrackPoint: a recorded GPS position as a map object. The map point (the CGeoPoint
// part, map units) is derived from the geographic position (degrees) by
// ConvertToProjection; the point also keeps the time, elevation, course and speed of
// the fix and references to the satellite and precision records of that moment.
//
// Stored form, base first: the CGeoPoint part, m_Time, latitude (8), longitude (8),
// elevation (4), course (4), speed (4), then the two references (8 bytes each).
#pragma once

#include <cfloat>
#include <cstdint>

#include "gnx/reference.h"
#include "gnx/timestamp.h"
#include "gnxgeo/geo_point.h"
#include "gps/gps_data.h"

namespace qrl {

class CTrackPoint : public gnx::CGeoPoint {
 public:
  // The map point at (32767, 32767), no position, no values.
  CTrackPoint();
  ~CTrackPoint() override = default;

  // The object's inscription by its class (the descriptor field so marked), not the
  // geometry's; a bare track point has none.
  bool GetInscription(gnx::CString& text) override;

  // Converts (m_Longitude, m_Latitude) from geographic degrees into to's map units,
  // rounded half away from zero and held at the coordinate limits, and moves the map
  // point there. from and target are not used. True; false, the map point unchanged,
  // for a point with no position (DBL_MAX).
  bool ConvertToProjection(gnx::CAnyProjection* from, gnx::CAnyProjection* to, gnx::CGeoType* target) override;

  void GetGeoPosition(double& longitude, double& latitude) const {
    longitude = m_Longitude;
    latitude = m_Latitude;
  }
  void SetGeoPosition(double longitude, double latitude);
  // The map point after ConvertToProjection into projection.
  void GetMapPosition(TCoord& x, TCoord& y, gnx::CAnyProjection* projection);

  // A position record fills the time (its date only when it has one), position,
  // elevation, course and speed; a satellite record is copied into m_SatteliteData
  // (made when empty) through the stored form; other records change nothing. The map
  // point stays.
  void SetGpsData(CGpsData* record);

  bool ObjectToBuffer(gnx::CStream* stream) override;
  // False when the stream does not hold the whole form.
  bool ObjectFromBuffer(gnx::CStream* stream) override;
  uint32_t GetPreferredSize() override;

  // FLT_MAX while the point has no such value.
  float GetElevation() const { return m_Elevation; }
  float GetSpeed() const { return m_Speed; }
  float GetCourse() const { return m_Course; }
  // The satellites in view when the point was taken; null without them.
  CSatteliteGpsData* GetSatelliteData() { return m_SatteliteData.Get(); }

  double m_Latitude = DBL_MAX;
  double m_Longitude = DBL_MAX;
  gnx::CTimestamp m_Time;

 protected:
  float m_Elevation = FLT_MAX;
  float m_Course = FLT_MAX;
  float m_Speed = FLT_MAX;
  gnx::CRef<CSatteliteGpsData> m_SatteliteData;
  gnx::CRef<CPrecisionGpsData> m_PrecisionData;

  // The sentence writer reads the values and the satellite record.
  friend class CNmeaParser;
  // The file formats read and write the elevation.
  friend class CFileConverter;

  GNX_MEMBERS(CTrackPoint);
};

}  // namespace qrl

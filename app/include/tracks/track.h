// CTrack: a recorded track as a map line. Its vertices are the map positions of its
// track points; its statistics (start date and time, time under way, length, average
// speed, geographic extent) grow as points are appended with AppendPoint, the only way
// points join a track.
//
// Stored form, base first: the line's points, m_Name, m_IsVisible (1), m_StartDate,
// m_StartTime, m_Time, m_Distance, m_SpeedOnTrack (8), the four extent doubles,
// m_TrackPoints, m_Tools. The last appended position is kept in memory only, so after
// a reload the next point adds no length.
#pragma once

#include <cfloat>
#include <cstdint>

#include "gnx/array.h"
#include "gnx/date.h"
#include "gnx/string.h"
#include "gnx/time.h"
#include "gnx/timeinterval.h"
#include "gnxgeo/geo_tools.h"
#include "gnxgeo/polyline.h"
#include "gnxgraphics/length.h"
#include "tracks/track_point.h"

namespace qrl {

class CTrack : public gnx::CPolyline {
 public:
  static constexpr int32_t kTrackType = 0x1800;  // a line and points

  CTrack() = default;
  ~CTrack() override = default;

  // Appends the point: its map position in projection as a vertex (none without a
  // projection), the start date and time, the time under way, and, for a point with a
  // position, the extent, visibility, length and average speed.
  void AppendPoint(CTrackPoint* point, gnx::CAnyProjection* projection);
  // The track point whose vertex lies within tolerance of (x, y); null when none.
  CTrackPoint* FindPoint(TCoord x, TCoord y, int32_t tolerance);
  // True for a track without points; else whether the track and its last point are
  // both persistent.
  bool IsStored();
  // Whether the extent meets the rectangle (degrees); the answer becomes m_IsVisible.
  bool UpdateVisibility(double minX, double minY, double maxX, double maxY);

  int32_t GetType() override { return kTrackType; }
  gnx::CArray<CTrackPoint>& GetTrackPoints() { return m_TrackPoints; }
  gnx::CGeoTools& GetTools() { return m_Tools; }
  // Draws the line and then its vertices as points, last to first. Given parameters
  // take the track's tools (the caller's record is changed). A track partly outside
  // the visible box is clipped to the box widened by an eighth of its width on each
  // side. At a scale where points crowd into one pixel, the line goes through those of
  // its points a pixel apart and the marks through those 4 pixels apart (the first and
  // last always), the stored points untouched. Nothing is drawn without points. True.
  bool DoPaint(gnx::CCanvas* canvas, gnx::TDrawParams* params) override;
  // The line as DoPaint draws it, then the check: marks on the vertices in view 4
  // pixels apart in vertex mode, else the base's check.
  void CheckSelf(gnx::CCanvas* canvas, gnx::TDrawParams* params) override;

  bool ObjectToBuffer(gnx::CStream* stream) override;
  // False when the stream does not hold the whole form.
  bool ObjectFromBuffer(gnx::CStream* stream) override;
  uint32_t GetPreferredSize() override;

  gnx::CString m_Name;
  bool m_IsVisible = false;
  gnx::CDate m_StartDate;
  gnx::CTime m_StartTime;
  gnx::CTimeinterval m_Time;
  gnx::CLength m_Distance;
  double m_SpeedOnTrack = 0;

 protected:
  double m_GeoMinX = DBL_MAX;
  double m_GeoMinY = DBL_MAX;
  double m_GeoMaxX = -DBL_MAX;
  double m_GeoMaxY = -DBL_MAX;
  gnx::CArray<CTrackPoint> m_TrackPoints;
  gnx::CGeoTools m_Tools;

  // The file formats walk the points and set the line's pen.
  friend class CFileConverter;

 private:
  // The points in view: the track's own, or (for a track partly outside the visible
  // box) those clipped to the box widened by an eighth of its width, into clipped.
  gnx::CPoints* PointsInView(gnx::CCanvas* canvas, gnx::CPoints& clipped);
  // The line through the points of inView a pixel apart, with the canvas's pen.
  void PaintLine(gnx::CCanvas* canvas, gnx::CPoints* inView);

  // Where the next length segment starts; in memory only.
  double m_LastLongitude = DBL_MAX;
  double m_LastLatitude = DBL_MAX;

  GNX_MEMBERS(CTrack);
};

}  // namespace qrl

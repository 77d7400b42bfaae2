// A recorded track as a map line, with its statistics.
#include "tracks/track.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "gnx/modificator.h"
#include "gnx/stream.h"
#include "gnxgeo/geo_projection.h"
#include "gnxgraphics/canvas.h"
#include "gnxgraphics/scaler.h"

namespace qrl {
namespace {

constexpr int64_t kMillisecondsPerDay = gnx::CTimestamp::kMillisecondsPerDay;

// The calendar date of a day number into date.
void SetDayNumber(gnx::CDate& date, int32_t dayNumber) {
  gnx::CTimestamp moment;
  moment.SetTotalMilliseconds(static_cast<int64_t>(dayNumber) * kMillisecondsPerDay);
  int32_t year, month, day, hour, minute, second, millisecond;
  moment.GetValue(year, month, day, hour, minute, second, millisecond, true);
  date.SetValue(year, month, day);
}

// Pixels between two vertex marks drawn.
constexpr int32_t kMarkSpacing = 4;

// The points of from that stand more than step map units (either way) from the last
// one kept, with the first and the last (with a step below 1, every point but repeats),
// into kept. The caller's vector keeps its room from draw to draw: a day's line and
// marks are tens of thousands of points, and a fresh array for them at each of the
// draws of a return (the map, the blink's image) took and gave back hundreds of
// kilobytes, their pages faulted in anew each time.
void ThinOut(const gnx::CPoints& from, int32_t step, std::vector<gnx::TPoint>& kept) {
  kept.clear();
  const uint32_t n = from.GetCount();
  if (n == 0) return;
  const gnx::TPoint* p = from.GetPoints();
  kept.push_back(p[0]);
  gnx::TPoint last = p[0];
  for (uint32_t i = 1; i < n; ++i) {
    const bool far = std::abs(p[i].x - last.x) > step || std::abs(p[i].y - last.y) > step;
    if (far || i + 1 == n) {
      kept.push_back(p[i]);
      last = p[i];
    }
  }
}

// The drawing thread's thinned line and marks (the user-interface thread's alone).
std::vector<gnx::TPoint>& LinePoints() {
  thread_local std::vector<gnx::TPoint> points;
  return points;
}
std::vector<gnx::TPoint>& MarkPoints() {
  thread_local std::vector<gnx::TPoint> points;
  return points;
}

// Whether the canvas draws a line within box as it stands: no clip to its view applies.
bool WithinView(gnx::CCanvas* canvas, const gnx::TRect& box) {
  if (!canvas->IsTranslating()) return true;
  const gnx::TRect& clip = canvas->GetScaler()->GetClipRect();
  return box.MinX >= clip.MinX && box.MaxX <= clip.MaxX && box.MinY >= clip.MinY && box.MaxY <= clip.MaxY;
}

}  // namespace

void CTrack::AppendPoint(CTrackPoint* point, gnx::CAnyProjection* projection) {
  if (!point) return;
  gnx::CModificator guard(this);
  // 1. The vertex.
  if (projection) {
    TCoord x = 0, y = 0;
    point->GetMapPosition(x, y, projection);
    GetPoints()->Append(x, y);
  }
  // 2. Start date: the earliest point's date, found by walking back from this point;
  // a point whose time of day is after the later one's lies on the day before.
  const gnx::CTimestamp& time = point->m_Time;
  if (m_StartDate.GetRawValue() < 0 && time.IsDateExist()) {
    int32_t laterDate = time.GetRawDate(), laterTime = time.GetRawTime();
    for (uint32_t i = m_TrackPoints.GetCount(); i-- > 0;) {
      CTrackPoint* earlier = m_TrackPoints.GetAt(i);
      if (!earlier || !earlier->m_Time.IsDefinite()) continue;
      const int32_t earlierTime = earlier->m_Time.GetRawTime();
      if (earlierTime > laterTime) --laterDate;
      laterTime = earlierTime;
    }
    SetDayNumber(m_StartDate, laterDate);
  }
  if (m_StartTime.GetRawValue() < 0) {
    int32_t year, month, day, hour, minute, second, millisecond;
    time.GetValue(year, month, day, hour, minute, second, millisecond, true);
    if (hour >= 0) m_StartTime.SetValue(hour, minute, second, millisecond, true);
  }
  if ((m_StartDate.GetRawValue() >= 0 || m_StartTime.GetRawValue() >= 0) && time.IsDefinite()) {
    gnx::CTimestamp start;
    int32_t year, month, day, hour, minute, second, millisecond;
    m_StartDate.GetValue(year, month, day);
    m_StartTime.GetValue(hour, minute, second, millisecond, true);
    start.SetValue(year, month, day, hour, minute, second, millisecond, true);
    m_Time.Difference(time, start);
  }
  // 3. Extent and length, for a point with a position.
  if (point->m_Latitude != DBL_MAX) {
    const double lon = point->m_Longitude, lat = point->m_Latitude;
    if (lon < m_GeoMinX) m_GeoMinX = lon;
    if (lon > m_GeoMaxX) m_GeoMaxX = lon;
    if (lat < m_GeoMinY) m_GeoMinY = lat;
    if (lat > m_GeoMaxY) m_GeoMaxY = lat;
    m_IsVisible = true;
    if (m_LastLongitude != DBL_MAX) {
      const TDoublePoint segment[2] = {{m_LastLongitude, m_LastLatitude}, {lon, lat}};
      gnx::CGeoProjection geographic;
      m_Distance.SetValue(m_Distance.GetValue() + geographic.GetLengthInMeters(segment, 2));
    }
    m_LastLongitude = lon;
    m_LastLatitude = lat;
  }
  // 4. Average speed in km/h; 0 while no time has passed.
  const double seconds = static_cast<double>(m_Time.GetTotalMilliseconds()) / 1000;
  m_SpeedOnTrack = seconds > 0 ? m_Distance.GetValue() / seconds * 3.6 : 0;
  // 5.
  m_TrackPoints.Append(point);
}

CTrackPoint* CTrack::FindPoint(TCoord x, TCoord y, int32_t tolerance) {
  int32_t index = -1;
  if (!GetPoints()->Find(x, y, index, tolerance) || index < 0) return nullptr;
  if (static_cast<uint32_t>(index) >= m_TrackPoints.GetCount()) return nullptr;
  return m_TrackPoints.GetAt(static_cast<uint32_t>(index));
}

bool CTrack::IsStored() {
  if (m_TrackPoints.GetCount() == 0) return true;
  return gnx::IsPersistentObject(m_TrackPoints.GetAt(m_TrackPoints.GetCount() - 1)) && IsPersistent();
}

bool CTrack::UpdateVisibility(double minX, double minY, double maxX, double maxY) {
  gnx::CModificator guard(this);
  m_IsVisible = !(minX > m_GeoMaxX || m_GeoMinX > maxX || minY > m_GeoMaxY || m_GeoMinY > maxY);
  return m_IsVisible;
}

gnx::CPoints* CTrack::PointsInView(gnx::CCanvas* canvas, gnx::CPoints& clipped) {
  gnx::CPoints* points = GetPoints();
  gnx::CScaler* scaler = canvas->GetScaler();
  if (!scaler) return points;
  gnx::TRect mbr{};
  GetMbr(mbr);
  const gnx::TLongRect visible = scaler->GetVisibleBox();
  if (mbr.MinX >= visible.MinX && mbr.MinY >= visible.MinY && mbr.MaxX <= visible.MaxX && mbr.MaxY <= visible.MaxY)
    return points;
  const int64_t margin = (static_cast<int64_t>(visible.MaxX) - visible.MinX) / 8;
  points->ClipByRect(gnx::SaturateCoord(visible.MinX - margin), gnx::SaturateCoord(visible.MinY - margin),
                     gnx::SaturateCoord(visible.MaxX + margin), gnx::SaturateCoord(visible.MaxY + margin), clipped,
                     false);
  return &clipped;
}

void CTrack::PaintLine(gnx::CCanvas* canvas, gnx::CPoints* inView) {
  // A day at one fix a second puts thousands of points into one pixel at the town's
  // scale: the line goes through the track's own points a pixel apart, so that a
  // redraw costs what the screen shows.
  gnx::CScaler* scaler = canvas->GetScaler();
  std::vector<gnx::TPoint>& line = LinePoints();
  ThinOut(*inView, scaler ? scaler->ScreenToMap(1) : 0, line);
  // The thinned line lies within the box of the points it came from: a canvas that
  // would clip it to its view gets it as an array it can clip.
  gnx::TRect box{};
  inView->GetMbr(box);
  if (WithinView(canvas, box)) {
    canvas->Polyline(line.data(), static_cast<int32_t>(line.size()));
  } else {
    gnx::CPoints clippable(false);
    clippable.SetPoints(line.data(), static_cast<uint32_t>(line.size()));
    canvas->Polyline(&clippable);
  }
}

bool CTrack::DoPaint(gnx::CCanvas* canvas, gnx::TDrawParams* params) {
  // 1.
  if (params) params->m_Tools = &m_Tools;
  m_Tools.SetPrevToolType(0);
  // 2.
  if (GetPoints()->GetCount() == 0 || !canvas) return true;
  // 3-5. The line, clipped when it leaves the visible box.
  gnx::CPoints clipped(false);
  gnx::CPoints* inView = PointsInView(canvas, clipped);
  if (gnx::CGeoType::DoPaint(canvas, params)) return true;
  PaintLine(canvas, inView);
  // 6. The vertices, last to first, a mark's width apart.
  gnx::CScaler* scaler = canvas->GetScaler();
  std::vector<gnx::TPoint>& marks = MarkPoints();
  ThinOut(*inView, scaler ? scaler->ScreenToMap(kMarkSpacing) : 0, marks);
  m_Tools.SetPrevToolType(0);
  for (size_t i = marks.size(); i-- > 0;) {
    gnx::CGeoPoint vertex(marks[i].x, marks[i].y);
    vertex.DoPaint(canvas, params);
  }
  return true;
}

void CTrack::CheckSelf(gnx::CCanvas* canvas, gnx::TDrawParams* params) {
  if (params) params->m_Tools = &m_Tools;
  if (!canvas || GetPoints()->GetCount() == 0) return;
  gnx::CPoints clipped(false);
  gnx::CPoints* inView = PointsInView(canvas, clipped);
  if (!gnx::CGeoType::DoPaint(canvas, params)) PaintLine(canvas, inView);
  if (!params || params->m_CheckMode != gnx::cmVertices) {
    gnx::CPoly::CheckSelf(canvas, params);
    return;
  }
  // A check mark on the vertices a mark's width apart.
  PrepareCheck(canvas, params);
  gnx::CScaler* scaler = canvas->GetScaler();
  std::vector<gnx::TPoint>& marks = MarkPoints();
  ThinOut(*inView, scaler ? scaler->ScreenToMap(kMarkSpacing) : 0, marks);
  for (const gnx::TPoint& mark : marks) CheckPoint(canvas, mark.x, mark.y, false);
}

bool CTrack::ObjectToBuffer(gnx::CStream* stream) {
  if (!stream) return false;
  gnx::CPolyline::ObjectToBuffer(stream);
  m_Name.ObjectToBuffer(stream);
  stream->WriteU8(m_IsVisible ? 1 : 0);
  m_StartDate.ObjectToBuffer(stream);
  m_StartTime.ObjectToBuffer(stream);
  m_Time.ObjectToBuffer(stream);
  m_Distance.ObjectToBuffer(stream);
  stream->WriteDouble(m_SpeedOnTrack);
  for (double v : {m_GeoMinX, m_GeoMinY, m_GeoMaxX, m_GeoMaxY}) stream->WriteDouble(v);
  m_TrackPoints.ObjectToBuffer(stream);
  m_Tools.ObjectToBuffer(stream);
  return true;
}

bool CTrack::ObjectFromBuffer(gnx::CStream* stream) {
  if (!stream || !gnx::CPolyline::ObjectFromBuffer(stream) || !m_Name.ObjectFromBuffer(stream)) return false;
  uint8_t visible = 0;
  if (!stream->ReadU8(visible)) return false;
  m_IsVisible = visible != 0;
  if (!m_StartDate.ObjectFromBuffer(stream) || !m_StartTime.ObjectFromBuffer(stream) ||
      !m_Time.ObjectFromBuffer(stream) || !m_Distance.ObjectFromBuffer(stream) || !stream->ReadDouble(m_SpeedOnTrack))
    return false;
  for (double* v : {&m_GeoMinX, &m_GeoMinY, &m_GeoMaxX, &m_GeoMaxY})
    if (!stream->ReadDouble(*v)) return false;
  return m_TrackPoints.ObjectFromBuffer(stream) && m_Tools.ObjectFromBuffer(stream) && !stream->IsUnderflow();
}

uint32_t CTrack::GetPreferredSize() {
  return gnx::CPolyline::GetPreferredSize() + m_Name.GetPreferredSize() + 1 + m_StartDate.GetPreferredSize() +
         m_StartTime.GetPreferredSize() + m_Time.GetPreferredSize() + m_Distance.GetPreferredSize() + 8 + 4 * 8 +
         m_TrackPoints.GetPreferredSize() + m_Tools.GetPreferredSize();
}

}  // namespace qrl

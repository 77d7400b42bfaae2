// A recorded GPS position as a map point, and its stored form.
#include "tracks/track_point.h"

#include <cfloat>

#include "gnx/modificator.h"
#include "gnx/stream.h"
#include "gnxgeo/geo_projection.h"

namespace qrl {
namespace {

constexpr uint32_t kOwnSize = 8 + 8 + 8 + 4 + 4 + 4 + 8 + 8;  // time, values, two references

}  // namespace

CTrackPoint::CTrackPoint() : gnx::CGeoPoint(32767, 32767) {}

bool CTrackPoint::GetInscription(gnx::CString& text) { return gnx::CAnyObject::GetInscription(text); }

bool CTrackPoint::ConvertToProjection(gnx::CAnyProjection*, gnx::CAnyProjection* to, gnx::CGeoType*) {
  // A point with no position (the no-value mark DBL_MAX) has no place in any
  // projection: it keeps its map value, and the series never run on the mark.
  if (m_Latitude == DBL_MAX || m_Longitude == DBL_MAX) return false;
  gnx::CGeoProjection geographic;
  double x = 0, y = 0;
  geographic.ConvertToProjection(m_Longitude, m_Latitude, x, y, to);
  // A plane projection answers in its plane; the map's units are its to-database set
  // away. The simple projection's conversion already is that set.
  if (to && !dynamic_cast<gnx::CSimpleProjection*>(to)) {
    const gnx::CAnyProjection::TTransformKoef k = to->GetToDBKoef();
    const double planeX = x, planeY = y;
    x = k.Cx + k.Ax * planeX + k.Bx * planeY;
    y = k.Cy + k.By * planeX + k.Ay * planeY;
  }
  SetValue(gnx::ToCoord(x), gnx::ToCoord(y));
  return true;
}

void CTrackPoint::SetGeoPosition(double longitude, double latitude) {
  gnx::CModificator guard(this);
  m_Longitude = longitude;
  m_Latitude = latitude;
}

void CTrackPoint::GetMapPosition(TCoord& x, TCoord& y, gnx::CAnyProjection* projection) {
  ConvertToProjection(nullptr, projection, nullptr);
  GetValue(x, y);
}

void CTrackPoint::SetGpsData(CGpsData* record) {
  if (auto* coord = dynamic_cast<CCoordGpsData*>(record)) {
    gnx::CModificator guard(this);
    if (coord->m_Time.IsDateExist()) {
      m_Time = coord->m_Time;
    } else {
      // Only the time of day is the record's; the date part stays.
      int32_t year, month, day, h, mi, s, ms, hour, minute, second, millisecond;
      m_Time.GetValue(year, month, day, h, mi, s, ms, true);
      coord->m_Time.GetValue(h, mi, s, hour, minute, second, millisecond, true);
      gnx::CTimestamp time;  // parts of -1 leave their word empty
      time.SetValue(year, month, day, hour, minute, second, millisecond, true);
      m_Time = time;
    }
    m_Latitude = coord->m_Latitude;
    m_Longitude = coord->m_Longitude;
    m_Elevation = coord->m_Elevation;
    m_Course = coord->m_Course;
    m_Speed = coord->m_Speed;
  } else if (auto* satellites = dynamic_cast<CSatteliteGpsData*>(record)) {
    static_cast<CGpsData*>(satellites)->CopyTo(m_SatteliteData.Get());
  }
}

bool CTrackPoint::ObjectToBuffer(gnx::CStream* stream) {
  if (!stream) return false;
  gnx::CGeoPoint::ObjectToBuffer(stream);
  m_Time.ObjectToBuffer(stream);
  stream->WriteDouble(m_Latitude);
  stream->WriteDouble(m_Longitude);
  stream->WriteFloat(m_Elevation);
  stream->WriteFloat(m_Course);
  stream->WriteFloat(m_Speed);
  m_SatteliteData.ObjectToBuffer(stream);
  m_PrecisionData.ObjectToBuffer(stream);
  return true;
}

bool CTrackPoint::ObjectFromBuffer(gnx::CStream* stream) {
  // This class's own size: a derived form has read its part already.
  if (!stream || !stream->Expect(CTrackPoint::GetPreferredSize())) return false;
  if (!gnx::CGeoPoint::ObjectFromBuffer(stream) || !m_Time.ObjectFromBuffer(stream)) return false;
  stream->ReadDouble(m_Latitude);
  stream->ReadDouble(m_Longitude);
  stream->ReadFloat(m_Elevation);
  stream->ReadFloat(m_Course);
  stream->ReadFloat(m_Speed);
  return m_SatteliteData.ObjectFromBuffer(stream) && m_PrecisionData.ObjectFromBuffer(stream);
}

uint32_t CTrackPoint::GetPreferredSize() { return gnx::CGeoPoint::GetPreferredSize() + kOwnSize; }

}  // namespace qrl

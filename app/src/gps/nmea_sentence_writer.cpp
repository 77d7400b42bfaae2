// The sentence writer: one track point as one NMEA sentence.
#include <cmath>

#include "gps/nmea_parser.h"
#include "tracks/track_point.h"

namespace qrl {
namespace {

// "dddmm.mmmm," and its hemisphere letter ("N," when the value is above 0, so exactly
// 0 is "S,"). A missing value writes two empty fields: no position, rather than
// digits of the no-value mark that would read back as one.
void AppendCoordinate(gnx::CString& text, double degrees, const char16_t* positive, const char16_t* negative) {
  if (degrees == DBL_MAX) {
    text += u",,";
    return;
  }
  const double d = std::trunc(degrees);
  const double n = d * 100 + (degrees - d) * 60;
  text += gnx::CString::Format(u"%.4f,", std::fabs(n));
  text += n > 0 ? positive : negative;
}

// "%.1f," of a value, or the comma alone for none.
void AppendValue(gnx::CString& text, float value) {
  if (value == FLT_MAX)
    text += u",";
  else
    text += gnx::CString::Format(u"%.1f,", static_cast<double>(value));
}

}  // namespace

void CNmeaParser::WriteNmeaSentence(CTrackPoint* point, gnx::CString& text) {
  // 1.
  text.Clear();
  if (!point) return;
  // 3. The time in UTC; a point without one writes empty time and date fields.
  int32_t year, month, day, hour, minute, second, millisecond;
  point->m_Time.GetValue(year, month, day, hour, minute, second, millisecond, true);
  const gnx::CString time = hour >= 0 ? gnx::CString::Format(u"%02d%02d%02d.00", hour, minute, second) : gnx::CString();
  // 2, 4, 5.
  if (point->m_Elevation != FLT_MAX) {
    text += u"$GPGGA,";
    text += time;
    text += u",";
    AppendCoordinate(text, point->m_Latitude, u"N,", u"S,");
    AppendCoordinate(text, point->m_Longitude, u"E,", u"W,");
    text += u"1,";
    int32_t satellites = 3;
    if (point->m_SatteliteData.IsExist()) {
      const TSatelliteList& list = point->m_SatteliteData->m_Info;
      satellites = 0;
      for (uint32_t i = 0; i < list.m_Count && i < TSatelliteList::kCapacity; ++i)
        if (list.m_Satellites[i].m_Used) ++satellites;
    }
    text += gnx::CString::Format(u"%d,", satellites);
    text += u",";
    text += gnx::CString::Format(u"%.2f,", static_cast<double>(point->m_Elevation));
    text += u"M,,M,, ";
  } else {
    text += u"$GPRMC,";
    text += time;
    text += u",A,";
    AppendCoordinate(text, point->m_Latitude, u"N,", u"S,");
    AppendCoordinate(text, point->m_Longitude, u"E,", u"W,");
    AppendValue(text, point->m_Speed);
    AppendValue(text, point->m_Course);
    if (year >= 0) text += gnx::CString::Format(u"%02d%02d%02d", day, month, year % 100);
    text += u",,";
  }
  // 6. The checksum covers every character after "$", the blank ending a GGA too.
  uint32_t sum = 0;
  for (uint32_t i = 1; i < text.GetLength(); ++i) sum ^= text.GetAt(i) & 0xFF;
  text += gnx::CString::Format(u"*%02X\n", static_cast<int>(sum));
}

}  // namespace qrl

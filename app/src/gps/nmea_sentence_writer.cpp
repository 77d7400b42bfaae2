// The sentence writer: one track point as NMEA sentences.
#include <cmath>

#include "gps/nmea_parser.h"
#include "tracks/track_point.h"

namespace qrl {
namespace {

constexpr double kUnitsPerDegree = 600000.0;  // ten-thousandths of a minute

// What the sentences say of a point.
struct TFix {
  double m_Latitude, m_Longitude;
  float m_Elevation, m_Speed, m_Course;
  gnx::CTimestamp m_Time;
  int32_t m_Satellites;
};

// "ddmm.mmmm," (latitude, two digits of degrees) or "dddmm.mmmm," (longitude, three),
// with the leading zeros NMEA's fixed widths ask for, and the hemisphere letter ("N,"
// when the value is above 0, so exactly 0 is "S,"). The minutes are rounded once, so
// that 59.99996' carries into the degrees rather than reading "60.0000". A missing
// value, or one no coordinate holds, writes two empty fields: no position, rather than
// digits of the no-value mark that would read back as one.
void AppendCoordinate(gnx::CString& text, double degrees, bool longitude, const char16_t* positive,
                      const char16_t* negative) {
  const double size = std::fabs(degrees);
  if (!(size <= 180)) {
    text += u",,";
    return;
  }
  const auto units = static_cast<int32_t>(std::llround(size * kUnitsPerDegree));
  const int32_t whole = units / static_cast<int32_t>(kUnitsPerDegree);
  const int32_t minutes = units % static_cast<int32_t>(kUnitsPerDegree);
  text +=
      gnx::CString::Format(longitude ? u"%03d%02d.%04d," : u"%02d%02d.%04d,", whole, minutes / 10000, minutes % 10000);
  text += degrees > 0 ? positive : negative;
}

void AppendPosition(gnx::CString& text, const TFix* point) {
  AppendCoordinate(text, point->m_Latitude, false, u"N,", u"S,");
  AppendCoordinate(text, point->m_Longitude, true, u"E,", u"W,");
}

// "%.1f," of a value, or the comma alone for none.
void AppendValue(gnx::CString& text, float value) {
  if (value == FLT_MAX)
    text += u",";
  else
    text += gnx::CString::Format(u"%.1f,", static_cast<double>(value));
}

// The time in UTC as hhmmss.00; a point without one writes an empty field.
gnx::CString TimeField(const TFix* point) {
  int32_t year, month, day, hour, minute, second, millisecond;
  point->m_Time.GetValue(year, month, day, hour, minute, second, millisecond, true);
  return hour >= 0 ? gnx::CString::Format(u"%02d%02d%02d.00", hour, minute, second) : gnx::CString();
}

void AppendGga(gnx::CString& text, const TFix* point) {
  text += u"$GPGGA,";
  text += TimeField(point);
  text += u",";
  AppendPosition(text, point);
  text += u"1,";
  text += gnx::CString::Format(u"%02d,", point->m_Satellites);
  text += u",";
  text += gnx::CString::Format(u"%.2f,", static_cast<double>(point->m_Elevation));
  text += u"M,,M,, ";
}

void AppendRmc(gnx::CString& text, const TFix* point) {
  int32_t year, month, day, hour, minute, second, millisecond;
  point->m_Time.GetValue(year, month, day, hour, minute, second, millisecond, true);
  text += u"$GPRMC,";
  text += TimeField(point);
  text += u",A,";
  AppendPosition(text, point);
  AppendValue(text, point->m_Speed);
  AppendValue(text, point->m_Course);
  if (year >= 0) text += gnx::CString::Format(u"%02d%02d%02d", day, month, year % 100);
  text += u",,";
}

// The checksum covers every character after the sentence's "$", the blank ending a GGA
// too; then the line feed alone.
void AppendChecksum(gnx::CString& text, uint32_t start) {
  uint32_t sum = 0;
  for (uint32_t i = start + 1; i < text.GetLength(); ++i) sum ^= text.GetAt(i) & 0xFF;
  text += gnx::CString::Format(u"*%02X\n", static_cast<int>(sum));
}

}  // namespace

void CNmeaParser::WriteNmeaSentence(CTrackPoint* point, gnx::CString& text) { WritePoint(point, text, false); }

void CNmeaParser::WriteNmeaSentences(CTrackPoint* point, gnx::CString& text) { WritePoint(point, text, true); }

void CNmeaParser::WritePoint(CTrackPoint* point, gnx::CString& text, bool withRmc) {
  text.Clear();
  if (!point) return;
  // The satellites are the used entries of the point's record, 3 without one.
  TFix fix{
      point->m_Latitude, point->m_Longitude, point->m_Elevation, point->m_Speed, point->m_Course, point->m_Time, 3};
  if (point->m_SatteliteData.IsExist()) {
    const TSatelliteList& list = point->m_SatteliteData->m_Info;
    fix.m_Satellites = 0;
    for (uint32_t i = 0; i < list.m_Count && i < TSatelliteList::kCapacity; ++i)
      if (list.m_Satellites[i].m_Used) ++fix.m_Satellites;
  }
  if (fix.m_Elevation == FLT_MAX) {
    AppendRmc(text, &fix);
    AppendChecksum(text, 0);
    return;
  }
  AppendGga(text, &fix);
  AppendChecksum(text, 0);
  if (!withRmc) return;
  const uint32_t start = text.GetLength();
  AppendRmc(text, &fix);
  AppendChecksum(text, start);
}

}  // namespace qrl

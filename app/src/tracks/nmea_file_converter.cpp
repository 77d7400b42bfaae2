// Tracks as files of NMEA 0183 sentences, read and written.
#include "tracks/nmea_file_converter.h"

#include <cfloat>

#include "gnx/ptr.h"
#include "gps/gps_data.h"
#include "gps/nmea_parser.h"
#include "shell/program_ids.h"
#include "tracks/file_encoding.h"
#include "tracks/track_point.h"

namespace qrl {

void CNmeaFileConverter::GetFileFilters(gnx::CPtrArray<gnx::CString>* list, bool tracks) {
  if (!list || !tracks) return;
  for (const char16_t* text : {u"NMEA Text File (*.vtr)", u"*.vtr", u"NMEA Text File (*.nmea)", u"*.nmea"})
    list->Append(new gnx::CString(text));
}

uint32_t CNmeaFileConverter::GetFilterCount(bool tracks) { return tracks ? 2 : 0; }

void CNmeaFileConverter::DoPrepare() {
  CFileConverter::DoPrepare();
  AddCommand(u"", u"file_body", nullptr, false);
}

TTrackFilter* CNmeaFileConverter::Filter() {
  if (m_Owner)
    if (TTrackFilter* filter = m_Owner->GetTrackFilter()) return filter;
  return &m_OwnFilter;
}

namespace {

// Strings of the program's table: the progress of a read, with the filter's rule.
constexpr uint32_t kByTimeString = kStrFilterByTime, kByDistanceString = kStrFilterByDistance;

// A receiver sends one fix as several sentences (GGA with the altitude, RMC with the
// date, speed and course), each with the fix's time of day: they are one moment.
bool IsSameMoment(const CTrackPoint* point, const CGpsData* record) {
  const int32_t time = record->m_Time.GetRawTime();
  return time >= 0 && point->m_Time.GetRawTime() == time;
}

// Takes what the record says into the point of the same moment, keeping what the
// point has and the record does not carry (the altitude when an RMC follows the GGA).
void Complete(CTrackPoint* point, CGpsData* record) {
  auto* fix = dynamic_cast<CCoordGpsData*>(record);
  if (!fix) return;
  CCoordGpsData merged;
  fix->CopyTo(&merged);
  if (merged.m_Elevation == FLT_MAX) merged.m_Elevation = point->GetElevation();
  if (merged.m_Speed == FLT_MAX) merged.m_Speed = point->GetSpeed();
  if (merged.m_Course == FLT_MAX) merged.m_Course = point->GetCourse();
  if (merged.m_Latitude == DBL_MAX || merged.m_Longitude == DBL_MAX) {
    merged.m_Latitude = point->m_Latitude;
    merged.m_Longitude = point->m_Longitude;
  }
  point->SetGpsData(&merged);
}

// The progress text names the filter's rule, so that a person who sees fewer points
// than the file has fixes knows why.
gnx::CString FilterProgressFormat(const TTrackFilter& filter) {
  if (filter.m_ByTime)
    return CFileConverter::ProgramText(kByTimeString, u"%d points: the track filter takes points at least %d s apart");
  return CFileConverter::ProgramText(kByDistanceString,
                                     u"%d points: the track filter takes points at least %d m apart");
}

// The field of a refused sentence by name, a string of the program's table (0: none).
uint32_t FieldString(CNmeaParser::TField field) {
  static constexpr struct {
    CNmeaParser::TField m_Field;
    uint32_t m_String;
  } kNames[] = {{CNmeaParser::kTimeField, kStrFieldTime},
                {CNmeaParser::kDateField, kStrFieldDate},
                {CNmeaParser::kLatitudeField, kStrFieldLatitude},
                {CNmeaParser::kLongitudeField, kStrFieldLongitude},
                {CNmeaParser::kFixQualityField, kStrFieldFixQuality},
                {CNmeaParser::kElevationField, kStrFieldAltitude},
                {CNmeaParser::kSpeedField, kStrFieldSpeed},
                {CNmeaParser::kCourseField, kStrFieldCourse}};
  for (const auto& name : kNames)
    if (name.m_Field == field) return name.m_String;
  return 0;
}

int32_t FilterValue(const TTrackFilter& filter) {
  if (!filter.m_ByTime) return static_cast<int32_t>(filter.m_MinDistance);
  return static_cast<int32_t>(filter.m_MinInterval.GetTotalMilliseconds() / 1000);
}

}  // namespace

bool CNmeaFileConverter::ReadTrack(gnxsys::CTextFile* file, CTrack* track) {
  if (!file || !track) return false;
  BeginRead();
  CNmeaParser parser;
  parser.SetCoordinatesOnly(true);
  // The point of the latest moment; it goes into the track once the filter passed it
  // and a record of another moment (or the end of the file) shows it complete. Records
  // of its own moment complete it: before, a GGA's point that passed was closed, the
  // RMC of the same second began a second point at the same place (without the
  // altitude), and the first point was written twice when the track was saved.
  gnx::CPtr<CTrackPoint> point;
  bool accepted = false;
  TTrackFilter* filter = Filter();
  filter->Reset();
  const gnx::CString format = FilterProgressFormat(*filter);
  const int32_t rule = FilterValue(*filter);
  auto append = [&]() {
    if (point.IsExist() && accepted) {
      track->AppendPoint(point.Get(), m_TargetProjection.Get());
      Report(gnx::CString::Format(format.GetBuffer(), static_cast<int32_t>(GetTrackPointCount(track)), rule));
    } else {
      point.Remove();  // refused: nobody's
    }
    point = nullptr;
    accepted = false;
  };
  // The line of the sentence being collected: the count of line ends before it.
  uint32_t line = 1, sentenceLine = 1;
  CFileUnits units(file);
  uint8_t byte = 0;
  while (units.NextByte(byte)) {
    // Stopped: the points appended so far stay; the one not yet appended is nobody's.
    if (m_Owner && !m_Owner->IsRunning()) {
      point.Remove();
      return false;
    }
    if (byte == '$') sentenceLine = line;
    if (byte == '\n') ++line;
    if (!parser.PutChar(byte)) continue;
    CGpsData* record = parser.Parse();
    if (const uint32_t refused = FieldString(parser.GetRefusedField())) LeaveOutLineForField(sentenceLine, refused);
    if (!record) continue;
    if (point.IsExist() && IsSameMoment(point.Get(), record)) {
      Complete(point.Get(), record);
      // The moment the filter took may have gained its date.
      if (accepted && filter->m_ByTime) filter->m_LastTime = point->m_Time;
    } else {
      append();
      point = new CTrackPoint;
      point->SetGpsData(record);
    }
    if (!accepted) accepted = filter->Accept(point.Get());
    if (m_Owner && !m_Owner->IsRunning()) {
      point.Remove();
      return false;
    }
  }
  append();
  ReportLinesLeftOut();
  if (GetTrackPointCount(track) > 0) return true;
  // A file of waypoint or route sentences only, or of fixes without a position.
  NoticeNothingRead(kStrNoPositionSentence, u"The file has no GGA, RMC or GLL sentence with a position");
  return false;
}

bool CNmeaFileConverter::WriteTrack(CTrack* track, gnxsys::CTextFile* file) {
  if (!track) return false;
  const gnx::CString format = ProgressFormat();
  const uint32_t count = GetTrackPointCount(track);
  for (uint32_t i = 0; i < count; ++i) {
    if (m_Owner && !m_Owner->IsRunning()) return false;
    CTrackPoint* point = GetTrackPoint(track, i);
    if (!point) continue;
    CNmeaParser::WriteNmeaSentences(point, m_Text);
    Write(file, m_Text);
    Report(gnx::CString::Format(format.GetBuffer(), static_cast<int32_t>(i)));
  }
  return true;
}

}  // namespace qrl

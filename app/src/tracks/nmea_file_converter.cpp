#include "qrl/nmea_file_converter.h"

#include "gnx/ptr.h"
#include "qrl/nmea_parser.h"
#include "qrl/track_point.h"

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

bool CNmeaFileConverter::ReadTrack(gnxsys::CTextFile* file, CTrack* track) {
  if (!file || !track) return false;
  CNmeaParser parser;
  parser.SetCoordinatesOnly(true);
  gnx::CPtr<CTrackPoint> point;
  const gnx::CString format = ProgressFormat();
  TTrackFilter* filter = Filter();
  filter->Reset();
  char byte = 0;
  while (file->ReadChar(byte)) {
    if (m_Owner && !m_Owner->IsRunning()) {
      point.Remove();
      return false;
    }
    if (!parser.PutChar(static_cast<uint8_t>(byte))) continue;
    CGpsData* record = parser.Parse();
    if (!record) continue;
    if (!point.IsExist()) point = new CTrackPoint;
    point->SetGpsData(record);
    if (!filter->Accept(point.Get())) continue;
    track->AppendPoint(point.Get(), m_TargetProjection.Get());
    point = nullptr;
    Report(gnx::CString::Format(format.GetBuffer(), static_cast<int32_t>(GetTrackPointCount(track))));
    if (m_Owner && !m_Owner->IsRunning()) return false;
  }
  // A point the filter never passed is nobody's.
  point.Remove();
  return GetTrackPointCount(track) > 0;
}

bool CNmeaFileConverter::WriteTrack(CTrack* track, gnxsys::CTextFile* file) {
  if (!track) return false;
  const gnx::CString format = ProgressFormat();
  const uint32_t count = GetTrackPointCount(track);
  for (uint32_t i = 0; i < count; ++i) {
    if (m_Owner && !m_Owner->IsRunning()) return false;
    CTrackPoint* point = GetTrackPoint(track, i);
    if (!point) continue;
    CNmeaParser::WriteNmeaSentence(point, m_Text);
    Write(file, m_Text);
    Report(gnx::CString::Format(format.GetBuffer(), static_cast<int32_t>(i)));
  }
  return true;
}

}  // namespace qrl

// The OziExplorer track and waypoint formats.
#include "tracks/ozi_file_converter.h"

#include <cmath>
#include <iterator>
#include <vector>

#include "gnx/timestamp.h"
#include "gnxgeo/geo_tools.h"
#include "gnxgraphics/pen.h"
#include "gps/number_field.h"
#include "shell/program_ids.h"
#include "shell/resource_instance.h"

namespace qrl {

namespace {

// Month abbreviations of the date field: other programs read English ones whatever
// language this program shows.
constexpr const char16_t* kMonths[12] = {u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun",
                                         u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};

uint32_t WholeNumber(double value, uint32_t limit) {
  if (!(value > 0)) return 0;
  return value >= limit ? limit : static_cast<uint32_t>(value);
}

gnx::CLineTool* LineTool(CTrack* track, bool create) {
  return static_cast<gnx::CLineTool*>(CFileConverter::GetTrackTools(track)->GetTool(gnx::CGeoTools::kLine, create));
}

}  // namespace

// --- CPltFileConverter ---

CPltFileConverter::CPltFileConverter() {
  m_PltEvents[0].Set(kPenWidth, this);
  m_PltEvents[1].Set(kTrackColor, this);
  m_PltEvents[2].Set(kPointDay, this);
}

void CPltFileConverter::GetFileFilters(gnx::CPtrArray<gnx::CString>* list, bool tracks) {
  if (!list || !tracks) return;
  list->Append(new gnx::CString(u"Track Point File (*.plt)"));
  list->Append(new gnx::CString(u"*.plt"));
}

uint32_t CPltFileConverter::GetFilterCount(bool tracks) { return tracks ? 1 : 0; }
const char16_t* CPltFileConverter::GetDefaultExtension() { return u"plt"; }
const char16_t* CPltFileConverter::GetDateFormat() { return u"DD-MMM-YY"; }

void CPltFileConverter::DoPrepare() {
  CFileConverter::DoPrepare();
  AddCommand(u"pen_width_tag", u"", &m_PltEvents[0], false);
  AddCommand(u"track_color_tag", u"", &m_PltEvents[1], false);
  AddCommand(u"point_day_tag", u"", &m_PltEvents[2], false);
  // Fields 5 to 7 (day number, date, time) may each be empty, as other programs write
  // them; the rest of the list is optional because the engine refuses an empty rule.
  AddCommand(u"trackpoint_define",
             u"latitude_tag, longitude_tag, string_stub,elevation_tag [, [point_day_tag] [, [date_tag] [, "
             u"[time_tag] ] ] ] line_end",
             nullptr, false);
  AddCommand(u"trackpoint_list", u"trackpoint_define [trackpoint_list]", nullptr, false);
  AddCommand(u"track_inscription", u"track_name_tag [track_inscription]", nullptr, false);
  AddCommand(u"track_header_define",
             u"projection_tag line_end Altitude is in Feet line_end string_stub string_stub line_end string_stub, "
             u"pen_width_tag, track_color_tag, [track_inscription] ,string_stub [, string_stub, string_stub, "
             u"string_stub ] line_end string_stub line_end trackpoint_list",
             nullptr, false);
  AddCommand(u"file_body", u"OziExplorer Track Point File Version string_stub line_end track_header_define", nullptr,
             false);
  AddCommand(u"", u"file_body", nullptr, false);
  m_PrevPltEvent = 0;
}

bool CPltFileConverter::OnCheckEvent(uint32_t code, gnx::CQuery*, const char16_t* word) {
  if (code != kDate && code != kTime) return true;
  for (const char16_t* at = word; *at; ++at) {
    if (code == kTime && *at == u':') return true;
    if (code == kDate && !(*at >= u'0' && *at <= u'9') && *at != u'-' && *at != u'.' && *at != u'/') return true;
  }
  return false;
}

gnx::CString CPltFileConverter::GetFieldName(uint32_t field) {
  static constexpr uint32_t kNames[] = {kStrFieldLatitude,  kStrFieldLongitude, kStrFieldSegment, kStrFieldAltitude,
                                        kStrFieldDayNumber, kStrFieldDate,      kStrFieldTime,    kStrFieldExtra};
  if (field < 1 || field > std::size(kNames)) return CFileConverter::GetFieldName(field);
  gnx::CString name = LoadProgramString(kNames[field - 1]);
  return name.IsEmpty() ? CFileConverter::GetFieldName(field) : name;
}

bool CPltFileConverter::OnEvent(uint32_t code, gnx::CQuery* query, const char16_t* word) {
  if (code != m_PrevPltEvent) {
    m_PrevPltEvent = code;
    switch (code) {
      case kLatitude:
        BeginPoint();
        m_HasDayNumber = false;
        break;
      // A pen field that is no number leaves the track's own pen as it is.
      case kPenWidth:
        GetField(query, word, m_Line);
        if (double width = 0; m_Track.IsExist() && ReadNumberBetweenBlanks(m_Line, kSignedNumber, width))
          LineTool(m_Track.Get(), true)->GetPen()->SetWidth(static_cast<int32_t>(WholeNumber(width, 30)));
        break;
      case kTrackColor:
        GetField(query, word, m_Line);
        if (double colour = 0; m_Track.IsExist() && ReadNumberBetweenBlanks(m_Line, kSignedNumber, colour))
          LineTool(m_Track.Get(), true)->GetPen()->SetColor(static_cast<int32_t>(WholeNumber(colour, 0xFFFFFF)));
        break;
      case kPointDay: {
        GetField(query, word, m_Line);
        double days = 0;
        if (!ReadNumberBetweenBlanks(m_Line, kSignedNumber, days)) {
          RefusePoint(query, kStrFieldDayNumber);
        } else if (days != 0 && m_Point.IsExist()) {
          SetDayNumber(m_Point->m_Time, days, false);
          m_HasDayNumber = true;
        }
        break;
      }
      case kDate:
      case kTime:
        // The day number gives the moment; the date and time fields are then only text.
        if (m_HasDayNumber) return true;
        // Without it the point's moment is the text's; a text that does not read
        // leaves the line out, and the lines after it are read.
        if (!CFileConverter::OnEvent(code, query, word))
          RefusePoint(query, code == kDate ? kStrFieldDate : kStrFieldTime);
        return true;
      default:
        break;
    }
  } else if ((code == kDate || code == kTime) && m_HasDayNumber) {
    return true;
  }
  return CFileConverter::OnEvent(code, query, word);
}

void CPltFileConverter::PrepareText() {
  MendHeader();
  LeaveOutMisshapenLines();
}

void CPltFileConverter::MendHeader() {
  // Line 5: after the fourth line end.
  const char16_t* text = m_Text.GetBuffer();
  const uint32_t length = m_Text.GetLength();
  uint32_t begin = 0;
  for (int lines = 0; lines < 4; ++lines) {
    while (begin < length && text[begin] != u'\n') ++begin;
    if (begin >= length) return;
    ++begin;
  }
  uint32_t end = begin;
  while (end < length && text[end] != u'\n' && text[end] != u'\r') ++end;
  std::vector<uint32_t> commas;
  for (uint32_t i = begin; i < end; ++i)
    if (text[i] == u',') commas.push_back(i);
  if (commas.size() + 1 <= kHeaderFields) return;
  // Fields 1-4 up to the name's first comma, then the last four fields.
  const uint32_t nameEnd = commas[kNameField];
  const uint32_t tail = commas[commas.size() - (kHeaderFields - kNameField - 1)];
  gnx::CString mended;
  mended.Append(text, nameEnd);
  mended.Append(text + tail, length - tail);
  m_Text = mended;
}

void CPltFileConverter::LeaveOutMisshapenLines() {
  // A point line with more than seven fields or fewer than four is left out here, its
  // line end kept, in one pass: the grammar would refuse each in a run of the whole
  // text of its own.
  const uint32_t length = m_Text.GetLength();
  gnx::CString kept;
  kept.Reserve(length);
  uint32_t line = 1;
  for (uint32_t begin = 0; begin < length; ++line) {
    uint32_t end = begin, commas = 0;
    bool filled = false;
    for (; end < length && m_Text.GetAt(end) != u'\n'; ++end) {
      const char16_t c = m_Text.GetAt(end);
      if (c == u',') ++commas;
      if (c != u' ' && c != u'\r' && c != u'\t') filled = true;
    }
    const uint32_t fields = commas + 1;
    if (line > GetHeaderLines() && filled && (fields < kLeastPointFields || fields > kPointFields)) {
      // The first field missing, or the first one too many.
      LeaveOutLine(line, fields < kLeastPointFields ? fields + 1 : kPointFields + 1);
    } else {
      kept.Append(m_Text.GetBuffer() + begin, end - begin);
    }
    if (end < length) kept += u"\n";
    begin = end + 1;
  }
  m_Text = kept;
}

bool CPltFileConverter::WriteTrack(CTrack* track, gnxsys::CTextFile* file) {
  if (!track) return false;
  Write(file, u"OziExplorer Track Point File Version 2.1\n");
  Write(file, u"WGS 84\n");
  Write(file, u"Altitude is in Feet\n");
  Write(file, u"Reserved 3\n");
  int32_t width = 1, color = 0;
  if (gnx::CLineTool* tool = LineTool(track, false); tool && tool->HasPen()) {
    width = tool->GetPen()->GetWidth();
    color = tool->GetPen()->GetColor();
  }
  Write(file, gnx::CString::Format(u"0,%d,%d,%S,0,0,2,0\n", width, color, NoCommas(track->m_Name).GetBuffer()));
  uint32_t count = GetTrackPointCount(track);
  Write(file, gnx::CString::Format(u"%d\n", static_cast<int32_t>(count)));
  for (uint32_t i = 0; i < count; ++i) {
    CTrackPoint* point = GetTrackPoint(track, i);
    if (!point) continue;
    Write(file, gnx::CString::Format(u"%.6f,  %.6f,", point->m_Latitude, point->m_Longitude));
    Write(file, gnx::CString::Format(u"%d,%d", i == 0 ? 1 : 0, ElevationFeet(GetElevation(point))));
    int32_t y, mo, d, h, mi, s, ms;
    point->m_Time.GetValue(y, mo, d, h, mi, s, ms, true);
    if (point->m_Time.IsDateExist()) {
      Write(file, gnx::CString::Format(u",%.7f,%02d-%S-%02d, %02d:%02d:%02d", DayNumber(point->m_Time), d,
                                       kMonths[(mo - 1) % 12], y % 100, h < 0 ? 0 : h, mi < 0 ? 0 : mi,
                                       s < 0 ? 0 : s));
    } else if (point->m_Time.GetRawTime() >= 0) {
      // Every line has its seven fields: without a date the day number is 0 (no
      // moment) and the time of day stands alone.
      Write(file, gnx::CString::Format(u",0,, %02d:%02d:%02d", h, mi, s));
    } else {
      Write(file, u",0,,");
    }
    Write(file, u"\n");
  }
  return true;
}

// --- CWptFileConverter ---

CWptFileConverter::CWptFileConverter() {
  m_WptEvents[0].Set(kDelphiTime, this);
  m_WptEvents[1].Set(kPointNumber, this);
}

void CWptFileConverter::GetFileFilters(gnx::CPtrArray<gnx::CString>* list, bool tracks) {
  if (!list || tracks) return;
  list->Append(new gnx::CString(u"Waypoint File (*.wpt)"));
  list->Append(new gnx::CString(u"*.wpt"));
}

uint32_t CWptFileConverter::GetFilterCount(bool tracks) { return tracks ? 0 : 1; }
const char16_t* CWptFileConverter::GetDefaultExtension() { return u"wpt"; }

void CWptFileConverter::DoPrepare() {
  CFileConverter::DoPrepare();
  AddCommand(u"delphi_time_tag", u"", &m_WptEvents[0], false);
  AddCommand(u"point_number_tag", u"", &m_WptEvents[1], false);
  AddCommand(u"string_list", u"[string_stub] [,string_list] [,]", nullptr, false);
  AddCommand(u"waypoint_define",
             u"point_number_tag,[point_name_tag], latitude_tag, longitude_tag, [delphi_time_tag],[string_stub], "
             u"[string_stub], [string_stub], [string_stub],[string_stub],[point_comment_tag] [, [string_stub] [, "
             u"[string_stub] [, [string_stub] [, [elevation_tag] [, string_list] ] ] ] ] line_end",
             nullptr, false);
  AddCommand(u"waypoint_list", u"waypoint_define [waypoint_list]", nullptr, false);
  // Line 4 is one word, or "Reserved" and a word as other programs write it.
  AddCommand(u"file_body",
             u"OziExplorer Waypoint File Version string_stub line_end projection_tag line_end Reserved string_stub "
             u"line_end [Reserved] string_stub line_end waypoint_list",
             nullptr, false);
  AddCommand(u"", u"file_body", nullptr, false);
  m_PrevWptEvent = 0;
}

bool CWptFileConverter::OnEvent(uint32_t code, gnx::CQuery* query, const char16_t* word) {
  if (code != m_PrevWptEvent) {
    m_PrevWptEvent = code;
    if (code == kDelphiTime) {
      GetField(query, word, m_Line);
      // The moment as the file gives it (it was cut to its day, and every waypoint came
      // back at midnight).
      double days = 0;
      if (!ReadNumberBetweenBlanks(m_Line, kSignedNumber, days)) RefusePoint(query, kStrFieldDayNumber);
      else if (m_Point.IsExist()) SetDayNumber(m_Point->m_Time, days, false);
    } else if (code == kPointNumber) {
      if (!CFileConverter::OnEvent(code, query, word)) return false;
      BeginPoint();
    }
  }
  return CFileConverter::OnEvent(code, query, word);
}

bool CWptFileConverter::WriteWaypoints(gnx::CPtrArray<CWaypoint>* list, gnxsys::CTextFile* file) {
  if (!list) return false;
  Write(file, u"OziExplorer Waypoint File Version 1.1\n");
  Write(file, u"WGS 84\n");
  Write(file, u"Reserved 2\n");
  Write(file, u"garmin\n");
  for (uint32_t i = 0; i < list->GetCount(); ++i) {
    CWaypoint* point = list->GetAt(i);
    if (!point) continue;
    Write(file, gnx::CString::Format(u"%d,", static_cast<int32_t>(i + 1)));
    Write(file, NoCommas(point->m_Name));
    Write(file, gnx::CString::Format(u",%.6f,  %.6f,", point->m_Latitude, point->m_Longitude));
    if (point->m_Time.IsDateExist()) Write(file, gnx::CString::Format(u"%.7f", DayNumber(point->m_Time)));
    Write(file, u", 0, 1, 3, 0,  65535,");
    Write(file, NoCommas(point->m_Comment.Left(40)));
    Write(file, u", 0, 0, 0, ");
    Write(file, gnx::CString::Format(u"%d,", ElevationFeet(GetElevation(point))));
    Write(file, u"6, 0, 17 \n");
  }
  return true;
}

}  // namespace qrl

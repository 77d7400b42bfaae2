// The plain text track and waypoint format.
#include "tracks/text_file_converter.h"

#include <cmath>

#include "gps/number_field.h"
#include "shell/program_ids.h"

namespace qrl {

// Reads and writes comma-separated text in which WP lines are waypoints and TP lines are track
// points. DoPrepare adds this format's grammar to the base class's, and OnEvent then receives the
// matched words one at a time. Plain decimal degrees go to the base class, but DMX and DMSX
// coordinates span several words, so they gather in m_Line until the event code changes and
// ConvertCoordinate turns them into degrees. The event objects are bound by position: the five
// codes must run on from kDmxLatitude in the order DoPrepare indexes them. Both writers use only
// the D form.
CTextFileConverter::CTextFileConverter() {
  for (uint32_t i = 0; i < 5; ++i) m_TextEvents[i].Set(kDmxLatitude + i, this);
}

// One filter is two entries, a label and then its pattern, so GetFilterCount answers 1 for these
// two strings. The flag is ignored because the format holds both tracks and waypoints.
void CTextFileConverter::GetFileFilters(gnx::CPtrArray<gnx::CString>* list, bool) {
  if (!list) return;
  list->Append(new gnx::CString(u"Text File (*.txt)"));
  list->Append(new gnx::CString(u"*.txt"));
}

uint32_t CTextFileConverter::GetFilterCount(bool) { return 1; }
const char16_t* CTextFileConverter::GetDefaultExtension() { return u"txt"; }
bool CTextFileConverter::OnCheckEvent(uint32_t, gnx::CQuery*, const char16_t*) { return true; }

void CTextFileConverter::DoPrepare() {
  CFileConverter::DoPrepare();
  // A command made by one has no text of its own and raises an event; one made by rule only
  // combines other commands and raises none.
  auto one = [this](const char16_t* name, gnx::CLanguageEvent* event) { AddCommand(name, u"", event, false); };
  auto rule = [this](const char16_t* name, const char16_t* text) { AddCommand(name, text, nullptr, false); };
  AddCommand(u"waypoint_tag", u"WP", &m_TextEvents[4], false);
  AddCommand(u"trackpoint_tag", u"TP", &m_TextEvents[4], false);
  rule(u"D_formated_coord", u"latitude_tag, longitude_tag");
  // Degrees and minutes share one event, which is how OnEvent knows that they belong to the same
  // coordinate.
  one(u"DMX_lati_degrees_item", &m_TextEvents[0]);
  one(u"DMX_lati_minutes_item", &m_TextEvents[0]);
  one(u"DMX_long_degrees_item", &m_TextEvents[1]);
  one(u"DMX_long_minutes_item", &m_TextEvents[1]);
  rule(u"DMX_latitude_tag", u"DMX_lati_degrees_item, DMX_lati_minutes_item");
  rule(u"DMX_longitude_tag", u"DMX_long_degrees_item, DMX_long_minutes_item");
  rule(u"DMX_formated_coord", u"DMX_latitude_tag, DMX_longitude_tag");
  one(u"DMSX_lati_degrees_item", &m_TextEvents[2]);
  one(u"DMSX_lati_minutes_item", &m_TextEvents[2]);
  one(u"DMSX_lati_second_item", &m_TextEvents[2]);
  one(u"DMSX_long_degrees_item", &m_TextEvents[3]);
  one(u"DMSX_long_minutes_item", &m_TextEvents[3]);
  one(u"DMSX_long_second_item", &m_TextEvents[3]);
  rule(u"DMSX_latitude_tag", u"DMSX_lati_degrees_item, DMSX_lati_minutes_item, DMSX_lati_second_item ");
  rule(u"DMSX_longitude_tag", u"DMSX_long_degrees_item, DMSX_long_minutes_item, DMSX_long_second_item");
  rule(u"DMSX_formated_coord", u"DMSX_latitude_tag, DMSX_longitude_tag");
  // The field after the last comma may be empty (the writer's own lines end so): the
  // engine refuses a rule that takes no word, so the rest of the list is optional.
  rule(u"string_list", u" [ string_stub ] [ , [string_list] ]");
  rule(u"D_formated_waypoint", u"D, [point_name_tag], D_formated_coord");
  rule(u"DMX_formated_waypoint", u"DMX, point_name_tag, DMX_formated_coord");
  rule(u"DMSX_formated_waypoint", u"DMSX, point_name_tag, DMSX_formated_coord");
  rule(u"waypoint_define",
       u"waypoint_tag,D_formated_waypoint| DMX_formated_waypoint| DMSX_formated_waypoint,date_tag, time_tag, "
       u"[point_comment_tag] [ , A|B|C|D ][,string_list] line_end");
  rule(u"D_formated_trackpoint", u"D,   D_formated_coord");
  rule(u"DMX_formated_trackpoint", u"DMX, DMX_formated_coord");
  rule(u"DMSX_formated_trackpoint", u"DMSX,DMSX_formated_coord");
  rule(u"trackpoint_define",
       u"trackpoint_tag,D_formated_trackpoint| DMX_formated_trackpoint| DMSX_formated_trackpoint,date_tag,time_tag, "
       u"string_list line_end");
  // The list mixes both kinds of record, so one file may hold WP and TP lines in any order.
  rule(u"waypoint_list", u" waypoint_define | trackpoint_define [waypoint_list]");
  rule(u"file_body", u"[DATUM,projection_tag line_end][waypoint_list]");
  rule(u"", u"file_body");
  // Forgets the last event of an earlier read, so that its coordinate is not converted at the
  // first word of this one.
  m_PrevTextEvent = 0;
}

// Part numbers start at 0. An empty part counts as 0 and succeeds; only text that is no number
// fails. m_Part is overwritten by each call.
bool CTextFileConverter::ReadPart(uint32_t index, double& value) {
  m_Part = m_Line.GetPartOfString(index, u",");
  value = 0;  // a missing part
  return m_Part.IsEmpty() || ReadNumberBetweenBlanks(m_Part, kSignedNumber, value);
}

bool CTextFileConverter::ReadSixtieths(uint32_t index, double& value) {
  // Beyond 60, or below 0, a damaged field would move the point by whole degrees.
  return ReadPart(index, value) && !std::signbit(value) && value <= kSixtieths;
}

// With seconds, "50,27,30" gives 50 + (27 + 30/60)/60 = 50.458333. Without them seconds stays 0
// and the same formula serves. On failure value is left untouched.
bool CTextFileConverter::ConvertCoordinate(bool withSeconds, double& value) {
  double degrees = 0, minutes = 0, seconds = 0;
  if (!ReadPart(0, degrees) || !ReadSixtieths(1, minutes) || (withSeconds && !ReadSixtieths(2, seconds))) return false;
  // The sign belongs to the whole value: -50°27' is -50.45, and -0°30' is -0.5 ("-0"
  // reads as -0.0, whose sign bit is set).
  value = std::fabs(degrees) + (minutes + seconds / 60.0) / 60.0;
  if (std::signbit(degrees)) value = -value;
  return true;
}

bool CTextFileConverter::OnEvent(uint32_t code, gnx::CQuery* query, const char16_t* word) {
  bool ok = true;
  bool inCoordinate = m_PrevTextEvent >= kDmxLatitude && m_PrevTextEvent <= kDmsxLongitude;
  // A further word of the same coordinate: "50" and then "27" make m_Line "50,27", which ReadPart
  // later splits at the commas.
  if (inCoordinate && code == m_PrevTextEvent) {
    GetField(query, word, m_Part);
    m_Line += u",";
    m_Line += m_Part;
  } else if (inCoordinate) {
    // The code has changed, so the coordinate in m_Line is complete. It must be converted here,
    // before the new word's GetField below overwrites m_Line; a latitude is thus set when the
    // longitude's first word arrives.
    const bool latitude = m_PrevTextEvent == kDmxLatitude || m_PrevTextEvent == kDmsxLatitude;
    double value = 0;
    if (!ConvertCoordinate(m_PrevTextEvent >= kDmsxLatitude, value))
      RefusePoint(query, latitude ? kStrFieldLatitude : kStrFieldLongitude);
    else ok = latitude ? SetLatitude(value) : SetLongitude(value);
  }
  if (code == m_PrevTextEvent) return ok && CFileConverter::OnEvent(code, query, word);
  m_PrevTextEvent = code;
  if (code >= kDmxLatitude && code <= kDmsxLongitude) {
    GetField(query, word, m_Line);
  } else if (code == kRecordTag) {
    // The base class handles the tag before BeginPoint starts the new record.
    if (CFileConverter::OnEvent(code, query, word) && ok) {
      BeginPoint();
      return true;
    }
    return false;
  }
  return ok && CFileConverter::OnEvent(code, query, word);
}

bool CTextFileConverter::WriteTrack(CTrack* track, gnxsys::CTextFile* file) {
  if (!track) return false;
  Write(file, u"Datum,WGS 84\n");
  uint32_t count = GetTrackPointCount(track);
  for (uint32_t i = 0; i < count; ++i) {
    CTrackPoint* point = GetTrackPoint(track, i);
    if (!point) continue;
    Write(file, u"TP,D,   ");
    Write(file, gnx::CString::Format(u"%.6f,  %.6f,", point->m_Latitude, point->m_Longitude));
    gnx::CString time;
    // The text after the time is the same for every point. Its last comma leaves a blank field,
    // which string_list accepts on reading.
    point->m_Time.ToString(time, u"UTCMM/DD/YYYY,hh:mm:ss.000,0,-9999,1, , , , ");
    Write(file, time);
    Write(file, u"\n");
  }
  return true;
}

bool CTextFileConverter::WriteWaypoints(gnx::CPtrArray<CWaypoint>* list, gnxsys::CTextFile* file) {
  if (!list) return false;
  Write(file, u"Datum,WGS 84\n");
  for (uint32_t i = 0; i < list->GetCount(); ++i) {
    CWaypoint* point = list->GetAt(i);
    if (!point) continue;
    // A comma in a name or comment would shift the fields after it.
    Write(file, gnx::CString::Format(u"WP,D, %S,", NoCommas(point->m_Name).GetBuffer()));
    Write(file, gnx::CString::Format(u"%.6f,  %.6f,", point->m_Latitude, point->m_Longitude));
    gnx::CString time;
    point->m_Time.ToString(time, u"UTCMM/DD/YYYY,hh:mm:ss,");
    Write(file, time);
    Write(file, NoCommas(point->m_Comment));
    // On reading, A matches the optional letter in waypoint_define, and N and -9999 fall to
    // string_list.
    Write(file, u",A,N,-9999\n");
  }
  return true;
}

}  // namespace qrl

// The shared part of the track and waypoint file formats: loading the file, the base
// grammar and the field state machine.
#include "tracks/file_converter.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "gnx/language_link.h"
#include "gnx/timestamp.h"
#include "gnxgeo/geo_projection.h"
#include "gps/number_field.h"
#include "platform/settings.h"
#include "shell/resource_instance.h"
#include "tracks/file_encoding.h"

namespace qrl {

namespace {

// Progress after each point when the program's string table has no entry 100.
constexpr char16_t kProcessedFallback[] = u"%d points have been processed";
constexpr char16_t kTooLargeFallback[] = u"The file is larger than %d MB";
constexpr char16_t kOutOfRangeFallback[] =
    u"The coordinate %S is out of range (latitude up to 90°, longitude up to 180°): the point is left out";
constexpr char16_t kLinesLeftOutFallback[] = u"Line %d: the %S field cannot be read, lines left out: %d";
constexpr char16_t kReadUpToFallback[] = u"Line %d does not follow the format: it and the lines after it are not read";
constexpr char16_t kNoPointFallback[] = u"The file holds no point";
constexpr char16_t kEmptyFileFallback[] = u"The file is empty";
// A UTF-16 file is read in pieces of this many units between two looks at the run flag.
constexpr uint32_t kWidePiece = 4096;
constexpr uint32_t kBytesPerMB = 1024 * 1024;

// A picture without its "UTC" prefix (the parser reads fields only; the values of
// these formats are always universal time).
gnx::CString Picture(const char16_t* format) {
  if (format[0] == u'U' && format[1] == u'T' && format[2] == u'C') return gnx::CString(format + 3);
  return gnx::CString(format);
}

int64_t MillisecondsOf18991230() {
  gnx::CTimestamp base;
  base.SetValue(1899, 12, 30, 0, 0, 0, 0, true);
  return base.GetTotalMilliseconds();
}

}  // namespace

// --- CConverterEvent ---

bool CConverterEvent::OnExecute(gnx::CQuery* query, const char16_t* text) {
  return m_Converter ? m_Converter->OnEvent(m_Code, query, text) : true;
}

bool CConverterEvent::OnCheck(gnx::CQuery* query, const char16_t* text, TStyle&) {
  return m_Converter ? m_Converter->OnCheckEvent(m_Code, query, text) : true;
}

// --- CFileConverter ---

CFileConverter::CFileConverter() {
  const uint32_t codes[10] = {kDatumWord, kTime,     kDate,        kLatitude, kLongitude,
                              kElevation, kNameWord, kCommentWord, kSymbols,  kTrackNameWord};
  for (int i = 0; i < 10; ++i) m_Events[i].Set(codes[i], this);
}

void CFileConverter::GetFileFilters(gnx::CPtrArray<gnx::CString>*, bool) {}
uint32_t CFileConverter::GetFilterCount(bool) { return 0; }
const char16_t* CFileConverter::GetDefaultExtension() { return u""; }
bool CFileConverter::WriteTrack(CTrack*, gnxsys::CTextFile*) { return false; }
bool CFileConverter::WriteWaypoints(gnx::CPtrArray<CWaypoint>*, gnxsys::CTextFile*) { return false; }
bool CFileConverter::OnCheckEvent(uint32_t, gnx::CQuery*, const char16_t*) { return true; }
const char16_t* CFileConverter::GetDateFormat() { return u"UTCMM/DD/YYYY"; }
const char16_t* CFileConverter::GetTimeFormat() { return u"UTChh:mm:ss"; }

bool CFileConverter::IsBeginString(gnx::CQuery*, const char16_t*, int32_t&) { return false; }
bool CFileConverter::IsEndString(gnx::CQuery*, const char16_t*, int32_t&) { return false; }
bool CFileConverter::IsSymbol(char16_t c) { return c == u',' || c == kLineEnd; }

void CFileConverter::DoPrepare() {
  auto one = [this](const char16_t* name, gnx::CLanguageEvent* event) { AddCommand(name, u"", event, false); };
  one(u"projection_item", &m_Events[0]);
  AddCommand(u"projection_tag", u"projection_item  [projection_tag]", nullptr, false);
  one(u"time_tag", &m_Events[1]);
  one(u"date_tag", &m_Events[2]);
  one(u"latitude_tag", &m_Events[3]);
  one(u"longitude_tag", &m_Events[4]);
  one(u"elevation_tag", &m_Events[5]);
  one(u"point_name_item_string", &m_Events[6]);
  one(u"point_name_item", &m_Events[6]);
  AddCommand(u"point_name_tag", u"point_name_item|point_name_item_string [point_name_tag]", nullptr, false);
  one(u"point_comment_item_string", &m_Events[7]);
  one(u"point_comment_item", &m_Events[7]);
  AddCommand(u"point_comment_tag", u"point_comment_item|point_comment_item_string [point_comment_tag]", nullptr,
             false);
  one(u"point_symbols_tag", &m_Events[8]);
  one(u"string_stub", GetStub());
  one(u"track_name_tag", &m_Events[9]);
  AddCommand(u"line_end", gnx::CString(kLineEnd, 1), nullptr, false);
  m_PrevEvent = 0;
}

void CFileConverter::DoEndQuery() {
  OnEvent(kEndOfText, nullptr, u"");
  EndPoint();
  m_Point = nullptr;
}

void CFileConverter::Report(const gnx::CString& text) {
  if (m_Owner) m_Owner->ReportProgress(text);
}

void CFileConverter::Notice(const gnx::CString& text) {
  m_Noticed = true;
  if (m_Owner) m_Owner->ReportNotice(text);
}

void CFileConverter::NoticeNothingRead() { NoticeNothingRead(kNoPointString, kNoPointFallback); }

void CFileConverter::NoticeNothingRead(uint32_t id, const char16_t* fallback) {
  if (!m_Noticed) Notice(ProgramText(id, fallback));
}

gnx::CString CFileConverter::ProgramText(uint32_t id, const char16_t* fallback) {
  gnx::CString text = LoadProgramString(id);
  if (text.IsEmpty()) text.SetBuffer(fallback);
  return text;
}

uint32_t CFileConverter::GetFileLimitMB() {
  const int limit = static_cast<int>(kMaxFileSizeMB);
  return static_cast<uint32_t>(platform::GetSettingInt(kFileLimitSetting, limit, 1, limit));
}

bool CFileConverter::LoadFile(gnxsys::CTextFile* file) {
  if (!file || !file->IsOpen()) return false;
  uint32_t size = file->GetSize();
  if (size == 0) {
    Notice(ProgramText(kEmptyFileString, kEmptyFileFallback));
    return false;
  }
  const uint32_t limit = GetFileLimitMB();
  if (size > limit * kBytesPerMB) {
    const gnx::CString format = ProgramText(kTooLargeString, kTooLargeFallback);
    Notice(gnx::CString::Format(format.GetBuffer(), static_cast<int32_t>(limit)));
    return false;
  }
  m_Text.SetBuffer(u"");
  m_Text.Reserve(size);
  {
    CFileUnits units(file);
    if (units.IsWide()) {
      char16_t piece[kWidePiece];
      uint32_t count = 0;
      for (char16_t unit = 0; units.Next(unit);) {
        piece[count++] = unit;
        if (count < kWidePiece) continue;
        m_Text.Append(piece, count);
        count = 0;
        if (m_Owner && !m_Owner->IsRunning()) return false;
      }
      m_Text.Append(piece, count);
      return EndLoad();
    }
  }
  // 8-bit text, line by line from the start again.
  if (!file->GoToPosition(0)) return false;
  char piece[kPieceSize];
  while (file->ReadString(piece, kPieceSize)) {
    m_Text += gnx::CString(piece);
    if (m_Owner && !m_Owner->IsRunning()) return false;
  }
  return EndLoad();
}

bool CFileConverter::EndLoad() {
  // A file of bytes that hold no text (a UTF-16 mark and nothing after it) is as empty
  // to its reader as a file of no bytes, and is said so: the readers notice nothing
  // after a load that failed.
  if (!m_Text.IsEmpty()) return true;
  Notice(ProgramText(kEmptyFileString, kEmptyFileFallback));
  return false;
}

namespace {

uint32_t LineAt(const gnx::CString& text, int32_t position) {
  uint32_t line = 1;
  for (int32_t i = 0; i < position && i < static_cast<int32_t>(text.GetLength()); ++i)
    if (text.GetAt(static_cast<uint32_t>(i)) == u'\n') ++line;
  return line;
}

// Lines holding something other than blanks from position on.
uint32_t LinesWithText(const gnx::CString& text, uint32_t position) {
  uint32_t lines = 0;
  bool filled = false;
  for (uint32_t i = position; i < text.GetLength(); ++i) {
    const char16_t c = text.GetAt(i);
    if (c == u'\n') {
      lines += filled ? 1 : 0;
      filled = false;
    } else if (c != u' ' && c != u'\r' && c != u'\t') {
      filled = true;
    }
  }
  return lines + (filled ? 1 : 0);
}

}  // namespace

gnx::CString CFileConverter::MarkLineEnds(const gnx::CString& text) {
  const char16_t* units = text.GetBuffer();
  const uint32_t length = text.GetLength();
  gnx::CString marked;
  marked.Reserve(length + length / 16);
  for (uint32_t begin = 0; begin < length;) {
    uint32_t end = begin;
    while (end < length && units[end] != u'\n') ++end;
    uint32_t content = end;
    while (content > begin && units[content - 1] == u'\r') --content;
    // The line up to its carriage returns, a line end's word of the file's own made
    // U+FFFD on the way.
    bool filled = false;
    for (uint32_t run = begin, i = begin; i <= content; ++i) {
      if (i < content && units[i] != kLineEnd) {
        filled = filled || !gnx::CString::IsWhitespace(units[i]);
        continue;
      }
      marked.Append(units + run, i - run);
      if (i == content) break;
      marked.Append(&kReplacement, 1);
      filled = true;
      run = i + 1;
    }
    if (filled) marked.Append(&kLineEnd, 1);
    // The carriage returns and the line feed.
    const uint32_t next = end < length ? end + 1 : end;
    marked.Append(units + content, next - content);
    begin = next;
  }
  return marked;
}

void CFileConverter::GetField(gnx::CQuery* query, const char16_t* word, gnx::CString& field) {
  field.SetBuffer(word);
  // While a word's handler runs, the query's current word is the one after it.
  const int32_t index = query ? query->GetWordIndex() - 1 : -1;
  if (index < 0 || index >= query->GetWordCount()) return;
  const gnx::CQuery::TWord* words = query->GetWords();
  const gnx::CString& text = *query->GetQuery();
  const int32_t length = static_cast<int32_t>(text.GetLength());
  const int32_t start = words[index].Position;
  const int32_t finish = start + static_cast<int32_t>(gnx::CString::GetLength(words[index].Text));
  if (start < 0 || finish > length) return;
  const int32_t previous =
      index > 0 ? words[index - 1].Position + static_cast<int32_t>(gnx::CString::GetLength(words[index - 1].Text)) : 0;
  const int32_t next = index + 1 < query->GetWordCount() ? words[index + 1].Position : length;
  int32_t begin = start, end = finish;
  while (begin > previous && begin > 0 && text.GetAt(static_cast<uint32_t>(begin - 1)) != u'\n') --begin;
  while (end < next && end < length && text.GetAt(static_cast<uint32_t>(end)) != u'\n') ++end;
  if (begin == start && end == finish) return;
  field.SetBuffer(u"");
  field.Append(text.GetBuffer() + begin, static_cast<uint32_t>(end - begin));
}

void CFileConverter::RunText() {
  // The engine takes a statement only when it matches up to a statement end, and these
  // formats have none but the end of the text: one bad line would refuse the whole
  // file. So a refused text is run again without the line where matching failed: a
  // point line of a format with a header is left out (its line end stays, so the line
  // numbers hold) and the lines after it are read; otherwise, or past the header's
  // lines or kMaxLinesLeftOut, the text ends before it (the points before the bad line
  // stay). Nothing runs the events of a refused text, so no point is read twice.
  gnx::CString text = MarkLineEnds(m_Text);
  m_Text.SetBuffer(u"");
  gnx::CString error;
  uint32_t errorLine = 0;
  bool errorAtEnd = false;
  const uint32_t header = GetHeaderLines();
  const int attempts = header > 0 ? kMaxAttempts + static_cast<int>(kMaxLinesLeftOut) : kMaxAttempts;
  for (int attempt = 0; attempt < attempts && !text.IsEmpty(); ++attempt) {
    gnx::CQuery query(text.GetBuffer(), false);
    m_Point = nullptr;
    m_LineQuery = nullptr;
    RunQuery(&query);
    m_LineQuery = nullptr;
    if (query.GetError()->IsEmpty()) break;
    if (error.IsEmpty()) error = *query.GetError();
    const gnx::CQuery::TWord* farthest = query.GetErrorWord();
    const int32_t length = static_cast<int32_t>(text.GetLength());
    int32_t at = farthest ? farthest->Position : length;
    if (at < 0 || at >= length) {
      // Matching ran to the end of the text: the last line is the one that failed.
      if (errorLine == 0) errorAtEnd = true;
      at = length;
      while (at > 0 && (text.GetAt(at - 1) == u'\n' || text.GetAt(at - 1) == u'\r' || text.GetAt(at - 1) == u' ')) --at;
    }
    int32_t cut = at;
    while (cut > 0 && text.GetAt(cut - 1) != u'\n') --cut;
    // Every line ends in its own line end's word, so the word where matching failed is
    // in the line that does not follow the format.
    const uint32_t line = LineAt(text, cut);
    if (errorLine == 0) errorLine = line;
    if (header > 0 && line > header && m_LeftOut < kMaxLinesLeftOut && cut < length) {
      int32_t end = cut;
      uint32_t field = 1;
      while (end < length && text.GetAt(end) != u'\n') {
        if (end < at && text.GetAt(end) == u',') ++field;
        ++end;
      }
      LeaveOutLine(line, field);
      gnx::CString rest = text.Left(static_cast<uint32_t>(cut));
      rest.Append(text.GetBuffer() + end, static_cast<uint32_t>(length - end));
      text = rest;
      continue;
    }
    if (cut <= 0 || cut >= length) break;
    if (header > 0 && line > header) {
      // Past kMaxLinesLeftOut: this line and those after it are left out together.
      const uint32_t rest = LinesWithText(text, static_cast<uint32_t>(cut));
      LeaveOutLine(line, 0);
      m_LeftOut += rest > 0 ? rest - 1 : 0;
    }
    text = text.Left(static_cast<uint32_t>(cut));
  }
  // The engine's own error text is in no interface language; the line says where. A
  // text that ended where a point was due, with none read, holds no point (the read's
  // end says so).
  if (!ReportLinesLeftOut() && !error.IsEmpty() && !(errorAtEnd && GetReadCount() == 0)) {
    const gnx::CString format = ProgramText(kReadUpToString, kReadUpToFallback);
    Notice(gnx::CString::Format(format.GetBuffer(), static_cast<int32_t>(errorLine > 0 ? errorLine : 1)));
  }
}

bool CFileConverter::ReportLinesLeftOut() {
  if (m_LeftOut == 0) return false;
  const gnx::CString format = ProgramText(kLinesLeftOutString, kLinesLeftOutFallback);
  // The field's name is looked up here, once: a file may leave out many lines and
  // refuse many sentences, and only the first line's field is said.
  gnx::CString field;
  if (m_LeftOutFieldString != 0) field = FieldName(m_LeftOutFieldString);
  else if (m_LeftOutField != 0) field = GetFieldName(m_LeftOutField);
  if (field.IsEmpty()) field.SetBuffer(u"-");
  Notice(gnx::CString::Format(format.GetBuffer(), static_cast<int32_t>(m_LeftOutLine), field.GetBuffer(),
                              static_cast<int32_t>(m_LeftOut)));
  return true;
}

uint32_t CFileConverter::GetReadCount() {
  if (m_Track.IsExist()) return GetTrackPointCount(m_Track.Get());
  return m_Waypoints.IsExist() ? m_Waypoints->GetCount() : 0;
}

gnx::CString CFileConverter::GetFieldName(uint32_t field) {
  return gnx::CString::Format(u"%d", static_cast<int32_t>(field));
}

void CFileConverter::LeaveOutLine(uint32_t line, uint32_t field) { LeaveOutLine(line, field, 0); }

void CFileConverter::LeaveOutLineForField(uint32_t line, uint32_t fieldString) { LeaveOutLine(line, 0, fieldString); }

void CFileConverter::LeaveOutLine(uint32_t line, uint32_t field, uint32_t fieldString) {
  // The first line of the file that was left out is the one reported.
  if (m_LeftOut++ > 0 && line >= m_LeftOutLine) return;
  m_LeftOutLine = line;
  m_LeftOutField = field;
  m_LeftOutFieldString = fieldString;
}

void CFileConverter::RefusePoint(gnx::CQuery* query, uint32_t fieldString) {
  if (!m_Point.IsExist() || m_PointRefused) return;
  m_PointRefused = true;
  LeaveOutLineForField(GetCurrentLine(query), fieldString);
}

gnx::CString CFileConverter::FieldName(uint32_t fieldString) { return LoadProgramString(fieldString); }

uint32_t CFileConverter::GetCurrentLine(gnx::CQuery* query) {
  if (!query) return 0;
  // While a word's handler runs, the query's current word is the one after it.
  const int32_t index = query->GetWordIndex() - 1;
  if (index < 0 || index >= query->GetWordCount()) return 0;
  const int32_t position = query->GetWords()[index].Position;
  // Counted on from the last word asked about, so that a file of many refused lines
  // is not counted from its start for each.
  if (query != m_LineQuery || position < m_LinePosition) {
    m_LineQuery = query;
    m_LinePosition = 0;
    m_Line = 1;
  }
  const gnx::CString& text = *query->GetQuery();
  for (; m_LinePosition < position && m_LinePosition < static_cast<int32_t>(text.GetLength()); ++m_LinePosition)
    if (text.GetAt(static_cast<uint32_t>(m_LinePosition)) == u'\n') ++m_Line;
  return m_Line;
}

bool CFileConverter::ReadTrack(gnxsys::CTextFile* file, CTrack* track) {
  if (!track) return false;
  m_Track = track;
  m_Waypoints = nullptr;
  BeginRead();
  bool loaded = LoadFile(file);
  if (loaded) {
    PrepareText();
    RunText();
  }
  ReleaseText();
  m_Track = nullptr;
  if (loaded && GetTrackPointCount(track) == 0) NoticeNothingRead();
  return loaded && GetTrackPointCount(track) > 0;
}

bool CFileConverter::ReadWaypoints(gnxsys::CTextFile* file, gnx::CPtrArray<CWaypoint>* list) {
  if (!list) return false;
  m_Waypoints = list;
  m_Track = nullptr;
  BeginRead();
  bool loaded = LoadFile(file);
  if (loaded) {
    PrepareText();
    RunText();
  }
  ReleaseText();
  m_Waypoints = nullptr;
  if (loaded && list->GetCount() == 0) NoticeNothingRead();
  return loaded && list->GetCount() > 0;
}

void CFileConverter::ReleaseText() {
  m_Text.SetBuffer(u"");
  m_Text.Reserve(0);
}

void CFileConverter::BeginRead() {
  m_LeftOut = m_LeftOutLine = m_LeftOutField = m_LeftOutFieldString = 0;
  m_PointRefused = false;
  m_Noticed = false;
}

bool CFileConverter::OnEvent(uint32_t code, gnx::CQuery* query, const char16_t* word) {
  bool ok = true;
  switch (m_PrevEvent) {
    case kDatumWord:
      if (code == kDatumWord) m_Text += word;
      else ok = SetDatum(m_Text);
      break;
    case kNameWord:
      if (code == kNameWord) {
        m_Text += GetGapBefore(query);
        m_Text += word;
      } else {
        ok = SetPointName(m_Text);
      }
      break;
    case kCommentWord:
      if (code == kCommentWord) {
        m_Text += GetGapBefore(query);
        m_Text += word;
      } else {
        ok = SetPointComment(m_Text);
      }
      break;
    case kTrackNameWord:
      if (code == kTrackNameWord) {
        m_Text += u" ";
        m_Text += word;
      } else {
        SetTrackName(m_Text);
      }
      break;
    default:
      break;
  }
  if (code != m_PrevEvent) {
    m_PrevEvent = code;
    switch (code) {
      case kDatumWord:
      case kNameWord:
      case kCommentWord:
      case kTrackNameWord:
        m_Text.SetBuffer(word);
        break;
      case kTime:
        m_Text.SetBuffer(word);
        ok = ok && SetTime(m_Text);
        break;
      case kDate:
        m_Text.SetBuffer(word);
        ok = ok && SetDate(m_Text);
        break;
      case kLatitude:
      case kLongitude:
      case kElevation: {
        m_Text.SetBuffer(word);
        GetField(query, word, m_Field);
        double value = 0;
        if (!ReadNumberBetweenBlanks(m_Field, kSignedNumber, value)) {
          // Its leading digits (or 0) would put the point elsewhere: the line is left
          // out, and the lines after it are read.
          RefusePoint(query, code == kLatitude    ? kStrFieldLatitude
                             : code == kLongitude ? kStrFieldLongitude
                                                  : kStrFieldAltitude);
        } else if (code == kLatitude) {
          ok = ok && SetLatitude(value);
        } else if (code == kLongitude) {
          ok = ok && SetLongitude(value);
        } else {
          ok = ok && SetElevationFeet(static_cast<float>(value));
        }
        break;
      }
      default:
        break;
    }
  }
  return ok;
}

gnx::CString CFileConverter::GetGapBefore(gnx::CQuery* query) {
  if (!query) return gnx::CString();
  // While a word's handler runs, the query's current word is the one after it.
  int32_t index = query->GetWordIndex() - 1;
  if (index <= 0 || index >= query->GetWordCount()) return gnx::CString();
  const gnx::CQuery::TWord& previous = query->GetWords()[index - 1];
  const gnx::CQuery::TWord& current = query->GetWords()[index];
  int32_t from = previous.Position + static_cast<int32_t>(gnx::CString::GetLength(previous.Text));
  int32_t to = current.Position;
  const gnx::CString* text = query->GetQuery();
  if (from < 0 || to <= from || static_cast<uint32_t>(to) > text->GetLength()) return gnx::CString();
  gnx::CString gap;
  gap.Append(text->GetBuffer() + from, static_cast<uint32_t>(to - from));
  return gap;
}

bool CFileConverter::SetDatum(const gnx::CString& text) {
  if (!gnx::CString::IsEqual(text.GetBuffer(), u"WGS84", true)) return false;
  m_SourceProjection = new gnx::CGeoProjection;
  return true;
}

bool CFileConverter::SetTime(const gnx::CString& text) {
  int32_t year = -1, month = -1, day = -1, hour = -1, minute = -1, second = -1, ms = -1;
  if (!gnx::CTimestamp::StringToValue(text, Picture(GetTimeFormat()), year, month, day, hour, minute, second, ms))
    return false;
  if (!m_Point) return true;
  int32_t y, mo, d, h, mi, s, milli;
  m_Point->m_Time.GetValue(y, mo, d, h, mi, s, milli, true);
  m_Point->m_Time.SetValue(y, mo, d, hour, minute, second, milli, true);
  return true;
}

bool CFileConverter::SetDate(const gnx::CString& text) {
  int32_t year = -1, month = -1, day = -1, hour = -1, minute = -1, second = -1, ms = -1;
  if (!gnx::CTimestamp::StringToValue(text, Picture(GetDateFormat()), year, month, day, hour, minute, second, ms))
    return false;
  if (!m_Point) return true;
  int32_t y, mo, d, h, mi, s, milli;
  m_Point->m_Time.GetValue(y, mo, d, h, mi, s, milli, true);
  m_Point->m_Time.SetValue(year, month, day, h, mi, s, milli, true);
  return true;
}

bool CFileConverter::SetLatitude(double value) {
  if (!(std::fabs(value) <= kMaxLatitude)) return RefuseCoordinate(value);
  m_Latitude = value;
  if (m_Longitude != DBL_MAX) ConvertCoordinates();
  return true;
}

bool CFileConverter::SetLongitude(double value) {
  if (!(std::fabs(value) <= kMaxLongitude)) return RefuseCoordinate(value);
  m_Longitude = value;
  if (m_Latitude != DBL_MAX) ConvertCoordinates();
  return true;
}

bool CFileConverter::RefuseCoordinate(double value) {
  // The other coordinate alone never makes a position: the point keeps none and is left
  // out when it ends.
  const gnx::CString format = ProgramText(kOutOfRangeString, kOutOfRangeFallback);
  char number[32];
  std::snprintf(number, sizeof number, "%.15g", value);
  Notice(gnx::CString::Format(format.GetBuffer(), gnx::CString(number).GetBuffer()));
  return true;
}

void CFileConverter::ConvertCoordinates() {
  if (!m_Point) return;
  // A file that names no datum, read before any file that did: WGS 84.
  if (!m_SourceProjection.IsExist()) m_SourceProjection = new gnx::CGeoProjection;
  gnx::CGeoProjection geographic;
  double latitude = m_Latitude, longitude = m_Longitude;
  m_SourceProjection->ConvertToProjection(m_Latitude, m_Longitude, latitude, longitude, &geographic);
  m_Point->m_Latitude = latitude;
  m_Point->m_Longitude = longitude;
}

bool CFileConverter::SetElevationFeet(float value) {
  if (value == -777.0f || !m_Point) return true;
  m_Point->m_Elevation = static_cast<float>(value * 0.3048);
  return true;
}

bool CFileConverter::SetPointName(const gnx::CString& text) {
  if (m_Waypoints.IsExist() && !text.IsEmpty() && m_Point) static_cast<CWaypoint*>(m_Point.Get())->m_Name = text;
  return true;
}

bool CFileConverter::SetPointComment(const gnx::CString& text) {
  if (m_Waypoints.IsExist() && !text.IsEmpty() && m_Point)
    static_cast<CWaypoint*>(m_Point.Get())->m_Comment = text;
  return true;
}

bool CFileConverter::SetTrackName(const gnx::CString& text) {
  if (!m_Track.IsExist()) return false;
  m_Track->m_Name = text;
  return true;
}

void CFileConverter::BeginPoint() {
  EndPoint();
  m_PointRefused = false;
  if (m_Track.IsExist()) m_Point = new CTrackPoint;
  else m_Point = new CWaypoint;
  m_Latitude = DBL_MAX;
  m_Longitude = DBL_MAX;
}

void CFileConverter::EndPoint() {
  CTrackPoint* point = m_Point.Get();
  if (point && m_PointRefused) {
    m_Point = nullptr;
    m_PointRefused = false;
    return;
  }
  if (!point || point->m_Latitude == DBL_MAX || point->m_Longitude == DBL_MAX) return;
  m_Point = nullptr;
  uint32_t count = 0;
  if (m_Track.IsExist()) {
    m_Track->AppendPoint(point, m_TargetProjection.Get());
    count = GetTrackPointCount(m_Track.Get());
  } else if (m_Waypoints.IsExist()) {
    m_Waypoints->Append(static_cast<CWaypoint*>(point));
    count = m_Waypoints->GetCount();
  } else {
    return;
  }
  Report(gnx::CString::Format(ProgressFormat().GetBuffer(), static_cast<int32_t>(count)));
}

gnx::CString CFileConverter::ProgressFormat() {
  gnx::CString format;
  if (!gnx::GetUserLanguage() || !format.Load(0, 100)) format.SetBuffer(kProcessedFallback);
  return format;
}

CTrackPoint* CFileConverter::GetTrackPoint(CTrack* track, uint32_t index) { return track->m_TrackPoints.GetAt(index); }
uint32_t CFileConverter::GetTrackPointCount(CTrack* track) { return track->m_TrackPoints.GetCount(); }

void CFileConverter::Write(gnxsys::CTextFile* file, const gnx::CString& text) {
  if (file) file->WriteString(text.GetBufferAnsi());
}

gnx::CString CFileConverter::NoCommas(const gnx::CString& text) {
  gnx::CString out(text);
  for (uint32_t i = 0; i < out.GetLength(); ++i)
    if (out.GetAt(i) == u',') out.SetAt(u' ', i);
  return out;
}

double CFileConverter::DayNumber(const gnx::CTimestamp& time) {
  return static_cast<double>(time.GetTotalMilliseconds() - MillisecondsOf18991230()) /
         static_cast<double>(gnx::CTimestamp::kMillisecondsPerDay);
}

void CFileConverter::SetDayNumber(gnx::CTimestamp& time, double days, bool wholeDays) {
  // Beyond about ±10,000 years from 1899 a day number names no date the time stamp
  // holds; such a field is left alone.
  if (!std::isfinite(days) || std::fabs(days) > 3.0e6) return;
  int64_t ms;
  if (wholeDays) {
    ms = static_cast<int64_t>(std::trunc(days)) * gnx::CTimestamp::kMillisecondsPerDay;
  } else {
    // "%.7f" of a day is about 9 ms: the moment is taken to the nearest second.
    ms = static_cast<int64_t>(std::llround(days * 86400.0)) * 1000;
  }
  int64_t total = MillisecondsOf18991230() + ms;
  if (total < 0) return;
  time.SetTotalMilliseconds(total);
}

int32_t CFileConverter::ElevationFeet(float metres) {
  if (metres == FLT_MAX || !std::isfinite(metres)) return -777;
  double feet = std::trunc(static_cast<double>(metres) / 0.3048);
  if (feet > 2.0e9 || feet < -2.0e9) return -777;
  return static_cast<int32_t>(feet);
}

}  // namespace qrl

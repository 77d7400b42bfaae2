// CFileConverter: the base of the track and waypoint file formats. A reader is a
// grammar on the kernel's language engine: each format registers its rules in
// DoPrepare, the engine cuts the file's text into words (every comma a word of its
// own) and hands the words of each matched stretch to CConverterEvent objects, which
// feed one state machine (OnEvent) that assembles points field by field. A writer is
// plain code that formats the track or the waypoints line by line in 8-bit text.
//
// Files are written as 8-bit text in the ANSI code page (Windows-1251) and read so, or
// as UTF-16 when they begin with its byte-order mark. A field that is not wholly a
// number of its kind leaves its point out; what a read left out, or why it read
// nothing, is a notice. A converter is used by one thread at a time (the conversion
// service's); it talks to its owner only through CConverterOwner (the run flag, the
// progress texts and the notices).
#pragma once

#include <cfloat>
#include <cstdint>

#include "gnx/language.h"
#include "gnx/language_event.h"
#include "gnx/ptr.h"
#include "gnx/ptr_array.h"
#include "gnx/query.h"
#include "gnx/string.h"
#include "gnxgeo/any_projection.h"
#include "gnxsys/text_file.h"
#include "shell/program_ids.h"
#include "tracks/track.h"
#include "tracks/waypoint.h"

namespace qrl {

class CFileConverter;
struct TTrackFilter;

// What a converter needs of the service that runs it: whether the run goes on (the
// user may cancel), where progress texts and notices go, and the track manager's
// filter of new points (null: none).
class CConverterOwner {
 public:
  virtual ~CConverterOwner() = default;
  virtual bool IsRunning() = 0;
  virtual void ReportProgress(const gnx::CString& text) = 0;
  // A text the person must see after the run: why lines were left out or why nothing
  // was read. Base: a progress text.
  virtual void ReportNotice(const gnx::CString& text) { ReportProgress(text); }
  virtual TTrackFilter* GetTrackFilter() { return nullptr; }
};

// A word handler bound to one event code of one converter.
class CConverterEvent : public gnx::CLanguageEvent {
 public:
  CConverterEvent() = default;
  ~CConverterEvent() override = default;

  // The converter's OnEvent with the code; its result.
  bool OnExecute(gnx::CQuery* query, const char16_t* text) override;
  // The converter's OnCheckEvent with the code.
  bool OnCheck(gnx::CQuery* query, const char16_t* text, TStyle& style) override;

  void Set(uint32_t code, CFileConverter* converter) {
    m_Code = code;
    m_Converter = converter;
  }

  uint32_t m_Code = 0;
  // The converter holds its events as members, so they never outlive it: not counted.
  CFileConverter* m_Converter = nullptr;
};

class CFileConverter : public gnx::CAnyLanguage {
 public:
  // Event codes of the shared fields.
  enum : uint32_t {
    kDatumWord = 1, kTime = 2, kDate = 3, kLatitude = 4, kLongitude = 5, kElevation = 6,
    kNameWord = 7, kCommentWord = 9, kSymbols = 11, kTrackNameWord = 4101,
    kEndOfText = 30583,  // no event: closes the last field at the end of a run
  };
  // The largest file a grammar reads: 64 MiB, so that every file the program writes
  // comes back (a 20,000-point track is under 1 MB). The platform setting
  // "TrackFileLimitMB" may lower it (whole MiB, at least 1), for a small machine.
  static constexpr uint32_t kMaxFileSizeMB = 64;
  static constexpr const char* kFileLimitSetting = "TrackFileLimitMB";
  // String of the program's table: the refusal, with the limit in MiB.
  static constexpr uint32_t kTooLargeString = qrl::kStrFileTooLarge;
  // The refusal of a coordinate beyond its range, with the field's value.
  static constexpr uint32_t kOutOfRangeString = qrl::kStrCoordinateOutOfRange;
  // The largest latitude and longitude a field may give, in degrees either way.
  static constexpr double kMaxLatitude = 90, kMaxLongitude = 180;
  static constexpr uint32_t kPieceSize = 1000;  // 999 characters and the terminator
  static constexpr int kMaxAttempts = 8;        // runs of a text that is refused
  // String of the program's table: a point line left out, with its line number, the
  // field's name and the count of lines left out.
  static constexpr uint32_t kLinesLeftOutString = qrl::kStrLinesLeftOut;
  // Strings of the program's table: the notices of a read that ended at a line the
  // grammar refused (its number), of a file without a point, of an empty file.
  static constexpr uint32_t kReadUpToString = qrl::kStrReadUpToLine;
  static constexpr uint32_t kNoPointString = qrl::kStrNoPointInFile;
  static constexpr uint32_t kEmptyFileString = qrl::kStrFileEmpty;
  // Point lines left out one by one (each costs a run of the whole text); a file with
  // more refused lines keeps the lines before the next one.
  static constexpr uint32_t kMaxLinesLeftOut = 64;

  CFileConverter();
  ~CFileConverter() override = default;

  void SetOwner(CConverterOwner* owner) { m_Owner = owner; }
  void SetProjection(gnx::CAnyProjection* projection) { m_TargetProjection = projection; }

  // --- the format's operations ---
  // Appends the format's file types as pairs (title, mask). Base: none.
  virtual void GetFileFilters(gnx::CPtrArray<gnx::CString>* list, bool tracks);
  virtual uint32_t GetFilterCount(bool tracks);
  virtual const char16_t* GetDefaultExtension();
  virtual bool WriteTrack(CTrack* track, gnxsys::CTextFile* file);
  virtual bool WriteWaypoints(gnx::CPtrArray<CWaypoint>* list, gnxsys::CTextFile* file);
  // True when the track (list) holds at least one point afterwards; points read before
  // a refused stretch stay.
  virtual bool ReadTrack(gnxsys::CTextFile* file, CTrack* track);
  virtual bool ReadWaypoints(gnxsys::CTextFile* file, gnx::CPtrArray<CWaypoint>* list);
  virtual bool OnEvent(uint32_t code, gnx::CQuery* query, const char16_t* word);
  virtual bool OnCheckEvent(uint32_t code, gnx::CQuery* query, const char16_t* word);
  virtual const char16_t* GetDateFormat();
  virtual const char16_t* GetTimeFormat();

  // --- the steps of a read ---
  // Reads the whole file into m_Text, 8-bit text or UTF-16 with its mark: refuses an
  // empty file (no bytes, or no text in them, as a UTF-16 mark alone) and one over the
  // limit (with a notice in the interface language), and stops when the owner's run
  // ends.
  bool LoadFile(gnxsys::CTextFile* file);
  // LoadFile's end: true when m_Text holds something; an empty one gets the empty
  // file's notice.
  bool EndLoad();
  // Mends what the grammar cannot take in the loaded text (m_Text) before it runs.
  // Base: nothing.
  virtual void PrepareText() {}
  // The lines of the format before its first point line. Above 0, a point line that
  // cannot be read is left out and the lines after it are read; 0 (base): a refused
  // line ends the read, the lines before it stay.
  virtual uint32_t GetHeaderLines() { return 0; }
  // The name of a point line's field (from 1) in the interface language. Base: the
  // field's number.
  virtual gnx::CString GetFieldName(uint32_t field);
  // Counts a point line left out; the first one's line and field (from 1, 0 for none;
  // or a string of the program's table, kStrField...) are reported.
  void LeaveOutLine(uint32_t line, uint32_t field);
  void LeaveOutLineForField(uint32_t line, uint32_t fieldString);
  void LeaveOutLine(uint32_t line, uint32_t field, uint32_t fieldString);
  // The point being read is left out, for its field (a string of the program's table,
  // kStrField...) at the query's current word, counted once per point.
  void RefusePoint(gnx::CQuery* query, uint32_t fieldString);
  // The count of lines left out, as a notice, when there are any; true then.
  bool ReportLinesLeftOut();
  // The field string's text in the interface language.
  static gnx::CString FieldName(uint32_t fieldString);
  // The points or waypoints read so far.
  uint32_t GetReadCount();
  // The line (from 1) of the word whose event runs.
  uint32_t GetCurrentLine(gnx::CQuery* query);
  // Forgets the lines left out, the refused point and the notices of an earlier read.
  void BeginRead();
  // Gives back the block of m_Text, which held the whole file: a converter lives as
  // long as the program, and a day's file would stay in memory with it.
  void ReleaseText();
  // The limit in MiB: kMaxFileSizeMB, or the setting's value when that is lower.
  static uint32_t GetFileLimitMB();
  void BeginPoint();
  void EndPoint();
  bool SetDatum(const gnx::CString& text);
  bool SetTime(const gnx::CString& text);
  bool SetDate(const gnx::CString& text);
  // A coordinate beyond its range is refused before it is converted: the point is left
  // out, the refusal noticed, and the file's other points are read (both return true).
  bool SetLatitude(double value);
  bool SetLongitude(double value);
  bool RefuseCoordinate(double value);
  bool SetElevationFeet(float value);
  bool SetPointName(const gnx::CString& text);
  bool SetPointComment(const gnx::CString& text);
  bool SetTrackName(const gnx::CString& text);
  void ConvertCoordinates();
  // The text of the query between the previous word and the current one.
  gnx::CString GetGapBefore(gnx::CQuery* query);

  // Writes the text as 8-bit text; commas become blanks where a field must not split.
  static void Write(gnxsys::CTextFile* file, const gnx::CString& text);
  static gnx::CString NoCommas(const gnx::CString& text);
  // Days since 1899-12-30 00:00 UTC, with the fraction of the day; the moment of a day
  // number (whole days only when wholeDays).
  static double DayNumber(const gnx::CTimestamp& time);
  static void SetDayNumber(gnx::CTimestamp& time, double days, bool wholeDays);
  // Elevation in whole feet toward zero, -777 for none.
  static int32_t ElevationFeet(float metres);
  // The elevation of a point (FLT_MAX: none).
  static float GetElevation(CTrackPoint* point) { return point->m_Elevation; }
  static CTrackPoint* GetTrackPoint(CTrack* track, uint32_t index);
  static uint32_t GetTrackPointCount(CTrack* track);
  static gnx::CGeoTools* GetTrackTools(CTrack* track) { return &track->m_Tools; }

  // The language engine's hooks.
  void DoPrepare() override;
  void DoEndQuery() override;
  bool IsBeginString(gnx::CQuery* query, const char16_t* at, int32_t& length) override;
  bool IsEndString(gnx::CQuery* query, const char16_t* at, int32_t& length) override;
  // The comma, and the line end's word.
  bool IsSymbol(char16_t c) override;

  // The engine sees no line ends (they are blanks to it), and a field list that may
  // end in empty fields would run on into the next line's fields. So the text a
  // grammar reads has this word at the end of each line that holds a word, before the
  // line's carriage returns, and every line of a format's rules ends with the rule
  // "line_end". It is a noncharacter: one that a file holds is read as U+FFFD.
  static constexpr char16_t kLineEnd = 0xFFFF;
  static constexpr char16_t kReplacement = 0xFFFD;
  // The text with the line end's word at the end of each line that holds a word.
  static gnx::CString MarkLineEnds(const gnx::CString& text);
  // Sets field to the field of the word whose event runs, as its line holds it: the
  // word and the units between it and the words beside it, within the line (its
  // blanks, and any control byte the engine took for a blank). The word alone without
  // a query. A buffer of the caller's, so that a field costs no new text.
  static void GetField(gnx::CQuery* query, const char16_t* word, gnx::CString& field);

  // Runs m_Text as a query; notices the lines left out, or the line the read ended at.
  void RunText();
  void Report(const gnx::CString& text);
  void Notice(const gnx::CString& text);
  // After a read without a point and without a notice: why, in the interface language
  // (the string of the program's table, else the fallback; base: the file holds no
  // point).
  void NoticeNothingRead();
  void NoticeNothingRead(uint32_t id, const char16_t* fallback);
  // A text of the program's table in the interface language, else the fallback.
  static gnx::CString ProgramText(uint32_t id, const char16_t* fallback);
  // String 100 ("%d points have been processed") in the interface language.
  static gnx::CString ProgressFormat();

  CConverterOwner* m_Owner = nullptr;
  gnx::CString m_Text;
  gnx::CPtr<gnx::CAnyProjection> m_TargetProjection;
  gnx::CPtr<gnx::CAnyProjection> m_SourceProjection;
  gnx::CPtr<CTrack> m_Track;
  gnx::CPtr<gnx::CPtrArray<CWaypoint>> m_Waypoints;
  gnx::CPtr<CTrackPoint> m_Point;
  double m_Latitude = DBL_MAX;
  double m_Longitude = DBL_MAX;
  uint32_t m_PrevEvent = 0;
  CConverterEvent m_Events[10];
  // The field of a number being read, as its line holds it.
  gnx::CString m_Field;
  // The point lines left out of the current read, and the first one's line and field
  // (its number, or its name's string; 0 for none).
  uint32_t m_LeftOut = 0;
  uint32_t m_LeftOutLine = 0;
  uint32_t m_LeftOutField = 0;
  uint32_t m_LeftOutFieldString = 0;
  // The point being read had a field that refused it: it is left out when it ends.
  bool m_PointRefused = false;
  // A notice was given in the current read.
  bool m_Noticed = false;
  // GetCurrentLine's count so far: the query, the text position and its line.
  const gnx::CQuery* m_LineQuery = nullptr;
  int32_t m_LinePosition = 0;
  uint32_t m_Line = 1;
};

}  // namespace qrl

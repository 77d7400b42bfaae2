// The OziExplorer track (".plt") and waypoint (".wpt") files: a fixed header, then one
// comma-separated line per point. Day numbers count from 1899-12-30 00:00 UTC;
// elevations are in feet.
#pragma once

#include <cstdint>

#include "tracks/file_converter.h"

namespace qrl {

class CPltFileConverter : public CFileConverter {
 public:
  enum : uint32_t { kPenWidth = 4102, kTrackColor = 4103, kPointDay = 4104 };

  CPltFileConverter();
  ~CPltFileConverter() override = default;

  void GetFileFilters(gnx::CPtrArray<gnx::CString>* list, bool tracks) override;
  uint32_t GetFilterCount(bool tracks) override;
  const char16_t* GetDefaultExtension() override;
  bool WriteTrack(CTrack* track, gnxsys::CTextFile* file) override;
  bool OnEvent(uint32_t code, gnx::CQuery* query, const char16_t* word) override;
  // A date or time field takes only a word that is no number (a time has its ":"): a
  // bare number there is a damaged field, and its line is left out at it, day number
  // or not. Whether the text reads is the point's matter: with a day number it is only
  // text (another program's locale, "13-août-07"); without one, a date or time that
  // does not read leaves that line out.
  bool OnCheckEvent(uint32_t code, gnx::CQuery* query, const char16_t* word) override;
  // Lines 1 to 6; the point lines' fields by name.
  uint32_t GetHeaderLines() override { return 6; }
  gnx::CString GetFieldName(uint32_t field) override;
  const char16_t* GetDateFormat() override;
  // Line 5 has eight fields, the fourth the track's name. Other programs write a name
  // with its commas, and the grammar then refused the whole file: a line 5 with more
  // fields keeps the name up to its first comma (an empty one leaves the file's name).
  // A point line with fewer than four fields or more than seven is left out.
  void PrepareText() override;
  void MendHeader();
  void LeaveOutMisshapenLines();

  void DoPrepare() override;

  static constexpr uint32_t kHeaderFields = 8;
  static constexpr uint32_t kLeastPointFields = 4, kPointFields = 7;
  static constexpr uint32_t kNameField = 3;

  uint32_t m_PrevPltEvent = 0;
  gnx::CString m_Line;
  CConverterEvent m_PltEvents[3];
  // The point's time came from its day number: its date and time fields are ignored.
  bool m_HasDayNumber = false;
};

class CWptFileConverter : public CFileConverter {
 public:
  enum : uint32_t { kDelphiTime = 8198, kPointNumber = 8199 };

  CWptFileConverter();
  ~CWptFileConverter() override = default;

  void GetFileFilters(gnx::CPtrArray<gnx::CString>* list, bool tracks) override;
  uint32_t GetFilterCount(bool tracks) override;
  const char16_t* GetDefaultExtension() override;
  bool WriteWaypoints(gnx::CPtrArray<CWaypoint>* list, gnxsys::CTextFile* file) override;
  bool OnEvent(uint32_t code, gnx::CQuery* query, const char16_t* word) override;

  void DoPrepare() override;

  uint32_t m_PrevWptEvent = 0;
  CConverterEvent m_WptEvents[2];
  gnx::CString m_Line;
};

}  // namespace qrl

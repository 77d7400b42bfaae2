// CTextFileConverter: tracks and waypoints as comma-separated text lines, "TP" for a
// track point and "WP" for a waypoint, after an optional "Datum,WGS 84" line.
// Coordinates read in three notations (D decimal degrees, DMX degrees and decimal
// minutes, DMSX degrees, minutes and seconds); the writer uses D.
#pragma once

#include <cstdint>

#include "tracks/file_converter.h"

namespace qrl {

class CTextFileConverter : public CFileConverter {
 public:
  enum : uint32_t { kDmxLatitude = 4096, kDmxLongitude = 4097, kDmsxLatitude = 4098, kDmsxLongitude = 4099, kRecordTag = 4100 };

  CTextFileConverter();
  ~CTextFileConverter() override = default;

  void GetFileFilters(gnx::CPtrArray<gnx::CString>* list, bool tracks) override;
  uint32_t GetFilterCount(bool tracks) override;
  const char16_t* GetDefaultExtension() override;
  bool WriteTrack(CTrack* track, gnxsys::CTextFile* file) override;
  bool WriteWaypoints(gnx::CPtrArray<CWaypoint>* list, gnxsys::CTextFile* file) override;
  bool OnEvent(uint32_t code, gnx::CQuery* query, const char16_t* word) override;
  bool OnCheckEvent(uint32_t code, gnx::CQuery* query, const char16_t* word) override;

  void DoPrepare() override;

  // The value of m_Line as degrees and minutes (DMX) or degrees, minutes and seconds
  // (DMSX), parts between commas, each the field as its line holds it; the value takes
  // the sign of the degrees, and a missing part counts as 0. False when a part is no
  // number, or minutes or seconds are negative or above 60.
  bool ConvertCoordinate(bool withSeconds, double& value);
  bool ReadPart(uint32_t index, double& value);
  bool ReadSixtieths(uint32_t index, double& value);

  static constexpr double kSixtieths = 60;  // the most minutes (seconds) a part may hold

  CConverterEvent m_TextEvents[5];
  uint32_t m_PrevTextEvent = 0;
  gnx::CString m_Line;
  gnx::CString m_Part;
};

}  // namespace qrl

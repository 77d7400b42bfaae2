// CNmeaFileConverter: tracks as files of NMEA 0183 sentences (".vtr" and ".nmea", the
// same format), as a receiver sends them or as the program records them.
//
// Reading feeds the file byte by byte (a UTF-16 file with its mark unit by unit) to a
// sentence parser in coordinates-only mode. The records of one moment (GGA, RMC, GLL
// with the same time of day) make one point, each adding what it carries; the point
// is offered to the track manager's filter after each record until it passes, and a
// passed point is appended when a record of another moment starts the next point. The
// filter keeps, at its default, points a second or more apart: a 1 Hz recording keeps
// every fix. Every byte counts (0xFF too: the checksum refuses what noise corrupts);
// the file ends the reading. A sentence with a field that is no number is left out,
// the first one noticed by line and field; a file that gives no point says why.
// Writing puts one sentence per point through the sentence writer.
//
// Runs on the conversion service's thread; the filter is used without a lock.
#pragma once

#include <cstdint>

#include "tracks/file_converter.h"
#include "tracks/track_filter.h"

namespace qrl {

class CNmeaFileConverter : public CFileConverter {
 public:
  CNmeaFileConverter() = default;
  ~CNmeaFileConverter() override = default;

  // Tracks: "NMEA Text File (*.vtr)", "*.vtr", "NMEA Text File (*.nmea)", "*.nmea";
  // waypoints: none.
  void GetFileFilters(gnx::CPtrArray<gnx::CString>* list, bool tracks) override;
  uint32_t GetFilterCount(bool tracks) override;
  // One sentence per point; false when the run was stopped (the sentences written so
  // far stay). An empty track writes nothing and answers true.
  bool WriteTrack(CTrack* track, gnxsys::CTextFile* file) override;
  // True when the track holds a point afterwards; a stop answers false and keeps the
  // points read.
  bool ReadTrack(gnxsys::CTextFile* file, CTrack* track) override;
  // The base grammar and a root rule that nothing defines: the grammar never runs here.
  void DoPrepare() override;

 private:
  // The owner's filter, else one of this converter's (an owner without a track manager).
  TTrackFilter* Filter();

  TTrackFilter m_OwnFilter;
};

}  // namespace qrl

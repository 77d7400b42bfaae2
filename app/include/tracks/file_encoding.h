// The encoding of a track or waypoint file: 8-bit text in the ANSI code page, as the
// formats are written, or UTF-16 of either byte order when the file begins with its
// byte-order mark (other programs save NMEA logs so).
//
// CFileUnits reads a file opened as bytes unit by unit: a byte of an 8-bit file, a
// code unit of a UTF-16 one (the mark itself is no unit). One thread at a time.
#pragma once

#include <cstdint>

#include "gnxsys/text_file.h"

namespace qrl {

class CFileUnits {
 public:
  // Looks at the file's first two bytes (from its current position, the start); they
  // stay the first units of an 8-bit file.
  explicit CFileUnits(gnxsys::CTextFile* file);
  CFileUnits(const CFileUnits&) = delete;
  CFileUnits& operator=(const CFileUnits&) = delete;

  // The file is UTF-16.
  bool IsWide() const { return m_Wide; }
  // The next unit; false at the end of the file (a lone last byte of a UTF-16 file is
  // no unit).
  bool Next(char16_t& unit);
  // The next unit as a byte of ASCII text, for the NMEA reader: an 8-bit file's byte
  // as it stands, a UTF-16 unit beyond ASCII as "?" (no sentence holds one).
  bool NextByte(uint8_t& byte);

 private:
  bool NextRaw(uint8_t& byte);

  gnxsys::CTextFile* m_File;
  bool m_Wide = false;
  bool m_BigEndian = false;
  // The bytes looked at that are no mark, still to be given.
  uint8_t m_Pending[2] = {0, 0};
  uint32_t m_PendingCount = 0;
  uint32_t m_PendingAt = 0;
};

}  // namespace qrl

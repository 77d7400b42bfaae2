// Track and waypoint files read unit by unit: 8-bit text, or UTF-16 with its mark.
#include "tracks/file_encoding.h"

namespace qrl {

// Reads up to two bytes ahead to look for a byte order mark. Bytes that are no mark stay in
// m_Pending, and NextRaw hands them out before it reads on, so 8-bit text loses nothing.
CFileUnits::CFileUnits(gnxsys::CTextFile* file) : m_File(file) {
  char c = 0;
  while (m_PendingCount < 2 && m_File && m_File->ReadChar(c)) m_Pending[m_PendingCount++] = static_cast<uint8_t>(c);
  if (m_PendingCount < 2) return;
  const bool little = m_Pending[0] == 0xFF && m_Pending[1] == 0xFE;
  const bool big = m_Pending[0] == 0xFE && m_Pending[1] == 0xFF;
  if (!little && !big) return;
  m_Wide = true;
  m_BigEndian = big;
  // Drops the mark, so the first unit is real text.
  m_PendingCount = 0;
}

bool CFileUnits::NextRaw(uint8_t& byte) {
  if (m_PendingAt < m_PendingCount) {
    byte = m_Pending[m_PendingAt++];
    return true;
  }
  char c = 0;
  if (!m_File || !m_File->ReadChar(c)) return false;
  byte = static_cast<uint8_t>(c);
  return true;
}

bool CFileUnits::Next(char16_t& unit) {
  uint8_t first = 0, second = 0;
  if (!NextRaw(first)) return false;
  if (!m_Wide) {
    unit = first;
    return true;
  }
  // An odd last byte of UTF-16 is half a unit and ends the reading.
  if (!NextRaw(second)) return false;
  // Bytes 41 00 in little-endian order give 0x0041.
  unit = static_cast<char16_t>(m_BigEndian ? first << 8 | second : second << 8 | first);
  return true;
}

bool CFileUnits::NextByte(uint8_t& byte) {
  char16_t unit = 0;
  if (!Next(unit)) return false;
  // 8-bit bytes pass unchanged, even from 0x80 up.
  byte = !m_Wide || unit < 0x80 ? static_cast<uint8_t>(unit) : static_cast<uint8_t>('?');
  return true;
}

}  // namespace qrl

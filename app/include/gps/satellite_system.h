// The satellite systems a receiver reports, and the one numbering of the satellite
// record in which a number names one satellite of one system.
//
// NMEA numbers GPS (1-32), SBAS (33-64) and GLONASS (65-96) apart under any talker, but
// Galileo, BeiDou and QZSS from 1 under their own talkers ("GA", "GB" or "BD", "GQ" or
// "QZ"). The record keeps the first three as NMEA writes them and raises the others by
// a base of their own: QZSS 193-202 (where older receivers put them under "GP"),
// Galileo 301-336, BeiDou 401-463. The GPS numbers, the only ones the record once held,
// stay what they were.
//
// Plain functions of their arguments: any thread.
#pragma once

#include <cstdint>

namespace qrl {

enum class TSatelliteSystem : uint8_t { kNone, kGps, kSbas, kGlonass, kQzss, kGalileo, kBeiDou };

// The letter that labels the system's satellites (G GPS, S SBAS,
// R GLONASS, J QZSS, E Galileo, C BeiDou); '?' for none. A switch, so that a system
// added to the enumeration cannot go without its letter.
constexpr char16_t SystemLetter(TSatelliteSystem system) {
  switch (system) {
    // clang-format off
    case TSatelliteSystem::kGps: return u'G';
    case TSatelliteSystem::kSbas: return u'S';
    case TSatelliteSystem::kGlonass: return u'R';
    case TSatelliteSystem::kQzss: return u'J';
    case TSatelliteSystem::kGalileo: return u'E';
    case TSatelliteSystem::kBeiDou: return u'C';
    case TSatelliteSystem::kNone: return u'?';
      // clang-format on
  }
  return u'?';
}

// The highest record number of any system.
constexpr uint32_t kMaxSatelliteNumber = 463;

// The system of a record number; kNone for 0 and for a number of no system.
TSatelliteSystem SatelliteSystemOf(uint32_t number);

// The number the system's own talker writes for a record number: Galileo 301 is 1,
// BeiDou 401 is 1, QZSS 193 is 1; GPS, SBAS and GLONASS numbers unchanged. 0 for a
// number of no system.
uint32_t NumberInSystem(uint32_t number);

// The talker's system for the two letters after "$": "GP" GPS (whose sentences also
// carry SBAS, and on some receivers GLONASS), "GL" GLONASS, "GA" Galileo, "GB" and
// "BD" BeiDou, "GQ" and "QZ" QZSS; kNone for the combined talker "GN" and any other.
TSatelliteSystem TalkerSystem(char first, char second);

// The system that NMEA 4.11 names by a GSA's or GSV's system ID (1 GPS, 2 GLONASS,
// 3 Galileo, 4 BeiDou, 5 QZSS); kNone for any other ID.
TSatelliteSystem SystemOfId(uint32_t id);

// The record number of a satellite number as a sentence of the system writes it:
// Galileo 1-36, BeiDou 1-63 and QZSS 1-10 raised by their bases, GLONASS 65-96, GPS
// 1-32 and SBAS 33-64 as they are (the GPS talker's GLONASS and QZSS numbers too).
// kNone (the combined talker of receivers before NMEA 4.10, which names no system)
// takes every record number as it is. 0 for a number the system has no satellite of.
uint32_t RecordNumber(TSatelliteSystem system, uint32_t number);

}  // namespace qrl

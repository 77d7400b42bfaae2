// The satellite systems' numbering: a record number's system, the talkers and system IDs
// of the sentences, and a system's own number taken into the record's one numbering.
#include "gps/satellite_system.h"

#include <iterator>

namespace qrl {
namespace {

// Each system's record numbers, and the base its own numbers are raised by.
struct TRange {
  TSatelliteSystem m_System;
  uint32_t m_First, m_Last, m_Base;
};
constexpr TRange kRanges[] = {
    {TSatelliteSystem::kGps, 1, 32, 0},          {TSatelliteSystem::kSbas, 33, 64, 0},
    {TSatelliteSystem::kGlonass, 65, 96, 0},     {TSatelliteSystem::kQzss, 193, 202, 192},
    {TSatelliteSystem::kGalileo, 301, 336, 300}, {TSatelliteSystem::kBeiDou, 401, kMaxSatelliteNumber, 400},
};

const TRange* RangeOf(uint32_t number) {
  for (const TRange& r : kRanges)
    if (number >= r.m_First && number <= r.m_Last) return &r;
  return nullptr;
}

bool Within(uint32_t number, TSatelliteSystem system) {
  const TRange* r = RangeOf(number);
  return r && r->m_System == system;
}

}  // namespace

TSatelliteSystem SatelliteSystemOf(uint32_t number) {
  const TRange* r = RangeOf(number);
  return r ? r->m_System : TSatelliteSystem::kNone;
}

uint32_t NumberInSystem(uint32_t number) {
  const TRange* r = RangeOf(number);
  return r ? number - r->m_Base : 0;
}

TSatelliteSystem TalkerSystem(char first, char second) {
  static constexpr struct {
    char m_Talker[3];
    TSatelliteSystem m_System;
  } kTalkers[] = {{"GP", TSatelliteSystem::kGps},     {"GL", TSatelliteSystem::kGlonass},
                  {"GA", TSatelliteSystem::kGalileo}, {"GB", TSatelliteSystem::kBeiDou},
                  {"BD", TSatelliteSystem::kBeiDou},  {"GQ", TSatelliteSystem::kQzss},
                  {"QZ", TSatelliteSystem::kQzss}};
  for (const auto& t : kTalkers)
    if (t.m_Talker[0] == first && t.m_Talker[1] == second) return t.m_System;
  return TSatelliteSystem::kNone;
}

TSatelliteSystem SystemOfId(uint32_t id) {
  constexpr TSatelliteSystem kById[] = {TSatelliteSystem::kNone,    TSatelliteSystem::kGps,
                                        TSatelliteSystem::kGlonass, TSatelliteSystem::kGalileo,
                                        TSatelliteSystem::kBeiDou,  TSatelliteSystem::kQzss};
  return id < std::size(kById) ? kById[id] : TSatelliteSystem::kNone;
}

uint32_t RecordNumber(TSatelliteSystem system, uint32_t number) {
  switch (system) {
    case TSatelliteSystem::kNone:
      return RangeOf(number) ? number : 0;
    case TSatelliteSystem::kGps:
      // The GPS talker carries SBAS too, GLONASS on receivers that give every system's
      // satellites to it, and on older receivers QZSS at its own numbers.
      return Within(number, TSatelliteSystem::kGps) || Within(number, TSatelliteSystem::kSbas) ||
                     Within(number, TSatelliteSystem::kGlonass) || Within(number, TSatelliteSystem::kQzss)
                 ? number
                 : 0;
    case TSatelliteSystem::kGlonass:
    case TSatelliteSystem::kSbas:
      return Within(number, system) ? number : 0;
    default:
      for (const TRange& r : kRanges)
        if (r.m_System == system) return number >= 1 && number + r.m_Base <= r.m_Last ? number + r.m_Base : 0;
      return 0;
  }
}

}  // namespace qrl

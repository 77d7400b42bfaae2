// The record's one numbering of satellites: each system's numbers at their ends and
// just beyond, the number its own talker writes, and the letter of its labels.
#include "gps/satellite_system.h"

#include <gtest/gtest.h>

#include <string>

namespace qrl {
namespace {

TEST(SatelliteSystemTest, RecordNumbersNameTheirSystemAndItsOwnNumber) {
  using S = TSatelliteSystem;
  const struct {
    uint32_t record;
    S system;
    uint32_t number;
    char16_t letter;
  } cases[] = {
      {0, S::kNone, 0, u'?'},      {1, S::kGps, 1, u'G'},        {32, S::kGps, 32, u'G'},
      {33, S::kSbas, 33, u'S'},    {64, S::kSbas, 64, u'S'},     {65, S::kGlonass, 65, u'R'},
      {96, S::kGlonass, 96, u'R'}, {97, S::kNone, 0, u'?'},      {192, S::kNone, 0, u'?'},
      {193, S::kQzss, 1, u'J'},    {202, S::kQzss, 10, u'J'},    {203, S::kNone, 0, u'?'},
      {301, S::kGalileo, 1, u'E'}, {336, S::kGalileo, 36, u'E'}, {337, S::kNone, 0, u'?'},
      {401, S::kBeiDou, 1, u'C'},  {463, S::kBeiDou, 63, u'C'},  {464, S::kNone, 0, u'?'},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.record);
    EXPECT_EQ(SatelliteSystemOf(c.record), c.system);
    EXPECT_EQ(NumberInSystem(c.record), c.number);
    EXPECT_EQ(SystemLetter(SatelliteSystemOf(c.record)), c.letter);
    if (c.system != S::kNone) { EXPECT_EQ(RecordNumber(c.system, c.number), c.record) << "and back"; }
  }
}

// What each talker's numbers name: the GPS talker's GPS, SBAS, GLONASS and QZSS ones as
// they are, a system's own talker only its own.
TEST(SatelliteSystemTest, TalkersNumbersBecomeRecordNumbers) {
  using S = TSatelliteSystem;
  const struct {
    S talker;
    uint32_t number, record;
  } cases[] = {
      {S::kGps, 0, 0},      {S::kGps, 7, 7},       {S::kGps, 48, 48},    {S::kGps, 65, 65},
      {S::kGps, 96, 96},    {S::kGps, 97, 0},      {S::kGps, 193, 193},  {S::kGps, 203, 0},
      {S::kGlonass, 5, 0},  {S::kGlonass, 70, 70}, {S::kGlonass, 97, 0}, {S::kGalileo, 1, 301},
      {S::kGalileo, 37, 0}, {S::kBeiDou, 63, 463}, {S::kBeiDou, 64, 0},  {S::kNone, 70, 70},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.talker)) + " " + std::to_string(c.number));
    EXPECT_EQ(RecordNumber(c.talker, c.number), c.record);
  }
}

}  // namespace
}  // namespace qrl

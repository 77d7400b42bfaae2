// The parser against damaged input: streams mutated from real sentences (bit flips,
// cuts, stray "$" and "*", runs without a line feed, random bytes, checksums taken
// away so that the damage reaches the field readers). Bounded and seeded.
#include <gtest/gtest.h>

#include <cfloat>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "gnx/testing/heap_fixture.h"
#include "gps/gps_data.h"
#include "gps/nmea_parser.h"
#include "gps/satellite_system.h"
#include "nmea_test_support.h"

namespace qrl {
namespace {

using testing::Sentence;

// Five runs of 10,000 streams, each from a seed of its own, so that the runs go side by
// side under ctest.
class NmeaFuzzTest : public gnx::testing::HeapTest, public ::testing::WithParamInterface<uint32_t> {};

const std::vector<std::string>& Seeds() {
  static const std::vector<std::string> seeds = {
      "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n",
      Sentence("GNGGA,235959.50,3330.000,S,07015.000,W,2,12,0.8,-12.5,M,22.0,M,1.0,0000", "\r\n"),
      Sentence("GPRMC,225446.25,A,4916.45,N,12311.12,W,000.5,054.7,191194,020.3,E", "\r\n"),
      Sentence("GNRMC,000001,A,0000.000,N,17959.999,E,999.9,359.9,290224,,,A", "\r\n"),
      Sentence("GPGLL,4916.45,N,12311.12,W,225444,A", "\r\n"),
      Sentence("GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1", "\r\n"),
      Sentence("GPGSV,3,1,11,03,03,111,00,04,15,270,00,06,01,010,00,13,06,292,00", "\r\n"),
      Sentence("GPGSV,3,2,11,14,25,170,00,16,57,208,39,18,67,296,40,19,40,246,00", "\r\n"),
      Sentence("GPGSV,3,3,11,22,42,067,42,24,14,311,43,27,05,244,00,,,,", "\r\n"),
      Sentence("GLGSV,1,1,02,65,40,083,46,70,17,308,41", "\r\n"),
      Sentence("GAGSV,1,1,02,04,40,083,46,36,17,308,41", "\r\n"),
      Sentence("GBGSV,1,1,02,01,40,083,46,63,17,308,41", "\r\n"),
      // NMEA 4.10: a system ID after the dilutions, a signal ID after the last block.
      Sentence("GNGSA,A,3,02,05,13,,,,,,,,,,1.5,0.9,1.2,1", "\r\n"),
      Sentence("BDGSA,A,3,01,03,,,,,,,,,,,1.5,0.9,1.2,4", "\r\n"),
      Sentence("GPGSV,1,1,03,02,40,083,46,05,17,308,41,13,07,344,39,1", "\r\n"),
      // The same group under a second signal, and a blank line after it.
      Sentence("GPGSV,1,1,04,02,40,083,36,05,17,308,31,13,07,344,29,30,05,100,25,8", "\r\n\r\n"),
      Sentence("GPZDA,201530.00,04,07,2002,00,00", "\r\n"),
  };
  return seeds;
}

// The records stay within what a fix can hold.
void ExpectSound(const CGpsData* record, const std::string& stream) {
  if (const auto* coord = dynamic_cast<const CCoordGpsData*>(record)) {
    const double lat = coord->m_Latitude, lon = coord->m_Longitude;
    ASSERT_TRUE(lat == DBL_MAX || (lat >= -90 && lat <= 90)) << lat << " from " << stream;
    ASSERT_TRUE(lon == DBL_MAX || (lon >= -180 && lon <= 180)) << lon << " from " << stream;
    ASSERT_EQ(lat == DBL_MAX, lon == DBL_MAX) << stream;
  } else if (const auto* satellites = dynamic_cast<const CSatteliteGpsData*>(record)) {
    ASSERT_LE(satellites->m_Info.m_Count, TSatelliteList::kCapacity) << stream;
    for (uint32_t i = 0; i < satellites->m_Info.m_Count; ++i) {
      const uint32_t prn = satellites->m_Info.m_Satellites[i].m_PRN;
      ASSERT_NE(SatelliteSystemOf(prn), TSatelliteSystem::kNone) << prn << " from " << stream;
      // In the order of their numbers, each once.
      if (i > 0) { ASSERT_LT(satellites->m_Info.m_Satellites[i - 1].m_PRN, prn) << stream; }
    }
  }
}

void Mutate(std::string& s, std::mt19937& rng) {
  auto at = [&](size_t extra = 0) { return static_cast<size_t>(rng() % (s.size() + extra)); };
  if (s.empty()) return;
  switch (rng() % 8) {
    case 0:  // a flipped bit
      s[at()] ^= static_cast<char>(1u << (rng() % 8));
      break;
    case 1:  // cut short
      s.resize(at());
      break;
    case 2:
      s.insert(at(1), 1, '$');
      break;
    case 3:
      s.insert(at(1), 1, '*');
      break;
    case 4: {  // a long run without a line feed
      std::string run(600, 'A');
      const uint32_t seed = rng();
      for (size_t i = 0; i < run.size(); ++i) run[i] = static_cast<char>(' ' + (seed + i * 31) % 90);
      s.insert(at(1), run);
      break;
    }
    case 5:  // random bytes over the text
      for (int n = 1 + rng() % 4; n > 0; --n) s[at()] = static_cast<char>(rng() % 256);
      break;
    case 6:  // an empty field, or one taken out
      if (rng() % 2)
        s.insert(at(1), 1, ',');
      else
        s.erase(at(), 1);
      break;
    case 7: {  // no checksum: the damage is parsed, not refused
      const size_t star = s.find('*');
      if (star != std::string::npos) s.erase(star, 3);
      break;
    }
  }
}

TEST_P(NmeaFuzzTest, DamagedStreamsNeverLeaveTheBounds) {
  std::mt19937 rng(GetParam());
  const std::vector<std::string>& seeds = Seeds();
  int parsed = 0, positions = 0;
  for (int stream = 0; stream < 10000; ++stream) {
    CNmeaParser parser;
    parser.SetCoordinatesOnly(rng() % 4 == 0);
    std::string bytes;
    for (int n = 1 + rng() % 3; n > 0; --n) {
      std::string sentence = seeds[rng() % seeds.size()];
      for (int m = rng() % 4; m > 0; --m) Mutate(sentence, rng);
      bytes += sentence;
    }
    for (unsigned char byte : bytes) {
      const bool complete = parser.PutChar(byte);
      if (parser.GetCount() >= CNmeaParser::kBufferSize) FAIL() << "count " << parser.GetCount() << " from " << bytes;
      if (!complete) continue;
      ++parsed;
      const CGpsData* record = parser.Parse();
      if (dynamic_cast<const CCoordGpsData*>(record)) ++positions;
      ExpectSound(record, bytes);
    }
  }
  // The damage reached the readers, and sound sentences still read.
  EXPECT_GT(parsed, 4000);
  EXPECT_GT(positions, 1000);
}

INSTANTIATE_TEST_SUITE_P(Seeds, NmeaFuzzTest, ::testing::Values(20261217u, 1u, 2u, 3u, 4u));

using NmeaInsertedByteTest = gnx::testing::HeapTest;

// What a position sentence gives: null, or its fix.
struct TRead {
  bool m_Read = false;
  double m_Latitude = 0, m_Longitude = 0;
  float m_Elevation = 0, m_Speed = 0, m_Course = 0;
  int32_t m_Date = 0, m_Time = 0;
  bool operator==(const TRead& o) const {
    return m_Read == o.m_Read && m_Latitude == o.m_Latitude && m_Longitude == o.m_Longitude &&
           m_Elevation == o.m_Elevation && m_Speed == o.m_Speed && m_Course == o.m_Course && m_Date == o.m_Date &&
           m_Time == o.m_Time;
  }
};
TRead ReadAlone(const std::string& body) {
  CNmeaParser parser;
  TRead read;
  const auto* fix = dynamic_cast<const CCoordGpsData*>(testing::FeedLast(parser, Sentence(body)));
  if (!fix) return read;
  read.m_Read = true;
  read.m_Latitude = fix->m_Latitude;
  read.m_Longitude = fix->m_Longitude;
  read.m_Elevation = fix->m_Elevation;
  read.m_Speed = fix->m_Speed;
  read.m_Course = fix->m_Course;
  read.m_Date = fix->m_Time.GetRawDate();
  read.m_Time = fix->m_Time.GetRawTime();
  return read;
}

// One byte put into a position sentence's fields, its checksum made anew so that the
// byte reaches the readers: a blank anywhere, a control byte beside a digit, a carriage
// return anywhere. The sentence reads as it did without the byte, or is refused (a
// carriage return always): it never gives another place or time.
TEST_F(NmeaInsertedByteTest, AByteInsideAFieldNeverMovesTheFix) {
  const std::string bodies[] = {
      "GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,",
      "GNGGA,235959.50,3330.000,S,07015.000,W,2,12,0.8,-12.5,M,22.0,M,1.0,0000",
      "GPRMC,225446.25,A,4916.45,S,12311.12,W,000.5,054.7,191194,020.3,E",
      "GPGLL,4916.45,S,12311.12,W,225444,A",
  };
  std::mt19937 rng(20261218u);
  int same[3] = {}, refused[3] = {};
  for (int round = 0; round < 6000; ++round) {
    const std::string& body = bodies[rng() % std::size(bodies)];
    const TRead plain = ReadAlone(body);
    ASSERT_TRUE(plain.m_Read) << body;
    const int kind = round % 3;
    const size_t first = body.find(',') + 1;
    size_t at = first + rng() % (body.size() - first + 1);
    char byte = ' ';
    if (kind == 0) {
      byte = rng() % 2 ? ' ' : '\t';
    } else if (kind == 1) {
      // Beside a digit, so inside a field of a number.
      const auto isDigit = [&](size_t i) { return i < body.size() && body[i] >= '0' && body[i] <= '9'; };
      while (!isDigit(at) && !(at > first && isDigit(at - 1))) at = first + rng() % (body.size() - first + 1);
      do byte = static_cast<char>(1 + rng() % 32);
      while (byte == '\t' || byte == '\n' || byte == '\r');
      if (byte == 32) byte = 127;
    } else {
      byte = '\r';
    }
    std::string damaged = body;
    damaged.insert(at, 1, byte);
    const TRead read = ReadAlone(damaged);
    SCOPED_TRACE(damaged);
    if (read.m_Read) {
      EXPECT_NE(kind, 2) << "a carriage return inside a field is refused";
      EXPECT_TRUE(read == plain) << "another fix: " << read.m_Latitude << " " << read.m_Longitude;
      ++same[kind];
    } else {
      ++refused[kind];
    }
  }
  // Blanks at a value's edges read, inside it refuse; control bytes beside the digits of
  // fields that are not read leave the fix as it was.
  for (int kind = 0; kind < 2; ++kind) {
    EXPECT_GT(same[kind], 100) << kind;
    EXPECT_GT(refused[kind], 100) << kind;
  }
}

}  // namespace
}  // namespace qrl

// The NMEA parser: collecting bytes, checksums, the six sentence kinds, and state
// carried between sentences.
#include "gps/nmea_parser.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cfloat>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "gnx/testing/heap_fixture.h"
#include "gps/gps_data.h"
#include "nmea_test_support.h"

namespace qrl {
namespace {

using testing::Feed;
using testing::FeedLast;
using testing::Sentence;

class NmeaParserTest : public gnx::testing::HeapTest {};

constexpr const char* kGGA = "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\n";

struct TTime {
  int32_t m_Year, m_Month, m_Day, m_Hour, m_Minute, m_Second, m_Millisecond;
};
TTime PartsOf(const gnx::CTimestamp& time) {
  TTime t;
  time.GetValue(t.m_Year, t.m_Month, t.m_Day, t.m_Hour, t.m_Minute, t.m_Second, t.m_Millisecond, true);
  return t;
}

TEST_F(NmeaParserTest, CollectsSentences) {
  const std::string long511 = "$" + std::string(509, 'A') + "\n";  // 511 bytes: completes
  const std::string long512 = "$" + std::string(510, 'A') + "\n";  // the 512th byte clears
  struct {
    std::string m_Bytes;
    int m_Completed;
    std::string m_Sentence;  // the buffer afterwards
  } const cases[] = {
      {std::string("noise\r\n") + kGGA, 1, kGGA},               // bytes before "$" dropped
      {std::string("$GPGGA,1235") + kGGA, 1, kGGA},             // "$" restarts
      {"$GPTXT,no checksum\r\n", 1, "$GPTXT,no checksum\r\n"},  // no "*": unchecked
      {"$GPTXT,star only*\n", 1, "$GPTXT,star only*\n"},        // "*" + LF: unchecked
      {"$E@*5\n", 1, "$E@*5\n"},                                // 'E' ^ '@' = 5
      {"$E@*05\r\n", 1, "$E@*05\r\n"},
      {"$E@*6\n", 0, ""},                                               // "*6" compared: wrong
      {"$E@*\r\n", 0, ""},                                              // two after "*": compared with 0
      {Sentence("GPGGA,1") + "tail", 1, Sentence("GPGGA,1") + "tail"},  // kept until the next "$"
      // Blank lines after a sentence: offered once however many line ends follow.
      {Sentence("GPGGA,1", "\r\n") + "\r\n\n", 1, Sentence("GPGGA,1", "\r\n") + "\r\n\n"},
      {Sentence("GPGGA,1") + "x*\n" + Sentence("GPGGA,2") + "\n", 2, Sentence("GPGGA,2") + "\n"},
      {std::string(kGGA).replace(10, 1, "9"), 0, ""},         // wrong checksum clears
      {std::string("$GPGGA,12\0", 10) + "3519*45\n", 0, ""},  // a 0 byte is no text
      {"*47\n$", 0, "$"},
      {long511, 1, long511},
      {long512, 0, ""},
      {long512.substr(0, 511) + kGGA, 1, kGGA},  // a "$" starts afresh after a clear
  };
  for (const auto& c : cases) {
    CNmeaParser parser;
    int completed = 0;
    for (unsigned char byte : c.m_Bytes) {
      if (parser.PutChar(byte)) ++completed;
      ASSERT_LT(parser.GetCount(), CNmeaParser::kBufferSize);
    }
    EXPECT_EQ(completed, c.m_Completed) << c.m_Bytes.substr(0, 40);
    EXPECT_EQ(std::string(parser.GetSentence()), c.m_Sentence) << c.m_Bytes.substr(0, 40);
    EXPECT_EQ(parser.GetCount(), c.m_Sentence.size());
  }
}

TEST_F(NmeaParserTest, ReadsEachKindOfSentence) {
  constexpr double kNone = DBL_MAX;
  constexpr float kNo = FLT_MAX;
  enum TResult { kNull, kPosition };
  struct {
    std::string m_Bytes;
    TResult m_Result;
    double m_Latitude, m_Longitude;
    float m_Elevation, m_Speed, m_Course;
    TTime m_Time;  // -1: no part
  } const cases[] = {
      {kGGA, kPosition, 48.1173, 11.516667, 545.4f, kNo, kNo, {-1, -1, -1, 12, 35, 19, 0}},
      // Quality 0: time and elevation, no position.
      {Sentence("GPGGA,123519,4807.038,N,01131.000,E,0,08,0.9,545.4,M,46.9,M,,"),
       kPosition,
       kNone,
       kNone,
       545.4f,
       kNo,
       kNo,
       {-1, -1, -1, 12, 35, 19, 0}},
      // Other talkers, south and west, fractions of a second.
      {Sentence("GNGGA,123519.50,3330.000,S,07015.000,W,2,08,0.9,-12.5,M,46.9,M,,", "\r\n"),
       kPosition,
       -33.5,
       -70.25,
       -12.5f,
       kNo,
       kNo,
       {-1, -1, -1, 12, 35, 19, 500}},
      {Sentence("GLGGA,000001.123456,0000.000,N,00000.000,E,3,08,0.9,0,M,,M,,"),
       kPosition,
       0,
       0,
       0,
       kNo,
       kNo,
       {-1, -1, -1, 0, 0, 1, 123}},
      // Quality 6, estimated: a position too.
      {Sentence("BDGGA,235959.5,0100.000,N,00100.000,E,6,08,0.9,10,M,,M,,"),
       kPosition,
       1,
       1,
       10,
       kNo,
       kNo,
       {-1, -1, -1, 23, 59, 59, 500}},
      // Refused coordinates leave no position: 9130.0 is 91.5 degrees, 18100.0 is 181.67.
      {Sentence("GPGGA,123519,9130.0,N,01131.000,E,1,08,0.9,,M,,M,,"),
       kPosition,
       kNone,
       kNone,
       kNo,
       kNo,
       kNo,
       {-1, -1, -1, 12, 35, 19, 0}},
      {Sentence("GPGGA,123519,4807.038,N,18100.0,E,1,08,0.9,,M,,M,,"),
       kPosition,
       kNone,
       kNone,
       kNo,
       kNo,
       kNo,
       {-1, -1, -1, 12, 35, 19, 0}},
      // A time that is none (hour 25) is not read; the rest is.
      {Sentence("GPGGA,253519,4807.038,N,01131.000,E,1,08,0.9,1,M,,M,,"),
       kPosition,
       48.1173,
       11.516667,
       1,
       kNo,
       kNo,
       {-1, -1, -1, -1, -1, -1, -1}},
      {Sentence("GPGGA,,,,,,,,,,,,,,"), kNull, kNone, kNone, kNo, kNo, kNo, {}},
      {Sentence("GPGGA,123519,4807.038,N,01131.000,E,1"), kNull, kNone, kNone, kNo, kNo, kNo, {}},  // few commas
      // RMC: date and time, speed and course; "94" is 1994, "89" 2089.
      {Sentence("GNRMC,225446.25,A,4916.45,N,12311.12,W,000.5,054.7,191194,020.3,E"),
       kPosition,
       49.274167,
       -123.185333,
       kNo,
       0.5f,
       54.7f,
       {1994, 11, 19, 22, 54, 46, 250}},
      {Sentence("GPRMC,081836,A,3751.65,S,14507.36,E,000.0,360.0,010189,011.3,E", "\r\n"),
       kPosition,
       -37.860833,
       145.1226667,
       kNo,
       0,
       360,
       {2089, 1, 1, 8, 18, 36, 0}},
      {Sentence("GPRMC,225446,V,4916.45,N,12311.12,W,000.5,054.7,191194,020.3,E"),
       kNull,
       kNone,
       kNone,
       kNo,
       kNo,
       kNo,
       {}},
      {Sentence("GPRMC,225446,v,4916.45,N,12311.12,W,000.5,054.7,191194,020.3,E"),
       kNull,
       kNone,
       kNone,
       kNo,
       kNo,
       kNo,
       {}},
      // A date that is none (month 13) is not read.
      {Sentence("GPRMC,225446,A,4916.45,N,12311.12,W,,,191394,,"),
       kPosition,
       49.274167,
       -123.185333,
       kNo,
       kNo,
       kNo,
       {-1, -1, -1, 22, 54, 46, 0}},
      // GLL, valid and void (the status carries the checksum).
      {Sentence("GPGLL,4916.45,N,12311.12,W,225444,A"),
       kPosition,
       49.274167,
       -123.185333,
       kNo,
       kNo,
       kNo,
       {-1, -1, -1, 22, 54, 44, 0}},
      {Sentence("GPGLL,4916.45,N,12311.12,W,225444,V", "\r\n"), kNull, kNone, kNone, kNo, kNo, kNo, {}},
      {Sentence("GAGLL,4916.45,N,12311.12,W,225444,A,A"),
       kPosition,
       49.274167,
       -123.185333,
       kNo,
       kNo,
       kNo,
       {-1, -1, -1, 22, 54, 44, 0}},
      // Not ours: proprietary, unknown, lower case, too short.
      {Sentence("PGRME,15.0,M,45.0,M,25.0,M"), kNull, kNone, kNone, kNo, kNo, kNo, {}},
      {Sentence("PAGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,"),
       kNull,
       kNone,
       kNone,
       kNo,
       kNo,
       kNo,
       {}},
      {Sentence("GPXYZ,1,2,3,4,5,6,7,8,9,10,11,12,13,14"), kNull, kNone, kNone, kNo, kNo, kNo, {}},
      {Sentence("gpgga,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,"),
       kNull,
       kNone,
       kNone,
       kNo,
       kNo,
       kNo,
       {}},
      {"$GPG\n", kNull, kNone, kNone, kNo, kNo, kNo, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.m_Bytes);
    CNmeaParser parser;
    CGpsData* record = FeedLast(parser, c.m_Bytes);
    if (c.m_Result == kNull) {
      EXPECT_EQ(record, nullptr);
      continue;
    }
    ASSERT_NE(record, nullptr);
    auto* coord = dynamic_cast<CCoordGpsData*>(record);
    ASSERT_NE(coord, nullptr);
    if (c.m_Latitude == kNone) {
      EXPECT_EQ(coord->m_Latitude, kNone);
      EXPECT_EQ(coord->m_Longitude, kNone);
    } else {
      EXPECT_NEAR(coord->m_Latitude, c.m_Latitude, 1e-6);
      EXPECT_NEAR(coord->m_Longitude, c.m_Longitude, 1e-6);
    }
    EXPECT_FLOAT_EQ(coord->m_Elevation, c.m_Elevation);
    EXPECT_FLOAT_EQ(coord->m_Speed, c.m_Speed);
    EXPECT_FLOAT_EQ(coord->m_Course, c.m_Course);
    const TTime t = PartsOf(coord->m_Time);
    EXPECT_EQ(t.m_Year, c.m_Time.m_Year);
    EXPECT_EQ(t.m_Month, c.m_Time.m_Month);
    EXPECT_EQ(t.m_Day, c.m_Time.m_Day);
    EXPECT_EQ(t.m_Hour, c.m_Time.m_Hour);
    EXPECT_EQ(t.m_Minute, c.m_Time.m_Minute);
    EXPECT_EQ(t.m_Second, c.m_Time.m_Second);
    EXPECT_EQ(t.m_Millisecond, c.m_Time.m_Millisecond);
  }
}

// GGA fix qualities 1 to 6 are positions: 4 and 5 are RTK fixes, 6 an estimated one,
// marked so on the record and on the copy the user interface takes; 0, 7 (manual) and
// 8 (simulator) give none.
TEST_F(NmeaParserTest, RtkAndEstimatedFixesArePositions) {
  const struct {
    const char* quality;
    bool position, estimated;
  } cases[] = {{"0", false, false}, {"1", true, false}, {"2", true, false},  {"3", true, false}, {"4", true, false},
               {"5", true, false},  {"6", true, true},  {"7", false, false}, {"8", false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.quality);
    CNmeaParser parser;
    const std::string gga = Sentence(std::string("GNGGA,123519.00,4807.038,N,01131.000,E,") + c.quality +
                                     ",12,0.5,545.4,M,46.9,M,1.0,0000");
    auto* fix = dynamic_cast<CCoordGpsData*>(FeedLast(parser, gga));
    ASSERT_NE(fix, nullptr);
    EXPECT_EQ(fix->m_Latitude != DBL_MAX, c.position);
    if (c.position) { EXPECT_NEAR(fix->m_Longitude, 11.516667, 1e-6); }
    EXPECT_EQ(fix->IsEstimated(), c.estimated);
    CCoordGpsData copy;
    fix->CopyTo(&copy);
    EXPECT_EQ(copy.IsEstimated(), c.estimated);
    EXPECT_EQ(copy.m_FixQuality, c.position ? std::atoi(c.quality) : 0);
    // An RMC of the same moment keeps the GGA's quality.
    FeedLast(parser, Sentence("GNRMC,123519.00,A,4807.038,N,01131.000,E,0.1,0.0,230324,,,A"));
    EXPECT_EQ(fix->IsEstimated(), c.estimated);
  }
}

// A field a sentence reads as a number that is not wholly a number of its kind refuses
// the sentence: no record, the field named, and the records as the sentence before
// left them. An empty field is no value, and a checksum attached to the last is none
// of the field's. A carriage return inside a field (the checksum matching) ends
// neither the field nor the sentence: the sentence is refused.
TEST_F(NmeaParserTest, AFieldThatIsNoNumberRefusesItsSentence) {
  using F = CNmeaParser;
  const struct {
    const char* body;
    CNmeaParser::TField field;
  } cases[] = {
      {"GPGGA,123520,4x07.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,", F::kLatitudeField},
      {"GPGGA,123520,48.07.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,", F::kLatitudeField},
      {"GPGGA,123520,nan,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,", F::kLatitudeField},
      {"GPGGA,123520,4807.038,N,-,E,1,08,0.9,545.4,M,46.9,M,,", F::kLongitudeField},
      {"GPGGA,123520,4807.038,N,01131.000,E,1,08,0.9,1e2,M,46.9,M,,", F::kElevationField},
      {"GPGGA,123520,4807.038,N,01131.000,E,1a,08,0.9,545.4,M,46.9,M,,", F::kFixQualityField},
      {"GPGGA,12x520,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,", F::kTimeField},
      {"GPGGA,1235200,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,", F::kTimeField},
      {"GPGGA,zz,yy,xx,ww,vv,uu,tt,ss,rr,qq,pp,oo,nn,mm", F::kTimeField},
      {"GPRMC,123520,A,4807.038,N,01131.000,E,inf,084.4,230324,003.1,W", F::kSpeedField},
      {"GPRMC,123520,A,4807.038,N,01131.000,E,022.4,84.4.1,230324,003.1,W", F::kCourseField},
      {"GPRMC,123520,A,4807.038,N,01131.000,E,022.4,084.4,23O324,003.1,W", F::kDateField},
      {"GPRMC,123520,A,4807.038,N,01131.000,E,022.4,084.4,2303245,003.1,W", F::kDateField},
      {"GPGLL,4807.038,N,0113l.000,E,123520,A", F::kLongitudeField},
      {"GPGSV,1,1,01,O5,40,083,46", F::kSatelliteField},
      {"GPGSV,1,1,01,05,40,083,4.6.", F::kSatelliteField},
      {"GPGSA,A,3,04,0x5,,,,,,,,,,,2.5,1.3,2.1", F::kSatelliteField},
      {"GPZDA,123520,02,O5,2031,00,00", F::kDateField},
      {"GPZDA,12x520,02,05,2031,00,00", F::kTimeField},
      {"GPGGA,123520,48\r07.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,", F::kLatitudeField},
      {"GPGGA,123520,4807.038\r,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,", F::kLatitudeField},
      {"GPRMC,12\r3520,A,4807.038,N,01131.000,E,022.4,084.4,230324,003.1,W", F::kTimeField},
      {"GPGGA,123520,48 07.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,", F::kLatitudeField},
      {"GPGGA,123520,\0014807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,", F::kLatitudeField},
      {"GPGGA,123520,4807.038,N,01131.000\x7f,E,1,08,0.9,545.4,M,46.9,M,,", F::kLongitudeField},
      {"GPGGA,123520,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,\r,", F::kNoField},
      {"GPGLL,4807.038,S\r,01131.000,E,123520,A", F::kNoField},
      {"GPGSV,1,1,01,05,40,0\r83,46", F::kSatelliteField},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    CNmeaParser parser;
    parser.SetCoordinatesOnly(false);
    auto* fix = dynamic_cast<CCoordGpsData*>(FeedLast(parser, kGGA));
    ASSERT_NE(fix, nullptr);
    EXPECT_EQ(parser.GetRefusedField(), CNmeaParser::kNoField);
    EXPECT_EQ(FeedLast(parser, Sentence(c.body)), nullptr);
    EXPECT_EQ(parser.GetRefusedField(), c.field);
    EXPECT_NEAR(fix->m_Latitude, 48.1173, 1e-6) << "the fix before stays";
    EXPECT_FLOAT_EQ(fix->m_Elevation, 545.4f);
    EXPECT_EQ(PartsOf(fix->m_Time).m_Second, 19);
  }
  // Signed and empty values, and the checksum after a last field, read.
  CNmeaParser parser;
  auto* fix = dynamic_cast<CCoordGpsData*>(
      FeedLast(parser, Sentence("GPGGA,123520.25,4807.038,N,01131.000,E,1,08,0.9,-12.5,M,,M,,")));
  ASSERT_NE(fix, nullptr);
  EXPECT_FLOAT_EQ(fix->m_Elevation, -12.5f);
  EXPECT_EQ(parser.GetRefusedField(), CNmeaParser::kNoField);
  fix = dynamic_cast<CCoordGpsData*>(FeedLast(parser, Sentence("GPGLL,4807.038,N,01131.000,E,123521,A")));
  ASSERT_NE(fix, nullptr);
  EXPECT_EQ(PartsOf(fix->m_Time).m_Second, 21);
}

// Blanks about a field's value are none of it: times, coordinates, letters and the
// void status read as without them. A blank inside a number refuses it (above).
TEST_F(NmeaParserTest, BlanksAboutAValueAreNoneOfIt) {
  const struct {
    const char* body;
    bool position;
    double latitude;
    int32_t second, millisecond;
    int32_t year;  // -1: no date
  } cases[] = {
      {"GPGGA,222517 ,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,", true, 48.1173, 17, 0, -1},
      {"GPGGA, 222519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,", true, 48.1173, 19, 0, -1},
      {"GPGGA,222521.0 ,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,", true, 48.1173, 21, 0, -1},
      {"GPGGA,\t222522.25 , 4807.038\t, S ,01131.000,E, 1 ,08,0.9, 545.4 ,M,46.9,M,,", true, -48.1173, 22, 250, -1},
      {"GPRMC, 222523.5,A ,4807.038 ,S,01131.000,E,0.5 , 54.7,230324 ,,", true, -48.1173, 23, 500, 2024},
      {"GPGLL,4807.038,N,01131.000,E,222524 , V ", false, 0, 0, 0, -1},
      {"GPGLL,4807.038,N,01131.000,E, 222524 ,A ", true, 48.1173, 24, 0, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    CNmeaParser parser;
    auto* fix = dynamic_cast<CCoordGpsData*>(FeedLast(parser, Sentence(c.body)));
    EXPECT_EQ(parser.GetRefusedField(), CNmeaParser::kNoField);
    if (!c.position) {
      EXPECT_EQ(fix, nullptr);
      continue;
    }
    ASSERT_NE(fix, nullptr);
    EXPECT_NEAR(fix->m_Latitude, c.latitude, 1e-6);
    EXPECT_NEAR(fix->m_Longitude, 11.516667, 1e-6);
    const TTime t = PartsOf(fix->m_Time);
    EXPECT_EQ(t.m_Hour, 22);
    EXPECT_EQ(t.m_Minute, 25);
    EXPECT_EQ(t.m_Second, c.second);
    EXPECT_EQ(t.m_Millisecond, c.millisecond);
    EXPECT_EQ(t.m_Year, c.year);
    if (fix->m_Elevation != FLT_MAX) { EXPECT_FLOAT_EQ(fix->m_Elevation, 545.4f); }
    if (c.year > 0) { EXPECT_FLOAT_EQ(fix->m_Speed, 0.5f); }
  }
}

TEST_F(NmeaParserTest, PositionSentencesShareTheirState) {
  CNmeaParser parser;
  const std::string rmc = Sentence("GPRMC,123518,A,4807.038,N,01131.000,E,022.4,084.4,230324,003.1,W");
  // A GGA between two RMC keeps the first one's speed and course, and takes its date.
  auto* first = dynamic_cast<CCoordGpsData*>(FeedLast(parser, rmc));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->m_Elevation, FLT_MAX);
  auto* gga = dynamic_cast<CCoordGpsData*>(FeedLast(parser, kGGA));
  ASSERT_EQ(gga, first);  // the parser's one record, refilled
  EXPECT_FLOAT_EQ(gga->m_Speed, 22.4f);
  EXPECT_FLOAT_EQ(gga->m_Course, 84.4f);
  EXPECT_FLOAT_EQ(gga->m_Elevation, 545.4f);
  TTime t = PartsOf(gga->m_Time);
  EXPECT_EQ(t.m_Year, 2024);
  EXPECT_EQ(t.m_Month, 3);
  EXPECT_EQ(t.m_Day, 23);
  EXPECT_EQ(t.m_Second, 19);
  // GLL keeps them too; the next RMC has none.
  FeedLast(parser, Sentence("GPGLL,4807.038,N,01131.000,E,123520,A"));
  EXPECT_FLOAT_EQ(gga->m_Speed, 22.4f);
  EXPECT_EQ(gga->m_Elevation, FLT_MAX);
  FeedLast(parser, Sentence("GPRMC,123521,A,4807.038,N,01131.000,E,,,230324,,"));
  EXPECT_EQ(gga->m_Speed, FLT_MAX);
  EXPECT_EQ(gga->m_Course, FLT_MAX);

  // ZDA gives the date only while satellite data is asked for; Reset forgets it.
  const std::string zda = Sentence("GPZDA,000000,02,05,2031,00,00");
  CNmeaParser other;
  FeedLast(other, zda);
  EXPECT_EQ(PartsOf(dynamic_cast<CCoordGpsData*>(FeedLast(other, kGGA))->m_Time).m_Year, -1);
  other.SetCoordinatesOnly(false);
  EXPECT_EQ(FeedLast(other, zda), nullptr);
  t = PartsOf(dynamic_cast<CCoordGpsData*>(FeedLast(other, kGGA))->m_Time);
  EXPECT_EQ(t.m_Year, 2031);
  EXPECT_EQ(t.m_Month, 5);
  EXPECT_EQ(t.m_Day, 2);
  other.Reset();
  EXPECT_EQ(other.GetCount(), 0u);
  EXPECT_EQ(PartsOf(dynamic_cast<CCoordGpsData*>(FeedLast(other, kGGA))->m_Time).m_Year, -1);
}

// A receiver that sends an epoch's GGA before its RMC: the first GGA after midnight
// finds the last day's date, and is dated the day after it; one at or after the date's
// own time of day keeps the date, and so does one less than half a day before it (a
// log that restarts). ZDA's date holds from its own time on too.
TEST_F(NmeaParserTest, AGgaAcrossMidnightFromItsDateIsOfTheNextDay) {
  const auto gga = [](const char* time) {
    return Sentence(std::string("GPGGA,") + time + ",4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,");
  };
  const auto rmc = [](const char* time, const char* date) {
    return Sentence(std::string("GPRMC,") + time + ",A,4807.038,N,01131.000,E,000.0,084.4," + date + ",003.1,W");
  };
  const auto zda = [](const char* time, const char* date) { return Sentence(std::string("GPZDA,") + time + date); };
  struct {
    const char* m_Name;
    std::string m_Before;  // the sentences before the GGA
    const char* m_Time;    // the GGA's time
    int32_t m_Year, m_Month, m_Day;
  } const cases[] = {
      {"the new year's first second", gga("235959") + rmc("235959", "311224"), "000000", 2025, 1, 1},
      {"a leap day", rmc("235959.50", "280224"), "000000.00", 2024, 2, 29},
      {"later the same day", rmc("235958", "311224"), "235959", 2024, 12, 31},
      {"the same moment", rmc("235959.50", "311224"), "235959.50", 2024, 12, 31},
      {"half a second before its date", rmc("120000.50", "010625"), "120000", 2025, 6, 1},
      {"a second session earlier that day", rmc("152508", "091209"), "143306", 2009, 12, 9},
      {"half a day before its date", rmc("235959", "311224"), "115959", 2024, 12, 31},
      {"more than half a day before", rmc("235959", "311224"), "115958.99", 2025, 1, 1},
      {"after the new day's RMC", rmc("000000", "010125"), "000001", 2025, 1, 1},
      {"a date without a time", Sentence("GPRMC,,A,4807.038,N,01131.000,E,,,311224,,"), "000000", 2024, 12, 31},
      {"ZDA before midnight", zda("235959.00", ",31,12,2024,00,00"), "000000", 2025, 1, 1},
      {"ZDA after midnight", zda("000000.00", ",01,01,2025,00,00"), "000001", 2025, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.m_Name);
    CNmeaParser parser;
    parser.SetCoordinatesOnly(false);
    Feed(parser, c.m_Before);
    auto* fix = dynamic_cast<CCoordGpsData*>(FeedLast(parser, gga(c.m_Time)));
    ASSERT_NE(fix, nullptr);
    const TTime t = PartsOf(fix->m_Time);
    EXPECT_EQ(t.m_Year, c.m_Year);
    EXPECT_EQ(t.m_Month, c.m_Month);
    EXPECT_EQ(t.m_Day, c.m_Day);
  }
  // A day's epochs across midnight, GGA first: the fixes' moments only rise.
  CNmeaParser parser;
  std::vector<int64_t> moments;
  for (const std::string& sentence : {gga("235958"), rmc("235958", "311224"), gga("235959"), rmc("235959", "311224"),
                                      gga("000000"), rmc("000000", "010125"), gga("000001")}) {
    auto* fix = dynamic_cast<CCoordGpsData*>(FeedLast(parser, sentence));
    ASSERT_NE(fix, nullptr);
    if (fix->m_Time.IsDateExist()) moments.push_back(fix->m_Time.GetTotalMilliseconds());
  }
  ASSERT_EQ(moments.size(), 6u) << "the first GGA has no date yet";
  for (size_t i = 1; i < moments.size(); ++i) EXPECT_GE(moments[i], moments[i - 1]) << i;
}

TEST_F(NmeaParserTest, SatelliteGroupsBecomeTheList) {
  CNmeaParser parser;
  const std::string gsa = Sentence("GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1");
  const std::string first = Sentence("GPGSV,2,1,08,01,40,083,46,02,17,308,41,12,07,344,39,14,22,228,45");
  const std::string last = Sentence("GPGSV,2,2,08,99,12,100,30,04,55,200,44,05,10,010,,09,,,", "\r\n");
  // Coordinates only (the default): no satellite sentence is read.
  EXPECT_EQ(FeedLast(parser, gsa + first + last), nullptr);

  parser.SetCoordinatesOnly(false);
  EXPECT_EQ(FeedLast(parser, gsa), nullptr);
  EXPECT_EQ(FeedLast(parser, first), nullptr);  // no earlier group
  auto* record = dynamic_cast<CSatteliteGpsData*>(FeedLast(parser, last));
  ASSERT_NE(record, nullptr);
  const TSatelliteInfo expected[] = {
      {1, 40, 83, 46, 0}, {2, 17, 308, 41, 0}, {4, 55, 200, 44, 1},  {5, 10, 10, 0, 1},
      {9, 0, 0, 0, 1},    {12, 7, 344, 39, 1}, {14, 22, 228, 45, 0},
  };  // 99 is no satellite of the GPS talker; 24 is used but not in view
  ASSERT_EQ(record->m_Info.m_Count, std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i)
    EXPECT_TRUE(record->m_Info.m_Satellites[i].IsEqual(expected[i]))
        << i << ": " << record->m_Info.m_Satellites[i].m_PRN;
  EXPECT_FALSE(record->m_Time.IsDefinite());

  // A later group's first message still gives the previous list; the used marks went
  // with their group.
  EXPECT_EQ(FeedLast(parser, Sentence("GPGSV,2,1,04,07,40,083,46,,,,,,,,")), record);
  record = dynamic_cast<CSatteliteGpsData*>(FeedLast(parser, Sentence("GPGSV,2,2,04,03,40,083,46")));
  ASSERT_NE(record, nullptr);
  ASSERT_EQ(record->m_Info.m_Count, 2u);
  EXPECT_EQ(record->m_Info.m_Satellites[0].m_PRN, 3u);
  EXPECT_EQ(record->m_Info.m_Satellites[1].m_PRN, 7u);
  EXPECT_EQ(record->m_Info.m_Satellites[1].m_Used, 0u);

  // A last message whose blocks are all empty gives null and an empty list.
  EXPECT_EQ(FeedLast(parser, Sentence("GPGSV,1,1,00,,,,")), nullptr);
  EXPECT_EQ(record->m_Info.m_Count, 0u);
  EXPECT_EQ(FeedLast(parser, Sentence("GPGSV,1,1,01,99,10,100,20")), nullptr);  // only PRN 99
}

// The list (record numbers and used marks) that a log leaves in the satellite record.
std::string SkyList(CNmeaParser& parser, const std::string& log) {
  std::string out;
  for (CGpsData* record : Feed(parser, log)) {
    auto* satellites = dynamic_cast<CSatteliteGpsData*>(record);
    if (!satellites) continue;
    out.clear();
    for (uint32_t i = 0; i < satellites->m_Info.m_Count; ++i) {
      const TSatelliteInfo& s = satellites->m_Info.m_Satellites[i];
      out += std::to_string(s.m_PRN) + (s.m_Used ? "* " : " ");
    }
  }
  return out;
}

// A receiver of several systems: one GSA and one GSV group per talker. Every talker's
// satellites are in the list, each under a number of its system (Galileo from 301,
// BeiDou from 401, QZSS from 193), in the order of the numbers, each marked by the
// solution of its own system, whatever the talkers send between them.
TEST_F(NmeaParserTest, EveryTalkersSatellitesAreInTheList) {
  const std::string gga = Sentence("GPGGA,120000,4807.038,N,01131.000,E,1,14,0.9,545.4,M,46.9,M,,");
  const std::string gpgsa = Sentence("GPGSA,A,3,02,05,13,15,18,20,29,,,,,,1.5,0.9,1.2");
  const std::string gpgsv = Sentence("GPGSV,2,1,07,02,40,083,46,05,17,308,41,13,07,344,39,15,22,228,45") +
                            Sentence("GPGSV,2,2,07,18,12,100,30,20,55,200,44,29,10,010,33");
  const std::string gps = "2* 5* 13* 15* 18* 20* 29* ";
  const std::string bdgsa = Sentence("BDGSA,A,3,01,03,06,08,11,,,,,,,,1.5,0.9,1.2");
  const std::string glgsa = Sentence("GLGSA,A,3,65,66,72,81,,,,,,,,,1.5,0.9,1.2");
  const std::string qzgsa = Sentence("QZGSA,A,1,,,,,,,,,,,,,1.5,0.9,1.2");
  const std::string gagsa = Sentence("GAGSA,A,3,04,09,11,,,,,,,,,,1.5,0.9,1.2");
  const std::string glgsv = Sentence("GLGSV,2,1,05,65,40,083,46,66,17,308,41,72,07,344,39,81,22,228,45") +
                            Sentence("GLGSV,2,2,05,82,12,100,30");
  const std::string gagsv = Sentence("GAGSV,1,1,03,04,40,083,46,09,17,308,41,11,07,344,39");
  const std::string bdgsv = Sentence("GBGSV,1,1,02,01,40,083,46,03,17,308,41");
  struct Case {
    const char* what;
    std::string log;
    std::string list;
  } cases[] = {
      {"GPS alone", gga + gpgsa + gpgsv, gps},
      {"GLONASS and BeiDou solutions after the GPS one", gga + gpgsa + bdgsa + glgsa + gpgsv + glgsv,
       gps + "65* 66* 72* 81* 82 "},
      {"four systems, an empty QZSS solution last",
       gga + gpgsa + bdgsa + glgsa + gagsa + qzgsa + gpgsv + glgsv + gagsv + bdgsv,
       gps + "65* 66* 72* 81* 82 304* 309* 311* 401* 403* "},
      {"other solutions first", gga + bdgsa + gagsa + gpgsa + glgsa + gpgsv + glgsv + gagsv,
       gps + "65* 66* 72* 81* 82 304* 309* 311* "},
      // With no GSA between, the same epoch: the satellite the group repeats keeps its mark.
      {"a talker's later group replaces its own satellites only",
       gga + gpgsa + glgsa + glgsv + gagsv + gpgsv + bdgsv + Sentence("GLGSV,1,1,02,70,40,083,46,65,17,308,41"),
       gps + "65* 70 304 309 311 401 403 "},
      {"a talker's empty group empties its own satellites only",
       gga + gpgsa + glgsa + gpgsv + glgsv + Sentence("GLGSV,1,1,00"), gps},
      {"combined talker, one GSA per system (NMEA 4.10)",
       gga + Sentence("GNGSA,A,3,02,05,13,15,18,20,29,,,,,,1.5,0.9,1.2,1") +
           Sentence("GNGSA,A,3,65,66,72,81,,,,,,,,,1.5,0.9,1.2,2") +
           Sentence("GNGSA,A,3,04,09,11,,,,,,,,,,1.5,0.9,1.2,3") +
           Sentence("GNGSA,A,3,01,03,06,,,,,,,,,,1.5,0.9,1.2,4") + Sentence("GNGSA,A,3,01,03,,,,,,,,,,,1.5,0.9,1.2,6") +
           gpgsv + glgsv + gagsv + bdgsv,
       gps + "65* 66* 72* 81* 82 304* 309* 311* 401* 403* "},
      {"combined talker before NMEA 4.10: GPS and GLONASS numbers",
       gga + Sentence("GNGSA,A,3,02,05,13,15,18,20,29,,,,,,1.5,0.9,1.2") +
           Sentence("GNGSA,A,3,65,66,72,81,,,,,,,,,1.5,0.9,1.2") + gpgsv + glgsv,
       gps + "65* 66* 72* 81* 82 "},
      {"a combined group, and a satellite two talkers list once",
       gga + gpgsa + glgsa + gpgsv + Sentence("GNGSV,1,1,03,65,40,083,46,02,17,308,41,66,07,344,39"), gps + "65* 66* "},
      {"signal IDs after the last block (NMEA 4.10)",
       gga + gpgsa + Sentence("GPGSV,2,1,07,02,40,083,46,05,17,308,41,13,07,344,39,15,22,228,45,1") +
           Sentence("GPGSV,2,2,07,18,12,100,30,20,55,200,44,29,10,010,33,1") + Sentence("GLGSV,1,1,01,65,40,083,46,1"),
       gps + "65 "},
      // SBAS and the QZSS satellites older receivers give the GPS talker, QZSS of its
      // own talker; BeiDou of both its talkers, one source.
      {"SBAS, QZSS and the two BeiDou talkers",
       Sentence("GPGSV,1,1,03,07,40,083,46,48,17,308,41,193,07,344,39") + Sentence("GQGSV,1,1,01,02,40,083,46") +
           Sentence("BDGSV,1,1,01,12,40,083,46") + Sentence("GBGSV,1,1,01,13,40,083,46"),
       "7 48 193 194 413 "},
      // Receivers that give every system's satellites to the GPS talker, in its GSA too.
      {"GLONASS under the GPS talker",
       Sentence("GPGSA,A,3,07,08,10,70,75,,,,,,,,1.5,0.9,1.2") +
           Sentence("GPGSV,2,1,06,07,40,083,46,08,17,308,41,10,07,344,39,16,22,228,45") +
           Sentence("GPGSV,2,2,06,70,12,100,30,75,55,200,44"),
       "7* 8* 10* 16 70* 75* "},
      {"numbers a talker's system has not",
       Sentence("GLGSV,1,1,03,05,40,083,46,97,17,308,41,70,07,344,39") +
           Sentence("GAGSV,1,1,02,37,40,083,46,36,17,308,41") + Sentence("GBGSV,1,1,02,64,40,083,46,63,17,308,41") +
           Sentence("GQGSV,1,1,01,11,40,083,46") + Sentence("GIGSV,1,1,01,01,40,083,46"),
       "70 336 463 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CNmeaParser parser;
    parser.SetCoordinatesOnly(false);
    EXPECT_EQ(SkyList(parser, c.log), c.list);
  }

  // The next epoch: a GPS solution of two satellites and a GLONASS one, then the
  // groups; the marks are the new solution's.
  CNmeaParser parser;
  parser.SetCoordinatesOnly(false);
  SkyList(parser, gga + gpgsa + glgsa + gpgsv + glgsv);
  EXPECT_EQ(SkyList(parser, Sentence("GPGSA,A,3,02,29,,,,,,,,,,,1.5,0.9,1.2") + glgsa + bdgsa + gpgsv + glgsv),
            "2* 5 13 15 18 20 29* 65* 66* 72* 81* 82 ");

  // Signal IDs: a block cut to its number is no satellite, so no phantom satellite 1
  // (or 8) appears in any message of the group.
  EXPECT_EQ(SkyList(parser, Sentence("GPGSV,1,1,01,07,40,083,46,1")), "7 65* 66* 72* 81* 82 ");
  EXPECT_EQ(SkyList(parser, Sentence("GPGSV,1,1,02,07,40,083,46,09,17,308,41,8") + Sentence("GLGSV,1,1,00")), "7 9 ");
  EXPECT_EQ(SkyList(parser, Sentence("GPGSV,1,1,04,07,40,083,46,09,17,308,41,11,1,2,3,12,4,5,6,8")), "7 9 11 12 ");
  // A combined talker's GSA of BeiDou marks BeiDou's satellites, not GPS ones of the
  // same numbers; a talker's list keeps its marks until its next group.
  EXPECT_EQ(
      SkyList(parser, Sentence("GNGSA,A,3,07,09,,,,,,,,,,,1.5,0.9,1.2,4") +
                          Sentence("GPGSV,1,1,02,07,40,083,46,09,17,308,41") + Sentence("GBGSV,1,1,01,07,40,083,46")),
      "7 9 407* ");
  EXPECT_EQ(SkyList(parser, Sentence("GNGSA,A,3,07,09,,,,,,,,,,,1.5,0.9,1.2,1") +
                                Sentence("GPGSV,1,1,02,07,40,083,46,09,17,308,41")),
            "7* 9* 407* ");
}

// The GPS list with the signal-to-noise ratios: "number:SNR", a "*" when used.
std::string GpsSky(CNmeaParser& parser, const std::string& log) {
  std::string out;
  for (CGpsData* record : Feed(parser, log)) {
    auto* satellites = dynamic_cast<CSatteliteGpsData*>(record);
    if (!satellites) continue;
    out.clear();
    for (uint32_t i = 0; i < satellites->m_Info.m_Count; ++i) {
      const TSatelliteInfo& s = satellites->m_Info.m_Satellites[i];
      out += std::to_string(s.m_PRN) + ":" + std::to_string(s.m_SNR) + (s.m_Used ? "* " : " ");
    }
  }
  return out;
}

// Receivers of two frequencies send the GPS group once per signal in an epoch, each
// with its own message numbers: the epoch's list is the first signal's, with its used
// marks and ratios; a later signal adds only satellites the first did not have.
TEST_F(NmeaParserTest, SecondSignalKeepsTheFirstSignalsList) {
  const std::string gga = Sentence("GPGGA,120000,4807.038,N,01131.000,E,1,03,0.9,545.4,M,46.9,M,,");
  const std::string gsa = Sentence("GNGSA,A,3,08,10,23,,,,,,,,,,1.5,0.9,1.2,1");
  const std::string l1 = Sentence("GPGSV,1,1,03,08,40,083,47,10,17,308,41,23,07,344,28,1");
  const std::string l5 = Sentence("GPGSV,1,1,03,08,40,083,37,10,17,308,33,23,07,344,31,8");
  const std::string first = "8:47* 10:41* 23:28* ";
  struct {
    const char* m_What;
    std::string m_Log;
    std::string m_Sky;
  } const cases[] = {
      {"L1 then L5", gga + gsa + l1 + l5, first},
      {"L5 tracks fewer", gga + gsa + l1 + Sentence("GPGSV,1,1,01,10,17,308,33,8"), first},
      {"L5 tracks none", gga + gsa + l1 + Sentence("GPGSV,1,1,00,8"), first},
      {"a satellite only L5 has, used",
       gga + Sentence("GNGSA,A,3,08,10,23,30,,,,,,,,,1.5,0.9,1.2,1") + l1 +
           Sentence("GPGSV,2,1,04,08,40,083,37,10,17,308,33,23,07,344,31,30,05,100,25,8") + Sentence("GPGSV,2,2,04,8"),
       "8:47* 10:41* 23:28* 30:25* "},
      {"two messages per signal",
       gga + gsa + Sentence("GPGSV,2,1,03,08,40,083,47,10,17,308,41,1") + Sentence("GPGSV,2,2,03,23,07,344,28,1") +
           Sentence("GPGSV,2,1,03,08,40,083,37,10,17,308,33,8") + Sentence("GPGSV,2,2,03,23,07,344,31,8"),
       first},
      {"blank lines between sentences", gga + "\r\n" + gsa + "\n\n" + l1 + "\r\n" + l5 + "\n", first},
      {"the next epoch begins with its GSA",
       gga + gsa + l1 + l5 + gga + Sentence("GPGSA,A,3,10,,,,,,,,,,,,1.5,0.9,1.2") + l5 + l1, "8:37 10:33* 23:31 "},
      {"without GSA, the first signal again is the next epoch", gga + gsa + l1 + l5 + l1 + l5, "8:47 10:41 23:28 "},
      {"groups without signal IDs replace one another",
       gga + gsa + Sentence("GPGSV,1,1,01,08,40,083,47") + Sentence("GPGSV,1,1,01,10,40,083,33"), "10:33 "},
      // Receivers that send each group again without a signal ID and its ratios: the
      // satellites it repeats keep their marks and ratios; a satellite new to the list
      // is unmarked, one it leaves out is gone.
      {"the group again without a signal ID or ratios",
       gga + gsa + l1 + Sentence("GPGSV,1,1,03,08,40,083,,10,17,308,,23,07,344,"), first},
      {"the group again, a ratio given, a satellite more and one fewer",
       gga + gsa + l1 + Sentence("GPGSV,1,1,03,08,40,083,,10,17,308,20,31,05,100,15"), "8:47* 10:20* 31:15 "},
      {"the group again, then another signal's group",
       gga + gsa + l1 + Sentence("GPGSV,1,1,03,08,40,083,,10,17,308,,23,07,344,") +
           Sentence("GPGSV,1,1,04,08,40,083,37,10,17,308,33,23,07,344,31,30,05,100,25,8"),
       first + "30:25 "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.m_What);
    CNmeaParser parser;
    parser.SetCoordinatesOnly(false);
    EXPECT_EQ(GpsSky(parser, c.m_Log), c.m_Sky);
  }
}

// The user-interface thread copies while the reader thread parses: every copy holds
// one fix, never one fix's latitude with another's longitude.
TEST_F(NmeaParserTest, CopiesNeverMixTwoFixes) {
  CNmeaParser parser;
  const std::string north = Sentence("GPGGA,120000,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,");
  const std::string south = Sentence("GNRMC,120001,A,3330.000,S,07015.000,W,001.0,090.0,230324,,");
  // The parser's own position record, refilled in place by every sentence.
  auto* source = dynamic_cast<CCoordGpsData*>(FeedLast(parser, north));
  ASSERT_NE(source, nullptr);
  std::atomic<bool> stop{false};
  std::thread reader([&] {
    while (!stop.load()) Feed(parser, north + south);
  });
  CCoordGpsData copy;
  // Copies go on until each fix was seen often. The bound is in time, not in copies: on
  // a loaded machine the reader may not run for a second, yet a stalled one still fails.
  int mixed = 0, north_seen = 0, south_seen = 0;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while ((north_seen < 200 || south_seen < 200) && std::chrono::steady_clock::now() < until) {
    source->CopyTo(&copy);
    const bool isNorth = copy.m_Latitude > 48.1 && copy.m_Latitude < 48.2 && copy.m_Longitude > 11.5 &&
                         copy.m_Longitude < 11.6 && copy.m_Elevation == 545.4f &&
                         (copy.m_Speed == 1.0f || copy.m_Speed == FLT_MAX);  // FLT_MAX before the first RMC
    const bool isSouth =
        copy.m_Latitude == -33.5 && copy.m_Longitude == -70.25 && copy.m_Elevation == FLT_MAX && copy.m_Speed == 1.0f;
    if (!isNorth && !isSouth) ++mixed;
    if (isNorth) ++north_seen;
    if (isSouth) ++south_seen;
  }
  stop.store(true);
  reader.join();
  EXPECT_EQ(mixed, 0);
  EXPECT_GE(north_seen, 200);
  EXPECT_GE(south_seen, 200);
}

}  // namespace
}  // namespace qrl

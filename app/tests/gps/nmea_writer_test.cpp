// The sentence writer: exact texts in NMEA's fixed widths, the parser reading them
// back, and gpsbabel reading written tracks (a GGA with its RMC gives gpsbabel the
// date without being told it).
#include <gtest/gtest.h>

#include <cfloat>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "gnx/testing/heap_fixture.h"
#include "gps/nmea_parser.h"
#include "nmea_test_support.h"
#include "tracks/open_track_point.h"

namespace qrl {
namespace {

using testing::OpenTrackPoint;
using testing::Sentence;

class NmeaWriterTest : public gnx::testing::HeapTest {};

std::string Utf8(const gnx::CString& text) { return text.GetBufferAnsi(); }

struct TPointValues {
  double m_Latitude, m_Longitude;
  float m_Elevation, m_Speed, m_Course;
  int32_t m_Year, m_Month, m_Day, m_Hour, m_Minute, m_Second;  // year -1: no date; hour -1: no time
};

void Fill(OpenTrackPoint& point, const TPointValues& v) {
  point.SetGeoPosition(v.m_Longitude, v.m_Latitude);
  point.m_Elevation = v.m_Elevation;
  point.m_Speed = v.m_Speed;
  point.m_Course = v.m_Course;
  point.m_Time.SetValue(v.m_Year, v.m_Month, v.m_Day, v.m_Hour, v.m_Minute, v.m_Second, 0, true);
}

TEST_F(NmeaWriterTest, WritesOneSentencePerPoint) {
  constexpr float kNo = FLT_MAX;
  struct {
    TPointValues m_Point;
    std::string m_Text;
  } const cases[] = {
      {{50.5, 30.25, 100, 3, 45, 2024, 3, 23, 12, 35, 19},
       Sentence("GPGGA,123519.00,5030.0000,N,03015.0000,E,1,03,,100.00,M,,M,, ")},
      {{-33.5, -70.25, kNo, 1.5f, 90, 2024, 3, 23, 0, 0, 1},
       Sentence("GPRMC,000001.00,A,3330.0000,S,07015.0000,W,1.5,90.0,230324,,")},
      // Exactly 0 is "S" and "W"; no speed or course: empty fields.
      {{0, 0, kNo, kNo, kNo, 2089, 1, 2, 23, 59, 59},
       Sentence("GPRMC,235959.00,A,0000.0000,S,00000.0000,W,,,020189,,")},
      // No position, no time: empty fields rather than digits of the no-value marks.
      {{DBL_MAX, DBL_MAX, kNo, kNo, kNo, -1, -1, -1, -1, -1, -1}, Sentence("GPRMC,,A,,,,,,,,,")},
      {{DBL_MAX, DBL_MAX, -5.5f, kNo, kNo, 2024, 1, 1, 1, 2, 3}, Sentence("GPGGA,010203.00,,,,,1,03,,-5.50,M,,M,, ")},
      // Leading zeros below 10 degrees (and 100 of longitude); minutes rounded once,
      // so 59.99997' carries into the degrees.
      {{5.2057333, -68.3, kNo, kNo, kNo, 2024, 1, 1, 1, 2, 3},
       Sentence("GPRMC,010203.00,A,0512.3440,N,06818.0000,W,,,010124,,")},
      {{-9.9999995, 179.9999995, kNo, kNo, kNo, 2024, 1, 1, 1, 2, 3},
       Sentence("GPRMC,010203.00,A,1000.0000,S,18000.0000,E,,,010124,,")},
      // A value no coordinate holds is no position.
      {{1e300, -1e300, kNo, kNo, kNo, 2024, 1, 1, 1, 2, 3}, Sentence("GPRMC,010203.00,A,,,,,,,010124,,")},
  };
  for (const auto& c : cases) {
    OpenTrackPoint point;
    Fill(point, c.m_Point);
    gnx::CString text(u"old");
    CNmeaParser::WriteNmeaSentence(&point, text);
    EXPECT_EQ(Utf8(text), c.m_Text);
  }

  // The satellite count is that of the record's used entries; the checksum always has
  // two digits.
  OpenTrackPoint point;
  Fill(point, {1, 1, 10, kNo, kNo, 2024, 1, 1, 0, 0, 0});
  CSatteliteGpsData* satellites = point.m_SatteliteData.Get();
  satellites->m_Info.m_Count = 3;
  satellites->m_Info.m_Satellites[0] = {5, 10, 10, 40, 1};
  satellites->m_Info.m_Satellites[1] = {6, 10, 10, 40, 0};
  satellites->m_Info.m_Satellites[2] = {7, 10, 10, 40, 1};
  gnx::CString text;
  CNmeaParser::WriteNmeaSentence(&point, text);
  EXPECT_EQ(Utf8(text), Sentence("GPGGA,000000.00,0100.0000,N,00100.0000,E,1,02,,10.00,M,,M,, "));
  int small = 0;
  for (int k = 0; k < 240; ++k) {
    OpenTrackPoint p;
    // Speeds and courses of one and two digits vary the count of digits, and with it
    // the checksum's high digit.
    const float speed = k % 3 == 0 ? kNo : k % 3 == 1 ? 2.5f : 25.5f;
    const float course = k % 2 == 0 ? kNo : 10.0f;
    Fill(p, {48 + k / 1000.0, 11, kNo, speed, course, 2024, 1, 1, 0, k / 60, k % 60});
    CNmeaParser::WriteNmeaSentence(&p, text);
    const std::string s = Utf8(text);
    ASSERT_GE(s.size(), 4u);
    EXPECT_EQ(s.substr(s.size() - 4), Sentence(s.substr(1, s.size() - 5)).substr(s.size() - 4)) << s;
    if (s[s.size() - 3] == '0') ++small;
  }
  EXPECT_GT(small, 0);  // a checksum below 16 was among them

  // For a file: after a GGA the RMC of the same moment, which carries the date; a
  // point without elevation is its RMC alone.
  OpenTrackPoint both;
  Fill(both, {50.5, 30.25, 100, kNo, kNo, 2024, 3, 23, 23, 59, 59});
  CNmeaParser::WriteNmeaSentences(&both, text);
  EXPECT_EQ(Utf8(text), Sentence("GPGGA,235959.00,5030.0000,N,03015.0000,E,1,03,,100.00,M,,M,, ") +
                            Sentence("GPRMC,235959.00,A,5030.0000,N,03015.0000,E,,,230324,,"));
  both.m_Elevation = kNo;
  CNmeaParser::WriteNmeaSentences(&both, text);
  EXPECT_EQ(Utf8(text), Sentence("GPRMC,235959.00,A,5030.0000,N,03015.0000,E,,,230324,,"));
}

// A short track: points with an elevation are written as GGA, the others as RMC.
std::vector<TPointValues> Track(bool withElevation) {
  std::vector<TPointValues> points;
  for (int i = 0; i < 20; ++i) {
    const double lat = i % 2 ? -(12.3456 + i * 0.0101) : 55.75 + i * 0.00917;
    const double lon = i % 3 ? 37.6173 + i * 0.0123 : -(122.41 + i * 0.0077);
    points.push_back({lat, lon, withElevation ? 100.0f + i : FLT_MAX, withElevation ? FLT_MAX : 2.5f + i,
                      withElevation ? FLT_MAX : 10.0f * i, 2024, 5, 2, 12, i * 7 / 60, i * 7 % 60});
  }
  return points;
}

// One sentence per point, or (forFile) the point's sentences as a file has them.
std::string WriteAll(const std::vector<TPointValues>& points, bool forFile = false) {
  std::string file;
  for (const TPointValues& v : points) {
    OpenTrackPoint point;
    Fill(point, v);
    gnx::CString text;
    if (forFile) CNmeaParser::WriteNmeaSentences(&point, text);
    else CNmeaParser::WriteNmeaSentence(&point, text);
    file += Utf8(text);
  }
  return file;
}

TEST_F(NmeaWriterTest, TheParserReadsWrittenPointsBack) {
  for (bool withElevation : {true, false}) {
    const std::vector<TPointValues> points = Track(withElevation);
    CNmeaParser parser;
    size_t i = 0;
    for (unsigned char byte : WriteAll(points)) {
      if (!parser.PutChar(byte)) continue;
      auto* fix = dynamic_cast<CCoordGpsData*>(parser.Parse());
      ASSERT_NE(fix, nullptr);
      ASSERT_LT(i, points.size());
      const TPointValues& v = points[i++];
      EXPECT_NEAR(fix->m_Latitude, v.m_Latitude, 1e-5);
      EXPECT_NEAR(fix->m_Longitude, v.m_Longitude, 1e-5);
      int32_t year, month, day, hour, minute, second, ms;
      fix->m_Time.GetValue(year, month, day, hour, minute, second, ms, true);
      EXPECT_EQ(hour * 10000 + minute * 100 + second, v.m_Hour * 10000 + v.m_Minute * 100 + v.m_Second);
      if (withElevation) {
        EXPECT_FLOAT_EQ(fix->m_Elevation, v.m_Elevation);
        EXPECT_EQ(year, -1);  // GGA carries no date
      } else {
        EXPECT_EQ(year * 10000 + month * 100 + day, 20240502);
        EXPECT_NEAR(fix->m_Speed, v.m_Speed, 0.05);
        EXPECT_NEAR(fix->m_Course, v.m_Course, 0.05);
      }
    }
    EXPECT_EQ(i, points.size());
  }
}

TEST_F(NmeaWriterTest, GpsbabelReadsWrittenTracks) {
  char pattern[] = "/tmp/qrl_writer_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string folder = pattern;
  for (bool withElevation : {true, false}) {
    const std::vector<TPointValues> points = Track(withElevation);
    const std::string nmea = folder + "/track.nmea", csv = folder + "/track.csv";
    std::ofstream(nmea, std::ios::binary) << WriteAll(points, true);
    // GGA has no date; the RMC beside it has, so gpsbabel needs no option.
    const std::string command = "gpsbabel -t -i nmea -f " + nmea + " -o unicsv,utc=0 -F " + csv + " 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command << " (scripts/setup installs gpsbabel)";
    std::ifstream in(csv);
    std::string line;
    ASSERT_TRUE(std::getline(in, line));
    std::vector<std::string> header;
    {
      std::stringstream cells(line);
      for (std::string cell; std::getline(cells, cell, ',');) header.push_back(cell.substr(0, cell.find('\r')));
    }
    auto column = [&](const std::string& name) {
      for (size_t i = 0; i < header.size(); ++i)
        if (header[i] == name) return i;
      ADD_FAILURE() << "no column " << name;
      return size_t{0};
    };
    const size_t lat = column("Latitude"), lon = column("Longitude"), time = column("Time"), date = column("Date");
    size_t i = 0;
    while (std::getline(in, line)) {
      if (line.empty()) continue;
      std::vector<std::string> cells;
      std::stringstream row(line);
      for (std::string cell; std::getline(row, cell, ',');) cells.push_back(cell.substr(0, cell.find('\r')));
      ASSERT_LT(i, points.size()) << line;
      const TPointValues& v = points[i++];
      EXPECT_NEAR(std::stod(cells[lat]), v.m_Latitude, 1e-5) << line;
      EXPECT_NEAR(std::stod(cells[lon]), v.m_Longitude, 1e-5) << line;
      char expected[16];
      std::snprintf(expected, sizeof expected, "%02d:%02d:%02d", v.m_Hour, v.m_Minute, v.m_Second);
      EXPECT_EQ(cells[time].substr(0, 8), expected) << line;
      EXPECT_EQ(cells[date], "2024/05/02") << line;
    }
    EXPECT_EQ(i, points.size());
  }
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace qrl

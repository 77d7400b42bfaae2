// The sentence writer: exact texts, the parser reading them back, and gpsbabel
// reading written tracks (one kind of sentence per file, as its reader merges an RMC
// into the GGA point before it).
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
       Sentence("GPGGA,123519.00,5030.0000,N,3015.0000,E,1,3,,100.00,M,,M,, ")},
      {{-33.5, -70.25, kNo, 1.5f, 90, 2024, 3, 23, 0, 0, 1},
       Sentence("GPRMC,000001.00,A,3330.0000,S,7015.0000,W,1.5,90.0,230324,,")},
      // Exactly 0 is "S" and "W"; no speed or course: empty fields.
      {{0, 0, kNo, kNo, kNo, 2089, 1, 2, 23, 59, 59}, Sentence("GPRMC,235959.00,A,0.0000,S,0.0000,W,,,020189,,")},
      // No position, no time: empty fields rather than digits of the no-value marks.
      {{DBL_MAX, DBL_MAX, kNo, kNo, kNo, -1, -1, -1, -1, -1, -1}, Sentence("GPRMC,,A,,,,,,,,,")},
      {{DBL_MAX, DBL_MAX, -5.5f, kNo, kNo, 2024, 1, 1, 1, 2, 3}, Sentence("GPGGA,010203.00,,,,,1,3,,-5.50,M,,M,, ")},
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
  EXPECT_EQ(Utf8(text), Sentence("GPGGA,000000.00,100.0000,N,100.0000,E,1,2,,10.00,M,,M,, "));
  int small = 0;
  for (int second = 0; second < 60; ++second) {
    OpenTrackPoint p;
    Fill(p, {48 + second / 1000.0, 11, kNo, kNo, kNo, 2024, 1, 1, 0, 0, second});
    CNmeaParser::WriteNmeaSentence(&p, text);
    const std::string s = Utf8(text);
    ASSERT_GE(s.size(), 4u);
    EXPECT_EQ(s.substr(s.size() - 4), Sentence(s.substr(1, s.size() - 5)).substr(s.size() - 4)) << s;
    if (s[s.size() - 3] == '0') ++small;
  }
  EXPECT_GT(small, 0);  // a checksum below 16 was among them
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

std::string WriteAll(const std::vector<TPointValues>& points) {
  std::string file;
  for (const TPointValues& v : points) {
    OpenTrackPoint point;
    Fill(point, v);
    gnx::CString text;
    CNmeaParser::WriteNmeaSentence(&point, text);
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
    std::ofstream(nmea, std::ios::binary) << WriteAll(points);
    // GGA has no date: gpsbabel is told it.
    const std::string command = std::string("gpsbabel -t -i nmea") + (withElevation ? ",date=20240502" : "") + " -f " +
                                nmea + " -o unicsv,utc=0 -F " + csv + " 2>&1";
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

// gpsbabel as the parser's oracle, both ways: a receiver log that both read, and
// sentences that gpsbabel writes from a GPX track. gpsbabel is a test dependency
// (scripts/setup): without it these tests fail.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "gnx/testing/heap_fixture.h"
#include "gps/nmea_parser.h"
#include "nmea_test_support.h"

namespace qrl {
namespace {

using testing::Sentence;

// A fix as both sides see it: degrees, and the UTC time (date -1 when none).
struct TFix {
  // The defaults stand for no value: DBL_MAX and FLT_MAX are the marks the parser itself puts in a
  // record, so copying one over keeps its meaning.
  double m_Latitude = DBL_MAX, m_Longitude = DBL_MAX;
  float m_Elevation = FLT_MAX;
  int32_t m_Year = -1, m_Month = -1, m_Day = -1;
  int64_t m_Millisecond = -1;  // of the day
};

class NmeaGpsbabelTest : public gnx::testing::HeapTest {
 protected:
  void SetUp() override {
    HeapTest::SetUp();
    // mkdtemp writes the folder's real name over the X's, so this has to be a writable array. Each
    // test gets a folder of its own and can run beside the others.
    char pattern[] = "/tmp/qrl_nmea_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_Folder = pattern;
  }
  void TearDown() override {
    std::filesystem::remove_all(m_Folder);
    HeapTest::TearDown();
  }

  std::string Path(const std::string& name) const { return m_Folder + "/" + name; }

  static void WriteFile(const std::string& path, const std::string& text) {
    // Binary mode keeps the CR LF ends as given. The stream closes when the function returns, so
    // the text is on disk before gpsbabel opens it.
    std::ofstream out(path, std::ios::binary);
    out << text;
  }
  static std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // Runs gpsbabel with the arguments; false (with a test failure) when it is missing or
  // fails.
  static bool Gpsbabel(const std::string& arguments) {
    // Error output joins the pipe, so that a failure can show gpsbabel's own message. The shell
    // splits the arguments at blanks; the paths used here have none.
    const std::string command = "gpsbabel " + arguments + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
      ADD_FAILURE() << "cannot run gpsbabel";
      return false;
    }
    // The output is read to its end before pclose, or gpsbabel could be stopped while still
    // writing.
    std::string output;
    char chunk[256];
    while (size_t n = fread(chunk, 1, sizeof chunk, pipe)) output.append(chunk, n);
    // This is a wait status, not the bare exit code: an exit with 1 shows as 256. A missing
    // gpsbabel is noticed here and not at popen, because the shell itself starts and then exits
    // with 127.
    const int status = pclose(pipe);
    if (status != 0) {
      ADD_FAILURE() << "gpsbabel " << arguments << " failed (" << status
                    << "; scripts/setup installs gpsbabel): " << output;
      return false;
    }
    return true;
  }

  // Every fix the parser returns for the bytes, with its time.
  static std::vector<TFix> ParseAll(const std::string& bytes) {
    // One parser takes the whole stream, so the date of an RMC reaches the GGA sentences after it.
    CNmeaParser parser;
    std::vector<TFix> fixes;
    for (unsigned char byte : bytes) {
      if (!parser.PutChar(byte)) continue;
      // The parser refills one record: each fix is taken as it comes.
      auto* coord = dynamic_cast<CCoordGpsData*>(parser.Parse());
      if (!coord) continue;
      TFix fix;
      fix.m_Latitude = coord->m_Latitude;
      fix.m_Longitude = coord->m_Longitude;
      fix.m_Elevation = coord->m_Elevation;
      int32_t hour, minute, second, millisecond;
      coord->m_Time.GetValue(fix.m_Year, fix.m_Month, fix.m_Day, hour, minute, second, millisecond, true);
      // The hour is negative when the sentence gave no time, and the -1 then stays. 10:59:01.37
      // gives 39541 seconds, so 39541370.
      if (hour >= 0) fix.m_Millisecond = ((hour * 60 + minute) * 60 + second) * 1000LL + millisecond;
      fixes.push_back(fix);
    }
    return fixes;
  }

  std::string m_Folder;
};

// "hh:mm:ss.sss" -> milliseconds of the day.
int64_t MillisecondsOf(const std::string& text) {
  int hour = 0, minute = 0;
  double second = 0;
  // Text without all three parts gives -1. "10:59:01.37" gives 659 minutes, 39540000, plus 1370:
  // the same number that ParseAll makes, so the two compare exactly. Rounding keeps a binary
  // fraction just below a millisecond from losing one.
  if (std::sscanf(text.c_str(), "%d:%d:%lf", &hour, &minute, &second) != 3) return -1;
  return (hour * 60 + minute) * 60000LL + std::llround(second * 1000);
}

// Quotes are dropped and only switch whether a comma separates. A carriage return is dropped too,
// or the last column's name would not match. The last cell is added after the loop, so a line
// ending in a comma has an empty last cell.
std::vector<std::string> SplitCsv(const std::string& line) {
  std::vector<std::string> cells;
  std::string cell;
  bool quoted = false;
  for (char c : line) {
    if (c == '"') {
      quoted = !quoted;
    } else if (c == ',' && !quoted) {
      cells.push_back(cell);
      cell.clear();
    } else if (c != '\r') {
      cell += c;
    }
  }
  cells.push_back(cell);
  return cells;
}

// degrees -> NMEA "dddmm.mmmm" with the given width of whole degrees.
std::string NmeaAngle(double degrees, int width) {
  // The sign is lost here: the caller writes the hemisphere letter.
  const double v = std::fabs(degrees);
  const int whole = static_cast<int>(v);
  char text[32];
  // Minutes take seven places, zeros in front, so they always have two whole digits: 33.4 with
  // width 2 gives "3324.0000", 151.2 with width 3 gives "15112.0000".
  std::snprintf(text, sizeof text, "%0*d%07.4f", width, whole, (v - whole) * 60);
  return text;
}

TEST_F(NmeaGpsbabelTest, ReadsAReceiverLogAsGpsbabelDoes) {
  // A minute at 1 Hz: GGA then RMC each second, GP and GN talkers taking turns,
  // fractions of a second, the year 24 (below 90, which gpsbabel reads the same).
  std::string log;
  for (int i = 0; i < 60; ++i) {
    const std::string talker = i % 2 ? "GN" : "GP";
    char time[32];
    // The second is i itself, so no two epochs share a time and a time alone finds its pair. For i
    // = 3 the fraction is 111 % 100, giving "105903.11".
    std::snprintf(time, sizeof time, "1059%02d.%02d", i, (i * 37) % 100);
    const double latitude = -(33.4 + i * 0.00137), longitude = 151.2 + i * 0.00213;
    const std::string position = NmeaAngle(latitude, 2) + ",S," + NmeaAngle(longitude, 3) + ",E";
    char elevation[16];
    std::snprintf(elevation, sizeof elevation, "%.1f", 20 + i * 0.5);
    log += Sentence(talker + "GGA," + time + "," + position + ",1,08,0.9," + elevation + ",M,22.0,M,,", "\r\n");
    log += Sentence(talker + "RMC," + time + ",A," + position + ",012.5,045.0,280224,,", "\r\n");
  }
  WriteFile(Path("log.nmea"), log);
  // utc=0 has the times written in UTC, as the parser gives them, whatever the machine's time
  // zone.
  ASSERT_TRUE(Gpsbabel("-t -i nmea -f " + Path("log.nmea") + " -o unicsv,utc=0 -F " + Path("log.csv")));

  std::istringstream csv(ReadFile(Path("log.csv")));
  std::string line;
  ASSERT_TRUE(std::getline(csv, line));
  const std::vector<std::string> header = SplitCsv(line);
  // Columns are found by name, not by place. A missing one gives -1, and the assertion below stops
  // the test before that is used as an index.
  auto column = [&](const char* name) {
    for (size_t i = 0; i < header.size(); ++i)
      if (header[i] == name) return static_cast<int>(i);
    ADD_FAILURE() << "no column " << name << " in " << line;
    return -1;
  };
  const int lat = column("Latitude"), lon = column("Longitude"), date = column("Date"), time = column("Time");
  ASSERT_TRUE(lat >= 0 && lon >= 0 && date >= 0 && time >= 0);

  const std::vector<TFix> ours = ParseAll(log);
  ASSERT_EQ(ours.size(), 120u);  // one fix per sentence
  int rows = 0;
  while (std::getline(csv, line)) {
    if (line.empty()) continue;
    const std::vector<std::string> cells = SplitCsv(line);
    ++rows;
    const double latitude = std::stod(cells[lat]), longitude = std::stod(cells[lon]);
    const int64_t ms = MillisecondsOf(cells[time]);
    int year = 0, month = 0, day = 0;
    ASSERT_EQ(std::sscanf(cells[date].c_str(), "%d/%d/%d", &year, &month, &day), 3) << line;
    int matched = 0;
    for (const TFix& fix : ours) {
      if (fix.m_Millisecond != ms) continue;
      ++matched;
      // A millionth of a degree of latitude is about 0.1 m.
      EXPECT_NEAR(fix.m_Latitude, latitude, 1e-6) << line;
      EXPECT_NEAR(fix.m_Longitude, longitude, 1e-6) << line;
      if (fix.m_Year >= 0) {  // the first GGA comes before any date
        EXPECT_EQ(fix.m_Year, year) << line;
        EXPECT_EQ(fix.m_Month, month) << line;
        EXPECT_EQ(fix.m_Day, day) << line;
      }
    }
    // Without this count a row that matched no fix would pass with nothing compared.
    EXPECT_EQ(matched, 2) << "GGA and RMC at " << cells[time];
  }
  // gpsbabel joins the GGA and RMC of one moment into one point, hence 60 rows for 120 sentences.
  // The count also catches rows left out, which the loop cannot see.
  EXPECT_EQ(rows, 60);
}

TEST_F(NmeaGpsbabelTest, ReadsWhatGpsbabelWrites) {
  struct TPoint {
    double m_Latitude, m_Longitude, m_Elevation;
    int m_Day, m_Hour, m_Minute, m_Second;
  };
  // Each point has its own time of day, by which it is found again. Among them are all four
  // hemisphere pairs, a latitude whose whole degrees are 0, so that only the letter carries its
  // sign, and a step over midnight from the 23rd to the 24th.
  const TPoint points[] = {
      {48.1173, 11.516667, 545.4, 23, 10, 0, 0},
      {48.11731, 11.51669, 546.0, 23, 10, 0, 1},
      {-33.86882, 151.20929, 12.5, 23, 23, 59, 59},
      {-0.000125, -0.5, 0.0, 24, 0, 0, 0},
      {64.14, -21.94, 30.0, 24, 12, 1, 2},
      {-54.8019, -68.303, 7.5, 24, 18, 30, 45},
      {0.25, 179.99, 1.0, 25, 6, 7, 8},
      {89.5, -179.5, 2800.0, 25, 6, 7, 9},
  };
  std::string gpx =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<gpx version=\"1.1\" creator=\"test\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n<trk><trkseg>\n";
  for (const TPoint& p : points) {
    char line[256];
    // Each point states a 3d fix, because the parser takes no position from a GGA of quality 0.
    std::snprintf(line, sizeof line,
                  "<trkpt lat=\"%.6f\" lon=\"%.6f\"><ele>%.1f</ele><time>2024-03-%02dT%02d:%02d:%02dZ</time>"
                  "<fix>3d</fix><sat>8</sat></trkpt>\n",
                  p.m_Latitude, p.m_Longitude, p.m_Elevation, p.m_Day, p.m_Hour, p.m_Minute, p.m_Second);
    gpx += line;
  }
  gpx += "</trkseg></trk></gpx>\n";
  WriteFile(Path("track.gpx"), gpx);
  ASSERT_TRUE(Gpsbabel("-t -i gpx -f " + Path("track.gpx") + " -o nmea -F " + Path("track.nmea")));

  const std::vector<TFix> ours = ParseAll(ReadFile(Path("track.nmea")));
  for (const TPoint& p : points) {
    const int64_t ms = ((p.m_Hour * 60 + p.m_Minute) * 60 + p.m_Second) * 1000LL;
    int matched = 0, withElevation = 0;
    for (const TFix& fix : ours) {
      // A fix without a date is let through, so that the year check below reports it.
      if (fix.m_Millisecond != ms || (fix.m_Day >= 0 && fix.m_Day != p.m_Day)) continue;
      ++matched;
      // 2e-5 degrees is 0.0012 minutes, which leaves room for coordinates rounded to a thousandth
      // of a minute.
      EXPECT_NEAR(fix.m_Latitude, p.m_Latitude, 2e-5) << p.m_Latitude;
      EXPECT_NEAR(fix.m_Longitude, p.m_Longitude, 2e-5) << p.m_Longitude;
      EXPECT_EQ(fix.m_Year, 2024);  // the RMC's date, carried to the GGA after it
      if (fix.m_Elevation != FLT_MAX) {
        ++withElevation;
        EXPECT_NEAR(fix.m_Elevation, p.m_Elevation, 1e-3);
      }
    }
    EXPECT_EQ(matched, 2) << "RMC and GGA at " << p.m_Hour << ":" << p.m_Minute << ":" << p.m_Second;
    // Only the GGA carries an elevation; the RMC's fix must have none, not one left over from the
    // GGA before it.
    EXPECT_EQ(withElevation, 1);
  }
}

}  // namespace
}  // namespace qrl

// gpsbabel as the NMEA track file's oracle, both ways: the files we write read by
// gpsbabel give the same points and times, and a file gpsbabel writes from a GPX track
// reads here with the same positions and times. gpsbabel is a test dependency
// (scripts/setup): without it these tests fail.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "converter_support.h"
#include "gps/gps_data.h"
#include "tracks/nmea_file_converter.h"
#include "tracks/ozi_file_converter.h"
#include "../gps/nmea_test_support.h"

namespace qrl {
namespace {

class FilterOwner : public testing::RecordingOwner {
 public:
  TTrackFilter* GetTrackFilter() override { return &m_Filter; }
  TTrackFilter m_Filter;
};

class NmeaTrackGpsbabelTest : public testing::ConverterTest {
 protected:
  // gpsbabel's unicsv of the file's track, as it writes it to its standard output with
  // no option of the reader's (times in UTC); empty (with a failure) when gpsbabel
  // fails.
  static std::string Babel(const std::string& input, const std::string& file) {
    const std::string command = "TZ=UTC gpsbabel -t -i " + input + " -f " + file + " -o unicsv -F - 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
      ADD_FAILURE() << "cannot run " << command;
      return "";
    }
    std::string csv;
    char chunk[4096];
    while (const size_t n = fread(chunk, 1, sizeof chunk, pipe)) csv.append(chunk, n);
    if (pclose(pipe) != 0) {
      ADD_FAILURE() << command << " failed (scripts/setup installs gpsbabel)";
      return "";
    }
    return csv;
  }
  // Rows of unicsv after the header: latitude, longitude, date, time.
  struct TRow {
    double lat = 0, lon = 0;
    double alt = -1e9;  // none
    std::string date, time;
  };
  static std::vector<TRow> Rows(const std::string& csv) {
    std::vector<TRow> rows;
    // The column of the altitude, from the header.
    int altColumn = -1;
    {
      const std::string header = csv.substr(0, csv.find('\n'));
      int column = 0;
      for (size_t from = 0;; ++column) {
        const size_t comma = header.find(',', from);
        std::string name = header.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
        if (!name.empty() && name.back() == '\r') name.pop_back();
        if (name == "alt" || name == "Altitude") altColumn = column;
        if (comma == std::string::npos) break;
        from = comma + 1;
      }
    }
    size_t at = csv.find('\n');
    while (at != std::string::npos && at + 1 < csv.size()) {
      const size_t end = csv.find('\n', at + 1);
      const std::string line = csv.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
      at = end;
      std::vector<std::string> fields;
      size_t from = 0;
      for (size_t comma; (comma = line.find(',', from)) != std::string::npos; from = comma + 1)
        fields.push_back(line.substr(from, comma - from));
      fields.push_back(line.substr(from));
      if (fields.size() < 3) continue;
      TRow row;
      row.lat = std::atof(fields[1].c_str());
      row.lon = std::atof(fields[2].c_str());
      if (altColumn >= 0 && altColumn < static_cast<int>(fields.size()) && !fields[altColumn].empty())
        row.alt = std::atof(fields[altColumn].c_str());
      for (const std::string& f : fields) {
        if (f.size() == 10 && f[4] == '/') row.date = f;
        if (f.size() >= 8 && f[2] == ':') row.time = f.substr(0, 8);
      }
      rows.push_back(row);
    }
    return rows;
  }
  // The times of the track's points, "YYYY-MM-DD hh:mm:ss".
  static std::vector<std::string> Times(CTrack* track) {
    std::vector<std::string> times;
    for (uint32_t i = 0; i < Count(track); ++i) times.push_back(Time(At(track, i)));
    return times;
  }
  static CTrackPoint* Fix(double lat, double lon, int second, float elevation) {
    gnx::CPtr<CCoordGpsData> record(new CCoordGpsData);
    record->m_Latitude = lat;
    record->m_Longitude = lon;
    record->m_Elevation = elevation;
    record->m_Time.SetValue(2005, 5, 23, 12, 30, second, 0, true);
    auto* point = new CTrackPoint;
    point->SetGpsData(record.Get());
    record.Remove();
    return point;
  }
};

TEST_F(NmeaTrackGpsbabelTest, OurFilesReadByGpsbabel) {
  struct Case {
    const char* what;
    float elevation;  // FLT_MAX: RMC sentences, else GGA with its RMC
  };
  const Case cases[] = {{"RMC sentences", FLT_MAX}, {"GGA sentences", 150.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CNmeaFileConverter converter;
    CTrack track;
    const double lats[] = {50.4512344, 50.4523456, -33.8612, 5.2057333};
    const double lons[] = {30.5212344, 30.5234567, 151.2101, -68.3};
    for (int i = 0; i < 4; ++i) track.AppendPoint(Fix(lats[i], lons[i], 5 + 10 * i, c.elevation), nullptr);
    WriteFile(Path("ours.nmea"), WriteTrack(converter, &track));
    // No option: the date is in the file.
    const std::vector<TRow> rows = Rows(Babel("nmea", Path("ours.nmea")));
    ASSERT_EQ(rows.size(), 4u);
    const char* times[] = {"12:30:05", "12:30:15", "12:30:25", "12:30:35"};
    for (int i = 0; i < 4; ++i) {
      EXPECT_NEAR(rows[i].lat, lats[i], 2e-6) << i;
      EXPECT_NEAR(rows[i].lon, lons[i], 2e-6) << i;
      EXPECT_EQ(rows[i].date, "2005/05/23") << i;
      EXPECT_EQ(rows[i].time, times[i]) << i;
      if (c.elevation != FLT_MAX) { EXPECT_NEAR(rows[i].alt, 150.0, 0.01) << i; }
    }
  }
}

// A long drive recorded at 1 Hz across midnight, from 21:00: gpsbabel reads every point
// with its date, without being told one, and the program reads its own file back
// whole through the track filter at its default.
TEST_F(NmeaTrackGpsbabelTest, ADriveAcrossMidnightReadsBackWhole) {
  constexpr int kPoints = 20000;
  CTrack track;
  gnx::CTimestamp start;
  start.SetValue(2005, 5, 23, 21, 0, 0, 0, true);
  auto moment = [&](int i) {
    gnx::CTimestamp time(start);
    gnx::CTimeinterval step;
    step.SetTotalMilliseconds(int64_t{i} * 1000);
    time += step;
    return time;
  };
  for (int i = 0; i < kPoints; ++i) {
    gnx::CPtr<CCoordGpsData> record(new CCoordGpsData);
    record->m_Latitude = 50.45 + i * 1e-5;
    record->m_Longitude = 30.52 - i * 1e-5;
    record->m_Elevation = 150.0f;
    record->m_Time = moment(i);
    auto* point = new CTrackPoint;
    point->SetGpsData(record.Get());
    record.Remove();
    track.AppendPoint(point, nullptr);
  }
  CNmeaFileConverter converter;
  const std::string written = WriteTrack(converter, &track);
  WriteFile(Path("drive.nmea"), written);

  const std::vector<TRow> rows = Rows(Babel("nmea", Path("drive.nmea")));
  ASSERT_EQ(rows.size(), static_cast<size_t>(kPoints));
  for (int i = 0; i < kPoints; i += 997) {
    int32_t y, mo, d, h, mi, sec, ms;
    moment(i).GetValue(y, mo, d, h, mi, sec, ms, true);
    char date[16], time[16];
    std::snprintf(date, sizeof date, "%04d/%02d/%02d", y, mo, d);
    std::snprintf(time, sizeof time, "%02d:%02d:%02d", h, mi, sec);
    EXPECT_EQ(rows[i].date, date) << i;
    EXPECT_EQ(rows[i].time, time) << i;
  }
  EXPECT_EQ(rows.back().date, "2005/05/24");

  FilterOwner owner;
  converter.SetOwner(&owner);
  CTrack back;
  ASSERT_TRUE(ReadTrack(converter, written, &back));
  ASSERT_EQ(Count(&back), static_cast<uint32_t>(kPoints));
  for (uint32_t i = 0; i < Count(&back); i += 997) {
    EXPECT_TRUE(At(&back, i)->m_Time.IsEqual(&At(&track, i)->m_Time)) << i << ": " << Time(At(&back, i));
    EXPECT_FLOAT_EQ(Elevation(At(&back, i)), 150.0f) << i;
  }
  EXPECT_EQ(Time(At(&back, kPoints - 1)), Time(At(&track, kPoints - 1)));
}

TEST_F(NmeaTrackGpsbabelTest, GpsbabelsFilesReadHere) {
  // Points with a 3D fix (else gpsbabel writes void sentences), a few metres apart.
  std::string gpx =
      "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" creator=\"t\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n"
      "<trk><name>T</name><trkseg>\n";
  const double lats[] = {50.4512, 50.4514, 50.4517, -33.8612, -33.8615};
  const double lons[] = {30.5212, 30.5215, 30.5219, 151.2101, 151.2104};
  for (int i = 0; i < 5; ++i) {
    char point[256];
    std::snprintf(point, sizeof point,
                  "<trkpt lat=\"%.4f\" lon=\"%.4f\"><ele>%d</ele><time>2005-05-23T12:30:%02dZ</time>"
                  "<fix>3d</fix><sat>7</sat></trkpt>\n",
                  lats[i], lons[i], 100 + i, 5 + 2 * i);
    gpx += point;
  }
  gpx += "</trkseg></trk></gpx>\n";
  WriteFile(Path("in.gpx"), gpx);
  const std::string command = "gpsbabel -t -i gpx -f " + Path("in.gpx") + " -o nmea -F " + Path("babel.nmea") + " 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << command << " failed (scripts/setup installs gpsbabel)";

  // By distance (1 m), as the points are a second or more apart but metres too.
  FilterOwner owner;
  owner.m_Filter.m_ByTime = 0;
  CNmeaFileConverter converter;
  converter.SetOwner(&owner);
  CTrack track;
  EXPECT_TRUE(ReadTrack(converter, ReadFile(Path("babel.nmea")), &track));
  ASSERT_EQ(Count(&track), 5u);
  for (uint32_t i = 0; i < 5; ++i) {
    EXPECT_NEAR(At(&track, i)->m_Latitude, lats[i], 2e-5) << i;
    EXPECT_NEAR(At(&track, i)->m_Longitude, lons[i], 2e-5) << i;
    char time[32];
    std::snprintf(time, sizeof time, "2005-05-23 12:30:%02d", 5 + 2 * i);
    EXPECT_EQ(Time(At(&track, i)), time) << i;
    EXPECT_NEAR(Elevation(At(&track, i)), 100.0 + i, 0.05) << "the GGA's altitude, whichever sentence came last";
  }
}

// A 1 Hz receiver whose clock drifts: its fractions of a second step by 999 ms, now and
// then by 1000 or 1001. With no option gpsbabel reads a point a second, and so does the
// program at its filter's default, from the file and from its UTF-16 copies.
TEST_F(NmeaTrackGpsbabelTest, ADriftingOneHertzLogReadsWholeAsGpsbabelReadsIt) {
  constexpr int kEpochs = 154;
  const int steps[] = {999, 999, 1001, 999, 999, 1000, 999, 1001};
  std::string log;
  int64_t ms = ((3 * 60 + 29) * 60 + 21) * 1000LL + 379;  // 03:29:21.379
  for (int i = 0; i < kEpochs; ++i, ms += steps[i % std::size(steps)]) {
    char time[16], position[64];
    std::snprintf(time, sizeof time, "%02d%02d%02d.%03d", static_cast<int>(ms / 3600000),
                  static_cast<int>(ms / 60000 % 60), static_cast<int>(ms / 1000 % 60), static_cast<int>(ms % 1000));
    std::snprintf(position, sizeof position, "%09.4f,N,%010.4f,E", 5027.0 + i * 0.001, 3031.0 + i * 0.002);
    log += testing::Sentence(std::string("GPGGA,") + time + "," + position + ",1,08,0.9,150.0,M,,M,,", "\r\n") +
           testing::Sentence(std::string("GPRMC,") + time + ",A," + position + ",0.5,54.7,091209,,", "\r\n");
  }
  WriteFile(Path("drift.nmea"), log);
  const std::vector<TRow> rows = Rows(Babel("nmea", Path("drift.nmea")));
  ASSERT_EQ(rows.size(), static_cast<size_t>(kEpochs));
  std::vector<std::string> babel;
  for (const TRow& row : rows) {
    std::string date = row.date;
    std::replace(date.begin(), date.end(), '/', '-');
    babel.push_back(date + " " + row.time);
  }
  const struct {
    const char* what;
    std::string bytes;
  } files[] = {{"8-bit", log},
               {"UTF-16 little-endian", testing::Utf16(log, false)},
               {"UTF-16 big-endian", testing::Utf16(log, true)}};
  for (const auto& f : files) {
    SCOPED_TRACE(f.what);
    FilterOwner owner;
    CNmeaFileConverter converter;
    converter.SetOwner(&owner);
    CTrack track;
    ASSERT_TRUE(ReadTrack(converter, f.bytes, &track));
    EXPECT_EQ(Times(&track), babel);
  }
}

// Blanks beside a time or a coordinate are none of its number: gpsbabel reads such
// sentences (its own test files hold them), and so does the program.
TEST_F(NmeaTrackGpsbabelTest, BlanksBesideTheNumbersReadAsGpsbabelReadsThem) {
  const char* const times[] = {"222517 ", " 222519", "222521.0 ", "\t222523", "222525"};
  const char* const latitudes[] = {"4807.038", "4807.048", " 4807.058", "4807.068 ", "4807.078"};
  std::string log;
  for (int i = 0; i < 5; ++i) {
    const std::string position = std::string(latitudes[i]) + ",N,01131.000,E";
    log += testing::Sentence(std::string("GPGGA,") + times[i] + "," + position + ",1,08,0.9,545.4,M,46.9,M,,") +
           testing::Sentence(std::string("GPRMC,") + times[i] + ",A," + position + ",0.5,54.7,230324,,");
  }
  WriteFile(Path("blanks.nmea"), log);
  const std::vector<TRow> rows = Rows(Babel("nmea", Path("blanks.nmea")));
  ASSERT_EQ(rows.size(), 5u);
  FilterOwner owner;
  CNmeaFileConverter converter;
  converter.SetOwner(&owner);
  CTrack track;
  ASSERT_TRUE(ReadTrack(converter, log, &track));
  ASSERT_EQ(Count(&track), 5u);
  for (uint32_t i = 0; i < 5; ++i) {
    EXPECT_EQ(Time(At(&track, i)), "2024-03-23 " + rows[i].time) << i;
    EXPECT_NEAR(At(&track, i)->m_Latitude, rows[i].lat, 1e-6) << i;
    EXPECT_NEAR(At(&track, i)->m_Longitude, rows[i].lon, 1e-6) << i;
    EXPECT_FLOAT_EQ(Elevation(At(&track, i)), 545.4f) << i;
  }
}

// A receiver's log (GGA before RMC each second, the first GGA before any date) loaded
// and saved as an OziExplorer track: gpsbabel reads each point once, each with its
// date, time and altitude.
TEST_F(NmeaTrackGpsbabelTest, AReceiversLogSavedAsPltReadsWhole) {
  std::string log;
  for (int i = 0; i < 10; ++i) {
    char gga[128], rmc[128];
    std::snprintf(gga, sizeof gga, "GPGGA,1230%02d.00,4928.147,N,03259.338,E,1,08,0.9,%d.0,M,,M,,", 2 * i, 150 + i);
    std::snprintf(rmc, sizeof rmc, "GPRMC,1230%02d.00,A,4928.147,N,03259.338,E,0.5,54.7,230505,,", 2 * i);
    log += testing::Sentence(gga) + testing::Sentence(rmc);
  }
  FilterOwner owner;
  CNmeaFileConverter nmea;
  nmea.SetOwner(&owner);
  CTrack track;
  ASSERT_TRUE(ReadTrack(nmea, log, &track));
  ASSERT_EQ(Count(&track), 10u);
  CPltFileConverter plt;
  const std::string written = WriteTrack(plt, &track);
  WriteFile(Path("ours.plt"), written);
  EXPECT_EQ(written.find(",-777"), std::string::npos) << written;
  const std::string csv = Babel("ozi", Path("ours.plt"));
  const std::vector<TRow> rows = Rows(csv);
  ASSERT_EQ(rows.size(), 10u) << csv;
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(rows[i].date, "2005/05/23") << i;
    // gpsbabel reads the day number to within a second.
    ASSERT_EQ(rows[i].time.size(), 8u) << i;
    const int seconds = std::atoi(rows[i].time.c_str()) * 3600 + std::atoi(rows[i].time.c_str() + 3) * 60 +
                        std::atoi(rows[i].time.c_str() + 6);
    EXPECT_NEAR(seconds, 12 * 3600 + 30 * 60 + 2 * i, 1) << rows[i].time;
    // Feet, whole, and back: within a foot of the GGA's metres.
    EXPECT_NEAR(rows[i].alt, 150.0 + i, 0.31) << i;
  }
}

}  // namespace
}  // namespace qrl

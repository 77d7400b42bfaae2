// The recorded drive in the traces folder of a copy of the folder the builder made the
// town in: the program's NMEA parser and gpsbabel both read every fix back, at PROJ's
// positions of the drive's map points (within 1e-6 degrees, gpsbabel's six decimals
// aside), one a second, along the
// streets between the drive's corners at its speed.
#include <gtest/gtest.h>
#include <proj.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "demomap/drive.h"
#include "gnxgeo/any_projection.h"
#include "gnxgeo/map_view.h"
#include "gps/gps_data.h"
#include "gps/nmea_parser.h"
#include "platform/settings.h"
#include "town_fixture.h"

namespace demomap::testing {
namespace {

// One fix as a reader gave it back, in degrees and seconds of the day. The NMEA parser's output
// and gpsbabel's CSV rows are both reduced to this form, so ExpectDrive can hold either against
// the same plan.
struct TRead {
  double latitude, longitude;
  int32_t seconds;  // of the day
};

// The town's two recordings: the plain drive and the one guidance follows.
struct TDrive {
  const char* file;
  const TGridCorner* corners;
  size_t count;
  // In metres a second: the parser test turns knots into that unit before comparing, and the
  // street test divides by kMetresInUnit to get map units a second.
  double speed;
};
// Each test loops over this table, so a recording added here is checked for its route, by the
// program's parser and by gpsbabel.
const TDrive kDrives[] = {{kDriveFile, kDrive, std::size(kDrive), kDriveSpeed},
                          {kGuidanceDriveFile, kGuidanceDrive, std::size(kGuidanceDrive), kGuidanceDriveSpeed}};

class TownDriveTest : public TownTest {
 protected:
  std::string DrivePath(const TDrive& drive) {
    return platform::ProgramFolder() + "/" + kTracesFolder + "/" + drive.file;
  }
  // The drive as planned on the town's map view, its positions taken from PROJ.
  std::vector<TDriveFix> Planned(const TDrive& drive) {
    // PlanDrive gives the map points and seconds; PROJ then overwrites the longitude and latitude,
    // so the expected degrees do not rest on the projection handed to PlanDrive. The view used is
    // object 0 of the maps package.
    gnx::CPackage* maps = Package(kMapsPackage);
    auto* town = maps ? dynamic_cast<gnx::CMapView*>(maps->GetObjects()->GetAt(0)) : nullptr;
    gnx::CAnyProjection* projection = town ? town->GetProjection().Get() : nullptr;
    EXPECT_NE(projection, nullptr);
    // An ASSERT cannot be used in a function that returns a value, so a missing projection is
    // recorded above and an empty plan returned, which the callers' size checks then reject.
    if (!projection) return {};
    std::vector<TDriveFix> fixes = PlanDrive(drive.corners, drive.count, drive.speed, *projection);
    PJ_CONTEXT* context = proj_context_create();
    PJ* tmerc = proj_create(context, kProjDefinition);
    EXPECT_NE(tmerc, nullptr);
    for (TDriveFix& f : fixes) {
      // The inverse direction takes metres, so map units are scaled and moved to the origin first.
      // The result is in radians, longitude in lam and latitude in phi.
      PJ_COORD r = proj_trans(tmerc, PJ_INV, proj_coord(kOriginEasting + kMetresInUnit * f.x,
                                                        kOriginNorthing + kMetresInUnit * f.y, 0, 0));
      f.longitude = proj_todeg(r.lp.lam);
      f.latitude = proj_todeg(r.lp.phi);
    }
    // The transformation belongs to the context and has to be destroyed before it.
    proj_destroy(tmerc);
    proj_context_destroy(context);
    return fixes;
  }
  // Within 1e-6 degrees, and the rounding of a text with fewer digits on top.
  static void ExpectDrive(const std::vector<TRead>& read, const std::vector<TDriveFix>& planned,
                          double rounding = 0) {
    // Stops the helper before it indexes past the shorter list. An ASSERT here leaves only
    // ExpectDrive; the calling test goes on.
    ASSERT_EQ(read.size(), planned.size());
    // Elements 3 to 5 of kDriveStart are hour, minute and second; a start of 10:30:00 would give
    // 37800, and the fix planned for second 5 must then read 37805.
    const int32_t start = kDriveStart[3] * 3600 + kDriveStart[4] * 60 + kDriveStart[5];
    for (size_t i = 0; i < read.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_NEAR(read[i].latitude, planned[i].latitude, 1e-6 + rounding);
      EXPECT_NEAR(read[i].longitude, planned[i].longitude, 1e-6 + rounding);
      EXPECT_EQ(read[i].seconds, start + planned[i].second);
    }
  }
};

TEST_F(TownDriveTest, TheDriveRunsAlongTheStreetsBetweenItsCornersAtItsSpeed) {
  for (const TDrive& drive : kDrives) {
    SCOPED_TRACE(drive.file);
    const std::vector<TDriveFix> fixes = Planned(drive);
    // With fewer than three fixes the loop below would have no whole step to measure, since it
    // leaves out the last one.
    ASSERT_GT(fixes.size(), 2u);
    const TIntersection first = Intersection(drive.corners[0].column, drive.corners[0].row);
    const TIntersection last = Intersection(drive.corners[drive.count - 1].column, drive.corners[drive.count - 1].row);
    EXPECT_EQ(fixes.front().x, first.x);
    EXPECT_EQ(fixes.front().y, first.y);
    EXPECT_EQ(fixes.back().x, last.x);
    EXPECT_EQ(fixes.back().y, last.y);
    double length = 0;
    for (size_t i = 0; i + 1 < drive.count; ++i) {
      const TIntersection a = Intersection(drive.corners[i].column, drive.corners[i].row);
      const TIntersection b = Intersection(drive.corners[i + 1].column, drive.corners[i + 1].row);
      length += std::hypot(b.x - a.x, b.y - a.y);
    }
    // The distance travelled in one second, in map units.
    const double step = drive.speed / kMetresInUnit;
    // The start, one fix for each whole step, and the end. A route of 10.5 steps gives ceil(10.5)
    // + 1 = 12 fixes, the last after half a step; one of exactly 10 steps gives 11.
    EXPECT_EQ(fixes.size(), static_cast<size_t>(std::ceil(length / step)) + 1);
    for (size_t i = 0; i < fixes.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(fixes[i].second, static_cast<int32_t>(i));
      // On a street of the grid: a column's x or a row's y.
      bool onStreet = false;
      // Compared exactly: while the drive moves along one axis, the other coordinate has to stay
      // precisely that of the street.
      for (int32_t x : kColumnX) onStreet |= fixes[i].x == x;
      for (int32_t y : kRowY) onStreet |= fixes[i].y == y;
      EXPECT_TRUE(onStreet) << fixes[i].x << "," << fixes[i].y;
      // A whole step apart along the grid (turns keep the distance travelled).
      if (i > 0 && i + 1 < fixes.size()) {
        // The distances along both axes are added because a step may turn a corner: 0.4 of a step
        // before it and 0.6 after still make 1, where the straight line would give about 0.72. The
        // last step is left out, as it may be shorter.
        EXPECT_NEAR(std::fabs(fixes[i].x - fixes[i - 1].x) + std::fabs(fixes[i].y - fixes[i - 1].y), step, 1e-9);
      }
    }
  }
}

TEST_F(TownDriveTest, TheProgramsParserReadsEveryFixBackFromTheFile) {
  for (const TDrive& drive : kDrives) {
    SCOPED_TRACE(drive.file);
    const std::string text = ReadAll(DrivePath(drive));
    ASSERT_FALSE(text.empty()) << DrivePath(drive);
    qrl::CNmeaParser parser;
    std::vector<TRead> gga, rmc;
    uint32_t sentences = 0;
    for (unsigned char byte : text) {
      // Bytes go in one at a time, and Parse is called only once PutChar reports a sentence
      // complete.
      if (!parser.PutChar(byte)) continue;
      ++sentences;
      auto* fix = dynamic_cast<qrl::CCoordGpsData*>(parser.Parse());
      ASSERT_NE(fix, nullptr) << parser.GetSentence();
      int32_t year, month, day, hour, minute, second, ms;
      fix->m_Time.GetValue(year, month, day, hour, minute, second, ms, true);
      const TRead read{fix->m_Latitude, fix->m_Longitude, hour * 3600 + minute * 60 + second};
      // GGA carries the elevation but no date; the other sentences are taken as RMC, which has the
      // date and the speed. Each kind goes to its own list.
      if (std::string(parser.GetSentence()).rfind("$GPGGA", 0) == 0) {
        EXPECT_FLOAT_EQ(fix->m_Elevation, kDriveElevation);
        gga.push_back(read);
      } else {
        // The date is packed into one number for a single comparison: 7 May 2024 would be
        // 20240507.
        EXPECT_EQ(year * 10000 + month * 100 + day, kDriveStart[0] * 10000 + kDriveStart[1] * 100 + kDriveStart[2]);
        // The parser's speed is in knots, and a knot is 1852 metres an hour.
        EXPECT_NEAR(fix->m_Speed * 1852.0 / 3600.0, drive.speed, 0.05);
        rmc.push_back(read);
      }
    }
    // Every line is one sentence with a valid checksum.
    EXPECT_EQ(sentences, static_cast<uint32_t>(std::count(text.begin(), text.end(), '\n')));
    const std::vector<TDriveFix> planned = Planned(drive);
    // Each list must match the whole plan by itself, so every planned second needs both a GGA and
    // an RMC sentence.
    ExpectDrive(gga, planned);
    ExpectDrive(rmc, planned);
  }
}

TEST_F(TownDriveTest, GpsbabelReadsTheDrivesPoints) {
  for (const TDrive& drive : kDrives) {
    SCOPED_TRACE(drive.file);
    // utc=0 keeps the times in UTC, so they compare with the planned seconds without a zone shift.
    // Error output is merged into the pipe so that a failure can show gpsbabel's own message.
    const std::string command = "gpsbabel -t -i nmea -f '" + DrivePath(drive) + "' -o unicsv,utc=0 -F - 2>&1";
    std::string csv;
    std::FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr) << command;
    char buffer[4096];
    // Reads to the end before pclose, since the output may be longer than the buffer.
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) csv.append(buffer, n);
    ASSERT_EQ(::pclose(pipe), 0) << command << " (scripts/setup installs gpsbabel): " << csv;
    std::istringstream in(csv);
    std::string line;
    ASSERT_TRUE(std::getline(in, line));
    std::vector<std::string> header;
    {
      std::stringstream cells(line);
      // A carriage return would stay on the last title, and "Time\r" would not be found as "Time".
      for (std::string cell; std::getline(cells, cell, ',');) header.push_back(cell.substr(0, cell.find('\r')));
    }
    auto column = [&](const std::string& name) {
      for (size_t i = 0; i < header.size(); ++i)
        if (header[i] == name) return i;
      ADD_FAILURE() << "no column " << name << " in " << line;
      // The failure is already recorded, so column 0 only lets the lambda return. It is written as
      // size_t because both returns must have the same type.
      return size_t{0};
    };
    const size_t lat = column("Latitude"), lon = column("Longitude"), time = column("Time");
    std::vector<TRead> read;
    while (std::getline(in, line)) {
      if (line.empty() || line == "\r") continue;
      std::vector<std::string> cells;
      std::stringstream row(line);
      for (std::string cell; std::getline(row, cell, ',');) cells.push_back(cell);
      // Guards the three indexes below against a row with too few cells.
      ASSERT_GT(cells.size(), std::max({lat, lon, time})) << line;
      int h = 0, m = 0, s = 0;
      // Reading stops after the third number, so a fraction of a second or a carriage return
      // behind it does no harm.
      ASSERT_EQ(std::sscanf(cells[time].c_str(), "%d:%d:%d", &h, &m, &s), 3) << line;
      read.push_back({std::stod(cells[lat]), std::stod(cells[lon]), h * 3600 + m * 60 + s});
    }
    // gpsbabel's CSV has six decimals.
    ExpectDrive(read, Planned(drive), 5e-7);
  }
}

}  // namespace
}  // namespace demomap::testing

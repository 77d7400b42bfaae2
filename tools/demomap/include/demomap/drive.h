// A drive through the demo town as a GPS receiver reports it: one fix a second along
// the streets between corners of the grid, each fix written as an NMEA 0183 GGA (with
// the elevation) followed by an RMC (with speed and course), as the program's own
// sentence writer writes track points. The positions are the map points taken to WGS 84
// degrees through the map's projection, so the recording replays onto the town's
// streets.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "demomap/inventory.h"

namespace gnx {
class CAnyProjection;
}

namespace demomap {

// A map point in WGS 84 degrees: through the map's own coefficients to the plane, then
// the projection's inverse.
void MapToDegrees(const gnx::CAnyProjection& projection, double x, double y, double& longitude, double& latitude);

struct TDriveFix {
  int32_t second;              // after the drive's start
  double x, y;                 // map units
  double longitude, latitude;  // degrees
  float course;                // compass degrees on the map plane
};

// The fixes from the first corner to the last at speed metres per second: one each
// second, the last at the last corner. Fewer than two corners give at most one fix.
std::vector<TDriveFix> PlanDrive(const TGridCorner* corners, size_t count, double speed,
                                 const gnx::CAnyProjection& projection);

// The same along any points (map units) in their order.
std::vector<TDriveFix> PlanPath(const std::vector<TIntersection>& points, double speed,
                                const gnx::CAnyProjection& projection);

// The NMEA text of the fixes: per fix a GGA then an RMC, line-feed ended, times
// counted from start (year, month, day, hour, minute, second in UTC); with satellites,
// as a modern receiver writes them, a GSA and the GSV pages of the GPS and GLONASS
// satellites in view after each fix.
std::string DriveSentences(const std::vector<TDriveFix>& fixes, const int32_t (&start)[6], double speed,
                           float elevation, bool satellites = false);

// The NMEA text of the town's drive (kDrive at kDriveSpeed from kDriveStart).
std::string TownDriveSentences(const gnx::CAnyProjection& projection);

// The town's drives written into folder's traces folder: kDrive as kDriveFile and
// kGuidanceDrive as kGuidanceDriveFile, the folder made when missing. An existing file
// is kept. Throws the builder's failures.
void WriteTownDrive(const std::string& folder, const gnx::CAnyProjection& projection);

// The NMEA text of a drive along points at speed from kDriveStart, with satellites.
std::string PathSentences(const std::vector<TIntersection>& points, double speed,
                          const gnx::CAnyProjection& projection);
// That drive written as kDriveFile and as kGuidanceDriveFile (existing files kept).
void WritePathDrive(const std::string& folder, const std::vector<TIntersection>& points, double speed,
                    const gnx::CAnyProjection& projection);

}  // namespace demomap

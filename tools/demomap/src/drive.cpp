/*
 * Turns a route over the demo map into NMEA text and stores it as trace files. A route, given as
 * grid corners or as map points, becomes one fix a second at constant speed, each holding map
 * position, degrees and course. Each fix is then written as a GGA and an RMC sentence, optionally
 * followed by made-up satellite sentences. Nothing here is random, so the same route, speed and
 * projection give the same fixes. Trace files already in the folder are left as they are, and
 * failures to write are thrown as CBuildFailure.
 */
#include "demomap/drive.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "build_support.h"
#include "gnx/timestamp.h"
#include "gnxgeo/any_projection.h"
#include "gps/gps_data.h"
#include "gps/nmea_parser.h"
#include "platform/utf16.h"
#include "tracks/track_point.h"

namespace demomap {
namespace {

constexpr double kKnotsPerMetrePerSecond = 3600.0 / 1852.0;

// Keeps the map position beside the degrees because PlanPath compares x and y with the route's
// end; the two zeros are placeholders that MapToDegrees fills by reference.
TDriveFix Fix(int32_t second, double x, double y, float course, const gnx::CAnyProjection& projection) {
  TDriveFix fix{second, x, y, 0, 0, course};
  MapToDegrees(projection, x, y, fix.longitude, fix.latitude);
  return fix;
}

}  // namespace

void MapToDegrees(const gnx::CAnyProjection& projection, double x, double y, double& longitude, double& latitude) {
  // Map units to the plane through the map's own coefficients, then to degrees.
  const gnx::CAnyProjection::TTransformKoef k = projection.GetFromDBKoef();
  const double easting = k.Cx + k.Ax * x + k.Bx * y;
  // The cross terms are swapped between the axes: By scales x here, while Bx scales y in the
  // easting.
  const double northing = k.Cy + k.By * x + k.Ay * y;
  projection.ConvertToGeoProjection(easting, northing, longitude, latitude);
}

std::vector<TDriveFix> PlanDrive(const TGridCorner* corners, size_t count, double speed,
                                 const gnx::CAnyProjection& projection) {
  std::vector<TIntersection> points;
  for (size_t i = 0; i < count; ++i) points.push_back(Intersection(corners[i].column, corners[i].row));
  return PlanPath(points, speed, projection);
}

// Speed is in metres a second and must be above zero: with a step of 0 the distance would never
// pass the end of a leg and the loop would not finish. No points give no fixes; a single point
// gives one fix at second 0 with course 0.
std::vector<TDriveFix> PlanPath(const std::vector<TIntersection>& points, double speed,
                                const gnx::CAnyProjection& projection) {
  std::vector<TDriveFix> fixes;
  const size_t count = points.size();
  if (count == 0) return fixes;
  const double step = speed / projection.GetMetresInUnit();  // map units a second
  const TIntersection first = points[0];
  if (count == 1) {
    fixes.push_back(Fix(0, first.x, first.y, 0.0f, projection));
    return fixes;
  }
  // Distance along the drive where each leg starts.
  double travelled = 0;
  // Runs on across legs, so a corner reached between two seconds does not reset the spacing. With
  // a step of 10 and legs of 25 and 30, seconds 0 to 2 fall on the first leg, and second 3 lands 5
  // units into the next.
  int32_t second = 0;
  for (size_t leg = 0; leg + 1 < count; ++leg) {
    const TIntersection a = points[leg];
    const TIntersection b = points[leg + 1];
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double length = std::hypot(dx, dy);
    // With dx as the first argument the angle runs clockwise from the +y axis: dx = -1, dy = 0
    // gives -90, which becomes 270 below.
    double bearing = std::atan2(dx, dy) * 180.0 / M_PI;
    if (bearing < 0) bearing += 360.0;
    const bool last = leg + 2 == count;
    for (;; ++second) {
      const double along = second * step - travelled;
      // A fix exactly on a corner is left to the next leg and takes that leg's bearing; only the
      // last leg keeps its own end point. Breaking skips the increment, so the next leg tries the
      // same second again.
      if (along > length || (along == length && !last)) break;
      // Repeated points make a leg of length 0; the guard avoids dividing by it.
      const double t = length > 0 ? along / length : 0;
      fixes.push_back(Fix(second, a.x + dx * t, a.y + dy * t, static_cast<float>(bearing), projection));
    }
    travelled += length;
  }
  // The drive ends at the last point even between two whole seconds.
  const TIntersection end = points[count - 1];
  // The list can't be empty here, since second 0 always lands on some leg, at the latest the last.
  // The loop stopped at a second not yet used, so the added fix keeps the times rising. In the 25
  // and 30 example the last regular fix is at second 5, and the end gets second 6.
  if (fixes.back().x != end.x || fixes.back().y != end.y)
    fixes.push_back(Fix(second, end.x, end.y, fixes.back().course, projection));
  return fixes;
}

namespace {

// A sentence with its checksum and line end.
std::string Sentence(const std::string& body) {
  // XOR of the characters between "$" and "*", neither of them included.
  uint8_t sum = 0;
  for (char c : body) sum ^= static_cast<uint8_t>(c);
  char tail[8];
  std::snprintf(tail, sizeof tail, "*%02X\n", sum);
  return "$" + body + tail;
}

// The satellites a receiver sees at a second of the drive: GPS and GLONASS, each with
// an elevation, an azimuth and a signal that drift slowly.
struct TSatellite {
  int32_t prn, elevation, azimuth, snr;
};
std::vector<TSatellite> SatellitesAt(int32_t second, int32_t firstPrn, int32_t count, int32_t seed) {
  std::vector<TSatellite> seen;
  for (int32_t i = 0; i < count; ++i) {
    // Elevation stays within 15 to 84 and doesn't depend on the second. Azimuth moves one degree
    // every 20 seconds, and signal one step every 15, wrapping from 45 to 28.
    const int32_t elevation = 15 + (i * 37 + seed * 11) % 70;
    const int32_t azimuth = (i * 83 + seed * 29 + second / 20) % 360;
    const int32_t snr = 28 + (i * 7 + seed + second / 15) % 18;
    seen.push_back({firstPrn + i * 3 + seed, elevation, azimuth, snr});
  }
  return seen;
}

// GSA with the GPS satellites used, then the GSV pages of each constellation.
std::string SatelliteSentences(int32_t second) {
  const std::vector<TSatellite> gps = SatellitesAt(second, 2, 8, 1);
  const std::vector<TSatellite> glonass = SatellitesAt(second, 65, 6, 2);
  std::string text;
  std::string gsa = "GPGSA,A,3";
  // GSA has twelve satellite slots; those past the eight GPS entries stay empty but keep their
  // commas, so the values after them hold their position.
  for (size_t i = 0; i < 12; ++i) {
    char field[8] = "";
    if (i < gps.size()) std::snprintf(field, sizeof field, "%02d", gps[i].prn);
    gsa += std::string(",") + field;
  }
  text += Sentence(gsa + ",1.6,0.9,1.3");
  for (const auto& [talker, seen] : {std::pair{"GP", &gps}, std::pair{"GL", &glonass}}) {
    // Rounds up to pages of four: 8 satellites fill two pages, and 6 make one of four and one of
    // two.
    const size_t pages = (seen->size() + 3) / 4;
    for (size_t page = 0; page < pages; ++page) {
      char head[80];  // room for any three counts
      std::snprintf(head, sizeof head, "%sGSV,%zu,%zu,%02zu", talker, pages, page + 1, seen->size());
      std::string body = head;
      for (size_t i = page * 4; i < std::min(seen->size(), page * 4 + 4); ++i) {
        char field[32];
        const TSatellite& s = (*seen)[i];
        std::snprintf(field, sizeof field, ",%02d,%02d,%03d,%02d", s.prn, s.elevation, s.azimuth, s.snr);
        body += field;
      }
      text += Sentence(body);
    }
  }
  return text;
}

}  // namespace

std::string DriveSentences(const std::vector<TDriveFix>& fixes, const int32_t (&start)[6], double speed,
                           float elevation, bool satellites) {
  gnx::CTimestamp first;
  first.SetValue(start[0], start[1], start[2], start[3], start[4], start[5], 0, true);
  std::string text;
  gnx::CString sentence;
  for (const TDriveFix& f : fixes) {
    qrl::CCoordGpsData record;
    // The multiplication is done in 64 bits so that a long drive can't overflow the milliseconds.
    record.m_Time.SetTotalMilliseconds(first.GetTotalMilliseconds() + int64_t{f.second} * 1000);
    record.m_Latitude = f.latitude;
    record.m_Longitude = f.longitude;
    // The writer makes a GGA of a point with an elevation and an RMC of one without.
    record.m_Elevation = elevation;
    qrl::CTrackPoint gga;
    gga.SetGpsData(&record);
    qrl::CNmeaParser::WriteNmeaSentence(&gga, sentence);
    text += platform::ToUtf8(sentence.GetBuffer());
    // FLT_MAX marks the elevation as absent, which turns the second sentence for the same time and
    // place into an RMC.
    record.m_Elevation = FLT_MAX;
    record.m_Speed = static_cast<float>(speed * kKnotsPerMetrePerSecond);
    record.m_Course = f.course;
    qrl::CTrackPoint rmc;
    rmc.SetGpsData(&record);
    qrl::CNmeaParser::WriteNmeaSentence(&rmc, sentence);
    text += platform::ToUtf8(sentence.GetBuffer());
    if (satellites) text += SatelliteSentences(f.second);
  }
  return text;
}

std::string TownDriveSentences(const gnx::CAnyProjection& projection) {
  return DriveSentences(PlanDrive(kDrive, std::size(kDrive), kDriveSpeed, projection), kDriveStart, kDriveSpeed,
                        kDriveElevation);
}

namespace {

void WriteDrive(const std::filesystem::path& traces, const char* name, const std::string& text) {
  std::error_code ec;
  const std::string path = (traces / name).string();
  if (std::filesystem::exists(path, ec)) return;
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) throw CBuildFailure("cannot write " + path + ": " + std::strerror(errno));
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  // Closing comes first in the condition so the file is closed even after a short write; buffered
  // data may also fail only at this point.
  if (std::fclose(file) != 0 || !written) throw CBuildFailure("cannot write " + path);
}

std::filesystem::path TracesFolder(const std::string& folder) {
  const std::filesystem::path traces = std::filesystem::path(folder) / kTracesFolder;
  std::error_code ec;
  std::filesystem::create_directories(traces, ec);
  if (ec) throw CBuildFailure("cannot make " + traces.string() + ": " + ec.message());
  return traces;
}

}  // namespace

void WriteTownDrive(const std::string& folder, const gnx::CAnyProjection& projection) {
  const std::filesystem::path traces = TracesFolder(folder);
  auto text = [&](const TGridCorner* corners, size_t count, double speed) {
    return DriveSentences(PlanDrive(corners, count, speed, projection), kDriveStart, speed, kDriveElevation);
  };
  WriteDrive(traces, kDriveFile, text(kDrive, std::size(kDrive), kDriveSpeed));
  WriteDrive(traces, kGuidanceDriveFile, text(kGuidanceDrive, std::size(kGuidanceDrive), kGuidanceDriveSpeed));
}

std::string PathSentences(const std::vector<TIntersection>& points, double speed,
                          const gnx::CAnyProjection& projection) {
  return DriveSentences(PlanPath(points, speed, projection), kDriveStart, speed, kDriveElevation, true);
}

// Both trace names receive the same text, unlike WriteTownDrive, where each has its own route and
// speed.
void WritePathDrive(const std::string& folder, const std::vector<TIntersection>& points, double speed,
                    const gnx::CAnyProjection& projection) {
  const std::filesystem::path traces = TracesFolder(folder);
  const std::string text = PathSentences(points, speed, projection);
  WriteDrive(traces, kDriveFile, text);
  WriteDrive(traces, kGuidanceDriveFile, text);
}

}  // namespace demomap

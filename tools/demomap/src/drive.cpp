#include "demomap/drive.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "build_support.h"
#include "gnx/any_projection.h"
#include "gnx/timestamp.h"
#include "platform/utf16.h"
#include "qrl/gps_data.h"
#include "qrl/nmea_parser.h"
#include "qrl/track_point.h"

namespace demomap {
namespace {

constexpr double kKnotsPerMetrePerSecond = 3600.0 / 1852.0;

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
  const double northing = k.Cy + k.By * x + k.Ay * y;
  projection.ConvertToGeoProjection(easting, northing, longitude, latitude);
}

std::vector<TDriveFix> PlanDrive(const TGridCorner* corners, size_t count, double speed,
                                 const gnx::CAnyProjection& projection) {
  std::vector<TDriveFix> fixes;
  if (count == 0) return fixes;
  const double step = speed / projection.GetMetresInUnit();  // map units a second
  const TIntersection first = Intersection(corners[0].column, corners[0].row);
  if (count == 1) {
    fixes.push_back(Fix(0, first.x, first.y, 0.0f, projection));
    return fixes;
  }
  // Distance along the drive where each leg starts.
  double travelled = 0;
  int32_t second = 0;
  for (size_t leg = 0; leg + 1 < count; ++leg) {
    const TIntersection a = Intersection(corners[leg].column, corners[leg].row);
    const TIntersection b = Intersection(corners[leg + 1].column, corners[leg + 1].row);
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double length = std::hypot(dx, dy);
    double bearing = std::atan2(dx, dy) * 180.0 / M_PI;
    if (bearing < 0) bearing += 360.0;
    const bool last = leg + 2 == count;
    for (;; ++second) {
      const double along = second * step - travelled;
      if (along > length || (along == length && !last)) break;
      const double t = length > 0 ? along / length : 0;
      fixes.push_back(Fix(second, a.x + dx * t, a.y + dy * t, static_cast<float>(bearing), projection));
    }
    travelled += length;
  }
  // The drive ends at the last corner even between two whole seconds.
  const TIntersection end = Intersection(corners[count - 1].column, corners[count - 1].row);
  if (fixes.back().x != end.x || fixes.back().y != end.y)
    fixes.push_back(Fix(second, end.x, end.y, fixes.back().course, projection));
  return fixes;
}

std::string DriveSentences(const std::vector<TDriveFix>& fixes, const int32_t (&start)[6], double speed,
                           float elevation) {
  gnx::CTimestamp first;
  first.SetValue(start[0], start[1], start[2], start[3], start[4], start[5], 0, true);
  std::string text;
  gnx::CString sentence;
  for (const TDriveFix& f : fixes) {
    qrl::CCoordGpsData record;
    record.m_Time.SetTotalMilliseconds(first.GetTotalMilliseconds() + int64_t{f.second} * 1000);
    record.m_Latitude = f.latitude;
    record.m_Longitude = f.longitude;
    // The writer makes a GGA of a point with an elevation and an RMC of one without.
    record.m_Elevation = elevation;
    qrl::CTrackPoint gga;
    gga.SetGpsData(&record);
    qrl::CNmeaParser::WriteNmeaSentence(&gga, sentence);
    text += platform::ToUtf8(sentence.GetBuffer());
    record.m_Elevation = FLT_MAX;
    record.m_Speed = static_cast<float>(speed * kKnotsPerMetrePerSecond);
    record.m_Course = f.course;
    qrl::CTrackPoint rmc;
    rmc.SetGpsData(&record);
    qrl::CNmeaParser::WriteNmeaSentence(&rmc, sentence);
    text += platform::ToUtf8(sentence.GetBuffer());
  }
  return text;
}

std::string TownDriveSentences(const gnx::CAnyProjection& projection) {
  return DriveSentences(PlanDrive(kDrive, std::size(kDrive), kDriveSpeed, projection), kDriveStart, kDriveSpeed,
                        kDriveElevation);
}

namespace {

void WriteDrive(const std::filesystem::path& traces, const char* name, const TGridCorner* corners, size_t count,
                double speed, const gnx::CAnyProjection& projection) {
  std::error_code ec;
  const std::string path = (traces / name).string();
  if (std::filesystem::exists(path, ec)) return;
  const std::string text =
      DriveSentences(PlanDrive(corners, count, speed, projection), kDriveStart, speed, kDriveElevation);
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) throw CBuildFailure("cannot write " + path + ": " + std::strerror(errno));
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  if (std::fclose(file) != 0 || !written) throw CBuildFailure("cannot write " + path);
}

}  // namespace

void WriteTownDrive(const std::string& folder, const gnx::CAnyProjection& projection) {
  const std::filesystem::path traces = std::filesystem::path(folder) / kTracesFolder;
  std::error_code ec;
  std::filesystem::create_directories(traces, ec);
  if (ec) throw CBuildFailure("cannot make " + traces.string() + ": " + ec.message());
  WriteDrive(traces, kDriveFile, kDrive, std::size(kDrive), kDriveSpeed, projection);
  WriteDrive(traces, kGuidanceDriveFile, kGuidanceDrive, std::size(kGuidanceDrive), kGuidanceDriveSpeed, projection);
}

}  // namespace demomap

// Tracks: statistics as points are appended, visibility, finding points, and the
// stored form. Segment lengths are checked against PROJ's geod on the mean sphere.
#include "tracks/track.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "gnx/stream.h"
#include "gnx/testing/heap_fixture.h"
#include "gnxgeo/geo_projection.h"
#include "tracks/waypoint.h"

namespace qrl {
namespace {

// The extent and the other protected parts, opened for the test.
class OpenTrack : public CTrack {
 public:
  using CTrack::m_GeoMaxX;
  using CTrack::m_GeoMaxY;
  using CTrack::m_GeoMinX;
  using CTrack::m_GeoMinY;
  using CTrack::m_TrackPoints;
};

class TrackTest : public gnx::testing::HeapTest {
 protected:
  TrackTest() { m_HeapSize = 1 << 22; }

  // A point on the kernel heap (tracks hold their points by reference).
  static CTrackPoint* Point(double lat, double lon, int32_t year, int32_t month, int32_t day, int32_t hour,
                            int32_t minute, int32_t second) {
    auto* point = new CTrackPoint;
    point->SetGeoPosition(lon, lat);
    point->m_Time.SetValue(year, month, day, hour, minute, second, 0, true);
    return point;
  }
};

// The length of the great-circle segment on the sphere of WGS84's mean radius
// (a^2 b)^(1/3), by geod.
double GeodLength(double lat1, double lon1, double lat2, double lon2) {
  const double a = 6378137.0, b = 6356752.314245179;
  const double r = std::cbrt(a * a * b);
  char command[256];
  std::snprintf(command, sizeof command, "echo '%.9f %.9f %.9f %.9f' | geod +a=%.6f +b=%.6f -I -f '%%.6f'", lat1, lon1,
                lat2, lon2, r, r);
  FILE* pipe = popen(command, "r");
  if (!pipe) return -1;
  double az1 = 0, az2 = 0, length = -1;
  if (std::fscanf(pipe, "%lf %lf %lf", &az1, &az2, &length) != 3) length = -1;
  pclose(pipe);
  return length;
}

TEST_F(TrackTest, AppendingGrowsTheStatistics) {
  OpenTrack track;
  gnx::CGeoProjection degrees;
  // A point without a position: start date and time, no extent, length or visibility.
  auto* blind = new CTrackPoint;
  blind->m_Time.SetValue(2024, 5, 1, 10, 0, 0, 0, true);
  track.AppendPoint(blind, nullptr);
  EXPECT_EQ(track.m_GeoMinX, DBL_MAX);
  EXPECT_EQ(track.m_GeoMaxY, -DBL_MAX);
  EXPECT_FALSE(track.m_IsVisible);
  EXPECT_EQ(track.m_Distance.GetValue(), 0);
  EXPECT_EQ(track.m_Time.GetTotalMilliseconds(), 0);
  EXPECT_EQ(track.m_StartTime.GetRawValue(), 10 * 3600000);
  EXPECT_EQ(track.m_StartDate.GetDay(), 1);
  EXPECT_EQ(track.GetPoints()->GetCount(), 0u);  // no projection, no vertex

  // The first positioned point sets all four extents, west and south negative.
  track.AppendPoint(Point(-30.5, -70.25, 2024, 5, 1, 10, 0, 10), &degrees);
  EXPECT_EQ(track.m_GeoMinX, -70.25);
  EXPECT_EQ(track.m_GeoMaxX, -70.25);
  EXPECT_EQ(track.m_GeoMinY, -30.5);
  EXPECT_EQ(track.m_GeoMaxY, -30.5);
  EXPECT_TRUE(track.m_IsVisible);
  EXPECT_EQ(track.m_Distance.GetValue(), 0);
  EXPECT_EQ(track.m_Time.GetTotalMilliseconds(), 10000);
  EXPECT_EQ(track.m_SpeedOnTrack, 0);
  ASSERT_EQ(track.GetPoints()->GetCount(), 1u);

  struct {
    double m_Latitude, m_Longitude;
    int32_t m_Second;
  } const next[] = {{-30.5, -70.24, 20}, {-30.49, -70.24, 40}, {-29.0, -71.5, 50}};
  double length = 0, lat = -30.5, lon = -70.25;
  for (const auto& p : next) {
    track.AppendPoint(Point(p.m_Latitude, p.m_Longitude, 2024, 5, 1, 10, 0, p.m_Second), &degrees);
    const double segment = GeodLength(lat, lon, p.m_Latitude, p.m_Longitude);
    ASSERT_GT(segment, 0) << "geod (proj-bin) is needed";
    length += segment;
    lat = p.m_Latitude;
    lon = p.m_Longitude;
    EXPECT_NEAR(track.m_Distance.GetValue(), length, 1e-3 + length * 1e-9);
    EXPECT_NEAR(track.m_SpeedOnTrack, track.m_Distance.GetValue() / p.m_Second * 3.6, 1e-9);
  }
  EXPECT_EQ(track.m_GeoMinX, -71.5);
  EXPECT_EQ(track.m_GeoMaxX, -70.24);
  EXPECT_EQ(track.m_GeoMinY, -30.5);
  EXPECT_EQ(track.m_GeoMaxY, -29.0);
  EXPECT_EQ(track.m_TrackPoints.GetCount(), 5u);

  EXPECT_FALSE(track.IsStored());  // nothing here is persistent
}

TEST_F(TrackTest, StartDateIsFoundAcrossMidnight) {
  OpenTrack track;
  auto* late = new CTrackPoint;
  late->m_Time.SetValue(-1, -1, -1, 23, 59, 50, 0, true);  // a time of day alone
  track.AppendPoint(late, nullptr);
  EXPECT_LT(track.m_StartDate.GetRawValue(), 0);
  track.AppendPoint(Point(1, 1, 2024, 5, 2, 0, 0, 10), nullptr);
  int32_t year, month, day;
  track.m_StartDate.GetValue(year, month, day);
  EXPECT_EQ(year * 10000 + month * 100 + day, 20240501);
  EXPECT_EQ(track.m_Time.GetTotalMilliseconds(), 20000);
}

TEST_F(TrackTest, VisibilityIsTheExtentMeetingTheRectangle) {
  OpenTrack track;
  EXPECT_FALSE(track.UpdateVisibility(-180, -90, 180, 90));  // no extent yet
  track.AppendPoint(Point(-30, -70, 2024, 5, 1, 10, 0, 0), nullptr);
  track.AppendPoint(Point(-29, -69, 2024, 5, 1, 10, 0, 1), nullptr);
  struct {
    double m_MinX, m_MinY, m_MaxX, m_MaxY;
    bool m_Visible;
  } const cases[] = {
      {-71, -31, -69.5, -29.5, true}, {-69.5, -29.5, 0, 0, true},  {-68, -31, 0, 0, false},
      {-75, -31, -70.01, 0, false},   {-71, -28.9, -68, 0, false}, {-71, -40, -68, -30.01, false},
      {-70, -30, -70, -30, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(track.UpdateVisibility(c.m_MinX, c.m_MinY, c.m_MaxX, c.m_MaxY), c.m_Visible) << c.m_MinX;
}

TEST_F(TrackTest, StoredFormReloadsAndACutFormIsRefused) {
  OpenTrack track;
  gnx::CGeoProjection degrees;
  track.m_Name = u"Утро";
  track.AppendPoint(Point(55.75, 37.6, 2024, 5, 1, 10, 0, 0), &degrees);
  track.AppendPoint(Point(55.76, 37.6, 2024, 5, 1, 10, 1, 0), &degrees);
  gnx::CStream stream;
  ASSERT_TRUE(track.ObjectToBuffer(&stream));
  EXPECT_EQ(track.GetPreferredSize(), stream.GetSize());

  // The layout: the line's form, then the members in order, each in its own form.
  gnx::CStream expected;
  gnx::CPolyline line;
  line.Append(38, 56);
  line.Append(38, 56);
  line.ObjectToBuffer(&expected);
  track.m_Name.ObjectToBuffer(&expected);
  expected.WriteU8(1);
  track.m_StartDate.ObjectToBuffer(&expected);
  track.m_StartTime.ObjectToBuffer(&expected);
  track.m_Time.ObjectToBuffer(&expected);
  track.m_Distance.ObjectToBuffer(&expected);
  for (double v : {track.m_SpeedOnTrack, 37.6, 55.75, 37.6, 55.76}) {
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    expected.WriteU64(bits);
  }
  track.m_TrackPoints.ObjectToBuffer(&expected);
  gnx::CGeoTools tools;
  tools.ObjectToBuffer(&expected);
  ASSERT_EQ(stream.GetSize(), expected.GetSize());
  EXPECT_EQ(std::memcmp(stream.GetBuffer(), expected.GetBuffer(), stream.GetSize()), 0);

  OpenTrack back;
  stream.Seek(0);
  ASSERT_TRUE(back.ObjectFromBuffer(&stream));
  EXPECT_TRUE(back.m_Name.IsEqual(u"Утро", true));
  EXPECT_TRUE(back.m_IsVisible);
  EXPECT_TRUE(back.m_StartDate.IsEqual(track.m_StartDate));
  EXPECT_TRUE(back.m_StartTime.IsEqual(track.m_StartTime));
  EXPECT_TRUE(back.m_Time.IsEqual(&track.m_Time));
  EXPECT_EQ(back.m_Distance.GetValue(), track.m_Distance.GetValue());
  EXPECT_EQ(back.m_SpeedOnTrack, track.m_SpeedOnTrack);
  EXPECT_EQ(back.m_GeoMinY, 55.75);
  EXPECT_EQ(back.m_GeoMaxY, 55.76);
  EXPECT_EQ(back.GetPoints()->GetCount(), 2u);
  EXPECT_EQ(back.m_TrackPoints.GetCount(), 2u);
  EXPECT_EQ(back.GetType(), 0x1800);
  // Vertices are the points' map positions (degrees here, rounded): found again.
  EXPECT_EQ(track.FindPoint(38, 56, 0), track.m_TrackPoints.GetAt(0));
  EXPECT_EQ(track.FindPoint(0, 0, 5), nullptr);
  EXPECT_TRUE(CTrack().IsStored());  // no points

  // The last appended position is not stored: the next point adds no length.
  const double length = back.m_Distance.GetValue();
  back.AppendPoint(Point(55.77, 37.6, 2024, 5, 1, 10, 2, 0), &degrees);
  EXPECT_EQ(back.m_Distance.GetValue(), length);

  for (uint32_t size = 0; size < stream.GetSize(); ++size) {
    gnx::CStream cut;
    cut.Write(stream.GetBuffer(), size);
    cut.Seek(0);
    CTrack target;
    EXPECT_FALSE(target.ObjectFromBuffer(&cut)) << size;
  }
}

TEST_F(TrackTest, WaypointStoresItsOwnPartsFirst) {
  CWaypoint waypoint;
  waypoint.m_Name = u"A";
  waypoint.m_Comment = u"";
  waypoint.SetGeoPosition(10, 20);
  gnx::CStream stream;
  ASSERT_TRUE(waypoint.ObjectToBuffer(&stream));
  EXPECT_EQ(waypoint.GetPreferredSize(), stream.GetSize());
  const auto* bytes = static_cast<const uint8_t*>(stream.GetBuffer());
  // The name as a stored string: length 1, byte form, "A".
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), 6), std::string("\x01\0\0\0\0A", 6));

  CWaypoint back;
  stream.Seek(0);
  ASSERT_TRUE(back.ObjectFromBuffer(&stream));
  EXPECT_TRUE(back.m_Name.IsEqual(u"A", true));
  EXPECT_EQ(back.m_Latitude, 20);
  EXPECT_EQ(back.m_Longitude, 10);
  EXPECT_EQ(back.GetX(), 32767);
  for (uint32_t size = 0; size < stream.GetSize(); ++size) {
    gnx::CStream cut;
    cut.Write(stream.GetBuffer(), size);
    cut.Seek(0);
    CWaypoint target;
    EXPECT_FALSE(target.ObjectFromBuffer(&cut)) << size;
  }
}

}  // namespace
}  // namespace qrl

// Track points: construction, stored form, conversion into map units, filling from GPS
// records, and registration after the geographic library's classes.
#include "tracks/track_point.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <string>
#include <utility>

#include "gnx/class.h"
#include "gnx/stream.h"
#include "gnx/testing/heap_fixture.h"
#include "gnx/testing/registry_fixture.h"
#include "gnxgeo/geo_projection.h"
#include "gnxgeo/gouss_kruger.h"
#include "gnxsys/exception.h"
#include "gps/gps_classes.h"
#include "platform/utf16.h"
#include "tracks/open_track_point.h"
#include "tracks/track_classes.h"

namespace qrl {
namespace {

using testing::OpenTrackPoint;

// These tests take a point through its stored bytes, its conversion to map units and its filling
// from GPS records. Values not yet known are held as marks: 32767 for the map coordinates, FLT_MAX
// for elevation, course and speed, DBL_MAX for degrees. Many checks are that a mark survives a
// step that has nothing to put in its place.
class TrackPointTest : public gnx::testing::HeapTest {};

// Two digits a byte, high half first, in the order of the stream, so multi-byte numbers appear
// with their lowest byte first.
std::string Hex(const gnx::CStream& stream) {
  static const char* kDigits = "0123456789abcdef";
  std::string out;
  const auto* bytes = static_cast<const uint8_t*>(stream.GetBuffer());
  for (uint32_t i = 0; i < stream.GetSize(); ++i) {
    out += kDigits[bytes[i] >> 4];
    out += kDigits[bytes[i] & 15];
  }
  return out;
}

TEST_F(TrackPointTest, StoredFormIsByteExactAndACutFormIsRefused) {
  OpenTrackPoint point;
  EXPECT_EQ(point.GetX(), 32767);
  EXPECT_EQ(point.GetY(), 32767);
  EXPECT_EQ(point.m_Elevation, FLT_MAX);
  EXPECT_EQ(point.m_Course, FLT_MAX);
  EXPECT_EQ(point.m_Speed, FLT_MAX);

  point.SetValue(100, -200);
  point.m_Time.SetValue(1994, 3, 23, 12, 35, 19, 500, true);
  // The longitude comes first in this call, while the stored form below has the latitude first.
  point.SetGeoPosition(-11.25, 48.5);
  point.m_Elevation = 545.5f;
  point.m_Speed = 2;
  gnx::CStream stream;
  EXPECT_TRUE(point.ObjectToBuffer(&stream));
  // The bytes in order: x 100 is 6400 and y -200 is 38ff; then a day number and the milliseconds
  // of the day (4c85b302 is 45319500, or 12:35:19.500); latitude 48.5 and longitude -11.25 as
  // doubles; elevation 545.5, the unset course as FLT_MAX and speed 2 as floats; and 16 zero
  // bytes. That makes 56 bytes. A change here means that points already stored no longer read the
  // same.
  EXPECT_EQ(Hex(stream), std::string("640038ff") + "c91b0b004c85b302" + "0000000000404840" + "00000000008026c0" +
                             "00600844" + "ffff7f7f" + "00000040" + std::string(32, '0'));
  EXPECT_EQ(point.GetPreferredSize(), stream.GetSize());

  OpenTrackPoint back;
  // Writing left the position at the end, so the stream is rewound before it is read.
  stream.Seek(0);
  ASSERT_TRUE(back.ObjectFromBuffer(&stream));
  EXPECT_EQ(back.GetX(), 100);
  EXPECT_EQ(back.GetY(), -200);
  EXPECT_EQ(back.m_Latitude, 48.5);
  EXPECT_EQ(back.m_Longitude, -11.25);
  EXPECT_EQ(back.m_Elevation, 545.5f);
  EXPECT_EQ(back.m_Course, FLT_MAX);
  EXPECT_TRUE(back.m_Time.IsEqual(&point.m_Time));
  // Every shorter length is tried, from 0 to 55 bytes, so a cut inside a field is refused as well
  // as one between two fields.
  for (uint32_t size = 0; size < stream.GetSize(); ++size) {
    gnx::CStream cut;
    cut.Write(stream.GetBuffer(), size);
    cut.Seek(0);
    OpenTrackPoint target;
    EXPECT_FALSE(target.ObjectFromBuffer(&cut)) << size;
  }
}

TEST_F(TrackPointTest, MapPositionRoundsHalvesAwayAndSaturates) {
  // The geographic projection into itself: map units are degrees.
  gnx::CGeoProjection degrees;
  // Halves go away from zero, so 30.5 gives 31 and -30.5 gives -31, while 30.49 gives 30. Map
  // coordinates have 16 bits: 40000 stops at 32767 and -40000 at -32768 instead of wrapping round.
  struct {
    double m_Longitude, m_Latitude;
    TCoord m_X, m_Y;
  } const cases[] = {{30.5, -30.5, 31, -31}, {30.49, -30.49, 30, -30}, {40000, -40000, 32767, -32768}, {0, 0, 0, 0}};
  for (const auto& c : cases) {
    CTrackPoint point;
    point.SetGeoPosition(c.m_Longitude, c.m_Latitude);
    TCoord x = 0, y = 0;
    point.GetMapPosition(x, y, &degrees);
    EXPECT_EQ(x, c.m_X) << c.m_Longitude;
    EXPECT_EQ(y, c.m_Y) << c.m_Latitude;
  }
  // A point with no position keeps its map value, into a plane projection too, whose
  // series never see the no-value mark.
  gnx::CPtr<gnx::CGoussKrugerPrj> plane(new gnx::CGoussKrugerPrj);
  plane->Initialize(nullptr, 0, 0, 27, 500000, 0, 5);
  for (gnx::CAnyProjection* projection :
       {static_cast<gnx::CAnyProjection*>(&degrees), static_cast<gnx::CAnyProjection*>(plane.Get())}) {
    // One missing coordinate is enough to leave the point without a position, so each is left out
    // alone and then both together.
    for (const auto& [longitude, latitude] :
         {std::pair{30.5, DBL_MAX}, std::pair{DBL_MAX, 50.5}, std::pair{DBL_MAX, DBL_MAX}}) {
      CTrackPoint point;
      point.SetGeoPosition(longitude, latitude);
      EXPECT_FALSE(point.ConvertToProjection(nullptr, projection, nullptr));
      TCoord x = 0, y = 0;
      point.GetValue(x, y);
      EXPECT_EQ(x, 32767);
      EXPECT_EQ(y, 32767);
    }
  }
}

TEST_F(TrackPointTest, FilledFromAPositionRecord) {
  OpenTrackPoint point;
  // The point stands ten seconds before midnight and the record's time is ten seconds after it.
  // Only the time of day is taken over, so the date stays at 1 May and does not move on to the
  // next day.
  point.m_Time.SetValue(2024, 5, 1, 23, 59, 50, 0, true);
  point.SetValue(5, 6);
  CCoordGpsData fix;
  fix.m_Latitude = -30.5;
  fix.m_Longitude = 151.25;
  fix.m_Elevation = 12;
  fix.m_Course = 90;
  fix.m_Time.SetValue(-1, -1, -1, 0, 0, 10, 0, true);  // a time of day alone
  point.SetGpsData(&fix);
  int32_t year, month, day, hour, minute, second, ms;
  point.m_Time.GetValue(year, month, day, hour, minute, second, ms, true);
  EXPECT_EQ(year * 10000 + month * 100 + day, 20240501);  // the date stays
  EXPECT_EQ(hour * 10000 + minute * 100 + second, 10);
  EXPECT_EQ(point.m_Latitude, -30.5);
  EXPECT_EQ(point.m_Longitude, 151.25);
  EXPECT_EQ(point.m_Elevation, 12.0f);
  EXPECT_EQ(point.m_Course, 90.0f);
  // The record was given no speed, so the point still holds the no-value mark.
  EXPECT_EQ(point.m_Speed, FLT_MAX);
  EXPECT_EQ(point.GetX(), 5);  // the map point waits for a projection

  fix.m_Time.SetValue(2024, 5, 2, 8, 0, 0, 0, true);  // with a date: copied whole
  point.SetGpsData(&fix);
  EXPECT_TRUE(point.m_Time.IsEqual(&fix.m_Time));
  CPrecisionGpsData precision;
  point.SetGpsData(&precision);  // nothing
  EXPECT_TRUE(point.m_Time.IsEqual(&fix.m_Time));
}

// Registered after the geographic library's classes, as the program's table has them.
class TrackClassesTest : public gnx::testing::ClassRegistryTest {
 protected:
  void SetUp() override {
    ClassRegistryTest::SetUp();
    ASSERT_TRUE(RegisterLibrary("libGNXGraphics.so", u"GNXGraphics.dll"));
    ASSERT_TRUE(RegisterLibrary("libGNXGeoObject.so", u"GNXGeoObject.dll"));
    m_Host.AddLibrary(u"QuorlanPDA.exe");
    // The program's library is named as the current one while the two registrations run, and the
    // name is cleared after them.
    m_Host.m_Current = u"QuorlanPDA.exe";
    try {
      RegisterGpsClasses();
      RegisterTrackClasses();
    } catch (const gnxsys::CException& e) {
      FAIL() << "registration: " << platform::ToUtf8(e.GetText());
    }
    m_Host.m_Current.clear();
  }
};

TEST_F(TrackClassesTest, TrackPointRegisteredWithItsTitles) {
  gnx::CClass* cls = m_Host.FindClass(gnx::CString(u"CTrackPoint"));
  ASSERT_NE(cls, nullptr);
  ASSERT_NE(cls->GetParent(), nullptr);
  EXPECT_TRUE(cls->GetParent()->GetName()->IsEqual(u"CGeoPoint", true));
  EXPECT_EQ(cls->GetFieldCount(), 8u);
  // The instance is made through the registered class alone; the cast shows that it is a
  // CTrackPoint, and the marks show that its constructor ran.
  auto* point = dynamic_cast<CTrackPoint*>(cls->CreateInstance());
  ASSERT_NE(point, nullptr);
  EXPECT_EQ(point->GetX(), 32767);
  EXPECT_EQ(point->m_Latitude, DBL_MAX);
  point->Remove(true);
}

}  // namespace
}  // namespace qrl

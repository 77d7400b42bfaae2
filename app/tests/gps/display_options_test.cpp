// The display options: the texts of GPS values and the saved form of the flags.
#include <gtest/gtest.h>

#include <cfloat>
#include <string>

#include "gnx/stream.h"
#include "gnx/testing/heap_fixture.h"
#include "gnxsys/time_source.h"
#include "gps/gps_display_options.h"

namespace qrl {
namespace {

// Checks how the display options turn numbers and times into text and how their flags survive a
// save and reload. Each test builds its own options, sets the flags it needs and compares the
// resulting text or bytes exactly. The time zone is the one piece of shared state, so the test
// that replaces it also puts it back.
class DisplayOptionsTest : public gnx::testing::HeapTest {};

std::u16string Text(const gnx::CString& s) { return std::u16string(s.GetBuffer(), s.GetLength()); }

TEST_F(DisplayOptionsTest, FormatsEachValue) {
  using TFormat = void (TGpsDisplayOptions::*)(double, gnx::CString&) const;
  // One row holds one call through a member pointer, so functions with the same signature share
  // the loop below. The seconds are padded to two places: 48.1173 leaves 7.038 minutes, then 2.28
  // seconds, shown as ' 2'.
  struct {
    TFormat m_Format;
    // Degrees, metres or knots, by function: a speed of 10 gives 18.52 km/h or 5.14 m/s. A
    // distance changes unit only above 1000, so 1000 stays in metres.
    double m_Value;
    bool m_Flag;  // the flag the function reads (m_DegMinSec, m_Metres or m_KmPerHour)
    const char16_t* m_Text;
  } const cases[] = {
      {&TGpsDisplayOptions::FormatLatitude, -0.5, true, u"S 0° 30' 0\""},
      {&TGpsDisplayOptions::FormatLatitude, -0.5, false, u"S 0.500000"},
      {&TGpsDisplayOptions::FormatLatitude, 0, true, u"N 0° 0' 0\""},
      {&TGpsDisplayOptions::FormatLatitude, 48.1173, true, u"N 48° 7' 2\""},
      {&TGpsDisplayOptions::FormatLatitude, 48.1173, false, u"N 48.117300"},
      {&TGpsDisplayOptions::FormatLatitude, 10 + 59.5 / 3600, true, u"N 10° 0'60\""},  // 59.5 s shows 60: no carry
      {&TGpsDisplayOptions::FormatLongitude, -11.516667, false, u"W 11.516667"},
      {&TGpsDisplayOptions::FormatLongitude, 151.25, true, u"E 151° 15' 0\""},
      {&TGpsDisplayOptions::FormatLongitude, DBL_MAX, true, u""},  // no coordinate
      {&TGpsDisplayOptions::FormatDistance, 1000, true, u"1000.00 м"},
      {&TGpsDisplayOptions::FormatDistance, 1000.5, true, u"1.00 км"},
      {&TGpsDisplayOptions::FormatDistance, 12.345, false, u"12.35 м"},
      {&TGpsDisplayOptions::FormatAltitude, 100, true, u"100.0 м"},
      {&TGpsDisplayOptions::FormatAltitude, 100, false, u"328.1 фут"},
      {&TGpsDisplayOptions::FormatSpeed, 10, true, u"18.5 км/ч"},
      {&TGpsDisplayOptions::FormatSpeed, 10, false, u"5.1 м/с"},
  };
  for (const auto& c : cases) {
    TGpsDisplayOptions options;
    // Each function reads one of these flags, so setting all three alike spares the table a column
    // naming the flag.
    options.m_DegMinSec = options.m_Metres = options.m_KmPerHour = c.m_Flag;
    // The old text must be replaced, not appended to; the DBL_MAX row also needs it emptied.
    gnx::CString text(u"old");
    (options.*c.m_Format)(c.m_Value, text);
    EXPECT_EQ(Text(text), c.m_Text) << c.m_Value;
  }
}

// Three hours east of UTC, no daylight time.
class EastZone : public gnxsys::CTimeZone {
 public:
  // Minutes to add to UTC; the biases below carry the opposite sign.
  int32_t LocalOffset(int64_t) override { return 180; }
  int32_t StandardBias(int32_t) override { return -180; }
  int32_t DaylightBias(int32_t) override { return 0; }
  bool Transition(int32_t, bool, gnxsys::TZoneDate&) override { return false; }
};

TEST_F(DisplayOptionsTest, TimeInUtcOrLocal) {
  EastZone zone;
  gnxsys::SetTimeZone(&zone);
  gnx::CTimestamp time;
  // 23:05:09 UTC plus 180 minutes passes midnight and gives 02:05:09. The 999 milliseconds are
  // dropped, not rounded up to 10 seconds.
  time.SetValue(2024, 5, 2, 23, 5, 9, 999, true);
  TGpsDisplayOptions options;
  gnx::CString text;
  options.FormatTime(time, text);
  EXPECT_EQ(Text(text), u"02:05:09");
  options.m_LocalTime = false;
  options.FormatTime(time, text);
  EXPECT_EQ(Text(text), u"23:05:09  UTC");
  options.FormatTime(gnx::CTimestamp(), text);
  EXPECT_EQ(Text(text), u"");
  // The registered pointer refers to a local object, so it must be replaced before the test
  // returns. An early return above would skip this.
  gnxsys::SetTimeZone(nullptr);
}

TEST_F(DisplayOptionsTest, SavedAsFourBytes) {
  TGpsDisplayOptions options;
  // Two flags are cleared and two keep their default of true, which gives the bytes 1 0 1 0.
  options.m_Metres = false;
  options.m_DegMinSec = false;
  gnx::CStream stream;
  options.Save(stream);
  ASSERT_EQ(stream.GetSize(), 4u);
  const auto* bytes = static_cast<const uint8_t*>(stream.GetBuffer());
  EXPECT_EQ(bytes[0], 1);
  EXPECT_EQ(bytes[1], 0);
  EXPECT_EQ(bytes[2], 1);
  EXPECT_EQ(bytes[3], 0);

  // Saving leaves the position at the end, so loading needs a rewind.
  stream.Seek(0);
  TGpsDisplayOptions loaded;
  ASSERT_TRUE(loaded.Load(stream));
  EXPECT_TRUE(loaded.m_LocalTime);
  EXPECT_FALSE(loaded.m_Metres);
  EXPECT_TRUE(loaded.m_KmPerHour);
  EXPECT_FALSE(loaded.m_DegMinSec);

  gnx::CStream cut;
  // The three bytes 1 0 1 include a cleared flag, so a load that assigned flags while reading
  // would show up below.
  cut.Write(stream.GetBuffer(), 3);
  cut.Seek(0);
  TGpsDisplayOptions untouched;
  EXPECT_FALSE(untouched.Load(cut));
  EXPECT_TRUE(untouched.m_Metres && untouched.m_DegMinSec);
}

}  // namespace
}  // namespace qrl

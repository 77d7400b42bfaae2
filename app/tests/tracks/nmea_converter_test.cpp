// NMEA track files and the track-point filter: reading sentence by sentence through the
// filter (a moment's sentences make one point, offered until it passes), writing one
// sentence per point, stopping, noise bytes, and damaged files; the filter's decisions
// by time and by distance and its range check.
#include <gtest/gtest.h>

#include <cfloat>
#include <random>
#include <string>
#include <vector>

#include "../gps/nmea_test_support.h"
#include "converter_support.h"
#include "gnxgeo/geo_projection.h"
#include "gps/gps_data.h"
#include "tracks/nmea_file_converter.h"
#include "tracks/track_filter.h"

namespace qrl {
namespace {

using testing::Sentence;
using testing::Text;

// An owner whose filter the test sets, and which may stop after a number of reports.
class FilterOwner : public testing::RecordingOwner {
 public:
  TTrackFilter* GetTrackFilter() override { return &m_Filter; }
  void ReportProgress(const gnx::CString& text) override {
    RecordingOwner::ReportProgress(text);
    if (m_StopAfter > 0 && static_cast<int>(m_Texts.size()) >= m_StopAfter) m_Running = false;
  }
  TTrackFilter m_Filter;
  int m_StopAfter = 0;
};

class NmeaConverterTest : public testing::ConverterTest {
 protected:
  void SetUp() override {
    ConverterTest::SetUp();
    m_Converter.SetOwner(&m_FilterOwner);
  }
  static std::string Gga(const char* time, const char* lat, const char* lon, const char* alt = "120.5") {
    return Sentence(std::string("GPGGA,") + time + "," + lat + ",N," + lon + ",E,1,08,0.9," + alt + ",M,46.9,M,,");
  }
  static std::string Rmc(const char* time, const char* lat, const char* lon, const char* date = "230505") {
    return Sentence(std::string("GPRMC,") + time + ",A," + lat + ",N," + lon + ",E,0.5,54.7," + date + ",,");
  }
  CNmeaFileConverter m_Converter;
  FilterOwner m_FilterOwner;
};

// A point at (lat, lon) and 12:30:00 + ms on 2005-05-23, or without time.
CTrackPoint* Fix(double lat, double lon, int64_t ms, bool timed = true) {
  auto* point = new CTrackPoint;
  point->SetGeoPosition(lon, lat);
  if (timed) {
    point->m_Time.SetValue(2005, 5, 23, 12, 30, 0, 0, true);
    gnx::CTimeinterval step;
    step.SetTotalMilliseconds(ms);
    point->m_Time += step;
  }
  return point;
}

// One metre of latitude in degrees on the geographic projection's sphere, measured.
double DegreesPerMetre() {
  gnx::CGeoProjection geographic;
  const TDoublePoint line[2] = {{30.0, 50.0}, {30.0, 51.0}};
  return 1.0 / geographic.GetLengthInMeters(line, 2);
}

using NmeaFilterTest = NmeaConverterTest;

TEST_F(NmeaFilterTest, DecisionsByTimeAndByDistance) {
  const double metre = DegreesPerMetre();
  struct Offer {
    double north;  // metres north of the first point
    int64_t ms;    // after 12:30:00; -1: no time
    bool noLatitude;
    bool accepted;
  };
  struct Case {
    const char* what;
    bool byTime;
    std::vector<Offer> offers;
  };
  // clang-format off
  const Case cases[] = {
      {"by time: first after reset, then 1000 ms or more; repeats within a second dropped", true,
       {{0, 0, false, true}, {0, 500, false, false}, {0, 1000, false, true}, {0, 1500, false, false},
        {0, 2000, false, true}, {0, 2000, false, false}, {0, 3001, false, true}}},
      {"by time: a second less the clock's jitter is a second", true,
       {{0, 0, false, true}, {0, 979, false, false}, {0, 980, false, true}, {0, 1500, false, false},
        {0, 1979, false, true}, {0, 2980, false, true}, {0, 2980, false, false}, {0, 3960, false, true},
        {0, 4900, false, false}}},
      {"by time: no definite time repeats the last decision and keeps the last time", true,
       {{0, 0, false, true}, {0, 500, false, false}, {0, -1, false, false}, {0, 1000, false, true},
        {0, -1, false, true}, {0, 1500, false, false}}},
      {"by time: a step backwards is refused and the filter goes on from it", true,
       {{0, 0, false, true}, {0, 5000, false, true}, {0, 2000, false, false}, {0, 3000, false, true},
        {0, 3500, false, false}}},
      {"by time: no latitude is refused and changes nothing", true,
       {{0, 0, false, true}, {0, 5000, true, false}, {0, 1000, false, true}}},
      {"by distance: 0.9 m truncates to 0, 1.0 m passes", false,
       {{0, 0, false, true}, {0.9, 0, false, false}, {1.0005, 0, false, true}, {1.5, 0, false, false},
        {2.1, 0, false, true}}},
      {"by distance: no latitude changes nothing", false,
       {{0, 0, false, true}, {5, 0, true, false}, {0.5, 0, false, false}, {1.2, 0, false, true}}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TTrackFilter filter;
    filter.m_ByTime = c.byTime ? 1 : 0;
    EXPECT_FALSE(filter.Accept(nullptr));
    for (size_t i = 0; i < c.offers.size(); ++i) {
      const Offer& o = c.offers[i];
      gnx::CPtr<CTrackPoint> point(Fix(50.0 + o.north * metre, 30.0, o.ms, o.ms >= 0));
      if (o.noLatitude) point->m_Latitude = DBL_MAX;
      EXPECT_EQ(filter.Accept(point.Get()), o.accepted) << "offer " << i;
      point.Remove();
    }
    // A reset accepts the next point whatever it is.
    filter.Reset();
    gnx::CPtr<CTrackPoint> again(Fix(50.0, 30.0, 0));
    EXPECT_TRUE(filter.Accept(again.Get()));
    again.Remove();
  }
}

TEST_F(NmeaFilterTest, RangeCheckOfStoredSettings) {
  struct Case {
    int64_t interval;
    uint32_t distance;
    int64_t intervalAfter;
    uint32_t distanceAfter;
    bool unchanged;
  };
  const Case cases[] = {
      {1000, 1, 1000, 1, true},          {500, 0, 1000, 0, false},  // the check ends at the interval
      {7200000, 3, 3600000, 3, false},   {3600000, 5000, 3600000, 5000, true},
      {2000, 0, 2000, 1, false},         {2000, 6000, 2000, 5000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.interval);
    TTrackFilter filter;
    EXPECT_EQ(filter.m_MinInterval.GetTotalMilliseconds(), 1000);
    EXPECT_EQ(filter.m_MinDistance, 1u);
    filter.m_MinInterval.SetTotalMilliseconds(c.interval);
    filter.m_MinDistance = c.distance;
    EXPECT_EQ(filter.CheckRange(), c.unchanged);
    EXPECT_EQ(filter.m_MinInterval.GetTotalMilliseconds(), c.intervalAfter);
    EXPECT_EQ(filter.m_MinDistance, c.distanceAfter);
  }
}

TEST_F(NmeaConverterTest, FileTypesAreForTracksOnly) {
  gnx::CPtrArray<gnx::CString> list;
  m_Converter.GetFileFilters(&list, false);
  EXPECT_EQ(list.GetCount(), 0u);
  EXPECT_EQ(m_Converter.GetFilterCount(false), 0u);
  m_Converter.GetFileFilters(&list, true);
  ASSERT_EQ(list.GetCount(), 4u);
  const char* expected[] = {"NMEA Text File (*.vtr)", "*.vtr", "NMEA Text File (*.nmea)", "*.nmea"};
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(Text(*list.GetAt(i)), expected[i]);
  EXPECT_EQ(m_Converter.GetFilterCount(true), 2u);
  list.Clear();
}

TEST_F(NmeaConverterTest, ReadingOffersThePointAfterEachRecord) {
  // 12:30:00 RMC starts and passes the first point; the GGA of the same second
  // completes it with its altitude; the GGA of 12:30:00.5 starts a point the filter
  // refuses (within a second); the RMC of 12:30:02 starts the next, which passes. A comment, a
  // blank line, a bad checksum, a GSV (not read in coordinates-only mode) and a noise
  // byte 0xFF change nothing.
  std::string bad = Gga("123005", "5028.000", "03032.000");
  bad[bad.size() - 3] ^= 1;
  const std::string file = "# recorded\n\n" + Rmc("123000", "5027.000", "03031.000") +
                           Gga("123000", "5027.000", "03031.000") + std::string("\xFF") +
                           Gga("123000.5", "5027.100", "03031.100", "130.0") + bad +
                           Sentence("GPGSV,1,1,01,05,40,083,46") + Rmc("123002", "5027.200", "03031.200");
  CTrack track;
  EXPECT_TRUE(ReadTrack(m_Converter, file, &track));
  ASSERT_EQ(Count(&track), 2u);
  EXPECT_EQ(Time(At(&track, 0)), "2005-05-23 12:30:00");
  EXPECT_NEAR(At(&track, 0)->m_Latitude, 50.45, 1e-9);
  EXPECT_FLOAT_EQ(Elevation(At(&track, 0)), 120.5f);
  EXPECT_EQ(Time(At(&track, 1)), "2005-05-23 12:30:02");
  EXPECT_EQ(Elevation(At(&track, 1)), FLT_MAX) << "not the refused GGA's";
  EXPECT_NEAR(At(&track, 1)->m_Latitude, 50 + 27.2 / 60, 1e-9);
  EXPECT_EQ(m_FilterOwner.m_Texts.size(), 2u);
  EXPECT_EQ(m_FilterOwner.m_Texts.back(), "2 points: the track filter takes points at least 1 s apart");

  // Reading resets the filter: the same file again gives the same points.
  CTrack again;
  EXPECT_TRUE(ReadTrack(m_Converter, file, &again));
  EXPECT_EQ(Count(&again), 2u);

  // A file without usable sentences gives an empty track and false.
  CTrack none;
  EXPECT_FALSE(ReadTrack(m_Converter, "no sentences here\n" + bad, &none));
  EXPECT_EQ(Count(&none), 0u);
}

// A receiver's 1 Hz log: each second a GGA (altitude, no date) and then an RMC (date,
// speed, course), the first GGA before any date. Each moment is one point with what
// both sentences say; at its default the filter keeps the points a second apart, so
// every one of the 135; a filter of two seconds keeps every other.
TEST_F(NmeaConverterTest, TheSentencesOfAMomentMakeOnePoint) {
  std::string log;
  char time[32], alt[32], lat[32];
  for (int i = 0; i < 135; ++i) {
    std::snprintf(time, sizeof time, "12%02d%02d.00", 30 + i / 60, i % 60);
    std::snprintf(alt, sizeof alt, "%d.0", 150 + i);
    std::snprintf(lat, sizeof lat, "5027.%03d", i);
    log += Gga(time, lat, "03031.000", alt) + Rmc(time, lat, "03031.000");
  }
  struct Case {
    const char* what;
    int64_t intervalMs;
    uint32_t points;
    int step;
  } cases[] = {{"the filter at its default", 1000, 135, 1}, {"a filter of two seconds", 2000, 68, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    m_FilterOwner.m_Filter.m_MinInterval.SetTotalMilliseconds(c.intervalMs);
    CTrack track;
    ASSERT_TRUE(ReadTrack(m_Converter, log, &track));
    ASSERT_EQ(Count(&track), c.points);
    for (uint32_t k = 0; k < c.points; ++k) {
      const int i = static_cast<int>(k) * c.step;
      char expected[32];
      std::snprintf(expected, sizeof expected, "2005-05-23 12:%02d:%02d", 30 + i / 60, i % 60);
      CTrackPoint* point = At(&track, k);
      EXPECT_EQ(Time(point), expected) << k;
      EXPECT_NEAR(point->m_Latitude, 50 + (27 + i / 1000.0) / 60, 1e-9) << k;
      EXPECT_FLOAT_EQ(Elevation(point), 150.0f + i) << "the GGA's altitude, kept when the RMC completes the point";
      EXPECT_FLOAT_EQ(point->GetSpeed(), 0.5f) << k;
    }
  }
  m_FilterOwner.m_Filter.m_MinInterval.SetTotalMilliseconds(1000);
}

// Files whose fixes carry no date (GGA alone): the filter compares times of day, one
// going back by more than half a day is the next day's, and one going forward is
// forward however far; a refused point never becomes the reference.
TEST_F(NmeaConverterTest, TimesOfDayGoOnPastMidnight) {
  struct Case {
    const char* what;
    std::vector<const char*> times;
    std::vector<const char*> kept;
  } const cases[] = {
      {"six fixes 2 s apart from 23:59:56",
       {"235956", "235958", "000000", "000002", "000004", "000006"},
       {"235956", "235958", "000000", "000002", "000004", "000006"}},
      {"a pause of thirteen hours",
       {"080000", "080002", "210000", "210002", "210004"},
       {"080000", "080002", "210000", "210002", "210004"}},
      {"a clock set back an hour: refused until it passes the last kept point",
       {"120000", "120002", "110000", "110002", "120001", "120003"},
       {"120000", "120002", "120003"}},
      {"a repeat within the second after a step back stays refused",
       {"120000", "120002", "115959", "120002.5", "120003"},
       {"120000", "120002", "120003"}},
      {"forward to the last second before midnight", {"000002", "235958", "000000"}, {"000002", "235958", "000000"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string file;
    for (const char* time : c.times) file += Gga(time, "5027.000", "03031.000");
    CTrack track;
    ASSERT_TRUE(ReadTrack(m_Converter, file, &track));
    std::vector<std::string> kept;
    for (uint32_t i = 0; i < Count(&track); ++i) {
      int32_t y, mo, d, h, mi, sec, ms;
      At(&track, i)->m_Time.GetValue(y, mo, d, h, mi, sec, ms, true);
      char text[16];
      std::snprintf(text, sizeof text, "%02d%02d%02d", h, mi, sec);
      kept.push_back(text);
    }
    EXPECT_EQ(kept, std::vector<std::string>(c.kept.begin(), c.kept.end()));
  }
}

// A log that restarts: a receiver's second session, earlier that day, begins with GGAs
// before its first RMC. They keep the day of the RMC before them (a step back of less
// than half a day crosses no midnight); the filter refuses the first step back and
// goes on from it.
TEST_F(NmeaConverterTest, ARestartingLogKeepsItsDay) {
  std::string file;
  for (const char* time : {"152506", "152507", "152508"})
    file += Gga(time, "5027.000", "03031.000") + Rmc(time, "5027.000", "03031.000", "091209");
  for (const char* time : {"143306", "143307", "143308"}) file += Gga(time, "5027.000", "03031.000");
  for (const char* time : {"143309", "143310"})
    file += Gga(time, "5027.000", "03031.000") + Rmc(time, "5027.000", "03031.000", "091209");
  CTrack track;
  ASSERT_TRUE(ReadTrack(m_Converter, file, &track));
  std::vector<std::string> kept;
  for (uint32_t i = 0; i < Count(&track); ++i) kept.push_back(Time(At(&track, i)));
  const std::vector<std::string> expected = {"2009-12-09 15:25:06", "2009-12-09 15:25:07", "2009-12-09 15:25:08",
                                             "2009-12-09 14:33:07", "2009-12-09 14:33:08", "2009-12-09 14:33:09",
                                             "2009-12-09 14:33:10"};
  EXPECT_EQ(kept, expected);
}

TEST_F(NmeaConverterTest, StoppingKeepsThePointsRead) {
  std::string file;
  char time[16];
  for (int i = 0; i < 20; ++i) {
    std::snprintf(time, sizeof time, "1230%02d", i * 2);
    file += Rmc(time, "5027.000", "03031.000");
  }
  m_FilterOwner.m_StopAfter = 5;
  CTrack track;
  EXPECT_FALSE(ReadTrack(m_Converter, file, &track));
  EXPECT_EQ(Count(&track), 5u);
  // Stopped before the first byte: nothing read.
  CTrack none;
  EXPECT_FALSE(ReadTrack(m_Converter, file, &none));
  EXPECT_EQ(Count(&none), 0u);
}

TEST_F(NmeaConverterTest, WritingOneSentencePerPointReadsBack) {
  CTrack empty;
  m_FilterOwner.m_Texts.clear();
  EXPECT_EQ(WriteTrack(m_Converter, &empty), "") << "an empty track writes an empty file";
  EXPECT_TRUE(m_Converter.WriteTrack(&empty, nullptr));

  CTrack track;
  for (int i = 0; i < 6; ++i) track.AppendPoint(Fix(50.45 + i * 0.001, 30.52, i * 5000), nullptr);
  const std::string written = WriteTrack(m_Converter, &track);
  size_t lines = 0;
  for (char c : written) lines += c == '\n';
  EXPECT_EQ(lines, 6u);
  EXPECT_EQ(written.rfind("$GPRMC,123000.", 0), 0u) << written;
  ASSERT_GE(m_FilterOwner.m_Texts.size(), 6u);
  EXPECT_EQ(m_FilterOwner.m_Texts.front(), "0 points have been processed");
  EXPECT_EQ(m_FilterOwner.m_Texts.back(), "5 points have been processed");

  CTrack back;
  EXPECT_TRUE(ReadTrack(m_Converter, written, &back));
  ASSERT_EQ(Count(&back), 6u);
  for (uint32_t i = 0; i < 6; ++i) {
    EXPECT_NEAR(At(&back, i)->m_Latitude, At(&track, i)->m_Latitude, 2e-6);
    EXPECT_EQ(Time(At(&back, i)), Time(At(&track, i)));
  }

  // A stop keeps what was written.
  m_FilterOwner.m_StopAfter = 2;
  m_FilterOwner.m_Texts.clear();
  m_FilterOwner.m_Running = true;
  const std::string part = WriteTrack(m_Converter, &track);
  lines = 0;
  for (char c : part) lines += c == '\n';
  EXPECT_EQ(lines, 2u);
}

// Damaged files never crash the reader (ASan and UBSan watch).
TEST_F(NmeaConverterTest, DamagedFilesReadCleanly) {
  std::string sample;
  char time[16];
  for (int i = 0; i < 8; ++i) {
    std::snprintf(time, sizeof time, "1230%02d", i * 2);
    sample += Gga(time, "5027.000", "03031.000") + Rmc(time, "5027.000", "03031.000");
  }
  std::mt19937 random(7);
  for (int round = 0; round < 60; ++round) {
    std::string damaged = sample;
    const int kind = round % 4;
    if (kind == 0) damaged = damaged.substr(0, random() % damaged.size());
    if (kind == 1)
      for (int k = 0; k < 8; ++k) damaged[random() % damaged.size()] = static_cast<char>(random());
    if (kind == 2) damaged.insert(random() % damaged.size(), std::string(2000, ','));
    if (kind == 3)
      for (char& c : damaged) c = static_cast<char>(random() % 4 == 0 ? random() : c);
    CTrack track;
    ReadTrack(m_Converter, damaged, &track);
    EXPECT_LE(Count(&track), 16u);
  }
}

}  // namespace
}  // namespace qrl

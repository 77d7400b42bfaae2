// Whether the car stands: the receiver's speed, or without one the fixes' scatter, on
// a car that drives up to a light, stands there while the receiver throws its fixes
// 5 to 15 m about, and drives on.
#include "guidance/standstill.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <vector>

#include "gnx/testing/heap_fixture.h"

namespace qrl {
namespace {

constexpr double kLatitude = 50.45, kLongitude = 30.52;
constexpr double kMetresPerDegree = 6371000.0 * M_PI / 180.0;
constexpr float kNoSpeed = FLT_MAX;
constexpr float kKnotsPerMetrePerSecond = 3600.0f / 1852.0f;

// Where a receiver puts a standing car, metres east and north of where it stands: 5 to
// 15 m off, every way, three throws in a row to the north-east among them.
const struct {
  double east, north;
} kJitter[] = {{14, 3},  {-6, 8}, {13, -5},  {2, -12},  {-9, -9}, {12, 6}, {5, 0}, {-14, 2}, {8, 10},  {11, 8},
               {10, 11}, {0, 15}, {-4, -13}, {13.5, 1}, {-10, 5}, {6, -7}, {9, 9}, {-3, -6}, {7, -12}, {-12, -8}};

class StandstillTest : public gnx::testing::HeapTest {
 protected:
  // A fix metres east and north of the light's stop line, at second (none when < 0).
  bool Take(double east, double north, float knots, int second) {
    CCoordGpsData fix;
    fix.m_Latitude = kLatitude + north / kMetresPerDegree;
    fix.m_Longitude = kLongitude + east / (kMetresPerDegree * std::cos(kLatitude * M_PI / 180.0));
    fix.m_Speed = knots;
    if (second >= 0) fix.m_Time.SetValue(2026, 6, 1, 12, second / 60, second % 60, 0, true);
    return m_Standstill.Take(&fix);
  }
  // The judgements of a drive north at metresPerSecond for count seconds from north,
  // each second told `told` times; the next second and place are returned.
  std::vector<bool> Drive(double& north, int& second, double metresPerSecond, int count, float knots, int told = 1) {
    std::vector<bool> standing;
    for (int i = 0; i < count; ++i, ++second, north += metresPerSecond) {
      for (int t = 0; t < told; ++t) EXPECT_TRUE(Take(0, north, knots, second));
      standing.push_back(m_Standstill.IsStanding());
    }
    return standing;
  }
  // The judgements of count seconds standing at the line, the receiver's fixes thrown
  // about by kJitter.
  std::vector<bool> Stand(int& second, int count, float knots) {
    std::vector<bool> standing;
    for (int i = 0; i < count; ++i, ++second) {
      const auto& j = kJitter[static_cast<size_t>(i) % std::size(kJitter)];
      EXPECT_TRUE(Take(j.east, j.north, knots, second));
      standing.push_back(m_Standstill.IsStanding());
    }
    return standing;
  }
  static int Count(const std::vector<bool>& v, bool value) {
    return static_cast<int>(std::count(v.begin(), v.end(), value));
  }
  // The first judgement from which on every one is value; v.size() when none.
  static size_t SettledAt(const std::vector<bool>& v, bool value) {
    size_t at = v.size();
    while (at > 0 && v[at - 1] == value) --at;
    return at;
  }

  CStandstill m_Standstill;
};

// The receiver's own speed decides: below 1 m/s the car stands, however far its fixes
// are thrown; a GGA without a speed takes its moment's last RMC within two seconds.
TEST_F(StandstillTest, TheReceiversSpeedSaysWhetherTheCarStands) {
  const struct {
    double east, north;
    float knots;
    int second;
    bool standing;
  } rows[] = {
      {0, -60, 20, 0, false},                                     // 10 m/s
      {0, -50, 2.0f, 1, false},                                   // 1.03 m/s
      {0, -49, 1.9f, 2, true},                                    // 0.98 m/s
      {14, 3, 0, 3, true},                                        // thrown 14 m past the line
      {-6, 8, 0, 4, true},          {13, -5, kNoSpeed, 5, true},  // a GGA a second after a standing RMC
      {13, -5, kNoSpeed, 6, true},                                // two seconds after
      {2, -12, kNoSpeed, 7, false},                               // three: the scatter, of too few fixes yet
      {2, -12, 0, 7, true},                                       // its RMC
      {0, 20, 10, 8, false},                                      // off again
      {0, 20, kNoSpeed, 9, false},                                // held moving
      {0, 20, kNoSpeed, -1, false},                               // no time: the scatter
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << "second " << row.second << ", " << row.knots << " kn");
    ASSERT_TRUE(Take(row.east, row.north, row.knots, row.second));
    EXPECT_EQ(m_Standstill.IsStanding(), row.standing);
  }
  // Standing at a light for two minutes, the receiver at 0 km/h: every fix stands.
  int second = 10;
  EXPECT_EQ(Count(Stand(second, 120, 0), false), 0);
}

// Fixes without a speed: driving up at 8 m/s never stands; at the light, once its
// latest fixes and the five before them lie round it, the car stands through every
// throw (three in a row to one side among them); crawling on at 4 m/s it moves on
// once its fixes have left the stand's place by 25 m, and stays moving.
TEST_F(StandstillTest, WithoutASpeedTheFixesStandWithinTheirScatter) {
  double north = -96;
  int second = 0;
  EXPECT_EQ(Count(Drive(north, second, 8, 12, kNoSpeed), true), 0) << "driving up";
  const std::vector<bool> stand = Stand(second, 90, kNoSpeed);
  EXPECT_LE(SettledAt(stand, true), 10u) << "standing once ten fixes lie round the line";
  north = 0;
  const std::vector<bool> crawl = Drive(north, second, 4, 30, kNoSpeed);
  EXPECT_LE(SettledAt(crawl, false), 12u) << "moved on";
  EXPECT_GE(SettledAt(crawl, false), 4u) << "not at the first metres";
}

// A moment told in two sentences (a GGA and a GLL, neither with a speed) is one fix:
// at 4 m/s the five latest seconds lie 20 m from the five before, no stand; counted
// as ten fixes they would lie 10 m apart.
TEST_F(StandstillTest, AMomentToldTwiceIsOneFix) {
  double north = -200;
  int second = 0;
  EXPECT_EQ(Count(Drive(north, second, 4, 30, kNoSpeed, 2), true), 0);
}

TEST_F(StandstillTest, OnlyAPositionIsTaken) {
  int second = 0;
  Stand(second, 3, 0);
  ASSERT_TRUE(m_Standstill.IsStanding());
  CSatteliteGpsData satellites;
  EXPECT_FALSE(m_Standstill.Take(&satellites));
  CCoordGpsData noPlace;
  noPlace.m_Speed = 20;
  EXPECT_FALSE(m_Standstill.Take(&noPlace));
  EXPECT_FALSE(m_Standstill.Take(nullptr));
  EXPECT_TRUE(m_Standstill.IsStanding()) << "nothing changed";
  m_Standstill.Reset();
  EXPECT_FALSE(m_Standstill.IsStanding());
}

}  // namespace
}  // namespace qrl

// The position follower on a small staircase route: conversion, smoothing, matching
// with its tolerance and progress, and saturation of far fixes.
#include "guidance/gps_position_follower.h"

#include <gtest/gtest.h>

#include <cfloat>

#include "gnx/ptr_array.h"
#include "gnx/testing/heap_fixture.h"
#include "gnxgeo/geo_projection.h"
#include "gnxgeo/map_view.h"
#include "gnxgraph/route.h"
#include "gnxgraph/route_edge.h"
#include "gnxgraph/route_node.h"

namespace qrl {
namespace {

// Map units of a thousandth of a degree, two metres each, on the geographic datum.
class MilliDegrees : public gnx::CGeoProjection {
 public:
  MilliDegrees() { SetMetresInUnit(2); }
  void ConvertToGeoProjection(double x, double y, double& lon, double& lat) const override {
    lon = x / 1000;
    lat = y / 1000;
  }
  void ConvertFromGeoProjection(double lon, double lat, double& x, double& y) const override {
    x = lon * 1000;
    y = lat * 1000;
  }
};

// Six sections of 100 units, east and north by turns, from (0, 0) to (300, 300);
// every inner node a crossroad.
class FollowerTest : public gnx::testing::HeapTest {
 protected:
  FollowerTest() { m_HeapSize = 1 << 22; }
  void SetUp() override {
    HeapTest::SetUp();
    const TCoord corners[7][2] = {{0, 0}, {100, 0}, {100, 100}, {200, 100}, {200, 200}, {300, 200}, {300, 300}};
    gnx::CRouteNode* nodes[7];
    for (int i = 0; i < 7; ++i) {
      if (i == 0 || i == 6) {
        auto* terminal = new gnx::CTerminalRouteNode(corners[i][0], corners[i][1]);
        terminal->SetGraphPoint(new gnx::CGeoPoint(corners[i][0], corners[i][1]));
        terminal->SetTerminalType(i == 0 ? gnx::CTerminalRouteNode::kStart : gnx::CTerminalRouteNode::kFinish);
        nodes[i] = terminal;
      } else {
        nodes[i] = new gnx::CRouteNode;
        nodes[i]->SetValue(corners[i][0], corners[i][1]);
        nodes[i]->SetRealNode(new gnx::CGraphNode);
        nodes[i]->GetRealNode()->SetValue(corners[i][0], corners[i][1]);
        nodes[i]->SetCrossroadType(1);
      }
    }
    for (int i = 0; i < 6; ++i) {
      auto* s = new gnx::CRouteEdge;
      s->Append(nodes[i]->GetX(), nodes[i]->GetY());
      s->Append(nodes[i + 1]->GetX(), nodes[i + 1]->GetY());
      s->SetNodeFrom(nodes[i]);
      s->SetNodeTo(nodes[i + 1]);
      nodes[i]->SetNextRouteEdge(s);
      nodes[i + 1]->SetPrevRouteEdge(s);
      m_Sections[i] = s;
      m_List.Append(s);
    }
    m_Route = new gnx::CRoute;
    m_Route->SetSections(m_List);
    m_View = new gnx::CMapView;
    m_View->GetProjection() = new MilliDegrees;
  }
  void TearDown() override {
    m_Route = nullptr;
    m_View = nullptr;
    m_List.Clear();
    HeapTest::TearDown();
  }

  int SectionNumber(gnx::CRouteEdge* s) const {
    for (int i = 0; i < 6; ++i)
      if (m_Sections[i] == s) return i + 1;
    return s ? -1 : 0;
  }
  static CCoordGpsData* Fix(CCoordGpsData& fix, double lon, double lat) {
    fix.m_Longitude = lon;
    fix.m_Latitude = lat;
    return &fix;
  }

  gnx::CRouteEdge* m_Sections[6] = {};
  gnx::CPtrArray<gnx::CRouteEdge> m_List;
  gnx::CPtr<gnx::CRoute> m_Route;
  gnx::CPtr<gnx::CMapView> m_View;
};

TEST_F(FollowerTest, FixesFollowTheRoute) {
  CGpsPositionFollower follower;
  ASSERT_TRUE(follower.SetMapView(m_View));
  follower.SetTolerance(29.6);  // 30 m
  follower.SetRoute(m_Route);
  constexpr double kNone = DBL_MAX;
  struct {
    double m_Lon, m_Lat;  // thousandths of a degree
    double m_Heading;
    bool m_Result;
    int32_t m_State;
    int m_Section;  // current edge, 0 for none
    double m_Distance;
    TCoord m_X, m_Y;
  } const cases[] = {
      {50.9, 5.9, 90, true, 1, 1, 10, 50, 0},  // right after SetRoute any edge is accepted
      {100, 50, 0, true, 1, 2, 0, 100, 50},
      {115, 60, 0, true, 1, 2, 30, 100, 60},      // 30 m off at tolerance 30: still matched
      {120.7, 55.9, 0, true, 2, 0, 40, 120, 55},  // 40 m off at tolerance 30: not matched, truncated
      {120.7, 65, 0, true, 2, 0, 40, 120, 65},    // still off: the state stays 2
      {105, 90, 0, false, 2, 2, 10, 120, 65},     // back on the edge left: not beyond the progress
      {102, 80, 0, true, 1, 2, 4, 100, 80},
      {150, 100, 90, true, 1, 3, 0, 150, 100},
      {200, 150, 0, true, 1, 4, 0, 200, 150},
      {250, 200, 90, true, 1, 5, 0, 250, 200},
      {150, 95, 90, false, 1, 3, 10, 250, 200},                  // the third edge after the fifth: refused
      {300, 250, 359, true, 1, 6, 0, 300, 250},                  // north-bound: 359 agrees with 0
      {50000, -40000, kNone, true, 2, 0, kNone, 32767, -32768},  // far east and south: held, not wrapped
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.m_Lon << " " << c.m_Lat);
    CCoordGpsData fix;
    EXPECT_EQ(follower.Update(Fix(fix, c.m_Lon / 1000, c.m_Lat / 1000), c.m_Heading), c.m_Result);
    EXPECT_EQ(follower.GetState(), c.m_State);
    EXPECT_EQ(SectionNumber(follower.GetCurrentEdge()), c.m_Section);
    EXPECT_EQ(follower.GetDistance(), c.m_Distance);
    TCoord x, y;
    follower.GetPosition(x, y);
    EXPECT_EQ(x, c.m_X);
    EXPECT_EQ(y, c.m_Y);
  }
  follower.Reset();
  EXPECT_EQ(follower.GetState(), 0);
  TCoord x, y;
  follower.GetPosition(x, y);
  EXPECT_EQ(x, 32767);
  EXPECT_EQ(y, 32767);
}

// Round a bend of the route (no crossroad at its node) with the map's heading as the
// heading: past the end of the first section the fix is on the second, the way it
// turned, at once; gone the other way, it stays on the first, off by what it drove.
TEST_F(FollowerTest, AFixPastTheEndOfItsSectionIsOnTheNext) {
  static_cast<gnx::CRouteNode*>(m_Sections[0]->GetNodeTo())->SetCrossroadType(0);
  CGpsPositionFollower follower;
  ASSERT_TRUE(follower.SetMapView(m_View));
  follower.SetTolerance(30);
  struct {
    double m_Lon, m_Lat;
    double m_Heading;  // the map's: the section matched last
    int m_Section;
    double m_Distance;
  } const turned[] =
      {
          {60, 0, 90, 1, 0},
          {96, 0, 90, 1, 0},
          {100, 4, 90, 2, 0},  // 8 m past the bend: the second section
          {100, 12, 0, 2, 0},
      },
          other[] = {
              {60, 0, 90, 1, 0},
              {96, 0, 90, 1, 0},
              {100, -4, 90, 1, 8},  // past the bend the other way: nearer the first
              {100, -10, 90, 1, 20},
          };
  for (const auto* cases : {turned, other}) {
    follower.SetRoute(m_Route);
    for (int i = 0; i < 4; ++i) {
      const auto& c = cases[i];
      SCOPED_TRACE(testing::Message() << c.m_Lon << " " << c.m_Lat);
      CCoordGpsData fix;
      EXPECT_TRUE(follower.Update(Fix(fix, c.m_Lon / 1000, c.m_Lat / 1000), c.m_Heading));
      EXPECT_EQ(SectionNumber(follower.GetCurrentEdge()), c.m_Section);
      EXPECT_EQ(follower.GetDistance(), c.m_Distance);
    }
  }
}

// Up the second section (north), then back down it: a fix counts against the route
// when its course is more than 120 degrees off the section's and it moves faster than
// 2 m/s; three in a row are the wrong way, and any other fix starts the count afresh.
TEST_F(FollowerTest, ThreeFixesAgainstTheRouteAreTheWrongWay) {
  CGpsPositionFollower follower;
  ASSERT_TRUE(follower.SetMapView(m_View));
  follower.SetTolerance(30);
  follower.SetRoute(m_Route);
  constexpr float kNone = FLT_MAX;
  struct {
    double m_Lon, m_Lat;
    float m_Course, m_Knots;
    bool m_Result, m_WrongWay;
    int m_Section;
  } const cases[] = {
      {100, 40, 0, 10, true, false, 2},      // along the route
      {100, 80, 180, 10, true, false, 2},    // turned: one
      {100, 70, 180, 10, true, false, 2},    // two
      {100, 65, 180, 3, true, false, 2},     // 1.5 m/s: a receiver's course is noise, the row ends
      {100, 60, 180, 10, true, false, 2},    // one
      {100, 55, 300, 10, true, false, 2},    // 60 degrees off: not against, the row ends
      {100, 54, 180, 10, true, false, 2},    // one
      {100, 53, 180, 10, true, false, 2},    // two
      {100, 52, 250, 10, true, false, 2},    // 110 off: not against, short of three
      {100, 50, 235, 10, true, false, 2},    // 125 off: one
      {100, 45, 180, 4, true, false, 2},     // 2.06 m/s: two
      {100, 40, kNone, 10, true, false, 2},  // no course: the row ends
      {100, 45, 180, 10, true, false, 2},
      {100, 40, 181, 10, true, false, 2},
      {100, 35, 179, 10, true, true, 2},  // three: the wrong way
      // On back to the first section, behind the progress: taken all the same, so that
      // guidance hears of it.
      {50, 0, 270, 10, true, true, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.m_Lon << " " << c.m_Lat << " " << c.m_Course);
    CCoordGpsData fix;
    fix.m_Course = c.m_Course;
    fix.m_Speed = c.m_Knots;
    EXPECT_EQ(follower.Update(Fix(fix, c.m_Lon / 1000, c.m_Lat / 1000), DBL_MAX), c.m_Result);
    EXPECT_EQ(follower.IsWrongWay(), c.m_WrongWay);
    EXPECT_EQ(SectionNumber(follower.GetCurrentEdge()), c.m_Section);
  }
  // A new route (a recalculation) starts the count afresh.
  follower.SetRoute(m_Route);
  EXPECT_FALSE(follower.IsWrongWay());
}

// A new route may begin ahead of the car, where it turns back at a dead end's end:
// driving up to the start along the first section, against it, is no wrong way until
// a fix has gone along the route; from then on it is. The fix itself stays known while
// the position is snapped onto the route.
TEST_F(FollowerTest, AgainstTheFirstSectionIsTheWrongWayOnlyAfterGoingAlong) {
  CGpsPositionFollower follower;
  ASSERT_TRUE(follower.SetMapView(m_View));
  follower.SetTolerance(30);
  follower.SetRoute(m_Route);
  struct {
    double m_Lon, m_Lat;
    float m_Course;
    bool m_WrongWay;
  } const cases[] = {
      {90, 5, 270, false}, {80, 5, 270, false}, {70, 5, 270, false}, {60, 5, 270, false},  // up to the start
      {50, 5, 90, false},                                                                  // turned: along
      {60, 5, 270, false}, {55, 5, 270, false}, {50, 5, 270, true},                        // against: three
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.m_Lon << " " << c.m_Course);
    CCoordGpsData fix;
    fix.m_Course = c.m_Course;
    fix.m_Speed = 10;
    EXPECT_TRUE(follower.Update(Fix(fix, c.m_Lon / 1000, c.m_Lat / 1000), DBL_MAX));
    EXPECT_EQ(SectionNumber(follower.GetCurrentEdge()), 1);
    EXPECT_EQ(follower.IsWrongWay(), c.m_WrongWay);
    TCoord x, y, fx, fy;
    follower.GetPosition(x, y);
    follower.GetFixPoint(fx, fy);
    EXPECT_EQ(y, 0) << "snapped";
    EXPECT_EQ(fx, static_cast<TCoord>(c.m_Lon));
    EXPECT_EQ(fy, 5) << "the fix itself";
  }
}

// A receiver tells each second in a GGA and an RMC, and a busy program may be handed
// a second once, twice or three times: the count goes by seconds, each judged by the
// last of its sentences.
TEST_F(FollowerTest, TheWrongWayCountsMomentsNotSentences) {
  CGpsPositionFollower follower;
  ASSERT_TRUE(follower.SetMapView(m_View));
  follower.SetTolerance(30);
  follower.SetRoute(m_Route);
  constexpr float kNone = FLT_MAX;
  struct {
    int m_Second;
    double m_Lat;
    float m_Course;
    bool m_WrongWay;
  } const cases[] = {
      {0, 40, 0, false},      // along the route
      {1, 80, 180, false},    // against: one
      {1, 80, 180, false},    // the same second again: still one
      {1, 80, 180, false},
      {2, 70, kNone, false},  // a GGA without a course ends the row...
      {2, 70, 180, false},    // ...until the second's RMC brings it back: two
      {3, 65, 180, true},     // three seconds against
      {3, 65, 0, false},      // the second's later sentence goes along: the row ends
      {3, 65, 180, true},     // and back again it is the third second
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "second " << c.m_Second << " course " << c.m_Course);
    CCoordGpsData fix;
    fix.m_Time.SetValue(2026, 12, 19, 12, 0, c.m_Second, 0, true);
    fix.m_Course = c.m_Course;
    fix.m_Speed = 10;
    ASSERT_TRUE(follower.Update(Fix(fix, 0.1, c.m_Lat / 1000), DBL_MAX));
    EXPECT_EQ(follower.IsWrongWay(), c.m_WrongWay);
  }
}

// Off any route the marker goes by the smoothed position: a second told again, even
// first with another position, is smoothed as one sample, its last.
TEST_F(FollowerTest, ASecondToldAgainIsSmoothedOnce) {
  CGpsPositionFollower once, again;
  ASSERT_TRUE(once.SetMapView(m_View));
  ASSERT_TRUE(again.SetMapView(m_View));
  const double lats[] = {10, 40, 45, 90, 120, 121};
  for (int second = 0; second < 6; ++second) {
    SCOPED_TRACE(testing::Message() << "second " << second);
    CCoordGpsData fix;
    fix.m_Time.SetValue(2026, 12, 19, 12, 0, second, 0, true);
    if (second % 2) {
      ASSERT_TRUE(again.Update(Fix(fix, 0.5, 0.9), DBL_MAX));  // a stray first
    }
    ASSERT_TRUE(once.Update(Fix(fix, 0.5, lats[second] / 1000), DBL_MAX));
    for (int told = 0; told < 1 + second % 3; ++told) ASSERT_TRUE(again.Update(&fix, DBL_MAX));
    int32_t x1, y1, x2, y2;
    once.GetSmoothedPosition(x1, y1);
    again.GetSmoothedPosition(x2, y2);
    EXPECT_EQ(std::make_pair(x1, y1), std::make_pair(x2, y2));
    once.GetBlendedPosition(x1, y1);
    again.GetBlendedPosition(x2, y2);
    EXPECT_EQ(std::make_pair(x1, y1), std::make_pair(x2, y2));
  }
}

TEST_F(FollowerTest, OnlyPositionsAreTakenAndSmoothed) {
  CGpsPositionFollower follower;
  CCoordGpsData fix;
  EXPECT_FALSE(follower.Update(Fix(fix, 0.01, 0.01), DBL_MAX));  // no projection yet
  ASSERT_TRUE(follower.SetMapView(m_View));
  CSatteliteGpsData satellites;
  EXPECT_FALSE(follower.Update(&satellites, DBL_MAX));
  EXPECT_FALSE(follower.Update(Fix(fix, 0.01, DBL_MAX), DBL_MAX));
  TCoord x, y;
  follower.GetPosition(x, y);
  EXPECT_EQ(x, 32767);
  EXPECT_EQ(follower.GetHeading(), DBL_MAX);

  // Without a route: converted and smoothed, never matched.
  EXPECT_TRUE(follower.Update(Fix(fix, 0.050, -0.0305), DBL_MAX));
  EXPECT_TRUE(follower.Update(Fix(fix, 0.100, 0.050), DBL_MAX));
  follower.GetPosition(x, y);
  EXPECT_EQ(x, 100);
  EXPECT_EQ(y, 50);
  int32_t sx, sy;
  follower.GetSmoothedPosition(sx, sy);
  EXPECT_EQ(sx, 62);   // (75 + 50) / 2
  EXPECT_EQ(sy, -10);  // (10 - 30) / 2: the latitude's sign kept
  follower.GetBlendedPosition(sx, sy);
  EXPECT_EQ(sx, 68);  // (75 + 62) / 2
  EXPECT_EQ(sy, 0);   // (10 - 10) / 2
  EXPECT_EQ(follower.GetState(), 0);
  EXPECT_EQ(follower.GetDistance(), DBL_MAX);
}

}  // namespace
}  // namespace qrl

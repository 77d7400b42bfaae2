// Route guidance on the demo town's road graph: fixes matched by the GPS utility's
// follower drive the guidance tool's states, announcements and recalculations.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "demomap/inventory.h"
#include "gnx/client.h"
#include "gnx/message_param.h"
#include "gnxgeo/any_projection.h"
#include "gnxgeo/geo_projection.h"
#include "gnxgeo/layer_view.h"
#include "gnxgeo/mapper.h"
#include "gnxgeo/projective_mapper.h"
#include "gnxgraph/geo_graph.h"
#include "gnxgraph/route.h"
#include "gnxgraph/route_edge.h"
#include "gnxgraph/route_node.h"
#include "gnxgraph/sub_graph.h"
#include "gnxgraphics/angle.h"
#include "gnxgraphics/canvas.h"
#include "gnxgraphics/points.h"
#include "gnxgraphics/scaler.h"
#include "gnxsys/timer.h"
#include "gps/gps_data.h"
#include "gps/gps_utility.h"
#include "guidance/navigation_utility.h"
#include "guidance/navigation_windows.h"
#include "platform/clock.h"
#include "platform/dialog.h"
#include "platform/gdi.h"
#include "platform/gdi/screenshot.h"
#include "platform/gdi/window_dc.h"
#include "platform/input.h"
#include "platform/message_queue.h"
#include "platform/scripted_answers.h"
#include "platform/settings.h"
#include "platform/shell.h"
#include "platform/sound.h"
#include "platform/testing/socat_port.h"
#include "platform/utf16.h"
#include "qrl/testing/app_fixture.h"
#include "qrl/testing/doubles.h"
#include "qrl/testing/route_tool_world.h"
#include "routes/graph_utilities.h"
#include "shell/container_app.h"
#include "shell/container_frame.h"
#include "shell/program_ids.h"
#include "shell/quorlan_command.h"
#include "shell/quorlan_msg_box.h"
#include "shell/screen_scale.h"

#include "platform/gdi/text_record.h"
#include "shell/resource_instance.h"

namespace qrl {

// The manoeuvre ahead as a fix would leave it, without the geometry around it.
struct GuidanceTestAccess {
  static void Ahead(CNavigationUtility& nav, gnx::CRouteNode* node, uint32_t metres) {
    if (node != nav.m_NextNode.Get()) {
      nav.m_LastAnnounced = -1;
      nav.m_Announced.RemoveAll();
    }
    nav.m_NextNode = node;
    nav.m_DistanceToManeuver = metres;
    nav.m_State = CNavigationUtility::kOnRoute;
  }
  static void Show(CNavigationUtility& nav, uint32_t maneuver, uint32_t finish, const char16_t* road, uint32_t picture) {
    nav.m_DistanceToManeuver = maneuver;
    nav.m_DistanceToFinish = finish;
    nav.m_NextRoadName = road;
    nav.m_ManeuverBitmap = picture;
  }
  // The GPS utility guides through nav, as after its navigation command.
  static void Guide(CGpsUtility& gps, CNavigationUtility* nav) { gps.m_Navigation = nav; }
  // The receiver's speed of the GPS utility's last fix, as a fix carrying one leaves it.
  static void Speed(CGpsUtility& gps, double knots) {
    gps.m_FixSpeed = knots;
    gps.m_HasFixSpeed = true;
  }
};

namespace testing {
namespace {

using gnx::Whole;

const gnx::TPoint kSouth(-600, -600), kNorth(600, 600), kIsland(-8500, -5000);

class GuidanceTest : public TownAppTest {
 protected:
  void SetUp() override {
    TownAppTest::SetUp();
    if (HasFatalFailure()) return;
    platform::ClearPlayedSounds();
    m_World = std::make_unique<TRouteToolWorld>();
    ASSERT_TRUE(m_World->RunRouteTool(MapView0(), m_RouteTool));
    m_World->map.script.Answer(u"GetUtility", Whole(m_RouteTool.Get()));
    gnx::TPoint start = kSouth, finish = kNorth;
    int64_t result = 0;
    ASSERT_TRUE(m_RouteTool->RunMessage(u"SetStart", nullptr, &result, Whole(&start)));
    ASSERT_TRUE(m_RouteTool->RunMessage(u"SetFinish", nullptr, &result, Whole(&finish)));
    m_Route = m_RouteTool->GetCurrentRoute();
    ASSERT_NE(m_Route, nullptr);
    m_Gps = new CGpsUtility;
    m_Gps->SetOwner(&m_World->map);
    CQuorlanCommand viewChanged(nullptr, nullptr, 327, nullptr);
    m_Gps->OnCommand(&viewChanged, MapView0());
    m_Gps->SetState(Navigating);
    BeforeActivation();
    m_Nav = new CNavigationUtility;
    m_Nav->SetOwner(m_Gps.Get());
    Hand();
    ASSERT_TRUE(m_Nav->DoActivate());
    ASSERT_EQ(m_Nav->GetRoute(), m_Route);
  }
  // The GPS utility's follower and navigation values handed to guidance, as the start
  // of navigation hands them (again after a test changed the values).
  void Hand() { m_Nav->Follow(&m_Gps->GetFollower(), m_Gps->GetNavigationValues()); }
  // What a fixture lays in the program folder before guidance starts (and so picks its
  // prompts' folder).
  virtual void BeforeActivation() {}
  void TearDown() override {
    if (m_Nav) m_Nav->DoDeactivate();
    gnxsys::CTimer::Stop(m_Nav.Get());
    m_Nav.Remove();
    m_Gps.Remove();
    m_RouteTool.Remove();
    m_World.reset();
    platform::StopSound();
    platform::ClearPlayedSounds();
    platform::ClearAnswers();
    TownAppTest::TearDown();
  }

  double UnitsPerMetre() { return MapView0()->GetProjectionOrDefault()->MetersToLocalUnits(1.0); }

  // The fix at map point (x, y): its degrees through the town's own projection, taken
  // by guidance's follower as the GPS utility hands it, then judged as 1030. The
  // receiver says the car moves: the fixes of a case lie metres apart, as a car's
  // standing at a light do.
  void Fix(TCoord x, TCoord y, float knots = 20, int second = -1) {
    const gnx::CAnyProjection* projection = MapView0()->GetProjectionOrDefault();
    const gnx::CAnyProjection::TTransformKoef k = projection->GetFromDBKoef();
    const gnx::CGeoProjection geographic;
    double lon = 0, lat = 0;
    projection->ConvertToProjection(k.Cx + k.Ax * x + k.Bx * y, k.Cy + k.By * x + k.Ay * y, lon, lat, &geographic);
    CCoordGpsData fix;
    fix.m_Longitude = lon;
    fix.m_Latitude = lat;
    fix.m_Speed = knots;
    if (second >= 0) fix.m_Time.SetValue(2026, 6, 1, 12, 0, second, 0, true);
    m_Nav->TakeFix(&fix, DBL_MAX);
    Command(qrl::kCmdPosition);
  }
  // A fix beside the first point of the route's first edge, metres to the side.
  void FixOff(double metres, int second = -1) {
    const gnx::TPoint p = FirstEdgePoint();
    Fix(p.x, static_cast<TCoord>(p.y + std::lround(metres * UnitsPerMetre())), 20, second);
  }
  gnx::TPoint FirstEdgePoint() {
    for (int32_t i = 0; i < m_Route->GetItemCount(); ++i)
      if (auto* edge = dynamic_cast<gnx::CRouteEdge*>(m_Route->GetItem(i))) {
        const gnx::CPoints* points = edge->GetPoints();
        gnx::TPoint a, b;
        points->GetPoint(0, a);
        points->GetPoint(1, b);
        return gnx::TPoint(static_cast<TCoord>((a.x + b.x) / 2), static_cast<TCoord>((a.y + b.y) / 2));
      }
    ADD_FAILURE() << "a route without edges";
    return gnx::TPoint();
  }
  bool Command(int32_t id) {
    CQuorlanCommand command(nullptr, nullptr, id, nullptr);
    return m_Nav->OnCommand(&command, nullptr);
  }
  // Ten seconds of the driven clock: every prompt asked has been started (none of the
  // program's is that long).
  static void Drain() {
    for (int i = 0; i < 200; ++i) {
      platform::AdvanceClock(50);
      platform::PumpMessages();
    }
  }
  // The files started since the sounds were last cleared, by name.
  static std::vector<std::string> Heard() {
    std::vector<std::string> names;
    for (const platform::PlayedSound& sound : platform::PlayedSounds())
      names.push_back(sound.path.substr(sound.path.find_last_of("/\\") + 1));
    return names;
  }
  void Ticks(int n) {
    for (int i = 0; i < n; ++i) Command(1051);
  }

  std::unique_ptr<TRouteToolWorld> m_World;
  gnx::CPtr<CQuorlanGraphUtility> m_RouteTool;
  gnx::CRoute* m_Route = nullptr;
  gnx::CPtr<CGpsUtility> m_Gps;
  gnx::CPtr<CNavigationUtility> m_Nav;
};

TEST_F(GuidanceTest, FixesOnTheRouteFollowIt) {
  const gnx::TPoint p = FirstEdgePoint();
  Fix(p.x, p.y);
  EXPECT_EQ(m_Nav->GetState(), CNavigationUtility::kOnRoute);
  ASSERT_NE(m_Nav->GetNextNode(), nullptr);
  EXPECT_GT(m_Nav->GetDistanceToManeuver(), 0u);
  EXPECT_GT(m_Nav->GetDistanceToFinish(), m_Nav->GetDistanceToManeuver());
  EXPECT_LE(m_Nav->GetDistanceToFinish(), static_cast<uint32_t>(m_Route->GetLengthInMeters()) + 1);
  EXPECT_EQ(m_Nav->GetRecalculationCount(), 0u);
}

// At the finish guidance stays arrived: the follower has no route then, and a fix
// would otherwise count as far off and plan the same finish again and again.
TEST_F(GuidanceTest, ArrivalHoldsUntilTheUserRecalculates) {
  gnx::CRouteEdge* last = nullptr;
  for (int32_t i = 0; i < m_Route->GetItemCount(); ++i)
    if (auto* edge = dynamic_cast<gnx::CRouteEdge*>(m_Route->GetItem(i))) last = edge;
  ASSERT_NE(last, nullptr);
  // Follow the route edge by edge up to the last one's end.
  for (int32_t i = 0; i < m_Route->GetItemCount(); ++i)
    if (auto* edge = dynamic_cast<gnx::CRouteEdge*>(m_Route->GetItem(i))) {
      TCoord x = 0, y = 0;
      edge->GetPoints()->GetLast(x, y);
      Fix(x, y);
    }
  ASSERT_NE(m_Nav->GetNextNode(), nullptr);
  EXPECT_EQ(m_Nav->GetNextNode()->GetTurnType(), 1);
  EXPECT_TRUE(m_Nav->HasArrived());
  EXPECT_EQ(m_Nav->GetState(), CNavigationUtility::kStarted);
  EXPECT_EQ(m_Gps->GetFollower().GetCurrentEdge(), nullptr);
  FixOff(500);
  Ticks(12);
  EXPECT_EQ(m_Nav->GetState(), CNavigationUtility::kStarted);
  EXPECT_EQ(m_Nav->GetRecalculationCount(), 0u);
  EXPECT_FALSE(gnxsys::CTimer::IsRun(m_Nav.Get()));
  Command(qrl::kCmdRecalculateRoute);
  EXPECT_EQ(m_Nav->GetRecalculationCount(), 1u);
  EXPECT_FALSE(m_Nav->HasArrived());
}

// Arrival is 30 m from the finish or less, whether the finish is the next node or the
// crossing before it is (with the follower on the route).
// At the finish the receiver falls silent (the engine off): navigation ends, the GPS
// utility idle, without the alarm of a receiver lost on the way.
TEST_F(GuidanceTest, AtTheFinishTheReceiversSilenceEndsNavigationWithoutAnAlarm) {
  for (int32_t i = 0; i < m_Route->GetItemCount(); ++i)
    if (auto* edge = dynamic_cast<gnx::CRouteEdge*>(m_Route->GetItem(i))) {
      TCoord x = 0, y = 0;
      edge->GetPoints()->GetLast(x, y);
      Fix(x, y);
    }
  ASSERT_TRUE(m_Nav->HasArrived());
  GuidanceTestAccess::Guide(*m_Gps, m_Nav.Get());
  bool alarm = false;
  platform::AnswerNextDialog({{}, gnx::CQuorlanMsgBox::kFirstButton});
  platform::SetIdleHook([&alarm] {
    alarm = true;
    return platform::AnswerPending();
  });
  CQuorlanCommand silence(m_Gps.Get(), nullptr, qrl::kCmdNoData, nullptr);
  m_Gps->OnCommand(&silence, nullptr);
  platform::SetIdleHook({});
  platform::ClearAnswers();
  EXPECT_FALSE(alarm) << "no box over a car that has arrived";
  EXPECT_EQ(m_Gps->GetState(), Idle);
  EXPECT_EQ(m_Gps->GetNavigation(), nullptr) << "navigation ended";
}

TEST_F(GuidanceTest, ArrivalIsThirtyMetresFromTheFinishOrLess) {
  const gnx::TPoint p = FirstEdgePoint();
  Fix(p.x, p.y);
  ASSERT_NE(m_Gps->GetFollower().GetCurrentEdge(), nullptr);
  gnx::CRouteEdge* last = nullptr;
  for (int32_t i = 0; i < m_Route->GetItemCount(); ++i)
    if (auto* edge = dynamic_cast<gnx::CRouteEdge*>(m_Route->GetItem(i))) last = edge;
  ASSERT_NE(last, nullptr);
  auto* finish = dynamic_cast<gnx::CRouteNode*>(last->GetNodeTo());
  auto* crossing = dynamic_cast<gnx::CRouteNode*>(last->GetNodeFrom());
  ASSERT_TRUE(finish && crossing);
  ASSERT_EQ(finish->GetTurnType(), 1);
  ASSERT_NE(crossing->GetTurnType(), 1);
  struct Row {
    const char* name;
    gnx::CRouteNode* next;
    uint32_t maneuver, finish;
    bool arrived;
  };
  const Row rows[] = {
      {"the finish next, at the limit", finish, 30, 1000, true},
      {"the finish next, a metre beyond", finish, 31, 1000, false},
      {"the crossing next, the finish at the limit", crossing, 5, 30, true},
      {"the crossing next, the finish a metre beyond", crossing, 5, 31, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    GuidanceTestAccess::Ahead(*m_Nav, row.next, row.maneuver);
    GuidanceTestAccess::Show(*m_Nav, row.maneuver, row.finish, u"", 0);
    EXPECT_EQ(m_Nav->IsArrived(), row.arrived);
  }
}

// The first judgement of a fix d metres from the route, by the tolerance T and the
// recalculation distance R around d: d = T is off the route, d = R far off, R = 0 never.
TEST_F(GuidanceTest, StatesByTheDistanceFromTheRoute) {
  m_Gps->GetFollower().SetTolerance(10000);
  FixOff(40);
  const double d = m_Gps->GetFollower().GetDistance();
  ASSERT_GT(d, 30.0);
  ASSERT_LT(d, 50.0);
  struct Row {
    double tolerance, recalc;
    uint32_t state;
    uint32_t recalculations;
  };
  const Row rows[] = {
      {d + 1, d + 10, CNavigationUtility::kOnRoute, 0},   {d, d + 10, CNavigationUtility::kDeviating, 0},
      {d - 10, d + 1, CNavigationUtility::kDeviating, 0}, {d - 10, d, CNavigationUtility::kFarOff, 1},
      {d - 10, 0, CNavigationUtility::kDeviating, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.tolerance);
    SCOPED_TRACE(row.recalc);
    m_Nav->DoDeactivate();
    m_Nav.Remove();
    m_Nav = new CNavigationUtility;
    m_Nav->SetOwner(m_Gps.Get());
    Hand();
    ASSERT_TRUE(m_Nav->DoActivate());
    m_Gps->SetDeviationTolerance(static_cast<int32_t>(row.tolerance));
    m_Gps->SetRecalcDistance(static_cast<int32_t>(row.recalc));
    Hand();
    FixOff(40);
    ASSERT_EQ(m_Gps->GetFollower().GetDistance(), d);
    EXPECT_EQ(m_Nav->GetState(), row.state);
    EXPECT_EQ(m_Nav->GetRecalculationCount(), row.recalculations);
  }
  // A fix with no route edge near counts as beyond both.
  m_Gps->SetDeviationTolerance(30);
  m_Gps->SetRecalcDistance(0);
  Hand();
  m_Gps->GetFollower().SetRoute(nullptr);
  FixOff(0);
  EXPECT_EQ(m_Nav->GetState(), CNavigationUtility::kDeviating);
}

// Leaving the route says the recording nearest the deviation setting (of two as near,
// the longer: the user is at the setting or beyond); back on it, that they are.
TEST_F(GuidanceTest, LeavingTheRouteSaysTheDeviationNearestTheSetting) {
  m_Gps->SetRecalcDistance(0);
  Hand();
  m_Gps->GetFollower().SetTolerance(10000);
  Drain();
  EXPECT_EQ(Heard(), std::vector<std::string>{"begin_navigation.wav"});
  struct Row {
    int32_t tolerance;
    const char* file;
  };
  const Row rows[] = {{10, "deviat_10.wav"}, {20, "deviat_20.wav"}, {30, "deviat_30.wav"},  {50, "deviat_50.wav"},
                      {40, "deviat_50.wav"}, {75, "deviat_100.wav"}, {100, "deviat_100.wav"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.tolerance);
    m_Gps->SetDeviationTolerance(row.tolerance);
    Hand();
    FixOff(0);
    ASSERT_EQ(m_Nav->GetState(), CNavigationUtility::kOnRoute);
    Drain();
    platform::ClearPlayedSounds();
    FixOff(row.tolerance + 5);
    ASSERT_EQ(m_Nav->GetState(), CNavigationUtility::kOnRoute) << "one fix off is no departure yet";
    FixOff(row.tolerance + 5);
    ASSERT_EQ(m_Nav->GetState(), CNavigationUtility::kDeviating);
    FixOff(row.tolerance + 10);  // still off: said once
    FixOff(0);
    Drain();
    EXPECT_EQ(Heard(), (std::vector<std::string>{row.file, "we_on_route.wav"}));
  }
}

// A car at the tolerance, now just in, now just out, and a single fix thrown off the
// route: neither is a departure said, and a return counts only a third of the
// tolerance inside it. A departure that a recalculation answers is followed by the new
// route, not by "back on the route".
TEST_F(GuidanceTest, OnlyADepartureThatLastsIsSaidAndOnlyAClearReturnEndsIt) {
  m_Gps->SetRecalcDistance(0);
  m_Gps->SetDeviationTolerance(30);
  Hand();
  m_Gps->GetFollower().SetTolerance(10000);
  FixOff(0);
  Drain();
  platform::ClearPlayedSounds();
  struct Step {
    int32_t off;
    uint32_t state;
  };
  const Step steps[] = {
      {35, CNavigationUtility::kOnRoute},   {0, CNavigationUtility::kOnRoute},     // one fix out
      {32, CNavigationUtility::kOnRoute},   {33, CNavigationUtility::kDeviating},  // two: left
      {28, CNavigationUtility::kDeviating}, {31, CNavigationUtility::kDeviating},  // hovering
      {25, CNavigationUtility::kDeviating}, {22, CNavigationUtility::kDeviating},  // a quarter in: not yet
      {15, CNavigationUtility::kOnRoute},   {29, CNavigationUtility::kOnRoute},    // clearly back
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.off);
    FixOff(step.off);
    EXPECT_EQ(m_Nav->GetState(), step.state);
  }
  Drain();
  EXPECT_EQ(Heard(), (std::vector<std::string>{"deviat_30.wav", "we_on_route.wav"}));
}

// A receiver tells each second in a GGA and an RMC: the second's two sentences beyond
// the tolerance are one fix off the route, no departure yet; the next second is the
// second fix, and the departure is said once.
TEST_F(GuidanceTest, TheSentencesOfOneSecondAreOneFixOffTheRoute) {
  m_Gps->SetRecalcDistance(0);
  Hand();
  m_Gps->GetFollower().SetTolerance(10000);
  FixOff(0, 0);
  Drain();
  platform::ClearPlayedSounds();
  FixOff(28, 1);
  FixOff(40, 2);  // its GGA
  FixOff(40, 2);  // its RMC
  EXPECT_EQ(m_Nav->GetState(), CNavigationUtility::kOnRoute) << "one second off";
  FixOff(41, 3);
  EXPECT_EQ(m_Nav->GetState(), CNavigationUtility::kDeviating);
  FixOff(41, 3);
  Drain();
  EXPECT_EQ(Heard(), std::vector<std::string>{"deviat_30.wav"});
}

// A finish put up a side street 22 m from the last crossing: at the crossing the edge
// that ends there is as near as the finish's own, so the next node stays the crossing's
// turn; the finish is within 30 m all the same, and guidance says that it arrived.
TEST_F(GuidanceTest, AFinishUpASideStreetIsReachedAtTheCrossing) {
  const TCoord crossingX = demomap::kColumnX[3], crossingY = demomap::kRowY[1];
  const TCoord upTheSide = static_cast<TCoord>(std::lround(22 * UnitsPerMetre()));
  gnx::TPoint start(static_cast<TCoord>(crossingX - 300), crossingY);
  gnx::TPoint finish(crossingX, static_cast<TCoord>(crossingY + upTheSide));
  int64_t result = 0;
  ASSERT_TRUE(m_RouteTool->RunMessage(u"SetStart", nullptr, &result, Whole(&start)));
  ASSERT_TRUE(m_RouteTool->RunMessage(u"SetFinish", nullptr, &result, Whole(&finish)));
  m_Nav->DoDeactivate();
  m_Nav.Remove();
  m_Nav = new CNavigationUtility;
  m_Nav->SetOwner(m_Gps.Get());
  Hand();
  ASSERT_TRUE(m_Nav->DoActivate());
  ASSERT_NE(m_Nav->GetRoute(), m_Route) << "the route up the side street";
  Drain();
  platform::ClearPlayedSounds();
  Fix(static_cast<TCoord>(crossingX - 150), crossingY);
  ASSERT_EQ(m_Nav->GetState(), CNavigationUtility::kOnRoute);
  EXPECT_FALSE(m_Nav->HasArrived());
  // Two units short of the crossing, on the row.
  Fix(static_cast<TCoord>(crossingX - 2), crossingY);
  ASSERT_NE(m_Nav->GetNextNode(), nullptr);
  EXPECT_NE(m_Nav->GetNextNode()->GetTurnType(), 1) << "the crossing's turn, not the finish";
  EXPECT_TRUE(m_Nav->HasArrived());
  EXPECT_EQ(m_Nav->GetDistanceToManeuver(), 0u) << "nothing left to drive";
  EXPECT_EQ(m_Nav->GetDistanceToFinish(), 0u);
  EXPECT_EQ(m_Gps->GetFollower().GetCurrentEdge(), nullptr) << "the follower let go of the route";
  Drain();
  EXPECT_EQ(Heard(), std::vector<std::string>{"finish.wav"});
}

TEST_F(GuidanceTest, FarOffRecalculatesAtOnceThenOnTheEleventhTick) {
  m_Gps->GetFollower().SetTolerance(10000);
  FixOff(200);
  EXPECT_EQ(m_Nav->GetState(), CNavigationUtility::kFarOff);
  EXPECT_EQ(m_Nav->GetRecalculationCount(), 1u);
  EXPECT_NE(m_Nav->GetRoute(), m_Route) << "a new route from the position";
  EXPECT_FALSE(gnxsys::CTimer::IsRun(m_Nav.Get())) << "the entry's own pass does not start the timer";
  // The follower now follows the new route: keep the fixes far off it.
  m_Gps->GetFollower().SetRoute(nullptr);
  FixOff(200);
  EXPECT_TRUE(gnxsys::CTimer::IsRun(m_Nav.Get()));
  Ticks(10);
  EXPECT_EQ(m_Nav->GetRecalculationCount(), 1u);
  Ticks(1);
  EXPECT_EQ(m_Nav->GetRecalculationCount(), 2u);
  EXPECT_EQ(m_Nav->GetTickCount(), 0u);
  // 411 recalculates in any state and restarts the count.
  Ticks(3);
  Command(qrl::kCmdRecalculateRoute);
  EXPECT_EQ(m_Nav->GetRecalculationCount(), 3u);
  EXPECT_EQ(m_Nav->GetTickCount(), 0u);
}

// The reverse of the edge driven on is closed for the search and given back exactly:
// a block of the user's stays, and the filters stay as they were.
TEST_F(GuidanceTest, TheWayBackIsClosedForTheSearchOnly) {
  gnx::CGeoGraph* graph = m_RouteTool->GetGraph();
  ASSERT_NE(graph, nullptr);
  struct Row {
    bool userBlocked;  // else: the null filter active beside a blocking set
  };
  for (const Row row : {Row{true}, Row{false}}) {
    SCOPED_TRACE(row.userBlocked);
    // Driven more than 10 m while tracing, so the direction of travel counts.
    const gnx::TPoint p = FirstEdgePoint();
    m_Gps->SetState(Tracing);
    for (int step = 0; step < 3; ++step) {
      // Along the first edge (the town's first row runs west to east).
      const gnx::TPoint at(static_cast<TCoord>(p.x + std::lround(10 * step * UnitsPerMetre())), p.y);
      const gnx::CAnyProjection* projection = MapView0()->GetProjectionOrDefault();
      const gnx::CAnyProjection::TTransformKoef k = projection->GetFromDBKoef();
      const gnx::CGeoProjection geographic;
      CCoordGpsData fix;
      projection->ConvertToProjection(k.Cx + k.Ax * at.x + k.Bx * at.y, k.Cy + k.By * at.x + k.Ay * at.y,
                                      fix.m_Longitude, fix.m_Latitude, &geographic);
      CQuorlanCommand position(nullptr, nullptr, 1030, nullptr);
      m_Gps->OnCommand(&position, &fix);
    }
    m_Gps->SetState(Navigating);
    ASSERT_GT(m_Gps->GetDistance(), 10.0);
    TCoord x = 0, y = 0;
    m_Gps->GetFollower().GetPosition(x, y);
    gnx::CPoint here(x, y);
    const int32_t radius = static_cast<int32_t>(std::lround(UnitsPerMetre() * 20.0));
    gnx::CGraphEdge* heading = nullptr;
    for (double bearing = 0; bearing < 360 && !heading; bearing += 90) {
      m_Gps->SetDirection(bearing);
      heading = graph->GetNearestEdgeConsideringAngle(here, radius, bearing);
    }
    ASSERT_NE(heading, nullptr);
    gnx::CGraphEdge* back = graph->GetBackwardsEdge(heading);
    ASSERT_NE(back, nullptr);
    if (row.userBlocked) {
      graph->LockEdge(back, true);
    } else {
      graph->CreateSubGraph();
      ASSERT_TRUE(graph->GetLockFilter()->IsNull());
    }
    const uint32_t filters = graph->GetFilters()->GetCount();
    gnx::CSubGraph* active = graph->GetLockFilter();
    const uint32_t usable = active->GetEdgeCount();
    const bool blocked = graph->IsLock(back);
    ASSERT_EQ(blocked, row.userBlocked);
    const uint32_t before = m_Nav->GetRecalculationCount();
    Command(qrl::kCmdRecalculateRoute);
    EXPECT_EQ(m_Nav->GetRecalculationCount(), before + 1);
    EXPECT_EQ(graph->GetFilters()->GetCount(), filters);
    EXPECT_EQ(graph->GetLockFilter(), active);
    EXPECT_EQ(active->GetEdgeCount(), usable);
    EXPECT_EQ(graph->IsLock(back), blocked);
    if (row.userBlocked) graph->LockEdge(back, false);
  }
}

// 1024, 1025 and 1027 give the screen back first: the task bar shows again and the
// frame returns to the rectangle it had before guidance took the screen.
TEST_F(GuidanceTest, LeavingCommandsGiveTheScreenBack) {
  gnx::CContainerFrame* frame = m_App->GetMainFrame();
  ASSERT_NE(frame, nullptr);
  m_World->manager.script.Answer(u"GetMainFrame", Whole(frame));
  const RECT saved{0, 20, 119, 179};
  m_Nav->SaveFrameRect(saved);
  SHFullScreen(frame->GetHandle(), SHFS_HIDETASKBAR | SHFS_HIDESTARTICON);
  ASSERT_FALSE(platform::IsTaskBarShown());
  Command(qrl::kCmdTracing);
  EXPECT_TRUE(platform::IsTaskBarShown());
  RECT r{};
  GetWindowRect(frame->GetHandle(), &r);
  EXPECT_EQ(r.left, saved.left);
  EXPECT_EQ(r.top, saved.top);
  EXPECT_EQ(r.right - r.left, saved.right - saved.left + 1);
  EXPECT_EQ(r.bottom - r.top, saved.bottom - saved.top + 1);
}

TEST_F(GuidanceTest, AFailedRecalculationAsksWhetherToStop) {
  for (const int button : {gnx::CQuorlanMsgBox::kFirstButton, gnx::CQuorlanMsgBox::kSecondButton}) {
    SCOPED_TRACE(button);
    m_Gps->SetRecalcDistance(50);
    Hand();
    m_Gps->GetFollower().SetTolerance(100000);
    m_Gps->GetFollower().SetRoute(nullptr);
    platform::AnswerNextDialog({{}, button});
    platform::SetIdleHook(platform::AnsweringIdleHook({}));
    // Lisova, a road of its own: no way to the finish.
    Fix(kIsland.x, kIsland.y);
    platform::SetIdleHook({});
    EXPECT_EQ(m_Nav->GetState(), CNavigationUtility::kFarOff);
    EXPECT_FALSE(gnxsys::CTimer::IsRun(m_Nav.Get()));
    EXPECT_EQ(m_Gps->GetRecalcDistance(), button == gnx::CQuorlanMsgBox::kFirstButton ? 0.0 : 50.0);
    EXPECT_EQ(m_Nav->GetRoute(), m_Route) << "the old route stays";
    // The next fix, still far off (or deviating once recalculation is off).
    Fix(kIsland.x, kIsland.y);
    if (button == gnx::CQuorlanMsgBox::kFirstButton) {
      EXPECT_EQ(m_Nav->GetState(), CNavigationUtility::kDeviating);
      EXPECT_FALSE(gnxsys::CTimer::IsRun(m_Nav.Get()));
    } else {
      EXPECT_EQ(m_Nav->GetState(), CNavigationUtility::kFarOff);
      EXPECT_TRUE(gnxsys::CTimer::IsRun(m_Nav.Get()));
    }
    gnxsys::CTimer::Stop(m_Nav.Get());
    m_Nav->DoDeactivate();
    ASSERT_TRUE(m_Nav->DoActivate());
  }
}

// A PCM wave of a tenth of a second, as the player takes it.
void WriteWave(const std::string& path) {
  const uint32_t rate = 8000, frames = 800;
  std::vector<uint8_t> data(frames * 2, 0);
  for (uint32_t i = 0; i < frames; ++i) data[i * 2 + 1] = (i / 8) % 2 ? 0x20 : 0xE0;
  std::ofstream out(path, std::ios::binary);
  auto u32 = [&out](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&out](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  out.write("RIFF", 4);
  u32(36 + static_cast<uint32_t>(data.size()));
  out.write("WAVEfmt ", 8);
  u32(16);
  u16(1);
  u16(1);
  u32(rate);
  u32(rate * 2);
  u16(2);
  u16(16);
  out.write("data", 4);
  u32(static_cast<uint32_t>(data.size()));
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

std::string Base(const std::string& path) { return path.substr(path.find_last_of("/\\") + 1); }

std::string SysDir() {
  gnx::CString folder;
  gnx::CClient::GetSysDir(folder);
  return platform::ToUtf8(folder.GetBuffer());
}

// The folder's "msg" emptied of its links to the build's prompts (which no test may
// write into): a folder of the test's own recordings.
std::string OwnPromptFolder() {
  const std::filesystem::path msg = std::filesystem::path(SysDir()) / "msg";
  std::error_code ec;
  std::filesystem::remove_all(msg, ec);  // the links, never what they point at
  std::filesystem::create_directories(msg, ec);
  return msg.string() + "/";
}

// A user's own recordings in "msg" itself, without the language folders.
class AnnouncementTest : public GuidanceTest {
 protected:
  void BeforeActivation() override {
    m_Folder = OwnPromptFolder();
    for (const char* group : {"left", "right", "take_right", "u_turn"})
      for (const char* tail : {"", "_100", "_150", "_300", "_500", "_1000"})
        WriteWave(m_Folder + group + tail + ".wav");
  }
  void SetUp() override {
    GuidanceTest::SetUp();
    if (HasFatalFailure()) return;
    m_Node = new gnx::CRouteNode;
  }
  void TearDown() override {
    m_Node.Remove();
    GuidanceTest::TearDown();
  }
  // The fix's speed in knots, as the GPS utility keeps it while navigating.
  void Speed(float knots) {
    CCoordGpsData fix;
    fix.m_Longitude = 0.5;
    fix.m_Latitude = 0.5;
    fix.m_Speed = knots;
    m_Gps->OnFixShown(&fix);
  }
  // The manoeuvre metres ahead, then what a fix does in the on-route state: the files
  // started (their names) and the distance recorded.
  std::vector<std::string> At(uint32_t metres) {
    platform::ClearPlayedSounds();
    GuidanceTestAccess::Ahead(*m_Nav, m_Node.Get(), metres);
    if (m_Nav->NewAnnouncement()) m_Nav->ShowManeuver(CNavigationUtility::kModeAnnounce);
    std::vector<std::string> names;
    for (const platform::PlayedSound& sound : platform::PlayedSounds()) names.push_back(Base(sound.path));
    return names;
  }
  using Names = std::vector<std::string>;
  std::string m_Folder;
  gnx::CPtr<gnx::CRouteNode> m_Node;
};

TEST_F(AnnouncementTest, ARightTurnApproachedAtTenKnots) {
  Speed(10);
  m_Node->SetTurnType(4);
  struct Row {
    uint32_t metres;
    Names played;
    int32_t recorded;
  };
  const Row rows[] = {
      {1200, {}, -1},        {1005, {"right_1000.wav"}, 1000}, {995, {}, 1000}, {300, {"right_300.wav"}, 300},
      {105, {"right_100.wav"}, 100}, {39, {"right.wav"}, 40},  {0, {}, 40},
      // Past the node without the follower leaving its edge: the distances grow again
      // and each was said already.
      {100, {}, 40},         {300, {}, 40},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.metres);
    EXPECT_EQ(At(row.metres), row.played);
    EXPECT_EQ(m_Nav->GetLastAnnounced(), row.recorded);
  }
  // A new manoeuvre ahead: the same distances are due again.
  gnx::CPtr<gnx::CRouteNode> next(new gnx::CRouteNode);
  next->SetTurnType(2);
  GuidanceTestAccess::Ahead(*m_Nav, next.Get(), 1000);
  EXPECT_TRUE(m_Nav->NewAnnouncement());
  next.Remove();
}

// (turn type, speed, metres, last slot) -> the file, none, and the picture on the route.
TEST_F(AnnouncementTest, WhatEachManoeuvreSaysAndShows) {
  struct Row {
    int32_t turn;
    float knots;
    uint32_t metres;
    int32_t lastSlot;  // the 1000 m slot's setting
    Names played;
    int32_t recorded;
    uint32_t picture;
  };
  const Row rows[] = {
      {0, 0, 1000, 1000, {}, 1000, 369},
      {1, 0, 1000, 1000, {}, 1000, 369},
      {6, 0, 1000, 1000, {}, 1000, 374},
      {8, 0, 1000, 1000, {}, 1000, 375},
      {9, 0, 1000, 1000, {"take_right_1000.wav"}, 1000, 376},
      {3, 0, 1000, 1000, {"left_1000.wav"}, 1000, 371},
      {5, 0, 1000, 1000, {"u_turn_1000.wav"}, 1000, 374},
      {7, 0, 1000, 1000, {"u_turn_1000.wav"}, 1000, 374},
      {4, 0, 1001, 1000, {}, -1, 372},           // at speed 0 the window is the distance itself
      {4, 0, 900, 900, {}, 900, 372},            // a setting without prompts: recorded, silent
      {4, 200, 50, 1000, {}, -1, 372},           // 100 - 200 wraps: the 100 m slot cannot match
      {12, 0, 1000, 1000, {}, 1000, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.turn);
    SCOPED_TRACE(row.metres);
    Speed(row.knots);
    m_Gps->SetAnnounceDistance(5, row.lastSlot);
    Hand();
    m_Node->SetTurnType(row.turn);
    GuidanceTestAccess::Ahead(*m_Nav, nullptr, 0);
    EXPECT_EQ(At(row.metres), row.played);
    EXPECT_EQ(m_Nav->GetLastAnnounced(), row.recorded);
    EXPECT_EQ(m_Nav->GetManeuverBitmap(), row.picture);
  }
}

// A user's own recordings with only the two deviations of old: the nearer of them.
TEST_F(AnnouncementTest, OwnRecordingsWithoutTheSettingsDeviationSayTheNearest) {
  for (const char* name : {"deviat_50.wav", "deviat_100.wav"}) WriteWave(m_Folder + name);
  m_Gps->SetRecalcDistance(0);
  Hand();
  m_Gps->GetFollower().SetTolerance(10000);
  FixOff(0);
  Drain();
  platform::ClearPlayedSounds();
  FixOff(35);
  FixOff(35);
  ASSERT_EQ(m_Nav->GetState(), CNavigationUtility::kDeviating);
  Drain();
  EXPECT_EQ(Heard(), std::vector<std::string>{"deviat_50.wav"}) << "the setting's 30 m is nearer 50 than 100";
}

TEST_F(AnnouncementTest, AMissingFilePlaysNothing) {
  std::filesystem::remove(m_Folder + "right_1000.wav");
  Speed(0);
  m_Node->SetTurnType(4);
  EXPECT_EQ(At(1000), Names{});
  EXPECT_EQ(m_Nav->GetLastAnnounced(), 1000);
  EXPECT_EQ(At(300), Names{"right_300.wav"});
}


// --- the guidance screen ---

// What a user sees in the strip: the texts as the distance formatting gives them (the
// unit from the program's string table, through the program's start-up).
class RouteDistanceTest : public AppKernelTest {};

TEST_F(RouteDistanceTest, MetresBelowAKilometreThenKilometresToTheNearestTenMetres) {
  const struct {
    uint32_t metres;
    const char* number;
    const char16_t* unit;
  } rows[] = {{1, "1", u"m"},       {999, "999", u"m"},    {1000, "1.00", u"km"}, {1004, "1.00", u"km"},
              {1005, "1.01", u"km"}, {1234, "1.23", u"km"}, {1295, "1.30", u"km"}, {1996, "2.00", u"km"},
              {4294967295u, "4294967.30", u"km"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.metres);
    gnx::CString number, unit;
    gnx::FormatRouteDistance(row.metres, number, unit);
    EXPECT_EQ(platform::ToUtf8(number.GetBuffer()), row.number);
    // The unit is the interface language's part; the tests run in English.
    EXPECT_EQ(std::u16string(unit.GetBuffer()), row.unit);
  }
}

TEST(StatusLayoutTest, AreasOfTheStripAtTwoResolutions) {
  auto box = [](const gnx::CRect& r) {
    return std::vector<int>{r.GetMinX(), r.GetMinY(), r.GetMaxX(), r.GetMaxY()};
  };
  const gnx::TStatusLayout small = gnx::ComputeStatusLayout(240, 55, 96, 96);
  EXPECT_EQ(box(small.picture), (std::vector<int>{0, 1, 40, 55}));
  EXPECT_EQ(box(small.road), (std::vector<int>{41, 0, 240, 20}));
  EXPECT_EQ(box(small.bars), (std::vector<int>{190, 21, 240, 55}));
  EXPECT_EQ(small.k, 89);
  EXPECT_EQ(box(small.maneuver), (std::vector<int>{41, 21, 130, 55}));
  EXPECT_EQ(box(small.finish), (std::vector<int>{130, 21, 190, 39}));
  EXPECT_EQ(box(small.speed), (std::vector<int>{130, 39, 190, 55}));
  const gnx::TStatusLayout large = gnx::ComputeStatusLayout(480, 110, 192, 192);
  EXPECT_EQ(box(large.picture), (std::vector<int>{0, 1, 80, 110}));
  EXPECT_EQ(box(large.road), (std::vector<int>{82, 0, 480, 40}));
  EXPECT_EQ(box(large.bars), (std::vector<int>{380, 42, 480, 110}));
  EXPECT_EQ(large.k, 178);
  EXPECT_EQ(box(large.maneuver), (std::vector<int>{82, 42, 260, 110}));
  EXPECT_EQ(box(large.finish), (std::vector<int>{260, 42, 380, 78}));
  EXPECT_EQ(box(large.speed), (std::vector<int>{260, 78, 380, 110}));
}

// The guidance screen as the windows manager shows the tool window, on the town's
// route; the first tick of its timer takes the screen.
class GuidanceScreenTest : public GuidanceTest {
 protected:
  void SetUp() override {
    GuidanceTest::SetUp();
    if (HasFatalFailure()) return;
    m_Frame = m_App->GetMainFrame();
    ASSERT_NE(m_Frame, nullptr);
    m_World->manager.script.Answer(u"GetMainFrame", Whole(m_Frame));
    gnx::CacheScreenDpi();
    HDC screen = GetDC(0);
    m_W = GetDeviceCaps(screen, HORZRES);
    m_H = GetDeviceCaps(screen, VERTRES);
    ReleaseDC(0, screen);
  }
  void TearDown() override {
    if (m_Nav && m_Nav->GetToolWindow().IsValidWindow()) m_Nav->GetToolWindow().DestroyWindow();
    GuidanceTest::TearDown();
  }
  gnx::CNavigationUtilityWnd& Screen() { return m_Nav->GetToolWindow(); }
  gnx::CNavigationUtilityStatusWnd& Strip() { return Screen().GetStatusWindow(); }
  gnx::CNavigationUtilityMapperWnd& Map() { return Screen().GetMapWindow(); }
  void Show() {
    const gnx::CRect area(0, 30, 200, 250);
    ASSERT_TRUE(Screen().Create(nullptr, &area, HWND{0}, -1, gnx::kPopupWindow, gnx::kNoBorder));
    Screen().Show(true);
  }
  void TakeScreen() {
    Show();
    Screen().OnTimer(0);
    Pump();
  }
  // Paints and sizes as the program's loop would run them.
  static void Pump() {
    MSG msg;
    while (PeekMessageW(&msg, 0, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  }
  uint32_t StripPixel(int x, int y) { return static_cast<uint32_t>(Strip().GetCanvas()->GetPixel(x, y)) & 0xFFFFFF; }
  // Every pixel of the rectangle in the strip's background.
  bool Cleared(const gnx::CRect& r) {
    for (int y = r.GetMinY(); y < r.GetMaxY(); ++y)
      for (int x = r.GetMinX(); x < r.GetMaxX(); ++x)
        if (StripPixel(x, y) != gnx::CNavigationUtilityStatusWnd::kBackground) return false;
    return true;
  }
  bool HasText(const gnx::CRect& r) { return !r.IsEmpty() && !Cleared(r); }

  gnx::CContainerFrame* m_Frame = nullptr;
  int m_W = 0, m_H = 0;
};

TEST_F(GuidanceScreenTest, TheFirstTickTakesTheWholeScreen) {
  RECT before{};
  GetWindowRect(m_Frame->GetHandle(), &before);
  Show();
  EXPECT_FALSE(m_Nav->IsActive()) << "no renderer before the first tick";
  EXPECT_TRUE(gnxsys::CTimer::IsRun(&Screen()));
  Screen().OnTimer(0);
  EXPECT_FALSE(gnxsys::CTimer::IsRun(&Screen()));
  EXPECT_TRUE(m_Nav->IsActive());
  EXPECT_FALSE(platform::IsTaskBarShown());
  EXPECT_FALSE(platform::IsInputPanelButtonShown());
  EXPECT_FALSE(platform::IsStartIconShown());
  RECT frame{};
  GetWindowRect(m_Frame->GetHandle(), &frame);
  EXPECT_EQ(frame.left, 0);
  EXPECT_EQ(frame.top, 0);
  EXPECT_EQ(frame.right - frame.left, m_W);
  EXPECT_EQ(frame.bottom - frame.top, m_H);
  const RECT& saved = gnx::CNavigationUtilityWnd::SavedFrameRect();
  EXPECT_EQ(std::vector<LONG>({saved.left, saved.top, saved.right, saved.bottom}),
            std::vector<LONG>({before.left, before.top, before.right, before.bottom}));
  gnx::CRect tool, map, strip;
  Screen().GetClientRect(&tool);
  Map().GetClientRect(&map);
  Strip().GetClientRect(&strip);
  EXPECT_EQ(map.GetWidth(), tool.GetWidth());
  EXPECT_EQ(map.GetHeight(), tool.GetHeight() - gnx::ScaleY(55));
  EXPECT_EQ(strip.GetHeight(), gnx::ScaleY(55));
  EXPECT_EQ(Map().GetMarkerX(), map.GetWidth() / 2);
  EXPECT_EQ(Map().GetMarkerY(), map.GetHeight() - map.GetHeight() / 4);
  EXPECT_EQ(Map().GetMarkerBitmapId(), gnx::g_ScreenDpiX >= 130 ? 380u : 382u);
  gnx::CMapper* mapper = Map().GetMapper();
  ASSERT_NE(mapper, nullptr);
  EXPECT_EQ(mapper->GetMode(), gnx::CMapper::kNone);
  EXPECT_NE(dynamic_cast<gnx::CProjectiveMapper*>(mapper), nullptr) << "map mode 3 is the perspective view";
  // Leaving gives the screen back as it was.
  Command(qrl::kCmdTracing);
  EXPECT_TRUE(platform::IsTaskBarShown());
}

// A view with sub-views is shown through the first one of its own name.
TEST_F(GuidanceScreenTest, TheMapShowsTheSubViewOfTheViewsOwnName) {
  gnx::CMapView* other = MapView0()->CreateSubMap(false);
  other->GetName() = u"Other";
  gnx::CMapView* named = MapView0()->CreateSubMap(false);
  named->GetName() = MapView0()->GetName();
  gnx::CMapView* later = MapView0()->CreateSubMap(false);
  later->GetName() = MapView0()->GetName();
  TakeScreen();
  ASSERT_NE(Map().GetMapper(), nullptr);
  EXPECT_EQ(Map().GetMapper()->GetMapView(), named);
}

TEST_F(GuidanceScreenTest, AFlatMapModeGivesThePlainRenderer) {
  m_Gps->SetMapMode(2);
  TakeScreen();
  ASSERT_NE(Map().GetMapper(), nullptr);
  EXPECT_EQ(typeid(*Map().GetMapper()), typeid(gnx::CMapper));
}

// The strip after a fix on the route: the turn's picture, the distances centred in
// their areas, the rest of the strip grey.
TEST_F(GuidanceScreenTest, TheStripShowsTheManoeuvreAndClearsOnlyWhatChanged) {
  TakeScreen();
  const gnx::TPoint p = FirstEdgePoint();
  Fix(p.x, p.y);
  ASSERT_EQ(m_Nav->GetState(), CNavigationUtility::kOnRoute);
  EXPECT_NE(m_Nav->GetManeuverBitmapId(), 0u) << "the first fix of guidance shows the manoeuvre";
  Fix(p.x, p.y);
  Pump();
  ASSERT_NE(m_Nav->GetManeuverBitmapId(), 0u);
  EXPECT_TRUE(HasText(Strip().GetPictureRect()));
  EXPECT_EQ(Strip().GetPictureRect().GetMinX(), gnx::ScaleX(2));
  EXPECT_EQ(StripPixel(Strip().GetBarArea().GetMinX() + 2, Strip().GetBarArea().GetMinY() + 2),
            gnx::CNavigationUtilityStatusWnd::kBackground);
  for (const gnx::CRect* r : {&Strip().GetManeuverTextRect(), &Strip().GetFinishTextRect()}) {
    EXPECT_TRUE(HasText(*r));
  }
  const gnx::CRect& area = Strip().GetManeuverArea();
  const gnx::CRect text = Strip().GetManeuverTextRect();
  EXPECT_LE(std::abs((text.GetMinX() - area.GetMinX()) - (area.GetMaxX() - text.GetMaxX())), 1) << "centred";

  // A changed distance clears the old text first; an unchanged one keeps its place.
  GuidanceTestAccess::Show(*m_Nav, 1234, 5000, u"", m_Nav->GetManeuverBitmapId());
  Strip().Update(nullptr, false);
  const gnx::CRect wide = Strip().GetManeuverTextRect();
  GuidanceTestAccess::Show(*m_Nav, 7, 5000, u"", m_Nav->GetManeuverBitmapId());
  Strip().Update(nullptr, false);
  const gnx::CRect narrow = Strip().GetManeuverTextRect();
  ASSERT_LT(narrow.GetWidth(), wide.GetWidth());
  EXPECT_TRUE(Cleared(gnx::CRect(wide.GetMinX(), wide.GetMinY(), narrow.GetMinX(), wide.GetMaxY())))
      << "the old text's left part is gone";
  const gnx::CRect finish = Strip().GetFinishTextRect();
  Strip().Update(nullptr, false);
  EXPECT_EQ(Strip().GetFinishTextRect().GetMinX(), finish.GetMinX());
  EXPECT_TRUE(HasText(Strip().GetFinishTextRect()));
  // 0 leaves the fields empty, no picture clears the picture.
  GuidanceTestAccess::Show(*m_Nav, 0, 0, u"", 0);
  Strip().Update(nullptr, false);
  EXPECT_TRUE(Strip().GetManeuverTextRect().IsEmpty());
  EXPECT_TRUE(Strip().GetFinishTextRect().IsEmpty());
  EXPECT_TRUE(Cleared(wide));
  EXPECT_TRUE(Strip().GetPictureRect().IsEmpty());
  // A road name too wide for its area starts at the area's left, is drawn as its start
  // ended in "…", and its rectangle stops at the area's right.
  const std::u16string longName = u"A very long name of a street that does not fit the strip at all";
  platform::SetTextRecord(true);
  GuidanceTestAccess::Show(*m_Nav, 0, 0, longName.c_str(), 0);
  Strip().Update(nullptr, false);
  std::u16string drawn;
  for (const platform::TextRecordEntry& e : platform::TakeTextRecord())
    if (e.kind == platform::TextRecordEntry::Kind::kDrawn && e.text.starts_with(u"A very")) drawn = e.text;
  platform::SetTextRecord(false);
  ASSERT_TRUE(drawn.ends_with(u"\u2026")) << platform::ToUtf8(drawn.c_str());
  const std::u16string stem = drawn.substr(0, drawn.size() - 1);
  EXPECT_TRUE(longName.starts_with(stem) && stem.size() > 6 && stem.size() < longName.size())
      << platform::ToUtf8(drawn.c_str());
  EXPECT_EQ(Strip().GetRoadTextRect().GetMinX(), Strip().GetRoadArea().GetMinX() + gnx::ScaleX(1));
  EXPECT_LE(Strip().GetRoadTextRect().GetMaxX(), Strip().GetRoadArea().GetMaxX() - gnx::ScaleX(1));
}

TEST_F(GuidanceScreenTest, TheBarPhaseAdvancesOncePerUpdateAndWrapsAtTwelve) {
  TakeScreen();
  const uint32_t start = Strip().GetBarPhase();
  Strip().Update(nullptr, false);
  EXPECT_EQ(Strip().GetBarPhase(), (start + 1) % 12);
  for (int i = 0; i < 11; ++i) Strip().Update(nullptr, false);
  EXPECT_EQ(Strip().GetBarPhase(), start);
  // The speed refresh does not move it.
  Command(qrl::kCmdSpeedRefresh);
  EXPECT_EQ(Strip().GetBarPhase(), start);
}

// While the reader has lost the receiver (its device unplugged) the strip lights no bar,
// its graph stands, and the last fix's speed is gone; once the receiver is back the
// bars move again and the next fix's speed shows.
TEST_F(GuidanceScreenTest, WithoutTheReceiverTheStripShowsNoSignalAndNoSpeed) {
  platform::testing::SocatPort socat(Folder() + "/gps_usb");
  ASSERT_TRUE(socat.Start()) << "socat, one of the test tools, made no pty";
  platform::SetSetting("COM3", socat.link());
  CNmeaService& reader = m_Gps->GetNmeaService();
  reader.SetPort(gnx::CString(u"COM3"));
  ASSERT_TRUE(reader.Start());
  // The reader's own thread notices the device's going and coming (real time; the
  // bound only ends a hung test).
  const auto until = [&](bool lost) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (reader.IsReceiverLost() != lost && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return reader.IsReceiverLost() == lost;
  };
  TakeScreen();
  const gnx::CRect bars = Strip().GetBarArea();
  const int left = bars.GetMinX() + (bars.GetWidth() - gnx::ScaleX(36)) / 2, bottom = bars.GetMaxY() - gnx::ScaleY(1);
  const auto lit = [&] {
    int n = 0;
    for (int i = 0; i < 12; ++i)
      n += StripPixel(left + i * gnx::ScaleX(3) + gnx::ScaleX(3) / 2, bottom - 1) ==
           gnx::CNavigationUtilityStatusWnd::kTextColour;
    return n;
  };
  const gnx::TPoint p = FirstEdgePoint();
  GuidanceTestAccess::Speed(*m_Gps, 20);
  Fix(p.x, p.y);
  Command(qrl::kCmdSpeedRefresh);
  const gnx::CRect speed = Strip().GetSpeedTextRect();
  ASSERT_TRUE(HasText(speed)) << "the receiver's speed";
  EXPECT_GE(lit(), 3);

  socat.Stop();
  ASSERT_TRUE(until(true));
  EXPECT_TRUE(m_Nav->IsReceiverLost());
  Command(qrl::kCmdReceiverLost);
  EXPECT_EQ(lit(), 0) << "no signal";
  EXPECT_TRUE(Strip().GetSpeedTextRect().IsEmpty());
  EXPECT_TRUE(Cleared(speed)) << "no speed";
  // A redraw meanwhile (a paint, a recalculated route) keeps it so.
  const uint32_t phase = Strip().GetBarPhase();
  Strip().Update(nullptr, true);
  Strip().UpdateSpeed(nullptr, true);
  EXPECT_EQ(Strip().GetBarPhase(), phase) << "the graph stands";
  EXPECT_EQ(lit(), 0);
  EXPECT_TRUE(Cleared(speed));

  ASSERT_TRUE(socat.Start());
  ASSERT_TRUE(until(false));
  Command(qrl::kCmdReceiverBack);
  EXPECT_EQ(Strip().GetBarPhase(), (phase + 1) % 12);
  EXPECT_GE(lit(), 3) << "the signal again";
  Fix(p.x, p.y);
  Command(qrl::kCmdSpeedRefresh);
  EXPECT_TRUE(HasText(Strip().GetSpeedTextRect())) << "the next fix's speed";
  reader.Stop(false);
  platform::SetSetting("COM3", "");
}

// Following while navigating: the first fix sets the view range and puts the position
// at the vehicle's height; later fixes on the route turn the map by the edge's
// direction and shift it so that the position stands at the vehicle picture.
TEST_F(GuidanceScreenTest, TheMapTurnsAndShiftsUnderTheVehicle) {
  TakeScreen();
  GuidanceTestAccess::Guide(*m_Gps, m_Nav.Get());
  gnx::CScaler* scaler = Map().GetCanvas()->GetScaler();
  ASSERT_NE(scaler, nullptr);
  const int32_t ax = Map().GetMarkerX(), ay = Map().GetMarkerY() + gnx::ScaleY(10);
  auto fixAt = [&](TCoord x, TCoord y, float knots) {
    const gnx::CAnyProjection* projection = MapView0()->GetProjectionOrDefault();
    const gnx::CAnyProjection::TTransformKoef k = projection->GetFromDBKoef();
    const gnx::CGeoProjection geographic;
    CCoordGpsData fix;
    projection->ConvertToProjection(k.Cx + k.Ax * x + k.Bx * y, k.Cy + k.By * x + k.Ay * y, fix.m_Longitude,
                                    fix.m_Latitude, &geographic);
    fix.m_Speed = knots;
    m_Gps->GetFollower().Update(&fix, DBL_MAX);
    m_Gps->OnFixShown(&fix);
  };
  // An edge in the middle of the route, so that the view is not held at the town's edge.
  std::vector<gnx::CRouteEdge*> edges;
  for (int32_t i = 0; i < m_Route->GetItemCount(); ++i)
    if (auto* e = dynamic_cast<gnx::CRouteEdge*>(m_Route->GetItem(i))) edges.push_back(e);
  ASSERT_FALSE(edges.empty());
  gnx::CRouteEdge* edge = edges[edges.size() / 2];
  gnx::TPoint a, b;
  edge->GetPoints()->GetPoint(0, a);
  edge->GetPoints()->GetPoint(1, b);
  auto along = [&](double t) {
    return gnx::TPoint(static_cast<TCoord>(a.x + (b.x - a.x) * t), static_cast<TCoord>(a.y + (b.y - a.y) * t));
  };
  const gnx::TPoint first = along(0.3);
  fixAt(first.x, first.y, 10);
  EXPECT_EQ(scaler->GetRotationAngle(), 0.0) << "the first fix does not turn";
  TCoord mx = 0, my = 0;
  scaler->ScreenToMapEx(ax, ay, mx, my);
  TCoord px = 0, py = 0;
  m_Gps->GetFollower().GetPosition(px, py);
  EXPECT_NEAR(my, py, 2) << "the position at the vehicle's height";
  const gnx::TPoint second = along(0.6);
  fixAt(second.x, second.y, 10);
  ASSERT_EQ(m_Gps->GetFollower().GetState(), CGpsPositionFollower::kMatched);
  const double expected = gnx::CAngle::GetAngle360(90.0 - m_Gps->GetFollower().GetHeading());
  EXPECT_DOUBLE_EQ(m_Gps->GetDirection(), expected);
  EXPECT_DOUBLE_EQ(scaler->GetRotationAngle(), expected);
  m_Gps->GetFollower().GetPosition(px, py);
  int32_t sx = 0, sy = 0;
  scaler->MapToScreenEx(px, py, sx, sy);
  EXPECT_NEAR(sx, ax, 2);
  EXPECT_NEAR(sy, ay, 2);
  // Speed classes by the limits {50, 100, 150, 150} km/h (1.8532 km/h a knot).
  const struct {
    float knots;
    int32_t speedClass;
  } rows[] = {{0, 0}, {26, 0}, {27, 1}, {54, 2}, {81, 3}, {200, 3}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.knots);
    fixAt(second.x, second.y, row.knots);
    EXPECT_EQ(m_Gps->GetSpeedClass(), row.speedClass);
  }
}


// A drive along the town's route through the GPS utility as its fixes come in while
// navigating, on the guidance screen: a turn left out at the first corner (more than
// the recalculation distance straight on), then the new route to its finish.
class GuidanceDriveTest : public GuidanceScreenTest {
 protected:
  void SetUp() override {
    GuidanceScreenTest::SetUp();
    if (HasFatalFailure()) return;
    TakeScreen();
    GuidanceTestAccess::Guide(*m_Gps, m_Nav.Get());
  }
  // The route's line from its start, edge after edge.
  static std::vector<gnx::TPoint> Line(gnx::CRoute* route) {
    std::vector<gnx::TPoint> line;
    for (int32_t i = 0; i < route->GetItemCount(); ++i)
      if (auto* edge = dynamic_cast<gnx::CRouteEdge*>(route->GetItem(i)))
        for (uint32_t k = 0; k < edge->GetPoints()->GetCount(); ++k) {
          gnx::TPoint p;
          edge->GetPoints()->GetPoint(k, p);
          if (line.empty() || line.back().x != p.x || line.back().y != p.y) line.push_back(p);
        }
    return line;
  }
  // The first point where the line turns by more than 45 degrees; its last point when
  // it does not.
  static size_t FirstCorner(const std::vector<gnx::TPoint>& line) {
    size_t corner = 1;
    while (corner + 1 < line.size()) {
      const double a = std::atan2(line[corner].y - line[corner - 1].y, line[corner].x - line[corner - 1].x);
      const double b = std::atan2(line[corner + 1].y - line[corner].y, line[corner + 1].x - line[corner].x);
      if (std::fabs(std::remainder(a - b, 2 * M_PI)) > M_PI / 4) break;
      ++corner;
    }
    return corner;
  }
  // One fix a second along the line at speed metres a second, through the GPS utility's
  // navigation: what guidance played, with the node it was for.
  void Drive(const std::vector<gnx::TPoint>& line, double metresPerSecond) {
    const double step = metresPerSecond * UnitsPerMetre();
    double carry = 0;
    for (size_t i = 1; i < line.size(); ++i) {
      const double dx = line[i].x - line[i - 1].x, dy = line[i].y - line[i - 1].y;
      const double length = std::hypot(dx, dy);
      // The receiver's course: degrees clockwise from north (the map's y).
      const float course = static_cast<float>(gnx::CAngle::GetAngle360(std::atan2(dx, dy) * 180.0 / M_PI));
      for (double at = carry; at < length; at += step)
        Send(line[i - 1].x + dx * at / length, line[i - 1].y + dy * at / length, metresPerSecond, course);
      carry = std::fmod(carry + std::ceil((length - carry) / step) * step - length, step);
      if (carry < 0) carry += step;
    }
    Send(line.back().x, line.back().y, metresPerSecond);
  }
  void Send(double x, double y, double metresPerSecond, float course = FLT_MAX) {
    const gnx::CAnyProjection* projection = MapView0()->GetProjectionOrDefault();
    const gnx::CAnyProjection::TTransformKoef k = projection->GetFromDBKoef();
    const gnx::CGeoProjection geographic;
    CCoordGpsData fix;
    projection->ConvertToProjection(k.Cx + k.Ax * x + k.Bx * y, k.Cy + k.By * x + k.Ay * y, fix.m_Longitude,
                                    fix.m_Latitude, &geographic);
    fix.m_Speed = static_cast<float>(metresPerSecond * 3.6 / 1.8532);
    fix.m_Course = course;
    const size_t before = platform::PlayedSounds().size();
    CQuorlanCommand position(nullptr, nullptr, 1030, nullptr);
    m_Gps->OnCommand(&position, &fix);
    const std::vector<platform::PlayedSound> played = platform::PlayedSounds();
    for (size_t i = before; i < played.size(); ++i)
      m_Played.push_back({Base(played[i].path), m_Nav->GetNextNode(), m_Nav->GetDistanceToManeuver(),
                          m_Nav->HasArrived()});
    // The box says what comes next after every fix up to the finish, off the route too.
    if (!m_Nav->HasArrived() && (m_Nav->GetManeuverBitmapId() == 0 || m_Nav->GetDistanceToManeuver() == 0))
      m_EmptyBox.push_back(m_Fixes);
    if (++m_Fixes == 8) Shot("guidance-before-turn.png");
  }
  // The screen as a picture in GNX_E2E_KEEP's folder, for a person to look at.
  static void Shot(const std::string& name) {
    const char* keep = std::getenv("GNX_E2E_KEEP");
    if (!keep) return;
    Pump();
    const HDC dc = GetDC(0);
    platform::SavePng(dc, std::string(keep) + "/" + name);
    ReleaseDC(0, dc);
  }
  struct TPlayed {
    std::string name;
    gnx::CRouteNode* node;
    uint32_t metres;
    bool arrived;
  };
  std::vector<TPlayed> m_Played;
  int m_Fixes = 0;
  // The fixes after which the box showed no manoeuvre or no distance to it.
  std::vector<int> m_EmptyBox;
};

TEST_F(GuidanceDriveTest, ADriveWithADeviationIsGuidedToItsFinish) {
  const std::vector<gnx::TPoint> line = Line(m_Route);
  ASSERT_GE(line.size(), 3u);
  // Up to the first corner and 120 m straight on past it.
  const size_t corner = FirstCorner(line);
  ASSERT_LT(corner + 1, line.size()) << "a route with a corner";
  std::vector<gnx::TPoint> out(line.begin(), line.begin() + static_cast<long>(corner) + 1);
  const double dx = line[corner].x - line[corner - 1].x, dy = line[corner].y - line[corner - 1].y;
  const double beyond = 120 * UnitsPerMetre() / std::hypot(dx, dy);
  out.push_back(gnx::TPoint(static_cast<TCoord>(line[corner].x + dx * beyond),
                            static_cast<TCoord>(line[corner].y + dy * beyond)));
  Drive(out, 15);
  Shot("guidance-after-deviation.png");
  EXPECT_GE(m_Nav->GetRecalculationCount(), 1u) << "left more than 50 m off";
  gnx::CRoute* fresh = m_Nav->GetRoute();
  ASSERT_NE(fresh, nullptr);
  EXPECT_NE(fresh, m_Route);
  // The new route, from where the user stands, to the finish.
  Drive(Line(fresh), 15);
  Shot("guidance-finish.png");
  EXPECT_TRUE(m_Nav->HasArrived());

  EXPECT_EQ(m_EmptyBox, std::vector<int>{}) << "the manoeuvre and its distance from the first fix to the finish";
  EXPECT_EQ(m_Nav->GetManeuverBitmapId(), 0u) << "no picture at the finish";
  Strip().Update(nullptr, false);
  EXPECT_TRUE(Strip().GetPictureRect().IsEmpty());
  const uint32_t recalculations = m_Nav->GetRecalculationCount();
  // Standing at the finish: nothing more is planned or said.
  const size_t said = m_Played.size();
  for (int i = 0; i < 5; ++i) Send(line.back().x, line.back().y, 0);
  EXPECT_EQ(m_Nav->GetRecalculationCount(), recalculations);
  EXPECT_EQ(m_Played.size(), said);
  // The prompts: some were said, each node's distances once each and nearer after
  // farther, none after arrival.
  ASSERT_FALSE(m_Played.empty());
  for (size_t i = 0; i < m_Played.size(); ++i) {
    SCOPED_TRACE(m_Played[i].name);
    EXPECT_FALSE(m_Played[i].arrived);
    for (size_t j = 0; j < i; ++j)
      if (m_Played[j].node == m_Played[i].node) {
        EXPECT_NE(m_Played[j].name, m_Played[i].name) << "said twice for one manoeuvre";
        EXPECT_GE(m_Played[j].metres, m_Played[i].metres);
      }
  }
  // The one departure is said once and answered by the new route, which starts where
  // the car is: being on it is no news.
  Drain();
  const std::vector<std::string> all = Heard();
  const auto heard = [&](const std::string& name) { return std::count(all.begin(), all.end(), name); };
  EXPECT_EQ(heard("deviat_30.wav"), 1);
  EXPECT_GE(heard("recalc.wav"), 1);
  EXPECT_EQ(heard("we_on_route.wav"), 0);
}

// Turned the other way at a corner of the route (against the way the route goes on,
// close enough to its next edge to be matched there), the car is told and planned
// round from where it is, the way it goes: the new route begins on the street the car
// drives along, and the car driving on along it stays on the route, with no second
// departure nor recalculation.
TEST_F(GuidanceDriveTest, ARouteRecalculatedWhileTheCarMovesTakesTheWayItGoes) {
  const std::vector<gnx::TPoint> line = Line(m_Route);
  ASSERT_GE(line.size(), 3u);
  // The first corner whose street goes on beyond it on the other side.
  gnx::CGeoGraph* graph = m_RouteTool->GetGraph();
  ASSERT_NE(graph, nullptr);
  const int32_t near = static_cast<int32_t>(std::lround(UnitsPerMetre() * 5));
  size_t corner = 0;
  double ux = 0, uy = 0;
  for (size_t k = 1; k + 1 < line.size() && corner == 0; ++k) {
    const double ax = line[k].x - line[k - 1].x, ay = line[k].y - line[k - 1].y;
    const double bx = line[k + 1].x - line[k].x, by = line[k + 1].y - line[k].y;
    const double lb = std::hypot(bx, by);
    if (std::fabs(std::remainder(std::atan2(ay, ax) - std::atan2(by, bx), 2 * M_PI)) < M_PI / 4) continue;
    ux = -bx / lb;
    uy = -by / lb;
    gnx::CPoint other(static_cast<TCoord>(line[k].x + ux * 40 * UnitsPerMetre()),
                      static_cast<TCoord>(line[k].y + uy * 40 * UnitsPerMetre()));
    gnx::CPtrArray<gnx::CGraphEdge> edges;
    double d = 0;
    if (graph->GetNearestEdges(&other, near, edges, &d) && edges.GetCount() > 0) corner = k;
  }
  ASSERT_GT(corner, 0u) << "a crossing the route turns at";
  std::vector<gnx::TPoint> drive(line.begin(), line.begin() + static_cast<long>(corner) + 1);
  const auto ahead = [&](double metres) {
    return gnx::TPoint(static_cast<TCoord>(line[corner].x + ux * metres * UnitsPerMetre()),
                       static_cast<TCoord>(line[corner].y + uy * metres * UnitsPerMetre()));
  };
  // At 8 m/s the third fix the other way is still within the tolerance of the route's
  // next edge: matched there, going against it.
  drive.push_back(ahead(30));
  Drive(drive, 8);
  ASSERT_EQ(m_Nav->GetRecalculationCount(), 1u) << "the departure planned round";
  gnx::CRoute* fresh = m_Nav->GetRoute();
  ASSERT_NE(fresh, m_Route);
  const std::vector<gnx::TPoint> begins = Line(fresh);
  ASSERT_GE(begins.size(), 2u);
  const double bx = begins[1].x - begins[0].x, by = begins[1].y - begins[0].y;
  EXPECT_GT((bx * ux + by * uy) / std::hypot(bx, by), 0.9) << "the new route sets off the way the car goes";
  const size_t said = m_Played.size();
  Drive({ahead(30), ahead(45)}, 8);
  EXPECT_EQ(m_Nav->GetState(), CNavigationUtility::kOnRoute);
  EXPECT_EQ(m_Nav->GetRecalculationCount(), 1u) << "not left at once";
  EXPECT_EQ(m_EmptyBox, std::vector<int>{}) << "off the route the box keeps the manoeuvre ahead";
  for (size_t i = said; i < m_Played.size(); ++i) EXPECT_NE(m_Played[i].name, "deviat_30.wav");
}

// The speed of a fix while navigating: the receiver's own wherever the fix carries one,
// 0 included, never the speed that the jittering positions of a car standing at a light
// give; that one serves only fixes that carry none. The strip shows the speed (the
// receiver's in the display options' form, a computed one in whole km/h), guidance
// announces by it (knots, else metres a second) and the view range follows it.
TEST_F(GuidanceDriveTest, TheReceiversSpeedServesEveryFixThatCarriesOneZeroIncluded) {
  const std::vector<gnx::TPoint> line = Line(m_Route);
  ASSERT_GE(line.size(), 2u);
  const double dx = line[1].x - line[0].x, dy = line[1].y - line[0].y, length = std::hypot(dx, dy);
  ASSERT_GT(length, 60 * UnitsPerMetre()) << "room on the first edge";
  // The map point metres along the first edge.
  const auto along = [&](double metres) {
    const double t = metres * UnitsPerMetre() / length;
    return gnx::TPoint(static_cast<TCoord>(line[0].x + dx * t), static_cast<TCoord>(line[0].y + dy * t));
  };
  const std::string perHour = platform::ToUtf8(LoadProgramString(kStrKmPerHour).GetBuffer());
  constexpr float kNone = FLT_MAX;  // no speed field
  const struct {
    const char* name;
    double metres;
    float knots;
    bool computed;  // the speed from the last two positions, in whole km/h
    std::string box;
    int32_t speedClass;
  } rows[] = {
      {"standing, the first fix", 10, 0.0f, false, "0.0 km/h", 0},
      {"standing, 12 m off", 22, 0.0f, false, "0.0 km/h", 0},
      {"standing, back again", 10, 0.0f, false, "0.0 km/h", 0},
      {"driving at 30 knots", 25, 30.0f, false, "55.6 km/h", 1},
      {"no speed, not moved", 25, kNone, false, "", 0},
      {"no speed, 20 m on", 45, kNone, true, "", 1},
  };
  const gnx::CAnyProjection* projection = MapView0()->GetProjectionOrDefault();
  const gnx::CAnyProjection::TTransformKoef k = projection->GetFromDBKoef();
  const gnx::CGeoProjection geographic;
  platform::SetTextRecord(true);
  for (size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(rows[i].name);
    int16_t fromX = 0, fromY = 0;
    m_Gps->GetMarkerPos(fromX, fromY);
    const gnx::TPoint at = along(rows[i].metres);
    CCoordGpsData fix;
    projection->ConvertToProjection(k.Cx + k.Ax * at.x + k.Bx * at.y, k.Cy + k.By * at.x + k.Ay * at.y, fix.m_Longitude,
                                    fix.m_Latitude, &geographic);
    fix.m_Time.SetValue(2026, 5, 17, 12, 0, static_cast<int32_t>(i), 0, true);
    fix.m_Speed = rows[i].knots;
    platform::TakeTextRecord();
    CQuorlanCommand position(nullptr, nullptr, kCmdPosition, nullptr);
    m_Gps->OnCommand(&position, &fix);
    std::string box;
    for (const platform::TextRecordEntry& e : platform::TakeTextRecord())
      if (e.text.find(u'/') != std::u16string::npos) box = platform::ToUtf8(e.text.c_str());
    double speed = rows[i].knots == kNone ? 0.0 : rows[i].knots;
    std::string expected = rows[i].box;
    if (rows[i].computed) {
      int16_t toX = 0, toY = 0;
      m_Gps->GetMarkerPos(toX, toY);
      const gnx::TPoint moved[2] = {gnx::TPoint(fromX, fromY), gnx::TPoint(toX, toY)};
      speed = projection->GetLengthInMeters(moved, 2);
      ASSERT_NEAR(speed, 20.0, 1.0);
      expected = std::to_string(static_cast<int>(speed * 3.6)) + " " + perHour;
    }
    EXPECT_EQ(box, expected);
    const double announced = m_Gps->GetFixSpeed() != 0 ? m_Gps->GetFixSpeed() : m_Gps->GetAverageSpeed();
    EXPECT_NEAR(announced, speed, 1e-3);
    EXPECT_EQ(m_Gps->GetSpeedClass(), rows[i].speedClass);
  }
  platform::SetTextRecord(false);
}

// Where a receiver puts a car standing at a light, metres along its way and to its
// left: 5 to 15 m off, past the crossing ahead (12 m on) and to either side of it.
const struct {
  double along, left;
} kLightJitter[] = {{14, 3},  {-6, 8},    {13, -5}, {2, -12}, {-9, -9},  {12, 6},   {5, 0},
                    {-14, 2}, {8, 10},    {11, -8}, {0, 15},  {-4, -13}, {13.5, 1}, {-10, 5},
                    {6, -7},  {12.5, -6}, {9, 9},   {-3, -6}, {14, -4},  {-12, -8}};

// A car stops 12 m before the crossing where the route turns and stands two minutes,
// the receiver at 0 km/h and its fixes thrown about, some past the crossing: nothing is
// said, the box keeps its manoeuvre and distance, nothing is left or planned. Driving
// on, guidance goes on from there: through the turn, each prompt of it heard once.
TEST_F(GuidanceDriveTest, ACarStandingAtALightKeepsItsManoeuvre) {
  const std::vector<gnx::TPoint> line = Line(m_Route);
  const size_t corner = FirstCorner(line);
  ASSERT_LT(corner + 1, line.size()) << "a route that turns";
  const double dx = line[corner].x - line[corner - 1].x, dy = line[corner].y - line[corner - 1].y;
  const double length = std::hypot(dx, dy);
  ASSERT_GT(length, 60 * UnitsPerMetre());
  const double ux = dx / length, uy = dy / length;
  const auto at = [&](double along, double left) {
    const double metres = UnitsPerMetre();
    return gnx::TPoint(static_cast<TCoord>(std::lround(line[corner].x + (ux * along - uy * left) * metres)),
                       static_cast<TCoord>(std::lround(line[corner].y + (uy * along + ux * left) * metres)));
  };
  std::vector<gnx::TPoint> up(line.begin(), line.begin() + static_cast<long>(corner));
  up.push_back(at(-12, 0));
  Drive(up, 10);
  Drain();
  gnx::CRouteNode* node = m_Nav->GetNextNode();
  ASSERT_NE(node, nullptr);
  ASSERT_NE(node->GetTurnType(), 0) << "the route turns at the crossing";
  const uint32_t metres = m_Nav->GetDistanceToManeuver(), picture = m_Nav->GetManeuverBitmapId();
  ASSERT_GT(metres, 0u);
  ASSERT_NE(picture, 0u);
  const size_t said = m_Played.size();
  const size_t heard = Heard().size();
  for (int i = 0; i < 120; ++i) {
    SCOPED_TRACE(i);
    const auto& j = kLightJitter[static_cast<size_t>(i) % std::size(kLightJitter)];
    const gnx::TPoint p = at(-12 + j.along, j.left);
    Send(p.x, p.y, 0, static_cast<float>((i * 47) % 360));
    ASSERT_EQ(m_Nav->GetNextNode(), node);
    ASSERT_EQ(m_Nav->GetDistanceToManeuver(), metres);
    ASSERT_EQ(m_Nav->GetManeuverBitmapId(), picture);
    ASSERT_EQ(m_Nav->GetState(), CNavigationUtility::kOnRoute);
  }
  Drain();
  EXPECT_EQ(m_Played.size(), said) << "nothing said while standing";
  EXPECT_EQ(Heard().size(), heard);
  EXPECT_EQ(m_Nav->GetRecalculationCount(), 0u);
  // On through the turn to the next stretch's middle.
  std::vector<gnx::TPoint> on = {at(-12, 0), line[corner]};
  on.push_back(gnx::TPoint(static_cast<TCoord>((line[corner].x + line[corner + 1].x) / 2),
                           static_cast<TCoord>((line[corner].y + line[corner + 1].y) / 2)));
  Drive(on, 5);
  Drain();
  EXPECT_NE(m_Nav->GetNextNode(), node) << "the turn taken";
  EXPECT_EQ(m_Nav->GetState(), CNavigationUtility::kOnRoute);
  EXPECT_EQ(m_Nav->GetRecalculationCount(), 0u);
  EXPECT_EQ(m_EmptyBox, std::vector<int>{});
  for (size_t i = 0; i < m_Played.size(); ++i)
    for (size_t k = 0; k < i; ++k)
      if (m_Played[k].node == m_Played[i].node) { EXPECT_NE(m_Played[k].name, m_Played[i].name) << "said twice"; }
  const std::vector<std::string> all = Heard();
  EXPECT_EQ(std::count(all.begin(), all.end(), "deviat_30.wav"), 0);
}

// The guidance tool's title names the map view by its alias in the interface language,
// never by the whole three-language text.
TEST_F(GuidanceTest, TheTitleNamesTheViewInTheInterfacesLanguage) {
  const int32_t saved = gnx::CAnyObject::GetLangID();
  const gnx::CString alias = MapView0()->GetAlias();
  MapView0()->GetAlias() = u"Город;Місто;Town";
  std::vector<std::string> titles;
  for (int32_t language : {0, 1, 2}) {
    gnx::CAnyObject::SetLangID(language);
    gnx::CString name;
    ASSERT_TRUE(m_Nav->GetName(name));
    const std::string title = platform::ToUtf8(name.GetBuffer());
    titles.push_back(title.substr(title.find(" - ") + 3));
  }
  gnx::CAnyObject::SetLangID(saved);
  MapView0()->GetAlias() = alias;
  EXPECT_EQ(titles, (std::vector<std::string>{"Город", "Місто", "Town"}));
}

// Guidance started under each interface language speaks the build's prompts of that
// language; a "msg" without language folders (a user's own recordings) is used itself.
TEST_F(GuidanceTest, PromptsComeFromTheInterfaceLanguagesFolder) {
  const int32_t saved = gnx::CAnyObject::GetLangID();
  m_Nav->DoDeactivate();
  gnx::CPtr<gnx::CRouteNode> node(new gnx::CRouteNode);
  node->SetTurnType(4);
  auto playedAt1000 = [&](int32_t language) {
    gnx::CAnyObject::SetLangID(language);
    gnx::CPtr<CNavigationUtility> nav(new CNavigationUtility);
    nav->SetOwner(m_Gps.Get());
    nav->Follow(&m_Gps->GetFollower(), m_Gps->GetNavigationValues());
    std::vector<platform::PlayedSound> played;
    if (nav->DoActivate()) {
      platform::ClearPlayedSounds();
      GuidanceTestAccess::Ahead(*nav, node.Get(), 1000);
      if (nav->NewAnnouncement()) nav->ShowManeuver(CNavigationUtility::kModeAnnounce);
      played = platform::PlayedSounds();
      nav->DoDeactivate();
    }
    nav.Remove();
    return played;
  };
  struct Row {
    int32_t language;
    const char* folder;
  };
  for (const Row& row : {Row{0, "msg/ru/"}, Row{1, "msg/uk/"}, Row{2, "msg/en/"}}) {
    SCOPED_TRACE(row.folder);
    const auto played = playedAt1000(row.language);
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0].path, SysDir() + row.folder + "right_1000.wav");
    EXPECT_EQ(played[0].rate, 22050);  // the build's file, not a stand-in
  }
  WriteWave(OwnPromptFolder() + "right_1000.wav");
  const auto played = playedAt1000(2);
  ASSERT_EQ(played.size(), 1u);
  EXPECT_EQ(played[0].path, SysDir() + "msg/right_1000.wav");
  gnx::CAnyObject::SetLangID(saved);
  node.Remove();
}

}  // namespace
}  // namespace testing
}  // namespace qrl

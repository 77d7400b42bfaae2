// Route guidance on the demo town's road graph: fixes matched by the GPS utility's
// follower drive the guidance tool's states, announcements and recalculations.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "gnx/any_projection.h"
#include "gnx/client.h"
#include "gnx/geo_graph.h"
#include "gnx/geo_projection.h"
#include "gnx/layer_view.h"
#include "gnx/points.h"
#include "gnx/route.h"
#include "gnx/route_edge.h"
#include "gnx/route_node.h"
#include "gnx/sub_graph.h"
#include "gnxsys/timer.h"
#include "gps/gps_utility.h"
#include "gps/navigation_utility.h"
#include "platform/dialog.h"
#include "platform/message_queue.h"
#include "platform/scripted_answers.h"
#include "platform/sound.h"
#include "platform/utf16.h"
#include "qrl/gps_data.h"
#include "qrl/testing/app_fixture.h"
#include "qrl/testing/doubles.h"
#include "routes/graph_utilities.h"
#include "shell/quorlan_command.h"
#include "shell/quorlan_msg_box.h"

namespace qrl::testing {
namespace {

// Scripted answers and message parameters travel as 64-bit whole numbers, so a pointer goes
// through intptr_t first, the integer type wide enough to hold it, and is then widened.
int64_t Whole(const void* pointer) { return static_cast<int64_t>(reinterpret_cast<intptr_t>(pointer)); }

const gnx::TPoint kSouth(-600, -600), kNorth(600, 600), kIsland(-8500, -5000);

// Each test drives a chain of real tools on fake owners: the route tool builds a route from kSouth
// to kNorth, the GPS utility's follower matches fixes, and the guidance utility, owned by the GPS
// utility, judges the result. A test sends a position through Fix or FixOff and timer ticks
// through Ticks, then reads the guidance state, the recalculation count and the timer.
class GuidanceTest : public TownAppTest {
 protected:
  void SetUp() override {
    TownAppTest::SetUp();
    // A fatal assertion in the base SetUp only returns from that function, so without this check
    // the code below would go on with a half-built town.
    if (HasFatalFailure()) return;
    platform::ClearPlayedSounds();
    m_World = std::make_unique<TWorld>();
    m_World->map.SetOwner(&m_World->manager);
    m_World->map.FitCanvas(MapView0());
    m_World->map.script.Answer(u"GetInput", 1);
    m_World->map.script.Answer(u"GetMapView", Whole(MapView0()));
    m_World->manager.script.Answer(u"FindMapperUtility", Whole(&m_World->map));
    m_World->manager.script.Answer(u"GetActiveUtility", Whole(&m_World->map));
    m_RouteTool = new CQuorlanGraphUtility;
    m_RouteTool->SetOwner(&m_World->map);
    ASSERT_TRUE(m_RouteTool->Activate());
    // This answer has to wait until the route tool exists, and has to be in place before guidance
    // is activated, since activation is expected to pick up the tool's current route.
    m_World->map.script.Answer(u"GetUtility", Whole(m_RouteTool.Get()));
    gnx::TPoint start = kSouth, finish = kNorth;
    int64_t result = 0;
    // The point is passed by its address, packed into a whole number.
    ASSERT_TRUE(m_RouteTool->RunMessage(u"SetStart", nullptr, &result, Whole(&start)));
    ASSERT_TRUE(m_RouteTool->RunMessage(u"SetFinish", nullptr, &result, Whole(&finish)));
    m_Route = m_RouteTool->GetCurrentRoute();
    ASSERT_NE(m_Route, nullptr);
    m_Gps = new CGpsUtility;
    m_Gps->SetOwner(&m_World->map);
    ASSERT_TRUE(m_Gps->GetFollower().SetMapView(MapView0()));
    m_Gps->SetState(Navigating);
    m_Nav = new CNavigationUtility;
    m_Nav->SetOwner(m_Gps.Get());
    ASSERT_TRUE(m_Nav->DoActivate());
    ASSERT_EQ(m_Nav->GetRoute(), m_Route);
  }
  // Google Test runs this even when SetUp stopped at a failed assertion, hence the null check. The
  // tools hold plain owner pointers, so they are released from the innermost outwards: guidance,
  // GPS utility, route tool, and the fake owners last.
  void TearDown() override {
    if (m_Nav) m_Nav->DoDeactivate();
    gnxsys::CTimer::Stop(m_Nav.Get());
    m_Nav.Remove();
    m_Gps.Remove();
    m_RouteTool.Remove();
    m_World.reset();
    platform::StopSound();
    platform::ClearPlayedSounds();
    // Sounds and queued answers are shared by the whole process; what one test leaves behind would
    // otherwise be met by the next.
    platform::ClearAnswers();
    TownAppTest::TearDown();
  }

  double UnitsPerMetre() { return MapView0()->GetProjectionOrDefault()->MetersToLocalUnits(1.0); }

  // The fix at map point (x, y): its degrees through the town's own projection, taken
  // by the follower as the GPS utility takes it, then handed to guidance as 1030.
  void Fix(TCoord x, TCoord y) {
    const gnx::CAnyProjection* projection = MapView0()->GetProjectionOrDefault();
    // These coefficients turn map units into projection units. The cross terms Bx and By matter
    // when the map is turned against the projection's axes.
    const gnx::CAnyProjection::TTransformKoef k = projection->GetFromDBKoef();
    const gnx::CGeoProjection geographic;
    double lon = 0, lat = 0;
    projection->ConvertToProjection(k.Cx + k.Ax * x + k.Bx * y, k.Cy + k.By * x + k.Ay * y, lon, lat, &geographic);
    CCoordGpsData fix;
    fix.m_Longitude = lon;
    fix.m_Latitude = lat;
    // The follower has to take the fix before the command is sent, because guidance judges the
    // distance the follower has just measured.
    m_Gps->GetFollower().Update(&fix, DBL_MAX);
    Command(1030);
  }
  // A fix beside the first point of the route's first edge, metres to the side.
  void FixOff(double metres) {
    // Only y is moved, so beside a sloping edge the true distance is shorter than the metres asked
    // for. Tests that need the exact value read it back from the follower.
    const gnx::TPoint p = FirstEdgePoint();
    Fix(p.x, static_cast<TCoord>(p.y + std::lround(metres * UnitsPerMetre())));
  }
  // Skips route items that are not edges and returns the middle of the first edge's first segment:
  // points (0, 0) and (100, 40) give (50, 20). The edge must have at least two points. ADD_FAILURE
  // does not return from the function, so a route without edges marks the test as failed and
  // yields a default point.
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
  // Sends the timer's command by hand, so tests count ticks without waiting for real time.
  void Ticks(int n) {
    for (int i = 0; i < n; ++i) Command(1051);
  }

  // Members are destroyed in reverse order, so the map goes before the manager it names as its
  // owner.
  struct TWorld {
    CRecordingOwner manager;
    CFakeMapTool map;
  };
  std::unique_ptr<TWorld> m_World;
  gnx::CPtr<CQuorlanGraphUtility> m_RouteTool;
  // Not owned here. It keeps the address of the route built in SetUp, so a test can tell whether
  // guidance has switched to another one.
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
  // The cast drops the fraction of the length, so one metre is allowed for rounding: a length of
  // 1234.6 becomes 1234, and a distance reported as 1235 still passes.
  EXPECT_LE(m_Nav->GetDistanceToFinish(), static_cast<uint32_t>(m_Route->GetLengthInMeters()) + 1);
  EXPECT_EQ(m_Nav->GetRecalculationCount(), 0u);
}

// The first judgement of a fix d metres from the route, by the tolerance T and the
// recalculation distance R around d: d = T is off the route, d = R far off, R = 0 never.
TEST_F(GuidanceTest, StatesByTheDistanceFromTheRoute) {
  // This is the follower's own matching limit, separate from the deviation tolerance set below; it
  // is made wide so that the fix is still matched to the route.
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
    // A fresh utility for each row makes its fix the first one judged, with no state or count
    // carried over from the row before.
    m_Nav->DoDeactivate();
    m_Nav.Remove();
    m_Nav = new CNavigationUtility;
    m_Nav->SetOwner(m_Gps.Get());
    ASSERT_TRUE(m_Nav->DoActivate());
    // The setters take whole numbers, so the fraction is cut off. With d = 39.7, the row with d +
    // 1 sets 40, above the distance, while the row with d sets 39, just below it.
    m_Gps->SetDeviationTolerance(static_cast<int32_t>(row.tolerance));
    m_Gps->SetRecalcDistance(static_cast<int32_t>(row.recalc));
    FixOff(40);
    // The limits were built from d, so a row means something only if the same fix measures the
    // same distance again, even after a row that recalculated.
    ASSERT_EQ(m_Gps->GetFollower().GetDistance(), d);
    EXPECT_EQ(m_Nav->GetState(), row.state);
    EXPECT_EQ(m_Nav->GetRecalculationCount(), row.recalculations);
  }
  // A fix with no route edge near counts as beyond both.
  m_Gps->SetDeviationTolerance(30);
  m_Gps->SetRecalcDistance(0);
  m_Gps->GetFollower().SetRoute(nullptr);
  // The fix lies right on the old edge, yet the follower has no route to match. A recalculation
  // distance of 0 keeps the state from going beyond deviating.
  FixOff(0);
  EXPECT_EQ(m_Nav->GetState(), CNavigationUtility::kDeviating);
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
  // Three ticks come first, so that a count of 0 afterwards shows the command's reset.
  Command(411);
  EXPECT_EQ(m_Nav->GetRecalculationCount(), 3u);
  EXPECT_EQ(m_Nav->GetTickCount(), 0u);
}

TEST_F(GuidanceTest, AFailedRecalculationAsksWhetherToStop) {
  for (const int button : {gnx::CQuorlanMsgBox::kFirstButton, gnx::CQuorlanMsgBox::kSecondButton}) {
    SCOPED_TRACE(button);
    // Set on each pass, because the first button leaves the distance at 0.
    m_Gps->SetRecalcDistance(50);
    m_Gps->GetFollower().SetTolerance(100000);
    m_Gps->GetFollower().SetRoute(nullptr);
    // The answer is queued before the fix, since the question is asked while Fix is still running.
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
    // The same place is judged again: with the distance at 0 it is merely a deviation and no timer
    // runs, while with 50 kept, the second far-off fix starts the timer for another try.
    if (button == gnx::CQuorlanMsgBox::kFirstButton) {
      EXPECT_EQ(m_Nav->GetState(), CNavigationUtility::kDeviating);
      EXPECT_FALSE(gnxsys::CTimer::IsRun(m_Nav.Get()));
    } else {
      EXPECT_EQ(m_Nav->GetState(), CNavigationUtility::kFarOff);
      EXPECT_TRUE(gnxsys::CTimer::IsRun(m_Nav.Get()));
    }
    // The same utility serves both passes, so its timer is stopped and it is activated anew before
    // the second button is tried.
    gnxsys::CTimer::Stop(m_Nav.Get());
    m_Nav->DoDeactivate();
    ASSERT_TRUE(m_Nav->DoActivate());
  }
}

}  // namespace
}  // namespace qrl::testing

// The route task on the demo town's road graph: taps through its click managers, the
// GPS start and the current object place the ends; the route between them is found,
// named and handed up as "GenerateEvent" 408; no path, a tap off the roads and a graph
// change leave what the Parts of the route planning promise.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "demomap/inventory.h"
#include "gnx/message.h"
#include "gnx/message_param.h"
#include "gnx/timestamp.h"
#include "gnxforms/window.h"
#include "gnxgeo/geo_point.h"
#include "gnxgeo/layer_view.h"
#include "gnxgraph/geo_graph.h"
#include "gnxgraph/route.h"
#include "gnxgraph/route_node.h"
#include "gnxgraphics/point.h"
#include "gnxgraphics/rect.h"
#include "gnxgraphics/scaler.h"
#include "platform/dialog.h"
#include "platform/focus.h"
#include "platform/message_queue.h"
#include "platform/utf16.h"
#include "qrl/testing/app_fixture.h"
#include "qrl/testing/doubles.h"
#include "qrl/testing/map_tool_world.h"
#include "qrl/testing/text.h"
#include "routes/route_task.h"
#include "shell/program_ids.h"
#include "shell/quorlan_command.h"
#include "shell/quorlan_msg_box.h"
#include "shell/resource_instance.h"

namespace qrl::testing {
namespace {

using gnx::Whole;

using qrl::testing::Text;

// The route tool's place: answers "GetGraph", keeps every route handed up (they
// outlive the message) and copies the rectangle of each "Redraw" that carries one.
class CRouteToolDouble : public CRecordingOwner {
 public:
  std::vector<gnx::CPtr<gnx::CRoute>> routes;
  std::vector<gnx::CRect> redrawn;

 protected:
  bool DoMessage(gnx::CMessage* message) override {
    if (message->IsName(u"GenerateEvent") && message->GetParam1() == 408)
      routes.emplace_back(reinterpret_cast<gnx::CRoute*>(static_cast<intptr_t>(message->GetParam2())));
    if (message->IsName(u"Redraw") && message->GetParam1() != 0)
      redrawn.push_back(*reinterpret_cast<gnx::CRect*>(static_cast<intptr_t>(message->GetParam1())));
    return CRecordingOwner::DoMessage(message);
  }
};

// The active tool of the notices 419 and 420.
class CNoticeTool : public CQuorlanUtility {
 public:
  std::vector<int32_t> commands;
  bool OnCommand(CQuorlanCommand* command, gnx::CAnyObject*) override {
    commands.push_back(command->GetCommandId());
    return true;
  }
};

// A map tool whose window is on screen.
class CShownMapTool : public CFakeMapTool {
 public:
  gnx::CWindow* window = nullptr;
  gnx::CAnyObject* GetWindow() override { return window; }
};

// Street points of the town: the middle of a segment of the first row (Tsentralna,
// y = -600) and of the last (Zelena, y = 600), a point on Lisova (a road of its own
// far out of town) and one far from any road.
const gnx::TPoint kSouth(-600, -600), kNorth(600, 600), kIsland(-8500, -5000), kNowhere(14000, 14000);

class RouteTaskTest : public TownAppTest {
 protected:
  void SetUp() override {
    TownAppTest::SetUp();
    if (HasFatalFailure()) return;
    m_World = std::make_unique<TWorld>();
    m_World->tool.SetOwner(&m_World->map);
    m_World->ShowMap(MapView0());
    gnx::CLayerView* view = MapView0()->FindLayer(demomap::kGraphLayer, 0, true, false);
    ASSERT_NE(view, nullptr);
    m_Graph = dynamic_cast<gnx::CGeoGraph*>(view->GetTable()->GetRecord(0));
    ASSERT_NE(m_Graph, nullptr);
    m_World->tool.script.Answer(u"GetGraph", Whole(m_Graph));
    m_Task = new CRouteTask(&m_World->tool);
    m_Task->SetMapView(MapView0());
    ASSERT_TRUE(m_Task->Activate());
    m_Task->RunCommand(CRouteTask::kGraphChosen, reinterpret_cast<intptr_t>(m_Graph));
    m_World->tool.log.clear();
    m_World->map.log.clear();
  }

  void TearDown() override {
    m_Task.Remove();
    m_World.reset();
    TownAppTest::TearDown();
  }

  CRouteToolDouble& Tool() { return m_World->tool; }

  // A tap at the map point through the click manager as the map window delivers it;
  // a point off the screen goes as the click manager's report. The point tapped (the
  // screen's pixel in map units).
  gnx::TPoint Tap(CMapClickManager& click, gnx::TPoint at) {
    gnx::CScaler* scaler = m_World->map.Canvas()->GetScaler();
    int32_t sx = 0, sy = 0;
    scaler->MapToScreen(at.x, at.y, sx, sy);
    if (sx < 0 || sy < 0 || sx >= 240 || sy >= 320) {
      int64_t result = 0;
      m_Task->RunMessage(u"OnMapClick", &click, &result, Whole(&at));
      return at;
    }
    EXPECT_TRUE(click.Activate());
    int32_t mx = sx, my = sy;
    scaler->ScreenToMapEx(mx, my);
    gnx::CPoint point(static_cast<TCoord>(sx), static_cast<TCoord>(sy));
    click.OnMouseDown(nullptr, 0, point);
    return gnx::TPoint{static_cast<TCoord>(mx), static_cast<TCoord>(my)};
  }
  gnx::TPoint TapStart(gnx::TPoint at) { return Tap(m_Task->GetStartClick(), at); }
  gnx::TPoint TapFinish(gnx::TPoint at) { return Tap(m_Task->GetFinishClick(), at); }
  // The "StopUtility" requests of the task itself.
  int TaskStops() const {
    int count = 0;
    for (const TRecordedMessage& m : m_World->tool.log)
      count += m.name == u"StopUtility" && m.sender == static_cast<gnx::CAnyUtility*>(m_Task.Get());
    return count;
  }

  struct TWorld : TMapToolWorld<> {
    CRouteToolDouble tool;
  };
  std::unique_ptr<TWorld> m_World;
  gnx::CPtr<CRouteTask> m_Task;
  gnx::CGeoGraph* m_Graph = nullptr;
};

TEST_F(RouteTaskTest, TapsSetTheEndsAndTheSecondOneCalculates) {
  struct Step {
    const char* what;
    bool start;  // which click manager taps
    gnx::TPoint at;
    uint32_t state;
    bool startSet, finishSet;
    size_t routes;  // routes handed up so far
  };
  const Step steps[] = {
      {"start first", true, kSouth, 1, true, false, 0},
      {"then the finish: calculated at once", false, kNorth, 2, false, false, 1},
      {"a second start while the route shows", true, kNorth, 1, true, false, 1},
      {"the next finish calculates again", false, kSouth, 2, false, false, 2},
      {"finish first", false, kNorth, 1, false, true, 2},
      {"then the start", true, kSouth, 2, false, false, 3},
      {"a tap off the roads changes nothing", true, kNowhere, 2, false, false, 3},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    const int stops = TaskStops();
    if (s.start)
      TapStart(s.at);
    else
      TapFinish(s.at);
    EXPECT_EQ(m_Task->GetState(), s.state);
    EXPECT_EQ(m_Task->GetStart().GetGraphPoint() != nullptr, s.startSet);
    EXPECT_EQ(m_Task->GetFinish().GetGraphPoint() != nullptr, s.finishSet);
    EXPECT_EQ(Tool().routes.size(), s.routes);
    // A used tap stops its click manager.
    EXPECT_EQ(TaskStops() - stops, s.at.x == kNowhere.x ? 0 : 1);
  }
  // Every route went up as the task's own: 408 with the route pointer whole.
  int events = 0;
  for (const TRecordedMessage& m : Tool().log)
    if (m.name == u"GenerateEvent") {
      EXPECT_EQ(m.p[0], 408);
      EXPECT_EQ(m.p[1], Whole(Tool().routes[static_cast<size_t>(events)].Get()));
      EXPECT_EQ(m.sender, static_cast<gnx::CAnyUtility*>(m_Task.Get()));
      ++events;
    }
  EXPECT_EQ(events, 3);
  // The map is off screen and nothing asked to zoom: each route brings up the map at
  // its start node.
  EXPECT_EQ(Tool().Count(u"RunMapper"), 3);
  for (const TRecordedMessage& m : Tool().log)
    if (m.name == u"RunMapper") {
      EXPECT_EQ(m.p[1], 1);
      EXPECT_EQ(m.p[2], 0);
    }
}

TEST_F(RouteTaskTest, TheRouteIsMadeOfCopiesNamedAfterItsEnds) {
  gnx::CTimestamp before;
  before.SetCurrent();
  const gnx::TPoint south = TapStart(kSouth);
  const gnx::TPoint north = TapFinish(kNorth);
  gnx::CTimestamp after;
  after.SetCurrent();
  ASSERT_EQ(Tool().routes.size(), 1u);
  gnx::CRoute* route = Tool().routes[0].Get();
  EXPECT_EQ(m_Task->GetRoute(), route);
  const std::string expected =
      Text(LoadProgramString(qrl::kStrStartOnMapText)) + " - " + Text(LoadProgramString(qrl::kStrFinishOnMapText));
  EXPECT_EQ(Text(route->GetName()), expected);
  EXPECT_EQ(Text(LoadProgramString(qrl::kStrStartOnMapText)), "Start on map") << "the town's language is English";
  EXPECT_GE(route->GetTime().GetTotalMilliseconds(), before.GetTotalMilliseconds());
  EXPECT_LE(route->GetTime().GetTotalMilliseconds(), after.GetTotalMilliseconds());

  // The task's points were emptied after the calculation; the route's ends are copies
  // that keep where the user pointed.
  EXPECT_EQ(m_Task->GetStart().GetMapPoint(), nullptr);
  gnx::CTerminalRouteNode* start = route->GetTerminalNode(0);
  gnx::CTerminalRouteNode* finish = route->GetTerminalNode(1);
  ASSERT_NE(start, nullptr);
  ASSERT_NE(finish, nullptr);
  EXPECT_NE(start, &m_Task->GetStart());
  EXPECT_EQ(start->GetTerminalType(), 0u);
  EXPECT_EQ(finish->GetTerminalType(), 1u);
  ASSERT_NE(start->GetMapPoint(), nullptr);
  EXPECT_EQ(start->GetMapPoint()->GetX(), south.x);
  EXPECT_EQ(start->GetMapPoint()->GetY(), south.y);
  ASSERT_NE(finish->GetMapPoint(), nullptr);
  EXPECT_EQ(finish->GetMapPoint()->GetX(), north.x);
  EXPECT_EQ(finish->GetMapPoint()->GetY(), north.y);
  EXPECT_EQ(route->GetItem(0), start);
  EXPECT_EQ(route->GetItem(route->GetItemCount() - 1), finish);
  // The naming text is a kernel object of its own, shared by the task and the route.
  gnx::CAnyObject* name = start->GetNameObject();
  ASSERT_NE(name, nullptr);
  EXPECT_TRUE(name->IsValidObject());
}

TEST_F(RouteTaskTest, NoPathShowsTheMessageAndKeepsThePreviousRoute) {
  TapStart(kSouth);
  TapFinish(kNorth);
  ASSERT_EQ(Tool().routes.size(), 1u);
  gnx::CRoute* previous = m_Task->GetRoute();

  TapStart(kSouth);
  std::string text;
  platform::SetIdleHook([&]() {
    HWND box = GetActiveWindow();
    char16_t buffer[128] = {};
    GetDlgItemTextW(box, gnx::CQuorlanMsgBox::kTextItem, buffer, 128);
    text = platform::ToUtf8(buffer);
    PostMessageW(box, WM_COMMAND, static_cast<WPARAM>(gnx::CQuorlanMsgBox::kFirstButton), 0);
    return true;
  });
  TapFinish(kIsland);
  platform::SetIdleHook({});
  EXPECT_EQ(text, "Can't find the route!");
  EXPECT_EQ(m_Task->GetState(), 2u);
  EXPECT_EQ(m_Task->GetRoute(), previous);
  EXPECT_EQ(Tool().routes.size(), 1u) << "no route event";
  // Both points stay where they were put, without their graph nodes.
  EXPECT_NE(m_Task->GetStart().GetGraphPoint(), nullptr);
  EXPECT_NE(m_Task->GetFinish().GetGraphPoint(), nullptr);
  EXPECT_EQ(m_Task->GetStart().GetRealNode(), nullptr);
  EXPECT_EQ(m_Task->GetFinish().GetRealNode(), nullptr);
}

TEST_F(RouteTaskTest, AGraphWithoutANameStrategyIsAFailedCalculation) {
  Tool().script.Answer(u"GetGraph", 0);
  TapStart(kSouth);
  platform::SetIdleHook([&]() {
    PostMessageW(GetActiveWindow(), WM_COMMAND, static_cast<WPARAM>(gnx::CQuorlanMsgBox::kFirstButton), 0);
    return true;
  });
  TapFinish(kNorth);
  platform::SetIdleHook({});
  EXPECT_EQ(m_Task->GetState(), 2u);
  EXPECT_EQ(Tool().routes.size(), 0u);
  EXPECT_EQ(m_Task->GetStart().GetRealNode(), nullptr);
}

TEST_F(RouteTaskTest, CommandsOfTheStateMachine) {
  // The command object itself reads 262 once the state changed.
  gnx::CPtr<CQuorlanCommand> ready(new CQuorlanCommand(m_Task.Get(), nullptr, CRouteTask::kReady, nullptr));
  gnx::CPtr<CQuorlanCommand> calculate(new CQuorlanCommand(m_Task.Get(), nullptr, CRouteTask::kCalculate, nullptr));
  TapStart(kSouth);
  EXPECT_TRUE(m_Task->OnUpdateCommand(calculate.Get()));
  EXPECT_TRUE(calculate->IsEnabled());
  m_Task->OnCommand(ready.Get(), nullptr);
  EXPECT_EQ(m_Task->GetState(), 3u);
  EXPECT_EQ(ready->GetCommandId(), 262);
  EXPECT_TRUE(m_Task->OnUpdateCommand(calculate.Get()));
  EXPECT_FALSE(calculate->IsEnabled()) << "ready: the route tool's own 410 runs it";
  ready.Remove();
  calculate.Remove();

  // "Start by GPS" replaces the start and names it in the interface language.
  gnx::TPoint gps = kNorth;
  gnx::CPtr<CQuorlanCommand> byGps(new CQuorlanCommand(m_Task.Get(), nullptr, CRouteTask::kStartByGps, nullptr));
  m_Task->OnCommand(byGps.Get(), reinterpret_cast<gnx::CAnyObject*>(&gps));
  byGps.Remove();
  ASSERT_NE(m_Task->GetStart().GetMapPoint(), nullptr);
  EXPECT_EQ(m_Task->GetStart().GetMapPoint()->GetX(), kNorth.x);
  gnx::CString name;
  m_Task->GetStart().GetInscription(name);
  EXPECT_EQ(Text(name), "Start by GPS");
  EXPECT_EQ(m_Task->GetState(), 3u) << "a point set while ready keeps it ready";

  // A graph change empties both points and starts over.
  TapFinish(kSouth);
  TapStart(kSouth);
  m_Task->RunCommand(CRouteTask::kGraphChosen, reinterpret_cast<intptr_t>(m_Graph));
  EXPECT_EQ(m_Task->GetState(), 0u);
  EXPECT_EQ(m_Task->GetStart().GetMapPoint(), nullptr);
  EXPECT_EQ(m_Task->GetFinish().GetMapPoint(), nullptr);

  // Without a graph no point can be placed.
  m_Task->RunCommand(CRouteTask::kGraphChosen, 0);
  TapStart(kSouth);
  EXPECT_EQ(m_Task->GetState(), 0u);
  EXPECT_EQ(m_Task->GetStart().GetGraphPoint(), nullptr);
}

TEST_F(RouteTaskTest, RecalculationKeepsTheStoredName) {
  const gnx::TPoint south = TapStart(kSouth);
  TapFinish(kNorth);
  ASSERT_EQ(Tool().routes.size(), 1u);
  gnx::CRoute* stored = Tool().routes[0].Get();
  stored->GetName() = u"Home - Work";
  m_Task->SetState(3);
  m_Task->RunCommand(CRouteTask::kRecalculate, 0);
  ASSERT_EQ(Tool().routes.size(), 2u);
  gnx::CRoute* fresh = Tool().routes[1].Get();
  EXPECT_NE(fresh, stored);
  EXPECT_EQ(Text(fresh->GetName()), "Home - Work");
  EXPECT_EQ(Text(stored->GetName()), "Home - Work");
  EXPECT_EQ(m_Task->GetState(), 2u);
  ASSERT_NE(fresh->GetTerminalNode(0), nullptr);
  EXPECT_EQ(fresh->GetTerminalNode(0)->GetMapPoint()->GetX(), south.x);

  // A deleted route is forgotten; with no point set the task starts over.
  m_Task->RunCommand(CRouteTask::kRouteDeleted, reinterpret_cast<intptr_t>(fresh));
  EXPECT_EQ(m_Task->GetRoute(), nullptr);
  EXPECT_EQ(m_Task->GetState(), 0u);
}

TEST_F(RouteTaskTest, ClearingAPointRedrawsBothOfItsPlaces) {
  TapStart(kSouth);
  gnx::CRect graph, map;
  ASSERT_TRUE(m_Task->GetStart().GetGraphPoint()->GetMbr(graph));
  ASSERT_TRUE(m_Task->GetStart().GetMapPoint()->GetMbr(map));
  Tool().redrawn.clear();
  m_Task->ClearTerminal(true, m_Task->GetStart());
  ASSERT_EQ(Tool().redrawn.size(), 1u);
  gnx::CRect expected(32767, 32767, -32768, -32768);
  expected.Unite(graph);
  expected.Unite(map);
  const gnx::CRect& got = Tool().redrawn[0];
  EXPECT_EQ(got.GetMinX(), expected.GetMinX());
  EXPECT_EQ(got.GetMinY(), expected.GetMinY());
  EXPECT_EQ(got.GetMaxX(), expected.GetMaxX());
  EXPECT_EQ(got.GetMaxY(), expected.GetMaxY());
  EXPECT_EQ(m_Task->GetStart().GetMapPoint(), nullptr);
  EXPECT_EQ(m_Task->GetStart().GetTerminalType(), 0u) << "the kind of end stays";
  // Nothing to repaint for an empty point.
  m_Task->ClearTerminal(true, m_Task->GetStart());
  EXPECT_EQ(Tool().redrawn.size(), 1u);
}

TEST_F(RouteTaskTest, WithTheMapOnScreenTheRouteIsRedrawnAndBlinks) {
  CShownMapTool map;
  CShownMapTool* shown = &map;
  map.SetOwner(&m_World->manager);
  gnx::CPtr<gnx::CWindow> window(new gnx::CWindow);
  map.window = window.Get();
  const gnx::CRect rect(0, 0, 100, 100);
  ASSERT_TRUE(window->Create(u"Map", &rect, HWND{0}, -1, gnx::kPopupWindow, gnx::kNoBorder));
  window->Show(true);
  m_World->manager.script.Answer(u"FindMapperUtility", Whole(shown));
  CQuorlanUtility* out = nullptr;
  ASSERT_TRUE(m_Task->IsMapShown(&out));
  EXPECT_EQ(out, shown);
  TapStart(kSouth);
  TapFinish(kNorth);
  ASSERT_EQ(Tool().routes.size(), 1u);
  // Not zooming: a plain redraw, then the route blinks; the map needs no bringing up.
  ASSERT_EQ(shown->Count(u"Redraw"), 1);
  ASSERT_EQ(shown->Count(u"Blink"), 1);
  EXPECT_EQ(shown->log[0].name, u"Redraw");
  EXPECT_EQ(shown->log[0].p[0], 0);
  EXPECT_NE(shown->log[1].p[0], 0);
  EXPECT_EQ(Tool().Count(u"RunMapper"), 0);
  window->DestroyWindow();
  m_World->manager.script.Forget(u"FindMapperUtility");
  map.window = nullptr;
  window.Remove();
}

TEST_F(RouteTaskTest, OneObjectNamesOneEndOnly) {
  gnx::CLayerView* streets = MapView0()->FindLayer(demomap::kStreetLayer, 0, false, false);
  ASSERT_NE(streets, nullptr);
  gnx::CAnyObject* street = streets->GetTable()->GetRecord(0);
  ASSERT_NE(street, nullptr);
  CNoticeTool active;
  m_World->manager.script.Answer(u"GetCurrentObject", Whole(street));
  m_World->manager.script.Answer(u"GetActiveUtility", Whole(&active));
  m_Task->RunCommand(CRouteTask::kStartByObject, 0);
  ASSERT_EQ(m_Task->GetStart().GetNameObject(), street);
  EXPECT_EQ(m_Task->GetState(), 1u);
  // The same object again for the start changes nothing.
  m_Task->RunCommand(CRouteTask::kStartByObject, 0);
  EXPECT_EQ(m_Task->GetStart().GetNameObject(), street);
  EXPECT_TRUE(active.commands.empty());

  m_Task->RunCommand(CRouteTask::kFinishByObject, 0);
  EXPECT_EQ(m_Task->GetFinish().GetNameObject(), street);
  EXPECT_EQ(m_Task->GetStart().GetGraphPoint(), nullptr) << "the start was cleared first";
  EXPECT_EQ(active.commands, std::vector<int32_t>{CRouteTask::kStartCleared});
  EXPECT_EQ(Tool().routes.size(), 0u);
  EXPECT_EQ(Tool().Count(u"MakeVisible"), 2);
}

}  // namespace
}  // namespace qrl::testing

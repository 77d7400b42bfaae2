// The route tool on the demo town: the graphs of the map view and the one selected,
// the routes layer made once and the routes stored in it, the route menu by the state
// around the tool, its messages, its state file, and passage selection by taps.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "demomap/inventory.h"
#include "gps/gps_utility.h"
#include "gnx/class.h"
#include "gnx/client.h"
#include "gnx/database.h"
#include "gnxgraph/geo_graph.h"
#include "gnxgeo/layer.h"
#include "gnxgeo/layer_view.h"
#include "gnx/message.h"
#include "gnx/message_param.h"
#include "gnx/package.h"
#include "gnxgraphics/pen.h"
#include "gnx/ptr_array.h"
#include "gnxgraph/route.h"
#include "gnxgraphics/scaler.h"
#include "gnx/server.h"
#include "gnx/stream.h"
#include "gnx/subtable.h"
#include "gnxgraph/sub_graph.h"
#include "gnx/timestamp.h"
#include "gnx/transactor.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/object.h"
#include "platform/utf16.h"
#include "gps/nmea_service.h"
#include "qrl/testing/app_fixture.h"
#include "qrl/testing/doubles.h"
#include "qrl/testing/map_tool_world.h"
#include "routes/graph_edit_utility.h"
#include "routes/graph_utilities.h"
#include "routes/route_task.h"
#include "routes/select_edge_click_manager.h"
#include "selection/query_utility.h"
#include "shell/container_app.h"
#include "shell/program_ids.h"
#include "shell/quorlan_command.h"

#include "qrl/testing/text.h"

namespace qrl::testing {
namespace {

using gnx::Whole;

using qrl::testing::Text;

// The tests run the route tool on the demo town, with a scripted map tool and manager standing
// around it. NewTool creates and activates a tool, Send delivers one message to it, and Calculate
// drives a whole route through SetStart and SetFinish. The results are read from what the tool
// leaves behind: layers and their records, menu ids, painted pixels, saved bytes and the calls the
// fakes counted. Objects travel in messages as addresses turned into whole numbers, so they have
// to outlive the call. Make creates a kernel object by class name and gives null for an unknown
// class or another type.
template <class T>
T* Make(const char16_t* className) {
  gnx::CClass* cls = gnx::CAnyObject::GetClient()->GetServer()->FindClass(gnx::CString(className), true);
  return cls ? dynamic_cast<T*>(cls->CreateInstance()) : nullptr;
}

// A windowed tool (style 0); with answers, it answers "GetCurSel" with selection.
class CWindowedTool : public CQuorlanUtility {
 public:
  explicit CWindowedTool(bool answers = false, int64_t selection = 0) : m_Answers(answers), m_Selection(selection) {
    SetStyle(0);
  }

 protected:
  // Returning false means the message was not handled, which differs from an answer of 0: the menu
  // test expects commands 402 and 405 in the first case and not in the second.
  bool DoMessage(gnx::CMessage* message) override {
    if (m_Answers && message->IsName(u"GetCurSel")) {
      message->SetResult(m_Selection);
      return true;
    }
    return false;
  }

 private:
  bool m_Answers;
  int64_t m_Selection;
};

// A grey 240 x 320 screen surface with a canvas fitted to the map view as the map's.
class TSurface {
 public:
  static constexpr int kWidth = 240, kHeight = 320;
  explicit TSurface(gnx::CMapView* view) {
    std::vector<uint8_t> info(sizeof(BITMAPINFOHEADER), 0);
    auto* header = reinterpret_cast<BITMAPINFOHEADER*>(info.data());
    header->biSize = sizeof(BITMAPINFOHEADER);
    header->biWidth = kWidth;
    // A negative height makes the bitmap top-down, so row 0 is the top row and Pixel can index the
    // memory as y * kWidth + x. At 32 bits a pixel the rows have no padding.
    header->biHeight = -kHeight;
    header->biPlanes = 1;
    header->biBitCount = 32;
    m_Dc = CreateCompatibleDC(0);
    m_Surface = CreateDIBSection(m_Dc, reinterpret_cast<BITMAPINFO*>(info.data()), DIB_RGB_COLORS, &m_Bits, 0, 0);
    // The bitmap selected before is kept because the destructor has to put it back.
    m_Old = SelectObject(m_Dc, m_Surface);
    m_Canvas = new gnx::CCanvas;
    m_Canvas->AttachToDevice(m_Dc, false, false, false);
    m_Canvas->SetScaler(new gnx::CScaler);
    view->InitCanvas(m_Canvas.Get(), gnx::TSize(kWidth, kHeight), gnx::TSize(kWidth, kHeight));
    Fill();
  }
  // The order matters: the canvas lets go of the device context first, then the old bitmap is
  // selected back, since GDI does not delete a bitmap properly while it is selected, and the
  // context goes last.
  ~TSurface() {
    m_Canvas->Release(false);
    m_Canvas.Remove();
    SelectObject(m_Dc, m_Old);
    DeleteObject(m_Surface);
    DeleteDC(m_Dc);
  }
  // A copy would delete the same GDI handles a second time.
  TSurface(const TSurface&) = delete;
  TSurface& operator=(const TSurface&) = delete;

  gnx::CCanvas* Canvas() const { return m_Canvas.Get(); }
  void Fill() {
    for (int i = 0; i < kWidth * kHeight; ++i) static_cast<uint32_t*>(m_Bits)[i] = 0x808080;
  }
  // A place outside the surface reads as the background grey, so callers can scan a window that
  // crosses the edge without clipping it. The mask drops the top byte, which holds no colour.
  uint32_t Pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) return 0x808080;
    return static_cast<uint32_t*>(m_Bits)[y * kWidth + x] & 0xFFFFFF;
  }

 private:
  HDC m_Dc = 0;
  HBITMAP m_Surface = 0;
  HGDIOBJ m_Old = 0;
  void* m_Bits = nullptr;
  gnx::CPtr<gnx::CCanvas> m_Canvas;
};

// The points lie 1200 map units apart on both axes. Along the grid that makes 2400 units, or 4800
// metres at 2 metres a unit, the length the route tests expect.
const gnx::TPoint kSouth(-600, -600), kNorth(600, 600);

class GraphUtilityTest : public TownAppTest {
 protected:
  void SetUp() override {
    TownAppTest::SetUp();
    // Without the town there is no map view to show, so a fatal failure in the base SetUp has to
    // end this one too.
    if (HasFatalFailure()) return;
    m_World = std::make_unique<TMapToolWorld<>>();
    m_World->ShowMapper(MapView0());
    m_TownGraph = MapView0()->FindLayer(demomap::kGraphLayer, 0, true, false);
    ASSERT_NE(m_TownGraph, nullptr);
  }

  void TearDown() override {
    // The tools have the fake map tool of m_World as their owner, so they are released while it
    // still exists. A test that has already emptied both members passes through here without
    // effect.
    for (auto& tool : m_Tools) tool.Remove();
    m_World.reset();
    TownAppTest::TearDown();
  }

  // A route tool under the fake map tool, its state read from bytes when given, run.
  CQuorlanGraphUtility* NewTool(const std::vector<int32_t>& state = {}) {
    auto* tool = new CQuorlanGraphUtility;
    // m_Tools keeps the tool alive; the pointer returned is borrowed and stays good until the list
    // is cleared.
    m_Tools.emplace_back(tool);
    tool->SetOwner(&m_World->map);
    // With no state given LoadState is not called at all, which is how a tool without a state file
    // starts.
    if (!state.empty()) {
      gnx::CPtr<gnx::CStream> stream(new gnx::CStream);
      for (int32_t v : state) stream->WriteI32(v);
      // Writing leaves the position at the end, so the stream is rewound for LoadState to find the
      // numbers.
      stream->Seek(0);
      // The state goes in before Activate, so the saved index is known by the time the activated
      // tool picks its graph.
      tool->LoadState(stream.Get());
      stream.Remove();
    }
    // An EXPECT, because a fatal assertion of GoogleTest can only be used in a function that
    // returns void.
    EXPECT_TRUE(tool->Activate());
    return tool;
  }

  // A second graph layer appended to the town's map view, above the first.
  gnx::CLayerView* AddGraphLayer() {
    auto* layer = Make<gnx::CLayer>(u"CLayer");
    *layer->GetName() = u"GRAPH2";
    // The layer holds graphs as its records, and the single one appended next is what the tests
    // read back as record 0.
    layer->SetTableClass(gnx::CAnyObject::GetClient()->GetServer()->FindClass(gnx::CString(u"CGeoGraph"), true), true);
    layer->AppendRecord(Make<gnx::CGeoGraph>(u"CGeoGraph"));
    auto* view = Make<gnx::CLayerView>(u"CLayerView");
    view->SetLayer(layer);
    MapView0()->AppendLayer(view);
    return view;
  }

  // Expects the tool to handle the message and returns its result. A message the tool should
  // decline has to go through RunMessage directly, as the test of the selection notices does.
  int64_t Send(CQuorlanGraphUtility* tool, const char16_t* name, int64_t p1 = 0, int64_t p2 = 0, int64_t p3 = 0) {
    int64_t result = 0;
    EXPECT_TRUE(tool->RunMessage(name, nullptr, &result, p1, p2, p3)) << platform::ToUtf8(name);
    return result;
  }

  // A route from the south-west to the north-east of the town, as the menu's taps make
  // it: start and finish set, the second one calculates and the route is stored.
  gnx::CRoute* Calculate(CQuorlanGraphUtility* tool) {
    // Whole passes the addresses of these locals, so they must stay in scope until both messages
    // have returned. Called again on the same tool, this leaves one more route in the layer, not
    // two.
    gnx::TPoint start = kSouth, finish = kNorth;
    EXPECT_EQ(Send(tool, u"SetStart", Whole(&start)), 1);
    EXPECT_EQ(Send(tool, u"SetFinish", Whole(&finish)), 1);
    return tool->GetCurrentRoute();
  }

  // Counts the layers instead of looking one up, because FindLayer alone would not reveal a second
  // layer of the same name. Views without a layer are skipped.
  static int RoutesLayers(gnx::CMapView* view) {
    int count = 0;
    gnx::CArray<gnx::CLayerView>& layers = view->GetLayers();
    for (uint32_t i = 0; i < layers.GetCount(); ++i)
      if (gnx::CLayer* layer = layers.GetAt(i)->GetLayer(); layer && layer->GetName()->IsEqual(u"ROUTES", false))
        ++count;
    return count;
  }

  // Reduces the menu to its command ids in order. Entries with id 0 are kept, so the expected
  // lists also fix where the groups divide. The cast relies on the tool filling the array with
  // CQuorlanCommand objects only.
  std::vector<int32_t> Menu(CQuorlanGraphUtility* tool) {
    gnx::CArray<gnx::CAnyCommand> commands;
    tool->GetMenuCommands(&commands);
    std::vector<int32_t> ids;
    for (uint32_t i = 0; i < commands.GetCount(); ++i)
      ids.push_back(static_cast<CQuorlanCommand*>(commands.GetAt(i))->GetCommandId());
    commands.Clear();
    return ids;
  }

  std::unique_ptr<TMapToolWorld<>> m_World;
  std::vector<gnx::CPtr<CQuorlanGraphUtility>> m_Tools;
  // Borrowed from the town's map view; the fixture does not release it.
  gnx::CLayerView* m_TownGraph = nullptr;
};

// The layer appended last comes first in the list, so the added graph has index 0 and the town's
// own index 1. The first of the three saved numbers is that index.
TEST_F(GraphUtilityTest, GraphsRunInReverseLayerOrderAndTheSavedIndexSelects) {
  gnx::CLayerView* added = AddGraphLayer();
  auto graphOf = [](gnx::CLayerView* view) { return view->GetTable()->GetRecord(0); };
  struct Case {
    std::vector<int32_t> state;  // empty: no state file
    gnx::CLayerView* selected;
    int32_t index;
  };
  const Case cases[] = {
      {{}, added, 0},
      {{1, 0, 0}, m_TownGraph, 1},
      {{0, 0, 0}, added, 0},
      {{7, 1, 1}, added, 0},  // beyond the list: the first
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    CQuorlanGraphUtility* tool = NewTool(c.state);
    ASSERT_EQ(tool->GetGraphViews().GetCount(), 2u);
    EXPECT_EQ(tool->GetGraphViews().GetAt(0), added);
    EXPECT_EQ(tool->GetGraphViews().GetAt(1), m_TownGraph);
    EXPECT_EQ(tool->GetGraph(), graphOf(c.selected));
    EXPECT_EQ(tool->GetGraphIndex(), c.index);
    EXPECT_EQ(Send(tool, u"GetGraph"), Whole(graphOf(c.selected)));
    EXPECT_EQ(Send(tool, u"GetGraphView"), Whole(c.selected));
  }
}

TEST_F(GraphUtilityTest, WithoutAGraphLayerNothingCanBePlaced) {
  CQuorlanGraphUtility* tool = NewTool();
  // The tool has to hold a graph at first; otherwise the null checked after the switch to the
  // region would prove nothing.
  ASSERT_NE(tool->GetGraph(), nullptr);
  gnx::CPackage* maps = Map()->GetObjectPackage()->GetPackage(gnx::CString(demomap::kMapsPackage), false);
  gnx::CMapView* region = gnx::CMapView::FindMapView(maps, demomap::kRegionMap);
  ASSERT_NE(region, nullptr);
  Send(tool, u"UpdateMapView", Whole(region));
  EXPECT_EQ(tool->GetMapView(), region);
  EXPECT_EQ(tool->GetGraphViews().GetCount(), 0u);
  EXPECT_EQ(tool->GetGraph(), nullptr);
  EXPECT_EQ(tool->GetRouteTask()->GetState(), 0u);
  gnx::TPoint start = kSouth;
  // The message is still handled, as Send checks, but its result is 0 and the start gets no graph
  // point.
  EXPECT_EQ(Send(tool, u"SetStart", Whole(&start)), 0);
  EXPECT_EQ(tool->GetRouteTask()->GetStart().GetGraphPoint(), nullptr);
}

TEST_F(GraphUtilityTest, TheRoutesLayerIsMadeOnceAndStoresRoutes) {
  // The town comes with its routes layer: the tool takes it.
  ASSERT_EQ(RoutesLayers(MapView0()), 1);
  gnx::CLayerView* routes = MapView0()->FindLayer(u"ROUTES", 0, true, false);
  ASSERT_NE(routes, nullptr);
  CQuorlanGraphUtility* tool = NewTool();
  EXPECT_EQ(RoutesLayers(MapView0()), 1) << "found, not made again";
  EXPECT_EQ(tool->GetRoutesTable(), routes->GetLayer());
  EXPECT_NE(tool->GetRoutesIndex(), nullptr);

  // The region's map view has none: the tool makes it there, once.
  gnx::CPackage* maps = Map()->GetObjectPackage()->GetPackage(gnx::CString(demomap::kMapsPackage), false);
  gnx::CMapView* region = gnx::CMapView::FindMapView(maps, demomap::kRegionMap);
  ASSERT_NE(region, nullptr);
  ASSERT_EQ(RoutesLayers(region), 0);
  // A second tool goes to the region's map while the first stays on the town's, where it
  // calculates the routes further down.
  CQuorlanGraphUtility* other = NewTool();
  Send(other, u"UpdateMapView", Whole(region));
  ASSERT_EQ(RoutesLayers(region), 1);
  gnx::CLayerView* made = region->FindLayer(u"ROUTES", 0, true, false);
  ASSERT_NE(made, nullptr);
  // The new layer must accept route records, since calculated routes are stored in it as they are.
  EXPECT_TRUE(made->GetLayer()->GetTableClass()->IsClass(u"CRoute"));
  gnx::CPen* pen = made->GetTools()->GetLineTool()->GetPen();
  EXPECT_EQ(pen->GetWidth(), 4) << "wider than a street line";
  EXPECT_EQ(static_cast<uint32_t>(pen->GetColor()), 0xFF7E40u);
  EXPECT_FALSE(pen->IsScaled());
  EXPECT_TRUE(made->IsVisible());
  // The casts give both tools one pointer type, which a braced list in a range-based for needs.
  for (gnx::CGeoTool* t : {static_cast<gnx::CGeoTool*>(made->GetTools()->GetPointTool()),
                           static_cast<gnx::CGeoTool*>(made->GetTools()->GetLineTool())}) {
    EXPECT_EQ(t->GetMinScale(), 0);
    EXPECT_EQ(t->GetMaxScale(), 1000);
  }
  EXPECT_EQ(Text(other->GetRoutesAlias()), "Routes...");
  EXPECT_NE(other->GetRoutesIndex(), nullptr);
  // Leaving the region and coming back makes the tool look for the layer again, and the count
  // would rise to 2 if it made another.
  Send(other, u"UpdateMapView", Whole(MapView0()));
  Send(other, u"UpdateMapView", Whole(region));
  EXPECT_EQ(RoutesLayers(region), 1) << "found, not made again";
  EXPECT_EQ(RoutesLayers(MapView0()), 1);

  gnx::CTimestamp before;
  // Taken before the calculation, as a lower bound for the time the route carries.
  before.SetCurrent();
  gnx::CRoute* route = Calculate(tool);
  ASSERT_NE(route, nullptr);
  ASSERT_EQ(routes->GetLayer()->GetCount(), 1u);
  // The current route is the stored record itself, not a copy, so the pointers can be compared.
  EXPECT_EQ(routes->GetLayer()->GetRecord(0), route);
  EXPECT_EQ(Send(tool, u"GetRoute"), Whole(route));
  EXPECT_EQ(Text(route->GetComment()), "No blockings");
  EXPECT_GE(route->GetTime().GetTotalMilliseconds(), before.GetTotalMilliseconds());
  // Twelve blocks of 200 units of 2 metres along the grid.
  EXPECT_NEAR(route->GetLengthInMeters(), 4800.0, 30.0);
  EXPECT_NE(route->GetGeoTools().GetLineTool(), nullptr);

  // Under a blocking set the comment names it.
  gnx::CGeoGraph* graph = tool->GetGraph();
  // No edges are put into this set, so the same route can still be found and only the comment is
  // expected to change.
  gnx::CSubGraph* roadworks = graph->CreateSubGraph();
  roadworks->SetName(u"Roadworks");
  graph->SetLockFilter(roadworks);
  gnx::CRoute* second = Calculate(tool);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, route);
  EXPECT_EQ(Text(second->GetComment()), "Roadworks");
  EXPECT_EQ(routes->GetLayer()->GetCount(), 2u);
}

// In a process of its own: the program's kernel connected again, the town's first map
// view's "ROUTES" layer listed as "<count: comment length>" of its first route.
[[noreturn]] void ListRoutesAgain() {
  // The report starts as the first thing that can go wrong and is replaced as the steps succeed,
  // so the printed text tells how far the process came.
  std::string report = "no kernel";
  auto app = std::make_unique<gnx::CContainerApp>();
  gnx::CClient* client = nullptr;
  if (app->ConnectKernel() && (client = gnx::CAnyObject::GetClient())) {
    gnx::CServer* server = client->GetServer();
    gnx::CClient::SetActiveDBProxy(server->GetDatabaseProxy(gnx::CString(demomap::kDatabaseName)));
    gnx::CDatabase* map = server->GetDatabase(gnx::CString(demomap::kDatabaseName));
    gnx::CPackage* maps = map ? map->GetObjectPackage()->GetPackage(gnx::CString(demomap::kMapsPackage), false) : nullptr;
    auto* view = maps ? dynamic_cast<gnx::CMapView*>(maps->GetObjects()->GetAt(0)) : nullptr;
    gnx::CLayerView* routes = view ? view->FindLayer(u"ROUTES", 0, true, false) : nullptr;
    report = "no routes layer";
    if (routes && routes->GetLayer()) {
      gnx::CLayer* layer = routes->GetLayer();
      report = std::to_string(layer->GetCount());
      // The length is rounded to hundreds of metres, so 4800 and also 4790 print as 48 and small
      // differences in the path do not matter.
      if (auto* route = layer->GetCount() ? dynamic_cast<gnx::CRoute*>(layer->GetRecord(0)) : nullptr)
        report +=
            ": " + Text(route->GetComment()) + " " + std::to_string(std::lround(route->GetLengthInMeters() / 100));
    }
  }
  // The application goes before the client it connected is disconnected and deleted.
  app.reset();
  if (client) {
    client->Disconnect();
    delete client;
  }
  // The death test matches its pattern against standard error, so the report has to go there.
  std::fprintf(stderr, "<%s>\n", report.c_str());
  std::fflush(stderr);
  // Ends the process without running destructors or exit handlers, which would otherwise act on
  // state inherited from the test. Buffered output need not be written by this call, hence the
  // flush before it.
  std::_Exit(0);
}

TEST_F(GraphUtilityTest, StoredRoutesAreReadBackByTheNextProcess) {
  ASSERT_NE(Calculate(NewTool()), nullptr);
  // Tools, fake world, application and client are let go in this order before the other process
  // connects, so what it reports must come from storage and not from a kernel still in use here.
  for (auto& tool : m_Tools) tool.Remove();
  m_Tools.clear();
  m_World.reset();
  m_App.reset();
  m_Client->Disconnect();
  delete m_Client;
  // TearDown still runs after this test, so the deleted client must not stay behind as a dangling
  // pointer.
  m_Client = nullptr;
  m_View = nullptr;
  // One route, its comment and its length (in hundreds of metres) as stored.
  EXPECT_EXIT(ListRoutesAgain(), ::testing::ExitedWithCode(0), "<1: No blockings 48>");
}

// The cases share one tool and set each condition anew. Against the first case, placed points add
// 410, and a current route shows 411 in its place even with both points set. An unanswered
// windowed tool adds 402 and 405, and graph editing also removes 413. Hidden routes turn 424 into
// 423, and running passage selection turns 425 into 426.
TEST_F(GraphUtilityTest, MenuByTheStateAroundTheTool) {
  CQuorlanGraphUtility* tool = NewTool();
  CWindowedTool silent, noSelection(true, 0);
  CGraphEditUtility editing;
  struct Case {
    const char* what;
    bool route, points;
    gnx::CAnyUtility* active;  // null: the map tool
    bool shown, selecting;
    std::vector<int32_t> menu;
  };
  const Case cases[] = {
      {"nothing yet", false, false, nullptr, true, false, {401, 404, 422, 0, 424, 425, 413, 412}},
      {"both points placed", false, true, nullptr, true, false, {401, 404, 422, 0, 410, 0, 424, 425, 413, 412}},
      {"a current route", true, true, nullptr, true, false, {401, 404, 422, 0, 411, 0, 424, 425, 413, 412}},
      {"a windowed tool without an answer", false, false, &silent, true, false,
       {401, 402, 404, 405, 422, 0, 424, 425, 413, 412}},
      {"a windowed tool with nothing selected", false, false, &noSelection, true, false,
       {401, 404, 422, 0, 424, 425, 413, 412}},
      // A windowed tool that does not answer "GetCurSel", as the one above.
      {"graph editing active", false, false, &editing, true, false, {401, 402, 404, 405, 422, 0, 424, 425, 412}},
      {"routes hidden", false, false, nullptr, false, false, {401, 404, 422, 0, 423, 425, 413, 412}},
      {"passage selection running", false, false, nullptr, true, true, {401, 404, 422, 0, 424, 426, 413, 412}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CRouteTask* task = tool->GetRouteTask();
    // The points of the previous case would otherwise stay in the task and add their command to
    // the next menu.
    task->ClearTerminal(false, task->GetStart());
    task->ClearTerminal(false, task->GetFinish());
    if (c.points) {
      gnx::TPoint start = kSouth, finish = kNorth;
      ASSERT_TRUE(task->SetTerminal(task->GetStart(), &start, nullptr, false));
      ASSERT_TRUE(task->SetTerminal(task->GetFinish(), &finish, nullptr, false));
    }
    // An empty route record is enough, as the case is about having a current route and not about
    // its contents.
    tool->SetCurrentRoute(c.route ? Make<gnx::CRoute>(u"CRoute") : nullptr);
    // With no windowed tool given the manager names the map tool as the active one, which the menu
    // treats as nothing special.
    m_World->manager.script.Answer(u"GetActiveUtility", Whole(c.active ? c.active : &m_World->map));
    // Command 423 shows the routes and 424 hides them, and the menu then offers the opposite one.
    gnx::CPtr<CQuorlanCommand> show(new CQuorlanCommand(tool, nullptr, c.shown ? 423 : 424, nullptr));
    EXPECT_TRUE(tool->OnCommand(show.Get(), nullptr));
    show.Remove();
    if (c.selecting)
      tool->StartPassageSelection();
    else
      tool->DropPassageSelection();
    EXPECT_EQ(Menu(tool), c.menu);
  }
  // The last case leaves the selection running, so it is ended here before the tool goes.
  tool->DropPassageSelection();
}

// A replay of two fixes an hour apart at the real pace: the reader waits for the second
// one, and the service stays running for as long as a test needs it.
std::string SlowReplay() {
  std::string bytes;
  for (const std::string body : {"GPRMC,120000,A,4807.038,N,01131.000,E,10.0,90.0,170526,,",
                                 "GPRMC,130000,A,4807.038,N,01131.000,E,10.0,90.0,170526,,"}) {
    // The NMEA checksum is the exclusive or of the characters between "$" and "*". The body holds
    // just those, so both signs are added afterwards.
    unsigned sum = 0;
    for (unsigned char c : body) sum ^= c;
    char tail[8];
    // The exclusive or of bytes stays below 256, so two hex digits suffice, and with the star, the
    // line feed and the closing zero the tail takes 5 of the 8 bytes.
    std::snprintf(tail, sizeof tail, "*%02X\n", sum);
    bytes += "$" + body + tail;
  }
  gnx::CString dir;
  gnx::CClient::GetSysDir(dir);
  // The file name is added without a separator, so the directory is expected to end in one.
  const std::string path = platform::ToUtf8(dir.GetBuffer()) + "route-menu.nmea";
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  return path;
}

// The same tool is asked twice, before and after the service starts, so the extra command 400 can
// only come from the running service.
TEST_F(GraphUtilityTest, WithTheReaderServiceRunningTheMenuOffersStartByGps) {
  gnx::CPtr<CGpsUtility> gps(new CGpsUtility);
  CNmeaService& service = gps->GetNmeaService();
  service.SetEmulation(1);
  service.SetEmulationFile(gnx::CString(platform::FromUtf8(SlowReplay()).c_str()));
  service.SetEmulationSpeed(100);
  // The tool finds the GPS utility by asking the map tool, and the script answers with this object
  // for whatever utility is requested.
  m_World->map.script.Answer(u"GetUtility", Whole(gps.Get()));
  CQuorlanGraphUtility* tool = NewTool();
  EXPECT_EQ(Menu(tool), (std::vector<int32_t>{401, 404, 422, 0, 424, 425, 413, 412})) << "stopped";
  ASSERT_TRUE(service.Start());
  ASSERT_TRUE(service.IsRunning());
  EXPECT_EQ(Menu(tool), (std::vector<int32_t>{401, 400, 404, 422, 0, 424, 425, 413, 412}));
  // The service is reached through the GPS utility, so it is stopped before that is released.
  service.Stop(false);
  gps.Remove();
}

TEST_F(GraphUtilityTest, HidingRoutesTurnsTheirLabelsOffShowingLeavesThem) {
  CQuorlanGraphUtility* tool = NewTool();
  gnx::CLayerView* routes = tool->GetRoutesLayer();
  // Labels are switched on first, so that the later check can see hiding turn them off.
  routes->SetAutoSign(true);
  gnx::CPtr<CQuorlanCommand> hide(new CQuorlanCommand(tool, nullptr, qrl::kCmdHideRoutes, nullptr));
  gnx::CPtr<CQuorlanCommand> show(new CQuorlanCommand(tool, nullptr, qrl::kCmdShowRoutes, nullptr));
  tool->OnCommand(hide.Get(), nullptr);
  EXPECT_FALSE(routes->IsVisible());
  EXPECT_FALSE(routes->IsAutoSign());
  tool->OnCommand(show.Get(), nullptr);
  EXPECT_TRUE(routes->IsVisible());
  EXPECT_FALSE(routes->IsAutoSign());
  hide.Remove();
  show.Remove();
  // A lower bound: hiding and showing should each ask for a redraw, and further ones do no harm.
  EXPECT_GE(m_World->map.Count(u"Redraw"), 2);
}

TEST_F(GraphUtilityTest, SelectionNoticesOfTheCosmeticLayerFollowTheCurrentRoute) {
  CQuorlanGraphUtility* tool = NewTool();
  gnx::CRoute* first = Calculate(tool);
  gnx::CRoute* second = Calculate(tool);
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(tool->GetCurrentRoute(), second);
  // The notices name the cosmetic layer as their table, although the route they carry is a record
  // of the routes layer.
  gnx::CTable* cosmetic = MapView0()->GetCosmeticLayer();
  gnx::CPtrArray<gnx::CAnyObject> items;
  items.Append(first);
  int64_t result = 0;
  // Another table is not the tool's business.
  EXPECT_FALSE(tool->RunMessage(u"AppendSelItems", nullptr, &result, Whole(tool->GetRoutesTable()), 0, Whole(&items)));
  EXPECT_EQ(tool->GetCurrentRoute(), second);
  EXPECT_EQ(Send(tool, u"AppendSelItems", Whole(cosmetic), 0, Whole(&items)), 0);
  EXPECT_EQ(tool->GetCurrentRoute(), first);
  EXPECT_EQ(tool->GetRouteTask()->GetRoute(), first) << "the task recalculates the route shown";
  // Deleting it there makes the task forget it.
  Send(tool, u"DeleteSelected", Whole(cosmetic), 0, Whole(&items));
  EXPECT_EQ(tool->GetCurrentRoute(), nullptr);
  // Were the task to keep the deleted route, its next calculation would work on a record that is
  // gone.
  EXPECT_EQ(tool->GetRouteTask()->GetRoute(), nullptr);
  EXPECT_EQ(Send(tool, u"GetRoute"), 0);
}

// A selected-objects manager that answers "IsExist" as told and keeps, for every
// "AppendItems" and "RemoveItems", the table and the positions its set held.
class CSelectionRecorder : public CQuorlanUtility {
 public:
  struct TChange {
    std::u16string name;
    gnx::CTable* table;
    std::vector<uint32_t> positions;
  };
  // Set by the test between calculations to choose the answer to "IsExist": 0 leads the tool to
  // append the route, 1 to remove it.
  int64_t exists = 0;
  std::vector<TChange> changes;

 protected:
  bool DoMessage(gnx::CMessage* message) override {
    if (message->IsName(u"IsExist")) {
      message->SetResult(exists);
      return true;
    }
    if (!message->IsName(u"AppendItems") && !message->IsName(u"RemoveItems")) return false;
    // The first parameter is the table and the second the set of records, both as addresses. The
    // positions are copied out at once, so the recorded change does not depend on the set
    // outliving the message.
    TChange change{message->GetName()->GetBuffer(), reinterpret_cast<gnx::CTable*>(message->GetParam1()), {}};
    if (auto* set = reinterpret_cast<gnx::CSubtable*>(message->GetParam2())) {
      const gnx::CBitset& bits = set->GetFilter()->GetBitset();
      // After each hit the search goes on one place further. With bit 1 alone set, at moves from 0
      // to 1, position 1 is kept, and the search from 2 finds nothing more.
      for (uint32_t at = 0; bits.FindNext(true, at, at) && at < bits.GetCount(); ++at) change.positions.push_back(at);
    }
    changes.push_back(change);
    message->SetResult(1);
    return true;
  }
};

TEST_F(GraphUtilityTest, WithRouteSelectionOnANewRouteIsToggledInTheSelectedObjects) {
  gnx::CPtr<CSelectionRecorder> query(new CSelectionRecorder);
  // Answers each request for a utility with the recorder, so it takes the place of the
  // selected-objects manager.
  m_World->map.script.Answer(u"GetUtility", Whole(query.Get()));
  CQuorlanGraphUtility* tool = NewTool();
  // Off by default: nothing reaches the manager.
  Calculate(tool);
  EXPECT_TRUE(query->changes.empty());

  tool->SetSelectRoute(1);
  gnx::CRoute* second = Calculate(tool);
  // From here the recorder claims that a route is already selected, so the third one should be
  // taken out instead of added.
  query->exists = 1;
  gnx::CRoute* third = Calculate(tool);
  ASSERT_NE(second, nullptr);
  ASSERT_NE(third, nullptr);
  // One change for each of the two later routes; the route calculated before the switch was turned
  // on left none.
  ASSERT_EQ(query->changes.size(), 2u);
  // Each set holds the new route's place in the routes layer, and that alone.
  EXPECT_EQ(query->changes[0].name, u"AppendItems");
  EXPECT_EQ(query->changes[0].table, tool->GetRoutesTable());
  // The expected position is read from the tool's own index, so the test does not rely on how many
  // records the layer had before.
  EXPECT_EQ(query->changes[0].positions,
            std::vector<uint32_t>{static_cast<uint32_t>(tool->GetRoutesIndex()->GetPositionInContainer(second))});
  EXPECT_EQ(query->changes[1].name, u"RemoveItems");
  EXPECT_EQ(query->changes[1].positions,
            std::vector<uint32_t>{static_cast<uint32_t>(tool->GetRoutesIndex()->GetPositionInContainer(third))});
  query.Remove();
}

// The same path as with the recorder, but with the real manager: a new route is not yet in it, so
// both are added and the count reaches 2.
TEST_F(GraphUtilityTest, TheSelectedObjectsManagerHoldsTheNewRoute) {
  gnx::CPtr<CQueryUtility> manager(new CQueryUtility);
  manager->SetOwner(&m_World->map);
  ASSERT_TRUE(manager->Activate());
  m_World->map.script.Answer(u"GetUtility", Whole(manager.Get()));
  CQuorlanGraphUtility* tool = NewTool();
  tool->SetSelectRoute(1);
  gnx::CRoute* first = Calculate(tool);
  gnx::CRoute* second = Calculate(tool);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(manager->IsExist(tool->GetRoutesTable(), first));
  EXPECT_TRUE(manager->IsExist(tool->GetRoutesTable(), second));
  EXPECT_EQ(manager->GetCount(tool->GetRoutesTable()), 2u);
  // The tools are deactivated while the manager that their scripted "GetUtility" answer points to
  // still exists.
  for (auto& t : m_Tools) t->Deactivate();
  manager->Deactivate();
  manager.Remove();
}

TEST_F(GraphUtilityTest, PassageSelectionByTapsPicksDropsAndMarks) {
  CQuorlanGraphUtility* tool = NewTool();
  gnx::CCanvas* canvas = m_World->map.Canvas();
  // Not one of the fake map tool's own: it reaches the manager.
  m_World->manager.script.Answer(u"GetMapCanvas", Whole(canvas));
  // The graph has to be hidden at first, otherwise its visibility after the command would not show
  // that the tool changed it.
  ASSERT_FALSE(m_TownGraph->IsVisible());
  gnx::CPtr<CQuorlanCommand> start(new CQuorlanCommand(tool, nullptr, qrl::kCmdSelectPassages, nullptr));
  tool->OnCommand(start.Get(), nullptr);
  start.Remove();
  ASSERT_TRUE(tool->IsPassageSelectionRunning());
  EXPECT_TRUE(m_TownGraph->IsVisible()) << "shown while passages are picked";
  CSelectEdgeClickManager* clicks = tool->GetEdgeClick();
  ASSERT_TRUE(clicks->Activate());
  EXPECT_EQ(clicks->GetCanvas(), canvas);

  // Screen places of map points on the fitted canvas.
  gnx::CScaler* scaler = canvas->GetScaler();
  // Taps and pixel checks are written in map coordinates and converted here, so they do not depend
  // on the scale of the fitted canvas.
  auto screen = [&](int x, int y) {
    int32_t sx = 0, sy = 0;
    scaler->MapToScreenEx(static_cast<TCoord>(x), static_cast<TCoord>(y), sx, sy);
    return std::pair<int32_t, int32_t>(sx, sy);
  };
  auto tap = [&](int x, int y) {
    auto [sx, sy] = screen(x, y);
    gnx::CPoint point(static_cast<TCoord>(sx), static_cast<TCoord>(sy));
    clicks->OnMouseDown(nullptr, 0, point);
  };
  // The first block of the first row, (-800, -600) to (-400, -600), tapped in its middle.
  const auto [x0, y0] = screen(-800, -600);
  const auto [x1, y1] = screen(-400, -600);
  // The painting goes to a grey screen surface fitted like the map's canvas.
  TSurface surface(MapView0());
  auto pixel = [&](int x, int y) { return surface.Pixel(x, y); };
  // Paints onto a freshly filled surface and samples two pixels only, the ends of the first block,
  // so nothing from the previous call can be left in them.
  auto paint = [&]() {
    surface.Fill();
    tool->PaintSelectedPassages(surface.Canvas());
    return std::pair<uint32_t, uint32_t>(pixel(x0, y0), pixel(x1, y1));
  };
  // Taken before a passage is picked, as the unmarked state to compare with.
  const auto blank = paint();

  // Activation and the start command may have caused redraws already, so the tap is measured
  // against this count.
  const int redraws = m_World->map.Count(u"Redraw");
  tap(-600, -600);
  ASSERT_EQ(tool->GetSelectedPassages().GetCount(), 1u);
  EXPECT_EQ(tool->GetCurrentPassage(), 0);
  EXPECT_EQ(m_World->map.Count(u"Redraw"), redraws + 1);
  // Of the two directions within reach, the graph library's first answer.
  gnx::CPoint middle(-600, -600);
  gnx::CPtrArray<gnx::CGraphEdge> near;
  // A reach of 4 screen units is turned into map units, so the query covers the same small area
  // around the tap at any scale.
  ASSERT_TRUE(tool->GetGraph()->GetNearestEdges(&middle, scaler->ScreenToMap(4), near, nullptr));
  // The street is two-way, so both directions must be found; with a single edge the next check
  // could not tell which one is preferred.
  ASSERT_GE(near.GetCount(), 2u);
  EXPECT_EQ(tool->GetSelectedPassages().GetAt(0), near.GetAt(0));
  const auto current = paint();
  EXPECT_NE(current.first, blank.first) << "a marker at the passage's start";
  EXPECT_NE(current.second, blank.second) << "and at its end";

  // A second passage picked makes the first an ordinary one, marked otherwise.
  tap(-800, -400);
  ASSERT_EQ(tool->GetSelectedPassages().GetCount(), 2u);
  EXPECT_EQ(tool->GetCurrentPassage(), 1);
  const auto ordinary = paint();
  EXPECT_NE(ordinary.second, blank.second);
  EXPECT_NE(ordinary.second, current.second) << "the markers of the passage picked last differ";

  // A second tap on a selected passage drops it; none is the last picked then.
  tap(-800, -400);
  EXPECT_EQ(tool->GetSelectedPassages().GetCount(), 1u);
  // Dropping the current passage does not make the earlier one current again, so that one keeps
  // its ordinary marker.
  EXPECT_EQ(tool->GetCurrentPassage(), -1);
  EXPECT_EQ(paint().second, ordinary.second);

  // Off the roads nothing changes and the tap goes on up.
  tap(-600, -400);
  EXPECT_EQ(tool->GetSelectedPassages().GetCount(), 1u);
  // Only this tap reached the manager; the three before it hit a road and were dealt with by the
  // tool.
  EXPECT_EQ(m_World->manager.Count(u"OnSelectEdgeClick"), 1);

  // Dropping hides the graph again and keeps the list.
  int64_t result = 0;
  EXPECT_TRUE(tool->RunMessage(u"DropPassageSelection", nullptr, &result));
  EXPECT_FALSE(tool->IsPassageSelectionRunning());
  EXPECT_FALSE(m_TownGraph->IsVisible());
  // The passage picked first is still in the list, as stopping the selection does not discard the
  // choice.
  EXPECT_EQ(tool->GetSelectedPassages().GetCount(), 1u);
  EXPECT_EQ(m_World->manager.Count(u"StopUtility"), 1);
}

TEST_F(GraphUtilityTest, TheMapsDrawRequestPaintsTheTasksPoints) {
  CQuorlanGraphUtility* tool = NewTool();
  TSurface surface(MapView0());
  int32_t sx = 0, sy = 0;
  // Gives the centre of the window scanned below, on the same canvas the tool paints to.
  surface.Canvas()->GetScaler()->MapToScreenEx(kSouth.x, kSouth.y, sx, sy);
  auto draw = [&]() {
    surface.Fill();
    int64_t result = 0;
    // This message goes by number instead of by name, with the canvas as its first parameter.
    EXPECT_TRUE(tool->RunMessage(0x52100002, nullptr, &result, Whole(surface.Canvas())));
    int marked = 0;
    // The window is 13 by 13 pixels, 169 in all, and the count covers those that no longer have
    // the background grey. More than 10 are asked for, so a stray pixel does not pass for a
    // marker.
    for (int y = sy - 6; y <= sy + 6; ++y)
      for (int x = sx - 6; x <= sx + 6; ++x) marked += surface.Pixel(x, y) != 0x808080;
    return marked;
  };
  CRouteTask* task = tool->GetRouteTask();
  gnx::TPoint start = kSouth;
  ASSERT_TRUE(task->SetStart(&start, nullptr, true));
  ASSERT_EQ(task->GetState(), 1u);
  EXPECT_GT(draw(), 10) << "the start's marker";
  // After a calculation (state 2) the task paints nothing of its own.
  task->SetState(2);
  EXPECT_EQ(draw(), 0);
}

TEST_F(GraphUtilityTest, StateFileHoldsIndexAndSwitches) {
  // The three numbers are the graph index, the zoom switch and the route selection switch.
  CQuorlanGraphUtility* tool = NewTool({1, 1, 0});
  EXPECT_EQ(tool->GetZoomToRoute(), 1u);
  gnx::CPtr<gnx::CStream> stream(new gnx::CStream);
  tool->SaveState(stream.Get());
  // Three 32-bit numbers of 4 bytes each, which the next check reads with the lowest byte first.
  ASSERT_EQ(stream->GetSize(), 12u);
  const auto* bytes = static_cast<const uint8_t*>(stream->GetBuffer());
  // The town has one graph: index 1 selected the first, which is what is kept.
  EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 12), (std::vector<uint8_t>{0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}));
  stream.Remove();
  gnx::CString name;
  EXPECT_TRUE(tool->GetSettingName(name));
  EXPECT_EQ(Text(name), "qrlgraphutil");
  // A cut file changes nothing.
  auto* fresh = new CQuorlanGraphUtility;
  m_Tools.emplace_back(fresh);
  gnx::CPtr<gnx::CStream> cut(new gnx::CStream);
  // Two of the three numbers, both different from the defaults -1 and 0, so a partial load would
  // show in the values below.
  cut->WriteI32(1);
  cut->WriteI32(1);
  cut->Seek(0);
  fresh->LoadState(cut.Get());
  cut.Remove();
  EXPECT_EQ(fresh->GetGraphIndex(), -1);
  EXPECT_EQ(fresh->GetZoomToRoute(), 0u);
  EXPECT_EQ(fresh->GetSelectRoute(), 0u);
}

}  // namespace
}  // namespace qrl::testing

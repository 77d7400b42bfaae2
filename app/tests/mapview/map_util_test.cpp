// The map window tool over the demo town, on the headless screen: the tool is run
// through the utility manager with the town's first map view, as the start-up opens it,
// and driven by injected pen events and by the messages other tools send.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "demomap/inventory.h"
#include "gnxgeo/any_projection.h"
#include "gnx/client.h"
#include "gnx/database.h"
#include "gnx/database_proxy.h"
#include "gnxgeo/geo_point.h"
#include "gnxgeo/map_view.h"
#include "gnx/message.h"
#include "gnx/message_param.h"
#include "gnx/package.h"
#include "gnx/ptr_array.h"
#include "gnxgraphics/scaler.h"
#include "gnx/server.h"
#include "mapview/map_tasks.h"
#include "mapview/map_util.h"
#include "platform/gdi.h"
#include "platform/gdi/window_dc.h"
#include "platform/input.h"
#include "platform/settings.h"
#include "platform/testing/window_recorder.h"
#include "platform/utf16.h"
#include "platform/window.h"
#include "shell/container_frame.h"
#include "shell/quorlan_command.h"
#include "shell/utility_manager.h"
#include "shell/shell_fixture.h"
#include "qrl/testing/app_fixture.h"
#include "selection/mapper_wnd_event.h"
#include "selection/query_utility.h"

namespace shelltest {
namespace {

using gnx::Whole;

// --- the box history, without a window ---

TEST(BoxHistoryTest, PushesChangesOnlyAndKeepsTheLastHundred) {
  gnx::CBoxHistory history;
  EXPECT_TRUE(history.IsEmpty());
  EXPECT_FALSE(history.HasPrevious());
  history.Push({0, 0, 10, 10});
  EXPECT_FALSE(history.HasPrevious()) << "one box offers no previous one";
  history.Push({0, 0, 10, 11});
  EXPECT_TRUE(history.HasPrevious());
  for (int i = 0; i < 200; ++i) history.Push({i, 0, i + 10, 10});
  EXPECT_EQ(history.GetCount(), gnx::CBoxHistory::kSize);
  gnx::TLongRect newest;
  ASSERT_TRUE(history.Newest(newest));
  EXPECT_TRUE(gnx::SameBox(newest, {199, 0, 209, 10}));
  history.Clear();
  EXPECT_TRUE(history.IsEmpty());
  EXPECT_FALSE(history.Newest(newest));
}

TEST(ScaleMarginTest, OneHundredFiftyMetresOrThreeQuarters) {
  const double inf = std::numeric_limits<double>::infinity();
  struct TCase {
    double metres;
    int32_t extent, margin;
  } const cases[] = {
      {1.0, 0, 150},     {1.0, 1000, 750}, {1.0, 150, 150}, {1.0, 151, 113},
      {0.5, 0, 300},     {3.0, 0, 50},     {1e-300, 0, std::numeric_limits<int32_t>::max() / 4},
      // A projection without a usable unit size: the margin in map units.
      {0.0, 0, 150},     {-2.0, 0, 150},   {inf, 0, 150}, {std::nan(""), 1000, 750},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(gnx::CMapUtilWnd::ScaleMargin(c.metres, c.extent), c.margin) << c.metres << " " << c.extent;
}

// --- the tool over the town ---

// A tool that records the messages it gets, with an event handler of its own.
class RecordingTool : public qrl::CQuorlanUtility, public gnx::CWindowEventEx {
 public:
  std::vector<std::string>* log = nullptr;
  std::string name;
  bool DoMessage(gnx::CMessage* message) override {
    if (log) log->push_back(name + ":" + (message->GetCode() ? std::to_string(message->GetCode() & 0xF)
                                                             : demoName(message)));
    return true;
  }
  bool OnMouseDown(gnx::CWindow*, uint32_t, gnx::CPoint&) override {
    if (log) log->push_back(name + ":down");
    return true;
  }
  bool OnDblClick(gnx::CWindow*, uint32_t, gnx::CPoint&) override {
    if (log) log->push_back(name + ":dbl");
    return true;
  }

 private:
  static std::string demoName(gnx::CMessage* message) {
    std::string out;
    for (const char16_t* p = message->GetName()->GetBuffer(); p && *p; ++p) out += static_cast<char>(*p);
    return out;
  }
};

class RecordingClick : public qrl::CMapClickManager {
 public:
  int downs = 0;
  bool OnMouseDown(gnx::CWindow*, uint32_t, gnx::CPoint&) override {
    ++downs;
    return true;
  }
};

class MapUtilTest : public qrl::testing::TownAppTest {
 protected:
  void SetUp() override {
    qrl::testing::TownAppTest::SetUp();
    if (HasFatalFailure()) return;
    m_Tool = new qrl::CMapUtil;
    m_Tool->SetOwner(m_App->GetUtilityManager());
    ASSERT_TRUE(Send(u"SetMapView", Whole(m_View)));
    ASSERT_TRUE(m_App->GetUtilityManager()->RunMessage(u"RunUtility", nullptr, &m_Result, Whole(m_Tool)));
    platform::PumpMessages();
    ASSERT_TRUE(m_Tool->GetMapWnd()->IsValidWindow());
    ASSERT_NE(m_Tool->GetMapWnd()->GetMapper(), nullptr);
  }

  void TearDown() override {
    EXPECT_TRUE(m_App->GetUtilityManager()->StopAllUtilities());
    // Stopped, the tool goes with its sub-tools (the selected-objects manager's handler
    // is known to the window's event source).
    gnx::CPtr<qrl::CMapUtil>(m_Tool).Remove();
    qrl::testing::TownAppTest::TearDown();
  }

  bool Send(const char16_t* name, int64_t p1 = 0, gnx::CAnyObject* sender = nullptr) {
    m_Result = 0;
    return m_Tool->RunMessage(name, sender, &m_Result, p1);
  }
  gnx::CMapper* Mapper() { return m_Tool->GetMapWnd()->GetMapper(); }
  gnx::TLongRect Visible() { return Mapper()->GetCanvas()->GetScaler()->GetVisibleBox(); }
  HWND Wnd() { return m_Tool->GetMapWnd()->GetHandle(); }
  void Press(UINT message, int x = 100, int y = 100) {
    SendMessageW(Wnd(), message, message == WM_RBUTTONDOWN ? MK_RBUTTON : MK_LBUTTON, MAKELPARAM(x, y));
  }

  qrl::CMapUtil* m_Tool = nullptr;
  int64_t m_Result = 0;
};

TEST_F(MapUtilTest, OpensTheTownAndAnswersTheMapMessages) {
  EXPECT_TRUE(m_Tool->IsActive());
  // The renderer and the tools draw on the window's own canvas outside paints too.
  const HDC own = static_cast<HDC>(m_Tool->GetMapWnd()->GetCanvas()->GetDevice());
  ASSERT_NE(own, HDC{0});
  EXPECT_EQ(WindowFromDC(own), Wnd());
  // The town is on the window: a street's pen and a district's fill.
  platform::PumpMessages();
  const HDC dc = GetDC(Wnd());
  RECT client{};
  GetClientRect(Wnd(), &client);
  int streets = 0, districts = 0;
  for (int y = 0; y < client.bottom; y += 2)
    for (int x = 0; x < client.right; x += 2) {
      const uint32_t c = GetPixel(dc, x, y) & 0xFFFFFF;
      streets += c == demomap::kStreetPen;
      districts += c == 0xC8E6C8;
    }
  ReleaseDC(Wnd(), dc);
  EXPECT_GT(streets, 200);
  EXPECT_GT(districts, 2000);
  EXPECT_EQ(Mapper()->GetMode(), gnx::CMapUtilWnd::kModePan);
  EXPECT_TRUE(Mapper()->GetMapView() == m_View);
  gnx::CString caption;
  m_App->GetMainFrame()->GetTitle(caption);
  EXPECT_NE(std::u16string(caption.GetBuffer()).find(u" - "), std::u16string::npos) << "name and the view's alias";

  struct TCase {
    const char16_t* name;
    int64_t p1;
    int64_t result;
  };
  const TCase cases[] = {
      {u"GetType", 0, 1},
      {u"GetSipBtn", 0, 0},
      {u"IsMapVisible", 0, 1},
      {u"GetMapView", 0, Whole(m_View)},
      {u"GetUtility", Whole(u"CMapUtility"), Whole(m_Tool)},
      {u"GetCanvas", 0, Whole(m_Tool->GetMapWnd()->GetCanvas())},
      {u"GetMapCanvas", 0, Whole(Mapper()->GetCanvas())},
      {u"UnselectAll", 0, 1},
  };
  for (const TCase& c : cases) {
    EXPECT_TRUE(Send(c.name, c.p1));
    EXPECT_EQ(m_Result, c.result) << platform::ToUtf8(c.name);
  }
  // The class name is not the key: the manager gets it, and answers nothing.
  Send(u"GetUtility", Whole(u"CMapUtil"));
  EXPECT_EQ(m_Result, 0);
  m_Result = 0;
  Send(u"GetUtility", Whole(u"CGpsUtility"));
  EXPECT_NE(m_Result, 0);
  EXPECT_EQ(reinterpret_cast<gnx::CAnyUtility*>(m_Result)->GetOwner(), m_Tool);
}

TEST_F(MapUtilTest, ArrowKeysScrollOnePageAsTheirTableSays) {
  struct TCase {
    int key;
    bool vertical, forward;
  } const cases[] = {{VK_LEFT, false, true}, {VK_UP, true, true}, {VK_RIGHT, false, false}, {VK_DOWN, true, false}};
  SetFocus(Wnd());
  ASSERT_EQ(GetFocus(), Wnd());
  // A part of the town in the middle, so that a page fits on every side.
  const gnx::TLongRect whole = Visible();
  const int32_t w = (whole.MaxX - whole.MinX) / 8, h = (whole.MaxY - whole.MinY) / 8;
  const int32_t cx = (whole.MinX + whole.MaxX) / 2, cy = (whole.MinY + whole.MaxY) / 2;
  Mapper()->SetVisibleRect(cx - w, cy - h, cx + w, cy + h, false);
  const gnx::TLongRect start = Visible();
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.key);
    Mapper()->SetVisibleRect(start.MinX, start.MinY, start.MaxX, start.MaxY, false);
    platform::InjectKey(c.key);
    platform::PumpMessages();
    const gnx::TLongRect byKey = Visible();
    EXPECT_FALSE(gnx::SameBox(byKey, start)) << "the key moved the map";
    Mapper()->SetVisibleRect(start.MinX, start.MinY, start.MaxX, start.MaxY, false);
    Mapper()->ScrollPage(c.vertical, c.forward);
    EXPECT_TRUE(gnx::SameBox(Visible(), byKey));
  }
  // Other keys do nothing.
  Mapper()->SetVisibleRect(start.MinX, start.MinY, start.MaxX, start.MaxY, false);
  platform::InjectKey('A');
  platform::PumpMessages();
  EXPECT_TRUE(gnx::SameBox(Visible(), start));
}

TEST_F(MapUtilTest, SetVisibleRectOrdersAndWidens) {
  EXPECT_FALSE(Send(u"SetVisibleRect", 0));
  struct TCase {
    gnx::TLongRect asked, wanted;
  } const cases[] = {
      {{100, 100, 100, 100}, {-200, -200, 400, 400}},
      {{500, 40, 100, 10}, {100, 10, 500, 40}},
  };
  for (const TCase& c : cases) {
    gnx::TLongRect asked = c.asked;
    EXPECT_TRUE(Send(u"SetVisibleRect", Whole(&asked)));
    // The renderer keeps the window's proportions: the box it shows holds the wanted
    // one, centred on it.
    const gnx::TLongRect v = Visible();
    EXPECT_LE(v.MinX, c.wanted.MinX);
    EXPECT_LE(v.MinY, c.wanted.MinY);
    EXPECT_GE(v.MaxX, c.wanted.MaxX);
    EXPECT_GE(v.MaxY, c.wanted.MaxY);
    EXPECT_NEAR((v.MinX + v.MaxX) / 2, (c.wanted.MinX + c.wanted.MaxX) / 2, 2);
    EXPECT_NEAR((v.MinY + v.MaxY) / 2, (c.wanted.MinY + c.wanted.MaxY) / 2, 2);
    EXPECT_LT(v.MaxX - v.MinX, 4 * (c.wanted.MaxX - c.wanted.MinX)) << "not the whole town";
  }
  EXPECT_TRUE(m_Tool->GetMapWnd()->GetHistory().HasPrevious());
}

// Scaling to objects gives each side the margin of its own extent: a wide, flat pair
// wants three quarters of its width left and right and the fixed margin above and
// below, a tall, narrow one the other way round.
TEST_F(MapUtilTest, ScalingToObjectsTakesEachMarginFromItsOwnExtent) {
  const gnx::TLongRect whole = Visible();
  const int32_t cx = (whole.MinX + whole.MaxX) / 2, cy = (whole.MinY + whole.MaxY) / 2;
  const double metres = m_View->GetProjectionOrDefault()->GetMetresInUnit();
  struct TCase {
    const char* name;
    int32_t dx, dy;  // from the first object to the second
  } const cases[] = {{"wide and flat", 600, 10}, {"tall and narrow", 10, 600}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    gnx::CPtr<gnx::CPtrArray<gnx::CGeoType>> objects(new gnx::CPtrArray<gnx::CGeoType>);
    objects->Append(new gnx::CGeoPoint(static_cast<TCoord>(cx - c.dx / 2), static_cast<TCoord>(cy - c.dy / 2)));
    objects->Append(new gnx::CGeoPoint(static_cast<TCoord>(cx + c.dx / 2), static_cast<TCoord>(cy + c.dy / 2)));
    ASSERT_TRUE(Send(u"Scale", Whole(objects.Get())));
    const int32_t mx = gnx::CMapUtilWnd::ScaleMargin(metres, c.dx);
    const int32_t my = gnx::CMapUtilWnd::ScaleMargin(metres, c.dy);
    ASSERT_GT(std::abs(mx - my), 100) << "the two margins tell apart";
    const gnx::TLongRect v = Visible();
    EXPECT_LE(v.MinX, cx - c.dx / 2 - mx);
    EXPECT_GE(v.MaxX, cx + c.dx / 2 + mx);
    EXPECT_LE(v.MinY, cy - c.dy / 2 - my);
    EXPECT_GE(v.MaxY, cy + c.dy / 2 + my);
    objects.Remove();
  }
}

TEST_F(MapUtilTest, MapViewChangesSaveBoxesAndClearTheHistory) {
  gnx::TLongRect asked(-300, -300, 300, 300);
  Send(u"SetVisibleRect", Whole(&asked));
  ASSERT_TRUE(m_Tool->GetMapWnd()->GetHistory().HasPrevious());
  // The same view again: nothing saved, history kept.
  Send(u"SetMapView", Whole(m_View));
  EXPECT_EQ(m_Tool->GetSavedBoxCount(), 0u);
  EXPECT_TRUE(m_Tool->GetMapWnd()->GetHistory().HasPrevious());

  const gnx::TLongRect townBox = m_Tool->GetMapWnd()->VisibleBox();
  std::vector<gnx::CPtr<gnx::CMapView>> others;
  for (int i = 0; i < 100; ++i) {
    others.emplace_back(new gnx::CMapView);
    others.back()->GetName() = gnx::CString((u"view " + platform::FromUtf8(std::to_string(i))).c_str());
    m_Tool->ChangeMapView(others.back().Get());
    EXPECT_FALSE(m_Tool->GetMapWnd()->GetHistory().HasPrevious());
    if (i == 0) {
      gnx::TLongRect saved;
      ASSERT_TRUE(m_Tool->GetSavedBox(m_View->GetName(), saved));
      EXPECT_TRUE(gnx::SameBox(saved, townBox));
    }
  }
  EXPECT_EQ(m_Tool->GetSavedBoxCount(), 100u);
  // The 101st name forgets them all; the town then comes back without a box.
  m_Tool->ChangeMapView(m_View);
  EXPECT_EQ(m_Tool->GetSavedBoxCount(), 0u);
  EXPECT_TRUE(gnx::SameBox(m_Tool->GetMapWnd()->VisibleBox(), gnx::TLongRect()));
}

TEST_F(MapUtilTest, PenInputGoesByModeAndHolder) {
  std::vector<std::string> log;
  auto* holder = new RecordingTool;
  gnx::CPtr<qrl::CQuorlanUtility> keep(holder);
  holder->log = &log;
  holder->name = "holder";
  Send(u"GetInput", Whole(static_cast<gnx::CWindowEventEx*>(holder)), holder);
  ASSERT_EQ(m_Tool->GetMapWnd()->GetInputOwner(), holder);

  // Pan mode with a holder: the holder gets the press, the map does not move.
  const gnx::TLongRect before = Visible();
  Press(WM_LBUTTONDOWN);
  EXPECT_EQ(log, std::vector<std::string>{"holder:down"});
  EXPECT_TRUE(gnx::SameBox(Visible(), before));
  // A zoom mode: the renderer gets it even while the holder holds the input.
  log.clear();
  m_Tool->GetMapWnd()->ExecuteCommand(qrl::CMapUtil::kZoomIn);
  ASSERT_EQ(Mapper()->GetMode(), gnx::CMapUtilWnd::kModeZoomIn);
  Press(WM_LBUTTONDOWN);
  EXPECT_TRUE(log.empty());
  // A right press drops the rectangle and stays in the mode.
  Press(WM_RBUTTONDOWN);
  EXPECT_EQ(Mapper()->GetMode(), gnx::CMapUtilWnd::kModeZoomIn);
  Press(WM_LBUTTONUP);
  m_Tool->GetMapWnd()->ExecuteCommand(qrl::CMapUtil::kZoomIn);
  EXPECT_EQ(Mapper()->GetMode(), gnx::CMapUtilWnd::kModePan);

  // Another handler takes the input: the previous holder hears of it.
  auto* click = new RecordingClick;
  gnx::CPtr<qrl::CQuorlanUtility> keepClick(click);
  log.clear();
  Send(u"GetInput", Whole(static_cast<gnx::CWindowEventEx*>(click)), click);
  EXPECT_EQ(log, std::vector<std::string>{"holder:InputChanged"});
  Press(WM_LBUTTONDOWN);
  EXPECT_EQ(click->downs, 1);
  EXPECT_TRUE(gnx::SameBox(Visible(), before)) << "the map is not panned";
  Send(u"ReleaseInput", Whole(static_cast<gnx::CWindowEventEx*>(holder)));
  EXPECT_EQ(m_Tool->GetMapWnd()->GetInputOwner(), click) << "only the holder releases";
  Send(u"ReleaseInput", Whole(static_cast<gnx::CWindowEventEx*>(click)));
  EXPECT_EQ(m_Tool->GetMapWnd()->GetInputHandler(), nullptr);

  // Without a holder a double tap centres the map there.
  Press(WM_LBUTTONDBLCLK, 10, 10);
  const gnx::TLongRect after = Visible();
  EXPECT_FALSE(gnx::SameBox(after, before));
}

TEST_F(MapUtilTest, DrawingNotificationsReachTasksThenTheHolder) {
  std::vector<std::string> log;
  auto* task = new RecordingTool;
  auto* holder = new RecordingTool;
  gnx::CPtr<qrl::CQuorlanUtility> keepTask(task), keepHolder(holder);
  task->log = holder->log = &log;
  task->name = "task";
  holder->name = "holder";
  Send(u"AttachTask", Whole(static_cast<gnx::CWindowEventEx*>(task)), task);
  Send(u"AttachTask", Whole(static_cast<gnx::CWindowEventEx*>(task)), task);
  Send(u"AttachTask", Whole(static_cast<gnx::CWindowEventEx*>(holder)), holder);
  Send(u"GetInput", Whole(static_cast<gnx::CWindowEventEx*>(holder)), holder);
  // The route tool, its task and the selected-objects manager, attached at activation.
  const uint32_t standing = 3;
  EXPECT_EQ(m_Tool->GetMapWnd()->GetTaskOwners()->GetCount(), standing + 3);
  log.clear();
  gnx::CMessage draw(u"", gnx::CMapper::kMsgDrawData, nullptr, 0, 0, 0, 0);
  EXPECT_TRUE(m_Tool->GetMapWnd()->RunMessage(&draw));
  EXPECT_EQ(log, (std::vector<std::string>{"task:2", "task:2", "holder:2"}));

  Send(u"DetachTask", Whole(static_cast<gnx::CWindowEventEx*>(task)), task);
  Send(u"DetachTask", Whole(static_cast<gnx::CWindowEventEx*>(task)), task);
  Send(u"DetachTask", Whole(static_cast<gnx::CWindowEventEx*>(holder)), holder);
  Send(u"ReleaseInput", Whole(static_cast<gnx::CWindowEventEx*>(holder)));
  EXPECT_EQ(m_Tool->GetMapWnd()->GetTaskOwners()->GetCount(), standing);
}

// Hears the selected-objects manager's handler pass events on.
class HandlerListener : public gnx::CWindowEventEx {
 public:
  std::vector<std::string> heard;
  bool OnMouseDown(gnx::CWindow* window, uint32_t, gnx::CPoint&) override { return Hear("down", window); }
  bool OnMouseUp(gnx::CWindow* window, uint32_t, gnx::CPoint&) override { return Hear("up", window); }
  bool OnDblClick(gnx::CWindow* window, uint32_t, gnx::CPoint&) override { return Hear("dbl", window); }

 private:
  bool Hear(const char* what, gnx::CWindow* window) {
    heard.push_back(std::string(what) + (window ? "(window)" : ""));
    return false;
  }
};

TEST_F(MapUtilTest, TheSelectionManagersHandlerHearsTheMapWindowsPressesInEveryState) {
  qrl::CMapperWndEvent* handler = nullptr;
  for (gnx::CUIEventHandler* h : m_Tool->GetMapWnd()->GetEventSource()->Handlers())
    if (auto* found = dynamic_cast<qrl::CMapperWndEvent*>(h)) handler = found;
  ASSERT_NE(handler, nullptr) << "attached at the manager's activation";
  ASSERT_NE(handler->GetManager(), nullptr);
  HandlerListener listener;
  handler->GetEventSource()->AttachEvent(&listener);
  for (int32_t state : {1, 3}) {
    SCOPED_TRACE(state);
    handler->GetManager()->SetState(state);
    listener.heard.clear();
    Press(WM_RBUTTONDOWN);
    SendMessageW(Wnd(), WM_RBUTTONUP, 0, MAKELPARAM(100, 100));
    Press(WM_LBUTTONDBLCLK, 10, 10);
    EXPECT_EQ(listener.heard, (std::vector<std::string>{"down", "up", "dbl"})) << "passed on without the window";
  }
  handler->GetManager()->SetState(1);
  handler->GetEventSource()->DetachEvent(&listener);
}

TEST_F(MapUtilTest, CommandsSwitchDistanceAndFullScreen) {
  qrl::CQuorlanCommand distance(m_Tool, nullptr, qrl::CMapUtil::kDistance, nullptr);
  m_Tool->OnCommand(&distance, nullptr);
  ASSERT_NE(m_Tool->GetDistanceUtility(), nullptr);
  EXPECT_TRUE(m_Tool->OnUpdateCommand(&distance));
  EXPECT_TRUE(distance.IsChecked());
  m_Tool->OnCommand(&distance, nullptr);
  EXPECT_EQ(m_Tool->GetDistanceUtility(), nullptr);
  m_Tool->OnUpdateCommand(&distance);
  EXPECT_FALSE(distance.IsChecked());

  // The menu's application part never offers "Previous fragment".
  gnx::TLongRect asked(-300, -300, 300, 300);
  Send(u"SetVisibleRect", Whole(&asked));
  ASSERT_TRUE(m_Tool->GetMapWnd()->GetHistory().HasPrevious());
  gnx::CArray<gnx::CAnyCommand> menu, map;
  m_Tool->GetMenuCommands(&menu);
  m_Tool->GetMapMenuCommands(&map);
  std::vector<int32_t> menuIds, mapIds;
  for (uint32_t i = 0; i < menu.GetCount(); ++i)
    menuIds.push_back(static_cast<qrl::CQuorlanCommand*>(menu.GetAt(i))->GetCommandId());
  for (uint32_t i = 0; i < map.GetCount(); ++i)
    mapIds.push_back(static_cast<qrl::CQuorlanCommand*>(map.GetAt(i))->GetCommandId());
  EXPECT_EQ(mapIds, (std::vector<int32_t>{323, 322, 324, 151, 0, 544, 545}));
  EXPECT_EQ(menuIds, (std::vector<int32_t>{352, 353, 0, 304}));

  gnx::CWindow* frame = m_App->GetMainFrame();
  gnx::CRect before;
  frame->GetWindowRect(&before);
  qrl::CQuorlanCommand full(m_Tool, nullptr, qrl::CMapUtil::kFullScreen, nullptr);
  m_Tool->OnCommand(&full, nullptr);
  EXPECT_TRUE(m_Tool->IsFullScreen());
  const RECT& saved = gnx::CMapUtilWnd::SavedFrameRect();
  EXPECT_EQ(saved.left, before.GetMinX());
  EXPECT_EQ(saved.bottom, before.GetMaxY());
  Press(WM_LBUTTONDBLCLK, 10, 10);
  EXPECT_FALSE(m_Tool->IsFullScreen()) << "the double tap only leaves full screen";
  gnx::CRect restored;
  frame->GetWindowRect(&restored);
  EXPECT_EQ(restored.GetMinY(), before.GetMinY());
  const gnx::TLongRect left = Visible();
  Press(WM_LBUTTONDBLCLK, 10, 10);
  EXPECT_FALSE(gnx::SameBox(Visible(), left)) << "the next one centres the map";
}

TEST_F(MapUtilTest, EveryNewMapWindowCarriesItsOwnDeviceContext) {
  // Closed and run again, the tool makes a new system window: the canvas follows it.
  qrl::CUtilityManager* manager = m_App->GetUtilityManager();
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    const HDC own = static_cast<HDC>(m_Tool->GetMapWnd()->GetCanvas()->GetDevice());
    ASSERT_NE(own, HDC{0});
    EXPECT_EQ(WindowFromDC(own), Wnd());
    ASSERT_TRUE(manager->RunMessage(u"StopUtility", nullptr, &m_Result, Whole(m_Tool), 0, 1));
    platform::PumpMessages();
    EXPECT_FALSE(m_Tool->GetMapWnd()->IsValidWindow());
    ASSERT_TRUE(manager->RunMessage(u"RunUtility", nullptr, &m_Result, Whole(m_Tool)));
    platform::PumpMessages();
    ASSERT_TRUE(m_Tool->GetMapWnd()->IsValidWindow());
  }
}

TEST_F(MapUtilTest, AMapWindowDestroyedWithoutClosingLetsGoOfItsRenderer) {
  // As at the program's end: the window goes without a close, and the tool holding it
  // lives in the kernel heap, whose end runs no destructor.
  ASSERT_NE(m_Tool->GetMapWnd()->GetMapper(), nullptr);
  m_Tool->GetMapWnd()->DestroyWindow();
  platform::PumpMessages();
  EXPECT_FALSE(m_Tool->GetMapWnd()->IsValidWindow());
  EXPECT_EQ(m_Tool->GetMapWnd()->GetMapper(), nullptr);
}

TEST_F(MapUtilTest, ADistanceToolStoppedByAnotherInputHolderIsForgotten) {
  qrl::CQuorlanCommand distance(m_Tool, nullptr, qrl::CMapUtil::kDistance, nullptr);
  m_Tool->OnCommand(&distance, nullptr);
  gnx::CPtr<gnx::CAnyUtility> first(m_Tool->GetDistanceUtility());
  ASSERT_TRUE(first && first->IsActive());
  // Another tool takes the pen: the measurement stops itself.
  auto* click = new RecordingClick;
  gnx::CPtr<qrl::CQuorlanUtility> keepClick(click);
  Send(u"GetInput", Whole(static_cast<gnx::CWindowEventEx*>(click)), click);
  EXPECT_FALSE(first->IsActive());
  m_Tool->OnUpdateCommand(&distance);
  EXPECT_FALSE(distance.IsChecked()) << "the button no longer shows a measurement";
  // One press starts a new measurement.
  m_Tool->OnCommand(&distance, nullptr);
  ASSERT_NE(m_Tool->GetDistanceUtility(), nullptr);
  EXPECT_NE(m_Tool->GetDistanceUtility(), first.Get());
  EXPECT_TRUE(m_Tool->GetDistanceUtility()->IsActive());
  m_Tool->OnUpdateCommand(&distance);
  EXPECT_TRUE(distance.IsChecked());
  Send(u"ReleaseInput", Whole(static_cast<gnx::CWindowEventEx*>(click)));
}

}  // namespace
}  // namespace shelltest

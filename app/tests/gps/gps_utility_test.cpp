// The GPS utility's state machine, its menu and where it hands the fixes, driven by
// commands as the menu, the callback window and the timer give them, with a recording
// map tool as owner.
#include "gps/gps_utility.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "gnx/client.h"
#include "gnx/message.h"
#include "gnx/message_param.h"
#include "gnxgeo/geo_projection.h"
#include "gnxgeo/layer.h"
#include "gnxgeo/layer_view_ex.h"
#include "gnxgeo/map_view.h"
#include "gnxgraphics/canvas.h"
#include "gnxgraphics/scaler.h"
#include "gps/gps_tools.h"
#include "gps/state_values.h"
#include "mapview/map_tasks.h"
#include "nmea_service_support.h"
#include "nmea_test_support.h"
#include "platform/gdi.h"
#include "platform/gdi/window_dc.h"
#include "platform/input.h"
#include "platform/painting.h"
#include "platform/scripted_answers.h"
#include "shell/program_ids.h"
#include "shell/quorlan_msg_box.h"
#include "tracks/track_point.h"

namespace qrl::testing {
namespace {

using gnx::Whole;

// A tool that notes the commands handed to it.
class CRecordingTool : public CQuorlanUtility {
 public:
  CRecordingTool() { SetStyle(1); }
  bool OnCommand(CQuorlanCommand* command, gnx::CAnyObject*) override {
    m_Commands.push_back(command->GetCommandId());
    return true;
  }
  std::vector<int32_t> m_Commands;
};

// Answers "GetRoute" with a route when it holds one.
class CRouteTool : public CQuorlanUtility {
 public:
  bool DoMessage(gnx::CMessage* message) override {
    if (message->IsName(u"GetRoute")) {
      message->SetResult(m_HasRoute ? 1 : 0);
      return true;
    }
    return CQuorlanUtility::DoMessage(message);
  }
  bool m_HasRoute = false;
};

// The map tool as the GPS utility sees it: notes every message by name and answers the
// active tool and the route tool.
class CRecordingOwner : public CQuorlanUtility {
 public:
  bool DoMessage(gnx::CMessage* message) override {
    const std::u16string name = message->GetName()->GetBuffer() ? message->GetName()->GetBuffer() : u"";
    if (name.empty() || name == u"IsMapVisibleEx") return false;  // no tool answers it
    if (name == u"GetActiveUtility") {
      message->SetResult(Whole(m_Active));
      return true;
    }
    if (name == u"GetUtility") {
      message->SetResult(Whole(&m_RouteTool));
      return true;
    }
    if (name == u"GetMapView" && m_View) {
      message->SetResult(Whole(m_View));
      return true;
    }
    if (name == u"GetCanvas" && m_Canvas) {
      message->SetResult(Whole(m_Canvas));
      return true;
    }
    if (name == u"IsMapVisible") {
      message->SetResult(m_MapVisible ? 1 : 0);
      return true;
    }
    m_Messages.push_back(platform::ToUtf8(name));
    if (name == u"SetVisibleRect") m_Rects.push_back(*reinterpret_cast<const gnx::TLongRect*>(message->GetParam1()));
    if (name == u"RunUtility") m_Run.push_back(reinterpret_cast<gnx::CAnyUtility*>(message->GetParam1()));
    return true;
  }
  std::vector<std::string> m_Messages;
  std::vector<gnx::CAnyUtility*> m_Run;
  gnx::CAnyUtility* m_Active = nullptr;
  CRouteTool m_RouteTool;
  gnx::CMapView* m_View = nullptr;
  gnx::CCanvas* m_Canvas = nullptr;
  bool m_MapVisible = false;
  std::vector<gnx::TLongRect> m_Rects;
};

class GpsUtilityTest : public NmeaServiceTest {
 protected:
  void SetUp() override {
    NmeaServiceTest::SetUp();
    Fresh();
  }
  void TearDown() override {
    Drop();
    NmeaServiceTest::TearDown();
  }
  // A new utility and clean records, for each row of a table.
  void Fresh() {
    Drop();
    m_Gps = new CGpsUtility;
    m_Gps->SetOwner(&m_Owner);
    m_Owner.m_Messages.clear();
    m_Owner.m_Run.clear();
    m_Owner.m_Active = &m_Tool;
    m_Tool.m_Commands.clear();
  }
  void Drop() {
    if (!m_Gps) return;
    m_Gps->GetNmeaService().Stop(false);
    m_Gps->StopTimer();
    Pump();  // the service's last posts point into its parser
    m_Gps.Remove();
    m_Got.clear();
    // The managers' layers are made in named transactions of the client, which the
    // light heap does not outlive.
    if (gnx::CClient* client = gnx::CAnyObject::GetClient()) client->EndTransactions();
  }
  // The service reading a paced replay that waits on the stepped clock: it runs until
  // stopped. Its posts go to the test's recording window.
  void RunService() {
    InstallClock();
    const std::string path =
        WriteFile("utility.nmea", Sentence("GPRMC,120000,A,4807.038,N,01131.000,E,10.0,90.0,170526,,") +
                                      Sentence("GPRMC,121000,A,4807.038,N,01131.000,E,10.0,90.0,170526,,"));
    CNmeaService& service = m_Gps->GetNmeaService();
    service.SetHandlers(m_Window.Get(), &m_Window->m_Position, &m_Window->m_Satellites, &m_Busy);
    service.SetEmulation(1);
    service.SetEmulationFile(Text(path));
    service.SetEmulationSpeed(100);
    ASSERT_TRUE(service.Start());
    ASSERT_TRUE(service.IsRunning());
  }
  // A service that cannot start: its replay file is missing.
  void BreakService() {
    m_Gps->GetNmeaService().SetEmulation(1);
    m_Gps->GetNmeaService().SetEmulationFile(Text(SysDir() + "missing.nmea"));
  }
  bool Command(int32_t id, gnx::CAnyObject* object = nullptr) {
    CQuorlanCommand command(nullptr, nullptr, id, nullptr);
    return m_Gps->OnCommand(&command, object);
  }
  std::vector<int32_t> Menu() {
    gnx::CArray<gnx::CAnyCommand> commands;
    m_Gps->GetMenuCommands(&commands);
    std::vector<int32_t> ids;
    for (uint32_t i = 0; i < commands.GetCount(); ++i)
      ids.push_back(static_cast<CQuorlanCommand*>(commands.GetAt(i))->GetCommandId());
    return ids;
  }

  CRecordingOwner m_Owner;
  CRecordingTool m_Tool;
  gnx::CPtr<CGpsUtility> m_Gps;
};

using Strings = std::vector<std::string>;

TEST_F(GpsUtilityTest, TransitionTable) {
  struct TRow {
    int32_t state;
    int32_t command;
    bool running;
    int32_t expected;
    Strings messages;
    uint32_t timer;
    std::vector<int32_t> forwarded;  // commands the active tool got
  };
  const TRow rows[] = {
      // Tracing on a running service: the entry forwards 1025 with no record.
      {0, 1025, true, 2, {"AttachTask"}, 1000, {1025}},
      // Connecting to a source that does not open: idle with its one-second timer.
      {0, 1025, false, 1, {"AttachTask"}, 1000, {}},
      {1, 1025, true, 2, {"AttachTask"}, 1000, {1025}},
      {4, 1031, false, 2, {"GpsConnect"}, 0, {1025}},
      {4, 1025, false, 1, {}, 1000, {}},
      {4, 1038, false, 1, {}, 1000, {}},
      // Not started: running seconds -1 gives up.
      {4, 1033, false, 1, {}, 1000, {}},
      // Stop tracing: idle without the timer; the service keeps running.
      {2, 1038, true, 1, {}, 0, {1038}},
      {2, 1032, true, 1, {}, 1000, {1032}},
      {2, 1034, true, 2, {}, 0, {1034}},
      {2, 1033, true, 2, {}, 0, {}},
      {1, 1033, false, 0, {"DetachTask"}, 0, {}},
      // Navigation without a running service does nothing.
      {0, 1026, false, 0, {}, 0, {}},
      {1, 1026, false, 1, {}, 0, {}},
      {2, 1026, false, 2, {}, 0, {}},
      // Navigation settings: idle in every state, no entry action.
      {0, 1024, false, 1, {"RunUtility"}, 0, {}},
      {2, 1024, true, 1, {"RunUtility"}, 0, {}},
      {4, 1024, false, 1, {"RunUtility"}, 0, {}},
      {0, 1028, false, 0, {"RunUtility"}, 0, {}},
      {2, 1029, true, 2, {"RunUtility"}, 0, {}},
      // The receiver lost and back: GPS work goes on, and what shows it is told; off
      // too while the reader runs (its silence ended tracing, the reader reads on).
      {2, 1040, true, 2, {}, 0, {1040}},
      {2, 1041, true, 2, {}, 0, {1041}},
      {1, 1040, true, 1, {}, 0, {1040}},
      {0, 1040, false, 0, {}, 0, {}},
      {0, 1041, true, 0, {}, 0, {1041}},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(::testing::Message() << "state " << row.state << " command " << row.command);
    Fresh();
    if (row.running) RunService();
    else BreakService();
    m_Gps->SetState(row.state);
    EXPECT_TRUE(Command(row.command));
    EXPECT_EQ(m_Gps->GetState(), row.expected);
    EXPECT_EQ(m_Owner.m_Messages, row.messages);
    EXPECT_EQ(m_Gps->GetTimerPeriod(), row.timer);
    EXPECT_EQ(m_Tool.m_Commands, row.forwarded);
    EXPECT_EQ(m_Gps->GetNmeaService().IsRunning(), row.running) << "1038, 1024 leave the service running";
  }
}

TEST_F(GpsUtilityTest, ConnectingGivesUpOnlyAfterFourSeconds) {
  RunService();
  m_Gps->SetState(4);
  m_Clock.AdvanceMs(4000);
  Command(qrl::kCmdGpsTick);
  EXPECT_EQ(m_Gps->GetState(), 4) << "exactly 4.0 s restarts the timer";
  EXPECT_EQ(m_Gps->GetTimerPeriod(), 1000u);
  m_Clock.AdvanceMs(1);
  Command(qrl::kCmdGpsTick);
  EXPECT_EQ(m_Gps->GetState(), 1);
  EXPECT_FALSE(m_Gps->GetNmeaService().IsRunning());
  ASSERT_TRUE(PumpUntil([&] { return !m_Got.empty() && m_Got.back().message == 1032; }))
      << "stopped with notification";
  // One second later (the timer's tick) the utility is off and detached.
  m_Gps->OnTimer(1000);
  EXPECT_EQ(m_Gps->GetState(), 0);
  EXPECT_EQ(m_Owner.m_Messages, Strings{"DetachTask"});
  EXPECT_EQ(m_Gps->GetTimerPeriod(), 0u);
  EXPECT_FALSE(m_Gps->IsActive());
}

TEST_F(GpsUtilityTest, NavigationStartsAndStopsOnRunningService) {
  RunService();
  m_Gps->SetState(1);
  Command(qrl::kCmdNavigation);
  EXPECT_EQ(m_Gps->GetState(), 3);
  ASSERT_NE(m_Gps->GetNavigation(), nullptr);
  ASSERT_EQ(m_Owner.m_Run.size(), 1u);
  EXPECT_EQ(m_Owner.m_Run[0], m_Gps->GetNavigation());
  EXPECT_EQ(m_Gps->GetTimerPeriod(), 1000u);
  // While guidance is held, 1024 stops it first.
  m_Owner.m_Messages.clear();
  Command(qrl::kCmdNavigationSettings);
  EXPECT_EQ(m_Gps->GetState(), 1);
  EXPECT_EQ(m_Gps->GetNavigation(), nullptr);
  EXPECT_EQ(m_Owner.m_Messages, (Strings{"StopUtility", "GetMapView", "SetVisibleRect", "RunUtility"}));
  // Again, and stop back to tracing with 1025: no entry action, nothing forwarded.
  Command(qrl::kCmdNavigation);
  m_Owner.m_Messages.clear();
  Command(qrl::kCmdTracing);
  EXPECT_EQ(m_Gps->GetState(), 2);
  EXPECT_EQ(m_Owner.m_Messages, (Strings{"StopUtility", "GetMapView", "RunMapper", "SetVisibleRect"}));
  EXPECT_TRUE(m_Tool.m_Commands.empty());
}

TEST_F(GpsUtilityTest, MenuByToolState) {
  CQuorlanStartGpsUtility startTool;
  CQuorlanNavigationSettingUtility settingsTool;
  struct TRow {
    bool running;
    int32_t state;
    bool route;
    gnx::CAnyUtility* active;
    std::vector<int32_t> menu;
  };
  const TRow rows[] = {
      {false, 0, false, &m_Tool, {1029, 0, 1024, 1028}},
      {false, 2, true, &m_Tool, {1029, 0, 1024, 1028}},
      {false, 3, true, nullptr, {1029, 0, 1024, 1028}},
      {true, 0, true, &m_Tool, {1029, 0, 1024, 1028}},
      {true, 4, true, &m_Tool, {1029, 0, 1024, 1028}},
      {true, 1, false, &m_Tool, {1025, 0, 1029, 0, 1024, 1028}},
      {true, 1, true, &m_Tool, {1026, 1025, 0, 1029, 0, 1024, 1028}},
      {true, 2, true, &m_Tool, {1026, 1038, 0, 1029, 0, 1024, 1028}},
      {true, 2, false, &startTool, {1038, 0, 1029, 0, 1024}},
      {true, 3, true, &settingsTool, {1027, 1025, 0, 1029, 0, 1028}},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(::testing::Message() << "running " << row.running << " state " << row.state);
    Fresh();
    if (row.running) RunService();
    m_Gps->SetState(row.state);
    m_Owner.m_RouteTool.m_HasRoute = row.route;
    m_Owner.m_Active = row.active;
    EXPECT_EQ(Menu(), row.menu);
  }
}

class CClickManagerKind : public CMapClickManager {};

TEST_F(GpsUtilityTest, FixesGoToTheActiveToolUnlessAClickManager) {
  RunService();
  CMapClickManager clicks;
  CClickManagerKind derived;
  CCoordGpsData fix;
  fix.m_Latitude = 48.1;
  fix.m_Longitude = 11.5;
  m_Gps->SetState(2);
  Command(qrl::kCmdPosition, &fix);
  EXPECT_EQ(m_Tool.m_Commands, std::vector<int32_t>{1030});
  m_Owner.m_Active = &clicks;
  Command(qrl::kCmdPosition, &fix);  // a click manager of exactly that class gets nothing
  m_Owner.m_Active = &derived;
  EXPECT_NO_FATAL_FAILURE(Command(qrl::kCmdPosition, &fix));
  m_Owner.m_Active = &m_Gps->GetTrackManager();
  Command(qrl::kCmdPosition, &fix);
  EXPECT_EQ(m_Gps->GetState(), 2);
}

TEST_F(GpsUtilityTest, CallbackEventsAndMessagesReachTheStateMachine) {
  RunService();
  m_Gps->SetState(4);
  int64_t result = 0;
  ASSERT_TRUE(m_Gps->RunMessage(1031, nullptr, &result));
  EXPECT_EQ(m_Gps->GetState(), 2);
  ASSERT_TRUE(m_Gps->RunMessage(u"GetUtility", nullptr, &result, Whole(u"CGpsUtility")));
  EXPECT_EQ(result, Whole(m_Gps.Get()));
  EXPECT_TRUE(m_Gps->OnGpsCommand(1032, nullptr));
  EXPECT_EQ(m_Gps->GetState(), 1);
  CTrackPoint point;
  point.SetValue(120, -40);
  Command(qrl::kCmdTrackPoint, &point);  // idle: the marker's place becomes the track point's
  int16_t x = 0, y = 0;
  m_Gps->GetMarkerPos(x, y);
  EXPECT_EQ(x, 120);
  EXPECT_EQ(y, -40);
  gnx::CString name;
  ASSERT_TRUE(m_Gps->GetSettingName(name));
  EXPECT_EQ(std::u16string(name.GetBuffer()), u"qrlgpsutility");
}

// "Tracing" from the menu without the GPS start tool: the utility starts the service
// through its callback window, and the first sentence ends the connecting state.
TEST_F(GpsUtilityTest, TracingFromTheMenuConnects) {
  // The second fix is ten minutes later: the replay does not end while the test runs.
  const std::string path =
      WriteFile("menu.nmea", Sentence("GPRMC,120000,A,4807.038,N,01131.000,E,10.0,90.0,170526,,") +
                                 Sentence("GPRMC,121000,A,4807.038,N,01131.000,E,10.0,90.0,170526,,"));
  gnx::CNmeaServiceCallBackWnd& window = m_Gps->GetCallBackWnd();
  const gnx::CRect rect(0, 0, 0, 0);
  ASSERT_TRUE(window.Create(u"GpsCallBack", &rect, HWND{0}, -1, gnx::kPopupWindow, gnx::kNoBorder));
  window.SetGpsUtility(m_Gps.Get());
  CNmeaService& service = m_Gps->GetNmeaService();
  service.SetEmulation(1);
  service.SetEmulationFile(Text(path));
  m_Gps->SetState(1);
  Command(qrl::kCmdTracing);
  EXPECT_EQ(m_Gps->GetState(), 4) << "connecting";
  ASSERT_TRUE(PumpUntil([&] { return m_Gps->GetState() != 4; }));
  EXPECT_EQ(m_Gps->GetState(), 2) << "tracing, not given up";
  EXPECT_EQ(m_Owner.m_Messages.back(), "GpsConnect");
  service.Stop(false);
  Pump();
  window.DestroyWindow();
}

TEST_F(GpsUtilityTest, NoDataBoxDispatchesPostedFixesThenIdles) {
  RunService();
  gnx::CNmeaServiceCallBackWnd& window = m_Gps->GetCallBackWnd();
  const gnx::CRect rect(0, 0, 0, 0);
  ASSERT_TRUE(window.Create(u"GpsCallBack", &rect, HWND{0}, -1, gnx::kPopupWindow, gnx::kNoBorder));
  m_Gps->SetState(2);
  CCoordGpsData fixes[5];
  for (int i = 0; i < 5; ++i) {
    fixes[i].m_Latitude = 48.1 + i * 0.001;
    fixes[i].m_Longitude = 11.5;
    PostMessageW(window.GetHandle(), 1030, reinterpret_cast<WPARAM>(&fixes[i]), 0);
  }
  // The box is answered once its loop has nothing left: after the five fixes.
  platform::AnswerNextDialog({{}, gnx::CQuorlanMsgBox::kFirstButton});
  platform::SetIdleHook(platform::AnsweringIdleHook({}));
  Command(qrl::kCmdNoData);
  platform::SetIdleHook({});
  platform::ClearAnswers();
  EXPECT_EQ(m_Gps->GetState(), 1);
  EXPECT_EQ(m_Tool.m_Commands, std::vector<int32_t>(5, 1030)) << "fixes taken idle, in the box's loop";
  EXPECT_EQ(m_Gps->GetTimerPeriod(), 1000u) << "off one second later";
  m_Gps->OnTimer(1000);
  EXPECT_EQ(m_Gps->GetState(), 0);
  window.DestroyWindow();
}

// The no-data box no longer stands once the reader says that the receiver has gone or
// come back: its loop ends without an answer (an idle loop would have answered it), and
// the start tool hears the news.
TEST_F(GpsUtilityTest, TheNoDataBoxClosesWhenTheReceiverGoesOrComesBack) {
  for (const UINT news : {CNmeaService::kMsgReceiverLost, CNmeaService::kMsgReceiverBack}) {
    SCOPED_TRACE(news);
    Fresh();
    RunService();
    gnx::CNmeaServiceCallBackWnd& window = m_Gps->GetCallBackWnd();
    const gnx::CRect rect(0, 0, 0, 0);
    ASSERT_TRUE(window.Create(u"GpsCallBack", &rect, HWND{0}, -1, gnx::kPopupWindow, gnx::kNoBorder));
    m_Gps->SetState(2);
    PostMessageW(window.GetHandle(), news, 0, 0);
    bool stood = false;
    platform::AnswerNextDialog({{}, gnx::CQuorlanMsgBox::kFirstButton});
    platform::SetIdleHook([&] {
      stood = true;
      return platform::AnswerPending();
    });
    Command(qrl::kCmdNoData);
    platform::SetIdleHook({});
    platform::ClearAnswers();
    EXPECT_FALSE(stood) << "the box stood over the news";
    EXPECT_EQ(m_Gps->GetState(), 1) << "tracing ended for want of data";
    EXPECT_EQ(m_Tool.m_Commands, std::vector<int32_t>{static_cast<int32_t>(news)});
    m_Gps->GetNmeaService().Stop(false);
    Pump();
    window.DestroyWindow();
  }
}

// Map units are thousandths of a degree.
class CMilliDegrees : public gnx::CGeoProjection {
 public:
  CMilliDegrees() { SetMetresInUnit(2); }
  void ConvertToGeoProjection(double x, double y, double& lon, double& lat) const override {
    lon = x / 1000;
    lat = y / 1000;
  }
  void ConvertFromGeoProjection(double lon, double lat, double& x, double& y) const override {
    x = lon * 1000;
    y = lat * 1000;
  }
};

// The map window as a 200 x 200 grey surface showing map units 0..1000.
class GpsMarkerTest : public GpsUtilityTest {
 protected:
  static constexpr int kSize = 200;
  static constexpr int32_t kGrey = 0x808080;
  void SetUp() override {
    GpsUtilityTest::SetUp();
    std::vector<uint8_t> info(sizeof(BITMAPINFOHEADER), 0);
    auto* h = reinterpret_cast<BITMAPINFOHEADER*>(info.data());
    h->biSize = sizeof(BITMAPINFOHEADER);
    h->biWidth = kSize;
    h->biHeight = -kSize;
    h->biPlanes = 1;
    h->biBitCount = 32;
    m_Dc = CreateCompatibleDC(0);
    m_Surface = CreateDIBSection(m_Dc, reinterpret_cast<BITMAPINFO*>(info.data()), DIB_RGB_COLORS, &m_Bits, 0, 0);
    m_OldBitmap = SelectObject(m_Dc, m_Surface);
    for (int i = 0; i < kSize * kSize; ++i) static_cast<uint32_t*>(m_Bits)[i] = kGrey;
    m_Scaler = new gnx::CScaler;
    m_Scaler->InitScaler(gnx::TLongRect(0, 0, 1000, 1000), gnx::TSize(kSize, kSize), gnx::TSize(kSize, kSize), 40.0,
                         2.0, 0.05);
    m_Canvas = new gnx::CCanvas;
    m_Canvas->AttachToDevice(m_Dc, false, false, false);
    m_Canvas->SetScaler(m_Scaler.Get());
    m_View = new gnx::CMapView;
    m_View->GetProjection() = new CMilliDegrees;
    // The waypoint manager binds its layer when the utility activates.
    gnx::CPtr<gnx::CLayerViewEx> waypoints(new gnx::CLayerViewEx);
    auto* layer = new gnx::CLayer;
    *layer->GetName() = u"WAYPOINTS";
    waypoints->SetLayer(layer);
    m_View->AppendLayer(waypoints.Get());
    m_Owner.m_View = m_View.Get();
    m_Owner.m_Canvas = m_Canvas.Get();
    m_Owner.m_MapVisible = true;
  }
  void TearDown() override {
    Drop();
    m_Canvas->Release(false);
    m_Canvas.Remove();
    m_Scaler.Remove();
    m_View.Remove();
    SelectObject(m_Dc, m_OldBitmap);
    DeleteObject(m_Surface);
    DeleteDC(m_Dc);
    GpsUtilityTest::TearDown();
  }
  void Fix(double lon, double lat) {
    CCoordGpsData fix;
    fix.m_Longitude = lon;
    fix.m_Latitude = lat;
    Command(qrl::kCmdPosition, &fix);
  }
  void Screen(int& sx, int& sy) {
    int16_t x = 0, y = 0;
    m_Gps->GetMarkerPos(x, y);
    m_Scaler->MapToScreenEx(x, y, sx, sy);
  }
  // Whether the marker's 24 x 24 box at screen centre (sx, sy) shows anything but grey.
  bool MarkerAt(int sx, int sy) {
    for (int y = sy - 12; y < sy + 12; ++y)
      for (int x = sx - 12; x < sx + 12; ++x)
        if (x >= 0 && y >= 0 && x < kSize && y < kSize && m_Canvas->GetPixel(x, y) != kGrey) return true;
    return false;
  }

  HDC m_Dc = 0;
  HBITMAP m_Surface = 0;
  HGDIOBJ m_OldBitmap = 0;
  void* m_Bits = nullptr;
  gnx::CPtr<gnx::CScaler> m_Scaler;
  gnx::CPtr<gnx::CCanvas> m_Canvas;
  gnx::CPtr<gnx::CMapView> m_View;
};

TEST_F(GpsMarkerTest, MarkerMovesWithoutRedrawAndRecentresAtTheMargin) {
  ASSERT_TRUE(m_Gps->DoActivate());
  m_Gps->SetState(2);
  Fix(0.5, 0.5);
  int x1 = 0, y1 = 0;
  Screen(x1, y1);
  EXPECT_TRUE(MarkerAt(x1, y1));
  EXPECT_TRUE(m_Gps->HasMarkerBackground());
  EXPECT_TRUE(m_Owner.m_Rects.empty()) << "well inside: no recentring";
  Fix(0.7, 0.5);
  int x2 = 0, y2 = 0;
  Screen(x2, y2);
  ASSERT_GT(x2 - x1, 24) << "the follower moved the position";
  EXPECT_TRUE(MarkerAt(x2, y2));
  EXPECT_FALSE(MarkerAt(x1, y1)) << "the old place shows the map's pixels again";
  EXPECT_TRUE(m_Owner.m_Rects.empty());
  EXPECT_GT(m_Gps->GetDistance(), 0.0) << "distance travelled counted while receiving";
  // Near the edge (within 1/32 of the width): the map is recentred on the position.
  for (int i = 0; i < 10 && m_Owner.m_Rects.empty(); ++i) Fix(0.995, 0.5);
  ASSERT_EQ(m_Owner.m_Rects.size(), 1u);
  int16_t mx = 0, my = 0;
  m_Gps->GetMarkerPos(mx, my);
  EXPECT_GT(mx, 1000 - (1000 >> 5));
  const gnx::TLongRect& r = m_Owner.m_Rects[0];
  EXPECT_EQ(r.MinX, mx - 500);
  EXPECT_EQ(r.MaxX, mx + 500);
  EXPECT_EQ(r.MinY, my - 500);
  EXPECT_EQ(r.MaxY, my + 500);
  // The renderer drew over the marker: it is painted again at once.
  int x3 = 0, y3 = 0;
  Screen(x3, y3);
  for (int i = 0; i < kSize * kSize; ++i) static_cast<uint32_t*>(m_Bits)[i] = kGrey;
  int16_t px = 0, py = 0;
  m_Gps->GetMarkerPos(px, py);
  gnx::TLongRect drawn(px - 10, py - 10, px + 10, py + 10);
  int64_t result = 0;
  EXPECT_TRUE(m_Gps->RunMessage(0x52100003, nullptr, &result, 0, Whole(&drawn)));
  EXPECT_TRUE(MarkerAt(x3, y3));
  EXPECT_TRUE(m_Gps->HasMarkerBackground());
  // Hiding restores the map under the marker.
  m_Gps->HideMarker();
  EXPECT_FALSE(m_Gps->HasMarkerBackground());
  EXPECT_FALSE(MarkerAt(x3, y3));
  EXPECT_TRUE(m_Gps->DoDeactivate());
}

// Windows that paint themselves in one colour: the map and another tool's page.
LRESULT PaintIn(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, COLORREF colour) {
  if (message != WM_PAINT) return DefWindowProcW(hwnd, message, wParam, lParam);
  PAINTSTRUCT paint{};
  const HDC dc = BeginPaint(hwnd, &paint);
  RECT client{};
  GetClientRect(hwnd, &client);
  const HBRUSH brush = CreateSolidBrush(colour);
  FillRect(dc, &client, brush);
  DeleteObject(brush);
  EndPaint(hwnd, &paint);
  return 0;
}
LRESULT PaintMap(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return PaintIn(hwnd, message, wParam, lParam, 0x808080);
}
LRESULT PaintPage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return PaintIn(hwnd, message, wParam, lParam, 0xFF0000);
}

// A map window that another tool's page covered still shows the page until it paints:
// a fix taken before that paint saves the map under the marker, not the page, so the
// marker moving on leaves the map behind.
TEST_F(GpsMarkerTest, AFixOnAMapJustUncoveredSavesTheMapUnderTheMarker) {
  for (const auto& [name, procedure] : {std::pair<const char16_t*, WNDPROC>{u"GpsMarkerMap", PaintMap},
                                        {u"GpsMarkerPage", PaintPage}}) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = procedure;
    wc.lpszClassName = name;
    RegisterClassW(&wc);
  }
  const HWND map = CreateWindowExW(0, u"GpsMarkerMap", u"", WS_POPUP | WS_VISIBLE, 0, 0, kSize, kSize, 0, 0, 0, nullptr);
  const HWND page = CreateWindowExW(0, u"GpsMarkerPage", u"", WS_POPUP | WS_VISIBLE, 0, 0, kSize, kSize, 0, 0, 0, nullptr);
  ASSERT_TRUE(map && page);
  platform::PumpMessages();
  const HDC dc = GetDC(map), screen = GetDC(0);
  ASSERT_EQ(GetPixel(screen, 10, 10), 0xFF0000u) << "the page covers the map";
  DestroyWindow(page);
  gnx::CPtr<gnx::CCanvas> canvas(new gnx::CCanvas);
  canvas->AttachToDevice(dc, false, false, false);
  canvas->SetScaler(m_Scaler.Get());
  m_Owner.m_Canvas = canvas.Get();
  ASSERT_TRUE(m_Gps->DoActivate());
  m_Gps->SetState(2);
  // Two fixes before the map's own paint gets its turn, as fixes queued ahead of it do.
  Fix(0.5, 0.5);
  int x1 = 0, y1 = 0;
  Screen(x1, y1);
  Fix(0.7, 0.5);
  int blue = 0, grey = 0;
  for (int y = y1 - 12; y < y1 + 12; ++y)
    for (int x = x1 - 12; x < x1 + 12; ++x) {
      blue += GetPixel(screen, x, y) == 0xFF0000u;
      grey += GetPixel(screen, x, y) == 0x808080u;
    }
  EXPECT_EQ(blue, 0) << "the page's pixels put back on the map";
  EXPECT_EQ(grey, 24 * 24) << "the map where the marker was";
  EXPECT_TRUE(m_Gps->DoDeactivate());
  m_Owner.m_Canvas = m_Canvas.Get();
  canvas->Release(false);
  canvas.Remove();
  ReleaseDC(map, dc);
  ReleaseDC(0, screen);
  DestroyWindow(map);
}

TEST_F(GpsMarkerTest, NavigationTakesFixesWithoutSpeedAsNoSpeed) {
  RunService();
  ASSERT_TRUE(m_Gps->DoActivate());
  m_Gps->SetState(1);
  Command(qrl::kCmdNavigation);
  ASSERT_EQ(m_Gps->GetState(), 3);
  ASSERT_TRUE(m_Gps->GetNavigation()->DoActivate());  // as the utility manager runs it
  // Fixes reach guidance only while its screen shows a map: as the windows manager
  // shows the tool window, taken over at its first tick.
  gnx::CNavigationUtilityWnd& screen = m_Gps->GetNavigation()->GetToolWindow();
  const gnx::CRect area(0, 0, 240, 320);
  ASSERT_TRUE(screen.Create(nullptr, &area, HWND{0}, -1, gnx::kPopupWindow, gnx::kNoBorder));
  screen.Show(true);
  EXPECT_FALSE(m_Gps->GetNavigation()->IsActive()) << "no map before the first tick";
  screen.OnTimer(0);
  ASSERT_TRUE(m_Gps->GetNavigation()->IsActive());
  CCoordGpsData fix;
  fix.m_Longitude = 0.5;
  fix.m_Latitude = 0.5;
  fix.m_Speed = 20.0f;
  Command(qrl::kCmdPosition, &fix);
  EXPECT_EQ(m_Gps->GetFixSpeed(), 20.0);
  fix.m_Longitude = 0.6;
  fix.m_Speed = FLT_MAX;  // an empty speed field
  Command(qrl::kCmdPosition, &fix);
  EXPECT_EQ(m_Gps->GetFixSpeed(), 0.0);
  EXPECT_FALSE(m_Gps->HasMarkerBackground()) << "no marker of its own while navigating";
  // The windows manager closes the screen of a stopped tool; the recording owner does
  // not, and the open screen's windows hold their tool.
  screen.DestroyWindow();
  // No data: the box, then guidance hands back 1027 and navigation stops to idle.
  platform::AnswerNextDialog({{}, gnx::CQuorlanMsgBox::kFirstButton});
  platform::SetIdleHook(platform::AnsweringIdleHook({}));
  Command(qrl::kCmdNoData);
  platform::SetIdleHook({});
  platform::ClearAnswers();
  EXPECT_EQ(m_Gps->GetState(), 1);
  EXPECT_EQ(m_Gps->GetNavigation(), nullptr);
  EXPECT_EQ(m_Gps->GetTimerPeriod(), 1000u) << "the timer of navigation still runs";
  EXPECT_TRUE(m_Gps->DoDeactivate());
}

TEST_F(GpsUtilityTest, SavedStateInOrderAndCutStreamsRefused) {
  m_Gps->SetReferenceLayerName(u"POI");
  m_Gps->SetSpeedLimit(0, 60);
  m_Gps->SetViewRange(3, 400);
  m_Gps->SetAnnounceDistance(2, 150);
  m_Gps->SetDeviationTolerance(20);
  m_Gps->SetRecalcDistance(0);
  m_Gps->SetMapMode(2);
  m_Gps->GetDisplayOptions().m_LocalTime = false;
  gnx::CStream stream;
  m_Gps->SaveState(&stream);
  const std::string bytes(static_cast<const char*>(stream.GetBuffer()), stream.GetSize());

  auto form = [](gnx::CAnyObject& object) {
    gnx::CStream s;
    object.ObjectToBuffer(&s);
    return std::string(static_cast<const char*>(s.GetBuffer()), s.GetSize());
  };
  auto table = [](std::vector<int32_t> values) {
    std::string out(4, '\0');
    const uint32_t size = static_cast<uint32_t>(values.size() * 4);
    std::memcpy(out.data(), &size, 4);
    out.append(reinterpret_cast<const char*>(values.data()), size);
    return out;
  };
  gnx::CStream service;
  ASSERT_TRUE(m_Gps->GetNmeaService().SaveState(&service));
  gnx::CStream converter;
  m_Gps->GetConverterService()->SaveState(&converter);
  gnx::CString layer(u"POI");
  const double tolerance = 20.0, recalc = 0.0;
  // The track manager: interval 1000 ms, 1 m, by time, the reserved flag, no current
  // row, the list page; the waypoint manager: no current row, the list page.
  const std::string managers("\xE8\x03\0\0\0\0\0\0\x01\0\0\0\x01\x01\xFF\xFF\xFF\xFF\0\0\0\0"
                             "\xFF\xFF\xFF\xFF\0\0\0\0", 30);
  const std::string golden =
      std::string(static_cast<const char*>(service.GetBuffer()), service.GetSize()) +
      std::string("\0\x01\x01\x01", 4) + managers +
      std::string(static_cast<const char*>(converter.GetBuffer()), converter.GetSize()) + form(layer) + table({60, 100, 150, 150}) + table({100, 100, 100, 400}) +
      table({40, 100, 150, 300, 0, 1000}) + std::string(reinterpret_cast<const char*>(&tolerance), 8) +
      std::string(reinterpret_cast<const char*>(&recalc), 8) + std::string("\x02\0\0\0", 4);
  EXPECT_EQ(bytes, golden);

  gnx::CPtr<CGpsUtility> other(new CGpsUtility);
  stream.Seek(0);
  other->LoadState(&stream);
  gnx::CBuffer<int32_t> ranges;
  other->GetViewRanges(ranges);
  ASSERT_EQ(ranges.GetCount(), 4u);
  EXPECT_EQ(ranges[3], 400);
  EXPECT_EQ(other->GetDeviationTolerance(), 20.0);
  EXPECT_EQ(other->GetRecalcDistance(), 0.0);
  EXPECT_EQ(other->GetMapMode(), 2u);
  EXPECT_EQ(std::u16string(other->GetReferenceLayerName().GetBuffer()), u"POI");
  EXPECT_FALSE(other->GetDisplayOptions().m_LocalTime);
  other.Remove();

  // Any cut after the service's part leaves the utility's own values as they were.
  for (size_t cut = service.GetSize(); cut < golden.size(); ++cut) {
    gnx::CPtr<CGpsUtility> fresh(new CGpsUtility);
    gnx::CStream part;
    part.Write(golden.data(), static_cast<uint32_t>(cut));
    part.Seek(0);
    fresh->LoadState(&part);
    EXPECT_EQ(fresh->GetMapMode(), 3u) << cut;
    EXPECT_EQ(fresh->GetDeviationTolerance(), 30.0) << cut;
    EXPECT_TRUE(fresh->GetReferenceLayerName().GetLength() == 0) << cut;
    EXPECT_TRUE(fresh->GetDisplayOptions().m_LocalTime) << cut;
    fresh.Remove();
  }
}

// The utility's own values as a state stream holds them, after the parts of the
// service, the managers and the conversion service as a fresh utility writes them.
struct TUtilityState {
  std::string display = std::string("\x01\x01\x01\x01", 4);
  std::u16string layer = u"POI";
  std::vector<int32_t> limits = {60, 100, 150, 150}, ranges = {100, 100, 100, 400},
                       announce = {40, 100, 150, 300, 0, 1000};
  double tolerance = 20, recalc = 0;
  uint32_t mapMode = 2;

  gnx::CStream Stream(CGpsUtility& fresh) const {
    gnx::CStream parts;
    fresh.GetNmeaService().SaveState(&parts);
    const std::string managers("\xE8\x03\0\0\0\0\0\0\x01\0\0\0\x01\x01\xFF\xFF\xFF\xFF\0\0\0\0"
                               "\xFF\xFF\xFF\xFF\0\0\0\0", 30);
    gnx::CStream out;
    out.Write(parts.GetBuffer(), parts.GetSize());
    out.Write(display.data(), 4);
    out.Write(managers.data(), static_cast<uint32_t>(managers.size()));
    fresh.GetConverterService()->SaveState(&out);
    gnx::CString(layer.c_str()).ObjectToBuffer(&out);
    for (const std::vector<int32_t>* table : {&limits, &ranges, &announce}) {
      out.WriteU32(static_cast<uint32_t>(table->size() * 4));
      for (int32_t v : *table) out.WriteI32(v);
    }
    out.Write(&tolerance, 8);
    out.Write(&recalc, 8);
    out.WriteU32(mapMode);
    out.Seek(0);
    return out;
  }
};

// A value the navigation settings or the display options could not have set is
// refused and the utility's default kept; the other values of the stream are taken.
TEST_F(GpsUtilityTest, StateValuesTheSettingsCouldNotHaveSetAreRefusedOneByOne) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  using S = TUtilityState;
  struct Row {
    const char* what;
    void (*damage)(TUtilityState&);
  } rows[] = {
      {"sound", [](S&) {}},
      {"tolerance NaN", [](S& s) { s.tolerance = kNaN; }},
      {"tolerance infinite", [](S& s) { s.tolerance = std::numeric_limits<double>::infinity(); }},
      {"tolerance 1e300", [](S& s) { s.tolerance = 1e300; }},
      {"tolerance -20", [](S& s) { s.tolerance = -20; }},
      {"tolerance 25", [](S& s) { s.tolerance = 25; }},
      {"tolerance 20.5", [](S& s) { s.tolerance = 20.5; }},
      {"recalc NaN", [](S& s) { s.recalc = kNaN; }},
      {"recalc 1e10", [](S& s) { s.recalc = 1e10; }},
      {"recalc -50", [](S& s) { s.recalc = -50; }},
      {"recalc 450", [](S& s) { s.recalc = 450; }},
      {"map mode 0", [](S& s) { s.mapMode = 0; }},
      {"map mode 4", [](S& s) { s.mapMode = 4; }},
      {"map mode all ones", [](S& s) { s.mapMode = 0xFFFFFFFF; }},
      {"three limits", [](S& s) { s.limits.pop_back(); }},
      {"five limits", [](S& s) { s.limits.push_back(200); }},
      {"falling limits", [](S& s) { s.limits = {100, 60, 150, 150}; }},
      {"a negative limit", [](S& s) { s.limits = {-1, 100, 150, 150}; }},
      {"no ranges", [](S& s) { s.ranges.clear(); }},
      {"a negative range", [](S& s) { s.ranges[2] = -100; }},
      {"five announcements", [](S& s) { s.announce.pop_back(); }},
      {"an announcement at another distance", [](S& s) { s.announce[2] = 151; }},
      {"a negative announcement", [](S& s) { s.announce[0] = -40; }},
      {"a layer name with a control", [](S& s) { s.layer = u"PO\x02I"; }},
      {"a layer name too long", [](S& s) { s.layer = std::u16string(kMaxStoredPath, u'L'); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    TUtilityState state;
    row.damage(state);
    const std::string what = row.what;
    auto damaged = [&](const char* field) { return what.find(field) != std::string::npos; };
    gnx::CPtr<CGpsUtility> fresh(new CGpsUtility);
    gnx::CStream stream = state.Stream(*fresh);
    fresh->LoadState(&stream);
    EXPECT_EQ(fresh->GetDeviationTolerance(), damaged("tolerance") ? 30.0 : 20.0);
    EXPECT_EQ(fresh->GetRecalcDistance(), damaged("recalc") ? 50.0 : 0.0);
    EXPECT_EQ(fresh->GetMapMode(), damaged("map mode") ? 3u : 2u);
    gnx::CBuffer<int32_t> limits, ranges, announce;
    fresh->GetSpeedLimits(limits);
    fresh->GetViewRanges(ranges);
    fresh->GetAnnounceDistances(announce);
    EXPECT_EQ(limits.GetCount() == 4 ? limits[0] : -1, damaged("limit") ? 50 : 60);
    EXPECT_EQ(ranges.GetCount() == 4 ? ranges[3] : -1, damaged("range") ? 100 : 400);
    EXPECT_EQ(announce.GetCount() == 6 ? announce[2] : -1, damaged("announce") ? 0 : 150);
    EXPECT_EQ(std::u16string(fresh->GetReferenceLayerName().GetBuffer()), damaged("layer") ? u"" : u"POI");
    fresh.Remove();
  }
  // A display flag is taken as 0 or 1 only: 3 and 0xFF were never written, and the
  // switches hold what they held.
  TUtilityState state;
  state.display = std::string("\0\x03\0\xFF", 4);
  gnx::CPtr<CGpsUtility> fresh(new CGpsUtility);
  fresh->GetDisplayOptions().m_Metres = false;
  gnx::CStream stream = state.Stream(*fresh);
  fresh->LoadState(&stream);
  EXPECT_FALSE(fresh->GetDisplayOptions().m_LocalTime);
  EXPECT_FALSE(fresh->GetDisplayOptions().m_Metres);
  EXPECT_FALSE(fresh->GetDisplayOptions().m_KmPerHour);
  EXPECT_TRUE(fresh->GetDisplayOptions().m_DegMinSec);
  fresh.Remove();
}

}  // namespace
}  // namespace qrl::testing

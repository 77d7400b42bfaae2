// Guidance as the program runs it, in one process: the map window tool with its route
// tool and GPS utility under the program's utility manager, a receiver on "COM1" (a pty
// the test feeds with the town's guidance drive), the reader service's thread, the
// callback window, navigation started from tracing, the guidance screen made by the
// windows manager and taken over at its first tick, prompts played. The service is
// started as the start tool leaves it (only that tool sees the first sentence).
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "demomap/inventory.h"
#include "gnx/client.h"
#include "gnx/library.h"
#include "gnx/message_param.h"
#include "gnx/server.h"
#include "gnxgraph/route_node.h"
#include "gps/gps_utility.h"
#include "guidance/navigation_utility.h"
#include "mapview/map_util.h"
#include "platform/clock.h"
#include "platform/gdi.h"
#include "platform/gdi/screenshot.h"
#include "platform/gdi/window_dc.h"
#include "platform/input.h"
#include "platform/settings.h"
#include "platform/shell.h"
#include "platform/sound.h"
#include "platform/utf16.h"
#include "qrl/testing/app_fixture.h"
#include "routes/graph_utilities.h"
#include "shell/quorlan_command.h"
#include "shell/utility_manager.h"

namespace qrl::testing {
namespace {

using gnx::Whole;

// The fix at which the guidance drive reaches its corner k (a fix a second).
size_t FixAtCorner(size_t k) {
  double along = 0;
  for (size_t i = 1; i <= k; ++i) {
    const auto a = demomap::Intersection(demomap::kGuidanceDrive[i - 1].column, demomap::kGuidanceDrive[i - 1].row);
    const auto b = demomap::Intersection(demomap::kGuidanceDrive[i].column, demomap::kGuidanceDrive[i].row);
    along += std::hypot(b.x - a.x, b.y - a.y) * demomap::kMetresInUnit;
  }
  return static_cast<size_t>(along / demomap::kGuidanceDriveSpeed);
}

class GuidanceProgramDriveTest : public TownAppTest {
 protected:
  void SetUp() override {
    TownAppTest::SetUp();
    if (HasFatalFailure()) return;
    platform::ClearPlayedSounds();
    m_Master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(m_Master, 0);
    ASSERT_EQ(grantpt(m_Master), 0);
    ASSERT_EQ(unlockpt(m_Master), 0);
    platform::SetSetting("COM1", ptsname(m_Master));
    // The track and waypoint layers' record classes are the program's, connected as the
    // program connects itself; without them the GPS utility does not start.
    gnx::CLibrary* program = m_Client->GetServer()->GetLibrary(gnx::CString(u"QuorlanPDA.exe"));
    ASSERT_NE(program, nullptr);
    program->Connect();
    m_Tool = new CMapUtil;
    m_Tool->SetOwner(m_App->GetUtilityManager());
    int64_t result = 0;
    ASSERT_TRUE(m_Tool->RunMessage(u"SetMapView", nullptr, &result, Whole(MapView0())));
    ASSERT_TRUE(m_App->GetUtilityManager()->RunMessage(u"RunUtility", nullptr, &result, Whole(m_Tool)));
    platform::PumpMessages();
    m_Gps = dynamic_cast<CGpsUtility*>(m_Tool->GetGpsUtility());
    ASSERT_NE(m_Gps, nullptr);
    ASSERT_TRUE(m_Tool->RunMessage(u"GetUtility", nullptr, &result, Whole(u"CQuorlanGraphUtility")));
    m_RouteTool = reinterpret_cast<CQuorlanGraphUtility*>(result);
    ASSERT_NE(m_RouteTool, nullptr);
    platform::PumpMessages();
  }
  void TearDown() override {
    StopReceiver();
    if (m_Gps) m_Gps->GetNmeaService().Stop(false);
    platform::PumpMessages();
    EXPECT_TRUE(m_App->GetUtilityManager()->StopAllUtilities());
    platform::SetSetting("COM1", "");
    if (m_Master >= 0) close(m_Master);
    platform::StopSound();
    platform::ClearPlayedSounds();
    TownAppTest::TearDown();
  }
  // The drive's fixes: each its GGA and RMC lines, as the receiver sends them.
  std::vector<std::string> Fixes() {
    std::ifstream in(Folder() + "/" + demomap::kTracesFolder + "/" + demomap::kGuidanceDriveFile);
    std::vector<std::string> fixes;
    std::string gga, rmc;
    while (std::getline(in, gga) && std::getline(in, rmc)) fixes.push_back(gga + "\r\n" + rmc + "\r\n");
    return fixes;
  }
  // Repeats the current fix every 20 ms, as a receiver keeps talking; the follower
  // drops a repeated fix.
  void StartReceiver() {
    m_Receiver = std::thread([this] {
      while (!m_Quit) {
        std::string text;
        {
          std::lock_guard<std::mutex> hold(m_Lock);
          text = m_Text;
        }
        if (!text.empty() && write(m_Master, text.data(), text.size()) < 0) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    });
  }
  void StopReceiver() {
    m_Quit = true;
    if (m_Receiver.joinable()) m_Receiver.join();
  }
  void Say(const std::string& text) {
    std::lock_guard<std::mutex> hold(m_Lock);
    m_Text = text;
  }
  // Runs the user-interface thread on the driven clock for about ms.
  static void Run(int ms) {
    for (int i = 0; i < ms / 20; ++i) {
      platform::AdvanceClock(20);
      platform::PumpMessages();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  // Sends the fix until the GPS utility's position moved (at most half a minute of real
  // time, a bound only a hung reader reaches), then lets the driven clock make up the
  // drive's second between two fixes, so that the prompts take the time they take on
  // the road.
  bool Take(const std::string& fix) {
    TCoord x0 = 0, y0 = 0;
    m_Gps->GetPosition(x0, y0);
    Say(fix);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (int i = 0; std::chrono::steady_clock::now() < until; ++i) {
      platform::AdvanceClock(20);
      platform::PumpMessages();
      TCoord x = 0, y = 0;
      m_Gps->GetPosition(x, y);
      if (x != x0 || y != y0) {
        for (int ms = 20 * (i + 1); ms < 1000; ms += 50) {
          platform::AdvanceClock(50);
          platform::PumpMessages();
        }
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }
  static void Shot(const std::string& name) {
    const char* keep = std::getenv("GNX_E2E_KEEP");
    if (!keep) return;
    const HDC dc = GetDC(0);
    platform::SavePng(dc, std::string(keep) + "/" + name);
    ReleaseDC(0, dc);
  }

  int m_Master = -1;
  std::thread m_Receiver;
  std::atomic<bool> m_Quit{false};
  std::mutex m_Lock;
  std::string m_Text;
  CMapUtil* m_Tool = nullptr;
  CGpsUtility* m_Gps = nullptr;
  CQuorlanGraphUtility* m_RouteTool = nullptr;
};

TEST_F(GuidanceProgramDriveTest, TheGuidanceDriveIsGuidedAroundItsDeviationToTheFinish) {
  const std::vector<std::string> fixes = Fixes();
  ASSERT_GT(fixes.size(), 100u);
  // The route: from the drive's first corner to its last.
  const demomap::TIntersection from = demomap::Intersection(demomap::kGuidanceDrive[0].column,
                                                            demomap::kGuidanceDrive[0].row);
  const auto& lastCorner = demomap::kGuidanceDrive[std::size(demomap::kGuidanceDrive) - 1];
  const demomap::TIntersection to = demomap::Intersection(lastCorner.column, lastCorner.row);
  gnx::TPoint start(static_cast<TCoord>(from.x), static_cast<TCoord>(from.y));
  gnx::TPoint finish(static_cast<TCoord>(to.x), static_cast<TCoord>(to.y));
  int64_t result = 0;
  ASSERT_TRUE(m_RouteTool->RunMessage(u"SetStart", nullptr, &result, Whole(&start)));
  ASSERT_TRUE(m_RouteTool->RunMessage(u"SetFinish", nullptr, &result, Whole(&finish)));
  ASSERT_NE(m_RouteTool->GetCurrentRoute(), nullptr);

  // The receiver's service as the start tool leaves it, tracing, then navigation.
  CNmeaService& service = m_Gps->GetNmeaService();
  gnx::CNmeaServiceCallBackWnd& window = m_Gps->GetCallBackWnd();
  service.SetHandlers(&window, window.GetPositionCopy(), window.GetSatelliteCopy(), window.GetBusyFlag());
  ASSERT_TRUE(service.Start());
  StartReceiver();
  CQuorlanCommand tracing(m_Gps, nullptr, 1025, nullptr);
  m_Gps->OnCommand(&tracing, nullptr);
  ASSERT_EQ(m_Gps->GetState(), 2);
  ASSERT_TRUE(Take(fixes[0]));
  CQuorlanCommand navigation(m_Gps, nullptr, 1026, nullptr);
  m_Gps->OnCommand(&navigation, nullptr);
  ASSERT_EQ(m_Gps->GetState(), 3);
  CNavigationUtility* nav = m_Gps->GetNavigation();
  ASSERT_NE(nav, nullptr);
  Run(200);
  ASSERT_TRUE(nav->IsActive()) << "the guidance screen shows its map";
  gnx::CNavigationUtilityMapperWnd& map = nav->GetToolWindow().GetMapWindow();
  gnx::CRect client;
  map.GetClientRect(&client);
  EXPECT_EQ(map.GetMarkerX(), client.GetWidth() / 2) << "the vehicle's place, also without a later resize";
  EXPECT_EQ(map.GetMarkerY(), client.GetHeight() - client.GetHeight() / 4);
  EXPECT_FALSE(platform::IsTaskBarShown());

  // Each prompt with the route it was for (counted by recalculations) and its node.
  struct TSaid {
    std::string name;
    uint32_t route;
    gnx::CRouteNode* node;
    bool arrived;
  };
  std::vector<TSaid> said;
  bool turnShown = false;
  uint32_t recalculationsBack = 0;
  // The prompts started since the last look.
  auto listen = [&] {
    const std::vector<platform::PlayedSound> played = platform::PlayedSounds();
    for (size_t k = said.size(); k < played.size(); ++k) {
      const std::string path = played[k].path;
      said.push_back({path.substr(path.find_last_of('/') + 1), nav->GetRecalculationCount(), nav->GetNextNode(),
                      nav->HasArrived()});
    }
  };
  // At its fourth corner the drive turns back along the street the route came up.
  const size_t uTurn = FixAtCorner(3), backHalfway = (FixAtCorner(3) + FixAtCorner(4)) / 2;
  uint32_t recalculationsAtUTurn = 0;
  for (size_t i = 1; i < fixes.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(Take(fixes[i])) << "the fix reached the GPS utility";
    listen();
    if (i == uTurn) recalculationsAtUTurn = nav->GetRecalculationCount();
    if (i == backHalfway) {
      EXPECT_GT(nav->GetRecalculationCount(), recalculationsAtUTurn) << "driving against the route is planned around";
      EXPECT_EQ(nav->GetState(), CNavigationUtility::kOnRoute);
      ASSERT_NE(nav->GetNextNode(), nullptr);
      EXPECT_EQ(nav->GetNextNode()->GetTurnType(), 2) << "the route from there turns left at the middle row";
    }
    if (!turnShown && nav->GetManeuverBitmapId() != 0) {
      turnShown = true;
      Shot("guidance-drive-before-turn.png");
    }
    if (i == fixes.size() * 3 / 5) {
      recalculationsBack = nav->GetRecalculationCount();
      Shot("guidance-drive-after-deviation.png");
    }
  }
  Run(500);
  Shot("guidance-drive-finish.png");
  EXPECT_TRUE(turnShown) << "a manoeuvre's picture on the way";
  EXPECT_GE(recalculationsBack, 1u) << "the block off the route was planned around";
  EXPECT_TRUE(nav->HasArrived());
  EXPECT_EQ(nav->GetManeuverBitmapId(), 0u);
  const uint32_t recalculations = nav->GetRecalculationCount();
  Run(15000);
  listen();
  EXPECT_EQ(nav->GetRecalculationCount(), recalculations) << "nothing planned after the finish";
  ASSERT_FALSE(said.empty());
  std::string heard;
  for (const TSaid& s : said) heard += s.name + "@" + std::to_string(s.route) + " ";
  SCOPED_TRACE(heard);
  // The right turn at the crossing is announced on the way there, and again on the way
  // back on the route planned around the block.
  int rightTurns = 0;
  for (const TSaid& s : said) rightTurns += s.name == "right_100.wav";
  EXPECT_EQ(rightTurns, 2);
  // One prompt at a time: each one played whole before the next began (the player's
  // thread is joined then, so its count is final).
  const std::vector<platform::PlayedSound> played = platform::PlayedSounds();
  for (size_t k = 0; k + 1 < played.size(); ++k) {
    SCOPED_TRACE(played[k].path);
    EXPECT_EQ(played[k].frames, played[k].total_frames) << "cut off";
  }
  // Guidance's events in order, among the turns: it began; every time it left the
  // route (turned off it at the first crossing, straight on at the middle row, back
  // against it from the one-way row) the user was told, and the way from there was
  // planned and taken (a route that starts where the car is: no "back on the route"
  // after it); at the end, the arrival.
  auto isTurn = [](const std::string& name) {
    return name.find("left") != std::string::npos || name.find("right") != std::string::npos;
  };
  std::string events;
  for (const TSaid& s : said)
    if (!isTurn(s.name)) events += s.name + " ";
  std::string left;
  for (int n = 0; n < 3; ++n) left += "deviat_30.wav recalc.wav ";
  EXPECT_EQ(events, "begin_navigation.wav " + left + "finish.wav ");
  EXPECT_EQ(said.back().name, "finish.wav");
  for (size_t i = 0; i < said.size(); ++i) {
    SCOPED_TRACE(said[i].name);
    if (!isTurn(said[i].name)) continue;
    EXPECT_FALSE(said[i].arrived);
    for (size_t j = 0; j < i; ++j)
      if (said[j].route == said[i].route && said[j].node == said[i].node) {
        EXPECT_NE(said[j].name, said[i].name) << "said twice for one manoeuvre";
      }
  }
}

}  // namespace
}  // namespace qrl::testing

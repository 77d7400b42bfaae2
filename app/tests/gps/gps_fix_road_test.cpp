// The road of a fix as the program runs it: a receiver on "COM1" (a pty the test feeds),
// the reader service's thread, the callback window, the GPS utility tracing, and the
// position marker on the map window tool's window over the demo town; the map follows
// only when a fix comes near the edge of what it shows. The service is started as the
// start tool leaves it (only that tool sees the first sentence).
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "gnx/message_param.h"
#include "gnxgeo/any_projection.h"
#include "gnxgeo/geo_projection.h"
#include "gnxgeo/layer.h"
#include "gnxgeo/layer_view.h"
#include "gnxgeo/layer_view_ex.h"
#include "gnxgeo/map_view.h"
#include "gnxgraphics/scaler.h"
#include "gps/gps_utility.h"
#include "mapview/map_util.h"
#include "nmea_test_support.h"
#include "platform/clock.h"
#include "platform/gdi.h"
#include "platform/gdi/window_dc.h"
#include "platform/input.h"
#include "platform/settings.h"
#include "qrl/testing/app_fixture.h"
#include "shell/quorlan_command.h"
#include "shell/utility_manager.h"

namespace qrl::testing {
namespace {

using gnx::Whole;

class GpsFixRoadTest : public TownAppTest {
 protected:
  void SetUp() override {
    TownAppTest::SetUp();
    if (HasFatalFailure()) return;
    // The waypoint manager binds its layer when the GPS utility activates; the town has none.
    {
      gnx::CPtr<gnx::CLayerViewEx> waypoints(new gnx::CLayerViewEx);
      auto* layer = new gnx::CLayer;
      *layer->GetName() = u"WAYPOINTS";
      waypoints->SetLayer(layer);
      MapView0()->AppendLayer(waypoints.Get());
    }
    m_Master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(m_Master, 0);
    ASSERT_EQ(grantpt(m_Master), 0);
    ASSERT_EQ(unlockpt(m_Master), 0);
    platform::SetSetting("COM1", ptsname(m_Master));
    m_Tool = new CMapUtil;
    m_Tool->SetOwner(m_App->GetUtilityManager());
    int64_t result = 0;
    ASSERT_TRUE(m_Tool->RunMessage(u"SetMapView", nullptr, &result, Whole(MapView0())));
    ASSERT_TRUE(m_App->GetUtilityManager()->RunMessage(u"RunUtility", nullptr, &result, Whole(m_Tool)));
    platform::PumpMessages();
    ASSERT_NE(m_Tool->GetMapWnd()->GetMapper(), nullptr);
    m_Gps = dynamic_cast<CGpsUtility*>(m_Tool->GetGpsUtility());
    ASSERT_NE(m_Gps, nullptr);
    platform::PumpMessages();
  }
  void TearDown() override {
    StopReceiver();
    if (m_Gps) m_Gps->GetNmeaService().Stop(false);
    platform::PumpMessages();
    EXPECT_TRUE(m_App->GetUtilityManager()->StopAllUtilities());
    platform::SetSetting("COM1", "");
    if (m_Master >= 0) close(m_Master);
    TownAppTest::TearDown();
  }

  // An RMC sentence for map point (x, y) of the town, through the town's own projection:
  // its from-database set to the plane, then to degrees on the receiver's datum.
  std::string Rmc(int32_t x, int32_t y, int second) {
    const gnx::CAnyProjection* projection = MapView0()->GetProjection().Get();
    const gnx::CAnyProjection::TTransformKoef k = projection->GetFromDBKoef();
    const gnx::CGeoProjection geographic;
    double lon = 0, lat = 0;
    projection->ConvertToProjection(k.Cx + k.Ax * x + k.Bx * y, k.Cy + k.By * x + k.Ay * y, lon, lat, &geographic);
    const bool south = lat < 0, west = lon < 0;
    lat = std::abs(lat), lon = std::abs(lon);
    char body[160];
    std::snprintf(body, sizeof body, "GPRMC,1200%02d,A,%02d%07.4f,%c,%03d%07.4f,%c,000.0,000.0,010526,,", second,
                  static_cast<int>(lat), (lat - static_cast<int>(lat)) * 60, south ? 'S' : 'N',
                  static_cast<int>(lon), (lon - static_cast<int>(lon)) * 60, west ? 'W' : 'E');
    return Sentence(body, "\r\n");
  }
  // The receiver: repeats the current sentence every 20 ms, as a real one keeps talking
  // (a port being set up drops what waits, and a few silent passes bring up the no-data
  // message, also while the test reads the window's pixels).
  void StartReceiver() {
    m_Receiver = std::thread([this] {
      while (!m_Quit) {
        std::string sentence;
        {
          std::lock_guard<std::mutex> hold(m_SentenceLock);
          sentence = m_Sentence;
        }
        if (!sentence.empty() && write(m_Master, sentence.data(), sentence.size()) < 0) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    });
  }
  void StopReceiver() {
    m_Quit = true;
    if (m_Receiver.joinable()) m_Receiver.join();
  }
  // Makes the receiver send the sentence and pumps the UI thread until the marker stands
  // at (x, y), for at most half a minute of real time (a bound only a hung reader
  // reaches).
  bool MarkerReaches(const std::string& sentence, int32_t x, int32_t y) {
    {
      std::lock_guard<std::mutex> hold(m_SentenceLock);
      m_Sentence = sentence;
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < until) {
      // The service's pauses run on the driven clock.
      platform::AdvanceClock(20);
      platform::PumpMessages();
      int16_t mx = 0, my = 0;
      m_Gps->GetMarkerPos(mx, my);
      if (std::abs(mx - x) <= 1 && std::abs(my - y) <= 1 && m_Gps->HasMarkerBackground()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  gnx::CScaler* Scaler() { return m_Tool->GetMapWnd()->GetMapper()->GetCanvas()->GetScaler(); }
  // The window's pixels, copied at once into a surface of our own (0xRRGGBB values).
  std::vector<uint32_t> Pixels(int32_t& width, int32_t& height) {
    const HWND wnd = m_Tool->GetMapWnd()->GetHandle();
    RECT client{};
    GetClientRect(wnd, &client);
    width = client.right;
    height = client.bottom;
    BITMAPINFOHEADER info{};
    info.biSize = sizeof info;
    info.biWidth = width;
    info.biHeight = -height;
    info.biPlanes = 1;
    info.biBitCount = 32;
    void* bits = nullptr;
    const HDC memory = CreateCompatibleDC(0);
    const HBITMAP surface =
        CreateDIBSection(memory, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, 0, 0);
    const HGDIOBJ old = SelectObject(memory, surface);
    const HDC dc = GetDC(wnd);
    BitBlt(memory, 0, 0, width, height, dc, 0, 0, SRCCOPY);
    ReleaseDC(wnd, dc);
    std::vector<uint32_t> pixels(static_cast<const uint32_t*>(bits), static_cast<const uint32_t*>(bits) + width * height);
    for (uint32_t& p : pixels) p &= 0xFFFFFF;
    SelectObject(memory, old);
    DeleteObject(surface);
    DeleteDC(memory);
    return pixels;
  }
  // How many pixels differ inside the 24 x 24 box centred on (sx, sy), and outside it.
  static void Differences(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, int32_t width,
                          int32_t sx, int32_t sy, int& inside, int& outside) {
    inside = outside = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
      if (a[i] == b[i]) continue;
      const int32_t x = static_cast<int32_t>(i % width), y = static_cast<int32_t>(i / width);
      (std::abs(x - sx) <= 12 && std::abs(y - sy) <= 12 ? inside : outside) += 1;
    }
  }

  int m_Master = -1;
  std::thread m_Receiver;
  std::atomic<bool> m_Quit{false};
  std::mutex m_SentenceLock;
  std::string m_Sentence;
  CMapUtil* m_Tool = nullptr;
  CGpsUtility* m_Gps = nullptr;
};

TEST_F(GpsFixRoadTest, TracingMovesTheMarkerAndRecentresOnlyAtTheMargin) {
  // The middle of the town, so that the map has room to follow the fixes.
  gnx::TLongRect middle(-500, -500, 500, 500);
  int64_t result = 0;
  ASSERT_TRUE(m_Tool->RunMessage(u"SetVisibleRect", nullptr, &result, Whole(&middle)));
  platform::PumpMessages();
  int32_t width = 0, height = 0;
  const std::vector<uint32_t> map = Pixels(width, height);
  // The service started on the port with the callback window as its handler (what the
  // start tool leaves behind), then tracing: with the service running it begins at once.
  CNmeaService& service = m_Gps->GetNmeaService();
  gnx::CNmeaServiceCallBackWnd& window = m_Gps->GetCallBackWnd();
  service.SetHandlers(&window, window.GetPositionCopy(), window.GetSatelliteCopy(), window.GetBusyFlag());
  ASSERT_TRUE(service.Start());
  StartReceiver();
  CQuorlanCommand tracing(m_Gps, nullptr, 1025, nullptr);
  EXPECT_TRUE(m_Gps->OnCommand(&tracing, nullptr));
  EXPECT_EQ(m_Gps->GetState(), 2);
  const gnx::TLongRect shown = Scaler()->GetVisibleBox();

  // Two fixes inside the shown part: the marker moves, the map stays.
  const int32_t w = shown.MaxX - shown.MinX, h = shown.MaxY - shown.MinY;
  const int32_t cx = (shown.MinX + shown.MaxX) / 2, cy = (shown.MinY + shown.MaxY) / 2;
  for (auto [x, y, second] : {std::tuple{cx - w / 4, cy - h / 4, 1}, {cx + w / 5, cy + h / 6, 2}}) {
    SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
    ASSERT_TRUE(MarkerReaches(Rmc(x, y, second), x, y));
    EXPECT_EQ(m_Gps->GetState(), 2) << "tracing";
    EXPECT_TRUE(gnx::SameBox(Scaler()->GetVisibleBox(), shown)) << "no recentring inside the margin";
    int32_t sx = 0, sy = 0;
    Scaler()->MapToScreen(x, y, sx, sy);
    int inside = 0, outside = 0;
    Differences(map, Pixels(width, height), width, sx, sy, inside, outside);
    EXPECT_GT(inside, 20) << "the marker at the fix's screen point";
    EXPECT_EQ(outside, 0) << "the old place shows the map again, nothing else changed";
  }

  // A fix within 1/32 of the shown width from the edge: the map centres on it.
  const int32_t x = shown.MaxX - w / 64, y = (shown.MinY + shown.MaxY) / 2;
  ASSERT_TRUE(MarkerReaches(Rmc(x, y, 3), x, y));
  const gnx::TLongRect now = Scaler()->GetVisibleBox();
  EXPECT_NEAR((now.MinX + now.MaxX) / 2.0, x, w / 100.0) << "centred on the fix";
  EXPECT_NEAR((now.MinY + now.MaxY) / 2.0, y, h / 100.0);
  EXPECT_NEAR(now.MaxX - now.MinX, w, w / 100.0) << "at the same scale";
}

}  // namespace
}  // namespace qrl::testing

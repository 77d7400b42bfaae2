// The GPS start tool on the demo town: the saved page shown after the first tick, its
// state, menu and "Map...", the parser switched while it is active, and the receiver
// page over the real reader service replaying NMEA files: the lists as the service's
// settings select them, start, first sentence, stop, failed starts, the state picture
// and what may be changed at each step, and the trace file chosen in the file dialog.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../selection/selection_fixture.h"
#include "gnx/client.h"
#include "gnx/library.h"
#include "gnx/server.h"
#include "gnx/stream.h"
#include "gps/gps_utility.h"
#include "gps/start_gps_utility.h"
#include "platform/clock.h"
#include "platform/controls.h"
#include "platform/focus.h"
#include "platform/gdi/draw.h"
#include "platform/gdi/trace.h"
#include "platform/gdi/window_dc.h"
#include "platform/input.h"
#include "platform/message_box.h"
#include "platform/message_queue.h"
#include "platform/settings.h"
#include "platform/testing/screen_settings.h"
#include "platform/utf16.h"
#include "platform/window.h"
#include "platform/window_messages.h"
#include "gps/gps_data.h"
#include "gps/gps_display_options.h"
#include "gps/nmea_parser.h"
#include "tracks/track_point.h"
#include "gps/nmea_service.h"
#include "shell/quorlan_command.h"
#include "shell/quorlan_file_dlg.h"

namespace qrl {
namespace {

using selectiontest::Whole;
using Page = gnx::CGpsSettingWnd;

std::string Utf8(const char16_t* text) { return platform::ToUtf8(text ? text : u""); }

std::string ItemText(HWND window, int id) {
  char16_t text[400] = {};
  GetWindowTextW(GetDlgItem(window, id), text, 400);
  return platform::ToUtf8(text);
}

std::string Sentence(const std::string& body) {
  uint8_t sum = 0;
  for (char c : body) sum ^= static_cast<uint8_t>(c);
  char tail[8];
  std::snprintf(tail, sizeof tail, "*%02X\r\n", sum);
  return "$" + body + tail;
}

class StartGpsTest : public selectiontest::SelectionTest {
 protected:
  void SetUp() override {
    SelectionTest::SetUp();
    if (HasFatalFailure()) return;
    m_Language = gnx::CAnyObject::GetLangID();
    gnx::CAnyObject::SetLangID(2);
    gnx::CLibrary* program = m_Client->GetServer()->GetLibrary(gnx::CString(u"QuorlanPDA.exe"));
    ASSERT_NE(program, nullptr);
    program->Connect();
    m_Map->script.Answer(u"GetMapView", Whole(MapView0()));
    m_Map->script.Answer(u"GetUtility", Whole(m_Manager.Get()));
    m_Map->FitCanvas(MapView0());
    ASSERT_TRUE(m_Manager->Activate());
    m_Gps = new CGpsUtility;
    m_Gps->SetOwner(m_Map.Get());
    ASSERT_TRUE(m_Gps->Activate());
    m_Tool = new CQuorlanStartGpsUtility;
    m_Tool->SetOwner(m_Gps.Get());
    ::mkdir((Folder() + "/gpstraces").c_str(), 0755);
  }
  void ReleaseObjects() override {
    platform::SetIdleHook({});
    if (m_Gps) {
      m_Gps->GetNmeaService().Stop(false);
      m_Gps->StopTimer();
      platform::PumpMessages();
    }
    if (m_Tool) {
      if (m_Tool->GetStartWnd().IsValidWindow()) m_Tool->GetStartWnd().DestroyWindow();
      m_Tool->Deactivate();
      m_Tool.Remove();
    }
    if (m_Gps) {
      m_Gps->Deactivate();
      m_Gps.Remove();
    }
    SelectionTest::ReleaseObjects();
    gnx::CAnyObject::SetLangID(m_Language);
    if (m_Master >= 0) {
      platform::SetSetting("COM3", "");
      close(m_Master);
    }
  }

  // The tool run as the windows manager runs it: activated, its window made; the first
  // tick passed.
  void Show(int32_t width = 240, int32_t height = 268) {
    ASSERT_TRUE(m_Tool->Activate());
    const gnx::CRect rect(0, 0, width, height);
    ASSERT_TRUE(m_Tool->GetStartWnd().Create(nullptr, &rect, HWND{0}, -1, gnx::kPopupWindow, gnx::kNoBorder));
    m_Tool->GetStartWnd().Show(true);
    Tick(20);
  }
  static void Tick(DWORD ms) {
    platform::AdvanceClock(ms);
    platform::PumpMessages();
  }
  // Pumps (real time) until done holds, at most seconds: the bound only ends a hung test.
  static bool PumpUntil(const std::function<bool()>& done, int seconds = 30) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
      if (std::chrono::steady_clock::now() > until) return false;
      platform::PumpMessages();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }
  Page& Settings() { return m_Tool->GetStartWnd().GetSettingWnd(); }
  CNmeaService& Service() { return m_Gps->GetNmeaService(); }
  void Click(int id) {
    const HWND page = Settings().GetHandle();
    SendMessageW(page, WM_COMMAND, MAKEWPARAM(id, 0), static_cast<LPARAM>(GetDlgItem(page, id)));
  }
  int Selection(int id) { return static_cast<int>(SendMessageW(GetDlgItem(Settings().GetHandle(), id), CB_GETCURSEL, 0, 0)); }
  // Which of the page's controls may be changed now, in a fixed order.
  std::string Enabled() {
    std::string out;
    for (int id : {Page::kReceiverRadio, Page::kEmulationRadio, Page::kTraceButton, Page::kTraceEdit,
                   Page::kReplayButton, Page::kSpeedList, Page::kReplayEdit, Page::kPortList, Page::kBaudList})
      out += IsWindowEnabled(GetDlgItem(Settings().GetHandle(), id)) ? '1' : '0';
    return out;
  }
  std::string ReplayFile(const std::string& name, const std::string& text) {
    const std::string path = Folder() + "/gpstraces/" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  void UseReplay(const std::string& path) {
    Service().SetEmulation(1);
    Service().SetEmulationFile(gnx::CString(platform::FromUtf8(path).c_str()));
    Service().SetEmulationSpeed(100);
  }

  // COM3 as a pty the test feeds, the service set to it.
  void Receiver() {
    if (m_Master < 0) {
      m_Master = posix_openpt(O_RDWR | O_NOCTTY);
      ASSERT_GE(m_Master, 0);
      ASSERT_EQ(grantpt(m_Master), 0);
      ASSERT_EQ(unlockpt(m_Master), 0);
      platform::SetSetting("COM3", ptsname(m_Master));
    }
    Service().SetEmulation(0);
    Service().SetPort(gnx::CString(u"COM3"));
    Service().SetBaudRate(gnx::CString(u"4800"));
  }
  void Feed(const std::string& bytes) {
    ASSERT_EQ(write(m_Master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  gnx::TLangID m_Language = 2;
  int m_Master = -1;
  gnx::CPtr<CGpsUtility> m_Gps;
  gnx::CPtr<CQuorlanStartGpsUtility> m_Tool;
};

TEST_F(StartGpsTest, TheSavedPageShowsAfterTheFirstTickAndIsKeptInFourBytes) {
  // Saved page, page shown; an index the tab window lacks shows the first page.
  for (const auto& c : {std::pair<int32_t, int32_t>{0, 0}, {2, 2}, {1, 1}, {7, 0}}) {
    gnx::CStream saved;
    saved.WriteI32(c.first);
    saved.Seek(0);
    m_Tool->LoadState(&saved);
    Show();
    EXPECT_EQ(m_Tool->GetStartWnd().GetTabWindow().GetActiveTabIndex(), c.second) << c.first;
    EXPECT_EQ(m_Tool->GetStartWnd().GetActiveTab(), c.second) << c.first;
    gnx::CStream state;
    m_Tool->SaveState(&state);
    EXPECT_EQ(std::string(static_cast<const char*>(state.GetBuffer()), state.GetSize()),
              std::string(reinterpret_cast<const char*>(&c.second), 4));
    m_Tool->GetStartWnd().DestroyWindow();
    m_Tool->Deactivate();
  }
  gnx::CString name;
  EXPECT_TRUE(m_Tool->GetSettingName(name));
  EXPECT_EQ(Utf8(name.GetBuffer()), "qrlgpsstartutil");
  // A cut state changes nothing.
  gnx::CStream cut;
  cut.Write("\x02\0", 2);
  cut.Seek(0);
  m_Tool->LoadState(&cut);
  gnx::CStream state;
  m_Tool->SaveState(&state);
  EXPECT_EQ(std::string(static_cast<const char*>(state.GetBuffer()), state.GetSize()), std::string("\0\0\0\0", 4));
}

TEST_F(StartGpsTest, WhileActiveTheParserReadsEverySentenceAndMapTellsWhetherGpsWasStartedHere) {
  CNmeaParser* parser = Service().GetParser();
  EXPECT_TRUE(parser->IsCoordinatesOnly());
  Show();
  EXPECT_FALSE(parser->IsCoordinatesOnly());
  EXPECT_TRUE(m_Tool->IsActive());

  gnx::CArray<gnx::CAnyCommand> menu;
  m_Tool->GetMenuCommands(&menu);
  std::vector<int32_t> ids;
  for (uint32_t i = 0; i < menu.GetCount(); ++i) ids.push_back(static_cast<CQuorlanCommand*>(menu.GetAt(i))->GetCommandId());
  EXPECT_EQ(ids, (std::vector<int32_t>{352, 353, 0, 304}));
  menu.Clear();
  int64_t result = 0;
  ASSERT_TRUE(m_Tool->RunMessage(u"GetSipBtn", nullptr, &result));
  EXPECT_EQ(result, 1);

  CQuorlanCommand map(m_Tool.Get(), nullptr, 306, nullptr);
  for (bool started : {false, true}) {
    if (started) m_Tool->ToggleGpsStarted();
    m_Top->log.clear();
    EXPECT_TRUE(m_Tool->OnCommand(&map, nullptr));
    ASSERT_EQ(m_Top->Count(u"RunMapper"), 1);
    EXPECT_EQ(m_Top->log.back().p[1], started ? 1 : 0);
  }
  // A GPS command on the first page is nobody's, and still answered.
  CQuorlanCommand fix(nullptr, nullptr, 1030, nullptr);
  EXPECT_TRUE(m_Tool->OnCommand(&fix, nullptr));

  m_Tool->GetStartWnd().DestroyWindow();
  EXPECT_TRUE(m_Tool->Deactivate());
  EXPECT_TRUE(parser->IsCoordinatesOnly());
}

// The receiver page's layout: portrait puts the state frame under the speed list across
// the page, landscape beside the lists.
TEST_F(StartGpsTest, TheStateFrameFollowsTheScreensShape) {
  const auto rect = [&](int id) {
    RECT r{};
    GetWindowRect(GetDlgItem(Settings().GetHandle(), id), &r);
    RECT page{};
    GetWindowRect(Settings().GetHandle(), &page);
    OffsetRect(&r, -page.left, -page.top);
    return r;
  };
  {
    platform::testing::ScreenSettings screen(240, 320, 96);
    Show(240, 268);
    RECT client{};
    GetClientRect(Settings().GetHandle(), &client);
    const RECT box = rect(Page::kStateBox), speed = rect(Page::kSpeedList), port = rect(Page::kPortList);
    const RECT button = rect(Page::kStartButton), picture = rect(Page::kStatePicture);
    const int margin = box.left;
    EXPECT_EQ(port.right, client.right - margin) << "the lists at the right edge";
    EXPECT_EQ(box.top, speed.bottom + 5);
    EXPECT_EQ(box.right - box.left, client.right - 2 * margin);
    EXPECT_EQ(box.bottom - box.top, picture.bottom - picture.top + 20);
    EXPECT_EQ(button.left, box.left + 20);
    EXPECT_EQ(button.right - button.left, 100);
    EXPECT_EQ(button.bottom - button.top, 25);
    EXPECT_EQ(picture.right, box.right - 20);
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(Settings().GetHandle(), Page::kReceiverBox)));
    m_Tool->GetStartWnd().DestroyWindow();
    m_Tool->Deactivate();
  }
  {
    platform::testing::ScreenSettings screen(320, 240, 96);
    Show(320, 188);
    RECT client{};
    GetClientRect(Settings().GetHandle(), &client);
    const RECT box = rect(Page::kStateBox), port = rect(Page::kPortList), radio = rect(Page::kReceiverRadio);
    const RECT speed = rect(Page::kSpeedList), button = rect(Page::kStartButton), picture = rect(Page::kStatePicture);
    EXPECT_EQ(box.left, port.right + 2);
    EXPECT_EQ(box.top, radio.top - 3);
    EXPECT_EQ(box.right - box.left, client.right - port.right - 4);
    EXPECT_EQ(box.bottom - box.top, speed.bottom - radio.top + 3);
    EXPECT_EQ(button.left, box.left + 10);
    EXPECT_EQ(button.top, box.top + 25);
    EXPECT_EQ(button.bottom - button.top, 20);
    EXPECT_EQ(picture.bottom, box.bottom - 10);
  }
}

// The data page: a fix fills the five values in the user's units; a value without data
// leaves its cell; a track point is shown the same way.
TEST_F(StartGpsTest, TheDataPageShowsTheFixInTheChosenUnits) {
  Show();
  m_Tool->GetStartWnd().GetTabWindow().SetActiveTab(1, true);
  ASSERT_EQ(m_Tool->GetStartWnd().GetActiveTab(), 1);
  gnx::CGridCtrl& grid = m_Tool->GetStartWnd().GetDataWnd().GetGrid();
  const auto cells = [&] {
    std::string out;
    for (int row = 0; row < 5; ++row) out += Utf8(grid.GetCellText(row, 0)) + "=" + Utf8(grid.GetCellText(row, 1)) + ";";
    return out;
  };
  EXPECT_EQ(cells(), "Latitude=;Longitude=;Height=;Time=;Speed=;");

  CCoordGpsData fix;
  fix.m_Latitude = 49.5;
  fix.m_Longitude = -33.25;
  fix.m_Elevation = 120.0f;
  fix.m_Speed = 10.0f;  // knots
  fix.m_Time.SetValue(2026, 5, 17, 12, 30, 15, 0, true);
  CQuorlanCommand position(nullptr, nullptr, 1030, nullptr);
  TGpsDisplayOptions& options = m_Gps->GetDisplayOptions();
  options.m_LocalTime = false;
  EXPECT_TRUE(m_Tool->OnCommand(&position, &fix));
  EXPECT_EQ(cells(), "Latitude=N 49° 30' 0\";Longitude=W 33° 15' 0\";Height=120.0 m;Time=12:30:15  UTC;"
                     "Speed=18.5 km/h;");
  // The other units; a fix with only a position keeps the other three cells.
  options.m_Metres = options.m_KmPerHour = options.m_DegMinSec = false;
  CCoordGpsData bare;
  bare.m_Latitude = -10.0;
  bare.m_Longitude = 20.0;
  EXPECT_TRUE(m_Tool->OnCommand(&position, &bare));
  EXPECT_EQ(cells(), "Latitude=S 10.000000;Longitude=E 20.000000;Height=120.0 m;Time=12:30:15  UTC;"
                     "Speed=18.5 km/h;");
  EXPECT_TRUE(m_Tool->OnCommand(&position, &fix));
  EXPECT_EQ(cells(), "Latitude=N 49.500000;Longitude=W 33.250000;Height=393.7 ft;"
                     "Time=12:30:15  UTC;Speed=5.1 m/s;");

  // A track point, and on the first page nothing.
  gnx::CPtr<CTrackPoint> point(new CTrackPoint);
  point->SetGeoPosition(30.0, 50.0);
  CQuorlanCommand shown(nullptr, nullptr, 1036, nullptr);
  EXPECT_TRUE(m_Tool->OnCommand(&shown, point.Get()));
  EXPECT_EQ(Utf8(grid.GetCellText(0, 1)), "N 50.000000");
  m_Tool->GetStartWnd().GetTabWindow().SetActiveTab(0, true);
  point->SetGeoPosition(31.0, 51.0);
  EXPECT_TRUE(m_Tool->OnCommand(&shown, point.Get()));
  EXPECT_EQ(Utf8(grid.GetCellText(0, 1)), "N 50.000000");
  point.Remove();
}

// The satellite page: the pictures' size by the screen, the rectangles, the labels on the
// sky plot, a bar for every satellite, the dial turned by the course.
TEST_F(StartGpsTest, TheSatellitePageDrawsTheSkyTheBarsAndTheDial) {
  struct Case {
    int width, height, dpi, picture;
  };
  for (const Case& c : {Case{240, 240, 96, 80}, Case{240, 320, 96, 110}, Case{480, 640, 192, 220}}) {
    SCOPED_TRACE(std::to_string(c.height) + " at " + std::to_string(c.dpi));
    platform::testing::ScreenSettings screen(c.width, c.height, c.dpi);
    Show(c.width, c.height * 268 / 320);
    m_Tool->GetStartWnd().GetTabWindow().SetActiveTab(2, true);
    gnx::CSatelliteWnd& page = m_Tool->GetStartWnd().GetSatelliteWnd();
    RECT client{};
    GetClientRect(page.GetHandle(), &client);
    const int W = client.right, H = client.bottom, M = W / 2, s = c.dpi / 96;
    const RECT sky = page.GetSkyRect(), dial = page.GetDialRect(), bars = page.GetBarRect();
    EXPECT_EQ(sky.right - sky.left, c.picture);
    EXPECT_EQ(sky.left, (M - c.picture) / 2);
    EXPECT_EQ(sky.top, 5 * s);
    EXPECT_EQ(dial.left, M + (M - c.picture) / 2);
    EXPECT_EQ(bars.left, 2 * s);
    EXPECT_EQ(bars.right, W - 2 * s);
    EXPECT_EQ(bars.bottom, H - 2 * s);
    EXPECT_EQ(bars.top, bars.bottom - 80 * s);
    m_Tool->GetStartWnd().DestroyWindow();
    m_Tool->Deactivate();
  }

  platform::testing::ScreenSettings screen(240, 320, 96);
  Show();
  m_Tool->GetStartWnd().GetTabWindow().SetActiveTab(2, true);
  gnx::CSatelliteWnd& page = m_Tool->GetStartWnd().GetSatelliteWnd();
  const RECT sky = page.GetSkyRect(), dial = page.GetDialRect();
  const int cx = (sky.left + sky.right) / 2, cy = (sky.top + sky.bottom) / 2;
  const HDC dc = GetDC(page.GetHandle());
  SIZE zero{};
  GetTextExtentPoint32W(dc, u"0", 1, &zero);
  ReleaseDC(page.GetHandle(), dc);
  // Where each text was drawn, as "text@x,y".
  const auto texts = [] {
    std::vector<std::string> out;
    for (const auto& e : platform::GdiTrace())
      if (e.call == "ExtTextOutW" && !e.points.empty())
        out.push_back(platform::ToUtf8(e.text) + "@" + std::to_string(e.points[0].x) + "," + std::to_string(e.points[0].y));
    return out;
  };
  const auto has = [](const std::vector<std::string>& all, const std::string& prefix) {
    int n = 0;
    for (const auto& t : all) n += t.rfind(prefix, 0) == 0;
    return n;
  };

  // Fourteen satellites of four systems: GPS 5 (used) and 17, GLONASS 67-70, Galileo
  // 6-9 (306-309 in the record), BeiDou 10-13 (410-413), the last two not used.
  gnx::CPtr<CSatteliteGpsData> record(new CSatteliteGpsData);
  record->m_Info.m_Count = 14;
  record->m_Info.m_Satellites[0] = TSatelliteInfo{5, 90, 0, 45, 1};
  record->m_Info.m_Satellites[1] = TSatelliteInfo{17, 0, 90, 0, 0};
  const uint32_t numbers[] = {67, 68, 69, 70, 306, 307, 308, 309, 410, 411, 412, 413};
  for (uint32_t i = 2; i < 14; ++i)
    record->m_Info.m_Satellites[i] = TSatelliteInfo{numbers[i - 2], 45, 30 * i, 30, i < 12 ? 1u : 0u};
  record->m_Info.m_Satellites[12].m_SNR = 250;  // beyond NMEA's 99: a full column, no more
  const std::string labels[] = {"G05", "G17", "R67", "R68", "R69", "R70", "E06",
                                "E07", "E08", "E09", "C10", "C11", "C12", "C13"};
  CQuorlanCommand satellites(nullptr, nullptr, 1034, nullptr);
  platform::SetGdiTrace(true, true);
  EXPECT_TRUE(m_Tool->OnCommand(&satellites, record.Get()));
  std::vector<std::string> drawn = texts();
  platform::SetGdiTrace(false);
  EXPECT_EQ(page.GetSatelliteCount(), 14u);
  const int h0 = zero.cy;
  for (const std::string& label : labels)
    EXPECT_GE(has(drawn, label + "@"), 2) << label << ": on the sky and under its bar";
  // The bar labels by their lines, top down: twelve to a row, in the record's order.
  const auto barRows = [&] {
    std::map<int, std::string> lines;
    for (const auto& t : drawn) {
      const std::string text = t.substr(0, t.find('@'));
      if (text.size() == 3 && std::isalpha(static_cast<unsigned char>(text[0])) &&
          std::stoi(t.substr(t.find(',') + 1)) > page.GetBarRect().top)
        lines[std::stoi(t.substr(t.find(',') + 1))] += text + " ";
    }
    std::vector<std::string> out;
    for (const auto& [y, line] : lines) out.push_back(line);
    return out;
  };
  EXPECT_EQ(barRows(), (std::vector<std::string>{"G05 G17 R67 R68 R69 R70 E06 E07 E08 E09 C10 C11 ", "C12 C13 "}));
  const HDC screenDc = GetDC(page.GetHandle());
  // Satellite 5 at the zenith on blue, 17 on the horizon's east end on grey.
  bool blue = false, grey = false;
  for (int dy = -12; dy <= 0 && !blue; ++dy)
    for (int dx = -12; dx <= 0 && !blue; ++dx) blue = GetPixel(screenDc, cx + dx, cy + dy) == 0xC00000;
  const int R = 46;
  for (int dy = -12; dy <= 0 && !grey; ++dy)
    for (int dx = -12; dx <= 0 && !grey; ++dx) grey = GetPixel(screenDc, cx + R + dx, cy + dy) == 0x808080;
  // Satellite 5's bar (SNR 45, used) fills 45 % of its column above its label.
  const RECT bars = page.GetBarRect();
  const int B = (bars.right - bars.left) / 14, G = (bars.right - bars.left - 12 * B + 6) / 13;
  int filled = 0, greyAbove = 0;
  for (int y = bars.top + 10; y < bars.bottom; ++y) {
    filled += GetPixel(screenDc, G + 1, y) == 0xC00000;  // beside the value
    greyAbove += y < (bars.top + 10 + bars.bottom) / 2 && GetPixel(screenDc, G + 1, y) == 0x808080;
  }
  EXPECT_EQ(greyAbove, 0) << "the lower row's first bar stays in its row";
  int labelTop = -1;  // the first row's column ends where its labels start (below the sky)
  for (const auto& t : drawn)
    if (t.rfind("G05@", 0) == 0) labelTop = std::max(labelTop, std::stoi(t.substr(t.find(',') + 1)));
  const double column = labelTop - (bars.top + 10);
  EXPECT_NEAR(filled, column * 0.45, 1.0);
  ReleaseDC(page.GetHandle(), screenDc);
  EXPECT_TRUE(blue);
  EXPECT_TRUE(grey);

  // Course 90: east at the top of the dial, the course in the middle.
  CCoordGpsData fix;
  fix.m_Course = 90.0f;
  CQuorlanCommand position(nullptr, nullptr, 1030, nullptr);
  platform::SetGdiTrace(true, true);
  EXPECT_TRUE(m_Tool->OnCommand(&position, &fix));
  drawn = texts();
  platform::SetGdiTrace(false);
  EXPECT_EQ(page.GetCourse(), 90.0);
  const int dcx = (dial.left + dial.right) / 2, dcy = (dial.top + dial.bottom) / 2, r = (55 + 35) / 2;
  ASSERT_FALSE(drawn.empty());
  const auto at = [&](const std::string& text) {
    for (const auto& t : drawn)
      if (t.rfind(text + "@", 0) == 0) {
        const auto comma = t.find(',');
        return std::make_pair(std::stoi(t.substr(text.size() + 1, comma)), std::stoi(t.substr(comma + 1)));
      }
    return std::make_pair(-1000, -1000);
  };
  EXPECT_LT(at("E").second, dcy - r + h0) << "east at the top";
  EXPECT_GT(at("W").second, dcy + r - 2 * h0) << "west at the bottom";
  // Centred on the ring's top point by half a small character.
  EXPECT_LE(at("E").first, dcx);
  EXPECT_GE(at("E").first, dcx - 8);
  EXPECT_NE(at("90.0°").first, -1000);
  // No course: the previous one is drawn again.
  fix.m_Course = FLT_MAX;
  platform::SetGdiTrace(true, true);
  EXPECT_TRUE(m_Tool->OnCommand(&position, &fix));
  drawn = texts();
  platform::SetGdiTrace(false);
  EXPECT_EQ(page.GetCourse(), 90.0);
  EXPECT_NE(at("90.0°").first, -1000);

  // A track point without satellites empties the plot and the bars.
  gnx::CPtr<CTrackPoint> point(new CTrackPoint);
  CQuorlanCommand shown(nullptr, nullptr, 1036, nullptr);
  platform::SetGdiTrace(true, true);
  EXPECT_TRUE(m_Tool->OnCommand(&shown, point.Get()));
  drawn = texts();
  platform::SetGdiTrace(false);
  EXPECT_EQ(page.GetSatelliteCount(), 0u);
  EXPECT_EQ(has(drawn, "G05@"), 0);
  EXPECT_EQ(has(drawn, "00@"), 0) << "no bar for an empty channel";
  EXPECT_TRUE(barRows().empty());
  point.Remove();
  record.Remove();
}

// The satellite page brought to the front shows at once the satellites and the course
// the GPS side last received, while its reader runs; a stopped reader's are not shown.
TEST_F(StartGpsTest, TheSatellitePageOpensOnWhatTheRunningReaderHolds) {
  platform::testing::ScreenSettings screen(240, 320, 96);
  Show();
  gnx::CNmeaServiceCallBackWnd& held = m_Gps->GetCallBackWnd();
  TSatelliteList& list = held.GetSatelliteCopy()->m_Info;
  list.m_Count = 3;
  list.m_Satellites[0] = TSatelliteInfo{5, 60, 0, 40, 1};
  list.m_Satellites[1] = TSatelliteInfo{70, 30, 120, 35, 0};
  list.m_Satellites[2] = TSatelliteInfo{304, 20, 240, 30, 1};
  held.GetPositionCopy()->m_Course = 45.0f;
  gnx::CQuorlanStartGpsUtilityWnd& window = m_Tool->GetStartWnd();
  gnx::CSatelliteWnd& page = window.GetSatelliteWnd();
  const auto open = [&] {
    window.GetTabWindow().SetActiveTab(0, true);
    platform::SetGdiTrace(true, true);
    window.GetTabWindow().SetActiveTab(2, true);
    platform::PumpMessages();
    std::string drawn;
    for (const auto& e : platform::GdiTrace())
      if (e.call == "ExtTextOutW") drawn += platform::ToUtf8(e.text) + " ";
    platform::SetGdiTrace(false);
    return drawn;
  };

  std::string drawn = open();
  EXPECT_EQ(page.GetSatelliteCount(), 0u) << "a stopped reader's list";
  EXPECT_EQ(drawn.find("G05"), std::string::npos) << drawn;

  Receiver();
  ASSERT_TRUE(Service().Start());
  drawn = open();
  EXPECT_EQ(page.GetSatelliteCount(), 3u);
  EXPECT_EQ(page.GetCourse(), 45.0);
  for (const char* text : {"G05 ", "R70 ", "E04 ", "45.0\u00B0 "})
    EXPECT_NE(drawn.find(text), std::string::npos) << text << " in " << drawn;
}

// On a page too narrow for a row of twelve bars the columns that do not fit are left
// out of every row, and the rows below are still drawn.
TEST_F(StartGpsTest, ANarrowPageDrawsTheLowerRowsBars) {
  platform::testing::ScreenSettings screen(240, 320, 96);
  // 56 pixels of bars fit eleven columns of the twelve.
  Show(65, 268);
  m_Tool->GetStartWnd().GetTabWindow().SetActiveTab(2, true);
  gnx::CSatelliteWnd& page = m_Tool->GetStartWnd().GetSatelliteWnd();
  const RECT bars = page.GetBarRect();
  ASSERT_EQ(bars.right - bars.left, 56);
  gnx::CPtr<CSatteliteGpsData> record(new CSatteliteGpsData);
  record->m_Info.m_Count = 14;
  for (uint32_t i = 0; i < 14; ++i) record->m_Info.m_Satellites[i] = TSatelliteInfo{i + 1, 45, 20 * i, 30, 1};
  CQuorlanCommand satellites(nullptr, nullptr, 1034, nullptr);
  platform::SetGdiTrace(true, true);
  EXPECT_TRUE(m_Tool->OnCommand(&satellites, record.Get()));
  // The bar labels by their lines, top down.
  std::map<int, std::string> lines;
  for (const auto& e : platform::GdiTrace()) {
    if (e.call != "ExtTextOutW" || e.points.empty() || e.points[0].y <= bars.top) continue;
    const std::string text = platform::ToUtf8(e.text);
    if (text.size() == 3 && text[0] == 'G') lines[e.points[0].y] += text + " ";
  }
  platform::SetGdiTrace(false);
  std::vector<std::string> rows;
  for (const auto& [y, line] : lines) rows.push_back(line);
  EXPECT_EQ(rows, (std::vector<std::string>{"G01 G02 G03 G04 G05 G06 G07 G08 G09 G10 G11 ", "G13 G14 "}));
  record.Remove();
}

TEST_F(StartGpsTest, TheListsSelectWhatTheServiceHolds) {
  const struct {
    const char16_t* port;
    const char16_t* baud;
    int32_t percent;
    int port_row, baud_row, speed_row;
  } cases[] = {
      {u"COM12", u"300", 25, 0, -1, 2},   // not listed: the first port; no rate; 25 / 10 = 2: "x5"
      {u"COM3", u"4800", 30, 2, 2, -1},   // 30 / 10 = 3 is no entry
      {u"com3", u"115200", 100, 0, 9, 0}, // case counts
      {u"COM10", u"256000", 0, 9, 11, 4},
  };
  for (const auto& c : cases) {
    Service().SetPort(gnx::CString(c.port));
    Service().SetBaudRate(gnx::CString(c.baud));
    Service().SetEmulationSpeed(c.percent);
    Show();
    EXPECT_EQ(Selection(Page::kPortList), c.port_row) << Utf8(c.port);
    EXPECT_EQ(Selection(Page::kBaudList), c.baud_row) << Utf8(c.baud);
    EXPECT_EQ(Selection(Page::kSpeedList), c.speed_row) << c.percent;
    m_Tool->GetStartWnd().DestroyWindow();
    m_Tool->Deactivate();
  }
  // Choosing writes into the service at once.
  Show();
  const HWND page = Settings().GetHandle();
  std::string speeds;
  for (int row = 0; row < 5; ++row) {
    char16_t entry[32] = {};
    SendMessageW(GetDlgItem(page, Page::kSpeedList), CB_GETLBTEXT, row, reinterpret_cast<LPARAM>(entry));
    speeds += Utf8(entry) + ";";
  }
  EXPECT_EQ(speeds, "Real time;x2;x5;x10;Maximum;") << "every speed has a text in every language";
  SendMessageW(GetDlgItem(page, Page::kBaudList), CB_SETCURSEL, 3, 0);
  SendMessageW(page, WM_COMMAND, MAKEWPARAM(Page::kBaudList, CBN_SELCHANGE), 0);
  EXPECT_EQ(Utf8(Service().GetBaudRate().GetBuffer()), "9600");
  SendMessageW(GetDlgItem(page, Page::kPortList), CB_SETCURSEL, 4, 0);
  SendMessageW(page, WM_COMMAND, MAKEWPARAM(Page::kPortList, CBN_SELCHANGE), 0);
  EXPECT_EQ(Utf8(Service().GetPort().GetBuffer()), "COM5");
  SendMessageW(GetDlgItem(page, Page::kSpeedList), CB_SETCURSEL, 3, 0);
  SendMessageW(page, WM_COMMAND, MAKEWPARAM(Page::kSpeedList, CBN_SELCHANGE), 0);
  EXPECT_EQ(Service().GetEmulationSpeed(), 10);
}

TEST_F(StartGpsTest, DisplayNamesAreTheLastPartCutAtTheFirstDotOrBlank) {
  const std::pair<const char16_t*, const char*> cases[] = {
      {u"/home/gps/day1.nmea", "day1"}, {u"log 1.nmea", "log"}, {u"plain", "plain"},
      {u"/a.b/name.x.y", "name"},       {u"", ""},              {u"dir/", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Utf8(Page::MakeDisplayName(gnx::CString(c.first)).GetBuffer()), c.second) << Utf8(c.first);
}

// A receiver on COM3 (a pty the test feeds): start waits for the first sentence, which
// hands the service back to the callback window and brings the GPS utility to tracing;
// stop gives the utility 1032 at once.
TEST_F(StartGpsTest, StartFirstSentenceAndStopWithAReceiver) {
  Receiver();
  platform::testing::ScreenSettings screen(240, 320, 96);
  Show();
  // Stopped, a receiver: mode, port, rate and recording may be changed.
  EXPECT_EQ(Settings().GetStateBitmapId(), 183);
  EXPECT_EQ(Enabled(), "111100011");
  EXPECT_EQ(ItemText(Settings().GetHandle(), Page::kStartButton), "Start GPS");

  Click(Page::kStartButton);
  ASSERT_TRUE(Service().IsRunning());
  EXPECT_EQ(m_Gps->GetState(), Connecting);
  EXPECT_TRUE(m_Tool->IsGpsStarted());
  EXPECT_EQ(Settings().GetStateBitmapId(), 184) << "waiting for the first sentence";
  EXPECT_EQ(Enabled(), "001100000") << "only recording while it runs";
  EXPECT_EQ(ItemText(Settings().GetHandle(), Page::kStartButton), "Stop GPS");

  Feed(Sentence("GPRMC,120000,A,4928.700,N,03300.000,E,0.0,0.0,170526,,"));
  ASSERT_TRUE(PumpUntil([&] { return m_Gps->GetState() == Tracing; })) << "1031 reached the GPS utility";
  EXPECT_EQ(Settings().GetStateBitmapId(), 191);
  // The next fix goes to the callback window: the service was handed back.
  Feed(Sentence("GPRMC,120001,A,4928.700,N,03300.000,E,0.0,0.0,170526,,"));
  ASSERT_TRUE(PumpUntil([&] { return m_Gps->GetCallBackWnd().GetPositionCopy()->m_Latitude < 90; }));
  EXPECT_NEAR(m_Gps->GetCallBackWnd().GetPositionCopy()->m_Latitude, 49.478333, 1e-5);

  Click(Page::kStartButton);
  EXPECT_FALSE(Service().IsRunning());
  EXPECT_EQ(m_Gps->GetState(), Idle) << "the page's own 1032";
  EXPECT_FALSE(m_Tool->IsGpsStarted());
  platform::PumpMessages();
  EXPECT_EQ(Settings().GetStateBitmapId(), 183);
  EXPECT_FALSE(Settings().IsConnectFailed());
  EXPECT_EQ(Enabled(), "111100011");
}

TEST_F(StartGpsTest, AReplayRunsWithNothingToChangeButTheButton) {
  UseReplay(ReplayFile("walk.nmea", Sentence("GPRMC,120000,A,4928.700,N,03300.000,E,0.0,0.0,170526,,") +
                                        Sentence("GPRMC,121000,A,4928.700,N,03300.000,E,0.0,0.0,170526,,")));
  Show();
  EXPECT_EQ(Enabled(), "110011100") << "a replay: mode and the replay's file and speed";
  EXPECT_EQ(ItemText(Settings().GetHandle(), Page::kReplayEdit), "walk");
  Click(Page::kStartButton);
  ASSERT_TRUE(Service().IsRunning());
  EXPECT_EQ(Enabled(), "000000000");
  ASSERT_TRUE(PumpUntil([&] { return m_Gps->GetState() == Tracing; }));
  Click(Page::kStartButton);
  EXPECT_FALSE(Service().IsRunning());
  EXPECT_EQ(Enabled(), "110011100");
}

TEST_F(StartGpsTest, AFailedStartAndAStopBeforeTheFirstSentenceShowTheFailedPicture) {
  // The file is missing: Start fails at once.
  UseReplay(Folder() + "/gpstraces/missing.nmea");
  auto screen = std::make_unique<platform::testing::ScreenSettings>(240, 320, 96);
  Show();
  Click(Page::kStartButton);
  EXPECT_FALSE(Service().IsRunning());
  EXPECT_TRUE(Settings().IsConnectFailed());
  EXPECT_EQ(Settings().GetStateBitmapId(), 185);
  EXPECT_FALSE(m_Tool->IsGpsStarted());
  // A change of mode clears it.
  Receiver();
  Click(Page::kReceiverRadio);
  EXPECT_FALSE(Service().IsEmulation());
  EXPECT_FALSE(Settings().IsConnectFailed());
  EXPECT_EQ(Settings().GetStateBitmapId(), 183);

  // A receiver that never speaks, stopped: the service's 1032 reaches the page, which
  // still waits for the first sentence.
  Click(Page::kStartButton);
  ASSERT_TRUE(Service().IsRunning());
  Click(Page::kStartButton);
  platform::PumpMessages();
  EXPECT_TRUE(Settings().IsConnectFailed());
  EXPECT_EQ(Settings().GetStateBitmapId(), 185);

  // From 130 dpi on the large pictures.
  screen.reset();
  platform::testing::ScreenSettings large(480, 640, 192);
  Settings().UpdateControls();
  EXPECT_EQ(Settings().GetStateBitmapId(), 264);
}

TEST_F(StartGpsTest, TheTraceFileIsChosenInTheFileDialog) {
  Service().SetEmulation(0);
  Show();
  // Answers the file dialog with name, or cancels it.
  const auto choose = [&](const char16_t* name) {
    bool seen = false;
    platform::SetIdleHook([&]() {
      const HWND dialog = GetActiveWindow();
      const HWND edit = dialog ? GetDlgItem(dialog, gnx::CQuorlanFileDlg::kNameEdit) : HWND{0};
      if (edit && !seen) {
        seen = true;
        if (name) {
          SetWindowTextW(edit, name);
          SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(gnx::CQuorlanFileDlg::kNameEdit, EN_CHANGE),
                       static_cast<LPARAM>(edit));
        }
        PostMessageW(dialog, WM_COMMAND, static_cast<WPARAM>(name ? IDOK : IDCANCEL), 0);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      return true;
    });
    Click(Page::kTraceButton);
    platform::SetIdleHook({});
    EXPECT_TRUE(seen) << "the file dialog came up";
  };
  gnx::CString sysDir;
  gnx::CClient::GetSysDir(sysDir);
  choose(u"log 1");
  EXPECT_TRUE(Service().IsTracing());
  EXPECT_EQ(Utf8(Service().GetTraceFile().GetBuffer()), Utf8(sysDir.GetBuffer()) + "gpstraces/log 1.nmea");
  EXPECT_EQ(ItemText(Settings().GetHandle(), Page::kTraceEdit), "log");
  choose(nullptr);
  EXPECT_TRUE(Service().IsTracing()) << "cancelling changes nothing";
  EXPECT_EQ(Utf8(Service().GetTraceFile().GetBuffer()), Utf8(sysDir.GetBuffer()) + "gpstraces/log 1.nmea");
  choose(u"");
  EXPECT_FALSE(Service().IsTracing()) << "an empty name turns recording off";
}

}  // namespace
}  // namespace qrl

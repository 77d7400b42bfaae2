// A fix on the GPS start tool's satellite page, as the GPS utility hands it to the
// tool: the satellites in view of a receiver of four systems (six of GPS, four of
// GLONASS, two each of Galileo and BeiDou, their signals new at every fix) and the
// position's course, then the paint of the bar area they call for. The program runs on
// the grid town in a program folder of its own (in $GNX_BENCH_DIR, else /var/tmp),
// started by the application's own start-up on the driven clock (the kernel connected,
// the units made, the main frame shown on the default screen, 480 x 640 at 192 dpi, the
// large pictures), and the GPS menu's "Start GPS..." has brought the tool up in the
// frame, its satellite page in front. The peer draws the same lines, frames, dots and
// texts, as the platform's drawing trace saw them in one fix, with Cairo through
// FreeType on an image surface (the bars' fills and the two pictures are not copied on
// that side). The goal is at most 5 ms of CPU a fix: a third of a frame.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>

#include "cairo_peer.h"
#include "demomap/builder.h"
#include "gnx/client.h"
#include "gnx/library.h"
#include "gnx/message_param.h"
#include "gnx/ptr.h"
#include "gnx/server.h"
#include "gnx/testing/program_folder.h"
#include "gps/gps_data.h"
#include "gps/gps_utility.h"
#include "gps/satellite_system.h"
#include "gps/start_gps_utility.h"
#include "gps_town.h"
#include "mapview/map_util.h"
#include "platform/clock.h"
#include "platform/gdi/trace.h"
#include "platform/input.h"
#include "platform/settings.h"
#include "platform/window.h"
#include "ratio_report.h"
#include "shell/container_app.h"
#include "shell/container_frame.h"
#include "shell/program_ids.h"
#include "shell/quorlan_command.h"
#include "shell/tool_messages.h"
#include "shell/utility_manager.h"

namespace {

constexpr const char* kName = "bench_satellites";
constexpr int kWidth = 480, kHeight = 640;
constexpr int kSatelliteTab = gnx::CQuorlanStartGpsUtilityWnd::kSatellitePageIndex;
// The start tool's saved page is shown after its window's first tick.
constexpr DWORD kSavedPageTick = gnx::CQuorlanStartGpsUtilityWnd::kShowSavedPageDelay;

[[noreturn]] void Fail(const std::string& why) { bench::Fail(kName, why); }

// The program on the grid town with the GPS start tool up, its satellite page in front.
class CSatellitePage {
 public:
  CSatellitePage() {
    m_Folder = bench::MakeBenchFolder(kName, "satellites");
    std::string error;
    if (!gnx::testing::LayOutProgramFolder(m_Folder, GNX_BENCH_PROGRAM_FOLDER, {}, error)) Fail(error);
    demomap::TBuildOptions options;
    options.folder = m_Folder;
    if (!demomap::BuildDemoMap(options, error)) Fail(error);
    platform::SetProgramFolder(m_Folder);
    platform::UseDrivenClock(100000);
    m_App = std::make_unique<gnx::CContainerApp>();
    if (!m_App->ConnectKernel()) Fail("the kernel did not start");
    m_Client = gnx::CAnyObject::GetClient();
    // The start-up connects the program's library under the name of the program's file.
    if (gnx::CLibrary* program = m_Client->GetServer()->GetLibrary(gnx::CString(u"QuorlanPDA.exe"))) program->Connect();
    if (!m_App->CreateUnits()) Fail("the application's units were not made");
    m_App->GetUtilityManager()->RunStartUtility();
    ::ShowWindow(m_App->GetMainFrame()->GetHandle(), SW_SHOW);
    m_App->GetMainFrame()->UpdateWindow();
    platform::PumpMessages();
    int64_t found = 0;
    m_App->GetUtilityManager()->RunMessage(qrl::msg::kFindMapperUtility, nullptr, &found);
    auto* map = gnx::PointerParam<qrl::CMapUtil>(found);
    auto* gps = map ? dynamic_cast<qrl::CGpsUtility*>(map->GetGpsUtility()) : nullptr;
    if (!gps) Fail("the map tool has no GPS utility");
    qrl::CQuorlanCommand start(nullptr, nullptr, qrl::kCmdStartGps, nullptr);
    gps->OnCommand(&start, nullptr);
    platform::PumpMessages();
    int64_t active = 0;
    m_App->GetUtilityManager()->RunMessage(qrl::msg::kGetActiveUtility, nullptr, &active);
    m_Tool = dynamic_cast<qrl::CQuorlanStartGpsUtility*>(gnx::PointerParam<gnx::CAnyUtility>(active));
    if (!m_Tool) Fail("the GPS start tool did not come up");
    platform::AdvanceClock(kSavedPageTick);
    platform::PumpMessages();
    m_Tool->GetStartWnd().GetTabWindow().SetActiveTab(kSatelliteTab, true);
    platform::PumpMessages();
    if (m_Tool->GetStartWnd().GetActiveTab() != kSatelliteTab) Fail("the satellite page is not in front");
    m_Satellites = new qrl::CSatteliteGpsData;
    m_Position = new qrl::CCoordGpsData;
  }
  ~CSatellitePage() {
    m_Satellites.Remove();
    m_Position.Remove();
    m_App->GetUtilityManager()->StopAllUtilities();
    platform::PumpMessages();
    m_App.reset();
    m_Client->Disconnect();
    delete m_Client;
    platform::UseRealClock();
    platform::SetProgramFolder("");
    std::error_code ec;
    std::filesystem::remove_all(m_Folder, ec);
  }
  CSatellitePage(const CSatellitePage&) = delete;
  CSatellitePage& operator=(const CSatellitePage&) = delete;

  // Fix n: the satellites and their signals of that second, the course turned on.
  void Fix(int n) {
    struct TSystem {
      qrl::TSatelliteSystem system;
      std::initializer_list<uint32_t> numbers;
    };
    const TSystem systems[] = {{qrl::TSatelliteSystem::kGps, {2, 5, 13, 15, 21, 29}},
                               {qrl::TSatelliteSystem::kGlonass, {65, 72, 80, 81}},
                               {qrl::TSatelliteSystem::kGalileo, {4, 11}},
                               {qrl::TSatelliteSystem::kBeiDou, {1, 13}}};
    qrl::TSatelliteList& list = m_Satellites->m_Info;
    list.m_Count = 0;
    for (const TSystem& s : systems)
      for (const uint32_t number : s.numbers) {
        const uint32_t i = list.m_Count++;
        list.m_Satellites[i] =
            qrl::TSatelliteInfo{qrl::RecordNumber(s.system, number), 15 + (i * 23) % 70, (i * 97) % 360,
                                30 + (static_cast<uint32_t>(n) + i) % 15, i % 3 != 2 ? 1u : 0u};
      }
    m_Position->m_Course = static_cast<float>((n * 7) % 360);
    qrl::CQuorlanCommand satellites(nullptr, nullptr, qrl::kCmdSatellites, nullptr);
    m_Tool->OnCommand(&satellites, m_Satellites.Get());
    qrl::CQuorlanCommand position(nullptr, nullptr, qrl::kCmdPosition, nullptr);
    m_Tool->OnCommand(&position, m_Position.Get());
    platform::PumpMessages();
  }

 private:
  std::string m_Folder;
  std::unique_ptr<gnx::CContainerApp> m_App;
  gnx::CClient* m_Client = nullptr;
  qrl::CQuorlanStartGpsUtility* m_Tool = nullptr;
  gnx::CPtr<qrl::CSatteliteGpsData> m_Satellites;
  gnx::CPtr<qrl::CCoordGpsData> m_Position;
};

CSatellitePage* g_Page = nullptr;
CSatellitePage& Page() { return *g_Page; }

void BM_SatellitePageFix(benchmark::State& state) {
  CSatellitePage& page = Page();
  int n = 0;
  for (auto _ : state) page.Fix(++n);
}
BENCHMARK(BM_SatellitePageFix)->Unit(benchmark::kMillisecond);

void BM_CairoSatellitePageFix(benchmark::State& state) {
  CSatellitePage& page = Page();
  platform::SetGdiTrace(true, true);
  page.Fix(1);
  bench::CCairoPeer peer(bench::Primitives(platform::GdiTrace()), kWidth, kHeight);
  platform::SetGdiTrace(false);
  if (peer.Count() == 0) bench::Fail(kName, "a fix drew nothing");
  for (auto _ : state) peer.Draw();
  state.counters["primitives"] = static_cast<double>(peer.Count());
}
BENCHMARK(BM_CairoSatellitePageFix)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  CSatellitePage page;
  g_Page = &page;
  return bench::RunWithRatios(
      argc, argv, {{"satellite page fix: CSatelliteWnd / Cairo", "BM_SatellitePageFix", "BM_CairoSatellitePageFix"}});
}

// A day's track on the demo town's map, redrawn as the program redraws it on return from
// a tool. The town scripts/run makes, in a program folder of its own (in $GNX_BENCH_DIR,
// else /var/tmp), is opened by the application's own start-up on the driven clock: the
// kernel connected, the units made, the main frame shown and the start utility's map
// window tool on map view 0 at 480 x 640. Each iteration leaves the map for the Tracks
// tool (not timed) and comes back as its "Map..." does (timed): "RunMapper" with the
// chosen row climbs to the start utility, the map tool centres on the track and redraws
// it, its window is painted, and the track blinks (its image drawn, twenty ticks of
// 100 ms). Without a track the list has no row and the same message carries none.
// The cases a person waits for: a return at the whole town and at a quarter of it zoomed
// in, without the track and then with it (100,000 points at 1 Hz looping across the
// town, stored as the track manager stores a track read from a file); the goal is at
// most 50 ms of CPU more with the track than without, at either scale. The import case
// stores the track once and reports the resident set's growth against the points' own
// size (their stored forms); the goal is within 30 MB of it. CPU times, medians of
// three repetitions.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "demomap/builder.h"
#include "gnx/client.h"
#include "gnx/message_param.h"
#include "gnx/ptr_array.h"
#include "gnx/server.h"
#include "gnx/testing/program_folder.h"
#include "gnxgeo/any_projection.h"
#include "gnxgeo/map_view.h"
#include "gnxgeo/mapper.h"
#include "gnxgraphics/canvas.h"
#include "gnxgraphics/rect.h"
#include "gnxgraphics/scaler.h"
#include "gps/gps_utility.h"
#include "gps_town.h"
#include "mapview/map_util.h"
#include "platform/clock.h"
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
#include "tracks/list_tools.h"
#include "tracks/track.h"
#include "tracks/track_manager.h"

namespace {

constexpr int kRepetitions = 3;
constexpr uint32_t kPoints = 100000;
// A blink: its ticks and their period (gnx::CMapper::kBlinkTicks, kBlinkInterval).
constexpr int kBlinkTicks = gnx::CMapper::kBlinkTicks;
constexpr DWORD kBlinkInterval = gnx::CMapper::kBlinkInterval;

[[noreturn]] void Fail(const std::string& why) { bench::Fail("bench_track_draw", why); }

// The process's resident set in bytes.
double ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  double pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * static_cast<double>(sysconf(_SC_PAGESIZE));
}

// The program on the demo town, started as its main starts it, headless.
class CProgram {
 public:
  CProgram() {
    m_Folder = bench::MakeBenchFolder("bench_track_draw", "track_draw");
    std::string error;
    if (!gnx::testing::LayOutProgramFolder(m_Folder, GNX_BENCH_PROGRAM_FOLDER, {}, error)) Fail(error);
    demomap::TBuildOptions options;
    options.folder = m_Folder;
    options.town = demomap::TTown::kDemo;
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
    m_Map = gnx::PointerParam<qrl::CMapUtil>(found);
    if (!m_Map || !m_Map->GetMapWnd()->GetMapper()) Fail("the start showed no map");
    m_Gps = dynamic_cast<qrl::CGpsUtility*>(m_Map->GetGpsUtility());
    if (!m_Gps || !m_Gps->GetTrackManager().GetTracksLayer()) Fail("the GPS utility has no tracks layer");
    m_Town = Box();
    const int32_t w = m_Town.GetWidth() / 4, h = m_Town.GetHeight() / 4;
    const gnx::TLongPoint c = m_Town.GetCenter();
    m_Quarter = gnx::TLongRect(c.x - w / 2, c.y - h / 2, c.x + w / 2, c.y + h / 2);
  }
  ~CProgram() {
    m_Track = nullptr;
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
  CProgram(const CProgram&) = delete;
  CProgram& operator=(const CProgram&) = delete;

  gnx::TLongRect Box() const { return m_Map->GetMapWnd()->GetMapper()->GetCanvas()->GetScaler()->GetVisibleBox(); }
  void Show(const gnx::TLongRect& box) {
    gnx::TLongRect shown = box;
    int64_t result = 0;
    m_Map->RunMessage(qrl::msg::kSetVisibleRect, nullptr, &result, gnx::Whole(&shown));
    platform::PumpMessages();
  }
  const gnx::TLongRect& Town() const { return m_Town; }
  const gnx::TLongRect& Quarter() const { return m_Quarter; }

  // The GPS menu's "Tracks...": the track list in the map's place.
  void LeaveForTracks() {
    qrl::CQuorlanCommand tracks(nullptr, nullptr, qrl::kCmdTracks, nullptr);
    m_Gps->OnCommand(&tracks, nullptr);
    platform::PumpMessages();
  }
  // The list's "Map..." with its chosen row (the track, once there is one), then the
  // paint and the blink's ticks.
  void ReturnToMap() {
    gnx::CPtr<gnx::CAnyPtrArray> rows(new gnx::CAnyPtrArray);
    if (m_Track) rows->DoAppend(m_Track.Get());
    int64_t result = 0;
    m_Gps->GetTrackManager().RunMessage(qrl::msg::kRunMapper, nullptr, &result, gnx::Whole(rows.Get()), 1, 0);
    rows.Remove();
    platform::PumpMessages();
    for (int i = 0; i < kBlinkTicks; ++i) {
      platform::AdvanceClock(kBlinkInterval);
      platform::PumpMessages();
    }
  }

  // A day at 1 Hz: loops of a few hundred metres drifting over the town, stored as the
  // track manager stores a track read from a file. Answers the points' stored bytes.
  double Import() {
    qrl::CTrackManager& tracks = m_Gps->GetTrackManager();
    gnx::CMapView* view = m_Map->GetMapView();
    gnx::CAnyProjection* projection = view->GetProjectionOrDefault();
    double minLon = 0, minLat = 0, maxLon = 0, maxLat = 0;
    qrl::listtools::MapToGeo(projection, m_Town.MinX, m_Town.MinY, minLon, minLat);
    qrl::listtools::MapToGeo(projection, m_Town.MaxX, m_Town.MaxY, maxLon, maxLat);
    gnx::CPtr<qrl::CTrack> track(new qrl::CTrack);
    track->GetTools().ImportFromTools(&tracks.GetDefaultTools());
    track->m_Name = gnx::CString(u"Day");
    double bytes = 0;
    for (uint32_t i = 0; i < kPoints; ++i) {
      const double t = double(i) / kPoints, loop = i * 2 * M_PI / 120;
      const double u = 0.5 + 0.35 * std::sin(2 * M_PI * 3 * t) + 0.03 * std::cos(loop);
      const double v = 0.5 + 0.35 * std::cos(2 * M_PI * 5 * t) + 0.03 * std::sin(loop);
      auto* point = new qrl::CTrackPoint;
      point->SetGeoPosition(minLon + (maxLon - minLon) * u, minLat + (maxLat - minLat) * v);
      point->m_Time.SetValue(2026, 5, 1, int32_t(i / 3600), int32_t(i / 60 % 60), int32_t(i % 60), 0, true);
      bytes += point->GetPreferredSize() + sizeof(gnx::TPoint);
      track->AppendPoint(point, projection);
    }
    tracks.UpdateVisibility(track.Get());
    tracks.StoreTrack(track.Get());
    if (!track->IsStored()) Fail("the track was not stored");
    m_Track = track;
    return bytes;
  }

 private:
  std::string m_Folder;
  std::unique_ptr<gnx::CContainerApp> m_App;
  gnx::CClient* m_Client = nullptr;
  qrl::CMapUtil* m_Map = nullptr;
  qrl::CGpsUtility* m_Gps = nullptr;
  gnx::CPtr<qrl::CTrack> m_Track;
  gnx::TLongRect m_Town, m_Quarter;
};

CProgram* g_Program = nullptr;

void Return(benchmark::State& state, bool quarter) {
  g_Program->Show(quarter ? g_Program->Quarter() : g_Program->Town());
  for (auto _ : state) {
    state.PauseTiming();
    g_Program->LeaveForTracks();
    state.ResumeTiming();
    g_Program->ReturnToMap();
  }
}
BENCHMARK_CAPTURE(Return, town, false)
    ->Name("Return/town/no_track")
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(kRepetitions);
BENCHMARK_CAPTURE(Return, quarter, true)
    ->Name("Return/quarter/no_track")
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(kRepetitions);

void Import(benchmark::State& state) {
  for (auto _ : state) {
    const double before = ResidentBytes();
    const double points = g_Program->Import();
    state.counters["rss_growth_mb"] = (ResidentBytes() - before) / 1e6;
    state.counters["points_mb"] = points / 1e6;
  }
}
BENCHMARK(Import)->Name("Import/100000_points")->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(1);

BENCHMARK_CAPTURE(Return, town, false)
    ->Name("Return/town/track")
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(kRepetitions);
BENCHMARK_CAPTURE(Return, quarter, true)
    ->Name("Return/quarter/track")
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(kRepetitions);

}  // namespace

int main(int argc, char** argv) {
  CProgram program;
  g_Program = &program;
  const int result = bench::RunWithRatios(argc, argv,
                                          {{"return to the map at the whole town: with a 100,000-point track / without",
                                            "Return/town/track/repeats:3", "Return/town/no_track/repeats:3"},
                                           {"return to the map at a quarter of the town: with the track / without",
                                            "Return/quarter/track/repeats:3", "Return/quarter/no_track/repeats:3"}});
  g_Program = nullptr;
  return result;
}

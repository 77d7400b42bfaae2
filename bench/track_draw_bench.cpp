// A day's track on the demo town's map, as a person meets it on return from the Tracks
// tool: the list's "Map..." with the track chosen shows the track's whole extent, draws it
// and blinks it (its image drawn, twenty ticks of 100 ms); without a track the list has
// no row and the same "Map..." carries none. The track: 100,000 points at 1 Hz looping
// across the town.
//
// In the benchmark's own process (rows Return/..., CPU time): the town scripts/run makes,
// in a program folder of its own (in $GNX_BENCH_DIR, else /var/tmp), opened by the
// application's own start-up on the driven clock: the kernel connected, the units made,
// the main frame shown and the start utility's map window tool on map view 0 at
// 480 x 640. Messages go through the program's own loop (CContainerApp::PumpWaiting), so
// each blink tick, as any message that ends an idle period, is followed by the idle pass
// (the command update of every bar, the idle collection). Each iteration leaves for the
// Tracks tool (not timed) and comes back as "Map..." does (timed): "RunMapper" with the
// chosen rows climbs to the start utility, the map tool shows and redraws, its window is
// painted and the blink's ticks run, the clock moved by 100 ms before each. As in the
// program, each tick comes 100 ms of real time after the last: back to back, the ticks
// found the window and the blink's image still in the caches, at a quarter of the cost
// the program meets, and the kernel's background threads had no time to run. The track is stored
// as the track manager stores one read from a file (row Import/100000_points: the
// benchmark process's resident growth against the points' own stored size).
//
// In the program (rows Program/..., the program's CPU time): the Release program in a
// folder of its own with the same town, started headless with a test script that stops
// at each mark (a screen shot, then a file the benchmark makes) while the benchmark reads
// the program's CPU time (all its threads) and resident set from outside. First the
// returns without a track, then the Tracks tool loads the same 100,000 points from an
// OziExplorer track file through the file chooser (row Program/import: the program's
// resident growth across the import, kept once it has gone idle; the goal is within
// 30 MB), then the returns with the track chosen, its blink on the real clock. A return's
// figure is the CPU from the mark before "Map..." to the mark after the map is drawn and
// the blink is over, less the CPU of one mark (measured between two marks in a row).
//
// The goals: the return with the track adds at most 15 ms of CPU in the program, and the
// in-process return agrees with the program's within 20 %. Medians of three repetitions.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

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
#include "platform/message_queue.h"
#include "platform/settings.h"
#include "platform/window.h"
#include "ratio_report.h"
#include "screen_places.h"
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
// Returns in the program per repetition: each with the track lasts the blink's two
// seconds of real time.
constexpr int kProgramReturns = 5;
// A blink: its ticks and their period (gnx::CMapper::kBlinkTicks, kBlinkInterval).
constexpr int kBlinkTicks = gnx::CMapper::kBlinkTicks;
constexpr DWORD kBlinkInterval = gnx::CMapper::kBlinkInterval;
// How long the program may take to reach a mark: far beyond a loaded machine's import.
constexpr auto kMarkBound = std::chrono::minutes(3);

[[noreturn]] void Fail(const std::string& why) { bench::Fail("bench_track_draw", why); }

// The process's resident set in bytes.
double ResidentBytes(const std::string& process = "self") {
  std::ifstream statm("/proc/" + process + "/statm");
  double pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * static_cast<double>(sysconf(_SC_PAGESIZE));
}

// The CPU nanoseconds the process has spent so far, all its threads.
double CpuNanoseconds(pid_t pid) {
  double spent = 0;
  std::error_code ec;
  for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
    std::ifstream stat(task.path() / "schedstat");
    double ns = 0;
    if (stat >> ns) spent += ns;
  }
  return spent;
}

// The day's point i: loops of a few hundred metres drifting over the town's box, as
// fractions (u, v) of its width and height.
void DayPoint(uint32_t i, double& u, double& v) {
  const double t = double(i) / kPoints, loop = i * 2 * M_PI / 120;
  u = 0.5 + 0.35 * std::sin(2 * M_PI * 3 * t) + 0.03 * std::cos(loop);
  v = 0.5 + 0.35 * std::cos(2 * M_PI * 5 * t) + 0.03 * std::sin(loop);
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
    Pump();
    int64_t found = 0;
    m_App->GetUtilityManager()->RunMessage(qrl::msg::kFindMapperUtility, nullptr, &found);
    m_Map = gnx::PointerParam<qrl::CMapUtil>(found);
    if (!m_Map || !m_Map->GetMapWnd()->GetMapper()) Fail("the start showed no map");
    m_Gps = dynamic_cast<qrl::CGpsUtility*>(m_Map->GetGpsUtility());
    if (!m_Gps || !m_Gps->GetTrackManager().GetTracksLayer()) Fail("the GPS utility has no tracks layer");
    m_Town = m_Map->GetMapWnd()->GetMapper()->GetCanvas()->GetScaler()->GetVisibleBox();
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

  // The program's own loop until nothing waits: the messages and the idle passes owed.
  void Pump() {
    if (!m_App->PumpWaiting()) Fail("the program's loop ended");
  }

  // The GPS menu's "Tracks...": the track list in the map's place.
  void LeaveForTracks() {
    qrl::CQuorlanCommand tracks(nullptr, nullptr, qrl::kCmdTracks, nullptr);
    m_Gps->OnCommand(&tracks, nullptr);
    Pump();
  }
  // The list's "Map..." with its chosen row (the track, once there is one), then the
  // paint and the blink's ticks.
  void ReturnToMap() {
    gnx::CPtr<gnx::CAnyPtrArray> rows(new gnx::CAnyPtrArray);
    if (m_Track) rows->DoAppend(m_Track.Get());
    int64_t result = 0;
    m_Gps->GetTrackManager().RunMessage(qrl::msg::kRunMapper, nullptr, &result, gnx::Whole(rows.Get()), 1, 0);
    rows.Remove();
    // The tap on "Map..." that runs this in the program is input, which ends the idle
    // period: a message stands in for it.
    ::PostMessageW(m_App->GetMainFrame()->GetHandle(), WM_NULL, 0, 0);
    Pump();
    if (!m_Track) return;  // no row, no blink
    for (int i = 0; i < kBlinkTicks; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(kBlinkInterval));
      platform::AdvanceClock(kBlinkInterval);
      Pump();
    }
  }

  // The day in degrees through the map's projection, point by point.
  void ForEachDayPoint(const std::function<void(uint32_t, double lon, double lat)>& take) {
    gnx::CAnyProjection* projection = m_Map->GetMapView()->GetProjectionOrDefault();
    double minLon = 0, minLat = 0, maxLon = 0, maxLat = 0;
    qrl::listtools::MapToGeo(projection, m_Town.MinX, m_Town.MinY, minLon, minLat);
    qrl::listtools::MapToGeo(projection, m_Town.MaxX, m_Town.MaxY, maxLon, maxLat);
    for (uint32_t i = 0; i < kPoints; ++i) {
      double u = 0, v = 0;
      DayPoint(i, u, v);
      take(i, minLon + (maxLon - minLon) * u, minLat + (maxLat - minLat) * v);
    }
  }

  // The day stored as the track manager stores a track read from a file. Answers the
  // points' stored bytes.
  double Import() {
    qrl::CTrackManager& tracks = m_Gps->GetTrackManager();
    gnx::CAnyProjection* projection = m_Map->GetMapView()->GetProjectionOrDefault();
    gnx::CPtr<qrl::CTrack> track(new qrl::CTrack);
    track->GetTools().ImportFromTools(&tracks.GetDefaultTools());
    track->m_Name = gnx::CString(u"Day");
    double bytes = 0;
    ForEachDayPoint([&](uint32_t i, double lon, double lat) {
      auto* point = new qrl::CTrackPoint;
      point->SetGeoPosition(lon, lat);
      point->m_Time.SetValue(2026, 5, 1, int32_t(i / 3600), int32_t(i / 60 % 60), int32_t(i % 60), 0, true);
      bytes += point->GetPreferredSize() + sizeof(gnx::TPoint);
      track->AppendPoint(point, projection);
    });
    tracks.UpdateVisibility(track.Get());
    tracks.StoreTrack(track.Get());
    if (!track->IsStored()) Fail("the track was not stored");
    m_Track = track;
    Pump();
    return bytes;
  }

  // The day as an OziExplorer track file, a point a second from noon of 2026-05-01.
  void WriteDayFile(const std::string& path) {
    std::ofstream plt(path, std::ios::binary);
    plt << "OziExplorer Track Point File Version 2.1\r\nWGS 84\r\nAltitude is in Feet\r\nReserved 3\r\n"
        << "0,2,255,Day,0,0,2,8421376\r\n"
        << kPoints << "\r\n";
    plt.precision(10);
    ForEachDayPoint([&](uint32_t i, double lon, double lat) {
      plt << lat << "," << lon << "," << (i == 0 ? 1 : 0) << ",-777.0," << 46143.5 + i / 86400.0 << ",,\r\n";
    });
    if (!plt) Fail("the track file could not be written: " + path);
  }

 private:
  std::string m_Folder;
  std::unique_ptr<gnx::CContainerApp> m_App;
  gnx::CClient* m_Client = nullptr;
  qrl::CMapUtil* m_Map = nullptr;
  qrl::CGpsUtility* m_Gps = nullptr;
  gnx::CPtr<qrl::CTrack> m_Track;
  gnx::TLongRect m_Town;
};

CProgram* g_Program = nullptr;

// The Release program driven by its test script, read from outside at the script's
// marks. The script is written whole at the start: the returns without a track, the
// import, the returns with it; a row that is filtered out is played through.
class CProgramRun {
 public:
  // What the program had spent and held at a mark.
  struct TFigures {
    double cpuNs = 0, residentBytes = 0;
  };

  // The folder and its town, made before the benchmark's own kernel connects (the
  // builder connects and leaves a kernel of its own).
  CProgramRun() {
    m_Folder = bench::MakeBenchFolder("bench_track_draw", "track_draw_program");
    std::string error;
    if (!gnx::testing::LayOutProgramFolder(m_Folder, GNX_BENCH_PROGRAM_FOLDER, {}, error)) Fail(error);
    demomap::TBuildOptions options;
    options.folder = m_Folder;
    options.town = demomap::TTown::kDemo;
    if (!demomap::BuildDemoMap(options, error)) Fail(error);
    const gnx_e2e::TScreen& s = gnx_e2e::kLarge;
    std::ofstream(m_Folder + "/platform.ini")
        << "ScreenWidth = " << s.width << "\nScreenHeight = " << s.height << "\nDpi = " << s.dpi << "\n";
  }
  // The day's file and the script written, the program started.
  void Start() {
    if (m_Pid != 0) return;
    std::filesystem::create_directories(m_Folder + "/gpstraces");
    g_Program->WriteDayFile(m_Folder + "/gpstraces/day.plt");
    WriteScript();
    m_Pid = fork();
    if (m_Pid == 0) {
      setenv("GNX_PROGRAM_DIR", m_Folder.c_str(), 1);
      setenv("GNX_TEST_SCRIPT", (m_Folder + "/script.txt").c_str(), 1);
      setenv("GNX_DISPLAY_BACKEND", "headless", 1);
      unsetenv("DISPLAY");
      const std::string program = m_Folder + "/QuorlanPDA";
      execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~CProgramRun() {
    if (m_Pid > 0) {
      kill(m_Pid, SIGTERM);
      waitpid(m_Pid, nullptr, 0);
    }
    std::error_code ec;
    std::filesystem::remove_all(m_Folder, ec);
  }
  CProgramRun(const CProgramRun&) = delete;
  CProgramRun& operator=(const CProgramRun&) = delete;

  // The figures at the mark, once the program has reached it; the marks before it are
  // played through. The program goes on from there.
  TFigures At(const std::string& mark) {
    Start();
    TFigures figures;
    while (m_Next < m_Marks.size()) {
      const std::string& next = m_Marks[m_Next++];
      figures = Reach(next);
      std::ofstream(m_Folder + "/go-" + next);
      if (next == mark) return figures;
    }
    Fail("no mark " + mark + " in the script");
  }

  // The seconds of CPU a return took: from the mark before "Map..." to the one after the
  // blink, less one mark's own (the shot right after).
  double Return(const std::string& phase, int i) {
    const std::string n = phase + std::to_string(i);
    const double left = At("left-" + n).cpuNs, back = At("back-" + n).cpuNs, again = At("again-" + n).cpuNs;
    return ((back - left) - (again - back)) / 1e9;
  }

 private:
  // Waits for the mark's shot; the program is then waiting for the mark's file.
  TFigures Reach(const std::string& mark) {
    const std::string shot = m_Folder + "/mark-" + mark + ".png";
    const auto deadline = std::chrono::steady_clock::now() + kMarkBound;
    struct stat info {};
    while (stat(shot.c_str(), &info) != 0) {
      if (waitpid(m_Pid, nullptr, WNOHANG) == m_Pid) Fail("the program ended before its mark " + mark);
      if (std::chrono::steady_clock::now() > deadline) Fail("the program did not reach its mark " + mark);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return {CpuNanoseconds(m_Pid), ResidentBytes(std::to_string(m_Pid))};
  }

  void Mark(gnx_e2e::CScript& script, const std::string& mark) {
    script.Idle().Shot(m_Folder + "/mark-" + mark + ".png").Line("wait_file " + m_Folder + "/go-" + mark);
    m_Marks.push_back(mark);
  }

  // "Tracks..." of the GPS button's menu, "Map..." back, marked, count times.
  void Returns(gnx_e2e::CScript& script, const std::string& phase) {
    for (int i = 0; i < kRepetitions * kProgramReturns; ++i) {
      const std::string n = phase + std::to_string(i);
      script.Menu(gnx_e2e::kGpsButton, {0}).Titled("Tracks");
      Mark(script, "left-" + n);
      script.Press(gnx_e2e::kMapButton).MapDrawn();
      Mark(script, "back-" + n);
      Mark(script, "again-" + n);
    }
  }

  void WriteScript() {
    using namespace gnx_e2e;
    const TScreen& s = kLarge;
    constexpr int kTrackFileButton = 8;
    const TPlace typeList = s.P(206, 181), plotType = s.P(80, 211), dayFile = s.P(100, 92), chooserOk = s.P(71, 202);
    CScript script(s);
    script.Started();
    Returns(script, "bare");
    Mark(script, "before-import");
    script.Menu(kGpsButton, {0})
        .Titled("Tracks")
        .Menu(kTrackFileButton, {0})
        .DialogShown()
        .Tap(typeList)
        .Tap(plotType)
        .Tap(dayFile)
        .Tap(chooserOk)
        .DialogGone()
        .Shows("Day");
    Mark(script, "imported");
    script.Press(kMapButton).MapDrawn();
    Returns(script, "day");
    std::ofstream(m_Folder + "/script.txt") << script.Text();
  }

  std::string m_Folder;
  pid_t m_Pid = 0;
  std::vector<std::string> m_Marks;
  size_t m_Next = 0;
};

CProgramRun* g_Run = nullptr;

CProgramRun& Run() { return *g_Run; }

void Return(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    g_Program->LeaveForTracks();
    state.ResumeTiming();
    g_Program->ReturnToMap();
  }
}
BENCHMARK(Return)->Name("Return/no_track")->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions);

void Import(benchmark::State& state) {
  for (auto _ : state) {
    const double before = ResidentBytes();
    const double points = g_Program->Import();
    state.counters["rss_growth_mb"] = (ResidentBytes() - before) / 1e6;
    state.counters["points_mb"] = points / 1e6;
  }
}
BENCHMARK(Import)->Name("Import/100000_points")->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(1);

BENCHMARK(Return)
    ->Name("Return/track")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kProgramReturns)
    ->Repetitions(kRepetitions);

// The program's returns of one phase ("bare" before the import, "day" after it), the
// next kProgramReturns of the repetition.
void ProgramReturn(benchmark::State& state, const char* phase) {
  static int done[2] = {0, 0};
  int& next = done[phase[0] == 'd'];
  for (auto _ : state) state.SetIterationTime(Run().Return(phase, next++));
}
BENCHMARK_CAPTURE(ProgramReturn, no_track, "bare")
    ->Name("Program/return/no_track")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(kProgramReturns)
    ->Repetitions(kRepetitions);

void ProgramImport(benchmark::State& state) {
  for (auto _ : state) {
    const CProgramRun::TFigures before = Run().At("before-import"), after = Run().At("imported");
    state.SetIterationTime((after.cpuNs - before.cpuNs) / 1e9);
    state.counters["rss_growth_mb"] = (after.residentBytes - before.residentBytes) / 1e6;
  }
}
BENCHMARK(ProgramImport)
    ->Name("Program/import/100000_points")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(1);

BENCHMARK_CAPTURE(ProgramReturn, track, "day")
    ->Name("Program/return/track")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(kProgramReturns)
    ->Repetitions(kRepetitions);

}  // namespace

int main(int argc, char** argv) {
  CProgramRun run;
  g_Run = &run;
  CProgram program;
  g_Program = &program;
  bench::TRatio inProcess{"return to the map, in-process: with the day's track chosen / without a track",
                          "Return/track/iterations:5/repeats:3", "Return/no_track/repeats:3"};
  inProcess.difference = true;
  bench::TRatio inProgram{"return to the map, in the program: with the day's track chosen / without a track",
                          "Program/return/track/iterations:5/repeats:3/manual_time",
                          "Program/return/no_track/iterations:5/repeats:3/manual_time"};
  inProgram.difference = true;
  bench::TRatio agreement{"what the track adds to the return: in-process / in the program",
                          "Return/track/iterations:5/repeats:3",
                          "Program/return/track/iterations:5/repeats:3/manual_time", "Return/no_track/repeats:3",
                          "Program/return/no_track/iterations:5/repeats:3/manual_time"};
  const int result = bench::RunWithRatios(argc, argv, {inProcess, inProgram, agreement});
  g_Program = nullptr;
  g_Run = nullptr;
  return result;
}

// The map renderer driven as the program drives it, on a demo town (bench_town_large:
// the grid town's larger variant of about 100,000 objects; bench_town_small: the small
// grid town the tests use; bench_town_demo: the town scripts/run makes), at 480 x 640,
// the cases a person waits for:
//   FirstDraw: the kernel connected in the town's program folder, map view 0 found and
//     its first picture drawn (the memory image made), as the program does after start.
//     The connection is closed again outside the timing, so each draw finds the
//     database freshly opened and no object of it in memory.
//   ZoomTap: one tap in zoom-in mode (a step of an eighth off each side), from the view
//     as it opens, drawn afresh.
//   Pan: a drag of a quarter screen to the left in pan mode, from the view one zoom step
//     in (the view as it opens may show the whole town, which does not move).
//   Redraw: a full redraw of the view as it opens.
//   Exec: the Release program started in the town's folder (headless, with a test script
//     that waits for the first idle moment and shoots the screen): the wall time from
//     the fork to the shot's file, the program's CPU time until the shot and until it
//     is ended as counters. The goal of 0.5 s after exec is for the wall time (on the
//     town scripts/run makes, the map is to be on screen within 1 s of the start). No peer.
// Each case's peer is Cairo and FreeType drawing the primitives of that case (recorded
// once through the platform's drawing trace) into an image surface of the same size.
// CPU times, medians of three repetitions; the goals are 0.5 s for the first draw (of
// which this is the part inside the process) and 50 ms for each of the others.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <thread>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cairo_peer.h"
#include "map_surface.h"
#include "demomap/builder.h"
#include "gnx/client.h"
#include "gnx/database.h"
#include "gnx/package.h"
#include "gnx/server.h"
#include "gnx/testing/program_folder.h"
#include "gnxgeo/map_view.h"
#include "gnxgeo/mapper.h"
#include "gnxgraphics/canvas.h"
#include "platform/gdi.h"
#include "platform/gdi/trace.h"
#include "platform/settings.h"
#include "ratio_report.h"

namespace {

constexpr int kWidth = 480, kHeight = 640;
constexpr int kTapX = 300, kTapY = 220;  // a zoom tap, off the centre
constexpr int kRepetitions = 3;  // the ratios below name the runs with it

[[noreturn]] void Fail(const std::string& why) {
  std::fprintf(stderr, "bench_town: %s\n", why.c_str());
  std::exit(1);
}

// The town in a program folder of its own, and one connection to it at a time.
class CTownProgram {
 public:
  CTownProgram(bool large, bool demo) {
    char name[] = "/tmp/gnx_town_XXXXXX";
    if (!mkdtemp(name)) Fail("no temporary folder");
    m_Folder = name;
    std::string error;
    if (!gnx::testing::LayOutProgramFolder(m_Folder, GNX_BENCH_PROGRAM_FOLDER, {}, error)) Fail(error);
    demomap::TBuildOptions options;
    options.folder = m_Folder;
    options.large = large;
    options.town = demo ? demomap::TTown::kDemo : demomap::TTown::kGrid;
    if (!demomap::BuildDemoMap(options, error)) Fail(error);
    platform::SetProgramFolder(m_Folder);
  }
  ~CTownProgram() {
    Close();
    std::error_code ec;
    std::filesystem::remove_all(m_Folder, ec);
  }

  // Connects, finds map view 0 and draws its first picture.
  void Open() {
    m_Client = new gnx::CClient;
    if (!m_Client->Connect(u"gnxkernel", u"gnxadmin", u"", nullptr, false)) Fail("the kernel did not start");
    gnx::CServer* server = m_Client->GetServer();
    gnx::CDatabase* map = server->GetDatabase(gnx::CString(demomap::kDatabaseName));
    gnx::CPackage* maps =
        map ? map->GetObjectPackage()->GetPackage(gnx::CString(demomap::kMapsPackage), false) : nullptr;
    m_View = maps ? dynamic_cast<gnx::CMapView*>(maps->GetObjects()->GetAt(0)) : nullptr;
    if (!m_View) Fail("no map view 0");
    m_Surface.Open(m_View.Get(), kWidth, kHeight);
    if (!m_Opened) m_Opened = Box();
  }

  void Close() {
    if (!m_Client) return;
    m_Surface.Close();
    m_View = nullptr;
    m_Client->Disconnect();
    delete m_Client;
    m_Client = nullptr;
  }

  const std::string& Folder() const { return m_Folder; }
  gnx::TLongRect Box() const { return m_Surface.Mapper()->GetCanvas()->GetScaler()->GetVisibleBox(); }
  // The view shows box, drawn afresh.
  void Show(const gnx::TLongRect& box) {
    m_Surface.Mapper()->SetVisibleRect(box.MinX, box.MinY, box.MaxX, box.MaxY, true);
  }
  gnx::TLongRect Opened() const { return *m_Opened; }

  void ZoomTap() {
    m_Surface.Mapper()->SetMode(gnx::CMapper::kZoomIn);
    m_Surface.Mapper()->DoMouseDown(kTapX, kTapY, 0);
    m_Surface.Mapper()->DoMouseUp(kTapX, kTapY, 0);
  }
  void Pan() {
    m_Surface.Mapper()->SetMode(gnx::CMapper::kPan);
    m_Surface.Mapper()->DoMouseDown(kWidth / 2, kHeight / 2, 0);
    m_Surface.Mapper()->DoMouseMove(kWidth / 4, kHeight / 2, 0);
    m_Surface.Mapper()->DoMouseUp(kWidth / 4, kHeight / 2, 0);
  }
  void Redraw() { m_Surface.Mapper()->UpdateWindow(nullptr, false); }

 private:
  std::string m_Folder;
  gnx::CClient* m_Client = nullptr;
  gnx::CPtr<gnx::CMapView> m_View;
  bench::CMapSurface m_Surface;
  std::optional<gnx::TLongRect> m_Opened;
};

CTownProgram* g_Town = nullptr;
gnx::TLongRect g_Zoomed;  // the view one zoom step in from the opened one

// The peer of each case, made from the trace of one run of the case.
std::unique_ptr<bench::CCairoPeer> g_FirstDrawPeer, g_ZoomPeer, g_PanPeer, g_RedrawPeer;

template <typename F>
std::unique_ptr<bench::CCairoPeer> Traced(F run) {
  platform::SetGdiTrace(true, true);
  run();
  auto peer = std::make_unique<bench::CCairoPeer>(bench::Primitives(platform::GdiTrace()), kWidth, kHeight);
  platform::SetGdiTrace(false);
  return peer;
}

void MakePeers() {
  g_Town->Close();
  g_FirstDrawPeer = Traced([] { g_Town->Open(); });
  g_ZoomPeer = Traced([] { g_Town->ZoomTap(); });
  g_Zoomed = g_Town->Box();
  if (g_Zoomed.GetWidth() >= g_Town->Opened().GetWidth()) Fail("the zoom tap did not zoom in");
  g_PanPeer = Traced([] { g_Town->Pan(); });
  if (g_Town->Box().MinX == g_Zoomed.MinX) Fail("the pan did not move the view");
  g_Town->Show(g_Town->Opened());
  g_RedrawPeer = Traced([] { g_Town->Redraw(); });
}

void BM_FirstDraw(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    g_Town->Close();
    state.ResumeTiming();
    g_Town->Open();
  }
}
BENCHMARK(BM_FirstDraw)->Name("FirstDraw/480x640/ours")->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(kRepetitions);

void BM_ZoomTap(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    g_Town->Show(g_Town->Opened());
    state.ResumeTiming();
    g_Town->ZoomTap();
  }
}
BENCHMARK(BM_ZoomTap)->Name("ZoomTap/480x640/ours")->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions);

void BM_Pan(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    g_Town->Show(g_Zoomed);
    state.ResumeTiming();
    g_Town->Pan();
  }
}
BENCHMARK(BM_Pan)->Name("Pan/480x640/ours")->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions);

void BM_Redraw(benchmark::State& state) {
  g_Town->Show(g_Town->Opened());
  for (auto _ : state) g_Town->Redraw();
}
BENCHMARK(BM_Redraw)->Name("Redraw/480x640/ours")->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions);

// The CPU seconds the process has spent so far, all its threads; 0 when it cannot be
// asked.
double CpuSeconds(pid_t pid) {
  clockid_t clock = 0;
  timespec spent{};
  if (clock_getcpuclockid(pid, &clock) != 0 || clock_gettime(clock, &spent) != 0) return 0;
  return spent.tv_sec + spent.tv_nsec / 1e9;
}

// One start of the program: the seconds from the fork to its first shot; the CPU
// seconds it spent until the shot go to cpuToShot (a figure the machine's load
// disturbs less than the wall time), those until it was ended to cpu.
double StartProgram(double& cpuToShot, double& cpu) {
  const std::string folder = g_Town->Folder();
  const std::string shot = folder + "/first.png", script = folder + "/first.txt";
  unlink(shot.c_str());
  std::ofstream(script) << "wait_idle\nshot " << shot << "\n";
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    setenv("GNX_PROGRAM_DIR", folder.c_str(), 1);
    setenv("GNX_TEST_SCRIPT", script.c_str(), 1);
    setenv("GNX_DISPLAY_BACKEND", "headless", 1);
    unsetenv("DISPLAY");
    const std::string program = folder + "/QuorlanPDA";
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  struct stat info {};
  while (stat(shot.c_str(), &info) != 0) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) Fail("the program ended before its first shot");
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  cpuToShot = CpuSeconds(pid);
  kill(pid, SIGTERM);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  cpu = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  return seconds;
}

void BM_Exec(benchmark::State& state) {
  g_Town->Close();  // the program's kernel opens the folder's databases alone
  double cpuToShot = 0, cpu = 0;
  for (auto _ : state) state.SetIterationTime(StartProgram(cpuToShot, cpu));
  state.counters["cpu_ms_to_shot"] = cpuToShot * 1000;
  state.counters["cpu_ms_to_exit"] = cpu * 1000;
}
BENCHMARK(BM_Exec)->Name("Exec/480x640/program")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(kRepetitions);

void Peer(benchmark::State& state, std::unique_ptr<bench::CCairoPeer>* peer) {
  for (auto _ : state) (*peer)->Draw();
  state.counters["primitives"] = static_cast<double>((*peer)->Count());
}
BENCHMARK_CAPTURE(Peer, first, &g_FirstDrawPeer)->Name("FirstDraw/480x640/cairo")->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions);
BENCHMARK_CAPTURE(Peer, zoom, &g_ZoomPeer)->Name("ZoomTap/480x640/cairo")->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions);
BENCHMARK_CAPTURE(Peer, pan, &g_PanPeer)->Name("Pan/480x640/cairo")->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions);
BENCHMARK_CAPTURE(Peer, redraw, &g_RedrawPeer)->Name("Redraw/480x640/cairo")->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions);

}  // namespace

int main(int argc, char** argv) {
  CTownProgram town(GNX_BENCH_LARGE_TOWN != 0, GNX_BENCH_DEMO_TOWN != 0);
  g_Town = &town;
  town.Open();
  MakePeers();
  const int result = bench::RunWithRatios(
      argc, argv,
      {{"first draw of map view 0 after connecting: CMapper / Cairo and FreeType drawing its primitives",
        "FirstDraw/480x640/ours/iterations:1/repeats:3", "FirstDraw/480x640/cairo/repeats:3"},
       {"zoom tap: CMapper / Cairo and FreeType", "ZoomTap/480x640/ours/repeats:3", "ZoomTap/480x640/cairo/repeats:3"},
       {"pan by a quarter screen: CMapper / Cairo and FreeType", "Pan/480x640/ours/repeats:3", "Pan/480x640/cairo/repeats:3"},
       {"full redraw: CMapper / Cairo and FreeType", "Redraw/480x640/ours/repeats:3", "Redraw/480x640/cairo/repeats:3"}});
  g_FirstDrawPeer.reset();
  g_ZoomPeer.reset();
  g_PanPeer.reset();
  g_RedrawPeer.reset();
  g_Town = nullptr;
  return result;
}

// A day's track on the demo town's map: 100,000 points at 1 Hz wandering over the
// town, stored as the track manager stores a loaded track (one commit), shown on map
// view 0 at 480 x 640. The cases a person waits for: a redraw of the whole town and of
// a quarter of it zoomed in, without the track and then with it; the goal is 50 ms of
// CPU for a redraw with the track at either scale. The import case appends and stores
// the track once and reports the resident set's growth against the points' own size
// (their stored forms); the goal is within 30 MB of it. CPU times, medians of three
// repetitions; files lie in $GNX_BENCH_DIR, else /var/tmp.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "gnx/client.h"
#include "gnx/modificator.h"
#include "gnx/transaction.h"
#include "gnx/transactor.h"
#include "gnxgeo/any_projection.h"
#include "gnxgeo/layer.h"
#include "gnxgeo/layer_view.h"
#include "gnxgeo/map_view.h"
#include "gnxgeo/mapper.h"
#include "gnxgraphics/canvas.h"
#include "gnxgraphics/rect.h"
#include "gnxgraphics/scaler.h"
#include "gps/gps_utility.h"
#include "gps_town.h"
#include "map_surface.h"
#include "ratio_report.h"
#include "tracks/list_tools.h"
#include "tracks/track.h"
#include "tracks/track_manager.h"

namespace {

constexpr int kWidth = 480, kHeight = 640;
constexpr int kRepetitions = 3;
constexpr uint32_t kPoints = 100000;

[[noreturn]] void Fail(const std::string& why) { bench::Fail("bench_track_draw", why); }

// The process's resident set in bytes.
double ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  double pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * static_cast<double>(sysconf(_SC_PAGESIZE));
}

// The GPS side's demo town (gps_town.h), map view 0 drawn on a memory surface.
class CTown {
 public:
  CTown() : m_Base("bench_track_draw", "track_draw") {
    if (!m_Base.Gps().GetTrackManager().GetTracksLayer()) Fail("the track manager has no layer");
    m_View = m_Base.View();
    m_Gps = &m_Base.Gps();
    m_Client = m_Base.Client();
    m_Surface.Open(m_View, kWidth, kHeight);
    m_Town = Box();
    const int32_t w = m_Town.GetWidth() / 4, h = m_Town.GetHeight() / 4;
    const gnx::TLongPoint c = m_Town.GetCenter();
    m_Quarter = gnx::TLongRect(c.x - w / 2, c.y - h / 2, c.x + w / 2, c.y + h / 2);
  }
  ~CTown() { m_Surface.Close(); }
  CTown(const CTown&) = delete;
  CTown& operator=(const CTown&) = delete;

  gnx::TLongRect Box() const { return m_Surface.Mapper()->GetCanvas()->GetScaler()->GetVisibleBox(); }
  void Show(const gnx::TLongRect& box) {
    m_Surface.Mapper()->SetVisibleRect(box.MinX, box.MinY, box.MaxX, box.MaxY, true);
  }
  void Redraw() { m_Surface.Mapper()->UpdateWindow(nullptr, false); }
  const gnx::TLongRect& Town() const { return m_Town; }
  const gnx::TLongRect& Quarter() const { return m_Quarter; }

  // A day at 1 Hz: loops of a few hundred metres drifting over the town, stored in one
  // commit. Answers the points' stored bytes.
  double Import() {
    qrl::CTrackManager& tracks = m_Gps->GetTrackManager();
    gnx::CAnyProjection* projection = m_View->GetProjectionOrDefault();
    gnx::TRect bounds;
    m_View->GetBoundsRect().GetValue(bounds);
    double minLon = 0, minLat = 0, maxLon = 0, maxLat = 0;
    qrl::listtools::MapToGeo(projection, bounds.MinX, bounds.MinY, minLon, minLat);
    qrl::listtools::MapToGeo(projection, bounds.MaxX, bounds.MaxY, maxLon, maxLat);
    gnx::CPtr<qrl::CTrack> track(new qrl::CTrack);
    track->GetTools().ImportFromTools(&tracks.GetDefaultTools());
    track->m_Name = gnx::CString(u"Day");
    double bytes = 0;
    for (uint32_t i = 0; i < kPoints; ++i) {
      const double t = double(i) / kPoints, loop = i * 0.01;
      const double u = 0.5 + 0.35 * std::sin(2 * M_PI * 3 * t) + 0.05 * std::cos(loop);
      const double v = 0.5 + 0.35 * std::cos(2 * M_PI * 5 * t) + 0.05 * std::sin(loop);
      auto* point = new qrl::CTrackPoint;
      point->SetGeoPosition(minLon + (maxLon - minLon) * u, minLat + (maxLat - minLat) * v);
      point->m_Time.SetValue(2026, 5, 1, int32_t(i / 3600), int32_t(i / 60 % 60), int32_t(i % 60), 0, true);
      bytes += point->GetPreferredSize() + sizeof(gnx::TPoint);
      track->AppendPoint(point, projection);
    }
    tracks.UpdateVisibility(track.Get());
    gnx::CTransaction* transaction = m_Client->GetTransaction(u"TRACKS", nullptr);
    {
      gnx::CTransactor scope(transaction);
      gnx::CLayerView* layer = tracks.GetTracksLayer();
      layer->GetLayer()->AppendRecord(track.Get());
      gnx::CModificator guard(track.Get());
      track->GetTools().ImportFromTools(layer->GetTools());
    }
    if (!transaction->SynchronousCommit()) Fail("the track's commit failed");
    return bytes;
  }

 private:
  bench::CGpsTown m_Base;
  gnx::CClient* m_Client = nullptr;
  gnx::CMapView* m_View = nullptr;
  qrl::CGpsUtility* m_Gps = nullptr;
  bench::CMapSurface m_Surface;
  gnx::TLongRect m_Town, m_Quarter;
};

CTown* g_Town = nullptr;

void Redraw(benchmark::State& state, bool quarter) {
  g_Town->Show(quarter ? g_Town->Quarter() : g_Town->Town());
  for (auto _ : state) g_Town->Redraw();
}
BENCHMARK_CAPTURE(Redraw, town, false)
    ->Name("Redraw/town/no_track")
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(kRepetitions);
BENCHMARK_CAPTURE(Redraw, quarter, true)
    ->Name("Redraw/quarter/no_track")
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(kRepetitions);

void Import(benchmark::State& state) {
  for (auto _ : state) {
    const double before = ResidentBytes();
    const double points = g_Town->Import();
    state.counters["rss_growth_mb"] = (ResidentBytes() - before) / 1e6;
    state.counters["points_mb"] = points / 1e6;
  }
}
BENCHMARK(Import)->Name("Import/100000_points")->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(1);

BENCHMARK_CAPTURE(Redraw, town, false)
    ->Name("Redraw/town/track")
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(kRepetitions);
BENCHMARK_CAPTURE(Redraw, quarter, true)
    ->Name("Redraw/quarter/track")
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(kRepetitions);

}  // namespace

int main(int argc, char** argv) {
  CTown town;
  g_Town = &town;
  const int result = bench::RunWithRatios(argc, argv,
                                          {{"redraw of the whole town: with a 100,000-point track / without",
                                            "Redraw/town/track/repeats:3", "Redraw/town/no_track/repeats:3"},
                                           {"redraw of a quarter of the town: with the track / without",
                                            "Redraw/quarter/track/repeats:3", "Redraw/quarter/no_track/repeats:3"}});
  g_Town = nullptr;
  return result;
}

// Storing recorded tracks one commit each, as the track manager stores a loaded track:
// 1,000 tracks of 40 to 139 points appended to "TRACKS" of the demo town's map view 0
// with the layer's tools imported, a waypoint at each track's start appended to
// "WAYPOINTS", one transaction and one SynchronousCommit per track. The figure is how
// the cost of one more track follows the number stored: the wall time and the bytes
// written (to the map and its crash-recovery copy) of the last 100 tracks against the
// first 100; the goal is within 1.5. The peer is SQLite inserting the same points and
// waypoints, one durable transaction per track (journal_mode=DELETE, synchronous=FULL),
// in a file beside the map; its bytes are the process's write calls (/proc/self/io).
// Files lie in $GNX_BENCH_DIR, else /var/tmp. Each repetition starts on a fresh town;
// the figures printed at the end are the medians of the repetitions.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gnx/client.h"
#include "gnx/database.h"
#include "gnx/database_files.h"
#include "gnx/message.h"
#include "gnx/modificator.h"
#include "gnx/transaction.h"
#include "gnx/transactor.h"
#include "gnxgeo/any_projection.h"
#include "gnxgeo/layer.h"
#include "gnxgeo/layer_view.h"
#include "gnxgeo/map_view.h"
#include "gnxgraphics/canvas.h"
#include "gnxgraphics/rect.h"
#include "gnxgraphics/scaler.h"
#include "gps/gps_utility.h"
#include "gps_town.h"
#include "tracks/list_tools.h"
#include "tracks/track.h"
#include "tracks/track_manager.h"
#include "tracks/waypoint.h"
#include "tracks/waypoint_manager.h"

namespace {

constexpr uint32_t kTracks = 1000, kWindow = 100;

[[noreturn]] void Fail(const std::string& why) { bench::Fail("bench_track_store", why); }

std::string MakeFolder(const char* what) { return bench::MakeBenchFolder("bench_track_store", what); }

// Bytes this process has handed to write calls so far.
uint64_t WrittenBytes() {
  std::ifstream io("/proc/self/io");
  std::string key;
  uint64_t value = 0;
  while (io >> key >> value)
    if (key == "wchar:") return value;
  return 0;
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// One track's points: (longitude, latitude) in degrees, a second apart.
struct TPoint {
  double lon, lat;
  int32_t minute, second;
};
using TTrackPoints = std::vector<TPoint>;


// The figures of one side's run: per window of 100 tracks, seconds and bytes.
struct TFigures {
  double firstSeconds = 0, lastSeconds = 0;
  uint64_t firstBytes = 0, lastBytes = 0;
};

// Track n's points along a zigzag over the rectangle (degrees); the same on both sides.
TTrackPoints MakeTrack(uint32_t n, double minLon, double minLat, double maxLon, double maxLat) {
  TTrackPoints points;
  const uint32_t count = 40 + (n * 37) % 100;
  for (uint32_t i = 0; i < count; ++i) {
    const double t = double(i) / count;
    const double u = ((n * 37 + uint32_t(t * 1000)) % 1000) / 1000.0;
    points.push_back({minLon + (maxLon - minLon) * (0.1 + 0.8 * t), minLat + (maxLat - minLat) * (0.1 + 0.8 * u),
                      int32_t((i / 60) % 60), int32_t(i % 60)});
  }
  return points;
}

// The GPS side's demo town (gps_town.h) and the geographic rectangle of map view 0.
class CTown {
 public:
  CTown() : m_Base("bench_track_store", "track_store") {
    m_View = m_Base.View();
    m_Gps = &m_Base.Gps();
    m_Client = m_Base.Client();
    if (!m_Gps->GetTrackManager().GetTracksLayer() || !m_Gps->GetWaypointManager().GetWaypointsLayer())
      Fail("the track and waypoint managers have no layers");
    gnx::TRect bounds;
    m_View->GetBoundsRect().GetValue(bounds);
    gnx::CAnyProjection* projection = m_View->GetProjectionOrDefault();
    qrl::listtools::MapToGeo(projection, bounds.MinX, bounds.MinY, m_MinLon, m_MinLat);
    qrl::listtools::MapToGeo(projection, bounds.MaxX, bounds.MaxY, m_MaxLon, m_MaxLat);
  }
  CTown(const CTown&) = delete;
  CTown& operator=(const CTown&) = delete;

  TTrackPoints Track(uint32_t n) const { return MakeTrack(n, m_MinLon, m_MinLat, m_MaxLon, m_MaxLat); }
  const std::string& Folder() const { return m_Base.Folder(); }

  // The track manager's store and a waypoint, in one transaction, committed durably.
  void Store(uint32_t n, const TTrackPoints& points) {
    qrl::CTrackManager& tracks = m_Gps->GetTrackManager();
    gnx::CAnyProjection* projection = m_View->GetProjectionOrDefault();
    gnx::CPtr<qrl::CTrack> track(new qrl::CTrack);
    track->GetTools().ImportFromTools(&tracks.GetDefaultTools());
    track->m_Name = gnx::CString((u"Track " + std::u16string(1, char16_t(u'A' + n % 26))).c_str());
    for (const TPoint& p : points) {
      auto* point = new qrl::CTrackPoint;
      point->SetGeoPosition(p.lon, p.lat);
      point->m_Time.SetValue(2026, 5, 1 + int32_t(n % 28), 9, p.minute, p.second, 0, true);
      track->AppendPoint(point, projection);
    }
    tracks.UpdateVisibility(track.Get());
    gnx::CPtr<qrl::CWaypoint> waypoint(new qrl::CWaypoint);
    waypoint->SetGeoPosition(points.front().lon, points.front().lat);
    waypoint->m_Name = track->m_Name;
    gnx::CTransaction* transaction = m_Client->GetTransaction(u"TRACKS", nullptr);
    {
      gnx::CTransactor scope(transaction);
      gnx::CLayerView* layer = tracks.GetTracksLayer();
      layer->GetLayer()->AppendRecord(track.Get());
      {
        gnx::CModificator guard(track.Get());
        track->GetTools().ImportFromTools(layer->GetTools());
      }
      if (!m_Gps->GetWaypointManager().AddWaypoint(waypoint.Get(), false)) Fail("a waypoint was not added");
    }
    if (!transaction->SynchronousCommit()) Fail("a track's commit failed");
  }

 private:
  bench::CGpsTown m_Base;
  gnx::CClient* m_Client = nullptr;
  gnx::CMapView* m_View = nullptr;
  qrl::CGpsUtility* m_Gps = nullptr;
  double m_MinLon = 0, m_MinLat = 0, m_MaxLon = 0, m_MaxLat = 0;
};

// SQLite's side: the same points and waypoints, one durable transaction per track.
class CSqlitePeer {
 public:
  explicit CSqlitePeer(const std::string& folder) {
    const std::string path = folder + "/tracks.sqlite";
    if (sqlite3_open(path.c_str(), &m_Db) != SQLITE_OK) Fail("SQLite cannot open " + path);
    Exec("PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL;");
    Exec("CREATE TABLE points(track INTEGER, n INTEGER, lon REAL, lat REAL, minute INTEGER, second INTEGER)");
    Exec("CREATE TABLE waypoints(track INTEGER, name TEXT, lon REAL, lat REAL)");
    Exec("CREATE INDEX waypoint_names ON waypoints(name)");
    sqlite3_prepare_v2(m_Db, "INSERT INTO points VALUES(?, ?, ?, ?, ?, ?)", -1, &m_Point, nullptr);
    sqlite3_prepare_v2(m_Db, "INSERT INTO waypoints VALUES(?, ?, ?, ?)", -1, &m_Waypoint, nullptr);
  }
  ~CSqlitePeer() {
    sqlite3_finalize(m_Point);
    sqlite3_finalize(m_Waypoint);
    sqlite3_close(m_Db);
  }
  CSqlitePeer(const CSqlitePeer&) = delete;
  CSqlitePeer& operator=(const CSqlitePeer&) = delete;

  void Store(uint32_t n, const TTrackPoints& points) {
    Exec("BEGIN");
    for (size_t i = 0; i < points.size(); ++i) {
      sqlite3_bind_int(m_Point, 1, int(n));
      sqlite3_bind_int(m_Point, 2, int(i));
      sqlite3_bind_double(m_Point, 3, points[i].lon);
      sqlite3_bind_double(m_Point, 4, points[i].lat);
      sqlite3_bind_int(m_Point, 5, points[i].minute);
      sqlite3_bind_int(m_Point, 6, points[i].second);
      Step(m_Point);
    }
    const std::string name = "Track " + std::string(1, char('A' + n % 26));
    sqlite3_bind_int(m_Waypoint, 1, int(n));
    sqlite3_bind_text(m_Waypoint, 2, name.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_double(m_Waypoint, 3, points.front().lon);
    sqlite3_bind_double(m_Waypoint, 4, points.front().lat);
    Step(m_Waypoint);
    Exec("COMMIT");
  }

 private:
  void Exec(const char* sql) {
    if (sqlite3_exec(m_Db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) Fail(std::string("SQLite: ") + sqlite3_errmsg(m_Db));
  }
  void Step(sqlite3_stmt* statement) {
    if (sqlite3_step(statement) != SQLITE_DONE) Fail(std::string("SQLite: ") + sqlite3_errmsg(m_Db));
    sqlite3_reset(statement);
  }

  sqlite3* m_Db = nullptr;
  sqlite3_stmt* m_Point = nullptr;
  sqlite3_stmt* m_Waypoint = nullptr;
};

std::vector<TFigures> g_Ours, g_Peer;

// Stores kTracks through store(n), noting the seconds and bytes of the first and the
// last window of tracks.
template <class FStore, class FBytes>
TFigures StoreAll(FStore&& store, FBytes&& bytes) {
  TFigures figures;
  auto start = std::chrono::steady_clock::now();
  uint64_t before = bytes();
  for (uint32_t n = 0; n < kTracks; ++n) {
    if (n == kTracks - kWindow) {
      start = std::chrono::steady_clock::now();
      before = bytes();
    }
    store(n);
    if (n == kWindow - 1) {
      figures.firstSeconds = Seconds(start);
      figures.firstBytes = bytes() - before;
    }
  }
  figures.lastSeconds = Seconds(start);
  figures.lastBytes = bytes() - before;
  return figures;
}

void Report(benchmark::State& state, const TFigures& f) {
  state.counters["first100_s"] = f.firstSeconds;
  state.counters["last100_s"] = f.lastSeconds;
  state.counters["first100_MB"] = f.firstBytes / 1048576.0;
  state.counters["last100_MB"] = f.lastBytes / 1048576.0;
  state.counters["time_growth"] = f.firstSeconds > 0 ? f.lastSeconds / f.firstSeconds : 0;
  state.counters["bytes_growth"] = f.firstBytes > 0 ? double(f.lastBytes) / double(f.firstBytes) : 0;
}

void BM_StoreTracks_Ours(benchmark::State& state) {
  for (auto _ : state) {
    CTown town;
    std::vector<TTrackPoints> tracks;
    for (uint32_t n = 0; n < kTracks; ++n) tracks.push_back(town.Track(n));
    const auto start = std::chrono::steady_clock::now();
    const TFigures f = StoreAll([&](uint32_t n) { town.Store(n, tracks[n]); },
                                [] {
                                  const gnx::CDatabaseFiles::TCounts c = gnx::CDatabaseFiles::GetCounts();
                                  return c.m_DatabaseBytes + c.m_CopyBytes;
                                });
    state.SetIterationTime(Seconds(start));
    g_Ours.push_back(f);
    Report(state, f);
  }
}
BENCHMARK(BM_StoreTracks_Ours)
    ->Name("StoreTracks/1000/ours")
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->UseManualTime();

void BM_StoreTracks_Sqlite(benchmark::State& state) {
  for (auto _ : state) {
    const std::string folder = MakeFolder("track_store_sqlite");
    std::vector<TTrackPoints> tracks;
    for (uint32_t n = 0; n < kTracks; ++n) tracks.push_back(MakeTrack(n, 30.0, 50.0, 30.1, 50.1));
    const auto start = std::chrono::steady_clock::now();
    TFigures f;
    {
      CSqlitePeer peer(folder);
      f = StoreAll([&](uint32_t n) { peer.Store(n, tracks[n]); }, WrittenBytes);
    }
    state.SetIterationTime(Seconds(start));
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    g_Peer.push_back(f);
    Report(state, f);
  }
}
BENCHMARK(BM_StoreTracks_Sqlite)
    ->Name("StoreTracks/1000/sqlite")
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->UseManualTime();

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void Print(const char* side, const std::vector<TFigures>& runs) {
  if (runs.empty()) return;
  std::vector<double> firstS, lastS, firstKB, lastKB, timeGrowth, bytesGrowth;
  for (const TFigures& f : runs) {
    firstS.push_back(f.firstSeconds);
    lastS.push_back(f.lastSeconds);
    firstKB.push_back(f.firstBytes / 1024.0 / kWindow);
    lastKB.push_back(f.lastBytes / 1024.0 / kWindow);
    timeGrowth.push_back(f.lastSeconds / f.firstSeconds);
    bytesGrowth.push_back(double(f.lastBytes) / double(f.firstBytes));
  }
  std::printf("%s: tracks 1-100 %.2f s, %.0f KB written per track; tracks 901-1000 %.2f s, %.0f KB per track\n", side,
              Median(firstS), Median(firstKB), Median(lastS), Median(lastKB));
  std::printf("ratio %s: last 100 tracks / first 100, time = %.2f, bytes = %.2f\n", side, Median(timeGrowth),
              Median(bytesGrowth));
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  Print("stored tracks, ours", g_Ours);
  Print("stored tracks, sqlite", g_Peer);
  if (!g_Ours.empty() && !g_Peer.empty()) {
    std::vector<double> lastRatio;
    for (size_t i = 0; i < std::min(g_Ours.size(), g_Peer.size()); ++i)
      lastRatio.push_back(g_Ours[i].lastSeconds / g_Peer[i].lastSeconds);
    std::printf("ratio last 100 tracks: ours / sqlite = %.2f\n", Median(lastRatio));
  }
  return 0;
}

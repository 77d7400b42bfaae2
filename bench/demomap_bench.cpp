// The demo town's larger variant (the town with a generated district of about 100,000
// objects), made by the demo-map builder in a program folder of its own and opened by
// a kernel started there as the program starts it; built as bench_demotown, the same
// on the town a person is shown (demomap/town_plan.h) at its base scale, whose goal is
// 50 ms:
//   Redraw: a full redraw of map view 0 by the map renderer at 480 x 640 into a memory
//     canvas (automatic labels on), as the map window redraws; the goal is 16 ms.
//   Redraw peer: the primitives of that redraw, recorded once through the platform's
//     drawing trace, drawn by Cairo (polygons filled and outlined, polylines and lines
//     stroked with their pens' widths and colours) into a 480 x 640 image surface, and
//     the label texts by Cairo through FreeType (DejaVu Sans at each label's size,
//     colour and escapement). Point icons are not copied on that side.
//   Query: 100 windows of a tenth of the town's area each, answered by every layer's
//     R-tree of map view 0 into a filter per layer (cleared before each window),
//     against Boost.Geometry's rtree (linear<8, 4>) over the same records' bounding
//     boxes answering query(intersects). Both sides are checked to find the same
//     records before anything is timed.
#include <benchmark/benchmark.h>
#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <stdlib.h>

#include <boost/geometry.hpp>
#include <boost/geometry/index/rtree.hpp>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "demomap/builder.h"
#include "demomap/inventory.h"
#include "demomap/town_plan.h"
#include "gnx/bitset.h"
#include "gnxgraphics/canvas.h"
#include "gnx/client.h"
#include "gnx/database.h"
#include "gnx/filter.h"
#include "gnxgeo/geo_index.h"
#include "gnxgeo/geo_type.h"
#include "gnxgeo/layer.h"
#include "gnxgeo/layer_view.h"
#include "gnxgeo/map_view.h"
#include "gnxgeo/mapper.h"
#include "gnx/package.h"
#include "gnxgraphics/rect.h"
#include "gnx/server.h"
#include "gnx/testing/program_folder.h"
#include "platform/gdi.h"
#include "platform/gdi/screenshot.h"
#include "platform/gdi/trace.h"
#include "platform/settings.h"
#include "cairo_peer.h"
#include "map_surface.h"
#include "ratio_report.h"

namespace {

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;
using BPoint = bg::model::point<int16_t, 2, bg::cs::cartesian>;
using BBox = bg::model::box<BPoint>;
using BValue = std::pair<BBox, uint32_t>;
using BTree = bgi::rtree<BValue, bgi::linear<8, 4>>;

using gnx::CPtr;

constexpr int kWidth = 480, kHeight = 640;
constexpr int kWindows = 100;

[[noreturn]] void Fail(const std::string& why) {
  std::fprintf(stderr, "bench_demomap: %s\n", why.c_str());
  std::exit(1);
}

// The built town, its map view 0 and a memory canvas of the handheld's screen.
class CTown {
 public:
  CTown() {
    char name[] = "/tmp/gnx_demomap_XXXXXX";
    if (!mkdtemp(name)) Fail("no temporary folder");
    m_Folder = name;
    std::string error;
    if (!gnx::testing::LayOutProgramFolder(m_Folder, GNX_BENCH_PROGRAM_FOLDER, {}, error)) Fail(error);
    demomap::TBuildOptions options;
    options.folder = m_Folder;
#ifdef GNX_BENCH_DEMO_TOWN
    options.town = demomap::TTown::kDemo;
#else
    options.large = true;
#endif
    if (!demomap::BuildDemoMap(options, error)) Fail(error);
    platform::SetProgramFolder(m_Folder);
    m_Client = new gnx::CClient;
    if (!m_Client->Connect(u"gnxkernel", u"gnxadmin", u"", nullptr, false)) Fail("the kernel did not start");
    gnx::CServer* server = m_Client->GetServer();
    if (!server->GetResourceDatabase()) Fail("no resource database");
    gnx::CDatabase* map = server->GetDatabase(gnx::CString(demomap::kDatabaseName));
    gnx::CPackage* maps =
        map ? map->GetObjectPackage()->GetPackage(gnx::CString(demomap::kMapsPackage), false) : nullptr;
    m_View = maps ? dynamic_cast<gnx::CMapView*>(maps->GetObjects()->GetAt(0)) : nullptr;
    if (!m_View) Fail("no map view 0");
    m_Surface.Open(m_View.Get(), kWidth, kHeight);
    platform::SetGdiTrace(true, true);
    Redraw();
    m_Peer = std::make_unique<bench::CCairoPeer>(bench::Primitives(platform::GdiTrace()), kWidth, kHeight);
    platform::SetGdiTrace(false);
    MakeWindows();
    for (uint32_t i = 0; i < m_View->GetLayers().GetCount(); ++i)
      if (gnx::CLayer* layer = m_View->GetLayers().GetAt(i)->GetLayer(); layer && layer->GetGeoIndex()) AddLayer(layer);
    Check();
  }
  ~CTown() {
    m_Surface.Close();
    m_Filters.clear();
    m_Rects.clear();
    m_View = nullptr;
    m_Client->Disconnect();
    delete m_Client;
    std::error_code ec;
    std::filesystem::remove_all(m_Folder, ec);
  }

  // The image is marked stale first: Redraw alone over an unchanged view only copies the
  // memory image and places the labels again.
  void Redraw() { m_Surface.Mapper()->UpdateWindow(nullptr, false); }

  // Our side: every window through every layer's R-tree; answers the records found.
  size_t Query() {
    size_t found = 0;
    for (const auto& rect : m_Rects)
      for (size_t l = 0; l < m_Layers.size(); ++l) {
        m_Filters[l]->SetBits(false);
        m_Layers[l]->GetGeoIndex()->SelectByRect(rect.Get(), m_Filters[l].Get(), gnx::CQueryContext::opIntersect);
        found += m_Filters[l]->GetBitset().GetOneCount();
      }
    return found;
  }
  size_t QueryBoost(std::vector<BValue>& hits) const {
    size_t found = 0;
    for (const BBox& box : m_Boxes)
      for (const BTree& tree : m_Boost) {
        hits.clear();
        tree.query(bgi::intersects(box), std::back_inserter(hits));
        found += hits.size();
      }
    return found;
  }
  size_t Records() const { return m_Records; }
  bench::CCairoPeer& Peer() { return *m_Peer; }
  // One redraw as a PNG file, to compare the pictures of two builds pixel for pixel.
  void Save(const std::string& path) {
    Redraw();
    if (!platform::SavePng(m_Surface.Dc(), path)) Fail("cannot write " + path);
  }

 private:
  // Seeded windows of a tenth of the town's area, inside its bounds.
  void MakeWindows() {
#ifdef GNX_BENCH_DEMO_TOWN
    const demomap::TBox& b = demomap::kDemoTownBounds;
#else
    const demomap::TBox& b = demomap::kLargeBounds;
#endif
    const int32_t w = static_cast<int32_t>((b.MaxX - b.MinX) / std::sqrt(10.0));
    const int32_t h = static_cast<int32_t>((b.MaxY - b.MinY) / std::sqrt(10.0));
    uint32_t seed = 12345;
    auto next = [&seed](int32_t range) {
      seed = seed * 1103515245u + 12345u;
      return static_cast<int32_t>((seed >> 8) % static_cast<uint32_t>(range));
    };
    for (int i = 0; i < kWindows; ++i) {
      const int32_t x = b.MinX + next(b.MaxX - b.MinX - w), y = b.MinY + next(b.MaxY - b.MinY - h);
      m_Rects.emplace_back(new gnx::CRect(static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(x + w),
                                          static_cast<int16_t>(y + h)));
      m_Boxes.emplace_back(BPoint(static_cast<int16_t>(x), static_cast<int16_t>(y)),
                           BPoint(static_cast<int16_t>(x + w), static_cast<int16_t>(y + h)));
    }
  }

  void AddLayer(gnx::CLayer* layer) {
    std::vector<BValue> values;
    for (uint32_t i = 0; i < layer->GetCount(); ++i) {
      gnx::CAnyPtr hold;
      gnx::CGeoType* geometry = layer->GeometryOf(layer->GetRecord(i), hold);
      gnx::TRect r{};
      if (!geometry || !geometry->GetMbr(r)) continue;
      values.emplace_back(BBox(BPoint(r.MinX, r.MinY), BPoint(r.MaxX, r.MaxY)), i);
    }
    m_Records += values.size();
    m_Boost.emplace_back(values.begin(), values.end());
    m_Layers.push_back(layer);
    m_Filters.emplace_back(layer->CreateFilter(false));
  }

  // Both sides find the same number of records in every window of every layer.
  void Check() {
    std::vector<BValue> hits;
    for (size_t w = 0; w < m_Rects.size(); ++w)
      for (size_t l = 0; l < m_Layers.size(); ++l) {
        m_Filters[l]->SetBits(false);
        m_Layers[l]->GetGeoIndex()->SelectByRect(m_Rects[w].Get(), m_Filters[l].Get(), gnx::CQueryContext::opIntersect);
        hits.clear();
        m_Boost[l].query(bgi::intersects(m_Boxes[w]), std::back_inserter(hits));
        if (m_Filters[l]->GetBitset().GetOneCount() != hits.size())
          Fail("window " + std::to_string(w) + " of layer " + std::to_string(l) + ": " +
               std::to_string(m_Filters[l]->GetBitset().GetOneCount()) + " records, Boost " +
               std::to_string(hits.size()));
      }
  }

  std::string m_Folder;
  gnx::CClient* m_Client = nullptr;
  CPtr<gnx::CMapView> m_View;
  bench::CMapSurface m_Surface;
  std::unique_ptr<bench::CCairoPeer> m_Peer;
  std::vector<gnx::CLayer*> m_Layers;
  std::vector<CPtr<gnx::CFilter>> m_Filters;
  std::vector<BTree> m_Boost;
  std::vector<CPtr<gnx::CRect>> m_Rects;
  std::vector<BBox> m_Boxes;
  size_t m_Records = 0;
};

CTown* g_Town = nullptr;

void BM_Redraw(benchmark::State& state) {
  for (auto _ : state) g_Town->Redraw();
  state.counters["records"] = static_cast<double>(g_Town->Records());
}
BENCHMARK(BM_Redraw)->Name("Redraw/480x640/ours")->Unit(benchmark::kMillisecond);

void BM_RedrawCairo(benchmark::State& state) {
  for (auto _ : state) g_Town->Peer().Draw();
  state.counters["primitives"] = static_cast<double>(g_Town->Peer().Count());
}
BENCHMARK(BM_RedrawCairo)->Name("Redraw/480x640/cairo")->Unit(benchmark::kMillisecond);

void BM_Query(benchmark::State& state) {
  size_t found = 0;
  for (auto _ : state) benchmark::DoNotOptimize(found = g_Town->Query());
  state.counters["found"] = static_cast<double>(found);
}
BENCHMARK(BM_Query)->Name("Query/tenth/ours")->Unit(benchmark::kMillisecond);

void BM_QueryBoost(benchmark::State& state) {
  std::vector<BValue> hits;
  size_t found = 0;
  for (auto _ : state) benchmark::DoNotOptimize(found = g_Town->QueryBoost(hits));
  state.counters["found"] = static_cast<double>(found);
}
BENCHMARK(BM_QueryBoost)->Name("Query/tenth/boost")->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // --save_png=<file>: the redraw's picture is written there before anything is timed.
  std::string png;
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("--save_png=", 0) == 0) png = arg.substr(11);
    else argv[kept++] = argv[i];
  }
  argc = kept;
  CTown town;
  g_Town = &town;
  if (!png.empty()) town.Save(png);
  const int result = bench::RunWithRatios(
      argc, argv,
      {{"full redraw of map view 0: CMapper / Cairo and FreeType drawing its primitives", "Redraw/480x640/ours",
        "Redraw/480x640/cairo"},
       {"window query of a tenth of the town: SelectByRect / rtree query", "Query/tenth/ours", "Query/tenth/boost"}});
  g_Town = nullptr;
  return result;
}

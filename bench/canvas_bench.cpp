// Drawing map geometry through the canvas, the path of every redraw: map points mapped
// through the scaler, clipped to the view when they leave it, and drawn by the
// platform's rasteriser on a memory surface. The peer is Cairo stroking and filling the
// same device points on an image surface (no antialiasing, one-pixel lines). Data: a
// polyline of 100,000 vertices wandering in and out of the view, and 10,000 small
// polygons of which half cross its border. The run ends with each pair's time ratio.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "gnx/client.h"
#include "gnx/kernel_state.h"
#include "gnx/small_object_cache.h"
#include "gnxgraphics/canvas.h"
#include "gnxgraphics/points.h"
#include "gnxsys/info.h"
#include "gnxsys/thread.h"
#include "platform/gdi.h"
#include "ratio_report.h"

namespace {

constexpr int kWidth = 800, kHeight = 600;

// The kernel heap the canvas and the point arrays live on.
struct THeap {
  THeap() {
    gnxsys::CThread::DefineStackBase();
    gnx::internal::InstallProcessClient(&client);
    cache = new gnx::CSmallObjectCache;
    cache->Initialize(256u << 20);
    gnx::g_KernelState->m_ObjectCache = cache;
  }
  gnxsys::CInfo info;
  gnx::CClient client;
  gnx::CSmallObjectCache* cache = nullptr;
};

using Chain = std::vector<gnx::TPoint>;

// A canvas over an 800 x 600 DIB section showing the map box (-4000, -3000, 4000, 3000).
struct TScene {
  THeap heap;
  gnx::CScaler* scaler = new gnx::CScaler;
  gnx::CCanvas* canvas = new gnx::CCanvas;
  gnx::CBitmap* bitmap = new gnx::CBitmap;
  std::vector<gnx::CPoints*> polygons;
  gnx::CPoints* polyline = new gnx::CPoints;
  // The device points of the same geometry, unclipped, for the peer.
  std::vector<std::vector<gnx::TLongPoint>> devicePolygons;
  std::vector<gnx::TLongPoint> devicePolyline;

  TScene() {
    scaler->InitScaler(gnx::TLongRect(-4000, -3000, 4000, 3000), gnx::TSize(kWidth, kHeight),
                       gnx::TSize(kWidth, kHeight), 40.0, 1.0, 0.0);
    BITMAPINFOHEADER h{};
    h.biSize = sizeof h;
    h.biWidth = kWidth;
    h.biHeight = -kHeight;
    h.biPlanes = 1;
    h.biBitCount = 32;
    void* bits = nullptr;
    bitmap->AttachHandle(CreateDIBSection(0, reinterpret_cast<BITMAPINFO*>(&h), DIB_RGB_COLORS, &bits, 0, 0));
    canvas->CreateMemoryCanvas();
    canvas->AssignBitmap(bitmap);
    canvas->SetScaler(scaler);
    canvas->GetBrush()->SetColor(0x80C080);

    std::mt19937 rng(133);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const gnx::TRect& clip = scaler->GetClipRect();
    for (int i = 0; i < 10000; ++i) {
      const bool crossing = i % 2 == 0;
      const double radius = 60 + 200 * unit(rng);
      double cx, cy;
      if (crossing) {
        cx = clip.MaxX + (unit(rng) - 0.5) * radius;
        cy = clip.MinY + unit(rng) * clip.GetHeight();
      } else {
        cx = (unit(rng) - 0.5) * 7000;
        cy = (unit(rng) - 0.5) * 5000;
      }
      auto* ring = new gnx::CPoints;
      const int n = 12 + static_cast<int>(rng() % 12);
      for (int k = 0; k < n; ++k) {
        const double a = 2 * 3.141592653589793 * k / n;
        const double r = radius * (0.5 + 0.5 * unit(rng));
        ring->Append(static_cast<int16_t>(std::lround(cx + r * std::cos(a))),
                     static_cast<int16_t>(std::lround(cy + r * std::sin(a))));
      }
      polygons.push_back(ring);
      devicePolygons.push_back(Device(*ring));
    }
    double x = 0, y = 0, heading = 0;
    for (int k = 0; k < 100000; ++k) {
      heading += (unit(rng) - 0.5) * 0.8;
      x += 40 * std::cos(heading);
      y += 40 * std::sin(heading);
      x = std::clamp(x, -7000.0, 7000.0) * 0.999;
      y = std::clamp(y, -5500.0, 5500.0) * 0.999;
      polyline->Append(static_cast<int16_t>(std::lround(x)), static_cast<int16_t>(std::lround(y)));
    }
    devicePolyline = Device(*polyline);
  }

  std::vector<gnx::TLongPoint> Device(const gnx::CPoints& points) const {
    std::vector<gnx::TLongPoint> out(points.GetCount());
    int32_t count = static_cast<int32_t>(points.GetCount());
    scaler->MapToScreen(out.data(), points.GetPoints(), count);
    out.resize(count);
    return out;
  }
};

TScene& Scene() {
  static TScene* scene = new TScene;
  return *scene;
}

struct TCairo {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
  cairo_t* cr = cairo_create(surface);
  TCairo() {
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_line_width(cr, 1.0);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
  }
  ~TCairo() {
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
  }
  void Path(const std::vector<gnx::TLongPoint>& points, bool closed) {
    if (points.empty()) return;
    cairo_move_to(cr, points[0].x + 0.5, points[0].y + 0.5);
    for (size_t i = 1; i < points.size(); ++i) cairo_line_to(cr, points[i].x + 0.5, points[i].y + 0.5);
    if (closed) cairo_close_path(cr);
  }
};

void BM_CanvasPolyline(benchmark::State& state) {
  TScene& s = Scene();
  for (auto _ : state) s.canvas->Polyline(s.polyline);
}
BENCHMARK(BM_CanvasPolyline)->Unit(benchmark::kMillisecond);

void BM_CairoPolyline(benchmark::State& state) {
  TScene& s = Scene();
  TCairo cairo;
  cairo_set_source_rgb(cairo.cr, 0, 0, 0);
  for (auto _ : state) {
    cairo.Path(s.devicePolyline, false);
    cairo_stroke(cairo.cr);
  }
  cairo_surface_flush(cairo.surface);
}
BENCHMARK(BM_CairoPolyline)->Unit(benchmark::kMillisecond);

void BM_CanvasPolygons(benchmark::State& state) {
  TScene& s = Scene();
  for (auto _ : state)
    for (gnx::CPoints* ring : s.polygons) s.canvas->Polygon(ring);
}
BENCHMARK(BM_CanvasPolygons)->Unit(benchmark::kMillisecond);

void BM_CairoPolygons(benchmark::State& state) {
  TScene& s = Scene();
  TCairo cairo;
  for (auto _ : state) {
    for (const auto& ring : s.devicePolygons) {
      cairo.Path(ring, true);
      cairo_set_source_rgb(cairo.cr, 0.5, 0.75, 0.5);
      cairo_fill_preserve(cairo.cr);
      cairo_set_source_rgb(cairo.cr, 0, 0, 0);
      cairo_stroke(cairo.cr);
    }
  }
  cairo_surface_flush(cairo.surface);
}
BENCHMARK(BM_CairoPolygons)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return bench::RunWithRatios(argc, argv,
                              {{"100k-vertex polyline: canvas / Cairo", "BM_CanvasPolyline", "BM_CairoPolyline"},
                               {"10k polygons: canvas / Cairo", "BM_CanvasPolygons", "BM_CairoPolygons"}});
}

// Drawing map labels through the canvas: 1,000 short texts, each with a halo of width
// 2 (the text drawn eight times around its place in the halo colour, then once in its
// own), on an 800 x 600 memory surface. The peer is FreeType rendering the same glyph
// runs (DejaVu Sans, the same pixel size) as often, each glyph's coverage blended into
// a plain 32-bit buffer. The run ends with the time ratio.
#include <benchmark/benchmark.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "gnx/client.h"
#include "gnx/kernel_state.h"
#include "gnx/small_object_cache.h"
#include "gnx/string.h"
#include "gnxgraphics/canvas.h"
#include "gnxsys/info.h"
#include "gnxsys/thread.h"
#include "platform/gdi.h"
#include "ratio_report.h"

namespace {

constexpr int kWidth = 800, kHeight = 600, kLabels = 1000, kHalo = 2;
constexpr const char* kFace = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

struct THeap {
  THeap() {
    gnxsys::CThread::DefineStackBase();
    gnx::internal::InstallProcessClient(&client);
    cache = new gnx::CSmallObjectCache;
    cache->Initialize(64u << 20);
    gnx::g_KernelState->m_ObjectCache = cache;
  }
  gnxsys::CInfo info;
  gnx::CClient client;
  gnx::CSmallObjectCache* cache = nullptr;
};

struct TLabel {
  std::u16string text;
  int x, y;
};

// The labels and a canvas over an 800 x 600 DIB section, made once.
struct TScene {
  THeap heap;
  gnx::CCanvas* canvas = new gnx::CCanvas;
  gnx::CBitmap* bitmap = new gnx::CBitmap;
  std::vector<TLabel> labels;
  std::vector<gnx::CString*> texts;
  int pixels = 0;  // the font's em in pixels

  TScene() {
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
    gnx::CFont* font = canvas->GetFont();
    font->SetHeight(10);
    font->SetOreol(kHalo);
    font->SetOreolColor(0xFFFFFF);
    font->SetTextColor(0x202020);
    font->Validate(canvas);
    LOGFONTW lf{};
    GetObjectW(font->GetHandle(), sizeof lf, &lf);
    pixels = std::abs(lf.lfHeight);

    static const char16_t* kWords[] = {u"Main Street", u"Riverside", u"North Gate", u"Old Mill Road", u"Park",
                                       u"Station", u"Harbour Lane", u"Elm Avenue"};
    std::mt19937 rng(52);
    for (int i = 0; i < kLabels; ++i) {
      TLabel label{kWords[rng() % 8], static_cast<int>(rng() % (kWidth - 120)), static_cast<int>(rng() % (kHeight - 20))};
      labels.push_back(label);
      texts.push_back(new gnx::CString(label.text.c_str()));
    }
  }
};

TScene& Scene() {
  static TScene* scene = new TScene;
  return *scene;
}

void BM_CanvasLabels(benchmark::State& state) {
  TScene& s = Scene();
  for (auto _ : state)
    for (int i = 0; i < kLabels; ++i) s.canvas->OutText(s.texts[i], s.labels[i].x, s.labels[i].y);
}
BENCHMARK(BM_CanvasLabels)->Unit(benchmark::kMillisecond);

// FreeType: the glyphs of each run rendered and blended at the nine places of a label.
struct TFreeType {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  std::vector<uint32_t> buffer = std::vector<uint32_t>(kWidth * kHeight, 0xFFFFFFFF);
  explicit TFreeType(int pixels) {
    FT_Init_FreeType(&library);
    FT_New_Face(library, kFace, 0, &face);
    if (face) FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixels));
  }
  ~TFreeType() {
    if (face) FT_Done_Face(face);
    FT_Done_FreeType(library);
  }
  void Run(const std::u16string& text, int x, int y, uint32_t color) {
    int pen = x;
    for (char16_t c : text) {
      if (FT_Load_Char(face, c, FT_LOAD_RENDER) != 0) continue;
      const FT_GlyphSlot g = face->glyph;
      const int top = y + static_cast<int>(face->size->metrics.ascender >> 6) - g->bitmap_top;
      for (unsigned r = 0; r < g->bitmap.rows; ++r) {
        const int row = top + static_cast<int>(r);
        if (row < 0 || row >= kHeight) continue;
        for (unsigned col = 0; col < g->bitmap.width; ++col) {
          const int px = pen + g->bitmap_left + static_cast<int>(col);
          if (px < 0 || px >= kWidth) continue;
          const unsigned a = g->bitmap.buffer[r * g->bitmap.pitch + col];
          if (a == 0) continue;
          uint32_t& d = buffer[static_cast<size_t>(row) * kWidth + px];
          auto mix = [a](uint32_t s, uint32_t t) { return (s * a + t * (255 - a)) / 255; };
          d = mix(color & 0xFF, d & 0xFF) | mix((color >> 8) & 0xFF, (d >> 8) & 0xFF) << 8 |
              mix((color >> 16) & 0xFF, (d >> 16) & 0xFF) << 16;
        }
      }
      pen += static_cast<int>(g->advance.x >> 6);
    }
  }
};

void BM_FreeTypeLabels(benchmark::State& state) {
  TScene& s = Scene();
  TFreeType ft(s.pixels);
  if (!ft.face) {
    state.SkipWithError("DejaVu Sans not found");
    return;
  }
  for (auto _ : state)
    for (const TLabel& l : s.labels) {
      for (int k = 1; k <= kHalo; ++k) {
        ft.Run(l.text, l.x - k, l.y, 0xFFFFFF);
        ft.Run(l.text, l.x + k, l.y, 0xFFFFFF);
        ft.Run(l.text, l.x, l.y - k, 0xFFFFFF);
        ft.Run(l.text, l.x, l.y + k, 0xFFFFFF);
      }
      ft.Run(l.text, l.x, l.y, 0x202020);
    }
  benchmark::DoNotOptimize(ft.buffer.data());
}
BENCHMARK(BM_FreeTypeLabels)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return bench::RunWithRatios(argc, argv,
                              {{"1,000 labels with halo 2: canvas / FreeType", "BM_CanvasLabels", "BM_FreeTypeLabels"}});
}

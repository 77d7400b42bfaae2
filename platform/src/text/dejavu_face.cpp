// DejaVu Sans through FreeType.
//
// Glyphs are hinted with FreeType's light hinting (vertical only, so advances stay
// close to the design) and rendered in 256 levels of grey. Advances are the hinted
// advances rounded to whole pixels and taken from the upright glyph, so a turned text
// measures what the upright one does. Turned glyphs are placed on quarter-pixel pen
// positions. Each face keeps its glyphs, keyed by unit and pen phase; its size and
// escapement are the face's own, so the cache is keyed by face, pixel size and angle.
//
// FreeType faces are shared by every size and angle of a style, and FreeType objects
// are not thread-safe: one engine lock guards them all.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "text/font_files.h"
#include "text/text_face.h"

namespace platform {

namespace {

constexpr FT_Int32 kLoadFlags = FT_LOAD_TARGET_LIGHT | FT_LOAD_NO_BITMAP;
// Turned pens land on quarter pixels: four phases a side.
constexpr int kPhases = 4;
// A face forgets its glyphs when it holds more than this many.
constexpr size_t kMaxGlyphs = 4096;

class Engine {
 public:
  static Engine& Get() {
    static Engine* engine = new Engine;  // lives as long as the process: faces point into it
    return *engine;
  }
  std::mutex& lock() { return lock_; }
  // The face of file, opened on first use; null when it cannot be read. REQUIRES: lock held.
  FT_Face face(const std::string& file) {
    if (!library_) return nullptr;
    auto found = faces_.find(file);
    if (found != faces_.end()) return found->second;
    FT_Face face = nullptr;
    if (FT_New_Face(library_, file.c_str(), 0, &face) != 0 || !FT_IS_SCALABLE(face)) {
      if (face) FT_Done_Face(face);
      face = nullptr;
    }
    faces_[file] = face;
    return face;
  }

 private:
  Engine() {
    if (FT_Init_FreeType(&library_) != 0) library_ = nullptr;
  }
  std::mutex lock_;
  FT_Library library_ = nullptr;
  std::map<std::string, FT_Face> faces_;
};

struct Glyph {
  int32_t left = 0;
  int32_t top = 0;  // device rows above the pen
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> coverage;
};

class DejaVuFace : public TextFace {
 public:
  DejaVuFace(FT_Face face, LONG height, int32_t angle) : face_(face), angle_(angle) {
    for (auto& a : quick_advances_) a.store(-1, std::memory_order_relaxed);
    const double upem = face->units_per_EM;
    const double ascender = face->ascender, descender = -face->descender;
    const double cell_per_em = (ascender + descender) / upem;
    metrics_.em = EmForHeight(height, cell_per_em);
    const double scale = metrics_.em / upem;
    const double asked_em = height / cell_per_em;
    if (height > 0 && asked_em < kMaxEm + 0.5) {
      // A cell height asked for is the cell height given.
      metrics_.ascent = static_cast<int32_t>(std::lround(height * ascender / (ascender + descender)));
      metrics_.descent = height - metrics_.ascent;
    } else {
      metrics_.ascent = static_cast<int32_t>(std::ceil(ascender * scale - 1e-9));
      metrics_.descent = static_cast<int32_t>(std::ceil(descender * scale - 1e-9));
    }
    const double gap = face->height - (ascender + descender);
    metrics_.external_leading = std::max<int32_t>(0, static_cast<int32_t>(std::lround(gap * scale)));
    metrics_.max_char_width = static_cast<int32_t>(std::lround(face->max_advance_width * scale));
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    metrics_.ave_char_width =
        os2 && os2->xAvgCharWidth > 0
            ? static_cast<int32_t>(std::lround(os2->xAvgCharWidth * scale))
            : std::max<int32_t>(1, metrics_.em / 2);
    metrics_.underline_thickness =
        std::max(1.0, std::round(face->underline_thickness * scale));
    metrics_.underline_offset =
        std::round(-face->underline_position * scale - metrics_.underline_thickness / 2);
    if (os2 && os2->yStrikeoutSize > 0) {
      metrics_.strikeout_thickness = std::max(1.0, std::round(os2->yStrikeoutSize * scale));
      metrics_.strikeout_offset = -std::round(os2->yStrikeoutPosition * scale);
    } else {
      metrics_.strikeout_thickness = metrics_.underline_thickness;
      metrics_.strikeout_offset = -std::round(metrics_.ascent / 3.0);
    }
  }

  const FaceMetrics& metrics() const override { return metrics_; }
  bool is_test_font() const override { return false; }

  int32_t advance(char16_t unit) override {
    // Texts are measured unit by unit: the common units' advances are read without the
    // engine lock once known.
    const bool quick = unit < kQuickUnits;
    if (quick) {
      const int32_t known = quick_advances_[unit].load(std::memory_order_relaxed);
      if (known >= 0) return known;
    }
    std::lock_guard<std::mutex> hold(Engine::Get().lock());
    auto found = advances_.find(unit);
    if (found != advances_.end()) return found->second;
    int32_t adv = 0;
    if (load(unit)) adv = static_cast<int32_t>((face_->glyph->advance.x + 32) >> 6);
    advances_[unit] = adv;
    if (quick) quick_advances_[unit].store(adv, std::memory_order_relaxed);
    return adv;
  }

  void draw_glyph(char16_t unit, double pen_x, double pen_y, TextImage& image) override {
    int32_t ix = static_cast<int32_t>(std::floor(pen_x));
    int32_t iy = static_cast<int32_t>(std::floor(pen_y));
    int qx = static_cast<int>(std::lround((pen_x - ix) * kPhases));
    int qy = static_cast<int>(std::lround((pen_y - iy) * kPhases));
    if (qx == kPhases) qx = 0, ++ix;
    if (qy == kPhases) qy = 0, ++iy;
    std::lock_guard<std::mutex> hold(Engine::Get().lock());
    const Glyph& g = glyph(unit, qx, qy);
    image.add_block(ix + g.left, iy - g.top, g.width, g.height, g.width, g.coverage.data());
  }

 private:
  // Loads unit (its missing-glyph box when absent) at the face's size into the
  // face's glyph slot. REQUIRES: the engine lock held.
  bool load(char16_t unit) {
    if (FT_Set_Pixel_Sizes(face_, 0, static_cast<FT_UInt>(metrics_.em)) != 0) return false;
    const FT_UInt index = FT_Get_Char_Index(face_, unit);
    return FT_Load_Glyph(face_, index, kLoadFlags) == 0;
  }

  // REQUIRES: the engine lock held.
  const Glyph& glyph(char16_t unit, int qx, int qy) {
    const uint32_t key = unit | (static_cast<uint32_t>(qx) << 16) | (static_cast<uint32_t>(qy) << 20);
    auto found = glyphs_.find(key);
    if (found != glyphs_.end()) return found->second;
    if (glyphs_.size() >= kMaxGlyphs) glyphs_.clear();
    Glyph& g = glyphs_[key];
    FT_Glyph ft_glyph = nullptr;
    if (!load(unit) || FT_Get_Glyph(face_->glyph, &ft_glyph) != 0) return g;
    const Turn t = Turn::Of(angle_);
    // FreeType's space has y up: the counter-clockwise turn is the usual matrix.
    FT_Matrix m{static_cast<FT_Fixed>(std::lround(t.cos * 65536)),
                static_cast<FT_Fixed>(std::lround(-t.sin * 65536)),
                static_cast<FT_Fixed>(std::lround(t.sin * 65536)),
                static_cast<FT_Fixed>(std::lround(t.cos * 65536))};
    FT_Vector delta{qx * (64 / kPhases), -qy * (64 / kPhases)};
    FT_Glyph_Transform(ft_glyph, angle_ ? &m : nullptr, &delta);
    if (FT_Glyph_To_Bitmap(&ft_glyph, FT_RENDER_MODE_NORMAL, nullptr, 1) == 0) {
      const auto* bitmap_glyph = reinterpret_cast<FT_BitmapGlyph>(ft_glyph);
      const FT_Bitmap& b = bitmap_glyph->bitmap;
      if (b.pixel_mode == FT_PIXEL_MODE_GRAY && b.num_grays == 256) {
        g.left = bitmap_glyph->left;
        g.top = bitmap_glyph->top;
        g.width = static_cast<int32_t>(b.width);
        g.height = static_cast<int32_t>(b.rows);
        g.coverage.resize(static_cast<size_t>(g.width) * g.height);
        for (int32_t y = 0; y < g.height; ++y) {
          const uint8_t* row = b.pitch >= 0 ? b.buffer + static_cast<ptrdiff_t>(y) * b.pitch
                                            : b.buffer + static_cast<ptrdiff_t>(g.height - 1 - y) * -b.pitch;
          std::copy_n(row, g.width, g.coverage.begin() + static_cast<size_t>(y) * g.width);
        }
      }
    }
    FT_Done_Glyph(ft_glyph);
    return g;
  }

  FT_Face face_;
  int32_t angle_;
  FaceMetrics metrics_;
  std::unordered_map<char16_t, int32_t> advances_;
  static constexpr char16_t kQuickUnits = 0x500;  // Latin, Greek and Cyrillic
  std::atomic<int32_t> quick_advances_[kQuickUnits];  // -1 until known
  std::unordered_map<uint32_t, Glyph> glyphs_;
};

}  // namespace

int32_t EmForHeight(LONG height, double cell_per_em) {
  int64_t em = kDefaultEm;
  if (height < 0) em = -static_cast<int64_t>(height);
  if (height > 0) em = std::llround(height / cell_per_em);
  return static_cast<int32_t>(std::clamp<int64_t>(em, 1, kMaxEm));
}

std::shared_ptr<TextFace> MakeDejaVuFace(bool bold, bool italic, LONG height, int32_t angle_tenths) {
  Engine& engine = Engine::Get();
  std::lock_guard<std::mutex> hold(engine.lock());
  FT_Face face = engine.face(DejaVuFile(bold, italic));
  if (!face) return nullptr;
  return std::make_shared<DejaVuFace>(face, height, NormalAngle(angle_tenths));
}

}  // namespace platform

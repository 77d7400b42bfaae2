/*
 * Stores pixels at depths from 1 to 32 bits and converts between stored values and colours. Create
 * checks the format and the size before it allocates, so the other methods can count on a
 * supported depth and, at 8 bits or fewer, a full colour table. A colour becomes a value through
 * color_to_value, set_value or fill_span stores it, and value and value_to_color lead back. For
 * indexed depths, set_colors changes how the stored pixels look without touching them.
 */
#include "gdi/surface.h"

#include <cstdlib>
#include <cstring>

namespace platform {
namespace {

bool ValidDepth(int bpp) {
  return bpp == 1 || bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32;
}

COLORREF Rgb(uint32_t r, uint32_t g, uint32_t b) { return r | (g << 8) | (b << 16); }

}  // namespace

uint64_t Surface::RowBytes(int64_t width, int bits_per_pixel, int alignment) {
  if (width < 0 || width > kMaxSide || bits_per_pixel <= 0 || bits_per_pixel > 32) return 0;
  const uint64_t bits = static_cast<uint64_t>(width) * static_cast<uint64_t>(bits_per_pixel);
  const uint64_t unit = static_cast<uint64_t>(alignment) * 8;
  // Rounds the bits up to whole alignment units. Ten pixels at 24 bits are 240 bits; with an
  // alignment of 4 the unit is 32 bits, so (240 + 31) / 32 = 8 units give 32 bytes, two of them
  // padding.
  return (bits + unit - 1) / unit * alignment;
}

std::vector<COLORREF> Surface::GreyRamp(int bits_per_pixel) {
  std::vector<COLORREF> ramp;
  if (bits_per_pixel > 8) return ramp;
  const uint32_t n = 1u << bits_per_pixel;
  for (uint32_t i = 0; i < n; ++i) {
    // At 4 bits n is 16, so entry 5 becomes 5 * 255 / 15 = 85 and the last entry reaches exactly
    // 255.
    const uint32_t level = n == 256 ? i : i * 255 / (n - 1);
    ramp.push_back(Rgb(level, level, level));
  }
  return ramp;
}

std::shared_ptr<Surface> Surface::Create(const Format& format, std::vector<COLORREF> colors) {
  if (!ValidDepth(format.bits_per_pixel) || format.width <= 0 || format.height <= 0 ||
      format.width > kMaxSide || format.height > kMaxSide ||
      (format.row_alignment != 2 && format.row_alignment != 4))
    return nullptr;
  const uint64_t stride = RowBytes(format.width, format.bits_per_pixel, format.row_alignment);
  // The side limits alone do not bound the memory: 16384 by 16384 at 8 bits is exactly kMaxBytes
  // and passes, while the same sides at 32 bits need four times that and are refused.
  if (stride == 0 || stride * static_cast<uint64_t>(format.height) > kMaxBytes) return nullptr;
  if (format.bits_per_pixel <= 8 && colors.empty()) colors = GreyRamp(format.bits_per_pixel);
  return std::shared_ptr<Surface>(new Surface(format, stride, std::move(colors)));
}

Surface::Surface(const Format& format, size_t stride, std::vector<COLORREF> colors)
    : format_(format), stride_(stride), memory_(stride * static_cast<size_t>(format.height)) {
  set_colors(std::move(colors));
}

void Surface::set_colors(std::vector<COLORREF> colors) {
  // The table is cut or padded with black to exactly 2^bpp entries, so every index a pixel can
  // hold has a colour.
  if (format_.bits_per_pixel <= 8) colors.resize(size_t{1} << format_.bits_per_pixel, 0);
  else colors.clear();
  colors_ = std::move(colors);
  // A cached index may be wrong for the new table. This marker has bits above the low 24, so it
  // never equals a masked colour and the next lookup must search.
  last_color_ = 0xFFFFFFFF;
}

uint32_t Surface::value_mask() const {
  return format_.bits_per_pixel >= 24 ? 0xFFFFFFu : (1u << format_.bits_per_pixel) - 1;
}

uint32_t Surface::value(int32_t x, int32_t y) const {
  const uint8_t* r = row(y);
  switch (format_.bits_per_pixel) {
    // The leftmost pixel sits in the highest bit: x = 10 reads byte 1, shifted right by 7 - 2 = 5.
    case 1: return (r[x >> 3] >> (7 - (x & 7))) & 1;
    case 4: return (x & 1) ? (r[x >> 1] & 0x0F) : (r[x >> 1] >> 4);
    case 8: return r[x];
    case 16: return static_cast<uint32_t>(r[2 * x] | (r[2 * x + 1] << 8)) & 0x7FFF;
    case 24: return r[3 * x] | (r[3 * x + 1] << 8) | (static_cast<uint32_t>(r[3 * x + 2]) << 16);
    default: {
      const uint8_t* p = r + 4 * x;
      return p[0] | (p[1] << 8) | (static_cast<uint32_t>(p[2]) << 16);
    }
  }
}

void Surface::set_value(int32_t x, int32_t y, uint32_t v) {
  uint8_t* r = row(y);
  switch (format_.bits_per_pixel) {
    case 1: {
      const uint8_t bit = static_cast<uint8_t>(0x80 >> (x & 7));
      r[x >> 3] = (v & 1) ? (r[x >> 3] | bit) : (r[x >> 3] & ~bit);
      return;
    }
    case 4: {
      // Two pixels share this byte, so the other one's half is kept. An even x owns the high half,
      // an odd x the low half.
      uint8_t& b = r[x >> 1];
      b = (x & 1) ? static_cast<uint8_t>((b & 0xF0) | (v & 0x0F))
                  : static_cast<uint8_t>((b & 0x0F) | ((v & 0x0F) << 4));
      return;
    }
    case 8: r[x] = static_cast<uint8_t>(v); return;
    case 16:
      r[2 * x] = static_cast<uint8_t>(v);
      r[2 * x + 1] = static_cast<uint8_t>((v >> 8) & 0x7F);
      return;
    case 24:
      r[3 * x] = static_cast<uint8_t>(v);
      r[3 * x + 1] = static_cast<uint8_t>(v >> 8);
      r[3 * x + 2] = static_cast<uint8_t>(v >> 16);
      return;
    default: {
      uint8_t* p = r + 4 * x;
      p[0] = static_cast<uint8_t>(v);
      p[1] = static_cast<uint8_t>(v >> 8);
      p[2] = static_cast<uint8_t>(v >> 16);
      p[3] = 0;
    }
  }
}

COLORREF Surface::value_to_color(uint32_t v) const {
  switch (format_.bits_per_pixel) {
    case 1: case 4: case 8:
      return v < colors_.size() ? colors_[v] : 0;
    case 16: {
      const uint32_t r = (v >> 10) & 31, g = (v >> 5) & 31, b = v & 31;
      // Repeating the top bits in the low ones stretches 5 bits over the full range: 31 becomes
      // 248 | 7 = 255 and 16 becomes 128 | 4 = 132.
      return Rgb((r << 3) | (r >> 2), (g << 3) | (g >> 2), (b << 3) | (b >> 2));
    }
    default:
      // A packed value has red in its high byte but a COLORREF has it in the low one, so value
      // 0xFF8000 becomes colour 0x0080FF.
      return Rgb((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
  }
}

uint32_t Surface::color_to_value(COLORREF color) const {
  const uint32_t r = color & 0xFF, g = (color >> 8) & 0xFF, b = (color >> 16) & 0xFF;
  switch (format_.bits_per_pixel) {
    case 16: return ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
    case 24: case 32: return (r << 16) | (g << 8) | b;
    default: break;
  }
  if ((color & 0xFFFFFF) == last_color_) return last_value_;
  uint32_t best = 0;
  long best_score = -1;
  for (size_t i = 0; i < colors_.size(); ++i) {
    const COLORREF c = colors_[i];
    const long dr = static_cast<long>(c & 0xFF) - r;
    const long dg = static_cast<long>((c >> 8) & 0xFF) - g;
    const long db = static_cast<long>((c >> 16) & 0xFF) - b;
    const long score = dr * dr + dg * dg + db * db;
    // The score is the squared distance over the three channels, and -1 means nothing has been
    // scored yet. The strict comparison keeps the first of equal entries. In a black and white
    // table, grey 100 scores 30000 against 72075 and so maps to black.
    if (best_score < 0 || score < best_score) {
      best_score = score;
      best = static_cast<uint32_t>(i);
      if (score == 0) break;
    }
  }
  last_color_ = color & 0xFFFFFF;
  last_value_ = best;
  return best;
}

void Surface::fill_span(int32_t y, int32_t x0, int32_t x1, uint32_t v) {
  if (format_.bits_per_pixel == 32) {
    uint8_t* p = row(y) + 4 * static_cast<size_t>(x0);
    const uint8_t px[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                           static_cast<uint8_t>(v >> 16), 0};
    for (int32_t x = x0; x < x1; ++x, p += 4) std::memcpy(p, px, 4);
    return;
  }
  if (format_.bits_per_pixel == 8) {
    // x0 must not exceed x1, because the length is converted to an unsigned size. An empty span
    // writes nothing.
    std::memset(row(y) + x0, static_cast<int>(v & 0xFF), static_cast<size_t>(x1 - x0));
    return;
  }
  for (int32_t x = x0; x < x1; ++x) set_value(x, y, v);
}

}  // namespace platform

// Surface: a rectangle of pixels in one of the handheld's bitmap formats.
//
// Screens and compatible bitmaps are 32 bits per pixel (B, G, R, unused: BGRX). DIB
// sections and bitmaps made from bits come in 1, 4, 8, 16 (5-5-5), 24 and 32 bits per
// pixel, rows padded to the surface's alignment and stored bottom-up or top-down. The
// painter works on pixel values (an index for 1-8 bits, packed RGB otherwise); colours
// (0x00BBGGRR) turn into values through the colour table or the packing.
// Not thread-safe: drawing happens on the user-interface thread.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/types.h"

namespace platform {

class Surface {
 public:
  // The largest surface made: either side and the whole pixel memory. Larger requests
  // (and headers read from files that ask for more) are refused.
  static constexpr int32_t kMaxSide = 16384;
  static constexpr uint64_t kMaxBytes = 256u << 20;

  struct Format {
    int32_t width = 0;
    int32_t height = 0;       // always positive
    int bits_per_pixel = 32;  // 1, 4, 8, 16, 24 or 32
    int row_alignment = 4;    // 4 for DIBs and screens, 2 for bitmaps made from words
    bool bottom_up = false;   // row 0 of the memory is the bottom row
    // A monochrome device bitmap: blits and patterns from it take the text colour for
    // 0 bits and the background colour for 1 bits; blits into it turn the background
    // colour into 1 bits and every other colour into 0 bits.
    bool monochrome = false;
  };

  // Bytes in one row of width pixels at bpp, padded to alignment; 0 on overflow.
  static uint64_t RowBytes(int64_t width, int bits_per_pixel, int alignment);

  // A zero-filled surface, or null when the format is invalid or beyond the caps.
  // colors: the colour table of a surface of 8 bits or fewer (2^bpp entries; missing
  // entries are black). Colours are 0x00BBGGRR.
  static std::shared_ptr<Surface> Create(const Format& format, std::vector<COLORREF> colors = {});
  // The grey ramp of 2^bpp entries (entry i = RGB(i*255/(n-1))): the default table.
  static std::vector<COLORREF> GreyRamp(int bits_per_pixel);

  int32_t width() const { return format_.width; }
  int32_t height() const { return format_.height; }
  int bits_per_pixel() const { return format_.bits_per_pixel; }
  bool monochrome() const { return format_.monochrome; }
  bool bottom_up() const { return format_.bottom_up; }
  const Format& format() const { return format_; }
  size_t stride() const { return stride_; }
  uint8_t* bits() { return memory_.data(); }
  const uint8_t* bits() const { return memory_.data(); }
  size_t size_bytes() const { return memory_.size(); }
  const std::vector<COLORREF>& colors() const { return colors_; }
  void set_colors(std::vector<COLORREF> colors);
  bool contains(int32_t x, int32_t y) const {
    return x >= 0 && y >= 0 && x < format_.width && y < format_.height;
  }

  // Row y counted from the top, wherever it is stored.
  uint8_t* row(int32_t y) {
    return memory_.data() + stride_ * static_cast<size_t>(format_.bottom_up ? format_.height - 1 - y : y);
  }
  const uint8_t* row(int32_t y) const { return const_cast<Surface*>(this)->row(y); }

  // Pixel values. REQUIRES: contains(x, y).
  uint32_t value(int32_t x, int32_t y) const;
  void set_value(int32_t x, int32_t y, uint32_t v);
  // The bits a value may have (all others are kept 0).
  uint32_t value_mask() const;

  COLORREF value_to_color(uint32_t v) const;
  // The value nearest to color: the first closest table entry for 8 bits or fewer.
  uint32_t color_to_value(COLORREF color) const;

  // Fills [x0, x1) of row y with v. REQUIRES: the span lies inside.
  void fill_span(int32_t y, int32_t x0, int32_t x1, uint32_t v);

 private:
  Surface(const Format& format, size_t stride, std::vector<COLORREF> colors);

  Format format_;
  size_t stride_;
  std::vector<uint8_t> memory_;
  std::vector<COLORREF> colors_;
  mutable COLORREF last_color_ = 0xFFFFFFFF;  // nearest-index cache of color_to_value
  mutable uint32_t last_value_ = 0;
};

}  // namespace platform

// TextImage: the coverage of a text run, in device pixels around its reference point.
//
// Glyphs, lines and boxes are added with their coverage (0 none .. 255 full); where
// two overlap the greater coverage wins. The image grows to hold what is added.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/types.h"

namespace platform {

class TextImage {
 public:
  // Adds a width x height block of coverage values (row by row, pitch bytes apart)
  // with its top-left pixel at (left, top).
  void add_block(int32_t left, int32_t top, int32_t width, int32_t height, int32_t pitch,
                 const uint8_t* coverage);
  // Adds the pixels whose centres lie in the rectangle [u0, u1) x [v0, v1) of the text's
  // own space (u along the text, v down across it), turned by angle about the origin,
  // at full coverage.
  void add_turned_rect(double u0, double v0, double u1, double v1, int32_t angle_tenths);

  // Clears every pixel that keep does not cover.
  void mask_with(const TextImage& keep);

  bool empty() const { return width_ == 0 || height_ == 0; }
  // The box of the pixels held: [left, left + width) x [top, top + height).
  RECT box() const { return RECT{left_, top_, left_ + width_, top_ + height_}; }
  // Coverage at (x, y); 0 outside the box.
  uint8_t at(int32_t x, int32_t y) const;
  // How many pixels have coverage at or above threshold.
  int64_t count(uint8_t threshold = 1) const;

 private:
  void reserve_box(int32_t left, int32_t top, int32_t right, int32_t bottom);

  int32_t left_ = 0;
  int32_t top_ = 0;
  int32_t width_ = 0;
  int32_t height_ = 0;
  std::vector<uint8_t> coverage_;
};

// Sine and cosine of an escapement in tenths of a degree; exact at right angles.
struct Turn {
  double cos;
  double sin;
  static Turn Of(int32_t angle_tenths);
  // Text space (u along the text, v down across it) to device offsets, y down.
  double x(double u, double v) const { return u * cos + v * sin; }
  double y(double u, double v) const { return -u * sin + v * cos; }
};

// Escapement reduced to [0, 3600).
int32_t NormalAngle(int64_t angle_tenths);

}  // namespace platform

// TextImage: the coverage of a text run, in device pixels around its reference point.
//
// Glyphs, lines and boxes are added with their coverage (0 none .. 255 full); where
// two overlap the greater coverage wins. The image grows to hold what is added, unless
// it was made Within a fixed box: then what falls outside that box is dropped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/types.h"

namespace platform {

// The pixels whose centres lie in the rectangle [u0, u1) x [v0, v1) of a text's own
// space (u along the text, v down across it), turned by angle about the origin, inside
// the box of its turned corners.
class TurnedRect {
 public:
  TurnedRect(double u0, double v0, double u1, double v1, int32_t angle_tenths);
  bool empty() const { return empty_; }
  // The box of the turned corners: [left, right) x [top, bottom).
  RECT box() const { return box_; }
  // True when it is known to hold every pixel of r (at right angles only).
  bool covers(const RECT& r) const;
  // True when the centre of pixel (x, y) lies inside. REQUIRES: (x, y) in box().
  bool contains(int32_t x, int32_t y) const;
  // Calls fn(x0, x1) for the runs of row y's pixels in [x0, x1) whose centres lie
  // inside. REQUIRES: [x0, x1) within box(), row y within box().
  template <class Fn>
  void for_each_run(int32_t y, int32_t x0, int32_t x1, Fn&& fn) const;

 private:
  double u0_, v0_, u1_, v1_, cos_, sin_;
  bool empty_;
  // At right angles u and v each follow one axis alone, so a row's inside is one run
  // found by testing its ends.
  bool square_;
  RECT box_;
  // At right angles: the columns and the rows of the box whose centres meet the
  // rectangle's bounds along their own axis, [first, second).
  std::pair<int32_t, int32_t> columns_{0, 0};
  std::pair<int32_t, int32_t> rows_{0, 0};
};

class TextImage {
 public:
  TextImage() = default;
  // An image that holds box and never grows past it.
  static TextImage Within(const RECT& box);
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
  // Clears every pixel outside rect (the pixels RunBox-style add_turned_rect of the
  // same rectangle would cover).
  void mask_with(const TurnedRect& rect);

  bool empty() const { return width_ == 0 || height_ == 0; }
  // The box of the pixels held: [left, left + width) x [top, top + height).
  RECT box() const { return RECT{left_, top_, left_ + width_, top_ + height_}; }
  // Coverage at (x, y); 0 outside the box.
  uint8_t at(int32_t x, int32_t y) const;
  // How many pixels have coverage at or above threshold.
  int64_t count(uint8_t threshold = 1) const;
  // The same coverage cut to the box of the pixels that have any (empty when none has).
  TextImage trimmed() const;
  size_t bytes() const { return coverage_.size(); }
  // The coverage of row y from column left of the box on (box().right - box().left
  // values). REQUIRES: y in the box.
  const uint8_t* row(int32_t y) const { return coverage_.data() + static_cast<size_t>(y - top_) * width_; }

 private:
  void reserve_box(int32_t left, int32_t top, int32_t right, int32_t bottom);

  bool fixed_ = false;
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

template <class Fn>
void TurnedRect::for_each_run(int32_t y, int32_t x0, int32_t x1, Fn&& fn) const {
  if (square_) {
    if (y < rows_.first || y >= rows_.second) return;
    const int32_t a = x0 > columns_.first ? x0 : columns_.first;
    const int32_t b = x1 < columns_.second ? x1 : columns_.second;
    if (a < b) fn(a, b);
    return;
  }
  int32_t start = x0;
  bool in = false;
  for (int32_t x = x0; x < x1; ++x) {
    const bool inside = contains(x, y);
    if (inside && !in) start = x;
    if (!inside && in) fn(start, x);
    in = inside;
  }
  if (in) fn(start, x1);
}

}  // namespace platform

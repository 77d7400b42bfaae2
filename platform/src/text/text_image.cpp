#include "text/text_image.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

constexpr double kPi = 3.14159265358979323846;
// A text's image never grows past this many pixels a side: far beyond any screen, and
// a bound on memory for absurd font sizes or texts.
constexpr int32_t kMaxSide = 1 << 15;

}  // namespace

int32_t NormalAngle(int64_t angle_tenths) {
  int64_t a = angle_tenths % 3600;
  if (a < 0) a += 3600;
  return static_cast<int32_t>(a);
}

Turn Turn::Of(int32_t angle_tenths) {
  switch (NormalAngle(angle_tenths)) {
    case 0: return Turn{1, 0};
    case 900: return Turn{0, 1};
    case 1800: return Turn{-1, 0};
    case 2700: return Turn{0, -1};
    default: {
      const double r = NormalAngle(angle_tenths) * kPi / 1800.0;
      return Turn{std::cos(r), std::sin(r)};
    }
  }
}

void TextImage::reserve_box(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  if (!empty()) {
    left = std::min(left, left_);
    top = std::min(top, top_);
    right = std::max(right, left_ + width_);
    bottom = std::max(bottom, top_ + height_);
  }
  if (right - left > kMaxSide) right = left + kMaxSide;
  if (bottom - top > kMaxSide) bottom = top + kMaxSide;
  const int32_t w = right - left, h = bottom - top;
  if (!empty() && left == left_ && top == top_ && w == width_ && h == height_) return;
  std::vector<uint8_t> grown(static_cast<size_t>(w) * h, 0);
  for (int32_t y = 0; y < height_; ++y) {
    const int32_t gy = y + top_ - top;
    if (gy >= h) break;
    const int32_t gx = left_ - left;
    const int32_t n = std::min(width_, w - gx);
    if (n > 0)
      std::copy_n(coverage_.begin() + static_cast<size_t>(y) * width_, n,
                  grown.begin() + static_cast<size_t>(gy) * w + gx);
  }
  coverage_ = std::move(grown);
  left_ = left;
  top_ = top;
  width_ = w;
  height_ = h;
}

void TextImage::add_block(int32_t left, int32_t top, int32_t width, int32_t height, int32_t pitch,
                          const uint8_t* coverage) {
  if (width <= 0 || height <= 0) return;
  reserve_box(left, top, left + width, top + height);
  for (int32_t y = 0; y < height; ++y) {
    const int32_t iy = top + y - top_;
    if (iy < 0 || iy >= height_) continue;
    for (int32_t x = 0; x < width; ++x) {
      const int32_t ix = left + x - left_;
      if (ix < 0 || ix >= width_) continue;
      uint8_t& c = coverage_[static_cast<size_t>(iy) * width_ + ix];
      c = std::max(c, coverage[static_cast<size_t>(y) * pitch + x]);
    }
  }
}

void TextImage::add_turned_rect(double u0, double v0, double u1, double v1,
                                int32_t angle_tenths) {
  if (u1 <= u0 || v1 <= v0) return;
  const Turn t = Turn::Of(angle_tenths);
  double xs[4] = {t.x(u0, v0), t.x(u1, v0), t.x(u1, v1), t.x(u0, v1)};
  double ys[4] = {t.y(u0, v0), t.y(u1, v0), t.y(u1, v1), t.y(u0, v1)};
  const int32_t left = static_cast<int32_t>(std::floor(*std::min_element(xs, xs + 4)));
  const int32_t top = static_cast<int32_t>(std::floor(*std::min_element(ys, ys + 4)));
  const int32_t right = static_cast<int32_t>(std::ceil(*std::max_element(xs, xs + 4)));
  const int32_t bottom = static_cast<int32_t>(std::ceil(*std::max_element(ys, ys + 4)));
  reserve_box(left, top, right, bottom);
  for (int32_t y = std::max(top, top_); y < std::min(bottom, top_ + height_); ++y) {
    for (int32_t x = std::max(left, left_); x < std::min(right, left_ + width_); ++x) {
      // The pixel's centre taken back into the text's space.
      const double cx = x + 0.5, cy = y + 0.5;
      const double u = cx * t.cos - cy * t.sin;
      const double v = cx * t.sin + cy * t.cos;
      if (u >= u0 && u < u1 && v >= v0 && v < v1)
        coverage_[static_cast<size_t>(y - top_) * width_ + (x - left_)] = 255;
    }
  }
}

void TextImage::mask_with(const TextImage& keep) {
  for (int32_t y = 0; y < height_; ++y)
    for (int32_t x = 0; x < width_; ++x)
      if (keep.at(x + left_, y + top_) == 0) coverage_[static_cast<size_t>(y) * width_ + x] = 0;
}

uint8_t TextImage::at(int32_t x, int32_t y) const {
  if (x < left_ || y < top_ || x >= left_ + width_ || y >= top_ + height_) return 0;
  return coverage_[static_cast<size_t>(y - top_) * width_ + (x - left_)];
}

int64_t TextImage::count(uint8_t threshold) const {
  return std::count_if(coverage_.begin(), coverage_.end(),
                       [threshold](uint8_t c) { return c >= threshold; });
}

}  // namespace platform

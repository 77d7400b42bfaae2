/*
 * Holds the coverage of a drawn text, one byte per pixel, in a box that has its own offset from
 * the text's reference point. Blocks and turned rectangles are merged in, growing the box unless
 * Within has fixed it; masks then clear pixels and trimming cuts off bare borders. Turned
 * rectangles are decided by pixel centres, with column and row ranges worked out beforehand for
 * quarter turns. Callers' coordinates become buffer offsets by subtracting left_ and top_.
 */
#include "text/text_image.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace platform {

namespace {

// A text's image never grows past this many pixels a side: far beyond any screen, and
// a bound on memory for absurd font sizes or texts.
constexpr int32_t kMaxSide = 1 << 15;

}  // namespace

int32_t NormalAngle(int64_t angle_tenths) {
  // The remainder keeps the sign of the dividend, so -900 stays -900 here and becomes 2700 below;
  // the result lies in 0 to 3599.
  int64_t a = angle_tenths % 3600;
  if (a < 0) a += 3600;
  return static_cast<int32_t>(a);
}

Turn Turn::Of(int32_t angle_tenths) {
  // Quarter turns are given exactly, because the computed cosine of a right angle is not quite
  // zero and TurnedRect compares with zero to recognise them.
  switch (NormalAngle(angle_tenths)) {
    case 0: return Turn{1, 0};
    case 900: return Turn{0, 1};
    case 1800: return Turn{-1, 0};
    case 2700: return Turn{0, -1};
    default: {
      const double r = NormalAngle(angle_tenths) * std::numbers::pi / 1800.0;
      return Turn{std::cos(r), std::sin(r)};
    }
  }
}

// Grows the image to the union of its box and the one given, moving old rows to their new place.
// An image over columns 0 to 10 asked for -5 to 3 becomes -5 to 10, and its old column 0 lands at
// offset 5.
void TextImage::reserve_box(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  if (!empty()) {
    left = std::min(left, left_);
    top = std::min(top, top_);
    right = std::max(right, left_ + width_);
    bottom = std::max(bottom, top_ + height_);
  }
  // The left and top edges win when a side is too long, so what is cut off lies at the right and
  // bottom. The copy below therefore has to clip old pixels too.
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

TurnedRect::TurnedRect(double u0, double v0, double u1, double v1, int32_t angle_tenths)
    : u0_(u0), v0_(v0), u1_(u1), v1_(v1), empty_(u1 <= u0 || v1 <= v0), box_{0, 0, 0, 0} {
  const Turn t = Turn::Of(angle_tenths);
  cos_ = t.cos;
  sin_ = t.sin;
  square_ = t.sin == 0 || t.cos == 0;
  if (empty_) return;
  double xs[4] = {t.x(u0, v0), t.x(u1, v0), t.x(u1, v1), t.x(u0, v1)};
  double ys[4] = {t.y(u0, v0), t.y(u1, v0), t.y(u1, v1), t.y(u0, v1)};
  // Rounding outward keeps each pixel the rectangle touches inside the box; the centre test then
  // decides which of them count.
  box_.left = static_cast<int32_t>(std::floor(*std::min_element(xs, xs + 4)));
  box_.top = static_cast<int32_t>(std::floor(*std::min_element(ys, ys + 4)));
  box_.right = static_cast<int32_t>(std::ceil(*std::max_element(xs, xs + 4)));
  box_.bottom = static_cast<int32_t>(std::ceil(*std::max_element(ys, ys + 4)));
  if (!square_) return;
  // With one of sine and cosine zero, u and v each depend on one coordinate alone (the
  // other's term is a signed zero), and monotonically: the same tests as contains()
  // taken one axis at a time, at any point of the other axis.
  const double any_x = box_.left + 0.5, any_y = box_.top + 0.5;
  auto u_in = [&](double cx, double cy) {
    const double u = cx * cos_ - cy * sin_;
    return u >= u0_ && u < u1_;
  };
  auto v_in = [&](double cx, double cy) {
    const double v = cx * sin_ + cy * cos_;
    return v >= v0_ && v < v1_;
  };
  // At 0 and 1800 u follows x. At 900 the cosine is 0 and the sine 1, so v equals cx and u equals
  // -cy, and columns must be tested against v instead.
  const bool u_along_x = sin_ == 0;
  // The inside along an axis is one run: its ends are found from the box's two ends.
  auto run = [](int32_t from, int32_t to, auto&& in) {
    // A rectangle that holds no pixel centre gives an empty run: for u from 0.6 to 1.4 unturned,
    // the centres 0.5 and 1.5 both fail, and first and end meet at 2.
    int32_t first = from;
    while (first < to && !in(first)) ++first;
    int32_t end = to;
    while (end > first && !in(end - 1)) --end;
    return std::pair<int32_t, int32_t>{first, end};
  };
  columns_ = run(box_.left, box_.right, [&](int32_t x) {
    const double cx = x + 0.5;
    return u_along_x ? u_in(cx, any_y) : v_in(cx, any_y);
  });
  rows_ = run(box_.top, box_.bottom, [&](int32_t y) {
    const double cy = y + 0.5;
    return u_along_x ? v_in(any_x, cy) : u_in(any_x, cy);
  });
}

// Answers true only for quarter turns. For other angles it is false even when r lies inside, which
// merely sends mask_with through its row-by-row path.
bool TurnedRect::covers(const RECT& r) const {
  return !empty_ && square_ && columns_.first <= r.left && columns_.second >= r.right && rows_.first <= r.top &&
         rows_.second >= r.bottom;
}

bool TurnedRect::contains(int32_t x, int32_t y) const {
  // The pixel's centre taken back into the text's space.
  const double cx = x + 0.5, cy = y + 0.5;
  const double u = cx * cos_ - cy * sin_;
  const double v = cx * sin_ + cy * cos_;
  // Near edges are inside and far edges outside, so rectangles of one angle that share an edge do
  // not both claim a pixel on it.
  return u >= u0_ && u < u1_ && v >= v0_ && v < v1_;
}

TextImage TextImage::Within(const RECT& box) {
  TextImage image;
  if (box.right > box.left && box.bottom > box.top) image.reserve_box(box.left, box.top, box.right, box.bottom);
  // Set only after the box is reserved; from here on additions are clipped to the box instead of
  // growing it.
  image.fixed_ = true;
  return image;
}

void TextImage::add_block(int32_t left, int32_t top, int32_t width, int32_t height, int32_t pitch,
                          const uint8_t* coverage) {
  if (width <= 0 || height <= 0) return;
  if (!fixed_) reserve_box(left, top, left + width, top + height);
  // Clipping is needed even after growing, since reserve_box may have stopped at kMaxSide.
  const int32_t y0 = std::max(top, top_), y1 = std::min(top + height, top_ + height_);
  const int32_t x0 = std::max(left, left_), x1 = std::min(left + width, left_ + width_);
  if (x0 >= x1) return;
  for (int32_t y = y0; y < y1; ++y) {
    uint8_t* to = coverage_.data() + static_cast<size_t>(y - top_) * width_ + (x0 - left_);
    // Source rows are pitch bytes apart, which may differ from width; the offsets skip whatever
    // was clipped at the top and left.
    const uint8_t* from = coverage + static_cast<size_t>(y - top) * pitch + (x0 - left);
    // Where glyphs overlap the stronger coverage stays: 200 over 100 gives 200, while a sum would
    // wrap around in a byte.
    for (int32_t x = 0; x < x1 - x0; ++x) to[x] = std::max(to[x], from[x]);
  }
}

void TextImage::add_turned_rect(double u0, double v0, double u1, double v1,
                                int32_t angle_tenths) {
  const TurnedRect rect(u0, v0, u1, v1, angle_tenths);
  if (rect.empty()) return;
  const RECT b = rect.box();
  if (!fixed_) reserve_box(b.left, b.top, b.right, b.bottom);
  const int32_t x0 = std::max(b.left, left_), x1 = std::min(b.right, left_ + width_);
  if (x0 >= x1) return;
  for (int32_t y = std::max(b.top, top_); y < std::min(b.bottom, top_ + height_); ++y) {
    uint8_t* row = coverage_.data() + static_cast<size_t>(y - top_) * width_;
    // Pixels are either full or untouched, so the edges of a turned rectangle carry no partial
    // coverage.
    rect.for_each_run(y, x0, x1, [&](int32_t a, int32_t z) { std::fill(row + (a - left_), row + (z - left_), uint8_t{255}); });
  }
}

// Clears pixels where keep has no coverage, which includes those outside its box, as at() answers
// 0 there. Partial coverage in keep does not scale the pixel; it stays as it was.
void TextImage::mask_with(const TextImage& keep) {
  for (int32_t y = 0; y < height_; ++y)
    for (int32_t x = 0; x < width_; ++x)
      if (keep.at(x + left_, y + top_) == 0) coverage_[static_cast<size_t>(y) * width_ + x] = 0;
}

// Clears pixels outside rect without changing the image's box. Each row is zeroed in the gaps
// between runs: with ten columns and one run from 3 to 7, offsets 0 to 2 and 7 to 9 are cleared.
// This relies on runs arriving from left to right.
void TextImage::mask_with(const TurnedRect& rect) {
  if (rect.covers(box())) return;
  const RECT b = rect.box();
  const int32_t x0 = std::max(b.left, left_), x1 = std::min(b.right, left_ + width_);
  for (int32_t y = top_; y < top_ + height_; ++y) {
    uint8_t* row = coverage_.data() + static_cast<size_t>(y - top_) * width_;
    int32_t kept = 0;  // offset in the row up to which pixels are settled
    if (!rect.empty() && y >= b.top && y < b.bottom && x0 < x1)
      rect.for_each_run(y, x0, x1, [&](int32_t a, int32_t z) {
        std::fill(row + kept, row + (a - left_), uint8_t{0});
        kept = z - left_;
      });
    // In a row that had no run kept is still 0, so the whole row is cleared.
    std::fill(row + kept, row + width_, uint8_t{0});
  }
}

uint8_t TextImage::at(int32_t x, int32_t y) const {
  if (x < left_ || y < top_ || x >= left_ + width_ || y >= top_ + height_) return 0;
  return coverage_[static_cast<size_t>(y - top_) * width_ + (x - left_)];
}

int64_t TextImage::count(uint8_t threshold) const {
  return std::count_if(coverage_.begin(), coverage_.end(),
                       [threshold](uint8_t c) { return c >= threshold; });
}

TextImage TextImage::trimmed() const {
  // The bounds start inside out, so an image with no ink leaves x0 at or past x1 and an empty
  // image is returned.
  int32_t x0 = width_, x1 = 0, y0 = height_, y1 = 0;
  for (int32_t y = 0; y < height_; ++y) {
    const uint8_t* r = coverage_.data() + static_cast<size_t>(y) * width_;
    int32_t a = 0, b = width_;
    while (a < b && r[a] == 0) ++a;
    // Skipping bare rows also guards the next loop, which needs a covered pixel to stop at.
    if (a == b) continue;
    while (r[b - 1] == 0) --b;
    x0 = std::min(x0, a);
    x1 = std::max(x1, b);
    y0 = std::min(y0, y);
    y1 = y + 1;
  }
  TextImage cut;
  if (x0 >= x1) return cut;
  cut.left_ = left_ + x0;
  cut.top_ = top_ + y0;
  cut.width_ = x1 - x0;
  cut.height_ = y1 - y0;
  cut.coverage_.resize(static_cast<size_t>(cut.width_) * cut.height_);
  for (int32_t y = y0; y < y1; ++y)
    std::copy_n(coverage_.begin() + static_cast<size_t>(y) * width_ + x0, cut.width_,
                cut.coverage_.begin() + static_cast<size_t>(y - y0) * cut.width_);
  return cut;
}

}  // namespace platform

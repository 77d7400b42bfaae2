// Region: a set of pixels stored as rectangles in y-x bands.
//
// A region is a sorted list of bands; each band covers the rows [top, bottom) and holds
// sorted, disjoint column spans [x0, x1). The form is canonical (spans that touch are one
// span, touching bands with equal spans are one band, no empty band), so two regions
// hold the same pixels exactly when they compare equal, and a region of one rectangle
// has one band of one span. Clipping, update regions and GDI region handles all use it.
// Not thread-safe: the owner serialises access.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/rect.h"

namespace platform {

class Region {
 public:
  struct Band {
    int32_t top;
    int32_t bottom;
    std::vector<int32_t> xs;  // x0, x1, x2, x3 ...: spans [x0, x1), [x2, x3) ...
  };

  enum class Op { kAnd, kOr, kXor, kDiff };

  // The kinds a GDI call reports for a region's shape.
  enum class Shape { kEmpty, kSimple, kComplex };

  Region() = default;
  // The pixels of rect; an empty rectangle gives the empty region.
  explicit Region(const RECT& rect);
  static Region FromRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    return Region(RECT{left, top, right, bottom});
  }

  // One row's run of pixels [x0, x1) in row y.
  struct Span {
    int32_t y;
    int32_t x0;
    int32_t x1;
  };
  // The union of spans (in any order, overlapping or not).
  static Region FromSpans(std::vector<Span> spans);

  bool is_empty() const { return bands_.empty(); }
  Shape shape() const;
  // The smallest rectangle holding every pixel; (0,0,0,0) when empty.
  RECT bounds() const;
  bool contains(int32_t x, int32_t y) const;
  // True when some pixel of rect is in the region.
  bool intersects(const RECT& rect) const;
  // The rectangles of the region, band by band, left to right.
  std::vector<RECT> rects() const;
  const std::vector<Band>& bands() const { return bands_; }

  // this = this op other.
  void combine(const Region& other, Op op);
  void unite(const Region& other) { combine(other, Op::kOr); }
  void intersect(const Region& other) { combine(other, Op::kAnd); }
  void subtract(const Region& other) { combine(other, Op::kDiff); }
  void exclusive_or(const Region& other) { combine(other, Op::kXor); }
  void unite(const RECT& rect) { combine(Region(rect), Op::kOr); }
  void intersect(const RECT& rect) { combine(Region(rect), Op::kAnd); }
  void subtract(const RECT& rect) { combine(Region(rect), Op::kDiff); }

  void offset(int32_t dx, int32_t dy);
  void clear() { bands_.clear(); }

  // Calls fn(x0, x1) for each part of row y's [x0, x1) that lies in the region.
  template <class Fn>
  void for_each_span(int32_t y, int32_t x0, int32_t x1, Fn&& fn) const;

  bool operator==(const Region& other) const;
  bool operator!=(const Region& other) const { return !(*this == other); }

 private:
  // Index of the band holding row y, or -1.
  int band_index(int32_t y) const;
  // Splits the band crossing row y (if any) so that a band boundary lies at y.
  void split_at(int32_t y);
  // Merges touching bands with equal spans in [first, last) of bands_.
  void coalesce(size_t first, size_t last);

  std::vector<Band> bands_;
};

template <class Fn>
void Region::for_each_span(int32_t y, int32_t x0, int32_t x1, Fn&& fn) const {
  const int i = band_index(y);
  if (i < 0) return;
  const std::vector<int32_t>& xs = bands_[i].xs;
  for (size_t k = 0; k + 1 < xs.size(); k += 2) {
    if (xs[k] >= x1) break;
    const int32_t a = xs[k] > x0 ? xs[k] : x0;
    const int32_t b = xs[k + 1] < x1 ? xs[k + 1] : x1;
    if (a < b) fn(a, b);
  }
}

}  // namespace platform

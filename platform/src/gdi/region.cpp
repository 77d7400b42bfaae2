/*
 * Builds, combines and queries pixel sets held as sorted bands of sorted column edges. A set
 * operation cuts out the rows the other region covers, sweeps both band lists downwards, and
 * within each row range merges the two edge lists by toggling inside flags. The sweep and the span
 * builder add bands through one helper that drops empty bands and joins equal neighbours, while
 * combine repairs the seams of its splice itself. Lookups, shape and equality all lean on that
 * sorted, merged form.
 */
#include "gdi/region.h"

#include <algorithm>

namespace platform {
namespace {

using Spans = std::vector<int32_t>;

// Every op answers false when both inputs are false, so a merged edge list starts and ends outside
// and its edges always pair up.
bool Inside(bool a, bool b, Region::Op op) {
  switch (op) {
    case Region::Op::kAnd: return a && b;
    case Region::Op::kOr: return a || b;
    case Region::Op::kXor: return a != b;
    case Region::Op::kDiff: return a && !b;
  }
  return false;
}

// Merges two span lists edge by edge; the output toggles where op's answer changes.
Spans CombineSpans(const Spans& a, const Spans& b, Region::Op op) {
  // For [0, 10) minus [4, 6), the edges 0, 4, 6 and 10 each flip the answer, giving [0, 4) and [6,
  // 10).
  Spans out;
  size_t i = 0, j = 0;
  bool in_a = false, in_b = false, in_out = false;
  while (i < a.size() || j < b.size()) {
    int32_t x;
    if (j >= b.size() || (i < a.size() && a[i] <= b[j])) x = a[i];
    else x = b[j];
    // All edges at x are consumed from both lists before the answer is tested. For the union of
    // [0, 5) and [5, 9), both flags flip at 5, the answer stays true and no edge is written, so
    // the result is the single span [0, 9).
    while (i < a.size() && a[i] == x) { in_a = !in_a; ++i; }
    while (j < b.size() && b[j] == x) { in_b = !in_b; ++j; }
    const bool now = Inside(in_a, in_b, op);
    if (now != in_out) {
      out.push_back(x);
      in_out = now;
    }
  }
  return out;
}

const Spans kNoSpans;

// Appends band [top, bottom) with xs, merging it into the last band when they touch
// and hold the same spans.
void AppendBand(std::vector<Region::Band>& bands, int32_t top, int32_t bottom, Spans xs) {
  if (xs.empty() || top >= bottom) return;
  if (!bands.empty() && bands.back().bottom == top && bands.back().xs == xs) {
    bands.back().bottom = bottom;
    return;
  }
  bands.push_back(Region::Band{top, bottom, std::move(xs)});
}

// Combines two sorted band lists row range by row range.
std::vector<Region::Band> Sweep(const std::vector<Region::Band>& a,
                                const std::vector<Region::Band>& b, Region::Op op) {
  std::vector<Region::Band> out;
  size_t i = 0, j = 0;
  int32_t y = INT32_MIN;
  while (i < a.size() || j < b.size()) {
    // Bands that have ended are stepped past at the end of each round, so top <= y is enough to
    // know that the current band covers y.
    const bool a_on = i < a.size() && a[i].top <= y;
    const bool b_on = j < b.size() && b[j].top <= y;
    if (!a_on && !b_on) {
      // Jump over the gap to the next band of either list.
      y = std::min(i < a.size() ? a[i].top : INT32_MAX, j < b.size() ? b[j].top : INT32_MAX);
      continue;
    }
    // next is the nearest row where either list starts or ends a band, so both span lists hold for
    // all of [y, next). With a on rows 0 to 10 and b on rows 4 to 6, the ranges are [0, 4), [4, 6)
    // and [6, 10).
    int32_t next = INT32_MAX;
    if (i < a.size()) next = std::min(next, a_on ? a[i].bottom : a[i].top);
    if (j < b.size()) next = std::min(next, b_on ? b[j].bottom : b[j].top);
    const Spans& sa = a_on ? a[i].xs : kNoSpans;
    const Spans& sb = b_on ? b[j].xs : kNoSpans;
    // Where only one list covers the rows, its spans pass through unmerged or vanish: a survives
    // all but kAnd, b survives only kOr and kXor.
    if (!b_on && op != Region::Op::kAnd) AppendBand(out, y, next, sa);
    else if (!a_on && (op == Region::Op::kOr || op == Region::Op::kXor)) AppendBand(out, y, next, sb);
    else if (a_on && b_on) AppendBand(out, y, next, CombineSpans(sa, sb, op));
    y = next;
    if (a_on && a[i].bottom == y) ++i;
    if (b_on && b[j].bottom == y) ++j;
  }
  return out;
}

}  // namespace

Region::Region(const RECT& rect) {
  if (rect.right > rect.left && rect.bottom > rect.top)
    bands_.push_back(Band{rect.top, rect.bottom, {rect.left, rect.right}});
}

Region Region::FromSpans(std::vector<Span> spans) {
  // With spans ordered by row and then by left edge, each one need only be compared with the last
  // right edge of its row.
  std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) {
    return a.y != b.y ? a.y < b.y : a.x0 < b.x0;
  });
  Region out;
  size_t k = 0;
  while (k < spans.size()) {
    const int32_t y = spans[k].y;
    Spans xs;
    for (; k < spans.size() && spans[k].y == y; ++k) {
      const Span& s = spans[k];
      if (s.x0 >= s.x1) continue;
      // The <= also joins spans that merely touch: [2, 5) and [5, 8) become [2, 8). The max keeps
      // the longer end when a span lies inside the previous one.
      if (!xs.empty() && s.x0 <= xs.back()) xs.back() = std::max(xs.back(), s.x1);
      else { xs.push_back(s.x0); xs.push_back(s.x1); }
    }
    AppendBand(out.bands_, y, y + 1, std::move(xs));
  }
  return out;
}

Region::Shape Region::shape() const {
  if (bands_.empty()) return Shape::kEmpty;
  // This relies on merged bands: a rectangle left split into two bands would count as complex.
  if (bands_.size() == 1 && bands_[0].xs.size() == 2) return Shape::kSimple;
  return Shape::kComplex;
}

RECT Region::bounds() const {
  if (bands_.empty()) return RECT{0, 0, 0, 0};
  RECT r{INT32_MAX, bands_.front().top, INT32_MIN, bands_.back().bottom};
  for (const Band& band : bands_) {
    r.left = std::min(r.left, band.xs.front());
    r.right = std::max(r.right, band.xs.back());
  }
  return r;
}

int Region::band_index(int32_t y) const {
  // Finds the first band that ends below y. Between bands [0, 4) and [8, 10), row 5 finds the
  // second, whose top is past 5, so the answer is -1.
  auto it = std::upper_bound(bands_.begin(), bands_.end(), y,
                             [](int32_t v, const Band& b) { return v < b.bottom; });
  if (it == bands_.end() || it->top > y) return -1;
  return static_cast<int>(it - bands_.begin());
}

bool Region::contains(int32_t x, int32_t y) const {
  const int i = band_index(y);
  if (i < 0) return false;
  const Spans& xs = bands_[i].xs;
  // Inside when an odd number of edges lie at or left of x.
  return (std::upper_bound(xs.begin(), xs.end(), x) - xs.begin()) % 2 == 1;
}

bool Region::intersects(const RECT& rect) const {
  if (rect.right <= rect.left || rect.bottom <= rect.top) return false;
  for (const Band& band : bands_) {
    if (band.bottom <= rect.top) continue;
    if (band.top >= rect.bottom) break;
    for (size_t k = 0; k + 1 < band.xs.size(); k += 2)
      if (band.xs[k] < rect.right && band.xs[k + 1] > rect.left) return true;
  }
  return false;
}

std::vector<RECT> Region::rects() const {
  std::vector<RECT> out;
  for (const Band& band : bands_)
    for (size_t k = 0; k + 1 < band.xs.size(); k += 2)
      out.push_back(RECT{band.xs[k], band.top, band.xs[k + 1], band.bottom});
  return out;
}

void Region::split_at(int32_t y) {
  const int i = band_index(y);
  if (i < 0 || bands_[i].top == y) return;
  // Both halves hold equal spans and touch, so the merged form is broken until the caller sweeps
  // or coalesces them.
  Band lower{y, bands_[i].bottom, bands_[i].xs};
  bands_[i].bottom = y;
  bands_.insert(bands_.begin() + i + 1, std::move(lower));
}

void Region::coalesce(size_t first, size_t last) {
  last = std::min(last, bands_.size());
  size_t k = first;
  while (k + 1 < last) {
    if (bands_[k].bottom == bands_[k + 1].top && bands_[k].xs == bands_[k + 1].xs) {
      bands_[k].bottom = bands_[k + 1].bottom;
      // k stays put after a merge, since the grown band may match the next one too.
      bands_.erase(bands_.begin() + k + 1);
      --last;
    } else {
      ++k;
    }
  }
}

void Region::combine(const Region& other, Op op) {
  // The empty cases are settled first because front() and back() below need at least one band on
  // each side.
  if (op == Op::kAnd && (is_empty() || other.is_empty())) {
    bands_.clear();
    return;
  }
  if (other.is_empty()) return;
  if (is_empty()) {
    if (op == Op::kOr || op == Op::kXor) bands_ = other.bands_;
    return;
  }
  // Only the rows other covers change (all rows for an intersection): cut that slice
  // out, sweep it against other, and put the answer back. A cut-out of one run from a
  // large region so costs the bands it touches, not the whole region.
  const int32_t top = other.bands_.front().top;
  // other must be a different object from this one: the splits and the moved slice change bands_
  // while other is still being read.
  const int32_t bottom = other.bands_.back().bottom;
  split_at(top);
  split_at(bottom);
  // After the splits no band crosses top or bottom, so the bands whose top lies in [top, bottom)
  // are exactly the slice.
  auto first = std::lower_bound(bands_.begin(), bands_.end(), top,
                                [](const Band& b, int32_t v) { return b.top < v; });
  auto last = std::lower_bound(first, bands_.end(), bottom,
                               [](const Band& b, int32_t v) { return b.top < v; });
  std::vector<Band> slice(std::make_move_iterator(first), std::make_move_iterator(last));
  std::vector<Band> result = Sweep(slice, other.bands_, op);
  if (op == Op::kAnd) {
    bands_ = std::move(result);
    return;
  }
  // The position is kept as an index because erase and insert invalidate the iterators.
  const size_t at = static_cast<size_t>(first - bands_.begin());
  const size_t count = result.size();
  bands_.erase(first, last);
  bands_.insert(bands_.begin() + at, std::make_move_iterator(result.begin()),
                std::make_move_iterator(result.end()));
  // The range takes in one band on each side of the result, where a seam may have left equal
  // neighbours. With at 3 and count 2 it is [2, 6). If the result is empty, the two bands around
  // the cut are compared.
  coalesce(at == 0 ? 0 : at - 1, at + count + 1);
}

void Region::offset(int32_t dx, int32_t dy) {
  for (Band& band : bands_) {
    band.top += dy;
    band.bottom += dy;
    for (int32_t& x : band.xs) x += dx;
  }
}

bool Region::operator==(const Region& other) const {
  if (bands_.size() != other.bands_.size()) return false;
  for (size_t k = 0; k < bands_.size(); ++k) {
    const Band& a = bands_[k];
    const Band& b = other.bands_[k];
    if (a.top != b.top || a.bottom != b.bottom || a.xs != b.xs) return false;
  }
  return true;
}

}  // namespace platform

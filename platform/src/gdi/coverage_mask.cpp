// A bit per pixel of a rectangle, filled from overlapping spans and read back disjoint.
#include "gdi/coverage_mask.h"

#include <algorithm>

namespace platform {
namespace {

constexpr uint64_t kAll = ~uint64_t{0};

// The bits [from, to) of one word, 0 <= from < to <= 64.
uint64_t Bits(int64_t from, int64_t to) {
  // Shifting a 64-bit value by 64 is undefined, so to == 64 takes the full mask instead. Bits(4,
  // 8) is 0xFF with its low four bits cleared, 0xF0.
  const uint64_t high = to == 64 ? kAll : (uint64_t{1} << to) - 1;
  return high & (kAll << from);
}

}  // namespace

bool CoverageMask::reset(const RECT& box) {
  const int64_t width = int64_t{box.right} - box.left, height = int64_t{box.bottom} - box.top;
  if (width <= 0 || height <= 0) return false;
  const int64_t words = (width + 63) / 64;
  // Dividing the limit avoids a product that could overflow. A box of 16384 x 4096 needs 256 words
  // a row and 2^20 / 4096 is 256, so it just fits.
  if (words > kMaxWords / height) return false;
  box_ = box;
  words_ = words;
  bits_.assign(static_cast<size_t>(words * height), 0);
  return true;
}

void CoverageMask::add(const Region::Span& span) {
  // Until a reset succeeds the box is empty, so this turns away every span before a row address is
  // formed.
  if (span.y < box_.top || span.y >= box_.bottom) return;
  const int64_t x0 = std::max(span.x0, box_.left) - int64_t{box_.left};
  const int64_t x1 = std::min(span.x1, box_.right) - int64_t{box_.left};
  uint64_t* row = bits_.data() + (span.y - box_.top) * words_;
  // One step per word touched: columns 60 to 70 set bits 60-63 of word 0, then bits 0-5 of word 1.
  for (int64_t x = x0; x < x1;) {
    const int64_t end = std::min(x1, (x | 63) + 1);
    row[x >> 6] |= Bits(x & 63, end - (x & ~int64_t{63}));
    x = end;
  }
}

// Clamping to the box can leave no rows or columns; the loops then test nothing and the answer is
// true.
bool CoverageMask::covers(int32_t top, int32_t bottom, int32_t left, int32_t right) const {
  top = std::max(top, box_.top);
  bottom = std::min(bottom, box_.bottom);
  const int64_t x0 = std::max(left, box_.left) - int64_t{box_.left};
  const int64_t x1 = std::min(right, box_.right) - int64_t{box_.left};
  for (int32_t y = top; y < bottom; ++y) {
    const uint64_t* row = bits_.data() + (y - box_.top) * words_;
    for (int64_t x = x0; x < x1;) {
      const int64_t end = std::min(x1, (x | 63) + 1);
      const uint64_t want = Bits(x & 63, end - (x & ~int64_t{63}));
      if ((row[x >> 6] & want) != want) return false;
      x = end;
    }
  }
  return true;
}

void CoverageMask::spans(std::vector<Region::Span>& out) const {
  const int64_t columns = int64_t{box_.right} - box_.left;
  for (int32_t y = box_.top; y < box_.bottom; ++y) {
    const uint64_t* row = bits_.data() + (y - box_.top) * words_;
    // Runs of set bits: the next set bit, then the next clear one after it (the bits
    // past the last column are never set).
    int64_t x = 0;
    while (x < columns) {
      // Bits before x are masked off in the first word; later words are entered at bit 0 and need
      // no mask.
      uint64_t w = row[x >> 6] & (kAll << (x & 63));
      while (w == 0 && (x = (x | 63) + 1) < columns) w = row[x >> 6];
      if (x >= columns) break;
      const int64_t start = (x & ~int64_t{63}) + __builtin_ctzll(w);
      x = start;
      // Inverting turns the search for a clear bit into one for a set bit. Padding past the last
      // column inverts to ones, hence the cap at columns below.
      w = ~row[x >> 6] & (kAll << (x & 63));
      while (w == 0 && (x = (x | 63) + 1) < columns) w = ~row[x >> 6];
      const int64_t end = x >= columns ? columns : std::min(columns, (x & ~int64_t{63}) + __builtin_ctzll(w));
      out.push_back(Region::Span{y, static_cast<int32_t>(box_.left + start), static_cast<int32_t>(box_.left + end)});
      x = end;
    }
  }
}

}  // namespace platform

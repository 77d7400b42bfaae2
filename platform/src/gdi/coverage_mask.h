// CoverageMask: a bit for each pixel of a rectangle, for drawing whose pieces overlap
// but whose pixels a mix mode must meet once: the segments of a wide line share their
// joins, and a day's track of thousands of short segments covers the same pixels many
// times over. Pieces are added as row spans; what lies outside the rectangle is left
// out. Reading it back gives spans that share no pixel, in row order, with no sort.
#pragma once

#include <cstdint>
#include <vector>

#include "gdi/region.h"

namespace platform {

class CoverageMask {
 public:
  // The largest mask made, in 64-bit words (8 MB): a surface of 16384 x 4096 pixels.
  static constexpr int64_t kMaxWords = int64_t{1} << 20;

  // Clears the mask over box; false (no mask) when box is empty or needs more than
  // kMaxWords.
  bool reset(const RECT& box);
  // Sets the pixels of span that lie in the box.
  void add(const Region::Span& span);
  // True when every pixel of rows [top, bottom) x columns [left, right) that lies in the
  // box is set (so adding them would change nothing).
  bool covers(int32_t top, int32_t bottom, int32_t left, int32_t right) const;
  // The set pixels as spans that share no pixel, row by row from the top, appended to
  // out.
  void spans(std::vector<Region::Span>& out) const;

 private:
  RECT box_{0, 0, 0, 0};
  int64_t words_ = 0;  // per row
  std::vector<uint64_t> bits_;
};

}  // namespace platform

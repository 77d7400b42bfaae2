// The coverage mask against a set of pixels kept as booleans: overlapping spans in,
// disjoint spans in row order out, and the "all set already" question a wide line asks
// before it works out a segment.
#include "gdi/coverage_mask.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

using platform::CoverageMask;
using platform::Region;

TEST(CoverageMask, HoldsTheUnionOfItsSpansInsideItsBoxAsDisjointRuns) {
  // Widths on either side of a 64-bit word, and boxes away from the origin.
  const RECT boxes[] = {{0, 0, 1, 3}, {-5, -2, 58, 4}, {3, 1, 67, 6}, {-70, 10, 60, 13}, {100, -9, 293, -4}};
  std::mt19937 random(7);
  for (const RECT& box : boxes) {
    const int width = box.right - box.left, height = box.bottom - box.top;
    std::vector<bool> oracle(static_cast<size_t>(width * height), false);
    CoverageMask mask;
    ASSERT_TRUE(mask.reset(box));
    std::uniform_int_distribution<int> row(box.top - 2, box.bottom + 1), column(box.left - 70, box.right + 70),
        length(0, 80);
    for (int i = 0; i < 300; ++i) {
      const int y = row(random), x0 = column(random);
      const Region::Span added{y, x0, x0 + length(random)};
      mask.add(added);
      if (added.y < box.top || added.y >= box.bottom) continue;
      for (int x = std::max(added.x0, box.left); x < std::min(added.x1, box.right); ++x)
        oracle[static_cast<size_t>((added.y - box.top) * width + x - box.left)] = true;
    }
    std::vector<Region::Span> out;
    mask.spans(out);
    std::vector<bool> read(oracle.size(), false);
    for (size_t i = 0; i < out.size(); ++i) {
      const Region::Span& s = out[i];
      ASSERT_LT(s.x0, s.x1);
      ASSERT_GE(s.x0, box.left);
      ASSERT_LE(s.x1, box.right);
      if (i > 0) {
        // Row order, left to right, and a run ends where a clear pixel is.
        const Region::Span& p = out[i - 1];
        ASSERT_TRUE(p.y < s.y || (p.y == s.y && p.x1 < s.x0)) << "span " << i;
      }
      for (int x = s.x0; x < s.x1; ++x) read[static_cast<size_t>((s.y - box.top) * width + x - box.left)] = true;
    }
    EXPECT_EQ(read, oracle) << "box " << box.left << "," << box.top;
    // Covered exactly when every pixel asked about (inside the box) is set.
    for (int i = 0; i < 300; ++i) {
      const int top = row(random), bottom = top + 1 + i % 3, left = column(random), right = left + length(random) / 8;
      bool all = true;
      for (int y = std::max(top, static_cast<int>(box.top)); y < std::min(bottom, static_cast<int>(box.bottom)); ++y)
        for (int x = std::max(left, static_cast<int>(box.left)); x < std::min(right, static_cast<int>(box.right)); ++x)
          all = all && oracle[static_cast<size_t>((y - box.top) * width + x - box.left)];
      EXPECT_EQ(mask.covers(top, bottom, left, right), all) << top << " " << left << ".." << right;
    }
  }
}

TEST(CoverageMask, RefusesAnEmptyBoxAndOneBeyondItsSize) {
  CoverageMask mask;
  EXPECT_FALSE(mask.reset(RECT{0, 0, 0, 10}));
  EXPECT_FALSE(mask.reset(RECT{5, 5, 4, 9}));
  EXPECT_FALSE(mask.reset(RECT{0, 0, 1 << 20, 1 << 14}));
  EXPECT_TRUE(mask.reset(RECT{0, 0, 16384, 4096}));
}

}  // namespace

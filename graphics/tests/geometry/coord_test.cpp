/*
 * Pins down how doubles become stored coordinates and how the plain rectangle records behave.
 * ToCoord stores 16 bits and ToLong 32, each clamping at its own limits. LongRectRecord takes one
 * rectangle through a chain of changes, so its expectations depend on the steps before them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "gnxgraphics/coord.h"

namespace gnx {
namespace {

// The sizes leave no room for padding: a TRect is exactly four 2-byte coordinates.
static_assert(sizeof(TCoord) == 2 && sizeof(TPoint) == 4 && sizeof(TRect) == 8);
static_assert(sizeof(TLongPoint) == 8 && sizeof(TLongRect) == 16 && sizeof(TSize) == 8);

TEST(CoordTest, StoreRoundsHalfAwayFromZeroAndSaturates) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  // 32767.5 rounds to 32768, which ToLong keeps and ToCoord clamps to 32767. NaN gives 0 in both.
  const struct {
    double value;
    TCoord coord;
    int32_t wide;
  } cases[] = {
      {0.0, 0, 0},          {-0.0, 0, 0},           {2.5, 3, 3},           {-2.5, -3, -3},
      {2.49, 2, 2},         {-0.4, 0, 0},           {32767.4, 32767, 32767}, {32767.5, 32767, 32768},
      {-32768.5, -32768, -32769}, {40000.0, 32767, 40000}, {-1e300, -32768, INT32_MIN},
      {kInf, 32767, INT32_MAX}, {-kInf, -32768, INT32_MIN}, {std::nan(""), 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ToCoord(c.value), c.coord) << c.value;
    EXPECT_EQ(ToLong(c.value), c.wide) << c.value;
  }
  EXPECT_EQ(TruncToCoord(-2.9), -2);
  EXPECT_EQ(SaturateCoord(int64_t{70000}), 32767);
  EXPECT_EQ(SaturateCoord(int64_t{-70000}), -32768);
}

TEST(CoordTest, LongRectRecord) {
  TLongRect r(-5, 0, 0, -5);
  // The halves are of the extents: -5 + 5 / 2 is -3 across, and 0 + -5 / 2 is -2 down.
  EXPECT_EQ(r.GetCenter(), TLongPoint(-3, -2));  // halves truncated toward zero
  r.Normalize();
  EXPECT_EQ(r, TLongRect(-5, -5, 0, 0));
  EXPECT_TRUE(r.IsIntersect(TLongRect(0, 0, 9, 9)));  // a shared corner
  EXPECT_FALSE(r.IsIntersect(TLongRect(1, -5, 9, 0)));
  r.Intersect(TLongRect(-2, -9, 9, -1));
  EXPECT_EQ(r, TLongRect(-2, -5, 0, -1));
  // Growing by 2 gives (-4, -7, 2, 1), and the shift by (1, -1) then gives (-3, -8, 3, 0).
  r.Inflate(2);
  r.Offset(1, -1);
  EXPECT_EQ(r, TLongRect(-3, -8, 3, 0));
  EXPECT_TRUE(r.IsInside(3, 0));
  EXPECT_FALSE(r.IsInside(4, 0));
  TRect small(-1, -2, 3, 4);
  EXPECT_TRUE(small.IsInside(small));
  EXPECT_TRUE(small.IsIntersect(TRect(3, 4, 5, 5)));
  EXPECT_EQ(TLongRect(small), TLongRect(-1, -2, 3, 4));
}

}  // namespace
}  // namespace gnx

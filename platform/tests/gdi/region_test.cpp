/*
 * Compares region arithmetic with a per-pixel model, then pins down edge cases of regions and
 * rectangles. Random rectangles are joined both as an HRGN and as a Mask, the combine modes are
 * applied to both forms, and the region is read back pixel by pixel for comparison. CombineRgn
 * writes into a destination that already exists, so the tests create a small or empty region first
 * and delete it themselves.
 */
#include "gdi/region.h"

#include <gtest/gtest.h>

#include <random>

#include "platform/gdi/object.h"
#include "platform/gdi/region.h"

namespace {

constexpr int kGrid = 24;  // the oracle's pixel field, a little wider than the rectangles

using Mask = std::vector<bool>;

// Cell (x, y) stands for the point (x - 2, y - 2), so the field spans -2 to 21. Random rectangles
// stay within 0 to 20, which leaves an empty border where stray pixels would show.
Mask RegionMask(HRGN region) {
  Mask mask(kGrid * kGrid);
  for (int y = 0; y < kGrid; ++y)
    for (int x = 0; x < kGrid; ++x) mask[y * kGrid + x] = PtInRegion(region, x - 2, y - 2);
  return mask;
}

bool OracleOp(int mode, bool a, bool b) {
  switch (mode) {
    case RGN_AND: return a && b;
    case RGN_OR: return a || b;
    case RGN_XOR: return a != b;
    case RGN_DIFF: return a && !b;
    default: return a;  // RGN_COPY
  }
}

int OracleShape(const Mask& m) {
  // Empty, one rectangle, or more: found from the mask alone.
  int x0 = kGrid, y0 = kGrid, x1 = -1, y1 = -1, count = 0;
  for (int y = 0; y < kGrid; ++y)
    for (int x = 0; x < kGrid; ++x)
      if (m[y * kGrid + x]) {
        x0 = std::min(x0, x); y0 = std::min(y0, y);
        x1 = std::max(x1, x); y1 = std::max(y1, y);
        ++count;
      }
  // Has to come before the area test: an empty mask leaves the bounds at their start values, and
  // -24 times -24 would call it complex.
  if (count == 0) return NULLREGION;
  // The pixels form one rectangle exactly when they fill their bounding box; three pixels in a 2 x
  // 2 box are complex.
  return count == (x1 - x0 + 1) * (y1 - y0 + 1) ? SIMPLEREGION : COMPLEXREGION;
}

// Builds a region of a few random rectangles, keeping its mask alongside.
HRGN RandomRegion(std::mt19937& rng, Mask& mask) {
  std::uniform_int_distribution<int> coord(0, 20), count(1, 4);
  HRGN region = CreateRectRgn(0, 0, 0, 0);
  mask.assign(kGrid * kGrid, false);
  for (int n = count(rng); n > 0; --n) {
    // Corners may come reversed or equal. The min and max below order them as CreateRectRgn does,
    // and equal ones add nothing to either form.
    int l = coord(rng), t = coord(rng), r = coord(rng), b = coord(rng);
    HRGN piece = CreateRectRgn(l, t, r, b);
    CombineRgn(region, region, piece, RGN_OR);
    DeleteObject(piece);
    for (int y = std::min(t, b); y < std::max(t, b); ++y)
      for (int x = std::min(l, r); x < std::max(l, r); ++x) mask[(y + 2) * kGrid + x + 2] = true;
  }
  return region;
}

TEST(Region, CombineMatchesPerPixelOracle) {
  std::mt19937 rng(20261215);
  for (int round = 0; round < 300; ++round) {
    Mask ma, mb;
    HRGN a = RandomRegion(rng, ma);
    HRGN b = RandomRegion(rng, mb);
    // Confirms the operands first, so a later mismatch points at the combine under test.
    ASSERT_EQ(RegionMask(a), ma);
    for (int mode = RGN_AND; mode <= RGN_COPY; ++mode) {
      // Starts non-empty, so the combine must replace the old content.
      HRGN dest = CreateRectRgn(0, 0, 1, 1);
      const int shape = CombineRgn(dest, a, b, mode);
      Mask expect(kGrid * kGrid);
      for (int k = 0; k < kGrid * kGrid; ++k) expect[k] = OracleOp(mode, ma[k], mb[k]);
      ASSERT_EQ(RegionMask(dest), expect) << "round " << round << " mode " << mode;
      EXPECT_EQ(shape, OracleShape(expect));
      // The same answer in place, with the destination as first operand.
      HRGN copy = CreateRectRgn(0, 0, 0, 0);
      CombineRgn(copy, a, 0, RGN_COPY);
      CombineRgn(copy, copy, b, mode);
      EXPECT_TRUE(EqualRgn(copy, dest));
      DeleteObject(copy);
      DeleteObject(dest);
    }
    DeleteObject(a);
    DeleteObject(b);
  }
}

TEST(Region, BoxOffsetAndShapes) {
  HRGN r = CreateRectRgn(10, 20, 0, 5);  // corners are ordered
  RECT box;
  EXPECT_EQ(GetRgnBox(r, &box), SIMPLEREGION);
  EXPECT_EQ(box.left, 0); EXPECT_EQ(box.top, 5); EXPECT_EQ(box.right, 10); EXPECT_EQ(box.bottom, 20);
  EXPECT_TRUE(PtInRegion(r, 9, 19));
  EXPECT_FALSE(PtInRegion(r, 10, 19));  // right column and bottom row are outside
  EXPECT_FALSE(PtInRegion(r, 9, 20));
  EXPECT_EQ(OffsetRgn(r, -5, 100), SIMPLEREGION);
  EXPECT_EQ(GetRgnBox(r, &box), SIMPLEREGION);
  EXPECT_EQ(box.left, -5); EXPECT_EQ(box.top, 105);
  // One pixel just inside the corner of the moved box, so removing it leaves a ring that no single
  // rectangle can describe.
  HRGN hole = CreateRectRgn(-4, 106, -3, 107);
  EXPECT_EQ(CombineRgn(r, r, hole, RGN_DIFF), COMPLEXREGION);
  // The region is destination and both operands at once, and cancels itself out.
  EXPECT_EQ(CombineRgn(r, r, r, RGN_XOR), NULLREGION);
  EXPECT_EQ(GetRgnBox(r, &box), NULLREGION);
  EXPECT_EQ(box.right, 0);
  EXPECT_EQ(CombineRgn(r, r, hole, 9), ERROR);
  EXPECT_TRUE(DeleteObject(r));
  // The deleted handle is used on purpose here: deleting it again, asking for its box and
  // combining from it must all report failure.
  EXPECT_FALSE(DeleteObject(r));
  EXPECT_EQ(GetRgnBox(r, &box), ERROR);
  EXPECT_EQ(CombineRgn(hole, r, hole, RGN_OR), ERROR);
  DeleteObject(hole);
}

// A cut-out region of a full-screen mask, one exclusive union per transparent run, as
// the bitmap region builds it: must stay quick on a worst-case checkerboard.
TEST(Region, RunByRunCutOutOfScreenMaskIsQuick) {
  constexpr int kW = 240, kH = 320;
  HRGN region = CreateRectRgn(0, 0, kW, kH);
  HRGN run = CreateRectRgn(0, 0, 0, 0);
  for (int y = 0; y < kH; ++y)
    for (int x = y % 2; x < kW; x += 2) {
      // One region object is reset for each of the 38400 pixels. Each lies inside the region and
      // is visited once, so the XOR removes it, leaving the pixels where x + y is odd.
      SetRectRgn(run, x, y, x + 1, y + 1);
      CombineRgn(region, region, run, RGN_XOR);
    }
  // Both steps are odd, so the samples fall on kept and removed pixels alike.
  for (int y = 0; y < kH; y += 37)
    for (int x = 0; x < kW; x += 13) EXPECT_EQ(PtInRegion(region, x, y), (x + y) % 2 == 1);
  DeleteObject(run);
  DeleteObject(region);
}

TEST(Rect, Helpers) {
  RECT a{0, 0, 10, 10}, b{5, 5, 20, 20}, out;
  EXPECT_TRUE(IntersectRect(&out, &a, &b));
  // The cast gives the temporary an address to pass; it lives until the end of the statement.
  EXPECT_TRUE(EqualRect(&out, &(const RECT&)RECT{5, 5, 10, 10}));
  RECT far{30, 30, 40, 40};
  EXPECT_FALSE(IntersectRect(&out, &a, &far));
  // A failed intersection must also overwrite the earlier result with an empty rectangle.
  EXPECT_TRUE(IsRectEmpty(&out));
  EXPECT_TRUE(UnionRect(&out, &a, &b));
  EXPECT_EQ(out.right, 20);
  EXPECT_TRUE(PtInRect(&a, POINT{9, 9}));
  EXPECT_FALSE(PtInRect(&a, POINT{10, 9}));
  // The strip spans the full width of a, so what remains is still one rectangle, from row 4 down.
  RECT top{0, 0, 10, 4};
  EXPECT_TRUE(SubtractRect(&out, &a, &top));
  EXPECT_EQ(out.top, 4);
}

}  // namespace

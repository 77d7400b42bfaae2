/*
 * Checks CAngle's static helpers against worked numbers: scaling a vector to a length, placing the
 * two wings of an arrow head, and normalising angles. The integer forms round and saturate their
 * results, while the double form is compared with exact ratios.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "gnxgraphics/angle.h"

namespace gnx {
namespace {

TEST(AngleTest, VectorOfALength) {
  // (3, 4) has length 5, so for length 10 it is doubled to (6, 8) and y changes sign. In the last
  // case the results pass the 32-bit limits and saturate, and the length of 1.41 is stored as 1.
  const struct {
    double dx, dy, len;
    int32_t ox, oy, length;
  } cases[] = {{3, 4, 10, 6, -8, 5}, {-3, 4, 5, -3, -4, 5}, {0, 0, 10, 0, 0, 0}, {1, 1, 1e12, INT32_MAX, INT32_MIN, 1}};
  for (const auto& c : cases) {
    // Starting at 7 shows that a zero vector still sets its outputs to 0.
    int32_t ox = 7, oy = 7, length = 7;
    CAngle::FindDxDy(c.dx, c.dy, c.len, ox, oy, &length);
    EXPECT_EQ(ox, c.ox) << c.dx << "," << c.dy;
    EXPECT_EQ(oy, c.oy) << c.dx << "," << c.dy;
    EXPECT_EQ(length, c.length) << c.dx << "," << c.dy;
  }
  double ox = 0, oy = 0, length = 0;
  CAngle::FindDxDy(1.0, 2.0, 1.0, ox, oy, &length);
  EXPECT_DOUBLE_EQ(ox, 1.0 / std::sqrt(5.0));
  EXPECT_DOUBLE_EQ(oy, -2.0 / std::sqrt(5.0));
  EXPECT_EQ(length, 2.0);
  // The length output is optional.
  CAngle::FindDxDy(0.0, 0.0, 1.0, ox, oy, nullptr);
  EXPECT_EQ(ox, 0.0);
  EXPECT_EQ(oy, 0.0);
}

TEST(AngleTest, ArrowWings) {
  // With length 5 and 150 degrees, the wings at (10, 0) lie 4.33 back, at 5.67, which gives 6.
  // Without mirroring, both wings fall on the same side.
  const struct {
    int32_t x1, y1, x2, y2;
    bool mirror;
    int32_t ax, ay, bx, by;
  } cases[] = {
      {0, 0, 10, 0, true, 6, 2, 6, -2},
      {10, 0, 0, 0, true, 4, 2, 4, -2},
      {0, 0, 10, 0, false, 6, 2, 6, 2},
      {0, 0, 0, 10, true, -2, 6, 2, 6},  // vertical: the slope is infinite
      {3, 3, 3, 3, true, -1, 5, -1, 1},  // coincident: taken as level
  };
  for (const auto& c : cases) {
    int32_t ax, ay, bx, by;
    CAngle::FindDxDy(c.x1, c.y1, c.x2, c.y2, 5, ax, ay, bx, by, 150, c.mirror);
    EXPECT_EQ((std::vector<int32_t>{ax, ay, bx, by}), (std::vector<int32_t>{c.ax, c.ay, c.bx, c.by}))
        << c.x1 << "," << c.y1 << " -> " << c.x2 << "," << c.y2;
  }
}

TEST(AngleTest, Normalisation) {
  const struct {
    double in, a360;
  } cases[] = {{370, 10}, {-10, 350}, {-370, 350}, {360, 0}, {0, 0}, {719.5, 359.5}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(CAngle::GetAngle360(c.in), c.a360) << c.in;
  EXPECT_EQ(CAngle::GetAngle180(181), -179);
  EXPECT_EQ(CAngle::GetAngle180(180), 180);
  EXPECT_EQ(CAngle::GetAngle180(540), 180);
  // Nothing is added below -180, unlike the step down above 180.
  EXPECT_EQ(CAngle::GetAngle180(-200), -200);
  EXPECT_DOUBLE_EQ(CAngle::DegreeToRadian(180), 3.141592653589793);
  EXPECT_DOUBLE_EQ(CAngle::RadianToDegree(3.141592653589793 / 2), 90);
}

}  // namespace
}  // namespace gnx

// The coverage image of a text run: turned rectangles and the cut to a text's cell box,
// checked pixel by pixel against the rule they implement (a pixel is in when its centre,
// turned back into the text's space, lies in the rectangle).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "text/text_image.h"

namespace {

using platform::TextImage;
using platform::TurnedRect;

struct Rect {
  double u0, v0, u1, v1;
};

// Integer cells, fractional edges (on and off pixel centres), thin and negative ones.
constexpr Rect kRects[] = {
    {0, 0, 17, 9},        {0, 0, 1, 1},          {-3, -12, 40, 4},   {0.5, 0.5, 7.5, 3.5},
    {0.25, -2.75, 9.6, 5.1}, {-7.3, 1.2, -1.1, 2.05}, {2, 3, 2.4, 12},  {-10, -10, 10, 10},
};
constexpr int32_t kAngles[] = {0, 900, 1800, 2700, 450, 1234, 3300, 10};

bool CentreInside(const Rect& r, int32_t angle, int32_t x, int32_t y) {
  const platform::Turn t = platform::Turn::Of(angle);
  const double cx = x + 0.5, cy = y + 0.5;
  const double u = cx * t.cos - cy * t.sin, v = cx * t.sin + cy * t.cos;
  return u >= r.u0 && u < r.u1 && v >= r.v0 && v < r.v1;
}

bool InBox(const RECT& b, int32_t x, int32_t y) { return x >= b.left && x < b.right && y >= b.top && y < b.bottom; }

constexpr int32_t kReach = 60;  // every case lies well inside [-kReach, kReach) a side

TEST(TextImage, TurnedRectanglesCoverThePixelsWhoseCentresTheyHold) {
  for (const Rect& r : kRects)
    for (int32_t angle : kAngles) {
      SCOPED_TRACE(::testing::Message() << "angle " << angle << " rect " << r.u0 << "," << r.v0 << " " << r.u1
                                        << "," << r.v1);
      const TurnedRect turned(r.u0, r.v0, r.u1, r.v1, angle);
      TextImage image;
      image.add_turned_rect(r.u0, r.v0, r.u1, r.v1, angle);
      int wrong = 0;
      for (int32_t y = -kReach; y < kReach; ++y)
        for (int32_t x = -kReach; x < kReach; ++x) {
          const bool in = InBox(turned.box(), x, y) && CentreInside(r, angle, x, y);
          wrong += (image.at(x, y) == 255) != in;
          if (InBox(turned.box(), x, y)) wrong += turned.contains(x, y) != in;
        }
      EXPECT_EQ(wrong, 0);
      // The runs of each row are the inside pixels, in order, without gaps or overlaps.
      for (int32_t y = turned.box().top; y < turned.box().bottom; ++y) {
        std::vector<int32_t> got, want;
        turned.for_each_run(y, turned.box().left, turned.box().right, [&](int32_t a, int32_t b) {
          for (int32_t x = a; x < b; ++x) got.push_back(x);
        });
        for (int32_t x = turned.box().left; x < turned.box().right; ++x)
          if (CentreInside(r, angle, x, y)) want.push_back(x);
        EXPECT_EQ(got, want) << "row " << y;
      }
    }
}

TEST(TextImage, MaskingByARectangleKeepsWhatItsImageWouldKeep) {
  std::vector<uint8_t> block(static_cast<size_t>(2 * kReach) * 2 * kReach);
  for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint8_t>(1 + i % 250);
  for (const Rect& r : kRects)
    for (int32_t angle : kAngles) {
      SCOPED_TRACE(::testing::Message() << "angle " << angle << " rect " << r.u0 << "," << r.v0);
      TextImage by_rect, by_image, keep;
      for (TextImage* image : {&by_rect, &by_image})
        image->add_block(-kReach, -kReach, 2 * kReach, 2 * kReach, 2 * kReach, block.data());
      keep.add_turned_rect(r.u0, r.v0, r.u1, r.v1, angle);
      by_image.mask_with(keep);
      by_rect.mask_with(TurnedRect(r.u0, r.v0, r.u1, r.v1, angle));
      int wrong = 0;
      for (int32_t y = -kReach; y < kReach; ++y)
        for (int32_t x = -kReach; x < kReach; ++x) wrong += by_rect.at(x, y) != by_image.at(x, y);
      EXPECT_EQ(wrong, 0);
    }
  // An empty rectangle keeps nothing.
  TextImage all;
  all.add_block(0, 0, 4, 4, 4, block.data());
  all.mask_with(TurnedRect(0, 0, 0, 5, 0));
  EXPECT_EQ(all.count(), 0);
}

TEST(TextImage, AnImageWithinABoxDropsWhatFallsOutside) {
  const std::vector<uint8_t> ink(10 * 10, 200);
  TextImage image = TextImage::Within(RECT{0, 0, 6, 4});
  image.add_block(-3, -2, 10, 10, 10, ink.data());  // overhangs every side
  image.add_turned_rect(4, 3, 20, 20, 0);            // reaches past the right and bottom
  EXPECT_EQ(image.box().left, 0);
  EXPECT_EQ(image.box().top, 0);
  EXPECT_EQ(image.box().right, 6);
  EXPECT_EQ(image.box().bottom, 4);
  EXPECT_EQ(image.count(), 6 * 4);
  EXPECT_EQ(image.at(5, 3), 255);
  EXPECT_EQ(image.at(0, 0), 200);
  EXPECT_EQ(image.at(6, 0), 0);
  // An empty box holds nothing.
  TextImage none = TextImage::Within(RECT{0, 0, 0, 0});
  none.add_block(0, 0, 10, 10, 10, ink.data());
  EXPECT_TRUE(none.empty());
}

}  // namespace

// The coverage image of a text run: turned rectangles and the cut to a text's cell box,
// checked pixel by pixel against the rule they implement (a pixel is in when its centre,
// turned back into the text's space, lies in the rectangle).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "text/ink_cache.h"
#include "text/text_image.h"
#include "text/text_run.h"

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

// Trimming keeps every inked pixel where it was and only those rows and columns.
TEST(TextImage, TrimmedKeepsTheInkedPixelsInPlace) {
  TextImage image = TextImage::Within(RECT{-5, -4, 12, 9});
  const uint8_t block[6] = {0, 7, 0, 0, 0, 200};
  image.add_block(2, 1, 3, 2, 3, block);  // ink at (3, 1) and (4, 2)
  const TextImage cut = image.trimmed();
  const RECT b = cut.box();
  EXPECT_EQ(b.left, 3);
  EXPECT_EQ(b.top, 1);
  EXPECT_EQ(b.right, 5);
  EXPECT_EQ(b.bottom, 3);
  for (int32_t y = -4; y < 9; ++y)
    for (int32_t x = -5; x < 12; ++x) EXPECT_EQ(cut.at(x, y), image.at(x, y)) << x << "," << y;
  EXPECT_TRUE(TextImage::Within(RECT{0, 0, 4, 4}).trimmed().empty());
}

// The cache keeps what it is given up to its bounds, then starts afresh; an ink too
// large is answered but not kept; keys tell lines, advances and angles apart.
TEST(InkCache, KeepsWithinItsBoundsAndKeysEverythingThatDecidesTheInk) {
  platform::InkCache cache;
  auto ink = [](int32_t side) {
    TextImage image;
    image.add_turned_rect(0, 0, side, side, 0);
    return platform::CachedInk{image, side};
  };
  for (size_t i = 0; i < platform::InkCache::kMaxEntries + 10; ++i) {
    const char16_t unit = static_cast<char16_t>(0x100 + i);
    cache.keep(platform::InkCache::Key(&unit, 1, nullptr, {}, 0), ink(2));
    ASSERT_LE(cache.size(), platform::InkCache::kMaxEntries);
  }
  EXPECT_GT(cache.size(), 0u);
  const char16_t big[] = u"B";
  const auto key = platform::InkCache::Key(big, 1, nullptr, {}, 0);
  EXPECT_EQ(cache.keep(key, ink(300))->width, 300);  // 90,000 bytes
  EXPECT_EQ(cache.find(key), nullptr);

  const INT dx[] = {5, 6}, other[] = {5, 7};
  const char16_t two[] = u"ab";
  const std::vector<std::u16string> keys = {
      platform::InkCache::Key(two, 2, nullptr, {}, 0),          platform::InkCache::Key(two, 2, nullptr, {true, false}, 0),
      platform::InkCache::Key(two, 2, nullptr, {false, true}, 0), platform::InkCache::Key(two, 2, dx, {}, 0),
      platform::InkCache::Key(two, 2, other, {}, 0),            platform::InkCache::Key(two, 2, nullptr, {}, 900),
      platform::InkCache::Key(two, 1, nullptr, {}, 0),
  };
  for (size_t i = 0; i < keys.size(); ++i)
    for (size_t j = 0; j < i; ++j) EXPECT_NE(keys[i], keys[j]) << i << " " << j;
}

}  // namespace

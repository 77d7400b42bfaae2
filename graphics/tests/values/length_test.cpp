/*
 * Checks how a length in metres is printed, in kilometres when the format ends in "km" in either
 * letter case, and that its stored form restores the same value.
 */
#include <gtest/gtest.h>

#include "gnx/stream.h"
#include "gnxgraphics/length.h"
#include "graphics_fixture.h"

namespace gnx {
namespace {

using LengthTest = testing::GraphicsTest;

TEST_F(LengthTest, KilometreFormats) {
  CLength length(1500.0);
  // For "%.2f kM" only the two unit letters are cut: 1500 / 1000 prints as "1.50" and the space
  // before them stays.
  const struct {
    const char16_t* format;
    const char16_t* text;
  } cases[] = {
      {u"KM", u"1.500000"},
      {u"km", u"1.500000"},
      {u"%.1fkm", u"1.5"},
      {u"%.2f kM", u"1.50 "},
      {u"%8.3eKm", u"   1.500"},  // the kernel formats every floating conversion in fixed point
      {u"%.1f%%KM", u"1.5%"},
      {u"K", u"1500.000000"},
      {nullptr, u"1500.000000"},
      {u"%.0f", u"1500"},
      // Formats that would read arguments never passed give the plain text of the metres.
      {u"%sKM", u"1500.000000"},
      {u"%nkm", u"1500.000000"},
      {u"%dKM", u"1500.000000"},
      {u"%f%fKM", u"1500.000000"},
      {u"%S km", u"1500.000000"},
      {u"%*fKM", u"1500.000000"},
  };
  for (const auto& c : cases) {
    CString text;
    EXPECT_TRUE(length.ToString(text, c.format));
    // The null test comes first because char_traits::length must not be given a null pointer.
    EXPECT_EQ(Text(text), c.text) << (c.format ? std::string(c.format, c.format + std::char_traits<char16_t>::length(c.format)) : "null");
  }
}

TEST_F(LengthTest, StoredFormAndValueAreTheFloats) {
  CLength length(-2.5);
  CStream stream;
  ASSERT_TRUE(length.ObjectToBuffer(&stream));
  EXPECT_EQ(stream.GetSize(), 8u);
  CLength back;
  // Reading must start at the first byte written, so the stream is rewound.
  stream.Seek(0);
  ASSERT_TRUE(back.ObjectFromBuffer(&stream));
  // -2.5 is exact in binary, so plain equality holds.
  EXPECT_EQ(back.GetDoubleValue(), -2.5);
  // Rounding down would give -3 here.
  EXPECT_EQ(back.GetIntegerValue(), -2);
}

}  // namespace
}  // namespace gnx

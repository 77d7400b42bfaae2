/*
 * Checks UTF-8/UTF-16 conversion both ways, including malformed input, and the bounded copy,
 * length and compare helpers.
 */
#include "platform/utf16.h"

#include <gtest/gtest.h>

namespace {

TEST(Utf16, RoundTripsThroughUtf8) {
  const std::u16string cases[] = {u"", u"abc", u"Привет, мир", u"\u00e9\u20ac", u"\U0001F600"};
  for (const auto& s : cases) EXPECT_EQ(platform::FromUtf8(platform::ToUtf8(s)), s);
}

TEST(Utf16, InvalidInputBecomesReplacement) {
  // The literal is split because \xff would otherwise take the b as another hex digit.
  EXPECT_EQ(platform::FromUtf8(std::string("a\xff" "b")), u"a\uFFFDb");
  // A cut-off three-byte sequence gives one U+FFFD per byte, not one for the whole.
  EXPECT_EQ(platform::FromUtf8(std::string("\xe2\x82")), u"\uFFFD\uFFFD");
  EXPECT_EQ(platform::FromUtf8(std::string("\xc0\xaf")), u"\uFFFD\uFFFD");  // overlong
  const char16_t lone[] = {u'x', 0xD800, 0};
  EXPECT_EQ(platform::ToUtf8(lone), "x\xef\xbf\xbd");
}

TEST(Utf16, CopyLengthCompare) {
  char16_t buf[4];
  // Capacity 4 counts the terminator, so three units fit.
  EXPECT_EQ(platform::Utf16Copy(buf, 4, u"abcdef"), 3u);
  EXPECT_EQ(std::u16string(buf), u"abc");
  EXPECT_EQ(platform::Utf16Length(nullptr), 0u);
  EXPECT_LT(platform::Utf16Compare(u"ab", u"abc"), 0);
  EXPECT_EQ(platform::Utf16Compare(nullptr, u""), 0);
  EXPECT_GT(platform::Utf16Compare(u"\u0430", u"z"), 0);
}

}  // namespace

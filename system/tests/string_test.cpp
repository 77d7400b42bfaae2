#include "gnxsys/string.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cmath>

#include <string>

namespace {

using gnxsys::CString;

TEST(CStringConvert, TableOfTexts) {
  struct Case {
    const char16_t* text;
    uint32_t radix;
    double expected;
  } cases[] = {
      {u"12,5", 10, 12.5}, {u"1.2.3", 10, 1.2},  {u" 7", 10, 0},    {u"12-", 10, -12},  {u"ff", 16, 255},
      {u"FF", 16, 255},    {u"9", 8, 0},         {u"101", 1, 5},    {u"101", 2, 5},     {u"z", 36, 0},
      {u"-+1", 10, 0},     {u"+-1", 10, 0},      {u"-1-2", 10, -1}, {u".5", 10, 0.5},   {u"7a", 10, 7},
      {u"", 10, 0},        {u"0.25", 2, 0},      {u"0.01", 2, 0.25}, {u"1f.8", 16, 31.5},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(CString::Convert(c.text, c.radix), c.expected)
        << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)) << " radix " << c.radix;
  }
  EXPECT_EQ(CString::Convert(nullptr, 10), 0);
}

TEST(CStringConvert, LongDigitRunsWrapInUnsigned64Bits) {
  // 2^64 + 5 wraps to 5; 2^64 - 1 is the largest value.
  EXPECT_DOUBLE_EQ(CString::Convert(u"18446744073709551621", 10), 5);
  EXPECT_DOUBLE_EQ(CString::Convert(u"ffffffffffffffff", 16), 18446744073709551615.0);
  std::u16string many(400, u'9');
  EXPECT_TRUE(std::isfinite(CString::Convert(many.c_str(), 10)));
}

// The reading table equals glibc's CP1251 for every byte it assigns; 0x98 reads as
// U+0098.
TEST(CStringToUnicode, ReadingTableMatchesIconvCp1251) {
  iconv_t cd = iconv_open("UTF-16LE", "CP1251");
  ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
  for (int b = 1; b < 256; ++b) {
    char in = static_cast<char>(b);
    char16_t out = 0;
    char* inPtr = &in;
    char* outPtr = reinterpret_cast<char*>(&out);
    size_t inLeft = 1, outLeft = 2;
    size_t r = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    if (b == 0x98) {
      EXPECT_EQ(r, static_cast<size_t>(-1)) << "iconv now assigns 0x98";
      EXPECT_EQ(CString::ToUnicode(static_cast<unsigned char>(b)), 0x0098);
    } else {
      ASSERT_NE(r, static_cast<size_t>(-1)) << b;
      EXPECT_EQ(CString::ToUnicode(static_cast<unsigned char>(b)), out) << "byte " << b;
    }
  }
  iconv_close(cd);
  EXPECT_EQ(CString::ToUnicode(static_cast<unsigned char>(0xC0)), 0x0410);
}

TEST(CStringToUnicode, StopsAtZeroOrCountAndTerminates) {
  char16_t target[8];
  std::fill(std::begin(target), std::end(target), u'#');
  CString::ToUnicode(target, "ab\xC0\xFF", 3);
  EXPECT_EQ(std::u16string(target), u"ab\u0410");
  CString::ToUnicode(target, "x\0yz", 4);
  EXPECT_EQ(std::u16string(target), u"x");
  CString::ToUnicode(nullptr, "x", 1);  // nothing happens
  CString::ToUnicode(target, nullptr, 1);
}

TEST(CStringFromUnicode, WritesWindows1251AndQuestionMarksTheRest) {
  const char16_t text[] = u"A\u0416\u0451\u0490\u20AC\u00E9\u4E2D\U0001F600\u0098\0z";
  uint32_t n = static_cast<uint32_t>(sizeof text / sizeof text[0]) - 1;  // 12 units, the inner 0 included
  char out[16];
  uint32_t written = CString::FromUnicode(out, text, n);
  // A, Zhe, yo, Ghe with upturn, euro, e acute (not in 1251), CJK, one emoji (a pair),
  // U+0098 back to its byte, the terminator, z.
  EXPECT_EQ(std::string(out, written), std::string("A\xC6\xB8\xA5\x88??" "?\x98\0z", 11));
  EXPECT_EQ(CString::FromUnicode(out, text, 0), 0u);
}

TEST(CStringFromUnicode, RoundTripsEveryByteThroughTheReadingTable) {
  for (int b = 1; b < 256; ++b) {
    char16_t unit = CString::ToUnicode(static_cast<unsigned char>(b));
    char back = 0;
    ASSERT_EQ(CString::FromUnicode(&back, &unit, 1), 1u);
    EXPECT_EQ(static_cast<unsigned char>(back), b);
  }
}

TEST(CStringFromMultiByte, CodePagesMeasuringAndCapacity) {
  char16_t target[16];
  uint32_t size = 16;
  EXPECT_TRUE(CString::FromMultiByteToUnicode(target, size, "\xC0\xE1", 2, 1251));
  EXPECT_EQ(size, 2u);
  EXPECT_EQ(std::u16string(target), u"\u0410\u0431");

  size = 16;
  EXPECT_TRUE(CString::FromMultiByteToUnicode(target, size, "\x80\xE9", 2, 1252));
  EXPECT_EQ(std::u16string(target, size), u"\u20AC\u00E9");
  size = 16;
  EXPECT_TRUE(CString::FromMultiByteToUnicode(target, size, "\x80\xA0", 2, 866));
  EXPECT_EQ(std::u16string(target, size), u"\u0410\u0430");
  size = 16;
  EXPECT_TRUE(CString::FromMultiByteToUnicode(target, size, "\xD0\x96\xFFz", 4, 65001));
  EXPECT_EQ(std::u16string(target, size), u"\u0416\uFFFDz");  // a bad byte does not end the text

  // A null target measures; with 0xFFFFFFFF the terminator counts, as the platform's.
  size = 0;
  EXPECT_TRUE(CString::FromMultiByteToUnicode(nullptr, size, "abc", 0xFFFFFFFFu, 1251));
  EXPECT_EQ(size, 4u);

  // Too small for the text and its terminator: nothing but an empty text.
  size = 3;
  EXPECT_FALSE(CString::FromMultiByteToUnicode(target, size, "abc", 3, 1251));
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(target[0], 0);

  size = 16;
  EXPECT_FALSE(CString::FromMultiByteToUnicode(target, size, "abc", 3, 437));
  EXPECT_EQ(size, 0u);
}

TEST(CStringCase, UpperAndLowerOverLatinLatin1AndCyrillic) {
  struct Case {
    std::u16string lower, upper;
  } pairs[] = {
      {u"abcxyz", u"ABCXYZ"},
      {u"\u00E0\u00E9\u00FE\u00FF", u"\u00C0\u00C9\u00DE\u0178"},  // à é þ ÿ
      {u"\u0430\u044F\u0451\u0491\u0454\u0456\u0457\u045E", u"\u0410\u042F\u0401\u0490\u0404\u0406\u0407\u040E"},
      {u"\u0463\u04CF\u04C2\u04D1\u04FF", u"\u0462\u04C0\u04C1\u04D0\u04FE"},
  };
  for (const Case& c : pairs) {
    std::u16string s = c.lower;
    CString::Upper(s.data());
    EXPECT_EQ(s, c.upper);
    CString::Lower(s.data());
    EXPECT_EQ(s, c.lower);
  }
  // Units without a single-unit partner stay: ß, µ, ×, ÷, digits, Greek, CJK.
  std::u16string same = u"\u00DF\u00B5\u00D7\u00F7" u"09_\u03B1\u4E2D";
  std::u16string s = same;
  CString::Upper(s.data());
  EXPECT_EQ(s, same);
  CString::Lower(s.data());
  EXPECT_EQ(s, same);
  CString::Upper(static_cast<char16_t*>(nullptr));
}

// The case maps pair up: mapping back and forth returns the unit for every unit that
// the other map changes, so tables built from them are consistent.
TEST(CStringCase, MapsAreInversesOfEachOther) {
  for (uint32_t u = 0; u < 0x10000; ++u) {
    char16_t c = static_cast<char16_t>(u);
    if (CString::Upper(c) != c) {
      EXPECT_EQ(CString::Lower(CString::Upper(c)), c) << std::hex << u;
    }
    if (CString::Lower(c) != c) {
      EXPECT_EQ(CString::Upper(CString::Lower(c)), c) << std::hex << u;
    }
  }
}

int Sign(int v) { return (v > 0) - (v < 0); }

TEST(CStringCompare, CaseRuleAndCodeUnitOrder) {
  struct Case {
    const char16_t *a, *b;
    int exact, folded;
  } cases[] = {
      {u"Abc", u"abc", -1, 0},
      {u"\u0401\u0436", u"\u0451\u0416", -1, 0},  // Ёж / ёЖ
      {u"\u00C9t\u00E9", u"\u00E9T\u00C9", -1, 0},
      {u"a", u"B", 1, -1},                      // folded: a < b
      {u"_", u"a", -1, -1},                     // folding goes to lower case
      {u"\u0430", u"z", 1, 1},                  // Cyrillic after Latin
      {u"ab", u"abc", -1, -1},
      {u"", u"", 0, 0},
      {u"\u00DF", u"ss", 1, 1},                 // no multi-unit folding
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Sign(CString::Compare(c.a, c.b, true)), c.exact);
    EXPECT_EQ(Sign(CString::Compare(c.a, c.b, false)), c.folded);
    EXPECT_EQ(Sign(CString::Compare(c.b, c.a, false)), -c.folded);
  }
  EXPECT_EQ(CString::Compare(static_cast<const char16_t*>(nullptr), u"", true), 0);
}

TEST(CStringCompare, CountedAndEightBitCompareForReal) {
  EXPECT_EQ(CString::Compare(u"abcX", u"abcY", 3, true), 0);
  EXPECT_LT(CString::Compare(u"abcX", u"abcY", 4, true), 0);
  EXPECT_EQ(CString::Compare(u"ABCx", u"abcy", 3, false), 0);
  EXPECT_NE(CString::Compare(u"ABCx", u"abcy", 3, true), 0);
  EXPECT_LT(CString::Compare(u"ab", u"abc", 5, true), 0);
  EXPECT_EQ(CString::Compare(u"a", u"b", 0, true), 0);

  EXPECT_EQ(CString::Compare("\xC0\xE1", "\xE0\xC1", false), 0);  // Аб / аБ in 1251
  EXPECT_NE(CString::Compare("\xC0\xE1", "\xE0\xC1", true), 0);
  EXPECT_LT(CString::Compare("abc", "abd", true), 0);
  // The order is that of the UTF-16 readings: Ё (0xA8, U+0401) before А (0xC0, U+0410).
  EXPECT_LT(CString::Compare("\xA8", "\xC0", true), 0);
  EXPECT_GT(CString::Compare("\xB8", "\xC0", false), 0);  // ё folds to U+0451, after а
}

TEST(CStringIsEqual, FirstNUnits) {
  EXPECT_TRUE(CString::IsEqual(u"abc", u"abd", 2));
  EXPECT_FALSE(CString::IsEqual(u"ab", u"abc", 5));
  EXPECT_TRUE(CString::IsEqual(u"ab", u"ab", 5));
  EXPECT_TRUE(CString::IsEqual(u"x", u"y", 0));
  EXPECT_FALSE(CString::IsEqual(u"Ab", u"ab", 2));
  EXPECT_TRUE(CString::IsEqual("abc", "abd", 2));
  EXPECT_FALSE(CString::IsEqual("ab", "abc", 5));
  EXPECT_TRUE(CString::IsEqual("\xFF" "a", "\xFF" "b", 1));
}

TEST(CStringTrim, BothEndsInPlace) {
  struct Case {
    std::u16string in, out;
  } cases[] = {
      {u"   ", u""}, {u"\t a b \r", u"a b"}, {u"\n\v\fx\f\v\n", u"x"}, {u"x", u"x"}, {u"", u""},
      {u"\u00A0x", u"\u00A0x"},  // only the runtime's space class
  };
  for (Case c : cases) {
    CString::Trim(c.in.data());
    EXPECT_EQ(std::u16string(c.in.c_str()), c.out);
  }
  CString::Trim(nullptr);
}

}  // namespace

/*
 * Checks what a locale does with numbers, amounts of money, code page text and letter case. The
 * base locale refuses each conversion and leaves the outputs as they were, while the English one
 * converts both ways. Numbers must survive writing and reading exactly, whereas amounts are
 * rounded to two decimals. Refused input must leave the caller's variable unchanged.
 */
#include "gnx/english_locale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "object_fixture.h"

namespace gnx {
namespace {

using LocaleTest = testing::KernelTest;

// Compares by the string's own length and not up to the first zero.
std::u16string Text(const CString& s) { return std::u16string(s.GetBuffer(), s.GetLength()); }

TEST_F(LocaleTest, BaseLocaleOffersNothingAndTouchesNothing) {
  CAnyLocale base;
  EXPECT_EQ(Text(base.GetName()), u"Unknown");
  EXPECT_TRUE(base.GetLocation().IsEmpty());
  // The outputs start with known contents, so a refused call that still wrote something would be
  // noticed.
  double value = 42;
  CString text(u"keep");
  EXPECT_FALSE(base.GetNumber(value, CString(u"1")));
  EXPECT_FALSE(base.GetNumber(text, 1.0));
  EXPECT_FALSE(base.GetCurrency(value, CString(u"1")));
  EXPECT_FALSE(base.GetCurrency(text, 1.0));
  EXPECT_EQ(value, 42);
  EXPECT_EQ(Text(text), u"keep");
  char16_t wide[4] = u"abc";
  char narrow[4] = "xyz";
  EXPECT_FALSE(base.GetUnicode(wide, "q", 1));
  EXPECT_FALSE(base.GetAnsi(narrow, u"q", 1));
  EXPECT_FALSE(base.UpperString(wide));
  EXPECT_FALSE(base.LowerString(wide));
  EXPECT_EQ(std::u16string(wide), u"abc");
  EXPECT_STREQ(narrow, "xyz");
}

TEST_F(LocaleTest, EnglishLocaleIsNamed) {
  CEnglishLocale english;
  EXPECT_EQ(Text(english.GetName()), u"English");
  EXPECT_EQ(Text(english.GetLocation()), u"United Kingdom");
}

TEST_F(LocaleTest, EnglishNumbersAndAmounts) {
  CEnglishLocale english;
  // Numbers are written without an exponent, even 1e20. Amounts put the minus before the pound
  // sign, and -0.001 rounds to zero and loses its sign.
  struct {
    double value;
    const char16_t* number;
    const char16_t* currency;
  } written[] = {
      {0, u"0", u"\u00A30.00"},
      {1234.5, u"1234.5", u"\u00A31234.50"},
      {-0.1, u"-0.1", u"-\u00A30.10"},
      {0.125, u"0.125", u"\u00A30.12"},  // ties to even, as printf
      {-0.001, u"-0.001", u"\u00A30.00"},
      {1e20, u"100000000000000000000", u"\u00A3100000000000000000000.00"},
  };
  for (auto& c : written) {
    SCOPED_TRACE(c.value);
    CString text;
    ASSERT_TRUE(english.GetNumber(text, c.value));
    EXPECT_EQ(Text(text), c.number);
    double back = 0;
    // Only the number is read back for equality; an amount such as 0.12 for 0.125 has lost digits.
    ASSERT_TRUE(english.GetNumber(back, text));
    EXPECT_EQ(back, c.value);
    ASSERT_TRUE(english.GetCurrency(text, c.value));
    EXPECT_EQ(Text(text), c.currency);
  }

  // One value serves both readings. Blanks around a number are allowed and the sign must stand
  // before the pound sign. "+3" and "0.125" are numbers but not amounts, while grouping commas,
  // exponents and a point without digits on both sides are refused by both.
  struct {
    const char16_t* text;
    bool number, currency;
    double value;
  } read[] = {
      {u"  12.75 ", true, true, 12.75},
      {u"+3", true, false, 3},
      {u"-\u00A35.5", false, true, -5.5},
      {u"\u00A37", false, true, 7},
      {u"0.125", true, false, 0.125},
      {u"1,000", false, false, 0},
      {u"1.", false, false, 0},
      {u".5", false, false, 0},
      {u"1e5", false, false, 0},
      {u"", false, false, 0},
      {u"-", false, false, 0},
      {u"12abc", false, false, 0},
      {u"\u00A3-5", false, false, 0},
  };
  for (auto& c : read) {
    // Each UTF-16 unit is cut to one char, which is enough for a label in a failure message.
    SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
    // No row has -99 as its value, so finding it afterwards proves that the refusal wrote nothing.
    double number = -99, currency = -99;
    EXPECT_EQ(english.GetNumber(number, CString(c.text)), c.number);
    EXPECT_EQ(number, c.number ? c.value : -99);
    EXPECT_EQ(english.GetCurrency(currency, CString(c.text)), c.currency);
    EXPECT_EQ(currency, c.currency ? c.value : -99);
  }

  // Not-a-number and infinity have no decimal text, so both are refused.
  CString keep(u"keep");
  EXPECT_FALSE(english.GetNumber(keep, std::numeric_limits<double>::quiet_NaN()));
  EXPECT_FALSE(english.GetCurrency(keep, std::numeric_limits<double>::infinity()));
  EXPECT_EQ(Text(keep), u"keep");
  // 400 nines exceed the largest double, about 1.8e308; the reading fails and does not give
  // infinity.
  CString huge(std::u16string(400, u'9').c_str());
  double unchanged = 1;
  EXPECT_FALSE(english.GetNumber(unchanged, huge));  // beyond a double
  EXPECT_EQ(unchanged, 1);
}

TEST_F(LocaleTest, EnglishCodePageAndCase) {
  CEnglishLocale english;
  const char ansi[] = "\xC0\xE1 z\xA8";  // А б z Ё in Windows-1251
  char16_t wide[8] = {};
  ASSERT_TRUE(english.GetUnicode(wide, ansi, 5));
  EXPECT_EQ(std::u16string(wide), u"\u0410\u0431 z\u0401");
  // The buffer still holds five characters; getting just two back shows that a terminator is
  // written after the last one.
  ASSERT_TRUE(english.GetUnicode(wide, ansi, 2));
  EXPECT_EQ(std::u16string(wide), u"\u0410\u0431");

  char back[8] = {};
  ASSERT_TRUE(english.GetAnsi(back, u"\u0410\u0431 z\u0401", 7));  // stops at the terminator
  EXPECT_STREQ(back, ansi);

  // Converted in place, so the length cannot change: ß would need two letters as a capital and
  // stays as it is, while Cyrillic and accented letters do change.
  char16_t text[] = u"Straße Ёлка éa";
  ASSERT_TRUE(english.UpperString(text));
  EXPECT_EQ(std::u16string(text), u"STRAßE ЁЛКА ÉA");
  // Works on the capitals made above, so the first letters of the words come out small too.
  ASSERT_TRUE(english.LowerString(text));
  EXPECT_EQ(std::u16string(text), u"straße ёлка éa");

  // A null text or buffer is refused and not followed.
  EXPECT_FALSE(english.UpperString(nullptr));
  EXPECT_FALSE(english.GetUnicode(nullptr, ansi, 1));
  EXPECT_FALSE(english.GetAnsi(back, nullptr, 1));
}

}  // namespace
}  // namespace gnx

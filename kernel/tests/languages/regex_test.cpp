/*
 * Checks CGNXRegEx::MatchNameByMask, which takes the name first and the mask second, against a
 * table of small cases, raw 16-bit units, null pointers and the C library's fnmatch. The last test
 * sets a long name against a mask of many stars. The tests share no state, and random pairs come
 * from a fixed seed, so a failure repeats on the next run.
 */
#include "gnx/regex.h"

#include <fnmatch.h>
#include <gtest/gtest.h>

#include <random>
#include <string>

namespace gnx {
namespace {

// Widens byte by byte without decoding, so it is right for ASCII only. Texts with other letters
// are written as u"" literals instead.
std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

struct MaskCase {
  const char* name;
  const char* mask;
  bool matches;
};

TEST(WildcardMatchTest, CasesOfTheMatcher) {
  // The mask has to cover the whole name: '?' takes exactly one unit and '*' any number, also
  // none. For "aaab" and "*a?b" the star takes the first "a", the mask's "a" the second, '?' the
  // third, and "b" ends both.
  const MaskCase cases[] = {
      {"", "", true},          {"a", "", false},         {"", "*", true},
      {"", "***", true},       {"", "?", false},         {"", "a*", false},
      {"abc", "abc*", true},   {"abcdef", "abc*", true}, {"abc", "a?c", true},
      {"ac", "a?c", false},    {"Abc", "a*", false},     {"abc", "A*", false},
      {"abxbyc", "*b*c", true}, {"abc", "a*b", false},   {"ab", "a*b", true},
      {"axxb", "a**b", true},  {"axxb", "a*****b", true}, {"abc", "abc", true},
      {"abcd", "abc", false},  {"abc", "abcd", false},   {"abc", "???", true},
      {"abc", "????", false},  {"aaab", "*a?b", true},   {"mississippi", "*sip*", true},
      {"mississippi", "m*iss*ppi", true}, {"mississippi", "m*x*", false},
      {"a*b", "a*b", true},    {"a?b", "a\\?b", false},  // no escape character
      {"a\\xb", "a\\?b", true},
  };
  for (const MaskCase& c : cases) {
    std::u16string name = Wide(c.name), mask = Wide(c.mask);
    EXPECT_EQ(CGNXRegEx::MatchNameByMask(name.c_str(), mask.c_str()), c.matches)
        << "name '" << c.name << "' mask '" << c.mask << "'";
  }
}

TEST(WildcardMatchTest, UnitsCompareAsSixteenBitCodes) {
  // 0xFFFF must behave as an ordinary unit, equal to itself and to nothing special.
  EXPECT_TRUE(CGNXRegEx::MatchNameByMask(u"\u0416x\uFFFF", u"\u0416?\uFFFF"));
  EXPECT_FALSE(CGNXRegEx::MatchNameByMask(u"\u0436", u"\u0416"));  // Cyrillic case counts too
  EXPECT_TRUE(CGNXRegEx::MatchNameByMask(u"\u0436\u0437", u"*\u0437"));
}

TEST(WildcardMatchTest, NullTextsReadAsEmpty) {
  EXPECT_TRUE(CGNXRegEx::MatchNameByMask(nullptr, nullptr));
  EXPECT_TRUE(CGNXRegEx::MatchNameByMask(nullptr, u"*"));
  EXPECT_FALSE(CGNXRegEx::MatchNameByMask(u"a", nullptr));
}

// glibc's fnmatch without escapes agrees on masks of letters, '*' and '?'.
TEST(WildcardMatchTest, AgreesWithFnmatchOnRandomMasks) {
  std::mt19937 random(20261215);
  const char nameUnits[] = "abc";
  const char maskUnits[] = "abc*?";
  int matched = 0;
  for (int round = 0; round < 20000; ++round) {
    std::string name, mask;
    int nameLength = static_cast<int>(random() % 9), maskLength = static_cast<int>(random() % 7);
    // The remainder 3 leaves out the literal's closing zero, as 5 does for the masks below.
    for (int i = 0; i < nameLength; ++i) name += nameUnits[random() % 3];
    for (int i = 0; i < maskLength; ++i) mask += maskUnits[random() % 5];
    // fnmatch takes the mask first and returns 0 on a match. The alphabets hold no bracket, slash
    // or period, so its special rules for those never come into play.
    bool expected = fnmatch(mask.c_str(), name.c_str(), FNM_NOESCAPE) == 0;
    matched += expected;
    ASSERT_EQ(CGNXRegEx::MatchNameByMask(Wide(name).c_str(), Wide(mask).c_str()), expected)
        << "name '" << name << "' mask '" << mask << "'";
  }
  EXPECT_GT(matched, 1000);  // the run covers both answers
}

// A long hostile pair finishes quickly: the work is bounded by the lengths' product.
TEST(WildcardMatchTest, LongStarMasksStayPolynomial) {
  std::u16string name(4000, u'a');
  std::u16string mask;
  // The name has no "b", so no placing of the 40 stars can succeed, and a matcher that tried them
  // all would not come to an end in useful time.
  for (int i = 0; i < 40; ++i) mask += u"*a";
  mask += u"b";
  EXPECT_FALSE(CGNXRegEx::MatchNameByMask(name.c_str(), mask.c_str()));
  // With a "b" at the end the stars absorb the 3960 surplus letters and the pair matches.
  name += u"b";
  EXPECT_TRUE(CGNXRegEx::MatchNameByMask(name.c_str(), mask.c_str()));
}

}  // namespace
}  // namespace gnx

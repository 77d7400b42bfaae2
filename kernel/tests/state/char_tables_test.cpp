#include "strings/char_tables.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace gnx {
namespace {

using namespace char_tables;

TEST(CharTables, ClassesCaseMapsAndDelimiters) {
  struct TCase {
    char16_t unit;
    uint8_t cls;
    char16_t upper;
    char16_t lower;
  };
  const TCase cases[] = {
      {u'_', kNormal, u'_', u'_'},    {u';', kSymbol, u';', u';'},     {9, kWhitespace, 9, 9},
      {27, kNormal, 27, 27},          {u'A', kNormal, u'A', u'a'},     {u'a', kNormal, u'A', u'a'},
      {u'1', kNormal, u'1', u'1'},    {u' ', kWhitespace, u' ', u' '}, {u'~', kSymbol, u'~', u'~'},
      {0x0436, kNormal, 0x0416, 0x0436},  // Cyrillic zhe
      {0x00E9, kNormal, 0x00C9, 0x00E9},  // Latin-1 e acute
      {0, kWhitespace, 0, 0},
      // The last unit maps to itself, so case-mapping a text holding it keeps its length.
      {0xFFFF, kNormal, 0xFFFF, 0xFFFF},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(ClassOf(c.unit), c.cls) << int(c.unit);
    EXPECT_EQ(UpperOf(c.unit), c.upper) << int(c.unit);
    EXPECT_EQ(LowerOf(c.unit), c.lower) << int(c.unit);
  }
  EXPECT_EQ(std::u16string(DefaultDelimiters()), u" \r\n\t");
}

// String indexes are ordered by these maps: they must never change. The digest covers
// every entry of both maps and of the classes.
TEST(CharTables, FrozenContents) {
  uint64_t digest = 1469598103934665603ull;
  auto mix = [&digest](uint32_t v) {
    for (int i = 0; i < 3; ++i) {
      digest ^= (v >> (8 * i)) & 0xFF;
      digest *= 1099511628211ull;
    }
  };
  for (uint32_t u = 0; u < 65536; ++u) {
    const auto unit = static_cast<char16_t>(u);
    mix(UpperOf(unit) | (uint32_t(ClassOf(unit)) << 16));
    mix(LowerOf(unit));
  }
  EXPECT_EQ(digest, 13965469245532295150ull);
}

}  // namespace
}  // namespace gnx

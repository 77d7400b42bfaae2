/*
 * Checks how CLocale turns settings and locale names into language numbers, and compares a few
 * CMath results with exact values. Platform identifiers such as 0x419 map to 0, 1 or 2, where 2
 * takes whatever is neither of the first two. The language cases work through the "language"
 * setting and LC_ALL, which outlive a single case, so the order of setting, checking and restoring
 * matters.
 */
#include "gnxsys/locale.h"

#include <gtest/gtest.h>

#include "gnxsys/math.h"
#include "platform/settings.h"

namespace {

using gnxsys::CLocale;

TEST(CLocale, IdentifiersBothWays) {
  EXPECT_EQ(CLocale::GetQuorlanLangID(0x0419), 0);
  EXPECT_EQ(CLocale::GetQuorlanLangID(0x0422), 1);
  EXPECT_EQ(CLocale::GetQuorlanLangID(0x0819), 2);  // Russian (Moldova) is not 0x419
  EXPECT_EQ(CLocale::GetQuorlanLangID(0x0409), 2);
  // 1049 is 0x419, 1058 is 0x422 and 1033 is 0x409; a number out of range, such as -7, gives the
  // same as 2.
  EXPECT_EQ(CLocale::GetMicrosoftLangID(0), 1049);
  EXPECT_EQ(CLocale::GetMicrosoftLangID(1), 1058);
  EXPECT_EQ(CLocale::GetMicrosoftLangID(2), 1033);
  EXPECT_EQ(CLocale::GetMicrosoftLangID(-7), 1033);
}

TEST(CLocale, DefaultLanguageFromSettingOrLocale) {
  struct Case {
    const char* value;
    int32_t language;
  } cases[] = {{"ru_RU.UTF-8", 0}, {"uk_UA", 1}, {"en_GB.UTF-8", 2}, {"C", 2}, {"0x419", 0}, {"1058", 1}, {"RU", 0}};
  for (const Case& c : cases) {
    platform::SetSetting("language", c.value);
    EXPECT_EQ(CLocale::GetSystemDefaultLanguage(), c.language) << c.value;
    EXPECT_EQ(CLocale::GetUserDefaultLanguage(), c.language) << c.value;
  }
  platform::SetSetting("language", "");
  // Copied into a string because setenv may invalidate the pointer getenv returned.
  std::string saved = getenv("LC_ALL") ? getenv("LC_ALL") : "";
  setenv("LC_ALL", "uk_UA.UTF-8", 1);
  EXPECT_EQ(CLocale::GetUserDefaultLanguage(), 1);
  // A number no identifier holds is refused, not wrapped (4294968345 is 2^32 + 0x419,
  // Russian after a wrap): the locale decides.
  for (const char* refused : {"4294968345", "65536", "1049x"}) {
    platform::SetSetting("language", refused);
    // Only the locale can give 1 here: "1049x" read up to its x would give 0.
    EXPECT_EQ(CLocale::GetUserDefaultLanguage(), 1) << refused;
  }
  platform::SetSetting("language", "");
  if (saved.empty()) unsetenv("LC_ALL"); else setenv("LC_ALL", saved.c_str(), 1);
}

TEST(CLocale, InputLanguageStubsChangeNothing) {
  EXPECT_EQ(CLocale::GetInputLanguage(), 0);
  EXPECT_EQ(CLocale::SetInputLanguage(2), 2);
  EXPECT_EQ(CLocale::GetInputLanguage(), 0);
  char16_t c = u'q';
  CLocale::TranslateChar(&c, 2, 0);
  EXPECT_EQ(c, u'q');
}

TEST(CMath, RuntimeFunctions) {
  using gnxsys::CMath;
  EXPECT_DOUBLE_EQ(CMath::ArcTan2(1, -1), 3 * CMath::ArcTan(1));
  EXPECT_DOUBLE_EQ(CMath::Log10(1000), 3);
  EXPECT_DOUBLE_EQ(CMath::Pow(2, 10), 1024);
  EXPECT_DOUBLE_EQ(CMath::Floor(-1.5), -2);
  EXPECT_DOUBLE_EQ(CMath::Ceil(-1.5), -1);
}

}  // namespace

#include "platform/settings.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "platform/debug_output.h"
#include "platform/screen.h"
#include "platform/testing/temp_folder.h"
#include "platform/utf16.h"

namespace {

TEST(Settings, OverrideBeatsEnvironmentBeatsFile) {
  platform::testing::TempFolder folder;
  folder.Write("platform.ini", "ScreenWidth = 240\n; comment\nDpi=96\n");
  platform::ReloadSettings();
  EXPECT_EQ(platform::GetSettingInt("ScreenWidth", 0, 0, 16384), 240);
  EXPECT_EQ(platform::GetSettingInt("Dpi", 0, 0, 1200), 96);
  EXPECT_EQ(platform::GetSetting("Missing", "x"), "x");

  setenv("GNX_SCREENWIDTH", "320", 1);
  EXPECT_EQ(platform::GetSettingInt("ScreenWidth", 0, 0, 16384), 320);
  platform::SetSetting("ScreenWidth", "480");
  EXPECT_EQ(platform::GetSettingInt("ScreenWidth", 0, 0, 16384), 480);
  platform::SetSetting("ScreenWidth", "");
  unsetenv("GNX_SCREENWIDTH");
  EXPECT_EQ(platform::GetSettingInt("ScreenWidth", 0, 0, 16384), 240);
}

// A number setting outside its range, or no whole number, is refused: the default is
// kept, and the debug log names the key and the value, once for each value.
TEST(Settings, ANumberOutOfItsRangeIsRefusedAndItsDefaultKept) {
  platform::testing::TempFolder folder;
  platform::ReloadSettings();
  const struct {
    const char* value;
    int number;
    bool logged;
  } cases[] = {
      {"64", 64, false},       {"1", 1, false},          {"0x20", 32, false},
      {"010", 10, false},      {"", 7, false},           {"4294967297", 7, true},
      {"2147483648", 7, true}, {"-2147483649", 7, true}, {"99999999999999999999", 7, true},
      {"0", 7, true},          {"65", 7, true},          {"12abc", 7, true},
      {"1e3", 7, true},        {"x", 7, true},           {"  ", 7, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    platform::SetSetting("Limit", c.value);
    platform::ClearRecentDebugOutput();
    EXPECT_EQ(platform::GetSettingInt("Limit", 7, 1, 64), c.number);
    EXPECT_EQ(platform::GetSettingInt("Limit", 7, 1, 64), c.number);
    const std::vector<std::u16string> said = platform::RecentDebugOutput();
    ASSERT_EQ(said.size(), c.logged && *c.value ? 1u : 0u);
    if (said.empty()) continue;
    const std::string text = platform::ToUtf8(said[0]);
    EXPECT_NE(text.find("Limit = \"" + std::string(c.value) + "\""), std::string::npos) << text;
    EXPECT_NE(text.find("from 1 to 64"), std::string::npos) << text;
  }
  // The file's value and the environment's go through the same parse.
  platform::SetSetting("Limit", "");
  folder.Write("platform.ini", "Limit = 4294967298\n");
  platform::ReloadSettings();
  platform::ClearRecentDebugOutput();
  EXPECT_EQ(platform::GetSettingInt("Limit", 7, 1, 64), 7);
  EXPECT_EQ(platform::RecentDebugOutput().size(), 1u);
  setenv("GNX_LIMIT", "4294967297", 1);
  EXPECT_EQ(platform::GetSettingInt("Limit", 7, 1, 64), 7);
  setenv("GNX_LIMIT", "9", 1);
  EXPECT_EQ(platform::GetSettingInt("Limit", 7, 1, 64), 9);
  unsetenv("GNX_LIMIT");
  int number = 5;
  EXPECT_FALSE(platform::ParseSettingNumber("Other", "70000", 0, 65535, number));
  EXPECT_EQ(number, 5);
  EXPECT_TRUE(platform::ParseSettingNumber("Other", "65535", 0, 65535, number));
  EXPECT_EQ(number, 65535);
}

// The screen's settings have their limits: a value beyond them (one wrapping to 96 dpi
// as an int) keeps the default screen.
TEST(Settings, TheScreenKeepsItsDefaultsForRefusedSettings) {
  platform::testing::TempFolder folder;
  folder.Write("platform.ini", "ScreenWidth = 4294967536\nScreenHeight = 20000\nDpi = 4294967392\n");
  platform::ReloadSettings();
  platform::ScreenGeometry screen = platform::Screen();
  EXPECT_EQ(screen.width, 480);
  EXPECT_EQ(screen.height, 640);
  EXPECT_EQ(screen.dpi, 192);
  folder.Write("platform.ini", "ScreenWidth = 240\nScreenHeight = 320\nDpi = 96\n");
  platform::ReloadSettings();
  screen = platform::Screen();
  EXPECT_EQ(screen.width, 240);
  EXPECT_EQ(screen.height, 320);
  EXPECT_EQ(screen.dpi, 96);
}

TEST(Settings, ProgramFolderFollowsTheTestFolder) {
  platform::testing::TempFolder folder;
  EXPECT_EQ(platform::ProgramFolder(), folder.path());
}

// A watched key answers what GetSetting answers after a change of the settings (an
// override, a reloaded file) at once; it takes the environment as it stood at its first
// read, and a variable changed later only with the next change of the settings.
TEST(Settings, AWatchedKeyFollowsTheSettingsAndTakesTheEnvironmentOnce) {
  platform::testing::TempFolder folder;
  folder.Write("platform.ini", "Watched = file\n");
  platform::ReloadSettings();
  setenv("GNX_WATCHED", "env", 1);  // before the first read: honoured
  platform::WatchedSetting watched("Watched");
  auto same = [&](const char* want) {
    EXPECT_EQ(watched.value(), want);
    EXPECT_EQ(watched.value(), platform::GetSetting("Watched"));
  };
  same("env");
  setenv("GNX_WATCHED", "other", 1);
  EXPECT_EQ(watched.value(), "env");  // the environment is not read again for each value
  platform::SetSetting("Watched", "override");
  same("override");
  platform::SetSetting("Watched", "");
  same("other");  // the settings changed, so the sources are read again
  unsetenv("GNX_WATCHED");
  platform::ReloadSettings();
  same("file");
  folder.Write("platform.ini", "Watched = rewritten\n");
  same("file");  // the file is read once until reloaded
  platform::ReloadSettings();
  same("rewritten");
}

}  // namespace

#include "platform/settings.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "platform/testing/temp_folder.h"

namespace {

TEST(Settings, OverrideBeatsEnvironmentBeatsFile) {
  platform::testing::TempFolder folder;
  folder.Write("platform.ini", "ScreenWidth = 240\n; comment\nDpi=96\n");
  platform::ReloadSettings();
  EXPECT_EQ(platform::GetSettingInt("ScreenWidth", 0), 240);
  EXPECT_EQ(platform::GetSettingInt("Dpi", 0), 96);
  EXPECT_EQ(platform::GetSetting("Missing", "x"), "x");

  setenv("GNX_SCREENWIDTH", "320", 1);
  EXPECT_EQ(platform::GetSettingInt("ScreenWidth", 0), 320);
  platform::SetSetting("ScreenWidth", "480");
  EXPECT_EQ(platform::GetSettingInt("ScreenWidth", 0), 480);
  platform::SetSetting("ScreenWidth", "");
  unsetenv("GNX_SCREENWIDTH");
  EXPECT_EQ(platform::GetSettingInt("ScreenWidth", 0), 240);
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

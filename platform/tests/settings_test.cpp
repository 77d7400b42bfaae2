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

}  // namespace

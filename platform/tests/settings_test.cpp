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

// A watched key answers what GetSetting answers after every kind of change: an
// override, the environment (set, changed, changed in place, removed) and the file.
TEST(Settings, AWatchedKeyAnswersWhatGetSettingAnswers) {
  platform::testing::TempFolder folder;
  folder.Write("platform.ini", "Watched = file\n");
  platform::ReloadSettings();
  platform::WatchedSetting watched("Watched");
  auto same = [&](const char* want) {
    EXPECT_EQ(watched.value(), want);
    EXPECT_EQ(watched.value(), platform::GetSetting("Watched"));
  };
  same("file");
  setenv("GNX_WATCHED", "env", 1);
  same("env");
  setenv("GNX_WATCHED", "other", 1);
  same("other");
  static char entry[] = "GNX_WATCHED=aaaa";
  putenv(entry);
  same("aaaa");
  entry[12] = 'b';  // the same buffer, another text
  same("baaa");
  platform::SetSetting("Watched", "override");
  same("override");
  platform::SetSetting("Watched", "");
  same("baaa");
  unsetenv("GNX_WATCHED");
  same("file");
  folder.Write("platform.ini", "Watched = rewritten\n");
  same("file");  // the file is read once until reloaded
  platform::ReloadSettings();
  same("rewritten");
}

}  // namespace

// The shell's calls: the input panel, full screen and the logged openers.
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "controls_fixture.h"
#include "platform/debug_output.h"
#include "platform/settings.h"
#include "platform/shell.h"
#include "platform/utf16.h"
#include "platform/testing/temp_folder.h"

namespace ctltest {
namespace {

TEST_F(CommonControlsTest, InputPanelPreferenceMovesThePanelAndTellsTheWindows) {
  struct Screen {
    const char* width;
    const char* height;
    const char* dpi;
    RECT panel;
    RECT visible;
  } screens[] = {
      {"240", "320", "96", {0, 214, 240, 294}, {0, 26, 240, 214}},
      {"480", "640", "192", {0, 428, 480, 588}, {0, 52, 480, 428}},
  };
  int changes = 0;
  auto previous = wmtest::Behaviours()["P"];
  wmtest::Behaviours()["P"] = [&](HWND h, UINT m, WPARAM w, LPARAM l, LRESULT* r) {
    if (m == WM_SETTINGCHANGE && w == SPI_SETSIPINFO) ++changes;
    return previous(h, m, w, l, r);
  };
  for (const Screen& s : screens) {
    SCOPED_TRACE(s.width);
    platform::SetSetting("ScreenWidth", s.width);
    platform::SetSetting("ScreenHeight", s.height);
    platform::SetSetting("Dpi", s.dpi);
    changes = 0;
    ASSERT_TRUE(SHSipPreference(parent, SIP_UP));
    ASSERT_TRUE(SHSipPreference(parent, SIP_UP));  // no move, no notice
    EXPECT_EQ(changes, 1);
    SIPINFO info{};
    info.cbSize = kSipInfoSize32;
    ASSERT_TRUE(SHSipInfo(SPI_GETSIPINFO, 0, &info, 0));
    EXPECT_EQ(info.fdwFlags & SIPF_ON, SIPF_ON);
    EXPECT_EQ(info.rcSipRect.top, s.panel.top);
    EXPECT_EQ(info.rcSipRect.bottom, s.panel.bottom);
    EXPECT_EQ(info.rcSipRect.right, s.panel.right);
    EXPECT_EQ(info.rcVisibleDesktop.top, s.visible.top);
    EXPECT_EQ(info.rcVisibleDesktop.bottom, s.visible.bottom);
    ASSERT_TRUE(SHSipPreference(parent, SIP_DOWN));
    EXPECT_EQ(changes, 2);
    ASSERT_TRUE(SHSipInfo(SPI_GETSIPINFO, 0, &info, 0));
    EXPECT_EQ(info.fdwFlags & SIPF_ON, 0u);
  }
  platform::SetSetting("ScreenWidth", "");
  platform::SetSetting("ScreenHeight", "");
  platform::SetSetting("Dpi", "");
}

TEST(Shell, FullScreenHidesAndShowsTheShellParts) {
  ASSERT_TRUE(SHFullScreen(0, 42));
  EXPECT_FALSE(platform::IsTaskBarShown());
  EXPECT_FALSE(platform::IsInputPanelButtonShown());
  EXPECT_FALSE(platform::IsStartIconShown());
  ASSERT_TRUE(SHFullScreen(0, 17));
  EXPECT_TRUE(platform::IsTaskBarShown());
  EXPECT_FALSE(platform::IsInputPanelButtonShown());
  EXPECT_TRUE(platform::IsStartIconShown());
  SHFullScreen(0, SHFS_SHOWSIPBUTTON);
  EXPECT_TRUE(platform::IsInputPanelButtonShown());
  SHACTIVATEINFO info{sizeof(SHACTIVATEINFO), 0, 0};
  EXPECT_EQ(sizeof(SHACTIVATEINFO), 12u);
  EXPECT_TRUE(SHHandleWMActivate(5, WA_ACTIVE, 0, &info, 0));
  EXPECT_TRUE(SHHandleWMSettingChange(5, SPI_SETSIPINFO, 0, &info));
}

bool WaitForFile(const std::string& path) {
  for (int i = 0; i < 200; ++i) {
    struct stat st {};
    if (stat(path.c_str(), &st) == 0) return true;
    usleep(10000);
  }
  return false;
}

TEST(Shell, OpenersAreLoggedAndRunOnlyWhenSetWithThePathAsOneArgument) {
  platform::testing::TempFolder folder;
  platform::ClearRecentDebugOutput();
  platform::SetSetting("DocumentOpener", "");
  platform::SetSetting("BrowserOpener", "");
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof(info);
  info.lpVerb = u"open";
  info.lpFile = u"\\My Documents\\route.txt";
  info.nShow = SW_SHOW;
  ASSERT_TRUE(ShellExecuteExW(&info));
  EXPECT_GT(info.hInstApp, 32u);
  char16_t page[] = u"\"\\Program Files\\Help\\index.htm\"";
  PROCESS_INFORMATION process{};
  ASSERT_TRUE(CreateProcessW(u"iexplore.exe", page, nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                             nullptr, &process));
  auto log = platform::RecentDebugOutput();
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[log.size() - 2], u"ShellExecuteEx open \\My Documents\\route.txt\n");
  EXPECT_EQ(log.back(), u"CreateProcess iexplore.exe \"\\Program Files\\Help\\index.htm\"\n");
  EXPECT_FALSE(ShellExecuteExW(nullptr));

  // A set opener gets the path as one argument: touch makes a file of exactly that
  // name, shell characters and all, and nothing else runs.
  std::string odd = folder.path() + "/a b;touch hacked $(touch hacked)";
  chdir(folder.path().c_str());
  platform::SetSetting("BrowserOpener", "/usr/bin/touch");
  std::u16string argument = platform::FromUtf8(odd);
  ASSERT_TRUE(CreateProcessW(u"iexplore.exe", argument.data(), nullptr, nullptr, FALSE, 0,
                             nullptr, nullptr, nullptr, nullptr));
  EXPECT_TRUE(WaitForFile(odd));
  struct stat st {};
  EXPECT_NE(stat((folder.path() + "/hacked").c_str(), &st), 0);
  chdir("/");
  platform::SetSetting("DocumentOpener", "/no/such/opener");
  info.lpFile = u"x";
  EXPECT_FALSE(ShellExecuteExW(&info));
  platform::SetSetting("DocumentOpener", "");
  platform::SetSetting("BrowserOpener", "");
}

}  // namespace
}  // namespace ctltest

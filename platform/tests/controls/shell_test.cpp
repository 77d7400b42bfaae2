// The shell's calls: the input panel, full screen and the logged openers.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "controls_fixture.h"
#include "platform/debug_output.h"
#include "platform/display.h"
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
  ASSERT_GE(log.size(), 3u);
  EXPECT_EQ(log[log.size() - 3], u"ShellExecuteEx open \\My Documents\\route.txt\n");
  EXPECT_EQ(log[log.size() - 2], u"CreateProcess iexplore.exe \"\\Program Files\\Help\\index.htm\"\n");
  EXPECT_EQ(log.back().rfind(u"No browser started: ", 0), 0u);  // no desktop in the tests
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


// An environment variable set (or removed, for nullptr) for one scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_)
      setenv(name_.c_str(), old_->c_str(), 1);
    else
      unsetenv(name_.c_str());
  }

 private:
  std::string name_;
  std::optional<std::string> old_;
};

std::string LastLine() {
  auto log = platform::RecentDebugOutput();
  return log.empty() ? std::string() : platform::ToUtf8(log.back());
}

// Which program opens web pages: the setting when there is one, else the desktop's
// opener only when the program shows its screen on a desktop; the log says why not.
TEST(Shell, TheBrowserOpenerIsTheSettingOrTheDesktopsAndNoneHeadless) {
  platform::testing::TempFolder folder;  // the openers' log goes there
  const struct {
    const char* setting;
    const char* display;
    const char* backend;
    const char* opener;
    const char* reason;
  } cases[] = {
      {"", nullptr, "x11", "", "there is no desktop (DISPLAY is not set)"},
      {"", "", "x11", "", "there is no desktop (DISPLAY is not set)"},
      {"", ":91", "headless", "", "the program runs headless (display_backend)"},
      {"", ":91", "x11", "xdg-open", ""},
      {"/opt/browse", nullptr, "headless", "/opt/browse", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.setting) + " " + (c.display ? c.display : "-") + " " + c.backend);
    ScopedEnv display("DISPLAY", c.display);
    platform::SetSetting("BrowserOpener", c.setting);
    platform::SetSetting("display_backend", c.backend);
    std::u16string reason;
    EXPECT_EQ(platform::BrowserOpener(reason), c.opener);
    EXPECT_EQ(platform::ToUtf8(reason), c.reason);
    if (*c.opener) continue;
    platform::ClearRecentDebugOutput();
    char16_t page[] = u"/p/help/en/quor210.htm";
    EXPECT_TRUE(CreateProcessW(u"iexplore.exe", page, nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr,
                               nullptr));
    EXPECT_EQ(LastLine(), std::string("No browser started: ") + c.reason + "\n");
  }
  platform::SetSetting("BrowserOpener", "/no/such/browser");
  char16_t page[] = u"/p/help/en/quor210.htm";
  EXPECT_FALSE(CreateProcessW(u"iexplore.exe", page, nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr,
                              nullptr));
  EXPECT_EQ(LastLine(), "The browser opener /no/such/browser cannot be started\n");
  platform::SetSetting("BrowserOpener", "");
  platform::SetSetting("display_backend", "");
}

// What the opener a page was handed to reports through a FIFO: its process id, its
// argument count and arguments, and then it waits for a line on a second FIFO.
struct TOpened {
  pid_t pid = 0;
  std::vector<std::string> arguments;
};

TOpened ReadReport(const std::string& fifo) {
  std::ifstream in(fifo);  // blocks until the opener opens it: the event of its start
  TOpened opened;
  std::string line;
  std::getline(in, line);
  opened.pid = static_cast<pid_t>(std::atoi(line.c_str()));
  std::getline(in, line);
  const int count = std::atoi(line.c_str());
  for (int i = 0; i < count && std::getline(in, line); ++i) opened.arguments.push_back(line);
  return opened;
}

std::string SignalsBlocked(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("SigBlk:", 0) == 0) return line.substr(7);
  return "?";
}

// A process collected by its parent is gone; a zombie still answers kill(pid, 0). No
// event tells this process that another thread of it has collected a child, so this
// looks again until a generous limit.
bool Collected(pid_t pid) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < limit) {
    if (kill(pid, 0) != 0 && errno == ESRCH) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

// The opener (the setting, or xdg-open found on PATH on a desktop) gets the page as its
// one argument, runs on while CreateProcess has returned, in a session of its own with
// no signal blocked, and is collected when it ends.
TEST(Shell, TheBrowserOpenerGetsThePageAloneRunsOnItsOwnAndIsCollected) {
  platform::testing::TempFolder folder;
  const std::string report = folder.path() + "/report", release = folder.path() + "/release";
  ASSERT_EQ(mkfifo(report.c_str(), 0600), 0);
  ASSERT_EQ(mkfifo(release.c_str(), 0600), 0);
  const std::string recorder = folder.path() + "/xdg-open";
  std::ofstream(recorder) << "#!/bin/sh\n{ echo $$; echo $#; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > '"
                          << report << "'\nread line < '" << release << "'\n";
  ASSERT_EQ(chmod(recorder.c_str(), 0700), 0);

  const std::string odd = folder.path() + "/help/en/a b;touch hacked $(touch hacked).htm";
  const struct {
    const char* name;
    std::string setting;
    const char* display;
    const char* backend;
    std::u16string command_line;
  } cases[] = {
      {"the setting, headless", recorder, nullptr, "headless", platform::FromUtf8(odd)},
      {"the setting, a quoted page", recorder, nullptr, "headless", u"\"" + platform::FromUtf8(odd) + u"\""},
      {"xdg-open on PATH, on a desktop", "", ":91", "x11", platform::FromUtf8(odd)},
  };
  ScopedEnv path("PATH", (folder.path() + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "")).c_str());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedEnv display("DISPLAY", c.display);
    platform::SetSetting("BrowserOpener", c.setting);
    platform::SetSetting("display_backend", c.backend);
    // The UI thread blocks the stop signals; the opener must not inherit that.
    sigset_t stops, old;
    sigemptyset(&stops);
    sigaddset(&stops, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stops, &old);
    std::u16string line = c.command_line;
    const BOOL started =
        CreateProcessW(u"iexplore.exe", line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, nullptr);
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    ASSERT_TRUE(started);
    const TOpened opened = ReadReport(report);  // CreateProcess returned before it ended
    ASSERT_GT(opened.pid, 0);
    EXPECT_EQ(opened.arguments, std::vector<std::string>{odd});
    EXPECT_EQ(getsid(opened.pid), opened.pid) << "a session of its own";
    EXPECT_EQ(SignalsBlocked(opened.pid), "\t0000000000000000");
    std::ofstream(release) << "go\n";
    EXPECT_TRUE(Collected(opened.pid)) << "left a zombie";
  }
  struct stat st {};
  EXPECT_NE(stat((folder.path() + "/hacked").c_str(), &st), 0);
  EXPECT_NE(stat("hacked", &st), 0);
  platform::SetSetting("BrowserOpener", "");
  platform::SetSetting("display_backend", "");
}

}  // namespace
}  // namespace ctltest

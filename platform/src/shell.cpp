#include "platform/shell.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/debug_output.h"
#include "platform/display.h"
#include "platform/metrics.h"
#include "platform/settings.h"
#include "platform/utf16.h"

extern char** environ;

namespace platform {
namespace {

std::atomic<bool> g_task_bar{true};
std::atomic<bool> g_sip_button{true};
std::atomic<bool> g_start_icon{true};
// The window the panel was raised for.
std::atomic<HWND> g_panel_for{0};

}  // namespace

// The task bar's window follows the shown state (task_bar.cpp).
void ShowTaskBarWindow(bool show);
// The input panel's window follows the panel's state (input_panel.cpp).
void ShowInputPanelWindow(bool up);

namespace {

void Log(const std::u16string& line) { OutputDebugStringW((line + u"\n").c_str()); }

std::u16string OrEmpty(LPCWSTR text) { return text ? std::u16string(text) : std::u16string(); }

// The browser is asked for a page with one argument; quotes around it are dropped.
std::u16string Unquote(std::u16string s) {
  while (!s.empty() && s.front() == u' ') s.erase(s.begin());
  while (!s.empty() && s.back() == u' ') s.pop_back();
  if (s.size() >= 2 && s.front() == u'"' && s.back() == u'"') s = s.substr(1, s.size() - 2);
  return s;
}

}  // namespace

void FitToInputPanel(HWND hwnd) {
  if (!IsWindow(hwnd) || (GetWindowLongW(hwnd, GWL_STYLE) & WS_CHILD)) return;
  const RECT desktop = VisibleDesktopRect();
  RECT place{};
  GetWindowRect(hwnd, &place);
  if (place.top != desktop.top || place.left != desktop.left || place.right != desktop.right) return;
  const int below = IsInputPanelUp() ? 0 : GetSystemMetrics(SM_CYMENU);
  const int height = desktop.bottom - desktop.top - below;
  if (place.bottom - place.top == height) return;
  SetWindowPos(hwnd, 0, 0, 0, desktop.right - desktop.left, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

bool IsTaskBarShown() { return g_task_bar.load(); }
bool IsInputPanelButtonShown() { return g_sip_button.load(); }
bool IsStartIconShown() { return g_start_icon.load(); }

bool RunOpener(const std::string& program, const std::string& argument) {
  // posix_spawn runs the program itself: no shell reads the path. A bare name is looked
  // up on PATH, as a desktop's opener ("xdg-open") is named.
  std::vector<char*> argv{const_cast<char*>(program.c_str()), const_cast<char*>(argument.c_str()),
                          nullptr};
  // The opener outlives the program, so it gets no signal mask of ours (the UI thread
  // blocks the stop signals) and a session of its own, out of reach of the terminal's
  // Ctrl+C that stops the program.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSID);
  pid_t pid = 0;
  const bool bare = program.find('/') == std::string::npos;
  const int error = bare ? posix_spawnp(&pid, program.c_str(), nullptr, &attributes, argv.data(), environ)
                         : posix_spawn(&pid, program.c_str(), nullptr, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  if (error != 0) return false;
  // The opener runs on its own; a thread collects its end so that it leaves no zombie.
  std::thread([pid] {
    int status = 0;
    waitpid(pid, &status, 0);
  }).detach();
  return true;
}

std::string BrowserOpener(std::u16string& reason) {
  std::string opener = GetSetting("BrowserOpener");
  if (!opener.empty()) return opener;
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) {
    reason = u"there is no desktop (DISPLAY is not set)";
    return {};
  }
  // Only a program that shows its screen on the desktop sends pages there: a headless
  // run (a test on a developer's desktop) opens no browser window.
  if (ChosenDisplayBackend() != DisplayBackend::kX11) {
    reason = u"the program runs headless (display_backend)";
    return {};
  }
  return kDesktopBrowserOpener;
}

}  // namespace platform

BOOL SHSipPreference(HWND hwnd, SIPSTATE state) {
  if (state != SIP_UP && state != SIP_DOWN && state != SIP_FORCEDOWN) return TRUE;
  bool up = state == SIP_UP;
  if (platform::IsInputPanelUp() == up) return TRUE;
  platform::SetInputPanelUp(up);
  platform::g_panel_for = up ? hwnd : 0;
  platform::ShowInputPanelWindow(up);
  EnumWindows(
      [](HWND hwnd, LPARAM) {
        SendMessageW(hwnd, WM_SETTINGCHANGE, SPI_SETSIPINFO, 0);
        return TRUE;
      },
      0);
  return TRUE;
}

BOOL SHFullScreen(HWND, DWORD flags) {
  if (flags & SHFS_SHOWTASKBAR) platform::g_task_bar = true;
  if (flags & SHFS_HIDETASKBAR) platform::g_task_bar = false;
  if (flags & SHFS_SHOWSIPBUTTON) platform::g_sip_button = true;
  if (flags & SHFS_HIDESIPBUTTON) platform::g_sip_button = false;
  if (flags & SHFS_SHOWSTARTICON) platform::g_start_icon = true;
  if (flags & SHFS_HIDESTARTICON) platform::g_start_icon = false;
  platform::ShowTaskBarWindow(platform::g_task_bar.load());
  return TRUE;
}

BOOL SHHandleWMActivate(HWND hwnd, WPARAM wParam, LPARAM, SHACTIVATEINFO* info, DWORD) {
  if (info != nullptr && LOWORD(wParam) == WA_INACTIVE) info->hwndLastFocus = hwnd;
  // Active again after another window asked for the panel (a dialog that raised it
  // for its edits): the panel was that window's and goes down. One of this window's
  // own (its menu bar's button, a child) keeps it.
  const HWND asked = platform::g_panel_for.load();
  const bool own = asked == hwnd || IsChild(hwnd, asked) || GetWindow(asked, GW_OWNER) == hwnd;
  if (LOWORD(wParam) != WA_INACTIVE && platform::IsInputPanelUp() && asked != 0 && !own)
    SHSipPreference(hwnd, SIP_DOWN);
  return TRUE;
}

BOOL SHHandleWMSettingChange(HWND hwnd, WPARAM wParam, LPARAM, SHACTIVATEINFO* info) {
  if (wParam != SPI_SETSIPINFO) return TRUE;
  if (info != nullptr) info->flags = (info->flags & ~1u) | (platform::IsInputPanelUp() ? 1u : 0u);
  platform::FitToInputPanel(hwnd);
  return TRUE;
}

BOOL ShellExecuteExW(SHELLEXECUTEINFOW* info) {
  if (info == nullptr || info->lpFile == nullptr) return FALSE;
  std::u16string verb = info->lpVerb ? info->lpVerb : u"open";
  platform::Log(u"ShellExecuteEx " + verb + u" " + info->lpFile);
  info->hInstApp = 33;  // above 32: success
  std::string opener = platform::GetSetting("DocumentOpener");
  if (opener.empty()) return TRUE;
  return platform::RunOpener(opener, platform::ToUtf8(info->lpFile)) ? TRUE : FALSE;
}

BOOL CreateProcessW(LPCWSTR application, LPWSTR command_line, void*, void*, BOOL, DWORD, void*,
                    LPCWSTR, void*, PROCESS_INFORMATION* process_info) {
  std::u16string program = platform::OrEmpty(application);
  std::u16string arguments = platform::OrEmpty(command_line);
  platform::Log(u"CreateProcess " + program + u" " + arguments);
  if (process_info != nullptr) *process_info = PROCESS_INFORMATION{};
  std::u16string lower = program;
  for (char16_t& c : lower)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  if (lower.size() < 12 || lower.compare(lower.size() - 12, 12, u"iexplore.exe") != 0) return TRUE;
  std::u16string reason;
  const std::string opener = platform::BrowserOpener(reason);
  if (opener.empty()) {
    platform::Log(u"No browser started: " + reason);
    return TRUE;
  }
  if (platform::RunOpener(opener, platform::ToUtf8(platform::Unquote(arguments)))) return TRUE;
  platform::Log(u"The browser opener " + platform::FromUtf8(opener) + u" cannot be started");
  return FALSE;
}

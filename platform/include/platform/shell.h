// The shell's calls: the input panel, full screen, activation helpers, and opening
// documents and web pages.
//
// Opening is logged ("ShellExecuteEx open <file>", "CreateProcess <program> <args>" on
// the debugger output) and answers success. A document is opened only when the setting
// "DocumentOpener" names a local program for it; a web page goes to "BrowserOpener",
// which defaults to the desktop's opener (xdg-open) when the program shows its screen
// on a desktop, and to nothing headless (the log says why). The opener is executed
// directly, with the path as its one argument, never through a command interpreter, so
// no character of a path can start anything; it is not waited for, and a thread of ours
// collects its end.
#pragma once

#include <string>

#include "platform/screen.h"
#include "platform/types.h"
#include "platform/window.h"
#include "platform/window_position.h"

// The input panel.
constexpr UINT SPI_SETSIPINFO = 0xE0;
enum SIPSTATE { SIP_UP = 1, SIP_DOWN = 2, SIP_FORCEDOWN = 3, SIP_UNCHANGED = 0, SIP_INPUTDIALOG = 4 };
// Raises (SIP_UP) or lowers (SIP_DOWN, SIP_FORCEDOWN) the panel for hwnd and sends
// WM_SETTINGCHANGE(SPI_SETSIPINFO) to this thread's top-level windows when it moved.
BOOL SHSipPreference(HWND hwnd, SIPSTATE state);

// Full screen: which shell parts show.
constexpr DWORD SHFS_SHOWTASKBAR = 0x0001;
constexpr DWORD SHFS_HIDETASKBAR = 0x0002;
constexpr DWORD SHFS_SHOWSIPBUTTON = 0x0004;
constexpr DWORD SHFS_HIDESIPBUTTON = 0x0008;
constexpr DWORD SHFS_SHOWSTARTICON = 0x0010;
constexpr DWORD SHFS_HIDESTARTICON = 0x0020;
BOOL SHFullScreen(HWND hwnd, DWORD flags);

// What the activation helpers keep between calls (12 bytes: 32-bit handles).
struct SHACTIVATEINFO {
  DWORD cbSize;
  HWND hwndLastFocus;
  DWORD flags;  // bit 0: the panel was up, bit 1: it was up at deactivation
};
// Both answer TRUE. SHHandleWMActivate records the window as it is deactivated; as it
// is activated while the panel is up for another window that is neither it, its child
// nor owned by it (a dialog that raised it for its edits), it lowers the panel.
BOOL SHHandleWMActivate(HWND hwnd, WPARAM wParam, LPARAM lParam, SHACTIVATEINFO* info,
                        DWORD flags);
// For SPI_SETSIPINFO (the input panel moved) it also records the panel's state in info
// and fits a top-level window that spans the visible desktop's width from its top to
// the space the panel leaves (FitToInputPanel).
BOOL SHHandleWMSettingChange(HWND hwnd, WPARAM wParam, LPARAM lParam, SHACTIVATEINFO* info);

constexpr ULONG SEE_MASK_NOCLOSEPROCESS = 0x00000040;
struct SHELLEXECUTEINFOW {
  DWORD cbSize;
  ULONG fMask;
  HWND hwnd;
  LPCWSTR lpVerb;
  LPCWSTR lpFile;
  LPCWSTR lpParameters;
  LPCWSTR lpDirectory;
  int nShow;
  HINSTANCE hInstApp;
  LPVOID lpIDList;
  LPCWSTR lpClass;
  uint32_t hkeyClass;
  DWORD dwHotKey;
  HANDLE hIcon;
  HANDLE hProcess;
};
// Logs the verb and file; starts the "DocumentOpener" program on it when one is set.
// FALSE for a null record or file, or when the set opener cannot be started.
BOOL ShellExecuteExW(SHELLEXECUTEINFOW* info);

struct PROCESS_INFORMATION {
  HANDLE hProcess;
  HANDLE hThread;
  DWORD dwProcessId;
  DWORD dwThreadId;
};
// Logs the program and its arguments; for the browser ("iexplore.exe") starts the
// browser opener (BrowserOpener below) on the arguments (one path), or logs why none
// is started. Other programs are only logged. Answers TRUE unless the opener cannot be
// started (that is logged too).
BOOL CreateProcessW(LPCWSTR application, LPWSTR command_line, void* process_attributes,
                    void* thread_attributes, BOOL inherit_handles, DWORD creation_flags,
                    void* environment, LPCWSTR directory, void* startup_info,
                    PROCESS_INFORMATION* process_info);

namespace platform {
// The task bar: a strip along the top of the screen (TaskBarRect) with the start icon,
// the active window's title and, when that window has kCaptionOkStyle, an OK button
// whose tap posts WM_COMMAND(IDOK) to it. It never takes the activation. StartTaskBar
// makes it on the calling thread (once; SHCreateMenuBar and the X11 display start it);
// SHFullScreen hides and shows it.
constexpr DWORD kCaptionOkStyle = 0x80000000u;  // an extended style
HWND StartTaskBar();
// The task bar, 0 when there is none.
HWND TaskBarWindow();
// Whether the OK button shows, and where (screen coordinates; empty when it does not).
bool TaskBarShowsOk();
RECT TaskBarOkRect();
// What a tap on the OK button does (nothing when it does not show).
void PressTaskBarOk();
// The window manager's request to close the program's window: the OK button's tap when
// the active window has one, else WM_CLOSE to the active window.
void TaskBarCloseRequest();

bool IsTaskBarShown();
bool IsInputPanelButtonShown();

// The input panel's window: a keyboard over InputPanelRect while the panel is up
// (SHSipPreference raises and lowers it; the menu bar's input-panel button does so),
// topmost, never active. Its layouts are Russian, Ukrainian and English, the device's
// language's first (the setting "language", else LC_ALL, LC_MESSAGES, LANG); a key
// showing the layout's name switches to the next. A tap on a key types into the focus
// window as the keyboard does: a character as WM_CHAR, Backspace, Enter and Space by
// their key codes; the shift key makes the next letter a capital. The key under the
// stylus shows pressed. 0 while the panel was never raised.
HWND InputPanelWindow();
// A top-level window as wide as the visible desktop with its top at the desktop's top
// gets the height window creation gives such a window: down to the panel while it is
// up, down to the menu bar while it is down. Other windows stay as they are.
void FitToInputPanel(HWND hwnd);
bool IsStartIconShown();
// Starts program with the one argument, directly (no shell; a name without '/' is
// looked up on PATH), in a session of its own, without waiting; false when it cannot.
bool RunOpener(const std::string& program, const std::string& argument);

// The desktop's opener of web pages and documents.
inline constexpr const char* kDesktopBrowserOpener = "xdg-open";
// The program that opens web pages: the "BrowserOpener" setting when one is set, else
// kDesktopBrowserOpener when DISPLAY is set and the program shows its screen there (the
// X11 backend is chosen); empty otherwise, with reason saying why.
std::string BrowserOpener(std::u16string& reason);
}  // namespace platform

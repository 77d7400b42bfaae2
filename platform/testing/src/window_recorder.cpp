/*
 * Records what the window manager sends to test windows and resets the shared state between tests.
 * A message reaches the window procedure, which names the window, adds a line to the trace, offers
 * the message to the behaviour registered under that name and otherwise falls back to
 * DefWindowProcW. Trace, names and behaviours are process-wide, so a test has to run between
 * BeginWindowTest and EndWindowTest to start with an empty trace and no behaviours.
 */
#include <gtest/gtest.h>

#include "platform/testing/window_recorder.h"

#include <cstdio>

#include "platform/utf16.h"

namespace wmtest {

std::vector<std::string>& Trace() {
  static std::vector<std::string> trace;
  return trace;
}

std::map<HWND, std::string>& Names() {
  static std::map<HWND, std::string> names;
  return names;
}

std::map<std::string, Behaviour>& Behaviours() {
  static std::map<std::string, Behaviour> b;
  return b;
}

// Null reads as "-", and a handle that never came through WM_NCCREATE of a recorder window as "?".
std::string NameOf(HWND hwnd) {
  if (hwnd == 0) return "-";
  auto it = Names().find(hwnd);
  return it == Names().end() ? "?" : it->second;
}

namespace {

// Returns the trace line for a message, or an empty string for one that is not recorded.
std::string Describe(HWND hwnd, UINT m, WPARAM w, LPARAM l) {
  const std::string me = NameOf(hwnd);
  char buf[128];
  switch (m) {
    case WM_NCCREATE: return me + " NCCREATE";
    case WM_CREATE: return me + " CREATE";
    case WM_SIZE:
      // The low word is the width: 0x00320064 gives " SIZE 100x50".
      std::snprintf(buf, sizeof buf, " SIZE %dx%d", LOWORD(l), HIWORD(l));
      return me + buf;
    case WM_MOVE:
      // The signed macros keep positions left of or above the origin negative, where LOWORD would
      // turn -5 into 65531.
      std::snprintf(buf, sizeof buf, " MOVE %d,%d", GET_X_LPARAM(l), GET_Y_LPARAM(l));
      return me + buf;
    case WM_SHOWWINDOW: return me + " SHOWWINDOW " + std::to_string(w);
    case WM_ACTIVATE: return me + " ACTIVATE " + std::to_string(LOWORD(w)) + " " + NameOf(static_cast<HWND>(l));
    case WM_NCACTIVATE: return me + " NCACTIVATE " + std::to_string(w);
    case WM_SETFOCUS: return me + " SETFOCUS " + NameOf(static_cast<HWND>(w));
    case WM_KILLFOCUS: return me + " KILLFOCUS " + NameOf(static_cast<HWND>(w));
    case WM_CAPTURECHANGED: return me + " CAPTURECHANGED " + NameOf(static_cast<HWND>(l));
    case WM_DESTROY: return me + " DESTROY";
    case WM_NCDESTROY: return me + " NCDESTROY";
    case WM_ENABLE: return me + " ENABLE " + std::to_string(w);
    case WM_TIMER: return me + " TIMER " + std::to_string(w);
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_MOUSEMOVE: {
      const char* n = m == WM_LBUTTONDOWN ? "DOWN" : m == WM_LBUTTONUP ? "UP" : m == WM_MOUSEMOVE ? "MOVE_" : "DBLCLK";
      std::snprintf(buf, sizeof buf, " %s %d,%d mk%u", n, GET_X_LPARAM(l), GET_Y_LPARAM(l),
                    static_cast<unsigned>(w));
      return me + buf;
    }
    case WM_KEYDOWN: return me + " KEYDOWN " + std::to_string(w);
    case WM_KEYUP: return me + " KEYUP " + std::to_string(w);
    case WM_CHAR: {
      // A character as UTF-8; half of a surrogate pair, which has none, by its code.
      const char16_t c = static_cast<char16_t>(w);
      if (c >= 0xD800 && c < 0xE000) {
        std::snprintf(buf, sizeof buf, " CHAR U+%04X", static_cast<unsigned>(c));
        return me + buf;
      }
      return me + " CHAR " + platform::ToUtf8(&c, 1);
    }
    case WM_MOUSEWHEEL:
      std::snprintf(buf, sizeof buf, " WHEEL %d mk%u", GET_WHEEL_DELTA_WPARAM(w), LOWORD(w));
      return me + buf;
  }
  // Private messages are written relative to WM_USER, so WM_USER + 5 becomes "USER+5"; offsets
  // from 0x100 on are left out.
  if (m >= WM_USER && m < WM_USER + 0x100) return me + " USER+" + std::to_string(m - WM_USER);
  return "";
}

LRESULT CALLBACK_Recorder(HWND hwnd, UINT m, WPARAM w, LPARAM l) {
  // The name has to be stored before Describe runs, or the window's own NCCREATE line would start
  // with "?".
  if (m == WM_NCCREATE) {
    const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(l);
    Names()[hwnd] = platform::ToUtf8(cs->lpszName);
  }
  const std::string line = Describe(hwnd, m, w, l);
  // The line is written before the behaviour runs, so a handled message is in the trace too, ahead
  // of whatever the behaviour causes.
  if (!line.empty()) Trace().push_back(line);
  auto it = Behaviours().find(NameOf(hwnd));
  if (it != Behaviours().end()) {
    LRESULT result = 0;
    // Calling a copy keeps the running function alive when it assigns a new behaviour to its own
    // entry.
    Behaviour b = it->second;  // may replace itself
    if (b(hwnd, m, w, l, &result)) return result;
  }
  return DefWindowProcW(hwnd, m, w, l);
}

}  // namespace

void RegisterRecorder() {
  // The initialiser of a function's static runs once, so later calls register nothing.
  static bool done = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = CALLBACK_Recorder;
    wc.hInstance = kModule;
    wc.lpszClassName = u"Recorder";
    RegisterClassW(&wc);
    wc.style = CS_DBLCLKS;
    wc.lpszClassName = u"RecorderDbl";
    RegisterClassW(&wc);
    return true;
  }();
  (void)done;
}

HWND Make(const char16_t* name, DWORD style, int x, int y, int w, int h, HWND parent,
          DWORD ex_style, const char16_t* cls, int id) {
  RegisterRecorder();
  return CreateWindowExW(ex_style, cls, name, style, x, y, w, h, parent,
                         static_cast<HMENU>(id), kModule, nullptr);
}

std::vector<std::string> TakeTrace() {
  std::vector<std::string> t;
  t.swap(Trace());
  return t;
}

void BeginWindowTest() {
  platform::UseDrivenClock(100000);
  platform::ResetInput();
  Trace().clear();
  Behaviours().clear();
}

void EndWindowTest() {
  // Behaviours may refer to locals of a test body that has ended, so they go before DestroyWindow
  // sends its messages.
  Behaviours().clear();
  std::vector<HWND> all;
  // Handles are collected first and destroyed afterwards, so the set of windows does not change
  // while it is enumerated.
  EnumWindows([](HWND h, LPARAM l) {
    reinterpret_cast<std::vector<HWND>*>(l)->push_back(h);
    return TRUE;
  }, reinterpret_cast<LPARAM>(&all));
  for (HWND h : all) DestroyWindow(h);
  MSG m;
  while (PeekMessageW(&m, 0, 0, 0, PM_REMOVE)) {
  }
  platform::ResetInput();
  platform::SetSetting("ScreenWidth", "");
  platform::SetSetting("ScreenHeight", "");
  platform::SetSetting("Dpi", "");
  platform::SetInputPanelUp(false);
  platform::UseRealClock();
  // Cleared last, because destroying the windows above adds lines of its own.
  Trace().clear();
}

void WindowTest::SetUp() { BeginWindowTest(); }

void WindowTest::TearDown() { EndWindowTest(); }

}  // namespace wmtest

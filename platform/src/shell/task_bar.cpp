// The shell's task bar: the strip along the top of the screen.
#include <atomic>
#include <mutex>
#include <string>

#include "controls/control_support.h"
#include "platform/focus.h"
#include "platform/gdi.h"
#include "platform/painting.h"
#include "platform/message_box.h"
#include "platform/screen.h"
#include "platform/shell.h"
#include "start16.h"
#include "start32.h"
#include "window_hooks.h"
#include "window_tree.h"

namespace platform {
namespace {

constexpr char16_t kTaskBarClass[] = u"ShellTaskBar";
constexpr int kStartIconWidth96 = 26;
constexpr int kOkButtonWidth96 = 30;
constexpr int kMargin96 = 4;
constexpr COLORREF kBarColour = RGB(0x10, 0x24, 0x6A);
constexpr COLORREF kTextColour = RGB(0xFF, 0xFF, 0xFF);

// Set by StartTaskBar and cleared at WM_DESTROY. Readers go through LiveTaskBar, which treats a
// handle that is no longer a window as none.
std::atomic<HWND> g_task_bar{0};
bool g_ok_pressed = false;  // the stylus went down on the OK button (UI thread only)

HWND LiveTaskBar() {
  HWND h = g_task_bar.load();
  return h != 0 && IsWindow(h) ? h : 0;
}

// The window the bar speaks of: the active one, never a shell strip.
HWND Subject() { return GetActiveWindow(); }

// The OK button belongs to the active window: it appears when that window's extended style has
// kCaptionOkStyle. No active window means no button.
bool SubjectHasOk(HWND subject) {
  return subject != 0 &&
         (static_cast<DWORD>(GetWindowLongW(subject, GWL_EXSTYLE)) & kCaptionOkStyle) != 0;
}

RECT OkRect(HWND bar) {
  RECT client{};
  GetClientRect(bar, &client);
  return RECT{client.right - ScaleToScreen(kOkButtonWidth96), 0, client.right, client.bottom};
}

// Gives 0 when the icon is hidden, so the title moves left into its place.
int StartIconRight() { return IsStartIconShown() ? ScaleToScreen(kStartIconWidth96) : 0; }

// The start button: the project's compass rose (resources/platform/art.txt), the large
// one once the screen has room for it, centred in the button's place.
void DrawStartIcon(HDC dc, const RECT& client) {
  // The art is drawn at its own size, not stretched, so the large one is taken once the small
  // one's scaled width reaches it.
  const bool large = ScaleToScreen(kStart16Width) >= kStart32Width;
  const int side = large ? kStart32Width : kStart16Width;
  const uint32_t* pixels = large ? kStart32Pixels : kStart16Pixels;
  const uint32_t key = large ? kStart32Key : kStart16Key;
  const int x = (ScaleToScreen(kStartIconWidth96) - side) / 2;
  const int y = (client.bottom - client.top - side) / 2;
  for (int row = 0; row < side; ++row) {
    for (int column = 0; column < side; ++column) {
      const uint32_t rgb = pixels[row * side + column];
      // Pixels of the key colour are skipped and leave the bar's colour showing. The others are
      // packed red, green, blue from the top: 0x10246A gives RGB(0x10, 0x24, 0x6A).
      if (rgb != key) SetPixel(dc, x + column, y + row, RGB(rgb >> 16, (rgb >> 8) & 0xFF, rgb & 0xFF));
    }
  }
}

// A pressed button swaps the face and text colours.
void DrawOkButton(HDC dc, const RECT& r, bool pressed) {
  RECT inner{r.left + ScaleToScreen(3), r.top + ScaleToScreen(4), r.right - ScaleToScreen(3),
             r.bottom - ScaleToScreen(4)};
  HBRUSH face = CreateSolidBrush(pressed ? kTextColour : kBarColour);
  FillRect(dc, &inner, face);
  DeleteObject(face);
  HBRUSH frame = CreateSolidBrush(kTextColour);
  FrameRect(dc, &inner, frame);
  DeleteObject(frame);
  SetTextColor(dc, pressed ? kBarColour : kTextColour);
  controls::DrawLine(dc, inner, u"ok", 1, true);
}

void Paint(HWND hwnd, HDC dc) {
  RECT client{};
  GetClientRect(hwnd, &client);
  HBRUSH back = CreateSolidBrush(kBarColour);
  FillRect(dc, &client, back);
  DeleteObject(back);
  // Before the OK button: its caption would otherwise fill its face with the text
  // background, a white square.
  SetBkMode(dc, TRANSPARENT);
  if (IsStartIconShown()) DrawStartIcon(dc, client);
  const HWND subject = Subject();
  RECT title = client;
  title.left = StartIconRight() + ScaleToScreen(kMargin96);
  if (SubjectHasOk(subject)) {
    const RECT ok = OkRect(hwnd);
    // Ends the title short of the button so that a long one can't run under it.
    title.right = ok.left - ScaleToScreen(kMargin96);
    DrawOkButton(dc, ok, g_ok_pressed);
  }
  if (subject == 0) return;
  char16_t text[256] = {};
  GetWindowTextW(subject, text, 256);
  // Set again because DrawOkButton leaves its own text colour behind, which is the bar's colour
  // while pressed.
  SetTextColor(dc, kTextColour);
  controls::DrawLine(dc, title, text, 0, true);
}

bool OnOk(HWND hwnd, LPARAM point) {
  const RECT ok = OkRect(hwnd);
  const POINT p{GET_X_LPARAM(point), GET_Y_LPARAM(point)};
  return SubjectHasOk(Subject()) && PtInRect(&ok, p);
}

// The OK button acts on release: the press is remembered and captured, and it counts only if the
// stylus comes up on the button.
LRESULT TaskBarProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT:
      return controls::PaintControl(hwnd, Paint);
    case WM_ERASEBKGND:
      return 1;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      if (OnOk(hwnd, lParam)) {
        g_ok_pressed = true;
        // Brings the release here even when the stylus has left the bar.
        SetCapture(hwnd);
        const RECT ok = OkRect(hwnd);
        InvalidateRect(hwnd, &ok, TRUE);
      }
      return 0;
    case WM_LBUTTONUP: {
      if (!g_ok_pressed) return 0;
      // Cleared before ReleaseCapture, whose WM_CAPTURECHANGED would otherwise take the press as
      // interrupted and repaint the whole bar.
      g_ok_pressed = false;
      if (GetCapture() == hwnd) ReleaseCapture();
      const RECT ok = OkRect(hwnd);
      InvalidateRect(hwnd, &ok, TRUE);
      // OnOk asks again about the active window, which may have changed since the press.
      if (OnOk(hwnd, lParam)) PressTaskBarOk();
      return 0;
    }
    case WM_CAPTURECHANGED:
      // Capture was lost in mid-press, so the press is dropped without acting.
      if (g_ok_pressed) {
        g_ok_pressed = false;
        InvalidateRect(hwnd, nullptr, TRUE);
      }
      return 0;
    case WM_DESTROY: {
      HWND expected = hwnd;
      // Clears the handle only while it still names this window, so a newer bar's handle survives.
      g_task_bar.compare_exchange_strong(expected, 0);
      return 0;
    }
    default:
      return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

void RegisterTaskBarClass() {
  static std::once_flag once;
  std::call_once(once, [] { controls::RegisterControlClass(kTaskBarClass, TaskBarProc, 0); });
}

}  // namespace

// Does nothing when there is no bar or when called from a thread other than the bar's.
void RefreshTaskBar() {
  const HWND bar = LiveTaskBar();
  if (bar != 0 && wm::WindowThread(bar) == CurrentThreadId()) InvalidateRect(bar, nullptr, TRUE);
}

// Safe to repeat: a live bar is returned as it is. A new one stays hidden if IsTaskBarShown says
// so, and 0 means it couldn't be created.
HWND StartTaskBar() {
  if (HWND bar = LiveTaskBar()) return bar;
  RegisterTaskBarClass();
  const RECT strip = TaskBarRect();
  HWND bar = CreateWindowExW(WS_EX_TOPMOST | WS_EX_NOACTIVATE, kTaskBarClass, u"", WS_POPUP,
                             strip.left, strip.top, strip.right - strip.left,
                             strip.bottom - strip.top, 0, 0, 0, nullptr);
  if (bar == 0) return 0;
  g_task_bar = bar;
  if (IsTaskBarShown()) ShowWindow(bar, SW_SHOWNA);
  return bar;
}

HWND TaskBarWindow() { return LiveTaskBar(); }

void ShowTaskBarWindow(bool show) {
  const HWND bar = LiveTaskBar();
  if (bar == 0 || wm::WindowThread(bar) != CurrentThreadId()) return;
  ShowWindow(bar, show ? SW_SHOWNA : SW_HIDE);
  InvalidateRect(bar, nullptr, TRUE);
}

bool TaskBarShowsOk() { return SubjectHasOk(Subject()); }

// In screen coordinates, or all zeros when the bar is missing or hidden or the active window has
// no OK button.
RECT TaskBarOkRect() {
  const HWND bar = LiveTaskBar();
  if (bar == 0 || !IsWindowVisible(bar) || !TaskBarShowsOk()) return RECT{0, 0, 0, 0};
  RECT ok = OkRect(bar);
  // A RECT is passed as its two corner points, hence the count of 2.
  MapWindowPoints(bar, 0, reinterpret_cast<POINT*>(&ok), 2);
  return ok;
}

void PressTaskBarOk() {
  const HWND subject = Subject();
  // Posted rather than sent, so the bar doesn't wait for the window to handle it.
  if (SubjectHasOk(subject)) PostMessageW(subject, WM_COMMAND, MAKEWPARAM(IDOK, 0), 0);
}

// A window with an OK button gets IDOK in place of WM_CLOSE, the same as a tap on the button.
void TaskBarCloseRequest() {
  const HWND subject = Subject();
  if (subject == 0) return;
  if (SubjectHasOk(subject))
    PressTaskBarOk();
  else
    PostMessageW(subject, WM_CLOSE, 0, 0);
}

}  // namespace platform

/*
 * Builds a one-line pop-up sized to its text and places it beside an anchor rectangle. The text is
 * kept as the window's own title, so painting reads it back from there and the window needs no
 * other state. The caller keeps the returned handle and hands it back when the pop-up should go.
 */
#include "controls/tool_tip.h"

#include <algorithm>
#include <mutex>

#include "controls/control_support.h"
#include "platform/gdi.h"
#include "platform/gdi/window_dc.h"
#include "platform/screen.h"

namespace platform {
namespace {

constexpr char16_t kToolTipClass[] = u"ShellToolTip";
constexpr int kPadding96 = 3;
constexpr int kGap96 = 2;

void Paint(HWND hwnd, HDC dc) {
  RECT client{};
  GetClientRect(hwnd, &client);
  FillRect(dc, &client, GetSysColorBrush(COLOR_INFOBK));
  FrameRect(dc, &client, GetSysColorBrush(COLOR_INFOTEXT));
  // Room for 255 characters and the ending 0; a longer text is drawn cut off.
  char16_t text[256] = {};
  GetWindowTextW(hwnd, text, 256);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_INFOTEXT));
  controls::DrawLine(dc, client, text, 1, true);
}

LRESULT ToolTipProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT:
      return controls::PaintControl(hwnd, Paint);
    // Paint fills the whole client area, so erasing first would only flicker.
    case WM_ERASEBKGND:
      return 1;
    default:
      return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

SIZE TextSize(const std::u16string& text) {
  HDC dc = GetDC(0);
  SIZE size{};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  ReleaseDC(0, dc);
  return size;
}

}  // namespace

HWND ShowToolTip(HWND owner, const std::u16string& text, const RECT& anchor) {
  static std::once_flag once;
  std::call_once(once, [] { controls::RegisterControlClass(kToolTipClass, ToolTipProc, 0); });
  const SIZE size = TextSize(text);
  const int pad = ScaleToScreen(kPadding96);
  const int w = size.cx + 2 * pad;
  const int h = size.cy + 2 * pad;
  const RECT screen = ScreenRect();
  int x = (anchor.left + anchor.right - w) / 2;
  int y = anchor.top - ScaleToScreen(kGap96) - h;
  // With the anchor's top at 10, a gap of 2 and h 20, y is -12, above a screen starting at 0.
  if (y < screen.top) y = anchor.bottom + ScaleToScreen(kGap96);
  // The inner max keeps the upper bound from dropping below the lower one when the tip is wider
  // than the screen, which std::clamp does not allow.
  x = std::clamp(x, static_cast<int>(screen.left), std::max<int>(screen.left, screen.right - w));
  y = std::clamp(y, static_cast<int>(screen.top), std::max<int>(screen.top, screen.bottom - h));
  HWND top = owner;
  while (GetWindowLongW(top, GWL_STYLE) & WS_CHILD) top = GetParent(top);
  HWND tip = CreateWindowExW(WS_EX_TOPMOST | WS_EX_NOACTIVATE, kToolTipClass, text.c_str(), WS_POPUP,
                             x, y, w, h, top, 0, 0, nullptr);
  if (tip != 0) ShowWindow(tip, SW_SHOWNA);
  return tip;
}

void HideToolTip(HWND tip) {
  // The system destroys an owned window along with its owner, so the handle may already be dead.
  if (tip != 0 && IsWindow(tip)) DestroyWindow(tip);
}

}  // namespace platform

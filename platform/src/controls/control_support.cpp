/*
 * Gives the standard controls their common ground: class registration, paint framing,
 * notifications to the parent, default colours, and measuring and drawing of text. A control hands
 * its paint function to PaintControl, and that function can take its colours from ControlBrush and
 * its text from DrawLine. Nothing is kept here between calls; the state of a window lies in the
 * extra bytes that RegisterControlClass reserves.
 */
#include "control_support.h"

#include "platform/gdi/object.h"
#include "platform/gdi/sys_color.h"
#include "platform/gdi/text.h"
#include "platform/painting.h"

namespace platform::controls {

void RegisterControlClass(const char16_t* name, WNDPROC proc, UINT class_style) {
  WNDCLASSW wc{};
  wc.style = class_style;
  wc.lpfnWndProc = proc;
  wc.cbWndExtra = kControlExtraBytes;
  wc.lpszClassName = name;
  RegisterSystemClass(&wc);
}

LRESULT PaintControl(HWND hwnd, void (*paint)(HWND, HDC)) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  // Without a DC the painting is skipped, but EndPaint still pairs with BeginPaint.
  if (dc != 0) paint(hwnd, dc);
  EndPaint(hwnd, &ps);
  return 0;
}

DWORD StyleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE)); }

void Notify(HWND control, WORD code) { NotifyTo(GetParent(control), control, code); }

void NotifyTo(HWND parent, HWND control, WORD code) {
  if (parent == 0) return;
  SendMessageW(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(control), code), static_cast<LPARAM>(control));
}

HBRUSH ControlBrush(HWND control, HDC dc, UINT message) {
  const bool window_like = message == WM_CTLCOLOREDIT || message == WM_CTLCOLORLISTBOX;
  const int back = window_like ? COLOR_WINDOW : message == WM_CTLCOLORSTATIC ? COLOR_STATIC : COLOR_BTNFACE;
  const int fore = window_like ? COLOR_WINDOWTEXT : message == WM_CTLCOLORSTATIC ? COLOR_STATICTEXT : COLOR_BTNTEXT;
  // Set before the parent is asked, so the parent's handler can replace these colours on dc.
  SetTextColor(dc, GetSysColor(IsWindowEnabled(control) ? fore : COLOR_GRAYTEXT));
  SetBkColor(dc, GetSysColor(back));
  HWND parent = GetParent(control);
  HBRUSH brush = parent == 0 ? 0
                             : static_cast<HBRUSH>(SendMessageW(parent, message, static_cast<WPARAM>(dc),
                                                                static_cast<LPARAM>(control)));
  return brush != 0 ? brush : GetSysColorBrush(back);
}

HFONT FontOr(HFONT font) { return font != 0 ? font : static_cast<HFONT>(GetStockObject(SYSTEM_FONT)); }

int LineHeight(HDC dc) {
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  // At least 1, because callers divide by this height.
  return tm.tmHeight > 0 ? tm.tmHeight : 1;
}

int TextWidth(HDC dc, const std::u16string& text) {
  SIZE size{0, 0};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  return size.cx;
}

void DrawLine(HDC dc, const RECT& rect, const std::u16string& text, int align, bool centre_vertically) {
  const int width = TextWidth(dc, text);
  int x = rect.left;
  // A rect 100 wide and text 40 wide start the text 30 pixels in.
  if (align == 1) x = rect.left + (rect.right - rect.left - width) / 2;
  if (align == 2) x = rect.right - width;
  int y = rect.top;
  if (centre_vertically) y = rect.top + (rect.bottom - rect.top - LineHeight(dc)) / 2;
  ExtTextOutW(dc, x, y, ETO_CLIPPED, &rect, text.c_str(), static_cast<UINT>(text.size()), nullptr);
}

std::vector<std::u16string> SplitLines(const std::u16string& text) {
  // Starting with one line means empty text gives one empty line, and a trailing break adds a last
  // empty one.
  std::vector<std::u16string> lines(1);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
      lines.emplace_back();
      ++i;
    } else if (text[i] == u'\n') {
      lines.emplace_back();
    } else {
      lines.back().push_back(text[i]);
    }
  }
  return lines;
}

}  // namespace platform::controls

// Scroll bars: the state of SCROLLBAR controls and of windows' own bars, and the
// control's taps on its arrows and troughs.
#include <algorithm>
#include <map>
#include <mutex>

#include "control_support.h"
#include "platform/gdi/sys_color.h"
#include "platform/metrics.h"
#include "platform/painting.h"
#include "platform/scroll_bar.h"

namespace platform::controls {
namespace {

struct Bar {
  int min = 0, max = 100;
  UINT page = 0;
  int pos = 0, track = 0;
};

struct Bars {
  std::mutex lock;
  std::map<std::pair<HWND, int>, Bar> bars;
};
Bars& AllBars() {
  static Bars* b = new Bars;
  return *b;
}

bool IsControl(HWND hwnd) {
  char16_t cls[16];
  GetClassNameW(hwnd, cls, 16);
  return std::u16string(cls) == kScrollBarClass;
}

int Clamp(const Bar& b, int pos) {
  const int top = b.page == 0 ? b.max : b.max - static_cast<int>(b.page) + 1;
  return std::max(b.min, std::min(pos, std::max(b.min, top)));
}

bool Valid(HWND hwnd, int bar) {
  if (!IsWindow(hwnd)) return false;
  return bar == SB_CTL ? IsControl(hwnd) : (bar == SB_HORZ || bar == SB_VERT);
}

bool Vertical(HWND hwnd) { return (StyleOf(hwnd) & SBS_VERT) != 0; }

void Send(HWND hwnd, WORD code, int pos) {
  SendMessageW(GetParent(hwnd), Vertical(hwnd) ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, pos),
               static_cast<LPARAM>(hwnd));
}

LRESULT ScrollBarProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NCDESTROY: {
      std::lock_guard<std::mutex> guard(AllBars().lock);
      AllBars().bars.erase({hwnd, SB_CTL});
      return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    case SBM_SETPOS: return SetScrollPos(hwnd, SB_CTL, static_cast<int>(wParam), static_cast<BOOL>(lParam));
    case SBM_GETPOS: return GetScrollPos(hwnd, SB_CTL);
    case SBM_SETRANGE: return SetScrollRange(hwnd, SB_CTL, static_cast<int>(wParam), static_cast<int>(lParam), FALSE);
    case SBM_SETSCROLLINFO: return SetScrollInfo(hwnd, SB_CTL, reinterpret_cast<const SCROLLINFO*>(lParam), static_cast<BOOL>(wParam));
    case SBM_GETSCROLLINFO: return GetScrollInfo(hwnd, SB_CTL, reinterpret_cast<SCROLLINFO*>(lParam));
    case WM_LBUTTONDOWN: {
      // Arrows at both ends (a square each), the troughs between: line and page codes.
      RECT client;
      GetClientRect(hwnd, &client);
      const bool vertical = Vertical(hwnd);
      const int length = vertical ? client.bottom : client.right;
      const int arrow = vertical ? client.right : client.bottom;
      const int at = vertical ? GET_Y_LPARAM(lParam) : GET_X_LPARAM(lParam);
      const int pos = GetScrollPos(hwnd, SB_CTL);
      SCROLLINFO si{sizeof(si), SIF_ALL, 0, 0, 0, 0, 0};
      GetScrollInfo(hwnd, SB_CTL, &si);
      const int span = std::max(1, si.nMax - si.nMin + 1);
      const int thumb = arrow + (length - 2 * arrow) * (pos - si.nMin) / span;
      WORD code = SB_PAGEDOWN;
      if (at < arrow) code = SB_LINEUP;
      else if (at >= length - arrow) code = SB_LINEDOWN;
      else if (at < thumb) code = SB_PAGEUP;
      Send(hwnd, code, 0);
      Send(hwnd, SB_ENDSCROLL, 0);
      return 0;
    }
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      if (dc != 0) {
        RECT client;
        GetClientRect(hwnd, &client);
        FillRect(dc, &client, ControlBrush(hwnd, dc, WM_CTLCOLORSCROLLBAR));
        FrameRect(dc, &client, GetSysColorBrush(COLOR_WINDOWFRAME));
      }
      EndPaint(hwnd, &ps);
      return 0;
    }
    default: return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

struct Registration {
  Registration() { RegisterControlClass(kScrollBarClass, ScrollBarProc, 0); }
} registration;

}  // namespace
}  // namespace platform::controls

using platform::controls::AllBars;
using platform::controls::Bar;

int SetScrollInfo(HWND hwnd, int bar, const SCROLLINFO* info, BOOL redraw) {
  if (info == nullptr || info->cbSize != sizeof(SCROLLINFO) || !platform::controls::Valid(hwnd, bar)) return 0;
  int pos;
  {
    std::lock_guard<std::mutex> guard(AllBars().lock);
    Bar& b = AllBars().bars[{hwnd, bar}];
    if (info->fMask & SIF_RANGE) {
      b.min = info->nMin;
      b.max = std::max(info->nMin, info->nMax);
    }
    if (info->fMask & SIF_PAGE) b.page = std::min<UINT>(info->nPage, static_cast<UINT>(b.max - b.min + 1));
    if (info->fMask & SIF_POS) b.pos = info->nPos;
    b.pos = platform::controls::Clamp(b, b.pos);
    pos = b.pos;
  }
  if (redraw) InvalidateRect(hwnd, nullptr, FALSE);
  return pos;
}

BOOL GetScrollInfo(HWND hwnd, int bar, SCROLLINFO* info) {
  if (info == nullptr || info->cbSize != sizeof(SCROLLINFO) || !platform::controls::Valid(hwnd, bar)) return FALSE;
  std::lock_guard<std::mutex> guard(AllBars().lock);
  const Bar& b = AllBars().bars[{hwnd, bar}];
  if (info->fMask & SIF_RANGE) {
    info->nMin = b.min;
    info->nMax = b.max;
  }
  if (info->fMask & SIF_PAGE) info->nPage = b.page;
  if (info->fMask & SIF_POS) info->nPos = b.pos;
  if (info->fMask & SIF_TRACKPOS) info->nTrackPos = b.track;
  return TRUE;
}

int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw) {
  SCROLLINFO si{sizeof(si), SIF_POS, 0, 0, 0, 0, 0};
  if (!GetScrollInfo(hwnd, bar, &si)) return 0;
  const int previous = si.nPos;
  si.nPos = pos;
  SetScrollInfo(hwnd, bar, &si, redraw);
  return previous;
}

int GetScrollPos(HWND hwnd, int bar) {
  SCROLLINFO si{sizeof(si), SIF_POS, 0, 0, 0, 0, 0};
  return GetScrollInfo(hwnd, bar, &si) ? si.nPos : 0;
}

BOOL SetScrollRange(HWND hwnd, int bar, int min, int max, BOOL redraw) {
  SCROLLINFO si{sizeof(si), SIF_RANGE, min, max, 0, 0, 0};
  if (!platform::controls::Valid(hwnd, bar)) return FALSE;
  SetScrollInfo(hwnd, bar, &si, redraw);
  return TRUE;
}

BOOL GetScrollRange(HWND hwnd, int bar, int* min, int* max) {
  SCROLLINFO si{sizeof(si), SIF_RANGE, 0, 0, 0, 0, 0};
  if (!GetScrollInfo(hwnd, bar, &si)) return FALSE;
  if (min) *min = si.nMin;
  if (max) *max = si.nMax;
  return TRUE;
}

BOOL ShowScrollBar(HWND hwnd, int bar, BOOL show) {
  if (!IsWindow(hwnd)) return FALSE;
  if (bar == SB_CTL) return ShowWindow(hwnd, show ? SW_SHOW : SW_HIDE), TRUE;
  DWORD bits = bar == SB_HORZ ? WS_HSCROLL : bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL | WS_VSCROLL;
  const auto style = static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE));
  SetWindowLongW(hwnd, GWL_STYLE, static_cast<LONG_PTR>(show ? style | bits : style & ~bits));
  return TRUE;
}

BOOL EnableScrollBar(HWND hwnd, UINT bar, UINT arrows) {
  if (!IsWindow(hwnd)) return FALSE;
  if (bar == SB_CTL) EnableWindow(hwnd, arrows != ESB_DISABLE_BOTH);
  return TRUE;
}

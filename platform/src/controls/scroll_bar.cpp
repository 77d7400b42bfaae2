// Scroll bars: the state of SCROLLBAR controls and of windows' own bars, and the
// SCROLLBAR control itself.
#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

#include "control_support.h"
#include "platform/focus.h"
#include "platform/gdi/sys_color.h"
#include "platform/metrics.h"
#include "platform/painting.h"
#include "scroll_bar_parts.h"

namespace platform::scrollbars {
namespace {

// The bars of all windows, keyed by window and bar number. Each access to bars holds lock, which
// is not recursive. Valid takes it through IsControl, so Valid has to be called before the lock is
// taken, never under it.
struct Bars {
  std::mutex lock;
  std::map<std::pair<HWND, int>, BarState> bars;
};
// Allocated once and never deleted, so the table can still be used while static objects are
// destroyed at exit.
Bars& AllBars() {
  static Bars* b = new Bars;
  return *b;
}

// A scroll-bar control is one whose procedure took it in at WM_NCCREATE, so a window
// of a copy of the class (another name, the same procedure) is one too.
bool IsControl(HWND hwnd) {
  std::lock_guard<std::mutex> guard(AllBars().lock);
  return AllBars().bars.count({hwnd, SB_CTL}) != 0;
}

// The entry itself is what marks the window as a control. Code that indexes bars with SB_CTL must
// pass Valid first, or the new entry would turn an ordinary window into a control.
void TakeIn(HWND hwnd) {
  std::lock_guard<std::mutex> guard(AllBars().lock);
  AllBars().bars[{hwnd, SB_CTL}] = BarState{};
}

// SB_HORZ and SB_VERT are accepted for any live window, whatever its styles; SB_CTL needs the
// entry made at WM_NCCREATE.
bool Valid(HWND hwnd, int bar) {
  if (!IsWindow(hwnd)) return false;
  return bar == SB_CTL ? IsControl(hwnd) : (bar == SB_HORZ || bar == SB_VERT);
}

void Forget(HWND hwnd) {
  std::lock_guard<std::mutex> guard(AllBars().lock);
  for (int bar : {SB_HORZ, SB_VERT, SB_CTL}) AllBars().bars.erase({hwnd, bar});
}

void Redraw(HWND hwnd, int bar) {
  if (bar == SB_CTL) {
    InvalidateRect(hwnd, nullptr, FALSE);
  } else {
    PaintWindowBars(hwnd);
  }
}

}  // namespace

// A window's own bar that was never set reads as a default BarState, and no entry is made for it.
// On failure out is left alone.
bool ReadBar(HWND hwnd, int bar, BarState* out) {
  if (!Valid(hwnd, bar)) return false;
  std::lock_guard<std::mutex> guard(AllBars().lock);
  auto it = AllBars().bars.find({hwnd, bar});
  *out = it == AllBars().bars.end() ? BarState{} : it->second;
  return true;
}

void SetTracking(HWND hwnd, int bar, bool tracking, int track) {
  if (!Valid(hwnd, bar)) return;
  {
    std::lock_guard<std::mutex> guard(AllBars().lock);
    BarState& b = AllBars().bars[{hwnd, bar}];
    b.tracking = tracking;
    b.track = std::clamp(track, b.min, TopPosition(b));
  }
  // Runs after the guard's block has ended, because painting a bar reads its state under the same
  // lock.
  Redraw(hwnd, bar);
}

namespace {

bool Vertical(HWND hwnd) { return (controls::StyleOf(hwnd) & SBS_VERT) != 0; }

// The handle in lParam tells the parent that a control is speaking and not one of its own bars,
// for which lParam is 0. pos has only the 16-bit high word to travel in.
void SendCode(HWND control, WORD code, int pos) {
  SendMessageW(GetParent(control), Vertical(control) ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, pos),
               static_cast<LPARAM>(control));
}

// The keys of a focused bar: arrows by a line, page keys by a page, Home and End.
void Key(HWND hwnd, WPARAM vk) {
  WORD code;
  switch (vk) {
    case VK_UP:
    case VK_LEFT: code = SB_LINEUP; break;
    case VK_DOWN:
    case VK_RIGHT: code = SB_LINEDOWN; break;
    case VK_PRIOR: code = SB_PAGEUP; break;
    case VK_NEXT: code = SB_PAGEDOWN; break;
    case VK_HOME: code = SB_TOP; break;
    case VK_END: code = SB_BOTTOM; break;
    default: return;
  }
  // The key does not move the bar: the parent is told and sets the new position itself.
  // SB_ENDSCROLL then closes the action.
  SendCode(hwnd, code, 0);
  SendCode(hwnd, SB_ENDSCROLL, 0);
}

void Paint(HWND hwnd, HDC dc) {
  RECT client;
  GetClientRect(hwnd, &client);
  BarState b;
  ReadBar(hwnd, SB_CTL, &b);
  // The parent may colour the trough; the arrows and thumb keep the system colours.
  FillRect(dc, &client, controls::ControlBrush(hwnd, dc, WM_CTLCOLORSCROLLBAR));
  PaintBar(dc, LayOut(client, Vertical(hwnd), b), IsWindowEnabled(hwnd) != FALSE);
}

LRESULT ScrollBarProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NCCREATE:
      // Comes before the default handling, so the bar's state is in place for the messages that
      // follow.
      TakeIn(hwnd);
      return DefWindowProcW(hwnd, message, wParam, lParam);
    case WM_NCDESTROY:
      Forget(hwnd);
      return DefWindowProcW(hwnd, message, wParam, lParam);
    case SBM_SETPOS: {
      BarState b;
      if (!ReadBar(hwnd, SB_CTL, &b)) return 0;
      const SCROLLINFO si{sizeof(si), SIF_POS, 0, 0, 0, static_cast<int>(wParam), 0};
      SetBarInfo(hwnd, SB_CTL, &si, static_cast<BOOL>(lParam));
      // b was read before the change, so this is the previous position.
      return b.pos;
    }
    case SBM_GETPOS: {
      BarState b;
      return ReadBar(hwnd, SB_CTL, &b) ? b.pos : 0;
    }
    case SBM_SETRANGE: {
      const SCROLLINFO si{sizeof(si), SIF_RANGE, static_cast<int>(wParam), static_cast<int>(lParam), 0, 0, 0};
      SetBarInfo(hwnd, SB_CTL, &si, FALSE);
      return TRUE;
    }
    case SBM_GETRANGE: {
      BarState b;
      if (!ReadBar(hwnd, SB_CTL, &b)) return FALSE;
      if (int* min = reinterpret_cast<int*>(wParam)) *min = b.min;
      if (int* max = reinterpret_cast<int*>(lParam)) *max = b.max;
      return TRUE;
    }
    case SBM_SETSCROLLINFO:
      return SetBarInfo(hwnd, SB_CTL, reinterpret_cast<const SCROLLINFO*>(lParam), static_cast<BOOL>(wParam));
    case SBM_GETSCROLLINFO: return GetBarInfo(hwnd, SB_CTL, reinterpret_cast<SCROLLINFO*>(lParam));
    // Keeps a dialog from using the arrow keys to move the focus, so that they reach Key.
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      if (GetWindowLongW(hwnd, GWL_STYLE) & WS_TABSTOP) SetFocus(hwnd);
      POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      ClientToScreen(hwnd, &at);
      TrackControl(hwnd, at);
      return 0;
    }
    case WM_KEYDOWN: Key(hwnd, wParam); return 0;
    case WM_ENABLE: InvalidateRect(hwnd, nullptr, FALSE); return 0;
    // Paint fills the whole client area, so erasing it first would only add flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: return controls::PaintControl(hwnd, Paint);
    default: return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

// The constructor registers the class during static initialisation, so no explicit call is needed.
struct Registration {
  Registration() { controls::RegisterControlClass(kScrollBarClass, ScrollBarProc, 0); }
} registration;

}  // namespace

// Windows' own bars go with the window.
void ForgetWindowBars(HWND hwnd) { Forget(hwnd); }

// Range, page and position are applied in this order because each limits the next. Answers the
// position actually reached, which may differ from the one asked for; a bad argument also answers
// 0.
int SetBarInfo(HWND hwnd, int bar, const SCROLLINFO* info, BOOL redraw) {
  if (info == nullptr || info->cbSize != sizeof(SCROLLINFO) || !Valid(hwnd, bar)) return 0;
  int pos;
  {
    std::lock_guard<std::mutex> guard(AllBars().lock);
    BarState& b = AllBars().bars[{hwnd, bar}];
    if (info->fMask & SIF_RANGE) {
      b.min = info->nMin;
      b.max = std::max(info->nMin, info->nMax);
    }
    if (info->fMask & SIF_PAGE) {
      const int64_t span = static_cast<int64_t>(b.max) - b.min + 1;
      // A page is at most the whole range: 0 to 99 has 100 positions, so an nPage of 150 becomes
      // 100. The span is 64-bit, since the full int range does not fit in an int.
      b.page = static_cast<UINT>(std::min<int64_t>(info->nPage, span));
    }
    if (info->fMask & SIF_POS) b.pos = info->nPos;
    // Done whatever the mask holds, so a new range alone also pulls the old position inside.
    b.pos = std::clamp(b.pos, b.min, TopPosition(b));
    pos = b.pos;
  }
  if (redraw) Redraw(hwnd, bar);
  return pos;
}

BOOL GetBarInfo(HWND hwnd, int bar, SCROLLINFO* info) {
  BarState b;
  if (info == nullptr || info->cbSize != sizeof(SCROLLINFO) || !ReadBar(hwnd, bar, &b)) return FALSE;
  if (info->fMask & SIF_RANGE) {
    info->nMin = b.min;
    info->nMax = b.max;
  }
  if (info->fMask & SIF_PAGE) info->nPage = b.page;
  if (info->fMask & SIF_POS) info->nPos = b.pos;
  // Outside a drag the track position is simply the position.
  if (info->fMask & SIF_TRACKPOS) info->nTrackPos = b.tracking ? b.track : b.pos;
  return TRUE;
}

}  // namespace platform::scrollbars

// A control's bar is the control's own: it is asked by message, as a subclass of the
// control sees it.
int SetScrollInfo(HWND hwnd, int bar, const SCROLLINFO* info, BOOL redraw) {
  if (bar == SB_CTL) {
    return static_cast<int>(SendMessageW(hwnd, SBM_SETSCROLLINFO, static_cast<WPARAM>(redraw),
                                         reinterpret_cast<LPARAM>(info)));
  }
  return platform::scrollbars::SetBarInfo(hwnd, bar, info, redraw);
}

BOOL GetScrollInfo(HWND hwnd, int bar, SCROLLINFO* info) {
  if (bar == SB_CTL) {
    return SendMessageW(hwnd, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(info)) != 0 ? TRUE : FALSE;
  }
  return platform::scrollbars::GetBarInfo(hwnd, bar, info);
}

int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw) {
  SCROLLINFO si{sizeof(si), SIF_POS, 0, 0, 0, 0, 0};
  if (!GetScrollInfo(hwnd, bar, &si)) return 0;
  const int previous = si.nPos;
  // The mask is still SIF_POS, so the zeros in the range and page fields are not applied.
  si.nPos = pos;
  SetScrollInfo(hwnd, bar, &si, redraw);
  return previous;
}

// A failed query answers 0 too, the same as a bar at position 0.
int GetScrollPos(HWND hwnd, int bar) {
  SCROLLINFO si{sizeof(si), SIF_POS, 0, 0, 0, 0, 0};
  return GetScrollInfo(hwnd, bar, &si) ? si.nPos : 0;
}

BOOL SetScrollRange(HWND hwnd, int bar, int min, int max, BOOL redraw) {
  SCROLLINFO si{sizeof(si), SIF_RANGE, min, max, 0, 0, 0};
  // SetScrollInfo answers a position, for which 0 can be a real value, so a bad window or bar is
  // detected here.
  if (!platform::scrollbars::Valid(hwnd, bar)) return FALSE;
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
  const DWORD wanted = show ? style | bits : style & ~bits;
  // The style is written only when a bit really changes, so showing a bar that is already shown
  // does nothing.
  if (wanted != style) SetWindowLongW(hwnd, GWL_STYLE, static_cast<LONG_PTR>(static_cast<LONG>(wanted)));
  return TRUE;
}

BOOL EnableScrollBar(HWND hwnd, UINT bar, UINT arrows) {
  using namespace platform::scrollbars;
  if (!IsWindow(hwnd)) return FALSE;
  const bool disable = arrows == ESB_DISABLE_BOTH;
  if (bar == SB_CTL) {
    if (!Valid(hwnd, SB_CTL)) return FALSE;
    // A control is disabled as a window as well, which stops its mouse and keyboard input; the
    // flag below records the same in the bar's state.
    EnableWindow(hwnd, !disable);
  }
  std::vector<int> which;
  if (bar == SB_CTL) which = {SB_CTL};
  else if (bar == SB_BOTH) which = {SB_HORZ, SB_VERT};
  else which = {static_cast<int>(bar)};
  for (int b : which) {
    // With SB_BOTH the bars are handled one after the other, and the lock is released before each
    // is redrawn.
    if (!Valid(hwnd, b)) return FALSE;
    {
      std::lock_guard<std::mutex> guard(AllBars().lock);
      AllBars().bars[{hwnd, b}].disabled = disable;
    }
    Redraw(hwnd, b);
  }
  return TRUE;
}

// The stylus on a scroll bar: arrows and troughs scroll while held (repeating), the
// thumb is dragged. Windows' own bars live in the frame, drawn and hit here.
#include <functional>

#include "platform/focus.h"
#include "platform/gdi/draw.h"
#include "platform/gdi/sys_color.h"
#include "platform/gdi/window_dc.h"
#include "platform/metrics.h"
#include "platform/rect.h"
#include "platform/timers.h"
#include "platform/window_position.h"
#include "scroll_bar_parts.h"

namespace platform::scrollbars {
namespace {

// Held arrows and troughs repeat: first after a pause, then steadily.
constexpr UINT kFirstRepeatMs = 400;
constexpr UINT kRepeatMs = 100;
// A timer id no program picks by accident: the loop takes its WM_TIMER itself.
constexpr UINT_PTR kRepeatTimer = 0x5C807E11;

// The two kinds of bar differ only in these values, so Track serves both. screen_rect is a
// function rather than a stored RECT, so a bar that moves or changes size while the stylus is down
// is measured afresh.
struct Target {
  HWND window;   // whose bar it is (the control, or the window with its own bars)
  int bar;       // SB_CTL, SB_HORZ or SB_VERT
  bool vertical;
  HWND notify;   // who hears WM_HSCROLL / WM_VSCROLL
  LPARAM lparam;  // the control, or 0 for a window's own bar
  std::function<RECT()> screen_rect;  // where the bar is on the screen now
};

// Track asks this only for arrows and troughs, so the default stands for kLineDown.
WORD CodeOf(Part part) {
  switch (part) {
    case Part::kLineUp: return SB_LINEUP;
    case Part::kPageUp: return SB_PAGEUP;
    case Part::kPageDown: return SB_PAGEDOWN;
    default: return SB_LINEDOWN;
  }
}

// The position shares wParam with the code and keeps just its low 16 bits: 70000 arrives as 4464.
// SetTracking is given the full value.
void Send(const Target& t, WORD code, int pos) {
  SendMessageW(t.notify, t.vertical ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, pos & 0xFFFF), t.lparam);
}

// State and rectangle are both read again because the program may change the range, page or
// position while it handles a scroll message.
Layout Now(const Target& t, BarState* b) {
  ReadBar(t.window, t.bar, b);
  return LayOut(t.screen_rect(), t.vertical, *b);
}

int AlongBar(const Target& t, POINT p) { return t.vertical ? p.y - t.screen_rect().top : p.x - t.screen_rect().left; }

bool IsStylusMessage(UINT m) { return m == WM_MOUSEMOVE || m == WM_LBUTTONDOWN || m == WM_LBUTTONUP || m == WM_LBUTTONDBLCLK; }

void Track(const Target& t, POINT start) {
  BarState b;
  Layout layout = Now(t, &b);
  const Part part = layout.PartAt(start);
  if (part == Part::kNone || !layout.can_scroll || !IsWindowEnabled(t.window)) return;
  const HWND previous_capture = GetCapture();
  // Capture brings stylus messages to the window even when the stylus leaves the bar. The loop
  // below also uses it as its running condition, so whoever takes the capture away ends the drag.
  if (previous_capture != t.window) SetCapture(t.window);
  // The distance from the thumb's start to the stylus. Subtracting it on each move keeps the thumb
  // under the point where it was gripped instead of jumping its start there.
  const int grab = AlongBar(t, start) - layout.thumb_start;
  int track = b.pos;
  if (part == Part::kThumb) {
    SetTracking(t.window, t.bar, true, track);
  } else {
    // The first step goes out at once, so a short tap scrolls exactly one step; the timer adds the
    // rest.
    Send(t, CodeOf(part), 0);
    SetTimer(t.window, kRepeatTimer, kFirstRepeatMs, nullptr);
  }
  POINT last = start;
  while (IsWindow(t.window) && GetCapture() == t.window) {
    MSG msg;
    const BOOL got = GetMessageW(&msg, 0, 0, 0);
    if (got <= 0) {
      // GetMessageW has taken WM_QUIT off the queue, so it is posted again for the outer message
      // loop to end on.
      if (got == 0) PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    if (msg.message == WM_TIMER && msg.hwnd == t.window && msg.wParam == kRepeatTimer) {
      // Setting a timer with the same window and id replaces it, so the first tick turns the 400
      // ms pause into a steady 100 ms.
      SetTimer(t.window, kRepeatTimer, kRepeatMs, nullptr);
      // A trough repeats only while the stylus stays on the same side of the thumb.
      if (Now(t, &b).PartAt(last) == part) Send(t, CodeOf(part), 0);
      continue;
    }
    if (msg.hwnd == t.window && IsStylusMessage(msg.message)) {
      // msg.pt is in screen coordinates, like start and screen_rect, so the timer branch can test
      // last against a fresh layout.
      last = msg.pt;
      if (part == Part::kThumb && msg.message == WM_MOUSEMOVE) {
        layout = Now(t, &b);
        const int to = layout.PositionForThumb(b, AlongBar(t, msg.pt) - grab);
        // Moves that round to the same position are dropped, so the program hears SB_THUMBTRACK
        // only on a change. The tracking state is set before sending, so a layout made by the
        // handler already has the new thumb.
        if (to != track) {
          track = to;
          SetTracking(t.window, t.bar, true, track);
          Send(t, SB_THUMBTRACK, track);
        }
      }
      if (msg.message == WM_LBUTTONUP) {
        // Sent while tracking is still on, so the handler can store the final position before
        // SetTracking below returns the thumb to pos.
        if (part == Part::kThumb) Send(t, SB_THUMBPOSITION, track);
        break;
      }
      continue;
    }
    if (msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST) continue;  // no typing mid-drag
    DispatchMessageW(&msg);
  }
  // A handler may have destroyed the window during the loop; then there is no timer, tracking or
  // capture of it left to undo.
  if (!IsWindow(t.window)) return;
  KillTimer(t.window, kRepeatTimer);
  if (part == Part::kThumb) SetTracking(t.window, t.bar, false, track);
  // Capture is released only if it was taken here and is still held, so another window that took
  // it meanwhile keeps it.
  if (previous_capture != t.window && GetCapture() == t.window) ReleaseCapture();
  Send(t, SB_ENDSCROLL, 0);
}

// Moves a rectangle from window to screen coordinates. An empty one stays empty, so a bar that is
// not shown is not hit.
RECT OnScreen(HWND hwnd, RECT r) {
  RECT w;
  GetWindowRect(hwnd, &w);
  OffsetRect(&r, w.left, w.top);
  return r;
}

}  // namespace

RECT WindowBarRect(HWND hwnd, int bar) {
  const auto style = static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE));
  const DWORD bit = bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL;
  if (!IsWindow(hwnd) || !(style & bit)) return RECT{};
  RECT window, client;
  GetWindowRect(hwnd, &window);
  GetClientRect(hwnd, &client);
  POINT origin{0, 0};
  ClientToScreen(hwnd, &origin);
  // The client area is moved into window coordinates, since the bars lie just outside its right
  // and bottom edges.
  OffsetRect(&client, origin.x - window.left, origin.y - window.top);
  RECT r = bar == SB_VERT
               ? RECT{client.right, client.top, client.right + GetSystemMetrics(SM_CXVSCROLL), client.bottom}
               : RECT{client.left, client.bottom, client.right, client.bottom + GetSystemMetrics(SM_CYHSCROLL)};
  const RECT whole{0, 0, window.right - window.left, window.bottom - window.top};
  // Clipping to the window keeps a bar from reaching past the frame when the window is smaller
  // than its client area plus the bar.
  IntersectRect(&r, &r, &whole);
  return r;
}

int WindowBarHit(HWND hwnd, POINT screen) {
  for (int bar : {SB_VERT, SB_HORZ}) {
    const RECT r = OnScreen(hwnd, WindowBarRect(hwnd, bar));
    if (PtInRect(&r, screen)) return bar == SB_VERT ? HTVSCROLL : HTHSCROLL;
  }
  return HTNOWHERE;
}

void PaintWindowBars(HWND hwnd) {
  const RECT vertical = WindowBarRect(hwnd, SB_VERT), horizontal = WindowBarRect(hwnd, SB_HORZ);
  if (IsRectEmpty(&vertical) && IsRectEmpty(&horizontal)) return;
  HDC dc = GetWindowDC(hwnd);
  if (dc == 0) return;
  const bool enabled = IsWindowEnabled(hwnd) != FALSE;
  BarState b;
  if (!IsRectEmpty(&vertical) && ReadBar(hwnd, SB_VERT, &b)) PaintBar(dc, LayOut(vertical, true, b), enabled);
  if (!IsRectEmpty(&horizontal) && ReadBar(hwnd, SB_HORZ, &b)) PaintBar(dc, LayOut(horizontal, false, b), enabled);
  if (!IsRectEmpty(&vertical) && !IsRectEmpty(&horizontal)) {
    // With both bars shown, neither covers the square where they would meet, so it is filled here.
    const RECT corner{vertical.left, horizontal.top, vertical.right, horizontal.bottom};
    FillRect(dc, &corner, GetSysColorBrush(COLOR_BTNFACE));
  }
  ReleaseDC(hwnd, dc);
}

void TrackWindowBar(HWND hwnd, int bar, POINT screen) {
  // The window is both owner and listener, and the lambda asks WindowBarRect again on each call.
  // If the style bit goes mid-press, the rectangle turns empty and the repeat stops sending.
  Target t{hwnd, bar, bar == SB_VERT, hwnd, 0, [hwnd, bar] { return OnScreen(hwnd, WindowBarRect(hwnd, bar)); }};
  Track(t, screen);
}

void TrackControl(HWND control, POINT screen) {
  const bool vertical = (GetWindowLongW(control, GWL_STYLE) & SBS_VERT) != 0;
  // The control holds the capture and the timer while its parent gets the scroll messages; the bar
  // fills the control's client area.
  Target t{control, SB_CTL, vertical, GetParent(control), static_cast<LPARAM>(control), [control] {
             RECT r;
             GetClientRect(control, &r);
             POINT o{0, 0};
             ClientToScreen(control, &o);
             OffsetRect(&r, o.x, o.y);
             return r;
           }};
  Track(t, screen);
}

}  // namespace platform::scrollbars

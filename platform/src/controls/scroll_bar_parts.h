// Scroll bars inside the platform: a bar's state, the parts it is drawn and tapped in,
// and the stylus loop over it (internal; the window manager asks for windows' own bars).
#pragma once

#include "platform/gdi/types.h"
#include "platform/scroll_bar.h"

namespace platform::scrollbars {

// What a bar holds. The track position is the thumb's while it is dragged, else pos.
struct BarState {
  int min = 0, max = 100;
  UINT page = 0;
  int pos = 0;
  int track = 0;
  bool tracking = false;
  bool disabled = false;  // EnableScrollBar(ESB_DISABLE_BOTH)
};

// The bar of hwnd (SB_CTL, SB_HORZ or SB_VERT); false when hwnd has none of that kind.
bool ReadBar(HWND hwnd, int bar, BarState* out);
// SetScrollInfo and GetScrollInfo on the bar's state itself: a control's procedure
// answers its messages with these.
int SetBarInfo(HWND hwnd, int bar, const SCROLLINFO* info, BOOL redraw);
BOOL GetBarInfo(HWND hwnd, int bar, SCROLLINFO* info);
// The highest position the bar takes: max - page + 1 (max when page is 0), not below min.
int TopPosition(const BarState& b);
// Sets the dragged thumb's position (tracking) or ends the drag.
void SetTracking(HWND hwnd, int bar, bool tracking, int track);

enum class Part { kNone, kLineUp, kPageUp, kThumb, kPageDown, kLineDown };

// The parts of a bar drawn in rect: square arrows at both ends, the trough between
// and the thumb in it, sized by the page (an arrow's length when the page is 0). No
// thumb when the bar cannot scroll or the trough is too short for one.
struct Layout {
  bool vertical = true;
  RECT rect{};
  int arrow = 0;                      // length of each arrow along the bar
  int thumb_start = 0, thumb_end = 0;  // offsets along the bar; equal: no thumb
  bool can_scroll = false;

  Part PartAt(POINT p) const;
  RECT PartRect(Part part) const;
  // The position a thumb starting at offset stands for.
  int PositionForThumb(const BarState& b, int offset) const;
};
Layout LayOut(const RECT& rect, bool vertical, const BarState& b);

// Paints a bar into rect of dc in the system colours.
void PaintBar(HDC dc, const Layout& layout, bool enabled);

// Where a window's own bars sit in its window coordinates (empty when not shown).
RECT WindowBarRect(HWND hwnd, int bar);

// Which of hwnd's own bars a screen point is on: HTVSCROLL, HTHSCROLL or HTNOWHERE.
int WindowBarHit(HWND hwnd, POINT screen);
// Draws hwnd's own bars (and the corner between two) in its window DC.
void PaintWindowBars(HWND hwnd);
// Follows the stylus pressed at a screen point on one of hwnd's own bars (SB_HORZ or
// SB_VERT) until it is lifted, sending WM_HSCROLL / WM_VSCROLL to hwnd with lParam 0.
void TrackWindowBar(HWND hwnd, int bar, POINT screen);
// The same for a SCROLLBAR control, whose parent hears with lParam the control.
void TrackControl(HWND control, POINT screen);

// Drops the bars of a window that is going away.
void ForgetWindowBars(HWND hwnd);

}  // namespace platform::scrollbars

// Scroll bars: SCROLLBAR controls and the bars of windows with WS_HSCROLL / WS_VSCROLL.
//
// A bar keeps min, max, page and position; the position stays within min .. max -
// page + 1 (max when page is 0). It is drawn flat in the system colours: square
// arrows at both ends, the trough between and the thumb in it, as long as the page's
// share of the range (an arrow's length for page 0); no thumb when it cannot scroll.
// The stylus on an arrow or a trough sends SB_LINE* / SB_PAGE* at once and again while
// held (after 400 ms, then every 100 ms); dragging the thumb sends SB_THUMBTRACK with
// each new track position (SIF_TRACKPOS reads it meanwhile) and SB_THUMBPOSITION when
// lifted; SB_ENDSCROLL ends every press. A control's parent hears WM_HSCROLL or
// WM_VSCROLL (by SBS_VERT) with lParam the control; a window hears its own bars' with
// lParam 0. The bars do not move themselves: the owner sets the position it wants.
// A window's own bars stay while its style has them (no hiding when the range fits).
#pragma once

#include "platform/window.h"

constexpr int SB_HORZ = 0;
constexpr int SB_VERT = 1;
constexpr int SB_CTL = 2;
constexpr int SB_BOTH = 3;

constexpr WORD SB_LINEUP = 0;
constexpr WORD SB_LINELEFT = 0;
constexpr WORD SB_LINEDOWN = 1;
constexpr WORD SB_LINERIGHT = 1;
constexpr WORD SB_PAGEUP = 2;
constexpr WORD SB_PAGELEFT = 2;
constexpr WORD SB_PAGEDOWN = 3;
constexpr WORD SB_PAGERIGHT = 3;
constexpr WORD SB_THUMBPOSITION = 4;
constexpr WORD SB_THUMBTRACK = 5;
constexpr WORD SB_TOP = 6;
constexpr WORD SB_LEFT = 6;
constexpr WORD SB_BOTTOM = 7;
constexpr WORD SB_RIGHT = 7;
constexpr WORD SB_ENDSCROLL = 8;

// SCROLLBAR control styles.
constexpr DWORD SBS_HORZ = 0x0;
constexpr DWORD SBS_VERT = 0x1;

constexpr UINT SIF_RANGE = 0x1;
constexpr UINT SIF_PAGE = 0x2;
constexpr UINT SIF_POS = 0x4;
constexpr UINT SIF_DISABLENOSCROLL = 0x8;
constexpr UINT SIF_TRACKPOS = 0x10;
constexpr UINT SIF_ALL = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS;

constexpr UINT ESB_ENABLE_BOTH = 0;
constexpr UINT ESB_DISABLE_BOTH = 3;

// SCROLLBAR control messages.
constexpr UINT SBM_SETPOS = 0x00E0;
constexpr UINT SBM_GETPOS = 0x00E1;
constexpr UINT SBM_SETRANGE = 0x00E2;
constexpr UINT SBM_GETRANGE = 0x00E3;
constexpr UINT SBM_SETSCROLLINFO = 0x00E9;
constexpr UINT SBM_GETSCROLLINFO = 0x00EA;

struct SCROLLINFO {
  UINT cbSize;
  UINT fMask;
  int nMin;
  int nMax;
  UINT nPage;
  int nPos;
  int nTrackPos;
};
static_assert(sizeof(SCROLLINFO) == 28, "SCROLLINFO is 28 bytes on the handheld");

// bar: SB_HORZ or SB_VERT of a window, SB_CTL of a SCROLLBAR control. Set answers the
// new position; the bar is redrawn when redraw. Get fills the fields of info->fMask;
// FALSE for a bad size or bar.
int SetScrollInfo(HWND hwnd, int bar, const SCROLLINFO* info, BOOL redraw);
BOOL GetScrollInfo(HWND hwnd, int bar, SCROLLINFO* info);
// Answer the previous position.
int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw);
int GetScrollPos(HWND hwnd, int bar);
BOOL SetScrollRange(HWND hwnd, int bar, int min, int max, BOOL redraw);
BOOL GetScrollRange(HWND hwnd, int bar, int* min, int* max);
// Adds or removes WS_HSCROLL / WS_VSCROLL (the client rectangle follows); SB_BOTH both.
BOOL ShowScrollBar(HWND hwnd, int bar, BOOL show);
// ESB_DISABLE_BOTH greys the bar and ignores the stylus on it; ESB_ENABLE_BOTH undoes it.
BOOL EnableScrollBar(HWND hwnd, UINT bar, UINT arrows);

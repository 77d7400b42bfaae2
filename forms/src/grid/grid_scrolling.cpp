// The scroll bars and the scroll steps. Positions are pixels of the whole grid that
// choose the first data row and column in view; header cells never scroll.
#include <algorithm>

#include "gnxforms/grid_ctrl.h"

namespace gnx {
namespace {

// Shared by every grid of the process, which all live on one thread: a reset that
// arrives while another runs is dropped.
bool g_ResettingScrollBars = false;

// Holds a flag true for the life of the object, so that the early returns of ResetScrollBars clear
// it too. The destructor writes false, not the earlier value, so a scope may be opened only while
// the flag is false; a copy would clear the flag too early.
class TFlagScope {
 public:
  explicit TFlagScope(bool& flag) : m_Flag(flag) { m_Flag = true; }
  ~TFlagScope() { m_Flag = false; }
  TFlagScope(const TFlagScope&) = delete;
  TFlagScope& operator=(const TFlagScope&) = delete;

 private:
  bool& m_Flag;
};

// SCROLLINFO is seven 4-byte fields, 7 * 4 = 28; the scroll calls need this size in cbSize.
constexpr UINT kScrollInfoSize = 28;

int32_t RangeMax(HWND hwnd, int bar) {
  SCROLLINFO info{};
  info.cbSize = kScrollInfoSize;
  info.fMask = SIF_RANGE;
  if (!::GetScrollInfo(hwnd, bar, &info)) return 0;
  return info.nMax;
}

// Whether the bar's range maximum or page is not the wanted one (the page as a bar
// keeps it, never longer than the range). A grid that shrinks keeps its rows' range
// but not its page: a stale page would stop the scrolling short of the last rows.
bool Differs(HWND hwnd, int bar, const SCROLLINFO& wanted) {
  SCROLLINFO info{};
  info.cbSize = kScrollInfoSize;
  info.fMask = SIF_RANGE | SIF_PAGE;
  if (!::GetScrollInfo(hwnd, bar, &info)) return true;
  // Widened to 64 bits because a range from 0 to the largest int would overflow on the + 1. With
  // nMax 100 and a wanted page of 150, the span is 101 and so is the page compared.
  const int64_t span = int64_t{wanted.nMax} - wanted.nMin + 1;
  const auto page = static_cast<UINT>(std::min<int64_t>(wanted.nPage, std::max<int64_t>(span, 0)));
  return info.nMax != wanted.nMax || info.nPage != page;
}

}  // namespace

int32_t CGridCtrl::GetScrollPos32(int32_t bar, bool track) {
  SCROLLINFO info{};
  info.cbSize = kScrollInfoSize;
  // SIF_TRACKPOS gives the thumb's place during a drag in full 32 bits, where the scroll message
  // carries 16, so the handlers can do without their position argument.
  info.fMask = track ? SIF_TRACKPOS : SIF_POS;
  if (!IsValidWindow() || !::GetScrollInfo(GetHandle(), bar, &info)) return 0;
  return track ? info.nTrackPos : info.nPos;
}

bool CGridCtrl::SetScrollPos32(int32_t bar, int32_t pos, bool redraw) {
  if (!IsValidWindow()) return false;
  SCROLLINFO info{};
  info.cbSize = kScrollInfoSize;
  // SIF_POS leaves range and page alone. Windows keeps the position within the range less the
  // page: with a maximum of 1000 and a page of 200 the last position is 1000 - 199 = 801.
  info.fMask = SIF_POS;
  info.nPos = pos;
  ::SetScrollInfo(GetHandle(), bar, &info, redraw ? TRUE : FALSE);
  return true;
}

int32_t CGridCtrl::ScrollPos(int32_t bar) { return GetScrollPos32(bar, false); }

void CGridCtrl::ShowScrollBar(TOrientation bars, bool show) {
  CWindow::ShowScrollBar(bars, show);
  // m_ScrollBars records which bars are wanted, not which are on screen. ResetScrollBars and
  // ShowWantedBar go through CWindow::ShowScrollBar instead, so that hiding an idle bar does not
  // erase the wish.
  if (bars & kHorizontal) m_ScrollBars[0] = show ? 1 : 0;
  if (bars & kVertical) m_ScrollBars[1] = show ? 1 : 0;
}

void CGridCtrl::ResetScrollBars() {
  // The check comes before the scope, whose destructor would otherwise clear the flag of the reset
  // still running.
  if (g_ResettingScrollBars) return;
  const TFlagScope scope(g_ResettingScrollBars);
  if (!IsValidWindow()) return;
  if (m_RowCount == 0 || m_ColumnCount == 0) {
    ZeroScrollInfo();
    return;
  }
  const bool hWanted = m_ScrollBars[0] != 0;
  const bool vWanted = m_ScrollBars[1] != 0;
  int32_t width = 0;
  int32_t height = 0;
  GetClientSize(width, height);
  // The headers alone fill the client area, so no data cell has room and there is nothing to
  // scroll.
  if (GetRowHeaderWidth() >= width || GetColHeaderHeight() >= height) {
    ZeroScrollInfo();
    return;
  }
  const int64_t virtualHeight = GetVirtualHeight(false);
  const int64_t virtualWidth = GetVirtualWidth();
  if (!IsValid(GetUnobstructedNonHeaderCellRange())) {
    if (IsOneRowHeight()) ZeroScrollInfo();
    return;
  }
  const int32_t vpos = GetScrollPos32(SB_VERT, false);
  int32_t hpos = GetScrollPos32(SB_HORZ, false);
  // The maximum is the whole content height, or 0 when it fits: content 500 in a client of 200
  // gives 500, content 200 gives 0.
  m_VScrollMax = (vWanted && height < virtualHeight) ? static_cast<int32_t>(virtualHeight) : 0;
  if (hWanted && width < virtualWidth) {
    m_HScrollMax = static_cast<int32_t>(virtualWidth);
  } else {
    m_HScrollMax = 0;
    hpos = 0;
  }

  // The horizontal page is the widest column less the row header: widths 30, 120 and 80 with a row
  // header give 120 - 30 = 90. Column 0 takes part in the maximum, so the difference cannot fall
  // below 0.
  int32_t widest = 0;
  for (int32_t c = 0; c < m_ColumnCount; ++c) widest = std::max(widest, GetColumnWidth(c));
  if (HasRowHeader()) widest -= GetColumnWidth(0);
  SCROLLINFO horizontal{};
  horizontal.cbSize = kScrollInfoSize;
  horizontal.fMask = SIF_ALL;
  horizontal.nMin = 0;
  horizontal.nMax = m_HScrollMax;
  horizontal.nPage = static_cast<UINT>(widest);
  // SIF_ALL writes the position as well, so the one read above goes back in; a plain 0 would jump
  // to the first column.
  horizontal.nPos = hpos;
  if (Differs(GetHandle(), SB_HORZ, horizontal)) ::SetScrollInfo(GetHandle(), SB_HORZ, &horizontal, TRUE);

  SCROLLINFO vertical{};
  vertical.cbSize = kScrollInfoSize;
  vertical.fMask = SIF_ALL;
  vertical.nMin = 0;
  vertical.nMax = m_VScrollMax + GetHScrollCY();
  vertical.nPage = static_cast<UINT>(height - GetRowHeight(0));
  vertical.nPos = vpos;
  if (Differs(GetHandle(), SB_VERT, vertical)) ::SetScrollInfo(GetHandle(), SB_VERT, &vertical, TRUE);

  // SetScrollInfo can bring up a bar by giving it a range, so an unwanted bar that has one is
  // hidden here.
  if (!hWanted && RangeMax(GetHandle(), SB_HORZ) != 0) CWindow::ShowScrollBar(kHorizontal, false);
  if (!vWanted && RangeMax(GetHandle(), SB_VERT) != 0) CWindow::ShowScrollBar(kVertical, false);
  // A wanted bar shows while it has something to scroll, as the handheld's own bars do:
  // an empty bar under a fitting column would take a row's room for nothing.
  const bool hShown = ShowWantedBar(kHorizontal, hWanted, m_HScrollMax > 0);
  const bool vShown = ShowWantedBar(kVertical, vWanted, m_VScrollMax > 0);
  if (hShown || vShown) {
    // The client changed without a size message: the fitting column and the picture follow.
    ScheduleFitting();
    RequestRepaint();
  }
}

bool CGridCtrl::ShowWantedBar(TOrientation bar, bool wanted, bool needed) {
  if (!wanted) return false;
  const uint32_t bit = bar == kHorizontal ? WS_HSCROLL : WS_VSCROLL;
  // The window style tells whether the bar is there now. Leaving early when it already matches
  // keeps ResetScrollBars from scheduling a fitting and a repaint for nothing.
  if (((GetStyle() & bit) != 0) == needed) return false;
  CWindow::ShowScrollBar(bar, needed);
  return true;
}

void CGridCtrl::OnHScroll(int code, int, CWindow*) {
  const HWND focus = CWindow::GetFocus();
  if (!m_ScrollingIntoView && (!focus || focus != GetHandle())) SetFocus();
  const int32_t hpos = GetScrollPos32(SB_HORZ, false);
  // Taken before the position changes: it sizes the line steps and tells a thumb drag whether the
  // first cell has moved.
  const CCellID tl = GetTopleftNonHeaderCell();
  int32_t width = 0;
  int32_t height = 0;
  GetClientSize(width, height);
  const TLongRect area(GetRowHeaderWidth(), 0, width, height);
  switch (code) {
    case SB_LINELEFT:
      if (hpos > 0 && tl.m_Col > GetFixedColumnCount()) {
        const int32_t pos = std::max(0, hpos - GetColumnWidth(tl.m_Col));
        SetScrollPos32(SB_HORZ, pos, true);
        if (pos != hpos) InvalidateRect(area);
      }
      break;
    case SB_LINERIGHT:
      if (hpos < m_HScrollMax) {
        const int32_t step = GetColumnWidth(tl.m_Col + 1);
        SetScrollPos32(SB_HORZ, step < m_HScrollMax ? hpos + step : hpos + m_HScrollMax, true);
        InvalidateRect(area);
      }
      break;
    case SB_PAGELEFT:
      if (hpos > 0) {
        SetScrollPos32(SB_HORZ, std::max(0, hpos - area.GetWidth()), true);
        InvalidateRect(area);
      }
      break;
    case SB_PAGERIGHT:
      if (hpos < m_HScrollMax) {
        SetScrollPos32(SB_HORZ, hpos + area.GetWidth(), true);
        InvalidateRect(area);
      }
      break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
      SetScrollPos32(SB_HORZ, GetScrollPos32(SB_HORZ, true), true);
      // The view begins at a whole cell, so a small drag that leaves the same first cell needs no
      // repaint.
      if (GetTopleftNonHeaderCell() != tl) InvalidateRect(area);
      break;
    case SB_LEFT:
      if (hpos > 0) {
        SetScrollPos32(SB_HORZ, 0, true);
        InvalidateRect(area);
      }
      break;
    case SB_RIGHT:
      if (hpos < m_HScrollMax) {
        SetScrollPos32(SB_HORZ, m_HScrollMax, true);
        InvalidateRect(area);
      }
      break;
    default:
      break;
  }
}

void CGridCtrl::OnVScroll(int code, int, CWindow*) {
  const HWND focus = CWindow::GetFocus();
  if (!m_ScrollingIntoView && (!focus || focus != GetHandle())) SetFocus();
  if (m_RowCount == 0 || m_ColumnCount == 0) return;
  const int32_t vpos = GetScrollPos32(SB_VERT, false);
  const CCellID tl = GetTopleftNonHeaderCell();
  int32_t width = 0;
  int32_t height = 0;
  GetClientSize(width, height);
  const TLongRect area(0, GetColHeaderHeight(), width, height);
  switch (code) {
    case SB_LINEUP:
      if (vpos > 0 && tl.m_Row > GetFixedRowCount()) {
        // Steps over hidden rows, whose height is 0, and stops at the first data row. With row 8
        // on top, rows 7 and 6 hidden and row 5 20 pixels high, r ends at 6 and vpos 200 becomes
        // 180.
        int32_t r = tl.m_Row;
        while (GetRowHeight(r - 1) == 0 && r - 1 > GetFixedRowCount()) --r;
        SetScrollPos32(SB_VERT, std::max(0, vpos - GetRowHeight(r - 1)), true);
        InvalidateRect(area);
      }
      break;
    case SB_LINEDOWN:
      if (vpos < m_VScrollMax) {
        SetScrollPos(kVertical, vpos + GetRowHeight(tl.m_Row), true);
        InvalidateRect(area);
      }
      break;
    case SB_PAGEUP:
      if (vpos > 0) {
        SetScrollPos32(SB_VERT, std::max(0, vpos - area.GetHeight()), true);
        RequestRepaint();
      }
      break;
    case SB_PAGEDOWN:
      if (vpos < m_VScrollMax) {
        SetScrollPos(kVertical, std::min(m_VScrollMax, vpos + area.GetHeight()), true);
        InvalidateRect(area);
      }
      break;
    case SB_THUMBPOSITION:
      SetScrollPos32(SB_VERT, GetScrollPos32(SB_VERT, true), true);
      GetTopleftNonHeaderCell();
      RequestRepaint();
      break;
    case SB_THUMBTRACK:
      SetScrollPos32(SB_VERT, GetScrollPos32(SB_VERT, true), true);
      GetTopleftNonHeaderCell();
      break;
    case SB_TOP:
      if (vpos > 0) {
        SetScrollPos32(SB_VERT, 0, true);
        // In list mode the jump also makes the first data row the sole selection and sends a
        // notification. When vpos is already 0 this is skipped along with the scrolling.
        if (IsListMode()) SelectRow(GetFixedRowCount(), true, 2, true);
        RequestRepaint();
      }
      break;
    case SB_BOTTOM:
      if (vpos < m_VScrollMax) {
        SetScrollPos32(SB_VERT, m_VScrollMax, true);
        if (IsListMode()) SelectRow(m_RowCount - 1, true, 2, true);
        RequestRepaint();
      }
      break;
    default:
      break;
  }
}

}  // namespace gnx

// Scroll bars, update locking and the layout of control bars in a frame.
#include "gnxforms/size.h"
#include "gnxforms/substitutes.h"
#include "gnxforms/window.h"
#include "gnxgraphics/rect.h"
#include "gnxsys/exception.h"
#include "platform/gdi/window_dc.h"
#include "platform/metrics.h"
#include "platform/scroll_bar.h"
#include "platform/window_position.h"

namespace gnx {

namespace {

// SIF_DISABLENOSCROLL (8) is left out, so a set call with this mask lets an empty range hide the
// bar instead of greying it.
constexpr UINT kAllButTheFlag = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS;  // 23
constexpr uint32_t kQueryMode = 1;
constexpr uint32_t kExtraBorderMode = 2;
// A bit on top of the mode, masked off before the mode is compared: 0x8002 is mode 2 with the
// left-over window kept where it is.
constexpr uint32_t kKeepLeftOver = 0x8000;
constexpr UINT kRepositionFlags = SWP_NOZORDER | SWP_NOACTIVATE;  // 20
constexpr UINT kScrollFlags = SW_INVALIDATE | SW_ERASE;             // 6

// The bar of the position, range and show operations: 12 (both) reads the vertical
// bar; anything but horizontal is vertical.
int PositionBar(TOrientation o) { return o == kHorizontal ? SB_HORZ : SB_VERT; }
// The bar of the scroll-information operations: 12 is the horizontal bar; anything but
// vertical is horizontal.
int InfoBar(TOrientation o) { return o == kVertical ? SB_VERT : SB_HORZ; }

}  // namespace

// The plain read maps the orientation with PositionBar, the tracking read with InfoBar, so 12
// (both) gives the vertical position but the horizontal tracking position.
int CWindow::GetScrollPos(TOrientation orientation, bool tracking) {
  if (!m_Handle) return 0;
  if (!tracking) return ::GetScrollPos(m_Handle, PositionBar(orientation));
  SCROLLINFO info{};
  info.cbSize = sizeof info;
  info.fMask = SIF_TRACKPOS;
  ::GetScrollInfo(m_Handle, InfoBar(orientation), &info);
  // Stays 0 from the initialiser when the query fails.
  return info.nTrackPos;
}

// Without a handle, or when the range query fails, both references keep the caller's values; in
// the second case the result is the caller's own maximum.
int CWindow::GetScrollRange(TOrientation orientation, int& minimum, int& maximum) {
  if (!m_Handle) return 0;
  gnx::GetScrollRange(m_Handle, PositionBar(orientation), &minimum, &maximum);
  return maximum;
}

int CWindow::GetScrollThumb(TOrientation orientation) const {
  return orientation == kHorizontal ? m_HThumbSize : m_VThumbSize;
}

int CWindow::SetScrollPos(TOrientation orientation, int position, bool redraw) {
  if (!m_Handle) return 0;
  return ::SetScrollPos(m_Handle, PositionBar(orientation), position, redraw ? TRUE : FALSE);
}

void CWindow::SetScrollRange(TOrientation orientation, int minimum, int maximum, bool redraw) {
  if (!m_Handle) return;
  ::SetScrollRange(m_Handle, PositionBar(orientation), minimum, maximum, redraw ? TRUE : FALSE);
}

// The value -1, or 0xFFFFFFFF for the page, means "leave this part alone". With position 5,
// minimum -1, maximum 100 and page 0xFFFFFFFF only SIF_POS is set: a range needs both limits, so
// one that really starts at -1 can't be set here.
bool CWindow::SetScrollInfo(TOrientation orientation, int position, int minimum, int maximum, uint32_t page,
                            bool redraw) {
  SCROLLINFO info{};
  info.cbSize = sizeof info;
  if (position != -1) info.fMask |= SIF_POS;
  if (minimum != -1 && maximum != -1) info.fMask |= SIF_RANGE;
  if (page != 0xFFFFFFFF) info.fMask |= SIF_PAGE;
  info.nPos = position;
  info.nMin = minimum;
  info.nMax = maximum;
  info.nPage = page;
  return ::SetScrollInfo(m_Handle, InfoBar(orientation), &info, redraw ? TRUE : FALSE) != 0;
}

// Overwrites the size and mask in the caller's structure, so neither needs filling in beforehand.
bool CWindow::GetScrollInfo(TOrientation orientation, SCROLLINFO* info, uint32_t mask) {
  info->cbSize = sizeof *info;
  info->fMask = mask;
  return ::GetScrollInfo(m_Handle, InfoBar(orientation), info) != 0;
}

// A range of 0 to 0 with page 0 takes both bars away, and IsScrollVisible then answers false
// because the maximum is 0.
void CWindow::ZeroScrollInfo() {
  SCROLLINFO info{};
  info.cbSize = sizeof info;
  info.fMask = kAllButTheFlag;
  ::SetScrollInfo(m_Handle, SB_HORZ, &info, FALSE);
  ::SetScrollInfo(m_Handle, SB_VERT, &info, FALSE);
}

// The rectangle limits which part of the client area moves; null moves all of it. Child windows
// stay put, since SW_SCROLLCHILDREN isn't among the flags.
void CWindow::ScrollWindow(int dx, int dy, const CRect* rect) {
  RECT area{};
  const RECT* scroll = nullptr;
  if (rect) {
    area = RECT{rect->GetMinX(), rect->GetMinY(), rect->GetMaxX(), rect->GetMaxY()};
    scroll = &area;
  }
  ::ScrollWindowEx(m_Handle, dx, dy, scroll, nullptr, 0, nullptr, kScrollFlags);
}

void CWindow::ShowScrollBar(TOrientation orientation, bool show) {
  if (!IsValidWindow()) return;
  const int bar = orientation == kHorizontal ? SB_HORZ : orientation == kVertical ? SB_VERT
                  : orientation == kBothBars ? SB_BOTH : SB_HORZ;
  gnx::ShowScrollBar(m_Handle, bar, show ? TRUE : FALSE);
}

// Asks only whether the window can report a vertical bar; unlike IsScrollVisible it doesn't look
// at the range.
int CWindow::GetVScrollCX() {
  SCROLLINFO info{};
  return GetScrollInfo(kVertical, &info, kAllButTheFlag) ? ::GetSystemMetrics(SM_CXVSCROLL) : 0;
}

int CWindow::GetHScrollCY() {
  SCROLLINFO info{};
  return GetScrollInfo(kHorizontal, &info, kAllButTheFlag) ? ::GetSystemMetrics(SM_CYHSCROLL) : 0;
}

bool CWindow::IsScrollVisible(TOrientation orientation) {
  SCROLLINFO info{};
  return GetScrollInfo(orientation, &info, kAllButTheFlag) && info.nMax != 0;
}

// --- update locking ---

bool CWindow::LockUpdate() { return !IsValidWindow() || LockWindowUpdate(m_Handle); }

// A missing window counts as success here and in LockUpdate, so callers needn't check for one
// first.
bool CWindow::UnlockUpdate() { return !IsValidWindow() || LockWindowUpdate(0); }

// With 0 attempts it fails without trying. With 0xFFFFFFFF it goes on until a lock succeeds, and
// there is no pause between attempts.
bool CWindow::TryLockUpdate(uint32_t attempts) {
  for (uint32_t i = 0; attempts == 0xFFFFFFFF || i < attempts; ++i) {
    if (LockUpdate()) return true;
  }
  return false;
}

// --- bar layout ---

void CWindow::RepositionBars(uint32_t first, uint32_t last, uint32_t leftOver, uint32_t flags, RECT* rectParam,
                             const RECT* rectClient, bool stretch) {
  const uint32_t mode = flags & ~kKeepLeftOver;
  // 1.
  TSizeParentParams layout;
  layout.m_Stretch = stretch;
  if (rectClient) {
    // A caller's rectangle replaces the real client area, so a layout can be worked out for a size
    // the window doesn't have.
    layout.m_Rect.Set(rectClient->left, rectClient->top, rectClient->right, rectClient->bottom);
  } else {
    RECT client{};
    ::GetClientRect(m_Handle, &client);
    layout.m_Rect.Set(client.left, client.top, client.right, client.bottom);
  }
  // 2.
  if (mode != kQueryMode) layout.m_Deferral = ::BeginDeferWindowPos(8);
  // 3.
  HWND leftOverWindow = 0;
  // Bars are asked in Z order and share one layout object, so what one changes in it is what the
  // next one sees. SendMessageW returns only after the child has handled the message, which keeps
  // the pointer to this local valid.
  for (HWND child = ::GetWindow(m_Handle, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
    const auto id = static_cast<uint32_t>(::GetDlgCtrlID(child));
    // Tested before the range, so the left-over window gets no size message even when its id lies
    // between first and last. With leftOver 0 a child of id 0 is passed over here and again in
    // step 5.
    if (id == leftOver) {
      leftOverWindow = child;
    } else if (first <= id && id <= last && FromHandle(child)) {
      ::SendMessageW(child, kSizeParentMessage, 0, reinterpret_cast<LPARAM>(&layout));
    }
  }
  // 4.
  if (mode == kQueryMode) {
    // A query writes its answer to rectParam: the total size at the origin when not stretched,
    // else the rectangle that remained.
    if (rectParam) {
      if (!stretch) {
        *rectParam = RECT{0, 0, layout.m_Total.GetWidth(), layout.m_Total.GetHeight()};
      } else {
        *rectParam = RECT{layout.m_Rect.MinX, layout.m_Rect.MinY, layout.m_Rect.MaxX, layout.m_Rect.MaxY};
      }
    }
    // Must leave before step 6, because a query began no deferral that could be ended.
    return;
  }
  // 5.
  if (leftOver != 0 && leftOverWindow) {
    // Here rectParam is input and holds four border widths, not a rectangle: 2, 2, 2, 2 turn a
    // remaining area of 0, 0, 240, 300 into 2, 2, 238, 298.
    if (mode == kExtraBorderMode && rectParam) {
      layout.m_Rect.MinX += rectParam->left;
      layout.m_Rect.MinY += rectParam->top;
      layout.m_Rect.MaxX -= rectParam->right;
      layout.m_Rect.MaxY -= rectParam->bottom;
    }
    if (!(flags & kKeepLeftOver)) {
      CRect place(static_cast<TCoord>(layout.m_Rect.MinX), static_cast<TCoord>(layout.m_Rect.MinY),
                  static_cast<TCoord>(layout.m_Rect.MaxX), static_cast<TCoord>(layout.m_Rect.MaxY));
      // The remaining area is meant for the client area, so the window's borders are added around
      // it. Type 0 leaves the client edge out of that sum. A window without an object is placed as
      // it is.
      if (CWindow* object = FromHandle(leftOverWindow)) object->CalcWindowRect(&place, 0);
      const RECT r{place.GetMinX(), place.GetMinY(), place.GetMaxX(), place.GetMaxY()};
      RepositionWindow(&layout, leftOverWindow, &r);
    }
  }
  // 6.
  if (!layout.m_Deferral || !::EndDeferWindowPos(layout.m_Deferral)) {
    // Also reached when a DeferWindowPos call failed on the way: RepositionWindow then stored a
    // null handle, and none of the moves batched so far takes place.
    gnxsys::CException::ShowMessage(u"internal.gnx.CWindow.RepositionBars",
                                    u"Warning: DeferWindowPos failed - low system resources.\n");
  }
}

// Takes the rectangle in the parent's client coordinates. With a layout the move joins its
// deferral and waits for EndDeferWindowPos; without one it happens at once.
void CWindow::RepositionWindow(TSizeParentParams* layout, HWND hwnd, const RECT* rect) {
  const HWND parent = ::GetParent(hwnd);
  // Covers queries, and batches that an earlier call has already lost.
  if (layout && !layout->m_Deferral) return;
  RECT current{};
  ::GetWindowRect(hwnd, &current);
  POINT a{current.left, current.top}, b{current.right, current.bottom};
  ::ScreenToClient(parent, &a);
  ::ScreenToClient(parent, &b);
  // A window already in place is left out, which saves a needless move and repaint.
  if (a.x == rect->left && a.y == rect->top && b.x == rect->right && b.y == rect->bottom) return;
  const int width = rect->right - rect->left, height = rect->bottom - rect->top;
  if (layout) {
    // DeferWindowPos may return a different handle, so the new one has to replace the old before
    // the next window is added.
    layout->m_Deferral =
        ::DeferWindowPos(layout->m_Deferral, hwnd, 0, rect->left, rect->top, width, height, kRepositionFlags);
  } else {
    ::SetWindowPos(hwnd, 0, rect->left, rect->top, width, height, kRepositionFlags);
  }
}

// Grows a wanted client rectangle to the window rectangle around it, in place, using the window's
// current styles.
void CWindow::CalcWindowRect(CRect* rect, uint32_t adjustType) {
  if (!rect) return;
  uint32_t exStyle = GetExtendedStyle();
  // Type 0 ignores the sunken edge, so that edge takes its room from inside the rectangle and not
  // from the neighbours.
  if (adjustType == 0) exStyle &= ~WS_EX_CLIENTEDGE;
  RECT r{rect->GetMinX(), rect->GetMinY(), rect->GetMaxX(), rect->GetMaxY()};
  ::AdjustWindowRectEx(&r, GetStyle(), FALSE, exStyle);
  rect->SetValue(static_cast<TCoord>(r.left), static_cast<TCoord>(r.top), static_cast<TCoord>(r.right),
                 static_cast<TCoord>(r.bottom), false);
}

}  // namespace gnx

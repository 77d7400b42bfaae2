// The sizer bar: a drag between limits with an inverted tracker, applied to the layout
// on release.
#include "gnxforms/sizer_bar.h"

#include <algorithm>

#include "gnxforms/window_library.h"
#include "gnxgraphics/point.h"
#include "platform/focus.h"
#include "platform/gdi/blit.h"
#include "platform/gdi/object.h"
#include "platform/gdi/pen_brush.h"
#include "platform/gdi/sys_color.h"
#include "platform/gdi/window_dc.h"
#include "platform/window_position.h"

namespace gnx {

namespace {

// Turns a drag of the bar into a new division between its two neighbours in the layout. The press
// fixes the start point, the tracker rectangle and the limits; moves shift the tracker alone, and
// the release hands the distance to MoveSizer and then places the windows. Escape and
// WM_CANCELMODE end the drag through EndDrag with the layout untouched. The tracker is drawn by
// inversion, so drawing it a second time at the same place removes it, and the calls to
// DrawTracker have to stay paired.
constexpr TBorderStyle kBorderNothing = static_cast<TBorderStyle>(5);  // adds no border
constexpr WPARAM kEscape = 0x1B;

}  // namespace

GNX_BEGIN_MESSAGE_MAP(CSizerBar, CTextLabel)
  GNX_ON_MESSAGE(WM_LBUTTONDOWN, kSigMouse, OnLButtonDown)
  GNX_ON_MESSAGE(WM_SETCURSOR, kSigSetCursor, OnSetCursor)
  GNX_ON_MESSAGE(WM_LBUTTONUP, kSigMouse, OnLButtonUp)
  GNX_ON_MESSAGE(WM_MOUSEMOVE, kSigMouse, OnMouseMove)
  GNX_ON_MESSAGE(WM_CHAR, kSigKey, OnChar)
  GNX_ON_MESSAGE(WM_CANCELMODE, kSigVoid, OnCancelMode)
GNX_END_MESSAGE_MAP()

bool CSizerBar::Create(CWindow* parent, CWinLayout* layout, int32_t id) {
  m_Layout = layout;
  if (!CTextLabel::Create(nullptr, nullptr, parent, id, false, kBorderNothing)) return false;
  // Stylus input reaches a label only when it tells of it.
  SetNotify(true);
  return true;
}

// A bar of 200 by 4 counts as horizontal and is dragged along y.
bool CSizerBar::IsHorizontal() const { return GetWindowWidth() > GetWindowHeight(); }

TLongPoint CSizerBar::Restrict(TLongPoint p) const {
  return IsHorizontal() ? TLongPoint(0, p.y) : TLongPoint(p.x, 0);
}

TLongPoint CSizerBar::Clamp(TLongPoint p) const {
  if (p.x < m_Limits.MinX) p.x = m_Limits.MinX;
  if (p.x > m_Limits.MaxX) p.x = m_Limits.MaxX;
  if (p.y < m_Limits.MinY) p.y = m_Limits.MinY;
  if (p.y > m_Limits.MaxY) p.y = m_Limits.MaxY;
  return Restrict(p);
}

void CSizerBar::OnLButtonDown(WPARAM, CPoint point) {
  const TLongPoint p(point.GetX(), point.GetY());
  m_Dragging = true;
  m_Start = m_Last = Restrict(p);
  RECT w{};
  ::GetWindowRect(GetHandle(), &w);
  m_Tracker.Set(w.left, w.top, w.right, w.bottom);
  DrawTracker();
  CaptureMouse();
  // Kept for EndDrag, as the bar takes the focus to receive the Escape key.
  m_PrevFocus = ::GetFocus();
  SetFocus();
  POINT screen{p.x, p.y};
  ::ClientToScreen(GetHandle(), &screen);
  ComputeLimits(TLongPoint(screen.x, screen.y));
}

// The limits hold for the stylus in the bar's client coordinates. With unlimited maximums, prev
// starting at 0 with minimum 20, next ending at 300 with minimum 50, and a bar at 100 to 104
// pressed at 102, x may run from -78 to 148.
void CSizerBar::ComputeLimits(TLongPoint p) {
  m_Limits = TLongRect();
  TWinrect* bar = m_Layout ? m_Layout->FindRect(GetID()) : nullptr;
  if (!bar || !bar->m_Prev || !bar->m_Next) return;
  const TWinrect& prev = *bar->m_Prev;
  const TWinrect& next = *bar->m_Next;
  TSizeinfo a, b;
  m_Layout->CalcSizeInfo(&prev, a);
  m_Layout->CalcSizeInfo(&next, b);
  // The bar's edges in the parent's client coordinates: each neighbour keeps at least its
  // minimum and grows to at most its maximum.
  POINT corners[2] = {
      {std::max(next.m_Rect.MaxX - b.m_Maximum.cx, prev.m_Rect.MinX + a.m_Minimum.cx),
       std::max(next.m_Rect.MaxY - b.m_Maximum.cy, prev.m_Rect.MinY + a.m_Minimum.cy)},
      {std::min(prev.m_Rect.MinX + a.m_Maximum.cx, next.m_Rect.MaxX - b.m_Minimum.cx),
       std::min(prev.m_Rect.MinY + a.m_Maximum.cy, next.m_Rect.MaxY - b.m_Minimum.cy)}};
  ::MapWindowPoints(::GetParent(GetHandle()), GetHandle(), corners, 2);
  // For the stylus: its distance from the bar's edges stays what it was at the press.
  m_Limits.Set(corners[0].x + (p.x - m_Tracker.MinX), corners[0].y + (p.y - m_Tracker.MinY),
               corners[1].x - (m_Tracker.MaxX - p.x), corners[1].y - (m_Tracker.MaxY - p.y));
}

void CSizerBar::OnMouseMove(WPARAM, CPoint point) {
  if (!m_Dragging) return;
  DrawTracker();
  const TLongPoint q = Clamp(TLongPoint(point.GetX(), point.GetY()));
  // The bar's window stays put until the release, so client points from different moves can be
  // subtracted from each other.
  m_Tracker.Offset(q.x - m_Last.x, q.y - m_Last.y);
  DrawTracker();
  m_Last = q;
}

void CSizerBar::OnLButtonUp(WPARAM, CPoint point) {
  if (!m_Dragging) return;
  const TLongPoint q = Clamp(TLongPoint(point.GetX(), point.GetY()));
  const TPoint offset(static_cast<TCoord>(q.x - m_Start.x), static_cast<TCoord>(q.y - m_Start.y));
  // Removes the tracker before the windows move; inverting afterwards would mark pixels that have
  // changed.
  EndDrag();
  if (!m_Layout) return;
  m_Layout->MoveSizer(GetID(), offset);
  m_Layout->SetWindowPositions();
}

bool CSizerBar::OnSetCursor(CWindow*, uint32_t, uint32_t, CPoint) {
  ::SetCursor(IsHorizontal() ? GetSizeNSCursor() : GetSizeWECursor());
  return true;
}

void CSizerBar::OnChar(WPARAM key, uint32_t, uint32_t) {
  if (m_Dragging && key == kEscape) EndDrag();
}

void CSizerBar::OnCancelMode() {
  if (m_Dragging) EndDrag();
}

void CSizerBar::EndDrag() {
  DrawTracker();
  ReleaseMouse();
  ::SetFocus(m_PrevFocus);
  m_Dragging = false;
}

void CSizerBar::DrawTracker() {
  const HWND parent = ::GetParent(GetHandle());
  RECT frame{};
  ::GetWindowRect(parent, &frame);
  // A window DC starts at the parent's outer corner, so the frame's corner is subtracted from the
  // tracker's screen position.
  const HDC dc = ::GetWindowDC(parent);
  if (!dc) return;
  const HBRUSH brush = ::CreateSolidBrush(::GetSysColor(COLOR_BTNFACE));
  // The old brush goes back before the deletion, since GDI does not delete a selected one.
  const HGDIOBJ old = ::SelectObject(dc, brush);
  ::PatBlt(dc, m_Tracker.MinX - frame.left, m_Tracker.MinY - frame.top, m_Tracker.GetWidth(), m_Tracker.GetHeight(),
           PATINVERT);
  ::SelectObject(dc, old);
  ::DeleteObject(brush);
  ::ReleaseDC(parent, dc);
}

}  // namespace gnx

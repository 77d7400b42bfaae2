// The dock bar: rows of docked bars, their placeholders and their layout.
#include "gnxforms/dock_bar.h"

#include <algorithm>
#include <string>

#include "gnxforms/dock_context.h"
#include "gnxforms/dock_state.h"
#include "gnxforms/frame_window.h"
#include "gnxforms/window_library.h"
#include "gnxsys/exception.h"

namespace gnx {

namespace {

// Keeps the bars docked in one strip as a flat list of entries and turns that list into window
// positions. An entry is a row break, a docked bar, or a placeholder that holds a bar's former
// place by its control ID. The list opens and closes with a row break, and the insert, delete and
// layout code count on that. DockControlBar and ReDockControlBar change the list, reparent the
// bar's window and ask the frame for a later layout, in which CalcFixedLayout walks the entries
// and places the visible bars. GetBarInfo and SetBarInfo save the same list and rebuild it.
constexpr uint32_t kBarStyleMask = 0x0040FFFF;
constexpr TBorderStyle kDockBarBorder = static_cast<TBorderStyle>(5);
// AdoptBar copies these bits from the docked bar to the dock bar, so the two agree on how they are
// sized.
constexpr uint32_t kSizeBits = CControlBar::BarSizeFixed | CControlBar::BarSizeDynamic;
// No move, no size, no z-order change, no activation; with a show or a hide.
constexpr UINT kKeepPlace = SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE;
// Saved IDs are cut to 16 bits, and this bit above them marks a placeholder: a docked bar with ID
// 0xE800 is saved as 0xE800, its placeholder as 0x1E800.
constexpr uint32_t kPlaceHolderBit = 0x10000;

// Returns at most 255 characters, so a longer title is compared and copied only up to there. A
// failed read leaves the zeroed buffer and gives an empty string.
std::u16string WindowText(HWND hwnd) {
  char16_t buffer[256] = {};
  ::GetWindowTextW(hwnd, buffer, 256);
  return std::u16string(buffer);
}

CRect RectOf(int left, int top, int right, int bottom) {
  return CRect(static_cast<TCoord>(left), static_cast<TCoord>(top), static_cast<TCoord>(right),
               static_cast<TCoord>(bottom));
}

}  // namespace

GNX_BEGIN_MESSAGE_MAP(CDockBar, CControlBar)
  GNX_ON_MESSAGE(kSizeParentMessage, kSigResultWL, OnSizeParent)
GNX_END_MESSAGE_MAP()

TDockEntry CDockBar::PlaceHolderOf(CControlBar* bar) {
  // The control ID stands for the bar, so the entry needs no live object and matches whichever bar
  // carries that ID later. Bars in one frame need distinct IDs, or they would share a placeholder.
  return PlaceHolderEntry(static_cast<uint32_t>(::GetDlgCtrlID(bar->GetHandle())));
}

CDockBar::CDockBar(bool floating) : m_Floating(floating) {
  SetBorders(0, 0, 0, 0);
  m_DockBarMark = true;
  // Index 0 is taken by this row break from the start. Callers can therefore treat a search result
  // below 1 as "not docked here".
  m_Bars.Append(kRowBreak);
}

// Clears a bar's back pointer only while it still names this dock bar; a bar that has already
// moved on keeps its new one.
CDockBar::~CDockBar() {
  for (uint32_t i = 0; i < m_Bars.GetCount(); ++i)
    if (CControlBar* bar = EntryBar(m_Bars[i]))
      if (bar->m_DockBar.Get() == this) bar->m_DockBar = nullptr;
}

bool CDockBar::Create(CWindow* parent, uint32_t style, uint32_t id) {
  // Only the masked bits are kept as the bar style; the window itself is created with the full
  // style and an empty rect.
  m_BarStyle = style & kBarStyleMask;
  RegisterFormsWindowClasses(kControlBarReg);
  const CRect none(0, 0, 0, 0);
  return DoCreateWnd(style, 0, u"GNXControlBar", u"", &none, parent, static_cast<int32_t>(id), kDockBarBorder);
}

// --- the entry list ---

CControlBar* CDockBar::GetDockedControlBar(int index) const {
  // Null also comes back for row breaks and placeholders, so a caller walking the list must not
  // take it for the end.
  if (index < 0 || static_cast<uint32_t>(index) >= m_Bars.GetCount()) return nullptr;
  return EntryBar(m_Bars[static_cast<uint32_t>(index)]);
}

// Hidden bars count, placeholders do not. RemoveControlBar compares this with the visible count to
// choose between hiding and destroying a floating frame.
int CDockBar::GetDockedCount() const {
  int count = 0;
  for (uint32_t i = 0; i < m_Bars.GetCount(); ++i) count += IsBarEntry(m_Bars[i]) ? 1 : 0;
  return count;
}

int CDockBar::GetDockedVisibleCount() {
  int count = 0;
  for (uint32_t i = 0; i < m_Bars.GetCount(); ++i)
    if (CControlBar* bar = EntryBar(m_Bars[i])) count += bar->IsVisible() ? 1 : 0;
  return count;
}

// Row breaks are not unique, so a search for one is refused. excludeIndex skips one position,
// which lets a caller find the old entry of a bar that was just entered a second time.
int CDockBar::FindBar(TDockEntry entry, int excludeIndex) const {
  if (entry == kRowBreak) return -1;
  for (uint32_t i = 0; i < m_Bars.GetCount(); ++i)
    if (static_cast<int>(i) != excludeIndex && m_Bars[i] == entry) return static_cast<int>(i);
  return -1;
}

void CDockBar::ShowAll(bool show) {
  for (uint32_t i = 0; i < m_Bars.GetCount(); ++i)
    if (CControlBar* bar = EntryBar(m_Bars[i]))
      if (CFrameWindow* frame = bar->GetDockingFrame()) frame->ShowControlBar(bar, show, true);
}

// With break, A, break, B, break, deleting A at index 1 leaves breaks at 0 and 1; the second goes
// and break, B, break remains. Indexes after the deleted entry shift by one or two, so callers
// must not reuse them.
void CDockBar::DeleteEntry(uint32_t index) {
  m_Bars.Delete(index);
  // A row that lost its last entry leaves two row breaks side by side: one goes.
  if (index > 0 && index < m_Bars.GetCount() && m_Bars[index - 1] == kRowBreak && m_Bars[index] == kRowBreak)
    m_Bars.Delete(index);
}

void CDockBar::RemovePlaceHolder(TDockEntry entry) {
  // A bar passed in is turned into its placeholder first, so its real entry stays in the list.
  if (CControlBar* bar = EntryBar(entry)) entry = PlaceHolderOf(bar);
  for (uint32_t i = 1; i < m_Bars.GetCount(); ++i) {
    if (m_Bars[i] == entry) {
      DeleteEntry(i);
      return;
    }
  }
}

CRect CDockBar::ClientPlace(CControlBar* bar) const {
  RECT r{};
  ::GetWindowRect(bar->GetHandle(), &r);
  POINT a{r.left, r.top}, b{r.right, r.bottom};
  ::ScreenToClient(GetHandle(), &a);
  ::ScreenToClient(GetHandle(), &b);
  return RectOf(a.x, a.y, b.x, b.y);
}

// Finds the row under the middle of the dropped rect and the place within that row, enters the bar
// there and returns its index. Rows are measured from the windows as they stand now, so the bars
// must still be at their last laid out places.
int CDockBar::Insert(CControlBar* bar, CRect rect, CPoint mid) {
  const bool horz = (m_BarStyle & BarOrientHorz) != 0;
  uint32_t after = 0;
  int rowWidth = 0, total = 0;
  for (uint32_t i = 0; i < m_Bars.GetCount(); ++i) {
    CControlBar* docked = EntryBar(m_Bars[i]);
    if (docked && docked->IsVisible()) {
      const CRect place = ClientPlace(docked);
      rowWidth = std::max(rowWidth, horz ? place.GetHeight() : place.GetWidth() - 1);
      // The last bar in the row that starts before the dropped one becomes its left or upper
      // neighbour. If there is none, the entry that closed the previous row still stands in after,
      // and the bar goes first in its row.
      if (horz ? rect.GetMinX() > place.GetMinX() : rect.GetMinY() > place.GetMinY()) after = i;
      continue;
    }
    // An entry that is not a visible bar closes the extent measured so far. With one row 30 high
    // the total is -1 at the leading break and -1 + 29 = 28 at the next one, so a middle at y 10
    // falls in that row and one at y 40 goes on past it.
    total += rowWidth - 1;
    rowWidth = 0;
    if ((horz ? mid.GetY() : mid.GetX()) < total) {
      // A drop before the first row needs a row of its own. The break goes in first and the bar
      // then takes the same index, which pushes the break behind it.
      if (i == 0) m_Bars.Insert(after + 1, kRowBreak);
      m_Bars.Insert(after + 1, BarEntry(bar));
      return static_cast<int>(after + 1);
    }
    after = i;
  }
  // The middle lies beyond the last row, so the bar and a closing break form a new row at the end.
  m_Bars.Insert(after + 1, kRowBreak);
  m_Bars.Insert(after + 1, BarEntry(bar));
  return static_cast<int>(after + 1);
}

// Takes a bar's entry out and returns true only when that destroyed the floating frame. A
// placeHolder of 1 leaves a placeholder in the entry's position, 0 removes the entry and any
// placeholder of the bar, and -1 removes the entry but leaves a placeholder standing.
bool CDockBar::RemoveControlBar(CControlBar* bar, int excludeIndex, int placeHolder) {
  const int index = FindBar(bar, excludeIndex);
  if (index < 1) return false;
  const auto at = static_cast<uint32_t>(index);
  if (placeHolder == 1) {
    m_Bars.SetAt(at, PlaceHolderOf(bar));
    // One placeholder per ID is enough: if the list holds another one for this bar, the new one is
    // dropped.
    if (FindBar(m_Bars[at], index) != -1) DeleteEntry(at);
  } else {
    DeleteEntry(at);
    if (placeHolder == 0) RemovePlaceHolder(bar);
  }
  CFrameWindow* frame = GetDockingFrame();
  if (!bar->m_DockContext || !frame) return false;
  // A floating frame without visible bars is hidden while hidden bars are still docked in it.
  // Placeholders alone do not keep it, and it is destroyed.
  if (m_Floating && GetDockedVisibleCount() == 0) {
    if (GetDockedCount() != 0) {
      ::ShowWindow(frame->GetHandle(), SW_HIDE);
      return false;
    }
    frame->DestroyWindow();
    return true;
  }
  frame->DelayRecalcLayout(true);
  return false;
}

// --- docking ---

void CDockBar::AdoptBar(CControlBar* bar, bool compareTitle) {
  // The multi-bar bit is only added here, so one such bar makes the floating dock bar keep it. The
  // title copy below is then skipped, as no single bar names the window.
  if (m_Floating && (bar->m_DockStyle & BarFloatMulti)) m_BarStyle |= BarFloatMulti;
  m_BarStyle = (m_BarStyle & ~kSizeBits) | (bar->GetBarStyle() & kSizeBits);
  if (!(m_BarStyle & BarFloatMulti)) {
    const std::u16string title = WindowText(bar->GetHandle());
    if (!compareTitle || title != WindowText(GetHandle())) ::SetWindowTextW(GetHandle(), title.c_str());
  }
  // The bar takes its side from the dock bar and gives up its own. BarFloating must match
  // m_Floating, because CalcFixedLayout picks the layout mode from it.
  uint32_t style = (bar->GetBarStyle() & ~BarAlignAny) | (m_BarStyle & BarAlignAny) | BarBorderAny;
  style = m_Floating ? (style | BarFloating) : (style & ~BarFloating);
  bar->SetBarStyle(style);
}

void CDockBar::DockControlBar(CControlBar* bar, CRect* screenRect, CRect* clientRect) {
  CDockBar* oldDockBar = bar->m_DockBar.Get();
  // A bar that is already here moves only if a different rect is asked for.
  if (oldDockBar == this) {
    if (!screenRect) return;
    CRect now;
    bar->GetWindowRect(&now);
    if (now.IsEqual(*screenRect)) return;
  }
  AdoptBar(bar, true);
  bool hidden = false;
  // The bar stays hidden while it changes parent and is shown again once m_DockBar is set.
  if (oldDockBar != this && bar->IsVisible()) {
    ::SetWindowPos(bar->GetHandle(), 0, 0, 0, 0, 0, kKeepPlace | SWP_HIDEWINDOW);
    hidden = true;
  }
  int index;
  if (screenRect) {
    CRect rect(*screenRect);
    if (clientRect)
      rect = *clientRect;
    else
      ScreenToClient(&rect);
    const CPoint mid(static_cast<TCoord>(rect.GetMinX() + rect.GetWidth() / 2),
                     static_cast<TCoord>(rect.GetMinY() + rect.GetHeight() / 2));
    // For a move inside this dock bar the old entry is still in the list here, so the bar is
    // listed twice until RemoveControlBar drops the old one.
    index = Insert(bar, rect, mid);
    ::SetWindowPos(bar->GetHandle(), 0, rect.GetMinX(), rect.GetMinY(), rect.GetWidth(), rect.GetHeight(),
                   SWP_NOZORDER | SWP_NOACTIVATE);
  } else {
    m_Bars.Append(BarEntry(bar));
    m_Bars.Append(kRowBreak);
    // The bar sits just before the closing break: a list of one break grows to three entries, and
    // the index is 3 - 2 = 1.
    index = static_cast<int>(m_Bars.GetCount()) - 2;
    ::SetWindowPos(bar->GetHandle(), 0, -2, -1, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  // Reparenting must come before the removal below. That may destroy the old floating frame, and
  // Windows destroys child windows with their parent.
  if (bar->GetParent() != this || ::GetParent(bar->GetHandle()) != GetHandle()) {
    if (::GetParent(bar->GetHandle()) != GetHandle()) ::SetParent(bar->GetHandle(), GetHandle());
    bar->SetParent(this);
  }
  // The new entry's index is excluded so that only the old entry goes. A bar leaving a docked
  // place for a floating one leaves a placeholder behind, by which ReDockControlBar can find the
  // row again.
  if (oldDockBar == this)
    RemoveControlBar(bar, index, 0);
  else if (oldDockBar)
    oldDockBar->RemoveControlBar(bar, -1, m_Floating && !oldDockBar->m_Floating ? 1 : 0);
  bar->m_DockBar = this;
  if (hidden) ::SetWindowPos(bar->GetHandle(), 0, 0, 0, 0, 0, kKeepPlace | SWP_SHOWWINDOW);
  RemovePlaceHolder(bar);
  if (CFrameWindow* frame = GetDockingFrame()) {
    SetParent(frame);
    frame->DelayRecalcLayout(true);
  }
}

void CDockBar::ReDockControlBar(CControlBar* bar, CRect* screenRect) {
  CDockBar* oldDockBar = bar->m_DockBar.Get();
  if (oldDockBar == this) {
    if (!screenRect) return;
    CRect now;
    bar->GetWindowRect(&now);
    if (now.IsEqual(*screenRect)) return;
  }
  AdoptBar(bar, false);
  // A placeholder left by earlier docking is swapped for the bar, which returns to its old row and
  // order. Only without one do the rect or the end of the list decide the place.
  const int found = FindBar(PlaceHolderOf(bar));
  if (found > 0) m_Bars.SetAt(static_cast<uint32_t>(found), BarEntry(bar));
  int index = found;
  if (screenRect) {
    CRect rect(*screenRect);
    ScreenToClient(&rect);
    if (found <= 0) {
      const CPoint mid(static_cast<TCoord>(rect.GetMinX() + rect.GetWidth() / 2),
                       static_cast<TCoord>(rect.GetMinY() + rect.GetHeight() / 2));
      index = Insert(bar, rect, mid);
    }
    ::SetWindowPos(bar->GetHandle(), 0, rect.GetMinX(), rect.GetMinY(), rect.GetWidth(), rect.GetHeight(),
                   SWP_NOZORDER | SWP_NOACTIVATE);
  } else {
    if (found <= 0) {
      m_Bars.Append(BarEntry(bar));
      m_Bars.Append(kRowBreak);
      index = static_cast<int>(m_Bars.GetCount()) - 2;
    }
    ::SetWindowPos(bar->GetHandle(), 0, -2, -1, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  if (::GetParent(bar->GetHandle()) != GetHandle()) ::SetParent(bar->GetHandle(), GetHandle());
  // The parent object follows too: a floating dock bar left behind is destroyed with its
  // frame, and the bar must not keep pointing at it.
  if (bar->GetParent() != this) bar->SetParent(this);
  // A bar moved inside this dock bar keeps the entry just made.
  if (oldDockBar) oldDockBar->RemoveControlBar(bar, oldDockBar == this ? index : -1, 0);
  bar->m_DockBar = this;
  if (CFrameWindow* frame = GetDockingFrame()) frame->DelayRecalcLayout(true);
}

// --- layout ---

CSize CDockBar::CalcFixedLayout(bool stretch, bool horz) {
  const CSize base = CControlBar::CalcFixedLayout(stretch, horz);
  int fixedX = base.GetWidth(), fixedY = base.GetHeight();
  int maxX = 0, maxY = 0;
  // Outside OnSizeParent the layout rect is normally empty, and the frame's client area then sets
  // the limits.
  if (m_LayoutRect.IsEmpty()) {
    if (CWindow* frame = GetParentFrame()) {
      RECT client{};
      ::GetClientRect(frame->GetHandle(), &client);
      maxX = client.right - client.left;
      maxY = client.bottom - client.top;
    }
  } else {
    CRect inside(m_LayoutRect);
    CalcInsideRect(inside, horz);
    maxX = inside.GetWidth();
    maxY = inside.GetHeight();
  }
  TSizeParentParams layout;
  // A query only works out the size, so no deferred move is started for it.
  if (!m_LayoutQuery) layout.m_Deferral = ::BeginDeferWindowPos(static_cast<int>(m_Bars.GetCount()));
  const bool orientHorz = (m_BarStyle & BarOrientHorz) != 0;
  // Rows start at -2, -1, and neighbours overlap by 2 across and 1 down, so adjoining borders
  // coincide.
  int ptX = -2, ptY = -1, rowWidth = 0;
  bool wrapped = false;
  for (uint32_t i = 0; i < m_Bars.GetCount(); ++i) {
    CControlBar* bar = EntryBar(m_Bars[i]);
    bool rowBreak = m_Bars[i] == kRowBreak;
    bool justWrapped = false;
    if (bar && bar->IsVisible()) {
      const uint32_t style = bar->GetBarStyle();
      uint32_t mode = LayoutVertDock;
      if ((style & BarSizeDynamic) && (style & BarFloating))
        mode = LayoutHorz | LayoutMRUWidth;
      else if (style & BarOrientHorz)
        mode = LayoutHorz | LayoutHorzDock;
      const CSize size = bar->CalcDynamicLayout(-1, mode);
      const int cx = size.GetWidth(), cy = size.GetHeight();
      int left = ptX, top = ptY;
      const CRect current = ClientPlace(bar);
      if (orientHorz) {
        // A gap the user left before the bar is kept. A bar that would pass the right edge is
        // pulled back, but not over its neighbour: with maxX 400, cx 100 and current left 350 it
        // goes to 302, or to ptX if that is larger.
        if (current.GetMinX() > left && !m_Floating) left = current.GetMinX();
        if (left + cx > maxX && !m_Floating) left = std::max(maxX - (cx - 2), ptX);
      } else {
        if (current.GetMinY() > top && !m_Floating) top = current.GetMinY();
        if (top + cy > maxY && !m_Floating) top = std::max(maxY - (cy - 1), ptY);
        // This is the second visit to a bar that was just wrapped. It starts at the top, and
        // clearing the flag keeps it from wrapping again.
        if (wrapped) {
          wrapped = false;
          top = -1;
        } else if (top >= maxY - 1 && i > 0 && m_Bars[i - 1] != kRowBreak) {
          // The bar opens a new column: a row break goes before it and the bar comes next.
          m_Bars.Insert(i, kRowBreak);
          // The loop now stands on the new break: this pass closes the column, and the next one
          // meets the same bar one index later. The break stays in the list, even after a query.
          rowBreak = true;
          wrapped = justWrapped = true;
        }
      }
      if (!justWrapped) {
        const CRect rect = RectOf(left, top, left + cx, top + cy);
        if (!rect.IsEqual(current)) {
          // Kept in dock bar coordinates, and only for a real layout, so a query cannot overwrite
          // the place ToggleDocking returns to.
          if (!m_LayoutQuery && !(style & BarFloating) && bar->m_DockContext)
            bar->m_DockContext->m_MRUDockPos.SetValue(rect);
          const RECT place{left, top, left + cx, top + cy};
          RepositionWindow(&layout, bar->GetHandle(), &place);
        }
        if (orientHorz) {
          ptX = left + cx - 2;
          rowWidth = std::max(rowWidth, cy);
        } else {
          ptY = top + cy - 1;
          rowWidth = std::max(rowWidth, cx);
        }
      }
    }
    if (bar && !justWrapped) bar->RecalcDelayShow(&layout);
    // Size is added only at a break, so a row without a closing one would not count. A first row
    // with one bar of 100 by 30 gives ptX = -2 + 98 = 96 and ptY = -1 + 29 = 28. Rows without
    // visible bars add nothing.
    if (rowBreak && rowWidth != 0) {
      if (orientHorz) {
        ptY += rowWidth - 1;
        fixedX = std::max(fixedX, ptX);
        fixedY = std::max(fixedY, ptY);
        ptX = -2;
      } else {
        ptX += rowWidth - 2;
        fixedX = std::max(fixedX, ptX);
        fixedY = std::max(fixedY, ptY);
        ptY = -1;
      }
      rowWidth = 0;
    }
  }
  if (!m_LayoutQuery && (!layout.m_Deferral || !::EndDeferWindowPos(layout.m_Deferral)))
    gnxsys::CException::ShowMessage(u"internal.gnx.CDockBar.CalcFixedLayout",
                                    u"DeferWindowPos failed - low system resources.\n");
  CRect insets(0, 0, 0, 0);
  CalcInsideRect(insets, horz);
  // An extent of zero stays zero, so borders alone do not give an empty dock bar any room. The
  // stretched direction is left as it is.
  if (fixedX != 0 && !(stretch && horz)) fixedX -= insets.GetWidth();
  if (fixedY != 0 && !(stretch && !horz)) fixedY -= insets.GetHeight();
  return CSize(fixedX, fixedY);
}

LRESULT CDockBar::OnSizeParent(WPARAM wParam, LPARAM lParam) {
  auto* layout = reinterpret_cast<TSizeParentParams*>(lParam);
  const bool oldQuery = m_LayoutQuery;
  const CRect oldRect(m_LayoutRect);
  // A null deferral marks a size query. Both fields are restored afterwards, so a later
  // CalcFixedLayout call does not work with this message's rect.
  m_LayoutQuery = layout->m_Deferral == 0;
  m_LayoutRect.SetValue(layout->m_Rect);
  const LRESULT result = CControlBar::OnSizeParent(wParam, lParam);
  m_LayoutQuery = oldQuery;
  m_LayoutRect.SetValue(oldRect);
  return result;
}

// --- dock state ---

void CDockBar::GetBarInfo(CControlBarInfo* info) {
  info->m_Floating = m_Floating;
  if (m_Floating) {
    RECT r{};
    ::GetWindowRect(GetHandle(), &r);
    info->m_Pos.SetValue(static_cast<TCoord>(r.left), static_cast<TCoord>(r.top));
  }
  info->m_Horz = (m_BarStyle & BarOrientHorz) != 0;
  for (uint32_t i = 0; i < m_Bars.GetCount(); ++i) {
    const TDockEntry entry = m_Bars[i];
    int64_t saved = 0;
    if (CControlBar* bar = EntryBar(entry))
      saved = static_cast<uint32_t>(::GetDlgCtrlID(bar->GetHandle())) & 0xFFFF;
    else if (IsPlaceHolderEntry(entry))
      saved = PlaceHolderID(entry) | kPlaceHolderBit;
    // Entries are appended, so info must come in with an empty ID list for the indexes to match; a
    // row break is saved as 0.
    info->m_BarIDs.Append(saved);
  }
}

void CDockBar::SetBarInfo(CControlBarInfo* info, CFrameWindow* frame) {
  // Trailing breaks and bare placeholder marks are cut off; a single closing break is put back
  // after the loop.
  uint32_t n = info->m_BarIDs.GetCount();
  while (n > 0 && (info->m_BarIDs[n - 1] == 0 || info->m_BarIDs[n - 1] == kPlaceHolderBit)) --n;
  // Starts at 1 because the leading break is already in the list. Entries present before are
  // pushed behind the restored ones.
  for (uint32_t i = 1; i < n; ++i) {
    const auto low = static_cast<uint32_t>(info->m_BarIDs[i]);
    TDockEntry entry = kRowBreak;
    // Zero, or an ID for which the frame has no bar, becomes a row break.
    if (low <= 0xFFFF) {
      CControlBar* bar = frame ? frame->GetControlBar(low) : nullptr;
      if (bar) {
        if (bar->GetParent() != this && ::GetParent(bar->GetHandle()) != GetHandle())
          ::SetParent(bar->GetHandle(), GetHandle());
        // With -1 the bar's placeholder in its old dock bar survives the move.
        if (CDockBar* old = bar->m_DockBar.Get()) old->RemoveControlBar(bar, -1, -1);
        RemovePlaceHolder(bar);
        bar->m_DockBar = this;
        uint32_t style = (bar->GetBarStyle() & ~BarAlignAny) | (m_BarStyle & BarAlignAny) | BarBorderAny;
        style = m_Floating ? (style | BarFloating) : (style & ~BarFloating);
        bar->SetBarStyle(style);
        if (m_Floating) {
          if (bar->m_DockStyle & BarFloatMulti) m_BarStyle |= BarFloatMulti;
          if ((bar->GetBarStyle() & BarSizeDynamic) && GetParentFrame())
            GetParentFrame()->ModifyStyle(0x800, 0);
        }
        // Only the first restored entry may name the window, and only if the dock bar does not
        // take several bars.
        if (i == 1 && !(m_BarStyle & BarFloatMulti)) {
          const std::u16string title = WindowText(bar->GetHandle());
          if (title != WindowText(GetHandle())) ::SetWindowTextW(GetHandle(), title.c_str());
        }
        entry = BarEntry(bar);
      }
    } else {
      entry = PlaceHolderEntry(low & 0xFFFF);
      // An older placeholder with the same ID goes first, so the ID is not held twice.
      RemovePlaceHolder(entry);
    }
    m_Bars.Insert(i, entry);
  }
  // Separates the restored rows from entries that were there before.
  if (m_Bars.GetCount() > n && m_Bars[n] != kRowBreak) m_Bars.Insert(n, kRowBreak);
  if (m_Bars.GetCount() == 0 || m_Bars[m_Bars.GetCount() - 1] != kRowBreak) m_Bars.Append(kRowBreak);
}

}  // namespace gnx

// The grid's pointer: presses move the focus and the selection or start edits,
// header borders are dragged with an inverted line, header cells report their clicks;
// the right button and the wheel. Pointer movement is not handled.
#include <algorithm>

#include "gnxforms/grid_cell.h"
#include "gnxforms/grid_ctrl.h"
#include "gnxforms/window_library.h"
#include "platform/focus.h"
#include "platform/gdi/blit.h"
#include "platform/gdi/window_dc.h"
#include "platform/timers.h"
#include "platform/window_messages.h"

namespace gnx {

namespace {

constexpr WPARAM kShiftFlag = 4;
constexpr WPARAM kControlFlag = 8;

bool Held(int vk) { return (::GetKeyState(vk) & 0x8000) != 0; }

TLongPoint Long(CPoint point) { return TLongPoint{point.GetX(), point.GetY()}; }

bool Same(CPoint a, CPoint b) { return a.GetX() == b.GetX() && a.GetY() == b.GetY(); }

bool IsDropDownCell(CGridCtrl* grid, int32_t row, int32_t col) {
  const TColumnInfo* info = grid->GetColumnInfo(col);
  if (!info) return false;
  // A column of any type leaves the decision to the single cell.
  return info->m_Class == ccComboBox || (info->m_Class == ccAnyType && grid->GetCellType(row, col) == ccComboBox);
}

}  // namespace

bool CGridCtrl::IsTreeButtonCell(const CCellID& cell) const {
  // The tree column is the first data column, where the cells draw their boxes.
  return IsValid(cell) && m_TreeGrid && cell.m_Col == GetFixedColumnCount() && m_RowCount > GetFixedRowCount();
}

bool CGridCtrl::IsOnTreeButton(const CCellID& cell, CPoint point) {
  CRect rect;
  if (!GetCellRect(cell.m_Row, cell.m_Col, &rect)) return false;
  const int32_t s = GetTreeStep();
  // The box ends at the indent and is one tree step wide, centred on the row. With the cell at x
  // 50, y 100 to 120, indent 30 and step 16, it spans x 64 to 80 and y 102 to 118.
  const int32_t x = GetTreeIndent(this, cell.m_Row);
  const int32_t cy = (rect.GetMinY() + rect.GetMaxY()) / 2;
  const CRect box(static_cast<TCoord>(rect.GetMinX() + x - s), static_cast<TCoord>(cy - s / 2),
                  static_cast<TCoord>(rect.GetMinX() + x), static_cast<TCoord>(cy + s / 2));
  return box.IsInside(point.GetX(), point.GetY());
}

bool CGridCtrl::IsOnComboButton(const CCellID& cell, CPoint point) {
  if (!IsDropDownCell(this, cell.m_Row, cell.m_Col)) return false;
  CRect rect;
  if (!GetCellRect(cell.m_Row, cell.m_Col, &rect)) return false;
  CBitmap* arrow = GetGridImage(kGridDropDown);
  const int32_t bw = arrow ? arrow->GetWidth() : 0;
  const int32_t bh = arrow ? arrow->GetHeight() : 0;
  // The button sits at the right edge, so a cell from 100 to 180 with an image 16 wide has it from
  // 164. In a cell narrower than the image it starts at the cell's left edge. It hangs from the
  // top and is no taller than the image.
  const int32_t left = rect.GetWidth() < bw ? rect.GetMinX() : rect.GetMaxX() - bw;
  const CRect button(static_cast<TCoord>(left), rect.GetMinY(), rect.GetMaxX(),
                     static_cast<TCoord>(rect.GetMinY() + std::min<int32_t>(rect.GetHeight(), bh)));
  return button.IsInside(point.GetX(), point.GetY());
}

// Inverting the same strip twice restores the pixels, so a line is erased by drawing it again at
// the same point. PressCells draws the first one, OnMouseMove erases and redraws it, and
// OnLButtonUp erases the last. This holds only while m_LastPoint is the point of the line now on
// screen.
void CGridCtrl::InvertDragLine(CPoint point, bool vertical) {
  int32_t width = 0;
  int32_t height = 0;
  GetClientSize(width, height);
  const HDC dc = ::GetDC(GetHandle());
  if (!dc) return;
  if (vertical)
    ::PatBlt(dc, point.GetX(), 0, 2, height, DSTINVERT);
  else
    ::PatBlt(dc, 0, point.GetY(), width, 2, DSTINVERT);
  ::ReleaseDC(GetHandle(), dc);
}

// NM_CLICK goes out before the hit test, so it carries the point but no cell. m_ClickPoint is kept
// to let OnLButtonUp tell a drag from a plain click.
void CGridCtrl::OnLButtonDown(WPARAM flags, CPoint point) {
  GRID_NOTIFY nm;
  nm.lParam = point.GetX();
  nm.lParam2 = point.GetY();
  SendNotify(&nm, NM_CLICK);
  m_ClickPoint = point;
  if (m_RowCount > 0 && m_ColumnCount > 0) PressCells(flags, point, nm);
  // The drop-down button opens the list at once, also after a refused press.
  if (IsValid(m_ClickCell) && IsDropDownCell(this, m_ClickCell.m_Row, m_ClickCell.m_Col) &&
      IsOnComboButton(m_ClickCell, point)) {
    // The release is simulated at once: OnLButtonUp finds the pending edit and opens the editor
    // without waiting for the real button.
    m_EditPending = 1;
    SendMessageW(WM_LBUTTONUP, flags, MAKELPARAM(point.GetX(), point.GetY()));
  }
}

// Taking the focus comes first because it ends an open text editor, which delivers its text before
// the hit test and the focus move below.
void CGridCtrl::PressCells(WPARAM flags, CPoint point, GRID_NOTIFY& nm) {
  ::SetFocus(GetHandle());
  m_ClickCell = GetCellFromPt(Long(point), true);
  if (!IsValid(m_ClickCell)) {
    // A press beside the cells clears the selection.
    if (IsSelectable()) UnselectAll(true, true);
    return;
  }
  nm.iRow = m_ClickCell.m_Row;
  nm.iColumn = m_ClickCell.m_Col;
  nm.flags = static_cast<uint32_t>(-100);
  // A nonzero answer refuses the press: focus, selection and mouse mode stay as they are, but
  // m_ClickCell already names the new cell.
  if (SendNotify(&nm, LVN_ITEMCHANGING) != 0) return;
  if (!IsHeaderCell(m_ClickCell.m_Row, m_ClickCell.m_Col))
    if (CGridCell* cell = GetCell(m_ClickCell.m_Row, m_ClickCell.m_Col))
      if (cell->OnLButtonDown(static_cast<int32_t>(flags), m_ClickCell.m_Row, m_ClickCell.m_Col)) return;
  if (IsTreeButtonCell(m_ClickCell) && IsOnTreeButton(m_ClickCell, point)) ExpandCollapseRow(m_ClickCell.m_Row);
  // With Shift the range starts at the old focus cell, otherwise at the clicked one.
  m_SelectionAnchor = (flags & kShiftFlag) ? m_FocusCell : m_ClickCell;
  // A copy, because the focus may move below while ClickCell needs the cell it was on before the
  // press.
  const CCellID focus = m_FocusCell;
  if (m_ClickCell != m_FocusCell || (flags & (kShiftFlag | kControlFlag))) {
    if (m_MouseMode != mmOverColumnBorder && m_MouseMode != mmOverRowBorder && !IsSelectable()) {
      SetFocusCell(-1, -1, 2, true, true);
      // A press on a header puts the focus on the nearest data cell: with one fixed row and
      // column, a click on row 0, column 3 focuses row 1, column 3.
      SetFocusCell(std::max(m_ClickCell.m_Row, GetFixedRowCount()), std::max(m_ClickCell.m_Col, GetFixedColumnCount()),
                   2, true, true);
    }
  } else {
    // A plain press on the cell that already has the focus asks for an edit; it begins on release,
    // in OnLButtonUp.
    m_EditPending = 1;
  }
  // OnMouseMove normally sets the border modes before a press. This covers a press that arrives
  // while the mode is still mmNone.
  if (m_MouseMode == mmNone) {
    const TLongPoint pt = Long(point);
    if (IsOnColumnResizeBorder(pt)) {
      const int32_t first = GetFixedColumnCount();
      if (!(m_FittingColumn != -1 && m_FittingColumn == first && m_ClickCell.m_Col > first)) {
        ::SetCursor(GetSizeWECursor());
        m_MouseMode = mmOverColumnBorder;
      }
    } else if (IsOnRowResizeBorder(pt)) {
      ::SetCursor(GetSizeNSCursor());
      m_MouseMode = mmOverRowBorder;
    }
  }
  if (m_MouseMode == mmOverColumnBorder) {
    TLongPoint origin;
    if (!GetCellOrigin(0, m_ClickCell.m_Col, &origin)) return;
    m_MouseMode = mmSizingColumn;
    InvertDragLine(point, true);
    // A press just right of a border sizes the column to its left. With a range of 4 and a column
    // starting at 100, a press at 102 moves m_ClickCell one column back.
    if (point.GetX() - origin.x < m_ResizeRange) {
      --m_ClickCell.m_Col;
      if (!GetCellOrigin(0, m_ClickCell.m_Col, &origin)) {
        // The line is already on screen, so its point must be stored even on this early way out,
        // or it could not be erased later.
        m_LastPoint = point;
        return;
      }
    }
  } else if (m_MouseMode == mmOverRowBorder) {
    TLongPoint origin;
    if (!GetCellOrigin(m_ClickCell.m_Row, m_ClickCell.m_Col, &origin)) return;
    m_MouseMode = mmSizingRow;
    InvertDragLine(point, false);
    // The same for rows: just below a border, the row above is the one to size.
    if (point.GetY() - origin.y < m_ResizeRange) {
      --m_ClickCell.m_Row;
      if (!GetCellOrigin(m_ClickCell.m_Row, 0, &origin)) {
        m_LastPoint = point;
        return;
      }
    }
  } else if (m_MouseMode != mmSizingColumn && m_MouseMode != mmSizingRow) {
    ClickCell(focus);
  }
  m_LastPoint = point;
}

void CGridCtrl::ClickCell(const CCellID& focus) {
  if (HasColHeader() && m_ClickCell.m_Row == 0) {
    OnHeaderColumnClick(m_ClickCell);
  } else if (HasRowHeader() && m_ClickCell.m_Col == 0) {
    OnHeaderRowClick(m_ClickCell);
  } else {
    m_MouseMode = IsListMode() ? mmSelectRows : mmSelectCells;
    if (HasRowHeader() && m_MouseMode == mmSelectRows) {
      // The row header cells of the old and the new row are redrawn, as the current row has
      // changed.
      RedrawCell(focus.m_Row, 0);
      RedrawCell(m_ClickCell.m_Row, 0);
    }
    if (IsListMode() && Held(VK_SHIFT) && !IsSingleSelection() && focus.m_Row >= 0) {
      CVector<int32_t> rows;
      // Walks from the old focus row to the clicked one in either direction, both ends included:
      // focus 7 and a click on 4 collect 7, 6, 5 and 4. The loop ends only by meeting the clicked
      // row, so step must point towards it.
      const int32_t step = m_ClickCell.m_Row >= focus.m_Row ? 1 : -1;
      for (int32_t r = focus.m_Row;; r += step) {
        rows.Append(r);
        if (r == m_ClickCell.m_Row) break;
      }
      SelectRows(rows, 1);
    } else {
      OnSelecting(m_ClickCell, 1);
    }
  }
  m_MouseTimer = ::SetTimer(GetHandle(), kGridMouseTimer, static_cast<UINT>(m_MouseTimerPeriod), nullptr);
}

// The cell hears of the release first. Then a pending edit, a column drag or a row drag is
// finished, in that order of precedence, and the mouse mode returns to mmNone whichever it was.
void CGridCtrl::OnLButtonUp(WPARAM flags, CPoint point) {
  GRID_NOTIFY nm;
  nm.lParam = point.GetX();
  nm.lParam2 = point.GetY();
  SendNotify(&nm, GRIDN_MOUSEUP);
  CWindow::OnLButtonUp(flags, point);
  if (m_RowCount == 0 || m_ColumnCount == 0) return;
  const CCellID cell = GetCellFromPt(Long(point), true);
  const auto f = static_cast<int32_t>(flags);
  if (IsValid(cell)) {
    // Outside list mode the first argument tells the cell whether the release hit the focus cell;
    // if not, the cell under the pointer gets false together with the focus cell's row and column.
    // In list mode it gets true and its own position.
    if (cell == m_FocusCell && !IsListMode()) {
      if (CGridCell* object = GetCell(m_FocusCell.m_Row, m_FocusCell.m_Col))
        object->OnLButtonUp(true, f, m_FocusCell.m_Row, m_FocusCell.m_Col, point.GetX(), point.GetY());
    } else if (IsListMode()) {
      if (CGridCell* object = GetCell(cell.m_Row, cell.m_Col))
        object->OnLButtonUp(true, f, cell.m_Row, cell.m_Col, point.GetX(), point.GetY());
    } else if (IsValid(m_FocusCell)) {
      if (CGridCell* object = GetCell(cell.m_Row, cell.m_Col))
        object->OnLButtonUp(false, f, m_FocusCell.m_Row, m_FocusCell.m_Col, point.GetX(), point.GetY());
    }
  }
  if (::GetCapture() == GetHandle() && m_MouseTimer) {
    ::KillTimer(GetHandle(), m_MouseTimer);
    m_MouseTimer = 0;
  }
  if (m_EditPending) {
    // The 1 stands for an edit begun with the pointer; as a first key, CInPlaceEdit answers it
    // with the caret at the end of the text.
    OnEditCell(m_FocusCell.m_Row, m_FocusCell.m_Col, 1);
  } else if (m_MouseMode == mmSizingColumn) {
    // The line is erased before the columns change, as a repaint in between would leave the
    // inversion without its counterpart.
    InvertDragLine(m_LastPoint, true);
    TLongPoint origin;
    // A release at the very point of the press is no drag and leaves the width alone.
    if (!Same(point, m_ClickPoint) && GetCellOrigin(m_ClickCell.m_Row, m_ClickCell.m_Col, &origin)) {
      // The new width runs from the column's left edge to the pointer, but is at least 6: with the
      // edge at 100, a release at 180 gives 80 and one at 103 gives 6. m_ClickCell is the column
      // chosen in PressCells, which may be the left neighbour.
      const int32_t width = std::max<int32_t>(6, point.GetX() - origin.x);
      SetColumnWidth(m_ClickCell.m_Col, width, true);
      GRID_NOTIFY resized;
      resized.iColumn = m_ClickCell.m_Col;
      resized.lParam = width;
      SendNotify(&resized, GRIDN_COLUMNRESIZED);
    }
  } else if (m_MouseMode == mmSizingRow) {
    InvertDragLine(m_LastPoint, false);
    TLongPoint origin;
    if (!Same(point, m_ClickPoint) && GetCellOrigin(m_ClickCell.m_Row, m_ClickCell.m_Col, &origin)) {
      SetRowHeight(m_ClickCell.m_Row, point.GetY() - origin.y);
      // A new row height changes the total height, so the scroll range has to be worked out again.
      ResetScrollBars();
      Refresh(true, static_cast<CRect*>(nullptr));
    }
  }
  m_MouseMode = mmNone;
  ::SetCursor(GetArrowCursor());
  if (IsValid(m_ClickCell)) ::ShowCursor(TRUE);
}

// Windows sends this message in place of the second button press, so m_ClickCell still comes from
// the first one.
void CGridCtrl::OnLButtonDblClk(WPARAM flags, CPoint point) {
  if (m_RowCount == 0 && m_ColumnCount == 0) {
    CWindow::OnLButtonDblClk(flags, point);
    return;
  }
  if (m_MouseMode == mmNone) {
    if (CanEditOnDblClick()) {
      if (IsValid(m_ClickCell) && !IsHeaderCell(m_ClickCell.m_Row, m_ClickCell.m_Col)) {
        OnEditCell(m_ClickCell.m_Row, m_ClickCell.m_Col, 1);
      } else if (IsListMode()) {
        // The data cell under the point is edited when it is one.
        const CCellID cell = GetCellFromPt(Long(point), true);
        if (!IsValid(cell)) return;
        if (!IsHeaderCell(cell.m_Row, cell.m_Col)) {
          // OnEditCell returns at once without this.
          m_EditPending = 1;
          OnEditCell(cell.m_Row, cell.m_Col, 1);
        }
      }
    } else {
      // Drops an edit that the first press may have asked for, so the release that follows opens
      // no editor.
      m_EditPending = 0;
    }
    if (IsTreeButtonCell(m_ClickCell)) ExpandCollapseRow(m_ClickCell.m_Row);
  }
  SendCellNotify(m_ClickCell.m_Row, m_ClickCell.m_Col, NM_DBLCLK);
  CWindow::OnLButtonDblClk(flags, point);
}

void CGridCtrl::OnRButtonDown(WPARAM flags, CPoint point) {
  const CCellID cell = GetCellFromPt(Long(point), true);
  GRID_NOTIFY nm;
  // A click beside the cells is still reported, with -1 for row and column.
  nm.iRow = IsValid(cell) ? cell.m_Row : -1;
  nm.iColumn = IsValid(cell) ? cell.m_Col : -1;
  nm.lParam = point.GetX();
  nm.lParam2 = point.GetY();
  SendNotify(&nm, NM_RCLICK);
  // A selection of several rows is left as it is, so a right click can act on all of them.
  // Otherwise the clicked cell becomes the target, and the old selection goes first if the cell
  // was not part of it.
  if (IsValid(cell) && !IsHeaderCell(cell.m_Row, cell.m_Col) && m_SelectedRows.GetCount() <= 1) {
    if (!(GetState(cell.m_Row, cell.m_Col) & GCS_SELECTED)) UnselectAll(true, true);
    if (IsSelectable())
      SelectRow(cell.m_Row, true, 1, true);
    else
      SetFocusCell(cell.m_Row, cell.m_Col, 2, true, true);
  }
  CWindow::OnRButtonDown(flags, point);
}

bool CGridCtrl::OnMouseWheel(uint32_t flags, int delta, CPoint point) {
  if (m_WheelScrollLines != -1) {
    // Each wheel step of 120 moves by the height of row 0. Multiplying before dividing keeps
    // partial steps: with a height of 20, a delta of 30 moves 5 pixels up and -240 moves 40 down.
    const int32_t position = GetScrollPos32(SB_VERT, false) - GetRowHeight(0) * delta / 120;
    SetScrollPos32(SB_VERT, position, true);
    RequestRepaint();
  } else {
    // Here just full steps count: a delta of -240 posts two page-down messages, and one below 120
    // posts none.
    const int n = delta / 120;
    for (int i = 0; i < (n >= 1 ? n : -n); ++i) ::PostMessageW(GetHandle(), WM_VSCROLL, n >= 1 ? SB_PAGEUP : SB_PAGEDOWN, 0);
  }
  return CWindow::OnMouseWheel(flags, delta, point);
}

// Without a button held, this keeps m_MouseMode in step with the border under the pointer, which
// the next press and OnSetCursor rely on. During a sizing drag it moves the line. While cells or
// rows are being selected with the button down, just m_LastPoint changes.
void CGridCtrl::OnMouseMove(WPARAM flags, CPoint point) {
  if (m_RowCount > 0 && m_ColumnCount > 0) {
    const TLongPoint pt = Long(point);
    if (!(flags & MK_LBUTTON) || m_MouseMode == mmNone) {
      if (IsOnColumnResizeBorder(pt)) {
        ::SetCursor(GetSizeWECursor());
        m_MouseMode = mmOverColumnBorder;
        GRID_NOTIFY nm;
        nm.iColumn = GetCellFromPt(pt, true).m_Col;
        SendNotify(&nm, GRIDN_COLUMNBORDER);
      } else if (IsOnRowResizeBorder(pt)) {
        ::SetCursor(GetSizeNSCursor());
        m_MouseMode = mmOverRowBorder;
      } else {
        // The first move off a border just resets the mode; the cell under the pointer hears of
        // moves from the next one on.
        const bool wasNone = m_MouseMode == mmNone;
        ::SetCursor(GetArrowCursor());
        m_MouseMode = mmNone;
        const CCellID cell = GetCellFromPt(pt, true);
        if (wasNone && IsValid(cell))
          if (CGridCell* object = GetCell(cell.m_Row, cell.m_Col))
            object->OnMouseMove(static_cast<int32_t>(flags), cell.m_Row, cell.m_Col);
      }
    } else if (IsValid(m_ClickCell) && (m_MouseMode == mmSizingColumn || m_MouseMode == mmSizingRow)) {
      const bool vertical = m_MouseMode == mmSizingColumn;
      // Erases the line at its old place before drawing the new one. The order of the two calls
      // doesn't matter, but the point passed here must be that of the line on screen.
      InvertDragLine(m_LastPoint, vertical);
      InvertDragLine(point, vertical);
    }
  }
  m_LastPoint = point;
}

void CGridCtrl::OnHeaderColumnClick(CCellID& cell) {
  // Just the corner cell, where both headers meet, selects everything; the other column headers
  // only report the click.
  if (IsHeaderCell(cell.m_Row, cell.m_Col) && HasRowHeader() && cell.m_Col == 0 && HasColHeader() && cell.m_Row == 0) {
    m_MouseMode = mmSelectAll;
    OnSelecting(cell, 1);
  }
  SendCellNotify(cell.m_Row, cell.m_Col, LVN_COLUMNCLICK);
}

void CGridCtrl::OnHeaderRowClick(CCellID& cell) {
  if (!IsValid(cell)) return;
  // The focus goes to the first column in view, so the clicked row gets it without a cell outside
  // the window being chosen. The notification below still names the header cell.
  const CCellID target(cell.m_Row, GetTopleftNonHeaderCell().m_Col);
  SetFocusCell(target, 2, true, true);
  if (IsListMode()) {
    m_MouseMode = mmSelectRows;
    // The row's data cell, not the header cell, so that the focus stays on the row.
    OnSelecting(target, 1);
  }
  SendCellNotify(cell.m_Row, cell.m_Col, GRIDN_ROWHEADERCLICK);
}

}  // namespace gnx

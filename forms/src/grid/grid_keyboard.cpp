// The grid's keys: the focus cell moves with the arrow, page, Home and End keys (with
// the selection step), Enter folds tree rows, typed characters go to the focus cell or
// begin its edit; the keyboard focus switches the selection colour.
#include "gnxforms/grid_cell.h"
#include "gnxforms/grid_ctrl.h"
#include "gnxforms/window_library.h"
#include "platform/focus.h"
#include "platform/window_messages.h"

namespace gnx {

namespace {

bool Held(int vk) { return (::GetKeyState(vk) & 0x8000) != 0; }

bool HasChildren(const TRowInfo* info) { return info && info->m_Children && info->m_Children->GetCount() > 0; }

}  // namespace

// Works out the new cell in next and moves the focus at the end, and only when it differs. The
// notification goes out first, for every key and even without a valid focus cell; its answer is
// not used. CInPlaceEdit's ending key also arrives here, through OnEndInPlaceEdit.
void CGridCtrl::OnKeyDown(WPARAM key, uint32_t repeat, uint32_t flags) {
  GRID_NOTIFY nm;
  nm.iRow = m_FocusCell.m_Row;
  nm.iColumn = m_FocusCell.m_Col;
  nm.lParam = static_cast<intptr_t>(key);
  nm.lParam2 = repeat;
  nm.lParam3 = flags;
  SendNotify(&nm, NM_KEYDOWN);
  if (!IsValid(m_FocusCell)) {
    CWindow::OnKeyDown(key, repeat, flags);
    return;
  }
  // Read after the notification, since its handler may have moved the focus cell.
  CCellID next = m_FocusCell;
  if (Held(VK_CONTROL) && key == 0x41) {
    OnEditSelectAll();
    CWindow::OnKeyDown(key, repeat, flags);
    return;
  }
  const int32_t firstRow = GetFixedRowCount();
  const int32_t firstCol = GetFixedColumnCount();
  switch (key) {
    case VK_LEFT:
      if (next.m_Col > firstCol) --next.m_Col;
      break;
    case VK_RIGHT:
      if (next.m_Col < m_ColumnCount - 1) ++next.m_Col;
      break;
    case VK_UP:
      // Hidden rows are skipped, with the first data row as the stop.
      if (next.m_Row > firstRow) {
        int32_t row = next.m_Row - 1;
        while (row > firstRow && !m_Rows[row].m_Visible) --row;
        next.m_Row = row;
      }
      break;
    case VK_DOWN:
      NextVisibleRowDown(next);
      break;
    case VK_PRIOR:
      PageUpFocus(next);
      break;
    case VK_NEXT:
      PageDownFocus(next);
      break;
    case VK_END:
      // The scroll is sent, so the view has moved before the focus follows. End and Home change
      // just the row; the column stays.
      SendMessageW(WM_VSCROLL, SB_BOTTOM, 0);
      next.m_Row = GetLastVisibleRow();
      break;
    case VK_HOME:
      SendMessageW(WM_VSCROLL, SB_TOP, 0);
      next.m_Row = firstRow;
      break;
    case VK_RETURN:
      OnReturnKey();
      CWindow::OnKeyDown(key, repeat, flags);
      break;
    // Delete is not passed on to CWindow; the NM_KEYDOWN sent above is how the owner learns of it.
    case VK_DELETE:
      break;
    default:
      CWindow::OnKeyDown(key, repeat, flags);
      break;
  }
  if (next == m_FocusCell) return;
  MoveFocusByKey(next, static_cast<uint32_t>(key));
  if (!IsCellVisible(next.m_Row, next.m_Col)) EnsureVisible(next.m_Row, next.m_Col);
}

void CGridCtrl::NextVisibleRowDown(CCellID& next) {
  if (next.m_Row >= m_RowCount - 1) return;
  int32_t row = next.m_Row + 1;
  while (row < m_RowCount - 1 && !m_Rows[row].m_Visible) ++row;
  // When all rows below are hidden, the walk stops at a hidden last row and the focus stays put.
  // With focus on row 5 and rows 6 and 7 hidden at the end, row reaches 7 and next goes back to 5.
  next.m_Row = m_Rows[row].m_Visible ? row : m_FocusCell.m_Row;
}

// The focus moves by as many rows as the view really did, which keeps its place on screen: if the
// top row goes from 40 to 25, focus row 43 becomes 28. A view that did not move is already at the
// top, so the focus jumps to the first data row.
void CGridCtrl::PageUpFocus(CCellID& next) {
  const int32_t before = GetTopleftNonHeaderCell().m_Row;
  SendMessageW(WM_VSCROLL, SB_PAGEUP, 0);
  const int32_t after = GetTopleftNonHeaderCell().m_Row;
  if (after != before)
    next.m_Row = std::max(GetFixedRowCount(), next.m_Row + (after - before));
  else
    next.m_Row = GetFixedRowCount();
}

// Mirrors PageUpFocus: a view that can't move any further sends the focus to the last row.
void CGridCtrl::PageDownFocus(CCellID& next) {
  const int32_t before = GetTopleftNonHeaderCell().m_Row;
  SendMessageW(WM_VSCROLL, SB_PAGEDOWN, 0);
  const int32_t after = GetTopleftNonHeaderCell().m_Row;
  if (after != before)
    next.m_Row = std::min(m_RowCount - 1, next.m_Row + (after - before));
  else
    next.m_Row = m_RowCount - 1;
}

int32_t CGridCtrl::GetLastVisibleRow() {
  int32_t row = m_RowCount - 1;
  if (m_TreeGrid)
    while (row > 0 && !m_Rows[row].m_Visible) --row;
  return row;
}

// Folding needs the focus in the first data column or left of it and a row with children.
// NM_RETURN is sent whether or not a row was folded.
void CGridCtrl::OnReturnKey() {
  const int32_t row = m_FocusCell.m_Row;
  if (m_TreeGrid && row >= 0 && row < m_RowCount && HasChildren(&m_Rows[row]) &&
      m_FocusCell.m_Col <= GetFixedColumnCount())
    FoldRow(row, m_Rows[row].m_Collapsed == 0 ? 1 : 0);
  SendCellNotify(m_FocusCell.m_Row, m_FocusCell.m_Col, NM_RETURN);
}

void CGridCtrl::MoveFocusByKey(CCellID& next, uint32_t key) {
  // Read before SetFocusCell, which may change the selection.
  const bool wasSelected = IsValid(next) && (GetState(next.m_Row, next.m_Col) & GCS_SELECTED) != 0;
  const CCellID old = m_FocusCell;
  SetFocusCell(next, 2, true, true);
  // The keyboard borrows the mouse mode for the length of this call, so that OnSelecting runs in a
  // selecting mode. It has to be mmNone again on return, because OnChar starts no edit in another
  // mode.
  if (m_MouseMode == mmNone) {
    m_MouseMode = IsListMode() ? mmSelectRows : mmSelectCells;
    // Without Shift the anchor follows the focus; with Shift it stays where the selection began.
    if (!Held(VK_SHIFT)) {
      m_SelectionAnchor = next;
    } else if (IsListMode() && IsSelectable()) {
      if (key == VK_PRIOR || key == VK_NEXT || key == VK_HOME || key == VK_END) {
        UnselectRow(old.m_Row, false, false);
        SelectRow(next.m_Row, true, 2, true);
      } else if (wasSelected && m_SelectedRows.GetCount() > 1) {
        // Back into the selection: the rows beyond the old focus row are given up.
        m_MouseMode = mmNone;
        CVector<int32_t> rows;
        // Works on a copy of the row list, since UnselectRow changes the selection during the
        // loop.
        GetSelectedRows(rows);
        for (uint32_t i = rows.GetCount(); i-- > 0;) {
          const int32_t row = rows[i];
          // With rows 3 to 6 selected and the focus going from 6 up to 5, row 6 is released and 3
          // to 5 stay.
          if ((next.m_Row > old.m_Row && row <= old.m_Row) || (next.m_Row < old.m_Row && row >= old.m_Row))
            UnselectRow(row, false, false);
        }
        SendCellNotify(-1, -1, LVN_ITEMCHANGED);
        m_FocusCell = next;
      }
    }
    // Skipped after the selection was shrunk above, which set mmNone; selecting again would undo
    // that.
    if (m_MouseMode != mmNone) {
      OnSelecting(next, 0);
      m_MouseMode = mmNone;
    }
  }
  TLongRect client;
  GetClientSize(client.MaxX, client.MaxY);
  InvalidateRect(client);
}

void CGridCtrl::OnChar(WPARAM ch, uint32_t repeat, uint32_t flags) {
  if (!IsValid(m_FocusCell)) {
    CWindow::OnChar(ch, repeat, flags);
    return;
  }
  CGridCell* cell = GetCell(m_FocusCell.m_Row, m_FocusCell.m_Col);
  if (!cell) return;
  // The cell has the first say; true means that it used the character and nothing else happens.
  if (cell->OnChar(static_cast<int32_t>(ch), m_FocusCell.m_Row, m_FocusCell.m_Col)) return;
  if (Held(VK_CONTROL) || m_MouseMode != mmNone || (m_HandleTabKey && ch == 9)) {
    CWindow::OnChar(ch, repeat, flags);
    return;
  }
  if (!IsCellEditable(m_FocusCell.m_Row, m_FocusCell.m_Col) && IsSearchable()) return;
  // OnEditCell does nothing unless this is set, and clears it once the edit has begun.
  m_EditPending = 1;
  OnEditCell(m_FocusCell.m_Row, m_FocusCell.m_Col, static_cast<int32_t>(ch));
  CWindow::OnChar(ch, repeat, flags);
}

void CGridCtrl::OnSysKeyDown(WPARAM key, uint32_t repeat, uint32_t flags) {
  CWindow::OnSysKeyDown(key, repeat, flags);
  if (CGridCell* cell = GetCell(m_FocusCell.m_Row, m_FocusCell.m_Col))
    cell->OnSysKeyDown(static_cast<int32_t>(key), m_FocusCell.m_Row, m_FocusCell.m_Col);
}

void CGridCtrl::OnEditCell(int32_t row, int32_t col, int32_t ch) {
  if (!m_EditPending) return;
  CRect rect;
  // A cell that is scrolled out of view has no rectangle and so can't be edited; header cells are
  // turned away too.
  if (!GetCellRect(row, col, &rect) || row < GetFixedRowCount() || col < GetFixedColumnCount()) return;
  if (CGridCell* cell = GetCell(row, col)) cell->OnBeginEdit(rect, row, col, ch);
  ResetScrollBars();
  m_EditPending = 0;
}

void CGridCtrl::OnSetFocus(CWindow* old) {
  m_CurrentSelectionColor = m_Colors.SelectionColor;
  CWindow::OnSetFocus(old);
  // Before the memory canvas has a device there is nothing to repaint, and NM_SETFOCUS is held
  // back as well.
  if (m_MemCanvas.GetDevice()) {
    Refresh(true, static_cast<CRect*>(nullptr));
    SendCellNotify(m_FocusCell.m_Row, m_FocusCell.m_Col, NM_SETFOCUS);
  }
}

// Also runs when an in-place editor takes the focus, so the selection shows the inactive colour
// during an edit.
void CGridCtrl::OnKillFocus(CWindow* next) {
  m_CurrentSelectionColor = m_Colors.InactiveSelectionColor;
  SendCellNotify(m_FocusCell.m_Row, m_FocusCell.m_Col, NM_KILLFOCUS);
  CWindow::OnKillFocus(next);
  Refresh(true, static_cast<CRect*>(nullptr));
}

// Called directly by CInPlaceEdit::EndEdit. The cell takes the text first, then the owner is
// notified, and the redraw comes last so that it shows what either of them changed.
void CGridCtrl::OnEndInPlaceEdit(NMHDR* header) {
  if (!IsValidWindow()) return;
  // The header must be the one inside a GRID_NOTIFY, as the cast reaches the fields around it.
  auto* nm = reinterpret_cast<GRID_NOTIFY*>(header);
  if (CGridCell* cell = GetCell(nm->iRow, nm->iColumn)) cell->OnEndEdit(nm, nm->iRow, nm->iColumn);
  SendNotify(nm, LVN_ENDLABELEDITW);
  // Checked again because a handler may have removed the row or column meanwhile.
  if (IsValid(nm->iRow, nm->iColumn)) RedrawCell(nm->iRow, nm->iColumn);
  const auto key = static_cast<uint32_t>(nm->lParam);
  // The key that ended the edit moves on as if pressed in the grid; no editor opens
  // on the new focus cell.
  if (key == 9 || (key >= 0x21 && key <= 0x28)) OnKeyDown(key, 0, 0);
}

// Repeats the cursor choice from m_MouseMode, which OnMouseMove keeps up to date. Returning true
// stops further processing, which could put the window's default cursor back.
bool CGridCtrl::OnSetCursor(CWindow* window, uint32_t hitTest, uint32_t message, CPoint point) {
  if (hitTest != 1) return CWindow::OnSetCursor(window, hitTest, message, point);
  if (m_MouseMode == mmOverRowBorder)
    ::SetCursor(GetSizeNSCursor());
  else if (m_MouseMode == mmOverColumnBorder)
    ::SetCursor(GetSizeWECursor());
  else
    ::SetCursor(GetArrowCursor());
  return true;
}

}  // namespace gnx

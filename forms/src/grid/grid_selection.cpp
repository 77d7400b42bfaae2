// The selection of whole rows: the cells' selection bits and the list of selected rows
// change together.
#include "gnxforms/grid_ctrl.h"
#include "platform/focus.h"

namespace gnx {

namespace {

// The high bit is set while the key is down; the low bit, the toggle state, is masked out.
bool Held(int vk) { return (::GetKeyState(vk) & 0x8000) != 0; }

}  // namespace

CCellID CGridCtrl::SetFocusCell(int32_t row, int32_t col, uint32_t flags, bool notify, bool redraw) {
  return SetFocusCell(CCellID(row, col), flags, notify, redraw);
}

CCellID CGridCtrl::SetFocusCell(CCellID cell, uint32_t flags, bool notify, bool redraw) {
  if ((HasColHeader() && cell.m_Row == 0) || (HasRowHeader() && cell.m_Col == 0)) return m_FocusCell;
  const CCellID old = m_FocusCell;
  // Set before SelectRow, which reads the focus column from m_FocusCell and calls back here. For
  // cell (5, 2) SelectRow marks row 5 and calls SetFocusCell(5, 2), whose own SelectRow finds the
  // row selected and stops.
  m_FocusCell = cell;
  if (redraw) {
    RedrawRow(old.m_Row);
    if (HasColHeader()) RedrawRow(0);
  }
  if (IsSelectable() && IsValid(m_FocusCell)) SelectRow(m_FocusCell.m_Row, false, flags, notify);
  if (redraw) RedrawRow(m_FocusCell.m_Row);
  return m_FocusCell;
}

void CGridCtrl::SetRowState(int32_t row, int16_t bits, bool set) {
  if (row < 0 || row >= m_RowCount) return;
  for (int32_t c = GetFixedColumnCount(); c < m_ColumnCount; ++c) {
    const int16_t state = GetState(row, c);
    SetState(row, c, set ? static_cast<int16_t>(state | bits) : static_cast<int16_t>(state & ~bits));
  }
}

bool CGridCtrl::IsRowSelected(int32_t row) const {
  // The first data cell answers for the row, which holds as long as the selection bit is changed
  // for whole rows through SetRowState.
  const int32_t col = GetFixedColumnCount();
  return row >= 0 && row < m_RowCount && col < m_ColumnCount && (GetState(row, col) & GCS_SELECTED) != 0;
}

void CGridCtrl::SelectRow(int32_t row, bool exclusive, uint32_t flags, bool notify) {
  // Without a data column there are no cells to carry the selection.
  if (row >= m_RowCount || GetFixedColumnCount() >= m_ColumnCount) return;
  // Copied first because UnselectAll resets m_FocusCell to (-1, -1), and the new focus is to keep
  // the old column.
  const CCellID focus = m_FocusCell;
  if (exclusive) UnselectAll(true, false);
  // Keeps a row from entering m_SelectedRows twice. The bits must be set before SetFocusCell,
  // which calls SelectRow again and would otherwise recurse without end.
  if (row >= GetFixedRowCount() && !IsRowSelected(row)) {
    m_SelectedRows.Append(row);
    SetRowState(row, GCS_SELECTED, true);
    SetFocusCell(row, focus.m_Col == -1 ? GetFixedColumnCount() : focus.m_Col, flags, false, true);
  }
  if (!notify) return;
  m_SelectNotify.Clear();
  m_SelectNotify.iImage = 0;
  m_SelectNotify.iRow = row;
  m_SelectNotify.iColumn = GetFixedColumnCount();
  m_SelectNotify.flags = flags;
  SendNotify(&m_SelectNotify, LVN_ITEMCHANGED);
}

void CGridCtrl::UnselectAll(bool redraw, bool notify) {
  if (m_SelectedRows.GetCount() == 0) return;
  TLongRect cells;
  const CCellRange inView = GetVisibleNonHeaderCellRange(&cells);
  for (uint32_t i = m_SelectedRows.GetCount(); i-- > 0;) {
    const int32_t row = m_SelectedRows[i];
    SetRowState(row, GCS_SELECTED, false);
    if (redraw && row >= inView.m_MinRow && row <= inView.m_MaxRow) {
      RedrawRow(row);
      if (HasColHeader()) RedrawRow(0);
    }
  }
  m_SelectedRows.RemoveAll();
  // Remembered so that the header cells of the row and column losing the focus can be redrawn once
  // it is cleared.
  const CCellID old = m_FocusCell;
  SetFocusCell(-1, -1, 2, false, false);
  if (redraw) {
    if (HasRowHeader()) RedrawCell(old.m_Row, 0);
    if (HasColHeader()) RedrawCell(0, old.m_Col);
  }
  if (notify) SendCellNotify(-1, -1, LVN_ITEMCHANGED);
}

void CGridCtrl::SelectRows(CVector<int32_t>& rows, uint32_t flags) {
  // The rows are added silently to what is already selected, and the focus moves along with them.
  // With flags 1 it then goes back to m_ClickCell; a notification with row and column -1 covers
  // the whole set.
  for (uint32_t i = rows.GetCount(); i-- > 0;) SelectRow(rows[i], false, flags, false);
  if (flags == 1) SetFocusCell(m_ClickCell, 2, true, true);
  Refresh(true, static_cast<CRect*>(nullptr));
  GRID_NOTIFY nm;
  nm.iRow = -1;
  nm.iColumn = -1;
  nm.flags = flags;
  SendNotify(&nm, LVN_ITEMCHANGED);
}

void CGridCtrl::UnselectRow(int32_t row, bool redraw, bool notify) {
  uint32_t at = 0;
  while (at < m_SelectedRows.GetCount() && m_SelectedRows[at] != row) ++at;
  if (at == m_SelectedRows.GetCount()) return;
  m_SelectedRows.Delete(at);
  SetRowState(row, GCS_SELECTED, false);
  // The row has already left the list, so the last entry is the latest of the remaining ones. With
  // the focus in row 4, unselecting 4 from 2, 7, 4 moves it to row 7, in the first data column.
  if (m_FocusCell.m_Row == row && m_MouseMode != mmSelectRows && m_SelectedRows.GetCount() > 0)
    SetFocusCell(m_SelectedRows[m_SelectedRows.GetCount() - 1], GetFixedColumnCount(), 2, notify, true);
  else
    SetFocusCell(-1, -1, 2, notify, true);
  if (redraw) RedrawRow(row);
  if (notify) SendCellNotify(-1, -1, LVN_ITEMCHANGED);
}

void CGridCtrl::SelectAllCells(uint32_t flags) {
  if (!IsSelectable()) return;
  m_SelectedRows.RemoveAll();
  // The list was emptied above, so rows are added without a check for duplicates. Hidden rows are
  // taken too.
  for (int32_t r = GetFixedRowCount(); r < m_RowCount; ++r) {
    m_SelectedRows.Append(r);
    SetRowState(r, GCS_SELECTED, true);
  }
  SetFocusCell(-1, -1, 2, false, false);
  Refresh(true, static_cast<CRect*>(nullptr));
  GRID_NOTIFY nm;
  nm.iRow = -1;
  nm.iColumn = -1;
  nm.flags = flags;
  SendNotify(&nm, LVN_ITEMCHANGED);
}

void CGridCtrl::GetSelectedRows(CVector<int32_t>& rows) const {
  rows.RemoveAll();
  for (uint32_t i = 0; i < m_SelectedRows.GetCount(); ++i) rows.Append(m_SelectedRows[i]);
}

void CGridCtrl::GetSelectedRows(CVector<uint32_t>& rows) const {
  rows.RemoveAll();
  for (uint32_t i = 0; i < m_SelectedRows.GetCount(); ++i) rows.Append(static_cast<uint32_t>(m_SelectedRows[i]));
}

void CGridCtrl::GetCheckedRows(CVector<int32_t>& rows) {
  rows.RemoveAll();
  // The first column of class ccSelection carries the check marks; without one the result stays
  // empty.
  int32_t col = 0;
  while (col < m_ColumnCount && m_Columns[col].m_Class != ccSelection) ++col;
  if (col == m_ColumnCount) return;
  for (int32_t r = 0; r < m_RowCount; ++r)
    if (GetCheck(r, col) != 0) rows.Append(r);
}

void CGridCtrl::OnSelecting(const CCellID& cell, uint32_t flags) {
  if (!IsSelectable()) return;
  switch (m_MouseMode) {
    case mmSelectAll:
      SelectAllCells(flags);
      break;
    case mmSelectRows: {
      bool exclusive = true;
      // Earlier rows stay selected when several are allowed and Shift is held with flags 0 or
      // Control with flags 1.
      if (!IsSingleSelection() && ((flags == 0 && Held(VK_SHIFT)) || (flags == 1 && Held(VK_CONTROL))))
        exclusive = false;
      if (IsRowSelected(cell.m_Row) && Held(VK_CONTROL)) {
        UnselectRow(cell.m_Row, true, true);
        break;
      }
      // Written directly, since SetFocusCell would select the row itself; SelectRow then takes its
      // focus column from here.
      m_FocusCell.m_Col = cell.m_Col;
      SelectRow(cell.m_Row, exclusive, flags, true);
      break;
    }
    case mmSelectCells:
      // UnselectAll clears the focus too, so it has to run before the new focus is set.
      UnselectAll(true, true);
      SetFocusCell(cell, 2, true, true);
      break;
    default:
      break;
  }
}

}  // namespace gnx

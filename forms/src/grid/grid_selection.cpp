// The selection of whole rows: the cells' selection bits and the list of selected rows
// change together.
#include "gnx/grid_ctrl.h"

namespace gnx {

void CGridCtrl::SetRowState(int32_t row, int16_t bits, bool set) {
  if (row < 0 || row >= m_RowCount) return;
  for (int32_t c = GetFixedColumnCount(); c < m_ColumnCount; ++c) {
    const int16_t state = GetState(row, c);
    SetState(row, c, set ? static_cast<int16_t>(state | bits) : static_cast<int16_t>(state & ~bits));
  }
}

bool CGridCtrl::IsRowSelected(int32_t row) const {
  const int32_t col = GetFixedColumnCount();
  return row >= 0 && row < m_RowCount && col < m_ColumnCount && (GetState(row, col) & GCS_SELECTED) != 0;
}

void CGridCtrl::SelectRow(int32_t row, bool exclusive, uint32_t flags, bool notify) {
  if (row >= m_RowCount) return;
  const CCellID focus = m_FocusCell;
  if (exclusive) UnselectAll(true, false);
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
  const CCellID old = m_FocusCell;
  SetFocusCell(-1, -1, 2, false, false);
  if (redraw) {
    if (HasRowHeader()) RedrawCell(old.m_Row, 0);
    if (HasColHeader()) RedrawCell(0, old.m_Col);
  }
  if (notify) SendCellNotify(-1, -1, LVN_ITEMCHANGED);
}

}  // namespace gnx

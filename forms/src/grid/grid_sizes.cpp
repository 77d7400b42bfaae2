// Row heights, column widths with their limits, the grid's virtual size, text
// measuring and whether a cell is in view.
#include <algorithm>

#include "gnxforms/grid_ctrl.h"

namespace gnx {

int32_t CGridCtrl::GetRowHeight(int32_t row) const {
  if (row < 0 || row >= m_RowCount || row >= static_cast<int32_t>(m_Rows.GetCount())) return 0;
  const TRowInfo& info = m_Rows[row];
  // A hidden row counts as 0 high but keeps m_Height, so it comes back at its old size.
  return info.m_Visible ? info.m_Height : 0;
}

bool CGridCtrl::SetRowHeight(int32_t row, int32_t height) {
  if (height < 0 || row < 0 || row >= m_RowCount) return false;
  if (IsOneRowHeight()) {
    // Here row matters only for the check above: the data rows share one height, at least
    // m_CharHeight. With 11 rows, one of them a 24 pixel header, and h 20 the content is 10 * 20 +
    // 2 + 24 = 226.
    const int32_t h = std::max(m_CharHeight, height);
    for (int32_t r = GetFixedRowCount(); r < m_RowCount; ++r) m_Rows[r].m_Height = h;
    m_ContentSize.cy = (m_RowCount - GetFixedRowCount()) * h + 2 + GetColHeaderHeight();
  } else {
    // The old height leaves the total before it is overwritten and the new one is added after, so
    // the total follows the rows.
    ChangeContentHeight(-static_cast<int64_t>(m_Rows[row].m_Height));
    m_Rows[row].m_Height = height;
    ChangeContentHeight(height);
  }
  ForgetTopLeftRow();
  if (IsValidWindow()) {
    ResetScrollBars();
    RequestRepaint();
  }
  return true;
}

int32_t CGridCtrl::GetColumnWidth(int32_t col) {
  if (col < 0 || col >= static_cast<int32_t>(m_Columns.GetCount())) return 0;
  TColumnInfo& column = m_Columns[col];
  if (column.m_Class == ccSelection) return GetSelectionColumnWidth();
  // The limit is applied on reading and written back, so this method cannot be const; -1 means no
  // limit.
  if (column.m_MaxWidth != -1 && column.m_Width > column.m_MaxWidth) column.m_Width = column.m_MaxWidth;
  return column.m_Width;
}

bool CGridCtrl::SetColumnWidth(int32_t col, int32_t width, bool redraw) {
  if (width < 0) width = 0;
  if (col < 0 || col >= static_cast<int32_t>(m_Columns.GetCount())) return false;
  TColumnInfo& column = m_Columns[col];
  ChangeContentWidth(-static_cast<int64_t>(column.m_Width));
  if (column.m_Class == ccSelection)
    column.m_Width = GetSelectionColumnWidth();
  else if (column.m_MaxWidth != -1 && column.m_MaxWidth > width)
    column.m_Width = column.m_MaxWidth;
  else
    column.m_Width = width;
  ChangeContentWidth(column.m_Width);
  // Under a lock or without redraw the scroll bars keep their old range until a later
  // ResetScrollBars.
  if (m_LockCount == 0 && IsValidWindow() && redraw) {
    ResetScrollBars();
    Refresh(true, static_cast<CRect*>(nullptr));
  }
  m_TopLeft.m_Col = -1;
  return true;
}

bool CGridCtrl::SetMaxColumnWidth(int32_t col, int32_t limit) {
  if (col < 0 || col >= static_cast<int32_t>(m_Columns.GetCount())) return false;
  // A negative limit changes nothing yet counts as success, so a limit cannot be taken off here.
  if (limit < 0) return true;
  TColumnInfo& column = m_Columns[col];
  if (column.m_Class == ccSelection) return false;
  ChangeContentWidth(-static_cast<int64_t>(column.m_Width));
  column.m_MaxWidth = limit;
  if (column.m_Width < limit) column.m_Width = limit;
  ChangeContentWidth(column.m_Width);
  if (IsValidWindow()) Refresh(true, static_cast<CRect*>(nullptr));
  m_TopLeft.m_Col = -1;
  return true;
}

int32_t CGridCtrl::GetColumnWidthInChars(int32_t col) const {
  if (col < 0 || col >= static_cast<int32_t>(m_Columns.GetCount()) || m_CharWidth == 0) return 0;
  // Whole characters, rounded down: 103 pixels at 8 per character give 12.
  return m_Columns[col].m_Width / m_CharWidth;
}

void CGridCtrl::SetColumnWidthInChars(int32_t col, int32_t chars) {
  // Adds room for two and a half characters: 10 characters of 8 pixels ask for 80 + 20 = 100. At
  // that width GetColumnWidthInChars reads 100 / 8 = 12, not 10.
  SetColumnWidth(col, chars * m_CharWidth + (5 * m_CharWidth) / 2, true);
}

int32_t CGridCtrl::GetColHeaderHeight() const {
  return HasColHeader() && m_RowCount >= 1 && m_ColumnCount >= 1 ? GetRowHeight(0) : 0;
}

int32_t CGridCtrl::GetRowHeaderWidth() { return HasRowHeader() && m_RowCount >= 1 ? GetColumnWidth(0) : 0; }

int64_t CGridCtrl::GetVirtualWidth() {
  int64_t width = 0;
  for (int32_t c = 0; c < m_ColumnCount; ++c) width += GetColumnWidth(c);
  return width;
}

int64_t CGridCtrl::GetVirtualHeight(bool allRows) const {
  if (m_RowCount == 0) return 0;
  if (IsOneRowHeight() && allRows) return static_cast<int64_t>(GetRowHeight(0)) * m_RowCount;
  int64_t height = 0;
  // With allRows hidden rows count at their stored height, without it as 0: heights 24, 20 and a
  // hidden 20 give 64 or 44.
  for (int32_t r = 0; r < m_RowCount; ++r) height += allRows ? m_Rows[r].m_Height : GetRowHeight(r);
  return height;
}

int32_t CGridCtrl::GetTextWidth(const char16_t* text) {
  if (!text) return 0;
  return m_MemCanvas.GetTextWidth(text, static_cast<int32_t>(CString::GetLength(text)));
}

int32_t CGridCtrl::GetTextHeight(const char16_t* text) {
  if (!text) return 0;
  return m_MemCanvas.GetTextHeight(text, static_cast<int32_t>(CString::GetLength(text)));
}

bool CGridCtrl::IsCellVisible(int32_t row, int32_t col) {
  if (!IsValidWindow()) return false;
  const bool headerRow = HasColHeader() && row == 0;
  const bool headerColumn = HasRowHeader() && col == 0;
  CCellID tl(GetFixedRowCount(), GetFixedColumnCount());
  if (!headerRow && !headerColumn) {
    tl = GetTopleftNonHeaderCell();
    if (col < tl.m_Col || row < tl.m_Row) return false;
  } else if (!headerRow || !headerColumn) {
    tl = GetTopleftNonHeaderCell();
  }
  int32_t width = 0;
  int32_t height = 0;
  GetClientSize(width, height);
  int64_t x = headerColumn ? 0 : GetRowHeaderWidth();
  // Columns are tested by their left edge, before the width is added, so a cell cut off at the
  // right still counts. The rows below are tested by their bottom edge, with one pixel of slack
  // for data rows.
  for (int32_t c = headerColumn ? 0 : tl.m_Col; c <= col; ++c) {
    if (x > width) return false;
    x += GetColumnWidth(c);
  }
  int64_t y = headerRow ? 0 : GetColHeaderHeight();
  for (int32_t r = headerRow ? 0 : tl.m_Row; r <= row; ++r) y += GetRowHeight(r);
  return y <= (headerRow ? height : height + 1);
}

bool CGridCtrl::IsPartlyVisible(int32_t row, int32_t col) {
  if (IsHeaderCell(row, col)) return true;
  const CCellID tl = GetTopleftNonHeaderCell();
  if (col < tl.m_Col || row < tl.m_Row) return false;
  int32_t width = 0;
  int32_t height = 0;
  GetClientSize(width, height);
  int64_t x = GetRowHeaderWidth();
  // Left and top edges decide, so a cell whose corner is in view counts. With a client 100 high, a
  // header of 20 and rows of 30, the third row covers 80 to 110: it passes here, while
  // IsCellVisible rejects it because 110 is more than 101.
  for (int32_t c = tl.m_Col; c <= col; ++c) {
    if (x >= width) return false;
    x += GetColumnWidth(c);
  }
  int64_t y = GetColHeaderHeight();
  for (int32_t r = tl.m_Row; r <= row; ++r) {
    if (y >= height) return false;
    y += GetRowHeight(r);
  }
  return true;
}

// --- selected rows ---

void CGridCtrl::RebuildSelectedRows() {
  // The list is read back from the cells' selection bits, the first data column standing for its
  // row as in IsRowSelected. The rows come out ascending, whatever order they were selected in.
  m_SelectedRows.RemoveAll();
  const int32_t col = GetFixedColumnCount();
  if (col >= m_ColumnCount) return;
  for (int32_t r = GetFixedRowCount(); r < m_RowCount; ++r)
    if (GetState(r, col) & GCS_SELECTED) m_SelectedRows.Append(r);
}

}  // namespace gnx

// Measuring cells, sizing rows and columns to their contents or the window, and
// scrolling cells into view.
#include <algorithm>
#include <cstdlib>

#include "gnxforms/grid_ctrl.h"

namespace gnx {

// The room a cell needs, with its text and image side by side. A cell that does not exist needs
// none. Wrapping uses the column's current width, so widths should be settled before row heights
// are taken from here.
CSize CGridCtrl::GetCellExtent(int32_t row, int32_t col) {
  if (!GetCell(row, col)) return CSize(0, 0);
  // A copy, because WrapCellText writes line feeds into it.
  CString text(GetCellText(row, col));
  int32_t width = 0;
  int32_t height = 0;
  if (!text.IsEmpty()) {
    height = m_MemCanvas.GetTextHeight(text.GetBuffer(), static_cast<int32_t>(text.GetLength()));
    CFont* font = GetMemoryFont();
    const bool bold = font->GetBold();
    // Header text is measured in bold. The font belongs to the shared memory canvas, so its own
    // setting is put back straight afterwards.
    if (IsHeaderCell(row, col)) font->SetBold(true);
    width = m_MemCanvas.GetTextWidth(text.GetBuffer(), static_cast<int32_t>(text.GetLength()));
    font->SetBold(bold);
  }
  // The tree column's text is indented as it is drawn.
  if (m_TreeGrid && col == GetFixedColumnCount()) width += GetTreeIndent(this, row);
  // The width was measured before this, so wrapping raises the number of lines and leaves the
  // width at that of the unwrapped text.
  if (CanWrapLines()) WrapCellText(&m_MemCanvas, text, m_Columns[col].m_Width - 24);
  int32_t lines = 1;
  for (uint32_t i = 0; i < text.GetLength(); ++i) lines += text.GetBuffer()[i] == u'\n' ? 1 : 0;
  // With a text 60 wide and 14 high, two lines and a character width of 6, this gives 72 by 34. A
  // 16 by 16 image makes it 88 by 34.
  const int32_t textWidth = width + 2 * m_CharWidth;
  const int32_t textHeight = lines * height + m_CharWidth;
  CBitmap* bitmap = nullptr;
  const int32_t image = GetCellImage(row, col);
  // An index outside the list falls back to the cell's own bitmap, just as a negative one does.
  if (image >= 0 && m_Bitmaps && static_cast<uint32_t>(image) < m_Bitmaps->GetCount())
    bitmap = m_Bitmaps->GetAt(static_cast<uint32_t>(image));
  else
    bitmap = GetCellBitmap(row, col);
  const int32_t imageWidth = bitmap ? bitmap->GetWidth() : 0;
  const int32_t imageHeight = bitmap ? bitmap->GetHeight() : 0;
  return CSize(textWidth + imageWidth, std::max(textHeight, imageHeight));
}

// Header rows are measured like the others, and a grid without rows gives a width of 0. The scroll
// bars are reset after the width is set, since their range depends on it.
bool CGridCtrl::AutoSizeColumn(int32_t col) {
  if (col < 0 || col >= m_ColumnCount) return false;
  int32_t width = 0;
  for (int32_t r = 0; r < m_RowCount; ++r) width = std::max(width, GetCellExtent(r, col).GetWidth());
  SetColumnWidth(col, width, true);
  ResetScrollBars();
  Refresh(true, static_cast<CRect*>(nullptr));
  return true;
}

bool CGridCtrl::AutoSizeRow(int32_t row) {
  if (row < 0 || row >= m_RowCount) return false;
  int32_t height = 0;
  for (int32_t c = 0; c < m_ColumnCount; ++c) height = std::max(height, GetCellExtent(row, c).GetHeight());
  // The height is written straight into the row, so the remembered top row has to be dropped
  // before the scroll bars are worked out again.
  m_Rows[row].m_Height = height;
  ForgetTopLeftRow();
  ResetScrollBars();
  return true;
}

void CGridCtrl::AutoSizeColumns() {
  for (int32_t c = 0; c < m_ColumnCount; ++c) AutoSizeColumn(c);
  SetColumnWidth(0, GetColumnWidth(0), true);
  ResetScrollBars();
  RequestRepaint();
}

void CGridCtrl::AutoSizeRows() {
  for (int32_t r = 0; r < m_RowCount; ++r) AutoSizeRow(r);
}

// Fits the columns in one go, without the scroll bar reset and refresh that AutoSizeColumn does
// for each. Row heights are left alone. OnSize is then run with the unchanged client size to
// repeat the grid's own sizing work.
void CGridCtrl::AutoSize() {
  for (int32_t c = 0; c < m_ColumnCount; ++c) {
    int32_t width = 0;
    for (int32_t r = 0; r < m_RowCount; ++r) width = std::max(width, GetCellExtent(r, c).GetWidth());
    SetColumnWidth(c, width, true);
  }
  ResetScrollBars();
  int32_t cx = 0;
  int32_t cy = 0;
  GetClientSize(cx, cy);
  OnSize(0, static_cast<uint32_t>(cx), static_cast<uint32_t>(cy));
  RequestRepaint();
}

namespace {

// Adds diff spread over n sizes (the remainder to the first ones), none below 0.
template <class F>
void Spread(int64_t diff, int32_t n, F size) {
  // Division cuts towards zero and the remainder is taken from the absolute value, so both signs
  // work. Spreading 10 over 3 adds 4, 3 and 3; spreading -10 takes off 4, 3 and 3. The count must
  // not be 0, which the callers check first.
  const int64_t each = diff / n;
  const int64_t rest = std::llabs(diff) % n;
  for (int32_t i = 0; i < n; ++i) {
    int32_t& value = size(i);
    int64_t grown = value + each;
    if (i < rest) grown += diff >= 1 ? 1 : -1;
    // A size stops at 0, so a large shrink can take off less than was asked.
    value = static_cast<int32_t>(std::max<int64_t>(0, grown));
  }
}

}  // namespace

void CGridCtrl::ExpandColumnsToFit() {
  if (m_ColumnCount == 0) return;
  int32_t width = 0;
  int32_t height = 0;
  GetClientSize(width, height);
  // The difference is negative when the columns are wider than the window, and they then shrink. A
  // client width of 300 and columns of 270 in all give four columns 8, 8, 7 and 7 more.
  Spread(width - GetVirtualWidth(), m_ColumnCount, [&](int32_t i) -> int32_t& { return m_Columns[i].m_Width; });
  m_TopLeft.m_Col = -1;
  RequestRepaint();
}

void CGridCtrl::ExpandRowsToFit() {
  if (m_RowCount == 0) return;
  int32_t width = 0;
  int32_t height = 0;
  GetClientSize(width, height);
  Spread(height - GetVirtualHeight(true), m_RowCount, [&](int32_t i) -> int32_t& { return m_Rows[i].m_Height; });
  ForgetTopLeftRow();
  RequestRepaint();
}

void CGridCtrl::ExpandToFit() {
  ExpandColumnsToFit();
  ExpandRowsToFit();
  // The client width is read again after the row heights have changed. If it is different by then,
  // the columns take up the difference; if they already fill it, nothing is added.
  ExpandColumnsToFit();
}

// Moves by the distance between the present top row and the wanted one, added to the current
// scroll position. A row outside the grid is ignored.
void CGridCtrl::ScrollToRow(int32_t row) {
  if (row < 0 || row >= m_RowCount) return;
  const int32_t pos = GetScrollPos32(SB_VERT, false);
  const int32_t top = GetTopleftNonHeaderCell().m_Row;
  int64_t delta = 0;
  if (IsOneRowHeight()) {
    // Negative for a row above: from top row 10 to row 4 with rows 20 high it is -120. The sum is
    // done in 64 bits so that a long grid does not overflow on the way.
    delta = int64_t{row - top} * GetRowHeight(row);
  } else if (row > top) {
    for (int32_t r = top; r < row; ++r) delta += GetRowHeight(r);
  } else if (row < top) {
    for (int32_t r = row; r < top; ++r) delta -= GetRowHeight(r);
  }
  SetScrollPos32(SB_VERT, static_cast<int32_t>(pos + delta), true);
  Refresh(true, static_cast<CRect*>(nullptr));
}

void CGridCtrl::ScrollToColumn(int32_t col) {
  if (col < 0 || col >= m_ColumnCount) return;
  int64_t x = 0;
  // Fixed columns do not scroll and are left out. With one fixed column and the next two 50 and 60
  // wide, column 3 starts at 110.
  for (int32_t c = GetFixedColumnCount(); c < col; ++c) x += GetColumnWidth(c);
  m_TopLeft.m_Col = col;
  m_TopLeftOrigin.x = static_cast<int32_t>(x - 1);
  SetScrollPos32(SB_HORZ, static_cast<int32_t>(x), true);
  Refresh(true, static_cast<CRect*>(nullptr));
}

void CGridCtrl::EnsureVisible(int32_t row, int32_t col) {
  // The scroll steps below are the grid's own: the focus stays where it is (an edit
  // whose typing selects the rows keeps the next letters).
  const bool was = m_ScrollingIntoView;
  m_ScrollingIntoView = true;
  ScrollIntoView(row, col);
  // The earlier value is put back rather than false, so a nested call does not end the outer one's
  // protection.
  m_ScrollingIntoView = was;
}

// The topmost row from which the rest of the grid still fits the window. With 10 rows of 50, a
// client height of 200 and a header of 20, rows 9, 8 and 7 use 150 of the 180 and row 6 no longer
// fits, so the answer is 7. A last row taller than the window is still returned itself.
int32_t CGridCtrl::LastPageTopRow() {
  int32_t width = 0;
  int32_t height = 0;
  GetClientSize(width, height);
  int64_t room = int64_t{height} - GetColHeaderHeight();
  int32_t top = m_RowCount - 1;
  for (int32_t r = m_RowCount - 1; r >= GetFixedRowCount(); --r) {
    room -= GetRowHeight(r);
    if (room < 0) break;
    top = r;
  }
  return std::max(top, GetFixedRowCount());
}

void CGridCtrl::ScrollIntoView(int32_t row, int32_t col) {
  const CCellRange range = GetVisibleNonHeaderCellRange(nullptr);
  // The range is read once, before any scrolling, so these counts are distances from the original
  // view. A column already in range sends nothing.
  for (int32_t i = col - range.m_MaxCol; i > 0; --i) SendMessageW(WM_HSCROLL, SB_LINERIGHT, 0);
  for (int32_t i = range.m_MinCol - col; i > 0; --i) SendMessageW(WM_HSCROLL, SB_LINELEFT, 0);
  // A row two or more away is reached in one jump, a neighbour by a single line step. With rows 5
  // to 20 visible, row 22 jumps and row 21 steps.
  if (row - range.m_MaxRow >= 2 || range.m_MinRow - row >= 2) {
    TLongPoint position;
    // Held to the last page, so that a jump to a row near the end does not leave empty space below
    // the last row.
    GetCellPosition(std::min(row, LastPageTopRow()), col, &position);
    SetScrollPos32(SB_VERT, position.y - GetColHeaderHeight(), true);
    RequestRepaint();
    return;
  }
  for (int32_t i = row - range.m_MaxRow; i > 0; --i) SendMessageW(WM_VSCROLL, SB_LINEDOWN, 0);
  for (int32_t i = range.m_MinRow - row; i > 0; --i) SendMessageW(WM_VSCROLL, SB_LINEUP, 0);
  CRect cell;
  if (!GetCellRect(row, col, &cell)) return;
  int32_t width = 0;
  int32_t height = 0;
  GetClientSize(width, height);
  // A cell cut off at the edge gets one more step. With a single column in view the step is left
  // out, since it would push out the very cell that is wanted; rows are treated alike below.
  if (cell.GetMaxX() > width && range.m_MaxCol > range.m_MinCol) SendMessageW(WM_HSCROLL, SB_LINERIGHT, 0);
  if (cell.GetMaxY() > height && range.m_MaxRow > range.m_MinRow) SendMessageW(WM_VSCROLL, SB_LINEDOWN, 0);
}

}  // namespace gnx

// The geometry the other grid operations build on: the top-left data cell in view,
// the cells in view, cell origins, rectangles and positions, the cell under a point
// and the border tests. Whole-grid positions are 32-bit.
#include <algorithm>
#include <limits>

#include "gnxforms/grid_ctrl.h"

namespace gnx {
namespace {

// Whole-grid positions can exceed the range of TCoord. Pinning them to the limit keeps a far edge
// on its own side, where a plain cast could wrap it to the opposite one.
TCoord Saturate(int64_t v) {
  return static_cast<TCoord>(std::clamp<int64_t>(v, std::numeric_limits<TCoord>::min(),
                                                 std::numeric_limits<TCoord>::max()));
}

}  // namespace

// m_TopLeft and m_TopLeftOrigin are kept between calls, and the cell is found by stepping from the
// last position to the new one, so a small scroll costs just the columns and rows passed. An
// invalid stored cell starts the walk afresh. The call therefore changes state even though it
// reads like a query.
CCellID CGridCtrl::GetTopleftNonHeaderCell() {
  const int32_t hpos = ScrollPos(SB_HORZ);
  const int32_t vpos = ScrollPos(SB_VERT);
  const int32_t firstCol = GetFixedColumnCount();
  if (m_TopLeft.m_Col > m_ColumnCount) m_TopLeft.m_Col = firstCol;

  // Columns.
  if (!IsValid(m_TopLeft)) {
    int32_t c = firstCol;
    // The origin starts one column width below zero, so that position 0 yields the first data
    // column. With columns of 50, positions 1 to 50 give the next column and 51 to 100 the one
    // after: a column that is partly scrolled off is passed over whole.
    int64_t x = -static_cast<int64_t>(GetColumnWidth(c));
    while (x + GetColumnWidth(c) < hpos && c < m_ColumnCount - 1) {
      x += GetColumnWidth(c);
      ++c;
    }
    m_TopLeft.m_Col = c;
    m_TopLeftOrigin.x = static_cast<int32_t>(x);
  } else if (m_TopLeftOrigin.x < hpos) {
    while (m_TopLeftOrigin.x + GetColumnWidth(m_TopLeft.m_Col) < hpos && m_TopLeft.m_Col < m_ColumnCount - 1) {
      m_TopLeftOrigin.x += GetColumnWidth(m_TopLeft.m_Col);
      ++m_TopLeft.m_Col;
    }
  } else {
    // Steps back until the origin lies below the position again, the same condition that the
    // forward walk leaves behind.
    while (m_TopLeftOrigin.x >= hpos && m_TopLeft.m_Col > 0) {
      --m_TopLeft.m_Col;
      m_TopLeftOrigin.x -= GetColumnWidth(m_TopLeft.m_Col);
    }
  }

  // Rows.
  const int32_t r0 = HasColHeader() ? std::min(GetFixedRowCount(), m_RowCount - 1) : 0;
  // With one height for all rows a division replaces the walk: r0 1, height 20 and position 45
  // give row 3. A tree grid has hidden rows, so there the rows are walked.
  if (IsOneRowHeight() && !m_TreeGrid) {
    const int32_t h = GetRowHeight(r0);
    m_TopLeft.m_Row = (vpos > 0 && h != 0) ? r0 + vpos / h : r0;
  } else if (!IsValid(m_TopLeft)) {
    int32_t r = r0;
    int64_t y = -static_cast<int64_t>(GetRowHeight(r0));
    while (y + GetRowHeight(r) < vpos && r < m_RowCount - 1) {
      y += GetRowHeight(r);
      ++r;
    }
    m_TopLeft.m_Row = r;
    m_TopLeftOrigin.y = static_cast<int32_t>(y);
  } else if (m_TopLeftOrigin.y < vpos) {
    while (m_TopLeftOrigin.y + GetRowHeight(m_TopLeft.m_Row) < vpos && m_TopLeft.m_Row < m_RowCount - 1) {
      m_TopLeftOrigin.y += GetRowHeight(m_TopLeft.m_Row);
      ++m_TopLeft.m_Row;
    }
  } else {
    while (m_TopLeftOrigin.y >= vpos) {
      if (m_TopLeft.m_Row == 0) {
        m_TopLeftOrigin.y = GetRowHeight(0);
        break;
      }
      --m_TopLeft.m_Row;
      m_TopLeftOrigin.y -= GetRowHeight(m_TopLeft.m_Row);
    }
  }

  // At position 0 the first data cell is set outright, since the backward walk can go below the
  // fixed columns and rows.
  if (hpos == 0) m_TopLeft.m_Col = firstCol;
  if (vpos == 0) m_TopLeft.m_Row = GetFixedRowCount();
  return m_TopLeft;
}

// The range includes a last row and column that are cut off by the window edge. With a header of
// 20, rows of 20 and a client height of 90, y passes 40, 60 and 80 and reaches 100 at the fourth
// row, which is the last in the range. The optional rectangle starts at 0,0, so it covers the
// headers too, and is clipped to the client size.
CCellRange CGridCtrl::GetVisibleNonHeaderCellRange(TLongRect* cells) {
  int32_t width = 0;
  int32_t height = 0;
  GetClientSize(width, height);
  const CCellID tl = GetTopleftNonHeaderCell();
  int64_t y = GetColHeaderHeight();
  int32_t r = tl.m_Row;
  for (; r < m_RowCount; ++r) {
    if (!m_Rows[r].m_Visible) continue;
    y += GetRowHeight(r);
    if (y >= height) {
      y = height;
      break;
    }
  }
  // When the rows run out before the window does, r equals m_RowCount and has to be brought back
  // to the last row.
  const int32_t maxRow = std::min(r, m_RowCount - 1);
  int64_t x = GetRowHeaderWidth();
  int32_t c = tl.m_Col;
  for (; c < m_ColumnCount; ++c) {
    x += GetColumnWidth(c);
    if (x >= width) {
      x = width;
      break;
    }
  }
  const int32_t maxCol = std::min(c, m_ColumnCount - 1);
  if (cells) *cells = TLongRect(0, 0, static_cast<int32_t>(x), static_cast<int32_t>(y));
  return CCellRange(tl.m_Row, tl.m_Col, maxRow, maxCol);
}

CCellRange CGridCtrl::GetUnobstructedNonHeaderCellRange() {
  int32_t width = 0;
  int32_t height = 0;
  GetClientSize(width, height);
  const CCellID tl = GetTopleftNonHeaderCell();
  int64_t y = GetColHeaderHeight();
  int32_t r = tl.m_Row;
  for (; r < m_RowCount; ++r) {
    y += GetRowHeight(r);
    if (y >= height) break;
  }
  int32_t maxRow = std::min(r, m_RowCount - 1);
  int64_t x = GetRowHeaderWidth();
  int32_t c = tl.m_Col;
  for (; c < m_ColumnCount; ++c) {
    x += GetColumnWidth(c);
    if (x >= width) break;
  }
  int32_t maxCol = std::min(c, m_ColumnCount - 1);
  // Drops the row that sticks out of the window. In a client height of 90 a row ending at 100
  // goes; in one of 100 it fits exactly and stays.
  if (maxRow > 0 && y > height) --maxRow;
  if (maxCol > 1 && x > width) --maxCol;
  return CCellRange(tl.m_Row, tl.m_Col, maxRow, maxCol);
}

// Gives client coordinates at the current scroll position. It fails for data cells scrolled off
// above or to the left and for rows starting below the window, but not for columns beyond the
// right edge, whose x may exceed the client width. On these failures the point may already have
// been zeroed.
bool CGridCtrl::GetCellOrigin(int32_t row, int32_t col, TLongPoint* pt) {
  if (!IsValid(row, col) || !pt) return false;
  *pt = TLongPoint(0, 0);
  int32_t width = 0;
  int32_t height = 0;
  GetClientSize(width, height);
  const CCellID tl = GetTopleftNonHeaderCell();
  const bool header = IsHeaderCell(row, col);
  if (!header && (col < tl.m_Col || row < tl.m_Row)) return false;
  // A cell in row 0 of the header keeps y 0 but still scrolls sideways with its column; a header
  // cell in column 0 likewise keeps x 0.
  if (!header || row != 0) {
    int64_t y = GetColHeaderHeight();
    for (int32_t r = tl.m_Row; r < row; ++r) {
      if (r >= 0 && m_Rows[r].m_Visible) y += GetRowHeight(r);
      if (y > height) return false;
    }
    pt->y = static_cast<int32_t>(y);
  }
  if (!header || col != 0) {
    int64_t x = GetRowHeaderWidth();
    for (int32_t c = tl.m_Col; c < col; ++c) x += GetColumnWidth(c);
    pt->x = static_cast<int32_t>(x);
  }
  return true;
}

bool CGridCtrl::GetCellRect(int32_t row, int32_t col, CRect* rect) {
  TLongPoint origin;
  if (!rect || !GetCellOrigin(row, col, &origin)) return false;
  // Data cells give up one pixel at the right and bottom for the grid line: origin 50 and width 40
  // end at 89 with lines and at 90 without.
  const int32_t inset = (!IsHeaderCell(row, col) && m_GridLines != 0) ? 1 : 0;
  rect->SetValue(Saturate(origin.x), Saturate(origin.y),
                 Saturate(int64_t{origin.x} + GetColumnWidth(col) - inset),
                 Saturate(int64_t{origin.y} + GetRowHeight(row) - inset), false);
  return true;
}

// The same area as the cell, but it also demands that a cell object exists.
bool CGridCtrl::GetTextRect(int32_t row, int32_t col, CRect* rect) {
  if (!GetCell(row, col)) return false;
  return GetCellRect(row, col, rect);
}

// In contrast to GetCellOrigin, the position is measured from the start of the whole grid and does
// not depend on scrolling. An invalid cell leaves the point untouched, so callers must set it
// beforehand.
void CGridCtrl::GetCellPosition(int32_t row, int32_t col, TLongPoint* pt) {
  if (!IsValid(row, col) || !pt) return;
  int64_t x = 0;
  int64_t y = 0;
  if (IsHeaderCell(row, col)) {
    for (int32_t r = 0; r < row; ++r) y += GetRowHeight(r);
    for (int32_t c = 0; c < col; ++c) x += GetColumnWidth(c);
  } else {
    x = GetRowHeaderWidth();
    for (int32_t c = GetFixedColumnCount(); c < col; ++c) x += GetColumnWidth(c);
    y = GetColHeaderHeight();
    if (IsOneRowHeight()) {
      // Row 1 stands for all rows here. With a header of 20, one fixed row and a height of 18, row
      // 5 starts at 20 + 4 * 18 = 92.
      y += int64_t{row - GetFixedRowCount()} * GetRowHeight(1);
    } else {
      for (int32_t r = GetFixedRowCount(); r < row; ++r) y += GetRowHeight(r);
    }
  }
  *pt = TLongPoint(static_cast<int32_t>(x), static_cast<int32_t>(y));
}

// Column and row are looked up independently, and each stays -1 when the point misses it or lies
// in a header that is not allowed. The result may thus be half valid and needs an IsValid test.
CCellID CGridCtrl::GetCellFromPt(TLongPoint pt, bool allowHeaders) {
  const CCellID tl = GetTopleftNonHeaderCell();
  CCellID cell(-1, -1);
  const int32_t rowHdrW = GetRowHeaderWidth();
  if (pt.x >= 0 && (allowHeaders || pt.x >= rowHdrW)) {
    if (pt.x < rowHdrW) {
      int64_t x = 0;
      int32_t c = 0;
      for (; c < GetFixedColumnCount(); ++c) {
        x += GetColumnWidth(c);
        if (x > pt.x) break;
      }
      cell.m_Col = c;
    } else {
      int64_t x = rowHdrW;
      for (int32_t c = tl.m_Col; c < m_ColumnCount; ++c) {
        x += GetColumnWidth(c);
        // The far edge belongs to the next cell: with a row header of 40 and a column of 50, x 89
        // is still inside and 90 is not.
        if (x > pt.x) {
          cell.m_Col = c;
          break;
        }
      }
    }
  }
  const int32_t headerH = GetColHeaderHeight();
  if (pt.y >= 0 && (allowHeaders || pt.y >= headerH)) {
    if (pt.y < headerH) {
      int64_t y = 0;
      int32_t r = 0;
      for (; r < GetFixedRowCount(); ++r) {
        y += GetRowHeight(r);
        if (y > pt.y) break;
      }
      cell.m_Row = r;
    } else {
      int64_t y = headerH;
      for (int32_t r = tl.m_Row; r < m_RowCount; ++r) {
        // Hidden rows take up no space on screen, so counting their height would shift the hit for
        // the rows below.
        if (!m_Rows[r].m_Visible) continue;
        y += GetRowHeight(r);
        if (y > pt.y) {
          cell.m_Row = r;
          break;
        }
      }
    }
  }
  return cell;
}

bool CGridCtrl::IsOnRowResizeBorder(TLongPoint pt) {
  if (!IsRowResize() || pt.x >= GetRowHeaderWidth()) return false;
  const CCellID cell = GetCellFromPt(pt, true);
  TLongPoint origin;
  if (!GetCellOrigin(cell.m_Row, cell.m_Col, &origin)) return false;
  // The border above a row counts as well, except at row 0, which has none to drag. With a range
  // of 3 and a row from 40 to 60, y from 40 to 43 and from 57 on are hits. PressCells later works
  // out which of the two neighbours is sized.
  if (pt.y - origin.y <= m_ResizeRange && cell.m_Row != 0) return true;
  return int64_t{origin.y} + GetRowHeight(cell.m_Row) - pt.y <= m_ResizeRange;
}

bool CGridCtrl::IsOnColumnResizeBorder(TLongPoint pt) {
  if (!IsColResize() || pt.y >= GetColHeaderHeight()) return false;
  const CCellID cell = GetCellFromPt(pt, true);
  TLongPoint origin;
  if (!GetCellOrigin(cell.m_Row, cell.m_Col, &origin)) return false;
  if (pt.x - origin.x <= m_ResizeRange && cell.m_Col != 0) return true;
  return int64_t{origin.x} + GetColumnWidth(cell.m_Col) - pt.x <= m_ResizeRange;
}

}  // namespace gnx

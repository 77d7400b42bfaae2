// Drawing: everything goes into the memory canvas, and painting copies from it. The
// background outside the cells, the header cells, the data cells, the focus cell and
// the grid lines are drawn in that order; the size handler grows the memory bitmap and
// draws only what a larger client area uncovers.
#include <algorithm>

#include "gnxforms/grid_ctrl.h"
#include "gnxforms/text_fit.h"
#include "platform/painting.h"

namespace {
constexpr uint32_t kWhite = 0xFFFFFF;
}  // namespace

namespace gnx {
namespace {

// Shared by every grid of the process: a size message that arrives while another is
// handled is dropped.
bool g_Sizing = false;

// Alternate shading needs more columns than this: with 100 all rows use the plain cell colour,
// with 101 the odd rows use the alternate one.
constexpr int32_t kAltRowsColumns = 100;

RECT ToRect(const TLongRect& r) { return RECT{r.MinX, r.MinY, r.MaxX, r.MaxY}; }

}  // namespace

// Reporting the background as erased keeps the system from clearing the window before OnDraw
// copies over it, which would flicker.
bool CGridCtrl::OnEraseBkgnd(CCanvas*) { return true; }

// Copies the box around the region to be painted from the same place in the memory canvas. No cell
// is drawn here, so a change shows only after something has drawn it into that canvas and
// invalidated the window.
bool CGridCtrl::OnDraw(CCanvas* canvas) {
  if (!canvas) return false;
  TLongRect box;
  canvas->GetRegion()->GetRegionBox(box, canvas);
  canvas->BitBlt(box.MinX, box.MinY, box.GetWidth(), box.GetHeight(), &m_MemCanvas, box.MinX, box.MinY,
                 CBitmap::kCopy);
  return false;
}

// A call made while the grid is locked is dropped, not queued, so whoever releases the lock has to
// cause a new drawing. An empty grid gets only its background. The grid lines come last because
// the cells would otherwise paint over them.
void CGridCtrl::Draw(CCanvas* canvas, const TLongRect& clip) {
  if (!IsValidWindow() || m_LockCount != 0 || !canvas) return;
  EraseBackground(canvas, clip);
  if (m_RowCount == 0 || m_ColumnCount == 0) return;
  TLongRect cells;
  const CCellRange range = GetVisibleNonHeaderCellRange(&cells);
  if (HasRowHeader() && HasColHeader()) {
    CRect corner(0, 0, static_cast<TCoord>(GetRowHeaderWidth()), static_cast<TCoord>(GetColHeaderHeight()));
    DrawHeaderCell(canvas, 0, 0, corner, false);
  }
  if (HasRowHeader()) DrawRowHeaders(canvas, clip, range);
  if (HasColHeader()) DrawColumnHeaders(canvas, clip, range);
  DrawCells(canvas, clip, range);
  // RedrawCell always draws into the memory canvas, whatever canvas was passed in, and also
  // invalidates the cell's area of the window.
  RedrawCell(m_FocusCell);
  if (m_GridLines != 0) DrawGridLines(canvas, range, cells);
}

// With data cells present only the space beyond them is filled, and the cells must cover their own
// area. With cells ending at (300, 200) and a clip from (0, 0) to (400, 250), the right strip is
// 300 to 400 over the full clip height, and the lower strip is 200 to 250 but stops at x 300, so
// the corner is filled once.
void CGridCtrl::EraseBackground(CCanvas* canvas, const TLongRect& clip) {
  if (!canvas) return;
  canvas->GetBrush()->SetColor(static_cast<int32_t>(m_Colors.BackgroundColor));
  const bool headerColumnAlone = m_ColumnCount == 1 && HasRowHeader();
  const bool headerRowAlone = m_RowCount == 1 && HasColHeader();
  if (m_RowCount > 0 && m_ColumnCount > 0 && !headerColumnAlone && !headerRowAlone) {
    TLongRect cells;
    GetVisibleNonHeaderCellRange(&cells);
    if (cells.MaxX < clip.MaxX) canvas->FillRect(cells.MaxX, clip.MinY, clip.MaxX, clip.MaxY, nullptr);
    if (cells.MaxY < clip.MaxY) canvas->FillRect(cells.MinX, cells.MaxY, cells.MaxX, clip.MaxY, nullptr);
    return;
  }
  // An empty grid, or one with nothing but a header row or column, has the whole client area
  // filled, regardless of the clip.
  int32_t width = 0;
  int32_t height = 0;
  GetClientSize(width, height);
  canvas->FillRect(0, 0, width, height, nullptr);
}

// Positions are not looked up but summed from the first visible row. With a header 20 high and
// rows of 18, the first cell spans 20 to 38 and the next 38 to 56. Hidden rows add no height.
void CGridCtrl::DrawRowHeaders(CCanvas* canvas, const TLongRect& clip, const CCellRange& range) {
  if (HasColHeader() && m_RowCount == 1) return;
  const int32_t left = 0;
  const int32_t right = GetColumnWidth(0);
  int64_t bottom = GetColHeaderHeight();
  for (int32_t r = range.m_MinRow; r <= range.m_MaxRow; ++r) {
    if (r < 0 || !m_Rows[r].m_Visible) continue;
    const int64_t top = bottom;
    bottom += GetRowHeight(r);
    if (top > clip.MaxY || left > clip.MaxX) break;
    // The skip comes after the height has been added, so rows above the clip still push the
    // following ones down.
    if (bottom < clip.MinY || (HasColHeader() && r == 0)) continue;
    CRect rect(left, static_cast<TCoord>(top), static_cast<TCoord>(right), static_cast<TCoord>(bottom));
    DrawHeaderCell(canvas, r, 0, rect, false);
  }
}

// Works across as DrawRowHeaders works down, starting at the right edge of the row header. Columns
// left of the clip are drawn as well; only those beyond its right edge end the loop.
void CGridCtrl::DrawColumnHeaders(CCanvas* canvas, const TLongRect& clip, const CCellRange& range) {
  const int32_t bottom = GetColHeaderHeight();
  if (bottom < clip.MinY) return;
  int64_t right = GetRowHeaderWidth();
  for (int32_t c = range.m_MinCol; c <= range.m_MaxCol; ++c) {
    if (c < 0 || (HasRowHeader() && c == 0)) continue;
    const int64_t left = right;
    right += GetColumnWidth(c);
    if (left > clip.MaxX) break;
    CRect rect(static_cast<TCoord>(left), 0, static_cast<TCoord>(right), static_cast<TCoord>(bottom));
    DrawHeaderCell(canvas, 0, c, rect, false);
  }
}

// Rows and columns are placed by the same running sums as in the two header methods, so all three
// must skip and add alike or the headers drift away from their cells. The sums are 64 bits wide
// and narrowed only for the rectangles.
void CGridCtrl::DrawCells(CCanvas* canvas, const TLongRect& clip, const CCellRange& range) {
  canvas->GetFont()->SetTextColor(static_cast<int32_t>(m_Colors.CellTextColor));
  int64_t bottom = GetColHeaderHeight();
  for (int32_t r = range.m_MinRow; r <= range.m_MaxRow; ++r) {
    if (r < 0 || !m_Rows[r].m_Visible) continue;
    const int64_t top = bottom;
    bottom = top + GetRowHeight(r);
    if (top > clip.MaxY) break;
    if (bottom < clip.MinY) continue;
    const bool alternate = m_ColumnCount > kAltRowsColumns && (r % 2) == 1;
    // The brush carries the row's background to the cells, so it is set before the first cell of
    // the row is drawn.
    canvas->GetBrush()->SetColor(
        static_cast<int32_t>(alternate ? m_Colors.CellAltBackColor : m_Colors.CellBackColor));
    if (HasColHeader() && r == 0) continue;
    int64_t right = GetRowHeaderWidth();
    // Starting no lower than the fixed column count keeps the header column out even if the range
    // includes it.
    for (int32_t c = std::max(range.m_MinCol, GetFixedColumnCount()); c <= range.m_MaxCol; ++c) {
      const int64_t left = right;
      right += GetColumnWidth(c);
      if (left > clip.MaxX) break;
      CGridCell* cell = GetCell(r, c);
      // The width has been added by now, so a missing cell leaves a gap and its neighbours keep
      // their places.
      if (!cell) continue;
      CRect rect(static_cast<TCoord>(left), static_cast<TCoord>(top), static_cast<TCoord>(right),
                 static_cast<TCoord>(bottom));
      cell->Draw(canvas, r, c, rect);
    }
  }
}

// m_GridLines selects the direction: 1 draws horizontal lines, 2 vertical ones, 3 both. The lines
// start at the inner edges of the headers, whose cells draw their own frames.
void CGridCtrl::DrawGridLines(CCanvas* canvas, const CCellRange& range, const TLongRect& cells) {
  canvas->GetPen()->SetColor(static_cast<int32_t>(m_Colors.GridLineColor));
  const int32_t headerH = GetColHeaderHeight();
  const int32_t rowHdrW = GetRowHeaderWidth();
  if (m_GridLines == 2 || m_GridLines == 3) {
    int64_t x = rowHdrW;
    for (int32_t c = range.m_MinCol; c <= range.m_MaxCol; ++c) {
      if (c < 0) continue;
      x += GetColumnWidth(c);
      // The line lies on the last pixel of the column: with a row header 40 wide and a column of
      // 60, x becomes 100 and the line is drawn at 99.
      canvas->Line(static_cast<int32_t>(x - 1), headerH, static_cast<int32_t>(x - 1), cells.MaxY);
    }
  }
  if (m_GridLines == 1 || m_GridLines == 3) {
    int64_t y = headerH;
    // Without a header row nothing else marks the upper edge of the first row, so it gets its own
    // line.
    if (!HasColHeader()) canvas->Line(cells.MinX, static_cast<int32_t>(y), cells.MaxX, static_cast<int32_t>(y));
    for (int32_t r = range.m_MinRow; r <= range.m_MaxRow; ++r) {
      if (r < 0 || !m_Rows[r].m_Visible) continue;
      y += GetRowHeight(r);
      canvas->Line(rowHdrW, static_cast<int32_t>(y - 1), cells.MaxX, static_cast<int32_t>(y - 1));
    }
  }
}

// Draws the frame, then the tree box, the text and the bitmap. It serves the full drawing as well
// as RedrawCell, and it returns false for a cell outside the grid.
bool CGridCtrl::DrawHeaderCell(CCanvas* canvas, int32_t row, int32_t col, CRect& rect, bool) {
  if (!canvas || !IsValid(row, col)) return false;
  canvas->GetBrush()->SetColor(static_cast<int32_t>(m_Colors.HeaderBackColor));
  canvas->GetPen()->SetColor(static_cast<int32_t>(m_Colors.HeaderLineColor));
  const int32_t left = rect.GetMinX();
  const int32_t top = rect.GetMinY();
  const int32_t right = rect.GetMaxX() - 1;
  const int32_t bottom = rect.GetMaxY() - 1;
  const bool headerColumnCell = HasRowHeader() && col == 0;
  const bool corner = HasRowHeader() && HasColHeader() && row == 0 && col == 0;
  // Neighbouring header cells share their frame lines.
  if (corner || (headerColumnCell && row == 0 && !HasColHeader()))
    canvas->Rectangle(left, top, right, bottom);
  else if (headerColumnCell)
    canvas->Rectangle(left, top - 1, right, bottom);
  else
    canvas->Rectangle(col == 0 ? left : left - 1, top, right, bottom);
  // Header column cells show their row's text. The corner and the header row show the column's
  // text.
  CString text = headerColumnCell && !corner ? GetRowText(row) : CString(GetColumnText(col));
  CFont* font = canvas->GetFont();
  font->SetAlignment(HasColHeader() ? GetColHeaderAlignment(col) : GetColumnAlignment(col));
  // The ancestors' share of the tree indent, as the cells draw it.
  const int32_t step = GetTreeStep();
  const int32_t indent = GetTreeIndent(this, row) - (step + 4);
  const bool childMark = m_TreeGrid && HasRowHeader() && indent != 0;
  const TRowInfo* info = GetRowInfo(row);
  // The box needs a row that has children and the one cell of that row that holds the tree button.
  const bool box = info && info->m_Children && info->m_Children->GetCount() > 0 && IsTreeButtonCell(CCellID(row, col));
  // The box's right edge from the cell's left; 0 without a box.
  int32_t boxRight = 0;
  if (box) {
    // With left 0, an indent of 12 and a step of 8 the box runs from 14 to 22 and reaches 4 pixels
    // above and below the middle. The dash goes from 16 to 20; a collapsed row adds an upright at
    // 18, which turns the minus into a plus.
    const int32_t cy = (top + rect.GetMaxY()) / 2;
    const int32_t boxLeft = left + indent + 2;
    boxRight = indent + 2 + step;
    CPtr<CBrush> white(new CBrush);
    white->Create(1, static_cast<int32_t>(kWhite), 4);
    canvas->FillRect(boxLeft, cy - 4, left + boxRight, cy + 4, white);
    white.Remove();
    canvas->Line(boxLeft + 2, cy, left + boxRight - 2, cy);
    if (info->m_Collapsed) {
      const int32_t middle = boxLeft + step / 2;
      canvas->Line(middle, cy - 4 + 2, middle, cy + 4 - 2);
    }
  }
  CBitmap* bitmap = nullptr;
  // An image number takes precedence, provided the grid has an image list. Otherwise the cell's
  // own bitmap is used, where both null and a pointer value of -1 count as none.
  const int32_t image = GetCellImage(row, col);
  if (image != -1 && m_Bitmaps)
    bitmap = m_Bitmaps->GetAt(static_cast<uint32_t>(image));
  else if (CBitmap* owned = GetCellBitmap(row, col); owned && reinterpret_cast<intptr_t>(owned) != -1)
    bitmap = owned;
  // The text starts 5 pixels after the box, or after the indent of a tree row without one, plus
  // the bitmap's width. A box ending at 22 and a bitmap 16 wide give 43. The cap at the right edge
  // keeps the start inside the cell.
  const int32_t x = std::min(left + boxRight + (childMark && !box ? indent : 0) + 5 + (bitmap ? bitmap->GetWidth() : 0),
                             static_cast<int32_t>(rect.GetMaxX()));
  font->SetTextColor(static_cast<int32_t>(m_Colors.HeaderTextColor));
  // The headings of the focus cell's row and column are bold. Moving the focus therefore means
  // redrawing the old and new headings too.
  const bool bold = IsValid(m_FocusCell) && (m_FocusCell.m_Row == row || m_FocusCell.m_Col == col);
  const bool wasBold = font->GetBold();
  // Bold is set before the text is measured, since bold text is wider and the ellipsis must fit
  // what is drawn. The former state is put back afterwards because the canvas font is shared with
  // the data cells.
  font->SetBold(bold);
  if (!text.IsEmpty()) {
    // A heading of one line too long for its column ends in an ellipsis.
    const int32_t room = rect.GetMaxX() - 2 - x;
    bool oneLine = true;
    // A text with a line break is left whole, as its total width says nothing about the width of
    // its lines.
    for (uint32_t i = 0; i < text.GetLength(); ++i) oneLine = oneLine && text.GetBuffer()[i] != u'\n';
    if (oneLine && canvas->GetTextWidth(&text) > room)
      text.SetBuffer(FitText(canvas->GetDevice(), text.GetBuffer(), text.GetLength(), room).c_str());
    canvas->OutText(x, top + 2, rect.GetMaxX() - 2, rect.GetMaxY() - 2, &text);
  }
  font->SetBold(wasBold);
  if (bitmap) DrawHeaderCellBitmap(canvas, rect, bitmap, childMark, boxRight, text);
  return true;
}

// A bitmap without text is centred: 16 pixels wide in a cell from 0 to 100, it starts at 42. With
// text it stands at the left edge, in the room that DrawHeaderCell left before the text. One wider
// than the cell is not drawn.
void CGridCtrl::DrawHeaderCellBitmap(CCanvas* canvas, CRect& rect, CBitmap* bitmap, bool childMark, int32_t boxRight,
                                     CString& text) {
  const int32_t w = bitmap->GetWidth();
  const int32_t h = bitmap->GetHeight();
  int32_t x = text.IsEmpty() ? (rect.GetMinX() + rect.GetMaxX()) / 2 - w / 2 : rect.GetMinX();
  if (x + w > rect.GetMaxX()) return;
  const int32_t y = (rect.GetMinY() + rect.GetMaxY()) / 2 - h / 2;
  if (childMark) x += boxRight + 1;
  if (HasOption(goTransparentHeaderBitmaps))
    bitmap->Transparent(canvas, x, y, w, h, 0, 0, w, h, bitmap->GetBitmapMaskColor());
  else
    bitmap->BitBlt(canvas, x, y, w, h, 0, 0, CBitmap::kCopy);
}

// Draws one cell into the memory canvas and invalidates its place in the window. A locked grid
// returns true without drawing, so a lock does not look like a failure; a cell out of view, or a
// grid without a window, returns false.
bool CGridCtrl::RedrawCell(int32_t row, int32_t col) {
  if (m_LockCount != 0) return true;
  CRect rect;
  if (!IsValidWindow() || !IsPartlyVisible(row, col) || !GetCellRect(row, col, &rect)) return false;
  bool result = true;
  if (IsHeaderCell(row, col)) {
    result = DrawHeaderCell(&m_MemCanvas, row, col, rect, true);
  } else {
    const bool alternate = m_ColumnCount > kAltRowsColumns && (row % 2) == 1;
    // Brush and text colour are set again here because a header cell drawn earlier leaves its own
    // colours in the shared canvas.
    m_MemCanvas.GetBrush()->SetColor(
        static_cast<int32_t>(alternate ? m_Colors.CellAltBackColor : m_Colors.CellBackColor));
    m_MemCanvas.GetFont()->SetTextColor(static_cast<int32_t>(m_Colors.CellTextColor));
    if (CGridCell* cell = GetCell(row, col)) cell->Draw(&m_MemCanvas, row, col, rect);
    if (m_GridLines != 0) {
      m_MemCanvas.GetPen()->SetColor(static_cast<int32_t>(m_Colors.GridLineColor));
      // Any value but 2 includes horizontal lines at this point and any value but 1 vertical ones,
      // as 0 has been ruled out above.
      if (m_GridLines != 2) {
        m_MemCanvas.Line(rect.GetMinX(), rect.GetMaxY(), rect.GetMaxX(), rect.GetMaxY());
        if (row == 0 && !HasColHeader())
          m_MemCanvas.Line(rect.GetMinX(), rect.GetMinY(), rect.GetMaxX(), rect.GetMinY());
      }
      if (m_GridLines != 1) m_MemCanvas.Line(rect.GetMaxX(), rect.GetMinY(), rect.GetMaxX(), rect.GetMaxY());
    }
  }
  // The system leaves the right and bottom edges of a rectangle out of the invalid area. The extra
  // pixel takes in the grid lines drawn at the maximum coordinates: for a cell ending at 100, the
  // area ends at 101 and includes pixel 100.
  const RECT area{rect.GetMinX(), rect.GetMinY(), rect.GetMaxX() + 1, rect.GetMaxY() + 1};
  ::InvalidateRect(GetHandle(), &area, TRUE);
  return result;
}

bool CGridCtrl::RedrawCell(const CCellID& cell) {
  if (!IsValidWindow()) return false;
  return RedrawCell(cell.m_Row, cell.m_Col);
}

// The result is true only if every cell was redrawn, so a row that is partly scrolled out of view
// gives false.
bool CGridCtrl::RedrawRow(int32_t row) {
  if (row >= m_RowCount) return false;
  bool all = true;
  // The call stands before the && on purpose: the other way round, the first cell that fails would
  // keep the rest from being drawn.
  for (int32_t c = 0; c < m_ColumnCount; ++c) all = RedrawCell(row, c) && all;
  return all;
}

bool CGridCtrl::RedrawColumn(int32_t col) {
  bool all = true;
  for (int32_t r = 0; r < m_RowCount; ++r) all = RedrawCell(r, col) && all;
  return all;
}

// Brings the memory canvas up to date and then asks for a repaint, which copies from it. It hides
// the system function of the same name, hence the leading colons on the call below.
void CGridCtrl::InvalidateRect(const TLongRect& rect) {
  if (m_LockCount != 0) return;
  Draw(&m_MemCanvas, rect);
  if (!IsValidWindow()) return;
  const RECT area = ToRect(rect);
  ::InvalidateRect(GetHandle(), &area, TRUE);
}

// The memory bitmap only grows. While it is large enough, just the strips beyond the last size are
// drawn: going from 400 to 500 wide draws x 400 to 500. Otherwise a larger one takes over the old
// contents.
void CGridCtrl::OnSize(WPARAM type, uint32_t cx, uint32_t cy) {
  if (!IsValidWindow() || g_Sizing) return;
  // Set before the base handler runs, so size messages caused by the work below are dropped. A
  // return added between here and the end must clear the flag, or no grid in the process would
  // handle a size message again.
  g_Sizing = true;
  CWindow::OnSize(type, cx, cy);
  const auto width = static_cast<int32_t>(cx);
  const auto height = static_cast<int32_t>(cy);
  const int32_t bw = m_MemBitmap ? m_MemBitmap->GetWidth() : 0;
  const int32_t bh = m_MemBitmap ? m_MemBitmap->GetHeight() : 0;
  if (m_MemBitmap && m_MemBitmap->GetHandle() != 0 && bw >= width && bh >= height) {
    if (m_LastSize.cx < width) Draw(&m_MemCanvas, TLongRect(m_LastSize.cx, 0, width, height));
    if (m_LastSize.cy < height) Draw(&m_MemCanvas, TLongRect(0, m_LastSize.cy, width, height));
  } else {
    CPtr<CBitmap> fresh(new CBitmap);
    // The bitmap is made larger than the client area by the size of the scroll bars, so their
    // disappearing needs no new one. If creation fails, the old bitmap stays in use.
    if (fresh->CreateCompatible(width + GetVScrollCX(), height + GetHScrollCY(), nullptr)) {
      if (bw > 0 && bh > 0) m_MemCanvas.BitBlt(fresh, 0, 0, bw, bh, 0, 0, CBitmap::kCopy);
      // The canvas must take the new bitmap before the old one is cleared, because a bitmap still
      // selected cannot be deleted. The local pointer holds the old one while the member changes.
      m_MemCanvas.AssignBitmap(fresh);
      CPtr<CBitmap> old = m_MemBitmap;
      m_MemBitmap = fresh;
      if (old) {
        old->Clear();
        old.Remove();
      }
      // The two strips do not overlap: growing from 400 by 300 to 500 by 350 draws the full width
      // from y 300 to 350, then x 400 to 500 down to y 300.
      Draw(&m_MemCanvas, TLongRect(0, bh, width, height));
      Draw(&m_MemCanvas, TLongRect(bw, 0, width, bh));
    }
  }
  // Updated only after the drawing above, which compares against the previous size.
  m_LastSize = TSize(width, height);
  if (m_LockCount == 0) {
    // The scroll bars are left alone while m_FittingColumn names a column.
    if (m_FittingColumn == -1 && NeedsScrollBarReset()) ResetScrollBars();
    if (m_ColumnCount > 0) ScheduleFitting();
    Refresh(true, static_cast<CRect*>(nullptr));
  }
  g_Sizing = false;
}

// True when the visible cells, less the height of the horizontal scroll bar, are taller than the
// first visible row plus 2 pixels. With cells 200 high, a bar of 17 and a row of 18, 183 exceeds
// 20 and the bars are reset; with cells 30 high, 13 does not. Without either scroll bar there is
// nothing to reset.
bool CGridCtrl::NeedsScrollBarReset() {
  if (!m_ScrollBars[0] && !m_ScrollBars[1]) return false;
  TLongRect cells;
  const CCellRange range = GetVisibleNonHeaderCellRange(&cells);
  return cells.GetHeight() - GetHScrollCY() > GetRowHeight(range.m_MinRow) + 2;
}

}  // namespace gnx

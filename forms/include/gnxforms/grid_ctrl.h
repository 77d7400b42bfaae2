// CGridCtrl: the toolkit's grid, a child window of the class "CGridCtrl2" showing rows
// and columns of cells with an optional header row (row 0) and header column (column
// 0). It keeps its rows, columns and cell states itself (gnxforms/grid_records.h), lets one
// cell object per column draw that column's cells (gnxforms/grid_cell.h), draws into a
// memory canvas that painting copies to the screen, and tells its owner window what
// happens with GRID_NOTIFY records, asking it for the texts, images and checks it does
// not store.
//
// A grid without a window holds and changes all its data; drawing, scrolling and
// repainting wait for the window. Rows and columns are 0-based and count the headers;
// an index outside the grid gives false, -1, 0, null or an empty text and changes
// nothing. Whole-grid positions are 32-bit; 16-bit rectangles only hold what is
// clipped to the client area. Main thread only.
#pragma once

#include <cstdint>

#include "gnx/ptr.h"
#include "gnx/ptr_array.h"
#include "gnx/string.h"
#include "gnx/vector.h"
#include "gnxforms/event_source.h"
#include "gnxforms/grid_cell.h"
#include "gnxforms/grid_notify.h"
#include "gnxforms/grid_records.h"
#include "gnxforms/grid_types.h"
#include "gnxforms/size.h"
#include "gnxforms/window.h"
#include "gnxgraphics/bitmap.h"
#include "gnxgraphics/canvas.h"
#include "gnxgraphics/coord.h"
#include "gnxgraphics/font.h"
#include "gnxgraphics/point.h"
#include "gnxgraphics/rect.h"

namespace gnx {

// Option bits of CGridCtrl::m_Options.
enum TGridOption : uint32_t {
  goColResize = 0x1,
  goRowResize = 0x2,
  goOneRowHeight = 0x4,
  goListMode = 0x8,
  goRowHeader = 0x10,
  goColHeader = 0x20,
  goEditable = 0x40,
  goSelection = 0x200,
  goSingleSelection = 0x400,
  goSearchable = 0x1000,
  goHasSizeInfo = 0x8000,
  goTransparentBitmaps = 0x10000,
  goTransparentHeaderBitmaps = 0x20000,
  goFocusCell = 0x40000,
  goWrapLines = 0x80000,
  goEditOnDblClick = 0x100000,
  // A cell's text shortened to its column keeps its last part in brackets whole.
  goKeepBracketedEnd = 0x200000,
};

// What the left button is doing.
enum TMouseMode : int32_t {
  mmNone = 0,
  mmSelectAll = 1,
  mmSelectRows = 3,
  mmSelectCells = 4,
  mmOverRowBorder = 6,
  mmSizingRow = 7,
  mmOverColumnBorder = 8,
  mmSizingColumn = 9,
};

// InsertChildRow's positions: the parent's first and last child.
constexpr int32_t kFirstChildRow = static_cast<int32_t>(0xFFFF0001u);
constexpr int32_t kLastChildRow = static_cast<int32_t>(0xFFFF0002u);

// The grid's window class and timers.
constexpr const char16_t* kGridClassName = u"CGridCtrl2";
constexpr UINT_PTR kGridRepaintTimer = 10;
constexpr UINT_PTR kGridFittingTimer = 11;
constexpr UINT_PTR kGridMouseTimer = 513;
constexpr UINT kGridTimerPeriod = 10;
// The edit-select-all command the grid answers.
constexpr uint32_t kEditSelectAllCommand = 0xE12A;

class CGridCtrl : public CWindow {
  // The cells read and change the grid's states and send its notifications.
  friend class CGridCell;
  friend class CInPlaceEdit;
  friend class CInPlaceComboBox;

 public:
  // The header options first, then the rows, then the columns.
  CGridCtrl(int32_t rows = 0, int32_t cols = 0, bool rowHeader = true, bool colHeader = true);
  // Releases the memory canvas and its bitmap; the cells go with the column records.
  ~CGridCtrl() override;

  // --- creation ---
  // Style 0x50B10000 less the scroll bars that m_ScrollBars does not want.
  virtual bool Create(const CRect* rect, HWND parent, int32_t id);
  virtual bool Create(const CRect* rect, CWindow* parent, int32_t id);
  using CWindow::Create;
  // The same as Create(rect, parent, id); name, kind and border are not used.
  bool Create(const char16_t* name, const CRect* rect, CWindow* parent, int32_t id, TWindowStyle kind,
              TBorderStyle border) override;
  // Registers "CGridCtrl2" (double clicks, nothing else) and names it in the record.
  bool PreCreateWindow(CREATESTRUCTW& cs) override;
  GNX_DECLARE_MESSAGE_MAP()

  // --- counts and headers ---
  int32_t GetRowCount() const { return m_RowCount; }
  int32_t GetColumnCount() const { return m_ColumnCount; }
  int32_t GetFixedRowCount() const { return HasColHeader() ? 1 : 0; }
  int32_t GetFixedColumnCount() const { return HasRowHeader() ? 1 : 0; }
  bool IsHeaderCell(int32_t row, int32_t col) const {
    return (HasRowHeader() && col == 0) || (HasColHeader() && row == 0);
  }
  bool IsValid(int32_t row, int32_t col) const {
    return row >= 0 && row < m_RowCount && col >= 0 && col < m_ColumnCount;
  }
  bool IsValid(const CCellID& cell) const { return IsValid(cell.m_Row, cell.m_Col); }
  bool IsValid(const CCellRange& range) const;
  CCellID GetFocusCell() const { return m_FocusCell; }
  // Switching a header on inserts an empty row 0 / column 0, off deletes it with its
  // contents; a grid without columns (rows) only changes the option.
  void SetRowHeader(bool on);
  void SetColHeader(bool on);
  bool HasRowHeader() const { return (m_Options & goRowHeader) != 0; }
  bool HasColHeader() const { return (m_Options & goColHeader) != 0; }

  // --- options ---
  void EnableColResize(bool on) { SetOption(goColResize, on); }
  bool IsColResize() const { return HasOption(goColResize); }
  void EnableRowResize(bool on) { SetOption(goRowResize, on); }
  bool IsRowResize() const { return HasOption(goRowResize); }
  void SetOneRowHeight(bool on) { SetOption(goOneRowHeight, on); }
  bool IsOneRowHeight() const { return HasOption(goOneRowHeight); }
  void SetListMode(bool on) { SetOption(goListMode, on); }
  bool IsListMode() const { return HasOption(goListMode); }
  void SetEditable(bool on) { SetOption(goEditable, on); }
  bool IsEditable() const { return HasOption(goEditable); }
  // Rebuilds the selected rows around the change.
  void EnableSelection(bool on);
  bool IsSelectable() const { return HasOption(goSelection); }
  void SetSingleSelection(bool on) { SetOption(goSingleSelection, on); }
  bool IsSingleSelection() const { return HasOption(goSingleSelection); }
  void SetSearchable(bool on) { SetOption(goSearchable, on); }
  bool IsSearchable() const { return HasOption(goSearchable); }
  void SetHasSizeInfo(bool on) { SetOption(goHasSizeInfo, on); }
  // Both transparent options share one mask colour: the later call wins.
  void SetTransparentBitmaps(bool on, uint32_t colour);
  void SetTransparentHeaderBitmaps(bool on, uint32_t colour);
  uint32_t GetTransparentColor() const { return m_TransparentColor; }
  void EnableFocusCell(bool on) { SetOption(goFocusCell, on); }
  bool CanFocusCell() const { return HasOption(goFocusCell); }
  void EnableWrapLines(bool on) { SetOption(goWrapLines, on); }
  bool CanWrapLines() const { return HasOption(goWrapLines); }
  void EnableEditOnDblClick(bool on) { SetOption(goEditOnDblClick, on); }
  bool CanEditOnDblClick() const { return HasOption(goEditOnDblClick); }
  // A list whose rows share names and differ in a part in brackets ("Mill Street (Old
  // Town)") shortens the name, not that part (gnxforms/text_fit.h).
  void KeepBracketedEnds(bool on) { SetOption(goKeepBracketedEnd, on); }
  bool KeepsBracketedEnds() const { return HasOption(goKeepBracketedEnd); }
  uint32_t GetOptions() const { return m_Options; }
  // 3 (both directions) when on, else 0.
  void SetGridLines(bool on) { m_GridLines = on ? 3 : 0; }
  int32_t GetGridLines() const { return m_GridLines; }
  void SetTreeGrid(bool on) { m_TreeGrid = on; }
  bool IsTreeGrid() const { return m_TreeGrid; }
  void SetHandleTabKey(bool on) { m_HandleTabKey = on ? 1 : 0; }
  bool GetHandleTabKey() const { return m_HandleTabKey != 0; }
  // Stored only.
  void EnableTitleTips(bool on) { m_TitleTips = on ? 1 : 0; }
  bool GetTitleTips() const { return m_TitleTips != 0; }
  void ShowTips(bool on) { m_ShowTips = on; }
  void SetToolTipSourceCol(int32_t col) { m_ToolTipSourceCol = col; }
  int32_t GetToolTipSourceCol() const { return m_ToolTipSourceCol; }
  int32_t GetWheelScrollLines() const { return m_WheelScrollLines; }
  // The scroll bars wanted (horizontal, vertical); creation and resets honour them.
  void SetScrollBarsWanted(bool horizontal, bool vertical) {
    m_ScrollBars[0] = horizontal ? 1 : 0;
    m_ScrollBars[1] = vertical ? 1 : 0;
  }

  // --- per-column drawing, images and stored data ---
  // col -1: every data column; col is not checked otherwise.
  void SetCustomDraw(bool on, int32_t col);
  // The image list, made empty on the first call.
  CPtrArray<CBitmap>* GetBitmapArray();
  void SetCheckBitmaps(CBitmap* checked, CBitmap* unchecked, CBitmap* third);
  CBitmap* GetCheckBitmap(int32_t which) const { return which >= 0 && which < 3 ? m_CheckBitmaps[which].Get() : nullptr; }
  // Gives column col (every data column for -1) stored texts (one empty string per
  // row), images (-1) and cell kinds (the column's kind), replacing what it had.
  void SetNonCallbackMode(int32_t col);

  // --- rows and columns ---
  bool SetRowCount(int32_t n);
  bool SetColumnCount(int32_t n);
  // Appended for a negative index; -1 for an index at or beyond the column count.
  int32_t InsertColumn(const char16_t* title, int32_t index);
  // At the end for -1; -1 when refused.
  int32_t InsertRow(const char16_t* text, int32_t index);
  int32_t AppendRow(const char16_t* text);
  bool DeleteColumn(int32_t col);
  bool DeleteRow(int32_t row);
  // Every row and column goes; the header options stay.
  bool DeleteAllCell();
  // A new cell object of the kind served by this grid (the caller owns it); null for
  // 8 and above.
  CGridCell* CreateCell(TCellClass cellClass);
  // The column's cell object; null for a column outside.
  CGridCell* GetCell(int32_t row, int32_t col) const;

  // --- texts ---
  // False outside the grid and for the corner cell of a grid with both headers.
  bool SetCellText(int32_t row, int32_t col, const char16_t* text);
  // The header row's titles, the header column's row texts, the stored text, else the
  // owner's answer; valid until the storage it points into changes.
  virtual const char16_t* GetCellText(int32_t row, int32_t col);
  // Null without stored texts, and in an any-type column whose cell is no drop-down.
  TCellStrings* GetCellStrings(int32_t row, int32_t col);
  const char16_t* GetColumnText(int32_t col) const;
  void SetColumnText(int32_t col, const char16_t* text);
  // A data row's text, or its number counted from 1 at the first data row.
  CString GetRowText(int32_t row) const;
  void SetRowText(int32_t row, const char16_t* text);

  // --- images ---
  bool SetCellImage(int32_t row, int32_t col, int32_t image);
  int32_t GetCellImage(int32_t row, int32_t col);
  CBitmap* GetCellBitmap(int32_t row, int32_t col);
  void SetColumnImage(int32_t col, int32_t image);
  bool SetColImage(int32_t col, int32_t image);
  bool SetRowImage(int32_t row, int32_t image);

  // --- check values and states ---
  int16_t GetCellState(int32_t row, int32_t col) const;
  // Stored two-state value, else stored three-state value, else the owner's answer.
  int32_t GetCheck(int32_t row, int32_t col);
  void SetCheck(int32_t row, int32_t col, bool check);
  void SetCheck3State(int32_t row, int32_t col, int32_t value);
  // row or col -1: every cell.
  void ClearCheckBits(int32_t row, int32_t col);

  // --- parameters, alignments, kinds ---
  void SetRowParam(int32_t row, void* param);
  void* GetRowParam(int32_t row) const;
  void SetColumnParam(int32_t col, void* param);
  void* GetColumnParam(int32_t col) const;
  void SetColumnAlignment(int32_t col, CFont::TAlignment alignment);
  CFont::TAlignment GetColumnAlignment(int32_t col) const;
  void SetColHeaderAlignment(int32_t col, CFont::TAlignment alignment);
  CFont::TAlignment GetColHeaderAlignment(int32_t col) const;
  void SetColumnType(int32_t col, TCellClass cellClass);
  void SetCellType(int32_t row, int32_t col, TCellClass cellClass);
  TCellClass GetCellType(int32_t row, int32_t col) const;
  bool IsCellEditable(int32_t row, int32_t col) const;

  // --- colours ---
  void SetGridColor(const TGridColor& colours) { m_Colors = colours; }
  void GetGridColor(TGridColor& colours) const { colours = m_Colors; }
  void SetBackgroundColor(uint32_t colour) override;
  uint32_t GetBackgroundColor() override { return m_Colors.BackgroundColor; }
  uint32_t GetCurrentSelectionColor() const { return m_CurrentSelectionColor; }

  // --- sizes ---
  // 0 outside and for a hidden row.
  int32_t GetRowHeight(int32_t row) const;
  bool SetRowHeight(int32_t row, int32_t height);
  // A selection column's fixed width; else the width brought down to the limit.
  int32_t GetColumnWidth(int32_t col);
  bool SetColumnWidth(int32_t col, int32_t width, bool redraw = true);
  bool SetMaxColumnWidth(int32_t col, int32_t limit);
  int32_t GetColumnWidthInChars(int32_t col) const;
  void SetColumnWidthInChars(int32_t col, int32_t chars);
  int32_t GetColHeaderHeight() const;
  int32_t GetRowHeaderWidth();
  int64_t GetVirtualWidth();
  int64_t GetVirtualHeight(bool allRows) const;
  int32_t GetTextWidth(const char16_t* text);
  int32_t GetTextHeight(const char16_t* text);
  CCanvas* GetMemoryCanvas() { return &m_MemCanvas; }
  CFont* GetMemoryFont() { return m_MemCanvas.GetFont(); }
  int32_t GetCharWidth() const { return m_CharWidth; }
  int32_t GetCharHeight() const { return m_CharHeight; }
  // No check and no immediate effect: the fitting timer applies it.
  void SetFittingColumn(int32_t col) { m_FittingColumn = col; }
  int32_t GetFittingColumn() const { return m_FittingColumn; }
  TSize GetContentSize() const { return m_ContentSize; }

  const TRowInfo* GetRowInfo(int32_t row) const {
    return row >= 0 && row < static_cast<int32_t>(m_Rows.GetCount()) ? &m_Rows[row] : nullptr;
  }
  const TColumnInfo* GetColumnInfo(int32_t col) const {
    return col >= 0 && col < static_cast<int32_t>(m_Columns.GetCount()) ? &m_Columns[col] : nullptr;
  }
  // The colours and shared images the cells draw with.
  const TGridColor& GetColors() const { return m_Colors; }
  bool HasBitmapArray() const { return m_Bitmaps; }

  // --- measuring, auto-size and visibility ---
  // The size the cell's text and image need.
  CSize GetCellExtent(int32_t row, int32_t col);
  bool AutoSizeColumn(int32_t col);
  bool AutoSizeRow(int32_t row);
  void AutoSizeColumns();
  void AutoSizeRows();
  void AutoSize();
  // Spread the free or missing client space; sizes stop at 0.
  void ExpandColumnsToFit();
  void ExpandRowsToFit();
  void ExpandToFit();
  void ScrollToRow(int32_t row);
  void ScrollToColumn(int32_t col);
  void EnsureVisible(int32_t row, int32_t col);
  // EnsureVisible's steps, with the focus kept where it is. A row brought from afar
  // comes to the top, but never past the row whose page ends with the last row: the
  // rows above a row near the end stay in view.
  void ScrollIntoView(int32_t row, int32_t col);
  // The top row of the last page: the first from which the remaining rows all fit
  // whole below the header (the last row when even it does not).
  int32_t LastPageTopRow();
  void EnsureVisible(const CCellID& cell) { EnsureVisible(cell.m_Row, cell.m_Col); }

  // --- focus and selection ---
  // Refused for a header cell; returns the focus cell after the call.
  CCellID SetFocusCell(int32_t row, int32_t col, uint32_t flags, bool notify, bool redraw);
  CCellID SetFocusCell(CCellID cell, uint32_t flags, bool notify, bool redraw);
  // Rebuilds the selected rows, in row order, from the cells' selection bits.
  void RebuildSelectedRows();
  // Adds the row to the selection (exclusive: alone) and gives it the focus; with
  // notify, LVN_ITEMCHANGED for the row.
  void SelectRow(int32_t row, bool exclusive, uint32_t flags, bool notify);
  // Adds the rows, the last first, with one notification.
  void SelectRows(CVector<int32_t>& rows, uint32_t flags);
  void UnselectRow(int32_t row, bool redraw, bool notify);
  // Unselects every row and leaves no focus cell; nothing when none is selected.
  void UnselectAll(bool redraw, bool notify);
  // Every data row, hidden ones too (only with selection enabled).
  void SelectAllCells(uint32_t flags);
  // Sets or clears bits on every data cell of the row.
  void SetRowState(int32_t row, int16_t bits, bool set);
  bool IsRowSelected(int32_t row) const;
  int32_t GetSelectedCount() const { return static_cast<int32_t>(m_SelectedRows.GetCount()); }
  // In the order of selection.
  void GetSelectedRows(CVector<int32_t>& rows) const;
  void GetSelectedRows(CVector<uint32_t>& rows) const;
  // The rows whose box is set in the first selection column; empty without one.
  void GetCheckedRows(CVector<int32_t>& rows);
  // The edit-select-all command and Ctrl+A.
  virtual void OnEditSelectAll() { SelectAllCells(2); }

  // --- order ---
  // Sorts the data rows by the column's texts, ascending by code units, stably; nothing
  // in a grid whose rows form a tree.
  void Sort(int32_t col);
  // A row from startRow on whose text in the sorted column begins with text; -1 for
  // none, for check and selection columns and for a start outside the data rows.
  int32_t SearchTextInColumn(int32_t col, const char16_t* text, int32_t startRow);

  // --- tree rows ---
  // parent -1: a top-level row at the end (kLastChildRow), at 0 (kFirstChildRow) or at
  // where. Else a child of parent: first, last, or the where-th counted from 1; the
  // parent folds on its first child. -1 when refused.
  int32_t InsertChildRow(const char16_t* text, int32_t parent, int32_t where);
  // shift: the row takes the place of the entry naming it and later entries grow by 1.
  void SetRowParent(int32_t row, int32_t parent, bool shift);
  int32_t GetRowParent(int32_t row) const;
  // -1: every top-level data row.
  void GetRowChildren(int32_t row, CBuffer<int32_t>& children) const;
  int32_t GetRowChildrenCount(int32_t row, bool allLevels) const;
  void CollapseRow(int32_t row);
  void ExpandRow(int32_t row);
  void ExpandCollapseRow(int32_t row);
  void DumpTreeStruct() {}

  // --- locking and layout ---
  // Locks do not nest: one UnlockUpdate ends them all.
  bool LockUpdate() override;
  bool UnlockUpdate() override;
  bool IsUpdateLocked() const { return m_LockCount != 0; }
  bool GetSizeInfo(TSizeinfo& info, int32_t which) override;

  // --- drawing ---
  // Copies the memory canvas's part under the canvas's clip box; false.
  bool OnDraw(CCanvas* canvas) override;
  // The deferred repaint (timer 10); the arguments are not used.
  void Refresh(bool erase, CRect* rect) override;
  using CWindow::Refresh;
  bool RedrawCell(int32_t row, int32_t col);
  bool RedrawCell(const CCellID& cell);
  bool RedrawRow(int32_t row);
  bool RedrawColumn(int32_t col);

  // --- scrolling ---
  // Both bars' ranges from the rows and columns; a wanted bar is shown only while its
  // range leaves something to scroll.
  void ResetScrollBars();
  // Also records which bars are wanted.
  void ShowScrollBar(TOrientation bars, bool show) override;
  // bar 0 horizontal, 1 vertical; 0 when unreadable.
  int32_t GetScrollPos32(int32_t bar, bool track);
  bool SetScrollPos32(int32_t bar, int32_t pos, bool redraw);
  int32_t GetHScrollMax() const { return m_HScrollMax; }
  int32_t GetVScrollMax() const { return m_VScrollMax; }

  // --- geometry ---
  CCellID GetTopleftNonHeaderCell();
  // cells, when given, receives the rectangle from (0, 0) the cells in view and the
  // headers cover.
  CCellRange GetVisibleNonHeaderCellRange(TLongRect* cells);
  CCellRange GetUnobstructedNonHeaderCellRange();
  CCellRange GetCellRange() const { return CCellRange(0, 0, m_RowCount - 1, m_ColumnCount - 1); }
  bool GetCellOrigin(int32_t row, int32_t col, TLongPoint* pt);
  bool GetCellRect(int32_t row, int32_t col, CRect* rect);
  bool GetCellRect(const CCellID& cell, CRect* rect) { return GetCellRect(cell.m_Row, cell.m_Col, rect); }
  bool GetTextRect(int32_t row, int32_t col, CRect* rect);
  // The corner in the whole grid, as if nothing were scrolled (32-bit).
  void GetCellPosition(int32_t row, int32_t col, TLongPoint* pt);
  CCellID GetCellFromPt(TLongPoint pt, bool allowHeaders);
  bool IsPartlyVisible(int32_t row, int32_t col);
  bool IsCellVisible(int32_t row, int32_t col);

  // --- notifications ---
  CEventSource* GetGridEvents() { return &m_GridEvents; }

 protected:
  // The grid's own handlers first (for the nine codes they hear), then the owner: a
  // dialog's OnNotify, else WM_NOTIFY. 0 without a parent window.
  LRESULT SendNotify(GRID_NOTIFY* nm, UINT code);
  // A record about one cell with its check value; 0 without a window.
  LRESULT SendCellNotify(int32_t row, int32_t col, UINT code);
  void DoApplyFittingColumn();
  void ScheduleFitting();
  // The deferred repaint, unless there is no window or updates are locked.
  void RequestRepaint();

  int16_t GetState(int32_t row, int32_t col) const { return m_CellStates[col][row]; }
  void SetState(int32_t row, int32_t col, int16_t state) { m_CellStates[col].SetAt(row, state); }

  // Drawing into the memory canvas, clipped to clip; nothing without a window, while
  // locked or without a canvas.
  virtual void Draw(CCanvas* canvas, const TLongRect& clip);
  virtual bool DrawHeaderCell(CCanvas* canvas, int32_t row, int32_t col, CRect& rect, bool erase);
  // boxRight: the right edge of the cell's tree box from its left, 0 without one.
  void DrawHeaderCellBitmap(CCanvas* canvas, CRect& rect, CBitmap* bitmap, bool childMark, int32_t boxRight,
                            CString& text);
  // Header clicks: LVN_COLUMNCLICK (the corner selects every row) and
  // GRIDN_ROWHEADERCLICK (the focus moves to the row).
  virtual void OnHeaderColumnClick(CCellID& cell);
  virtual void OnHeaderRowClick(CCellID& cell);
  // Not in the message map; a derived window may route WM_MOUSEMOVE here.
  void OnMouseMove(WPARAM flags, CPoint point);
  bool IsTreeButtonCell(const CCellID& cell) const;
  bool IsOnTreeButton(const CCellID& cell, CPoint point);
  bool IsOnComboButton(const CCellID& cell, CPoint point);
  // The press on the cells, the click on a cell, the drag line (drawn twice it is gone).
  void PressCells(WPARAM flags, CPoint point, GRID_NOTIFY& nm);
  void ClickCell(const CCellID& focus);
  void InvertDragLine(CPoint point, bool vertical);
  void ExchangeRows(int32_t a, int32_t b);
  // Begins an edit of the cell when one is pending.
  virtual void OnEditCell(int32_t row, int32_t col, int32_t ch);
  // The keys and the focus.
  void OnEndInPlaceEdit(NMHDR* nm);
  void OnSelecting(const CCellID& cell, uint32_t flags);
  void MoveFocusByKey(CCellID& next, uint32_t key);
  void NextVisibleRowDown(CCellID& next);
  void PageUpFocus(CCellID& next);
  void PageDownFocus(CCellID& next);
  int32_t GetLastVisibleRow();
  void OnReturnKey();
  bool OnSetCursor(CWindow* window, uint32_t hitTest, uint32_t message, CPoint point);
  LRESULT OnMouseLeave(uint32_t, long) { return 0; }
  // Tree renumbering.
  void IncrementChildrenFromNo(int32_t from);
  void DecrementChildrenFromNo(int32_t from, int32_t removed);
  // Shows or hides the row's subtree by its fold.
  void SetChildrenVisibility(int32_t row);
  // Sets the fold (0 or 1) of a row with children and shows or hides its subtree.
  void FoldRow(int32_t row, int16_t collapsed);
  void EraseBackground(CCanvas* canvas, const TLongRect& clip);
  void DrawRowHeaders(CCanvas* canvas, const TLongRect& clip, const CCellRange& range);
  void DrawColumnHeaders(CCanvas* canvas, const TLongRect& clip, const CCellRange& range);
  void DrawCells(CCanvas* canvas, const TLongRect& clip, const CCellRange& range);
  void DrawGridLines(CCanvas* canvas, const CCellRange& range, const TLongRect& cells);
  // Draws the rectangle into the memory canvas and invalidates it; nothing while locked.
  void InvalidateRect(const TLongRect& rect);
  bool NeedsScrollBarReset();
  bool IsOnRowResizeBorder(TLongPoint pt);
  bool IsOnColumnResizeBorder(TLongPoint pt);

  // --- message handlers ---
  void OnHScroll(int code, int pos, CWindow* bar);
  void OnVScroll(int code, int pos, CWindow* bar);
  void OnSize(WPARAM type, uint32_t cx, uint32_t cy);
  void OnDestroy();
  void OnLButtonUp(WPARAM flags, CPoint point);
  void OnLButtonDown(WPARAM flags, CPoint point);
  void OnTimer(WPARAM id);
  void OnKeyDown(WPARAM key, uint32_t repeat, uint32_t flags);
  void OnChar(WPARAM ch, uint32_t repeat, uint32_t flags);
  void OnLButtonDblClk(WPARAM flags, CPoint point);
  void OnSysKeyDown(WPARAM key, uint32_t repeat, uint32_t flags);
  bool OnEraseBkgnd(CCanvas* canvas);
  void OnSetFocus(CWindow* old);
  void OnKillFocus(CWindow* next);
  void OnEditSelectAllCommand() { OnEditSelectAll(); }
  void OnCaptureChanged(CWindow* window);
  void OnRButtonDown(WPARAM flags, CPoint point);
  bool OnMouseWheel(uint32_t flags, int delta, CPoint point);
  LRESULT OnCreate(LPARAM createStruct);
  LRESULT OnSetFont(WPARAM font, LPARAM redraw);
  LRESULT OnGetFont(WPARAM, LPARAM);
  LRESULT OnGetDlgCode();
  void OnShowWindow(WPARAM shown, LPARAM status);

  // The window's parent object: the existing object of the platform parent, else a
  // plain CWindow attached to it; null without a platform parent.
  CWindow* EnsureParentObject();

 private:
  // Shows or hides a wanted bar (its style bit only; the wish stays); whether it changed.
  bool ShowWantedBar(TOrientation bar, bool wanted, bool needed);
  void SetOption(uint32_t bit, bool on) { m_Options = on ? (m_Options | bit) : (m_Options & ~bit); }
  bool HasOption(uint32_t bit) const { return (m_Options & bit) != 0; }
  void ApplyFont(HFONT font);
  // Places a row record (Algorithms of the content); -1 when refused.
  // oneHeight: the one-row-height rule applies.
  int32_t PlaceRow(TRowInfo& row, int32_t index, bool oneHeight = true);
  // Some row has a parent.
  bool HasChildRows() const;
  bool HasStoredTexts(int32_t col) const;
  // The cached top-left row keeps the scroll coordinate of its top edge: any change
  // of the rows' heights or of the rows themselves makes it stale.
  void ForgetTopLeftRow() { m_TopLeft.m_Row = -1; }
  int32_t RowHeightForNewRecord() const { return m_CharHeight + m_CharHeight / 2; }
  void ChangeContentHeight(int64_t delta) { m_ContentSize.cy = static_cast<int32_t>(m_ContentSize.cy + delta); }
  void ChangeContentWidth(int64_t delta) { m_ContentSize.cx = static_cast<int32_t>(m_ContentSize.cx + delta); }
  // Asks the owner with LVN_GETDISPINFOW.
  LRESULT AskOwner(GRID_NOTIFY& nm);
  int32_t ScrollPos(int32_t bar);
  void GetClientSize(int32_t& width, int32_t& height) const;

 protected:
  CEventSource m_GridEvents;
  CVector<TColumnInfo> m_Columns;
  CVector<TRowInfo> m_Rows;
  CVector<CVector<int16_t>> m_CellStates;  // per column, one state per row
  CVector<int32_t> m_SelectedRows;
  CCanvas m_MemCanvas;
  CPtr<CBitmap> m_MemBitmap;
  CPtr<CPtrArray<CBitmap>> m_Bitmaps;
  uint32_t m_Options;
  int32_t m_GridLines;  // 0 none, 1 horizontal, 2 vertical, 3 both
  TSize m_ContentSize;
  uint8_t m_ScrollBars[2];  // horizontal, vertical wanted
  uint32_t m_TransparentColor;
  TGridColor m_Colors;
  uint32_t m_CurrentSelectionColor;
  CString m_ScratchText;
  uint8_t m_HandleTabKey;
  uint8_t m_TitleTips;
  int32_t m_RowCount;
  int32_t m_ColumnCount;
  int32_t m_CharWidth;
  int32_t m_CharHeight;
  int32_t m_VScrollMax;
  int32_t m_HScrollMax;
  CCellID m_TopLeft;
  TLongPoint m_TopLeftOrigin;  // the scroll coordinates of m_TopLeft
  TSize m_LastSize;
  int32_t m_MouseMode;
  CPoint m_ClickPoint;
  CPoint m_LastPoint;
  CCellID m_ClickCell;
  // EnsureVisible's scroll steps are running: they leave the keyboard focus alone.
  bool m_ScrollingIntoView = false;
  CCellID m_SelectionAnchor;
  CCellID m_FocusCell;
  UINT_PTR m_MouseTimer;
  int32_t m_MouseTimerPeriod;
  int32_t m_ResizeRange;
  int32_t m_WheelScrollLines;
  bool m_TreeGrid;
  int32_t m_ToolTipSourceCol;
  bool m_ShowTips;
  CPtr<CBitmap> m_CheckBitmaps[3];
  int32_t m_FittingColumn;
  int32_t m_LockCount;
  GRID_NOTIFY m_SelectNotify;
  int32_t m_EditPending;
  uint8_t m_FittingActive;

  GNX_MEMBERS(CGridCtrl);
};

}  // namespace gnx

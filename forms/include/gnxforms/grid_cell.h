// The grid's cell objects. Each column owns one cell object that serves every row of
// the column: the grid calls it with a row and a column to draw a cell and to hand it
// the pointer and the keys. Cells hold no data of their own; they read and change the
// grid's records through the grid they serve. They are plain objects of the ordinary
// heap, made by CGridCtrl::CreateCell and deleted as CGridCell.
//
// A cell holds its grid by a plain pointer: the grid deletes its cells before it goes,
// and a counted pointer would keep every grid with columns alive for ever.
#pragma once

#include <cstdint>

#include "gnx/string.h"
#include "gnxforms/grid_notify.h"
#include "gnxforms/grid_types.h"

namespace gnx {

class CBitmap;
class CCanvas;
class CGridCtrl;
class CRect;

class CGridCell {
 public:
  explicit CGridCell(CGridCtrl* grid) : m_Grid(grid) {}
  virtual ~CGridCell() = default;
  CGridCell(const CGridCell&) = delete;
  CGridCell& operator=(const CGridCell&) = delete;

  // Draws the cell (row, column) into rect of canvas.
  virtual void Draw(CCanvas* canvas, int32_t row, int32_t column, CRect& rect);
  virtual TCellClass GetCellClass() { return ccText; }
  // The key and pointer events of the cell; true when handled.
  virtual bool OnChar(int32_t ch, int32_t row, int32_t column);
  virtual bool OnKeyDown() { return false; }
  virtual bool OnSysKeyDown(int32_t key, int32_t row, int32_t column);
  virtual bool OnLButtonDown(int32_t flags, int32_t row, int32_t column);
  // click: the button went up over the cell on which it went down.
  virtual bool OnLButtonUp(bool click, int32_t flags, int32_t row, int32_t column, int32_t x, int32_t y);
  virtual bool OnMouseMove(int32_t flags, int32_t row, int32_t column);
  // An in-place edit of the cell begins in rect, started by the character ch.
  virtual void OnBeginEdit(CRect& rect, int32_t row, int32_t column, int32_t ch);
  virtual bool OnEndEdit(GRID_NOTIFY* nm, int32_t row, int32_t column);

  CGridCtrl* GetGrid() const { return m_Grid; }

 protected:
  // The grid's notifications and states, for the kinds.
  LRESULT Notify(GRID_NOTIFY& nm, UINT code);
  LRESULT CellNotify(int32_t row, int32_t column, UINT code);
  int16_t State(int32_t row, int32_t column);
  void ChangeState(int32_t row, int32_t column, int16_t bits, bool set);
  // Ends a press on the cell's box (check or selection) of image: false when the
  // release is off the box or the cell was not pressed, else the pressed state is cleared.
  bool EndBoxPress(int32_t row, int32_t column, CBitmap* image, int32_t x, int32_t y);
  // True when the owner refuses the change (GRIDN_BEGINEDIT answered non-zero).
  bool Refused(int32_t row, int32_t column) { return CellNotify(row, column, GRIDN_BEGINEDIT) != 0; }
  // The text cell's picture: colours, the owner's drawing hooks, focus frame, tree box,
  // image and text.
  void DrawText(CCanvas* canvas, int32_t row, int32_t column, CRect& rect);
  // The check and selection cells' picture around drawBox.
  void DrawBoxCell(CCanvas* canvas, int32_t row, int32_t column, CRect& rect, bool selectionBox);

 private:
  CGridCtrl* m_Grid;
};

class CEditCell : public CGridCell {
 public:
  using CGridCell::CGridCell;
  TCellClass GetCellClass() override { return ccEdit; }
  // Asks the owner first; the text editor opens when it agrees.
  void OnBeginEdit(CRect& rect, int32_t row, int32_t column, int32_t ch) override;
  // Stores the editor's text in a column that keeps its texts.
  bool OnEndEdit(GRID_NOTIFY* nm, int32_t row, int32_t column) override;
};

// Two-state and three-state check boxes (the kind reports ccCheckBox for both).
class CCheckCell : public CGridCell {
 public:
  // Loads the shared check images on first use.
  explicit CCheckCell(CGridCtrl* grid);
  TCellClass GetCellClass() override { return ccCheckBox; }
  void Draw(CCanvas* canvas, int32_t row, int32_t column, CRect& rect) override;
  // Space toggles (three-state cells step 0, -1, 1) without asking the owner.
  bool OnChar(int32_t ch, int32_t row, int32_t column) override;
  bool OnLButtonDown(int32_t flags, int32_t row, int32_t column) override;
  // A click released over the box it went down on toggles, unless the owner refuses.
  bool OnLButtonUp(bool click, int32_t flags, int32_t row, int32_t column, int32_t x, int32_t y) override;
};

// The selection box; its column has a fixed width.
class CSelectionCell : public CGridCell {
 public:
  // Loads the shared selection images on first use.
  explicit CSelectionCell(CGridCtrl* grid);
  TCellClass GetCellClass() override { return ccSelection; }
  void Draw(CCanvas* canvas, int32_t row, int32_t column, CRect& rect) override;
  bool OnChar(int32_t ch, int32_t row, int32_t column) override;
  bool OnLButtonDown(int32_t flags, int32_t row, int32_t column) override;
  bool OnLButtonUp(bool click, int32_t flags, int32_t row, int32_t column, int32_t x, int32_t y) override;
};

class CComboBoxCell : public CGridCell {
 public:
  // Loads the shared arrow on first use.
  explicit CComboBoxCell(CGridCtrl* grid);
  TCellClass GetCellClass() override { return ccComboBox; }
  // The text cell, with the arrow on the focus cell (the focus row in list mode).
  void Draw(CCanvas* canvas, int32_t row, int32_t column, CRect& rect) override;
  // Up and down arrows open the list as Enter does.
  bool OnSysKeyDown(int32_t key, int32_t row, int32_t column) override;
  // Asks the owner first; the drop-down editor opens when it agrees.
  void OnBeginEdit(CRect& rect, int32_t row, int32_t column, int32_t ch) override;
  bool OnEndEdit(GRID_NOTIFY* nm, int32_t row, int32_t column) override;
};

class CLinkCell : public CGridCell {
 public:
  using CGridCell::CGridCell;
  TCellClass GetCellClass() override { return ccLink; }
  void Draw(CCanvas* canvas, int32_t row, int32_t column, CRect& rect) override;
  // Enter follows the link.
  bool OnChar(int32_t ch, int32_t row, int32_t column) override;
  bool OnLButtonDown(int32_t flags, int32_t row, int32_t column) override;
  bool OnLButtonUp(bool click, int32_t flags, int32_t row, int32_t column, int32_t x, int32_t y) override;
  bool OnMouseMove(int32_t flags, int32_t row, int32_t column) override;
};

// The kind of each row's cell is chosen from the column's per-row kinds: every call
// goes to a temporary cell of the row's kind.
class CAnyTypeCell : public CGridCell {
 public:
  using CGridCell::CGridCell;
  TCellClass GetCellClass() override { return ccAnyType; }
  void Draw(CCanvas* canvas, int32_t row, int32_t column, CRect& rect) override;
  bool OnChar(int32_t ch, int32_t row, int32_t column) override;
  bool OnSysKeyDown(int32_t key, int32_t row, int32_t column) override;
  bool OnLButtonDown(int32_t flags, int32_t row, int32_t column) override;
  bool OnLButtonUp(bool click, int32_t flags, int32_t row, int32_t column, int32_t x, int32_t y) override;
  bool OnMouseMove(int32_t flags, int32_t row, int32_t column) override;
  void OnBeginEdit(CRect& rect, int32_t row, int32_t column, int32_t ch) override;
  bool OnEndEdit(GRID_NOTIFY* nm, int32_t row, int32_t column) override;
  // A new cell of the row's kind (the caller deletes it): edit, check, drop-down and
  // link kinds as themselves, every other kind a text cell.
  CGridCell* CreateCellOfType(int32_t row, int32_t column);
};

// Breaks text with line feeds so that each line fits width pixels in the canvas's
// font; the number of lines. A line breaks at its last blank when it has one (the
// blank becomes the line feed), else between any two characters. A line always keeps
// at least one character, and when not even one fits (or width is 0 or less) the rest
// stays on the line.
int32_t WrapCellText(CCanvas* canvas, CString& text, int32_t width);
// The tree indent step: 16 at 192 dpi, else 8.
int32_t GetTreeStep();
// The indent of the tree column's text in row: (step + 4) for the row and for each of
// its ancestors.
int32_t GetTreeIndent(CGridCtrl* grid, int32_t row);

// The images shared by the cells of every grid of the process, loaded from the
// library's module on first use (the large forms at 192 dpi) and released when the
// library clears its window maps.
enum TGridImage : int32_t {
  kGridChecked = 0,
  kGridUnchecked = 1,
  kGridThirdState = 2,
  kGridSelected = 3,
  kGridNotSelected = 4,
  kGridDropDown = 5,
};
// The image, loaded when it is missing; null when the module has none.
CBitmap* GetGridImage(TGridImage image);
// The fixed width of a selection column: the selected box's width plus 4.
int32_t GetSelectionColumnWidth();

}  // namespace gnx

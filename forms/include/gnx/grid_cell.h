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

#include "gnx/grid_notify.h"
#include "gnx/grid_types.h"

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

 private:
  CGridCtrl* m_Grid;
};

class CEditCell : public CGridCell {
 public:
  using CGridCell::CGridCell;
  TCellClass GetCellClass() override { return ccEdit; }
};

// Two-state and three-state check boxes (the kind reports ccCheckBox for both).
class CCheckCell : public CGridCell {
 public:
  using CGridCell::CGridCell;
  TCellClass GetCellClass() override { return ccCheckBox; }
};

// The selection box; its column has a fixed width.
class CSelectionCell : public CGridCell {
 public:
  // Loads the shared selection images on first use.
  explicit CSelectionCell(CGridCtrl* grid);
  TCellClass GetCellClass() override { return ccSelection; }
};

class CComboBoxCell : public CGridCell {
 public:
  using CGridCell::CGridCell;
  TCellClass GetCellClass() override { return ccComboBox; }
};

class CLinkCell : public CGridCell {
 public:
  using CGridCell::CGridCell;
  TCellClass GetCellClass() override { return ccLink; }
};

// The kind of each row's cell is chosen from the column's per-row kinds.
class CAnyTypeCell : public CGridCell {
 public:
  using CGridCell::CGridCell;
  TCellClass GetCellClass() override { return ccAnyType; }
};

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

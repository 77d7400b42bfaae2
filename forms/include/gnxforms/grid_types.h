// The grid's small value types: a cell's coordinates (CCellID), a rectangle of cells
// (CCellRange), the grid's ten colours (TGridColor), the kinds of cells (TCellClass)
// and the bits of a cell's 16-bit state.
//
// Rows and columns are 0-based and count the header row and the header column; -1
// means none.
#pragma once

#include <cstdint>

namespace gnx {

class CCellID {
 public:
  CCellID() = default;
  CCellID(int32_t row, int32_t col) : m_Row(row), m_Col(col) {}
  bool operator==(const CCellID& other) const { return m_Row == other.m_Row && m_Col == other.m_Col; }
  bool operator!=(const CCellID& other) const { return !(*this == other); }

  int32_t m_Row = -1;
  int32_t m_Col = -1;
};

class CCellRange {
 public:
  CCellRange() = default;
  CCellRange(int32_t minRow, int32_t minCol, int32_t maxRow, int32_t maxCol)
      : m_MinRow(minRow), m_MinCol(minCol), m_MaxRow(maxRow), m_MaxCol(maxCol) {}
  int32_t GetMinRow() const { return m_MinRow; }
  int32_t GetMinCol() const { return m_MinCol; }
  int32_t GetMaxRow() const { return m_MaxRow; }
  int32_t GetMaxCol() const { return m_MaxCol; }
  // Both bounds included.
  bool InRange(int32_t row, int32_t col) const {
    return m_MinRow <= row && row <= m_MaxRow && m_MinCol <= col && col <= m_MaxCol;
  }

  int32_t m_MinRow = -1;
  int32_t m_MinCol = -1;
  int32_t m_MaxRow = -1;
  int32_t m_MaxCol = -1;
};

// Colours 0x00BBGGRR, in this order.
struct TGridColor {
  uint32_t HeaderBackColor;
  uint32_t HeaderTextColor;
  uint32_t HeaderLineColor;
  uint32_t CellBackColor;
  uint32_t CellAltBackColor;  // odd rows of grids with more than 100 columns
  uint32_t CellTextColor;
  uint32_t GridLineColor;
  uint32_t SelectionColor;          // selected cells while the grid has the focus
  uint32_t InactiveSelectionColor;  // selected cells while it has not
  uint32_t BackgroundColor;         // the client area outside the cells
};

// The kind of a column's or a cell's cell object; 8 and above make none.
enum TCellClass : int32_t {
  ccText = 0,
  ccEdit = 1,
  ccCheckBox = 2,
  ccSelection = 3,
  ccCheckBox3State = 4,
  ccComboBox = 5,
  ccLink = 6,
  ccAnyType = 7,
};

// Cell state bits; the others stay 0.
constexpr int16_t GCS_SELECTED = 0x0002;       // the row is selected
constexpr int16_t GCS_CHECKED = 0x0008;        // check value 1
constexpr int16_t GCS_CHECKSTORED = 0x0010;    // the grid holds the two-state value
constexpr int16_t GCS_PRESSED = 0x0020;        // the button went down on the cell's box or link
constexpr int16_t GCS_INDETERMINATE = 0x0080;  // third value of a three-state box
constexpr int16_t GCS_THREESTATE = 0x0100;     // a three-state box whose value the grid holds

}  // namespace gnx

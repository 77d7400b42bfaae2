// The grid's row and column records. The grid keeps no object per cell: each column is
// a TColumnInfo that owns one cell object serving every row of the column, each row a
// TRowInfo. Both live by value in kernel vectors, which move them as raw bytes; the
// operations below construct, copy and destroy them, and every field is set by every
// constructor.
#pragma once

#include <cstdint>

#include "gnx/buffer.h"
#include "gnx/memory_buffer.h"
#include "gnx/ptr.h"
#include "gnx/ptr_array.h"
#include "gnx/string.h"
#include "gnx/vector.h"
#include "gnxforms/grid_types.h"
#include "gnxgraphics/font.h"

namespace gnx {

class CGridCell;
class CGridCtrl;

// The default height of a new row record; a record placed with it gets the grid's
// character height and a half.
constexpr int32_t kDefaultRowHeight = 24;
// The default alignment of column texts and column headers.
constexpr CFont::TAlignment kDefaultGridAlignment = 18;

struct TRowInfo {
  // A given text is copied with its terminating 0 unit.
  explicit TRowInfo(int32_t height = kDefaultRowHeight, const char16_t* text = nullptr, void* param = nullptr,
                    int32_t parent = -1);
  // Copies everything; the child list is a new list with the same indices.
  TRowInfo(const TRowInfo& other);
  // Every field becomes the source's: an empty source text empties the target's, the
  // child list becomes a copy (emptied when the source has none).
  TRowInfo& operator=(const TRowInfo& other);
  ~TRowInfo();

  // The text; an empty string when the row has none.
  const char16_t* GetText() const;
  void SetText(const char16_t* text);
  bool HasText() const { return m_Text.GetCount() > 1; }

  int32_t m_Height;
  CMemoryBuffer<char16_t> m_Text;  // zero-terminated; empty without a text
  void* m_Param;
  int32_t m_Parent;  // -1 for a top-level row
  int16_t m_Collapsed;
  CPtr<CBuffer<int32_t>> m_Children;  // null until the first child
  bool m_Visible;
};

// The stored strings of a column: per row a list whose first string is the cell's text.
using TCellStrings = CPtrArray<CString>;
using TColumnStrings = CPtrArray<TCellStrings>;

struct TColumnInfo {
  // A selection column is as wide as the selection box plus 4; otherwise a limit below
  // the width is the width. The cell object is made separately (MakeCell).
  explicit TColumnInfo(TCellClass cellClass = ccText, const char16_t* title = nullptr, int32_t width = 100,
                       int32_t textCapacity = 256, int32_t maxWidth = -1,
                       CFont::TAlignment alignment = kDefaultGridAlignment,
                       CFont::TAlignment headerAlignment = kDefaultGridAlignment, bool customDraw = false,
                       void* param = nullptr, int32_t headerImage = -1, bool flag = true);
  // Copies sizes, kind, alignments, title, text buffer, parameter, header image and
  // flag; a source with a cell object gives the copy a new one of the same kind. The
  // per-row lists and stored strings are not copied.
  TColumnInfo(const TColumnInfo& other);
  TColumnInfo& operator=(const TColumnInfo&) = delete;
  // Deletes the cell object and releases the stored strings.
  ~TColumnInfo();

  // Replaces the cell object by a new one of m_Class served by grid. A column 0 wide
  // then takes the width of its text buffer in spaces and loses limit and header image.
  void MakeCell(CGridCtrl* grid);
  void SetTitle(const char16_t* title);
  const char16_t* GetTitle() const;

  CGridCell* m_Cell;  // owned
  TCellClass m_Class;
  CMemoryBuffer<char16_t> m_TextBuffer;  // receives texts asked from the owner
  int32_t m_Width;
  int32_t m_MaxWidth;  // -1: no limit
  CFont::TAlignment m_Alignment;
  CFont::TAlignment m_HeaderAlignment;
  CMemoryBuffer<char16_t> m_Title;  // zero-terminated; empty without a title
  CVector<TCellClass> m_CellClasses;  // per row; empty while the column keeps no data
  CVector<int32_t> m_Images;          // per row, -1 none
  CPtr<TColumnStrings> m_Strings;     // null while the owner supplies the data
  bool m_CustomDraw;
  void* m_Param;
  int32_t m_HeaderImage;  // -1 none
  bool m_Flag;            // kept and copied only
};

// Releases every string of a cell's list (the list stays, empty).
void ReleaseCellStrings(TCellStrings* list);
// Releases the row lists with their strings and the column's list; strings becomes null.
void ReleaseColumnStrings(CPtr<TColumnStrings>& strings);
// A new row list holding one empty string.
TCellStrings* NewCellStrings();

}  // namespace gnx

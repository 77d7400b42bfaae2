// GRID_NOTIFY: the record with which the grid and its cells tell the owner window what
// happens and ask it for the data the grid does not store (WM_NOTIFY, lParam pointing
// at the record). The codes below the grid's own are the published common-control
// codes; the grid's own start at 0x402.
//
// Every field that carries a window, a canvas, a rectangle, an editor or a bitmap is
// pointer-sized: the parameters and iImage (a CBitmap* under GNF_BITMAP).
#pragma once

#include <cstdint>

#include "platform/common_controls.h"
#include "platform/list_view.h"

namespace gnx {

// Mask bits: which fields are asked for or valid.
constexpr uint32_t GNF_TEXT = 0x001;       // pszText, cchTextMax
constexpr uint32_t GNF_IMAGE = 0x002;      // iImage, an index into the grid's image list
constexpr uint32_t GNF_LISTINDEX = 0x004;  // lParam2, the choice of a drop-down editor
constexpr uint32_t GNF_CHECK = 0x008;      // state
constexpr uint32_t GNF_CELL = 0x040;       // from a cell's drawing or activation, or an editor
constexpr uint32_t GNF_BITMAP = 0x100;     // iImage carries a CBitmap*

// The published codes the platform headers do not name.
constexpr UINT NM_RCLICK = static_cast<UINT>(-5);
constexpr UINT NM_SETFOCUS = static_cast<UINT>(-7);
constexpr UINT NM_KILLFOCUS = static_cast<UINT>(-8);
constexpr UINT NM_KEYDOWN = static_cast<UINT>(-15);
constexpr UINT LVN_ENDLABELEDITW = static_cast<UINT>(-176);
constexpr UINT LVN_GETDISPINFOW = static_cast<UINT>(-177);

// The grid's own codes (0x407 is not used).
constexpr UINT GRIDN_CHECKCHANGED = 0x402;
constexpr UINT GRIDN_EDITORCREATED = 0x403;
constexpr UINT GRIDN_LINKCLICKED = 0x404;
constexpr UINT GRIDN_DRAWCELL = 0x405;
constexpr UINT GRIDN_CELLCLICKED = 0x406;
constexpr UINT GRIDN_MOUSEUP = 0x408;
constexpr UINT GRIDN_COLUMNBORDER = 0x409;
constexpr UINT GRIDN_COLUMNRESIZED = 0x40A;
constexpr UINT GRIDN_SELECTIONTOGGLED = 0x40B;
constexpr UINT GRIDN_POSTPAINT = 0x40C;
constexpr UINT GRIDN_PREPAINT = 0x40D;
constexpr UINT GRIDN_EDITORSTYLE = 0x40E;
constexpr UINT GRIDN_ROWHEADERCLICK = 0x40F;
constexpr UINT GRIDN_BEGINEDIT = 0x410;

struct GRID_NOTIFY {
  // Every field 0 but iImage (-1, no image).
  GRID_NOTIFY() { Clear(); }
  void Clear() {
    hdr = NMHDR{0, 0, 0};
    iRow = 0;
    iColumn = 0;
    mask = 0;
    state = 0;
    flags = 0;
    pszText = nullptr;
    cchTextMax = 0;
    iImage = -1;
    lParam = 0;
    lParam2 = 0;
    lParam3 = 0;
  }

  NMHDR hdr;           // sender, control id and code; filled when sent
  int32_t iRow;        // -1: all rows
  int32_t iColumn;     // -1: all columns
  uint32_t mask;       // GNF_ bits
  int32_t state;       // check value 0, 1 or -1
  uint32_t flags;      // selection flags of a row-selection notification
  char16_t* pszText;   // zero-terminated
  int32_t cchTextMax;  // buffer capacity in characters, or a handed-over text's length
  intptr_t iImage;     // image index, -1 none; a CBitmap* under GNF_BITMAP
  intptr_t lParam;
  intptr_t lParam2;
  intptr_t lParam3;
};

}  // namespace gnx

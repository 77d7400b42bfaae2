// The grid's construction, options, header switches, image list and stored-data mode.
#include "gnxforms/grid_ctrl.h"

#include "platform/gdi/font.h"
#include "platform/gdi/object.h"
#include "platform/gdi/sys_color.h"
#include "platform/registry.h"

namespace gnx {
namespace {

// The button face: system colour 15 with the platform's system-colour flag.
constexpr int kButtonFace = 0x4000000F;
constexpr int32_t kDefaultWheelLines = 3;

// The current user's wheel setting: 3 when it cannot be read, the decimal value (0
// for a text that is no number) otherwise.
int32_t ReadWheelScrollLines() {
  // Any failure on the way falls back to 3; the value is read afresh for each grid, since the
  // constructor calls this.
  HKEY key = 0;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, u"Control Panel\\Desktop", 0, KEY_READ, &key) != ERROR_SUCCESS)
    return kDefaultWheelLines;
  char16_t text[128] = {};
  // One character is held back from the size offered to the registry, so the zero-filled buffer
  // keeps a terminator even when the stored text has none, and the scans below must stop.
  DWORD size = sizeof(text) - sizeof(char16_t);
  DWORD type = 0;
  const LONG read = RegQueryValueExW(key, u"WheelScrollLines", nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
  RegCloseKey(key);
  if (read != ERROR_SUCCESS) return kDefaultWheelLines;
  // The leading digits, as the platform's unsigned conversion reads them.
  const char16_t* p = text;
  while (*p == u' ' || *p == u'\t') ++p;
  if (*p == u'+') ++p;
  // Unsigned arithmetic lets a long number wrap instead of overflowing: "4294967295" fills all 32
  // bits and comes back as -1 after the cast, while "5 lines" stops at the blank and gives 5.
  uint32_t value = 0;
  for (; *p >= u'0' && *p <= u'9'; ++p) value = value * 10 + static_cast<uint32_t>(*p - u'0');
  return static_cast<int32_t>(value);
}

}  // namespace

GNX_MEMBER_TABLE(CGridCtrl) { return {}; }  // its descriptor lists no fields

// The order of the body matters. The memory canvas must exist before ApplyFont measures with it,
// and the header switches run while both counts are still 0, so they only set their option and
// insert nothing. The row and column counts are set last, with the header options already known.
CGridCtrl::CGridCtrl(int32_t rows, int32_t cols, bool rowHeader, bool colHeader)
    : m_Options(goFocusCell),
      m_GridLines(3),
      m_ScrollBars{1, 1},
      m_TransparentColor(0xFFFFFF),
      m_Colors{},
      m_CurrentSelectionColor(0),
      m_HandleTabKey(1),
      m_TitleTips(1),
      m_RowCount(0),
      m_ColumnCount(0),
      m_CharWidth(0),
      m_CharHeight(0),
      m_VScrollMax(0),
      m_HScrollMax(0),
      m_TopLeftOrigin{0, 0},
      m_MouseMode(mmNone),
      m_MouseTimer(0),
      m_MouseTimerPeriod(25),
      m_ResizeRange(3),
      m_WheelScrollLines(ReadWheelScrollLines()),
      m_TreeGrid(false),
      m_ToolTipSourceCol(-1),
      m_ShowTips(true),
      m_FittingColumn(-1),
      m_LockCount(0),
      m_EditPending(0),
      m_FittingActive(0) {
  SetEditable(true);
  SetOneRowHeight(true);
  m_MemBitmap = new CBitmap;
  m_MemCanvas.CreateMemoryCanvas();
  ApplyFont(static_cast<HFONT>(GetStockObject(SYSTEM_FONT)));
  const uint32_t face = GetSysColor(kButtonFace);
  // The colours go in by position, so this list has to follow the field order of TGridColor.
  m_Colors = TGridColor{face, 0, 0x808080, 0xE7F3F7, 0xFFFFFF, 0, 0x808080, 0x923716, face, 0xE7F3F7};
  m_CurrentSelectionColor = face;
  EnableRowResize(true);
  EnableColResize(true);
  EnableSelection(false);
  SetRowHeader(rowHeader);
  SetColHeader(colHeader);
  SetRowCount(rows);
  SetColumnCount(cols);
}

CGridCtrl::~CGridCtrl() {
  // The canvas goes before its bitmap is cleared, because GDI does not delete a bitmap that is
  // still selected into a device context.
  m_MemCanvas.Release(true);
  if (m_MemBitmap) m_MemBitmap->Clear();
  m_MemBitmap.Remove();
  // The cells name this grid: they go with their records before anything else.
  m_Columns.RemoveAll();
  for (auto& bitmap : m_CheckBitmaps) bitmap = nullptr;
  m_Bitmaps = nullptr;
}

// Both ends of a range are inclusive: with 3 rows the largest valid m_MaxRow is 2. A grid without
// rows or columns has no valid range.
bool CGridCtrl::IsValid(const CCellRange& range) const {
  return range.m_MinRow >= 0 && range.m_MinCol >= 0 && range.m_MaxRow >= 0 && range.m_MaxCol >= 0 &&
         range.m_MaxRow < m_RowCount && range.m_MaxCol < m_ColumnCount && range.m_MinRow <= range.m_MaxRow &&
         range.m_MinCol <= range.m_MaxCol;
}

// The header is column 0 itself, so switching it inserts or deletes that column and shifts the
// index of the columns after it. With no columns yet only the option changes. Setting the present
// state again returns early, which keeps a second call from inserting another column.
void CGridCtrl::SetRowHeader(bool on) {
  if (HasRowHeader() == on) return;
  SetOption(goRowHeader, on);
  if (m_ColumnCount == 0) return;
  if (on)
    InsertColumn(u"", 0);
  else
    DeleteColumn(0);
  if (IsValidWindow()) Refresh(true, static_cast<CRect*>(nullptr));
}

// The counterpart of SetRowHeader for row 0: the option is set first, then the row is inserted or
// deleted if the grid has rows.
void CGridCtrl::SetColHeader(bool on) {
  if (HasColHeader() == on) return;
  SetOption(goColHeader, on);
  if (m_RowCount == 0) return;
  if (on)
    InsertRow(u"", 0);
  else
    DeleteRow(0);
  if (IsValidWindow()) Refresh(true, static_cast<CRect*>(nullptr));
}

// The rebuild runs once under the old option and once under the new one, so the two calls are not
// duplicates of each other.
void CGridCtrl::EnableSelection(bool on) {
  RebuildSelectedRows();
  SetOption(goSelection, on);
  RebuildSelectedRows();
}

// The colour is one field shared with SetTransparentHeaderBitmaps: the later call of the two wins,
// and it is stored even when the option is switched off.
void CGridCtrl::SetTransparentBitmaps(bool on, uint32_t colour) {
  SetOption(goTransparentBitmaps, on);
  m_TransparentColor = colour;
}

void CGridCtrl::SetTransparentHeaderBitmaps(bool on, uint32_t colour) {
  SetOption(goTransparentHeaderBitmaps, on);
  m_TransparentColor = colour;
}

// A column of -1 means the columns after the fixed ones; another index outside the array is
// ignored. Header column 0 can be changed only by naming it.
void CGridCtrl::SetCustomDraw(bool on, int32_t col) {
  if (col != -1) {
    if (col >= 0 && col < static_cast<int32_t>(m_Columns.GetCount())) m_Columns[col].m_CustomDraw = on;
    return;
  }
  for (int32_t c = GetFixedColumnCount(); c < m_ColumnCount; ++c) m_Columns[c].m_CustomDraw = on;
}

// The array is created on first use, so a grid that never asks for it keeps m_Bitmaps null, and
// the drawing code tests for that.
CPtrArray<CBitmap>* CGridCtrl::GetBitmapArray() {
  if (!m_Bitmaps) m_Bitmaps = new CPtrArray<CBitmap>;
  return m_Bitmaps;
}

void CGridCtrl::SetCheckBitmaps(CBitmap* checked, CBitmap* unchecked, CBitmap* third) {
  m_CheckBitmaps[0] = checked;
  m_CheckBitmaps[1] = unchecked;
  m_CheckBitmaps[2] = third;
}

// Gives the column, or with -1 the non-header columns, fresh storage with one entry per row.
// Strings, images and cell classes held before are discarded, so callers must fill the cells
// afterwards.
void CGridCtrl::SetNonCallbackMode(int32_t col) {
  int32_t first = col;
  int32_t last = col;
  if (col == -1) {
    first = GetFixedColumnCount();
    last = m_ColumnCount - 1;
  }
  for (int32_t c = first; c <= last; ++c) {
    if (c < 0 || c >= static_cast<int32_t>(m_Columns.GetCount())) continue;
    TColumnInfo& column = m_Columns[c];
    ReleaseColumnStrings(column.m_Strings);
    column.m_Strings = new TColumnStrings;
    // The three arrays are indexed by row and must all end up m_RowCount long. An image of -1
    // stands for no image, and each cell starts with its column's class.
    for (int32_t r = 0; r < m_RowCount; ++r) column.m_Strings->Append(NewCellStrings());
    column.m_Images.RemoveAll();
    column.m_Images.SetSize(static_cast<uint32_t>(m_RowCount), -1);
    column.m_CellClasses.RemoveAll();
    column.m_CellClasses.SetSize(static_cast<uint32_t>(m_RowCount), column.m_Class);
  }
}

// Takes over only the height and face name of the font, with bold off. A handle that yields no
// description leaves the old font and measures in place.
void CGridCtrl::ApplyFont(HFONT font) {
  LOGFONTW description{};
  if (GetObjectW(font, sizeof(description), &description) == 0) return;
  CFont* memoryFont = m_MemCanvas.GetFont();
  memoryFont->SetHeight(CFont::GetHeightInPunkts(m_MemCanvas.GetDevice(), description.lfHeight));
  memoryFont->SetName(description.lfFaceName);
  memoryFont->SetBold(false);
  // Measured after the font is set up, so the character width and height kept by the grid are
  // those of a capital A in the new font.
  CString a(u"A");
  int32_t width = 0;
  int32_t height = 0;
  m_MemCanvas.GetTextSize(&a, width, height);
  m_CharWidth = width;
  m_CharHeight = height;
  if (IsValidWindow()) RequestRepaint();
}

}  // namespace gnx

// The cell kinds: how each draws its cells and handles the pointer and the keys, the
// grid's cell factory and the images the cells of every grid share.
#include <algorithm>
#include <memory>

#include "gnxforms/grid_cell.h"
#include "gnxforms/grid_ctrl.h"
#include "gnxforms/grid_editors.h"
#include "gnxforms/text_fit.h"
#include "gnxforms/window_library.h"
#include "gnxgraphics/bitmap.h"
#include "gnxgraphics/brush.h"
#include "gnxgraphics/canvas.h"
#include "platform/focus.h"
#include "platform/icons.h"
#include "platform/input.h"
#include "platform/window_messages.h"

namespace gnx {
namespace {

// An image is found by name when m_NormalName is set, otherwise by number. Either way there is one
// for normal and one for large screens.
struct TImageSource {
  int32_t m_Normal;
  int32_t m_Large;  // at 192 dpi
  const char16_t* m_NormalName;
  const char16_t* m_LargeName;
};

// GetGridImage uses the TGridImage value as the index, so the order here must match that
// enumeration.
constexpr TImageSource kImageSources[] = {
    {250, 258, nullptr, nullptr},  // checked
    {251, 257, nullptr, nullptr},  // unchecked
    {253, 259, nullptr, nullptr},  // third value
    {254, 260, nullptr, nullptr},  // selected
    {3, 262, nullptr, nullptr},    // not selected
    {0, 0, u"OBM_DNARROW", u"OBM_DNARROW32"},
};
// Must equal the number of rows in kImageSources: it sizes the shared slots and bounds the index
// into the table.
constexpr int32_t kImageCount = 6;
constexpr int kLargeResolution = 192;
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr int32_t kLinkCursor = 105;

// One set of slots for the cells of all grids, made on first use and empty until GetGridImage
// fills them.
CPtr<CBitmap>* SharedImages() {
  static CPtr<CBitmap> images[kImageCount];
  return images;
}

// Called through the hook that GetGridImage sets in the module state. An image asked for
// afterwards finds its slot empty and is loaded again.
void ReleaseSharedImages() {
  CPtr<CBitmap>* images = SharedImages();
  for (int32_t i = kImageCount; i-- > 0;) images[i].Remove();
}

// A missing image counts as 0 wide and high, so the layout sums below work without a test at each
// place.
int32_t Width(CBitmap* bitmap) { return bitmap ? bitmap->GetWidth() : 0; }
int32_t Height(CBitmap* bitmap) { return bitmap ? bitmap->GetHeight() : 0; }

// The link cursor, from the library's own module (the program has none of that number).
void ShowLinkCursor() {
  static HCURSOR cursor = 0;
  // Loaded once and kept; a failed load leaves 0 and is tried again on the next call.
  if (!cursor) cursor = ::LoadCursorW(GetFormsModule(), reinterpret_cast<LPCWSTR>(static_cast<uintptr_t>(kLinkCursor)));
  if (cursor) ::SetCursor(cursor);
}

// The box of a check or selection cell: centred without text, else one character in.
CRect BoxRect(CGridCtrl* grid, int32_t row, int32_t column, CBitmap* image) {
  CRect cell;
  grid->GetCellRect(row, column, &cell);
  const int32_t w = Width(image);
  const int32_t h = Height(image);
  const int32_t cy = (cell.GetMinY() + cell.GetMaxY()) / 2;
  int32_t left = 0;
  int32_t top = 0;
  // For a cell from 100 to 160 across and 20 to 40 down with a 16 by 16 image, the box starts at
  // 122, 22. With text and a character width of 7 it starts at 107, 22. DrawBoxCell places the
  // image by the same sums, so the two must change together or clicks will miss the box.
  if (CString::IsEmpty(grid->GetCellText(row, column))) {
    left = (cell.GetMinX() + cell.GetMaxX()) / 2 - w / 2;
    top = cy - h / 2;
  } else {
    left = cell.GetMinX() + grid->GetCharWidth();
    top = cy - h / 2;
  }
  return CRect(static_cast<TCoord>(left), static_cast<TCoord>(top), static_cast<TCoord>(left + w),
               static_cast<TCoord>(top + h));
}

// 0 -> -1 -> 1 -> 0 for three-state cells, else the other two-state value.
void ToggleCheck(CGridCtrl* grid, int32_t row, int32_t column, int16_t state) {
  if (state & GCS_THREESTATE) {
    const int32_t value = grid->GetCheck(row, column);
    grid->SetCheck3State(row, column, value == 0 ? -1 : value == -1 ? 1 : 0);
  } else {
    // Any value other than 0 goes to 0, so a third value left in a two-state cell becomes
    // unchecked.
    grid->SetCheck(row, column, grid->GetCheck(row, column) == 0);
  }
}

}  // namespace

// Loads an image on first request and shares it from then on. The result is null for an index out
// of range or a failed load, so callers have to allow for that.
CBitmap* GetGridImage(TGridImage image) {
  if (image < 0 || image >= kImageCount) return nullptr;
  // Set on each call, so the release hook is in place before any slot holds an image.
  FormsModuleState().m_ReleaseGridImages = ReleaseSharedImages;
  CPtr<CBitmap>& slot = SharedImages()[image];
  if (slot && slot->GetHandle() != 0) return slot;
  // A slot whose load failed keeps its bitmap object without a handle, and the next request tries
  // to fill the same object again.
  if (!slot) slot = new CBitmap;
  const TImageSource& source = kImageSources[image];
  // Only exactly 192 dpi takes the large images; any other resolution uses the normal ones.
  const bool large = GetScreenResolution() == kLargeResolution;
  const auto module = static_cast<uint32_t>(GetFormsModule());
  if (source.m_NormalName)
    slot->Create(module, large ? source.m_LargeName : source.m_NormalName);
  else
    slot->Create(module, large ? source.m_Large : source.m_Normal);
  return slot->GetHandle() != 0 ? slot.Get() : nullptr;
}

int32_t GetSelectionColumnWidth() {
  // The box is loaded once and kept, so later requests only read its width.
  return Width(GetGridImage(kGridSelected)) + 4;
}

// The size of the expand box as well as part of the indent, so DrawText and GetTreeIndent stay in
// step by both asking here.
int32_t GetTreeStep() { return GetScreenResolution() == kLargeResolution ? 16 : 8; }

int32_t GetTreeIndent(CGridCtrl* grid, int32_t row) {
  const int32_t level = GetTreeStep() + 4;
  // A top row already gets one level, which leaves room for its expand box. With a step of 8 a
  // level is 12, so a top row is indented by 12 and a grandchild by 36.
  int32_t indent = level;
  const TRowInfo* info = grid->GetRowInfo(row);
  // Bounded by the row count, so a broken parent chain cannot loop.
  for (int32_t guard = 0; info && info->m_Parent != -1 && guard < grid->GetRowCount(); ++guard) {
    indent += level;
    info = grid->GetRowInfo(info->m_Parent);
  }
  return indent;
}

// Breaks the text into lines no wider than width by writing line feeds into it, and returns the
// number of lines it made. Each round guesses a length from the width of one letter, corrects it
// by measuring, then moves the break back to a blank. With letters 10 wide and a width of 50,
// "hello world" fits five letters exactly, its blank becomes the line feed, and the result is 2.
int32_t WrapCellText(CCanvas* canvas, CString& text, int32_t width) {
  const int32_t unit = canvas->GetTextWidth(u"a", 1);
  int32_t lines = 1;
  auto length = static_cast<int32_t>(text.GetLength());
  // Nothing fits: the text stays as it is.
  if (width <= 0 || unit <= 0 || length == 0) return lines;
  const int32_t estimate = std::max(1, width / unit);
  int32_t start = 0;
  int32_t n = std::min(length, estimate);
  for (;;) {
    // Which way the guess is being corrected: 1 while too long and shrinking, -1 while it fits and
    // is growing, 0 before the first step.
    int32_t direction = 0;
    for (;;) {
      const int32_t w = canvas->GetTextWidth(text.GetBuffer() + start, n);
      if (w > width) {
        // Not even one character fits: the rest stays on this line.
        if (n <= 1) return lines;
        --n;
        // Growing has just gone one too far, so after the step back n is the longest length that
        // fits.
        if (direction == -1) break;
        direction = 1;
      } else {
        if (start + n >= length) return lines;
        // When shrinking, the first length that fits is the longest one; an exact fit cannot be
        // bettered either.
        if (direction == 1 || w == width) break;
        direction = -1;
        ++n;
      }
    }
    ++lines;
    // A line that would end inside a word ends at the last blank before it, so a name
    // wraps between its words (the blank becomes the line feed); a word longer than
    // the line still breaks between any two characters.
    int32_t blank = text.GetBuffer()[start + n] == u' ' ? n : -1;
    // A blank at the very start of the line is not used, as breaking there would leave an empty
    // line.
    for (int32_t i = n - 1; blank < 0 && i > 0; --i)
      if (text.GetBuffer()[start + i] == u' ') blank = i;
    if (blank >= 0) {
      text.SetAt(u'\n', static_cast<uint32_t>(start + blank));
      // The line now ends at the blank, and the words after it are measured again as part of the
      // next line.
      n = blank;
    } else if (text.GetBuffer()[start + n] != u'\n') {
      // A long word is split by inserting a line feed, so "abcdef" with room for three becomes
      // "abc", a line feed and "def". The tail must be copied before Resize cuts it off, and
      // length grows by the one character added. A line feed already at the break is used as it
      // is.
      CString rest(text.GetBuffer() + start + n);
      text.Resize(static_cast<uint32_t>(start + n));
      text += u'\n';
      text += rest;
      ++length;
    }
    // Steps past the line feed as well, which is there whichever branch was taken.
    start += n + 1;
    if (start >= length) return lines;
    n = std::min(length - start, estimate);
  }
}

// --- the base: text cells ---

LRESULT CGridCell::Notify(GRID_NOTIFY& nm, UINT code) { return m_Grid->SendNotify(&nm, code); }
LRESULT CGridCell::CellNotify(int32_t row, int32_t column, UINT code) {
  return m_Grid->SendCellNotify(row, column, code);
}
int16_t CGridCell::State(int32_t row, int32_t column) { return m_Grid->GetCellState(row, column); }
// True only when the button is released over the box in a cell that was pressed before. The
// pressed bit is cleared then, so one press counts once.
bool CGridCell::EndBoxPress(int32_t row, int32_t column, CBitmap* image, int32_t x, int32_t y) {
  const CRect box = BoxRect(m_Grid, row, column, image);
  if (!box.IsInside(static_cast<TCoord>(x), static_cast<TCoord>(y)) || !(State(row, column) & GCS_PRESSED)) return false;
  ChangeState(row, column, GCS_PRESSED, false);
  return true;
}
// Sets or clears the given bits and keeps the others. A cell that is not valid is ignored.
void CGridCell::ChangeState(int32_t row, int32_t column, int16_t bits, bool set) {
  if (!m_Grid->IsValid(row, column)) return;
  const int16_t state = m_Grid->GetState(row, column);
  m_Grid->SetState(row, column, set ? static_cast<int16_t>(state | bits) : static_cast<int16_t>(state & ~bits));
}

void CGridCell::Draw(CCanvas* canvas, int32_t row, int32_t column, CRect& rect) { DrawText(canvas, row, column, rect); }

// Draws a cell in layers: background and focus frame, the tree's expand box, the image, then the
// text. The grid's owner is notified before it, and in custom-draw columns also in place of it and
// after it. The font, brush and pen belong to the canvas and are shared with the cells drawn next,
// so changes to them have to be undone or set afresh.
void CGridCell::DrawText(CCanvas* canvas, int32_t row, int32_t column, CRect& rect) {
  CGridCtrl* grid = m_Grid;
  const TGridColor& colours = grid->GetColors();
  const int32_t step = GetTreeStep();
  // The row header, if there is one, takes column 0 and moves the tree to column 1.
  const int32_t treeColumn = grid->HasRowHeader() ? 1 : 0;
  const bool treeCell = grid->IsTreeGrid() && column == treeColumn;
  const TRowInfo* info = grid->GetRowInfo(row);
  const bool hasChildren = treeCell && info && info->m_Children && info->m_Children->GetCount() > 0;
  const int32_t indent = treeCell ? GetTreeIndent(grid, row) : 0;
  CRect textRect(static_cast<TCoord>(rect.GetMinX() + indent), rect.GetMinY(), rect.GetMaxX(), rect.GetMaxY());
  const int16_t state = State(row, column);
  const bool selected = (state & GCS_SELECTED) != 0;

  // One record serves all the notifications for this cell. The text rectangle in lParam2 is for
  // the handler to read; the drawing below uses rect.
  GRID_NOTIFY nm;
  nm.mask = GNF_CELL;
  nm.iRow = row;
  nm.iColumn = column;
  nm.lParam = reinterpret_cast<intptr_t>(canvas);
  nm.lParam2 = reinterpret_cast<intptr_t>(&textRect);
  nm.lParam3 = selected ? 1 : 0;

  // The grid chose the row's background (alternate rows included) before the call.
  CFont* font = canvas->GetFont();
  if (selected) {
    canvas->GetBrush()->SetColor(static_cast<int32_t>(grid->GetCurrentSelectionColor()));
    // White text goes with the regular selection colour only. When the grid currently uses another
    // colour for the selection, the text keeps its normal colour.
    font->SetTextColor(static_cast<int32_t>(grid->GetCurrentSelectionColor() == colours.SelectionColor
                                                ? kWhite
                                                : colours.CellTextColor));
  } else {
    font->SetTextColor(static_cast<int32_t>(colours.CellTextColor));
  }
  font->SetAlignment(grid->GetColumnAlignment(column));
  canvas->GetPen()->SetColor(static_cast<int32_t>(colours.CellTextColor));

  CCanvas saved;
  const LRESULT prepaint = Notify(nm, GRIDN_PREPAINT);
  // A handler can answer with a canvas of its own in lParam. The present settings are kept in
  // saved before those of the other canvas are taken over.
  if (prepaint && nm.lParam) {
    saved.ApplyCanvas(canvas, false);
    canvas->ApplyCanvas(reinterpret_cast<CCanvas*>(nm.lParam), false);
  }
  const TColumnInfo* columnInfo = grid->GetColumnInfo(column);
  const bool customDraw = columnInfo && columnInfo->m_CustomDraw;
  bool ownerDrew = false;
  if (customDraw) {
    saved.ApplyCanvas(canvas, false);
    // A non-zero answer means the owner has drawn the cell, so background, frame, image and text
    // are left out. The expand box of a tree row is still drawn.
    ownerDrew = Notify(nm, GRIDN_DRAWCELL) != 0;
  }
  if (!ownerDrew) {
    canvas->FillRect(rect);
    if (grid->CanFocusCell() && grid->GetFocusCell() == CCellID(row, column) && !grid->IsListMode()) {
      CPen* pen = canvas->GetPen();
      const int32_t type = pen->GetType();
      const int32_t style = pen->GetStyle();
      const bool focused = CWindow::GetFocus() == grid->GetHandle();
      // While the keyboard focus is outside the grid the frame is drawn with another pen, and the
      // pen's own type and style are put back afterwards.
      if (!focused) {
        pen->SetType(2);
        pen->SetStyle(0);
      }
      // In row 0 without a column header the frame starts one pixel lower. A cell rectangle of 0,
      // 0, 50, 20 is then framed from 0, 1 to 49, 19.
      const int32_t top = (row == 0 && !grid->HasColHeader()) ? rect.GetMinY() + 1 : rect.GetMinY();
      canvas->Rectangle(rect.GetMinX(), top, rect.GetMaxX() - 1, rect.GetMaxY() - 1);
      if (!focused) {
        pen->SetType(type);
        pen->SetStyle(style);
      }
    }
  }
  if (hasChildren) {
    const int32_t cy = (rect.GetMinY() + rect.GetMaxY()) / 2;
    // The box fills the last step of the indent, directly before the text. A top row with a step
    // of 8 and an indent of 12 has it from 4 to 12.
    const int32_t left = rect.GetMinX() + indent - step;
    const int32_t right = rect.GetMinX() + indent;
    CPtr<CBrush> white(new CBrush);
    white->Create(1, static_cast<int32_t>(kWhite), 4);
    canvas->FillRect(left, cy - step / 2, right, cy + step / 2, white);
    // Rectangle fills with the canvas's own brush, so its colour is made white for the box and
    // then put back.
    const int32_t brushColour = canvas->GetBrush()->GetColor();
    canvas->GetBrush()->SetColor(static_cast<int32_t>(kWhite));
    canvas->Rectangle(left, cy - step / 2, right, cy + step / 2);
    canvas->GetBrush()->SetColor(brushColour);
    const int32_t middleX = left + step / 2;
    canvas->Line(left + 2, cy, right - 1, cy);
    // The upright line turns the minus into a plus: collapsed rows show a plus, open ones a minus.
    if (info->m_Collapsed) canvas->Line(middleX, cy - step / 2 + 2, middleX, cy + step / 2 - 1);
    white.Remove();
  }
  // GRIDN_POSTPAINT belongs to cells the grid has drawn itself, so it is not sent for one the
  // owner drew.
  if (ownerDrew) return;

  CString text(grid->GetCellText(row, column));
  // A quarter of the character height, or 2 where that comes to 0: a height of 16 gives 4, a
  // height of 3 gives 2.
  int32_t margin = grid->GetCharHeight() / 4 != 0 ? grid->GetCharHeight() / 4 : 2;
  const int32_t image = grid->GetCellImage(row, column);
  CBitmap* bitmap = nullptr;
  // The grid's bitmap list comes first, and -1 there means no image. Otherwise the cell's own
  // bitmap is used, for which both null and -1 mean none.
  if (grid->HasBitmapArray() && image != -1)
    bitmap = grid->GetBitmapArray()->GetAt(static_cast<uint32_t>(image));
  else if (CBitmap* owned = grid->GetCellBitmap(row, column); owned && reinterpret_cast<intptr_t>(owned) != -1)
    bitmap = owned;
  const int32_t bw = Width(bitmap);
  const int32_t bh = Height(bitmap);
  if (bitmap) {
    int32_t x = rect.GetMinX() + 2 + indent;
    const int32_t y = (rect.GetMinY() + rect.GetMaxY()) / 2 - bh / 2;
    // An image without text is centred in the cell, moved right by the tree indent.
    if (text.IsEmpty()) x = (rect.GetMinX() + rect.GetMaxX()) / 2 - bw / 2 + indent;
    if (grid->GetOptions() & goTransparentBitmaps)
      bitmap->Transparent(canvas, x, y, bw, bh, 0, 0, bw, bh, bitmap->GetBitmapMaskColor());
    else
      bitmap->BitBlt(canvas, x, y, bw, bh, 0, 0, CBitmap::kCopy);
  }
  if (!text.IsEmpty()) {
    // With an image 16 wide and no indent the text starts 22 from the cell's left edge, without an
    // image 4.
    const int32_t left = rect.GetMinX() + indent + 4 + (bw > 0 ? 2 + bw : 0);
    const int32_t right = rect.GetMaxX() - 2;
    if (grid->CanWrapLines()) {
      // Wrapping and shortening both change the local copy only; the grid keeps the full text. A
      // grid that wraps lines never shortens them to an ellipsis here.
      WrapCellText(canvas, text, right - left);
    } else if (canvas->GetTextWidth(&text) > right - left) {
      // A line too long for its column ends in an ellipsis, not mid-letter.
      const auto fit = grid->KeepsBracketedEnds() ? FitTextKeepingBracketedEnd : FitText;
      const std::u16string fitted = fit(canvas->GetDevice(), text.GetBuffer(), text.GetLength(), right - left);
      text.SetBuffer(fitted.c_str());
    }
    // The margins give way to the line: a row as high as its text shows it whole.
    const int32_t line = canvas->GetTextHeight(&text);
    // In a cell 20 high a line of 18 leaves a margin of 1, however large the usual one is. A line
    // higher than the cell gets 0 rather than a negative margin.
    margin = std::max(0, std::min(margin, (rect.GetHeight() - line) / 2));
    canvas->OutText(left, rect.GetMinY() + margin, right, rect.GetMaxY() - margin, &text);
    if (selected) font->SetTextColor(static_cast<int32_t>(colours.CellTextColor));
  }
  // The prepaint handler may have put another canvas here, so the real one is restored for the
  // last notification.
  nm.lParam = reinterpret_cast<intptr_t>(canvas);
  LRESULT postpaint = 0;
  if (customDraw) postpaint = Notify(nm, GRIDN_POSTPAINT);
  if (prepaint || postpaint) canvas->ApplyCanvas(&saved, false);
}

// A space counts as a click for the owner, with lParam3 at 0 to tell it from the mouse, where it
// is 1. The result is false, so derived kinds can call this first and then add their own handling.
bool CGridCell::OnChar(int32_t ch, int32_t row, int32_t column) {
  if (ch == u' ') {
    GRID_NOTIFY nm;
    nm.mask = GNF_CELL;
    nm.iRow = row;
    nm.iColumn = column;
    nm.lParam3 = 0;
    Notify(nm, GRIDN_CELLCLICKED);
  }
  return false;
}

bool CGridCell::OnSysKeyDown(int32_t, int32_t, int32_t) { return false; }
bool CGridCell::OnLButtonDown(int32_t, int32_t, int32_t) { return false; }

// Reports a click with the pointer's position in lParam and lParam2. A release that does not
// complete a click tells the owner nothing.
bool CGridCell::OnLButtonUp(bool click, int32_t, int32_t row, int32_t column, int32_t x, int32_t y) {
  if (click) {
    GRID_NOTIFY nm;
    nm.mask = GNF_CELL;
    nm.iRow = row;
    nm.iColumn = column;
    nm.lParam = x;
    nm.lParam2 = y;
    nm.lParam3 = 1;
    Notify(nm, GRIDN_CELLCLICKED);
  }
  return false;
}

bool CGridCell::OnMouseMove(int32_t, int32_t, int32_t) { return false; }
// Plain text cells open no editor; the kinds that can be edited override this.
void CGridCell::OnBeginEdit(CRect&, int32_t, int32_t, int32_t) {}
bool CGridCell::OnEndEdit(GRID_NOTIFY*, int32_t, int32_t) { return false; }

// --- edit cells ---

// The editors are held by their windows and go with them.
void CEditCell::OnBeginEdit(CRect& rect, int32_t row, int32_t column, int32_t ch) {
  // A cell that refuses changes opens no editor, so the key that would have started the editing
  // has no effect on it.
  if (Refused(row, column)) return;
  new CInPlaceEdit(GetGrid(), rect, 1, 8, row, column, CString(GetGrid()->GetCellText(row, column)),
                   static_cast<uint32_t>(ch));
}

bool CEditCell::OnEndEdit(GRID_NOTIFY* nm, int32_t row, int32_t column) {
  const TColumnInfo* info = GetGrid()->GetColumnInfo(column);
  // The text is written back only when the column keeps its own strings. For other columns the
  // grid's text is not touched here, so the new value is left to whoever handles the end of the
  // edit.
  if (nm && info && info->m_Strings) GetGrid()->SetCellText(row, column, nm->pszText);
  return true;
}

// --- check and selection cells ---

CCheckCell::CCheckCell(CGridCtrl* grid) : CGridCell(grid) {
  // Asking once is enough to load the images into the shared slots, so the first drawing finds
  // them ready.
  GetGridImage(kGridChecked);
  GetGridImage(kGridUnchecked);
  GetGridImage(kGridThirdState);
}

CSelectionCell::CSelectionCell(CGridCtrl* grid) : CGridCell(grid) {
  GetGridImage(kGridSelected);
  GetGridImage(kGridNotSelected);
}

// Draws both check and selection cells, following the same course of notifications as DrawText.
// For selectionBox the text is left out, the image is drawn with white as transparent and other
// images are chosen.
void CGridCell::DrawBoxCell(CCanvas* canvas, int32_t row, int32_t column, CRect& rect, bool selectionBox) {
  CGridCtrl* grid = m_Grid;
  const TGridColor& colours = grid->GetColors();
  const bool selected = (State(row, column) & GCS_SELECTED) != 0;
  // The handler gets a copy, so nothing it does to the rectangle moves the box.
  CRect copy(rect);
  GRID_NOTIFY nm;
  nm.mask = GNF_CELL;
  nm.iRow = row;
  nm.iColumn = column;
  nm.lParam = reinterpret_cast<intptr_t>(canvas);
  nm.lParam2 = reinterpret_cast<intptr_t>(&copy);
  nm.lParam3 = selected ? 1 : 0;
  CCanvas saved;
  const LRESULT prepaint = Notify(nm, GRIDN_PREPAINT);
  if (prepaint && nm.lParam) {
    saved.ApplyCanvas(canvas, false);
    canvas->ApplyCanvas(reinterpret_cast<CCanvas*>(nm.lParam), false);
  }
  const TColumnInfo* columnInfo = grid->GetColumnInfo(column);
  const bool customDraw = columnInfo && columnInfo->m_CustomDraw;
  LRESULT custom = 0;
  if (customDraw) {
    saved.ApplyCanvas(canvas, false);
    custom = Notify(nm, GRIDN_DRAWCELL);
  }
  if (!custom) {
    if (selected) canvas->GetBrush()->SetColor(static_cast<int32_t>(grid->GetCurrentSelectionColor()));
    // Filled one pixel past the right edge. No brush is passed, so the selection colour just set
    // on the canvas's brush is meant for this fill.
    canvas->FillRect(rect.GetMinX(), rect.GetMinY(), rect.GetMaxX() + 1, rect.GetMaxY(), nullptr);
    const bool focusFrame = selectionBox || grid->CanFocusCell();
    // In list mode a selectable grid draws no focus frame here, since the row is marked as a
    // whole. A selection box is framed even when the grid does not let cells take the focus.
    if (focusFrame && grid->GetFocusCell() == CCellID(row, column) &&
        !(grid->IsListMode() && grid->IsSelectable())) {
      canvas->GetPen()->SetColor(static_cast<int32_t>(colours.CellTextColor));
      // In list mode the frame is open at the sides, like a piece of a frame around the row. The
      // left side is closed only in the first column after any row header, the right side only in
      // the last column.
      if (grid->IsListMode()) {
        canvas->Line(rect.GetMinX(), rect.GetMinY(), rect.GetMaxX() - 1, rect.GetMinY());
        canvas->Line(rect.GetMinX(), rect.GetMaxY() - 1, rect.GetMaxX() - 1, rect.GetMaxY() - 1);
        if (column == 0 || (column == 1 && grid->HasRowHeader()))
          canvas->Line(rect.GetMinX(), rect.GetMinY(), rect.GetMinX(), rect.GetMaxY() - 1);
        if (column == grid->GetColumnCount() - 1)
          canvas->Line(rect.GetMaxX() - 1, rect.GetMinY(), rect.GetMaxX() - 1, rect.GetMaxY() - 1);
      } else {
        canvas->Rectangle(rect.GetMinX(), rect.GetMinY(), rect.GetMaxX() - 1, rect.GetMaxY() - 1);
      }
    }
    // 1 is checked, 0 is unchecked and any other value shows the third image. A bitmap set in the
    // grid takes precedence over the shared one: number 0 for checked, 1 for unchecked, 2 for the
    // third value.
    const int32_t value = grid->GetCheck(row, column);
    CBitmap* bitmap = nullptr;
    if (selectionBox) {
      // A third value has no image of its own: it shows as not selected.
      bitmap = value == 1 ? (grid->GetCheckBitmap(0) ? grid->GetCheckBitmap(0) : GetGridImage(kGridSelected))
                          : (grid->GetCheckBitmap(1) ? grid->GetCheckBitmap(1) : GetGridImage(kGridNotSelected));
    } else if (value == 1) {
      bitmap = grid->GetCheckBitmap(0) ? grid->GetCheckBitmap(0) : GetGridImage(kGridChecked);
    } else if (value == 0) {
      bitmap = grid->GetCheckBitmap(1) ? grid->GetCheckBitmap(1) : GetGridImage(kGridUnchecked);
    } else {
      bitmap = grid->GetCheckBitmap(2) ? grid->GetCheckBitmap(2) : GetGridImage(kGridThirdState);
    }
    CString text(grid->GetCellText(row, column));
    if (selected && grid->GetCurrentSelectionColor() == colours.SelectionColor)
      canvas->GetFont()->SetTextColor(static_cast<int32_t>(kWhite));
    const int32_t w = Width(bitmap);
    const int32_t h = Height(bitmap);
    const int32_t cx = (rect.GetMinX() + rect.GetMaxX()) / 2;
    const int32_t cy = (rect.GetMinY() + rect.GetMaxY()) / 2;
    if (selectionBox) {
      if (bitmap) bitmap->Transparent(canvas, cx - w / 2, cy - h / 2, w, h, 0, 0, w, h, static_cast<int32_t>(kWhite));
    } else if (text.IsEmpty()) {
      if (bitmap) bitmap->BitBlt(canvas, cx - w / 2, cy - h / 2, w, h, 0, 0, CBitmap::kCopy);
    } else {
      const int32_t cw = grid->GetCharWidth();
      const int32_t margin = grid->GetCharHeight() / 4 != 0 ? grid->GetCharHeight() / 4 : 2;
      canvas->GetFont()->SetAlignment(grid->GetColumnAlignment(column));
      // The text begins after the box: with a character width of 7 and an image 16 wide the box
      // stands at 7 and the text at 29.
      canvas->OutText(rect.GetMinX() + cw + w + 6, rect.GetMinY() + margin, rect.GetMaxX() - cw / 2,
                      rect.GetMaxY() - margin, &text);
      if (bitmap) bitmap->BitBlt(canvas, rect.GetMinX() + cw, cy - h / 2, w, h, 0, 0, CBitmap::kCopy);
    }
  }
  nm.lParam = reinterpret_cast<intptr_t>(canvas);
  // The result is reused here: after a postpaint notification it is that answer, together with the
  // one to prepaint, that decides whether the saved canvas settings come back.
  if (customDraw) custom = Notify(nm, GRIDN_POSTPAINT);
  if (prepaint || custom) canvas->ApplyCanvas(&saved, false);
}

void CCheckCell::Draw(CCanvas* canvas, int32_t row, int32_t column, CRect& rect) {
  DrawBoxCell(canvas, row, column, rect, false);
}

void CSelectionCell::Draw(CCanvas* canvas, int32_t row, int32_t column, CRect& rect) {
  DrawBoxCell(canvas, row, column, rect, true);
}

// The owner hears of the click first, then of the change. The value is set before
// GRIDN_CHECKCHANGED goes out, so a handler that reads the cell gets the new one.
bool CCheckCell::OnChar(int32_t ch, int32_t row, int32_t column) {
  CGridCell::OnChar(ch, row, column);
  if (ch != u' ') return false;
  ToggleCheck(GetGrid(), row, column, State(row, column));
  CellNotify(row, column, GRIDN_CHECKCHANGED);
  GetGrid()->RedrawCell(row, column);
  return true;
}

// Pressing only marks the cell. The value changes on release, so moving off the box before letting
// go leaves it as it was.
bool CCheckCell::OnLButtonDown(int32_t, int32_t row, int32_t column) {
  ChangeState(row, column, GCS_PRESSED, true);
  return false;
}

bool CCheckCell::OnLButtonUp(bool click, int32_t flags, int32_t row, int32_t column, int32_t x, int32_t y) {
  CGridCell::OnLButtonUp(click, flags, row, column, x, y);
  CGridCtrl* grid = GetGrid();
  // The image is passed only for its size, which gives the box to test; the checked one stands for
  // all three. True is returned when the release does not count for the box.
  if (!EndBoxPress(row, column, GetGridImage(kGridChecked), x, y)) return true;
  if (click && !Refused(row, column)) {
    const TColumnInfo* info = grid->GetColumnInfo(column);
    // The value is written back unchanged, and State is read only after that. The order matters:
    // whatever SetCheck3State does to the state bits is then seen by ToggleCheck, which picks two
    // or three values by GCS_THREESTATE.
    if (info && info->m_Class == ccCheckBox3State) grid->SetCheck3State(row, column, grid->GetCheck(row, column));
    ToggleCheck(grid, row, column, State(row, column));
    CellNotify(row, column, GRIDN_CHECKCHANGED);
  }
  return false;
}

bool CSelectionCell::OnChar(int32_t ch, int32_t row, int32_t column) {
  CGridCell::OnChar(ch, row, column);
  if (ch != u' ') return false;
  // A selection cell has two values, so any value other than 0 becomes 0 and 0 becomes checked.
  GetGrid()->SetCheck(row, column, GetGrid()->GetCheck(row, column) == 0);
  CellNotify(row, column, GRIDN_SELECTIONTOGGLED);
  GetGrid()->RedrawCell(row, column);
  return true;
}

bool CSelectionCell::OnLButtonDown(int32_t, int32_t row, int32_t column) {
  ChangeState(row, column, GCS_PRESSED, true);
  return false;
}

bool CSelectionCell::OnLButtonUp(bool click, int32_t flags, int32_t row, int32_t column, int32_t x, int32_t y) {
  CGridCell::OnLButtonUp(click, flags, row, column, x, y);
  CGridCtrl* grid = GetGrid();
  if (!EndBoxPress(row, column, GetGridImage(kGridSelected), x, y)) return true;
  // The pressed bit has been cleared by now, whether or not the cell accepts the change.
  if (click && !Refused(row, column)) {
    grid->SetCheck(row, column, grid->GetCheck(row, column) == 0);
    GRID_NOTIFY nm;
    nm.mask = GNF_CHECK;
    nm.iRow = row;
    nm.iColumn = column;
    // Read back after the change, so the owner gets the new value with the notification and need
    // not ask the grid.
    nm.state = grid->GetCheck(row, column);
    Notify(nm, GRIDN_SELECTIONTOGGLED);
  }
  return false;
}

// --- drop-down cells ---

CComboBoxCell::CComboBoxCell(CGridCtrl* grid) : CGridCell(grid) { GetGridImage(kGridDropDown); }

void CComboBoxCell::Draw(CCanvas* canvas, int32_t row, int32_t column, CRect& rect) {
  DrawText(canvas, row, column, rect);
  CGridCtrl* grid = GetGrid();
  const CCellID focus = grid->GetFocusCell();
  // The arrow appears only where the focus is: in the focus cell, or in list mode in each
  // drop-down cell of the focus row.
  const bool focused = focus == CCellID(row, column) || (grid->IsListMode() && focus.m_Row == row);
  CBitmap* arrow = GetGridImage(kGridDropDown);
  if (!focused || !arrow) return;
  const int32_t w = Width(arrow);
  const int32_t h = Height(arrow);
  const int32_t width = rect.GetWidth();
  // The arrow sits at the right edge, over the text drawn before it: 16 wide in a cell from 0 to
  // 80, it starts at 64. In a cell only 10 wide it starts at the left edge and is squeezed to 10.
  // A low cell limits its height in the same way.
  const int32_t x = width < w ? rect.GetMinX() : rect.GetMaxX() - w;
  arrow->StretchBlt(canvas, x, rect.GetMinY(), std::min(width, w), std::min(rect.GetHeight(), h), 0, 0, w, h,
                    CBitmap::kCopy);
}

bool CComboBoxCell::OnSysKeyDown(int32_t key, int32_t, int32_t) {
  if (key != VK_UP && key != VK_DOWN) return false;
  // Alt with an arrow key is passed to the grid as if Enter had been typed, so the list opens by
  // the same path as from the keyboard otherwise.
  GetGrid()->SendMessageW(WM_CHAR, VK_RETURN, 0);
  return true;
}

void CComboBoxCell::OnBeginEdit(CRect& rect, int32_t row, int32_t column, int32_t) {
  if (Refused(row, column)) return;
  new CInPlaceComboBox(GetGrid(), rect, row, column, CString(GetGrid()->GetCellText(row, column)));
}

// The text is not written here, unlike in an edit cell; the new value is left to the editor or the
// grid's owner.
bool CComboBoxCell::OnEndEdit(GRID_NOTIFY*, int32_t, int32_t) { return true; }

// --- link cells ---

void CLinkCell::Draw(CCanvas* canvas, int32_t row, int32_t column, CRect& rect) {
  CFont* font = canvas->GetFont();
  CGridCtrl* grid = GetGrid();
  // The underline is on only while this cell's text is drawn, because the canvas's font goes on to
  // the next cells.
  font->SetUnderlined(true);
  font->SetTextColor(static_cast<int32_t>(grid->GetCurrentSelectionColor()));
  DrawText(canvas, row, column, rect);
  font->SetTextColor(static_cast<int32_t>(grid->GetColors().CellTextColor));
  font->SetUnderlined(false);
}

// Enter follows the link. A space still reports an ordinary click through the base class but does
// not follow it.
bool CLinkCell::OnChar(int32_t ch, int32_t row, int32_t column) {
  CGridCell::OnChar(ch, row, column);
  if (ch != VK_RETURN) return false;
  CellNotify(row, column, GRIDN_LINKCLICKED);
  return true;
}

bool CLinkCell::OnLButtonDown(int32_t, int32_t row, int32_t column) {
  ShowLinkCursor();
  ChangeState(row, column, GCS_PRESSED, true);
  return false;
}

bool CLinkCell::OnLButtonUp(bool click, int32_t flags, int32_t row, int32_t column, int32_t x, int32_t y) {
  ShowLinkCursor();
  CGridCell::OnLButtonUp(click, flags, row, column, x, y);
  // Unlike a check box, the whole cell counts as the target. The pressed bit is cleared even when
  // the release is no click, so a press that was abandoned does not linger.
  if (State(row, column) & GCS_PRESSED) {
    ChangeState(row, column, GCS_PRESSED, false);
    if (click) CellNotify(row, column, GRIDN_LINKCLICKED);
  }
  return false;
}

// The cursor is set again on every move, because the platform may have changed it since the last
// one.
bool CLinkCell::OnMouseMove(int32_t, int32_t, int32_t) {
  ShowLinkCursor();
  return true;
}

// --- per-row kinds ---

CGridCell* CAnyTypeCell::CreateCellOfType(int32_t row, int32_t column) {
  switch (GetGrid()->GetCellType(row, column)) {
    case ccEdit:
      return new CEditCell(GetGrid());
    case ccCheckBox:
    case ccCheckBox3State:
      return new CCheckCell(GetGrid());
    case ccComboBox:
      return new CComboBoxCell(GetGrid());
    case ccLink:
      return new CLinkCell(GetGrid());
    // Text cells end here, and so would a row that names the selection or the any-type kind. A
    // CAnyTypeCell therefore never creates another one of itself.
    default:
      return new CGridCell(GetGrid());
  }
}

// A cell of the row's kind is made for this one call and deleted after it, here and in the methods
// below. That works because cell objects keep nothing between calls: values, states and texts live
// in the grid.
void CAnyTypeCell::Draw(CCanvas* canvas, int32_t row, int32_t column, CRect& rect) {
  std::unique_ptr<CGridCell>(CreateCellOfType(row, column))->Draw(canvas, row, column, rect);
}
bool CAnyTypeCell::OnChar(int32_t ch, int32_t row, int32_t column) {
  return std::unique_ptr<CGridCell>(CreateCellOfType(row, column))->OnChar(ch, row, column);
}
bool CAnyTypeCell::OnSysKeyDown(int32_t key, int32_t row, int32_t column) {
  return std::unique_ptr<CGridCell>(CreateCellOfType(row, column))->OnSysKeyDown(key, row, column);
}
// The press is noted in the grid's state bits, so the different object made for the release still
// finds it.
bool CAnyTypeCell::OnLButtonDown(int32_t flags, int32_t row, int32_t column) {
  return std::unique_ptr<CGridCell>(CreateCellOfType(row, column))->OnLButtonDown(flags, row, column);
}
bool CAnyTypeCell::OnLButtonUp(bool click, int32_t flags, int32_t row, int32_t column, int32_t x, int32_t y) {
  return std::unique_ptr<CGridCell>(CreateCellOfType(row, column))->OnLButtonUp(click, flags, row, column, x, y);
}
bool CAnyTypeCell::OnMouseMove(int32_t flags, int32_t row, int32_t column) {
  return std::unique_ptr<CGridCell>(CreateCellOfType(row, column))->OnMouseMove(flags, row, column);
}
// The temporary cell is gone as soon as this returns, while the editor stays open. The editor is
// therefore given the grid and never a pointer to the cell.
void CAnyTypeCell::OnBeginEdit(CRect& rect, int32_t row, int32_t column, int32_t ch) {
  std::unique_ptr<CGridCell>(CreateCellOfType(row, column))->OnBeginEdit(rect, row, column, ch);
}
bool CAnyTypeCell::OnEndEdit(GRID_NOTIFY* nm, int32_t row, int32_t column) {
  return std::unique_ptr<CGridCell>(CreateCellOfType(row, column))->OnEndEdit(nm, row, column);
}

// Makes the object that serves the cells of one kind. Both check box kinds share a class, which
// tells them apart by the column's m_Class and the state bits. A value not listed gives null.
CGridCell* CGridCtrl::CreateCell(TCellClass cellClass) {
  switch (cellClass) {
    case ccText:
      return new CGridCell(this);
    case ccEdit:
      return new CEditCell(this);
    case ccCheckBox:
    case ccCheckBox3State:
      return new CCheckCell(this);
    case ccSelection:
      return new CSelectionCell(this);
    case ccComboBox:
      return new CComboBoxCell(this);
    case ccLink:
      return new CLinkCell(this);
    case ccAnyType:
      return new CAnyTypeCell(this);
  }
  return nullptr;
}

}  // namespace gnx

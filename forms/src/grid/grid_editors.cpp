// The in-place editors of the grid's cells.
#include "gnxforms/grid_editors.h"

#include <algorithm>

#include "gnxforms/grid_ctrl.h"
#include "platform/controls.h"
#include "platform/focus.h"
#include "platform/metrics.h"
#include "platform/window_messages.h"

namespace gnx {

namespace {

// The window core's border value that leaves the style as given.
constexpr auto kKeepBorder = static_cast<TBorderStyle>(5);
constexpr int64_t kEditStyle = 0x54000080;
constexpr int64_t kWrappingEditStyle = 0x543010C4;
constexpr int64_t kDropDownStyle = 0x54200043;
constexpr int32_t kDropDownId = 8;

// The high bit of GetKeyState is the down state; the low bit is the toggle state, so a plain test
// against zero would also be true for a key that is merely toggled.
bool Held(int vk) { return (::GetKeyState(vk) & 0x8000) != 0; }

// Home and End are left out on purpose of the exit test in OnKeyDown: they go on moving the caret
// inside the text.
bool IsArrowOrPage(WPARAM key) {
  return key == VK_PRIOR || key == VK_NEXT || key == VK_LEFT || key == VK_UP || key == VK_RIGHT || key == VK_DOWN;
}

}  // namespace

// --- the text editor ---

GNX_BEGIN_MESSAGE_MAP(CInPlaceEdit, CTextCtrl)
  GNX_ON_MESSAGE(WM_KILLFOCUS, kSigFocus, OnKillFocus)
  GNX_ON_MESSAGE(WM_CHAR, kSigKey, OnChar)
  GNX_ON_MESSAGE(WM_KEYDOWN, kSigKey, OnKeyDown)
  GNX_ON_MESSAGE(WM_GETDLGCODE, kSigGetDlgCode, OnGetDlgCode)
  GNX_ON_MESSAGE(kInPlaceTextChanged, kSigResultWL, OnTextChanged)
GNX_END_MESSAGE_MAP()

CInPlaceEdit::CInPlaceEdit(CGridCtrl* grid, const CRect& rect, uint32_t, uint32_t id, int32_t row, int32_t column,
                           const CString& text, uint32_t firstKey)
    : m_Grid(grid),
      m_Row(row),
      m_Column(column),
      m_InitText(new CString(text)),
      m_LastChar(0),
      m_ExitOnArrows(firstKey != 1 ? 1 : 0),
      m_EditRect(new CRect(rect)),
      m_Ended(false) {
  // Create reads m_Grid, which the initialiser list has set by now. When it fails, the object
  // stays without a window and none of the set-up below is done.
  if (!Create(&rect, grid, static_cast<int32_t>(id), kKeepBorder)) return;
  ShowScrollBar(kHorizontal, false);
  ShowScrollBar(kVertical, false);
  GRID_NOTIFY nm;
  nm.mask = GNF_CELL;
  nm.iRow = row;
  nm.iColumn = column;
  // The handler gets the editor in lParam and the address of the stored rectangle in lParam2. It
  // can change that rectangle in place, and a nonzero answer then moves the window to it.
  nm.lParam = reinterpret_cast<intptr_t>(this);
  nm.lParam2 = reinterpret_cast<intptr_t>(m_EditRect.Get());
  if (grid->SendNotify(&nm, GRIDN_EDITORCREATED) != 0) Move(m_EditRect.Get(), true);
  m_EditFont = new CFont;
  m_EditFont->ApplyFont(grid->GetMemoryFont());
  m_EditFont->SetAlignment(grid->GetColumnAlignment(column));
  SetFont(m_EditFont);
  SetValue(text.GetBuffer());
  SetLeftMargin(4);
  SetFocus();
  const auto length = static_cast<int32_t>(text.GetLength());
  // The key that began the edit decides what happens to the old text. 1 and 13 keep it with the
  // caret at the end, 8 deletes its last character, 9 and 0x20 to 0x28 select it all, and any
  // other key is typed over the full selection. With the text "old" and firstKey 0x61, all three
  // letters are selected and the sent WM_CHAR leaves "a". A firstKey of 1 also clears
  // m_ExitOnArrows, so the arrows then move the caret.
  if (firstKey == 1 || firstKey == 13) {
    SetSelection(length, length);
    ::PostMessageW(GetHandle(), kInPlaceTextChanged, 0, 0);
  } else if (firstKey == 8) {
    SetSelection(length, length);
    ::PostMessageW(GetHandle(), kInPlaceTextChanged, 0, 0);
    // Sent, not posted, so the character is gone before the size check posted next is handled. It
    // runs through OnChar, which passes 8 on to the edit control.
    SendMessageW(WM_CHAR, 8, 0);
    ::PostMessageW(GetHandle(), kInPlaceTextChanged, 0, 0);
  } else if (firstKey == 9 || (firstKey >= 0x20 && firstKey <= 0x28)) {
    SetSelection(0, -1);
  } else {
    SetSelection(0, -1);
    SendMessageW(WM_CHAR, firstKey, 0);
    ::PostMessageW(GetHandle(), kInPlaceTextChanged, 0, 0);
  }
}

CInPlaceEdit::~CInPlaceEdit() {
  m_InitText.Remove();
  m_EditRect.Remove();
  m_EditFont.Remove();
}

bool CInPlaceEdit::Create(const CRect* rect, CWindow* parent, int32_t, TBorderStyle border) {
  int64_t style = m_Grid->CanWrapLines() ? kWrappingEditStyle : kEditStyle;
  GRID_NOTIFY nm;
  nm.mask = GNF_CELL;
  nm.iRow = m_Grid->GetFocusCell().m_Row;
  nm.iColumn = m_Grid->GetFocusCell().m_Col;
  // The handler's lParam is added to the style, not combined bit by bit, so it may hold just bits
  // that the base style lacks: 0x54000080 plus 0x2000 gives 0x54002080, while a bit already set
  // would carry into the next one.
  if (m_Grid->SendNotify(&nm, GRIDN_EDITORSTYLE) != 0) style += static_cast<int32_t>(nm.lParam);
  return DoCreateWnd(style, 0, u"Edit", u"", rect, parent, 0, border);
}

bool CInPlaceEdit::PreTranslateMessage(MSG* message) {
  // Escape is taken here, ahead of the edit control, and true reports the message as handled.
  if (message->message == WM_KEYDOWN && message->wParam == VK_ESCAPE) {
    Cancel();
    return true;
  }
  return false;
}

void CInPlaceEdit::PostNcDestroy() {
  if (m_EditFont) m_EditFont->Release(nullptr);
  CTextCtrl::PostNcDestroy();
}

// The old text and the 27 in m_LastChar must be in place before the focus moves: SetFocus leads
// through OnKillFocus into EndEdit, which would otherwise hand the text to the grid as a normal
// end of the edit.
void CInPlaceEdit::Cancel() {
  SetValue(m_InitText->GetBuffer());
  m_LastChar = 27;
  m_Grid->SetFocus();
  // The grid may have had the focus already: the edit ends here all the same.
  EndEdit();
}

// Losing the focus for whatever reason ends the edit. After a click elsewhere m_LastChar is still
// 0, so the text is stored, not dropped.
void CInPlaceEdit::OnKillFocus(CWindow* next) {
  CWindow::OnKillFocus(next);
  EndEdit();
}

void CInPlaceEdit::EndEdit() {
  if (m_Ended || !GetParent()) return;
  // Set before the grid is told, because its handlers may move the focus and so come back here.
  // The flag keeps the text from being delivered twice and the window from being closed twice.
  m_Ended = true;
  if (m_LastChar != 27) {
    CString text = GetValue();
    GRID_NOTIFY nm;
    nm.mask = GNF_CELL | GNF_TEXT;
    nm.iRow = m_Row;
    nm.iColumn = m_Column;
    // The pointer leads into the local string and holds just for the length of the call; a handler
    // that wants to keep the text must copy it.
    nm.pszText = const_cast<char16_t*>(text.GetBuffer());
    nm.cchTextMax = static_cast<int32_t>(text.GetLength());
    // The ending key travels with the text, so that the grid can replay it: VK_DOWN, 0x28, ends
    // the edit and then moves the focus cell one row down.
    nm.lParam = m_LastChar;
    nm.lParam2 = 0;
    m_Grid->OnEndInPlaceEdit(&nm.hdr);
  }
  ::PostMessageW(GetHandle(), WM_CLOSE, 0, 0);
}

void CInPlaceEdit::OnKeyDown(WPARAM key, uint32_t repeat, uint32_t flags) {
  // When m_ExitOnArrows is zero, the arrows and page keys belong to the text unless Ctrl is held.
  // The key is noted before SetFocus, since EndEdit runs inside that call and reads it.
  if (IsArrowOrPage(key) && (m_ExitOnArrows || Held(VK_CONTROL))) {
    m_LastChar = static_cast<uint32_t>(key);
    m_Grid->SetFocus();
    return;
  }
  CWindow::OnKeyDown(key, repeat, flags);
}

// The check of the scroll bars is posted first but handled later, once the edit control has taken
// the character. Tab and Enter end the edit and never reach the control, so Enter puts no line
// break into the text.
void CInPlaceEdit::OnChar(WPARAM ch, uint32_t repeat, uint32_t flags) {
  ::PostMessageW(GetHandle(), kInPlaceTextChanged, 0, 0);
  if (ch == 9 || ch == 13) {
    m_LastChar = static_cast<uint32_t>(ch);
    m_Grid->SetFocus();
    return;
  }
  if (ch == 27) {
    SetValue(m_InitText->GetBuffer());
    m_LastChar = 27;
    m_Grid->SetFocus();
    return;
  }
  CTextCtrl::OnChar(ch, repeat, flags);
  Invalidate(true, static_cast<const CRect*>(nullptr));
}

// Decides which scroll bars the text needs by measuring it line by line on the grid's memory
// canvas. Without a font or canvas both bars are hidden.
LRESULT CInPlaceEdit::OnTextChanged(WPARAM, LPARAM) {
  CRect client;
  GetClientRect(&client);
  CCanvas* canvas = m_Grid->GetMemoryCanvas();
  const int32_t width = client.GetWidth();
  const int32_t height = client.GetHeight();
  bool wide = false;
  int32_t lines = 0;
  int32_t lineHeight = 0;
  if (m_EditFont && canvas) {
    lineHeight = canvas->GetTextHeight(u" ", 1);
    const CString text = GetValue();
    const char16_t* p = text.GetBuffer();
    const char16_t* end = p + text.GetLength();
    int32_t widest = 0;
    // The second half of the condition lets an empty text in once; it leaves at the test of n with
    // lines still 0.
    while (p < end || (p == end && lines == 0)) {
      const char16_t* stop = std::find(p, end, u'\n');
      int32_t n = static_cast<int32_t>(stop - p);
      // The carriage return of a line end is not measured: for "ab\r\n" n is 3 and becomes 2.
      if (n > 0 && p[n - 1] == u'\r') --n;
      if (n == 0) break;
      ++lines;
      // One line that is too wide settles the horizontal bar, so measuring stops there while the
      // counting of lines goes on.
      if (!wide) {
        widest = std::max(widest, canvas->GetTextWidth(p, n));
        if (widest >= width) wide = true;
      }
      p = stop == end ? end : stop + 1;
      if (stop == end) break;
    }
  }
  ShowScrollBar(kHorizontal, wide);
  // Two lines of 16 make 32: a client height of 30 or 32 gets the bar, 33 does not.
  ShowScrollBar(kVertical, lineHeight > 0 && lineHeight * lines >= height);
  return 0;
}

// --- the drop-down editor ---

GNX_BEGIN_MESSAGE_MAP(CInPlaceComboBox, CWindow)
  GNX_ON_MESSAGE(WM_KEYDOWN, kSigKey, OnKeyDown)
  GNX_ON_MESSAGE(WM_KEYUP, kSigKey, OnKeyUp)
  GNX_ON_CONTROL_REFLECT(CBN_SELENDCANCEL, OnCancelEdit)
  GNX_ON_CONTROL_REFLECT(CBN_SELENDOK, OnCommitEdit)
  GNX_ON_CONTROL_REFLECT(CBN_KILLFOCUS, OnCancelEdit)
  GNX_ON_MESSAGE(WM_CTLCOLOR, kSigCtlColor, OnCtlColor)
GNX_END_MESSAGE_MAP()

CInPlaceComboBox::CInPlaceComboBox(CGridCtrl* grid, const CRect& rect, int32_t row, int32_t column,
                                   const CString& text)
    : m_Grid(grid),
      m_DropLines(5),
      m_InitText(new CString(text)),
      m_Row(row),
      m_Column(column),
      m_LastChar(0),
      m_BackBrush(new CBrush),
      m_Closing(false) {
  // Made before the window, because OnCtlColor hands this brush out and colour requests can come
  // as soon as the window exists.
  m_BackBrush->Create(1, 0xFFFFFF, 4);
  const int32_t h = rect.GetHeight();
  // The height of a combo box window includes its open list, so m_DropLines rows and a scroll bar
  // are added below the cell. For y from 100 to 120, h 20 and a scroll bar of 17, area runs from
  // 98 to 237.
  CRect area(rect.GetMinX(), static_cast<TCoord>(rect.GetMinY() - 2), static_cast<TCoord>(rect.GetMaxX() + 2),
             static_cast<TCoord>(rect.GetMaxY() + m_DropLines * h + ::GetSystemMetrics(SM_CYHSCROLL)));
  if (!DoCreateWnd(kDropDownStyle, 0, u"COMBOBOX", u"", &area, grid, kDropDownId, kKeepBorder)) return;
  SetFont(grid->GetFont());
  GRID_NOTIFY nm;
  nm.mask = GNF_CELL;
  nm.iRow = row;
  nm.iColumn = column;
  nm.lParam = reinterpret_cast<intptr_t>(this);
  nm.lParam2 = reinterpret_cast<intptr_t>(&area);
  // A nonzero answer means that the cell's own strings are not added; the handler can fill the
  // list through lParam. It can also change area, which Move applies afterwards.
  if (grid->SendNotify(&nm, GRIDN_EDITORCREATED) == 0)
    if (TCellStrings* strings = grid->GetCellStrings(row, column))
      for (uint32_t i = 0; i < strings->GetCount(); ++i) Append(strings->GetAt(i)->GetBuffer(), nullptr);
  Move(&area, true);
  if (CTextCtrl* edit = GetTextCtrl()) edit->SetLeftMargin(0);
  // A text that matches no list entry is still shown, as free text.
  if (SelectString(-1, text.GetBuffer()) < 0) SetText(text.GetBuffer());
  SetDroppedWidth(static_cast<uint32_t>(std::max(0, grid->GetMemoryCanvas()->GetTextWidth(
                                                        text.GetBuffer(), static_cast<int32_t>(text.GetLength())))));
  DropDown(true);
  SetFocus();
}

CInPlaceComboBox::~CInPlaceComboBox() {
  m_InitText.Remove();
  m_BackBrush.Remove();
}

void CInPlaceComboBox::OnKeyDown(WPARAM key, uint32_t repeat, uint32_t flags) {
  if (key == VK_TAB || key == VK_RETURN) {
    // Noted before the focus leaves, as OnCommitEdit passes it on in lParam.
    m_LastChar = static_cast<int8_t>(key);
    m_Grid->SetFocus();
    return;
  }
  CWindow::OnKeyDown(key, repeat, flags);
}

void CInPlaceComboBox::OnKeyUp(WPARAM key, uint32_t repeat, uint32_t flags) {
  if (key == VK_ESCAPE) {
    SetText(m_InitText->GetBuffer());
    m_Grid->SetFocus();
    return;
  }
  if (key == VK_TAB || key == VK_RETURN) {
    m_Grid->SetFocus();
    return;
  }
  CWindow::OnKeyUp(key, repeat, flags);
}

void CInPlaceComboBox::Close() {
  if (m_Closing) return;
  // Set before SetFocus, since the loss of focus is reported as CBN_KILLFOCUS and comes back here
  // through OnCancelEdit.
  m_Closing = true;
  if (m_Grid->IsValidWindow()) m_Grid->SetFocus();
  Show(false);
  // The window goes after this notification's handling; the object with it.
  ::PostMessageW(GetHandle(), WM_CLOSE, 0, 0);
}

// Unlike in the text editor, losing the focus here stores nothing.
void CInPlaceComboBox::OnCancelEdit() { Close(); }

void CInPlaceComboBox::OnCommitEdit() {
  if (m_Closing) return;
  const int index = GetSelection();
  // With no entry selected the typed text is taken instead, and lParam2 carries the negative
  // index.
  CString chosen = index >= 0 ? GetString(index) : CString();
  if (index < 0) GetTitle(chosen);
  GRID_NOTIFY nm;
  nm.mask = GNF_TEXT | GNF_LISTINDEX;
  nm.iRow = m_Row;
  nm.iColumn = m_Column;
  nm.pszText = const_cast<char16_t*>(chosen.GetBuffer());
  nm.lParam = m_LastChar;
  nm.lParam2 = index;
  nm.lParam3 = reinterpret_cast<intptr_t>(this);
  m_Grid->SendNotify(&nm, LVN_ENDLABELEDITW);
  // The notification goes out first, so its handler still finds the old cell text. The cell is
  // written here just when its column has a string list; otherwise storing the choice is up to the
  // handler.
  if (const TColumnInfo* info = m_Grid->GetColumnInfo(m_Column); info && info->m_Strings)
    m_Grid->SetCellText(m_Row, m_Column, chosen.GetBuffer());
  Close();
}

HBRUSH CInPlaceComboBox::OnCtlColor(CCanvas* canvas, CWindow*, uint32_t) {
  return static_cast<HBRUSH>(m_BackBrush->GetHandle(canvas));
}

}  // namespace gnx

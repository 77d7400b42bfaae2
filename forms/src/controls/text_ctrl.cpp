// The edit control's wrapper: its one-message members, the members that combine them,
// and its change notifications.
#include "gnxforms/text_ctrl.h"

#include "controls/control_support.h"
#include "gnxgraphics/rect.h"
#include "platform/clipboard.h"

namespace gnx {

using controls::Hi;
using controls::Lo;

namespace {

// Drives the platform's edit control through window messages: the text, selection, limit and
// margins live in the control, while the object keeps its flags, the completion strings and a
// pointer to the list window. Positions count characters and lines from zero, and the combined
// members are built on LineIndex, LineLength and the selection calls. EN_CHANGE comes back through
// OnChildNotify to the change events. A typed character goes through OnChar to the completion
// list, whose choice returns in OnAutoCompleteSelected. The window has to exist before the message
// members can give a useful answer.
constexpr int64_t kTextCtrlStyle = 0x54000080;  // child, visible, clip siblings, ES_AUTOHSCROLL
// Where AdjustSpaceLimit grows the limit to, and past which it gives the largest one.
constexpr uint32_t kSpaceStep = 32768;
constexpr uint32_t kLargestExplicitLimit = 65535;

}  // namespace

// The platform sends colour requests to an edit control's parent, so the control takes them here
// in reflected form, offset by kReflectBase.
GNX_BEGIN_MESSAGE_MAP(CTextCtrl, CWindow)
  GNX_ON_MESSAGE(kReflectBase + WM_CTLCOLOR, kSigCtlColorReflect, CtlColor)
  GNX_ON_MESSAGE(WM_CHAR, kSigKey, OnChar)
  GNX_ON_MESSAGE(kAutoCompleteSelected, kSigResultWL, OnAutoCompleteSelected)
GNX_END_MESSAGE_MAP()

GNX_MEMBER_TABLE(CTextCtrl) { return {}; }  // its descriptor lists no fields

CTextCtrl::CTextCtrl() : m_Multiline(0), m_WantReturn(0), m_AutoCompletion(0) {}

CTextCtrl::~CTextCtrl() {
  // Without a list window there is nothing to take down. ForgetEdit has to come first, because the
  // list window may not be usable after DestroyWindow.
  if (m_ListWindow) {
    m_ListWindow->ForgetEdit();
    m_ListWindow->DestroyWindow();
  }
}

bool CTextCtrl::Create(const CRect* rect, HWND parent, int32_t id, TBorderStyle border) {
  return DoCreateWnd(kTextCtrlStyle, 0, u"Edit", u"", rect, parent, id, border);
}

bool CTextCtrl::Create(const CRect* rect, CWindow* parent, int32_t id, TBorderStyle border) {
  return DoCreateWnd(kTextCtrlStyle, 0, u"Edit", u"", rect, parent, id, border);
}

// Only an EN_CHANGE that DoChange reports as handled stops here, with 1 as its result. One it
// declines goes on to the base class with the rest, and result may be null.
bool CTextCtrl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message == WM_COMMAND && Hi(wParam) == EN_CHANGE &&
      CTextCtrlEvent::DoChange(m_ChangeEvents.GetEvents(), this)) {
    if (result) *result = 1;
    return true;
  }
  return CWindow::OnChildNotify(message, wParam, lParam, result);
}

// --- one-message members ---

int CTextCtrl::GetLineCount() { return static_cast<int>(SendMessageW(EM_GETLINECOUNT)); }
bool CTextCtrl::IsModified() { return SendMessageW(EM_GETMODIFY) != 0; }
void CTextCtrl::SetModified(bool modified) { SendMessageW(EM_SETMODIFY, modified ? 1 : 0); }

// The control writes both ends through the pointers as 32-bit values, so they are not cut to the
// 16-bit halves of the message's answer.
void CTextCtrl::GetSelection(int32_t* start, int32_t* end) {
  SendMessageW(EM_GETSEL, reinterpret_cast<WPARAM>(start), reinterpret_cast<LPARAM>(end));
}

void CTextCtrl::SetSelection(int32_t start, int32_t end) {
  // (-1, -1) means the whole text, which the platform spells (0, -1); its own -1 start
  // would only take the selection away.
  if (start == -1 && end == -1) start = 0;
  SendMessageW(EM_SETSEL, static_cast<WPARAM>(static_cast<intptr_t>(start)), static_cast<LPARAM>(end));
}

void CTextCtrl::EmptyUndoBuffer() { SendMessageW(EM_EMPTYUNDOBUFFER); }
int CTextCtrl::LineFromChar(int index) {
  return static_cast<int>(SendMessageW(EM_LINEFROMCHAR, static_cast<WPARAM>(static_cast<intptr_t>(index))));
}
int CTextCtrl::LineIndex(int line) {
  return static_cast<int>(SendMessageW(EM_LINEINDEX, static_cast<WPARAM>(static_cast<intptr_t>(line))));
}
// Takes the index of a character in the wanted line, not a line number. GetLineLength does that
// conversion.
int CTextCtrl::LineLength(int index) {
  return static_cast<int>(SendMessageW(EM_LINELENGTH, static_cast<WPARAM>(static_cast<intptr_t>(index))));
}
// The message wants the characters in WPARAM and the lines in LPARAM, the reverse of the parameter
// order here.
void CTextCtrl::LineScroll(int lines, int characters) {
  SendMessageW(EM_LINESCROLL, static_cast<WPARAM>(static_cast<intptr_t>(characters)), static_cast<LPARAM>(lines));
}
void CTextCtrl::ReplaceSel(const char16_t* text, bool canUndo) {
  SendMessageW(EM_REPLACESEL, canUndo ? 1 : 0, reinterpret_cast<LPARAM>(text));
}
void CTextCtrl::SetPasswordChar(uint16_t character) { SendMessageW(EM_SETPASSWORDCHAR, character); }
uint16_t CTextCtrl::GetPasswordChar() { return static_cast<uint16_t>(Lo(SendMessageW(EM_GETPASSWORDCHAR))); }
void CTextCtrl::Copy() { SendMessageW(WM_COPY); }
void CTextCtrl::Cut() { SendMessageW(WM_CUT); }
void CTextCtrl::Paste() { SendMessageW(WM_PASTE); }
// The message sets read-only, so the flag is turned round. IsEditable sees the change because the
// control keeps it in its ES_READONLY style bit.
void CTextCtrl::SetEditable(bool editable) { SendMessageW(EM_SETREADONLY, editable ? 0 : 1); }
int CTextCtrl::GetFirstVisibleLine() { return static_cast<int>(SendMessageW(EM_GETFIRSTVISIBLELINE)); }
// The left margin travels in the low half and the right one in the high half. The EC_ flag names
// the half that counts, so the zero in the other half leaves that margin alone.
void CTextCtrl::SetLeftMargin(uint16_t margin) { SendMessageW(EM_SETMARGINS, EC_LEFTMARGIN, controls::Pack(margin, 0)); }
void CTextCtrl::SetRightMargin(uint16_t margin) {
  SendMessageW(EM_SETMARGINS, EC_RIGHTMARGIN, controls::Pack(0, margin));
}
uint16_t CTextCtrl::GetLeftMargin() { return static_cast<uint16_t>(Lo(SendMessageW(EM_GETMARGINS))); }
uint16_t CTextCtrl::GetRightMargin() { return static_cast<uint16_t>(Hi(SendMessageW(EM_GETMARGINS))); }
void CTextCtrl::SetLimitText(uint32_t limit) { SendMessageW(EM_SETLIMITTEXT, limit); }
uint32_t CTextCtrl::GetLimitText() { return static_cast<uint32_t>(SendMessageW(EM_GETLIMITTEXT)); }

CPoint CTextCtrl::PosFromChar(uint32_t index) {
  const auto answer = static_cast<uintptr_t>(SendMessageW(EM_POSFROMCHAR, index));
  // The halves are read as signed, since a character scrolled out to the left or above has
  // negative coordinates.
  return CPoint(controls::SLo(answer), controls::SHi(answer));
}

int CTextCtrl::CharFromPos(CPoint* point) {
  // A null point asks about the client area's top left corner, (0, 0).
  const LPARAM at = point ? controls::Pack(point->GetX(), point->GetY()) : 0;
  return static_cast<int>(SendMessageW(EM_CHARFROMPOS, 0, at));
}

bool CTextCtrl::CanUndo() { return SendMessageW(EM_CANUNDO) != 0; }
// The edit control has one level of undo, and undoing again brings the change back. Redo is
// therefore the same question and the same message as undo.
bool CTextCtrl::CanRedo() { return SendMessageW(EM_CANUNDO) != 0; }
bool CTextCtrl::Undo() { return CanUndo() && SendMessageW(EM_UNDO) != 0; }
bool CTextCtrl::Redo() { return CanRedo() && SendMessageW(EM_UNDO) != 0; }

void CTextCtrl::WriteText(CString* text) {
  // Replaces the selection, or inserts at the caret when nothing is selected. The 0 means the
  // control's undo can't take it back, and a null text counts as empty, which deletes the
  // selection.
  SendMessageW(EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(text ? text->GetBuffer() : u""));
}

// --- members with logic of their own ---

void CTextCtrl::Clear() {
  int32_t start = 0, end = 0;
  GetSelection(&start, &end);
  // Equal ends mean nothing is selected, and then the whole text goes. Otherwise WM_CLEAR deletes
  // the selected part without touching the clipboard.
  if (start == end) {
    SetText(u"");
  } else {
    SendMessageW(WM_CLEAR);
  }
}

void CTextCtrl::SetInsertionPoint(int32_t position) {
  // Equal ends drop the selection and leave only a caret. EM_SETSEL does not scroll, so the second
  // message brings the caret into view.
  SendMessageW(EM_SETSEL, static_cast<WPARAM>(static_cast<intptr_t>(position)), static_cast<LPARAM>(position));
  SendMessageW(EM_SCROLLCARET);
}

void CTextCtrl::SetInsertionPointEnd() { SetInsertionPoint(GetLastPosition()); }

void CTextCtrl::AppendText(CString* text) {
  // Moving the caret to the end also drops the selection, which WriteText would otherwise replace
  // instead of adding to the text.
  SetInsertionPointEnd();
  WriteText(text);
}

int32_t CTextCtrl::GetInsertionPoint() { return static_cast<int32_t>(Lo(SendMessageW(EM_GETSEL, 0, 0))); }

int32_t CTextCtrl::GetLastPosition() {
  const int start = LineIndex(GetLineCount() - 1);
  return start + LineLength(start);
}

int32_t CTextCtrl::XYToPosition(int32_t x, int32_t y) { return LineIndex(y) + x; }

bool CTextCtrl::PositionToXY(int32_t position, int32_t* x, int32_t* y) {
  const int line = LineFromChar(position);
  if (line == -1) return false;
  const int start = LineIndex(line);
  if (start == -1) return false;
  if (x) *x = position - start;
  if (y) *y = line;
  return true;
}

int CTextCtrl::GetLineLength(int32_t line) { return LineLength(XYToPosition(0, line)); }

void CTextCtrl::Remove(int32_t from, int32_t to) {
  // The range runs from the first position up to, but not including, the second. It is removed by
  // a cut, so the text also lands on the clipboard.
  SendMessageW(EM_SETSEL, static_cast<WPARAM>(static_cast<intptr_t>(from)), static_cast<LPARAM>(to));
  SendMessageW(WM_CUT);
}

CString CTextCtrl::GetLine(int line) {
  const int length = LineLength(LineIndex(line));
  const uint32_t n = length > 0 ? static_cast<uint32_t>(length) : 0;
  // The platform reads the buffer's capacity from its first unit; one unit more keeps
  // the text ended whatever it copies.
  CBuffer<char16_t> buffer;
  // A line of 3 characters gets 5 units, or 10 bytes: the control is told of 4, and the fifth is
  // left for the terminator.
  buffer.Resize((n + 2) * static_cast<uint32_t>(sizeof(char16_t)), true);
  char16_t* units = buffer.GetBuffer();
  units[0] = static_cast<char16_t>(n + 1);
  const auto copied = static_cast<intptr_t>(
      SendMessageW(EM_GETLINE, static_cast<WPARAM>(static_cast<intptr_t>(line)), reinterpret_cast<LPARAM>(units)));
  CString text;
  if (copied <= 0) return text;
  // EM_GETLINE does not end the text itself. With n at 3, 3 copied units put the zero at index 3,
  // and a full 4 put it at index 4, the last unit.
  units[copied < static_cast<intptr_t>(n + 1) ? copied : n + 1] = 0;
  text.SetBuffer(units);
  return text;
}

CString CTextCtrl::GetValue() {
  CString text;
  GetWindowTextW(GetHandle(), text);
  return text;
}

void CTextCtrl::SetValue(const char16_t* text) { ::SetWindowTextW(GetHandle(), text ? text : u""); }

bool CTextCtrl::IsEditable() { return (GetStyle() & ES_READONLY) == 0; }

bool CTextCtrl::CanCopy() {
  int32_t start = 0, end = 0;
  GetSelection(&start, &end);
  return start != end;
}

bool CTextCtrl::CanCut() { return CanCopy() && IsEditable(); }

bool CTextCtrl::CanPaste() {
  // The read-only test comes first, so such a control does not open the clipboard. Failing to open
  // it, as when another window holds it, also answers false; once open, it must be closed before
  // returning.
  if (!IsEditable() || !::OpenClipboard(GetHandle())) return false;
  // The platform's controls exchange text as CF_UNICODETEXT and nothing converts it
  // to CF_TEXT, so either format counts as text to paste.
  const bool text = ::IsClipboardFormatAvailable(CF_TEXT) || ::IsClipboardFormatAvailable(CF_UNICODETEXT);
  ::CloseClipboard();
  return text;
}

bool CTextCtrl::IsMultiline() { return m_Multiline != 0; }

void CTextCtrl::SetMultiline(bool on) {
  m_Multiline = on ? 1 : 0;
  ModifyStyle(on ? 0 : ES_MULTILINE, on ? ES_MULTILINE : 0);
}

bool CTextCtrl::IsWantReturn() { return m_WantReturn != 0; }

void CTextCtrl::SetWantReturn(bool on) {
  // The field and the style bit change together, because IsWantReturn answers from the field while
  // the control goes by its style.
  m_WantReturn = on ? 1 : 0;
  ModifyStyle(on ? 0 : ES_WANTRETURN, on ? ES_WANTRETURN : 0);
}

void CTextCtrl::AdjustSpaceLimit() {
  const auto length = static_cast<uint32_t>(SendMessageW(WM_GETTEXTLENGTH));
  // There is still room below the limit, so it stays as it is.
  if (length < GetLimitText()) return;
  // Added in 64 bits so that the sum can't wrap. A text of 30000 at its limit gets 62768, while
  // 32768 gives 65536, which is past the largest explicit limit and is sent as 0, the platform's
  // way of asking for its maximum.
  const uint64_t grown = static_cast<uint64_t>(length) + kSpaceStep;
  SetLimitText(grown > kLargestExplicitLimit ? 0 : static_cast<uint32_t>(grown));
}

bool CTextCtrl::LoadFile(CString*) { return false; }

void CTextCtrl::AppendAutoCompleteString(const char16_t* text) { m_Candidates.Append(new CString(text ? text : u"")); }

void CTextCtrl::ClearAutoCompleteStrings() { m_Candidates.Clear(); }

// --- handlers ---

void CTextCtrl::OnChar(WPARAM character, uint32_t repeat, uint32_t flags) {
  // The base class goes first so that the control has taken the character before the list is
  // worked out from the text.
  CWindow::OnChar(character, repeat, flags);
  if (m_AutoCompletion) ShowAutoCompleteList();
}

LRESULT CTextCtrl::OnAutoCompleteSelected(WPARAM index, LPARAM) {
  // The index counts in m_Strings, not in m_Candidates. One past the end changes nothing, yet the
  // message is still answered with 1.
  if (index < m_Strings.GetCount()) {
    // A copy: handlers of the text event may rebuild the strings.
    if (CString* chosen = m_Strings.GetAt(static_cast<uint32_t>(index))) SetText(CString(*chosen).GetBuffer());
  }
  return 1;
}

}  // namespace gnx

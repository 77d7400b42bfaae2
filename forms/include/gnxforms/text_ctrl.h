// CTextCtrl: the wrapper of the platform's edit control ("Edit"), and CAutoCompleteWnd,
// the drop-down list of matching strings it can show under the field while the user
// types.
//
// Like every control wrapper, a member without logic of its own sends one message to
// the control and returns the answer (bool: the answer is not 0; a 16-bit result: the
// answer's low half); before the window exists it sends to a null handle and gets 0.
// Text changes (EN_CHANGE) reach the handlers attached to GetChangeEvents.
//
// Auto-completion: with the switch on, every character typed rebuilds the list from
// the candidates: the parent's answer to kAutoCompleteQuery when it is not 0 (a
// CPtrArray of CString that the parent keeps alive), else the control's own candidate
// list (AppendAutoCompleteString). A candidate is offered when it contains the field's
// text exactly (with case); an empty field offers nothing. Choosing a line sets the
// field's text to it.
// Main thread only.
#pragma once

#include <cstdint>

#include "gnx/ptr_array.h"
#include "gnx/string.h"
#include "gnxforms/window.h"
#include "gnxgraphics/point.h"

namespace gnx {

class CAutoCompleteWnd;

// The list's choice, sent to the edit control with the line index as wParam.
constexpr UINT kAutoCompleteSelected = 0x0465;
// Asked of the edit control's parent (both parameters 0) before each rebuild: a
// CPtrArray<CString>* of candidates, or 0 for the control's own.
constexpr UINT kAutoCompleteQuery = 0x0466;

class CTextCtrl : public CWindow {
 public:
  CTextCtrl();
  // Destroys an open list window and makes it forget this control.
  ~CTextCtrl() override;

  // The control is no stored object.
  bool ObjectToBuffer(CStream*) override { return false; }
  bool ObjectFromBuffer(CStream*) override { return false; }
  uint32_t GetPreferredSize() override { return 0; }
  // The edit control keeps the platform's colours.
  void SetBackgroundColor(uint32_t) override {}
  // EN_CHANGE fires OnChange on the change handlers; handled when one answers true.
  bool OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  GNX_DECLARE_MESSAGE_MAP()

  using CWindow::Create;
  // A child edit 0x54000080 with the empty title; rect in the parent's client
  // coordinates.
  virtual bool Create(const CRect* rect, HWND parent, int32_t id, TBorderStyle border);
  virtual bool Create(const CRect* rect, CWindow* parent, int32_t id, TBorderStyle border);
  // The selection is not empty.
  virtual bool CanCopy();
  // The selection is not empty and the control is editable.
  virtual bool CanCut();
  // Editable, and the clipboard (opened for this window) holds text in either format.
  virtual bool CanPaste();
  virtual bool CanUndo();
  // The control's one undo step swaps, so redo asks the same question as undo.
  virtual bool CanRedo();
  virtual bool IsMultiline();
  // Stores the flag and adds or removes ES_MULTILINE.
  virtual void SetMultiline(bool on);
  virtual bool IsWantReturn();
  // Stores the flag and adds or removes ES_WANTRETURN.
  virtual void SetWantReturn(bool on);

  // --- one-message members ---
  int GetLineCount();
  bool IsModified();
  void SetModified(bool modified);
  void GetSelection(int32_t* start, int32_t* end);
  // (-1, -1) selects the whole text.
  void SetSelection(int32_t start, int32_t end);
  void EmptyUndoBuffer();
  int LineFromChar(int index);
  int LineIndex(int line);
  int LineLength(int index);
  void LineScroll(int lines, int characters);
  void ReplaceSel(const char16_t* text, bool canUndo);
  void SetPasswordChar(uint16_t character);
  uint16_t GetPasswordChar();
  void Copy();
  void Cut();
  void Paste();
  void SetEditable(bool editable);
  int GetFirstVisibleLine();
  void SetLeftMargin(uint16_t margin);
  void SetRightMargin(uint16_t margin);
  uint16_t GetLeftMargin();
  uint16_t GetRightMargin();
  void SetLimitText(uint32_t limit);
  uint32_t GetLimitText();
  // The character's top-left corner, each half of the answer a signed 16-bit value.
  CPoint PosFromChar(uint32_t index);
  int CharFromPos(CPoint* point);
  // Sent only when CanUndo (CanRedo) is true; false without sending otherwise.
  bool Undo();
  bool Redo();
  // Replaces the selection, not undoably.
  void WriteText(CString* text);

  // --- members with logic of their own ---
  // An empty selection empties the field through SetText (its text event fires);
  // otherwise only the selection is deleted.
  void Clear();
  // Places the caret and scrolls it into view.
  void SetInsertionPoint(int32_t position);
  void SetInsertionPointEnd();
  void AppendText(CString* text);
  // The low half of the selection's answer (the selection's start).
  int32_t GetInsertionPoint();
  // The position after the last character of the last line.
  int32_t GetLastPosition();
  int32_t XYToPosition(int32_t x, int32_t y);
  // False when the position has no line; x and y may be null.
  bool PositionToXY(int32_t position, int32_t* x, int32_t* y);
  int GetLineLength(int32_t line);
  // Selects from..to and cuts the selection.
  void Remove(int32_t from, int32_t to);
  // The line's text; "" for an empty line or one the control does not have.
  CString GetLine(int line);
  CString GetValue();
  // Sets the platform window's text directly: no text event.
  void SetValue(const char16_t* text);
  bool IsEditable();
  // When the text has reached the limit, the limit grows by 32768, or becomes the
  // platform's largest (0) when that passes 65535.
  void AdjustSpaceLimit();
  // Loading files into the control is not supported: false.
  bool LoadFile(CString* path);
  void SetAutoCompletion(bool on) { m_AutoCompletion = on ? 1 : 0; }
  bool GetAutoCompletion() const { return m_AutoCompletion != 0; }
  // The control's own candidates, used while the parent answers none.
  void AppendAutoCompleteString(const char16_t* text);
  void ClearAutoCompleteStrings();
  // Rebuilds the offered strings and shows the list under the field when there are
  // any; nothing while auto-completion is off.
  void ShowAutoCompleteList();

  // --- handlers ---
  // The platform inserts the character first; then the list is rebuilt.
  void OnChar(WPARAM character, uint32_t repeat, uint32_t flags);
  // Sets the text to the offered string at index (none outside them); answers 1.
  LRESULT OnAutoCompleteSelected(WPARAM index, LPARAM);
  // None: the platform's colours apply.
  HBRUSH CtlColor(CCanvas*, uint32_t) { return 0; }

  CEventSource* GetChangeEvents() { return &m_ChangeEvents; }
  // The strings the list offers now, in order.
  CPtrArray<CString>* GetAutoCompleteStrings() { return &m_Strings; }
  // Null until the list is first needed.
  CAutoCompleteWnd* GetAutoCompleteWnd() const { return m_ListWindow.Get(); }

 private:
  CEventSource m_ChangeEvents;
  int32_t m_Multiline;
  int32_t m_WantReturn;
  int32_t m_AutoCompletion;
  CPtr<CAutoCompleteWnd> m_ListWindow;
  CPtrArray<CString> m_Strings;
  // Kept apart from m_Strings, which every rebuild empties.
  CPtrArray<CString> m_Candidates;

  GNX_MEMBERS(CTextCtrl);
};

// The pop-up list under an edit control: one line per shown string, the line under the
// stylus highlighted, a tap choosing the line under it.
class CAutoCompleteWnd : public CWindow {
 public:
  // The edit control it serves (not counted; the control outlives its list).
  explicit CAutoCompleteWnd(CTextCtrl* edit);

  // The lines in the field's font, the highlighted one white on dark blue, and the
  // size grip at the bottom right.
  bool OnDraw(CCanvas* canvas) override;
  GNX_DECLARE_MESSAGE_MAP()

  void OnKillFocus(CWindow* next);
  void OnLButtonDown(WPARAM flags, CPoint point);
  void OnMouseMove(WPARAM flags, CPoint point);

  CPtrArray<CString>* GetShownStrings() { return &m_Shown; }
  int GetHighlighted() const { return m_Highlighted; }
  // The height of one line: that of "T" in the field's font (at least 1).
  int GetLineHeight();
  void ForgetEdit() { m_Edit = nullptr; }

 private:
  // Empties the lines and destroys the window.
  void Close();

  CTextCtrl* m_Edit;
  CPtrArray<CString> m_Shown;
  int32_t m_Highlighted;
  CPoint m_Last;
};

}  // namespace gnx

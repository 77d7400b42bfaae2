// The grid's in-place editors, laid over a cell as children of the grid: a text editor
// (over "Edit") and a drop-down list (over "COMBOBOX"). The text editor reports its end
// through the grid's end-of-edit operation and goes when its window is destroyed (it
// closes itself after the edit); the drop-down editor reports a choice as the grid's
// LVN_ENDLABELEDITW notification and destroys its window when the edit ends.
#pragma once

#include <cstdint>

#include "gnxforms/combo_box.h"
#include "gnxforms/grid_notify.h"
#include "gnxforms/text_ctrl.h"

namespace gnx {

class CFont;
class CGridCtrl;

// The text editor's message that re-counts its lines for its scroll bars.
constexpr UINT kInPlaceTextChanged = 0x401;

class CInPlaceEdit : public CTextCtrl {
 public:
  // Shows the editor over rect with text, and takes the focus. firstKey is the key
  // that opened the edit: 1 (the pointer) keeps the arrows inside the text, a letter
  // replaces the text, Backspace removes its last character, Enter puts the caret at
  // its end, Tab, space and 0x21-0x28 select it all.
  CInPlaceEdit(CGridCtrl* grid, const CRect& rect, uint32_t style, uint32_t id, int32_t row, int32_t column,
               const CString& text, uint32_t firstKey);
  ~CInPlaceEdit() override;

  using CTextCtrl::Create;
  bool Create(const CRect* rect, CWindow* parent, int32_t id, TBorderStyle border) override;
  // Escape cancels the edit.
  bool PreTranslateMessage(MSG* message) override;
  void PostNcDestroy() override;

  GNX_DECLARE_MESSAGE_MAP()
  void OnKillFocus(CWindow* next);
  void OnChar(WPARAM ch, uint32_t repeat, uint32_t flags);
  void OnKeyDown(WPARAM key, uint32_t repeat, uint32_t flags);
  LRESULT OnGetDlgCode() { return 4; }
  // Shows the scroll bars of a several-line editor only when a line reaches the width
  // or the lines fill the height; 0.
  LRESULT OnTextChanged(WPARAM, LPARAM);

  uint32_t GetLastChar() const { return m_LastChar; }

 private:
  void Cancel();
  void EndEdit();

  CGridCtrl* m_Grid;
  int32_t m_Row;
  int32_t m_Column;
  CPtr<CString> m_InitText;
  uint32_t m_LastChar;
  int32_t m_ExitOnArrows;
  CPtr<CRect> m_EditRect;
  CPtr<CFont> m_EditFont;
  bool m_Ended;
};

class CInPlaceComboBox : public CComboBox {
 public:
  // Opens the list over rect (grown for five lines) with the cell's stored strings,
  // unless the owner answers GRIDN_EDITORCREATED non-zero and fills it itself.
  CInPlaceComboBox(CGridCtrl* grid, const CRect& rect, int32_t row, int32_t column, const CString& text);
  ~CInPlaceComboBox() override;

  GNX_DECLARE_MESSAGE_MAP()
  void OnKeyDown(WPARAM key, uint32_t repeat, uint32_t flags);
  void OnKeyUp(WPARAM key, uint32_t repeat, uint32_t flags);
  void OnCancelEdit();
  // Reports the choice and writes it into a column with stored strings.
  void OnCommitEdit();
  HBRUSH OnCtlColor(CCanvas* canvas, CWindow* window, uint32_t kind);

 private:
  // The editor is done: focus to the grid, the window goes.
  void Close();

  CGridCtrl* m_Grid;
  int32_t m_DropLines;
  CPtr<CString> m_InitText;
  int32_t m_Row;
  int32_t m_Column;
  int8_t m_LastChar;
  CPtr<CBrush> m_BackBrush;
  bool m_Closing;
};

}  // namespace gnx

// CComboBox: the wrapper of the platform's combo box ("COMBOBOX"), a drop-down list of
// items with data and an edit field.
//
// Members without logic of their own send one message to the control (a bool result
// is an answer other than 0); before the window exists they get 0. Item data is
// pointer-sized. Selection changes the user makes (CBN_SELCHANGE) reach the handlers
// attached to GetSelChangeEvents. Main thread only.
#pragma once

#include <cstdint>

#include "gnx/string.h"
#include "gnxforms/text_ctrl.h"
#include "gnxforms/window.h"
#include "platform/controls.h"

namespace gnx {

class CComboBox : public CWindow {
 public:
  CComboBox() = default;
  ~CComboBox() override = default;

  // Sets the platform window's text directly: no text event.
  void SetText(const char16_t* text) override;
  // The owner-draw messages go to the hooks; a selection change fires OnSelChange on
  // the selection handlers, handled when one answers true.
  bool OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

  using CWindow::Create;
  // A child drop-down combo box with an edit field, 0x54200042, without a title.
  virtual bool Create(const CRect* rect, HWND parent, int32_t id, TBorderStyle border);
  virtual bool Create(const CRect* rect, CWindow* parent, int32_t id, TBorderStyle border);
  virtual void GetTextSelection(int32_t* start, int32_t* end);
  // (-1, -1) selects the whole text of the edit field.
  virtual void SetTextSelection(int32_t start, int32_t end);
  // Owner drawing: nothing here (CompareItem answers 0); derived boxes draw.
  virtual void DrawItem(DRAWITEMSTRUCT*) {}
  virtual void MeasureItem(MEASUREITEMSTRUCT*) {}
  virtual int CompareItem(COMPAREITEMSTRUCT*) { return 0; }
  virtual void DeleteItem(DELETEITEMSTRUCT*) {}

  // --- one-message members ---
  int GetCount();
  // -1 without a selection.
  int GetSelection();
  void SetSelection(int index);
  bool IsDropped();
  void DropDown(bool show);
  void LimitText(int limit);
  void* GetData(int index);
  void SetData(int index, void* data);
  void SetHorizontalExtent(uint32_t extent);
  uint32_t GetHorizontalExtent();
  int SetDroppedWidth(uint32_t width);
  int GetDroppedWidth();
  void Reset();
  int SelectString(int start, const char16_t* text);
  // The first item from start on that begins with the text (without case).
  int FindString(const char16_t* text, int start);
  void Clear();
  void Copy();
  void Cut();
  void Paste();
  int SetItemHeight(int index, uint32_t height);
  int GetItemHeight(int index);
  int GetTopIndex();
  void SetTopIndex(int index);

  // --- members with logic of their own ---
  // The new item's index; null data leaves the item's data as the control made it.
  int32_t Append(const char16_t* text, void* data);
  void Insert(int index, const char16_t* text, void* data);
  // Removes the items first to last (last -1: first alone).
  void Delete(int first, int last);
  // The edit field's text.
  CString GetValue();
  // The item's text; an empty item's text is not asked for.
  CString GetString(int index);
  // The edit field as a CTextCtrl: one object for as long as the field lives, a new
  // one for the field of a re-created box; null for a box without an edit field.
  CTextCtrl* GetTextCtrl();

  CEventSource* GetSelChangeEvents() { return &m_SelChangeEvents; }

 private:
  CEventSource m_SelChangeEvents;
  CPtr<CTextCtrl> m_TextCtrl;

  GNX_MEMBERS(CComboBox);
};

}  // namespace gnx

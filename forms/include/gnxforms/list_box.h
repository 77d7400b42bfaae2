// CListBox: the wrapper of the platform's list box ("LISTBOX"), with single or multiple
// selection behind one interface.
//
// Members without logic of their own send one message to the control (a bool result
// is an answer other than 0); before the window exists they get 0. Item data is
// pointer-sized. Main thread only.
#pragma once

#include <cstdint>

#include "gnx/string.h"
#include "gnx/vector.h"
#include "gnxforms/window.h"
#include "platform/controls.h"

namespace gnx {

class CListBox : public CWindow {
 public:
  CListBox() = default;
  ~CListBox() override = default;

  // The owner-draw messages go to the hooks, the key and character messages to
  // VKeyToItem and CharToItem (their answer the result).
  bool OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

  using CWindow::Create;
  // With the caller's style.
  virtual bool Create(int64_t style, const CRect* rect, HWND parent, int32_t id, TBorderStyle border);
  virtual bool Create(int64_t style, const CRect* rect, CWindow* parent, int32_t id, TBorderStyle border);
  // A child list 0x54000501: notifying, no integral height, wanting keyboard input.
  virtual bool Create(const CRect* rect, HWND parent, int32_t id, TBorderStyle border);
  virtual bool Create(const CRect* rect, CWindow* parent, int32_t id, TBorderStyle border);
  // Owner drawing: nothing here (CompareItem answers 0); derived lists draw.
  virtual void DrawItem(DRAWITEMSTRUCT*) {}
  virtual void MeasureItem(MEASUREITEMSTRUCT*) {}
  virtual int CompareItem(COMPAREITEMSTRUCT*) { return 0; }
  virtual void DeleteItem(DELETEITEMSTRUCT*) {}
  // The default processing of the current message.
  virtual int VKeyToItem(uint32_t key, uint32_t caretIndex);
  virtual int CharToItem(uint32_t character, uint32_t caretIndex);

  // --- one-message members ---
  int GetCount();
  bool IsSelected(int index);
  // -1 for a list without multiple selection.
  int GetSelCount();
  // -1 without a selection.
  int GetSelection();
  int GetTopIndex();
  int SetTopIndex(int index);
  void* GetData(int index);
  void SetData(int index, void* data);
  int SetItemHeight(int index, uint32_t height);
  int GetItemHeight(int index);
  void SetHorizontalExtent(uint32_t extent);
  uint32_t GetHorizontalExtent();
  // The first item from start on whose whole text is the text (without case).
  int FindString(const char16_t* text, int start);
  int SelectString(int start, const char16_t* text);
  void Delete(uint32_t index);
  void Reset();

  // --- members with logic of their own ---
  bool IsMultiSelect();
  void SetMultiselect(bool on);
  // Selects or deselects the item in a multiple-selection list; makes it the
  // selection of a single-selection list (select is not used there).
  void SetSelection(int index, bool select);
  // The selected items into indexes (emptied first); their number.
  int GetSelections(CVector<int>& indexes);
  // Deselects every selected item of a multiple-selection list; a single-selection
  // list is left as it is.
  void UnselectAll();
  // The control's answer; the item's rectangle in client coordinates into rect.
  int GetItemRect(int index, CRect* rect);
  CString GetText(int index);
  void Append(const char16_t* text, void* data);
  void Insert(int index, const char16_t* text, void* data);
};

}  // namespace gnx

// CTabCtrl: the wrapper of the platform's tab control ("SysTabControl32"), a row of
// tabs whose pages the owner manages. Members without logic send one tab message and
// answer the reply (a bool result: the reply is not 0). Main thread only.
#pragma once

#include <cstdint>

#include "gnxforms/size.h"
#include "gnxforms/window.h"
#include "platform/tab_control.h"

namespace gnx {

class CTabCtrl : public CWindow {
 public:
  CTabCtrl() = default;
  // Destroys the platform window when it still exists.
  ~CTabCtrl() override;

  // The draw message goes to DrawItem.
  bool OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  GNX_DECLARE_MESSAGE_MAP()

  using CWindow::Create;
  // Asks the library for the tab control's classes, then creates the control
  // (0x54000000: child, visible, clip siblings).
  virtual bool Create(const CRect* rect, CWindow* parent, int32_t id, TBorderStyle border);
  virtual void DrawItem(DRAWITEMSTRUCT*) {}

  uint32_t GetImageList();
  uint32_t SetImageList(uint32_t list);
  int GetItemCount();
  bool DeleteItem(int index);
  bool DeleteAllItems();
  bool GetItemRect(int index, RECT* rect);
  int GetCurSel();
  int SetCurSel(int index);
  int HitTest(TCHITTESTINFO* info);
  bool SetItemExtra(int bytes);
  void AdjustRect(bool larger, RECT* rect);
  void RemoveImage(int index);
  void SetPadding(const CSize& size);
  int GetRowCount();
  int GetCurFocus();
  void SetCurFocus(int index);
  int SetMinTabWidth(int width);
  void DeselectAll(bool excludeFocus);
  bool HighlightItem(int index, bool on);
  uint64_t SetExtendedStyle(uint64_t style, uint64_t mask);
  uint64_t GetExtendedStyle();
  bool GetItem(int index, TCITEMW* item);
  bool SetItem(int index, TCITEMW* item);
  int32_t InsertItem(int index, TCITEMW* item);

  // Item records made here: mask, text, image and data (and state with its mask).
  int32_t InsertItem(uint32_t mask, int index, const char16_t* text, int image, LPARAM data);
  int32_t InsertItem(uint32_t mask, int index, const char16_t* text, int image, LPARAM data, uint64_t state,
                     uint64_t stateMask);
  int32_t InsertItem(int index, const char16_t* text);
  int32_t InsertItem(int index, const char16_t* text, int image);
  uint64_t GetItemState(int index, uint64_t mask);
  bool SetItemState(int index, uint64_t mask, uint64_t state);
  // The size before, unpacked from the reply's halves.
  CSize SetItemSize(const CSize& size);

  // Lets go of the image list, then the window's own handling.
  void OnDestroy();
};

}  // namespace gnx

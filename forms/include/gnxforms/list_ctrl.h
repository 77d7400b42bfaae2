// CListCtrl: the wrapper of the platform's list view ("SysListView32"), created in
// report view.
//
// Members without logic of their own send one message to the control (a bool result
// is an answer other than 0); before the window exists they get 0. Items are set and
// inserted by their fields, texts of any sub-item come back as strings of at most 511
// units, and the view style switch remembers the bits it set. Item data is
// pointer-sized. Main thread only.
#pragma once

#include <cstdint>

#include "gnx/string.h"
#include "gnxforms/size.h"
#include "gnxforms/window.h"
#include "gnxgraphics/bitmap.h"
#include "platform/list_view.h"

namespace gnx {

class CTextCtrl;

class CListCtrl : public CWindow {
 public:
  // List-view style bits of the view kinds.
  enum TViewStyle : uint32_t { kIconView = 0x0, kReportView = 0x1, kSmallIconView = 0x2, kListView = 0x3 };
  // The platform's automatic column widths.
  enum TAutoSizeStyle : int32_t { kAutoSize = -1, kAutoSizeUseHeader = -2 };

  CListCtrl() = default;
  ~CListCtrl() override = default;

  // Adds or removes LVS_OWNERDRAWFIXED when it differs from GetOwnerDraw.
  void SetOwnerDraw(bool on) override;
  bool GetOwnerDraw() override;
  // The draw message goes to DrawItem.
  bool OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  GNX_DECLARE_MESSAGE_MAP()

  using CWindow::Create;
  // A report view 0x50800001 titled "".
  virtual bool Create(const CRect* rect, HWND parent, int32_t id, TBorderStyle border);
  virtual bool Create(const CRect* rect, CWindow* parent, int32_t id, TBorderStyle border);
  virtual void DrawItem(DRAWITEMSTRUCT*) {}

  // --- one-message members ---
  uint32_t GetBkColor();
  bool SetBkColor(uint32_t colour);
  HIMAGELIST GetImageList(int type);
  // The list the control had.
  HIMAGELIST SetImageList(HIMAGELIST list, int type);
  int GetItemCount();
  bool DeleteItem(int index);
  bool DeleteAllItems();
  uint32_t GetCallbackMask();
  bool SetCallbackMask(uint32_t mask);
  int GetNextItem(int start, uint32_t flags);
  bool GetItemPosition(int index, POINT* point);
  int HitTest(LVHITTESTINFO* record);
  bool EnsureVisible(int index, bool partial);
  bool RedrawItems(int first, int last);
  bool Arrange(uint32_t code);
  // The object of the label editor; null when there is none.
  CTextCtrl* GetTextControl();
  bool DeleteColumn(int column);
  int GetColumnWidth(int column);
  bool SetColumnWidth(int column, int width);
  // The style's value goes as the column's width.
  void SetAutoSizeColumn(int column, TAutoSizeStyle style);
  // A new bitmap over the control's drag image, owned by the caller; null when the
  // control makes none.
  CBitmap* CreateDragImage(int index, POINT* point);
  bool GetViewRect(RECT* rect);
  uint32_t GetTextColor();
  bool SetTextColor(uint32_t colour);
  uint32_t GetTextBkColor();
  bool SetTextBkColor(uint32_t colour);
  int GetTopIndex();
  int GetCountPerPage();
  bool GetOrigin(POINT* point);
  bool Update(int index);
  bool SetItemState(int index, LVITEMW* item);
  uint32_t GetItemState(int index, uint32_t mask);
  void SetItemCount(int count);
  bool SetItemCountEx(int count, uint32_t flags);
  bool SortItems(PFNLVCOMPARE compare, LPARAM data);
  bool SetItemPosition(int index, POINT point);
  uint32_t GetSelectedCount();
  // The spacing before.
  CSize SetIconSpacing(int cx, int cy);
  CSize SetIconSpacing(const CSize& size);
  int GetSelectionMark();
  int SetSelectionMark(int index);
  bool GetItem(LVITEMW* item);
  bool SetItem(LVITEMW* item);
  int InsertItem(LVITEMW* item);
  int FindItem(LVFINDINFOW* find, int start);
  int GetStringWidth(const char16_t* text);
  bool GetColumn(int column, LVCOLUMNW* record);
  bool SetColumn(int column, LVCOLUMNW* record);
  int InsertColumn(int column, LVCOLUMNW* record);
  // As GetTextControl.
  CTextCtrl* EditLabel(int index);

  // --- members with logic of their own ---
  // Columns 0, 1, 2 ... asked for until the control refuses one.
  int GetColumnCount();
  // Sub-item 0 with these fields; the new item's index, or -1.
  int InsertItem(uint32_t mask, int index, const char16_t* text, uint32_t state, uint32_t stateMask, int image,
                 LPARAM data);
  int InsertItem(int index, const char16_t* text);
  int InsertItem(int index, const char16_t* text, int image);
  bool SetItem(int index, int subItem, uint32_t mask, const char16_t* text, int image, uint32_t state,
               uint32_t stateMask, LPARAM data, int indent);
  bool SetItem(int index, int subItem, uint32_t mask, const char16_t* text, int image, uint32_t state,
               uint32_t stateMask, LPARAM data);
  bool SetItemData(int index, LPARAM data);
  bool SetItemState(int index, uint32_t state, uint32_t mask);
  bool SetItemText(int index, int subItem, const char16_t* text);
  // At most the first 511 units of the sub-item's text.
  CString GetItemText(int index, int subItem);
  // Into the caller's buffer of size units; the length copied.
  int GetItemText(int index, int subItem, char16_t* buffer, int size);
  LPARAM GetItemData(int index);
  // Alignment 0-2 gives the format and the width; any other value a left column of
  // the control's default width. Sub-item -1: none given.
  int InsertColumn(int column, const char16_t* heading, TAlignment alignment, int width, int subItem);
  // The item under the point; its flags into flags when not null.
  int HitTest(const CPoint& point, uint32_t* flags);
  // The part code (LVIR_*) of the item; rect is left as it was when the control refuses.
  bool GetItemRect(int index, CRect* rect, uint32_t code);
  bool GetSubItemRect(int index, int subItem, int code, CRect& rect);
  bool Scroll(const CSize& size);
  // Replaces the view bits this call set last with the new ones and repaints.
  void SetViewStyle(TViewStyle style);
  TViewStyle GetViewStyle() const { return m_ViewStyle; }
  void RemoveImageList(int) {}

 private:
  TViewStyle m_ViewStyle = kIconView;
};

}  // namespace gnx

// CTreeCtrl: the wrapper of the platform's tree view ("SysTreeView32").
//
// Members without logic of their own send one message to the control; before the
// window exists they get 0. Besides them the tree inserts items at a place or a
// position among a parent's children, reads texts of any length, hit-tests by the
// items' text rectangles and keeps a multiple selection of its own: with the switch
// on, Ctrl-clicks add items to a list of selected items that carry the tree's selected
// state. Item handles and item data are pointer-sized. Main thread only.
#pragma once

#include <cstdint>

#include "gnx/buffer.h"
#include "gnx/string.h"
#include "gnxforms/window.h"
#include "platform/tree_view.h"

namespace gnx {

class CTextCtrl;

class CTreeCtrl : public CWindow {
 public:
  CTreeCtrl();
  ~CTreeCtrl() override = default;

  void SetBackgroundColor(uint32_t colour) override { CWindow::SetBackgroundColor(colour); }
  uint32_t GetBackgroundColor() override { return CWindow::GetBackgroundColor(); }
  // The window is going: the selection list names items of no control any more.
  void PostNcDestroy() override;
  GNX_DECLARE_MESSAGE_MAP()

  using CWindow::Create;
  // 0x54800007: border, buttons, lines, lines at the root.
  virtual bool Create(const CRect* rect, HWND parent, int32_t id, TBorderStyle border);
  virtual bool Create(const CRect* rect, CWindow* parent, int32_t id, TBorderStyle border);

  // --- one-message members ---
  bool GetItem(TVITEMW* item);
  bool SetItem(TVITEMW* item);
  bool DeleteItem(HTREEITEM item);
  bool Expand(HTREEITEM item, bool expand);
  uint32_t GetCount();
  uint32_t GetIndent();
  void SetIndent(uint32_t indent);
  HIMAGELIST GetImageList(int type);
  void SetImageList(HIMAGELIST list, int type);
  HTREEITEM GetNextItem(HTREEITEM item, uint32_t relation);
  HTREEITEM GetRootItem();
  HTREEITEM GetNextSiblingItem(HTREEITEM item);
  HTREEITEM GetNextChild(HTREEITEM item);
  HTREEITEM GetPrevSiblingItem(HTREEITEM item);
  // The item's first child.
  HTREEITEM GetTopWindow(HTREEITEM item);
  HTREEITEM GetParentItem(HTREEITEM item);
  HTREEITEM GetFirstVisibleItem();
  HTREEITEM GetNextVisibleItem(HTREEITEM item);
  HTREEITEM GetPrevVisibleItem(HTREEITEM item);
  // The caret item.
  HTREEITEM GetSelectedItem();
  bool SelectItem(HTREEITEM item);
  bool SelectDropTarget(HTREEITEM item);
  bool SelectSetFirstVisible(HTREEITEM item);
  uint32_t GetVisibleCount();
  // The item under the point (client coordinates); its flags into flags when not null.
  HTREEITEM HitTest(const CPoint& point, uint32_t* flags);
  bool SortChildren(HTREEITEM item);
  bool EnsureVisible(HTREEITEM item);
  // The object of the label editor; null when there is none.
  CTextCtrl* GetTextCtrl();
  CTextCtrl* EditLabel(HTREEITEM item);

  // --- item fields (false: the control refused, its answer 0) ---
  uint32_t GetItemState(HTREEITEM item, uint32_t mask);
  void* GetItemData(HTREEITEM item);
  // The two outputs only on success.
  bool GetItemImage(HTREEITEM item, int& image, int& selectedImage);
  bool ItemHasChildren(HTREEITEM item);
  void SetItemHasChildren(HTREEITEM item, bool has);
  bool SetItemText(HTREEITEM item, const char16_t* text);
  bool SetItemImage(HTREEITEM item, int image, int selectedImage);
  bool SetItemState(HTREEITEM item, uint32_t state, uint32_t mask);
  bool SetItemData(HTREEITEM item, void* data);

  // --- styles ---
  void SetHasButtons(bool on) { SetStyleBit(TVS_HASBUTTONS, on); }
  bool GetHasButtons() const { return (GetStyle() & TVS_HASBUTTONS) != 0; }
  void SetShowLines(bool on) { SetStyleBit(TVS_HASLINES, on); }
  bool GetShowLines() const { return (GetStyle() & TVS_HASLINES) != 0; }
  void SetLinesAtRoot(bool on) { SetStyleBit(TVS_LINESATROOT, on); }
  bool GetLinesAtRoot() const { return (GetStyle() & TVS_LINESATROOT) != 0; }
  void SetShowSelAlways(bool on) { SetStyleBit(TVS_SHOWSELALWAYS, on); }
  bool GetShowSelAlways() const { return (GetStyle() & TVS_SHOWSELALWAYS) != 0; }

  // --- items with logic of their own ---
  // The whole text, however long; false when the control refused.
  bool GetItemText(HTREEITEM item, CString& text);
  // The item handle goes in the rectangle's first word; rect takes what the control
  // answered, also when it refused.
  bool GetItemRect(HTREEITEM item, CRect* rect, bool textOnly);
  bool GetBoundingRect(HTREEITEM item, CRect* rect, bool textOnly);
  // The visible item whose text rectangle holds the point, edges included; null when none.
  HTREEITEM ItemFromPoint(const CPoint& point);
  // Insertion: a null text, image -1, selected image -1 or data null leave that field out;
  // null when nothing was inserted.
  HTREEITEM AddRoot(const char16_t* text, int image = -1, int selectedImage = -1, void* data = nullptr);
  HTREEITEM PrependItem(HTREEITEM parent, const char16_t* text, int image = -1, int selectedImage = -1,
                        void* data = nullptr);
  HTREEITEM InsertItem(HTREEITEM parent, HTREEITEM after, const char16_t* text, int image = -1,
                       int selectedImage = -1, void* data = nullptr);
  HTREEITEM AppendItem(HTREEITEM parent, const char16_t* text, int image = -1, int selectedImage = -1,
                       void* data = nullptr);
  // As the (position + 1)-th child; position = the number of children appends, more
  // inserts nothing.
  HTREEITEM InsertItem(HTREEITEM parent, uint32_t position, const char16_t* text, int image = -1,
                       int selectedImage = -1, void* data = nullptr);
  // Null when the item has no children.
  HTREEITEM GetLastChild(HTREEITEM item);
  // True when the tree is empty at the end.
  bool DeleteAllItems();
  void RemoveImageList(int type);

  // --- multiple selection ---
  void SetMultipleSelection(bool on) { m_MultipleSelection = on ? 1 : 0; }
  bool GetMultipleSelection() const { return m_MultipleSelection != 0; }
  // The selected bit; inverted while the multiple selection is on.
  bool IsItemSelected(HTREEITEM item);
  // A new buffer (the caller's) of the listed items in order; the caret alone when
  // the list is empty.
  CBuffer<HTREEITEM>* GetSelectedItems();
  // The visible items from first to last (either order) selected and listed, the caret
  // last (now the caret) first; false when neither is visible.
  bool SelectItems(HTREEITEM first, HTREEITEM last);
  // Sets the item's selected bit and lists it; true.
  bool AppendToSelection(HTREEITEM item);
  // Not for the caret; otherwise clears the bit and unlists the item once; true.
  bool RemoveFromSelection(HTREEITEM item);
  // Clears the selected bit of the top-level items and empties the list.
  void ClearSelection();

  // Ctrl-clicks add to the multiple selection or take from it; a plain click leaves
  // only the clicked item.
  void OnLButtonDown(WPARAM flags, CPoint point);
  // A caret moved otherwise than by the stylus leaves only the new caret listed.
  void OnSelChanged(NMHDR* header, LRESULT* result);

 private:
  // Insertion record for parent and place; null when the control refused.
  HTREEITEM Insert(HTREEITEM parent, HTREEITEM after, const char16_t* text, int image, int selectedImage,
                   void* data);
  void SetStyleBit(uint32_t bit, bool on);
  bool SetSelectedBit(HTREEITEM item, bool on);
  // Drops the listed items the control no longer has.
  void DropDeletedItems();

  CBuffer<HTREEITEM> m_Selection;
  int32_t m_MultipleSelection;

  GNX_MEMBERS(CTreeCtrl);
};

}  // namespace gnx

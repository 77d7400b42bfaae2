// The tree view's wrapper: one-message members, item fields, insertion at a place or a
// position, texts of any length, hit testing by text rectangles and the multiple
// selection kept in the object.
#include "gnxforms/tree_ctrl.h"

#include <cstring>
#include <string>

#include "gnxforms/text_ctrl.h"
#include "gnxgraphics/point.h"
#include "gnxgraphics/rect.h"
#include "platform/focus.h"

namespace gnx {

namespace {

// Drives the platform's tree view through window messages, with item fields passed in zeroed
// TVITEMW records and the various insertions ending in Insert. The tree view itself knows one
// caret item, so multiple selection is built on top: m_Selection lists the handles, and the
// TVIS_SELECTED bit shows them on screen. Mouse clicks update both in OnLButtonDown, and caret
// changes from the keyboard or from code do so in OnSelChanged. Handles on the list can outlive
// their items, so the members that rely on it call DropDeletedItems first.
constexpr int64_t kTreeCtrlStyle = 0x54800007;  // child, visible, clip siblings, border, buttons, lines, at root
constexpr int kFirstTextCapacity = 128;         // doubled before the first try

LPARAM Handle(HTREEITEM item) { return reinterpret_cast<LPARAM>(item); }
HTREEITEM Item(LRESULT answer) { return reinterpret_cast<HTREEITEM>(answer); }
// Gives null when the window's object is not a CTextCtrl, so callers of GetTextCtrl and EditLabel
// have to check.
CTextCtrl* TextCtrlOf(LRESULT answer) { return dynamic_cast<CTextCtrl*>(CWindow::FromHandle(static_cast<HWND>(answer))); }
// The top bit of the 16-bit answer means the key is down, which makes the value negative.
// GetKeyState reports the key as it was for the message being handled, not at this instant.
bool CtrlDown() { return ::GetKeyState(VK_CONTROL) < 0; }

}  // namespace

GNX_BEGIN_MESSAGE_MAP(CTreeCtrl, CWindow)
  GNX_ON_MESSAGE(WM_LBUTTONDOWN, kSigMouse, OnLButtonDown)
  GNX_ON_NOTIFY_REFLECT(TVN_SELCHANGEDW, OnSelChanged)
GNX_END_MESSAGE_MAP()

GNX_MEMBER_TABLE(CTreeCtrl) { return {}; }  // its descriptor lists no fields

// Starts in single selection, where the tree view's own caret is the whole selection.
CTreeCtrl::CTreeCtrl() : m_MultipleSelection(0) {}

bool CTreeCtrl::Create(const CRect* rect, HWND parent, int32_t id, TBorderStyle border) {
  return DoCreateWnd(kTreeCtrlStyle, 0, WC_TREEVIEWW, nullptr, rect, parent, id, border);
}

bool CTreeCtrl::Create(const CRect* rect, CWindow* parent, int32_t id, TBorderStyle border) {
  return DoCreateWnd(kTreeCtrlStyle, 0, WC_TREEVIEWW, nullptr, rect, parent, id, border);
}

void CTreeCtrl::PostNcDestroy() {
  // A control made again hands out its item handles from the start.
  m_Selection.Clear();
  CWindow::PostNcDestroy();
}

// --- one-message members ---

bool CTreeCtrl::GetItem(TVITEMW* item) { return SendMessageW(TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(item)) != 0; }
bool CTreeCtrl::SetItem(TVITEMW* item) { return SendMessageW(TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(item)) != 0; }
bool CTreeCtrl::DeleteItem(HTREEITEM item) { return SendMessageW(TVM_DELETEITEM, 0, Handle(item)) != 0; }
bool CTreeCtrl::Expand(HTREEITEM item, bool expand) {
  return SendMessageW(TVM_EXPAND, expand ? TVE_EXPAND : TVE_COLLAPSE, Handle(item)) != 0;
}
uint32_t CTreeCtrl::GetCount() { return static_cast<uint32_t>(SendMessageW(TVM_GETCOUNT)); }
uint32_t CTreeCtrl::GetIndent() { return static_cast<uint32_t>(SendMessageW(TVM_GETINDENT)); }
void CTreeCtrl::SetIndent(uint32_t indent) { SendMessageW(TVM_SETINDENT, indent); }
HIMAGELIST CTreeCtrl::GetImageList(int type) {
  return static_cast<HIMAGELIST>(SendMessageW(TVM_GETIMAGELIST, static_cast<WPARAM>(type)));
}
void CTreeCtrl::SetImageList(HIMAGELIST list, int type) {
  SendMessageW(TVM_SETIMAGELIST, static_cast<WPARAM>(type), static_cast<LPARAM>(list));
}
HTREEITEM CTreeCtrl::GetNextItem(HTREEITEM item, uint32_t relation) {
  return Item(SendMessageW(TVM_GETNEXTITEM, relation, Handle(item)));
}
HTREEITEM CTreeCtrl::GetRootItem() { return GetNextItem(nullptr, TVGN_ROOT); }
HTREEITEM CTreeCtrl::GetNextSiblingItem(HTREEITEM item) { return GetNextItem(item, TVGN_NEXT); }
// The same step as GetNextSiblingItem: item is the child reached last, not the parent. Start a
// walk over children with GetTopWindow, which answers the first child.
HTREEITEM CTreeCtrl::GetNextChild(HTREEITEM item) { return GetNextItem(item, TVGN_NEXT); }
HTREEITEM CTreeCtrl::GetPrevSiblingItem(HTREEITEM item) { return GetNextItem(item, TVGN_PREVIOUS); }
HTREEITEM CTreeCtrl::GetTopWindow(HTREEITEM item) { return GetNextItem(item, TVGN_CHILD); }
HTREEITEM CTreeCtrl::GetParentItem(HTREEITEM item) { return GetNextItem(item, TVGN_PARENT); }
HTREEITEM CTreeCtrl::GetFirstVisibleItem() { return GetNextItem(nullptr, TVGN_FIRSTVISIBLE); }
HTREEITEM CTreeCtrl::GetNextVisibleItem(HTREEITEM item) { return GetNextItem(item, TVGN_NEXTVISIBLE); }
HTREEITEM CTreeCtrl::GetPrevVisibleItem(HTREEITEM item) { return GetNextItem(item, TVGN_PREVIOUSVISIBLE); }
HTREEITEM CTreeCtrl::GetSelectedItem() { return GetNextItem(nullptr, TVGN_CARET); }
bool CTreeCtrl::SelectItem(HTREEITEM item) { return SendMessageW(TVM_SELECTITEM, TVGN_CARET, Handle(item)) != 0; }
bool CTreeCtrl::SelectDropTarget(HTREEITEM item) {
  return SendMessageW(TVM_SELECTITEM, TVGN_DROPHILITE, Handle(item)) != 0;
}
bool CTreeCtrl::SelectSetFirstVisible(HTREEITEM item) {
  return SendMessageW(TVM_SELECTITEM, TVGN_FIRSTVISIBLE, Handle(item)) != 0;
}
uint32_t CTreeCtrl::GetVisibleCount() { return static_cast<uint32_t>(SendMessageW(TVM_GETVISIBLECOUNT)); }
// Leaves the test to the tree view, which also answers for an item's button, icon or indent and
// tells them apart in flags. ItemFromPoint accepts the text rectangle alone.
HTREEITEM CTreeCtrl::HitTest(const CPoint& point, uint32_t* flags) {
  TVHITTESTINFO record{};
  record.pt = POINT{point.GetX(), point.GetY()};
  const HTREEITEM item = Item(SendMessageW(TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&record)));
  if (flags) *flags = record.flags;
  return item;
}
bool CTreeCtrl::SortChildren(HTREEITEM item) { return SendMessageW(TVM_SORTCHILDREN, 0, Handle(item)) != 0; }
bool CTreeCtrl::EnsureVisible(HTREEITEM item) { return SendMessageW(TVM_ENSUREVISIBLE, 0, Handle(item)) != 0; }
CTextCtrl* CTreeCtrl::GetTextCtrl() { return TextCtrlOf(SendMessageW(TVM_GETEDITCONTROL)); }
CTextCtrl* CTreeCtrl::EditLabel(HTREEITEM item) { return TextCtrlOf(SendMessageW(TVM_EDITLABELW, 0, Handle(item))); }

// --- item fields ---

uint32_t CTreeCtrl::GetItemState(HTREEITEM item, uint32_t mask) {
  TVITEMW record{};
  record.mask = TVIF_STATE;
  record.hItem = item;
  record.stateMask = mask;
  // The result is not checked: the record starts zeroed, so a failed call reads as no state bits
  // set.
  GetItem(&record);
  return record.state;
}

void* CTreeCtrl::GetItemData(HTREEITEM item) {
  TVITEMW record{};
  record.mask = TVIF_PARAM;
  record.hItem = item;
  GetItem(&record);
  // Null stands both for an item without data and for a failed call.
  return reinterpret_cast<void*>(record.lParam);
}

bool CTreeCtrl::GetItemImage(HTREEITEM item, int& image, int& selectedImage) {
  TVITEMW record{};
  record.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE;
  record.hItem = item;
  // On failure both references keep the values the caller gave them.
  if (!GetItem(&record)) return false;
  image = record.iImage;
  selectedImage = record.iSelectedImage;
  return true;
}

bool CTreeCtrl::ItemHasChildren(HTREEITEM item) {
  TVITEMW record{};
  record.mask = TVIF_CHILDREN;
  record.hItem = item;
  GetItem(&record);
  return record.cChildren != 0;
}

// Sets what the tree view believes about children, not the children themselves, so an item can
// show its button before anything has been inserted under it.
void CTreeCtrl::SetItemHasChildren(HTREEITEM item, bool has) {
  TVITEMW record{};
  record.mask = TVIF_CHILDREN;
  record.hItem = item;
  record.cChildren = has ? 1 : 0;
  SetItem(&record);
}

bool CTreeCtrl::SetItemText(HTREEITEM item, const char16_t* text) {
  TVITEMW record{};
  record.mask = TVIF_TEXT;
  record.hItem = item;
  // The record is shared with the reading message and so wants a writable pointer; setting the
  // text only reads it.
  record.pszText = const_cast<LPWSTR>(text);
  record.cchTextMax = text ? static_cast<int>(std::char_traits<char16_t>::length(text)) : 0;
  return SetItem(&record);
}

bool CTreeCtrl::SetItemImage(HTREEITEM item, int image, int selectedImage) {
  TVITEMW record{};
  record.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE;
  record.hItem = item;
  record.iImage = image;
  record.iSelectedImage = selectedImage;
  return SetItem(&record);
}

bool CTreeCtrl::SetItemState(HTREEITEM item, uint32_t state, uint32_t mask) {
  TVITEMW record{};
  record.mask = TVIF_STATE;
  record.hItem = item;
  record.state = state;
  record.stateMask = mask;
  return SetItem(&record);
}

bool CTreeCtrl::SetItemData(HTREEITEM item, void* data) {
  TVITEMW record{};
  record.mask = TVIF_PARAM;
  record.hItem = item;
  record.lParam = reinterpret_cast<LPARAM>(data);
  return SetItem(&record);
}

void CTreeCtrl::SetStyleBit(uint32_t bit, bool on) {
  if (on) {
    ModifyStyle(0, bit);
  } else {
    ModifyStyle(bit, 0);
  }
}

// --- items with logic of their own ---

bool CTreeCtrl::GetItemText(HTREEITEM item, CString& text) {
  CBuffer<char16_t> buffer;
  bool answered = false;
  // The tree view cuts a long text to the buffer without saying so, so a text that fills it counts
  // as cut. The first try has 256 units; a length of 255 leads to another with 512. A text of
  // exactly 255 also takes that second round, finds 255 instead of 511 and stops.
  for (uint32_t capacity = kFirstTextCapacity;;) {
    capacity *= 2;
    buffer.Clear();
    buffer.Resize(capacity * static_cast<uint32_t>(sizeof(char16_t)), true);
    TVITEMW record{};
    record.mask = TVIF_TEXT;
    record.hItem = item;
    record.pszText = buffer.GetBuffer();
    record.cchTextMax = static_cast<int>(capacity);
    answered = GetItem(&record);
    if (std::char_traits<char16_t>::length(buffer.GetBuffer()) != capacity - 1) break;
  }
  // The text is set even when the item could not be read, so only the returned flag tells a
  // failure from an empty label.
  text.SetBuffer(buffer.GetBuffer());
  return answered;
}

bool CTreeCtrl::GetItemRect(HTREEITEM item, CRect* rect, bool textOnly) {
  RECT r{};
  static_assert(sizeof(HTREEITEM) <= sizeof(RECT), "the item fits the rectangle");
  // TVM_GETITEMRECT takes the item's handle from the start of the same rectangle it fills in. With
  // 64-bit handles it covers left and top, and copying the bytes avoids writing through a pointer
  // of the wrong type.
  std::memcpy(&r, &item, sizeof item);
  const bool answered = SendMessageW(TVM_GETITEMRECT, textOnly ? 1 : 0, reinterpret_cast<LPARAM>(&r)) != 0;
  if (rect) {
    rect->SetValue(static_cast<TCoord>(r.left), static_cast<TCoord>(r.top), static_cast<TCoord>(r.right),
                   static_cast<TCoord>(r.bottom), false);
  }
  return answered;
}

bool CTreeCtrl::GetBoundingRect(HTREEITEM item, CRect* rect, bool textOnly) {
  return GetItemRect(item, rect, textOnly);
}

HTREEITEM CTreeCtrl::ItemFromPoint(const CPoint& point) {
  // The count is of rows that fit wholly in the window, whether or not there are items to fill
  // them. A short tree therefore ends the loop on a null item, before the count is reached.
  const uint32_t shown = GetVisibleCount();
  HTREEITEM item = GetFirstVisibleItem();
  for (uint32_t i = 0; i < shown && item; ++i, item = GetNextVisibleItem(item)) {
    CRect r;
    GetItemRect(item, &r, true);
    // All four edges count as inside.
    if (point.GetX() >= r.GetMinX() && point.GetX() <= r.GetMaxX() && point.GetY() >= r.GetMinY() &&
        point.GetY() <= r.GetMaxY()) {
      return item;
    }
  }
  return nullptr;
}

HTREEITEM CTreeCtrl::Insert(HTREEITEM parent, HTREEITEM after, const char16_t* text, int image, int selectedImage,
                            void* data) {
  TVINSERTSTRUCTW record{};
  // A null parent inserts at the top level, and a null place inserts before the other children.
  // AddRoot relies on both.
  record.hParent = parent ? parent : TVI_ROOT;
  record.hInsertAfter = after ? after : TVI_FIRST;
  TVITEMW& item = record.item;
  // The mask names the fields that carry a value. Anything the caller left out, a null text or
  // data or an image of -1, stays out of the mask, and the tree view uses its default.
  if (text) {
    item.mask |= TVIF_TEXT;
    item.pszText = const_cast<LPWSTR>(text);
  }
  if (image != -1) {
    item.mask |= TVIF_IMAGE;
    item.iImage = image;
  }
  if (selectedImage != -1) {
    item.mask |= TVIF_SELECTEDIMAGE;
    item.iSelectedImage = selectedImage;
  }
  if (data) {
    item.mask |= TVIF_PARAM;
    item.lParam = reinterpret_cast<LPARAM>(data);
  }
  return Item(SendMessageW(TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&record)));
}

HTREEITEM CTreeCtrl::AddRoot(const char16_t* text, int image, int selectedImage, void* data) {
  return Insert(nullptr, nullptr, text, image, selectedImage, data);
}

HTREEITEM CTreeCtrl::PrependItem(HTREEITEM parent, const char16_t* text, int image, int selectedImage, void* data) {
  return Insert(parent, TVI_FIRST, text, image, selectedImage, data);
}

HTREEITEM CTreeCtrl::InsertItem(HTREEITEM parent, HTREEITEM after, const char16_t* text, int image,
                                int selectedImage, void* data) {
  return Insert(parent, after, text, image, selectedImage, data);
}

HTREEITEM CTreeCtrl::AppendItem(HTREEITEM parent, const char16_t* text, int image, int selectedImage, void* data) {
  return Insert(parent, TVI_LAST, text, image, selectedImage, data);
}

HTREEITEM CTreeCtrl::InsertItem(HTREEITEM parent, uint32_t position, const char16_t* text, int image,
                                int selectedImage, void* data) {
  // There is no item to insert after at position 0, so it is handled before the walk.
  if (position == 0) return Insert(parent, TVI_FIRST, text, image, selectedImage, data);
  HTREEITEM next = parent && parent != TVI_ROOT ? GetTopWindow(parent) : GetRootItem();
  HTREEITEM before = nullptr;
  // Finds the sibling the new item goes after. With children A, B and C, position 2 stops with
  // before at B, so the new item lands between B and C. Position 3 ends after C, and position 4
  // meets a null next and returns null with nothing inserted.
  for (uint32_t step = 0; step < position; ++step) {
    if (!next) return nullptr;
    before = next;
    next = GetNextSiblingItem(next);
  }
  return Insert(parent, before, text, image, selectedImage, data);
}

HTREEITEM CTreeCtrl::GetLastChild(HTREEITEM item) {
  HTREEITEM child = GetTopWindow(item);
  if (!child) return nullptr;
  while (HTREEITEM next = GetNextSiblingItem(child)) child = next;
  return child;
}

bool CTreeCtrl::DeleteAllItems() {
  // Deleting a root item takes its whole subtree along, so each pass asks for the first root
  // afresh. Giving up on a failed deletion keeps the loop from meeting the same root for ever.
  while (HTREEITEM root = GetRootItem()) {
    if (!DeleteItem(root)) return false;
  }
  return true;
}

void CTreeCtrl::RemoveImageList(int type) {
  GetImageList(type);
  // Detaches the list from the tree view. Nothing here destroys it, so that stays with whoever
  // made it.
  SetImageList(0, type);
}

// --- multiple selection ---

bool CTreeCtrl::SetSelectedBit(HTREEITEM item, bool on) {
  return SetItemState(item, on ? TVIS_SELECTED : 0, TVIS_SELECTED);
}

void CTreeCtrl::DropDeletedItems() {
  // Runs from the end, so a deletion moves only entries that have already been looked at.
  for (uint32_t i = m_Selection.GetCount(); i-- > 0;) {
    TVITEMW record{};
    record.mask = TVIF_HANDLE;
    record.hItem = m_Selection.GetAt(i);
    // Asking for nothing but the handle is a plain test of existence: the call fails when the item
    // is gone.
    if (!GetItem(&record)) m_Selection.Delete(i);
  }
}

bool CTreeCtrl::IsItemSelected(HTREEITEM item) {
  TVITEMW record{};
  record.mask = TVIF_STATE | TVIF_HANDLE;
  record.hItem = item;
  record.stateMask = TVIS_SELECTED;
  GetItem(&record);
  const bool bit = (record.state & TVIS_SELECTED) != 0;
  return GetMultipleSelection() ? !bit : bit;
}

CBuffer<HTREEITEM>* CTreeCtrl::GetSelectedItems() {
  DropDeletedItems();
  if (m_Selection.GetCount() == 0) {
    // With an empty list the caret item is the selection. It is put on m_Selection itself and so
    // stays there after this call.
    if (HTREEITEM caret = GetSelectedItem()) m_Selection.Append(caret);
  }
  // A new buffer that the object keeps no pointer to, so the caller has to release it. Later
  // selection changes do not show in it.
  auto* items = new CBuffer<HTREEITEM>;
  for (uint32_t i = 0; i < m_Selection.GetCount(); ++i) items->Append(m_Selection.GetAt(i));
  return items;
}

bool CTreeCtrl::SelectItems(HTREEITEM first, HTREEITEM last) {
  HTREEITEM item = GetRootItem();
  // Looks in display order for whichever end comes first, switching off the bits of the items it
  // steps onto. If neither end turns up, the answer is false and m_Selection is unchanged, though
  // those bits are already off.
  while (item && item != first && item != last) {
    item = GetNextVisibleItem(item);
    if (item) SetSelectedBit(item, false);
  }
  if (!item) return false;
  // Moving the caret sends a change notification, and in multiple selection OnSelChanged then
  // rewrites m_Selection. The list must therefore be built after this call, not before.
  SelectItem(last);
  // The search stopped at one end, so the range closes at the other. For items A to E with first D
  // and last B, it stops at B and the end is D; with first B and last D the end is again D.
  const HTREEITEM end = item == first ? last : first;
  m_Selection.Clear();
  // The last item heads the list, and the others follow in display order. First B and last D give
  // D, B, C.
  m_Selection.Append(last);
  bool inRange = true;
  for (; item; item = GetNextVisibleItem(item)) {
    SetSelectedBit(item, inRange);
    if (inRange && item != last) m_Selection.Append(item);
    // Cleared after the end item has been handled, so that item is still in the range. Those below
    // it get their bit switched off.
    if (item == end) inRange = false;
  }
  return true;
}

bool CTreeCtrl::AppendToSelection(HTREEITEM item) {
  SetSelectedBit(item, true);
  // Nothing looks for the item first, so one that is already on the list would be there twice.
  m_Selection.Append(item);
  return true;
}

bool CTreeCtrl::RemoveFromSelection(HTREEITEM item) {
  DropDeletedItems();
  // The caret item stays selected, and the answer is still true.
  if (item == GetSelectedItem()) return true;
  SetSelectedBit(item, false);
  for (uint32_t i = 0; i < m_Selection.GetCount(); ++i) {
    if (m_Selection.GetAt(i) == item) {
      m_Selection.Delete(i);
      break;
    }
  }
  return true;
}

void CTreeCtrl::ClearSelection() {
  for (HTREEITEM item = GetRootItem(); item; item = GetNextSiblingItem(item)) {
    if (GetItemState(item, TVIS_SELECTED) & TVIS_SELECTED) SetSelectedBit(item, false);
  }
  m_Selection.Clear();
}

void CTreeCtrl::OnLButtonDown(WPARAM flags, CPoint point) {
  const bool ctrl = CtrlDown();
  // The caret must be read before the base class runs, because the tree view moves it while
  // handling the click. It matters only for a Ctrl click in multiple selection.
  HTREEITEM previous = ctrl && GetMultipleSelection() ? GetSelectedItem() : nullptr;
  CWindow::OnLButtonDown(flags, point);
  // The platform took the highlight from the caret it moved away from.
  if (previous) SetSelectedBit(previous, true);
  if (!GetMultipleSelection()) return;
  if (::GetFocus() != GetHandle()) SetFocus();
  const HTREEITEM item = ItemFromPoint(point);
  // A click beside the item texts leaves the list as it was.
  if (!item) return;
  DropDeletedItems();
  if (ctrl) {
    if (IsItemSelected(item)) {
      RemoveFromSelection(item);
    } else {
      AppendToSelection(item);
    }
  } else if (m_Selection.GetCount() != 0) {
    // A plain click starts the list again with the clicked item alone. When the list is empty it
    // stays so, and GetSelectedItems later fills in the caret.
    ClearSelection();
    AppendToSelection(item);
  }
}

void CTreeCtrl::OnSelChanged(NMHDR* header, LRESULT* result) {
  const auto* change = reinterpret_cast<const NMTREEVIEWW*>(header);
  // Mouse changes are left to OnLButtonDown, which knows about the Ctrl key. Any other cause, such
  // as the keyboard or a call to SelectItem, makes the new caret item the whole selection.
  if (change && GetMultipleSelection() && change->action != TVC_BYMOUSE) {
    ClearSelection();
    AppendToSelection(change->itemNew.hItem);
  }
  if (result) *result = 0;
}

}  // namespace gnx

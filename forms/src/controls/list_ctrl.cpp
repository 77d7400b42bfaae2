// The list view's wrapper: its one-message members, items and columns by fields,
// sub-item texts, the view style switch and owner drawing.
#include "gnxforms/list_ctrl.h"

#include "controls/control_support.h"
#include "gnxforms/text_ctrl.h"
#include "gnxgraphics/point.h"
#include "gnxgraphics/rect.h"

namespace gnx {

using controls::Hi;
using controls::Lo;
using controls::Pack;

namespace {

constexpr int64_t kListCtrlStyle = 0x50800001;  // child, visible, border, report view
// Counts the terminator, which is why GetItemText asks ReadText for one unit less.
constexpr int kItemTextCapacity = 512;           // GetItemText(index, sub-item) reads at most 511 units

WPARAM Index(int index) { return static_cast<WPARAM>(static_cast<intptr_t>(index)); }
// Passes a record by address. SendMessage returns only after the control has answered, so records
// on the caller's stack live long enough.
template <class T>
LPARAM Record(T* record) {
  return reinterpret_cast<LPARAM>(record);
}
// The platform's records declare their text pointer as writable even when the control only reads
// it. Use this for texts being sent, not for buffers to be filled.
LPWSTR Text(const char16_t* text) { return const_cast<LPWSTR>(text); }

void Store(const RECT& r, CRect& rect) {
  rect.SetValue(static_cast<TCoord>(r.left), static_cast<TCoord>(r.top), static_cast<TCoord>(r.right),
                static_cast<TCoord>(r.bottom), false);
}

// Null when there is no edit control, no wrapper object for its window, or a wrapper of another
// class, so callers of GetTextControl and EditLabel must test the answer.
CTextCtrl* TextCtrlOf(LRESULT answer) { return dynamic_cast<CTextCtrl*>(CWindow::FromHandle(static_cast<HWND>(answer))); }

}  // namespace

GNX_BEGIN_MESSAGE_MAP(CListCtrl, CWindow)
  GNX_ON_MESSAGE(WM_DESTROY, kSigVoid, OnDestroy)
GNX_END_MESSAGE_MAP()

bool CListCtrl::Create(const CRect* rect, HWND parent, int32_t id, TBorderStyle border) {
  return DoCreateWnd(kListCtrlStyle, 0, WC_LISTVIEWW, u"", rect, parent, id, border);
}

bool CListCtrl::Create(const CRect* rect, CWindow* parent, int32_t id, TBorderStyle border) {
  return DoCreateWnd(kListCtrlStyle, 0, WC_LISTVIEWW, u"", rect, parent, id, border);
}

void CListCtrl::SetOwnerDraw(bool on) {
  // Compares with the live window style rather than a stored flag, so asking for the present state
  // changes no style.
  if (on == GetOwnerDraw()) return;
  if (on) {
    ModifyStyle(0, LVS_OWNERDRAWFIXED);
  } else {
    ModifyStyle(LVS_OWNERDRAWFIXED, 0);
  }
}

bool CListCtrl::GetOwnerDraw() { return (GetStyle() & LVS_OWNERDRAWFIXED) != 0; }

// Hands an owner-draw request to DrawItem and stops there, leaving result unwritten. Other
// notifications go on to the base class.
bool CListCtrl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message == WM_DRAWITEM) {
    DrawItem(reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
    return true;
  }
  return CWindow::OnChildNotify(message, wParam, lParam, result);
}

// --- one-message members ---

uint32_t CListCtrl::GetBkColor() { return static_cast<uint32_t>(SendMessageW(LVM_GETBKCOLOR)); }
bool CListCtrl::SetBkColor(uint32_t colour) { return SendMessageW(LVM_SETBKCOLOR, 0, colour) != 0; }
HIMAGELIST CListCtrl::GetImageList(int type) {
  return static_cast<HIMAGELIST>(SendMessageW(LVM_GETIMAGELIST, Index(type)));
}
HIMAGELIST CListCtrl::SetImageList(HIMAGELIST list, int type) {
  return static_cast<HIMAGELIST>(SendMessageW(LVM_SETIMAGELIST, Index(type), static_cast<LPARAM>(list)));
}
int CListCtrl::GetItemCount() { return static_cast<int>(SendMessageW(LVM_GETITEMCOUNT)); }
// Items after the deleted one move down by one, so a loop that deletes several should run from the
// highest index to the lowest.
bool CListCtrl::DeleteItem(int index) { return SendMessageW(LVM_DELETEITEM, Index(index)) != 0; }
bool CListCtrl::DeleteAllItems() { return SendMessageW(LVM_DELETEALLITEMS) != 0; }
uint32_t CListCtrl::GetCallbackMask() { return static_cast<uint32_t>(SendMessageW(LVM_GETCALLBACKMASK)); }
bool CListCtrl::SetCallbackMask(uint32_t mask) { return SendMessageW(LVM_SETCALLBACKMASK, mask) != 0; }
// The search begins after start, so -1 includes the first item and the last answer can be passed
// back to continue. It ends with -1. Only the low word of flags is sent.
int CListCtrl::GetNextItem(int start, uint32_t flags) {
  return static_cast<int>(SendMessageW(LVM_GETNEXTITEM, Index(start), Lo(flags)));
}
bool CListCtrl::GetItemPosition(int index, POINT* point) {
  return SendMessageW(LVM_GETITEMPOSITION, Index(index), Record(point)) != 0;
}
// The control fills in the caller's record as well as answering the item, or -1 when the point is
// on none.
int CListCtrl::HitTest(LVHITTESTINFO* record) { return static_cast<int>(SendMessageW(LVM_HITTEST, 0, Record(record))); }
// With partial set, an item that already shows in part is good enough and the list does not
// scroll.
bool CListCtrl::EnsureVisible(int index, bool partial) {
  return SendMessageW(LVM_ENSUREVISIBLE, Index(index), partial ? 1 : 0) != 0;
}
// Marks the range, both ends included, for repainting. The drawing itself waits for the next paint
// message.
bool CListCtrl::RedrawItems(int first, int last) {
  return SendMessageW(LVM_REDRAWITEMS, Index(first), static_cast<LPARAM>(last)) != 0;
}
bool CListCtrl::Arrange(uint32_t code) { return SendMessageW(LVM_ARRANGE, code) != 0; }
CTextCtrl* CListCtrl::GetTextControl() { return TextCtrlOf(SendMessageW(LVM_GETEDITCONTROL)); }
bool CListCtrl::DeleteColumn(int column) { return SendMessageW(LVM_DELETECOLUMN, Index(column)) != 0; }
int CListCtrl::GetColumnWidth(int column) { return static_cast<int>(SendMessageW(LVM_GETCOLUMNWIDTH, Index(column))); }
// The width travels in the low word with zero above it, so it has to fit in 16 bits.
bool CListCtrl::SetColumnWidth(int column, int width) {
  return SendMessageW(LVM_SETCOLUMNWIDTH, Index(column), Pack(width, 0)) != 0;
}
// Uses the same message as SetColumnWidth, with the style value in the width's place. The control
// takes its special values as a request to measure the column itself.
void CListCtrl::SetAutoSizeColumn(int column, TAutoSizeStyle style) {
  SendMessageW(LVM_SETCOLUMNWIDTH, Index(column), Pack(style, 0));
}
CBitmap* CListCtrl::CreateDragImage(int index, POINT* point) {
  const auto image = static_cast<uint32_t>(SendMessageW(LVM_CREATEDRAGIMAGE, Index(index), Record(point)));
  if (image == 0) return nullptr;
  CBitmap* bitmap = new CBitmap;
  bitmap->AttachHandle(image);
  return bitmap;
}
bool CListCtrl::GetViewRect(RECT* rect) { return SendMessageW(LVM_GETVIEWRECT, 0, Record(rect)) != 0; }
uint32_t CListCtrl::GetTextColor() { return static_cast<uint32_t>(SendMessageW(LVM_GETTEXTCOLOR)); }
bool CListCtrl::SetTextColor(uint32_t colour) { return SendMessageW(LVM_SETTEXTCOLOR, 0, colour) != 0; }
uint32_t CListCtrl::GetTextBkColor() { return static_cast<uint32_t>(SendMessageW(LVM_GETTEXTBKCOLOR)); }
bool CListCtrl::SetTextBkColor(uint32_t colour) { return SendMessageW(LVM_SETTEXTBKCOLOR, 0, colour) != 0; }
int CListCtrl::GetTopIndex() { return static_cast<int>(SendMessageW(LVM_GETTOPINDEX)); }
int CListCtrl::GetCountPerPage() { return static_cast<int>(SendMessageW(LVM_GETCOUNTPERPAGE)); }
bool CListCtrl::GetOrigin(POINT* point) { return SendMessageW(LVM_GETORIGIN, 0, Record(point)) != 0; }
bool CListCtrl::Update(int index) { return SendMessageW(LVM_UPDATE, Index(index)) != 0; }
// The control reads only state and stateMask from the record. The overload taking plain numbers
// builds such a record and ends here.
bool CListCtrl::SetItemState(int index, LVITEMW* item) {
  return SendMessageW(LVM_SETITEMSTATE, Index(index), Record(item)) != 0;
}
uint32_t CListCtrl::GetItemState(int index, uint32_t mask) {
  return static_cast<uint32_t>(SendMessageW(LVM_GETITEMSTATE, Index(index), mask));
}
// On an ordinary list this only reserves room for that many items. On a virtual list it sets the
// number of items.
void CListCtrl::SetItemCount(int count) { SendMessageW(LVM_SETITEMCOUNT, Index(count)); }
bool CListCtrl::SetItemCountEx(int count, uint32_t flags) {
  return SendMessageW(LVM_SETITEMCOUNT, Index(count), flags) != 0;
}
// The comparison function receives the data values of two items, not their indexes, so each item
// needs distinguishing data before sorting. The data argument here is handed to it as its third
// parameter.
bool CListCtrl::SortItems(PFNLVCOMPARE compare, LPARAM data) {
  return SendMessageW(LVM_SORTITEMS, static_cast<WPARAM>(data), reinterpret_cast<LPARAM>(compare)) != 0;
}
bool CListCtrl::SetItemPosition(int index, POINT point) {
  // This form of the message takes the address of a point with full 32-bit coordinates, so large
  // positions are not cut to words. The by-value parameter serves as that point.
  return SendMessageW(LVM_SETITEMPOSITION32, Index(index), Record(&point)) != 0;
}
uint32_t CListCtrl::GetSelectedCount() { return static_cast<uint32_t>(SendMessageW(LVM_GETSELECTEDCOUNT)); }
CSize CListCtrl::SetIconSpacing(int cx, int cy) {
  // The answer is the spacing before the change, packed as two words. An answer of 0x0050004B
  // gives a width of 75 and a height of 80.
  const LRESULT before = SendMessageW(LVM_SETICONSPACING, 0, Pack(cx, cy));
  return CSize(static_cast<int32_t>(Lo(before)), static_cast<int32_t>(Hi(before)));
}
CSize CListCtrl::SetIconSpacing(const CSize& size) { return SetIconSpacing(size.GetWidth(), size.GetHeight()); }
int CListCtrl::GetSelectionMark() { return static_cast<int>(SendMessageW(LVM_GETSELECTIONMARK)); }
// The index goes in the second argument, unlike most item messages, and the first stays zero. The
// answer is the previous mark, with -1 for none.
int CListCtrl::SetSelectionMark(int index) {
  return static_cast<int>(SendMessageW(LVM_SETSELECTIONMARK, 0, static_cast<LPARAM>(index)));
}
bool CListCtrl::GetItem(LVITEMW* item) { return SendMessageW(LVM_GETITEMW, 0, Record(item)) != 0; }
bool CListCtrl::SetItem(LVITEMW* item) { return SendMessageW(LVM_SETITEMW, 0, Record(item)) != 0; }
int CListCtrl::InsertItem(LVITEMW* item) { return static_cast<int>(SendMessageW(LVM_INSERTITEMW, 0, Record(item))); }
// The search begins after start, so -1 covers the list from its first item. No match gives -1.
int CListCtrl::FindItem(LVFINDINFOW* find, int start) {
  return static_cast<int>(SendMessageW(LVM_FINDITEMW, Index(start), Record(find)));
}
int CListCtrl::GetStringWidth(const char16_t* text) {
  return static_cast<int>(SendMessageW(LVM_GETSTRINGWIDTHW, 0, reinterpret_cast<LPARAM>(text)));
}
bool CListCtrl::GetColumn(int column, LVCOLUMNW* record) {
  return SendMessageW(LVM_GETCOLUMNW, Index(column), Record(record)) != 0;
}
bool CListCtrl::SetColumn(int column, LVCOLUMNW* record) {
  return SendMessageW(LVM_SETCOLUMNW, Index(column), Record(record)) != 0;
}
int CListCtrl::InsertColumn(int column, LVCOLUMNW* record) {
  return static_cast<int>(SendMessageW(LVM_INSERTCOLUMNW, Index(column), Record(record)));
}
CTextCtrl* CListCtrl::EditLabel(int index) { return TextCtrlOf(SendMessageW(LVM_EDITLABELW, Index(index))); }

// --- members with logic of their own ---

int CListCtrl::GetColumnCount() {
  int count = 0;
  for (;; ++count) {
    LVCOLUMNW column{};
    // The width needs no text buffer, which makes it a simple field to probe with.
    column.mask = LVCF_WIDTH;
    if (!GetColumn(count, &column)) return count;
  }
}

// Fills a record in the platform's field order and sends it. The mask decides which fields the
// control reads, so a value whose bit is absent has no effect. The sub-item stays 0, because
// insertion makes whole items and SetItemText fills the further columns.
int CListCtrl::InsertItem(uint32_t mask, int index, const char16_t* text, uint32_t state, uint32_t stateMask,
                          int image, LPARAM data) {
  LVITEMW item{mask, index, 0, state, stateMask, Text(text), 0, image, data, 0};
  return InsertItem(&item);
}

// The zeros are placeholders that the control does not read, because the mask names the text
// alone.
int CListCtrl::InsertItem(int index, const char16_t* text) { return InsertItem(LVIF_TEXT, index, text, 0, 0, 0, 0); }

int CListCtrl::InsertItem(int index, const char16_t* text, int image) {
  return InsertItem(LVIF_TEXT | LVIF_IMAGE, index, text, 0, 0, image, 0);
}

// Changes only the fields named in mask. The shorter overload sends an indent of 0, which counts
// only if the mask includes the indent bit.
bool CListCtrl::SetItem(int index, int subItem, uint32_t mask, const char16_t* text, int image, uint32_t state,
                        uint32_t stateMask, LPARAM data, int indent) {
  LVITEMW item{mask, index, subItem, state, stateMask, Text(text), 0, image, data, indent};
  return SetItem(&item);
}

bool CListCtrl::SetItem(int index, int subItem, uint32_t mask, const char16_t* text, int image, uint32_t state,
                        uint32_t stateMask, LPARAM data) {
  return SetItem(index, subItem, mask, text, image, state, stateMask, data, 0);
}

// The mask names only the data field, so the null text and zero state leave the item's text and
// state as they were. Data belongs to the item, hence sub-item 0.
bool CListCtrl::SetItemData(int index, LPARAM data) { return SetItem(index, 0, LVIF_PARAM, nullptr, 0, 0, 0, data); }

// Only the bits in mask change. With state 2 and mask 3 the item becomes selected and loses the
// focus mark, while its other state bits stay.
bool CListCtrl::SetItemState(int index, uint32_t state, uint32_t mask) {
  LVITEMW item{};
  item.state = state;
  item.stateMask = mask;
  return SetItemState(index, &item);
}

bool CListCtrl::SetItemText(int index, int subItem, const char16_t* text) {
  LVITEMW item{};
  item.iSubItem = subItem;
  item.pszText = Text(text);
  return SendMessageW(LVM_SETITEMTEXTW, Index(index), Record(&item)) != 0;
}

// A text longer than 511 units comes back cut to that length. Callers that need more can pass
// their own buffer to the other overload.
CString CListCtrl::GetItemText(int index, int subItem) {
  return controls::ReadText(kItemTextCapacity - 1,
                            [&](char16_t* buffer) { GetItemText(index, subItem, buffer, kItemTextCapacity); });
}

int CListCtrl::GetItemText(int index, int subItem, char16_t* buffer, int size) {
  LVITEMW item{};
  item.iSubItem = subItem;
  item.pszText = buffer;
  // The size is in UTF-16 units and includes the terminator. The answer is the number of units
  // copied, without it.
  item.cchTextMax = size;
  return static_cast<int>(SendMessageW(LVM_GETITEMTEXTW, Index(index), Record(&item)));
}

LPARAM CListCtrl::GetItemData(int index) {
  // The record starts at zero, so a failed read answers 0. That looks the same as an item whose
  // data is 0.
  LVITEMW item{};
  item.mask = LVIF_PARAM;
  item.iItem = index;
  GetItem(&item);
  return item.lParam;
}

int CListCtrl::InsertColumn(int column, const char16_t* heading, TAlignment alignment, int width, int subItem) {
  LVCOLUMNW record{};
  record.mask = LVCF_FMT | LVCF_TEXT;
  record.pszText = Text(heading);
  record.fmt = LVCFMT_LEFT;
  // The width is sent only with one of the three known alignments. Another value gives a
  // left-aligned column and leaves width out of the record.
  const bool known = alignment == kAlignLeft || alignment == kAlignRight || alignment == kAlignCentre;
  if (known) {
    if (alignment == kAlignRight) record.fmt = LVCFMT_RIGHT;
    if (alignment == kAlignCentre) record.fmt = LVCFMT_CENTER;
    record.mask |= LVCF_WIDTH;
    record.cx = width;
  }
  // -1 means that no sub-item was given, and the control is then not told of one.
  if (subItem != -1) {
    record.mask |= LVCF_SUBITEM;
    record.iSubItem = subItem;
  }
  return InsertColumn(column, &record);
}

int CListCtrl::HitTest(const CPoint& point, uint32_t* flags) {
  LVHITTESTINFO record{};
  record.pt = POINT{point.GetX(), point.GetY()};
  const int item = HitTest(&record);
  // The flags tell which part of the item was hit, or on which side of the list the point lies. A
  // caller that does not need them may pass null.
  if (flags) *flags = record.flags;
  return item;
}

bool CListCtrl::GetItemRect(int index, CRect* rect, uint32_t code) {
  // The rectangle is input as well as output: its left field carries the code for the wanted part
  // of the item, and the control then overwrites it. On failure the caller's rectangle stays
  // unchanged.
  RECT r{static_cast<LONG>(code), 0, 0, 0};
  if (SendMessageW(LVM_GETITEMRECT, Index(index), Record(&r)) == 0) return false;
  if (rect) Store(r, *rect);
  return true;
}

bool CListCtrl::GetSubItemRect(int index, int subItem, int code, CRect& rect) {
  // Here two input values travel in the rectangle, the part's code in left and the sub-item in
  // top. Swapping them would ask for a different cell.
  RECT r{code, subItem, 0, 0};
  if (SendMessageW(LVM_GETSUBITEMRECT, Index(index), Record(&r)) == 0) return false;
  Store(r, rect);
  return true;
}

bool CListCtrl::Scroll(const CSize& size) {
  return SendMessageW(LVM_SCROLL, Index(size.GetWidth()), static_cast<LPARAM>(size.GetHeight())) != 0;
}

void CListCtrl::SetViewStyle(TViewStyle style) {
  // The view is a small number within the style and not a set of separate bits, so the old value
  // has to go first. Adding 2 to a style holding 1 would give 3, which is another view.
  // m_ViewStyle must therefore match what the window really has.
  ModifyStyle(m_ViewStyle, style);
  m_ViewStyle = style;
  Refresh(true, static_cast<CRect*>(nullptr));
}

}  // namespace gnx

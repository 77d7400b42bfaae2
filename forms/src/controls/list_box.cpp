// The list box's wrapper: its one-message members, items with data, and single and
// multiple selection behind one interface.
#include "gnxforms/list_box.h"

#include "controls/control_support.h"
#include "gnxgraphics/rect.h"

namespace gnx {

using controls::Hi;
using controls::Lo;

namespace {

// Child, visible, clip siblings, LBS_NOTIFY, LBS_NOINTEGRALHEIGHT, LBS_WANTKEYBOARDINPUT.
constexpr int64_t kListBoxStyle = 0x54000501;

// Keeps the sign when widening, so -1 reaches the control as all ones. List box messages read that
// as -1, with meanings such as "search from the top" or "select nothing".
WPARAM Index(int index) { return static_cast<WPARAM>(static_cast<intptr_t>(index)); }
// The control reads through this pointer, so a null text is sent as an empty string.
LPARAM TextArg(const char16_t* text) { return reinterpret_cast<LPARAM>(text ? text : u""); }

}  // namespace

// The style is used as given, so the caller has to supply the child and visible bits too. The
// overloads without a style pass kListBoxStyle, which is single selection and unsorted.
bool CListBox::Create(int64_t style, const CRect* rect, HWND parent, int32_t id, TBorderStyle border) {
  return DoCreateWnd(style, 0, kListBoxClass, nullptr, rect, parent, id, border);
}

bool CListBox::Create(int64_t style, const CRect* rect, CWindow* parent, int32_t id, TBorderStyle border) {
  return DoCreateWnd(style, 0, kListBoxClass, nullptr, rect, parent, id, border);
}

bool CListBox::Create(const CRect* rect, HWND parent, int32_t id, TBorderStyle border) {
  return Create(kListBoxStyle, rect, parent, id, border);
}

bool CListBox::Create(const CRect* rect, CWindow* parent, int32_t id, TBorderStyle border) {
  return Create(kListBoxStyle, rect, parent, id, border);
}

// Owner drawing gets the first chance, then the two keyboard messages go to the virtual handlers,
// and the rest falls to the base class. For the key messages the low word of wParam is the key and
// the high word is the caret's item.
bool CListBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (controls::OwnerDrawNotify(this, message, lParam, result)) return true;
  if (message == WM_VKEYTOITEM || message == WM_CHARTOITEM) {
    const int answer = message == WM_VKEYTOITEM ? VKeyToItem(Lo(wParam), Hi(wParam)) : CharToItem(Lo(wParam), Hi(wParam));
    // The handler's number travels back to the control: -1 asks for the usual key action, -2 says
    // that the key is dealt with, and 0 or more names the item to act on.
    if (result) *result = answer;
    return true;
  }
  return CWindow::OnChildNotify(message, wParam, lParam, result);
}

int CListBox::VKeyToItem(uint32_t, uint32_t) { return static_cast<int>(Default()); }
int CListBox::CharToItem(uint32_t, uint32_t) { return static_cast<int>(Default()); }

// --- one-message members ---

int CListBox::GetCount() { return static_cast<int>(SendMessageW(LB_GETCOUNT)); }
bool CListBox::IsSelected(int index) { return SendMessageW(LB_GETSEL, Index(index)) != 0; }
int CListBox::GetSelCount() { return static_cast<int>(SendMessageW(LB_GETSELCOUNT)); }
int CListBox::GetSelection() { return static_cast<int>(SendMessageW(LB_GETCURSEL)); }
int CListBox::GetTopIndex() { return static_cast<int>(SendMessageW(LB_GETTOPINDEX)); }
int CListBox::SetTopIndex(int index) { return static_cast<int>(SendMessageW(LB_SETTOPINDEX, Index(index))); }
// An index outside the list comes back as the pointer made from -1, not as null.
void* CListBox::GetData(int index) { return reinterpret_cast<void*>(SendMessageW(LB_GETITEMDATA, Index(index))); }
void CListBox::SetData(int index, void* data) {
  SendMessageW(LB_SETITEMDATA, Index(index), reinterpret_cast<LPARAM>(data));
}
int CListBox::SetItemHeight(int index, uint32_t height) {
  return static_cast<int>(SendMessageW(LB_SETITEMHEIGHT, Index(index), static_cast<LPARAM>(height & 0xFFFF)));
}
int CListBox::GetItemHeight(int index) { return static_cast<int>(SendMessageW(LB_GETITEMHEIGHT, Index(index))); }
void CListBox::SetHorizontalExtent(uint32_t extent) { SendMessageW(LB_SETHORIZONTALEXTENT, extent); }
uint32_t CListBox::GetHorizontalExtent() { return static_cast<uint32_t>(SendMessageW(LB_GETHORIZONTALEXTENT)); }
// Matches the whole item text, whereas SelectString accepts an item that begins with the text.
// Both start after the given item and wrap round, so -1 searches the entire list.
int CListBox::FindString(const char16_t* text, int start) {
  return static_cast<int>(SendMessageW(LB_FINDSTRINGEXACT, Index(start), TextArg(text)));
}
int CListBox::SelectString(int start, const char16_t* text) {
  return static_cast<int>(SendMessageW(LB_SELECTSTRING, Index(start), TextArg(text)));
}
void CListBox::Delete(uint32_t index) { SendMessageW(LB_DELETESTRING, index); }
void CListBox::Reset() { SendMessageW(LB_RESETCONTENT); }

// --- members with logic of their own ---

bool CListBox::IsMultiSelect() { return (GetStyle() & LBS_MULTIPLESEL) != 0; }

void CListBox::SetMultiselect(bool on) { ModifyStyle(on ? 0 : LBS_MULTIPLESEL, on ? LBS_MULTIPLESEL : 0); }

void CListBox::SetSelection(int index, bool select) {
  if (IsMultiSelect()) {
    // LB_SETSEL takes the flag first and the index second, the reverse of the other index messages
    // here. An index of -1 applies the flag to the whole list, while in the single-selection
    // branch -1 clears the selection.
    SendMessageW(LB_SETSEL, select ? 1 : 0, static_cast<LPARAM>(index));
  } else {
    SendMessageW(LB_SETCURSEL, Index(index));
  }
}

// Empties the vector first, so nothing from an earlier call remains. With items 1 and 4 selected
// in a multiple-selection box, n is 2 and the control writes {1, 4} into the sized vector. In a
// single-selection box, item 4 gives {4} and 1, and no selection gives an empty vector and 0.
int CListBox::GetSelections(CVector<int>& indexes) {
  indexes.RemoveAll();
  if (IsMultiSelect()) {
    const int n = GetSelCount();
    if (n > 0) {
      indexes.SetSize(static_cast<uint32_t>(n));
      SendMessageW(LB_GETSELITEMS, static_cast<WPARAM>(n), reinterpret_cast<LPARAM>(indexes.GetData()));
    }
    return n;
  }
  const int i = GetSelection();
  if (i < 0) return 0;
  indexes.Append(i);
  return 1;
}

void CListBox::UnselectAll() {
  const int n = GetSelCount();
  // Zero means that nothing is selected, and a single-selection box answers the count message with
  // -1. Both end here.
  if (n <= 0) return;
  CVector<int> selected;
  selected.SetSize(static_cast<uint32_t>(n));
  // The selected indexes are copied out before the loop, because each LB_SETSEL changes the set
  // being walked.
  SendMessageW(LB_GETSELITEMS, static_cast<WPARAM>(n), reinterpret_cast<LPARAM>(selected.GetData()));
  for (uint32_t i = 0; i < selected.GetCount(); ++i) SendMessageW(LB_SETSEL, 0, static_cast<LPARAM>(selected[i]));
}

int CListBox::GetItemRect(int index, CRect* rect) {
  RECT r{};
  // The caller's rectangle is written whatever the answer is, so the answer has to be tested for
  // -1 before the rectangle is used.
  const auto answer = static_cast<int>(SendMessageW(LB_GETITEMRECT, Index(index), reinterpret_cast<LPARAM>(&r)));
  if (rect) {
    rect->SetValue(static_cast<TCoord>(r.left), static_cast<TCoord>(r.top), static_cast<TCoord>(r.right),
                   static_cast<TCoord>(r.bottom), false);
  }
  return answer;
}

CString CListBox::GetText(int index) {
  // LB_GETTEXT takes no buffer size, so the length has to be asked for first. It excludes the
  // terminator, and the -1 for a bad index is turned into 0.
  const auto length = static_cast<intptr_t>(SendMessageW(LB_GETTEXTLEN, Index(index)));
  const uint32_t n = length > 0 ? static_cast<uint32_t>(length) : 0;
  return controls::ReadText(n, [&](char16_t* buffer) {
    SendMessageW(LB_GETTEXT, Index(index), reinterpret_cast<LPARAM>(buffer));
  });
}

void CListBox::Append(const char16_t* text, void* data) {
  // A sorted box may place the text anywhere, so the data goes to the index the control answers. A
  // null data pointer needs no message, since a new item's data starts at zero.
  const auto index = static_cast<int>(SendMessageW(LB_ADDSTRING, 0, TextArg(text)));
  if (data) SetData(index, data);
}

void CListBox::Insert(int index, const char16_t* text, void* data) {
  // LB_INSERTSTRING does not sort, so for a place from 0 to the current count the new item sits at
  // that index and the data can be stored under it.
  SendMessageW(LB_INSERTSTRING, Index(index), TextArg(text));
  if (data) SetData(index, data);
}

}  // namespace gnx

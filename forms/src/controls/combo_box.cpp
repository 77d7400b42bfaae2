// The combo box's wrapper: its one-message members, items with data, the edit field
// as a CTextCtrl, and its selection notifications.
#include "gnxforms/combo_box.h"

#include "controls/control_support.h"
#include "gnxgraphics/rect.h"

namespace gnx {

using controls::Hi;

namespace {

// Child, visible, clip siblings, WS_VSCROLL, CBS_DROPDOWN, CBS_AUTOHSCROLL.
constexpr int64_t kComboBoxStyle = 0x54200042;
// Where the edit field sits in the box's client area.
constexpr int kEditPoint = kComboEditInset;

// Widens with the sign kept, so -1 arrives as all ones in a 64-bit parameter. Several of these
// messages give -1 a meaning of its own, such as no selection or searching from the top.
WPARAM Index(int index) { return static_cast<WPARAM>(static_cast<intptr_t>(index)); }
// A null text is sent as an empty one, so Append(nullptr) adds an empty item.
LPARAM TextArg(const char16_t* text) { return reinterpret_cast<LPARAM>(text ? text : u""); }

}  // namespace

GNX_MEMBER_TABLE(CComboBox) { return {}; }  // its descriptor lists no fields

bool CComboBox::Create(const CRect* rect, HWND parent, int32_t id, TBorderStyle border) {
  return DoCreateWnd(kComboBoxStyle, 0, kComboBoxClass, nullptr, rect, parent, id, border);
}

bool CComboBox::Create(const CRect* rect, CWindow* parent, int32_t id, TBorderStyle border) {
  return DoCreateWnd(kComboBoxStyle, 0, kComboBoxClass, nullptr, rect, parent, id, border);
}

void CComboBox::SetText(const char16_t* text) { ::SetWindowTextW(GetHandle(), text ? text : u""); }

bool CComboBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  // Owner-draw messages are dealt with first. A selection change counts as handled, with 1 as its
  // answer, only if DoSelChange returns true; otherwise it goes on to the base class like other
  // notifications. The notification code is in the high half of wParam and the control's id in the
  // low half.
  if (controls::OwnerDrawNotify(this, message, lParam, result)) return true;
  if (message == WM_COMMAND && Hi(wParam) == CBN_SELCHANGE &&
      CComboBoxEvent::DoSelChange(m_SelChangeEvents.GetEvents(), this)) {
    if (result) *result = 1;
    return true;
  }
  return CWindow::OnChildNotify(message, wParam, lParam, result);
}

void CComboBox::GetTextSelection(int32_t* start, int32_t* end) {
  SendMessageW(CB_GETEDITSEL, reinterpret_cast<WPARAM>(start), reinterpret_cast<LPARAM>(end));
}

// Both ends share one parameter, start low and end high, so (5, 9) becomes 0x00090005 and
// positions above 65535 do not fit. After the change below, (-1, -1) is sent as 0xFFFF0000; a
// start left at -1 would remove the selection instead.
void CComboBox::SetTextSelection(int32_t start, int32_t end) {
  // (-1, -1) means the whole text, spelled (0, -1) as for the edit control.
  if (start == -1 && end == -1) start = 0;
  SendMessageW(CB_SETEDITSEL, 0, controls::Pack(start, end));
}

// --- one-message members ---

int CComboBox::GetCount() { return static_cast<int>(SendMessageW(CB_GETCOUNT)); }
// Answers -1 when nothing is selected.
int CComboBox::GetSelection() { return static_cast<int>(SendMessageW(CB_GETCURSEL)); }
// An index of -1 clears the selection. The control sends no CBN_SELCHANGE for a change made this
// way, so the selection events do not fire.
void CComboBox::SetSelection(int index) { SendMessageW(CB_SETCURSEL, Index(index)); }
bool CComboBox::IsDropped() { return SendMessageW(CB_GETDROPPEDSTATE) != 0; }
void CComboBox::DropDown(bool show) { SendMessageW(CB_SHOWDROPDOWN, show ? 1 : 0); }
void CComboBox::LimitText(int limit) { SendMessageW(CB_LIMITTEXT, Index(limit)); }
// For an index outside the list the control answers -1, which comes back as a pointer with all
// bits set and not as null.
void* CComboBox::GetData(int index) { return reinterpret_cast<void*>(SendMessageW(CB_GETITEMDATA, Index(index))); }
void CComboBox::SetData(int index, void* data) {
  SendMessageW(CB_SETITEMDATA, Index(index), reinterpret_cast<LPARAM>(data));
}
void CComboBox::SetHorizontalExtent(uint32_t extent) { SendMessageW(CB_SETHORIZONTALEXTENT, extent); }
uint32_t CComboBox::GetHorizontalExtent() { return static_cast<uint32_t>(SendMessageW(CB_GETHORIZONTALEXTENT)); }
int CComboBox::SetDroppedWidth(uint32_t width) { return static_cast<int>(SendMessageW(CB_SETDROPPEDWIDTH, width)); }
int CComboBox::GetDroppedWidth() { return static_cast<int>(SendMessageW(CB_GETDROPPEDWIDTH)); }
// Empties the list and the edit field. Clear, further down, just deletes the selected text in the
// edit field.
void CComboBox::Reset() { SendMessageW(CB_RESETCONTENT); }
// The search starts after item start and wraps round, so -1 covers the list from its top. Beware
// that FindString takes the same two arguments in the opposite order, and that it leaves the
// selection alone.
int CComboBox::SelectString(int start, const char16_t* text) {
  return static_cast<int>(SendMessageW(CB_SELECTSTRING, Index(start), TextArg(text)));
}
int CComboBox::FindString(const char16_t* text, int start) {
  return static_cast<int>(SendMessageW(CB_FINDSTRING, Index(start), TextArg(text)));
}
void CComboBox::Clear() { SendMessageW(WM_CLEAR); }
void CComboBox::Copy() { SendMessageW(WM_COPY); }
void CComboBox::Cut() { SendMessageW(WM_CUT); }
void CComboBox::Paste() { SendMessageW(WM_PASTE); }
// An index of -1 sets the height of the selection field instead of a list item. Only the low 16
// bits of height are sent.
int CComboBox::SetItemHeight(int index, uint32_t height) {
  return static_cast<int>(SendMessageW(CB_SETITEMHEIGHT, Index(index), static_cast<LPARAM>(height & 0xFFFF)));
}
int CComboBox::GetItemHeight(int index) { return static_cast<int>(SendMessageW(CB_GETITEMHEIGHT, Index(index))); }
int CComboBox::GetTopIndex() { return static_cast<int>(SendMessageW(CB_GETTOPINDEX)); }
void CComboBox::SetTopIndex(int index) { SendMessageW(CB_SETTOPINDEX, Index(index)); }

// --- members with logic of their own ---

int32_t CComboBox::Append(const char16_t* text, void* data) {
  // The index comes from the control and not from the count, because a sorted box may place the
  // item anywhere. A negative answer means that it was not added.
  const auto index = static_cast<int32_t>(SendMessageW(CB_ADDSTRING, 0, TextArg(text)));
  if (data) SetData(index, data);
  return index;
}

// For an index from 0 to the count, the item lands exactly there even in a sorted box, so the same
// index serves to attach the data.
void CComboBox::Insert(int index, const char16_t* text, void* data) {
  SendMessageW(CB_INSERTSTRING, Index(index), TextArg(text));
  if (data) SetData(index, data);
}

// Both ends are included, and the default last of -1 removes one item. Delete(2, 4) sends index 2
// three times; a last below first removes nothing.
void CComboBox::Delete(int first, int last) {
  if (last == -1) last = first;
  // Each removal moves the items after it up by one, so every one goes at first.
  for (int i = first; i <= last; ++i) SendMessageW(CB_DELETESTRING, Index(first));
}

CString CComboBox::GetValue() {
  const auto length = static_cast<uint32_t>(SendMessageW(WM_GETTEXTLENGTH));
  return controls::ReadText(length, [&](char16_t* buffer) {
    // The size sent counts the closing null, and ReadText sets aside length + 1 units to match.
    SendMessageW(WM_GETTEXT, length + 1, reinterpret_cast<LPARAM>(buffer));
  });
}

CString CComboBox::GetString(int index) {
  const auto length = static_cast<intptr_t>(SendMessageW(CB_GETLBTEXTLEN, Index(index)));
  // The control answers -1 for a bad index, so the length is read as signed and brought to 0. The
  // text is then not requested, and a bad index gives an empty string just as an empty item does.
  const uint32_t n = length > 0 ? static_cast<uint32_t>(length) : 0;
  return controls::ReadText(n, [&](char16_t* buffer) {
    if (n != 0) SendMessageW(CB_GETLBTEXT, Index(index), reinterpret_cast<LPARAM>(buffer));
  });
}

CTextCtrl* CComboBox::GetTextCtrl() {
  // The wrapper found earlier is reused only while its window still exists; otherwise the field is
  // looked up again. The returned pointer is borrowed from m_TextCtrl, and a later call may
  // replace the object behind it.
  if (m_TextCtrl && m_TextCtrl->IsValidWindow()) return m_TextCtrl.Get();
  POINT at{kEditPoint, kEditPoint};
  const HWND edit = ChildWindowFromPointEx(GetHandle(), at);
  if (!edit) {
    m_TextCtrl = nullptr;
    return nullptr;
  }
  // A field some other kind of object is bound to is taken over by a CTextCtrl.
  if (auto* bound = dynamic_cast<CTextCtrl*>(FromHandle(edit))) {
    m_TextCtrl = bound;
  } else {
    m_TextCtrl = new CTextCtrl;
    m_TextCtrl->Attach(edit);
  }
  return m_TextCtrl.Get();
}

}  // namespace gnx

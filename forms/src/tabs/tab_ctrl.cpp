// The tab control's wrapper.
#include "gnxforms/tab_ctrl.h"

#include "controls/control_support.h"
#include "gnxforms/window_library.h"

namespace gnx {

namespace {

// Wraps the platform's tab control: Create makes the window, and the methods turn into TCM_
// messages whose answers are cast to the toolkit's types. The item helpers fill a TCITEMW and pass
// it to the plain InsertItem, GetItem or SetItem, so the message itself is sent in one place.
// Traffic the other way is small: draw requests arrive through OnChildNotify, and WM_DESTROY
// detaches the image list.
constexpr int64_t kTabCtrlStyle = 0x54000000;  // child, visible, clip siblings

using controls::Pack;

}  // namespace

GNX_BEGIN_MESSAGE_MAP(CTabCtrl, CWindow)
  GNX_ON_MESSAGE(WM_DESTROY, kSigVoid, OnDestroy)
GNX_END_MESSAGE_MAP()

CTabCtrl::~CTabCtrl() {
  // The window goes while the object is still a CTabCtrl; in the base destructor this class's
  // overrides would no longer be reached.
  if (IsValidWindow()) DestroyWindow();
}

bool CTabCtrl::Create(const CRect* rect, CWindow* parent, int32_t id, TBorderStyle border) {
  // A failed registration still lets the platform try.
  RegisterFormsWindowClasses(kTabReg);
  return DoCreateWnd(kTabCtrlStyle, 0, WC_TABCONTROLW, u"", rect, parent, id, border);
}

bool CTabCtrl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  // The platform sends WM_DRAWITEM to the parent of an owner-drawn control; here it comes back to
  // the control. True marks it handled, and result is left untouched.
  if (message == WM_DRAWITEM) {
    DrawItem(reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
    return true;
  }
  return CWindow::OnChildNotify(message, wParam, lParam, result);
}

void CTabCtrl::OnDestroy() {
  // A tab control does not destroy its image list, so the list is merely detached and stays with
  // whoever made it.
  if (GetImageList()) SetImageList(0);
  CWindow::OnDestroy();
}

uint32_t CTabCtrl::GetImageList() { return static_cast<uint32_t>(SendMessageW(TCM_GETIMAGELIST)); }
// Answers the list set before, 0 if there was none.
uint32_t CTabCtrl::SetImageList(uint32_t list) {
  return static_cast<uint32_t>(SendMessageW(TCM_SETIMAGELIST, 0, static_cast<LPARAM>(list)));
}
int CTabCtrl::GetItemCount() { return static_cast<int>(SendMessageW(TCM_GETITEMCOUNT)); }
bool CTabCtrl::DeleteItem(int index) { return SendMessageW(TCM_DELETEITEM, static_cast<WPARAM>(index)) != 0; }
bool CTabCtrl::DeleteAllItems() { return SendMessageW(TCM_DELETEALLITEMS) != 0; }
bool CTabCtrl::GetItemRect(int index, RECT* rect) {
  return SendMessageW(TCM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(rect)) != 0;
}
int CTabCtrl::GetCurSel() { return static_cast<int>(SendMessageW(TCM_GETCURSEL)); }
// Answers the index selected before, or -1. The control sends no selection-change notification for
// a selection made by message.
int CTabCtrl::SetCurSel(int index) { return static_cast<int>(SendMessageW(TCM_SETCURSEL, static_cast<WPARAM>(index))); }
// The caller fills in the point; the control writes the flags back and answers -1 when no tab is
// there.
int CTabCtrl::HitTest(TCHITTESTINFO* info) {
  return static_cast<int>(SendMessageW(TCM_HITTEST, 0, reinterpret_cast<LPARAM>(info)));
}
bool CTabCtrl::SetItemExtra(int bytes) { return SendMessageW(TCM_SETITEMEXTRA, static_cast<WPARAM>(bytes)) != 0; }
// Converts in place: larger turns a display area into the window rectangle around it, otherwise a
// window rectangle into its display area.
void CTabCtrl::AdjustRect(bool larger, RECT* rect) {
  SendMessageW(TCM_ADJUSTRECT, larger ? 1 : 0, reinterpret_cast<LPARAM>(rect));
}
void CTabCtrl::RemoveImage(int index) { SendMessageW(TCM_REMOVEIMAGE, static_cast<WPARAM>(index)); }
// The message takes both numbers in one LPARAM, 16 bits each, the width in the low word.
void CTabCtrl::SetPadding(const CSize& size) {
  SendMessageW(TCM_SETPADDING, 0, Pack(size.GetWidth(), size.GetHeight()));
}
int CTabCtrl::GetRowCount() { return static_cast<int>(SendMessageW(TCM_GETROWCOUNT)); }
int CTabCtrl::GetCurFocus() { return static_cast<int>(SendMessageW(TCM_GETCURFOCUS)); }
void CTabCtrl::SetCurFocus(int index) { SendMessageW(TCM_SETCURFOCUS, static_cast<WPARAM>(index)); }
int CTabCtrl::SetMinTabWidth(int width) {
  return static_cast<int>(SendMessageW(TCM_SETMINTABWIDTH, 0, static_cast<LPARAM>(width)));
}
void CTabCtrl::DeselectAll(bool excludeFocus) { SendMessageW(TCM_DESELECTALL, excludeFocus ? 1 : 0); }
bool CTabCtrl::HighlightItem(int index, bool on) {
  return SendMessageW(TCM_HIGHLIGHTITEM, static_cast<WPARAM>(index), on ? 1 : 0) != 0;
}
uint64_t CTabCtrl::SetExtendedStyle(uint64_t style, uint64_t mask) {
  // The message wants the mask first, the reverse of this method's parameters.
  return static_cast<uint64_t>(SendMessageW(TCM_SETEXTENDEDSTYLE, static_cast<WPARAM>(mask), static_cast<LPARAM>(style)));
}
uint64_t CTabCtrl::GetExtendedStyle() { return static_cast<uint64_t>(SendMessageW(TCM_GETEXTENDEDSTYLE)); }
bool CTabCtrl::GetItem(int index, TCITEMW* item) {
  return SendMessageW(TCM_GETITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(item)) != 0;
}
bool CTabCtrl::SetItem(int index, TCITEMW* item) {
  return SendMessageW(TCM_SETITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(item)) != 0;
}
int32_t CTabCtrl::InsertItem(int index, TCITEMW* item) {
  return static_cast<int32_t>(SendMessageW(TCM_INSERTITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(item)));
}

int32_t CTabCtrl::InsertItem(uint32_t mask, int index, const char16_t* text, int image, LPARAM data) {
  TCITEMW item{};
  item.mask = mask;
  // The cast drops const because TCITEMW serves reading and writing alike; an insertion just reads
  // the text.
  item.pszText = const_cast<LPWSTR>(text);
  item.iImage = image;
  item.lParam = data;
  return InsertItem(index, &item);
}

int32_t CTabCtrl::InsertItem(uint32_t mask, int index, const char16_t* text, int image, LPARAM data, uint64_t state,
                             uint64_t stateMask) {
  TCITEMW item{};
  item.mask = mask;
  item.pszText = const_cast<LPWSTR>(text);
  item.iImage = image;
  item.lParam = data;
  item.dwState = static_cast<DWORD>(state);
  item.dwStateMask = static_cast<DWORD>(stateMask);
  return InsertItem(index, &item);
}

// The mask names the text alone, so the zero image and data are ignored.
int32_t CTabCtrl::InsertItem(int index, const char16_t* text) { return InsertItem(TCIF_TEXT, index, text, 0, 0); }

int32_t CTabCtrl::InsertItem(int index, const char16_t* text, int image) {
  return InsertItem(TCIF_TEXT | TCIF_IMAGE, index, text, image, 0);
}

uint64_t CTabCtrl::GetItemState(int index, uint64_t mask) {
  TCITEMW item{};
  item.mask = TCIF_STATE;
  item.dwStateMask = static_cast<DWORD>(mask);
  // The item starts zeroed, so a query that fails without writing to it reads as state 0.
  GetItem(index, &item);
  return item.dwState;
}

bool CTabCtrl::SetItemState(int index, uint64_t mask, uint64_t state) {
  TCITEMW item{};
  item.mask = TCIF_STATE;
  item.dwState = static_cast<DWORD>(state);
  // Bits outside the mask keep their value: a mask of TCIS_HIGHLIGHTED with state 0 takes the
  // highlight off and changes nothing else.
  item.dwStateMask = static_cast<DWORD>(mask);
  return SetItem(index, &item);
}

CSize CTabCtrl::SetItemSize(const CSize& size) {
  const auto answer =
      static_cast<uintptr_t>(SendMessageW(TCM_SETITEMSIZE, 0, Pack(size.GetWidth(), size.GetHeight())));
  // The answer is the former size, packed the same way: 0x00140050 gives 80 wide and 20 high.
  return CSize(static_cast<int32_t>(controls::Lo(answer)), static_cast<int32_t>(controls::Hi(answer)));
}

}  // namespace gnx

// The tool bar's and the status bar's wrappers.
#include "gnxforms/bars.h"

#include "controls/control_support.h"
#include "gnxforms/window_library.h"
#include "gnxgraphics/bitmap.h"
#include "gnxgraphics/point.h"
#include "gnxgraphics/rect.h"

namespace gnx {

namespace {

constexpr int64_t kToolBarStyle = 0x50800121;    // child, visible, border, top, adjustable, tool tips
constexpr int64_t kStatusBarStyle = 0x50000000;  // child, visible
constexpr uint16_t kBitmapType = 2;
constexpr uint16_t kStringType = 6;

using controls::Hi;
using controls::Lo;
using controls::Pack;

// A null rect is accepted and the values are dropped, so GetItemRect and GetRect can be called
// just for their bool answer. The four numbers are edges, not a width and height.
void StoreRect(const RECT& r, CRect* rect) {
  if (rect) rect->SetValue(TLongRect(r.left, r.top, r.right, r.bottom));
}

}  // namespace

// --- the tool bar ---

GNX_BEGIN_MESSAGE_MAP(CToolBarCtrl, CWindow)
  GNX_ON_MESSAGE(WM_CREATE, kSigCreate, OnCreate)
GNX_END_MESSAGE_MAP()

CToolBarCtrl::~CToolBarCtrl() {
  // A wrapper that was not created, or whose window is already gone, skips this. While this body
  // runs the object is still a CToolBarCtrl, so virtual calls made during DestroyWindow reach this
  // class's overrides, not those of a derived class.
  if (IsValidWindow()) DestroyWindow();
}

bool CToolBarCtrl::Create(const CRect* rect, HWND parent, int32_t id, TBorderStyle border) {
  return DoCreateWnd(kToolBarStyle, 0, TOOLBARCLASSNAMEW, u"", rect, parent, id, border);
}

bool CToolBarCtrl::Create(const CRect* rect, CWindow* parent, int32_t id, TBorderStyle border) {
  return DoCreateWnd(kToolBarStyle, 0, TOOLBARCLASSNAMEW, u"", rect, parent, id, border);
}

// Runs inside window creation, which makes the size message arrive before a caller can add
// buttons. The control uses that size to step through button arrays and to read records, so
// AddButtons and InsertButton depend on it. Answering -1 makes Windows abandon the creation.
LRESULT CToolBarCtrl::OnCreate(LPARAM createStruct) {
  if (CWindow::OnCreate(createStruct) == -1) return -1;
  // This ABI's button record, pointer-sized data and string fields included.
  SetButtonStructSize(static_cast<int>(sizeof(TBBUTTON)));
  return 0;
}

// In this group the button is named by its command id, not its position, and the new state travels
// as 1 or 0 in the second parameter. The bool tells whether the message succeeded, not what the
// state is now.
bool CToolBarCtrl::EnableButton(int id, bool on) { return SendMessageW(TB_ENABLEBUTTON, id, on ? 1 : 0) != 0; }
bool CToolBarCtrl::CheckButton(int id, bool on) { return SendMessageW(TB_CHECKBUTTON, id, on ? 1 : 0) != 0; }
bool CToolBarCtrl::PressButton(int id, bool on) { return SendMessageW(TB_PRESSBUTTON, id, on ? 1 : 0) != 0; }
bool CToolBarCtrl::HideButton(int id, bool on) { return SendMessageW(TB_HIDEBUTTON, id, on ? 1 : 0) != 0; }
bool CToolBarCtrl::Indeterminate(int id, bool on) { return SendMessageW(TB_INDETERMINATE, id, on ? 1 : 0) != 0; }
bool CToolBarCtrl::IsButtonEnabled(int id) { return SendMessageW(TB_ISBUTTONENABLED, id) != 0; }
bool CToolBarCtrl::IsButtonChecked(int id) { return SendMessageW(TB_ISBUTTONCHECKED, id) != 0; }
bool CToolBarCtrl::IsButtonPressed(int id) { return SendMessageW(TB_ISBUTTONPRESSED, id) != 0; }
bool CToolBarCtrl::IsButtonHidden(int id) { return SendMessageW(TB_ISBUTTONHIDDEN, id) != 0; }
bool CToolBarCtrl::IsButtonIndeterminate(int id) { return SendMessageW(TB_ISBUTTONINDETERMINATE, id) != 0; }
// Replaces the whole set of state bits instead of adding to it. Checked is 1 and enabled is 4, so
// a checked button that can still be clicked needs 5; passing 1 alone disables it.
bool CToolBarCtrl::SetState(int id, uint32_t state) { return SendMessageW(TB_SETSTATE, id, Pack(state, 0)) != 0; }
int CToolBarCtrl::GetState(int id) { return static_cast<int>(SendMessageW(TB_GETSTATE, id)); }
// Takes a position, unlike the id-based calls above. The buttons after it move down by one, so
// positions saved earlier go stale.
bool CToolBarCtrl::DeleteButton(int index) { return SendMessageW(TB_DELETEBUTTON, index) != 0; }
bool CToolBarCtrl::GetButton(int index, TBBUTTON* button) {
  return SendMessageW(TB_GETBUTTON, index, reinterpret_cast<LPARAM>(button)) != 0;
}
int CToolBarCtrl::GetButtonCount() { return static_cast<int>(SendMessageW(TB_BUTTONCOUNT)); }
// The control answers -1 for an unknown command, which this unsigned return type turns into
// 0xFFFFFFFF. Compare with that value; a test for less than zero can not succeed.
uint32_t CToolBarCtrl::CommandToIndex(uint32_t id) { return static_cast<uint32_t>(SendMessageW(TB_COMMANDTOINDEX, id)); }
void CToolBarCtrl::SetButtonStructSize(int size) { SendMessageW(TB_BUTTONSTRUCTSIZE, size); }
// Width goes in the low half and height in the high half: 24 by 22 becomes 0x00160018.
bool CToolBarCtrl::SetButtonSize(const CSize& size) {
  return SendMessageW(TB_SETBUTTONSIZE, 0, Pack(size.GetWidth(), size.GetHeight())) != 0;
}
// Has to come before the first AddBitmap, because the control cuts the added bitmaps into images
// of this size.
bool CToolBarCtrl::SetBitmapSize(const CSize& size) {
  return SendMessageW(TB_SETBITMAPSIZE, 0, Pack(size.GetWidth(), size.GetHeight())) != 0;
}
void CToolBarCtrl::AutoSize() { SendMessageW(TB_AUTOSIZE); }
// Changes which window receives the bar's notifications. The bar stays a child of the window it
// was created in.
void CToolBarCtrl::SetOwner(CWindow* owner) { SendMessageW(TB_SETPARENT, GetHandle(owner)); }
// The row count sits in the low half and the permission to use more rows in the high half, so two
// rows with larger set is 0x00010002. The control writes the resulting bounds into rect.
void CToolBarCtrl::SetRows(int rows, bool larger, RECT* rect) {
  SendMessageW(TB_SETROWS, static_cast<WPARAM>(Pack(rows, larger ? 1 : 0)), reinterpret_cast<LPARAM>(rect));
}
int CToolBarCtrl::GetRows() { return static_cast<int>(SendMessageW(TB_GETROWS)); }
uint32_t CToolBarCtrl::GetBitmapFlags() { return static_cast<uint32_t>(SendMessageW(TB_GETBITMAPFLAGS)); }
bool CToolBarCtrl::SetCmdID(int index, uint32_t id) { return SendMessageW(TB_SETCMDID, index, id) != 0; }
int CToolBarCtrl::GetBitmap(int id) { return static_cast<int>(SendMessageW(TB_GETBITMAP, id)); }
bool CToolBarCtrl::SetButtonWidth(int minimum, int maximum) {
  return SendMessageW(TB_SETBUTTONWIDTH, 0, Pack(minimum, maximum)) != 0;
}
bool CToolBarCtrl::GetButtonInfo(int id, TBBUTTONINFOW* info) {
  return SendMessageW(TB_GETBUTTONINFOW, id, reinterpret_cast<LPARAM>(info)) != 0;
}
// The record is passed on untouched, so the caller sets cbSize, and dwMask to name the members
// that are to change.
bool CToolBarCtrl::SetButtonInfo(int id, TBBUTTONINFOW* info) {
  return SendMessageW(TB_SETBUTTONINFOW, id, reinterpret_cast<LPARAM>(info)) != 0;
}
// Expects count records lying side by side, spaced by the size that OnCreate reported.
bool CToolBarCtrl::AddButtons(int count, TBBUTTON* buttons) {
  return SendMessageW(TB_ADDBUTTONSW, count, reinterpret_cast<LPARAM>(buttons)) != 0;
}
// A null point is tested as (0, 0). Zero or more is the position of the button that was hit; a
// negative answer means a separator or a spot outside the buttons.
int CToolBarCtrl::HitTest(CPoint* point) {
  POINT p{point ? point->GetX() : 0, point ? point->GetY() : 0};
  return static_cast<int>(SendMessageW(TB_HITTEST, 0, reinterpret_cast<LPARAM>(&p)));
}
// One call can add several texts: each ends in a null and one more null ends the list, so even a
// single text needs two at its end. The answer is the pool index of the first one added.
int CToolBarCtrl::AddStrings(const char16_t* texts) {
  return static_cast<int>(SendMessageW(TB_ADDSTRINGW, 0, reinterpret_cast<LPARAM>(texts)));
}
void CToolBarCtrl::SetToolTips(uint32_t count, const char16_t** texts) {
  SendMessageW(TB_SETTOOLTIPS, count, reinterpret_cast<LPARAM>(texts));
}

int CToolBarCtrl::GetButtonBitmap(int index) {
  // The record starts zeroed because GetButton's answer is not looked at: if the position does not
  // exist, this and the five getters below return 0, which looks the same as a real value of 0.
  TBBUTTON b{};
  GetButton(index, &b);
  return b.iBitmap;
}
int CToolBarCtrl::GetButtonCommand(int index) {
  TBBUTTON b{};
  GetButton(index, &b);
  return b.idCommand;
}
uint8_t CToolBarCtrl::GetButtonState(int index) {
  TBBUTTON b{};
  GetButton(index, &b);
  return b.fsState;
}
uint8_t CToolBarCtrl::GetButtonStyle(int index) {
  TBBUTTON b{};
  GetButton(index, &b);
  return b.fsStyle;
}
uintptr_t CToolBarCtrl::GetButtonData(int index) {
  TBBUTTON b{};
  GetButton(index, &b);
  return b.dwData;
}
// The field holds either a string pool index or a pointer to text, hence the pointer-sized answer.
intptr_t CToolBarCtrl::GetButtonString(int index) {
  TBBUTTON b{};
  GetButton(index, &b);
  return b.iString;
}

// The new button goes to the left of the one now at index. Since string is an int, it can carry a
// pool index from AddString but not a 64-bit text pointer.
bool CToolBarCtrl::InsertButton(int index, int bitmap, int command, uint8_t state, uint8_t style, void* data,
                                int string) {
  TBBUTTON b{};
  b.iBitmap = bitmap;
  b.idCommand = command;
  b.fsState = state;
  b.fsStyle = style;
  b.dwData = reinterpret_cast<DWORD_PTR>(data);
  b.iString = string;
  return SendMessageW(TB_INSERTBUTTONW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&b)) != 0;
}

bool CToolBarCtrl::AddButton(int bitmap, int command, uint8_t state, uint8_t style, void* data, int string) {
  // Positions count from 0, so the count is the place just past the end: with three buttons at 0
  // to 2, the new one goes in at 3.
  return InsertButton(GetButtonCount(), bitmap, command, state, style, data, string);
}

int CToolBarCtrl::AddBitmap(int count, CBitmap* bitmap) {
  // A module of 0 tells the control that the second member is a bitmap handle, not a resource id.
  // Only the handle is passed, so the bitmap has to outlive the bar's use of it.
  TBADDBITMAP record{0, bitmap ? static_cast<UINT_PTR>(bitmap->GetHandle()) : 0};
  return static_cast<int>(SendMessageW(TB_ADDBITMAP, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(&record)));
}

int CToolBarCtrl::AddBitmap(int count, uint32_t resource, HMODULE module) {
  // The module must be found before the record is built: left at 0, it would make the control take
  // the resource id for a bitmap handle, as the other overload intends.
  if (module == 0) module = FindResourceModule(MAKEINTRESOURCEW(resource), MAKEINTRESOURCEW(kBitmapType));
  TBADDBITMAP record{module, resource};
  return static_cast<int>(SendMessageW(TB_ADDBITMAP, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(&record)));
}

// For id 100 the block is 100 / 16 + 1 = 7, which holds ids 96 to 111; blocks are numbered from 1.
// The block number just serves to find the module, while the message carries the string's own id.
int CToolBarCtrl::AddString(uint32_t resource, HMODULE module) {
  // A string lives in the block of sixteen that its id falls in.
  if (module == 0) module = FindResourceModule(MAKEINTRESOURCEW(resource / 16 + 1), MAKEINTRESOURCEW(kStringType));
  return static_cast<int>(SendMessageW(TB_ADDSTRINGW, module, static_cast<LPARAM>(resource)));
}

// Asks by position, where GetRect asks by command id. On failure, as for a hidden button, the
// caller's rect keeps its old value.
bool CToolBarCtrl::GetItemRect(int index, CRect* rect) {
  RECT r{};
  if (!SendMessageW(TB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r))) return false;
  StoreRect(r, rect);
  return true;
}

bool CToolBarCtrl::GetRect(int id, CRect* rect) {
  RECT r{};
  if (!SendMessageW(TB_GETRECT, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(&r))) return false;
  StoreRect(r, rect);
  return true;
}

// --- the status bar ---

CStatusBarCtrl::~CStatusBarCtrl() {
  if (IsValidWindow()) DestroyWindow();
}

bool CStatusBarCtrl::Create(const CRect* rect, HWND parent, int32_t id, TBorderStyle border) {
  return DoCreateWnd(kStatusBarStyle, 0, STATUSCLASSNAMEW, u"", rect, parent, id, border);
}

bool CStatusBarCtrl::Create(const CRect* rect, CWindow* parent, int32_t id, TBorderStyle border) {
  return DoCreateWnd(kStatusBarStyle, 0, STATUSCLASSNAMEW, u"", rect, parent, id, border);
}

// A part set with the owner-draw type is painted by DrawItem when the parent hands the message
// back. The draw message has no answer to give, so *result is left as it was.
bool CStatusBarCtrl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message == WM_DRAWITEM) {
    DrawItem(reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
    return true;
  }
  return CWindow::OnChildNotify(message, wParam, lParam, result);
}

// The edges are measured from the window's left side, not as widths, and -1 runs a part to the far
// end: {100, 250, -1} makes parts of 100 and 150 and gives the rest to the last.
bool CStatusBarCtrl::SetParts(int count, int* rightEdges) {
  return SendMessageW(SB_SETPARTS, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(rightEdges)) != 0;
}
int CStatusBarCtrl::GetParts(int count, int* rightEdges) {
  return static_cast<int>(SendMessageW(SB_GETPARTS, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(rightEdges)));
}
bool CStatusBarCtrl::GetBorders(int* values) {
  return SendMessageW(SB_GETBORDERS, 0, reinterpret_cast<LPARAM>(values)) != 0;
}
// The message fills three ints, so the array may not be shorter. The caller's variables change
// only when it succeeds.
bool CStatusBarCtrl::GetBorders(int& horizontal, int& vertical, int& spacing) {
  int values[3] = {};
  if (!GetBorders(values)) return false;
  horizontal = values[0];
  vertical = values[1];
  spacing = values[2];
  return true;
}
// The control applies the new minimum when it next handles WM_SIZE, not at once.
void CStatusBarCtrl::SetMinHeight(int height) { SendMessageW(SB_SETMINHEIGHT, static_cast<WPARAM>(height)); }
bool CStatusBarCtrl::SetSimple(bool on) { return SendMessageW(SB_SIMPLE, on ? 1 : 0) != 0; }
bool CStatusBarCtrl::SetText(const char16_t* text, int part, int type) {
  // The part number uses the low byte and the drawing type the bits above it, so part 2 with type
  // 0x200 is sent as 0x202. With the owner-draw type, the text pointer is handed to DrawItem as
  // plain item data.
  return SendMessageW(SB_SETTEXTW, static_cast<WPARAM>(part | type), reinterpret_cast<LPARAM>(text)) != 0;
}

bool CStatusBarCtrl::GetRect(int part, CRect* rect) {
  RECT r{};
  if (!SendMessageW(SB_GETRECT, static_cast<WPARAM>(part), reinterpret_cast<LPARAM>(&r))) return false;
  StoreRect(r, rect);
  return true;
}

int CStatusBarCtrl::GetText(char16_t* buffer, int part, int* type) {
  // One answer holds two values: 0x0200000B means 11 characters and type 0x200. No buffer size is
  // sent, so the buffer must already have room for the text and its null; GetTextLength gives the
  // count without the null.
  const auto answer = static_cast<uintptr_t>(SendMessageW(SB_GETTEXTW, static_cast<WPARAM>(part),
                                                          reinterpret_cast<LPARAM>(buffer)));
  if (type) *type = static_cast<int>(Hi(answer));
  return static_cast<int>(Lo(answer));
}

CString CStatusBarCtrl::GetText(int part, int* type) {
  // The type is not asked for here because the read below stores it. The length comes from a
  // 16-bit half and so is at most 65535.
  const uint32_t length = static_cast<uint32_t>(GetTextLength(part, nullptr));
  return controls::ReadText(length, [&](char16_t* buffer) { GetText(buffer, part, type); });
}

int CStatusBarCtrl::GetTextLength(int part, int* type) {
  const auto answer = static_cast<uintptr_t>(SendMessageW(SB_GETTEXTLENGTHW, static_cast<WPARAM>(part)));
  if (type) *type = static_cast<int>(Hi(answer));
  return static_cast<int>(Lo(answer));
}

}  // namespace gnx

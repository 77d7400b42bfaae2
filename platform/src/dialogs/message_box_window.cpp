// The message box as a modal dialog: its text, its buttons, disabled owner.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/message_box.h"

namespace platform {
namespace {

// Builds a message box as a dialog template in memory and runs it modally. MessageBoxWindow writes
// the header, a static text and one row of buttons with the small byte writers, in the order
// ParseDialogTemplate reads them. BoxProc ends the dialog with the id of the clicked button, and
// that id becomes the answer. The item count in the header must match the number of Item calls.
constexpr int16_t kBoxWidth = 140;
constexpr int16_t kButtonWidth = 40;
constexpr int16_t kButtonHeight = 14;
constexpr int16_t kMargin = 6;
// BoxProc ignores clicks carrying this id, so the text cannot close the box.
constexpr int kTextId = 0xFFFF;

void U16(std::vector<uint8_t>& b, uint16_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
void U32(std::vector<uint8_t>& b, uint32_t v) {
  U16(b, static_cast<uint16_t>(v));
  U16(b, static_cast<uint16_t>(v >> 16));
}
void Text(std::vector<uint8_t>& b, const std::u16string& s) {
  for (char16_t c : s) U16(b, c);
  U16(b, 0);
}
void Item(std::vector<uint8_t>& b, DWORD style, int16_t x, int16_t y, int16_t cx, int16_t cy, int id, uint16_t atom,
          const std::u16string& text) {
  while (b.size() % 4) b.push_back(0);
  U32(b, style | WS_CHILD | WS_VISIBLE);
  U32(b, 0);
  for (int16_t v : {x, y, cx, cy}) U16(b, static_cast<uint16_t>(v));
  U16(b, static_cast<uint16_t>(id));
  // The marker says that an atom follows instead of a class name.
  U16(b, 0xFFFF);
  U16(b, atom);
  Text(b, text);
  // Zero bytes of creation data; the reader expects this count even when there is none.
  U16(b, 0);
}

struct Button {
  int id;
  const char16_t* label;
};

std::vector<Button> ButtonsOf(UINT type) {
  switch (type & 0x0F) {
    case MB_OKCANCEL: return {{IDOK, u"OK"}, {IDCANCEL, u"Cancel"}};
    case MB_YESNO: return {{IDYES, u"Yes"}, {IDNO, u"No"}};
    case MB_YESNOCANCEL: return {{IDYES, u"Yes"}, {IDNO, u"No"}, {IDCANCEL, u"Cancel"}};
    default: return {{IDOK, u"OK"}};
  }
}

INT_PTR BoxProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  // TRUE lets the dialog manager set the initial focus itself.
  if (message == WM_INITDIALOG) return TRUE;
  if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) != kTextId) {
    EndDialog(dialog, LOWORD(wParam));
    return TRUE;
  }
  return FALSE;
}

}  // namespace

int MessageBoxWindow(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
  const std::vector<Button> buttons = ButtonsOf(type);
  // A zero-based button index: 0x100 in type gives 1, the second button. An index past the last
  // button leaves the box without a default style.
  const int def = static_cast<int>((type >> 8) & 0x0F);
  const int16_t text_height = 24;
  const int16_t height = static_cast<int16_t>(kMargin * 3 + text_height + kButtonHeight);
  std::vector<uint8_t> b;
  // The style leaves out the font bit, so the items follow the title directly.
  U32(b, WS_POPUP | WS_CAPTION | WS_BORDER | DS_CENTER | DS_MODALFRAME);
  U32(b, (type & MB_TOPMOST) ? WS_EX_TOPMOST : 0);
  U16(b, static_cast<uint16_t>(buttons.size() + 1));
  for (int16_t v : {int16_t{0}, int16_t{0}, kBoxWidth, height}) U16(b, static_cast<uint16_t>(v));
  U16(b, 0);
  U16(b, 0);
  Text(b, caption ? caption : u"");
  Item(b, SS_LEFT, kMargin, kMargin, kBoxWidth - 2 * kMargin, text_height, kTextId, 0x82, text ? text : u"");
  const int16_t y = static_cast<int16_t>(kMargin * 2 + text_height);
  // Right-aligns the row. Two buttons start at 140 - 6 - 2 * 46 + 6 = 48 and cover 48 to 88 and 94
  // to 134, leaving the margin of 6; three start at 2.
  int16_t x = static_cast<int16_t>(kBoxWidth - kMargin - static_cast<int>(buttons.size()) * (kButtonWidth + kMargin) + kMargin);
  for (size_t i = 0; i < buttons.size(); ++i) {
    // WS_GROUP on the first button separates the row from the text, so arrow keys cycle among the
    // buttons alone.
    const DWORD style = WS_TABSTOP | (static_cast<int>(i) == def ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON) | (i == 0 ? WS_GROUP : 0);
    Item(b, style, x, y, kButtonWidth, kButtonHeight, buttons[i].id, 0x80, buttons[i].label);
    x = static_cast<int16_t>(x + kButtonWidth + kMargin);
  }
  // The bytes move into 32-bit storage because a template must start on a four-byte boundary,
  // which a byte vector does not promise.
  std::vector<uint32_t> aligned((b.size() + 3) / 4, 0);
  std::copy(b.begin(), b.end(), reinterpret_cast<uint8_t*>(aligned.data()));
  const INT_PTR answer = DialogBoxIndirectParamW(0, aligned.data(), owner, BoxProc, 0);
  // A negative result means the dialog gave no answer, which callers see as a cancel.
  return answer < 0 ? IDCANCEL : static_cast<int>(answer);
}

}  // namespace platform

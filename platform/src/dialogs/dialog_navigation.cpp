// Keyboard navigation between a dialog's controls: tab order, groups, Enter, Escape.
#include <algorithm>
#include <string>

#include "dialog_state.h"
#include "platform/controls.h"
#include "platform/focus.h"
#include "platform/message_box.h"
#include "platform/window_position.h"

namespace platform {
namespace {

// Turns key messages into focus moves and button clicks in a dialog, and reads and writes its
// controls by id. IsDialogMessageW asks the target control through WM_GETDLGCODE which keys it
// keeps, offers key-downs to Navigate, and dispatches what navigation does not take. Navigate
// finds its target with the tab and group searches, which flatten the dialog through
// CollectControls and walk the list with Cycle. Each search builds its list anew, so controls may
// be added, hidden or disabled between keys.
DWORD StyleOf(HWND w) { return static_cast<DWORD>(GetWindowLongW(w, GWL_STYLE)); }

// The control's own bits decide, so a dialog that is still hidden has a tab order.
bool Usable(HWND w) {
  const DWORD style = StyleOf(w);
  return (style & WS_VISIBLE) && !(style & WS_DISABLED);
}

// The control of list that holds hwnd (itself or an ancestor: a combo box's edit
// child stands for its combo box); -1 when none.
int IndexOf(const std::vector<HWND>& list, HWND hwnd) {
  // The walk ends after the first window without WS_CHILD, normally the dialog itself, because
  // GetParent on a top-level window gives its owner and would lead into another window.
  for (HWND w = hwnd; w != 0; w = GetParent(w)) {
    auto it = std::find(list.begin(), list.end(), w);
    if (it != list.end()) return static_cast<int>(it - list.begin());
    if (!(StyleOf(w) & WS_CHILD)) break;
  }
  return -1;
}

// Steps from start (exclusive) in direction over [begin, end) cyclically; the first
// index that passes accept, or -1.
template <typename Accept>
int Cycle(int begin, int end, int start, int direction, Accept accept) {
  // start may lie just outside the range: -1 going forward tries begin first, and end going
  // backward tries end - 1 first. With range 0 to 3 and start 2, forward tries 0, 1, then 2, so
  // start itself comes last and a lone usable control finds itself.
  const int n = end - begin;
  if (n <= 0) return -1;
  int i = start;
  for (int step = 0; step < n; ++step) {
    i += direction;
    if (i >= end) i = begin;
    if (i < begin) i = end - 1;
    if (accept(i)) return i;
  }
  return -1;
}

bool ShiftDown() { return GetKeyState(VK_SHIFT) < 0; }

void Click(HWND dialog, int id, HWND control) {
  // A disabled control blocks the command, but a missing one (0) does not: Escape still sends
  // IDCANCEL in a dialog that has no Cancel button.
  if (control != 0 && !IsWindowEnabled(control)) return;
  SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), static_cast<LPARAM>(control));
}

// A descendant of dialog with that id (controls in WS_EX_CONTROLPARENT panels count).
HWND FindControl(HWND dialog, int id) {
  std::vector<HWND> controls;
  CollectControls(dialog, &controls);
  for (HWND c : controls) {
    if (GetDlgCtrlID(c) == id) return c;
  }
  return 0;
}

bool Navigate(HWND dialog, const MSG& msg, LRESULT code) {
  const int vk = static_cast<int>(msg.wParam);
  HWND focus = GetFocus();
  // When focus is nowhere or outside this dialog, the search starts from the window the key was
  // sent to.
  if (focus == 0 || (focus != dialog && !IsChild(dialog, focus))) focus = msg.hwnd;
  switch (vk) {
    case VK_TAB:
      if (code & (DLGC_WANTTAB | DLGC_WANTALLKEYS)) return false;
      // The nonzero lParam says that wParam is a window rather than a direction. The move goes
      // through the dialog so that it can do its own focus handling.
      SendMessageW(dialog, WM_NEXTDLGCTL, static_cast<WPARAM>(GetNextDlgTabItem(dialog, focus, ShiftDown())),
                   TRUE);
      return true;
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN: {
      if (code & (DLGC_WANTARROWS | DLGC_WANTALLKEYS)) return false;
      HWND next = GetNextDlgGroupItem(dialog, focus, vk == VK_LEFT || vk == VK_UP);
      // A group with one usable control gives back the same window; the key is still taken, but
      // nothing is clicked again.
      if (next != 0 && next != focus) {
        SetFocus(next);
        // The code passed in belongs to the old control, so the newly focused one is asked for its
        // own.
        const LRESULT next_code = SendMessageW(next, WM_GETDLGCODE, 0, 0);
        // The button type is a value in the low style bits, not a flag, so it is masked before
        // comparing. Only an automatic radio button is clicked on arrival; other controls just get
        // the focus.
        if ((next_code & DLGC_RADIOBUTTON) && (StyleOf(next) & BS_TYPEMASK) == BS_AUTORADIOBUTTON) {
          SendMessageW(next, BM_CLICK, 0, 0);
        }
      }
      return true;
    }
    case VK_RETURN: {
      if (code & DLGC_WANTALLKEYS) return false;
      // A push button that receives Enter is pressed itself, ahead of the dialog's default button.
      if (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) {
        Click(dialog, GetDlgCtrlID(msg.hwnd), msg.hwnd);
        return true;
      }
      const LRESULT def = SendMessageW(dialog, DM_GETDEFID, 0, 0);
      // DM_GETDEFID puts DC_HASDEFID in the high word when the low word holds a real id; without
      // that mark Enter means IDOK.
      const int id = HIWORD(static_cast<uintptr_t>(def)) == DC_HASDEFID ? LOWORD(static_cast<uintptr_t>(def)) : IDOK;
      Click(dialog, id, FindControl(dialog, id));
      return true;
    }
    case VK_ESCAPE:
      if (code & DLGC_WANTALLKEYS) return false;
      Click(dialog, IDCANCEL, FindControl(dialog, IDCANCEL));
      return true;
    default:
      return false;
  }
}

// The characters of the keys navigation took: swallowed so no control sees them.
bool NavigationChar(const MSG& msg, LRESULT code) {
  switch (msg.wParam) {
    case u'\t': return !(code & (DLGC_WANTTAB | DLGC_WANTALLKEYS | DLGC_WANTCHARS));
    case u'\r':
    // Enter and Escape share this answer: a control that wants characters or all keys still
    // receives them.
    case 0x1B: return !(code & (DLGC_WANTALLKEYS | DLGC_WANTCHARS));
    default: return false;
  }
}

}  // namespace

void CollectControls(HWND dialog, std::vector<HWND>* out) {
  // Appends without clearing out, which the recursion relies on: children A, panel(B, C), D come
  // out as A, B, C, D.
  for (HWND c = GetWindow(dialog, GW_CHILD); c != 0; c = GetWindow(c, GW_HWNDNEXT)) {
    if (GetWindowLongW(c, GWL_EXSTYLE) & WS_EX_CONTROLPARENT) {
      CollectControls(c, out);
    } else {
      out->push_back(c);
    }
  }
}

}  // namespace platform

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
  std::vector<HWND> list;
  platform::CollectControls(dialog, &list);
  const int n = static_cast<int>(list.size());
  int start = control == 0 ? -1 : platform::IndexOf(list, control);
  // With no known starting control, a forward search begins at the first entry and a backward one
  // at the last.
  if (start < 0) start = previous ? n : -1;
  const int found = platform::Cycle(0, n, start, previous ? -1 : 1, [&](int i) {
    return (platform::StyleOf(list[i]) & WS_TABSTOP) && platform::Usable(list[i]);
  });
  return found >= 0 ? list[found] : control;
}

HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous) {
  std::vector<HWND> list;
  platform::CollectControls(dialog, &list);
  const int n = static_cast<int>(list.size());
  const int at = platform::IndexOf(list, control);
  if (at < 0) return control;
  // A group runs from a WS_GROUP control up to the next one, exclusive, or to the ends of the
  // list. With six controls and WS_GROUP on 0 and 3, starting at 4 gives the range 3 to 6, so
  // arrows cycle through 3, 4 and 5.
  int begin = at;
  while (begin > 0 && !(platform::StyleOf(list[begin]) & WS_GROUP)) --begin;
  int end = at + 1;
  while (end < n && !(platform::StyleOf(list[end]) & WS_GROUP)) ++end;
  const int found = platform::Cycle(begin, end, at, previous ? -1 : 1,
                                    [&](int i) { return platform::Usable(list[i]); });
  return found >= 0 ? list[found] : control;
}

BOOL IsDialogMessageW(HWND dialog, MSG* msg) {
  if (msg == nullptr || dialog == 0 || !IsWindow(dialog)) return FALSE;
  // Messages for windows outside the dialog are left to the caller. After this point the answer is
  // TRUE on every path, so the caller must not dispatch the message again.
  if (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd)) return FALSE;
  if (msg->message == WM_KEYDOWN || msg->message == WM_CHAR) {
    const LRESULT code = SendMessageW(msg->hwnd, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg));
    if (msg->message == WM_KEYDOWN && platform::Navigate(dialog, *msg, code)) return TRUE;
    if (msg->message == WM_CHAR && platform::NavigationChar(*msg, code)) return TRUE;
  }
  // Key-downs that navigation took have returned already, so they are neither translated into
  // characters nor delivered to the control.
  TranslateMessage(msg);
  DispatchMessageW(msg);
  return TRUE;
}

LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND item = GetDlgItem(dialog, id);
  return item == 0 ? 0 : SendMessageW(item, message, wParam, lParam);
}

BOOL SetDlgItemTextW(HWND dialog, int id, LPCWSTR text) {
  HWND item = GetDlgItem(dialog, id);
  return item != 0 && SetWindowTextW(item, text);
}

UINT GetDlgItemTextW(HWND dialog, int id, LPWSTR buffer, int capacity) {
  HWND item = GetDlgItem(dialog, id);
  if (item == 0) {
    // Leaves the caller a terminated empty string when the control is missing; GetDlgItemInt
    // parses its buffer without checking the returned length.
    if (buffer != nullptr && capacity > 0) buffer[0] = 0;
    return 0;
  }
  return static_cast<UINT>(GetWindowTextW(item, buffer, capacity));
}

BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL is_signed) {
  // The same bits print differently: 0xFFFFFFFF is "-1" when signed and "4294967295" when not.
  std::string digits = is_signed ? std::to_string(static_cast<int32_t>(value)) : std::to_string(value);
  std::u16string text(digits.begin(), digits.end());
  return SetDlgItemTextW(dialog, id, text.c_str());
}

UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL is_signed) {
  char16_t buffer[32];
  // Set first so that each early return reports failure; a returned 0 alone cannot be told from a
  // real zero.
  if (translated) *translated = FALSE;
  GetDlgItemTextW(dialog, id, buffer, 32);
  const char16_t* p = buffer;
  while (*p == u' ') ++p;
  bool negative = false;
  if (is_signed && *p == u'-') {
    negative = true;
    ++p;
  }
  if (*p < u'0' || *p > u'9') return 0;
  uint64_t v = 0;
  // The limit applies to the digits without their sign, so a negative number may reach 0x80000000,
  // one more than a positive one.
  const uint64_t limit = is_signed ? (negative ? 0x80000000ull : 0x7FFFFFFFull) : 0xFFFFFFFFull;
  for (; *p >= u'0' && *p <= u'9'; ++p) {
    v = v * 10 + static_cast<uint64_t>(*p - u'0');
    // Checking after each digit keeps v at or below 0xFFFFFFFF before the next multiplication, so
    // the 64-bit value cannot overflow however many digits follow.
    if (v > limit) return 0;
  }
  // Anything after the digits, even a space, makes the whole text fail: "12 " is not accepted.
  if (*p != 0) return 0;
  if (translated) *translated = TRUE;
  // Negative results come back as two's complement bits: "-5" gives 0xFFFFFFFB.
  return negative ? static_cast<UINT>(-static_cast<int64_t>(v)) : static_cast<UINT>(v);
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
  HWND item = GetDlgItem(dialog, id);
  if (item == 0) return FALSE;
  SendMessageW(item, BM_SETCHECK, check, 0);
  return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
  return static_cast<UINT>(SendDlgItemMessageW(dialog, id, BM_GETCHECK, 0, 0));
}

BOOL CheckRadioButton(HWND dialog, int first, int last, int id) {
  // Ids in the range that have no control are skipped, and an id outside the range leaves the
  // whole range unchecked.
  for (int i = first; i <= last; ++i) SendDlgItemMessageW(dialog, i, BM_SETCHECK, i == id ? BST_CHECKED : 0, 0);
  return TRUE;
}

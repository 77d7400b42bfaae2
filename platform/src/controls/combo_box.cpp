// COMBOBOX: a drop-down list with an edit field (CBS_DROPDOWN) or a plain choice
// (CBS_DROPDOWNLIST). The dropped list is a pop-up list box owned by the combo box; it
// holds the stylus, closes on a choice (CBN_SELENDOK) or a tap outside
// (CBN_SELENDCANCEL). Flat, in the system colours.
#include <algorithm>

#include "control_support.h"
#include "list_model.h"
#include "platform/focus.h"
#include "platform/gdi/object.h"
#include "platform/gdi/pen_brush.h"
#include "platform/gdi/sys_color.h"
#include "platform/painting.h"

namespace platform::controls {
namespace {

constexpr int kDroppedRows = 6;

// State of one combo box. current is -1 when nothing is chosen, edit stays 0 for CBS_DROPDOWNLIST,
// and a non-zero list is what marks the box as dropped.
struct Combo {
  ListModel items;
  int current = -1;
  HWND edit = 0;
  HWND list = 0;  // while dropped
  HFONT font = 0;
  int item_height = 0;
  int top = 0;             // the dropped list's first row in view, kept while closed
  int extent = 0;          // the dropped list's horizontal extent
  int dropped_width = 0;   // asked for; the box's own width when wider
  bool showing_choice = false;  // the edit field is being given the chosen item's text
};

DWORD Kind(HWND hwnd) { return StyleOf(hwnd) & CBS_TYPEMASK; }

std::u16string TextArg(LPARAM lParam) {
  return lParam ? std::u16string(reinterpret_cast<const char16_t*>(lParam)) : std::u16string();
}

int ButtonWidth(HWND hwnd) {
  RECT client;
  GetClientRect(hwnd, &client);
  // The arrow button is square: its width is the client height, which is client.bottom because the
  // client rectangle starts at 0.
  return client.bottom;
}

// The chosen item's text in the edit field is no editing: CBN_EDITCHANGE and
// CBN_EDITUPDATE stay for what the user types.
void ShowCurrent(HWND hwnd, Combo* c) {
  if (c->edit != 0) {
    // The flag covers just the time of the SetWindowTextW call. It works because the edit field's
    // EN_CHANGE and EN_UPDATE reach WM_COMMAND before that call returns.
    c->showing_choice = true;
    SetWindowTextW(c->edit, c->items.valid(c->current) ? c->items.at(c->current).text.c_str() : u"");
    c->showing_choice = false;
  }
  InvalidateRect(hwnd, nullptr, FALSE);
}

int DroppedWidth(HWND hwnd, const Combo* c) {
  RECT box;
  GetWindowRect(hwnd, &box);
  // A request for 80 on a box 120 wide answers 120; a request for 200 answers 200.
  return std::max(c->dropped_width, static_cast<int>(box.right - box.left));
}

void CloseUp(HWND hwnd, Combo* c, bool chosen) {
  if (c->list == 0) return;
  HWND list = c->list;
  // The scroll position has to be read while the list still exists; the next DropDown restores it.
  c->top = static_cast<int>(SendMessageW(list, LB_GETTOPINDEX, 0, 0));
  // Cleared before the capture is released and the window destroyed, so that messages arriving in
  // between, or a nested CloseUp, find the box already closed and do not destroy the list twice.
  c->list = 0;
  if (GetCapture() == list) ReleaseCapture();
  DestroyWindow(list);
  Notify(hwnd, chosen ? CBN_SELENDOK : CBN_SELENDCANCEL);
  Notify(hwnd, CBN_CLOSEUP);
  InvalidateRect(hwnd, nullptr, FALSE);
}

void DropDown(HWND hwnd, Combo* c) {
  if (c->list != 0) return;
  // Sent before the items are counted and copied, so a handler can still fill the combo box and
  // see its items in the list.
  Notify(hwnd, CBN_DROPDOWN);
  RECT box;
  GetWindowRect(hwnd, &box);
  // An empty box still shows one row, 3 items show 3 and 20 show 6 with a scroll bar. With an item
  // height of 14, six rows give 14 * 6 + 2 = 86.
  const int rows = std::clamp(c->items.count(), 1, kDroppedRows);
  int height = (c->item_height > 0 ? c->item_height : (box.bottom - box.top)) * rows + 2;
  const DWORD bar = c->items.count() > kDroppedRows ? WS_VSCROLL : 0;
  c->list = CreateWindowExW(0, kListBoxClass, u"", WS_POPUP | WS_BORDER | LBS_NOTIFY | bar, box.left, box.bottom,
                            DroppedWidth(hwnd, c), height, hwnd, 0, 0, nullptr);
  if (c->list == 0) return;
  // The list is a pop-up, not a child, so it is told explicitly where its notifications go.
  // WM_COMMAND below depends on this to learn of a choice.
  SendMessageW(c->list, kListNotifyTarget, static_cast<WPARAM>(hwnd), 0);
  SendMessageW(c->list, WM_SETFONT, static_cast<WPARAM>(c->font), FALSE);
  for (int i = 0; i < c->items.count(); ++i) {
    SendMessageW(c->list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(c->items.at(i).text.c_str()));
  }
  SendMessageW(c->list, LB_SETCURSEL, static_cast<WPARAM>(c->current), 0);
  SendMessageW(c->list, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(c->extent), 0);
  if (c->items.valid(c->top)) SendMessageW(c->list, LB_SETTOPINDEX, static_cast<WPARAM>(c->top), 0);
  // Shown after filling, so the rows do not appear one by one. SWP_NOACTIVATE leaves the focus
  // where it is; a combo box that lost the focus would close the list again.
  SetWindowPos(c->list, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW | SWP_NOACTIVATE);
  // With the capture, taps outside the list reach it too, so it can report a cancel.
  SetCapture(c->list);
}

// The user's choice of item index (from the list or the keys).
void Choose(HWND hwnd, Combo* c, int index) {
  if (!c->items.valid(index)) return;
  // Picking the same item again refreshes the text but sends no CBN_SELCHANGE. current is set
  // before the notification, so a handler reads the new choice.
  const bool changed = index != c->current;
  c->current = index;
  ShowCurrent(hwnd, c);
  if (changed) Notify(hwnd, CBN_SELCHANGE);
}

void Paint(HWND hwnd, HDC dc) {
  Combo* c = StateOf<Combo>(hwnd);
  RECT client;
  GetClientRect(hwnd, &client);
  HBRUSH brush = ControlBrush(hwnd, dc, WM_CTLCOLOREDIT);
  FillRect(dc, &client, brush);
  FrameRect(dc, &client, GetSysColorBrush(COLOR_WINDOWFRAME));
  const int bw = ButtonWidth(hwnd);
  RECT button{client.right - bw, client.top, client.right, client.bottom};
  FillRect(dc, &button, GetSysColorBrush(COLOR_BTNFACE));
  FrameRect(dc, &button, GetSysColorBrush(COLOR_WINDOWFRAME));
  // The arrow: a small triangle pointing down.
  const int cx = (button.left + button.right) / 2, cy = (button.top + button.bottom) / 2, a = std::max(2, bw / 6);
  POINT arrow[3] = {{cx - a, cy - a / 2}, {cx + a, cy - a / 2}, {cx, cy + a / 2}};
  HGDIOBJ old_brush = SelectObject(dc, GetSysColorBrush(COLOR_BTNTEXT));
  // Without a pen the polygon is filled but gets no outline, which would enlarge so small a shape.
  HGDIOBJ old_pen = SelectObject(dc, GetStockObject(NULL_PEN));
  Polygon(dc, arrow, 3);
  SelectObject(dc, old_pen);
  SelectObject(dc, old_brush);
  // With an edit field, that child window shows the text; drawing it here as well would be double.
  if (c->edit == 0 && c->items.valid(c->current)) {
    HGDIOBJ old = SelectObject(dc, FontOr(c->font));
    RECT text{client.left + kComboEditInset, client.top, button.left - 1, client.bottom};
    DrawLine(dc, text, c->items.at(c->current).text, 0, true);
    SelectObject(dc, old);
  }
}

int Add(HWND hwnd, Combo* c, int index, const std::u16string& text) {
  // Sorting applies when no position is given; an explicit index is used as it is, even with
  // CBS_SORT.
  if (index < 0 && (StyleOf(hwnd) & CBS_SORT)) index = c->items.SortedPosition(text);
  const int at = c->items.Insert(index, text);
  // Keeps current on the same item when one goes in at or before it: with current 2, an insertion
  // at 1 makes it 3.
  if (c->current >= at) ++c->current;
  return at;
}

LRESULT ComboProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) AttachState<Combo>(hwnd);
  Combo* c = StateOf<Combo>(hwnd);
  if (c == nullptr) return DefWindowProcW(hwnd, message, wParam, lParam);
  // Taken from the low 32 bits and sign-extended, so -1 arrives as -1 whether the sender passed
  // 0xFFFFFFFF or a full 64-bit -1.
  const auto index = static_cast<int>(static_cast<int32_t>(wParam));
  switch (message) {
    case WM_CREATE:
      if (Kind(hwnd) == CBS_DROPDOWN || Kind(hwnd) == CBS_SIMPLE) {
        const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        // The edit field leaves the inset free on both sides and the arrow button on the right.
        // The max calls below keep its size at 1 or more in a very small box.
        const int w = cs->cx - 2 * kComboEditInset - ButtonWidth(hwnd);
        c->edit = CreateWindowExW(0, kEditClass, u"", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, kComboEditInset,
                                  kComboEditInset, std::max(1, w), std::max(1, cs->cy - 2 * kComboEditInset), hwnd,
                                  static_cast<HMENU>(kComboEditId), cs->hInstance, nullptr);
      }
      return 0;
    case WM_NCDESTROY:
      DetachState<Combo>(hwnd);
      return DefWindowProcW(hwnd, message, wParam, lParam);
    case WM_DESTROY:
      // The list is destroyed directly, not through CloseUp, so a combo box being destroyed sends
      // no closing notifications.
      if (c->list != 0) DestroyWindow(c->list);
      c->list = 0;
      return 0;
    // Keeps arrow keys and characters for the combo box instead of the dialog's own keyboard
    // navigation.
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case CB_ADDSTRING: return Add(hwnd, c, -1, TextArg(lParam));
    case CB_INSERTSTRING: return Add(hwnd, c, index, TextArg(lParam));
    case CB_DELETESTRING: {
      const int left = c->items.Delete(index);
      if (left < 0) return CB_ERR;
      // Deleting the chosen item leaves no choice; deleting an earlier one moves current down, so
      // with current 3 and index 1 it becomes 2.
      if (c->current == index) c->current = -1;
      else if (c->current > index) --c->current;
      InvalidateRect(hwnd, nullptr, FALSE);
      return left;
    }
    case CB_RESETCONTENT:
      c->items.Clear();
      c->current = -1;
      ShowCurrent(hwnd, c);
      return CB_OKAY;
    case CB_GETCOUNT: return c->items.count();
    case CB_GETCURSEL: return c->current;
    case CB_SETCURSEL:
      // An invalid index, such as -1, clears the choice and the edit text, yet the answer is
      // CB_ERR. The program's own selection sends no CBN_SELCHANGE; that comes from Choose.
      c->current = c->items.valid(index) ? index : -1;
      ShowCurrent(hwnd, c);
      return c->current >= 0 ? c->current : CB_ERR;
    case CB_GETLBTEXT: {
      if (!c->items.valid(index) || lParam == 0) return CB_ERR;
      const std::u16string& text = c->items.at(index).text;
      auto* out = reinterpret_cast<char16_t*>(lParam);
      // No buffer size comes with this message: the caller must provide room for the text and its
      // terminating zero, one unit more than CB_GETLBTEXTLEN answers.
      std::copy(text.begin(), text.end(), out);
      out[text.size()] = 0;
      return static_cast<LRESULT>(text.size());
    }
    case CB_GETLBTEXTLEN: return c->items.valid(index) ? static_cast<LRESULT>(c->items.at(index).text.size()) : CB_ERR;
    case CB_FINDSTRING: return c->items.Find(index, TextArg(lParam), false);
    case CB_FINDSTRINGEXACT: return c->items.Find(index, TextArg(lParam), true);
    case CB_SELECTSTRING: {
      const int found = c->items.Find(index, TextArg(lParam), false);
      // Without a match the previous choice stays as it was.
      if (found < 0) return CB_ERR;
      c->current = found;
      ShowCurrent(hwnd, c);
      return found;
    }
    case CB_GETITEMDATA: return c->items.valid(index) ? static_cast<LRESULT>(c->items.at(index).data) : CB_ERR;
    case CB_SETITEMDATA:
      if (!c->items.valid(index)) return CB_ERR;
      c->items.at(index).data = static_cast<ULONG_PTR>(lParam);
      return CB_OKAY;
    case CB_SETITEMHEIGHT: c->item_height = static_cast<int>(lParam); return CB_OKAY;
    case CB_GETITEMHEIGHT: {
      RECT client;
      GetClientRect(hwnd, &client);
      return c->item_height > 0 ? c->item_height : client.bottom;
    }
    case CB_SHOWDROPDOWN:
      if (wParam) DropDown(hwnd, c);
      else CloseUp(hwnd, c, false);
      return TRUE;
    case CB_GETDROPPEDSTATE: return c->list != 0;
    case CB_GETTOPINDEX: return c->list != 0 ? SendMessageW(c->list, LB_GETTOPINDEX, 0, 0) : c->top;
    case CB_SETTOPINDEX:
      if (!c->items.valid(index)) return CB_ERR;
      // Remembered even while closed, and applied when the list next drops.
      c->top = index;
      if (c->list != 0) SendMessageW(c->list, LB_SETTOPINDEX, wParam, 0);
      return CB_OKAY;
    case CB_GETHORIZONTALEXTENT: return c->extent;
    case CB_SETHORIZONTALEXTENT:
      // Clearing the top bit keeps the stored extent from being negative.
      c->extent = static_cast<int>(static_cast<uint32_t>(wParam) & 0x7FFFFFFF);
      if (c->list != 0) SendMessageW(c->list, LB_SETHORIZONTALEXTENT, wParam, 0);
      return 0;
    case CB_GETDROPPEDWIDTH: return DroppedWidth(hwnd, c);
    case CB_SETDROPPEDWIDTH:
      // A negative width becomes 0, which makes DroppedWidth fall back to the box's own width.
      c->dropped_width = std::max(0, static_cast<int>(static_cast<int32_t>(wParam)));
      return DroppedWidth(hwnd, c);
    case CB_GETDROPPEDCONTROLRECT:
      if (lParam == 0) return CB_ERR;
      if (c->list != 0) GetWindowRect(c->list, reinterpret_cast<RECT*>(lParam));
      else GetWindowRect(hwnd, reinterpret_cast<RECT*>(lParam));
      return CB_OKAY;
    // The comma operator sends the limit to the edit field and then answers TRUE.
    case CB_LIMITTEXT: return c->edit ? SendMessageW(c->edit, EM_LIMITTEXT, wParam, 0), TRUE : CB_ERR;
    case CB_GETEDITSEL: return c->edit ? SendMessageW(c->edit, EM_GETSEL, wParam, lParam) : CB_ERR;
    case CB_SETEDITSEL:
      if (c->edit == 0) return CB_ERR;
      // Both halves are sign-extended, because -1 has a meaning of its own for EM_SETSEL: 0xFFFF
      // must arrive as -1, not as 65535.
      SendMessageW(c->edit, EM_SETSEL, static_cast<WPARAM>(static_cast<int16_t>(LOWORD(static_cast<uintptr_t>(lParam)))),
                   static_cast<int16_t>(HIWORD(static_cast<uintptr_t>(lParam))));
      return TRUE;
    case WM_CUT:
    case WM_COPY:
    case WM_PASTE:
    case WM_CLEAR:
      return c->edit != 0 ? SendMessageW(c->edit, message, wParam, lParam) : 0;
    case WM_SETTEXT:
      if (c->edit != 0) return SendMessageW(c->edit, WM_SETTEXT, wParam, lParam);
      return DefWindowProcW(hwnd, message, wParam, lParam);
    case WM_GETTEXT:
      if (c->edit != 0) return SendMessageW(c->edit, WM_GETTEXT, wParam, lParam);
      if (lParam == 0 || wParam == 0) return 0;
      {
        const std::u16string text = c->items.valid(c->current) ? c->items.at(c->current).text : u"";
        // wParam counts the terminating zero: with 5 and a text of 8 units, 4 are copied and the
        // zero follows. A wParam of 0 was turned away above, since subtracting 1 would wrap to a
        // huge count.
        const size_t n = std::min(static_cast<size_t>(wParam) - 1, text.size());
        auto* out = reinterpret_cast<char16_t*>(lParam);
        std::copy_n(text.data(), n, out);
        out[n] = 0;
        return static_cast<LRESULT>(n);
      }
    case WM_GETTEXTLENGTH:
      if (c->edit != 0) return SendMessageW(c->edit, WM_GETTEXTLENGTH, 0, 0);
      return c->items.valid(c->current) ? static_cast<LRESULT>(c->items.at(c->current).text.size()) : 0;
    case WM_COMMAND: {
      const HWND from = static_cast<HWND>(lParam);
      const WORD code = HIWORD(wParam);
      // The test against 0 matters: a command without a control has an lParam of 0 and would
      // otherwise match a list that is not there.
      if (from == c->list && c->list != 0) {
        if (code == LBN_SELCHANGE) {
          // The selection must be read before CloseUp destroys the list. This order also sends
          // CBN_SELCHANGE ahead of CBN_SELENDOK and CBN_CLOSEUP.
          Choose(hwnd, c, static_cast<int>(SendMessageW(c->list, LB_GETCURSEL, 0, 0)));
          CloseUp(hwnd, c, true);
        } else if (code == LBN_SELCANCEL) {
          CloseUp(hwnd, c, false);
        }
      } else if (from == c->edit && c->edit != 0) {
        if (code == EN_CHANGE && !c->showing_choice) Notify(hwnd, CBN_EDITCHANGE);
        if (code == EN_UPDATE && !c->showing_choice) Notify(hwnd, CBN_EDITUPDATE);
        if (code == EN_SETFOCUS) Notify(hwnd, CBN_SETFOCUS);
        if (code == EN_KILLFOCUS) {
          CloseUp(hwnd, c, false);
          Notify(hwnd, CBN_KILLFOCUS);
        }
      }
      return 0;
    }
    case WM_LBUTTONDOWN:
      if (c->edit == 0) SetFocus(hwnd);
      if (c->list != 0) CloseUp(hwnd, c, false);
      else DropDown(hwnd, c);
      return 0;
    case WM_KEYDOWN:
      if (wParam == VK_DOWN || wParam == VK_UP) {
        // From no choice (-1) either key goes to item 0, and at the last item VK_DOWN stays there.
        // In an empty box the clamp gives 0, which Choose rejects as invalid.
        const int to = c->current + (wParam == VK_DOWN ? 1 : -1);
        Choose(hwnd, c, std::clamp(to, 0, std::max(0, c->items.count() - 1)));
      }
      return 0;
    case WM_SETFOCUS:
      if (c->edit != 0) {
        // The edit field takes the focus over; CBN_SETFOCUS then goes out when its EN_SETFOCUS
        // arrives.
        SetFocus(c->edit);
        return 0;
      }
      InvalidateRect(hwnd, nullptr, FALSE);
      Notify(hwnd, CBN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      // With an edit field this is the focus moving on to that child, so nothing is closed or
      // reported; EN_KILLFOCUS does that.
      if (c->edit != 0) return 0;
      CloseUp(hwnd, c, false);
      InvalidateRect(hwnd, nullptr, FALSE);
      Notify(hwnd, CBN_KILLFOCUS);
      return 0;
    case WM_SETFONT:
      c->font = static_cast<HFONT>(wParam);
      if (c->edit) SendMessageW(c->edit, WM_SETFONT, wParam, lParam);
      if (lParam) InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case WM_GETFONT: return c->font;
    // Paint fills the whole client area, so erasing it first would just add flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: return PaintControl(hwnd, Paint);
    default: return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

struct Registration {
  // Run by the static object below during static initialisation.
  Registration() { RegisterControlClass(kComboBoxClass, ComboProc, CS_DBLCLKS); }
} registration;

}  // namespace
}  // namespace platform::controls

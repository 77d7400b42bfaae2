// BUTTON: push buttons, check boxes, radio buttons, group boxes and owner-drawn buttons.
#include "control_support.h"
#include "platform/focus.h"
#include "platform/gdi/draw.h"
#include "platform/gdi/object.h"
#include "platform/gdi/pen_brush.h"
#include "platform/gdi/sys_color.h"
#include "platform/painting.h"
#include "platform/window_position.h"

namespace platform::controls {
namespace {

// State of one button window, attached at WM_NCCREATE and detached at WM_NCDESTROY. Outside that
// span StateOf answers null, which ButtonProc and SetPushed check for.
struct Button {
  UINT check = BST_UNCHECKED;
  bool pushed = false;
  bool focused = false;
  HFONT font = 0;
};

DWORD TypeOf(HWND hwnd) { return StyleOf(hwnd) & BS_TYPEMASK; }

bool IsCheckType(DWORD type) {
  return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE || type == BS_AUTO3STATE;
}
bool IsRadioType(DWORD type) { return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON; }
bool IsThreeState(DWORD type) { return type == BS_3STATE || type == BS_AUTO3STATE; }

// An auto radio button clears the auto radio buttons of its group: the siblings from
// the nearest WS_GROUP at or before it up to the next WS_GROUP.
void ClearGroup(HWND button) {
  HWND parent = GetParent(button);
  std::vector<HWND> siblings;
  for (HWND c = GetWindow(parent, GW_CHILD); c != 0; c = GetWindow(c, GW_HWNDNEXT)) siblings.push_back(c);
  size_t at = 0;
  while (at < siblings.size() && siblings[at] != button) ++at;
  if (at == siblings.size()) return;
  // With siblings A (WS_GROUP), B, C, D (WS_GROUP) and C as the button, begin walks from 2 to 0
  // and end stops at 3, so the range is A to C. Without any WS_GROUP before the button the range
  // starts at the first sibling.
  size_t begin = at;
  while (begin > 0 && !(StyleOf(siblings[begin]) & WS_GROUP)) --begin;
  size_t end = at + 1;
  while (end < siblings.size() && !(StyleOf(siblings[end]) & WS_GROUP)) ++end;
  for (size_t i = begin; i < end; ++i) {
    // Other control types inside the group, plain BS_RADIOBUTTON among them, keep their state.
    if (siblings[i] != button && TypeOf(siblings[i]) == BS_AUTORADIOBUTTON) {
      SendMessageW(siblings[i], BM_SETCHECK, BST_UNCHECKED, 0);
    }
  }
}

// Changes the check state of the auto types first and notifies last, so a BN_CLICKED handler
// already reads the new state. For the other types the check state is left to the program. The
// handler may destroy the button, so b must not be used after Notify.
void Click(HWND hwnd) {
  Button* b = StateOf<Button>(hwnd);
  const DWORD type = TypeOf(hwnd);
  if (type == BS_AUTOCHECKBOX) b->check = b->check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
  // Goes round unchecked, checked, indeterminate and back to unchecked: 0, 1, 2, 0.
  if (type == BS_AUTO3STATE) b->check = (b->check + 1) % 3;
  if (type == BS_AUTORADIOBUTTON) {
    b->check = BST_CHECKED;
    ClearGroup(hwnd);
  }
  InvalidateRect(hwnd, nullptr, FALSE);
  Notify(hwnd, BN_CLICKED);
}

LRESULT DlgCode(HWND hwnd) {
  switch (TypeOf(hwnd)) {
    case BS_PUSHBUTTON: return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
    case BS_DEFPUSHBUTTON: return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON: return DLGC_BUTTON | DLGC_RADIOBUTTON;
    case BS_GROUPBOX: return DLGC_STATIC;
    default: return DLGC_BUTTON;
  }
}

std::u16string TextOf(HWND hwnd) {
  const int n = GetWindowTextLengthW(hwnd);
  // One unit more than the length makes room for the terminating zero, which the resize below cuts
  // off again.
  std::u16string text(static_cast<size_t>(n) + 1, u'\0');
  GetWindowTextW(hwnd, text.data(), n + 1);
  text.resize(static_cast<size_t>(n));
  return text;
}

void DrawOwner(HWND hwnd, HDC dc, const RECT& client, const Button& b) {
  DRAWITEMSTRUCT dis{};
  dis.CtlType = ODT_BUTTON;
  dis.CtlID = static_cast<UINT>(GetDlgCtrlID(hwnd));
  dis.itemAction = ODA_DRAWENTIRE;
  dis.itemState = (b.pushed ? ODS_SELECTED : 0) | (IsWindowEnabled(hwnd) ? 0 : ODS_DISABLED) |
                  (b.focused ? ODS_FOCUS : 0);
  dis.hwndItem = hwnd;
  dis.hDC = dc;
  dis.rcItem = client;
  // The structure lives on this stack frame; that works because SendMessageW returns after the
  // parent has handled the message.
  SendMessageW(GetParent(hwnd), WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
}

void DrawMark(HDC dc, const RECT& box, DWORD type, UINT check) {
  HGDIOBJ old_pen = SelectObject(dc, GetStockObject(BLACK_PEN));
  HGDIOBJ old_brush = SelectObject(dc, GetSysColorBrush(COLOR_WINDOW));
  if (IsRadioType(type)) {
    Ellipse(dc, box.left, box.top, box.right, box.bottom);
    if (check) {
      // A box 12 wide gives an inset of 3, so the dot is 6 across. The brush replaced on the next
      // line need not be kept: old_brush already holds the one to restore.
      const int inset = (box.right - box.left) / 4;
      SelectObject(dc, GetSysColorBrush(COLOR_WINDOWTEXT));
      Ellipse(dc, box.left + inset, box.top + inset, box.right - inset, box.bottom - inset);
    }
  } else {
    Rectangle(dc, box.left, box.top, box.right, box.bottom);
    const int w = box.right - box.left;
    if (check == BST_CHECKED) {
      // The tick is two strokes scaled to the box. For a 12 by 12 box it runs from (2, 6) to (4,
      // 9) and up to (10, 2), counted from the top left corner.
      MoveToEx(dc, box.left + w / 5, box.top + w / 2, nullptr);
      LineTo(dc, box.left + w * 2 / 5, box.bottom - w / 4);
      LineTo(dc, box.right - w / 5, box.top + w / 5);
    } else if (check == BST_INDETERMINATE) {
      RECT inner{box.left + w / 4, box.top + w / 4, box.right - w / 4, box.bottom - w / 4};
      FillRect(dc, &inner, GetSysColorBrush(COLOR_GRAYTEXT));
    }
  }
  SelectObject(dc, old_brush);
  SelectObject(dc, old_pen);
}

void Paint(HWND hwnd, HDC dc) {
  Button* b = StateOf<Button>(hwnd);
  RECT client;
  GetClientRect(hwnd, &client);
  const DWORD type = TypeOf(hwnd);
  // Owner-drawn buttons leave before the font is selected, so there is nothing to restore on this
  // path.
  if (type == BS_OWNERDRAW) {
    DrawOwner(hwnd, dc, client, *b);
    return;
  }
  HGDIOBJ old_font = SelectObject(dc, FontOr(b->font));
  const bool push = type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON;
  HBRUSH brush = ControlBrush(hwnd, dc, type == BS_GROUPBOX ? WM_CTLCOLORSTATIC : WM_CTLCOLORBTN);
  FillRect(dc, &client, brush);
  const std::u16string text = TextOf(hwnd);
  if (push) {
    RECT edge = client;
    if (type == BS_DEFPUSHBUTTON) {
      FrameRect(dc, &edge, GetSysColorBrush(COLOR_WINDOWFRAME));
      // The default button's dark frame takes the outermost pixel, so the raised or sunken edge
      // moves in by one.
      edge = {edge.left + 1, edge.top + 1, edge.right - 1, edge.bottom - 1};
    }
    DrawEdge(dc, &edge, b->pushed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
    RECT label = client;
    if (b->pushed) OffsetRect(&label, 1, 1);
    DrawLine(dc, label, text, 1, true);
    if (b->focused) {
      RECT focus{client.left + 3, client.top + 3, client.right - 3, client.bottom - 3};
      DrawFocusRect(dc, &focus);
    }
  } else if (type == BS_GROUPBOX) {
    const int h = LineHeight(dc);
    // The frame's top line runs through the middle of the caption: with a line height of 16 it
    // lies 8 below the client top. The caption's background is filled after the edge is drawn,
    // which cuts the gap in the line where the text goes.
    RECT frame{client.left, client.top + h / 2, client.right, client.bottom};
    DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
    RECT label{client.left + h / 2, client.top, client.left + h / 2 + TextWidth(dc, text), client.top + h};
    FillRect(dc, &label, brush);
    DrawLine(dc, label, text, 0, false);
  } else {
    const int h = LineHeight(dc);
    // The box is three quarters of the line height, at least 4: a height of 16 gives 12, a height
    // of 4 gives 3 and is raised to 4.
    const int size = h * 3 / 4 < 4 ? 4 : h * 3 / 4;
    const bool left_text = (StyleOf(hwnd) & BS_LEFTTEXT) != 0;
    const int top = client.top + (client.bottom - client.top - size) / 2;
    RECT box = left_text ? RECT{client.right - size, top, client.right, top + size}
                         : RECT{client.left, top, client.left + size, top + size};
    DrawMark(dc, box, type, b->check);
    RECT label = left_text ? RECT{client.left, client.top, box.left - size / 2, client.bottom}
                           : RECT{box.right + size / 2, client.top, client.right, client.bottom};
    DrawLine(dc, label, text, 0, true);
    if (b->focused) DrawFocusRect(dc, &label);
  }
  SelectObject(dc, old_font);
}

bool Inside(HWND hwnd, LPARAM lParam) {
  RECT client;
  GetClientRect(hwnd, &client);
  // The halves must be read as signed. While the button holds the capture the point can lie left
  // of or above it, and 0xFFFE then means -2, not 65534.
  const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  return PtInRect(&client, p) != 0;
}

// Looks the state up afresh instead of taking a pointer, so callers may use it after a handler has
// run. Repeated calls with the same value, as from mouse moves or key repeat, cause no repaint.
void SetPushed(HWND hwnd, bool pushed) {
  Button* b = StateOf<Button>(hwnd);
  // A click may end with the button destroyed (its handler ran a modal loop that the
  // program's end closed).
  if (b == nullptr || b->pushed == pushed) return;
  b->pushed = pushed;
  InvalidateRect(hwnd, nullptr, FALSE);
}

LRESULT ButtonProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // The state must be attached before the look-up below, or WM_NCCREATE itself would find none.
  if (message == WM_NCCREATE) AttachState<Button>(hwnd);
  Button* b = StateOf<Button>(hwnd);
  if (b == nullptr) return DefWindowProcW(hwnd, message, wParam, lParam);
  switch (message) {
    case WM_NCDESTROY:
      DetachState<Button>(hwnd);
      return DefWindowProcW(hwnd, message, wParam, lParam);
    case WM_GETDLGCODE: return DlgCode(hwnd);
    case BM_GETCHECK: return IsCheckType(TypeOf(hwnd)) || IsRadioType(TypeOf(hwnd)) ? b->check : 0;
    case BM_SETCHECK: {
      const DWORD type = TypeOf(hwnd);
      if (!IsCheckType(type) && !IsRadioType(type)) return 0;
      UINT check = static_cast<UINT>(wParam);
      // A two-state button cannot show the third state, so indeterminate becomes checked there.
      // Values beyond the known three become checked for any type.
      if (check == BST_INDETERMINATE && !IsThreeState(type)) check = BST_CHECKED;
      if (check > BST_INDETERMINATE) check = BST_CHECKED;
      if (b->check != check) {
        b->check = check;
        InvalidateRect(hwnd, nullptr, FALSE);
      }
      return 0;
    }
    case BM_GETSTATE:
      return b->check | (b->pushed ? BST_PUSHED : 0) | (b->focused ? BST_FOCUS : 0);
    case BM_SETSTATE:
      SetPushed(hwnd, wParam != 0);
      return 0;
    case BM_SETSTYLE:
      // Only the low 16 bits, where the button styles are, get replaced; window styles such as
      // WS_GROUP and WS_VISIBLE stay.
      SetWindowLongW(hwnd, GWL_STYLE, static_cast<LONG_PTR>((StyleOf(hwnd) & ~0xFFFFu) | (wParam & 0xFFFF)));
      if (lParam) InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case BM_CLICK:
      if (IsWindowEnabled(hwnd)) Click(hwnd);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      if (TypeOf(hwnd) == BS_GROUPBOX) return 0;
      SetCapture(hwnd);
      SetFocus(hwnd);
      // SetFocus can run a BN_SETFOCUS handler in the parent, so the pushed state is set through
      // SetPushed, which copes with a button that has gone.
      SetPushed(hwnd, true);
      return 0;
    case WM_MOUSEMOVE:
      // Dragging off the button raises it and dragging back presses it again, as long as the
      // capture lasts.
      if (GetCapture() == hwnd) SetPushed(hwnd, Inside(hwnd, lParam));
      return 0;
    case WM_LBUTTONUP:
      if (GetCapture() != hwnd) return 0;
      ReleaseCapture();
      if (Inside(hwnd, lParam)) {
        // The button is raised before the click is reported, so it does not look pressed while a
        // long handler runs. The call after this block serves a release outside, which ends the
        // press without a click.
        SetPushed(hwnd, false);
        Click(hwnd);
      }
      SetPushed(hwnd, false);
      return 0;
    case WM_CAPTURECHANGED:
      // Losing the capture cancels the press; no click follows.
      SetPushed(hwnd, false);
      return 0;
    case WM_KEYDOWN:
      if (wParam == VK_SPACE) SetPushed(hwnd, true);
      return 0;
    case WM_KEYUP:
      // A space counts as a click when it also went down here. If the focus moved in between,
      // WM_KILLFOCUS has cleared pushed and the release does nothing.
      if (wParam == VK_SPACE && b->pushed) {
        SetPushed(hwnd, false);
        Click(hwnd);
      }
      return 0;
    case WM_SETFOCUS:
      b->focused = true;
      InvalidateRect(hwnd, nullptr, FALSE);
      if (StyleOf(hwnd) & BS_NOTIFY) Notify(hwnd, BN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      b->focused = false;
      SetPushed(hwnd, false);
      InvalidateRect(hwnd, nullptr, FALSE);
      if (StyleOf(hwnd) & BS_NOTIFY) Notify(hwnd, BN_KILLFOCUS);
      return 0;
    case WM_ENABLE:
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case WM_SETTEXT: {
      // The default handling stores the new text first; the repaint then reads it back through
      // TextOf.
      const LRESULT r = DefWindowProcW(hwnd, message, wParam, lParam);
      InvalidateRect(hwnd, nullptr, FALSE);
      return r;
    }
    case WM_SETFONT:
      b->font = static_cast<HFONT>(wParam);
      if (lParam) InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case WM_GETFONT: return b->font;
    // No separate erasing: Paint fills the client area itself, or leaves the drawing to the parent
    // for BS_OWNERDRAW.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: return PaintControl(hwnd, Paint);
    default: return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

struct Registration {
  // The static object below runs this during static initialisation, so the class gets registered
  // without an explicit call.
  Registration() { RegisterControlClass(kButtonClass, ButtonProc, CS_DBLCLKS); }
} registration;

}  // namespace
}  // namespace platform::controls

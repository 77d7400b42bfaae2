// LISTBOX: a list of texts, single or multiple selection, sorted or in insertion order.
#include <algorithm>

#include "control_support.h"
#include "list_model.h"
#include "platform/focus.h"
#include "platform/gdi/object.h"
#include "platform/gdi/sys_color.h"
#include "platform/gdi/window_dc.h"
#include "platform/painting.h"
#include "platform/scroll_bar.h"
#include "scroll_bar_parts.h"

namespace platform::controls {
namespace {

constexpr int kItemPadding = 2;

struct ListBox {
  ListModel items;
  int current = -1;  // the selection of a single-selection list; the caret otherwise
  // First row in view. Code may set it out of range for a moment, as UpdateBar clamps it.
  int top = 0;
  int item_height = 0;  // 0: from the font
  int extent = 0;       // horizontal extent: kept and answered, the list scrolls by rows only
  HFONT font = 0;
  HWND notify_target = 0;  // 0: the parent
  bool wants_bar = false;  // made with WS_VSCROLL: the bar shows while rows are hidden
};

// Only notification codes can be redirected this way; WM_DRAWITEM and WM_VKEYTOITEM still go to
// the real parent.
void ListNotify(HWND hwnd, WORD code) {
  const HWND target = StateOf<ListBox>(hwnd)->notify_target;
  NotifyTo(target != 0 ? target : GetParent(hwnd), hwnd, code);
}

bool Multiple(HWND hwnd) { return (StyleOf(hwnd) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0; }

// Measures once and caches the result in item_height, the same field LB_SETITEMHEIGHT writes.
// Setting it to 0 forces a new measurement, as WM_SETFONT does.
int ItemHeight(HWND hwnd, ListBox* l) {
  if (l->item_height > 0) return l->item_height;
  HDC dc = GetDC(hwnd);
  HGDIOBJ old = SelectObject(dc, FontOr(l->font));
  l->item_height = LineHeight(dc) + kItemPadding;
  SelectObject(dc, old);
  ReleaseDC(hwnd, dc);
  return l->item_height;
}

// How many whole rows the client area shows (at least one).
int VisibleRows(HWND hwnd, ListBox* l) {
  RECT client;
  GetClientRect(hwnd, &client);
  return std::max(1, static_cast<int>(client.bottom / ItemHeight(hwnd, l)));
}

// The top row stays where the last page is full; the bar shows the rows in view.
void UpdateBar(HWND hwnd, ListBox* l) {
  const int n = l->items.count();
  // With LBS_DISABLENOSCROLL the bar is never shown or hidden here. Otherwise ShowScrollBar is
  // called only when the need differs from the current style, as this runs on every change and on
  // WM_SIZE.
  if (l->wants_bar && !(StyleOf(hwnd) & LBS_DISABLENOSCROLL)) {
    const bool need = n > VisibleRows(hwnd, l);
    if (need != ((StyleOf(hwnd) & WS_VSCROLL) != 0)) ShowScrollBar(hwnd, SB_VERT, need);
  }
  const int rows = VisibleRows(hwnd, l);
  // With 10 items and 4 rows in view, top can be 6 at most; with fewer items than rows it is 0.
  l->top = std::clamp(l->top, 0, std::max(0, n - rows));
  if (!(StyleOf(hwnd) & WS_VSCROLL)) return;
  // The range ends at n - 1 and the page is the rows in view, so the thumb's last position equals
  // the largest top: range 0 to 9 with page 4 stops at 6.
  SCROLLINFO si{sizeof(si), SIF_RANGE | SIF_PAGE | SIF_POS, 0, std::max(0, n - 1), static_cast<UINT>(rows), l->top, 0};
  SetScrollInfo(hwnd, SB_VERT, &si, TRUE);
}

// Call this after any change to items, top or selection: it brings top and the bar back in line
// before the repaint is requested. No erase is asked for because Paint fills the whole client
// area.
void Changed(HWND hwnd) {
  UpdateBar(hwnd, StateOf<ListBox>(hwnd));
  InvalidateRect(hwnd, nullptr, FALSE);
}

// Scrolls as little as needed for row index to be in view.
void ShowRow(HWND hwnd, ListBox* l, int index) {
  if (!l->items.valid(index)) return;
  const int rows = VisibleRows(hwnd, l);
  if (index < l->top) l->top = index;
  if (index >= l->top + rows) l->top = index - rows + 1;
}

// WM_VSCROLL from the list's own bar.
void Scroll(HWND hwnd, ListBox* l, WORD code) {
  const int rows = VisibleRows(hwnd, l);
  switch (code) {
    case SB_LINEUP: --l->top; break;
    case SB_LINEDOWN: ++l->top; break;
    case SB_PAGEUP: l->top -= rows; break;
    case SB_PAGEDOWN: l->top += rows; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
      // The position is asked for in full because the one packed into wParam has only 16 bits.
      SCROLLINFO si{sizeof(si), SIF_TRACKPOS, 0, 0, 0, 0, 0};
      if (GetScrollInfo(hwnd, SB_VERT, &si)) l->top = si.nTrackPos;
      break;
    }
    case SB_TOP: l->top = 0; break;
    case SB_BOTTOM: l->top = l->items.count(); break;
    default: return;
  }
  Changed(hwnd);
}

std::u16string TextArg(LPARAM lParam) {
  return lParam ? std::u16string(reinterpret_cast<const char16_t*>(lParam)) : std::u16string();
}

int Add(HWND hwnd, ListBox* l, int index, const std::u16string& text) {
  // A negative index leaves the place to the list: the sorted position with LBS_SORT, otherwise
  // the end, which Insert picks itself.
  if (index < 0 && (StyleOf(hwnd) & LBS_SORT)) index = l->items.SortedPosition(text);
  const int at = l->items.Insert(index, text);
  // An item put at or before the current row pushes that row down, so current follows it. An empty
  // selection of -1 is less than any position and stays.
  if (l->current >= at) ++l->current;
  Changed(hwnd);
  return at;
}

// The user's choice: the selection moves (or toggles) and the parent hears of it.
void Choose(HWND hwnd, ListBox* l, int index, bool toggle) {
  if (!l->items.valid(index)) return;
  if (Multiple(hwnd)) {
    if (toggle) l->items.at(index).selected = !l->items.at(index).selected;
    l->current = index;
  } else {
    // Choosing the selected row again does nothing, so the parent gets no second LBN_SELCHANGE.
    if (l->current == index) return;
    l->current = index;
  }
  Changed(hwnd);
  if (StyleOf(hwnd) & LBS_NOTIFY) ListNotify(hwnd, LBN_SELCHANGE);
}

void Paint(HWND hwnd, HDC dc) {
  ListBox* l = StateOf<ListBox>(hwnd);
  RECT client;
  GetClientRect(hwnd, &client);
  HBRUSH brush = ControlBrush(hwnd, dc, WM_CTLCOLORLISTBOX);
  FillRect(dc, &client, brush);
  HGDIOBJ old = SelectObject(dc, FontOr(l->font));
  const int h = ItemHeight(hwnd, l);
  const bool owner = (StyleOf(hwnd) & LBS_OWNERDRAWFIXED) != 0;
  // The loop runs until y passes the bottom, so a partly visible last row is painted too, although
  // VisibleRows does not count it.
  for (int i = l->top, y = 0; i < l->items.count() && y < client.bottom; ++i, y += h) {
    RECT row{0, y, client.right, y + h};
    const bool selected = Multiple(hwnd) ? l->items.at(i).selected : i == l->current;
    if (owner) {
      DRAWITEMSTRUCT dis{ODT_LISTBOX, static_cast<UINT>(GetDlgCtrlID(hwnd)), static_cast<UINT>(i), ODA_DRAWENTIRE,
                         selected ? ODS_SELECTED : 0u, hwnd, dc, row, l->items.at(i).data};
      // The owner draws the whole row, so the text and highlight code below is skipped.
      SendMessageW(GetParent(hwnd), WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
      continue;
    }
    COLORREF fore = 0, back = 0;
    if (selected) {
      FillRect(dc, &row, GetSysColorBrush(COLOR_HIGHLIGHT));
      fore = SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
      back = SetBkColor(dc, GetSysColor(COLOR_HIGHLIGHT));
    }
    RECT text = row;
    text.left += kItemPadding;
    DrawLine(dc, text, l->items.at(i).text, 0, true);
    if (selected) {
      // The next row uses the same DC and must start with the normal colours again.
      SetTextColor(dc, fore);
      SetBkColor(dc, back);
    }
  }
  SelectObject(dc, old);
}

void Key(HWND hwnd, ListBox* l, int vk) {
  if (StyleOf(hwnd) & LBS_WANTKEYBOARDINPUT) {
    // The parent may handle the key first: -2 means it has done all the work, 0 or more names the
    // row to choose, and another negative answer lets the default handling below run.
    const LRESULT answer = SendMessageW(GetParent(hwnd), WM_VKEYTOITEM, MAKEWPARAM(vk, l->current < 0 ? 0 : l->current),
                                        static_cast<LPARAM>(hwnd));
    if (answer == -2) return;
    if (answer >= 0) {
      Choose(hwnd, l, static_cast<int>(answer), false);
      return;
    }
  }
  RECT client;
  GetClientRect(hwnd, &client);
  const int page = std::max(1, static_cast<int>(client.bottom / ItemHeight(hwnd, l)));
  const int n = l->items.count();
  int to = l->current;
  switch (vk) {
    case VK_UP: to = l->current - 1; break;
    case VK_DOWN: to = l->current + 1; break;
    case VK_PRIOR: to = l->current - page; break;
    case VK_NEXT: to = l->current + page; break;
    case VK_HOME: to = 0; break;
    case VK_END: to = n - 1; break;
    case VK_SPACE:
      if (Multiple(hwnd)) Choose(hwnd, l, l->current, true);
      return;
    default: return;
  }
  // Without items the upper bound below would be -1, and std::clamp needs its bounds in order.
  if (n == 0) return;
  // The clamp also covers an empty selection: from -1, VK_DOWN goes to row 0 and VK_UP, asking for
  // -2, lands on 0 as well. Scrolling comes first so that the row is in view when the parent is
  // notified.
  ShowRow(hwnd, l, std::clamp(to, 0, n - 1));
  Choose(hwnd, l, std::clamp(to, 0, n - 1), false);
  // Choose returns early if the row was already current, yet ShowRow may have scrolled back to it,
  // so the repaint is requested here regardless.
  Changed(hwnd);
}

LRESULT ListBoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // State is attached here because the messages below need it; the message itself then goes on to
  // DefWindowProcW through the default case.
  if (message == WM_NCCREATE) {
    AttachState<ListBox>(hwnd)->wants_bar =
        (static_cast<DWORD>(reinterpret_cast<const CREATESTRUCTW*>(lParam)->style) & WS_VSCROLL) != 0;
  }
  ListBox* l = StateOf<ListBox>(hwnd);
  // Messages that arrive before WM_NCCREATE or after WM_NCDESTROY find no state and get the
  // default handling.
  if (l == nullptr) return DefWindowProcW(hwnd, message, wParam, lParam);
  // Taking the low 32 bits as signed makes -1 come out right whether the sender widened it with
  // zeros or with its sign.
  const auto index = static_cast<int>(static_cast<int32_t>(wParam));
  switch (message) {
    case WM_NCDESTROY:
      DetachState<ListBox>(hwnd);
      return DefWindowProcW(hwnd, message, wParam, lParam);
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case kListNotifyTarget: l->notify_target = static_cast<HWND>(wParam); return 0;
    case LB_ADDSTRING: return Add(hwnd, l, -1, TextArg(lParam));
    case LB_INSERTSTRING: return Add(hwnd, l, index, TextArg(lParam));
    case LB_DELETESTRING: {
      const int left = l->items.Delete(index);
      if (left < 0) return LB_ERR;
      // If the selected row itself goes, nothing is selected; if an earlier one goes, current
      // moves up with its item.
      if (l->current == index) l->current = -1;
      else if (l->current > index) --l->current;
      Changed(hwnd);
      return left;
    }
    case LB_RESETCONTENT:
      l->items.Clear();
      l->current = -1;
      l->top = 0;
      Changed(hwnd);
      return 0;
    case LB_GETCOUNT: return l->items.count();
    // A selection set by message does not notify the parent; only Choose does that.
    case LB_SETCURSEL:
      if (Multiple(hwnd)) return LB_ERR;
      if (index == -1) {
        l->current = -1;
        Changed(hwnd);
        // Clearing the selection answers LB_ERR even though it succeeded, as Win32 does.
        return LB_ERR;
      }
      if (!l->items.valid(index)) return LB_ERR;
      l->current = index;
      ShowRow(hwnd, l, index);
      Changed(hwnd);
      return index;
    case LB_GETCURSEL: return l->current;
    case LB_SETCARETINDEX:
      if (!l->items.valid(index)) return LB_ERR;
      l->current = index;
      return LB_OKAY;
    case LB_GETCARETINDEX: return l->current;
    case LB_SETSEL: {
      if (!Multiple(hwnd)) return LB_ERR;
      // Here wParam is the on or off state and lParam the row, with -1 meaning all rows.
      const auto at = static_cast<int>(static_cast<int32_t>(lParam));
      if (at == -1) {
        for (int i = 0; i < l->items.count(); ++i) l->items.at(i).selected = wParam != 0;
      } else if (l->items.valid(at)) {
        l->items.at(at).selected = wParam != 0;
      } else {
        return LB_ERR;
      }
      Changed(hwnd);
      return LB_OKAY;
    }
    case LB_GETSEL:
      if (!l->items.valid(index)) return LB_ERR;
      return Multiple(hwnd) ? l->items.at(index).selected : index == l->current;
    case LB_GETSELCOUNT: {
      if (!Multiple(hwnd)) return LB_ERR;
      int n = 0;
      for (int i = 0; i < l->items.count(); ++i) n += l->items.at(i).selected;
      return n;
    }
    case LB_GETSELITEMS: {
      if (!Multiple(hwnd)) return LB_ERR;
      auto* out = reinterpret_cast<int*>(lParam);
      int n = 0;
      // For this message index is the capacity of the caller's array, so no more than that many
      // row numbers are written.
      for (int i = 0; i < l->items.count() && n < index && out; ++i) {
        if (l->items.at(i).selected) out[n++] = i;
      }
      return n;
    }
    case LB_GETTEXT: {
      if (!l->items.valid(index) || lParam == 0) return LB_ERR;
      const std::u16string& text = l->items.at(index).text;
      auto* out = reinterpret_cast<char16_t*>(lParam);
      // The length is not checked: the caller's buffer needs room for LB_GETTEXTLEN characters
      // plus the terminator.
      std::copy(text.begin(), text.end(), out);
      out[text.size()] = 0;
      return static_cast<LRESULT>(text.size());
    }
    case LB_GETTEXTLEN: return l->items.valid(index) ? static_cast<LRESULT>(l->items.at(index).text.size()) : LB_ERR;
    case LB_FINDSTRING: return l->items.Find(index, TextArg(lParam), false);
    case LB_FINDSTRINGEXACT: return l->items.Find(index, TextArg(lParam), true);
    case LB_SELECTSTRING: {
      const int found = l->items.Find(index, TextArg(lParam), false);
      if (found < 0 || Multiple(hwnd)) return LB_ERR;
      l->current = found;
      Changed(hwnd);
      return found;
    }
    case LB_GETITEMDATA: return l->items.valid(index) ? static_cast<LRESULT>(l->items.at(index).data) : LB_ERR;
    case LB_SETITEMDATA:
      if (!l->items.valid(index)) return LB_ERR;
      l->items.at(index).data = static_cast<ULONG_PTR>(lParam);
      return LB_OKAY;
    case LB_GETTOPINDEX: return l->top;
    case LB_SETTOPINDEX:
      // Index 0 is accepted even in an empty list, where no row is valid.
      if (!l->items.valid(index) && index != 0) return LB_ERR;
      l->top = index;
      Changed(hwnd);
      return LB_OKAY;
    case LB_GETITEMHEIGHT: return ItemHeight(hwnd, l);
    case LB_GETHORIZONTALEXTENT: return l->extent;
    // Dropping the top bit keeps the stored extent from being negative.
    case LB_SETHORIZONTALEXTENT: l->extent = static_cast<int>(static_cast<uint32_t>(wParam) & 0x7FFFFFFF); return 0;
    case LB_SETITEMHEIGHT:
      l->item_height = static_cast<int>(LOWORD(static_cast<uintptr_t>(lParam)));
      Changed(hwnd);
      return LB_OKAY;
    case LB_GETITEMRECT: {
      if (!l->items.valid(index) || lParam == 0) return LB_ERR;
      RECT client;
      GetClientRect(hwnd, &client);
      // Rows are counted from top: with top 3 and height 18, row 5 spans 36 to 54. Rows scrolled
      // off above get negative coordinates.
      const int h = ItemHeight(hwnd, l);
      *reinterpret_cast<RECT*>(lParam) = RECT{0, (index - l->top) * h, client.right, (index - l->top + 1) * h};
      return LB_OKAY;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      RECT client;
      GetClientRect(hwnd, &client);
      const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      POINT screen = p;
      ClientToScreen(hwnd, &screen);
      // The bar is tested before the tap-outside check, because it lies outside the client area
      // and a press on it would otherwise cancel a dropped list.
      if (scrollbars::WindowBarHit(hwnd, screen) == HTVSCROLL) {
        // A dropped list holds the stylus, so a press on its bar arrives here.
        scrollbars::TrackWindowBar(hwnd, SB_VERT, screen);
        return 0;
      }
      if ((StyleOf(hwnd) & WS_POPUP) && !PtInRect(&client, p)) {
        // A dropped list holds the stylus: a tap outside closes it without a choice.
        ListNotify(hwnd, LBN_SELCANCEL);
        return 0;
      }
      // A dropped list leaves the focus where it is.
      if (!(StyleOf(hwnd) & WS_POPUP)) SetFocus(hwnd);
      const int at = l->top + GET_Y_LPARAM(lParam) / ItemHeight(hwnd, l);
      // Division truncates towards zero, so a y of -5 would give the top row; the sign check rules
      // that out.
      if (GET_Y_LPARAM(lParam) >= 0 && l->items.valid(at)) {
        Choose(hwnd, l, at, true);
        if (message == WM_LBUTTONDBLCLK && (StyleOf(hwnd) & LBS_NOTIFY)) ListNotify(hwnd, LBN_DBLCLK);
      }
      return 0;
    }
    case WM_KEYDOWN: Key(hwnd, l, static_cast<int>(wParam)); return 0;
    case WM_VSCROLL:
      // A non-zero lParam means a separate scroll bar control sent this, not the list's own bar.
      if (lParam == 0) Scroll(hwnd, l, LOWORD(wParam));
      return 0;
    case WM_SIZE: Changed(hwnd); return 0;
    case WM_SETFOCUS:
      if (StyleOf(hwnd) & LBS_NOTIFY) ListNotify(hwnd, LBN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      if (StyleOf(hwnd) & LBS_NOTIFY) ListNotify(hwnd, LBN_KILLFOCUS);
      return 0;
    case WM_SETFONT:
      l->font = static_cast<HFONT>(wParam);
      // The cached height belongs to the old font and must go before UpdateBar counts rows.
      l->item_height = 0;
      UpdateBar(hwnd, l);
      if (lParam) InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case WM_GETFONT: return l->font;
    // Reports the background as erased, since Paint fills it.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: return PaintControl(hwnd, Paint);
    default: return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

// The constructor of the object below registers the window class during static initialisation.
// CS_DBLCLKS is needed for WM_LBUTTONDBLCLK to arrive.
struct Registration {
  Registration() { RegisterControlClass(kListBoxClass, ListBoxProc, CS_DBLCLKS); }
} registration;

}  // namespace
}  // namespace platform::controls

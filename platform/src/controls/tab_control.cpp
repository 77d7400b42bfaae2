// The tab control.
#include "platform/tab_control.h"

#include <algorithm>
#include <string>
#include <vector>

#include "controls/control_state.h"
#include "platform/gdi.h"
#include "platform/painting.h"

namespace platform {
namespace {

// Shows a single row of equally wide tabs and keeps track of which is selected and which has the
// focus. TabProc attaches the state at WM_NCCREATE, and its messages edit the tab list and
// invalidate the window where the picture changes. A tap goes through Tap, which asks the parent
// before it changes the selection and tells it afterwards; a selection set by message sends no
// such notice. Positions come from the tab's index and the common width, so drawing and hit
// testing need no stored rectangles.
struct Tab {
  std::u16string text;
  int image = -1;
  LPARAM data = 0;
  DWORD state = 0;
};

// selected and focus are indices into tabs, with -1 for none. width and height stay above zero,
// since TCM_SETITEMSIZE ignores zeros and Tap divides by width.
struct TabControl {
  std::vector<Tab> tabs;
  int selected = -1;
  int focus = -1;
  int width = kTabWidth;
  int height = kTabHeight;
  int min_width = -1;
  HIMAGELIST images = 0;
  DWORD extended = 0;
};

// With a width of 60, tab 2 covers x from 120 up to but not including 180.
RECT TabRect(const TabControl& tc, int i) {
  return RECT{i * tc.width, 0, (i + 1) * tc.width, tc.height};
}

void CopyText(const std::u16string& text, LPWSTR out, int capacity) {
  if (out == nullptr || capacity <= 0) return;
  // One place is kept for the terminator: a capacity of 4 takes three characters of a longer text,
  // then the zero.
  size_t n = std::min<size_t>(text.size(), static_cast<size_t>(capacity - 1));
  std::copy(text.begin(), text.begin() + static_cast<long>(n), out);
  out[n] = 0;
}

// Only the fields named in the mask change, so TCM_SETITEMW can alter one and leave the rest; for
// a new tab the others keep their defaults. Within the state, dwStateMask picks the bits: state
// 0x5 with mask 0x1 and new state 0 gives 0x4.
void Apply(Tab& tab, const TCITEMW& item) {
  if (item.mask & TCIF_TEXT) tab.text = item.pszText ? item.pszText : u"";
  if (item.mask & TCIF_IMAGE) tab.image = item.iImage;
  if (item.mask & TCIF_PARAM) tab.data = item.lParam;
  if (item.mask & TCIF_STATE)
    tab.state = (tab.state & ~item.dwStateMask) | (item.dwState & item.dwStateMask);
}

void Paint(HWND hwnd, const TabControl& tc) {
  PAINTSTRUCT ps{};
  HDC dc = BeginPaint(hwnd, &ps);
  SetBkMode(dc, TRANSPARENT);
  for (int i = 0; i < static_cast<int>(tc.tabs.size()); ++i) {
    RECT r = TabRect(tc, i);
    // The bottom edge is left out, so a tab stays open towards the page below it; the selected one
    // gets the heavier edge.
    DrawEdge(dc, &r, i == tc.selected ? EDGE_RAISED : BDR_RAISEDINNER, BF_LEFT | BF_TOP | BF_RIGHT);
    DrawLabel(dc, r, tc.tabs[i].text);
  }
  EndPaint(hwnd, &ps);
}

void Tap(HWND hwnd, TabControl& tc, LPARAM point) {
  int x = GET_X_LPARAM(point), y = GET_Y_LPARAM(point);
  // Negative x is refused before dividing, since integer division rounds towards zero and would
  // turn -5 into tab 0.
  if (y < 0 || y >= tc.height || x < 0) return;
  int i = x / tc.width;
  if (i >= static_cast<int>(tc.tabs.size()) || i == tc.selected) return;
  NMHDR header{};
  // A nonzero answer to TCN_SELCHANGING is a veto, so nothing may change before it. TCN_SELCHANGE
  // goes out once selected is set, so a handler that asks for the selection gets the new tab.
  if (SendNotify(hwnd, 0, TCN_SELCHANGING, &header) != 0) return;
  tc.selected = tc.focus = i;
  InvalidateRect(hwnd, nullptr, TRUE);
  SendNotify(hwnd, 0, TCN_SELCHANGE, &header);
}

LRESULT TabProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) AttachState<TabControl>(hwnd);
  TabControl* tc = StateOf<TabControl>(hwnd);
  if (tc == nullptr) return DefWindowProcW(hwnd, message, wParam, lParam);
  int count = static_cast<int>(tc->tabs.size());
  int index = static_cast<int>(wParam);
  // The cast is made for every message, but item may be read only where lParam really is a
  // TCITEMW.
  auto* item = reinterpret_cast<TCITEMW*>(lParam);
  switch (message) {
    case WM_NCDESTROY:
      DetachState<TabControl>(hwnd);
      return 0;
    case WM_PAINT:
      Paint(hwnd, *tc);
      return 0;
    case WM_LBUTTONDOWN:
      Tap(hwnd, *tc, lParam);
      return 0;
    case TCM_GETIMAGELIST:
      return tc->images;
    case TCM_SETIMAGELIST: {
      HIMAGELIST old = tc->images;
      tc->images = static_cast<HIMAGELIST>(lParam);
      return old;
    }
    case TCM_GETITEMCOUNT:
      return count;
    case TCM_INSERTITEMW: {
      if (item == nullptr || index < 0) return -1;
      // An index past the end appends the tab.
      index = std::min(index, count);
      Tab tab;
      Apply(tab, *item);
      tc->tabs.insert(tc->tabs.begin() + index, tab);
      // The same tab stays selected when one is put at or before it: with 2 selected, an insert at
      // 1 makes it 3. The first tab added to an empty control becomes the selected one.
      if (tc->selected >= index) ++tc->selected;
      if (tc->selected < 0) tc->selected = 0;
      InvalidateRect(hwnd, nullptr, TRUE);
      return index;
    }
    case TCM_DELETEITEM:
      if (index < 0 || index >= count) return FALSE;
      tc->tabs.erase(tc->tabs.begin() + index);
      // Deleting the selected tab selects the first one left, or none. Deleting an earlier tab
      // shifts the index down: 3 becomes 2 when tab 1 goes.
      if (tc->selected == index) tc->selected = tc->tabs.empty() ? -1 : 0;
      else if (tc->selected > index) --tc->selected;
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    case TCM_DELETEALLITEMS:
      tc->tabs.clear();
      tc->selected = tc->focus = -1;
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    case TCM_GETITEMRECT:
      if (index < 0 || index >= count || lParam == 0) return FALSE;
      *reinterpret_cast<RECT*>(lParam) = TabRect(*tc, index);
      return TRUE;
    case TCM_GETCURSEL:
      return tc->selected;
    case TCM_SETCURSEL: {
      if (index < 0 || index >= count) return -1;
      int previous = tc->selected;
      tc->selected = index;
      InvalidateRect(hwnd, nullptr, TRUE);
      // The index that was selected before, -1 if there was none; a refused index also returns -1.
      return previous;
    }
    case TCM_GETCURFOCUS:
      return tc->focus;
    case TCM_SETCURFOCUS:
      if (index >= 0 && index < count) tc->focus = index;
      return 0;
    case TCM_HITTEST: {
      auto* hit = reinterpret_cast<TCHITTESTINFO*>(lParam);
      if (hit == nullptr) return -1;
      // The point is tested against the row before dividing, as in Tap; x beyond the last tab is
      // caught by the count below.
      int i = hit->pt.x >= 0 && hit->pt.y >= 0 && hit->pt.y < tc->height ? hit->pt.x / tc->width : -1;
      if (i >= count) i = -1;
      hit->flags = i < 0 ? TCHT_NOWHERE : TCHT_ONITEM;
      return i;
    }
    case TCM_SETITEMEXTRA:
      return TRUE;
    case TCM_ADJUSTRECT: {
      auto* r = reinterpret_cast<RECT*>(lParam);
      // Only the top moves, as the tabs take a strip of tc->height there. A nonzero wParam goes
      // from page to whole control, zero from control to page: with height 20, a top of 0 becomes
      // 20.
      if (r != nullptr) r->top += wParam ? -tc->height : tc->height;
      return 0;
    }
    case TCM_SETITEMSIZE: {
      LRESULT previous = MAKELPARAM(tc->width, tc->height);
      // A zero in either half leaves that measure as it is, so one can be changed alone.
      if (LOWORD(lParam) > 0) tc->width = LOWORD(lParam);
      if (HIWORD(lParam) > 0) tc->height = HIWORD(lParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return previous;
    }
    case TCM_REMOVEIMAGE:
      // Images after the removed one move down a place, so the tabs are renumbered to match:
      // removing 1 turns 3 into 2, and tabs that used 1 are left without an image.
      for (Tab& tab : tc->tabs)
        if (tab.image == index) tab.image = -1;
        else if (tab.image > index) --tab.image;
      return 0;
    case TCM_SETPADDING:
      return 0;
    case TCM_GETROWCOUNT:
      return 1;
    case TCM_SETMINTABWIDTH: {
      int previous = tc->min_width;
      tc->min_width = static_cast<int>(lParam);
      return previous;
    }
    case TCM_DESELECTALL:
      // A nonzero wParam spares the tab with the focus; the others lose all their state bits.
      for (int i = 0; i < count; ++i)
        if (!(wParam && i == tc->focus)) tc->tabs[i].state = 0;
      return 0;
    case TCM_HIGHLIGHTITEM:
      if (index < 0 || index >= count) return FALSE;
      tc->tabs[index].state = LOWORD(lParam) ? (tc->tabs[index].state | 0x2) : (tc->tabs[index].state & ~0x2u);
      return TRUE;
    case TCM_SETEXTENDEDSTYLE: {
      DWORD previous = tc->extended;
      // A mask of 0 means all bits. With styles 0x5, mask 0x1 and value 0x2 the result is 0x4: bit
      // 0x1 is cleared and 0x2 lies outside the mask.
      DWORD mask = wParam ? static_cast<DWORD>(wParam) : 0xFFFFFFFFu;
      tc->extended = (tc->extended & ~mask) | (static_cast<DWORD>(lParam) & mask);
      return previous;
    }
    case TCM_GETEXTENDEDSTYLE:
      return tc->extended;
    case TCM_GETITEMW: {
      if (index < 0 || index >= count || item == nullptr) return FALSE;
      const Tab& tab = tc->tabs[index];
      // Text is copied into the caller's own buffer, cut to cchTextMax; the item's mask decides
      // which fields are filled.
      if (item->mask & TCIF_TEXT) CopyText(tab.text, item->pszText, item->cchTextMax);
      if (item->mask & TCIF_IMAGE) item->iImage = tab.image;
      if (item->mask & TCIF_PARAM) item->lParam = tab.data;
      if (item->mask & TCIF_STATE) item->dwState = tab.state & item->dwStateMask;
      return TRUE;
    }
    case TCM_SETITEMW:
      if (index < 0 || index >= count || item == nullptr) return FALSE;
      Apply(tc->tabs[index], *item);
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    default:
      return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

}  // namespace

void RegisterTabControlClass() { RegisterCommonControlClass(WC_TABCONTROLW, TabProc); }

}  // namespace platform

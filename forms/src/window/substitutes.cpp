// The platform substitutes: menus, brushes and scroll bars.
#include "gnxforms/substitutes.h"

#include <string>

#include "platform/gdi/pen_brush.h"
#include "platform/scroll_bar.h"

namespace gnx {

namespace {

// Upper bound for the counting loop: a longer menu is reported as having 256 items.
constexpr int kMaxCountedItems = 256;

MENUITEMINFOW Query(UINT mask) {
  MENUITEMINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = mask;
  return info;
}

// The id itself is not used; the success of the query is the answer.
bool HasItemAt(HMENU menu, int position) {
  MENUITEMINFOW info = Query(MIIM_ID);
  return ::GetMenuItemInfoW(menu, static_cast<UINT>(position), TRUE, &info) != 0;
}

}  // namespace

// A missing item gives 0, the same value as an enabled, unchecked item.
UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
  MENUITEMINFOW info = Query(MIIM_STATE);
  if (!::GetMenuItemInfoW(menu, item, (flags & MF_BYPOSITION) != 0, &info)) return 0;
  return info.fState;
}

UINT CeGetMenuItemID(HMENU menu, int position) {
  MENUITEMINFOW info = Query(MIIM_ID);
  if (!::GetMenuItemInfoW(menu, static_cast<UINT>(position), TRUE, &info)) return 0;
  return info.wID;
}

// Probes positions from 0 until the first one that fails, so each call costs one query per item.
int GetMenuItemCount(HMENU menu) {
  int count = 0;
  while (count < kMaxCountedItems && HasItemAt(menu, count)) ++count;
  return count;
}

// Replaces the item by deleting it and inserting a new one at the same position. DeleteMenu also
// destroys a submenu the old item opened, and if the insertion fails the old item is gone already.
BOOL ModifyMenu(HMENU menu, UINT item, UINT flags, UINT_PTR newItem, LPCWSTR text) {
  UINT position = item;
  if (!(flags & MF_BYPOSITION)) {
    const int count = GetMenuItemCount(menu);
    // An id that isn't found leaves the position one past the end, where DeleteMenu fails and the
    // menu stays unchanged. The search covers this menu's own items, not those of its submenus.
    position = static_cast<UINT>(count);
    for (int i = 0; i < count; ++i) {
      if (CeGetMenuItemID(menu, i) == item) {
        position = static_cast<UINT>(i);
        break;
      }
    }
  }
  if (!::DeleteMenu(menu, position, MF_BYPOSITION)) return 0;
  return ::InsertMenuW(menu, position, flags | MF_BYPOSITION, newItem, text);
}

int GetMenuString(HMENU menu, UINT item, LPWSTR buffer, int capacity, UINT flags) {
  if (!buffer || !HasItemAt(menu, 0)) return 0;
  MENUITEMINFOW info = Query(MIIM_TYPE);
  info.fType = MFT_STRING;
  info.dwTypeData = buffer;
  info.cch = static_cast<UINT>(capacity);
  if (!::GetMenuItemInfoW(menu, item, flags == MF_BYPOSITION, &info)) return 0;
  // With no capacity the buffer may hold no terminated string, so its length is not taken.
  return capacity > 0 ? static_cast<int>(std::char_traits<char16_t>::length(buffer)) : 0;
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* brush) {
  if (!brush) return 0;
  // Other styles, hatched ones among them, give 0. For BS_DIBPATTERNPT lbHatch carries a pointer
  // to the packed bitmap and lbColor its colour usage.
  switch (brush->lbStyle) {
    case BS_SOLID: return ::CreateSolidBrush(brush->lbColor);
    case BS_HOLLOW: return static_cast<HBRUSH>(::GetStockObject(NULL_BRUSH));
    case BS_DIBPATTERNPT:
      return ::CreateDIBPatternBrushPt(reinterpret_cast<const void*>(brush->lbHatch), brush->lbColor);
    default: return 0;
  }
}

// Either pointer may be null; on failure neither target is written.
BOOL GetScrollRange(HWND hwnd, int bar, int* minimum, int* maximum) {
  SCROLLINFO info{};
  info.cbSize = sizeof info;
  info.fMask = SIF_RANGE;
  if (!::GetScrollInfo(hwnd, bar, &info)) return FALSE;
  if (minimum) *minimum = info.nMin;
  if (maximum) *maximum = info.nMax;
  return TRUE;
}

// Reports success without holding back any painting, so TryLockUpdate ends at its first attempt.
bool LockWindowUpdate(HWND) { return true; }

int GetScrollPos(HWND hwnd, int bar) {
  SCROLLINFO info{};
  info.cbSize = sizeof info;
  info.fMask = SIF_POS;
  return ::GetScrollInfo(hwnd, bar, &info) ? info.nPos : 0;
}

BOOL ShowScrollBar(HWND hwnd, int bar, BOOL show) {
  const DWORD bit = bar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL;
  const auto style = static_cast<DWORD>(::GetWindowLongW(hwnd, GWL_STYLE));
  const DWORD changed = show ? (style | bit) : (style & ~bit);
  return ::SetWindowLongW(hwnd, GWL_STYLE, static_cast<LONG>(changed)) != 0;
}

}  // namespace gnx

// The toolkit's own forms of platform calls the handheld lacks, built from the calls it
// has, with the desktop call's arguments and result; and the class hook through which
// an object is bound to a window of any class at the window's first message.
//
// They live in gnx and are called qualified (or from gnx code), never as global names:
// the platform library exports some of the same names with its own behaviour.
#pragma once

#include <cstdint>

#include "platform/gdi/object.h"
#include "platform/menu.h"
#include "platform/window.h"

namespace gnx {

// The item's state bits, by position with MF_BYPOSITION, else by command id; 0 when
// the item is missing.
UINT GetMenuState(HMENU menu, UINT item, UINT flags);
// Replaces an item: by command id the item's position is found first (none: the
// position after the last); deleted and inserted again by position. 0 when the
// deletion failed, else the insertion's result.
BOOL ModifyMenu(HMENU menu, UINT item, UINT flags, UINT_PTR newItem, LPCWSTR text);
// Counts the items by asking for each position; at most 256.
int GetMenuItemCount(HMENU menu);
// The item's text into buffer (capacity units), by position only when flags is exactly
// MF_BYPOSITION; its length, 0 for a null buffer, an empty menu or a missing item.
int GetMenuString(HMENU menu, UINT item, LPWSTR buffer, int capacity, UINT flags);
// The command id of the item at position, read through the item information.
UINT CeGetMenuItemID(HMENU menu, int position);
// Styles 0 (solid), 1 (hollow: the stock null brush) and 6 (a packed-bitmap pattern in
// the hatch field, the colour field its colour use); null for any other style.
HBRUSH CreateBrushIndirect(const LOGBRUSH* brush);
BOOL GetScrollRange(HWND hwnd, int bar, int* minimum, int* maximum);
int GetScrollPos(HWND hwnd, int bar);
// The handheld has no update locking: any window is accepted and nothing is done.
bool LockWindowUpdate(HWND hwnd);
// Bar 0 is WS_HSCROLL; every other bar value (SB_BOTH too) WS_VSCROLL.
BOOL ShowScrollBar(HWND hwnd, int bar, BOOL show);

// --- the class hook of window creation ---
// Prepares the creation record: a menu handle given as the id leaves the record; a
// class without the toolkit's procedure is re-registered once as "WCE_" + its name
// with the hook procedure. False for a missing class or a failed registration.
bool RegisterWceClass(CREATESTRUCTW& record);
// The first message of a window of a "WCE_" class: the class's own procedure goes
// back, the pending object is attached, the message goes to the toolkit's procedure.
LRESULT WceClassHookProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// After the platform's creation call: clears what is still pending, drops a "WCE_"
// class name from the record, and gives the new window the menu handle given as id.
void FinishWceCreate(CREATESTRUCTW& record, HWND hwnd, HMENU idOrMenu);
// The class procedure of the first "CContainerFrame" prepared; null before.
WNDPROC GetContainerFrameProc();

}  // namespace gnx

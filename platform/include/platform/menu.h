// Menus and pop-up menus.
//
// A menu is a handle to an ordered list of items: a command (id and text), a
// separator, a sub-menu, a bitmap or an owner-drawn item with its data. Positions
// count from 0. Pop-up menus run their own loop on the calling thread: the owner gets
// WM_INITMENUPOPUP, owner-drawn items are measured and drawn through it, and the chosen
// item's WM_COMMAND is posted to it; WM_EXITMENULOOP (TRUE) follows in every case.
#pragma once

#include <cstddef>

#include "platform/gdi/types.h"
#include "platform/window.h"

constexpr UINT MF_BYCOMMAND = 0x0000;
constexpr UINT MF_STRING = 0x0000;
constexpr UINT MF_ENABLED = 0x0000;
constexpr UINT MF_UNCHECKED = 0x0000;
constexpr UINT MF_GRAYED = 0x0001;
constexpr UINT MF_DISABLED = 0x0002;
constexpr UINT MF_BITMAP = 0x0004;
constexpr UINT MF_CHECKED = 0x0008;
constexpr UINT MF_POPUP = 0x0010;
constexpr UINT MF_MENUBARBREAK = 0x0020;
constexpr UINT MF_MENUBREAK = 0x0040;
constexpr UINT MF_HILITE = 0x0080;
constexpr UINT MF_OWNERDRAW = 0x0100;
constexpr UINT MF_BYPOSITION = 0x0400;
constexpr UINT MF_SEPARATOR = 0x0800;
constexpr UINT MF_DEFAULT = 0x1000;
constexpr UINT MF_RADIOCHECK = 0x0200;

constexpr UINT MFT_STRING = MF_STRING;
constexpr UINT MFT_BITMAP = MF_BITMAP;
constexpr UINT MFT_OWNERDRAW = MF_OWNERDRAW;
constexpr UINT MFT_SEPARATOR = MF_SEPARATOR;
constexpr UINT MFT_RADIOCHECK = MF_RADIOCHECK;
constexpr UINT MFS_GRAYED = 0x0003;
constexpr UINT MFS_DISABLED = MFS_GRAYED;
constexpr UINT MFS_CHECKED = MF_CHECKED;
constexpr UINT MFS_HILITE = MF_HILITE;
constexpr UINT MFS_ENABLED = 0;

constexpr UINT MIIM_STATE = 0x01;
constexpr UINT MIIM_ID = 0x02;
constexpr UINT MIIM_SUBMENU = 0x04;
constexpr UINT MIIM_CHECKMARKS = 0x08;
constexpr UINT MIIM_TYPE = 0x10;
constexpr UINT MIIM_DATA = 0x20;

constexpr UINT TPM_LEFTALIGN = 0x0000;
constexpr UINT TPM_CENTERALIGN = 0x0004;
constexpr UINT TPM_RIGHTALIGN = 0x0008;
constexpr UINT TPM_TOPALIGN = 0x0000;
constexpr UINT TPM_VCENTERALIGN = 0x0010;
constexpr UINT TPM_BOTTOMALIGN = 0x0020;
constexpr UINT TPM_NONOTIFY = 0x0080;
constexpr UINT TPM_RETURNCMD = 0x0100;

struct MENUITEMINFOW {
  UINT cbSize;
  UINT fMask;
  UINT fType;
  UINT fState;
  UINT wID;
  HMENU hSubMenu;
  HBITMAP hbmpChecked;
  HBITMAP hbmpUnchecked;
  ULONG_PTR dwItemData;
  LPWSTR dwTypeData;  // the text (MIIM_TYPE with MFT_STRING), a bitmap handle for MFT_BITMAP
  UINT cch;           // capacity in, length out
};

struct TPMPARAMS {
  UINT cbSize;
  RECT rcExclude;
};

HMENU CreateMenu();
HMENU CreatePopupMenu();
// The menu resource name of module (0: the program) as a new menu (its pop-up items
// as sub-menus), which the caller destroys; 0 when missing or damaged.
HMENU LoadMenuW(HINSTANCE module, LPCWSTR name);
// Destroys the menu and its sub-menus.
BOOL DestroyMenu(HMENU menu);
BOOL IsMenu(HMENU menu);

// item: an id, a sub-menu handle with MF_POPUP, a bitmap handle with MF_BITMAP, or the
// item data of an MF_OWNERDRAW item (text is then not read as text). InsertMenuW puts
// the item before position (MF_BYPOSITION; -1 or past the end appends) or before the
// item with that id.
BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR item, LPCWSTR text);
BOOL InsertMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR item, LPCWSTR text);
BOOL ModifyMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR item, LPCWSTR text);
// DeleteMenu destroys an item's sub-menu; RemoveMenu keeps it for the caller.
BOOL DeleteMenu(HMENU menu, UINT position, UINT flags);
BOOL RemoveMenu(HMENU menu, UINT position, UINT flags);

// Answer the previous MF_CHECKED (MF_GRAYED | MF_DISABLED) bits, -1 (as a DWORD) when
// the item is missing.
DWORD CheckMenuItem(HMENU menu, UINT item, UINT flags);
BOOL EnableMenuItem(HMENU menu, UINT item, UINT flags);
// Checks item (radio style) and clears the others of first..last.
BOOL CheckMenuRadioItem(HMENU menu, UINT first, UINT last, UINT item, UINT flags);
// The item's flags (state, type, MF_POPUP with the sub-menu's count in the high byte);
// -1 when missing.
UINT GetMenuState(HMENU menu, UINT item, UINT flags);
int GetMenuItemCount(HMENU menu);
// The id at position, -1 for a sub-menu or a missing item.
UINT GetMenuItemID(HMENU menu, int position);
HMENU GetSubMenu(HMENU menu, int position);
// Copies the item's text (capacity units, terminated); answers its length (0 missing).
int GetMenuStringW(HMENU menu, UINT item, LPWSTR buffer, int capacity, UINT flags);

// By position when by_position, else by id (searching sub-menus). FALSE past the last
// item or for a missing id. Get with MIIM_TYPE and a text copies at most cch units
// (terminated) and sets cch to the text's length.
BOOL GetMenuItemInfoW(HMENU menu, UINT item, BOOL by_position, MENUITEMINFOW* info);
BOOL SetMenuItemInfoW(HMENU menu, UINT item, BOOL by_position, const MENUITEMINFOW* info);
BOOL InsertMenuItemW(HMENU menu, UINT item, BOOL by_position, const MENUITEMINFOW* info);

// Shows menu at (x, y) in screen coordinates and runs until an item is chosen, the user
// taps outside or presses Escape. Horizontal: TPM_LEFTALIGN / CENTERALIGN / RIGHTALIGN;
// vertical: TPM_TOPALIGN / VCENTERALIGN / BOTTOMALIGN (the bottom edge at y); kept on
// the screen. The choice's WM_COMMAND is posted to owner; with TPM_RETURNCMD the id is
// answered instead (0 for none). Answers TRUE otherwise, FALSE for a bad menu or owner.
BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, const TPMPARAMS* params);
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner,
                    const RECT* reserved_rect);

namespace platform {

// The same from a compiled menu's bytes (size bounds every read).
HMENU MenuFromBytes(const void* data, size_t size);

}  // namespace platform

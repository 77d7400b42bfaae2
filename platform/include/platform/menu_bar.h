// The shell's menu bar and the command-bar calls on it.
//
// SHCreateMenuBar makes a bar on the screen's menu-bar strip (platform::MenuBarRect),
// owned by the window that asked for it. Its first child is a tool bar (control id
// kMenuBarToolBarId) that holds the template's buttons (tool-bar messages, 0x401 to
// 0x4FF, sent to the bar are passed on to it); the tool bar's commands and
// notifications go to the bar, which passes commands on to its owner. A drop-down
// button opens its sub-menu above itself (TrackPopupMenu, the choice's WM_COMMAND to
// the owner): the template's sub-menu index for the template's buttons, the one
// SHCMBM_SETSUBMENU gave otherwise; a drop-down button without a sub-menu is reported
// to the owner as TBN_DROPDOWN. The bar never takes the activation.
//
// Template (a data resource of the module): u16 menu number (0: none), u16 button
// count, then per button six u16: image (0xFFFE none), command id, state, style,
// string id (0: no text) and sub-menu index (0xFFFF none).
#pragma once

#include "platform/menu.h"
#include "platform/toolbar.h"
#include "platform/types.h"
#include "platform/window.h"

// What SHCreateMenuBar takes (36 bytes: handles are 32-bit here).
struct SHMENUBARINFO {
  DWORD cbSize;
  HWND hwndParent;
  DWORD dwFlags;
  UINT nToolBarId;     // the template's number (a menu handle with SHCMBF_HMENU)
  HINSTANCE hInstRes;  // the module holding the template, its menu and bitmap
  int nBmpId;          // a bitmap of button images in that module (0: none)
  int cBmpImages;
  HWND hwndMB;         // out: the bar
  COLORREF clrBk;      // with SHCMBF_COLORBK
};
static_assert(sizeof(SHMENUBARINFO) == 36, "the record's size is fixed");

constexpr DWORD SHCMBF_EMPTYBAR = 0x0001;       // no template: a bar without buttons
constexpr DWORD SHCMBF_HIDDEN = 0x0002;         // made hidden
constexpr DWORD SHCMBF_HIDESIPBUTTON = 0x0004;  // no input-panel button at the right
constexpr DWORD SHCMBF_COLORBK = 0x0008;        // clrBk is the background
constexpr DWORD SHCMBF_HMENU = 0x0010;          // nToolBarId is a menu: one drop-down per pop-up

// Messages to the bar.
constexpr UINT SHCMBM_SETSUBMENU = 0x0590;  // wParam command id, lParam menu: the previous one
constexpr UINT SHCMBM_GETSUBMENU = 0x0591;  // lParam command id: its sub-menu (0: none)
constexpr UINT SHCMBM_GETMENU = 0x0592;     // the bar's menu (0: none)

// The bar's tool bar.
constexpr int kMenuBarToolBarId = 100;

// Fills info->hwndMB and answers TRUE; FALSE (hwndMB 0) for a bad record, a parent that
// is no window, or a template, menu or bitmap that the module does not hold.
BOOL SHCreateMenuBar(SHMENUBARINFO* info);

// Command-bar calls. bar is a menu bar or its tool bar.
// Adds count images from bitmap id of module (0: id is a bitmap handle) at cx x cy
// (0 x 0: the bar's bitmap size); answers the first new image index, -1 on failure.
int CommandBar_AddBitmap(HWND bar, HINSTANCE module, int id, int count, int cx, int cy);
// Puts a combo box (style plus WS_CHILD | WS_VISIBLE) of width pixels on a separator
// before button index (past the end: at the end) and answers it; 0 on failure. The
// separator's id is the combo box's id and its item data the combo box.
HWND CommandBar_InsertComboBox(HWND bar, HINSTANCE module, int width, UINT style, WORD id,
                               WORD index);
// The bar's menu (SHCMBM_GETMENU) while button exists; 0 otherwise.
HMENU CommandBar_GetMenu(HWND bar, WORD button);
// Redraws button (0xFFFF or past the end: the whole bar); FALSE when bar is none.
BOOL CommandBar_DrawMenuBar(HWND bar, WORD button);

namespace platform {
// The command id of the drop-down button for pop-up i of an SHCMBF_HMENU bar's menu.
constexpr int kFirstMenuButtonId = 0xF000;
// The bar's tool bar (bar itself when it is one); 0 when there is none.
HWND MenuBarToolBar(HWND bar);
// Where pop-up menus go: the screen below the task bar while it shows and above the
// menu-bar strip while a menu bar shows, so that a menu never covers either.
RECT MenuWorkArea();
}  // namespace platform

// Dialogs: windows made from dialog templates, the dialog manager and keyboard navigation.
//
// A template is the handheld's in-memory layout, little-endian: u32 style, u32 extended
// style, u16 item count, i16 x, y, cx, cy (dialog units), then the menu, the class and
// the title (each 0x0000 for none, 0xFFFF and a 16-bit id, or a zero-terminated UTF-16
// text), then with DS_SETFONT a u16 point size and the face text. Each item starts on a
// 4-byte boundary from the template's start: u32 style, u32 extended style, i16 x, y,
// cx, cy, u16 id, the class (0xFFFF and an atom 0x80 BUTTON, 0x81 EDIT, 0x82 STATIC,
// 0x83 LISTBOX, 0x84 SCROLLBAR, 0x85 COMBOBOX, or a text), the title (0xFFFF and an id,
// or a text) and a u16 count of creation bytes that follow.
//
// Dialog units become pixels with the dialog font's base units: x = units * base width
// / 4, y = units * base height / 8, where the base height is the font's cell height and
// the base width the average advance of "A".."Z" "a".."z" rounded.
#pragma once

#include <cstddef>

#include "platform/gdi/types.h"
#include "platform/window.h"

using DLGPROC = INT_PTR (*)(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Template styles.
constexpr DWORD DS_ABSALIGN = 0x01;
constexpr DWORD DS_SETFONT = 0x40;
constexpr DWORD DS_MODALFRAME = 0x80;
constexpr DWORD DS_SETFOREGROUND = 0x200;
constexpr DWORD DS_CONTROL = 0x400;
constexpr DWORD DS_CENTER = 0x800;

// Dialog messages and answers.
constexpr UINT DM_GETDEFID = WM_USER + 0;
constexpr UINT DM_SETDEFID = WM_USER + 1;
constexpr WORD DC_HASDEFID = 0x534B;
constexpr UINT WM_NEXTDLGCTL = 0x0028;

// WM_GETDLGCODE answers.
constexpr LRESULT DLGC_WANTARROWS = 0x0001;
constexpr LRESULT DLGC_WANTTAB = 0x0002;
constexpr LRESULT DLGC_WANTALLKEYS = 0x0004;
constexpr LRESULT DLGC_WANTMESSAGE = 0x0004;
constexpr LRESULT DLGC_HASSETSEL = 0x0008;
constexpr LRESULT DLGC_DEFPUSHBUTTON = 0x0010;
constexpr LRESULT DLGC_UNDEFPUSHBUTTON = 0x0020;
constexpr LRESULT DLGC_RADIOBUTTON = 0x0040;
constexpr LRESULT DLGC_WANTCHARS = 0x0080;
constexpr LRESULT DLGC_STATIC = 0x0100;
constexpr LRESULT DLGC_BUTTON = 0x2000;

// The dialog window's extra bytes: the message result first (pointer-sized).
constexpr int DWL_DLGPROC = static_cast<int>(sizeof(LONG_PTR));
constexpr int DWL_USER = static_cast<int>(2 * sizeof(LONG_PTR));
constexpr int DLGWINDOWEXTRA = static_cast<int>(3 * sizeof(LONG_PTR));

// The dialog class's name; its procedure is DefDlgProcW.
inline constexpr char16_t kDialogClassName[] = u"#32770";

// Makes a dialog from the template at tmpl (hidden unless the template's style has
// WS_VISIBLE): the window gets WM_SETFONT with the template's font, then the items are
// made in template order (each gets WM_SETFONT), then the procedure gets WM_INITDIALOG
// with the first tab-stop item in wParam and param in lParam; answering TRUE focuses
// that item. Answers the dialog, or 0 for a template that does not parse, an item that
// cannot be made or a refused creation. module is the items' module. The window's
// class procedure is DefDlgProcW unless the template names a class of its own.
HWND CreateDialogIndirectParamW(HINSTANCE module, const void* tmpl, HWND parent,
                                DLGPROC procedure, LPARAM param);
// As above, with the template's size known: nothing past size bytes is read.
namespace platform {
HWND CreateDialogFromBytes(HINSTANCE module, const void* tmpl, size_t size, HWND parent,
                           DLGPROC procedure, LPARAM param);
}
// Makes the dialog, disables parent, shows the dialog and runs its loop until
// EndDialog; answers EndDialog's result, -1 when the dialog could not be made. The
// parent is enabled again before the dialog is destroyed.
INT_PTR DialogBoxIndirectParamW(HINSTANCE module, const void* tmpl, HWND parent,
                                DLGPROC procedure, LPARAM param);
// Ends a dialog made by DialogBoxIndirectParamW after the current message (hides a
// modeless one). FALSE for a window that is no dialog.
BOOL EndDialog(HWND dialog, INT_PTR result);

// The dialog class's procedure: asks the dialog procedure first; its TRUE answers with
// the DWL_MSGRESULT long (or the answer itself for WM_INITDIALOG, WM_CTLCOLOR*, and
// the other messages whose answer is the value), FALSE gives default processing.
LRESULT DefDlgProcW(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Keyboard navigation for the dialog (any window with children): Tab, Shift+Tab,
// arrows in a group, Enter and Escape, each only when the focused control's
// WM_GETDLGCODE does not want it. A message for dialog or one of its descendants is
// taken (navigated or dispatched) and answers TRUE; others answer FALSE.
BOOL IsDialogMessageW(HWND dialog, MSG* msg);
// The next (previous) visible, enabled WS_TABSTOP control after control, in creation
// order, descending into WS_EX_CONTROLPARENT children and wrapping around; control 0
// starts at the first (last). Answers control itself when it is the only one.
HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);
// The next (previous) visible, enabled control of control's group: the run from a
// WS_GROUP control up to the next one, wrapping around within it.
HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous);

// Base units of the system font: low word width, high word height.
LONG GetDialogBaseUnits();
// Converts rect from the dialog's units to pixels.
BOOL MapDialogRect(HWND dialog, RECT* rect);

LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);
BOOL SetDlgItemTextW(HWND dialog, int id, LPCWSTR text);
UINT GetDlgItemTextW(HWND dialog, int id, LPWSTR buffer, int capacity);
BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL is_signed);
// The item's text as a number; *translated says whether it was one (leading spaces and
// a minus sign when is_signed allowed).
UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL is_signed);
BOOL CheckDlgButton(HWND dialog, int id, UINT check);
UINT IsDlgButtonChecked(HWND dialog, int id);
// Checks id and clears the other buttons first..last.
BOOL CheckRadioButton(HWND dialog, int first, int last, int id);

// Initialisation of the common controls, as a library asks for it before it creates
// tool bars, tree views and the like.
//
// The record names groups of controls (ICC_* bits); the answer says whether they are
// ready. The control classes themselves are registered where each control is built.
// Safe from any thread.
#pragma once

#include "platform/gdi/types.h"
#include "platform/types.h"
#include "platform/window.h"

struct INITCOMMONCONTROLSEX {
  DWORD dwSize;  // sizeof(INITCOMMONCONTROLSEX): 8
  DWORD dwICC;
};

constexpr DWORD ICC_LISTVIEW_CLASSES = 0x1;
constexpr DWORD ICC_TREEVIEW_CLASSES = 0x2;
constexpr DWORD ICC_BAR_CLASSES = 0x4;
constexpr DWORD ICC_TAB_CLASSES = 0x8;
constexpr DWORD ICC_UPDOWN_CLASS = 0x10;
constexpr DWORD ICC_PROGRESS_CLASS = 0x20;
constexpr DWORD ICC_WIN95_CLASSES = 0xFF;
constexpr DWORD ICC_DATE_CLASSES = 0x100;
constexpr DWORD ICC_COOL_CLASSES = 0x400;
constexpr DWORD ICC_CAPEDIT_CLASS = 0x2000;
constexpr DWORD ICC_TOOLTIP_CLASSES = 0x4000;
constexpr DWORD ICC_FE_CLASSES = 0x8000;

// TRUE when record is 8 bytes long and names only known groups; they count as
// initialised from then on. FALSE for a null record, another size or unknown bits.
BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* record);

// Initialises the standard groups (ICC_WIN95_CLASSES).
void InitCommonControls();

namespace platform {
// The groups initialised so far.
DWORD InitialisedControlGroups();
// Registers the control classes (tool bar, status bar, progress bar, tab control,
// list view, tree view) once per process; both initialisation calls do it.
void RegisterCommonControlClasses();
}  // namespace platform

// The controls tell their parent (the tool bar: the window TB_SETPARENT names) what
// happens through WM_NOTIFY, whose lParam points at a record that starts with an NMHDR.

// Styles every bar control knows.
constexpr DWORD CCS_TOP = 0x0001;
constexpr DWORD CCS_NORESIZE = 0x0004;
constexpr DWORD CCS_NOPARENTALIGN = 0x0008;
constexpr DWORD CCS_BOTTOM = 0x0003;
constexpr DWORD CCS_NODIVIDER = 0x0040;

struct NMHDR {
  HWND hwndFrom;
  UINT_PTR idFrom;
  UINT code;
};

constexpr UINT NM_FIRST = 0;
constexpr UINT NM_CLICK = static_cast<UINT>(-2);
constexpr UINT NM_DBLCLK = static_cast<UINT>(-3);
constexpr UINT NM_RETURN = static_cast<UINT>(-4);
constexpr UINT NM_CUSTOMDRAW = static_cast<UINT>(-12);

// Custom draw: the control asks at the start of painting (CDDS_PREPAINT) and, when
// answered CDRF_NOTIFYITEMDRAW, before each item (CDDS_ITEMPREPAINT).
constexpr DWORD CDDS_PREPAINT = 0x00000001;
constexpr DWORD CDDS_POSTPAINT = 0x00000002;
constexpr DWORD CDDS_ITEM = 0x00010000;
constexpr DWORD CDDS_ITEMPREPAINT = CDDS_ITEM | CDDS_PREPAINT;
constexpr DWORD CDDS_ITEMPOSTPAINT = CDDS_ITEM | CDDS_POSTPAINT;
constexpr LRESULT CDRF_DODEFAULT = 0x00;
constexpr LRESULT CDRF_NEWFONT = 0x02;
constexpr LRESULT CDRF_SKIPDEFAULT = 0x04;
constexpr LRESULT CDRF_NOTIFYPOSTPAINT = 0x10;
constexpr LRESULT CDRF_NOTIFYITEMDRAW = 0x20;
constexpr UINT CDIS_SELECTED = 0x0001;
constexpr UINT CDIS_GRAYED = 0x0002;
constexpr UINT CDIS_DISABLED = 0x0004;
constexpr UINT CDIS_CHECKED = 0x0008;
constexpr UINT CDIS_FOCUS = 0x0010;
constexpr UINT CDIS_DEFAULT = 0x0020;
constexpr UINT CDIS_HOT = 0x0040;
constexpr UINT CDIS_INDETERMINATE = 0x0100;

struct NMCUSTOMDRAW {
  NMHDR hdr;
  DWORD dwDrawStage;
  HDC hdc;
  RECT rc;
  DWORD_PTR dwItemSpec;
  UINT uItemState;
  LPARAM lItemlParam;
};

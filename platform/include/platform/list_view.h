// The list view ("SysListView32") in report view: rows of items with sub-item columns.
//
// Rows are kListRowHeight high below a header of the same height (none with
// LVS_NOCOLUMNHEADER) that shows the columns' titles; a tap on a title sends
// LVN_COLUMNCLICK with its column in iSubItem (unless LVS_NOSORTHEADER). With
// LVS_OWNERDRAWFIXED the parent draws each row (WM_DRAWITEM, ODT_LISTVIEW). Changing
// an item's state sends LVN_ITEMCHANGED; a tap selects the row under the stylus and
// sends NM_CLICK (NM_DBLCLK for a double tap).
#pragma once

#include "platform/common_controls.h"
#include "platform/image_list.h"

// The literal is char16_t text because wide strings here are made of 16-bit units, while a plain
// L"" literal has 32-bit units on platforms such as Linux.
inline constexpr char16_t WC_LISTVIEWW[] = u"SysListView32";

// The mask's LVIF_ bits say which of the other fields count, so a field filled in without its bit
// is ignored; iItem and iSubItem are the address and need no bit.
struct LVITEMW {
  UINT mask;
  int iItem;
  int iSubItem;
  // Only the bits also set in stateMask take part: state 0x0002 with stateMask 0x0003 selects the
  // item and clears its focus, while stateMask 0x0002 leaves the focus as it was.
  UINT state;
  UINT stateMask;
  LPWSTR pszText;
  // When text is read, this is the capacity of pszText in characters, terminator included; it is
  // not a byte count.
  int cchTextMax;
  int iImage;
  LPARAM lParam;
  int iIndent;
};

struct LVCOLUMNW {
  UINT mask;
  int fmt;
  int cx;
  LPWSTR pszText;
  int cchTextMax;
  int iSubItem;
};

// NMHDR must stay the first member: WM_NOTIFY hands over an NMHDR pointer, which the receiver
// casts to this type once it has checked the code.
struct NMLISTVIEW {
  NMHDR hdr;
  int iItem;
  int iSubItem;
  // Compare with uOldState to find what changed: old 0x0001 and new 0x0003 differ in 0x0002, so
  // the item has just been selected.
  UINT uNewState;
  UINT uOldState;
  UINT uChanged;
  POINT ptAction;
  LPARAM lParam;
};

// The caller fills in pt, in client coordinates; the hit test writes the rest, with iItem -1 when
// no item is hit.
struct LVHITTESTINFO {
  POINT pt;
  UINT flags;
  int iItem;
  int iSubItem;
};

struct LVFINDINFOW {
  UINT flags;
  LPCWSTR psz;
  LPARAM lParam;
  POINT pt;
  UINT vkDirection;
};

using PFNLVCOMPARE = int (*)(LPARAM first, LPARAM second, LPARAM data);

// The view is a two-bit number, not a set of flags. Mask with LVS_TYPEMASK and compare: testing
// only the LVS_REPORT bit would also accept LVS_LIST, since 0x0003 & 0x0001 is not zero.
constexpr DWORD LVS_ICON = 0x0000;
constexpr DWORD LVS_REPORT = 0x0001;
constexpr DWORD LVS_SMALLICON = 0x0002;
constexpr DWORD LVS_LIST = 0x0003;
constexpr DWORD LVS_TYPEMASK = 0x0003;
constexpr DWORD LVS_SINGLESEL = 0x0004;
constexpr DWORD LVS_SHOWSELALWAYS = 0x0008;
constexpr DWORD LVS_OWNERDRAWFIXED = 0x0400;
constexpr DWORD LVS_NOCOLUMNHEADER = 0x4000;
constexpr DWORD LVS_NOSORTHEADER = 0x8000;  // taps on the header send no LVN_COLUMNCLICK

constexpr UINT LVIF_TEXT = 0x0001;
constexpr UINT LVIF_IMAGE = 0x0002;
constexpr UINT LVIF_PARAM = 0x0004;
constexpr UINT LVIF_STATE = 0x0008;
constexpr UINT LVIF_INDENT = 0x0010;
constexpr UINT LVIS_FOCUSED = 0x0001;
constexpr UINT LVIS_SELECTED = 0x0002;
// Column masks have their own numbering: 0x0001 is the format here but the text in LVIF_, so the
// two sets must not be mixed.
constexpr UINT LVCF_FMT = 0x0001;
constexpr UINT LVCF_WIDTH = 0x0002;
constexpr UINT LVCF_TEXT = 0x0004;
constexpr UINT LVCF_SUBITEM = 0x0008;
constexpr int LVCFMT_LEFT = 0;
constexpr int LVCFMT_RIGHT = 1;
constexpr int LVCFMT_CENTER = 2;
constexpr UINT LVNI_ALL = 0x0000;
constexpr UINT LVNI_FOCUSED = 0x0001;
constexpr UINT LVNI_SELECTED = 0x0002;
constexpr UINT LVNI_ABOVE = 0x0100;
constexpr UINT LVNI_BELOW = 0x0200;
// For LVM_GETITEMRECT the caller puts one of these codes in the rectangle's left field before the
// call, and the answer overwrites it.
constexpr int LVIR_BOUNDS = 0;
constexpr int LVIR_ICON = 1;
constexpr int LVIR_LABEL = 2;
constexpr UINT LVHT_NOWHERE = 0x0001;
constexpr UINT LVHT_ONITEMLABEL = 0x0004;
constexpr UINT LVFI_PARAM = 0x0001;
constexpr UINT LVFI_STRING = 0x0002;
constexpr UINT LVFI_PARTIAL = 0x0008;
constexpr UINT LVFI_WRAP = 0x0020;
constexpr int LVSIL_NORMAL = 0;
constexpr int LVSIL_SMALL = 1;
constexpr int LVSIL_STATE = 2;
// Negative values are requests to compute a width, so they must be told apart before a width is
// used as pixels.
constexpr int LVSCW_AUTOSIZE = -1;
constexpr int LVSCW_AUTOSIZE_USEHEADER = -2;
constexpr UINT ODT_LISTVIEW = 102;

constexpr UINT LVM_GETBKCOLOR = 0x1000;
constexpr UINT LVM_SETBKCOLOR = 0x1001;
constexpr UINT LVM_GETIMAGELIST = 0x1002;
constexpr UINT LVM_SETIMAGELIST = 0x1003;
constexpr UINT LVM_GETITEMCOUNT = 0x1004;
constexpr UINT LVM_DELETEITEM = 0x1008;
constexpr UINT LVM_DELETEALLITEMS = 0x1009;
constexpr UINT LVM_GETCALLBACKMASK = 0x100A;
constexpr UINT LVM_SETCALLBACKMASK = 0x100B;
constexpr UINT LVM_GETNEXTITEM = 0x100C;
constexpr UINT LVM_GETITEMRECT = 0x100E;
constexpr UINT LVM_GETITEMPOSITION = 0x1010;
constexpr UINT LVM_HITTEST = 0x1012;
constexpr UINT LVM_ENSUREVISIBLE = 0x1013;
constexpr UINT LVM_SCROLL = 0x1014;
constexpr UINT LVM_REDRAWITEMS = 0x1015;
constexpr UINT LVM_ARRANGE = 0x1016;
constexpr UINT LVM_GETEDITCONTROL = 0x1018;
constexpr UINT LVM_DELETECOLUMN = 0x101C;
constexpr UINT LVM_GETCOLUMNWIDTH = 0x101D;
constexpr UINT LVM_SETCOLUMNWIDTH = 0x101E;
constexpr UINT LVM_CREATEDRAGIMAGE = 0x1021;
constexpr UINT LVM_GETVIEWRECT = 0x1022;
constexpr UINT LVM_GETTEXTCOLOR = 0x1023;
constexpr UINT LVM_SETTEXTCOLOR = 0x1024;
constexpr UINT LVM_GETTEXTBKCOLOR = 0x1025;
constexpr UINT LVM_SETTEXTBKCOLOR = 0x1026;
constexpr UINT LVM_GETTOPINDEX = 0x1027;
constexpr UINT LVM_GETCOUNTPERPAGE = 0x1028;
constexpr UINT LVM_GETORIGIN = 0x1029;
constexpr UINT LVM_UPDATE = 0x102A;
constexpr UINT LVM_SETITEMSTATE = 0x102B;
constexpr UINT LVM_GETITEMSTATE = 0x102C;
constexpr UINT LVM_SETITEMCOUNT = 0x102F;
// The comparison function receives the two items' lParam values, not their indices, so those
// values must be enough to order the rows.
constexpr UINT LVM_SORTITEMS = 0x1030;
constexpr UINT LVM_SETITEMPOSITION32 = 0x1031;
constexpr UINT LVM_GETSELECTEDCOUNT = 0x1032;
constexpr UINT LVM_SETICONSPACING = 0x1035;
constexpr UINT LVM_GETSUBITEMRECT = 0x1038;
constexpr UINT LVM_GETSELECTIONMARK = 0x1042;
constexpr UINT LVM_SETSELECTIONMARK = 0x1043;
constexpr UINT LVM_GETITEMW = 0x104B;
constexpr UINT LVM_SETITEMW = 0x104C;
constexpr UINT LVM_INSERTITEMW = 0x104D;
constexpr UINT LVM_FINDITEMW = 0x1053;
constexpr UINT LVM_GETSTRINGWIDTHW = 0x1057;
constexpr UINT LVM_GETCOLUMNW = 0x105F;
constexpr UINT LVM_SETCOLUMNW = 0x1060;
constexpr UINT LVM_INSERTCOLUMNW = 0x1061;
constexpr UINT LVM_GETITEMTEXTW = 0x1073;
constexpr UINT LVM_SETITEMTEXTW = 0x1074;
constexpr UINT LVM_EDITLABELW = 0x1076;

// Notification codes are negative numbers held unsigned: -100 becomes 0xFFFFFF9C. The cast lets
// them compare equal to an unsigned code field without a sign mismatch.
constexpr UINT LVN_ITEMCHANGING = static_cast<UINT>(-100);
constexpr UINT LVN_ITEMCHANGED = static_cast<UINT>(-101);
constexpr UINT LVN_DELETEITEM = static_cast<UINT>(-103);
constexpr UINT LVN_COLUMNCLICK = static_cast<UINT>(-108);

namespace platform {
// The header uses this height too: a client area 180 high holds the header and 9 full rows, or 10
// rows with LVS_NOCOLUMNHEADER.
constexpr int kListRowHeight = 18;
constexpr int kListDefaultColumnWidth = 60;
}  // namespace platform

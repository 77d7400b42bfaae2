// The tool bar control ("ToolbarWindow32"): a row (or rows) of buttons and separators.
//
// Item rectangles run from (0,0): buttons of the button size side by side, a
// separator as wide as its image index, hidden items take no room, an item with the
// wrap state ends its row (the next row starts one button height lower, plus the
// width of a wrapping separator). A separator with a command id whose item data is a
// live window is a button high. A tap on an enabled button sends WM_COMMAND(id) to the
// owner (the parent unless TB_SETPARENT named another window); notifications go to it
// as well.
#pragma once

#include "platform/common_controls.h"

inline constexpr char16_t TOOLBARCLASSNAMEW[] = u"ToolbarWindow32";

struct TBBUTTON {
  int iBitmap;
  int idCommand;
  BYTE fsState;
  BYTE fsStyle;
  BYTE bReserved[sizeof(void*) == 8 ? 6 : 2];
  DWORD_PTR dwData;
  intptr_t iString;
};
static_assert(sizeof(TBBUTTON) == (sizeof(void*) == 8 ? 32 : 20), "no implicit padding");

struct TBADDBITMAP {
  HINSTANCE hInst;  // 0: nID is a bitmap handle
  UINT_PTR nID;
};

// A button's fields by TBIF_ mask (TBIF_BYINDEX: the wParam is an index, not a command).
struct TBBUTTONINFOW {
  UINT cbSize;
  DWORD dwMask;
  int idCommand;
  int iImage;
  BYTE fsState;
  BYTE fsStyle;
  WORD cx;
  DWORD_PTR lParam;
  LPWSTR pszText;
  int cchText;
};

constexpr DWORD TBIF_IMAGE = 0x00000001;
constexpr DWORD TBIF_TEXT = 0x00000002;
constexpr DWORD TBIF_STATE = 0x00000004;
constexpr DWORD TBIF_STYLE = 0x00000008;
constexpr DWORD TBIF_LPARAM = 0x00000010;
constexpr DWORD TBIF_COMMAND = 0x00000020;
constexpr DWORD TBIF_SIZE = 0x00000040;
constexpr DWORD TBIF_BYINDEX = 0x80000000;

constexpr UINT TBBF_LARGE = 0x0001;

struct TBREPLACEBITMAP {
  HINSTANCE hInstOld;
  UINT_PTR nIDOld;
  HINSTANCE hInstNew;
  UINT_PTR nIDNew;
  int nButtons;
};

struct NMTBCUSTOMDRAW {
  NMCUSTOMDRAW nmcd;
  HBRUSH hbrMonoDither;
  HBRUSH hbrLines;
  HGDIOBJ hpenLines;
  COLORREF clrText;
  COLORREF clrMark;
  COLORREF clrTextHighlight;
  COLORREF clrBtnFace;
  COLORREF clrBtnHighlight;
  COLORREF clrHighlightHotTrack;
  RECT rcText;
  int nStringBkMode;
  int nHLStringBkMode;
};

struct NMTOOLBARW {
  NMHDR hdr;
  int iItem;
  TBBUTTON tbButton;
  int cchText;
  LPWSTR pszText;
  RECT rcButton;
};

constexpr BYTE TBSTATE_CHECKED = 0x01;
constexpr BYTE TBSTATE_PRESSED = 0x02;
constexpr BYTE TBSTATE_ENABLED = 0x04;
constexpr BYTE TBSTATE_HIDDEN = 0x08;
constexpr BYTE TBSTATE_INDETERMINATE = 0x10;
constexpr BYTE TBSTATE_WRAP = 0x20;

constexpr BYTE TBSTYLE_BUTTON = 0x00;
constexpr BYTE TBSTYLE_SEP = 0x01;
constexpr BYTE TBSTYLE_CHECK = 0x02;
constexpr BYTE TBSTYLE_GROUP = 0x04;
constexpr BYTE TBSTYLE_CHECKGROUP = TBSTYLE_GROUP | TBSTYLE_CHECK;
constexpr BYTE TBSTYLE_DROPDOWN = 0x08;
constexpr BYTE TBSTYLE_AUTOSIZE = 0x10;
// Window styles of the bar.
constexpr DWORD TBSTYLE_TOOLTIPS = 0x0100;
constexpr DWORD TBSTYLE_WRAPABLE = 0x0200;
constexpr DWORD TBSTYLE_FLAT = 0x0800;
constexpr DWORD TBSTYLE_LIST = 0x1000;

constexpr UINT TB_ENABLEBUTTON = 0x0401;
constexpr UINT TB_CHECKBUTTON = 0x0402;
constexpr UINT TB_PRESSBUTTON = 0x0403;
constexpr UINT TB_HIDEBUTTON = 0x0404;
constexpr UINT TB_INDETERMINATE = 0x0405;
constexpr UINT TB_ISBUTTONENABLED = 0x0409;
constexpr UINT TB_ISBUTTONCHECKED = 0x040A;
constexpr UINT TB_ISBUTTONPRESSED = 0x040B;
constexpr UINT TB_ISBUTTONHIDDEN = 0x040C;
constexpr UINT TB_ISBUTTONINDETERMINATE = 0x040D;
constexpr UINT TB_SETSTATE = 0x0411;
constexpr UINT TB_GETSTATE = 0x0412;
// TBADDBITMAP: module 0 and a bitmap handle, or a module and a bitmap resource id
// (loaded from it); -1 when the module has no such bitmap or the handle names none.
// Answers the index of the first new image.
constexpr UINT TB_ADDBITMAP = 0x0413;
constexpr UINT TB_DELETEBUTTON = 0x0416;
constexpr UINT TB_GETBUTTON = 0x0417;
constexpr UINT TB_BUTTONCOUNT = 0x0418;
constexpr UINT TB_COMMANDTOINDEX = 0x0419;
constexpr UINT TB_GETITEMRECT = 0x041D;
constexpr UINT TB_BUTTONSTRUCTSIZE = 0x041E;
constexpr UINT TB_SETBUTTONSIZE = 0x041F;
constexpr UINT TB_SETBITMAPSIZE = 0x0420;
constexpr UINT TB_AUTOSIZE = 0x0421;
constexpr UINT TB_SETPARENT = 0x0425;
// The buttons wrap into wParam's low word of rows (its high word, "larger", has no
// effect); the bar's extent goes to the RECT at lParam when given.
constexpr UINT TB_SETROWS = 0x0427;
constexpr UINT TB_GETROWS = 0x0428;
// TBBF_LARGE while the bar's bitmaps are larger than 16 x 15.
constexpr UINT TB_GETBITMAPFLAGS = 0x0429;
constexpr UINT TB_SETCMDID = 0x042A;
constexpr UINT TB_CHANGEBITMAP = 0x042B;
constexpr UINT TB_GETBITMAP = 0x042C;
constexpr UINT TB_REPLACEBITMAP = 0x042E;
constexpr UINT TB_SETIMAGELIST = 0x0430;
constexpr UINT TB_GETIMAGELIST = 0x0431;
constexpr UINT TB_GETRECT = 0x0433;
constexpr UINT TB_SETSTYLE = 0x0438;
constexpr UINT TB_GETSTYLE = 0x0439;
constexpr UINT TB_GETBUTTONSIZE = 0x043A;
// Buttons are at least LOWORD(lParam) and (when not 0) at most HIWORD(lParam) wide.
constexpr UINT TB_SETBUTTONWIDTH = 0x043B;
constexpr UINT TB_SETMAXTEXTROWS = 0x043C;
constexpr UINT TB_GETTEXTROWS = 0x043D;
// TBBUTTONINFOW of the button (wParam a command id, an index with TBIF_BYINDEX): the
// getter fills what the mask asks (cx: the button's width); the setter changes command,
// image, state, style, data and text, and refuses TBIF_SIZE (widths follow the bar).
constexpr UINT TB_GETBUTTONINFOW = 0x043F;
constexpr UINT TB_SETBUTTONINFOW = 0x0440;
constexpr UINT TB_INSERTBUTTONW = 0x0443;
constexpr UINT TB_ADDBUTTONSW = 0x0444;
// The index of the button under the POINT at lParam (client coordinates); a separator
// answers -1 - its index, an empty place -1 - the number of items.
constexpr UINT TB_HITTEST = 0x0445;
// Module 0: lParam is a run of texts, each ended by 0 and the run by an empty one (a
// numeric lParam, below 0x10000, is refused). A module: lParam is the id of a string
// of its table. Answers the first new index, -1 when there is nothing to add.
constexpr UINT TB_ADDSTRINGW = 0x044D;
// The handheld's tool tips: wParam the number of texts, lParam an array of them.
constexpr UINT TB_SETTOOLTIPS = 0x0451;
constexpr UINT TB_INSERTBUTTON = TB_INSERTBUTTONW;
constexpr UINT TB_GETBUTTONINFO = TB_GETBUTTONINFOW;
constexpr UINT TB_SETBUTTONINFO = TB_SETBUTTONINFOW;
constexpr UINT TB_ADDBUTTONS = TB_ADDBUTTONSW;
constexpr UINT TB_ADDSTRING = TB_ADDSTRINGW;

constexpr UINT TBN_FIRST = static_cast<UINT>(-700);
constexpr UINT TBN_DROPDOWN = static_cast<UINT>(-710);
constexpr LRESULT TBDDRET_DEFAULT = 0;

namespace platform {
// The button size a new tool bar has.
constexpr int kDefaultButtonWidth = 23;
constexpr int kDefaultButtonHeight = 22;
}  // namespace platform

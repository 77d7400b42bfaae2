// The tab control ("SysTabControl32"): a row of tabs, one of them selected.
//
// Tabs are kTabWidth wide (or TCM_SETITEMSIZE's size) side by side from (0,0). A tap
// on a tab other than the selected one asks the parent (TCN_SELCHANGING: non-zero
// keeps the selection), selects it and tells the parent (TCN_SELCHANGE).
// TCM_SETCURSEL selects without notifying.
#pragma once

#include "platform/common_controls.h"
#include "platform/image_list.h"

inline constexpr char16_t WC_TABCONTROLW[] = u"SysTabControl32";

struct TCITEMW {
  UINT mask;
  DWORD dwState;
  DWORD dwStateMask;
  LPWSTR pszText;
  int cchTextMax;
  int iImage;
  LPARAM lParam;
};

struct TCHITTESTINFO {
  POINT pt;
  UINT flags;
};

constexpr UINT TCIF_TEXT = 0x0001;
constexpr UINT TCIF_IMAGE = 0x0002;
constexpr UINT TCIF_PARAM = 0x0008;
constexpr UINT TCIF_STATE = 0x0010;
constexpr UINT TCHT_NOWHERE = 0x0001;
constexpr UINT TCHT_ONITEM = 0x0006;

constexpr UINT TCM_FIRST = 0x1300;
constexpr UINT TCM_GETIMAGELIST = 0x1302;
constexpr UINT TCM_SETIMAGELIST = 0x1303;
constexpr UINT TCM_GETITEMCOUNT = 0x1304;
constexpr UINT TCM_DELETEITEM = 0x1308;
constexpr UINT TCM_DELETEALLITEMS = 0x1309;
constexpr UINT TCM_GETITEMRECT = 0x130A;
constexpr UINT TCM_GETCURSEL = 0x130B;
constexpr UINT TCM_SETCURSEL = 0x130C;
constexpr UINT TCM_HITTEST = 0x130D;
constexpr UINT TCM_SETITEMEXTRA = 0x130E;
constexpr UINT TCM_ADJUSTRECT = 0x1328;
constexpr UINT TCM_SETITEMSIZE = 0x1329;
constexpr UINT TCM_REMOVEIMAGE = 0x132A;
constexpr UINT TCM_SETPADDING = 0x132B;
constexpr UINT TCM_GETROWCOUNT = 0x132C;
constexpr UINT TCM_GETCURFOCUS = 0x132F;
constexpr UINT TCM_SETCURFOCUS = 0x1330;
constexpr UINT TCM_SETMINTABWIDTH = 0x1331;
constexpr UINT TCM_DESELECTALL = 0x1332;
constexpr UINT TCM_HIGHLIGHTITEM = 0x1333;
constexpr UINT TCM_SETEXTENDEDSTYLE = 0x1334;
constexpr UINT TCM_GETEXTENDEDSTYLE = 0x1335;
constexpr UINT TCM_GETITEMW = 0x133C;
constexpr UINT TCM_SETITEMW = 0x133D;
constexpr UINT TCM_INSERTITEMW = 0x133E;

constexpr UINT TCN_SELCHANGE = static_cast<UINT>(-551);
constexpr UINT TCN_SELCHANGING = static_cast<UINT>(-552);

namespace platform {
constexpr int kTabWidth = 60;
constexpr int kTabHeight = 20;
}  // namespace platform

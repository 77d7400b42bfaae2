// Initialisation of the common controls, as a library asks for it before it creates
// tool bars, tree views and the like.
//
// The record names groups of controls (ICC_* bits); the answer says whether they are
// ready. The control classes themselves are registered where each control is built.
// Safe from any thread.
#pragma once

#include "platform/types.h"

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
}  // namespace platform

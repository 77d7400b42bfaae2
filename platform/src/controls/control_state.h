// Per-window state of the common controls, kept behind the window's extra bytes.
#pragma once

#include <memory>
#include <string>

#include "controls/control_support.h"
#include "platform/common_controls.h"
#include "platform/focus.h"
#include "platform/window.h"
#include "platform/window_position.h"

namespace platform {

// Control state and class registration are the standard controls' (control_support.h).
using controls::AttachState;
using controls::DetachState;
using controls::StateOf;

// Registers a common-control class: one state pointer in the extra bytes.
inline void RegisterCommonControlClass(LPCWSTR name, WNDPROC proc) {
  controls::RegisterControlClass(name, proc, CS_DBLCLKS | CS_GLOBALCLASS);
}

// Sends WM_NOTIFY with header (filled in from hwnd, its id and code) to target (the
// parent when 0); answers the target's result.
LRESULT SendNotify(HWND hwnd, HWND target, UINT code, NMHDR* header);

// Draws one line of text left-aligned and centred vertically inside rect, clipped.
void DrawLabel(HDC dc, const RECT& rect, const std::u16string& text);

void RegisterToolBarClass();
void RegisterStatusBarClass();
void RegisterProgressClass();
void RegisterTabControlClass();
void RegisterListViewClass();
void RegisterTreeViewClass();

}  // namespace platform

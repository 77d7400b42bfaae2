// Per-window state of the common controls, kept behind the window's extra bytes.
#pragma once

#include <memory>
#include <string>

#include "platform/common_controls.h"
#include "platform/focus.h"
#include "platform/window.h"
#include "platform/window_position.h"

namespace platform {

// The state object of a control window: created at WM_NCCREATE, deleted at
// WM_NCDESTROY. Null for a window that is no such control.
template <typename State>
State* ControlState(HWND hwnd) {
  return reinterpret_cast<State*>(GetWindowLongW(hwnd, 0));
}

template <typename State>
void AttachControlState(HWND hwnd) {
  SetWindowLongW(hwnd, 0, reinterpret_cast<LONG_PTR>(new State()));
}

template <typename State>
void DetachControlState(HWND hwnd) {
  delete ControlState<State>(hwnd);
  SetWindowLongW(hwnd, 0, 0);
}

// Registers a control class whose window extra bytes hold one state pointer.
void RegisterControlClass(LPCWSTR name, WNDPROC proc);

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

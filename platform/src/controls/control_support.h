// What the standard controls share (internal to the platform): their state behind the
// window's first extra bytes, notifications, colours, fonts and text drawing.
#pragma once

#include <string>
#include <vector>

#include "platform/controls.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/draw.h"
#include "platform/gdi/types.h"
#include "platform/rect.h"
#include "platform/window_position.h"

namespace platform::controls {

// The extra bytes every control class keeps: the state pointer at offset 0.
constexpr int kControlExtraBytes = static_cast<int>(sizeof(LONG_PTR));

template <typename State>
State* StateOf(HWND hwnd) {
  return reinterpret_cast<State*>(GetWindowLongW(hwnd, 0));
}
template <typename State>
State* AttachState(HWND hwnd) {
  auto* s = new State;
  SetWindowLongW(hwnd, 0, reinterpret_cast<LONG_PTR>(s));
  return s;
}
template <typename State>
void DetachState(HWND hwnd) {
  delete StateOf<State>(hwnd);
  SetWindowLongW(hwnd, 0, 0);
}

// Answers WM_PAINT: paints the invalid part of hwnd with paint and validates it.
LRESULT PaintControl(HWND hwnd, void (*paint)(HWND, HDC));

// Registers a control class with the platform (once per name).
void RegisterControlClass(const char16_t* name, WNDPROC proc, UINT class_style);

DWORD StyleOf(HWND hwnd);
// WM_COMMAND (MAKEWPARAM(id, code), control) to the parent (or owner).
void Notify(HWND control, WORD code);
// The same to target.
void NotifyTo(HWND target, HWND control, WORD code);

// Tells a list box to send its notifications to wParam instead of its owner: a combo
// box's dropped list is a pop-up whose owner is the combo box's top-level window.
constexpr UINT kListNotifyTarget = 0x01B8;

// Sets the default colours for message (WM_CTLCOLOR*) on dc, asks the parent and
// answers its brush, or the default brush when the parent answers 0.
HBRUSH ControlBrush(HWND control, HDC dc, UINT message);

// The font to draw with: font, or the system font when 0.
HFONT FontOr(HFONT font);
int LineHeight(HDC dc);
int TextWidth(HDC dc, const std::u16string& text);
// Draws text in rect aligned by align (0 left, 1 centre, 2 right), vertically centred
// when centre_vertically, clipped to rect, in the DC's colours and background mode.
void DrawLine(HDC dc, const RECT& rect, const std::u16string& text, int align, bool centre_vertically);

// Splits text at "\r\n" or "\n".
std::vector<std::u16string> SplitLines(const std::u16string& text);

}  // namespace platform::controls

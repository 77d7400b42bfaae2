// System metrics: the sizes of the window frame parts and of the screen.
//
// One table per dpi: each size is the 96-dpi value scaled by dpi / 96 (S below),
// except 1-pixel borders, which stay 1 pixel. AdjustWindowRectEx and the window
// manager's client rectangles read the same table.
#pragma once

#include "platform/rect.h"
#include "platform/types.h"

constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
constexpr int SM_CXVSCROLL = 2;
constexpr int SM_CYHSCROLL = 3;
constexpr int SM_CYCAPTION = 4;
constexpr int SM_CXBORDER = 5;
constexpr int SM_CYBORDER = 6;
constexpr int SM_CXDLGFRAME = 7;
constexpr int SM_CYDLGFRAME = 8;
constexpr int SM_CYVTHUMB = 9;
constexpr int SM_CXHTHUMB = 10;
constexpr int SM_CXICON = 11;
constexpr int SM_CYICON = 12;
constexpr int SM_CXCURSOR = 13;
constexpr int SM_CYCURSOR = 14;
constexpr int SM_CYMENU = 15;
constexpr int SM_CXFULLSCREEN = 16;
constexpr int SM_CYFULLSCREEN = 17;
constexpr int SM_CYVSCROLL = 20;
constexpr int SM_CXHSCROLL = 21;
constexpr int SM_CXFRAME = 32;
constexpr int SM_CYFRAME = 33;
constexpr int SM_CXDOUBLECLK = 36;
constexpr int SM_CYDOUBLECLK = 37;
constexpr int SM_CXEDGE = 45;
constexpr int SM_CYEDGE = 46;
constexpr int SM_CXSMICON = 49;
constexpr int SM_CYSMICON = 50;
constexpr int SM_CXFIXEDFRAME = SM_CXDLGFRAME;
constexpr int SM_CYFIXEDFRAME = SM_CYDLGFRAME;

// The metric at the screen's dpi; 0 for an unknown index.
int GetSystemMetrics(int index);

// Grows rect (a client rectangle) to the window rectangle of that style: frame,
// borders, edges and caption (scroll bars are part of the client rectangle's
// surroundings only once the window exists, as on the handheld).
BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL menu, DWORD ex_style);

namespace platform {

// What the frame of a window with these styles takes from each side of its window
// rectangle, scroll bars included when with_scroll_bars.
struct FrameInsets {
  int left = 0, top = 0, right = 0, bottom = 0;
};
FrameInsets FrameFor(DWORD style, DWORD ex_style, bool with_scroll_bars);

}  // namespace platform

// The frame of a child window: the border and edges its styles give it, outside its
// client area and its scroll bars.
#pragma once

#include "platform/types.h"

namespace platform::frames {

// Draws the frame of a child window on its window DC: WS_BORDER as a line in the
// window-frame colour, WS_EX_STATICEDGE in the shadow colour, WS_EX_CLIENTEDGE sunken.
// Nothing for a top-level window or a window without a frame.
void PaintChildFrame(HWND hwnd);

// Whether the window is a child with a frame that PaintChildFrame draws.
bool HasChildFrame(HWND hwnd);

}  // namespace platform::frames

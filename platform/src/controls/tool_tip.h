// The tip a control shows while the stylus rests on one of its items (internal).
#pragma once

#include <string>

#include "platform/rect.h"
#include "platform/window.h"

namespace platform {

// Shows text in a small top-most window above anchor (screen coordinates; below it when
// there is no room above), kept on the screen, owned by owner's top-level window. It
// never takes the activation. Answers the window, 0 when it cannot be made.
HWND ShowToolTip(HWND owner, const std::u16string& text, const RECT& anchor);
// Takes the tip away (nothing for 0 or a window already gone).
void HideToolTip(HWND tip);

}  // namespace platform

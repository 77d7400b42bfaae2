// What the route tools' windows share: pointers carried in message values, the screen's
// resolution read live (tests change it between windows), and the route pages' background
// and layout margins.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "gnx/message_param.h"
#include "gnxforms/layout_map.h"
#include "gnxforms/window.h"
#include "gnxgraphics/brush.h"
#include "gnxgraphics/canvas.h"
#include "platform/gdi.h"
#include "platform/gdi/window_dc.h"
#include "shell/screen_scale.h"

namespace gnx::routewnd {

// The route pages' background, RGB (181, 190, 214).
constexpr uint32_t kPageColour = 0xD6BEB5;

using gnx::PointerParam;
using gnx::Whole;

inline int32_t Dpi(int which) {
  const HDC screen = ::GetDC(0);
  const int32_t dpi = screen ? ::GetDeviceCaps(screen, which) : 96;
  if (screen) ::ReleaseDC(0, screen);
  return dpi > 0 ? dpi : 96;
}

// A layout map's margins record: 2 pixels at 96 dpi, vertical in the high half.
inline int32_t Margins() { return layout::Margins(ScaleDpi(2, Dpi(LOGPIXELSX)), ScaleDpi(2, Dpi(LOGPIXELSY))); }

}  // namespace gnx::routewnd

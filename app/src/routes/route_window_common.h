// What the route tools' windows share: pointers carried in message values, the screen's
// resolution read live (tests change it between windows), and the route pages' background
// and layout margins.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "gnx/brush.h"
#include "gnx/canvas.h"
#include "gnx/layout_map.h"
#include "gnx/window.h"
#include "platform/gdi.h"
#include "platform/gdi/window_dc.h"
#include "shell/screen_scale.h"

namespace gnx::routewnd {

// The route pages' background, RGB (181, 190, 214).
constexpr uint32_t kPageColour = 0xD6BEB5;

inline int64_t Whole(const void* pointer) { return static_cast<int64_t>(reinterpret_cast<intptr_t>(pointer)); }

template <class T>
T* PointerParam(int64_t value) {
  return reinterpret_cast<T*>(static_cast<intptr_t>(value));
}

inline int32_t Dpi(int which) {
  const HDC screen = ::GetDC(0);
  const int32_t dpi = screen ? ::GetDeviceCaps(screen, which) : 96;
  if (screen) ::ReleaseDC(0, screen);
  return dpi > 0 ? dpi : 96;
}

inline void FillPage(CWindow* window, CCanvas* canvas) {
  if (!canvas) return;
  CBrush brush;
  brush.Create(static_cast<CBrush::TBrushType>(1), static_cast<int32_t>(kPageColour),
               static_cast<CBrush::TBrushStyle>(4));
  CRect client;
  window->GetClientRect(&client);
  canvas->FillRect(client, &brush);
}

// A layout map's margins record: 2 pixels at 96 dpi, vertical in the high half.
inline int32_t Margins() { return layout::Margins(ScaleDpi(2, Dpi(LOGPIXELSX)), ScaleDpi(2, Dpi(LOGPIXELSY))); }

}  // namespace gnx::routewnd

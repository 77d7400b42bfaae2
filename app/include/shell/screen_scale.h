// The screen resolution cache and the layout scaling rule of every window of the
// program: sizes are designed at 96 dots per inch and a length v becomes
// (v * dpi + 48) / 96 (32-bit signed arithmetic, truncated toward zero), with the
// horizontal resolution for horizontal lengths and the vertical one for vertical.
#pragma once

#include <cstdint>

namespace gnx {

// Pixels per logical inch of the screen; 0 until CacheScreenDpi ran.
extern int32_t g_ScreenDpiX;
extern int32_t g_ScreenDpiY;

// Reads LOGPIXELSX and LOGPIXELSY of the screen once; later calls change nothing.
void CacheScreenDpi();

constexpr int32_t ScaleDpi(int32_t v, int32_t dpi) { return (v * dpi + 48) / 96; }
inline int32_t ScaleX(int32_t v) { return ScaleDpi(v, g_ScreenDpiX); }
inline int32_t ScaleY(int32_t v) { return ScaleDpi(v, g_ScreenDpiY); }

}  // namespace gnx

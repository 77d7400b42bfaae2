// The screen resolution cache and the layout scaling rule.
#include "shell/screen_scale.h"

#include "platform/gdi.h"
#include "platform/gdi/window_dc.h"

namespace gnx {

int32_t g_ScreenDpiX = 0;
int32_t g_ScreenDpiY = 0;

void CacheScreenDpi() {
  if (g_ScreenDpiX != 0) return;
  HDC dc = GetDC(0);
  g_ScreenDpiX = GetDeviceCaps(dc, LOGPIXELSX);
  g_ScreenDpiY = GetDeviceCaps(dc, LOGPIXELSY);
  ReleaseDC(0, dc);
}

}  // namespace gnx

// The screen model: the screen's size and dpi, the shell's strips and the input panel.
//
// The screen is ScreenWidth x ScreenHeight pixels at Dpi (settings; default 480 x 640
// at 192 dpi, 240 x 320 at 96 dpi also usual). S(v) below is v * Dpi / 96. A task-bar
// strip S(26) high runs along the top and a menu-bar strip S(26) high along the
// bottom; the input panel, S(80) high and as wide as the screen, lies just above the
// menu bar. The visible desktop is the screen below the task bar, down to the bottom
// while the panel is down and to the panel's top while it is up. Safe from any thread.
#pragma once

#include "platform/rect.h"
#include "platform/types.h"

// The shell's input-panel query.
constexpr UINT SPI_GETSIPINFO = 0xE1;
constexpr DWORD SIPF_OFF = 0x0;
constexpr DWORD SIPF_ON = 0x1;

struct SIPINFO {
  DWORD cbSize;
  DWORD fdwFlags;
  RECT rcVisibleDesktop;
  RECT rcSipRect;
  DWORD dwImDataSize;
  void* pvImData;
};
// The size callers that were written for 32-bit pointers put in cbSize.
constexpr DWORD kSipInfoSize32 = 48;

// SPI_GETSIPINFO fills info (cbSize must be kSipInfoSize32 or sizeof(SIPINFO)): the
// panel flags, the visible desktop and the panel's rectangle. FALSE otherwise.
BOOL SHSipInfo(UINT action, UINT param, void* info, UINT ini_flags);

namespace platform {

constexpr int kTaskBarHeight96 = 26;
constexpr int kMenuBarHeight96 = 26;
constexpr int kInputPanelHeight96 = 80;

struct ScreenGeometry {
  int width = 480;
  int height = 640;
  int dpi = 192;
};
// The screen as the settings say now.
ScreenGeometry Screen();
// v (a size at 96 dpi) at the screen's dpi.
int ScaleToScreen(int v96);

RECT ScreenRect();
RECT TaskBarRect();
RECT MenuBarRect();
RECT InputPanelRect();
RECT VisibleDesktopRect();

bool IsInputPanelUp();
// Raises or lowers the input panel (the shell's panel calls use it).
void SetInputPanelUp(bool up);

}  // namespace platform

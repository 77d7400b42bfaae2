/*
 * Derives the screen's layout from settings and the input panel's up or down state. Every call
 * reads the settings again, so a changed size or density shows in the next rectangle. Bar heights
 * are given for 96 dpi and scaled; the panel stands on the menu bar, and SHSipInfo reports the
 * result to the program.
 */
#include "platform/screen.h"

#include <atomic>

#include "platform/settings.h"

namespace platform {
namespace {

std::atomic<bool> g_panel_up{false};

constexpr int kDefaultWidth = 480;
constexpr int kDefaultHeight = 640;
constexpr int kDefaultDpi = 192;

}  // namespace

ScreenGeometry Screen() {
  ScreenGeometry g;
  g.width = GetSettingInt("ScreenWidth", kDefaultWidth, 1, kMaxScreenSide);
  g.height = GetSettingInt("ScreenHeight", kDefaultHeight, 1, kMaxScreenSide);
  g.dpi = GetSettingInt("Dpi", kDefaultDpi, 1, kMaxScreenDpi);
  return g;
}

// Integer division drops the fraction: at 144 dpi, 5 becomes 7; at the default 192 every length
// doubles.
int ScaleToScreen(int v96) { return v96 * Screen().dpi / 96; }

RECT ScreenRect() {
  const ScreenGeometry g = Screen();
  return RECT{0, 0, g.width, g.height};
}

RECT TaskBarRect() {
  const ScreenGeometry g = Screen();
  return RECT{0, 0, g.width, ScaleToScreen(kTaskBarHeight96)};
}

RECT MenuBarRect() {
  const ScreenGeometry g = Screen();
  return RECT{0, g.height - ScaleToScreen(kMenuBarHeight96), g.width, g.height};
}

// Gives the panel's place whether or not it is up; callers that care ask IsInputPanelUp.
RECT InputPanelRect() {
  const RECT menu = MenuBarRect();
  return RECT{menu.left, menu.top - ScaleToScreen(kInputPanelHeight96), menu.right, menu.top};
}

// While the panel is down the area runs to the screen's bottom edge, menu bar included;
// FitToInputPanel subtracts the menu height itself.
RECT VisibleDesktopRect() {
  const ScreenGeometry g = Screen();
  const LONG bottom = IsInputPanelUp() ? InputPanelRect().top : g.height;
  return RECT{0, TaskBarRect().bottom, g.width, bottom};
}

bool IsInputPanelUp() { return g_panel_up.load(); }

// Only records the state; SHSipPreference also shows the window and notifies the others.
void SetInputPanelUp(bool up) { g_panel_up.store(up); }

}  // namespace platform

BOOL SHSipInfo(UINT action, UINT /*param*/, void* info, UINT /*ini_flags*/) {
  if (action != SPI_GETSIPINFO || info == nullptr) return FALSE;
  auto* sip = static_cast<SIPINFO*>(info);
  if (sip->cbSize != kSipInfoSize32 && sip->cbSize != sizeof(SIPINFO)) return FALSE;
  sip->fdwFlags = platform::IsInputPanelUp() ? SIPF_ON : SIPF_OFF;
  sip->rcVisibleDesktop = platform::VisibleDesktopRect();
  sip->rcSipRect = platform::InputPanelRect();
  sip->dwImDataSize = 0;
  // A caller that gave the shorter size may have no room for this pointer, so it is written for
  // the full structure alone.
  if (sip->cbSize == sizeof(SIPINFO)) sip->pvImData = nullptr;
  return TRUE;
}

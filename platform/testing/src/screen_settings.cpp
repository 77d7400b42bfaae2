/*
 * Both ends of the object's life write the three settings first and call ResetScreenSurface last,
 * so the surface is made again with the new values in place.
 */
#include "platform/testing/screen_settings.h"

#include "gdi/dc.h"
#include "platform/settings.h"

namespace platform::testing {

ScreenSettings::ScreenSettings(int width, int height, int dpi) {
  SetSetting("ScreenWidth", std::to_string(width));
  SetSetting("ScreenHeight", std::to_string(height));
  SetSetting("Dpi", std::to_string(dpi));
  ResetScreenSurface();
}

ScreenSettings::~ScreenSettings() {
  for (const char* key : {"ScreenWidth", "ScreenHeight", "Dpi"}) SetSetting(key, "");
  ResetScreenSurface();
}

}  // namespace platform::testing

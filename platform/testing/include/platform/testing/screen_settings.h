// The screen's size and dpi for one test: construction sets them and makes the screen
// surface again, destruction restores the settings as they were and makes it again.
#pragma once

#include <string>

namespace platform::testing {

class ScreenSettings {
 public:
  ScreenSettings(int width, int height, int dpi);
  ~ScreenSettings();
  ScreenSettings(const ScreenSettings&) = delete;
  ScreenSettings& operator=(const ScreenSettings&) = delete;
};

}  // namespace platform::testing

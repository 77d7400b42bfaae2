// What the GPS start tool's window and pages share: their colour, the tabs' texts, the
// commands the data and satellite pages answer, and the screen as it is now.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "gnx/string.h"
#include "platform/gdi.h"
#include "platform/gdi/window_dc.h"
#include "shell/program_ids.h"

namespace gnx {

inline constexpr uint32_t kStartGpsColor = 0xD6BEB5;

namespace startgps {

constexpr uint32_t kSettingTab = qrl::kStrGpsTitle, kDataTab = qrl::kStrGpsData, kSatelliteTab = qrl::kStrSatellites;
constexpr int32_t kLargePicturesDpi = 130;
constexpr int32_t kPositionCommand = qrl::kCmdPosition, kTrackPointCommand = qrl::kCmdTrackPoint;

// The screen as it is now (tests change it within one process).
struct TScreen {
  int32_t dpiX = 96, dpiY = 96, width = 0, height = 0;
};
inline TScreen Screen() {
  TScreen s;
  HDC dc = GetDC(0);
  s.dpiX = GetDeviceCaps(dc, LOGPIXELSX);
  s.dpiY = GetDeviceCaps(dc, LOGPIXELSY);
  s.width = GetDeviceCaps(dc, HORZRES);
  s.height = GetDeviceCaps(dc, VERTRES);
  ReleaseDC(0, dc);
  return s;
}

inline const char16_t* Text(const CString& text) { return text.GetBuffer() ? text.GetBuffer() : u""; }

}  // namespace startgps

}  // namespace gnx

// The tools the GPS utility owns or starts: the track and waypoint managers (its list
// tools, which also receive the fixes; tracks/), the guidance tool, the navigation
// settings tool and the GPS start tool (gps/start_gps_utility.h). Here: the form the GPS
// utility needs to run the navigation settings tool.
//
// Main thread only.
#pragma once

#include "gps/navigation_utility.h"
#include "gps/start_gps_utility.h"
#include "shell/quorlan_utility.h"
#include "tracks/track_manager.h"
#include "tracks/waypoint_manager.h"

namespace qrl {

class CQuorlanNavigationSettingUtility : public CQuorlanUtility {
 public:
  CQuorlanNavigationSettingUtility() { SetStyle(1); }
  ~CQuorlanNavigationSettingUtility() override;
};

}  // namespace qrl

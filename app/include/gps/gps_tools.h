// The tools the GPS utility owns or starts: the track and waypoint managers (its list
// tools, which also receive the fixes; tracks/), the guidance tool, the navigation
// settings tool and the GPS start tool. Here: the least form of the start tool the GPS
// utility needs to run it.
//
// Main thread only.
#pragma once

#include "gps/navigation_setting_utility.h"
#include "gps/navigation_utility.h"
#include "shell/quorlan_utility.h"
#include "tracks/track_manager.h"
#include "tracks/waypoint_manager.h"

namespace qrl {

class CQuorlanStartGpsUtility : public CQuorlanUtility {
 public:
  CQuorlanStartGpsUtility() { SetStyle(1); }
  ~CQuorlanStartGpsUtility() override;
};

}  // namespace qrl

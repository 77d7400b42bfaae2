// The tools the GPS utility owns or starts: the track and waypoint managers (its list
// tools, which also receive the fixes; tracks/), the guidance tool, the navigation
// settings tool and the GPS start tool, gathered for the GPS utility.
//
// Main thread only.
#pragma once

#include "gps/start_gps_utility.h"
#include "guidance/navigation_setting_utility.h"
#include "guidance/navigation_utility.h"
#include "shell/quorlan_utility.h"
#include "tracks/track_manager.h"
#include "tracks/waypoint_manager.h"

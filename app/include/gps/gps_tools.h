// The tools the GPS utility owns or starts: the track and waypoint managers (its list
// tools, which also receive the fixes; tracks/), the conversion service that reads and
// writes their files (tracks/), the guidance tool, the navigation settings tool and the
// GPS start tool, gathered for the sources that work with them whole (the hub's own, the
// conversion service's). gps/gps_utility.h only names them, so what includes the hub's
// header does not include the families that take its fixes.
//
// Main thread only.
#pragma once

#include "gps/start_gps_utility.h"
#include "guidance/navigation_setting_utility.h"
#include "guidance/navigation_utility.h"
#include "shell/quorlan_utility.h"
#include "tracks/converter_service.h"
#include "tracks/track_manager.h"
#include "tracks/waypoint_manager.h"

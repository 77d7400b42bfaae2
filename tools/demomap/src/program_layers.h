// The layers in which the program's tools keep what a user makes, made in the town's
// map view by those tools' own code: the route tool's "ROUTES", the track manager's
// "TRACKS" with the drive as a sample track, and the waypoint manager's "WAYPOINTS"
// with two sample waypoints. So the tools find their layers (name, class,
// presentation, alias, field formats and name index as they make them) and never make
// a second one. The town's other map views get none: there the tools make their
// layers on first use.
#pragma once

#include <string>
#include <vector>

#include "demomap/inventory.h"

namespace gnx {
class CMapView;
}  // namespace gnx

namespace demomap {

// Makes the tools' layers and their samples in view, each committed in the tool's own
// named transaction. REQUIRES: the program's classes registered, the map the active
// database in its own language, no transaction open; throws the builder's failures.
// The sample track, named trackName, is read from the NMEA text drive; the waypoints
// stand where told. With automaticLabels the waypoints' names go through the automatic
// label pass (each waypoint takes its tools from its layer when it is added).
void MakeProgramLayers(gnx::CMapView* view, const std::string& drive, const std::vector<TSampleWaypoint>& waypoints,
                       const char16_t* trackName, bool automaticLabels);

}  // namespace demomap

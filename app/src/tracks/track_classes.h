// The track classes of the program's registration table, which follow the GPS
// classes (gps/gps_classes.h) there.
#pragma once

namespace qrl {

// Registers CTrackPoint, CWaypoint and CTrack, in that order, with their factories
// and descriptors. Errors raised by the class
// registry pass to the caller. REQUIRES: the geographic library's classes and the GPS
// records are registered.
void RegisterTrackClasses();

}  // namespace qrl

// TNavigationValues: the navigation settings guidance reads, as the GPS hub holds them
// when navigation starts (the settings tool changes them only with navigation
// stopped): the distance from the route that counts as deviating, the distance at
// which a new route is calculated (0: never by itself), and the six announcement
// distances (0: that slot is off).
#pragma once

#include <cstdint>

namespace qrl {

struct TNavigationValues {
  static constexpr uint32_t kAnnouncements = 6;
  double deviationTolerance = 30.0;
  double recalcDistance = 50.0;
  int32_t announceDistances[kAnnouncements] = {40, 100, 0, 300, 0, 1000};
};

}  // namespace qrl

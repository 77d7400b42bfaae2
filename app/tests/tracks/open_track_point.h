// A track point whose protected values a test may set and read.
#pragma once

#include "tracks/track_point.h"

namespace qrl::testing {

class OpenTrackPoint : public CTrackPoint {
 public:
  using CTrackPoint::m_Course;
  using CTrackPoint::m_Elevation;
  using CTrackPoint::m_SatteliteData;
  using CTrackPoint::m_Speed;
};

}  // namespace qrl::testing

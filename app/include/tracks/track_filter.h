// TTrackFilter: decides whether a new position becomes a point of a track, by a least
// time interval (by time) or a least distance (by distance) since the last point it
// accepted. After a reset the first point with a latitude is accepted.
//
// A plain record of the track manager; the NMEA file reader resets it and offers every
// point it reads to it. One thread at a time (no lock).
#pragma once

#include <cfloat>
#include <cstdint>

#include "gnx/timeinterval.h"
#include "gnx/timestamp.h"

namespace qrl {

class CTrackPoint;

struct TTrackFilter {
  static constexpr int64_t kDefaultIntervalMs = 1000;
  static constexpr int64_t kLeastIntervalMs = 1000;
  static constexpr int64_t kLargestIntervalMs = 3600000;
  static constexpr uint32_t kLeastDistance = 1;
  static constexpr uint32_t kLargestDistance = 5000;
  // How much shorter than the interval a step may be and still count as the interval: a
  // receiver's clock that drifts by a millisecond, or by one tick of a time given in
  // hundredths, a second; below the 40 ms between the fixes of the fastest receivers
  // (25 Hz), so that no repeat within a second counts as one.
  static constexpr int64_t kClockJitterMs = 20;
  // "No last position".
  static constexpr double kNone = DBL_MAX;

  // 1000 ms, 1 m, by time; reset.
  TTrackFilter();

  // Forgets the last accepted point: the next point offered is accepted.
  void Reset();
  // The decision for the point (see the file's comment); a null point or one without a
  // latitude is refused and changes nothing. A point without a definite time (by time)
  // or the first one after a reset (by distance) repeats the last decision. By time a
  // point is kept at the least interval after the last kept one or later, less the
  // clock's jitter (kClockJitterMs). Two times of which one lacks its date compare as
  // times of day, a step of more than half a day backwards being the next day's and
  // any step forwards a step forwards. A point earlier than the last is refused; with
  // both dates the times that follow are measured from it, else from the last kept
  // point.
  bool Accept(CTrackPoint* point);
  // Brings settings read from a state file into range: an interval below 1000 ms
  // becomes 1000 ms (and nothing else is checked), above 3,600,000 ms it becomes
  // 3,600,000 ms; a distance 0 becomes 1 and one above 5000 becomes 5000. False when a
  // value was changed.
  bool CheckRange();

  gnx::CTimeinterval m_MinInterval;
  uint32_t m_MinDistance;
  uint8_t m_ByTime;
  gnx::CTimestamp m_LastTime;
  double m_LastLatitude;
  double m_LastLongitude;
  uint8_t m_Accepted;
};

}  // namespace qrl

// The track filter: whether a new position becomes a track point, by time or by distance.
#include "tracks/track_filter.h"

#include "gnxgeo/geo_projection.h"
#include "tracks/track_point.h"

namespace qrl {

namespace {

constexpr int64_t kDayMs = 24 * 3600 * 1000;

// Milliseconds from last to next. A time without its date (a receiver's GGA before any
// RMC, or a file that has none) is a time of day: a step of more than half a day
// backwards is the next day's, as at midnight. A step forwards stays forwards, however
// long: taken as the day before's, it refused the points after a long pause.
int64_t Gap(const gnx::CTimestamp& next, const gnx::CTimestamp& last) {
  if (next.IsDateExist() && last.IsDateExist()) {
    gnx::CTimeinterval since;
    since.Difference(next, last);
    return since.GetTotalMilliseconds();
  }
  int64_t gap = static_cast<int64_t>(next.GetRawTime() < 0 ? 0 : next.GetRawTime()) -
                (last.GetRawTime() < 0 ? 0 : last.GetRawTime());
  if (gap < -kDayMs / 2) gap += kDayMs;
  return gap;
}

}  // namespace

TTrackFilter::TTrackFilter() : m_MinDistance(kLeastDistance), m_ByTime(1), m_LastLatitude(kNone), m_LastLongitude(kNone), m_Accepted(1) {
  m_MinInterval.SetTotalMilliseconds(kDefaultIntervalMs);
  Reset();
}

void TTrackFilter::Reset() {
  m_LastTime.Clear();
  m_LastLatitude = kNone;
  m_LastLongitude = kNone;
  m_Accepted = 1;
}

bool TTrackFilter::Accept(CTrackPoint* point) {
  if (!point || point->m_Latitude == kNone) return false;
  if (m_ByTime) {
    if (m_LastTime.IsDefinite() && point->m_Time.IsDefinite()) {
      const int64_t since = Gap(point->m_Time, m_LastTime);
      // A point the least interval after the last one is kept, within the receiver's
      // clock jitter: a 1 Hz log whose fractions of a second drift (21.379, 22.378)
      // keeps every second, and only repeats within the interval are dropped.
      m_Accepted = since >= m_MinInterval.GetTotalMilliseconds() - kClockJitterMs ? 1 : 0;
      if (since < 0) {
        // A step backwards is refused. With both dates the clock was set back, and the
        // filter goes on from it: kept at the later time, it would refuse every point
        // until the clock came back there. A time of day alone says no such thing, so
        // the last kept point stays the reference.
        if (point->m_Time.IsDateExist() && m_LastTime.IsDateExist()) m_LastTime = point->m_Time;
        return false;
      }
    }
    if (m_Accepted && point->m_Time.IsDefinite()) m_LastTime = point->m_Time;
  } else {
    if (m_LastLatitude != kNone) {
      gnx::CGeoProjection geographic;
      const TDoublePoint line[2] = {{m_LastLongitude, m_LastLatitude}, {point->m_Longitude, point->m_Latitude}};
      const double metres = geographic.GetLengthInMeters(line, 2);
      // Whole metres, toward zero; a length no unsigned count holds is far enough, and
      // one that is no number (a point without longitude) is none.
      const uint32_t whole = metres >= 4294967295.0 ? UINT32_MAX : metres > 0 ? static_cast<uint32_t>(metres) : 0;
      m_Accepted = whole >= m_MinDistance ? 1 : 0;
    }
    if (m_Accepted) {
      m_LastLatitude = point->m_Latitude;
      m_LastLongitude = point->m_Longitude;
    }
  }
  return m_Accepted != 0;
}

bool TTrackFilter::CheckRange() {
  const int64_t interval = m_MinInterval.GetTotalMilliseconds();
  if (interval < kLeastIntervalMs) {
    m_MinInterval.SetTotalMilliseconds(kLeastIntervalMs);
    return false;
  }
  bool unchanged = true;
  if (interval > kLargestIntervalMs) {
    m_MinInterval.SetTotalMilliseconds(kLargestIntervalMs);
    unchanged = false;
  }
  if (m_MinDistance == 0) {
    m_MinDistance = kLeastDistance;
    unchanged = false;
  } else if (m_MinDistance > kLargestDistance) {
    m_MinDistance = kLargestDistance;
    unchanged = false;
  }
  return unchanged;
}

}  // namespace qrl

// Whether the car stands: the receiver's speed, or the fixes within their own scatter.
#include "guidance/standstill.h"

#include <cfloat>
#include <cmath>

#include "gnx/lock.h"

namespace qrl {

namespace {

// A degree of latitude on the mean sphere; over a stand's few metres the sphere's
// local plane is exact enough.
constexpr double kMetresPerDegree = 6371000.0 * M_PI / 180.0;

}  // namespace

void CStandstill::Reset() { *this = CStandstill(); }

bool CStandstill::Take(CGpsData* record) {
  auto* fix = dynamic_cast<CCoordGpsData*>(record);
  if (!fix) return false;
  double longitude = 0, latitude = 0;
  float speed = FLT_MAX;
  int64_t moment = kNoMoment;
  {
    gnx::CLock lock(*fix->GetClassMutex());
    if (fix->m_Latitude == DBL_MAX || fix->m_Longitude == DBL_MAX) return false;
    longitude = fix->m_Longitude;
    latitude = fix->m_Latitude;
    speed = fix->m_Speed;
    if (fix->m_Time.IsDefinite()) moment = fix->m_Time.GetTotalMilliseconds();
  }
  // No place held yet: this fix's is the origin.
  if (m_Count == 0) {
    m_OriginLongitude = longitude;
    m_OriginLatitude = latitude;
    m_MetresPerDegreeEast = kMetresPerDegree * std::cos(latitude * M_PI / 180.0);
  }
  // A moment told again replaces its own place.
  const bool again = moment != kNoMoment && moment == m_Moment && m_Count > 0;
  const uint32_t at = again ? (m_Next + kFixes - 1) % kFixes : m_Next;
  m_X[at] = (longitude - m_OriginLongitude) * m_MetresPerDegreeEast;
  m_Y[at] = (latitude - m_OriginLatitude) * kMetresPerDegree;
  if (!again) {
    m_Next = (m_Next + 1) % kFixes;
    if (m_Count < kFixes) ++m_Count;
  }
  m_Moment = moment;
  const bool scatterStands = JudgeByScatter();

  if (speed != FLT_MAX && std::isfinite(speed)) {
    m_SpeedMoment = moment;
    m_SpeedStands = static_cast<double>(speed) * kMetresPerSecondInKnot < kStandingSpeed;
    m_Standing = m_SpeedStands;
  } else if (moment != kNoMoment && m_SpeedMoment != kNoMoment && moment >= m_SpeedMoment &&
             moment - m_SpeedMoment <= kSpeedHeldMs) {
    m_Standing = m_SpeedStands;
  } else {
    m_Standing = scatterStands;
  }
  return true;
}

void CStandstill::Middle(uint32_t back, uint32_t count, double& x, double& y) const {
  x = y = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t at = (m_Next + 2 * kFixes - 1 - back - i) % kFixes;
    x += m_X[at];
    y += m_Y[at];
  }
  x /= count;
  y /= count;
}

bool CStandstill::JudgeByScatter() {
  if (m_Count < kFixes) {
    m_ScatterStands = false;
    return false;
  }
  double lastX = 0, lastY = 0;
  Middle(0, kHalfFixes, lastX, lastY);
  if (m_ScatterStands) {
    m_ScatterStands = std::hypot(lastX - m_PlaceX, lastY - m_PlaceY) <= kMoveOnMetres;
    return m_ScatterStands;
  }
  double beforeX = 0, beforeY = 0;
  Middle(kHalfFixes, kHalfFixes, beforeX, beforeY);
  if (std::hypot(lastX - beforeX, lastY - beforeY) <= kStandMetres) {
    m_ScatterStands = true;
    Middle(0, kFixes, m_PlaceX, m_PlaceY);
  }
  return m_ScatterStands;
}

}  // namespace qrl

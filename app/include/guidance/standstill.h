// CStandstill: whether the car stands, judged fix by fix. The receiver says so: a fix
// that carries its speed stands below kStandingSpeed, and a fix without one takes the
// judgement of the receiver's last speed when that came at most kSpeedHeldMs before it
// (a GGA told ahead of its moment's RMC). Without a speed of the receiver the fixes
// say it by their scatter: the car comes to a stand when the middle of its latest
// kHalfFixes fixes lies within kStandMetres of the middle of the kHalfFixes before
// them, and the middle of all of them is then the stand's place; it moves on once the
// middle of its latest kHalfFixes fixes is more than kMoveOnMetres from that place. A
// receiver's scatter at a stand moves those middles far less than a car does, and a
// single fix thrown far off moves a middle by a fifth of its throw.
//
// A fix is a moment: the sentences that tell one moment are one fix, the latest of them
// replacing the others. Plain values only, so it lives in a kernel object or on the
// stack. User-interface thread only.
#pragma once

#include <cstdint>

#include "gps/gps_data.h"

namespace qrl {

class CStandstill {
 public:
  static constexpr double kStandingSpeed = 1.0;  // metres a second
  static constexpr int64_t kSpeedHeldMs = 2000;
  static constexpr uint32_t kHalfFixes = 5;
  static constexpr double kStandMetres = 15.0;
  static constexpr double kMoveOnMetres = 25.0;

  // Takes a fix; false (and nothing changed) for anything but a position record with a
  // place.
  bool Take(CGpsData* record);
  // The last fix taken stands.
  bool IsStanding() const { return m_Standing; }
  // Nothing known: the next fixes judge afresh.
  void Reset();

 private:
  static constexpr uint32_t kFixes = 2 * kHalfFixes;
  static constexpr int64_t kNoMoment = INT64_MIN;

  // The middle, in metres east and north of the first fix, of count fixes ending
  // `back` fixes before the latest.
  void Middle(uint32_t back, uint32_t count, double& x, double& y) const;
  // The scatter's judgement of the fixes held, the stand's place kept.
  bool JudgeByScatter();

  // The latest kFixes places, oldest first once full: m_Next is where the next goes.
  double m_X[kFixes] = {};
  double m_Y[kFixes] = {};
  uint32_t m_Count = 0;
  uint32_t m_Next = 0;
  int64_t m_Moment = kNoMoment;  // of the latest place
  // The first fix's place, the origin of the metres (set while m_Count is 0).
  double m_OriginLongitude = 0;
  double m_OriginLatitude = 0;
  double m_MetresPerDegreeEast = 0;
  // The receiver's last speed: its moment and its judgement.
  int64_t m_SpeedMoment = kNoMoment;
  bool m_SpeedStands = false;
  // The scatter's own judgement and the stand's place.
  bool m_ScatterStands = false;
  double m_PlaceX = 0;
  double m_PlaceY = 0;
  bool m_Standing = false;
};

}  // namespace qrl

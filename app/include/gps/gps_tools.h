// The tools the GPS utility owns or starts: the track and waypoint managers (its list
// tools, which also receive the fixes), the guidance tool, the navigation settings tool
// and the GPS start tool. Here: the forms the GPS utility needs to run them.
//
// Main thread only.
#pragma once

#include "gps/navigation_setting_utility.h"
#include "gps/navigation_utility.h"
#include "qrl/track_filter.h"
#include "shell/quorlan_utility.h"

namespace qrl {

class CTrackManager : public CQuorlanUtility {
 public:
  CTrackManager() { SetStyle(1); }
  ~CTrackManager() override;
  // Binds the manager to the GPS utility that feeds it; true.
  bool Attach(CQuorlanUtility* gpsUtility) { m_GpsUtility = gpsUtility; return true; }
  bool Detach() { m_GpsUtility = nullptr; return true; }
  // Takes the fixes and commands the GPS utility forwards; true.
  bool OnCommand(CQuorlanCommand*, gnx::CAnyObject*) override { return true; }
  // The filter that decides which positions become track points; the NMEA file reader
  // resets it and offers every point it reads to it.
  TTrackFilter& GetTrackFilter() { return m_Filter; }

 private:
  CQuorlanUtility* m_GpsUtility = nullptr;
  TTrackFilter m_Filter;
};

class CWaypointManager : public CQuorlanUtility {
 public:
  CWaypointManager() { SetStyle(1); }
  ~CWaypointManager() override;
  bool Attach(CQuorlanUtility* gpsUtility) { m_GpsUtility = gpsUtility; return true; }
  bool Detach() { m_GpsUtility = nullptr; return true; }
  bool OnCommand(CQuorlanCommand*, gnx::CAnyObject*) override { return true; }

 private:
  CQuorlanUtility* m_GpsUtility = nullptr;
};

class CQuorlanStartGpsUtility : public CQuorlanUtility {
 public:
  CQuorlanStartGpsUtility() { SetStyle(1); }
  ~CQuorlanStartGpsUtility() override;
};

}  // namespace qrl

// The tools the GPS utility owns or starts: the track and waypoint managers (its list
// tools, which also receive the fixes; tracks/), the guidance tool, the navigation
// settings tool and the GPS start tool. Here: the forms the GPS utility needs to run the
// last three.
//
// Main thread only.
#pragma once

#include "shell/quorlan_utility.h"
#include "tracks/track_manager.h"
#include "tracks/waypoint_manager.h"

namespace qrl {

// The guidance tool: active while run; it hands "stop navigation" back to the GPS
// utility that owns it.
class CNavigationUtility : public CQuorlanUtility {
 public:
  CNavigationUtility() { SetStyle(1); }
  ~CNavigationUtility() override;
  bool IsActive() override { return m_Active; }
  bool DoActivate() override { return m_Active = true; }
  bool DoDeactivate() override {
    m_Active = false;
    return true;
  }
  bool OnCommand(CQuorlanCommand* command, gnx::CAnyObject* object) override;

 private:
  bool m_Active = false;
};

class CQuorlanNavigationSettingUtility : public CQuorlanUtility {
 public:
  CQuorlanNavigationSettingUtility() { SetStyle(1); }
  ~CQuorlanNavigationSettingUtility() override;
};

class CQuorlanStartGpsUtility : public CQuorlanUtility {
 public:
  CQuorlanStartGpsUtility() { SetStyle(1); }
  ~CQuorlanStartGpsUtility() override;
};

}  // namespace qrl

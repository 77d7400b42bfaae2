// CQuorlanNotepadUtility: the notepad, the user's front end to waypoints. It has no
// window and no tool bar; its menu (popped up by the tools' "Notepad" button) marks a
// waypoint by a tap, at the GPS position or at the current object, opens the waypoint
// list, loads and saves waypoint files and shows or hides the waypoints. The work is
// the waypoint manager's, inside the GPS utility; the notepad finds both through its
// owner, the map window tool.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "gnx/ptr.h"
#include "shell/quorlan_utility.h"

namespace qrl {

class CGpsUtility;
class CQueryUtility;
class CWaypointManager;

class CQuorlanNotepadUtility : public CQuorlanUtility {
 public:
  // A task of the map window tool, without a window of its own.
  CQuorlanNotepadUtility() { SetStyle(1); }
  ~CQuorlanNotepadUtility() override;

  // The waypoint manager's select-new switch (taken from the manager first), 4 bytes.
  void SaveState(gnx::CStream* stream) override;
  void LoadState(gnx::CStream* stream) override;
  // Text 199 in the interface language; true.
  bool GetName(gnx::CString& name) override;
  bool GetToolBars(gnx::CAnyArray* toolBars) override;
  bool GetMenuCommands(gnx::CArray<gnx::CAnyCommand>* commands) override;
  bool IsFullScreen() override { return false; }
  bool OnCommand(CQuorlanCommand* command, gnx::CAnyObject* object) override;
  bool OnUpdateCommand(CQuorlanCommand* command) override;
  // "qrlntpd"; true.
  bool GetSettingName(gnx::CString& name) override;
  // The menu by the list's, the receiver's and the active tool's state.
  void CreateCommands() override;

  CGpsUtility* GetGpsUtility() const;
  CWaypointManager* GetWaypointManager() const { return m_WaypointManager; }
  uint32_t GetSelectNew() const { return m_SelectNew; }

 protected:
  // "StopMarkWaypoint": the marking tool stopped through the owner; the rest to the owner.
  bool DoMessage(gnx::CMessage* message) override;
  // Links made, the saved switch given to the waypoint manager; true.
  bool DoActivate() override;
  bool DoDeactivate() override { return true; }

 private:
  void EnsureLinks();
  // The receiver runs and has delivered a position: a waypoint can be set there.
  bool HasGpsPosition();
  void MarkOnMap();
  void MarkCurrentObject();
  void ShowWaypoints(bool show);
  int64_t Send(gnx::CAnyObject* target, const char16_t* name, bool withSender, int64_t p1 = 0, int64_t p2 = 0);

  gnx::CPtr<CGpsUtility> m_GpsUtility;
  gnx::CPtr<CQueryUtility> m_QueryUtility;
  CWaypointManager* m_WaypointManager = nullptr;
  uint32_t m_SelectNew = 0;
};

}  // namespace qrl

// CWaypointManager: the user's waypoints, records of the layer "WAYPOINTS" of the GPS
// utility's map view (made on first use, labels on). A waypoint is added where the
// user taps ("OnMapClick" from the embedded map-click tool, or from the notepad for the
// current object) or at the last GPS position (1055); the waypoint dialog names it.
// The manager lists the waypoints and reads and writes waypoint files through the GPS
// utility's conversion service. Changes go through the transaction "WAYPOINTS".
//
// One manager lives inside the GPS utility, which attaches it when it activates and
// forwards fixes to it; the notepad is its front end.
//
// CQuorlanWaypointDlg: the name and description of one waypoint, on template 815.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "browser/browse_utility.h"
#include "gnx/ptr.h"
#include "gnx/string.h"
#include "gnxforms/text_ctrl.h"
#include "gnxgeo/geo_tools.h"
#include "gps/gps_data.h"
#include "mapview/map_tasks.h"
#include "shell/quorlan_dlg.h"

namespace gnx {
class CAnyProjection;
class CLayerView;
}  // namespace gnx

namespace qrl {
class CGpsUtility;
class CWaypoint;
}  // namespace qrl

namespace gnx {

class CQuorlanWaypointDlg : public CQuorlanDlg {
 public:
  static constexpr uint32_t kTemplate = 815;
  static constexpr int32_t kNameEdit = 1022, kCommentEdit = 1074, kNameLabel = 1075, kCommentLabel = 1073;
  static constexpr uint32_t kLabelColor = 0xD8E9EC;

  explicit CQuorlanWaypointDlg(qrl::CWaypoint* waypoint);
  ~CQuorlanWaypointDlg() override;

  // Texts in the user's language, the labels' background, the waypoint's name shown
  // selected, so that the letters typed first replace it.
  bool OnInitDialog() override;
  // A tap into the name selects it whole, as it stood when the dialog opened.
  bool PreTranslateMessage(MSG* message) override;
  // Name and description into the waypoint.
  void OnOK() override;
  // OK only while the name is not empty.
  void OnNameChange();
  // The buttons at the bottom, the description edit down to them.
  void OnSize(WPARAM type, uint32_t cx, uint32_t cy);
  GNX_DECLARE_MESSAGE_MAP()

 private:
  CString ItemText(int32_t item);

  CPtr<qrl::CWaypoint> m_Waypoint;
  CTextCtrl m_NameEdit;
};

}  // namespace gnx

namespace qrl {

class CWaypointManager : public CBrowseUtility {
 public:
  // The click tool reports to the manager and asks it for its owner chain.
  CWaypointManager();
  ~CWaypointManager() override;

  // Owner and holder become the GPS utility; the label font; the projection; the
  // layer bound to the list. False without a layer.
  bool Attach(CGpsUtility* gpsUtility);
  bool Detach() { return true; }
  // The GPS utility's going: the click tool and the selected-objects manager let go.
  void ReleaseLinks();
  // The view of "WAYPOINTS", made and committed once; null without a map view.
  gnx::CLayerView* GetWaypointsLayer();
  // Inside the caller's "WAYPOINTS" scope: named (when ask) in the dialog, placed,
  // appended, made the current row. False when the dialog was cancelled.
  bool AddWaypoint(CWaypoint* waypoint, bool ask);
  // The name from a nearby object or the time, then the dialog; true for OK.
  bool EditWaypointAttributes(CWaypoint* waypoint);
  CMapClickManager* GetMapClickManager() { return m_ClickManager.Get(); }
  const CCoordGpsData& GetLastPosition() const { return m_LastPosition; }
  gnx::CGeoTools& GetDefaultTools() { return m_DefaultTools; }

  bool GetToolBars(gnx::CAnyArray* toolBars) override;
  bool GetMenuCommands(gnx::CArray<gnx::CAnyCommand>* commands) override;
  bool OnCommand(CQuorlanCommand* command, gnx::CAnyObject* object) override;
  bool OnUpdateCommand(CQuorlanCommand* command) override;
  void CreateCommands() override;
  // The current row (4 bytes), then the list window's state.
  void SaveState(gnx::CStream* stream) override;
  void LoadState(gnx::CStream* stream) override;

 protected:
  bool DoMessage(gnx::CMessage* message) override;
  bool DoActivate() override;
  bool DoDeactivate() override { return CBrowseUtility::DoDeactivate(); }

 private:
  void OnMapClick(const gnx::TPoint* point, const char16_t* name);
  void SetWaypointByGps();
  void LoadWaypoints();
  void SaveWaypoints();
  void DeleteWaypoints();
  void ShowWaypoint(CWaypoint* waypoint);
  void PlaceAndAppend(CWaypoint* waypoint);

  gnx::CAnyProjection* m_Projection = nullptr;
  gnx::CGeoTools m_DefaultTools;
  gnx::CPtr<gnx::CLayerView> m_WaypointsLayer;
  CGpsUtility* m_GpsUtility = nullptr;
  CCoordGpsData m_LastPosition;
  gnx::CPtr<CMapClickManager> m_ClickManager;
  gnx::CString m_Text;
};

}  // namespace qrl

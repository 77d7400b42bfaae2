// The route points tool: the start and the finish of the route being planned, as the
// route tool's task holds them, each with its picture and name. The user deletes them,
// shows them on the map and switches two options of the route tool (zoom to a new route,
// mark a new route).
//
// The route tool makes the tool for its command 422 and owns it; the utility manager
// runs and hosts it. The list shows the points as they were at the last refresh.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "gnx/ptr.h"
#include "gnx/string.h"
#include "gnx/vector.h"
#include "gnxforms/button.h"
#include "gnxforms/grid_ctrl.h"
#include "gnxforms/msg_map.h"
#include "gnxforms/win_layout.h"
#include "gnxforms/window.h"
#include "gnxgraph/route_node.h"
#include "gnxgraphics/bitmap.h"
#include "gnxgraphics/brush.h"
#include "gnxsys/timer.h"
#include "shell/program_ids.h"
#include "shell/quorlan_utility.h"

namespace qrl {
class CQuorlanGraphUtility;
class CRouteTask;
}  // namespace qrl

namespace gnx {

class CRoutePointsUtilityWnd : public CWindow, public gnxsys::CTimeObserver {
 public:
  static constexpr int32_t kGridId = 609;
  static constexpr int32_t kScaleByRouteId = 610;
  static constexpr int32_t kSelectNewRouteId = 611;
  static constexpr uint32_t kPageColour = 0xD6BEB5;

  CRoutePointsUtilityWnd();
  ~CRoutePointsUtilityWnd() override;
  GNX_DECLARE_MESSAGE_MAP()

  // The selected grid rows: a count, then the rows, 4 bytes each.
  bool SaveState(CStream* stream) override;
  // The rows to select once the list is filled (rows 0 and beyond the list are skipped
  // then).
  bool LoadState(CStream* stream) override;
  const TWinrect* GetLayoutMap() override;
  void OnTimer(uint32_t) override;

  LRESULT OnCreate(LPARAM createStruct);
  bool OnEraseBkgnd(CCanvas* canvas);
  HBRUSH OnCtlColor(CCanvas* canvas, CWindow* control, uint32_t type);
  void OnDoubleTap(NMHDR* header, LRESULT* result);
  void OnGetCellInfo(NMHDR* header, LRESULT* result);
  void OnScaleByRoute();
  void OnSelectNewRoute();

  void RefreshList();
  int32_t PointCount();
  // m_Text after the point's inscription was written into it; unchanged for no point.
  CString& PointText(int32_t index);
  CBitmap* PointBitmap(int32_t index);
  CTerminalRouteNode* PointObject(int32_t index);
  bool HandleCommand(int32_t command);

  CGridCtrl& GetGrid() { return m_Grid; }
  CCheckBox& GetScaleByRoute() { return m_ScaleByRoute; }
  CCheckBox& GetSelectNewRoute() { return m_SelectNewRoute; }
  const CVector<unsigned long int>& GetSavedRows() const { return m_SavedRows; }

 private:
  // The terminal node of point index (0 or 1); null for none.
  CTerminalRouteNode* Point(int32_t index);
  void SendRunMapper(CAnyPtrArray* objects, int64_t fit);

  CGridCtrl m_Grid;
  CCheckBox m_ScaleByRoute;
  CCheckBox m_SelectNewRoute;
  CVector<unsigned long int> m_SavedRows;
  CBrush m_BackgroundBrush;
  CBitmap m_StartBitmap;
  CBitmap m_FinishBitmap;
  CString m_Text;
  CPtr<qrl::CQuorlanGraphUtility> m_RouteTool;
  CPtr<qrl::CRouteTask> m_RouteTask;
};

}  // namespace gnx

namespace qrl {

class CRoutePointsUtility : public CQuorlanUtility {
 public:
  static constexpr uint32_t kNameText = qrl::kStrRoutePointsTitle;
  static constexpr int32_t kRouteSelected = qrl::kCmdRouteSelected;

  CRoutePointsUtility();
  ~CRoutePointsUtility() override;

  bool DoMessage(gnx::CMessage* message) override;
  void SaveState(gnx::CStream* stream) override;
  void LoadState(gnx::CStream* stream) override;
  bool GetName(gnx::CString& name) override;
  gnx::CAnyObject* GetWindow() override { return &m_Window; }
  bool GetToolBars(gnx::CAnyArray* bars) override;
  bool GetMenuCommands(gnx::CArray<gnx::CAnyCommand>* commands) override;
  bool IsActive() override { return m_Window.IsValidWindow(); }
  bool IsEnabled() override { return true; }
  bool IsFullScreen() override { return false; }
  bool OnCommand(CQuorlanCommand* command, gnx::CAnyObject* object) override;
  bool OnUpdateCommand(CQuorlanCommand* command) override;
  bool GetSettingName(gnx::CString& name) override;
  void CreateCommands() override;

  gnx::CRoutePointsUtilityWnd& GetPointsWnd() { return m_Window; }

 protected:
  bool DoActivate() override;
  bool DoDeactivate() override;

 private:
  gnx::CRoutePointsUtilityWnd m_Window;
};

}  // namespace qrl

// The routes tool: the manager of the routes stored in the layer "ROUTES". Its window is
// a tab window with the list of routes (searched by name, marked for the selected
// objects, shown on the map, deleted), the attributes of the current route (name and
// comment edited) and the sections of the current route.
//
// Everywhere in the tool routes are ordered by the route tool's routes index on the
// name field; a position is a number in that order counted from 0, and grid row =
// position + 1 (row 0 is the header).
//
// The route tool makes the tool for its command 412 and owns it. Main thread only.
#pragma once

#include <cstdint>

#include "gnx/array.h"
#include "gnx/ptr.h"
#include "gnx/string.h"
#include "gnx/table.h"
#include "gnx/vector.h"
#include "gnxgraph/route.h"
#include "gnxgraphics/bitmap.h"
#include "routes/route_utility_wnd.h"
#include "shell/program_ids.h"
#include "shell/quorlan_utility.h"

namespace qrl {

class CQuorlanGraphUtility;

class CRouteUtility : public CQuorlanUtility {
 public:
  static constexpr uint32_t kNameText = qrl::kStrRoutesTitle;
  static constexpr int32_t kRouteSelected = qrl::kCmdRouteSelected;

  CRouteUtility();
  ~CRouteUtility() override;

  bool DoMessage(gnx::CMessage* message) override;
  void SaveState(gnx::CStream* stream) override;
  void LoadState(gnx::CStream* stream) override;
  bool GetName(gnx::CString& name) override;
  gnx::CAnyObject* GetWindow() override { return &m_Window; }
  bool GetToolBars(gnx::CAnyArray* bars) override;
  bool GetMenuCommands(gnx::CArray<gnx::CAnyCommand>* commands) override;
  bool IsActive() override { return m_Window.IsValidWindow(); }
  bool IsEnabled() override;
  bool IsFullScreen() override { return false; }
  bool OnCommand(CQuorlanCommand* command, gnx::CAnyObject* object) override;
  bool OnUpdateCommand(CQuorlanCommand* command) override;
  bool GetSettingName(gnx::CString& name) override;
  void CreateCommands() override;

  // The positions walk the index from its first record on every call: the layer
  // holds a few hundred routes at most.
  gnx::CRoute* GetRouteAt(int32_t position);
  int32_t IndexOfRoute(gnx::CRoute* route);
  int32_t IndexOfRouteName(const gnx::CString* text);
  gnx::CRoute* GetCurrentRoute() const { return m_CurrentRoute.Get(); }
  gnx::CTable* GetRoutesTable() const { return m_RoutesTable.Get(); }
  void SetCurrentRoute(gnx::CRoute* route);
  void DeleteRoutes(gnx::CVector<uint32_t>& rows);
  bool GetItemBitmap(int32_t item, gnx::CBitmap& bitmap);
  void LoadBitmaps();
  gnx::CArray<gnx::CBitmap>& GetPictures() { return m_Pictures; }
  gnx::CBitmap& GetLockPicture() { return m_LockPicture; }

  CQuorlanGraphUtility* GetRouteTool();
  gnx::CRouteUtilityWnd& GetRoutesWnd() { return m_Window; }

 protected:
  bool DoActivate() override;
  bool DoDeactivate() override;

 private:
  void SendToQuery(const char16_t* name, int64_t p1, int64_t p2 = 0, int64_t* result = nullptr);
  int32_t WalkTo(gnx::CAnyObject* found);

  gnx::CRouteUtilityWnd m_Window;
  gnx::CPtr<gnx::CRoute> m_CurrentRoute;
  gnx::CPtr<gnx::CTable> m_RoutesTable;
  gnx::CBitmap m_LockPicture;
  gnx::CArray<gnx::CBitmap> m_Pictures;
};

}  // namespace qrl

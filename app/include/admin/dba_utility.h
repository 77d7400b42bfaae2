// CQuorlanDBAUtility: the "Administrator" tool. Its window is a tab window whose first
// tab is the tree of servers, databases and maps; a selected database adds its
// properties, a selected map view its properties and its layers. The tool remembers the
// selected object (server, database proxy, map view of the tree's item) and the opened
// one (the map last opened in the map window tool). The opened one is kept in the
// system database, package "quorlan.dba_utility.setting", as exactly three objects
// (server, proxy, map view), written at every deactivation and read back when a tool is
// made; the start utility reopens it at start-up.
//
// Messages (names compared exactly; pointers whole in the 64-bit parameters):
//   "SetObject" p1 kind (1 computer, 2 remote server, 3 database, 4 map view), p2
//     server, p3 proxy, p4 map view: the selection; the tabs follow the kind.
//   "RunMapper": the selection becomes the opened map; "RunMapper" to the owner.
//   "UpdateTree": the tree renames its last map item.   "GetSipBtn": result 1.
// Anything else goes to the owner (the start utility).
//
// Main thread only.
#pragma once

#include <cstdint>

#include "admin/dba_layers_wnd.h"
#include "admin/dba_property_wnd.h"
#include "admin/dba_windows.h"
#include "gnx/database_proxy.h"
#include "gnx/ptr.h"
#include "gnx/reference.h"
#include "gnx/server.h"
#include "gnxforms/tab_window.h"
#include "gnxforms/window.h"
#include "gnxgeo/map_view.h"
#include "shell/program_ids.h"
#include "shell/quorlan_utility.h"

namespace qrl {
class CQuorlanDBAUtility;
}

namespace gnx {

class CQuorlanDBAUtilityWnd : public CWindow {
 public:
  static constexpr int32_t kTabsID = 257, kTreeID = 258, kDBPropertyID = 259, kMapviewPropertyID = 260,
                           kLayersID = 261;
  // The tabs' fill and background (red 181, green 190, blue 214).
  static constexpr uint32_t kTabColor = 14073525;
  static constexpr uint32_t kMapsText = qrl::kStrMaps, kAttributesText = qrl::kStrAttributesTab,
                            kLayersText = qrl::kStrLayers;

  CQuorlanDBAUtilityWnd();
  ~CQuorlanDBAUtilityWnd() override;
  GNX_DECLARE_MESSAGE_MAP()

  // The tab window and its pages; tab 0 (the tree) active.
  LRESULT OnCreate(LPARAM createStruct);
  void OnSize(WPARAM type, uint32_t cx, uint32_t cy);
  // The tab window's switch: the new active index.
  void OnTabSwitch(NMHDR* header, LRESULT* result);

  // Tab 0 alone, then the tabs of the kind (3: database properties; 4: map view
  // properties and layers), filled; the window repainted.
  void ShowObjectTabs(int32_t kind);
  // Refills the pages of the kind without changing the tabs.
  void RefreshObjectTabs(int32_t kind);
  // Every tab but tab 0, from the last.
  void RemoveObjectTabs();

  CTabWindow* GetTabs() { return &m_Tabs; }
  int32_t GetCurTab() const { return m_CurTab; }
  CQuorlanDBAWnd* GetTreeWnd() { return &m_TreeWnd; }
  CQuorlanDBPropertyWnd* GetDBPropertyWnd() { return &m_DBPropertyWnd; }
  CQuorlanMapviewPropertyWnd* GetMapviewPropertyWnd() { return &m_MapviewPropertyWnd; }
  CQuorlanLayersWnd* GetLayersWnd() { return &m_LayersWnd; }

 private:
  CTabWindow m_Tabs;
  int32_t m_CurTab;
  CQuorlanDBAWnd m_TreeWnd;
  CQuorlanDBPropertyWnd m_DBPropertyWnd;
  CQuorlanMapviewPropertyWnd m_MapviewPropertyWnd;
  CQuorlanLayersWnd m_LayersWnd;
};

}  // namespace gnx

namespace qrl {

class CQuorlanDBAUtility : public CQuorlanUtility {
 public:
  static constexpr const char16_t* kSettingsPackage = u"quorlan.dba_utility.setting";
  static constexpr const char16_t* kTransaction = u"qrl";
  static constexpr uint32_t kNameText = qrl::kStrAdministratorTitle;

  // Style 1 (no window shown) when exactly one map database is registered, else 0;
  // the opened object read from the settings.
  CQuorlanDBAUtility();
  ~CQuorlanDBAUtility() override;

  bool GetName(gnx::CString& name) override;
  gnx::CAnyObject* GetWindow() override { return &m_Window; }
  // While the window exists and is visible.
  bool IsActive() override;
  bool IsFullScreen() override { return false; }
  bool GetToolBars(gnx::CAnyArray* bars) override;
  bool GetMenuCommands(gnx::CArray<gnx::CAnyCommand>* commands) override;
  // The active tab's page first (tree on tab 0, layers on tab 2), then the common
  // commands.
  bool OnCommand(CQuorlanCommand* command, gnx::CAnyObject* object) override;
  bool OnUpdateCommand(CQuorlanCommand* command) override;
  // Tool bar 144, 0, 306, 0, 370, 371, 372, 0, 290, 288; menu 304.
  void CreateCommands() override;

  // The selected pointer and the opened reference to the same object.
  void SetServer(gnx::CServer* server);
  void SetDBProxy(gnx::CDatabaseProxy* proxy);
  void SetMapView(gnx::CMapView* view);
  gnx::CServer* GetServer() const { return m_Server.Get(); }
  gnx::CDatabaseProxy* GetDBProxy() const { return m_DBProxy.Get(); }
  gnx::CMapView* GetMapView() const { return m_MapView.Get(); }
  // The opened objects; null when none is opened.
  gnx::CAnyObject* GetActiveServer();
  gnx::CDatabaseProxy* GetActiveDBProxy();
  gnx::CMapView* GetActiveMapView();
  int32_t GetLevel() const { return m_Level; }
  gnx::CQuorlanDBAUtilityWnd* GetDBAWnd() { return &m_Window; }

  // "N 50° 30'0.00"" and the like: the letter (N/S for a latitude, E/W for a
  // longitude), degrees, minutes and seconds to two places, rounded at that place.
  static gnx::CString FormatCoordinate(double value, bool isLatitude);

  // Reads the opened object from the settings package (three objects, else nothing);
  // kept only while its proxy is registered and its map view loads.
  void LoadSettings();
  // Writes the opened object (three objects, or none) and commits "qrl".
  void SaveSettings();

 protected:
  bool DoMessage(gnx::CMessage* message) override;
  bool DoActivate() override { return true; }
  bool DoDeactivate() override;

 private:
  void ClearOpened();
  bool DeleteRuleAllows();

  gnx::CQuorlanDBAUtilityWnd m_Window;
  int32_t m_Level;
  gnx::CPtr<gnx::CServer> m_Server;
  gnx::CPtr<gnx::CDatabaseProxy> m_DBProxy;
  gnx::CPtr<gnx::CMapView> m_MapView;
  // Non-owning persistent references: the tool owns none of these objects.
  gnx::CSoftRef<gnx::CAnyObject> m_ActiveServer;
  gnx::CSoftRef<gnx::CDatabaseProxy> m_ActiveDBProxy;
  gnx::CSoftRef<gnx::CMapView> m_ActiveMapView;
};

}  // namespace qrl

// The object search. CQuorlanFindObjectStartUtility is a task of the map window tool
// (its "GetUtility" key is "CQuorlanFindObjStartUtility"): the common command 150
// shows its one menu command, named after the first search tool, which runs the
// object search tool CQuorlanFindObjectUtility. That tool finds the search tools of
// the current map view by the table names of their layers (the settlement search
// first, then the address search), owns them, shows a tab per tool in its window
// CQuorlanFindObjectUtilityWnd, routes messages between them, their owners and the
// selected-objects manager, and hands the settlement chosen in the settlement search to
// the address search.
//
// The search tools follow the map view: when the start tool's map view is another one
// than theirs, they are made again (and the window with them).
//
// State ("qrlfoutility.cnf"): the active tab (4 bytes), then every search tool's own
// state in tab order (8 bytes each), little-endian.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <typeinfo>

#include "gnx/ptr.h"
#include "gnx/ptr_array.h"
#include "gnx/stream.h"
#include "gnxforms/tab_window.h"
#include "gnxforms/window.h"
#include "gnxgeo/map_view.h"
#include "shell/program_ids.h"
#include "shell/quorlan_utility.h"

namespace qrl {
class CQueryUtility;
class CQuorlanFindObjectUtility;
}  // namespace qrl

namespace gnx {

class CQuorlanFindObjectUtilityWnd : public CWindow {
 public:
  static constexpr int32_t kTabsID = 520;
  static constexpr uint32_t kBackgroundColor = 0xD6BEB5;

  CQuorlanFindObjectUtilityWnd() = default;
  ~CQuorlanFindObjectUtilityWnd() override;

  // Exactly the 4 bytes of the active tab; true.
  bool SaveState(CStream* stream) override;
  // The active tab, when 4 bytes remain; true.
  bool LoadState(CStream* stream) override;

  int32_t GetActiveTab() const { return m_ActiveTab; }
  CTabWindow* GetTabs() { return &m_Tabs; }

  // The tab window and one tab per search tool of the owner, the saved tab active.
  LRESULT OnCreate(LPARAM createStruct);
  // The tab window fills the window.
  void OnSize(WPARAM type, uint32_t cx, uint32_t cy);
  // The new active tab is remembered.
  void OnTabChanged(NMHDR* header, LRESULT* result);
  GNX_DECLARE_MESSAGE_MAP()

 private:
  int32_t m_ActiveTab = 0;
  CTabWindow m_Tabs;
};

}  // namespace gnx

namespace qrl {

class CQuorlanFindObjectStartUtility : public CQuorlanUtility {
 public:
  static constexpr int32_t kRunFindObject = qrl::kCmdFindObjectsStart;

  // A task of the map window tool, without a window of its own.
  CQuorlanFindObjectStartUtility() { SetStyle(1); }
  ~CQuorlanFindObjectStartUtility() override;

  // Text 98 in the interface language; true.
  bool GetName(gnx::CString& name) override;
  bool GetToolBars(gnx::CAnyArray*) override { return false; }
  // Cleared, then the command made by CreateCommands; true.
  bool GetMenuCommands(gnx::CArray<gnx::CAnyCommand>* commands) override;
  bool IsActive() override { return true; }
  bool IsEnabled() override { return true; }
  bool IsFullScreen() override { return false; }
  // 560 runs the object search tool; others go to the base.
  bool OnCommand(CQuorlanCommand* command, gnx::CAnyObject* object) override;
  // No tool-bar commands; the menu holds one command 560 named after the first search
  // tool, or nothing when the map view has no search tool.
  void CreateCommands() override;

  // The selected-objects manager, asked of the owner once it answers; null until then.
  CQueryUtility* GetQueryUtility();
  // The map view the owner chain gives ("GetMapView"); null when none answers.
  gnx::CMapView* GetMapView();
  // The object search tool, made on first need (owner: this tool).
  CQuorlanFindObjectUtility* GetFindTool();

 protected:
  // "GetUtility" with "CQueryUtility": the manager (fetched first); every other
  // message goes to the base.
  bool DoMessage(gnx::CMessage* message) override;
  bool DoActivate() override { return true; }

 private:
  gnx::CPtr<gnx::CAnyUtility> m_QueryUtility;
  gnx::CPtr<gnx::CMapView> m_MapView;
  gnx::CPtr<CQuorlanFindObjectUtility> m_FindTool;
};

class CQuorlanFindObjectUtility : public CQuorlanUtility {
 public:
  // Commands handed to the active search tool.
  static constexpr int32_t kMap = qrl::kCmdShowOnMap, kUnselectAll = qrl::kCmdUnselectAll;

  CQuorlanFindObjectUtility();
  // The window and the search tools go.
  ~CQuorlanFindObjectUtility() override;
  CQuorlanFindObjectUtility(const CQuorlanFindObjectUtility&) = delete;
  CQuorlanFindObjectUtility& operator=(const CQuorlanFindObjectUtility&) = delete;

  // The active tab, then each search tool's state in tab order.
  void SaveState(gnx::CStream* stream) override;
  // The active tab, then the search tools' states when the rest holds exactly 8 bytes
  // per search tool of the current map view (a state saved on another map is left
  // alone: the tools keep their defaults).
  void LoadState(gnx::CStream* stream) override;
  // The first search tool's name; without one the base tool's (text 98).
  bool GetName(gnx::CString& name) override;
  gnx::CAnyObject* GetWindow() override { return &m_Window; }
  bool GetToolBars(gnx::CAnyArray* bars) override;
  bool GetMenuCommands(gnx::CArray<gnx::CAnyCommand>* commands) override;
  bool IsActive() override { return m_Window.IsValidWindow() && m_Window.IsVisible(); }
  bool IsEnabled() override { return true; }
  bool IsFullScreen() override { return false; }
  bool OnCommand(CQuorlanCommand* command, gnx::CAnyObject* object) override;
  bool OnUpdateCommand(CQuorlanCommand* command) override;
  bool GetSettingName(gnx::CString& name) override;
  // The active search tool's page; without one the base's page.
  gnx::CString GetHelpFile() override;
  void CreateCommands() override;

  // The search tools of the current map view in tab order, made when there are none
  // or the map view changed; empty without a map view.
  gnx::CPtrArray<CQuorlanUtility>& GetSearchTools();
  // The search tool of the active tab; null when none.
  CQuorlanUtility* GetActiveTool();
  // The first search tool of exactly that class (the search tools are compiled
  // classes the kernel does not register); null when none.
  CQuorlanUtility* FindToolByClass(const std::type_info& cls);
  CQueryUtility* GetQueryUtility();
  gnx::CMapView* GetMapView();
  // A settlement chosen in the settlement search restricts the address search, in a
  // map view of type mtRegion and for an object of exactly class CSettlement.
  void OnSettlementChosen(gnx::CAnyObject* object);

  gnx::CQuorlanFindObjectUtilityWnd* GetFindWnd() { return &m_Window; }

 protected:
  bool DoMessage(gnx::CMessage* message) override;
  // The search tools made; attached to the manager's notices; no current object.
  bool DoActivate() override;
  // Detached from the manager's notices.
  bool DoDeactivate() override;

 private:
  // The tools and their tabs let go (the window destroyed first when it exists).
  void DropSearchTools();
  // The start tool that owns this tool; null when none.
  CQuorlanFindObjectStartUtility* StartTool() const;

  gnx::CQuorlanFindObjectUtilityWnd m_Window;
  gnx::CPtrArray<CQuorlanUtility> m_Tools;
  // The map view the search tools were made for; compared only.
  gnx::CPtr<gnx::CMapView> m_ToolsView;
  // The message being handed to the active search tool: one that comes back up from
  // it (a tool hands what it does not know to its owner) is not handed down again.
  gnx::CMessage* m_Forwarding = nullptr;
  bool m_Attached = false;
};

}  // namespace qrl

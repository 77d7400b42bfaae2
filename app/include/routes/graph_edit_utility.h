// The graph editing tool: groups of blocked passages (the lock filters of the road
// graph: made, copied, renamed, deleted, one of them active) and, for the passages the
// user picked on the map, the blocking of each direction and the priority flags and
// levels. Every change of the graph is made in "GraphTransaction" and committed at once.
//
// The route tool makes the tool for its command 413, hands it the selected graph and
// owns it. Its window is a tab window of two pages: the locked passages (groups and the
// passages the active group blocks) and, only while passages are picked, those
// passages. Both pages read the route tool's passage-pair lists afresh on each refresh.
// Main thread only.
#pragma once

#include <cstdint>

#include "gnx/array.h"
#include "gnxgeo/any_projection.h"
#include "gnxgraphics/bitmap.h"
#include "gnxgraph/graph.h"
#include "gnxforms/grid_ctrl.h"
#include "gnxforms/label.h"
#include "gnxforms/msg_map.h"
#include "gnx/ptr.h"
#include "gnx/string.h"
#include "gnxforms/tab_window.h"
#include "gnxforms/win_layout.h"
#include "gnxforms/window.h"
#include "gnxsys/timer.h"
#include "routes/graph_utilities.h"
#include "shell/quorlan_utility.h"


namespace qrl {
class CGraphEditUtility;
}

namespace gnx {

// The groups of blocked passages and the passages the active group blocks.
class CLockedEdgesWnd : public CWindow, public gnxsys::CTimeObserver {
 public:
  static constexpr int32_t kLabelId = 778, kGroupsId = 773, kPassagesId = 774;

  CLockedEdgesWnd();
  ~CLockedEdgesWnd() override;
  GNX_DECLARE_MESSAGE_MAP()

  const TWinrect* GetLayoutMap() override;
  void OnTimer(uint32_t) override;

  LRESULT OnCreate(LPARAM createStruct);
  void OnDestroy();
  bool OnEraseBkgnd(CCanvas* canvas);
  void OnGroupCell(NMHDR* header, LRESULT* result);
  void OnGroupSelected(NMHDR* header, LRESULT* result);
  void OnGroupRenamed(NMHDR* header, LRESULT* result);
  void OnPassageCell(NMHDR* header, LRESULT* result);
  void OnPassageSelected(NMHDR* header, LRESULT* result);
  void OnPassageCheck(NMHDR* header, LRESULT* result);
  void OnDoubleTap(NMHDR* header, LRESULT* result);

  // Rows = filters; the active filter's row selected (which shows its passages).
  void RefreshGroups();
  void RefreshPassages();
  // A group row chosen: its filter becomes the active one.
  void ActivateGroup(int32_t row);
  // The active group renamed; nothing when the name is the same.
  void RenameGroup(const char16_t* name);
  // The blocking of one direction of a row's passage switched (column 3 or 4).
  bool SwitchLock(int32_t row, int32_t column);
  bool HandleCommand(int32_t command);
  bool UpdateCommand(qrl::CQuorlanCommand* command);

  CGridCtrl& GetGroupsGrid() { return m_Groups; }
  CGridCtrl& GetPassagesGrid() { return m_Passages; }

  int32_t m_SelectedRow = -1;

 private:
  qrl::CGraphEditUtility* Tool();
  const qrl::TEdgePair* PairOfRow(int32_t row);

  CTextLabel m_Label;
  CGridCtrl m_Groups;
  CGridCtrl m_Passages;
  CString m_Text;
};

// The passages picked on the map: blocking and priority flag of each direction, and
// their priority level.
class CEdgeWnd : public CWindow, public gnxsys::CTimeObserver {
 public:
  static constexpr int32_t kGridId = 772;

  CEdgeWnd();
  ~CEdgeWnd() override;
  GNX_DECLARE_MESSAGE_MAP()

  const TWinrect* GetLayoutMap() override;
  void OnTimer(uint32_t) override;

  LRESULT OnCreate(LPARAM createStruct);
  void OnDestroy();
  bool OnEraseBkgnd(CCanvas* canvas);
  void OnCell(NMHDR* header, LRESULT* result);
  void OnSelected(NMHDR* header, LRESULT* result);
  void OnCheck(NMHDR* header, LRESULT* result);
  void OnComboOpened(NMHDR* header, LRESULT* result);
  void OnEndEdit(NMHDR* header, LRESULT* result);
  void OnDoubleTap(NMHDR* header, LRESULT* result);
  void OnMayChange(NMHDR* header, LRESULT* result);

  void RefreshList();
  // The grid asks the marks again.
  void RefreshChecks();
  // Column 3 or 5 switches the blocking of First or Second, 4 or 6 bit 0 of its low
  // priority byte.
  bool SwitchCheck(int32_t row, int32_t column);
  // "0" to "5" for both directions of the row's passage; anything else changes nothing.
  bool SetLevel(int32_t row, const char16_t* text);
  bool HandleCommand(int32_t command);
  bool UpdateCommand(qrl::CQuorlanCommand* command);

  CGridCtrl& GetGrid() { return m_Grid; }

 private:
  qrl::CGraphEditUtility* Tool();
  const qrl::TEdgePair* PairOfRow(int32_t row);
  // Every existing edge of the selected rows blocked (lock) or opened; true when one changed.
  bool LockSelected(bool lock);

  CGridCtrl m_Grid;
  CString m_Text;
};

class CGraphEditUtilityWnd : public CWindow, public gnxsys::CTimeObserver {
 public:
  static constexpr int32_t kTabsId = 775, kLockedId = 1, kPassagesId = 3;

  CGraphEditUtilityWnd();
  ~CGraphEditUtilityWnd() override;
  GNX_DECLARE_MESSAGE_MAP()

  // The active page, the locked page's row (4 bytes each), the passages page's state.
  bool SaveState(CStream* stream) override;
  bool LoadState(CStream* stream) override;
  void OnTimer(uint32_t) override;

  LRESULT OnCreate(LPARAM createStruct);
  void OnSize(WPARAM type, uint32_t cx, uint32_t cy);
  void OnPageChange(NMHDR* header, LRESULT* result);
  void ChangePage(int32_t page);
  // The tabs let go of the pages first: they hold them counted.
  void DestroyWindow() override;

  bool HandleCommand(int32_t command);
  bool UpdateCommand(qrl::CQuorlanCommand* command);
  int32_t GetActivePage() const { return m_ActivePage; }
  CLockedEdgesWnd& GetLockedPage() { return m_LockedPage; }
  CEdgeWnd& GetPassagePage() { return m_PassagePage; }
  CTabWindow& GetTabs() { return m_Tabs; }

 private:
  int32_t m_ActivePage = 0;
  CLockedEdgesWnd m_LockedPage;
  CEdgeWnd m_PassagePage;
  CTabWindow m_Tabs;
};

}  // namespace gnx

namespace qrl {

class CGraphEditUtility : public CQuorlanUtility {
 public:
  CGraphEditUtility();
  ~CGraphEditUtility() override;

  bool DoMessage(gnx::CMessage* message) override;
  void SaveState(gnx::CStream* stream) override;
  void LoadState(gnx::CStream* stream) override;
  bool GetName(gnx::CString& name) override;
  gnx::CAnyObject* GetWindow() override { return &m_Window; }
  bool GetToolBars(gnx::CAnyArray* bars) override;
  bool GetMenuCommands(gnx::CArray<gnx::CAnyCommand>* commands) override;
  bool IsActive() override { return m_Window.IsValidWindow(); }
  bool IsFullScreen() override { return false; }
  bool OnCommand(CQuorlanCommand* command, gnx::CAnyObject* object) override;
  bool OnUpdateCommand(CQuorlanCommand* command) override;
  bool GetSettingName(gnx::CString& name) override;
  void CreateCommands() override;

  void SetEditGraph(gnx::CGraph* graph);
  gnx::CGraph* GetEditGraph() const { return m_EditGraph.Get(); }
  gnx::CAnyProjection* GetProjection() const { return m_Projection.Get(); }
  gnx::CBitmap& GetCheckBitmap() { return m_CheckBitmap; }
  gnx::CArray<gnx::CBitmap>& GetImages() { return m_Images; }
  CQuorlanGraphUtility* GetRouteTool();
  gnx::CGraphEditUtilityWnd& GetEditWnd() { return m_Window; }
  // "RunMapper" with the pairs' representative edges (fit 1: the map fitted to them).
  void ShowOnMap(gnx::CWindow* sender, const CEdgePairList& pairs, const gnx::CVector<int32_t>& rows, int64_t fit);

 protected:
  bool DoActivate() override;
  bool DoDeactivate() override;

 private:
  gnx::CGraphEditUtilityWnd m_Window;
  gnx::CPtr<gnx::CGraph> m_EditGraph;
  gnx::CPtr<gnx::CAnyProjection> m_Projection;
  gnx::CBitmap m_CheckBitmap;
  gnx::CArray<gnx::CBitmap> m_Images;
};

}  // namespace qrl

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
#include "gnxgeo/any_projection.h"
#include "gnxgraphics/bitmap.h"
#include "gnxgraph/graph.h"
#include "gnx/ptr_array.h"
#include "gnxforms/grid_ctrl.h"
#include "gnxforms/label.h"
#include "gnxforms/msg_map.h"
#include "gnx/ptr.h"
#include "gnxgraph/route.h"
#include "gnx/string.h"
#include "gnxforms/tab_window.h"
#include "gnx/table.h"
#include "gnxforms/text_ctrl.h"
#include "gnx/vector.h"
#include "gnxforms/win_layout.h"
#include "gnxforms/window.h"
#include "gnxsys/timer.h"
#include "routes/graph_utilities.h"
#include "shell/program_ids.h"
#include "shell/quorlan_utility.h"

namespace qrl {
class CQuorlanGraphUtility;
class CRouteUtility;
}  // namespace qrl


namespace gnx {

// Page 0: the routes by name, with a search field and a selection mark per route.
class CRouteListWnd : public CWindow, public gnxsys::CTimeObserver {
 public:
  static constexpr int32_t kLabelId = 769, kSearchId = 770, kGridId = 608;
  // The grid's notice that a selection cell was switched.
  static constexpr uint32_t kCheckSwitched = 1035;

  CRouteListWnd();
  ~CRouteListWnd() override;
  GNX_DECLARE_MESSAGE_MAP()

  bool SaveState(CStream* stream) override;
  bool LoadState(CStream* stream) override;
  const TWinrect* GetLayoutMap() override;
  void OnTimer(uint32_t) override;

  LRESULT OnCreate(LPARAM createStruct);
  bool OnEraseBkgnd(CCanvas* canvas);
  void OnSize(WPARAM type, uint32_t cx, uint32_t cy);
  void OnDoubleTap(NMHDR* header, LRESULT* result);
  void OnGetCellInfo(NMHDR* header, LRESULT* result);
  void OnItemChanged(NMHDR* header, LRESULT* result);
  // The name column took its fitting width: the wrapped names get their row heights again.
  void OnColumnResized(NMHDR* header, LRESULT* result);
  // Each route row as high as its wrapped name.
  void SizeRows();
  void OnCheckSwitched(NMHDR* header, LRESULT* result);
  void OnSearchChanged();

  void RefreshList();
  bool HandleCommand(int32_t command);
  void SelectRouteRow(int32_t row, bool add);
  void GetSelectedRows(CVector<uint32_t>& rows) { m_Grid.GetSelectedRows(rows); }
  void GetCheckedRows(CVector<int32_t>& rows) { m_Grid.GetCheckedRows(rows); }
  void ClearMarks() { m_Grid.ClearCheckBits(-1, -1); }
  int32_t RowCount() const { return m_Grid.GetRowCount(); }
  CGridCtrl& GetGrid() { return m_Grid; }
  CTextCtrl& GetSearchField() { return m_SearchField; }

 private:
  qrl::CRouteUtility* Tool();
  CRoute* RouteOfRow(int32_t row);
  void SetSearchText(const char16_t* text);

  CTextLabel m_Label;
  CTextCtrl m_SearchField;
  CGridCtrl m_Grid;
  CVector<unsigned long int> m_SavedRows;
  CString m_Text;
  uint8_t m_Updating = 0;
};

// Page 1: name, length, calculation time and comment of the current route; the name
// and the comment are edited and written by SaveChanges.
class CRoutePropertyWnd : public CWindow {
 public:
  static constexpr int32_t kGridId = 779;

  CRoutePropertyWnd();
  ~CRoutePropertyWnd() override;
  GNX_DECLARE_MESSAGE_MAP()

  bool GetSizeInfo(TSizeinfo& info, int32_t id) override;
  const TWinrect* GetLayoutMap() override;

  LRESULT OnCreate(LPARAM createStruct);
  bool OnEraseBkgnd(CCanvas* canvas);
  void OnSetFocus(CWindow* previous);
  void OnEndEdit(NMHDR* header, LRESULT* result);

  // Shows the routes tool's current route (route only says which one is meant).
  void SetRoute(CRoute* route);
  void RefreshCells();
  // True when the name or the comment was written into the route.
  bool SaveChanges();
  // An edit as the grid's in-place editor reports it (row 0 name, row 3 comment).
  void EndEdit(int32_t row, const char16_t* text);

  CRoute* GetRoute() const { return m_Route.Get(); }
  CGridCtrl& GetGrid() { return m_Grid; }

 private:
  qrl::CRouteUtility* Tool();

  CPtr<CRoute> m_Route;
  CString m_Name;
  CString m_Comment;
  CGridCtrl m_Grid;
};

// Page 2: the items of one route (start, sections, finish) with their lengths, the
// distance along the route and a block mark per section; below, the passages of the
// selected section as pairs of directed edges with a lock mark per direction. Ticks
// change the road graph at once ("GraphTransaction"); the route is recalculated only
// when the user asks for it.
class CRouteEdgesWnd : public CWindow, public gnxsys::CTimeObserver {
 public:
  static constexpr int32_t kSectionsGridId = 768, kPassagesLabelId = 777, kPassageNameId = 1082,
                           kPassagesGridId = 772;

  CRouteEdgesWnd();
  ~CRouteEdgesWnd() override;
  GNX_DECLARE_MESSAGE_MAP()

  // The section row, then the passage row (4 bytes each).
  bool SaveState(CStream* stream) override;
  bool LoadState(CStream* stream) override;
  const TWinrect* GetLayoutMap() override;
  void OnTimer(uint32_t) override;

  LRESULT OnCreate(LPARAM createStruct);
  void OnDestroy();
  bool OnEraseBkgnd(CCanvas* canvas);
  void OnSetFocus(CWindow* previous);
  void OnSize(WPARAM type, uint32_t cx, uint32_t cy);
  void OnColumnResized(NMHDR* header, LRESULT* result);
  void OnDoubleTap(NMHDR* header, LRESULT* result);
  void OnSectionSelected(NMHDR* header, LRESULT* result);
  void OnSectionCell(NMHDR* header, LRESULT* result);
  void OnSectionBlock(NMHDR* header, LRESULT* result);
  void OnSectionMayChange(NMHDR* header, LRESULT* result);
  void OnPassageCell(NMHDR* header, LRESULT* result);
  void OnPassageSelected(NMHDR* header, LRESULT* result);
  void OnPassageLock(NMHDR* header, LRESULT* result);
  void OnPassageMayChange(NMHDR* header, LRESULT* result);

  void SetRoute(CRoute* route);
  void RestoreSelection();
  bool HandleCommand(int32_t command, CAnyObject* parameter = nullptr);
  CAnyObject* GetRowItem(int32_t row);
  void GetFocusedPair(qrl::TEdgePair& pair);
  void CollectSelectedObjects(CAnyPtrArray& objects);
  void FillPassages(qrl::CEdgePairList& pairs);
  void LoadBitmaps();

  CRoute* GetRoute() const { return m_Route.Get(); }
  CGridCtrl& GetSectionsGrid() { return m_SectionsGrid; }
  CGridCtrl& GetPassagesGrid() { return m_PassagesGrid; }
  CTextLabel& GetPassageName() { return m_PassageName; }

  int32_t m_SectionRow = -1;
  int32_t m_PassageRow = -1;

 private:
  qrl::CRouteUtility* Tool();
  qrl::CQuorlanGraphUtility* RouteTool();
  const qrl::TEdgePair* PairOfRow(int32_t row);
  void ShowRouteRows();
  void SizeSectionRows();

  CPtr<CRoute> m_Route;
  CPtr<CGraph> m_Graph;
  CPtr<CAnyObject> m_CachedItem;
  int32_t m_CachedIndex = -1;
  CGridCtrl m_SectionsGrid;
  CTextLabel m_PassagesLabel;
  CTextLabel m_PassageName;
  CGridCtrl m_PassagesGrid;
  CPtr<CAnyProjection> m_Projection;
  CArray<CBitmap> m_Icons;
  CBitmap m_LockBitmap;
  CBitmap m_RowBitmap;
  CString m_Text;
};

class CRouteUtilityWnd : public CWindow {
 public:
  static constexpr int32_t kTabsId = 597, kListId = 598, kAttributesId = 599, kSectionsId = 600;
  static constexpr int32_t kPages = 3;

  CRouteUtilityWnd();
  ~CRouteUtilityWnd() override;
  GNX_DECLARE_MESSAGE_MAP()

  // Page, the list's selected rows, section row, passage row.
  bool SaveState(CStream* stream) override;
  bool LoadState(CStream* stream) override;

  LRESULT OnCreate(LPARAM createStruct);
  void OnSize(WPARAM type, uint32_t cx, uint32_t cy);
  void OnPageChange(NMHDR* header, LRESULT* result);
  // Leaving a page: the attributes page writes its edits first.
  void ChangePage(int32_t page);

  // The tabs let go of the pages first: they hold them counted.
  void DestroyWindow() override;

  bool HandleCommand(int32_t command, CAnyObject* parameter = nullptr);
  void RefreshPage();
  int32_t GetPage() const { return m_Page; }
  CRouteListWnd& GetListPage() { return m_ListPage; }
  CRoutePropertyWnd& GetAttributesPage() { return m_AttributesPage; }
  CRouteEdgesWnd& GetSectionsPage() { return m_SectionsPage; }
  CTabWindow& GetTabs() { return m_Tabs; }

 private:
  int32_t m_Page = 0;
  CRouteListWnd m_ListPage;
  CRoutePropertyWnd m_AttributesPage;
  CRouteEdgesWnd m_SectionsPage;
  CTabWindow m_Tabs;
};

}  // namespace gnx

namespace qrl {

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

// The routes tool's third page: the current route's sections and, below, the passages
// of the selected section, with their block and lock marks.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "gnx/array.h"
#include "gnx/ptr.h"
#include "gnx/ptr_array.h"
#include "gnx/string.h"
#include "gnxforms/grid_ctrl.h"
#include "gnxforms/label.h"
#include "gnxforms/msg_map.h"
#include "gnxforms/win_layout.h"
#include "gnxforms/window.h"
#include "gnxgeo/any_projection.h"
#include "gnxgraph/graph.h"
#include "gnxgraph/route.h"
#include "gnxgraphics/bitmap.h"
#include "gnxsys/timer.h"
#include "routes/graph_utilities.h"

namespace qrl {
class CQuorlanGraphUtility;
class CRouteUtility;
}  // namespace qrl

namespace gnx {

// Page 2: the items of one route (start, sections, finish) with their lengths, the
// distance along the route and a block mark per section; below, the passages of the
// selected section as pairs of directed edges with a lock mark per direction. Ticks
// change the road graph at once ("GraphTransaction"); the route is recalculated only
// when the user asks for it.
class CRouteEdgesWnd : public CWindow, public gnxsys::CTimeObserver {
 public:
  static constexpr int32_t kSectionsGridId = 768, kPassagesLabelId = 777, kPassageNameId = 1082, kPassagesGridId = 772;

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

}  // namespace gnx

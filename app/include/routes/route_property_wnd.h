// The routes tool's second page: the current route's attributes, its name and comment
// edited in place.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "gnx/ptr.h"
#include "gnx/string.h"
#include "gnxforms/grid_ctrl.h"
#include "gnxforms/msg_map.h"
#include "gnxforms/win_layout.h"
#include "gnxforms/window.h"
#include "gnxgraph/route.h"

namespace qrl {
class CRouteUtility;
}  // namespace qrl

namespace gnx {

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

}  // namespace gnx

// The routes tool's first page: the routes by name (rows as routes/route_utility.h
// counts them), searched by the text above the grid, marked, shown on the map and deleted.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "gnx/string.h"
#include "gnx/vector.h"
#include "gnxforms/grid_ctrl.h"
#include "gnxforms/label.h"
#include "gnxforms/msg_map.h"
#include "gnxforms/text_ctrl.h"
#include "gnxforms/win_layout.h"
#include "gnxforms/window.h"
#include "gnxgraph/route.h"
#include "gnxsys/timer.h"

namespace qrl {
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

}  // namespace gnx

// The graph editing tool's second page: the passages picked on the map, with the blocking
// and priority of each direction.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "gnx/string.h"
#include "gnxforms/grid_ctrl.h"
#include "gnxforms/msg_map.h"
#include "gnxforms/win_layout.h"
#include "gnxforms/window.h"
#include "gnxsys/timer.h"
#include "routes/graph_utilities.h"

namespace qrl {
class CGraphEditUtility;
class CQuorlanCommand;
}  // namespace qrl

namespace gnx {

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

}  // namespace gnx

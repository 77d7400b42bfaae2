// The GPS start tool's second page: the last position's (or track point's) values in the
// user's units.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "gnx/ptr.h"
#include "gnx/string.h"
#include "gnx/timestamp.h"
#include "gnxforms/grid_ctrl.h"
#include "gnxforms/window.h"

namespace qrl {
class CGpsUtility;
class CQuorlanCommand;
}  // namespace qrl

namespace gnx {

// Page 1: the values of the last position (or of the track point shown): latitude,
// longitude, height, time and speed in the user's units. A value without data leaves
// its cell as it was.
class CGpsDataWnd : public CWindow {
 public:
  static constexpr int32_t kGridID = 100;
  static constexpr int32_t kValueColumn = 1;
  enum TRow : int32_t { kLatitudeRow = 0, kLongitudeRow, kHeightRow, kTimeRow, kSpeedRow };

  CGpsDataWnd();
  ~CGpsDataWnd() override;

  void SetGpsUtility(qrl::CGpsUtility* gps) { m_GpsUtility = gps; }
  // 1030 (a position record) and 1036 (a track point) fill the values; false for other
  // commands and while the page is no window.
  bool DoCommand(qrl::CQuorlanCommand* command, CAnyObject* parameter);
  CGridCtrl& GetGrid() { return m_Grid; }
  GNX_DECLARE_MESSAGE_MAP()

  LRESULT OnCreate(LPARAM createStruct);
  void OnSize(WPARAM type, uint32_t cx, uint32_t cy);
  bool OnEraseBkgnd(CCanvas* canvas);

 private:
  // The values of a fix: each one with data goes to its row.
  void Show(const CTimestamp& time, double latitude, double longitude, float elevation, float speed);
  void SetValue(int32_t row);

  CPtr<qrl::CGpsUtility> m_GpsUtility;
  CString m_Text;
  CGridCtrl m_Grid;
};

}  // namespace gnx

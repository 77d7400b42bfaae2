// The GPS start tool's window: a tab window over its three pages (the settings, the
// position values, the satellites), which it owns; the GPS commands go to the page shown.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "gnx/stream.h"
#include "gnxforms/tab_window.h"
#include "gnxforms/window.h"
#include "gnxsys/timer.h"
#include "gps/gps_data_wnd.h"
#include "gps/gps_setting_wnd.h"
#include "gps/satellite_wnd.h"

namespace qrl {
class CGpsUtility;
class CQuorlanCommand;
}  // namespace qrl

namespace gnx {

class CQuorlanStartGpsUtilityWnd : public CWindow, public gnxsys::CTimeObserver {
 public:
  static constexpr int32_t kTabsID = 513, kSettingID = 809, kDataID = 2, kSatelliteID = 3;
  // The satellite page's index among the tabs.
  static constexpr int32_t kSatellitePageIndex = 2;
  // The saved page is shown this long after the window is made.
  static constexpr uint32_t kShowSavedPageDelay = 12;

  CQuorlanStartGpsUtilityWnd();
  ~CQuorlanStartGpsUtilityWnd() override;

  // The owner of the window's tool.
  qrl::CGpsUtility* GetGpsUtility() const;
  // The active page, 4 bytes little-endian; true.
  bool SaveState(CStream* stream) override;
  // A page index outside 0..2 comes back as 0; a cut state changes nothing. True.
  bool LoadState(CStream* stream) override;
  // The GPS commands go to the active page (the data or the satellite page); the
  // receiver lost or back to the receiver page, whichever is active. True.
  bool RouteCommand(qrl::CQuorlanCommand* command, CAnyObject* parameter);
  int32_t GetActiveTab() const { return m_ActiveTab; }
  CGpsSettingWnd& GetSettingWnd() { return m_SettingWnd; }
  CGpsDataWnd& GetDataWnd() { return m_DataWnd; }
  CSatelliteWnd& GetSatelliteWnd() { return m_SatelliteWnd; }
  CTabWindow& GetTabWindow() { return m_TabWnd; }

  void OnTimer(uint32_t elapsed) override;
  GNX_DECLARE_MESSAGE_MAP()

  LRESULT OnCreate(LPARAM createStruct);
  void OnDestroy();
  void OnSize(WPARAM type, uint32_t cx, uint32_t cy);
  // The page in front; the satellite page shows at once the satellites and the course
  // the GPS side holds while its reader runs.
  void OnTabChange(NMHDR* header, LRESULT* result);

 private:
  void ShowHeldSatellites();

  int32_t m_ActiveTab = 0;
  CGpsSettingWnd m_SettingWnd;
  CGpsDataWnd m_DataWnd;
  CSatelliteWnd m_SatelliteWnd;
  CTabWindow m_TabWnd;
};

}  // namespace gnx

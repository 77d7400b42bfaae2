// CQuorlanStartGpsUtility: the tool in which the user starts and stops GPS reception.
// Its window holds a tab window with three pages: the receiver settings with the
// start/stop button (CGpsSettingWnd, dialog 809), the position values (CGpsDataWnd) and
// the satellites (CSatelliteWnd).
//
// The GPS utility makes the tool for its command 1028 and is its owner: the pages find
// the GPS utility as the owner of their tool, and what the tool sends upward passes the
// GPS utility first. While the tool is active the reader service's parser decodes every
// sentence kind (satellites too); reception itself goes on when the tool stops.
//
// The settings page writes every choice into the reader service at once and keeps none
// of its own. While a start is under way the page is the service's message window; the
// first sentence (1031) or the stop (1032) hands the service back to the GPS utility's
// callback window.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "gnx/stream.h"
#include "gnx/string.h"
#include "gps/start_gps_utility_wnd.h"
#include "shell/program_ids.h"
#include "shell/quorlan_utility.h"

namespace qrl {

class CNmeaService;
class CQuorlanCommand;

class CQuorlanStartGpsUtility : public CQuorlanUtility {
 public:
  // A windowed tool (style 0), GPS not started by it yet.
  CQuorlanStartGpsUtility();
  ~CQuorlanStartGpsUtility() override;

  bool GetName(gnx::CString& name) override;
  gnx::CAnyObject* GetWindow() override { return &m_Window; }
  bool GetToolBars(gnx::CAnyArray* bars) override { return HandOutToolBar(bars); }
  bool GetMenuCommands(gnx::CArray<gnx::CAnyCommand>* commands) override { return HandOutMenu(commands); }
  // While the window exists.
  bool IsActive() override;
  bool IsFullScreen() override { return false; }
  // 306 "Map...": "RunMapper" with p2 = whether GPS was started here; others: the
  // common commands, else the active page. Always true.
  bool OnCommand(CQuorlanCommand* command, gnx::CAnyObject* parameter) override;
  bool OnUpdateCommand(CQuorlanCommand* command) override;
  bool GetSettingName(gnx::CString& name) override;
  gnx::CString GetHelpFile() override;
  void CreateCommands() override;
  void SaveState(gnx::CStream* stream) override;
  void LoadState(gnx::CStream* stream) override;

  // Called by the settings page after each start and each stop it makes.
  void ToggleGpsStarted() { m_GpsStarted = m_GpsStarted ? 0 : 1; }
  bool IsGpsStarted() const { return m_GpsStarted != 0; }
  // The command bar built again (only while the window exists).
  void RebuildToolBar();
  gnx::CQuorlanStartGpsUtilityWnd& GetStartWnd() { return m_Window; }

 protected:
  // "GetSipBtn" is answered 1; everything else climbs the owner chain.
  bool DoMessage(gnx::CMessage* message) override;
  // The parser decodes every sentence kind while the tool is active.
  bool DoActivate() override;
  bool DoDeactivate() override;

 private:
  CNmeaService* Service() const;

  gnx::CQuorlanStartGpsUtilityWnd m_Window;
  uint8_t m_GpsStarted = 0;
};

}  // namespace qrl

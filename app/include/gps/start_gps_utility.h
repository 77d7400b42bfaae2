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

#include "gnxgraphics/bitmap.h"
#include "gnxgraphics/brush.h"
#include "gnxforms/combo_box.h"
#include "gnxforms/dialog.h"
#include "gnxgraphics/font.h"
#include "gnxforms/grid_ctrl.h"
#include "gnx/ptr.h"
#include "gnx/stream.h"
#include "gnx/string.h"
#include "gnxforms/tab_window.h"
#include "gnxforms/text_ctrl.h"
#include "gnxforms/window.h"
#include "gnxsys/timer.h"
#include "gnx/timestamp.h"
#include "gps/gps_data.h"
#include "shell/program_ids.h"
#include "shell/quorlan_utility.h"

namespace qrl {
class CGpsUtility;
class CNmeaService;
class CQuorlanCommand;
class CQuorlanStartGpsUtility;
}  // namespace qrl

namespace gnx {

inline constexpr uint32_t kStartGpsColor = 0xD6BEB5;

// Page 0: where GPS data come from, and the start/stop button.
class CGpsSettingWnd : public CDialog {
 public:
  static constexpr uint32_t kTemplate = 809;
  static constexpr int32_t kReceiverRadio = 1023, kPortLabel = 1024, kPortList = 1025, kBaudLabel = 1026,
                           kBaudList = 1027, kEmulationRadio = 1028, kReplayLabel = 1030, kSpeedLabel = 1031,
                           kReplayEdit = 1032, kSpeedList = 1033, kReplayButton = 1034, kStartButton = 1035,
                           kTraceEdit = 1036, kStateBox = 1037, kTraceButton = 1038, kTraceLabel = 1039,
                           kStatePicture = 1087, kReceiverBox = 1089;
  // The state pictures: stopped, receiving, waiting for the first sentence, failed;
  // the second four from 130 dpi on.
  static constexpr int32_t kStateBitmaps[8] = {qrl::kBmpReceiverIdle,         qrl::kBmpReceiverReceiving,
                                               qrl::kBmpReceiverWaiting,      qrl::kBmpReceiverFailed,
                                               qrl::kBmpReceiverIdleLarge,    qrl::kBmpReceiverReceivingLarge,
                                               qrl::kBmpReceiverWaitingLarge, qrl::kBmpReceiverFailedLarge};
  // The speed list's delay factors as percentages, by entry.
  static constexpr int32_t kSpeedPercent[5] = {100, 50, 20, 10, 0};

  CGpsSettingWnd();
  ~CGpsSettingWnd() override;

  // Given by the tool window before the page is made.
  void SetGpsUtility(qrl::CGpsUtility* gps);
  // False, with nothing done, without a GPS utility.
  bool OnInitDialog() override;
  // The service's 1031 and 1032 while the page is its message window.
  int32_t OnWndMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  GNX_DECLARE_MESSAGE_MAP()

  // The characters after the last separator ("/"), cut before the first "." or blank.
  static CString MakeDisplayName(const CString& path);

  // The button's caption, the file names, the radio buttons, what may be changed now
  // and the state picture, by the service's state. Nothing unless the page is a window.
  void UpdateControls();
  void UpdateStatePicture();
  // The resource id of the state picture shown; 0 before the first.
  int32_t GetStateBitmapId() const { return m_StateBitmapId; }
  bool IsConnectFailed() const { return m_ConnectFailed != 0; }

  // --- handlers ---
  void OnStartStop();
  void OnReceiverMode();
  void OnEmulationMode();
  void OnChooseReplayFile();
  void OnChooseTraceFile();
  void OnPortChanged();
  void OnBaudChanged();
  void OnSpeedChanged();
  void OnVScroll(int code, int position, CWindow* bar);
  HBRUSH OnCtlColor(CCanvas* canvas, CWindow* control, UINT type);
  void OnSize(WPARAM type, uint32_t cx, uint32_t cy);

 private:
  qrl::CQuorlanStartGpsUtility* Tool() const;
  // The service's messages go to the GPS utility's callback window again.
  void HandBackService();
  void SetMode(bool emulation);
  // The file dialog for the replay or trace file (name in and out); true on OK.
  bool ChooseFile(bool toWrite, CString& name);
  void EnableItem(int32_t id, bool enable);

  CComboBox m_PortList;
  CComboBox m_BaudList;
  CComboBox m_SpeedList;
  CTextCtrl m_TraceEdit;
  CTextCtrl m_ReplayEdit;
  CString m_PortNames[10];
  CBitmap m_StateBitmaps[8];
  CString m_PortName;
  CPtr<qrl::CGpsUtility> m_GpsUtility;
  qrl::CNmeaService* m_NmeaService = nullptr;
  CString m_ReplayFileText;
  CString m_TraceFileText;
  uint8_t m_ConnectFailed = 0;
  CBrush m_BackgroundBrush;
  bool m_Busy = false;
  int32_t m_StateBitmapId = 0;
};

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

// Page 2: the satellites in view on a sky plot, a bar of signal strength for each of
// the first twelve, and the course on a dial.
class CSatelliteWnd : public CWindow {
 public:
  static constexpr uint32_t kMaxSatellites = qrl::TSatelliteList::kCapacity;
  static constexpr uint32_t kMaxBars = 12;

  CSatelliteWnd();
  ~CSatelliteWnd() override;

  // 1030 (the course of a position), 1034 (the satellites in view) and 1036 (a track
  // point); false for other commands and while the page is no window.
  bool DoCommand(qrl::CQuorlanCommand* command, CAnyObject* parameter);
  // Turns the dial to the course; FLT_MAX (no course) redraws it at the previous one.
  void SetCourse(double degrees);
  bool OnDraw(CCanvas* canvas) override;

  uint32_t GetSatelliteCount() const { return m_SatelliteCount; }
  double GetCourse() const { return m_Course; }
  const RECT& GetSkyRect() const { return m_SkyRect; }
  const RECT& GetBarRect() const { return m_BarRect; }
  const RECT& GetDialRect() const { return m_DialRect; }
  // Radii by the loaded pictures' width (80, 110, 220); 0 for any other.
  int32_t GetSkyRadius();
  double GetDialOuterRadius();
  double GetDialInnerRadius();
  GNX_DECLARE_MESSAGE_MAP()

  LRESULT OnCreate(LPARAM createStruct);
  void OnSize(WPARAM type, uint32_t cx, uint32_t cy);
  bool OnEraseBkgnd(CCanvas* canvas);

 private:
  void ShowSatellites(qrl::CSatteliteGpsData* record);
  // Repaints the area at once, erasing it first.
  void RefreshArea(const RECT& area);
  void DrawSkyBitmap(HDC dc);
  void DrawDialBitmap(HDC dc);
  void DrawSatellites(HDC dc);
  void DrawBars(HDC dc);
  void DrawBar(HDC dc, int32_t l, int32_t t, int32_t r, int32_t b, const qrl::TSatelliteInfo& entry);
  void DrawDial();
  // Loads the picture in place of the one held (whose handle is deleted).
  static void Load(CBitmap& bitmap, uint32_t id);
  // Text at (x, y) in the font, colour and background (opaque when background >= 0).
  void Out(HDC dc, CFont& font, const char16_t* text, int32_t x, int32_t y, uint32_t colour,
           int32_t background);

  uint32_t m_SatelliteCount = 0;
  qrl::TSatelliteInfo m_Satellites[kMaxSatellites] = {};
  double m_Course = 0;
  RECT m_SkyRect{}, m_BarRect{}, m_DialRect{};
  CBitmap m_SkyBitmap, m_DialBitmap;
  CFont m_LabelFont, m_ValueFont;
  CString m_Directions;
  CString m_Text;
  int32_t m_LabelCharWidth = 0, m_LabelCharHeight = 0, m_ValueCharWidth = 0, m_ValueCharHeight = 0;
};

class CQuorlanStartGpsUtilityWnd : public CWindow, public gnxsys::CTimeObserver {
 public:
  static constexpr int32_t kTabsID = 513, kSettingID = 809, kDataID = 2, kSatelliteID = 3;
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
  // The GPS commands go to the active page (the data or the satellite page); true.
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
  void OnTabChange(NMHDR* header, LRESULT* result);

 private:
  int32_t m_ActiveTab = 0;
  CGpsSettingWnd m_SettingWnd;
  CGpsDataWnd m_DataWnd;
  CSatelliteWnd m_SatelliteWnd;
  CTabWindow m_TabWnd;
};

}  // namespace gnx

namespace qrl {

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

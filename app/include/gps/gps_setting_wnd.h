// The GPS start tool's first page (dialog 809): where GPS data come from (a receiver on
// a port or a replayed file), the trace file, and the start/stop button with the state
// picture. It writes every choice into the reader service at once.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "gnx/ptr.h"
#include "gnx/string.h"
#include "gnxforms/combo_box.h"
#include "gnxforms/dialog.h"
#include "gnxforms/text_ctrl.h"
#include "gnxforms/window.h"
#include "gnxgraphics/bitmap.h"
#include "gnxgraphics/brush.h"
#include "shell/program_ids.h"

namespace qrl {
class CGpsUtility;
class CNmeaService;
class CQuorlanStartGpsUtility;
}  // namespace qrl

namespace gnx {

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
  // The service's 1031, 1032, kMsgReceiverLost and kMsgReceiverBack while the page is
  // its message window.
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
  // The state frame's caption: its own ("State"), or that the receiver is lost or back.
  // REQUIRES: the page is a window with its service.
  void UpdateStateTitle();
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
  // The state frame's own caption, in the interface language.
  CString m_StateTitle;
  uint8_t m_ConnectFailed = 0;
  CBrush m_BackgroundBrush;
  bool m_Busy = false;
  int32_t m_StateBitmapId = 0;
};

}  // namespace gnx

// The GPS start tool's settings page: the source of GPS data, the trace file, start and stop.
#include "gps/gps_setting_wnd.h"

#include <string>

#include "gnx/ptr_array.h"
#include "gnxgraphics/canvas.h"
#include "gnxgraphics/font.h"
#include "gnxsys/module_resources.h"
#include "gps/gps_utility.h"
#include "gps/nmea_service.h"
#include "gps/start_gps_utility.h"
#include "platform/controls.h"
#include "platform/gdi.h"
#include "platform/message_box.h"
#include "platform/painting.h"
#include "platform/window_position.h"
#include "shell/program_ids.h"
#include "shell/quorlan_command.h"
#include "shell/quorlan_dlg.h"
#include "shell/quorlan_file_dlg.h"
#include "shell/resource_instance.h"
#include "start_gps_common.h"

namespace gnx {

namespace {

// Lets the user choose between a live receiver and a replayed file, and starts or stops the NMEA
// service with that choice. Handlers write each choice straight to the service, and UpdateControls
// then derives the controls' state from it, so the page holds little state of its own. For a start
// made here the page becomes the service's handler; the first sentence or the closing message
// makes it hand the service back to the GPS utility's window. OnInitDialog fetches the service
// pointer, and the handlers do nothing until it is set.
constexpr UINT kClicked = 0;
constexpr int32_t kFirstSentence = qrl::kCmdGpsConnected, kSourceClosed = qrl::kCmdGpsDisconnected;
constexpr uint32_t kStartText = qrl::kStrStartReceiver, kStopText = qrl::kStrStopReceiver;
constexpr uint32_t kLostText = qrl::kStrReceiverLost, kBackText = qrl::kStrReceiverBack;
constexpr UINT kReceiverLost = qrl::CNmeaService::kMsgReceiverLost, kReceiverBack = qrl::CNmeaService::kMsgReceiverBack;
constexpr int32_t kScrollStep = 50;
constexpr const char16_t* kNmeaType = u"NMEA Text File (*.nmea)";
constexpr const char16_t* kNmeaMask = u"*.nmea";
constexpr const auto& kBaudRates = qrl::CNmeaService::kBaudRates;
// The replay speeds, each cut to its interface-language part as it is listed (the
// factors read the same in every language, but a text without parts cuts to nothing).
constexpr const char16_t* kSpeeds[] = {u"Реальная;Реальна;Real time", u"x2;x2;x2", u"x5;x5;x5", u"x10;x10;x10",
                                       u"Максимальная;Максимальна;Maximum"};

using startgps::kLargePicturesDpi;
using startgps::Screen;
using startgps::Text;
using startgps::TScreen;

// Case counts.
bool Same(const CString& a, const char16_t* b) { return std::u16string(Text(a)) == std::u16string(b ? b : u""); }

// A control that the dialog lacks is passed over, so the rest of the layout still happens.
void PlaceItem(HWND dialog, int32_t id, int32_t x, int32_t y, int32_t width, int32_t height) {
  if (const HWND item = ::GetDlgItem(dialog, id)) ::MoveWindow(item, x, y, width, height, TRUE);
}

}  // namespace

GNX_BEGIN_MESSAGE_MAP(CGpsSettingWnd, CDialog)
  GNX_ON_CONTROL(kClicked, CGpsSettingWnd::kStartButton, OnStartStop)
  GNX_ON_CONTROL(kClicked, CGpsSettingWnd::kReceiverRadio, OnReceiverMode)
  GNX_ON_CONTROL(kClicked, CGpsSettingWnd::kEmulationRadio, OnEmulationMode)
  GNX_ON_CONTROL(kClicked, CGpsSettingWnd::kReplayButton, OnChooseReplayFile)
  GNX_ON_CONTROL(kClicked, CGpsSettingWnd::kTraceButton, OnChooseTraceFile)
  GNX_ON_CONTROL(CBN_SELCHANGE, CGpsSettingWnd::kPortList, OnPortChanged)
  GNX_ON_CONTROL(CBN_SELCHANGE, CGpsSettingWnd::kBaudList, OnBaudChanged)
  GNX_ON_CONTROL(CBN_SELCHANGE, CGpsSettingWnd::kSpeedList, OnSpeedChanged)
  GNX_ON_MESSAGE(WM_VSCROLL, kSigScroll, OnVScroll)
  GNX_ON_MESSAGE(WM_CTLCOLOR, kSigCtlColor, OnCtlColor)
  GNX_ON_MESSAGE(WM_SIZE, kSigSize, OnSize)
GNX_END_MESSAGE_MAP()

CGpsSettingWnd::CGpsSettingWnd() {
  // Gives COM1 to COM10. OnInitDialog lists these texts and compares the service's port with them.
  for (int i = 0; i < 10; ++i) m_PortNames[i] = CString(u"COM") + CString(std::to_string(i + 1).c_str());
}

CGpsSettingWnd::~CGpsSettingWnd() = default;

// Must be called before the dialog is initialised: OnInitDialog fails without a utility.
void CGpsSettingWnd::SetGpsUtility(qrl::CGpsUtility* gps) { m_GpsUtility = gps; }

// Null when the owner is absent or of another type, so callers have to test the result.
qrl::CQuorlanStartGpsUtility* CGpsSettingWnd::Tool() const {
  return dynamic_cast<qrl::CQuorlanStartGpsUtility*>(GetOwner());
}

// Cuts a path to a short name for the edit fields: "/tracks/day one.nmea" loses everything up to
// the last slash, then stops at the first space or dot, leaving "day". The result cannot be turned
// back into the path.
CString CGpsSettingWnd::MakeDisplayName(const CString& path) {
  const char16_t* text = Text(path);
  const char16_t* start = text;
  for (const char16_t* c = text; *c; ++c)
    if (*c == u'/') start = c + 1;
  const char16_t* end = start;
  while (*end && *end != u'.' && *end != u' ') ++end;
  return CString(std::u16string(start, end).c_str());
}

bool CGpsSettingWnd::OnInitDialog() {
  if (!m_GpsUtility) return false;
  SetBackgroundColor(kStartGpsColor);
  m_BackgroundBrush.Create(CBrush::kSolid, static_cast<int32_t>(kStartGpsColor), 0);
  m_NmeaService = &m_GpsUtility->GetNmeaService();

  // The wrappers need their windows before the lists are filled below and before UpdateControls
  // writes the two edit fields.
  m_PortList.Attach(GetDlgItem(kPortList));
  m_BaudList.Attach(GetDlgItem(kBaudList));
  m_SpeedList.Attach(GetDlgItem(kSpeedList));
  m_TraceEdit.Attach(GetDlgItem(kTraceEdit));
  m_ReplayEdit.Attach(GetDlgItem(kReplayEdit));
  const uint32_t module = static_cast<uint32_t>(qrl::GetResourceInstance());
  // Four states in two sizes: slots 0 to 3 are the normal pictures and 4 to 7 the ones for high
  // screen resolution. A bitmap that fails to load leaves its slot unattached.
  for (int i = 0; i < 8; ++i)
    if (const uint32_t handle = gnxsys::_LoadBitmap(module, kStateBitmaps[i])) m_StateBitmaps[i].AttachHandle(handle);
  for (int32_t item : {kReceiverRadio, kEmulationRadio, kPortLabel, kBaudLabel, kTraceLabel, kReplayLabel, kSpeedLabel,
                       kStateBox, kReceiverBox})
    LocalizeDlgItemText(GetHandle(), item);
  // Read after the localizing loop, so the saved title is in the interface language.
  // UpdateStateTitle puts it back when there is no receiver news to show.
  CWindow::GetWindowTextW(GetDlgItem(kStateBox), m_StateTitle);
  for (int32_t item : {kReceiverRadio, kEmulationRadio})
    if (CWindow* radio = GetDlgItemCtrl(item)) {
      CFont* font = radio->GetFont();
      font->SetHeight(8);
      font->SetUnderlined(true);
      radio->SetFont(font);
    }
  for (int32_t item : {kPortLabel, kBaudLabel, kTraceLabel, kReplayLabel, kSpeedLabel})
    if (CWindow* label = GetDlgItemCtrl(item)) {
      CFont* font = label->GetFont();
      font->SetHeight(8);
      label->SetFont(font);
      label->SetBackgroundColor(kStartGpsColor);
    }

  // The frames fill their inside: below every other control, so the button and the
  // picture inside the state frame stay visible.
  for (int32_t item : {kStateBox, kReceiverBox})
    if (const HWND frame = GetDlgItem(item))
      ::SetWindowPos(frame, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);

  const CString& port = m_NmeaService->GetPort();
  // A port that matches no listed name shows the first entry, whereas an unmatched baud rate below
  // selects nothing (-1).
  int portIndex = 0;
  for (int i = 0; i < 10; ++i) {
    m_PortList.Append(Text(m_PortNames[i]), nullptr);
    if (Same(port, Text(m_PortNames[i]))) portIndex = i;
  }
  m_PortList.SetSelection(portIndex);
  const CString& baud = m_NmeaService->GetBaudRate();
  int baudIndex = -1;
  for (int i = 0; i < 12; ++i) {
    m_BaudList.Append(kBaudRates[i], nullptr);
    if (Same(baud, kBaudRates[i])) baudIndex = i;
  }
  m_BaudList.SetSelection(baudIndex);
  for (const char16_t* speed : kSpeeds) m_SpeedList.Append(InterfaceLanguagePart(CString(speed)).GetBuffer(), nullptr);
  int speedIndex = -1;
  // The stored number falls as the replay gets faster, and the division groups it by tens: 100 to
  // 109 is real time, 50 to 59 is x2, 20 to 29 is x5, 10 to 19 is x10 and 0 to 9 is maximum.
  // Anything else, such as 70, leaves the list without a selection.
  switch (static_cast<uint32_t>(m_NmeaService->GetEmulationSpeed()) / 10) {
    // clang-format off
    case 10: speedIndex = 0; break;
    case 5: speedIndex = 1; break;
    case 2: speedIndex = 2; break;
    case 1: speedIndex = 3; break;
    case 0: speedIndex = 4; break;
    default: break;
      // clang-format on
  }
  m_SpeedList.SetSelection(speedIndex);

  m_ReplayFileText = MakeDisplayName(m_NmeaService->GetEmulationFile());
  // The trace name appears only while recording is on, so an empty field means that nothing is
  // being recorded.
  if (m_NmeaService->IsTracing()) m_TraceFileText = MakeDisplayName(m_NmeaService->GetTraceFile());
  UpdateControls();
  return true;
}

void CGpsSettingWnd::EnableItem(int32_t id, bool enable) {
  if (const HWND item = GetDlgItem(id)) ::EnableWindow(item, enable ? TRUE : FALSE);
}

// Brings the whole page in line with the service. Call it after any change to the service's mode,
// run state or files; it returns early when the window or the service is not there yet.
void CGpsSettingWnd::UpdateControls() {
  if (!IsValidWindow() || !m_NmeaService) return;
  const bool running = m_NmeaService->IsRunning();
  const bool emulating = m_NmeaService->IsEmulation();
  UpdateStatePicture();
  ::SetWindowTextW(GetDlgItem(kStartButton), Text(qrl::LoadProgramString(running ? kStopText : kStartText)));
  ::SetWindowTextW(m_TraceEdit.GetHandle(), Text(m_TraceFileText));
  ::SetWindowTextW(m_ReplayEdit.GetHandle(), Text(m_ReplayFileText));
  ::SendMessageW(GetDlgItem(kReceiverRadio), BM_SETCHECK, emulating ? BST_UNCHECKED : BST_CHECKED, 0);
  ::SendMessageW(GetDlgItem(kEmulationRadio), BM_SETCHECK, emulating ? BST_CHECKED : BST_UNCHECKED, 0);
  for (int32_t id : {kReceiverRadio, kEmulationRadio}) EnableItem(id, !running);
  // Unlike the other inputs these do not depend on running, so a recording can be started or ended
  // while a live receiver is being read.
  for (int32_t id : {kTraceButton, kTraceEdit}) EnableItem(id, !emulating);
  // The replay inputs and the port inputs exclude each other, and both groups are locked while the
  // service runs.
  for (int32_t id : {kReplayButton, kSpeedList, kReplayEdit}) EnableItem(id, !running && emulating);
  for (int32_t id : {kPortList, kBaudList}) EnableItem(id, !running && !emulating);
}

// Picture 0 means stopped, 1 data arriving, 2 waiting for the first data, 3 a failed connection or
// a lost receiver. Waiting on a high-resolution screen gives 2 + 4 = 6.
void CGpsSettingWnd::UpdateStatePicture() {
  if (!IsValidWindow() || !m_NmeaService) return;
  int index = 0;
  // A failed attempt counts only while the service is stopped; once it runs, its own state
  // decides.
  if (!m_NmeaService->IsRunning()) index = m_ConnectFailed ? 3 : 0;
  else if (m_NmeaService->IsReceiverLost()) index = 3;
  else index = m_NmeaService->IsAwaitingData() ? 2 : 1;
  if (Screen().dpiX >= kLargePicturesDpi) index += 4;
  m_StateBitmapId = kStateBitmaps[index];
  ::SendMessageW(GetDlgItem(kStatePicture), STM_SETIMAGE, IMAGE_BITMAP_TYPE,
                 static_cast<LPARAM>(m_StateBitmaps[index].GetHandle()));
  UpdateStateTitle();
}

void CGpsSettingWnd::UpdateStateTitle() {
  // A receiver that went away while running, and its return: the frame round the state
  // says so until the receiver is stopped.
  const HWND frame = GetDlgItem(kStateBox);
  if (!frame) return;
  const bool running = m_NmeaService->IsRunning();
  CString title = m_StateTitle, shown;
  if (running && m_NmeaService->IsReceiverLost()) title = qrl::LoadProgramString(kLostText);
  else if (running && m_NmeaService->HasReceiverComeBack()) title = qrl::LoadProgramString(kBackText);
  CWindow::GetWindowTextW(frame, shown);
  // Every UpdateControls call ends up here, so an unchanged title must not rewrite and erase the
  // frame each time.
  if (shown.IsEqual(title, true)) return;
  ::SetWindowTextW(frame, Text(title));
  ::InvalidateRect(frame, nullptr, TRUE);
}

// Points the service back at the utility's callback window, together with that window's own fix
// copies and busy flag. Without this the page would go on receiving news meant for the utility.
void CGpsSettingWnd::HandBackService() {
  if (!m_NmeaService || !m_GpsUtility) return;
  CNmeaServiceCallBackWnd& back = m_GpsUtility->GetCallBackWnd();
  m_NmeaService->SetHandlers(&back, back.GetPositionCopy(), back.GetSatelliteCopy(), back.GetBusyFlag());
}

void CGpsSettingWnd::OnStartStop() {
  if (!m_NmeaService || !m_GpsUtility) return;
  CWaitCursor wait;
  qrl::CQuorlanStartGpsUtility* tool = Tool();
  if (m_NmeaService->IsRunning()) {
    m_NmeaService->Stop(true);
    // Tells the utility that the source has closed, which takes its state machine from tracing or
    // navigating to idle.
    qrl::CQuorlanCommand closed(nullptr, nullptr, kSourceClosed, nullptr);
    m_GpsUtility->OnCommand(&closed, nullptr);
    m_ConnectFailed = 0;
    if (tool) {
      tool->ToggleGpsStarted();
      tool->RebuildToolBar();
    }
  } else {
    // While it connects the page hears the service itself: its first sentence or its end.
    m_NmeaService->SetHandlers(this, nullptr, nullptr, &m_Busy);
    // Handlers and the waiting mark are set before Start, so the first sentence finds the page
    // listening and a closing message can be told apart as a failed connection.
    m_NmeaService->SetAwaitingData();
    m_GpsUtility->SetState(qrl::Connecting);
    // The utility's tick watches the attempt: in its connecting state it stops the service once
    // more than four seconds have run, and otherwise sets the timer again.
    m_GpsUtility->StartTimer(1000);
    if (m_NmeaService->Start()) {
      // The tool bar changes only after a successful start. After a failed one the page shows the
      // failure picture instead.
      if (tool) {
        tool->ToggleGpsStarted();
        tool->RebuildToolBar();
      }
    } else {
      // The GPS utility's next tick finds the service stopped and leaves connecting.
      m_ConnectFailed = 1;
    }
  }
  UpdateControls();
}

// Takes the service's news. Messages handled here return 1 with a zero result, and everything else
// goes on to CDialog.
int32_t CGpsSettingWnd::OnWndMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message == static_cast<UINT>(kFirstSentence)) {
    // Handed back before the utility is told, so fixes that follow go directly to its own window.
    // The command then moves it from connecting to tracing.
    HandBackService();
    if (m_GpsUtility) {
      qrl::CQuorlanCommand connected(nullptr, nullptr, kFirstSentence, nullptr);
      m_GpsUtility->OnCommand(&connected, nullptr);
    }
    UpdateControls();
    if (result) *result = 0;
    return 1;
  }
  // The reader posts the first sentence's news, then its fix, to the page; when it reads
  // on before the page has handed the service back, its next fixes come here too. Each
  // goes on to the GPS utility's window, which would otherwise not see the receiver's
  // first fixes at all: the reader offers a fix once, and a receiver that repeats it
  // gives no new one.
  if ((message == qrl::CNmeaService::kMsgPosition || message == qrl::CNmeaService::kMsgSatellites) && wParam &&
      m_GpsUtility) {
    CNmeaServiceCallBackWnd& back = m_GpsUtility->GetCallBackWnd();
    if (back.IsValidWindow()) back.SendMessageW(message, wParam, lParam);
    if (result) *result = 0;
    return 1;
  }
  // Only the picture and the frame title depend on this news, so the handlers stay where they are.
  if (message == kReceiverLost || message == kReceiverBack) {
    UpdateControls();
    if (result) *result = 0;
    return 1;
  }
  if (message == static_cast<UINT>(kSourceClosed)) {
    HandBackService();
    // Closing before the first sentence counts as a failed connection and shows picture 3; closing
    // after data has arrived is an ordinary end and shows picture 0.
    m_ConnectFailed = m_NmeaService && m_NmeaService->IsAwaitingData() ? 1 : 0;
    UpdateControls();
    if (result) *result = 0;
    return 1;
  }
  return CDialog::OnWndMessage(message, wParam, lParam, result);
}

void CGpsSettingWnd::SetMode(bool emulation) {
  if (!m_NmeaService) return;
  m_NmeaService->SetEmulation(emulation ? 1 : 0);
  // The failure belonged to the previous source, so a new choice clears the picture. Port and baud
  // changes do the same.
  m_ConnectFailed = 0;
  UpdateControls();
}

void CGpsSettingWnd::OnReceiverMode() { SetMode(false); }

void CGpsSettingWnd::OnEmulationMode() { SetMode(true); }

void CGpsSettingWnd::OnPortChanged() {
  if (!m_NmeaService) return;
  const int selection = m_PortList.GetSelection();
  // A negative index means that no line is selected, and the service then keeps its present port.
  if (selection < 0) return;
  m_PortName = m_PortList.GetString(selection);
  m_NmeaService->SetPort(m_PortName);
  m_ConnectFailed = 0;
  UpdateControls();
}

void CGpsSettingWnd::OnBaudChanged() {
  if (!m_NmeaService) return;
  const int selection = m_BaudList.GetSelection();
  if (selection < 0) return;
  // This member carries the port name in OnPortChanged and the baud text here, so it holds
  // whichever was picked last.
  m_PortName = m_BaudList.GetString(selection);
  m_NmeaService->SetBaudRate(m_PortName);
  m_ConnectFailed = 0;
  UpdateControls();
}

void CGpsSettingWnd::OnSpeedChanged() {
  if (!m_NmeaService) return;
  const int selection = m_SpeedList.GetSelection();
  // The index goes straight into the percent table, so it has to stay within the five listed
  // speeds. No other control depends on the speed, hence no UpdateControls.
  if (selection < 0 || selection > 4) return;
  m_NmeaService->SetEmulationSpeed(kSpeedPercent[selection]);
}

// Runs the file dialog on a copy of the name and writes the copy back only after OK, so a
// cancelled dialog leaves the caller's text untouched.
bool CGpsSettingWnd::ChooseFile(bool toWrite, CString& name) {
  CPtr<CPtrArray<CString>> types(new CPtrArray<CString>);
  types->Append(new CString(kNmeaType));
  types->Append(new CString(kNmeaMask));
  CPtr<CString> chosen(new CString(name));
  int32_t typeIndex = 0;
  bool ok = false;
  {
    // Saving may confirm an empty name: recording is then turned off.
    CQuorlanFileDlg dialog(toWrite ? CQuorlanFileDlg::kSaveMode : CQuorlanFileDlg::kOpenMode, toWrite, types.Get(),
                           chosen.Get(), &typeIndex);
    if (dialog.Create(reinterpret_cast<const char16_t*>(uintptr_t{CQuorlanFileDlg::kTemplate}), static_cast<HWND>(0), 0,
                      CDialog::kTopLevelDialog, qrl::GetResourceInstance())) {
      dialog.SetOwner(this);
      const TScreen screen = Screen();
      // Centres the dialog: 480 wide on a screen of 800 puts it at (800 - 480) / 2 = 160. The size
      // arguments are zero because SWP_NOSIZE ignores them.
      dialog.SetWindowPos((screen.width - dialog.GetWindowWidth()) / 2, (screen.height - dialog.GetWindowHeight()) / 2,
                          0, 0, nullptr, 0, SWP_NOSIZE | SWP_NOZORDER);
      ok = dialog.ShowModal() == IDOK;
      // The window may outlast the modal loop, so it is destroyed while the dialog object still
      // exists.
      if (dialog.IsValidWindow()) dialog.DestroyWindow();
    }
  }
  if (ok) name = *chosen;
  // The dialog was given pointers to the name and the type list, so both are released only after
  // the inner block has ended it.
  chosen.Remove();
  types->Clear();
  types.Remove();
  return ok;
}

void CGpsSettingWnd::OnChooseReplayFile() {
  if (!m_NmeaService) return;
  if (ChooseFile(false, m_ReplayFileText)) {
    // The service needs the name as the dialog returned it, so this comes before the text is
    // shortened for display.
    m_NmeaService->SetEmulationFile(m_ReplayFileText);
    m_ReplayFileText = MakeDisplayName(m_ReplayFileText);
  }
  UpdateControls();
}

void CGpsSettingWnd::OnChooseTraceFile() {
  if (!m_NmeaService) return;
  if (ChooseFile(true, m_TraceFileText)) {
    // Recording is switched off before the file name changes and comes on again only for a
    // non-empty name. Confirming an empty name therefore ends the recording.
    m_NmeaService->SetTracing(false);
    m_NmeaService->SetTraceFile(m_TraceFileText);
    if (!m_TraceFileText.IsEmpty()) {
      m_NmeaService->SetTracing(true);
      m_TraceFileText = MakeDisplayName(m_TraceFileText);
    }
  }
  UpdateControls();
}

// Gives the radio buttons and the two frames the page's own background brush; other controls keep
// what CDialog chose.
HBRUSH CGpsSettingWnd::OnCtlColor(CCanvas* canvas, CWindow* control, UINT type) {
  const HBRUSH brush = CDialog::OnCtlColor(canvas, control, type);
  if (!control) return brush;
  switch (control->GetID()) {
    case kReceiverRadio:
    case kEmulationRadio:
    case kStateBox:
    // clang-format off
    case kReceiverBox: return m_BackgroundBrush.GetHandle(canvas);
    default: return brush;
      // clang-format on
  }
}

void CGpsSettingWnd::OnVScroll(int code, int, CWindow*) {
  int minimum = 0, maximum = 0;
  GetScrollRange(kVertical, minimum, maximum);
  // No range means that the content fits and there is nothing to scroll.
  if (maximum <= 0) return;
  const int position = GetScrollPos(kVertical, false);
  int next = position;
  switch (code) {
    case SB_LINEUP:
    case SB_PAGEUP:
      if (position <= 0) return;
      // Steps stop at the ends of the range: from 30 a step up lands on 0, and with a maximum of
      // 120 a step down from 100 lands on 120.
      next = position - kScrollStep < 0 ? 0 : position - kScrollStep;
      break;
    case SB_LINEDOWN:
    case SB_PAGEDOWN:
      if (position >= maximum) return;
      next = position + kScrollStep > maximum ? maximum : position + kScrollStep;
      break;
    case SB_BOTTOM:
      // The content follows, as for the steps.
      next = maximum;
      break;
    default:
      return;
  }
  SetScrollPos(kVertical, next, true);
  // Moves the content by the distance really covered, not by the full step: from 100 to 120 it
  // goes up by 20, which keeps it in line with the scroll bar.
  ScrollWindow(0, position - next, nullptr);
}

void CGpsSettingWnd::OnSize(WPARAM, uint32_t cx, uint32_t cy) {
  // With no client area there is nothing to lay out, and the sums below would give negative
  // widths.
  if (cx == 0 || cy == 0) return;
  const HWND dialog = GetHandle();
  const TScreen screen = Screen();
  // Scales a length meant for 96 dpi, where adding 48 rounds to the nearest pixel: 3 at 120 dpi is
  // (360 + 48) / 96 = 4.
  const auto sx = [&](int32_t v) { return (v * screen.dpiX + 48) / 96; };
  const auto sy = [&](int32_t v) { return (v * screen.dpiY + 48) / 96; };
  const int32_t width = static_cast<int32_t>(cx);
  const RECT picture = ItemRect(dialog, kStatePicture);
  const int32_t pictureWidth = picture.right - picture.left, pictureHeight = picture.bottom - picture.top;
  // In portrait the state frame goes below the inputs; in landscape it stands to their right.
  if (screen.width < screen.height) {
    FitDlgItemToClientWidth(dialog, kReceiverBox);
    const RECT box = ItemRect(dialog, kReceiverBox);
    const int32_t margin = box.left;
    const RECT port = ItemRect(dialog, kPortList);
    // One shift for the whole group, so its columns keep their spacing: width 480, margin 10 and a
    // port list ending at 300 give 170. Measured from the present position, a second call at the
    // same width gives 0.
    const int32_t dx = width - margin - port.right;
    for (int32_t id : {kPortList, kPortLabel, kBaudLabel, kBaudList, kTraceButton, kTraceEdit, kTraceLabel,
                       kReplayButton, kReplayEdit, kReplayLabel, kSpeedLabel, kSpeedList})
      OffsetDlgItem(dialog, dx, 0, id);
    for (int32_t id : {kTraceLabel, kReplayLabel}) {
      const RECT label = ItemRect(dialog, id);
      // These two labels are stretched to the left edge, while their already shifted right edge
      // stays where it is.
      PlaceItem(dialog, id, sx(5), label.top, label.right - sx(5), label.bottom - label.top);
    }
    // Measured after the shift, because the state frame hangs below the speed list.
    const RECT speed = ItemRect(dialog, kSpeedList);
    const int32_t boxTop = speed.bottom + sy(5), boxHeight = pictureHeight + sy(20);
    PlaceItem(dialog, kStateBox, margin, boxTop, width - 2 * margin, boxHeight);
    const int32_t buttonHeight = sy(25);
    // Centred in the frame, then lowered a little: at 96 dpi a frame 80 high puts the button (80 -
    // 25) / 2 + 3 = 30 below the frame's top.
    PlaceItem(dialog, kStartButton, margin + sx(20), boxTop + (boxHeight - buttonHeight) / 2 + sy(3), sx(100),
              buttonHeight);
    PlaceItem(dialog, kStatePicture, width - margin - sx(20) - pictureWidth,
              boxTop + (boxHeight - pictureHeight) / 2 + sy(3), pictureWidth, pictureHeight);
  } else {
    const RECT port = ItemRect(dialog, kPortList);
    const RECT radio = ItemRect(dialog, kReceiverRadio);
    const RECT speed = ItemRect(dialog, kSpeedList);
    const int32_t boxLeft = port.right + sx(2), boxTop = radio.top - sy(3);
    // The frame spans the height from the receiver radio button to the speed list, and its width
    // leaves an equal gap on both sides.
    const int32_t boxWidth = width - port.right - sx(4), boxHeight = speed.bottom - radio.top + sy(3);
    PlaceItem(dialog, kStateBox, boxLeft, boxTop, boxWidth, boxHeight);
    PlaceItem(dialog, kStartButton, boxLeft + sx(10), boxTop + sy(25), boxWidth - sx(20), sy(20));
    PlaceItem(dialog, kStatePicture, boxLeft + (boxWidth - pictureWidth) / 2,
              boxTop + boxHeight - sy(10) - pictureHeight, pictureWidth, pictureHeight);
  }
  for (int32_t id : {kReceiverRadio, kEmulationRadio})
    if (const HWND item = GetDlgItem(id)) ::ShowWindow(item, SW_SHOW);
  // Hidden in both orientations. Portrait still uses its rectangle, as the source of the margin.
  if (const HWND box = GetDlgItem(kReceiverBox)) ::ShowWindow(box, SW_HIDE);
}

}  // namespace gnx

#include "gps/start_gps_utility.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include <cfloat>

#include "gnxgraphics/canvas.h"
#include "gnx/lock.h"
#include "gnxgraphics/font.h"
#include "gnx/message.h"
#include "gnx/ptr_array.h"
#include "gnxgraphics/rect.h"
#include "gnxsys/module_resources.h"
#include "gps/gps_utility.h"
#include "platform/controls.h"
#include "platform/gdi.h"
#include "platform/gdi/window_dc.h"
#include "platform/message_box.h"
#include "platform/window_position.h"
#include "gps/nmea_parser.h"
#include "gps/nmea_service.h"
#include "gps/gps_data.h"
#include "gps/gps_display_options.h"
#include "tracks/track_manager.h"
#include "tracks/track_point.h"
#include "platform/gdi/sys_color.h"
#include "shell/container_frame.h"
#include "shell/program_ids.h"
#include "shell/quorlan_command.h"
#include "shell/quorlan_dlg.h"
#include "shell/quorlan_file_dlg.h"
#include "shell/resource_instance.h"
#include "shell/window_background.h"

#include "shell/tool_messages.h"

namespace gnx {

namespace {

constexpr UINT kClicked = 0;
constexpr int32_t kFirstSentence = qrl::kCmdGpsConnected, kSourceClosed = qrl::kCmdGpsDisconnected;
constexpr uint32_t kStartText = qrl::kStrStartReceiver, kStopText = qrl::kStrStopReceiver;
constexpr uint32_t kSettingTab = qrl::kStrGpsTitle, kDataTab = qrl::kStrGpsData, kSatelliteTab = qrl::kStrSatellites;
constexpr auto kPageBorder = static_cast<TBorderStyle>(5);
constexpr int32_t kScrollStep = 50;
constexpr int32_t kLargePicturesDpi = 130;
constexpr int32_t kPositionCommand = qrl::kCmdPosition, kTrackPointCommand = qrl::kCmdTrackPoint;
constexpr uint32_t kLocationText = qrl::kStrLocation;
constexpr uint32_t kRowTexts[5] = {qrl::kStrLatitude, qrl::kStrLongitude, qrl::kStrHeight, qrl::kStrTime,
                                   qrl::kStrSpeed};
constexpr int32_t kDataRowHeight = 18, kLabelColumnWidth = 100;
constexpr auto kDataAlignment = static_cast<CFont::TAlignment>(9);
constexpr const char16_t* kNmeaType = u"NMEA Text File (*.nmea)";
constexpr const char16_t* kNmeaMask = u"*.nmea";
constexpr const auto& kBaudRates = qrl::CNmeaService::kBaudRates;
// The replay speeds, each cut to its interface-language part as it is listed (the
// factors read the same in every language, but a text without parts cuts to nothing).
constexpr const char16_t* kSpeeds[] = {u"Реальная;Реальна;Real time", u"x2;x2;x2", u"x5;x5;x5", u"x10;x10;x10",
                                       u"Максимальная;Максимальна;Maximum"};

// The screen as it is now (tests change it within one process).
struct TScreen {
  int32_t dpiX = 96, dpiY = 96, width = 0, height = 0;
};
TScreen Screen() {
  TScreen s;
  HDC dc = GetDC(0);
  s.dpiX = GetDeviceCaps(dc, LOGPIXELSX);
  s.dpiY = GetDeviceCaps(dc, LOGPIXELSY);
  s.width = GetDeviceCaps(dc, HORZRES);
  s.height = GetDeviceCaps(dc, VERTRES);
  ReleaseDC(0, dc);
  return s;
}

const char16_t* Text(const CString& text) { return text.GetBuffer() ? text.GetBuffer() : u""; }
// Case counts.
bool Same(const CString& a, const char16_t* b) { return std::u16string(Text(a)) == std::u16string(b ? b : u""); }

void PlaceItem(HWND dialog, int32_t id, int32_t x, int32_t y, int32_t width, int32_t height) {
  if (const HWND item = ::GetDlgItem(dialog, id)) ::MoveWindow(item, x, y, width, height, TRUE);
}

}  // namespace

// --- the settings page ---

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
  for (int i = 0; i < 10; ++i) m_PortNames[i] = CString(u"COM") + CString(std::to_string(i + 1).c_str());
}

CGpsSettingWnd::~CGpsSettingWnd() = default;

void CGpsSettingWnd::SetGpsUtility(qrl::CGpsUtility* gps) { m_GpsUtility = gps; }

qrl::CQuorlanStartGpsUtility* CGpsSettingWnd::Tool() const {
  return dynamic_cast<qrl::CQuorlanStartGpsUtility*>(GetOwner());
}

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

  m_PortList.Attach(GetDlgItem(kPortList));
  m_BaudList.Attach(GetDlgItem(kBaudList));
  m_SpeedList.Attach(GetDlgItem(kSpeedList));
  m_TraceEdit.Attach(GetDlgItem(kTraceEdit));
  m_ReplayEdit.Attach(GetDlgItem(kReplayEdit));
  const uint32_t module = static_cast<uint32_t>(qrl::GetResourceInstance());
  for (int i = 0; i < 8; ++i)
    if (const uint32_t handle = gnxsys::_LoadBitmap(module, kStateBitmaps[i])) m_StateBitmaps[i].AttachHandle(handle);
  for (int32_t item : {kReceiverRadio, kEmulationRadio, kPortLabel, kBaudLabel, kTraceLabel, kReplayLabel,
                       kSpeedLabel, kStateBox, kReceiverBox})
    LocalizeDlgItemText(GetHandle(), item);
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
  switch (static_cast<uint32_t>(m_NmeaService->GetEmulationSpeed()) / 10) {
    case 10: speedIndex = 0; break;
    case 5: speedIndex = 1; break;
    case 2: speedIndex = 2; break;
    case 1: speedIndex = 3; break;
    case 0: speedIndex = 4; break;
    default: break;
  }
  m_SpeedList.SetSelection(speedIndex);

  m_ReplayFileText = MakeDisplayName(m_NmeaService->GetEmulationFile());
  if (m_NmeaService->IsTracing()) m_TraceFileText = MakeDisplayName(m_NmeaService->GetTraceFile());
  UpdateControls();
  return true;
}

void CGpsSettingWnd::EnableItem(int32_t id, bool enable) {
  if (const HWND item = GetDlgItem(id)) ::EnableWindow(item, enable ? TRUE : FALSE);
}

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
  for (int32_t id : {kTraceButton, kTraceEdit}) EnableItem(id, !emulating);
  for (int32_t id : {kReplayButton, kSpeedList, kReplayEdit}) EnableItem(id, !running && emulating);
  for (int32_t id : {kPortList, kBaudList}) EnableItem(id, !running && !emulating);
}

void CGpsSettingWnd::UpdateStatePicture() {
  if (!IsValidWindow() || !m_NmeaService) return;
  int index = 0;
  if (!m_NmeaService->IsRunning())
    index = m_ConnectFailed ? 3 : 0;
  else
    index = m_NmeaService->IsAwaitingData() ? 2 : 1;
  if (Screen().dpiX >= kLargePicturesDpi) index += 4;
  m_StateBitmapId = kStateBitmaps[index];
  ::SendMessageW(GetDlgItem(kStatePicture), STM_SETIMAGE, IMAGE_BITMAP_TYPE,
                 static_cast<LPARAM>(m_StateBitmaps[index].GetHandle()));
}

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
    m_NmeaService->SetAwaitingData();
    m_GpsUtility->SetState(qrl::Connecting);
    m_GpsUtility->StartTimer(1000);
    if (m_NmeaService->Start()) {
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

int32_t CGpsSettingWnd::OnWndMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message == static_cast<UINT>(kFirstSentence)) {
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
  if (message == static_cast<UINT>(kSourceClosed)) {
    HandBackService();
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
  m_ConnectFailed = 0;
  UpdateControls();
}

void CGpsSettingWnd::OnReceiverMode() { SetMode(false); }

void CGpsSettingWnd::OnEmulationMode() { SetMode(true); }

void CGpsSettingWnd::OnPortChanged() {
  if (!m_NmeaService) return;
  const int selection = m_PortList.GetSelection();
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
  m_PortName = m_BaudList.GetString(selection);
  m_NmeaService->SetBaudRate(m_PortName);
  m_ConnectFailed = 0;
  UpdateControls();
}

void CGpsSettingWnd::OnSpeedChanged() {
  if (!m_NmeaService) return;
  const int selection = m_SpeedList.GetSelection();
  if (selection < 0 || selection > 4) return;
  m_NmeaService->SetEmulationSpeed(kSpeedPercent[selection]);
}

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
      dialog.SetWindowPos((screen.width - dialog.GetWindowWidth()) / 2, (screen.height - dialog.GetWindowHeight()) / 2,
                          0, 0, nullptr, 0, SWP_NOSIZE | SWP_NOZORDER);
      ok = dialog.ShowModal() == IDOK;
      if (dialog.IsValidWindow()) dialog.DestroyWindow();
    }
  }
  if (ok) name = *chosen;
  chosen.Remove();
  types->Clear();
  types.Remove();
  return ok;
}

void CGpsSettingWnd::OnChooseReplayFile() {
  if (!m_NmeaService) return;
  if (ChooseFile(false, m_ReplayFileText)) {
    m_NmeaService->SetEmulationFile(m_ReplayFileText);
    m_ReplayFileText = MakeDisplayName(m_ReplayFileText);
  }
  UpdateControls();
}

void CGpsSettingWnd::OnChooseTraceFile() {
  if (!m_NmeaService) return;
  if (ChooseFile(true, m_TraceFileText)) {
    m_NmeaService->SetTracing(false);
    m_NmeaService->SetTraceFile(m_TraceFileText);
    if (!m_TraceFileText.IsEmpty()) {
      m_NmeaService->SetTracing(true);
      m_TraceFileText = MakeDisplayName(m_TraceFileText);
    }
  }
  UpdateControls();
}

HBRUSH CGpsSettingWnd::OnCtlColor(CCanvas* canvas, CWindow* control, UINT type) {
  const HBRUSH brush = CDialog::OnCtlColor(canvas, control, type);
  if (!control) return brush;
  switch (control->GetID()) {
    case kReceiverRadio:
    case kEmulationRadio:
    case kStateBox:
    case kReceiverBox: return m_BackgroundBrush.GetHandle(canvas);
    default: return brush;
  }
}

void CGpsSettingWnd::OnVScroll(int code, int, CWindow*) {
  int minimum = 0, maximum = 0;
  GetScrollRange(kVertical, minimum, maximum);
  if (maximum <= 0) return;
  const int position = GetScrollPos(kVertical, false);
  int next = position;
  switch (code) {
    case SB_LINEUP:
    case SB_PAGEUP:
      if (position <= 0) return;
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
    default: return;
  }
  SetScrollPos(kVertical, next, true);
  ScrollWindow(0, position - next, nullptr);
}

void CGpsSettingWnd::OnSize(WPARAM, uint32_t cx, uint32_t cy) {
  if (cx == 0 || cy == 0) return;
  const HWND dialog = GetHandle();
  const TScreen screen = Screen();
  const auto sx = [&](int32_t v) { return (v * screen.dpiX + 48) / 96; };
  const auto sy = [&](int32_t v) { return (v * screen.dpiY + 48) / 96; };
  const int32_t width = static_cast<int32_t>(cx);
  const RECT picture = ItemRect(dialog, kStatePicture);
  const int32_t pictureWidth = picture.right - picture.left, pictureHeight = picture.bottom - picture.top;
  if (screen.width < screen.height) {
    FitDlgItemToClientWidth(dialog, kReceiverBox);
    const RECT box = ItemRect(dialog, kReceiverBox);
    const int32_t margin = box.left;
    const RECT port = ItemRect(dialog, kPortList);
    const int32_t dx = width - margin - port.right;
    for (int32_t id : {kPortList, kPortLabel, kBaudLabel, kBaudList, kTraceButton, kTraceEdit, kTraceLabel,
                       kReplayButton, kReplayEdit, kReplayLabel, kSpeedLabel, kSpeedList})
      OffsetDlgItem(dialog, dx, 0, id);
    for (int32_t id : {kTraceLabel, kReplayLabel}) {
      const RECT label = ItemRect(dialog, id);
      PlaceItem(dialog, id, sx(5), label.top, label.right - sx(5), label.bottom - label.top);
    }
    const RECT speed = ItemRect(dialog, kSpeedList);
    const int32_t boxTop = speed.bottom + sy(5), boxHeight = pictureHeight + sy(20);
    PlaceItem(dialog, kStateBox, margin, boxTop, width - 2 * margin, boxHeight);
    const int32_t buttonHeight = sy(25);
    PlaceItem(dialog, kStartButton, margin + sx(20), boxTop + (boxHeight - buttonHeight) / 2 + sy(3), sx(100),
              buttonHeight);
    PlaceItem(dialog, kStatePicture, width - margin - sx(20) - pictureWidth,
              boxTop + (boxHeight - pictureHeight) / 2 + sy(3), pictureWidth, pictureHeight);
  } else {
    const RECT port = ItemRect(dialog, kPortList);
    const RECT radio = ItemRect(dialog, kReceiverRadio);
    const RECT speed = ItemRect(dialog, kSpeedList);
    const int32_t boxLeft = port.right + sx(2), boxTop = radio.top - sy(3);
    const int32_t boxWidth = width - port.right - sx(4), boxHeight = speed.bottom - radio.top + sy(3);
    PlaceItem(dialog, kStateBox, boxLeft, boxTop, boxWidth, boxHeight);
    PlaceItem(dialog, kStartButton, boxLeft + sx(10), boxTop + sy(25), boxWidth - sx(20), sy(20));
    PlaceItem(dialog, kStatePicture, boxLeft + (boxWidth - pictureWidth) / 2,
              boxTop + boxHeight - sy(10) - pictureHeight, pictureWidth, pictureHeight);
  }
  for (int32_t id : {kReceiverRadio, kEmulationRadio})
    if (const HWND item = GetDlgItem(id)) ::ShowWindow(item, SW_SHOW);
  if (const HWND box = GetDlgItem(kReceiverBox)) ::ShowWindow(box, SW_HIDE);
}

// --- the data and satellite pages ---

GNX_BEGIN_MESSAGE_MAP(CGpsDataWnd, CWindow)
  GNX_ON_MESSAGE(WM_CREATE, kSigCreate, OnCreate)
  GNX_ON_MESSAGE(WM_SIZE, kSigSize, OnSize)
  GNX_ON_MESSAGE(WM_ERASEBKGND, kSigEraseBkgnd, OnEraseBkgnd)
GNX_END_MESSAGE_MAP()

CGpsDataWnd::CGpsDataWnd() = default;
CGpsDataWnd::~CGpsDataWnd() = default;

LRESULT CGpsDataWnd::OnCreate(LPARAM createStruct) {
  if (CWindow::OnCreate(createStruct) < 0) return -1;
  SetBackgroundColor(kStartGpsColor);
  SetText(Text(qrl::LoadProgramString(kLocationText)));
  const TScreen screen = Screen();
  const int32_t rowHeight = (kDataRowHeight * screen.dpiY + 48) / 96;
  m_Grid.Create(nullptr, this, kGridID);
  TGridColor colours;
  m_Grid.GetGridColor(colours);
  colours.GridLineColor = static_cast<uint32_t>(::GetSysColor(COLOR_BTNFACE));
  m_Grid.SetGridColor(colours);
  m_Grid.SetGridLines(true);
  m_Grid.EnableRowResize(false);
  // Column 0 holds the labels: no numbered row header either.
  m_Grid.SetColHeader(false);
  m_Grid.SetRowHeader(false);
  m_Grid.SetColumnCount(2);
  m_Grid.SetRowCount(5);
  // Every row as high as the first: the grid is sized for five such rows.
  for (int32_t row = 0; row < 5; ++row) m_Grid.SetRowHeight(row, rowHeight);
  m_Grid.SetFittingColumn(kValueColumn);
  for (int32_t col : {0, 1}) m_Grid.SetColumnAlignment(col, kDataAlignment);
  m_Grid.SetColumnWidth(0, (kLabelColumnWidth * screen.dpiX + 48) / 96, false);
  m_Grid.GetMemoryFont()->SetHeight(8);
  m_Grid.GetMemoryFont()->SetBold(true);
  for (int32_t row = 0; row < 5; ++row)
    m_Grid.SetCellText(row, 0, Text(qrl::LoadProgramString(kRowTexts[row])));
  m_Grid.AutoSizeColumn(0);
  if (m_GpsUtility)
    if (qrl::CTrackPoint* point = m_GpsUtility->GetTrackManager().GetCurrentTrackPoint())
      Show(point->m_Time, point->m_Latitude, point->m_Longitude, point->GetElevation(), point->GetSpeed());
  return 1;
}

void CGpsDataWnd::OnSize(WPARAM type, uint32_t cx, uint32_t cy) {
  if (cx >= 1 && cy >= 1 && m_Grid.IsValidWindow()) {
    const TScreen screen = Screen();
    const auto sx = [&](int32_t v) { return (v * screen.dpiX + 48) / 96; };
    const auto sy = [&](int32_t v) { return (v * screen.dpiY + 48) / 96; };
    // The page's whole height: the five rows and the grid's frame never need a scroll
    // bar, whose room would hide the last row.
    m_Grid.Move(sx(4), sy(4), static_cast<int32_t>(cx) - sx(8),
                std::max(5 * sy(kDataRowHeight) + 4, static_cast<int32_t>(cy) - sy(8)), true);
  }
  CWindow::OnSize(type, cx, cy);
}

bool CGpsDataWnd::OnEraseBkgnd(CCanvas* canvas) {
  qrl::FillBackground(this, canvas, kStartGpsColor);
  return true;
}

void CGpsDataWnd::SetValue(int32_t row) { m_Grid.SetCellText(row, kValueColumn, Text(m_Text)); }

void CGpsDataWnd::Show(const CTimestamp& time, double latitude, double longitude, float elevation,
                       float speed) {
  if (!m_GpsUtility) return;
  const qrl::TGpsDisplayOptions& options = m_GpsUtility->GetDisplayOptions();
  if (time.IsDefinite()) options.FormatTime(time, m_Text), SetValue(kTimeRow);
  if (latitude != DBL_MAX) options.FormatLatitude(latitude, m_Text), SetValue(kLatitudeRow);
  if (longitude != DBL_MAX) options.FormatLongitude(longitude, m_Text), SetValue(kLongitudeRow);
  if (elevation != FLT_MAX) options.FormatAltitude(elevation, m_Text), SetValue(kHeightRow);
  if (speed != FLT_MAX) options.FormatSpeed(speed, m_Text), SetValue(kSpeedRow);
  m_Grid.Refresh(true, static_cast<CRect*>(nullptr));
}

bool CGpsDataWnd::DoCommand(qrl::CQuorlanCommand* command, CAnyObject* parameter) {
  if (!command || !IsValidWindow()) return false;
  switch (command->GetCommandId()) {
    case kPositionCommand: {
      auto* fix = dynamic_cast<qrl::CCoordGpsData*>(parameter);
      if (!fix) return false;
      // The reader thread writes the record under its class lock.
      gnx::CLock lock(*fix->GetClassMutex());
      Show(fix->m_Time, fix->m_Latitude, fix->m_Longitude, fix->m_Elevation, fix->m_Speed);
      return true;
    }
    case kTrackPointCommand: {
      auto* point = dynamic_cast<qrl::CTrackPoint*>(parameter);
      if (!point) return false;
      Show(point->m_Time, point->m_Latitude, point->m_Longitude, point->GetElevation(), point->GetSpeed());
      return true;
    }
    default: return false;
  }
}

namespace {

constexpr int32_t kSatellitesCommand = 1034;
constexpr uint32_t kDirectionsText = qrl::kStrCompassPoints;
constexpr uint32_t kUsedColour = 0xC00000, kUnusedColour = 0x808080;
constexpr uint32_t kBarFrameColour = 0x7F7F7F, kBarAreaColour = 0xE7F3F7;
// Pictures by size (80, 110, 220 pixels): the sky plot per language, the dial.
constexpr uint32_t kSkyBitmaps[3][3] = {{qrl::kBmpSkyRu80, qrl::kBmpSkyUk80, qrl::kBmpSkyEn80},
                                        {qrl::kBmpSkyRu110, qrl::kBmpSkyUk110, qrl::kBmpSkyEn110},
                                        {qrl::kBmpSkyRu220, qrl::kBmpSkyUk220, qrl::kBmpSkyEn220}};
constexpr uint32_t kDialBitmaps[3] = {qrl::kBmpDial80, qrl::kBmpDial110, qrl::kBmpDial220};
constexpr double kPi = 3.14159265358979323846;

int32_t Round(double v) { return static_cast<int32_t>(std::lround(v)); }

std::u16string Number(const char* format, double value, bool integral) {
  char buffer[32];
  if (integral)
    std::snprintf(buffer, sizeof buffer, format, static_cast<int>(value));
  else
    std::snprintf(buffer, sizeof buffer, format, value);
  return std::u16string(buffer, buffer + std::strlen(buffer));
}

TLongRect Long(const RECT& r) {
  TLongRect l;
  l.MinX = r.left, l.MinY = r.top, l.MaxX = r.right, l.MaxY = r.bottom;
  return l;
}

std::u16string Prn(uint32_t prn) { return Number(prn < 10 ? "0%d" : "%d", prn, true); }

// The text's extent in the font on the screen.
SIZE Extent(CFont& font, const char16_t* text) {
  SIZE size{};
  HDC dc = GetDC(0);
  const HGDIOBJ old = SelectObject(dc, static_cast<HGDIOBJ>((font.GetHandle(nullptr, false))));
  GetTextExtentPoint32W(dc, text, static_cast<int>(std::char_traits<char16_t>::length(text)), &size);
  SelectObject(dc, old);
  ReleaseDC(0, dc);
  return size;
}

}  // namespace

GNX_BEGIN_MESSAGE_MAP(CSatelliteWnd, CWindow)
  GNX_ON_MESSAGE(WM_CREATE, kSigCreate, OnCreate)
  GNX_ON_MESSAGE(WM_SIZE, kSigSize, OnSize)
  GNX_ON_MESSAGE(WM_ERASEBKGND, kSigEraseBkgnd, OnEraseBkgnd)
GNX_END_MESSAGE_MAP()

CSatelliteWnd::CSatelliteWnd() = default;

CSatelliteWnd::~CSatelliteWnd() {
  // The pictures are held without owning their handles.
  for (CBitmap* bitmap : {&m_SkyBitmap, &m_DialBitmap})
    if (const uint32_t handle = bitmap->DetachHandle()) DeleteObject(static_cast<HGDIOBJ>((handle)));
}

void CSatelliteWnd::Load(CBitmap& bitmap, uint32_t id) {
  if (const uint32_t old = bitmap.DetachHandle()) DeleteObject(static_cast<HGDIOBJ>((old)));
  if (const uint32_t handle = gnxsys::_LoadBitmap(static_cast<uint32_t>(qrl::GetResourceInstance()), id))
    bitmap.AttachHandle(handle);
}

LRESULT CSatelliteWnd::OnCreate(LPARAM createStruct) {
  if (CWindow::OnCreate(createStruct) < 0) return -1;
  SetBackgroundColor(kStartGpsColor);
  SetText(Text(qrl::LoadProgramString(kSatelliteTab)));
  m_LabelFont.SetName(u"Tahoma");
  m_LabelFont.SetBold(true);
  m_ValueFont.SetName(u"Tahoma");
  m_Directions = qrl::LoadProgramString(kDirectionsText);
  m_Course = 0;
  return 1;
}

int32_t CSatelliteWnd::GetSkyRadius() {
  switch (m_SkyBitmap.GetWidth()) {
    case 80: return 34;
    case 110: return 46;
    case 220: return 94;
    default: return 0;
  }
}

double CSatelliteWnd::GetDialOuterRadius() {
  switch (m_DialBitmap.GetWidth()) {
    case 80: return 40;
    case 110: return 55;
    case 220: return 110;
    default: return 0;
  }
}

double CSatelliteWnd::GetDialInnerRadius() {
  switch (m_DialBitmap.GetWidth()) {
    case 80: return 24;
    case 110: return 35;
    case 220: return 71;
    default: return 0;
  }
}

void CSatelliteWnd::OnSize(WPARAM type, uint32_t cx, uint32_t cy) {
  CWindow::OnSize(type, cx, cy);
  if (cx == 0 || cy == 0) return;
  const TScreen screen = Screen();
  const auto sx = [&](int32_t v) { return (v * screen.dpiX + 48) / 96; };
  const auto sy = [&](int32_t v) { return (v * screen.dpiY + 48) / 96; };
  int size = 2;
  if (screen.dpiY < kLargePicturesDpi) {
    if (screen.height < 300)
      size = 0;
    else if (screen.height < 350)
      size = 1;
  }
  const int32_t language = std::clamp(CAnyObject::GetLangID(), 0, 2);
  Load(m_SkyBitmap, kSkyBitmaps[size][language]);
  Load(m_DialBitmap, kDialBitmaps[size]);
  const int32_t W = static_cast<int32_t>(cx), H = static_cast<int32_t>(cy);
  const int32_t w = m_SkyBitmap.GetWidth(), h = m_SkyBitmap.GetHeight(), M = W / 2;
  m_SkyRect = RECT{(M - w) / 2, sy(5), (M - w) / 2 + w, sy(5) + h};
  m_DialRect = RECT{M + (M - w) / 2, sy(5), M + (M - w) / 2 + w, sy(5) + h};
  const int32_t bottom = H - sy(2);
  int32_t top = bottom - 80;
  if (screen.dpiY >= kLargePicturesDpi) top = W < H ? bottom - sy(80) : m_SkyRect.bottom + sy(5);
  m_BarRect = RECT{sx(2), top, W - sx(2), bottom};
  HDC dc = GetDC(GetHandle());
  const int32_t points = CFont::GetHeightInPunkts(static_cast<uint32_t>(dc), w / 14);
  m_LabelFont.SetHeight(std::max(points, 6));
  m_ValueFont.SetHeight(points);
  const SIZE label = Extent(m_LabelFont, u"0"), value = Extent(m_ValueFont, u"0");
  m_LabelCharWidth = label.cx, m_LabelCharHeight = label.cy;
  m_ValueCharWidth = value.cx, m_ValueCharHeight = value.cy;
  DrawDialBitmap(dc);
  DrawSkyBitmap(dc);
  ReleaseDC(GetHandle(), dc);
  Refresh(true, static_cast<CRect*>(nullptr));
}

bool CSatelliteWnd::OnEraseBkgnd(CCanvas* canvas) {
  qrl::FillBackground(this, canvas, kStartGpsColor);
  return true;
}

bool CSatelliteWnd::OnDraw(CCanvas* canvas) {
  if (!m_SkyBitmap.IsValid() || !canvas) return true;
  const HDC dc = static_cast<HDC>((canvas->GetDevice()));
  DrawBars(dc);
  DrawSkyBitmap(dc);
  DrawSatellites(dc);
  DrawDialBitmap(dc);
  DrawDial();
  return true;
}

void CSatelliteWnd::Out(HDC dc, CFont& font, const char16_t* text, int32_t x, int32_t y, uint32_t colour,
                        int32_t background) {
  const HGDIOBJ old = SelectObject(dc, static_cast<HGDIOBJ>((font.GetHandle(nullptr, false))));
  SetTextColor(dc, colour);
  if (background >= 0) {
    SetBkMode(dc, OPAQUE);
    SetBkColor(dc, static_cast<COLORREF>(background));
  } else {
    SetBkMode(dc, TRANSPARENT);
  }
  ExtTextOutW(dc, x, y, 0, nullptr, text, static_cast<UINT>(std::char_traits<char16_t>::length(text)), nullptr);
  SelectObject(dc, old);
}

void CSatelliteWnd::DrawSkyBitmap(HDC dc) {
  if (!m_SkyBitmap.IsValid()) return;
  const int32_t w = m_SkyBitmap.GetWidth(), h = m_SkyBitmap.GetHeight();
  TransparentImage(dc, m_SkyRect.left, m_SkyRect.top, w, h,
                   static_cast<HANDLE>((m_SkyBitmap.GetHandle())), 0, 0, w, h,
                   static_cast<COLORREF>(m_SkyBitmap.GetBitmapMaskColor()));
}

void CSatelliteWnd::DrawDialBitmap(HDC dc) {
  if (!m_DialBitmap.IsValid()) return;
  const int32_t w = m_DialBitmap.GetWidth(), h = m_DialBitmap.GetHeight();
  TransparentImage(dc, m_DialRect.left, m_DialRect.top, w, h,
                   static_cast<HANDLE>((m_DialBitmap.GetHandle())), 0, 0, w, h,
                   static_cast<COLORREF>(m_DialBitmap.GetBitmapMaskColor()));
}

void CSatelliteWnd::DrawSatellites(HDC dc) {
  const int32_t cx = m_SkyRect.left + (m_SkyRect.right - m_SkyRect.left) / 2;
  const int32_t cy = m_SkyRect.top + (m_SkyRect.bottom - m_SkyRect.top) / 2;
  const double R = GetSkyRadius();
  for (uint32_t i = 0; i < m_SatelliteCount && i < kMaxSatellites; ++i) {
    const qrl::TSatelliteInfo& s = m_Satellites[i];
    const double r = std::cos(s.m_Elevation * kPi / 180) * R, a = s.m_Azimuth * kPi / 180;
    const int32_t x = cx + Round(std::sin(a) * r - m_LabelCharWidth);
    const int32_t y = cy - Round(std::cos(a) * r + m_LabelCharHeight);
    Out(dc, m_LabelFont, Prn(s.m_PRN).c_str(), x, y, 0xFFFFFF,
        static_cast<int32_t>(s.m_Used ? kUsedColour : kUnusedColour));
  }
}

void CSatelliteWnd::DrawBars(HDC dc) {
  RECT area = m_BarRect;
  area.top += 10;
  const HPEN pen = CreatePen(PS_SOLID, 1, kBarFrameColour);
  const HBRUSH fill = CreateSolidBrush(kBarAreaColour);
  const HGDIOBJ oldPen = SelectObject(dc, pen), oldBrush = SelectObject(dc, fill);
  Rectangle(dc, area.left, area.top, area.right, area.bottom);
  const int32_t width = m_BarRect.right - m_BarRect.left;
  const int32_t B = width / 14;
  const int32_t G = Round((width - 12.0 * B) / 13);
  const int32_t S = Round((area.bottom - area.top - m_ValueCharHeight) / 3.0);
  for (int32_t k = 3; k >= 0; --k) {
    MoveToEx(dc, area.left, area.top + k * S, nullptr);
    LineTo(dc, area.right, area.top + k * S);
  }
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  DeleteObject(pen);
  DeleteObject(fill);
  const qrl::TSatelliteInfo empty{};
  int32_t x = G;
  for (uint32_t i = 0; x < width && i < kMaxBars; ++i, x += B + G)
    DrawBar(dc, x, area.top, x + B, area.bottom - m_ValueCharHeight, i < m_SatelliteCount ? m_Satellites[i] : empty);
}

void CSatelliteWnd::DrawBar(HDC dc, int32_t l, int32_t t, int32_t r, int32_t b, const qrl::TSatelliteInfo& entry) {
  const int32_t middle = (l + r) / 2 - m_ValueCharWidth;
  Out(dc, m_ValueFont, Prn(entry.m_PRN).c_str(), middle, b, 0x000000, -1);
  const int32_t H = b - t;
  int32_t top = Round(b - H * static_cast<double>(entry.m_SNR) / 100);
  if (H == 0) --top;
  const HBRUSH brush = CreateSolidBrush(entry.m_Used ? kUsedColour : kUnusedColour);
  const RECT bar{l, top, r, b};
  FillRect(dc, &bar, brush);
  DeleteObject(brush);
  if (H > m_ValueCharHeight)
    Out(dc, m_ValueFont, Number("%d", entry.m_SNR, true).c_str(), middle, (b + top) / 2 - m_ValueCharHeight / 2,
        0xFFFFFF, -1);
}

void CSatelliteWnd::SetCourse(double degrees) {
  if (degrees == m_Course || !IsValidWindow()) return;
  HDC dc = GetDC(GetHandle());
  DrawDialBitmap(dc);
  ReleaseDC(GetHandle(), dc);
  if (degrees != static_cast<double>(FLT_MAX)) m_Course = degrees;
  DrawDial();
}

void CSatelliteWnd::DrawDial() {
  if (!IsValidWindow()) return;
  HDC dc = GetDC(GetHandle());
  const int32_t cx = m_DialRect.left + (m_DialRect.right - m_DialRect.left) / 2;
  const int32_t cy = m_DialRect.top + (m_DialRect.bottom - m_DialRect.top) / 2;
  const int32_t outer = static_cast<int32_t>(GetDialOuterRadius()), inner = static_cast<int32_t>(GetDialInnerRadius());
  const int32_t r = (outer + inner) / 2;
  const TScreen screen = Screen();
  const int32_t dot = (2 * screen.dpiX + 48) / 96;
  const HBRUSH black = CreateSolidBrush(0x000000);
  const HPEN pen = CreatePen(PS_SOLID, 1, 0x000000);
  const HGDIOBJ oldBrush = SelectObject(dc, black), oldPen = SelectObject(dc, pen);
  const char16_t* directions = Text(m_Directions);
  const size_t letters = std::char_traits<char16_t>::length(directions);
  for (int32_t a = 0; a < 360; a += 30) {
    const double theta = (a - m_Course) * kPi / 180;
    const int32_t x = cx + Round(std::sin(theta) * r), y = cy - Round(std::cos(theta) * r);
    if (a % 90 == 0) {
      const size_t index = static_cast<size_t>(a / 90);
      if (index < letters) {
        const char16_t letter[2] = {directions[index], u'\0'};
        Out(dc, m_LabelFont, letter, x - m_LabelCharWidth / 2, y - m_LabelCharHeight / 2, 0x000000, -1);
      }
    } else {
      Ellipse(dc, x - dot, y - dot, x + dot, y + dot);
    }
  }
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  DeleteObject(black);
  DeleteObject(pen);
  const std::u16string course = Number("%.1f", m_Course, false) + u"\u00B0";
  const int32_t x = cx - static_cast<int32_t>(course.size()) * m_LabelCharWidth / 2;
  Out(dc, m_LabelFont, course.c_str(), x, cy - inner + m_LabelCharHeight / 2, 0xFFFFFF, -1);
  ReleaseDC(GetHandle(), dc);
}

void CSatelliteWnd::RefreshArea(const RECT& area) {
  TLongRect rect = Long(area);
  Refresh(true, &rect);
}

void CSatelliteWnd::ShowSatellites(qrl::CSatteliteGpsData* record) {
  {
    gnx::CLock lock(*record->GetClassMutex());
    m_SatelliteCount = std::min<uint32_t>(record->m_Info.m_Count, kMaxSatellites);
    for (uint32_t i = 0; i < m_SatelliteCount; ++i) m_Satellites[i] = record->m_Info.m_Satellites[i];
  }
  HDC dc = GetDC(GetHandle());
  DrawSkyBitmap(dc);
  DrawSatellites(dc);
  ReleaseDC(GetHandle(), dc);
  RefreshArea(m_BarRect);
}

bool CSatelliteWnd::DoCommand(qrl::CQuorlanCommand* command, CAnyObject* parameter) {
  if (!command || !IsValidWindow()) return false;
  switch (command->GetCommandId()) {
    case kPositionCommand: {
      auto* fix = dynamic_cast<qrl::CCoordGpsData*>(parameter);
      if (!fix) return false;
      SetCourse(fix->m_Course);
      return true;
    }
    case kSatellitesCommand: {
      auto* record = dynamic_cast<qrl::CSatteliteGpsData*>(parameter);
      if (!record) return false;
      ShowSatellites(record);
      return true;
    }
    case kTrackPointCommand: {
      auto* point = dynamic_cast<qrl::CTrackPoint*>(parameter);
      if (!point) return false;
      SetCourse(point->GetCourse());
      if (qrl::CSatteliteGpsData* record = point->GetSatelliteData()) {
        ShowSatellites(record);
      } else {
        m_SatelliteCount = 0;
        RefreshArea(m_BarRect);
        HDC dc = GetDC(GetHandle());
        DrawSkyBitmap(dc);
        ReleaseDC(GetHandle(), dc);
        RefreshArea(m_SkyRect);
      }
      return true;
    }
    default: return false;
  }
}

// --- the tool window ---

GNX_BEGIN_MESSAGE_MAP(CQuorlanStartGpsUtilityWnd, CWindow)
  GNX_ON_MESSAGE(WM_CREATE, kSigCreate, OnCreate)
  GNX_ON_MESSAGE(WM_DESTROY, kSigVoid, OnDestroy)
  GNX_ON_MESSAGE(WM_SIZE, kSigSize, OnSize)
  GNX_ON_NOTIFY(CTabWindow::kSwitchCode, CQuorlanStartGpsUtilityWnd::kTabsID, OnTabChange)
GNX_END_MESSAGE_MAP()

CQuorlanStartGpsUtilityWnd::CQuorlanStartGpsUtilityWnd() = default;

CQuorlanStartGpsUtilityWnd::~CQuorlanStartGpsUtilityWnd() {
  gnxsys::CTimer::Stop(this);
  if (m_TabWnd.IsValidWindow()) m_TabWnd.DestroyWindow();
  if (m_SatelliteWnd.IsValidWindow()) m_SatelliteWnd.DestroyWindow();
  if (m_DataWnd.IsValidWindow()) m_DataWnd.DestroyWindow();
  if (m_SettingWnd.IsValidWindow()) m_SettingWnd.DestroyWindow();
}

qrl::CGpsUtility* CQuorlanStartGpsUtilityWnd::GetGpsUtility() const {
  CAnyObject* tool = GetOwner();
  auto* utility = tool ? dynamic_cast<qrl::CQuorlanUtility*>(tool) : nullptr;
  return utility ? dynamic_cast<qrl::CGpsUtility*>(utility->GetOwner()) : nullptr;
}

bool CQuorlanStartGpsUtilityWnd::SaveState(CStream* stream) {
  if (stream) stream->WriteI32(m_ActiveTab);
  return true;
}

bool CQuorlanStartGpsUtilityWnd::LoadState(CStream* stream) {
  int32_t tab = 0;
  if (!stream || stream->GetRemaining() < 4 || !stream->ReadI32(tab)) return true;
  // The tab window has no other page: an unknown index shows the first.
  m_ActiveTab = tab >= 0 && tab <= 2 ? tab : 0;
  return true;
}

bool CQuorlanStartGpsUtilityWnd::RouteCommand(qrl::CQuorlanCommand* command, CAnyObject* parameter) {
  if (m_ActiveTab == 1) m_DataWnd.DoCommand(command, parameter);
  if (m_ActiveTab == 2) m_SatelliteWnd.DoCommand(command, parameter);
  return true;
}

LRESULT CQuorlanStartGpsUtilityWnd::OnCreate(LPARAM createStruct) {
  if (CWindow::OnCreate(createStruct) < 0) return -1;
  SetBackgroundColor(kStartGpsColor);
  m_TabWnd.SetTabColor(kStartGpsColor);
  m_TabWnd.SetBackgroundColor(kStartGpsColor);
  m_TabWnd.Create(nullptr, nullptr, this, kTabsID, kChildWindow, kNoBorder);
  qrl::CGpsUtility* gps = GetGpsUtility();
  m_SettingWnd.SetGpsUtility(gps);
  m_DataWnd.SetGpsUtility(gps);
  CAnyObject* tool = GetOwner();

  m_SettingWnd.SetOwner(tool);
  m_SettingWnd.Create(reinterpret_cast<const char16_t*>(uintptr_t{CGpsSettingWnd::kTemplate}), &m_TabWnd, kSettingID,
                      CDialog::kChildDialog, qrl::GetResourceInstance());
  m_TabWnd.AppendTab(&m_SettingWnd, Text(qrl::LoadProgramString(kSettingTab)), nullptr, 0);
  m_DataWnd.SetOwner(tool);
  m_DataWnd.SetBackgroundColor(kStartGpsColor);
  m_DataWnd.Create(nullptr, nullptr, &m_TabWnd, kDataID, kChildWindow, kPageBorder);
  m_TabWnd.AppendTab(&m_DataWnd, Text(qrl::LoadProgramString(kDataTab)), nullptr, 0);
  m_SatelliteWnd.SetOwner(tool);
  m_SatelliteWnd.SetBackgroundColor(kStartGpsColor);
  m_SatelliteWnd.Create(nullptr, nullptr, &m_TabWnd, kSatelliteID, kChildWindow, kPageBorder);
  m_TabWnd.AppendTab(&m_SatelliteWnd, Text(qrl::LoadProgramString(kSatelliteTab)), nullptr, 0);
  gnxsys::CTimer::Run(this, kShowSavedPageDelay);
  return 1;
}

void CQuorlanStartGpsUtilityWnd::OnDestroy() {
  gnxsys::CTimer::Stop(this);
  // The tab records count the pages, which live inside the window.
  m_TabWnd.RemoveAllTabs();
  CWindow::OnDestroy();
}

void CQuorlanStartGpsUtilityWnd::OnTimer(uint32_t) {
  gnxsys::CTimer::Stop(this);
  // Activating the active tab does nothing: the detour through the next page shows
  // the saved one even when it is the first.
  const int32_t saved = m_ActiveTab;
  const int32_t next = saved + 1 > 2 ? 0 : saved + 1;
  m_TabWnd.SetActiveTab(next, true);
  m_TabWnd.SetActiveTab(saved, true);
}

void CQuorlanStartGpsUtilityWnd::OnSize(WPARAM type, uint32_t cx, uint32_t cy) {
  if (m_TabWnd.IsValidWindow()) m_TabWnd.Move(0, 0, static_cast<int>(cx) + 1, static_cast<int>(cy) + 1, true);
  Refresh(true, static_cast<CRect*>(nullptr));
  CWindow::OnSize(type, cx, cy);
}

void CQuorlanStartGpsUtilityWnd::OnTabChange(NMHDR* header, LRESULT* result) {
  if (result) *result = 1;
  if (header) m_ActiveTab = reinterpret_cast<TTabSwitch*>(header)->m_Index;
}

}  // namespace gnx

namespace qrl {

namespace {
constexpr int32_t kMapCommand = qrl::kCmdShowOnMap;
constexpr uint32_t kToolName = kStrStartGpsTitle;
}  // namespace

CQuorlanStartGpsUtility::CQuorlanStartGpsUtility() {
  SetStyle(0);
  m_Window.SetOwner(this);
}

CQuorlanStartGpsUtility::~CQuorlanStartGpsUtility() {
  if (m_Window.IsValidWindow()) m_Window.DestroyWindow();
}

CNmeaService* CQuorlanStartGpsUtility::Service() const {
  auto* gps = dynamic_cast<CGpsUtility*>(GetOwner());
  return gps ? &gps->GetNmeaService() : nullptr;
}

bool CQuorlanStartGpsUtility::GetName(gnx::CString& name) {
  name = LoadProgramString(kToolName);
  return true;
}

bool CQuorlanStartGpsUtility::IsActive() { return m_Window.IsValidWindow(); }

bool CQuorlanStartGpsUtility::GetSettingName(gnx::CString& name) {
  name = u"qrlgpsstartutil";
  return true;
}

gnx::CString CQuorlanStartGpsUtility::GetHelpFile() { return gnx::CString(u"help/quor530.htm"); }

void CQuorlanStartGpsUtility::CreateCommands() {
  m_ToolBarCommands.Clear();
  m_MenuCommands.Clear();
  for (int32_t id :
       {kCmdMenu, 0, kCmdShowOnMap, 0, kCmdFindObjects, kCmdNotepad, kCmdSelectedObjects, kCmdFindRoutes, kCmdGps})
    m_ToolBarCommands.Append(new CQuorlanCommand(this, nullptr, id, nullptr));
  AppendApplicationMenu({qrl::kCmdAbout, qrl::kCmdHelp, 0, qrl::kCmdExit});
}

bool CQuorlanStartGpsUtility::OnCommand(CQuorlanCommand* command, gnx::CAnyObject* parameter) {
  if (!command) return true;
  if (command->GetCommandId() == kMapCommand) {
    int64_t result = 0;
    if (gnx::CAnyObject* owner = GetOwner())
      owner->RunMessage(msg::kRunMapper, this, &result, 0, m_GpsStarted ? 1 : 0, 0, 0);
    return true;
  }
  if (CQuorlanUtility::OnCommand(command, parameter)) return true;
  if (m_Window.IsValidWindow()) m_Window.RouteCommand(command, parameter);
  return true;
}

bool CQuorlanStartGpsUtility::OnUpdateCommand(CQuorlanCommand* command) {
  return CQuorlanUtility::OnUpdateCommand(command);
}

void CQuorlanStartGpsUtility::SaveState(gnx::CStream* stream) { m_Window.SaveState(stream); }

void CQuorlanStartGpsUtility::LoadState(gnx::CStream* stream) { m_Window.LoadState(stream); }

void CQuorlanStartGpsUtility::RebuildToolBar() {
  if (!m_Window.IsValidWindow()) return;
  CreateCommands();
  int64_t frame = 0;
  gnx::CAnyObject* owner = GetOwner();
  if (owner && owner->RunMessage(msg::kGetMainFrame, this, &frame) && frame != 0)
    reinterpret_cast<gnx::CContainerFrame*>(static_cast<intptr_t>(frame))->ShowUtilityToolBar(this);
}

bool CQuorlanStartGpsUtility::DoMessage(gnx::CMessage* message) {
  if (message->IsName(msg::kGetSipBtn)) {
    message->SetResult(1);
    return true;
  }
  return CQuorlanUtility::DoMessage(message);
}

bool CQuorlanStartGpsUtility::DoActivate() {
  if (CNmeaService* service = Service()) service->GetParser()->SetCoordinatesOnly(false);
  CreateCommands();
  return true;
}

bool CQuorlanStartGpsUtility::DoDeactivate() {
  if (CNmeaService* service = Service()) service->GetParser()->SetCoordinatesOnly(true);
  return CQuorlanUtility::DoDeactivate();
}

}  // namespace qrl

// The GPS start tool's window: the tabs over its three pages and the page shown.
#include "gps/start_gps_utility_wnd.h"

#include "gnxsys/module_resources.h"
#include "gps/gps_utility.h"
#include "gps/start_gps_utility.h"
#include "platform/gdi.h"
#include "shell/program_ids.h"
#include "shell/quorlan_command.h"
#include "shell/resource_instance.h"
#include "start_gps_common.h"

namespace gnx {

namespace {

// Holds the tab window and its three pages, and remembers in m_ActiveTab which one is in front.
// OnCreate builds the pages and starts a timer, whose first tick shows the saved page. After that
// OnTabChange follows the user, and RouteCommand passes commands to the data or satellite page
// when it is in front. A satellite page that was behind another gets the held data when it comes
// forward.
constexpr auto kPageBorder = static_cast<TBorderStyle>(5);

using startgps::kDataTab;
using startgps::kSatelliteTab;
using startgps::kSettingTab;
using startgps::Text;

}  // namespace

GNX_BEGIN_MESSAGE_MAP(CQuorlanStartGpsUtilityWnd, CWindow)
  GNX_ON_MESSAGE(WM_CREATE, kSigCreate, OnCreate)
  GNX_ON_MESSAGE(WM_DESTROY, kSigVoid, OnDestroy)
  GNX_ON_MESSAGE(WM_SIZE, kSigSize, OnSize)
  GNX_ON_NOTIFY(CTabWindow::kSwitchCode, CQuorlanStartGpsUtilityWnd::kTabsID, OnTabChange)
GNX_END_MESSAGE_MAP()

CQuorlanStartGpsUtilityWnd::CQuorlanStartGpsUtilityWnd() = default;

CQuorlanStartGpsUtilityWnd::~CQuorlanStartGpsUtilityWnd() {
  // The timer goes first, so that it cannot call into an object being taken apart.
  gnxsys::CTimer::Stop(this);
  if (m_TabWnd.IsValidWindow()) m_TabWnd.DestroyWindow();
  if (m_SatelliteWnd.IsValidWindow()) m_SatelliteWnd.DestroyWindow();
  if (m_DataWnd.IsValidWindow()) m_DataWnd.DestroyWindow();
  if (m_SettingWnd.IsValidWindow()) m_SettingWnd.DestroyWindow();
}

// Two steps up: the window's owner is the tool, and the tool's owner the GPS utility. A missing or
// different owner at either step gives null.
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
  // A missing or short stream leaves the present tab and still counts as success, so a first start
  // without saved state is no error.
  if (!stream || stream->GetRemaining() < 4 || !stream->ReadI32(tab)) return true;
  // The tab window has no other page: an unknown index shows the first.
  m_ActiveTab = tab >= 0 && tab <= 2 ? tab : 0;
  return true;
}

bool CQuorlanStartGpsUtilityWnd::RouteCommand(qrl::CQuorlanCommand* command, CAnyObject* parameter) {
  // The receiver page shows whether the receiver is there, whichever page is in front.
  const int32_t id = command ? command->GetCommandId() : 0;
  if (id == qrl::kCmdReceiverLost || id == qrl::kCmdReceiverBack) m_SettingWnd.UpdateControls();
  // A page behind another misses its commands. The satellite page makes up for that in
  // OnTabChange.
  if (m_ActiveTab == 1) m_DataWnd.DoCommand(command, parameter);
  if (m_ActiveTab == 2) m_SatelliteWnd.DoCommand(command, parameter);
  return true;
}

LRESULT CQuorlanStartGpsUtilityWnd::OnCreate(LPARAM createStruct) {
  if (CWindow::OnCreate(createStruct) < 0) return -1;
  SetBackgroundColor(kStartGpsColor);
  m_TabWnd.SetTabColor(kStartGpsColor);
  m_TabWnd.SetBackgroundColor(kStartGpsColor);
  // The tab window has to exist first, as it is the parent of each page created below.
  m_TabWnd.Create(nullptr, nullptr, this, kTabsID, kChildWindow, kNoBorder);
  qrl::CGpsUtility* gps = GetGpsUtility();
  m_SettingWnd.SetGpsUtility(gps);
  m_DataWnd.SetGpsUtility(gps);
  CAnyObject* tool = GetOwner();

  m_SettingWnd.SetOwner(tool);
  m_SettingWnd.Create(reinterpret_cast<const char16_t*>(uintptr_t{CGpsSettingWnd::kTemplate}), &m_TabWnd, kSettingID,
                      CDialog::kChildDialog, qrl::GetResourceInstance());
  // The order of the three AppendTab calls fixes the indexes: 0 for the receiver, 1 for the data,
  // 2 for the satellites. RouteCommand and the saved state rely on them.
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
  // One tick is enough: left running, the timer would keep throwing the user back through the
  // detour.
  gnxsys::CTimer::Stop(this);
  // Activating the active tab does nothing: the detour through the next page shows
  // the saved one even when it is the first.
  const int32_t saved = m_ActiveTab;
  // Wraps round at the last page: 0 goes to 1, 1 to 2 and 2 to 0. The saved index is kept in a
  // local because OnTabChange overwrites m_ActiveTab during the detour.
  const int32_t next = saved + 1 > 2 ? 0 : saved + 1;
  m_TabWnd.SetActiveTab(next, true);
  m_TabWnd.SetActiveTab(saved, true);
}

void CQuorlanStartGpsUtilityWnd::OnSize(WPARAM type, uint32_t cx, uint32_t cy) {
  // One pixel larger each way, so the tab window's last column and row fall outside the visible
  // area. A size message may also come before the tabs exist.
  if (m_TabWnd.IsValidWindow()) m_TabWnd.Move(0, 0, static_cast<int>(cx) + 1, static_cast<int>(cy) + 1, true);
  Refresh(true, static_cast<CRect*>(nullptr));
  CWindow::OnSize(type, cx, cy);
}

void CQuorlanStartGpsUtilityWnd::OnTabChange(NMHDR* header, LRESULT* result) {
  if (result) *result = 1;
  if (!header) return;
  // The header is the front part of a TTabSwitch. The cast holds for the tab window's switch
  // notification, the one the message map sends here.
  m_ActiveTab = reinterpret_cast<TTabSwitch*>(header)->m_Index;
  if (m_ActiveTab == kSatellitePageIndex) ShowHeldSatellites();
}

void CQuorlanStartGpsUtilityWnd::ShowHeldSatellites() {
  // Only a running reader's: a stopped one's last list is no sky of now.
  qrl::CGpsUtility* gps = GetGpsUtility();
  if (!gps || !gps->GetNmeaService().IsRunning()) return;
  CNmeaServiceCallBackWnd& held = gps->GetCallBackWnd();
  // Either copy may be null, which TakeHeld accepts.
  m_SatelliteWnd.TakeHeld(held.GetSatelliteCopy(), held.GetPositionCopy());
}

}  // namespace gnx

// The GPS start tool: its commands, its tool bar, and the parser's sentence kinds while it is active.
#include "gps/start_gps_utility.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include <cfloat>

#include "gnx/lock.h"
#include "gnx/message.h"
#include "gnx/ptr_array.h"
#include "gnxgraphics/canvas.h"
#include "gnxgraphics/font.h"
#include "gnxgraphics/rect.h"
#include "gnxsys/module_resources.h"
#include "gps/gps_data.h"
#include "gps/gps_display_options.h"
#include "gps/gps_utility.h"
#include "gps/nmea_parser.h"
#include "gps/nmea_service.h"
#include "platform/controls.h"
#include "platform/gdi.h"
#include "platform/gdi/sys_color.h"
#include "platform/gdi/window_dc.h"
#include "platform/message_box.h"
#include "platform/window_position.h"
#include "shell/container_frame.h"
#include "shell/program_ids.h"
#include "shell/quorlan_command.h"
#include "shell/quorlan_dlg.h"
#include "shell/quorlan_file_dlg.h"
#include "shell/resource_instance.h"
#include "shell/window_background.h"
#include "tracks/track_manager.h"
#include "tracks/track_point.h"

#include "shell/tool_messages.h"

namespace qrl {

namespace {
// Ties the GPS start tool's window to the shell and to the GPS utility that owns the tool. The
// tool counts as active while its window exists. Commands go to the map launcher, then to the base
// class and last to the window, which hands them to its pages. Activation lifts the parser's
// restriction to coordinates and deactivation sets it again, so the two must stay paired.
constexpr int32_t kMapCommand = qrl::kCmdShowOnMap;
constexpr uint32_t kToolName = kStrStartGpsTitle;
}  // namespace

CQuorlanStartGpsUtility::CQuorlanStartGpsUtility() {
  SetStyle(0);
  // The window finds the GPS utility by going up from this owner, so the link is set before the
  // window can be created.
  m_Window.SetOwner(this);
}

CQuorlanStartGpsUtility::~CQuorlanStartGpsUtility() {
  // Closed here, while the tool that the window has as its owner is still whole.
  if (m_Window.IsValidWindow()) m_Window.DestroyWindow();
}

// Null when the tool has no owner or one of another type, so callers test the result.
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
  // RebuildToolBar runs this again on a live tool: without clearing, each command would appear
  // twice.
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
    // The owner starts the map, and the flag tells it whether GPS has been started from here.
    if (gnx::CAnyObject* owner = GetOwner())
      owner->RunMessage(msg::kRunMapper, this, &result, 0, m_GpsStarted ? 1 : 0, 0, 0);
    return true;
  }
  // A command the base class handles does not reach the pages. The answer is true in any case,
  // even for a command nobody took.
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
  // The lists are renewed before the frame is asked to show the tool bar.
  CreateCommands();
  int64_t frame = 0;
  gnx::CAnyObject* owner = GetOwner();
  // The frame comes back as a number holding its pointer, so both the answer and the value are
  // checked before the cast.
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
  // Without a service the tool still activates and the parser's mode is left alone.
  if (CNmeaService* service = Service()) service->GetParser()->SetCoordinatesOnly(false);
  CreateCommands();
  return true;
}

bool CQuorlanStartGpsUtility::DoDeactivate() {
  if (CNmeaService* service = Service()) service->GetParser()->SetCoordinatesOnly(true);
  return CQuorlanUtility::DoDeactivate();
}

}  // namespace qrl

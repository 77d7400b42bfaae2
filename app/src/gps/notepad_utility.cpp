// The notepad: the waypoint menu of the tools' "Notepad" button.
#include "gps/notepad_utility.h"

#include <typeinfo>

#include "gnx/client.h"
#include "gnx/message.h"
#include "gnx/message_param.h"
#include "gnx/modificator.h"
#include "gnx/stream.h"
#include "gnx/transactor.h"
#include "gnxgeo/geo_type.h"
#include "gnxgeo/layer.h"
#include "gnxgeo/layer_view.h"
#include "gps/gps_utility.h"
#include "selection/query_utility.h"
#include "shell/program_ids.h"
#include "shell/quorlan_command.h"
#include "shell/resource_instance.h"
#include "shell/tool_messages.h"
#include "tracks/waypoint.h"
#include "tracks/waypoint_manager.h"

namespace qrl {

namespace {

// The tool bar and menu ids this utility answers to. CreateCommands decides which are offered,
// OnUpdateCommand sets the state of some, and OnCommand carries them out, here or by handing them
// to the waypoint manager. A new id has to be added in each of those places that concerns it.
constexpr int32_t kWaypointOnMap = qrl::kCmdWaypointOnMap, kWaypointByGps = qrl::kCmdWaypointByGps,
                  kWaypointByObject = qrl::kCmdWaypointByObject, kNotepad = qrl::kCmdNotepadWindow;
constexpr int32_t kLoadWaypoints = qrl::kCmdLoadWaypoints, kSaveWaypoints = qrl::kCmdSaveWaypoints,
                  kShowWaypoints = qrl::kCmdShowWaypoints, kHideWaypoints = qrl::kCmdHideWaypoints;
constexpr uint32_t kNotepadName = kStrNotepadTitle;

using gnx::Whole;

}  // namespace

CQuorlanNotepadUtility::~CQuorlanNotepadUtility() = default;

CGpsUtility* CQuorlanNotepadUtility::GetGpsUtility() const { return m_GpsUtility.Get(); }

// The 0 returned for a null target or a message nobody took looks the same as a real answer of 0,
// so callers treat 0 as "none". Pointers travel both ways as whole numbers, and the caller casts
// the result back.
int64_t CQuorlanNotepadUtility::Send(gnx::CAnyObject* target, const char16_t* name, bool withSender, int64_t p1,
                                     int64_t p2) {
  int64_t result = 0;
  if (!target || !target->RunMessage(name, withSender ? this : nullptr, &result, p1, p2)) return 0;
  return result;
}

// Looks up only the links that are still empty, so it can be called before every use, and a lookup
// that found nothing is tried again next time. The manager is reached through the GPS utility and
// therefore has to come last.
void CQuorlanNotepadUtility::EnsureLinks() {
  if (!m_GpsUtility)
    m_GpsUtility = dynamic_cast<CGpsUtility*>(
        reinterpret_cast<gnx::CAnyObject*>(Send(GetOwner(), msg::kGetUtility, true, Whole(u"CGpsUtility"))));
  if (!m_QueryUtility)
    m_QueryUtility = dynamic_cast<CQueryUtility*>(
        reinterpret_cast<gnx::CAnyObject*>(Send(GetOwner(), msg::kGetUtility, true, Whole(u"CQueryUtility"))));
  if (!m_WaypointManager && m_GpsUtility) m_WaypointManager = &m_GpsUtility->GetWaypointManager();
}

void CQuorlanNotepadUtility::SaveState(gnx::CStream* stream) {
  if (!stream) return;
  // The manager holds the current flag once it is linked. Without it, the value last loaded is
  // written back unchanged.
  if (m_WaypointManager) m_SelectNew = m_WaypointManager->GetSelectNew();
  stream->WriteU32(m_SelectNew);
}

void CQuorlanNotepadUtility::LoadState(gnx::CStream* stream) {
  uint32_t value = 0;
  // Reading into a local first keeps the earlier setting when the stream is null or the read
  // fails.
  if (stream && stream->ReadU32(value)) m_SelectNew = value;
}

bool CQuorlanNotepadUtility::GetName(gnx::CString& name) {
  name = LoadProgramString(kNotepadName);
  return true;
}

bool CQuorlanNotepadUtility::GetSettingName(gnx::CString& name) {
  name = u"qrlntpd";
  return true;
}

bool CQuorlanNotepadUtility::GetToolBars(gnx::CAnyArray* toolBars) { return HandOutToolBar(toolBars); }

bool CQuorlanNotepadUtility::GetMenuCommands(gnx::CArray<gnx::CAnyCommand>* commands) { return HandOutMenu(commands); }

bool CQuorlanNotepadUtility::DoActivate() {
  EnsureLinks();
  // The flag read by LoadState reaches the manager here, so the state has to be loaded before
  // activation to take effect.
  if (m_WaypointManager) m_WaypointManager->SetSelectNew(m_SelectNew);
  return true;
}

bool CQuorlanNotepadUtility::DoMessage(gnx::CMessage* message) {
  if (message->IsName(msg::kStopMarkWaypoint)) {
    EnsureLinks();
    // Ends the map click tool that MarkOnMap starts.
    if (m_WaypointManager) Send(GetOwner(), msg::kStopUtility, true, Whole(m_WaypointManager->GetMapClickManager()));
    return true;
  }
  return CQuorlanUtility::DoMessage(message);
}

bool CQuorlanNotepadUtility::OnCommand(CQuorlanCommand* command, gnx::CAnyObject* object) {
  if (!command) return false;
  // The base class has first say; an id it handles never reaches the switch below.
  if (CQuorlanUtility::OnCommand(command, object)) return true;
  EnsureLinks();
  switch (command->GetCommandId()) {
    case kWaypointOnMap: MarkOnMap(); return true;
    case kWaypointByGps:
    case kLoadWaypoints:
    case kSaveWaypoints:
      if (m_WaypointManager) m_WaypointManager->OnCommand(command, object);
      return true;
    case kWaypointByObject: MarkCurrentObject(); return true;
    case kNotepad:
      if (m_WaypointManager) Send(GetOwner(), msg::kRunUtility, true, Whole(m_WaypointManager));
      return true;
    case kShowWaypoints: ShowWaypoints(true); return true;
    case kHideWaypoints: ShowWaypoints(false); return true;
    default: return false;
  }
}

void CQuorlanNotepadUtility::MarkOnMap() {
  const int64_t active = Send(GetOwner(), msg::kGetActiveUtility, true);
  const int64_t mapper = Send(GetOwner(), msg::kFindMapperUtility, true);
  // The mapper is run only if it is not already the active utility. Its distance tool and passage
  // selection are ended next, before the click manager starts to take the map's clicks.
  if (active != mapper) Send(GetOwner(), msg::kRunMapper, false);
  auto* mapTool = reinterpret_cast<gnx::CAnyObject*>(mapper);
  Send(mapTool, msg::kStopDistanceUtility, false);
  Send(mapTool, msg::kDropPassageSelection, false);
  if (m_WaypointManager) Send(GetOwner(), msg::kRunUtility, true, Whole(m_WaypointManager->GetMapClickManager()), 1);
}

void CQuorlanNotepadUtility::MarkCurrentObject() {
  auto* object = reinterpret_cast<gnx::CAnyObject*>(Send(GetOwner(), msg::kGetCurrentObject, true));
  gnx::CGeoType* geometry = object ? gnx::CGeoType::GetGeoType(object) : nullptr;
  if (!geometry || !m_WaypointManager) return;
  gnx::TRect mbr;
  geometry->GetMbr(mbr);
  gnx::CString inscription;
  object->GetInscription(inscription);
  // The waypoint goes to the middle of the bounding box: X from 10 to 30 gives 20. For a bent line
  // or a hollow area this point may lie off the object itself.
  const gnx::TPoint centre(static_cast<TCoord>((mbr.MinX + mbr.MaxX) / 2), static_cast<TCoord>((mbr.MinY + mbr.MaxY) / 2));
  // Handled as a click on the map at that point, with the object's inscription passed along. Both
  // pointers refer to locals of this method.
  Send(m_WaypointManager, msg::kOnMapClick, true, Whole(&centre), Whole(inscription.GetBuffer()));
}

void CQuorlanNotepadUtility::ShowWaypoints(bool show) {
  gnx::CLayerView* layer = m_WaypointManager ? m_WaypointManager->GetWaypointsLayer() : nullptr;
  if (!layer) return;
  gnx::CClient* client = GetClient();
  // With no client the transaction is null, and the layer is still changed, just without a commit.
  gnx::CPtr<gnx::CTransaction> transaction(client ? client->GetTransaction(u"LAYER", nullptr) : nullptr);
  {
    // The inner block makes the guard and then the scope end before the commit below.
    gnx::CTransactor scope(transaction.Get());
    gnx::CModificator guard(layer);
    layer->SetVisible(show);
    layer->SetAutoSign(show);
  }
  if (transaction) transaction->Commit();
  Send(GetOwner(), msg::kRedraw, false);
}

bool CQuorlanNotepadUtility::OnUpdateCommand(CQuorlanCommand* command) {
  if (!command) return false;
  if (CQuorlanUtility::OnUpdateCommand(command)) return true;
  bool enabled = false;
  switch (command->GetCommandId()) {
    case kWaypointOnMap: enabled = true; break;
    // Before the first fix there is nothing to mark, as for the waypoint manager.
    case kWaypointByGps: enabled = HasGpsPosition(); break;
    case kWaypointByObject:
      enabled = Send(GetOwner(), msg::kGetSelectedObject, true) != 0;
      break;
    // Reported as handled with its enabled and checked state left as it was.
    case kNotepad: return true;
    default: return false;
  }
  command->SetEnabled(enabled);
  command->SetChecked(false);
  return true;
}

// A fix needs a running reader service and both coordinates set; DBL_MAX in either one means no
// position yet.
bool CQuorlanNotepadUtility::HasGpsPosition() {
  if (!m_GpsUtility || !m_GpsUtility->GetNmeaService().IsRunning()) return false;
  gnx::CPtr<CCoordGpsData> position(new CCoordGpsData);
  m_GpsUtility->GetCallBackWnd().GetPositionCopy()->CopyTo(position.Get());
  const bool fixed = position->m_Longitude != DBL_MAX && position->m_Latitude != DBL_MAX;
  position.Remove();
  return fixed;
}

// Builds the menu anew from the present state. With the manager linked but inactive and no fix or
// object, the ids are: on map, 0, show or hide, 0, notepad. When it is active, load and perhaps
// save come before show or hide, and notepad is left out.
void CQuorlanNotepadUtility::CreateCommands() {
  EnsureLinks();
  m_ToolBarCommands.Clear();
  m_MenuCommands.Clear();
  auto add = [this](int32_t id) { m_MenuCommands.Append(new CQuorlanCommand(this, nullptr, id, nullptr)); };
  add(kWaypointOnMap);
  if (HasGpsPosition()) add(kWaypointByGps);
  auto* active = reinterpret_cast<gnx::CAnyUtility*>(Send(GetOwner(), msg::kGetActiveUtility, true));
  auto* mapper = reinterpret_cast<gnx::CAnyUtility*>(Send(GetOwner(), msg::kFindMapperUtility, true));
  if (m_WaypointManager && active && active != m_WaypointManager && active != mapper && active->GetStyle() == 0) {
    auto* selected = reinterpret_cast<gnx::CAnyObject*>(Send(active, msg::kGetCurSel, true));
    // The exact type is compared, so only a plain CWaypoint is refused; an object of a class
    // derived from it would still be offered.
    if (selected && typeid(*selected) != typeid(CWaypoint)) add(kWaypointByObject);
  }
  if (!m_WaypointManager) return;
  if (m_WaypointManager->IsActive()) {
    add(0);
    add(kLoadWaypoints);
    gnx::CLayerView* layer = m_WaypointManager->GetWaypointsLayer();
    if (layer && layer->GetLayer() && layer->GetLayer()->GetCount() > 0) add(kSaveWaypoints);
  }
  add(0);
  gnx::CLayerView* layer = m_WaypointManager->GetWaypointsLayer();
  // Without a layer the entry is "show", and ShowWaypoints then returns without doing anything.
  add(layer && layer->IsVisible() ? kHideWaypoints : kShowWaypoints);
  if (!m_WaypointManager->IsActive()) {
    add(0);
    add(kNotepad);
  }
}

}  // namespace qrl

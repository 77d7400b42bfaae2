// The map tool: the current view, the remembered boxes, the sub-tools, the commands and the map messages.
#include "mapview/map_util.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "gnxgeo/any_projection.h"
#include "gnxgraphics/bitmap.h"
#include "gnxgraphics/canvas.h"
#include "gnx/client.h"
#include "gnx/collection.h"
#include "gnxgeo/geo_type.h"
#include "gnx/library.h"
#include "gnxgeo/map_view.h"
#include "gnx/message_param.h"
#include "gnxgraphics/point.h"
#include "gnx/message.h"
#include "gnxgraphics/rect.h"
#include "gnxgraphics/scaler.h"
#include "gnx/server.h"
#include "gnxsys/module_resources.h"
#include "mapview/map_tasks.h"
#include "mapview/legend.h"
#include "mapview/overview.h"
#include "platform/focus.h"
#include "platform/gdi.h"
#include "platform/gdi/window_dc.h"
#include "platform/icons.h"
#include "platform/shell.h"
#include "routes/graph_utilities.h"
#include "search/find_object_utilities.h"
#include "selection/query_utility.h"
#include "gps/gps_utility.h"
#include "shell/container_frame.h"
#include "shell/map_databases.h"
#include "shell/program_ids.h"
#include "shell/quorlan_command.h"
#include "shell/resource_instance.h"
#include "shell/screen_scale.h"

#include "shell/tool_messages.h"

namespace qrl {

namespace {

using gnx::PointerParam;

// The kinds of sub-tool by their "GetUtility" keys; the keys of the map tool itself and
// of the object search differ from their class names on purpose.
constexpr const char16_t* kMapUtilityKey = u"CMapUtility";
constexpr const char16_t* kFindStartKey = u"CQuorlanFindObjStartUtility";

using gnx::Whole;

}  // namespace

CMapUtil::CMapUtil() {
  SetStyle(0);
  m_Wnd.SetOwner(this);
}

// The sub-tools are released first and the map view last, since TellSubTools has handed them that
// view.
CMapUtil::~CMapUtil() {
  m_FindStartUtility.Remove();
  m_NotepadUtility.Remove();
  m_GraphUtility.Remove();
  m_GpsUtility.Remove();
  m_DistanceUtility.Remove();
  // The selected-objects manager stays attached to the window for its life; detached
  // here, the window's task list no longer keeps it from going.
  if (auto* query = dynamic_cast<CQueryUtility*>(m_QueryUtility.Get())) m_Wnd.DetachTask(query->GetWndEvent(), query);
  m_QueryUtility.Remove();
  m_MapView.Remove();
}

bool CMapUtil::GetName(gnx::CString& name) {
  name = LoadProgramString(kStrQuorlan);
  if (m_MapView) {
    name += u" - ";
    // The alias can hold names in several languages, separated by semicolons; the language number
    // picks the part to show.
    name += m_MapView->GetAlias()
                .GetPartOfString(static_cast<uint32_t>(gnx::CAnyObject::GetLangID()), u";")
                .GetBuffer();
  }
  return true;
}

// The tool counts as active only while its window exists and is visible. Most commands are enabled
// by this test.
bool CMapUtil::IsActive() { return m_Wnd.IsValidWindow() && m_Wnd.IsVisible(); }

bool CMapUtil::GetSettingName(gnx::CString& name) {
  name = u"qrlmaputility";
  return true;
}

uint32_t CMapUtil::GetSavedBoxCount() const { return m_SavedBoxes.GetCount(); }

bool CMapUtil::GetSavedBox(const gnx::CString& name, gnx::TLongRect& box) const {
  return m_SavedBoxes.Get(name, box);
}

// --- sub-tools ---

void CMapUtil::RunSubTool(gnx::CAnyUtility* tool) {
  tool->SetOwner(this);
  int64_t result = 0;
  if (gnx::CAnyUtility* owner = GetOwner()) owner->RunMessage(msg::kRunUtility, this, &result, Whole(tool));
}

// Creates the tool on first request and keeps it. The member is set before RunSubTool, because
// starting the tool may bring messages back here that ask for it, and with an empty member they
// would create a second one.
gnx::CAnyUtility* CMapUtil::GetQueryUtility() {
  if (!m_QueryUtility) {
    m_QueryUtility = gnx::CPtr<gnx::CAnyUtility>(new CQueryUtility);
    RunSubTool(m_QueryUtility.Get());
  }
  return m_QueryUtility.Get();
}

// Follows the same order as GetQueryUtility: first the member, then the start.
gnx::CAnyUtility* CMapUtil::GetGpsUtility() {
  if (!m_GpsUtility) {
    m_GpsUtility = gnx::CPtr<gnx::CAnyUtility>(new CGpsUtility);
    RunSubTool(m_GpsUtility.Get());
  }
  return m_GpsUtility.Get();
}

gnx::CAnyUtility* CMapUtil::GetNotepadUtility() {
  if (!m_NotepadUtility) {
    m_NotepadUtility = gnx::CPtr<gnx::CAnyUtility>(new CQuorlanNotepadUtility);
    RunSubTool(m_NotepadUtility.Get());
  }
  return m_NotepadUtility.Get();
}

gnx::CAnyUtility* CMapUtil::GetFindStartUtility() {
  if (!m_FindStartUtility) {
    m_FindStartUtility = gnx::CPtr<gnx::CAnyUtility>(new CQuorlanFindObjectStartUtility);
    RunSubTool(m_FindStartUtility.Get());
  }
  return m_FindStartUtility.Get();
}

gnx::CAnyUtility* CMapUtil::GetGraphUtility() {
  if (!m_GraphUtility) {
    // The library is connected before the route tool is created. Without a connected client, or if
    // the library is not found, the tool is created all the same.
    if (gnx::CClient* client = GetClient(); client && client->IsConnected())
      if (gnx::CLibrary* library = client->GetServer()->GetLibrary(gnx::CString(u"GNXGraph.dll"))) library->Connect();
    auto* graph = new CQuorlanGraphUtility;
    m_GraphUtility = gnx::CPtr<gnx::CAnyUtility>(graph);
    RunSubTool(graph);
    int64_t result = 0;
    // The task's owner is the route tool, which draws the overlay: recorded under this
    // tool it would hold the tool itself and never let it go.
    RunMessage(msg::kAttachTask, graph, &result, Whole(dynamic_cast<gnx::CWindowEventEx*>(graph)));
  }
  return m_GraphUtility.Get();
}

void CMapUtil::ForgetStoppedDistance() {
  // The distance tool can end on its own, for example when it loses the input, and nothing clears
  // this member then. Whoever reads m_DistanceUtility as a sign that measuring goes on has to call
  // this first.
  if (m_DistanceUtility && !m_DistanceUtility->IsActive()) m_DistanceUtility.Remove();
}

// Works as a switch: it starts the distance tool if none is running and stops it otherwise.
void CMapUtil::SwitchDistance() {
  int64_t result = 0;
  ForgetStoppedDistance();
  if (!m_DistanceUtility) {
    // A passage selected in the route tool is dropped before measuring begins. The route tool is
    // created for this if it does not exist yet.
    if (gnx::CAnyUtility* graph = GetGraphUtility()) graph->RunMessage(msg::kDropPassageSelection, this, &result);
    m_DistanceUtility = gnx::CPtr<gnx::CAnyUtility>(new CDistanceUtility);
    RunSubTool(m_DistanceUtility.Get());
    return;
  }
  // The local pointer keeps the tool alive until the owner has stopped it. The member is cleared
  // first, so messages that arrive during the stop already find no distance tool.
  gnx::CPtr<gnx::CAnyUtility> distance = m_DistanceUtility;
  m_DistanceUtility.Remove();
  if (gnx::CAnyUtility* owner = GetOwner()) owner->RunMessage(msg::kStopUtility, this, &result, Whole(distance.Get()));
}

// Reaches only the sub-tools that exist and creates none. The view passed on may be null. A tool
// that does not handle the message lets it climb back here, where DoMessage ends it.
void CMapUtil::TellSubTools() {
  int64_t result = 0;
  for (gnx::CPtr<gnx::CAnyUtility>* member :
       {&m_QueryUtility, &m_DistanceUtility, &m_GpsUtility, &m_GraphUtility, &m_NotepadUtility, &m_FindStartUtility})
    if (*member) (*member)->RunMessage(msg::kUpdateMapView, this, &result, Whole(m_MapView.Get()));
}

// --- map view ---

void CMapUtil::ChangeMapView(gnx::CMapView* view) {
  if (view == m_MapView.Get()) return;
  // The box is saved under the name of the old view, so this must come before m_MapView changes.
  if (m_MapView) m_SavedBoxes.Set(m_MapView->GetName(), m_Wnd.VisibleBox());
  m_MapView = gnx::CPtr<gnx::CMapView>(view);
  // The store is emptied as a whole when it grows past the limit, including the box just saved.
  // The views then open without a remembered box until they are left again.
  if (m_SavedBoxes.GetCount() > kMaxSavedBoxes) m_SavedBoxes.Clear();
  gnx::TLongRect box;
  if (view) m_SavedBoxes.Get(view->GetName(), box);
  m_Wnd.VisibleBox() = box;
  // Earlier fragments belong to the view that was left and would make no sense in the new one.
  m_Wnd.GetHistory().Clear();
  // A view shown again opens at the box it was left at.
  if (gnx::CMapper* mapper = m_Wnd.GetMapper(); mapper && !gnx::SameBox(box, gnx::TLongRect()))
    mapper->SetVisibleRect(box.MinX, box.MinY, box.MaxX, box.MaxY, false);
  // Comes last, so that the sub-tools meet the new view with its box already set.
  TellSubTools();
}

// --- commands ---

void CMapUtil::CreateCommands() {
  // Both lists are built anew at each call, because the menu depends on whether there is an
  // earlier fragment to go back to.
  m_ToolBarCommands.Clear();
  m_MenuCommands.Clear();
  for (int32_t id : {kCmdMenu, 0, kCmdMap, kZoomIn, kZoomOut, kDistance, 0, kCmdFindObjects, kCmdNotepad,
                     kCmdSelectedObjects, kCmdFindRoutes, kCmdGps})
    m_ToolBarCommands.Append(new CQuorlanCommand(this, nullptr, id, nullptr));
  // From here to kLegend is the map's part of the menu: six entries, or seven with kPrevFragment.
  // GetMenuCommands and GetMapMenuCommands split the list at that number, so an entry added here
  // must be counted in both.
  m_MenuCommands.Append(new CQuorlanCommand(this, nullptr, kBaseScale, nullptr));
  if (IsActive() && m_Wnd.GetHistory().HasPrevious())
    m_MenuCommands.Append(new CQuorlanCommand(this, nullptr, kPrevFragment, nullptr));
  for (int32_t id : {kRedraw, kFullScreen, 0, kBrowse, kLegend})
    m_MenuCommands.Append(new CQuorlanCommand(this, nullptr, id, nullptr));
  AppendApplicationMenu({qrl::kCmdAbout, qrl::kCmdHelp, 0, qrl::kCmdExit});
}

bool CMapUtil::GetToolBars(gnx::CAnyArray* bars) {
  return HandOutToolBar(bars);
}

bool CMapUtil::GetMenuCommands(gnx::CArray<gnx::CAnyCommand>* commands) {
  if (!commands) return true;
  commands->Clear();
  CreateCommands();
  // The condition must be the one CreateCommands used for kPrevFragment. Entries from this index
  // on are the application's; GetMapMenuCommands hands out those before it.
  const uint32_t mapPart = IsActive() && m_Wnd.GetHistory().HasPrevious() ? 7 : 6;
  for (uint32_t i = mapPart; i < m_MenuCommands.GetCount(); ++i) commands->Append(m_MenuCommands.GetAt(i));
  return true;
}

bool CMapUtil::GetMapMenuCommands(gnx::CArray<gnx::CAnyCommand>* commands) {
  if (!commands) return true;
  commands->Clear();
  CreateCommands();
  const uint32_t mapPart = IsActive() && m_Wnd.GetHistory().HasPrevious() ? 7 : 6;
  // The second bound keeps the loop within the list if it is shorter than the map's part.
  for (uint32_t i = 0; i < mapPart && i < m_MenuCommands.GetCount(); ++i) commands->Append(m_MenuCommands.GetAt(i));
  return true;
}

bool CMapUtil::OnCommand(CQuorlanCommand* command, gnx::CAnyObject* object) {
  // The base class has the first word, and only what it leaves is handled below.
  if (CQuorlanUtility::OnCommand(command, object)) return true;
  if (!command) return true;
  const int32_t id = command->GetCommandId();
  int64_t result = 0;
  switch (id) {
    case kDistance: SwitchDistance(); break;
    // The overview and the legend are created afresh each time and not kept in a member, unlike
    // the sub-tools with a getter.
    case kBrowse: RunSubTool(new CQuorlanNavigationSchemeUtility); break;
    case kLegend: RunSubTool(new CQuorlanMapLegendUtility); break;
    case kCmdStopTracing:
      if (gnx::CAnyUtility* gps = GetGpsUtility()) gps->RunMessage(msg::kDrawCursor, this, &result);
      break;
    default:
      // Zooming, redrawing and the other commands of the window are carried out there. Without a
      // window they are dropped, yet still count as handled.
      if (m_Wnd.IsValidWindow()) m_Wnd.ExecuteCommand(id);
      break;
  }
  return true;
}

bool CMapUtil::OnUpdateCommand(CQuorlanCommand* command) {
  // A true result means that the state of the command is settled, by the base class or below.
  // False leaves it to others.
  if (CQuorlanUtility::OnUpdateCommand(command)) return true;
  if (!command) return false;
  const bool active = IsActive();
  gnx::CMapper* mapper = m_Wnd.GetMapper();
  switch (command->GetCommandId()) {
    case kCmdFindObjects:
    case kBaseScale:
    case kRedraw:
    case kBrowse:
    case kLegend:
    case kCmdLayersSettings:
      command->SetEnabled(active);
      command->SetChecked(false);
      return true;
    case kZoomIn:
    case kZoomOut:
      command->SetEnabled(active);
      // The mapper's mode is 1 while zooming in and 2 while zooming out, so at most one of the two
      // buttons is checked. Without a mapper neither is.
      command->SetChecked(mapper && mapper->GetMode() == (command->GetCommandId() == kZoomIn ? 1 : 2));
      return true;
    case kPrevFragment:
      command->SetEnabled(active && m_Wnd.GetHistory().HasPrevious());
      command->SetChecked(false);
      return true;
    case kDistance:
      // A tool that stopped by itself would otherwise keep the button checked.
      ForgetStoppedDistance();
      command->SetEnabled(active);
      command->SetChecked(static_cast<bool>(m_DistanceUtility));
      return true;
    default: return false;
  }
}

bool CMapUtil::DoActivate() {
  // These three are started together with the map; the notepad, search and distance tools wait
  // until they are first needed.
  GetQueryUtility();
  GetGpsUtility();
  GetGraphUtility();
  if (m_Wnd.IsValidWindow()) m_Wnd.SetFocus();
  return true;
}

// --- messages ---

bool CMapUtil::DoMessage(gnx::CMessage* message) {
  // What this tool sends its sub-tools comes back here when a sub-tool does not answer
  // it; it ends here instead of going round again.
  if (message->GetSender() == this || message->GetSender() == &m_Wnd)
    for (const char16_t* own : {msg::kUnselectAll, msg::kDropPassageSelection, msg::kStopMarkWaypoint, msg::kDrawCursor,
                                msg::kUpdateMapView, msg::kInputChanged})
      if (message->IsName(own)) return true;
  using Handler = bool (CMapUtil::*)(gnx::CMessage*);
  // Pairs a message name with its handler. The loop below takes the first match and returns the
  // handler's own answer, so a handler can still refuse a message or pass it to the base class.
  // Names not in the table go to the base class.
  struct Row {
    const char16_t* name;
    Handler handler;
  };
  // clang-format off
  static constexpr Row kRows[] = {
      {msg::kSetMapView, &CMapUtil::OnSetMapView},
      {msg::kNavigationInfo, &CMapUtil::OnNavigationInfo},
      {msg::kGetSipBtn, &CMapUtil::OnGetSipBtn},
      {msg::kGetCanvas, &CMapUtil::OnGetCanvas},
      {msg::kGetMapCanvas, &CMapUtil::OnGetMapCanvas},
      {msg::kGetInput, &CMapUtil::OnGetInput},
      {msg::kReleaseInput, &CMapUtil::OnReleaseInput},
      {msg::kGetUtility, &CMapUtil::OnGetUtility},
      {msg::kGetType, &CMapUtil::OnGetType},
      {msg::kScale, &CMapUtil::OnScale},
      {msg::kCenterMap, &CMapUtil::OnCenterMap},
      {msg::kSetVisibleRect, &CMapUtil::OnSetVisibleRect},
      {msg::kBlink, &CMapUtil::OnBlink},
      {msg::kGetSelectedObject, &CMapUtil::OnGetSelectedObject},
      {msg::kUnselectAll, &CMapUtil::OnUnselectAll},
      {msg::kAttachTask, &CMapUtil::OnAttachTask},
      {msg::kDetachTask, &CMapUtil::OnDetachTask},
      {msg::kRedraw, &CMapUtil::OnRedraw},
      {msg::kIsMapVisible, &CMapUtil::OnIsMapVisible},
      {msg::kGetMapView, &CMapUtil::OnGetMapView},
      {msg::kStopDistanceUtility, &CMapUtil::OnStopDistanceUtility},
      {msg::kStopMarkWaypoint, &CMapUtil::OnStopMarkWaypoint},
      {msg::kDropPassageSelection, &CMapUtil::OnDropPassageSelection},
  };
  // clang-format on
  for (const Row& row : kRows)
    if (message->IsName(row.name)) return (this->*row.handler)(message);
  return CQuorlanUtility::DoMessage(message);
}

bool CMapUtil::OnSetMapView(gnx::CMessage* message) {
  gnx::CWaitCursor wait;
  // The view is changed whatever the other parameters say, and a parameter of 0 leaves the tool
  // without a view.
  ChangeMapView(PointerParam<gnx::CMapView>(message->GetParam1()));
  auto* objects = PointerParam<gnx::CAnyCollection>(message->GetParam2());
  if (objects && objects->GetCount() > 0) {
    // With objects given, the fourth parameter chooses between scaling the map to all of them and
    // centring on the first. An empty collection counts as none.
    if (message->GetParam4() != 0) {
      m_Wnd.ScaleToObjects(objects);
    } else {
      m_Wnd.CenterOnObject(objects->DoGetInstance(0));
      // Centring moves the scaler only: the picture (and the selection marks on it)
      // would stay as it was drawn last.
      if (m_Wnd.GetMapper()) m_Wnd.GetMapper()->UpdateWindow(nullptr, false);
    }
  } else if (message->GetParam3() != 0 && m_Wnd.GetMapper()) {
    // Without objects the third parameter decides whether the map is redrawn.
    m_Wnd.GetMapper()->UpdateWindow(nullptr, false);
  }
  return true;
}

// Accepted without any action, so that it does not climb further.
bool CMapUtil::OnNavigationInfo(gnx::CMessage*) { return true; }

bool CMapUtil::OnGetSipBtn(gnx::CMessage* message) {
  message->SetResult(0);
  return true;
}

bool CMapUtil::OnGetCanvas(gnx::CMessage* message) {
  message->SetResult(Whole(m_Wnd.GetCanvas()));
  return true;
}

bool CMapUtil::OnGetMapCanvas(gnx::CMessage* message) {
  gnx::CMapper* mapper = m_Wnd.GetMapper();
  // A result of 0 tells the asker that there is no mapper yet.
  message->SetResult(mapper ? Whole(mapper->GetCanvas()) : 0);
  return true;
}

bool CMapUtil::OnGetInput(gnx::CMessage* message) {
  // The first parameter must be the address of the CWindowEventEx part of the tool, which is why
  // the senders cast to that base first. A sender that is no CQuorlanUtility is passed on as null.
  m_Wnd.SetInput(PointerParam<gnx::CWindowEventEx>(message->GetParam1()),
                 dynamic_cast<CQuorlanUtility*>(message->GetSender()));
  return true;
}

bool CMapUtil::OnReleaseInput(gnx::CMessage* message) {
  // The handler alone identifies what is released; the sender plays no part.
  m_Wnd.ReleaseInput(PointerParam<gnx::CWindowEventEx>(message->GetParam1()));
  return true;
}

bool CMapUtil::OnGetUtility(gnx::CMessage* message) {
  const auto* name = PointerParam<const char16_t>(message->GetParam1());
  // A missing name becomes an empty key, which matches none below and goes to the base class.
  const std::u16string key = name ? name : u"";
  gnx::CAnyUtility* answer = nullptr;
  bool known = true;
  // Asking for a sub-tool by its key also creates and starts it if needed.
  if (key == u"CQueryUtility") answer = GetQueryUtility();
  else if (key == kMapUtilityKey) answer = this;
  else if (key == u"CGpsUtility") answer = GetGpsUtility();
  else if (key == u"CQuorlanGraphUtility") answer = GetGraphUtility();
  else if (key == u"CQuorlanNotepadUtility") answer = GetNotepadUtility();
  else if (key == kFindStartKey) answer = GetFindStartUtility();
  else known = false;
  // Keys that are not known here may belong to the base class, so the message goes on with its
  // result untouched.
  if (!known) return CQuorlanUtility::DoMessage(message);
  message->SetResult(Whole(answer));
  return true;
}

bool CMapUtil::OnGetType(gnx::CMessage* message) {
  message->SetResult(1);
  return true;
}

bool CMapUtil::OnScale(gnx::CMessage* message) {
  m_Wnd.ScaleToObjects(PointerParam<gnx::CAnyCollection>(message->GetParam1()));
  return true;
}

bool CMapUtil::OnCenterMap(gnx::CMessage* message) {
  if (gnx::CMapper* mapper = m_Wnd.GetMapper())
    mapper->CenterMap(static_cast<int32_t>(message->GetParam1()), static_cast<int32_t>(message->GetParam2()), true);
  return true;
}

bool CMapUtil::OnSetVisibleRect(gnx::CMessage* message) {
  auto* rect = PointerParam<gnx::TLongRect>(message->GetParam1());
  // Returning false leaves the message unanswered when no rectangle came with it.
  if (!rect) return false;
  // Works on a copy, so the sender's rectangle keeps its corners as they were.
  gnx::TLongRect r = *rect;
  if (r.MinX > r.MaxX) std::swap(r.MinX, r.MaxX);
  if (r.MinY > r.MaxY) std::swap(r.MinY, r.MaxY);
  // A single point has no extent to show and is widened by 300 on each side: 1000, 2000 becomes
  // 700 to 1300 by 1700 to 2300. A box that is flat in one direction only is left as it is.
  if (r.MaxX == r.MinX && r.MaxY == r.MinY) r = gnx::TLongRect(r.MinX - 300, r.MinY - 300, r.MaxX + 300, r.MaxY + 300);
  if (gnx::CMapper* mapper = m_Wnd.GetMapper()) mapper->SetVisibleRect(r.MinX, r.MinY, r.MaxX, r.MaxY, true);
  return true;
}

bool CMapUtil::OnBlink(gnx::CMessage* message) {
  m_Wnd.BlinkObjects(PointerParam<gnx::CAnyCollection>(message->GetParam1()));
  return true;
}

bool CMapUtil::OnGetSelectedObject(gnx::CMessage* message) {
  gnx::CAnyUtility* query = GetQueryUtility();
  // The answer is a flag, not an object: 1 when the selection tool is enabled, otherwise 0.
  message->SetResult(query && query->IsEnabled() ? 1 : 0);
  return true;
}

bool CMapUtil::OnUnselectAll(gnx::CMessage* message) {
  if (auto* query = dynamic_cast<CQueryUtility*>(GetQueryUtility())) query->UnselectAll(true);
  message->SetResult(1);
  return true;
}

bool CMapUtil::OnAttachTask(gnx::CMessage* message) {
  // The sender becomes the owner of the task, and DetachTask is later given the same pair of
  // handler and owner.
  m_Wnd.AttachTask(PointerParam<gnx::CWindowEventEx>(message->GetParam1()),
                   dynamic_cast<gnx::CAnyUtility*>(message->GetSender()));
  return true;
}

bool CMapUtil::OnDetachTask(gnx::CMessage* message) {
  m_Wnd.DetachTask(PointerParam<gnx::CWindowEventEx>(message->GetParam1()),
                   dynamic_cast<gnx::CAnyUtility*>(message->GetSender()));
  return true;
}

bool CMapUtil::OnRedraw(gnx::CMessage* message) {
  // The window's own "Redraw" to the input holder carries its canvas, not a
  // rectangle: when it climbs back here it is not read.
  if (message->GetSender() == &m_Wnd) return true;
  int64_t result = 0;
  // The position marker is hidden and the cursor message sent before the map is updated, so both
  // precede the new picture.
  if (auto* marker = dynamic_cast<CGpsUtility*>(GetGpsUtility())) marker->HideMarker();
  if (gnx::CAnyUtility* gps = GetGpsUtility()) gps->RunMessage(msg::kDrawCursor, this, &result);
  if (gnx::CMapper* mapper = m_Wnd.GetMapper()) {
    // With a rectangle only that part is updated, as the distance tool asks for after a tap; a
    // parameter of 0 updates the whole window.
    if (auto* rect = PointerParam<gnx::CRect>(message->GetParam1())) {
      gnx::TLongRect r(rect->GetMinX(), rect->GetMinY(), rect->GetMaxX(), rect->GetMaxY());
      mapper->UpdateWindow(&r, false);
    } else {
      mapper->UpdateWindow(nullptr, false);
    }
  }
  return true;
}

bool CMapUtil::OnIsMapVisible(gnx::CMessage* message) {
  message->SetResult(IsActive() ? 1 : 0);
  return true;
}

bool CMapUtil::OnGetMapView(gnx::CMessage* message) {
  // Without a view the result is 0, and the distance tool then refuses to start.
  message->SetResult(Whole(m_MapView.Get()));
  return true;
}

bool CMapUtil::OnStopDistanceUtility(gnx::CMessage* message) {
  // Must come before the test. SwitchDistance drops a stopped tool as well, and would then find
  // none and start a new measurement instead of ending one.
  ForgetStoppedDistance();
  if (!m_DistanceUtility) return CQuorlanUtility::DoMessage(message);
  // A running tool is certain at this point, so the switch takes its stopping branch.
  SwitchDistance();
  return true;
}

bool CMapUtil::OnStopMarkWaypoint(gnx::CMessage* message) {
  // The notepad is not created for this, since one that does not exist cannot be marking a
  // waypoint.
  if (!m_NotepadUtility) return CQuorlanUtility::DoMessage(message);
  int64_t result = 0;
  m_NotepadUtility->RunMessage(msg::kStopMarkWaypoint, this, &result);
  return true;
}

bool CMapUtil::OnDropPassageSelection(gnx::CMessage*) {
  int64_t result = 0;
  // The message goes on under the same name with this tool as sender. If the route tool does not
  // answer it, it climbs back and DoMessage ends it there by that sender.
  if (gnx::CAnyUtility* graph = GetGraphUtility()) graph->RunMessage(msg::kDropPassageSelection, this, &result);
  return true;
}

}  // namespace qrl

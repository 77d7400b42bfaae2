// The route being planned: its start and finish, the path search and the result handed on.
#include "routes/route_task.h"

#include <memory>

#include "gnx/message.h"
#include "gnx/message_param.h"
#include "gnx/ptr_array.h"
#include "gnxforms/window.h"
#include "gnxgeo/any_projection.h"
#include "gnxgeo/geo_point.h"
#include "gnxgeo/geo_type.h"
#include "gnxgeo/map_view.h"
#include "gnxgraph/geo_graph.h"
#include "gnxgraph/name_strategy.h"
#include "gnxgraphics/rect.h"
#include "routes/graph_utilities.h"
#include "shell/quorlan_command.h"
#include "shell/quorlan_msg_box.h"
#include "shell/resource_instance.h"
#include "shell/tool_messages.h"

namespace qrl {

namespace {

using gnx::PointerParam;
using gnx::Whole;

// The repaint rectangle before anything is united into it.
gnx::CRect EmptyRect() { return gnx::CRect(32767, 32767, -32768, -32768); }

// A current object may name a route end when it is a point (0x1000) or a line (0x10000).
constexpr int32_t kPointKind = 0x1000, kLineKind = 0x10000;

}  // namespace

// Both click managers report to this task, so their clicks arrive in DoMessage, and OnMapClick
// tells start from finish by comparing the sender's address.
CRouteTask::CRouteTask(gnx::CAnyUtility* owner) {
  SetOwner(owner);
  m_Start.SetTerminalType(gnx::CTerminalRouteNode::kStart);
  m_Finish.SetTerminalType(gnx::CTerminalRouteNode::kFinish);
  for (CMapClickManager* click : {&m_StartClick, &m_FinishClick}) {
    click->SetOwner(this);
    click->SetReceiver(this);
  }
  // The three texts are kept as objects because they stand in as the name object of an end that
  // has no map object to name it.
  m_StartOnMapText = LoadText(kStartOnMapText);
  m_FinishOnMapText = LoadText(kFinishOnMapText);
  m_StartByGpsText = LoadText(kStartByGpsText);
}

CRouteTask::~CRouteTask() {
  // A request left open would leave temporary nodes in the graph.
  m_TempNodes.DoRelease();
  for (gnx::CTerminalRouteNode* node : {&m_Start, &m_Finish}) {
    node->SetNameObject(nullptr);
    node->SetRealNode(nullptr);
    node->SetMapPoint(nullptr);
    node->SetGraphPoint(nullptr);
  }
  m_Path.Clear();
  m_Route = nullptr;
  m_Canvas = nullptr;
}

// The string is newly allocated and belongs to the caller; the constructor hands each one to a
// smart pointer member.
gnx::CString* CRouteTask::LoadText(uint32_t id) { return new gnx::CString(LoadProgramString(id)); }

// An unhandled message and one answered with 0 look the same to the caller. Callers that expect a
// pointer therefore read 0 as null.
int64_t CRouteTask::Send(const char16_t* name, int64_t p1, int64_t p2, int64_t p3) {
  int64_t result = 0;
  if (!RunMessage(name, this, &result, p1, p2, p3)) return 0;
  return result;
}

// Like Send, but the receiver is chosen by the caller while this task remains the sender.
int64_t CRouteTask::SendTo(gnx::CAnyObject* target, const char16_t* name, int64_t p1, int64_t p2, int64_t p3) {
  int64_t result = 0;
  if (!gnx::RunMessageOn(target, name, this, &result, p1, p2, p3)) return 0;
  return result;
}

// --- activation and messages ---

bool CRouteTask::DoActivate() {
  // Without an answer the canvas is null, and SetTerminal then skips its direct painting.
  m_Canvas = PointerParam<gnx::CCanvas>(Send(msg::kGetCanvas));
  Send(msg::kAttachTask, Whole(static_cast<gnx::CWindowEventEx*>(this)));
  m_State = 0;
  return true;
}

// A click is handled here and still passed on, so the base class sees every message.
bool CRouteTask::DoMessage(gnx::CMessage* message) {
  if (message->IsName(msg::kOnMapClick))
    OnMapClick(message->GetSender(), PointerParam<gnx::TPoint>(message->GetParam1()));
  return gnx::CAnyUtility::DoMessage(message);
}

// Order matters: the terminal is set first, then kStartSet or kFinishSet drives the state machine,
// which may run the whole search before the click manager is stopped. If the point can't be placed
// on the graph, the method returns early and the click manager is not stopped.
void CRouteTask::OnMapClick(gnx::CAnyObject* sender, gnx::TPoint* point) {
  gnx::CWaitCursor wait;
  if (!point) return;
  const bool start = sender == static_cast<gnx::CAnyObject*>(&m_StartClick);
  const bool finish = sender == static_cast<gnx::CAnyObject*>(&m_FinishClick);
  if (!start && !finish) return;
  gnx::CAnyObject* object = FindNearestObject(point, start ? 0 : 1);
  if (!SetTerminal(start ? m_Start : m_Finish, point, object, true)) return;
  RunCommand(start ? kStartSet : kFinishSet, 1);
  Send(msg::kStopUtility, Whole(static_cast<gnx::CAnyUtility*>(start ? &m_StartClick : &m_FinishClick)));
  Send(msg::kRedraw);
}

// --- where the map is ---

bool CRouteTask::IsMapShown(CQuorlanUtility** utility) {
  // The caller gets a utility in both cases: the mapper when its window exists and is visible,
  // otherwise the active utility, which may be null. The return value tells which case applied.
  auto* active = PointerParam<CQuorlanUtility>(Send(msg::kGetActiveUtility));
  auto* mapper = PointerParam<CQuorlanUtility>(Send(msg::kFindMapperUtility));
  if (mapper) {
    auto* window = dynamic_cast<gnx::CWindow*>(mapper->GetWindow());
    if (window && window->IsValidWindow() && window->IsVisible()) {
      if (utility) *utility = mapper;
      return true;
    }
  }
  if (utility) *utility = active;
  return false;
}

// A null view is ignored, so the view set before stays in use.
void CRouteTask::SetMapView(gnx::CMapView* view) {
  if (view) m_TempNodes.SetMapView(view);
}

// Null when no graph answers or its strategy is of another type; Calculate then treats the search
// as having found no route.
gnx::CNameStrategy* CRouteTask::GetNameStrategy() {
  auto* graph = PointerParam<gnx::CGeoGraph>(Send(msg::kGetGraph));
  return graph ? dynamic_cast<gnx::CNameStrategy*>(graph->GetNameStrategy()) : nullptr;
}

// --- the terminals ---

void CRouteTask::ClearTerminal(bool redraw, gnx::CTerminalRouteNode& node) {
  gnx::CRect rect = EmptyRect();
  bool united = false;
  if (redraw) {
    // The area to repaint has to be measured before the points are released below, since their
    // boxes can't be asked for afterwards.
    for (gnx::CGeoPoint* point : {node.GetGraphPoint(), node.GetMapPoint()}) {
      gnx::CRect mbr;
      if (point && point->GetMbr(mbr)) {
        rect.Unite(mbr);
        united = true;
      }
    }
  }
  node.SetNameObject(nullptr);
  node.SetRealNode(nullptr);
  node.SetMapPoint(nullptr);
  node.SetGraphPoint(nullptr);
  // Nothing is sent if neither point gave a box, as the rectangle would still hold its starting
  // values. It lives on the stack, so a receiver may use it only during the call.
  if (united) Send(msg::kRedraw, Whole(&rect));
}

void CRouteTask::ClearTerminals() {
  // Asked once for both ends, so they are treated alike.
  const bool redraw = IsMapShown(nullptr);
  ClearTerminal(redraw, m_Start);
  ClearTerminal(redraw, m_Finish);
}

bool CRouteTask::SetTerminal(gnx::CTerminalRouteNode& node, gnx::TPoint* point, gnx::CAnyObject* object,
                             bool paint) {
  if (!point) return false;
  gnx::CPtr<gnx::CGeoPoint> graphPoint;
  gnx::CPtr<gnx::CGraphNode> graphNode;
  // The graph is searched before the old terminal is touched: a point that can't be placed returns
  // false and leaves the previous end as it was.
  if (!m_TempNodes.SetGraphPoint(*point, graphPoint, graphNode)) return false;
  ClearTerminal(IsMapShown(nullptr), node);
  node.SetGraphPoint(graphPoint.Get());
  // The requested position is kept in a point of its own, beside the one the graph returned.
  node.SetMapPoint(new gnx::CGeoPoint(point->x, point->y));
  node.SetRealNode(graphNode.Get());
  node.SetNameObject(object);
  // The new end is painted straight onto the canvas; the redraw sent by ClearTerminal covers only
  // the area of the old one.
  if (paint && m_Canvas) node.DoPaint(m_Canvas, nullptr);
  return true;
}

bool CRouteTask::SetStart(gnx::TPoint* point, gnx::CAnyObject* object, bool notify) {
  if (!SetTerminal(m_Start, point, object, true)) return false;
  // In state 1 with the finish already set, this command starts the calculation before SetStart
  // returns.
  if (notify) RunCommand(kStartSet, 0);
  return true;
}

bool CRouteTask::SetFinish(gnx::TPoint* point, gnx::CAnyObject* object, bool notify) {
  if (!SetTerminal(m_Finish, point, object, true)) return false;
  if (notify) RunCommand(kFinishSet, 0);
  return true;
}

bool CRouteTask::SetStartFromGps(gnx::TPoint* point, gnx::CTerminalRouteNode& node, bool mapShown) {
  // An end that already has a name is cleared before the graph is searched. Unlike with
  // SetTerminal alone, a position that can't be placed therefore leaves the end empty.
  if (node.GetNameObject()) ClearTerminal(mapShown, node);
  return SetTerminal(node, point, m_StartByGpsText.Get(), mapShown);
}

bool CRouteTask::SetTerminalFromCurrentObject(gnx::CTerminalRouteNode& node, bool mapShown,
                                              gnx::CAnyObject*& object) {
  auto* current = PointerParam<gnx::CAnyObject>(SendTo(GetOwner(), msg::kGetCurrentObject));
  // An object that already names this end is refused, so repeating the command changes nothing.
  if (!current || node.GetNameObject() == current) return false;
  gnx::CGeoType* geometry = gnx::CGeoType::GetGeoType(current);
  if (!geometry) return false;
  gnx::CRect mbr;
  geometry->GetMbr(mbr);
  CQuorlanUtility* receiver = nullptr;
  // The notice below is needed only while the map is hidden; the receiver is then the active
  // utility, or null if there is none.
  if (!mapShown) IsMapShown(&receiver);
  // One object never names both ends.
  const struct {
    gnx::CTerminalRouteNode* end;
    int32_t notice;
  } ends[] = {{&m_Start, kStartCleared}, {&m_Finish, kFinishCleared}};
  // The test above has ruled out the end being set, so only the opposite one can match here:
  // choosing the start's object as the finish clears the start.
  for (const auto& e : ends) {
    if (e.end->GetNameObject() != current) continue;
    ClearTerminal(mapShown, *e.end);
    if (receiver) {
      gnx::CPtr<CQuorlanCommand> notice(new CQuorlanCommand(this, nullptr, e.notice, nullptr));
      receiver->OnCommand(notice.Get(), nullptr);
      notice.Remove();
    }
  }
  gnx::CPtrArray<gnx::CAnyObject> shown;
  shown.Append(geometry);
  SendTo(GetOwner(), msg::kMakeVisible, Whole(&shown));
  // The end is placed at the middle of the object's bounding box: from 100 to 160 gives 100 + 60 /
  // 2 = 130. SetTerminal then looks for the matching place on the graph.
  gnx::TPoint centre;
  centre.x = static_cast<TCoord>(mbr.GetMinX() + (mbr.GetMaxX() - mbr.GetMinX()) / 2);
  centre.y = static_cast<TCoord>(mbr.GetMinY() + (mbr.GetMaxY() - mbr.GetMinY()) / 2);
  if (SetTerminal(node, &centre, current, mapShown)) {
    // The output is written only on success; on failure the caller's pointer keeps its value.
    object = current;
    return true;
  }
  // The object blinks on a visible map when its middle could not be placed. An opposite end
  // cleared above stays cleared.
  if (mapShown) SendTo(GetOwner(), msg::kBlink, Whole(&shown));
  return false;
}

gnx::CAnyObject* CRouteTask::FindNearestObject(gnx::TPoint* point, int32_t which) {
  auto* tool = dynamic_cast<CQuorlanGraphUtility*>(GetOwner());
  gnx::CAnyUtility* query = tool ? tool->GetQueryUtility() : nullptr;
  if (query) {
    gnx::CMapView* view = tool->GetMapView();
    gnx::CAnyProjection* projection = view ? view->GetProjectionOrDefault() : nullptr;
    // The search radius is 200 metres in the map's own units; without a view or projection the
    // number 200 is used unconverted.
    const auto radius = static_cast<int64_t>(projection ? projection->MetersToLocalUnits(200.0) : 200.0);
    if (auto* found = PointerParam<gnx::CAnyObject>(SendTo(query, msg::kSelectNearest, Whole(point), radius)))
      return found;
  }
  // With no query utility or nothing in range, a fixed text names the end: 0 picks the start's, 1
  // the finish's, and other values give null.
  if (which == 0) return m_StartOnMapText.Get();
  if (which == 1) return m_FinishOnMapText.Get();
  return nullptr;
}

bool CRouteTask::PaintTerminals(gnx::CCanvas* canvas) {
  // The ends are drawn only while they are being chosen or a search is under way; in states 0 and
  // 2 the call paints nothing and still returns true.
  if (canvas && (m_State == 1 || m_State == 3)) {
    m_Start.DoPaint(canvas, nullptr);
    m_Finish.DoPaint(canvas, nullptr);
  }
  return true;
}

// --- the calculation ---

bool CRouteTask::Calculate(bool showMessage) {
  // Held through a pointer so that the wait cursor can be ended before the message box opens,
  // while the function is still running.
  auto wait = std::make_unique<gnx::CWaitCursor>();
  // Each DoPrepare needs a DoRelease, also when the search throws, which is why the catch releases
  // before passing the exception on.
  m_TempNodes.DoPrepare();
  bool found = false;
  try {
    // The chain stops at the first failure, so the path search runs only when both ends were
    // accepted.
    found = m_TempNodes.SetStartPoint(&m_Start) && m_TempNodes.SetFinishPoint(&m_Finish) && m_TempNodes.Run(m_Path);
  } catch (...) {
    m_TempNodes.DoRelease();
    throw;
  }
  m_TempNodes.DoRelease();
  // A graph without a name strategy has nothing to make a route with: that counts as
  // no route rather than a crash.
  gnx::CNameStrategy* strategy = found ? GetNameStrategy() : nullptr;
  gnx::CRoute* route = nullptr;
  if (strategy) {
    // The path gets copies of the two ends because m_Start and m_Finish are cleared below and used
    // again for the next route.
    auto* from = new gnx::CTerminalRouteNode;
    from->Copy(&m_Start, true);
    auto* to = new gnx::CTerminalRouteNode;
    to->Copy(&m_Finish, true);
    m_Path.SetNodeFrom(from);
    m_Path.SetNodeTo(to);
    route = strategy->CreateRoute(&m_Path);
  }
  if (route) {
    m_Route = route;
    route->SetNameByPoints();
    route->GetTime().SetCurrent();
    // False means no repaint from here; CalculateAndShow sends the map its messages afterwards.
    ClearTerminal(false, m_Start);
    ClearTerminal(false, m_Finish);
    m_State = 2;
    return true;
  }
  // Only the path and the real nodes are dropped after a failure. Points and names stay, so
  // another search can use the same ends.
  m_Path.Clear();
  m_Start.SetRealNode(nullptr);
  m_Finish.SetRealNode(nullptr);
  if (showMessage) {
    wait.reset();
    // The box picks the interface language's part itself: hand it the whole text.
    gnx::CString text;
    text.Load(GetResourceInstance(), kNoRouteText);
    gnx::CQuorlanMsgBox box(gnx::CQuorlanMsgBox::kAttention, text.GetBuffer());
    if (box.Create(reinterpret_cast<const char16_t*>(uintptr_t{gnx::CQuorlanMsgBox::kTemplate}), HWND{0}, 0,
                   gnx::CDialog::kTopLevelDialog, GetResourceInstance())) {
      box.SetOwner(GetOwner() ? GetOwner()->GetOwner() : nullptr);
      box.CenterOnScreen();
      box.ShowModal();
      if (box.IsValidWindow()) box.DestroyWindow();
    }
  }
  // State 2 follows a failed search as well as a successful one, so callers must go by the return
  // value and not by the state.
  m_State = 2;
  return false;
}

void CRouteTask::CalculateAndShow(const char16_t* name, bool mapShown) {
  if (!Calculate(true)) return;
  // A local reference keeps the route alive through the messages below, as a kRouteSelected
  // command handled on the way would replace m_Route.
  gnx::CPtr<gnx::CRoute> route = m_Route;
  // Null keeps the name made from the end points; Recalculate passes the old name to carry it
  // over.
  if (name) route->GetName() = name;
  Send(msg::kGenerateEvent, kRouteCalculated, Whole(route.Get()));
  auto* mapper = PointerParam<gnx::CAnyUtility>(Send(msg::kFindMapperUtility));
  auto* tool = dynamic_cast<CQuorlanGraphUtility*>(GetOwner());
  const uint32_t zoom = tool ? tool->GetZoomToRoute() : 0;
  const uint32_t select = tool ? tool->GetSelectRoute() : 0;
  // select can be 1 only if the tool was found, so the tool needs no test of its own here.
  if (select == 1) tool->ToggleRouteSelection(route.Get());
  gnx::CPtrArray<gnx::CAnyObject> shown;
  // A visible map is scaled only for zoom 1, while a hidden one is opened on the whole route for
  // any nonzero zoom. With zoom 2, for example, a visible map is just redrawn and a hidden one
  // gets the route; with 0 a hidden map gets only the start.
  if (mapShown) {
    shown.Append(route.Get());
    if (zoom == 1) SendTo(mapper, msg::kScale, Whole(&shown));
    else SendTo(mapper, msg::kRedraw);
    SendTo(mapper, msg::kBlink, Whole(&shown));
  } else if (zoom != 0) {
    shown.Append(route.Get());
    Send(msg::kRunMapper, Whole(&shown), 1, 1);
  } else {
    shown.Append(route->GetTerminalNode(0));
    Send(msg::kRunMapper, Whole(&shown), 1, 0);
  }
}

void CRouteTask::Recalculate() {
  // If the task holds no route, it asks for one by message; with none there either, nothing is
  // calculated.
  if (!m_Route) m_Route = PointerParam<gnx::CRoute>(Send(msg::kGetRoute));
  gnx::CRoute* route = m_Route.Get();
  if (!route) return;
  const struct {
    int32_t k;
    gnx::CTerminalRouteNode* into;
  } ends[] = {{0, &m_Start}, {1, &m_Finish}};
  for (const auto& e : ends) {
    gnx::CTerminalRouteNode* stored = route->GetTerminalNode(e.k);
    if (!stored) continue;
    // The real node is not copied, because Calculate looks up both ends in the graph again. An end
    // missing from the route leaves the task's own as it is.
    e.into->SetMapPoint(stored->GetMapPoint());
    e.into->SetGraphPoint(stored->GetGraphPoint());
    e.into->SetNameObject(stored->GetNameObject());
  }
  // The name is copied since the calculation replaces m_Route, which may release the old route and
  // its text with it.
  const gnx::CString name(route->GetName());
  CalculateAndShow(name.GetBuffer(), IsMapShown(nullptr));
}

// --- commands ---

void CRouteTask::RunCommand(int32_t commandId, intptr_t parameter) {
  // The number travels in the object pointer, so it must not be dereferenced; the steps for
  // kStartSet and kFinishSet don't read it.
  gnx::CPtr<CQuorlanCommand> command(new CQuorlanCommand(this, nullptr, commandId, nullptr));
  OnCommand(command.Get(), reinterpret_cast<gnx::CAnyObject*>(parameter));
  command.Remove();
}

bool CRouteTask::OnCommand(CQuorlanCommand* command, gnx::CAnyObject* object) {
  // The base class goes first, and a command it handles doesn't reach the states. A null command
  // is reported as handled.
  if (CQuorlanUtility::OnCommand(command, object)) return true;
  if (!command) return true;
  const bool mapShown = IsMapShown(nullptr);
  gnx::CAnyObject* taken = nullptr;
  switch (command->GetCommandId()) {
    case kStartByGps: {
      gnx::CWaitCursor wait;
      // For this command the object pointer really carries a TPoint, which is why it is cast back
      // without a type check.
      if (SetStartFromGps(reinterpret_cast<gnx::TPoint*>(object), m_Start, mapShown)) RunCommand(kStartSet, mapShown);
      return true;
    }
    case kStartByObject: {
      gnx::CWaitCursor wait;
      if (SetTerminalFromCurrentObject(m_Start, mapShown, taken)) RunCommand(kStartSet, mapShown);
      return true;
    }
    case kFinishByObject: {
      gnx::CWaitCursor wait;
      if (SetTerminalFromCurrentObject(m_Finish, mapShown, taken)) RunCommand(kFinishSet, mapShown);
      return true;
    }
    case kGraphChosen:
      // Ends placed on the old graph don't fit the new one, so both are cleared and the task
      // starts again from state 0.
      m_TempNodes.SetGraph(dynamic_cast<gnx::CGeoGraph*>(object));
      ClearTerminals();
      m_State = 0;
      return true;
    default: break;
  }
  while (Transition(command->GetCommandId(), object, mapShown)) command->SetCommandId(kStateEntry);
  return true;
}

bool CRouteTask::Transition(int32_t id, gnx::CAnyObject* object, bool mapShown) {
  // One step of the state machine, reporting whether the state changed. OnCommand repeats it with
  // kStateEntry until nothing moves. Start then finish goes 0 to 1, then 1 to 3, and Calculate
  // leaves 2, where kStateEntry changes nothing.
  const uint32_t before = m_State;
  auto takeRoute = [&](uint32_t next) {
    // An object that is not a route leaves m_Route null, yet the state is still set.
    m_Route = dynamic_cast<gnx::CRoute*>(object);
    m_State = next;
  };
  switch (m_State) {
    case 0:
      if (id == kStartSet || id == kFinishSet) m_State = 1;
      else if (id == kRouteSelected) takeRoute(2);
      break;
    case 1:
      if ((id == kStartSet && IsSet(m_Finish)) || (id == kFinishSet && IsSet(m_Start))) {
        // In state 3 PaintTerminals can draw both ends during the search; Calculate sets 2 when it
        // finishes.
        m_State = 3;
        CalculateAndShow(nullptr, mapShown);
      } else if (id == kReady) {
        m_State = 3;
      } else if (id == kRouteSelected) {
        takeRoute(3);
      }
      break;
    case 2:
      if (id == kStartSet || id == kFinishSet) m_State = 1;
      else if (id == kReady) m_State = 3;
      else if (id == kRouteSelected) takeRoute(2);
      else if (id == kRouteDeleted) {
        // Another route's deletion leaves the held one alone. The state then depends on the ends:
        // 1 if one of them is set, otherwise 0.
        if (m_Route.Get() == object) m_Route = nullptr;
        m_State = IsSet(m_Start) || IsSet(m_Finish) ? 1 : 0;
      }
      break;
    case 3:
      if (id == kCalculate) {
        CalculateAndShow(nullptr, mapShown);
        m_State = 2;
      } else if (id == kRecalculate) {
        Recalculate();
        // Set here too, because Recalculate returns without reaching Calculate when there is no
        // route.
        m_State = 2;
      } else if (id == kRouteSelected) {
        takeRoute(3);
      }
      break;
    default: break;
  }
  return m_State != before;
}

bool CRouteTask::OnUpdateCommand(CQuorlanCommand* command) {
  if (CQuorlanUtility::OnUpdateCommand(command)) return true;
  if (!command) return false;
  switch (command->GetCommandId()) {
    case kStartByObject:
    case kFinishByObject: {
      auto* current = PointerParam<gnx::CAnyObject>(Send(msg::kGetCurrentObject));
      gnx::CGeoType* geometry = current ? gnx::CGeoType::GetGeoType(current) : nullptr;
      // One shared bit is enough: 0x1000 and 0x10000 join to 0x11000, so a line's 0x10000 passes,
      // while a type of 0x2000 alone gives 0 and disables the command.
      command->SetEnabled(geometry && (geometry->GetType() & (kPointKind | kLineKind)) != 0);
      return true;
    }
    case kCalculate:
      command->SetEnabled(m_State != 3);
      command->SetChecked(false);
      return true;
    default: return false;
  }
}

}  // namespace qrl

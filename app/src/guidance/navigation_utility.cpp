// Route guidance: following the route, the four-state machine, recalculation and the
// manoeuvre announcements.
#include "guidance/navigation_utility.h"

#include <cfloat>
#include <cmath>
#include <cstdint>

#include "gnx/client.h"
#include "gnx/lock.h"
#include "gnx/message.h"
#include "gnx/message_param.h"
#include "gnxgeo/any_projection.h"
#include "gnxgeo/map_view.h"
#include "gnxgraph/geo_graph.h"
#include "gnxgraph/name_strategy.h"
#include "gnxgraph/route.h"
#include "gnxgraph/route_edge.h"
#include "gnxgraph/route_node.h"
#include "gnxgraph/sub_graph.h"
#include "gnxgraphics/point.h"
#include "gnxsys/file.h"
#include "gnxsys/file_search.h"
#include "gps/gps_data.h"
#include "gps/gps_utility.h"
#include "guidance/gps_position_follower.h"
#include "guidance/road_name.h"
#include "platform/shell.h"
#include "routes/graph_utilities.h"
#include "routes/route_task.h"
#include "shell/container_frame.h"
#include "shell/program_ids.h"
#include "shell/quorlan_command.h"
#include "shell/quorlan_dlg.h"
#include "shell/quorlan_msg_box.h"
#include "shell/resource_instance.h"
#include "shell/tool_messages.h"

namespace qrl {

namespace {

constexpr int32_t kStateEntry = 262;
constexpr int32_t kTick = 1051;

constexpr uint32_t kTitleText = kStrQuorlan;
constexpr uint32_t kGpsPointText = kStrGpsPoint;
constexpr uint32_t kCancelRecalcText = kStrNoRouteCancelRecalculation;
constexpr uint32_t kTimerMs = 1000;
constexpr uint32_t kArrivalMetres = 30;
constexpr double kNoHeadingBelowMetres = 10.0;
// Fixes in a row beyond the tolerance that make a departure.
constexpr uint32_t kDepartureFixes = 2;
constexpr DWORD kShowTaskBarAndStartIcon = SHFS_SHOWTASKBAR | SHFS_SHOWSTARTICON;

// Prompt groups by turn type; -1 has no prompt. A right turn by a loop to the left (7)
// is a U-turn to the right, announced as the U-turn is.
int32_t GroupOf(int32_t turnType) {
  switch (turnType) {
    case 2:
    case 3:
      return 2;
    case 4:
      return 4;
    case 5:
    case 7:
      return 5;
    case 9:
      return 9;
    default:
      return -1;
  }
}

uint32_t PictureOf(int32_t turnType) {
  switch (turnType) {
    case 0:
    case 1:
      return kBmpTurnStraight;
    case 2:
      return kBmpTurnLeft;
    case 3:
      return kBmpTurnRoundabout;
    case 4:
      return kBmpTurnRight;
    case 5:
    case 6:
    case 7:
      return kBmpTurnBack;
    case 8:
      return kBmpTurnBearLeft;
    case 9:
      return kBmpTurnBearRight;
    default:
      return 0;
  }
}

using gnx::Whole;

int64_t Send(gnx::CAnyObject* target, gnx::CAnyObject* sender, const char16_t* name, int64_t p1 = 0) {
  int64_t result = 0;
  if (!target || !target->RunMessage(name, sender, &result, p1)) return 0;
  return result;
}

uint32_t RoundHalfAway(double value) { return static_cast<uint32_t>(std::llround(value)); }

// The moment a fix tells, in milliseconds; INT64_MIN when it has no time.
int64_t MomentOf(CGpsData* fix) {
  gnx::CLock lock(*fix->GetClassMutex());
  return fix->m_Time.IsDefinite() ? fix->m_Time.GetTotalMilliseconds() : INT64_MIN;
}

}  // namespace

CNavigationUtility::CNavigationUtility() {
  SetStyle(0);
  m_Window.SetOwner(this);
}

CNavigationUtility::~CNavigationUtility() {
  gnxsys::CTimer::Stop(this);
  if (m_Window.IsValidWindow()) m_Window.DestroyWindow();
  m_Corridor.Remove();
}

bool CNavigationUtility::DoMessage(gnx::CMessage* message) {
  if (message->IsName(msg::kGetMapView)) {
    message->SetResult(Whole(m_MapView.Get()));
    return true;
  }
  if (message->IsName(msg::kGetCanvas)) {
    gnx::CNavigationUtilityMapperWnd& map = m_Window.GetMapWindow();
    message->SetResult(map.IsValidWindow() ? Whole(map.GetCanvas()) : 0);
    return true;
  }
  return CQuorlanUtility::DoMessage(message);
}

bool CNavigationUtility::GetName(gnx::CString& name) {
  name = LoadProgramString(kTitleText);
  name += u" - ";
  // The alias names the view in every language; the title shows the interface's.
  if (m_MapView)
    name +=
        m_MapView->GetAlias().GetPartOfString(static_cast<uint32_t>(gnx::CAnyObject::GetLangID()), u";").GetBuffer();
  return true;
}

bool CNavigationUtility::IsReceiverLost() const {
  return m_GpsUtility && m_GpsUtility->GetNmeaService().IsReceiverLost();
}

bool CNavigationUtility::IsActive() {
  gnx::CNavigationUtilityMapperWnd& map = m_Window.GetMapWindow();
  return m_Window.IsValidWindow() && m_Window.IsVisible() && map.GetMapper() != nullptr;
}

void CNavigationUtility::ShowMenu() {
  gnx::CArray<gnx::CAnyCommand> own;
  GetMenuCommands(&own);
  auto* frame = reinterpret_cast<gnx::CContainerFrame*>(Send(this, this, msg::kGetMainFrame));
  if (!frame) return;
  auto* menu = new gnx::CArray<CQuorlanCommand>;
  for (uint32_t i = 0; i < own.GetCount(); ++i)
    if (auto* c = dynamic_cast<CQuorlanCommand*>(own.GetAt(i))) menu->Append(c);
  frame->ShowCommandMenu(0, menu);
}

bool CNavigationUtility::GetMenuCommands(gnx::CArray<gnx::CAnyCommand>* commands) { return HandOutMenu(commands); }

void CNavigationUtility::CreateCommands() {
  m_ToolBarCommands.Clear();
  m_MenuCommands.Clear();
  for (int32_t id : {kCmdStopNavigation, kCmdTracing, kCmdNavigationSettings, 0, kCmdRecalculateRoute, 0, kCmdExit})
    m_MenuCommands.Append(new CQuorlanCommand(this, nullptr, id, nullptr));
}

void CNavigationUtility::OnTimer(uint32_t) {
  CQuorlanCommand tick(nullptr, nullptr, kTick, nullptr);
  OnCommand(&tick, nullptr);
}

// The GPS utility's position is the follower's after every fix it accepted; the
// follower's is read so that guidance never lags behind it.
gnx::TPoint CNavigationUtility::GetFixPosition() const {
  gnx::TPoint point(32767, 32767);
  if (m_Follower) m_Follower->GetPosition(point.x, point.y);
  return point;
}

// Where the car is: the fix itself. Leaving the route, the follower's position stays
// on the route's line until the fix is beyond the tolerance; a route planned from there
// would begin behind the car, on the road it has just left.
gnx::TPoint CNavigationUtility::GetCarPosition() const {
  gnx::TPoint point(32767, 32767);
  if (m_Follower) m_Follower->GetFixPoint(point.x, point.y);
  return point;
}

void CNavigationUtility::SetFollowerRoute(gnx::CRoute* route) {
  if (m_Follower) m_Follower->SetRoute(route);
}

void CNavigationUtility::Follow(CGpsPositionFollower* follower, const TNavigationValues& values) {
  m_Follower = follower;
  m_Values = values;
}

bool CNavigationUtility::TakeFix(CGpsData* fix, double heading) {
  m_Held = false;
  if (!m_Follower || !fix) return false;
  m_FixMoment = MomentOf(fix);
  // A car standing at a light: each fix thrown a few metres about by the receiver,
  // some past the crossing ahead, some back. Guidance judged where the car stopped;
  // nothing is passed or taken back, said or counted until it moves on.
  m_Held = m_Standstill.Take(fix) && m_Standstill.IsStanding() && m_State != kStarted;
  if (m_Held) return true;
  return m_Follower->Update(fix, heading);
}

bool CNavigationUtility::DoActivate() {
  m_GpsUtility = dynamic_cast<CGpsUtility*>(GetOwner());
  auto* routeTool = reinterpret_cast<gnx::CAnyObject*>(
      Send(m_GpsUtility.Get(), this, msg::kGetUtility, Whole(u"CQuorlanGraphUtility")));
  m_RouteTool = dynamic_cast<CQuorlanGraphUtility*>(routeTool);
  m_Route = dynamic_cast<gnx::CRoute*>(reinterpret_cast<gnx::CAnyObject*>(Send(routeTool, this, msg::kGetRoute)));
  SetFollowerRoute(m_Route.Get());
  m_Standstill.Reset();
  m_Held = false;
  m_MapView = reinterpret_cast<gnx::CMapView*>(Send(m_GpsUtility.Get(), this, msg::kGetMapView));
  if (!m_MapView && m_GpsUtility) m_MapView = m_GpsUtility->GetMapView();
  BuildCorridor();
  LoadVoicePrompts();
  m_Arrived = false;
  if (m_Route && !m_Begun) {
    m_Begun = true;
    PlayPrompt(kModeBegin);
  }
  return true;
}

bool CNavigationUtility::DoDeactivate() {
  SetFollowerRoute(nullptr);
  m_State = kStarted;
  ShowManeuver(kModeOff);
  // A run of guidance ends with its screen: hidden, its windows would keep the tool
  // (and through it the GPS utility) alive.
  if (m_Window.IsValidWindow()) m_Window.DestroyWindow();
  // The next activation asks for them again; held, they would keep the route tool and
  // the GPS utility alive after navigation.
  m_RouteTool = nullptr;
  m_MapView = nullptr;
  m_GpsUtility = nullptr;
  return true;
}

void CNavigationUtility::GiveScreenBack(CQuorlanCommand* command, gnx::CAnyObject* object) {
  auto* frame = reinterpret_cast<gnx::CContainerFrame*>(Send(GetOwner(), this, msg::kGetMainFrame));
  if (frame && frame->GetHandle()) SHFullScreen(frame->GetHandle(), kShowTaskBarAndStartIcon);
  // The GPS utility may release this tool (stop navigation): nothing of it is used after.
  const bool hasRect = m_HasFrameRect;
  const RECT rect = m_FrameRect;
  if (auto* gps = dynamic_cast<CQuorlanUtility*>(GetOwner())) gps->OnCommand(command, object);
  if (frame && frame->GetHandle() && hasRect)
    frame->Move(rect.left, rect.top, rect.right - rect.left + 1, rect.bottom - rect.top + 1, true);
}

bool CNavigationUtility::OnCommand(CQuorlanCommand* command, gnx::CAnyObject* object) {
  if (!command) return false;
  switch (command->GetCommandId()) {
    case kCmdRecalculateRoute:
      // A recalculation asked by the user also ends the rest after arrival.
      m_Arrived = false;
      RecalculateRoute();
      m_TickCount = 0;
      return true;
    case kCmdNavigationSettings:
    case kCmdTracing:
    case kCmdStopNavigation:
      GiveScreenBack(command, object);
      return true;
    case kCmdPosition: {
      // After arrival the follower has no route: a fix would count as far off and
      // send a route to the same finish again and again.
      if (m_Arrived) return true;
      // Standing, the box keeps its manoeuvre and distance; its bars still move.
      if (m_Held) {
        ShowManeuver(kModeDisplay);
        return true;
      }
      gnx::TPoint point = GetFixPosition();
      UpdatePosition(&point);
      ShowManeuver(kModeDisplay);
      if (IsArrived()) {
        m_State = kStarted;
        m_Arrived = true;
        gnxsys::CTimer::Stop(this);
        SetFollowerRoute(nullptr);
        // Nothing is left to drive: the strip would otherwise show the last few metres
        // to the finish for ever, as if it were still ahead. The finish's picture goes
        // now too: no later fix refreshes the strip.
        m_DistanceToManeuver = 0;
        m_DistanceToFinish = 0;
        ShowManeuver(kModeDisplay);
        PlayPrompt(kModeFinish);
        return true;
      }
      const uint32_t judged = m_State;
      OnNavigationEvent(kCmdPosition);
      // The picture follows the state this fix brought: the first fix of a run (or the
      // first back on the route) shows the manoeuvre at once, not one fix later.
      if (m_State != judged) ShowManeuver(kModeDisplay);
      return true;
    }
    case kTick:
      // Standing, a new route would start where the last one did.
      if (!m_Arrived && !m_Held) OnNavigationEvent(kTick);
      return true;
    case kCmdSpeedRefresh:
      m_Window.GetStatusWindow().UpdateSpeed(nullptr, false);
      return true;
    case kCmdReceiverLost:
      // The last fix's signal and speed are no longer what the receiver says.
      m_Window.GetStatusWindow().Update(nullptr, false);
      m_Window.GetStatusWindow().UpdateSpeed(nullptr, false);
      return true;
    case kCmdReceiverBack:
      // The signal is back; the speed comes with the next fix.
      m_Window.GetStatusWindow().Update(nullptr, false);
      return true;
    default:
      return false;
  }
}

void CNavigationUtility::UpdatePosition(gnx::TPoint* point) {
  if (!m_Route || !m_Follower) return;
  CGpsPositionFollower& follower = *m_Follower;
  gnx::CRouteEdge* edge = follower.GetCurrentEdge();
  if (!edge) {
    MeasureOffRoute();
    return;
  }
  gnx::CRouteNode* node = follower.GetNextNode();
  if (!node) return;
  if (edge != node->GetPrevRouteEdge()) {
    // The follower's edge leads to another node than the one it names next.
    auto* end = dynamic_cast<gnx::CRouteNode*>(edge->GetNodeTo());
    if (!end) return;
    node = end;
  }
  Measure(edge, node, point);
}

// Off the route the manoeuvre ahead stays the one the route has next, its distance
// the car's own, straight to it: the box keeps saying what comes next.
void CNavigationUtility::MeasureOffRoute() {
  gnx::CAnyProjection* projection = m_MapView ? m_MapView->GetProjectionOrDefault() : nullptr;
  if (!m_NextNode || !projection) return;
  const gnx::TPoint line[2] = {GetCarPosition(), gnx::TPoint(m_NextNode->GetX(), m_NextNode->GetY())};
  if (line[0].x == 32767) return;
  const double metres = projection->GetLengthInMeters(line, 2);
  // Never 0: a distance of 0 leaves the field empty.
  m_DistanceToManeuver = metres < 1 ? 1 : static_cast<uint32_t>(metres);
  m_DistanceToFinish =
      static_cast<uint32_t>(m_DistanceToManeuver + m_Route->GetRemainDistanceInMeters(m_NextNode.Get(), projection));
}

// A new route's first manoeuvre, measured from its start, before a fix is matched to
// it: the box shows the new route at once.
void CNavigationUtility::MeasureFromStart() {
  if (!m_Route) return;
  for (int32_t i = 0; i < m_Route->GetItemCount(); ++i)
    if (auto* edge = dynamic_cast<gnx::CRouteEdge*>(m_Route->GetItem(i))) {
      if (auto* node = dynamic_cast<gnx::CRouteNode*>(edge->GetNodeTo())) Measure(edge, node, &m_StartPoint);
      return;
    }
}

void CNavigationUtility::Measure(gnx::CRouteEdge* edge, gnx::CRouteNode* node, gnx::TPoint* point) {
  gnx::CAnyProjection* projection = m_MapView ? m_MapView->GetProjectionOrDefault() : nullptr;
  m_DistanceToManeuver = 32767;
  edge->GetDistanceInMetersToEndPoint(point, m_DistanceToManeuver, projection);
  // At the node the manoeuvre is due, not done: a distance of 0 leaves the field empty.
  if (m_DistanceToManeuver == 0) m_DistanceToManeuver = 1;
  if (node != m_NextNode.Get()) {
    m_LastAnnounced = -1;
    m_Announced.RemoveAll();
    m_NextRoadName.Clear();
    gnx::CNameStrategy* names = m_RouteTool ? m_RouteTool->GetNameStrategy() : nullptr;
    if (names) {
      names->GetAheadSectionName(m_Route.Get(), node, m_NextRoadName);
      gnx::CRouteEdge* ahead = m_Route->GetNextNode(node) ? node->GetNextRouteEdge() : nullptr;
      if (ahead)
        NameInsideSettlement(names->GetPassageStreet(ahead->GetLongestPassage()),
                             names->GetPassageStreet(edge->GetLongestPassage()), m_NextRoadName);
    }
  }
  m_NextNode = node;
  m_DistanceToFinish = static_cast<uint32_t>(
      m_DistanceToManeuver + m_Route->GetRemainDistanceInMeters(m_NextNode.Get(), projection));
}

bool CNavigationUtility::IsArrived() {
  if (!m_NextNode) return false;
  if (m_NextNode->GetTurnType() == 1) return m_DistanceToManeuver <= kArrivalMetres;
  // A finish placed up a side street: at the crossing the edge that ends there is as
  // near as the finish's own, so the next node may stay the crossing's turn while the
  // finish lies only the last short edge away. Only a distance measured for this fix
  // counts: off the route it is stale, or cleared to 0.
  const bool measured = m_Follower && m_Follower->GetCurrentEdge();
  return measured && m_DistanceToFinish <= kArrivalMetres;
}

bool CNavigationUtility::IsOffRoute() {
  if (!m_Follower) return true;
  const CGpsPositionFollower& follower = *m_Follower;
  if (follower.IsWrongWay()) return true;
  const double tolerance = m_Values.deviationTolerance;
  const double d = follower.GetDistance() == DBL_MAX ? tolerance : follower.GetDistance();
  return tolerance <= d;
}

bool CNavigationUtility::IsFarOffRoute() {
  if (!m_Follower) return false;
  const CGpsPositionFollower& follower = *m_Follower;
  const double recalc = m_Values.recalcDistance;
  if (recalc == 0) return false;
  // Against the route every metre driven leads further off it.
  if (follower.IsWrongWay()) return true;
  const double d = follower.GetDistance() == DBL_MAX ? recalc : follower.GetDistance();
  return recalc <= d;
}

// A departure is a fact only when a second fix in a row is beyond the tolerance (or the
// follower saw the car drive against the route for fixes on end): one fix thrown off
// by the receiver, or a car hovering at the tolerance, says nothing yet.
bool CNavigationUtility::IsDepartureConfirmed() {
  if (!IsOffRoute()) {
    m_OffFixes = 0;
    m_OffMoment = INT64_MIN;
    return false;
  }
  if (m_Follower && m_Follower->IsWrongWay()) return true;
  // A moment told again (its RMC after its GGA) is the same fix, judged again.
  if (m_FixMoment == INT64_MIN || m_FixMoment != m_OffMoment) ++m_OffFixes;
  m_OffMoment = m_FixMoment;
  return m_OffFixes >= kDepartureFixes;
}

// Back on the route once inside the tolerance by a third of it: a position at the
// tolerance, now in, now out, stays off the route instead of flipping at every fix.
bool CNavigationUtility::IsBackOnRoute() {
  if (IsOffRoute() || !m_Follower) return false;
  const double tolerance = m_Values.deviationTolerance;
  return m_Follower->GetDistance() <= tolerance - tolerance / 3;
}

// The guidance tool's state machine, run by the fixes the GPS utility hands on
// (kPosition, once the fix is not the arrival) and the tool's own timer (kTick, before
// arrival). A step that changes the state says the change (SayStateChange: the
// deviation prompt on leaving the route, the on-route prompt on coming back to a route
// no recalculation replaced meanwhile) and runs the machine again with kStateEntry in
// the new state, until the state stays. "Off" is IsOffRoute (at the deviation
// tolerance or beyond, or the wrong way), "left" IsDepartureConfirmed (off at a second
// fix in a row, or the wrong way), "back" IsBackOnRoute (inside the tolerance by a
// third of it), "far off" IsFarOffRoute (the same against the recalculation distance;
// never while that distance is 0). Arrival and deactivation put the state back to
// kStarted outside this machine. An event the table does not list leaves the state
// alone.
//
// clang-format off
//   state       event        next state                             performed by
//   ----------  -----------  -------------------------------------  --------------------------------------------
//   kStarted    kPosition    kFarOff if far off, else kDeviating    -
//                            if off, else kOnRoute
//   kOnRoute    kPosition    if left: kFarOff if far off, else      ShowManeuver(kModeAnnounce) when
//                            kDeviating; else kOnRoute              NewAnnouncement (in every case) for a
//                                                                   fix matched to the route
//   kDeviating  kPosition    kFarOff if far off, else kOnRoute      to kFarOff: the next road's name and both
//                            if back, else kDeviating               distances cleared
//   kFarOff     kStateEntry  kFarOff                                RecalculateRoute, the tick count reset
//   kFarOff     kTick        kFarOff                                RecalculateRoute every m_RecalcPeriod + 1
//                                                                   ticks
//   kFarOff     kPosition    kOnRoute if back, else kDeviating      the timer stopped on leaving; staying, the
//                            if not far off, else kFarOff           timer started when the tick count is 0
// clang-format on
void CNavigationUtility::OnNavigationEvent(int32_t event) {
  for (;;) {
    const uint32_t before = m_State;
    switch (m_State) {
      case kStarted:
        if (event == kCmdPosition) m_State = IsFarOffRoute() ? kFarOff : IsOffRoute() ? kDeviating : kOnRoute;
        break;
      case kOnRoute:
        if (event == kCmdPosition) {
          if (IsDepartureConfirmed()) {
            if (IsFarOffRoute()) m_State = kFarOff;
            else m_State = kDeviating;
          }
          // Only a distance measured along the route announces: off it, before the
          // departure counts, the straight distance to the node ahead is no way to it.
          const bool measured = m_Follower && m_Follower->GetCurrentEdge();
          if (measured && NewAnnouncement()) ShowManeuver(kModeAnnounce);
        }
        break;
      case kDeviating:
        if (event == kCmdPosition) {
          if (IsBackOnRoute()) m_State = kOnRoute;
          if (IsFarOffRoute()) {
            m_State = kFarOff;
            m_NextRoadName.Clear();
            m_DistanceToManeuver = 0;
            m_DistanceToFinish = 0;
          }
        }
        break;
      case kFarOff:
        if (event == kStateEntry) {
          RecalculateRoute();
          m_TickCount = 0;
        } else if (event == kTick) {
          if (++m_TickCount > m_RecalcPeriod) {
            RecalculateRoute();
            m_TickCount = 0;
          }
        } else if (event == kCmdPosition) {
          if (IsBackOnRoute()) {
            gnxsys::CTimer::Stop(this);
            m_State = kOnRoute;
          } else if (!IsFarOffRoute()) {
            gnxsys::CTimer::Stop(this);
            m_State = kDeviating;
          } else if (m_TickCount == 0) {
            gnxsys::CTimer::Run(this, kTimerMs);
          }
        }
        break;
      default:
        break;
    }
    if (m_State == before) return;
    SayStateChange(before);
    event = kStateEntry;
  }
}

gnx::CGraphEdge* CNavigationUtility::FindHeadingEdge(gnx::CGeoGraph* graph) {
  if (!graph || !m_GpsUtility || !(m_GpsUtility->GetDistance() > kNoHeadingBelowMetres)) return nullptr;
  const double heading = m_GpsUtility->GetDirection();
  gnx::CAnyProjection* projection = m_MapView ? m_MapView->GetProjectionOrDefault() : nullptr;
  if (!projection) return nullptr;
  const int32_t radius = static_cast<int32_t>(std::llround(projection->MetersToLocalUnits(20.0)));
  const gnx::TPoint position = GetCarPosition();
  gnx::CPoint point(position.x, position.y);
  return graph->GetNearestEdgeConsideringAngle(point, radius, heading);
}

bool CNavigationUtility::SetStartAtGps() { return SetStartAt(GetCarPosition()); }

bool CNavigationUtility::SetStartAt(gnx::TPoint point) {
  CRouteTask* task = m_RouteTool ? m_RouteTool->GetRouteTask() : nullptr;
  if (!task || !m_GpsUtility || point.x == 32767) return false;
  m_StartPoint = point;
  m_StartName = LoadProgramString(kGpsPointText);
  // The task's terminal keeps its naming object beyond this tool's life: a kernel
  // object of its own, as the task's own texts are.
  return task->SetStart(&m_StartPoint, new gnx::CString(m_StartName), false);
}

bool CNavigationUtility::SetFinishFromRoute() {
  CRouteTask* task = m_RouteTool ? m_RouteTool->GetRouteTask() : nullptr;
  if (!task || !m_Route) return false;
  gnx::CTerminalRouteNode* finish = m_Route->GetTerminalNode(1);
  if (!finish) return false;
  gnx::CGeoPoint* point = finish->GetGraphPoint();
  if (!point) return false;
  finish->GetInscription(m_FinishName);
  point->GetValue(m_FinishPoint.x, m_FinishPoint.y);
  return task->SetFinish(&m_FinishPoint, new gnx::CString(m_FinishName), false);
}

bool CNavigationUtility::AskCancelRecalculation() {
  gnx::CQuorlanMsgBox box(gnx::CQuorlanMsgBox::kQuestion, LoadProgramString(kCancelRecalcText).GetBuffer());
  int32_t answer = 0;
  if (box.Create(reinterpret_cast<const char16_t*>(uintptr_t{gnx::CQuorlanMsgBox::kTemplate}), HWND{0}, 0,
                 gnx::CDialog::kTopLevelDialog, GetResourceInstance())) {
    box.SetOwner(m_GpsUtility.Get());
    box.CenterOnScreen();
    answer = box.ShowModal();
    if (box.IsValidWindow()) box.DestroyWindow();
  }
  return answer == 1;
}

void CNavigationUtility::RecalculateRoute() {
  ++m_Recalculations;
  gnx::CGeoGraph* graph = m_RouteTool ? m_RouteTool->GetGraph() : nullptr;
  // The way back is closed for the search only, in memory: an edge the user blocked
  // stays blocked, and the graph's filters and their stored forms stay as they were.
  gnx::CPtr<gnx::CSubGraph> filter;
  gnx::CGraphEdge* back = nullptr;
  bool serializable = false;
  gnx::CGraphEdge* heading = FindHeadingEdge(graph);
  if (heading) {
    back = graph->GetBackwardsEdge(heading);
    if (back && !graph->IsLock(back)) {
      filter = graph->GetLockFilter();
      serializable = filter->SetAsNotSerializable(true);
      filter->ExcludeEdge(back);
    } else {
      back = nullptr;
    }
  }
  const bool placed = SetStartAtGps() && SetFinishFromRoute();
  if (placed) {
    CRouteTask* task = m_RouteTool->GetRouteTask();
    bool found = task->Calculate(false);
    // Up a dead end the way back is the only way on: the search may then take it. It
    // begins where the car will turn, at the end of the edge ahead, so that the car
    // drives up to the route's start on its line rather than away from a start behind.
    if (!found && back) {
      filter->IncludeEdge(back);
      filter->SetAsNotSerializable(serializable);
      back = nullptr;
      gnx::CGraphNode* ahead = heading->GetNodeTo();
      if (ahead && SetStartAt(gnx::TPoint(ahead->GetX(), ahead->GetY()))) found = task->Calculate(false);
      if (!found && SetStartAtGps()) found = task->Calculate(false);
    }
    if (found) {
      m_Route = task->GetRoute();
      SetFollowerRoute(m_Route.Get());
      BuildCorridor();
      m_Replaced = true;
      MeasureFromStart();
      m_ManeuverBitmap = GetManeuverBitmap();
      m_Window.GetStatusWindow().Update(nullptr, false);
      m_Voice.Say(m_FurtherPrompts[kRecalcPrompt].GetBuffer(), CPromptQueue::kEvent);
      // The new corridor on the guidance map at once, not with the next fix.
      if (gnx::CMapper* mapper = m_Window.GetMapWindow().GetMapper()) mapper->Redraw(nullptr, false);
      if (back) {
        filter->IncludeEdge(back);
        filter->SetAsNotSerializable(serializable);
        back = nullptr;
      }
    } else {
      if (back) {
        filter->IncludeEdge(back);
        filter->SetAsNotSerializable(serializable);
        back = nullptr;
      }
      gnxsys::CTimer::Stop(this);
      if (AskCancelRecalculation()) {
        // Off for this run and, through the GPS utility's settings, for the next ones.
        m_Values.recalcDistance = 0;
        if (m_GpsUtility) m_GpsUtility->SetRecalcDistance(0);
      }
    }
  } else {
    ShowManeuver(kModeNoRoute);
  }
  if (back) {
    filter->IncludeEdge(back);
    filter->SetAsNotSerializable(serializable);
  }
}

void CNavigationUtility::BuildCorridor() {
  m_Corridor.Remove();
  if (!m_Route || !m_MapView) return;
  gnx::CAnyProjection* projection = m_MapView->GetProjectionOrDefault();
  int32_t width = projection ? static_cast<int32_t>(projection->MetersToLocalUnits(5.0)) : 1;
  if (width < 1) width = 1;
  m_Corridor = m_Route->GetPolyline()->CreateBandZone(width);
}

// --- announcements ---

int32_t CNavigationUtility::GetAnnouncementDistance() {
  if (!m_NextNode || !m_GpsUtility) return -1;
  double speed = m_GpsUtility->GetFixSpeed();
  if (speed == 0) speed = m_GpsUtility->GetAverageSpeed();
  const int32_t* distances = m_Values.announceDistances;
  const uint32_t d = m_DistanceToManeuver;
  const uint32_t first = static_cast<uint32_t>(distances[0]);
  if (first != 0 && d != 0 && d < first) return static_cast<int32_t>(first);
  const uint32_t below = RoundHalfAway(speed), above = RoundHalfAway(2 * speed);
  for (uint32_t i = 5; i >= 1; --i) {
    const uint32_t entry = static_cast<uint32_t>(distances[i]);
    // Unsigned on purpose: a lower bound below zero wraps and the entry cannot match.
    if (entry != 0 && entry - below <= d && d <= entry + above) return static_cast<int32_t>(entry);
  }
  return -1;
}

bool CNavigationUtility::NewAnnouncement() {
  const int32_t a = GetAnnouncementDistance();
  if (a < 0 || a == m_LastAnnounced) return false;
  uint32_t at = 0;
  if (m_Announced.Find(a, at)) return false;
  m_LastAnnounced = a;
  m_Announced.Append(a);
  return true;
}

// Off the route too: the manoeuvre the route has next stays in the box until a new
// route replaces it; only guidance that has not judged a fix yet, or has arrived, shows
// none.
uint32_t CNavigationUtility::GetManeuverBitmap() {
  if (!m_NextNode || m_State == kStarted) return 0;
  return PictureOf(m_NextNode->GetTurnType());
}

void CNavigationUtility::ShowManeuver(int32_t mode) {
  if (mode == kModeOff || mode == kModeNoRoute)
    m_ManeuverBitmap = 0;
  else if (mode == kModeDisplay)
    m_ManeuverBitmap = GetManeuverBitmap();
  m_Window.GetStatusWindow().Update(nullptr, false);
  PlayPrompt(mode);
}

int32_t CNavigationUtility::PromptGroup() const { return m_NextNode ? GroupOf(m_NextNode->GetTurnType()) : -1; }

void CNavigationUtility::SayStateChange(uint32_t before) {
  const bool wasOff = before == kDeviating || before == kFarOff;
  const bool isOff = m_State == kDeviating || m_State == kFarOff;
  if (!wasOff && isOff) {
    m_Replaced = false;
    if (const gnx::CString* prompt = DeviationPrompt()) m_Voice.Say(prompt->GetBuffer(), CPromptQueue::kEvent);
  } else if (wasOff && m_State == kOnRoute) {
    m_OffFixes = 0;
    m_OffMoment = INT64_MIN;
    // A route recalculated meanwhile starts where the car is: being on it is no news
    // after "recalculated".
    if (!m_Replaced) m_Voice.Say(m_FurtherPrompts[kOnRoutePrompt].GetBuffer(), CPromptQueue::kEvent);
  }
}

const gnx::CString* CNavigationUtility::DeviationPrompt() const {
  if (!m_PromptsLoaded) return nullptr;
  const double tolerance = m_Values.deviationTolerance;
  // Nearest first; of two as near, the longer: the user is at the tolerance or beyond.
  const gnx::CString* best = nullptr;
  double bestOff = 0;
  for (size_t i = std::size(kDeviationMetres); i-- > 0;) {
    const double off = std::fabs(kDeviationMetres[i] - tolerance);
    if (best && off >= bestOff) continue;
    // A user's own recordings may have only some of them.
    if (!gnxsys::CFile::IsExist(m_DeviationPrompts[i].GetBuffer())) continue;
    best = &m_DeviationPrompts[i];
    bestOff = off;
  }
  return best;
}

void CNavigationUtility::PlayPrompt(int32_t mode) {
  if (!m_PromptsLoaded) return;
  if (mode == kModeBegin || mode == kModeFinish) {
    const int which = mode == kModeBegin ? kBeginPrompt : kFinishPrompt;
    m_Voice.Say(m_FurtherPrompts[which].GetBuffer(), CPromptQueue::kEvent);
    return;
  }
  if (mode != kModeAnnounce || !m_NextNode) return;
  static const int32_t kGroups[4] = {2, 4, 9, 5};
  const int32_t group = PromptGroup();
  for (const TPromptRow& row : m_Prompts) {
    if (row.distance != m_LastAnnounced) continue;
    for (int g = 0; g < 4; ++g)
      if (kGroups[g] == group) m_Voice.Say(row.files[g].GetBuffer(), CPromptQueue::kTurn);
    return;
  }
}

void CNavigationUtility::LoadVoicePrompts() {
  if (m_PromptsLoaded) return;
  gnx::CString folder;
  gnx::CClient::GetSysDir(folder);
  folder += u"msg/";
  // The build speaks the prompts into a folder per interface language; a "msg" without
  // one (a user's own recordings) is used as it is.
  static const char16_t* const kLanguageFolders[] = {u"ru", u"uk", u"en"};
  const int32_t language = gnx::CAnyObject::GetLangID();
  if (language >= 0 && language < 3) {
    gnx::CString mask(folder);
    mask += kLanguageFolders[language];
    gnxsys::CFileSearch search;
    char16_t found[8] = {};
    bool isFolder = false;
    if (search.FindFirst(mask.GetBuffer(), found, 7, isFolder) && isFolder) {
      folder += found;  // as stored: the search ignores case, the file system does not
      folder += u"/";
    }
  }
  auto path = [&folder](const char16_t* name) {
    gnx::CString full(folder);
    full += name;
    return full;
  };
  static const struct {
    int32_t distance;
    const char16_t* names[4];
  } kTable[] = {
      {40, {u"left.wav", u"right.wav", u"take_right.wav", u"u_turn.wav"}},
      {100, {u"left_100.wav", u"right_100.wav", u"take_right_100.wav", u"u_turn_100.wav"}},
      {150, {u"left_150.wav", u"right_150.wav", u"take_right_150.wav", u"u_turn_150.wav"}},
      {300, {u"left_300.wav", u"right_300.wav", u"take_right_300.wav", u"u_turn_300.wav"}},
      {500, {u"left_500.wav", u"right_500.wav", u"take_right_500.wav", u"u_turn_500.wav"}},
      {1000, {u"left_1000.wav", u"right_1000.wav", u"take_right_1000.wav", u"u_turn_1000.wav"}},
  };
  for (int r = 0; r < 6; ++r) {
    m_Prompts[r].distance = kTable[r].distance;
    for (int g = 0; g < 4; ++g) m_Prompts[r].files[g] = path(kTable[r].names[g]);
  }
  m_PromptsLoaded = true;
  static const char16_t* const kFurtherPromptNames[kFurtherPrompts] = {u"begin_navigation.wav", u"finish.wav",
                                                                     u"recalc.wav", u"we_on_route.wav"};
  for (int i = 0; i < kFurtherPrompts; ++i) m_FurtherPrompts[i] = path(kFurtherPromptNames[i]);
  static const char16_t* const kDeviationNames[] = {u"deviat_10.wav", u"deviat_20.wav", u"deviat_30.wav",
                                                    u"deviat_50.wav", u"deviat_100.wav"};
  static_assert(std::size(kDeviationNames) == std::size(kDeviationMetres));
  for (size_t i = 0; i < std::size(kDeviationNames); ++i) m_DeviationPrompts[i] = path(kDeviationNames[i]);
}

}  // namespace qrl

// CRouteTask: the route being planned. It holds the start and the finish, lets them be
// set by a tap on the map (through its two click managers), from the GPS position, from
// the current object or by a caller, searches the shortest path between them on the
// selected road graph, names the result after its ends and hands it to its owner, the
// route tool, as "GenerateEvent" 408. It has no window: it paints its two points on
// the map canvas and shows one message box ("Can't find the route!").
//
// State (m_State): 0 no point set, 1 a point set since the last calculation, 2 a
// calculation ran (or a route was handed over), 3 ready to calculate. A command that
// changes the state is passed through the machine again as 262 until the state holds.
//
// Every message the task sends goes up its owner chain (route tool, map window tool,
// utility manager) unless it names another receiver. Main thread only.
#pragma once

#include <cstdint>

#include "gnx/ptr.h"
#include "gnx/string.h"
#include "gnxforms/event_source.h"
#include "gnxgraph/path.h"
#include "gnxgraph/route.h"
#include "gnxgraph/route_node.h"
#include "gnxgraph/temp_node_manager.h"
#include "gnxgraphics/canvas.h"
#include "gnxsys/timer.h"
#include "mapview/map_tasks.h"
#include "shell/program_ids.h"
#include "shell/quorlan_utility.h"

namespace gnx {
class CGeoGraph;
class CMapView;
}  // namespace gnx

namespace qrl {

class CRouteTask : public CQuorlanUtility, public gnx::CWindowEventEx, public gnxsys::CTimeObserver {
 public:
  // Command ids of the route commands the task handles or sends.
  static constexpr int32_t kStartByGps = qrl::kCmdStartByGps, kStartByObject = qrl::kCmdStartByObject, kStartSet = 403,
                           kFinishByObject = qrl::kCmdFinishByObject, kFinishSet = 406, kReady = 407,
                           kRouteCalculated = qrl::kCmdRouteCalculated, kGraphChosen = qrl::kCmdGraphChosen,
                           kCalculate = qrl::kCmdCalculateRoute, kRecalculate = qrl::kCmdRecalculateRoute,
                           kStartCleared = 419, kFinishCleared = 420, kRouteSelected = qrl::kCmdRouteSelected,
                           kRouteDeleted = qrl::kCmdRouteDeleted, kStateEntry = 262;
  // The strings of the three naming texts and of the failure message.
  static constexpr uint32_t kNoRouteText = qrl::kStrNoRoute, kStartOnMapText = qrl::kStrStartOnMapText,
                            kFinishOnMapText = qrl::kStrFinishOnMapText, kStartByGpsText = qrl::kStrStartByGps;

  // owner: the route tool (may be null in a test); it becomes the owner of the task and
  // the task that of its click managers, which report their taps to the task.
  explicit CRouteTask(gnx::CAnyUtility* owner);
  ~CRouteTask() override;

  bool OnCommand(CQuorlanCommand* command, gnx::CAnyObject* object) override;
  bool OnUpdateCommand(CQuorlanCommand* command) override;
  // Never started.
  void OnTimer(uint32_t) override {}

  // Searches the route between the set points; false when there is none (the message
  // box then shows with showMessage). The state is 2 afterwards either way.
  bool Calculate(bool showMessage);
  // Calculate with the message, then the route named (name non-null) and handed to the
  // route tool and shown.
  void CalculateAndShow(const char16_t* name, bool mapShown);
  // SetTerminal with paint on; with notify, 403 (406) through OnCommand on success.
  bool SetStart(gnx::TPoint* point, gnx::CAnyObject* object, bool notify);
  bool SetFinish(gnx::TPoint* point, gnx::CAnyObject* object, bool notify);
  // Places one terminal at the point with that naming object; false (the terminal as
  // it was) when the graph has no place for it.
  bool SetTerminal(gnx::CTerminalRouteNode& node, gnx::TPoint* point, gnx::CAnyObject* object, bool paint);
  // Places a terminal at the centre of the current object; false, nothing changed,
  // without an object, with the object that already names that end, or when it has no
  // geometry or no road near it.
  bool SetTerminalFromCurrentObject(gnx::CTerminalRouteNode& node, bool mapShown, gnx::CAnyObject*& object);
  bool SetStartFromGps(gnx::TPoint* point, gnx::CTerminalRouteNode& node, bool mapShown);
  // The naming object for a tapped point (which: 0 start, 1 finish); null otherwise.
  gnx::CAnyObject* FindNearestObject(gnx::TPoint* point, int32_t which);
  // Empties one terminal (its m_type stays); with redraw, the map repaints where it was.
  void ClearTerminal(bool redraw, gnx::CTerminalRouteNode& node);
  void ClearTerminals();
  // Whether the map window tool's window is on screen; utility gets the map window
  // tool then, else the active tool (either may be null).
  bool IsMapShown(CQuorlanUtility** utility);
  // The two points in states 1 and 3; true.
  bool PaintTerminals(gnx::CCanvas* canvas);
  void SetMapView(gnx::CMapView* view);
  // A command of that id, owned by the task, through OnCommand; parameter travels as
  // the command's object (a flag for 403 and 406, a route for 421 and 1048).
  void RunCommand(int32_t commandId, intptr_t parameter);

  gnx::CTerminalRouteNode& GetStart() { return m_Start; }
  gnx::CTerminalRouteNode& GetFinish() { return m_Finish; }
  CMapClickManager& GetStartClick() { return m_StartClick; }
  CMapClickManager& GetFinishClick() { return m_FinishClick; }
  void SetClickOwner(CMapClickManager& click, gnx::CAnyUtility* owner) { click.SetOwner(owner); }
  uint32_t GetState() const { return m_State; }
  void SetState(uint32_t state) { m_State = state; }
  gnx::CRoute* GetRoute() const { return m_Route.Get(); }
  void SetRoute(gnx::CRoute* route) { m_Route = route; }

 protected:
  bool DoMessage(gnx::CMessage* message) override;
  bool DoActivate() override;

 private:
  // One pass of the state machine; true when the state changed.
  bool Transition(int32_t commandId, gnx::CAnyObject* object, bool mapShown);
  void Recalculate();
  void OnMapClick(gnx::CAnyObject* sender, gnx::TPoint* point);
  // A message by name up the owner chain (or to target); its answer, 0 when none.
  int64_t Send(const char16_t* name, int64_t p1 = 0, int64_t p2 = 0, int64_t p3 = 0);
  int64_t SendTo(gnx::CAnyObject* target, const char16_t* name, int64_t p1 = 0, int64_t p2 = 0, int64_t p3 = 0);
  static bool IsSet(gnx::CTerminalRouteNode& node) { return node.GetGraphPoint() != nullptr; }
  gnx::CString* LoadText(uint32_t id);
  gnx::CNameStrategy* GetNameStrategy();

  uint32_t m_State = 0;
  gnx::CPtr<gnx::CRoute> m_Route;
  gnx::CTerminalRouteNode m_Start;
  gnx::CTerminalRouteNode m_Finish;
  gnx::CPtr<gnx::CString> m_StartOnMapText;
  gnx::CPtr<gnx::CString> m_FinishOnMapText;
  gnx::CPtr<gnx::CString> m_StartByGpsText;
  // Not counted: the canvas is the map window's, whose tool owns the route tool and so
  // this task; a counted hold would keep that whole chain alive for good.
  gnx::CCanvas* m_Canvas = nullptr;
  CMapClickManager m_StartClick;
  CMapClickManager m_FinishClick;
  gnx::CTempNodeManager m_TempNodes;
  gnx::CPath m_Path;
};

}  // namespace qrl

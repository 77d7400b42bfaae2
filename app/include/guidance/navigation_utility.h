// CNavigationUtility: route guidance, a sub-task of the GPS utility while navigating.
// It drives the position follower the GPS utility embeds and hands over as navigation
// starts: each fix goes to the follower (held while the car stands), and guidance keeps
// the distances to the next manoeuvre and to the finish from what the follower
// matched, judges through four states whether the user is on the route, deviating or
// far off, announces the next manoeuvre by picture and voice, and asks the route task
// for a new route to the same finish when the user has left the route.
//
// Main thread only: fixes and the guidance timer's ticks both arrive as commands.
#pragma once

#include <cstdint>
#include <iterator>

#include "gnx/ptr.h"
#include "gnx/string.h"
#include "gnx/vector.h"
#include "gnxgraphics/coord.h"
#include "gnxsys/timer.h"
#include "guidance/navigation_values.h"
#include "guidance/navigation_windows.h"
#include "guidance/prompt_queue.h"
#include "guidance/standstill.h"
#include "platform/types.h"
#include "shell/quorlan_utility.h"

namespace gnx {
class CGeoGraph;
class CGeoType;
class CGraphEdge;
class CMapView;
class CRoute;
class CRouteEdge;
class CRouteNode;
}  // namespace gnx

namespace qrl {

class CGpsData;
class CGpsPositionFollower;
class CGpsUtility;
class CQuorlanGraphUtility;

class CNavigationUtility : public CQuorlanUtility, public gnxsys::CTimeObserver {
 public:
  // Guidance states.
  enum : uint32_t { kStarted = 0, kOnRoute = 1, kDeviating = 2, kFarOff = 3 };
  // ShowManeuver / PlayPrompt modes.
  enum : int32_t {
    kModeOff = 0,
    kModeAnnounce = 1,
    kModeDisplay = 2,
    kModeNoRoute = 4,
    kModeBegin = 5,
    kModeFinish = 6
  };

  CNavigationUtility();
  ~CNavigationUtility() override;

  bool DoMessage(gnx::CMessage* message) override;
  // The program's title, " - " and the map view's alias in the interface language.
  bool GetName(gnx::CString& name) override;
  gnx::CAnyObject* GetWindow() override { return &m_Window; }
  bool GetMenuCommands(gnx::CArray<gnx::CAnyCommand>* commands) override;
  // The guidance screen is shown and its map has a renderer.
  bool IsActive() override;
  bool DoActivate() override;
  bool DoDeactivate() override;
  bool IsFullScreen() override { return true; }
  bool OnCommand(CQuorlanCommand* command, gnx::CAnyObject* object) override;
  bool OnUpdateCommand(CQuorlanCommand*) override { return false; }
  void CreateCommands() override;
  // Hands the tick on as command 1051.
  void OnTimer(uint32_t elapsed) override;

  // --- announcements ---
  // The announcement distance whose window holds the distance to the manoeuvre, or -1.
  int32_t GetAnnouncementDistance();
  // True once per next node and announcement distance.
  bool NewAnnouncement();
  // The picture of the next manoeuvre while on the route; 0 otherwise.
  uint32_t GetManeuverBitmap();
  void ShowManeuver(int32_t mode);
  void PlayPrompt(int32_t mode);
  void LoadVoicePrompts();
  // The tool's menu as a pop-up placed by the main frame.
  void ShowMenu();
  gnx::CNavigationUtilityWnd& GetToolWindow() { return m_Window; }

  // --- following ---
  // The follower guidance drives and the values it reads, from the GPS utility that
  // embeds the follower and outlives the tool; given before the tool runs.
  void Follow(CGpsPositionFollower* follower, const TNavigationValues& values);
  // A fix for the follower; heading: the direction it is matched with (degrees, DBL_MAX
  // when none). While the car stands, once this run has judged a fix, the follower
  // keeps its match and place and the fix is held (true: the place held is shown).
  // Otherwise the follower takes the fix, and the result is whether its position was
  // renewed. The following kCmdPosition judges the fix.
  bool TakeFix(CGpsData* fix, double heading);
  void UpdatePosition(gnx::TPoint* point);
  // The finish is at most 30 m ahead: the next node is the route's end, or the only
  // way left is the last edge, which the finish lies on.
  bool IsArrived();
  void RecalculateRoute();
  void OnNavigationEvent(int32_t event);
  bool IsOffRoute();
  bool IsFarOffRoute();
  // On the route: the second fix in a row off it (or driving against it) confirms
  // the departure; a single fix off it does not. Counts the fixes, a moment once.
  bool IsDepartureConfirmed();
  // Off the route: back on it once a third of the tolerance inside it.
  bool IsBackOnRoute();

  uint32_t GetState() const { return m_State; }
  uint32_t GetTickCount() const { return m_TickCount; }
  uint32_t GetDistanceToManeuver() const { return m_DistanceToManeuver; }
  uint32_t GetDistanceToFinish() const { return m_DistanceToFinish; }
  int32_t GetLastAnnounced() const { return m_LastAnnounced; }
  gnx::CRouteNode* GetNextNode() const { return m_NextNode.Get(); }
  const gnx::CString& GetNextRoadName() const { return m_NextRoadName; }
  uint32_t GetManeuverBitmapId() const { return m_ManeuverBitmap; }
  CGpsUtility* GetGpsUtility() const { return m_GpsUtility.Get(); }
  // The reader has lost the receiver (its device went away) and waits for it: the
  // guidance screen shows no signal and no speed until it is back.
  bool IsReceiverLost() const;
  gnx::CMapView* GetMapView() const { return m_MapView.Get(); }
  gnx::CRoute* GetRoute() const { return m_Route.Get(); }
  gnx::CGeoType* GetCorridor() const { return m_Corridor.Get(); }
  // Guidance came to the finish: nothing moves it until a recalculation or a new run.
  bool HasArrived() const { return m_Arrived; }
  // How many recalculations were asked (the menu's and the state machine's).
  uint32_t GetRecalculationCount() const { return m_Recalculations; }
  // The frame's rectangle from before the tool took the screen, given back with it.
  void SaveFrameRect(const RECT& rect) {
    m_FrameRect = rect;
    m_HasFrameRect = true;
  }

 private:
  friend struct GuidanceTestAccess;

  void SetFollowerRoute(gnx::CRoute* route);
  // The distances to node, the end of edge, and to the finish, from point; a new node
  // also gives the next road's name.
  void Measure(gnx::CRouteEdge* edge, gnx::CRouteNode* node, gnx::TPoint* point);
  void MeasureOffRoute();
  void MeasureFromStart();
  gnx::TPoint GetFixPosition() const;
  gnx::TPoint GetCarPosition() const;
  void BuildCorridor();
  gnx::CGraphEdge* FindHeadingEdge(gnx::CGeoGraph* graph);
  bool SetStartAtGps();
  // The route task's start at point, named as the GPS position; false without one.
  bool SetStartAt(gnx::TPoint point);
  bool SetFinishFromRoute();
  bool AskCancelRecalculation();
  void GiveScreenBack(CQuorlanCommand* command, gnx::CAnyObject* object);
  int32_t PromptGroup() const;
  // The event prompts said as the state moves from before to m_State.
  void SayStateChange(uint32_t before);
  // The deviation prompt nearest the deviation tolerance among the recordings there are.
  const gnx::CString* DeviationPrompt() const;

  gnx::CNavigationUtilityWnd m_Window;
  uint32_t m_State = kStarted;
  uint32_t m_RecalcPeriod = 10;
  uint32_t m_TickCount = 0;
  uint32_t m_DistanceToManeuver = 0;
  uint32_t m_DistanceToFinish = 0;
  int32_t m_LastAnnounced = -1;
  // Every distance said for the manoeuvre ahead: driving back away from the node passes
  // the same distances again, and none of them is worth a second prompt. A kernel
  // vector: the tool lives in the kernel heap, whose end runs no destructor.
  gnx::CVector<int32_t> m_Announced;
  gnx::CPtr<gnx::CRouteNode> m_NextNode;
  gnx::CString m_NextRoadName;
  gnx::CPtr<gnx::CMapView> m_MapView;
  gnx::CPtr<CGpsUtility> m_GpsUtility;
  gnx::CPtr<CQuorlanGraphUtility> m_RouteTool;
  gnx::CPtr<gnx::CRoute> m_Route;
  gnx::CPtr<gnx::CGeoType> m_Corridor;
  CGpsPositionFollower* m_Follower = nullptr;
  TNavigationValues m_Values;
  CStandstill m_Standstill;
  bool m_Held = false;
  gnx::CString m_StartName;
  gnx::TPoint m_StartPoint;
  gnx::CString m_FinishName;
  gnx::TPoint m_FinishPoint;
  // The prompt table: per announcement distance, the files of the groups 2, 4, 9, 5.
  // Plain arrays: a kernel object's members live on the kernel's heap.
  struct TPromptRow {
    int32_t distance = 0;
    gnx::CString files[4];
  };
  TPromptRow m_Prompts[6];
  bool m_PromptsLoaded = false;
  // The event prompts, in the order of kFurtherPromptNames.
  enum { kBeginPrompt, kFinishPrompt, kRecalcPrompt, kOnRoutePrompt, kFurtherPrompts };
  gnx::CString m_FurtherPrompts[kFurtherPrompts];
  // "You are n metres off the route", for each deviation tolerance offered (and 100 m).
  static constexpr int32_t kDeviationMetres[] = {10, 20, 30, 50, 100};
  gnx::CString m_DeviationPrompts[std::size(kDeviationMetres)];
  CPromptQueue m_Voice;
  // Guidance said that it began: once per run (a run is a tool object).
  bool m_Begun = false;
  uint32_t m_ManeuverBitmap = 0;
  bool m_Arrived = false;
  uint32_t m_Recalculations = 0;
  // Moments in a row off the route while on it, the last of them counted, and the
  // moment of the fix taken last (INT64_MIN: a fix without a time, each one counted).
  uint32_t m_OffFixes = 0;
  int64_t m_OffMoment = INT64_MIN;
  int64_t m_FixMoment = INT64_MIN;
  // A recalculation replaced the route since the car left it.
  bool m_Replaced = false;
  RECT m_FrameRect{};
  bool m_HasFrameRect = false;
};

}  // namespace qrl

// CGpsUtility: the GPS hub, a task of the map window tool that turns received fixes
// into positions on the map. It keeps the five-state machine of GPS work (off, idle,
// tracing, navigating, connecting), driven by menu commands, by the reader service's
// events (through its callback window) and by the ticks of its own one-shot timer, and
// hands every fix on: to the guidance tool while one runs, else to the track manager,
// the waypoint manager and the active tool.
//
// Main thread only.
#pragma once

#include <cfloat>
#include <cstdint>

#include "gnx/any_command.h"
#include "gnx/buffer.h"
#include "gnx/ptr.h"
#include "gnx/ptr_array.h"
#include "gnx/string.h"
#include "gnxgeo/layer_view.h"
#include "gnxgraphics/coord.h"
#include "gnxsys/timer.h"
#include "gps/gps_display_options.h"
#include "gps/nmea_service.h"
#include "gps/nmea_service_callback_wnd.h"
#include "gps/sample_average.h"
#include "guidance/gps_position_follower.h"
#include "guidance/navigation_values.h"
#include "shell/quorlan_command.h"
#include "shell/quorlan_utility.h"

namespace gnx {
class CAnyProjection;
class CBitmap;
class CCanvas;
class CMapView;
class CQuorlanMsgBox;
}  // namespace gnx

namespace qrl {

// The tools and the service the utility owns (gps/gps_tools.h gathers their headers).
class CConverterService;
class CNavigationUtility;
class CTrackManager;
class CWaypointManager;

enum TGpsState : int32_t { Off = 0, Idle = 1, Tracing = 2, Navigating = 3, Connecting = 4 };

class CGpsUtility : public CQuorlanUtility, public gnxsys::CTimeObserver, public CGpsCommandReceiver {
 public:
  CGpsUtility();
  ~CGpsUtility() override;

  bool DoMessage(gnx::CMessage* message) override;
  bool GetToolBars(gnx::CAnyArray*) override { return false; }
  bool GetMenuCommands(gnx::CArray<gnx::CAnyCommand>* commands) override;
  bool IsActive() override { return m_State != Off; }
  bool IsEnabled() override { return true; }
  bool DoActivate() override;
  bool DoDeactivate() override;
  bool IsFullScreen() override { return false; }
  bool OnCommand(CQuorlanCommand* command, gnx::CAnyObject* object) override;
  bool OnUpdateCommand(CQuorlanCommand* command) override { return CQuorlanUtility::OnUpdateCommand(command); }
  bool GetSettingName(gnx::CString& name) override;
  // The reader service, display options, the managers' and the conversion service's
  // states, the reference layer name, the three tables, the two distances, the map mode.
  void SaveState(gnx::CStream* stream) override;
  // Reads everything first: a cut or bad stream changes nothing of the utility's own.
  void LoadState(gnx::CStream* stream) override;
  void CreateCommands() override;
  // Stops the timer, then the tick command kCmdGpsTick.
  void OnTimer(uint32_t elapsed) override;
  // The callback window's events.
  bool OnGpsCommand(int32_t commandId, gnx::CAnyObject* object) override;

  CNmeaService& GetNmeaService() { return m_NmeaService; }
  gnx::CNmeaServiceCallBackWnd& GetCallBackWnd() { return *m_CallBackWnd; }
  CTrackManager& GetTrackManager();
  CWaypointManager& GetWaypointManager();
  CConverterService* GetConverterService();
  TGpsDisplayOptions& GetDisplayOptions() { return m_DisplayOptions; }
  gnx::CMapView* GetMapView() const { return m_MapView; }

  int32_t GetState() const { return m_State; }
  // The state alone: no state entry, no other effect.
  void SetState(int32_t state) { m_State = state; }
  // An equal period leaves a running timer alone.
  void StartTimer(uint32_t ms);
  void StopTimer();
  uint32_t GetTimerPeriod() const { return m_TimerPeriod; }

  bool IsReceiving() const { return m_State == Tracing || m_State == Navigating || m_State == Connecting; }
  // The speed of navigation's last fix: the receiver's own where the fix carries one
  // (0 included: a car standing at a light), else the one computed from successive
  // fixes, whose positions jitter. The one not in use reads 0, and both read 0 while
  // not receiving.
  // True while receiving when the last fix carried the receiver's speed.
  bool HasFixSpeed() const { return IsReceiving() && m_HasFixSpeed; }
  // Knots, as the fix carries it.
  double GetFixSpeed() const { return HasFixSpeed() ? m_FixSpeed : 0.0; }
  // Metres a second.
  double GetAverageSpeed() const { return IsReceiving() && !m_HasFixSpeed ? m_SpeedAverage.GetValue() : 0.0; }
  void GetPosition(TCoord& x, TCoord& y) const { x = m_PositionX; y = m_PositionY; }
  double GetDistance() const { return m_Distance; }
  double GetDirection() const { return m_Direction; }
  // The direction of travel (a compass bearing), as following in navigation keeps it.
  void SetDirection(double direction) { m_Direction = direction; }
  CNavigationUtility* GetNavigation() const;
  CGpsPositionFollower& GetFollower() { return m_Follower; }

  double GetDeviationTolerance() const { return m_DeviationTolerance; }
  double GetRecalcDistance() const { return m_RecalcDistance; }
  void SetDeviationTolerance(int32_t metres) { m_DeviationTolerance = metres; }
  void SetRecalcDistance(int32_t metres) { m_RecalcDistance = metres; }
  // The tolerance, the recalculation distance and the announcement distances, as
  // guidance takes them when navigation starts.
  TNavigationValues GetNavigationValues() const;
  // The tables hold 32-bit values (km/h, metres), four, four and six of them.
  void GetSpeedLimits(gnx::CBuffer<int32_t>& out) const { Copy(m_SpeedLimits, out); }
  void GetViewRanges(gnx::CBuffer<int32_t>& out) const { Copy(m_ViewRanges, out); }
  void GetAnnounceDistances(gnx::CBuffer<int32_t>& out) const { Copy(m_AnnounceDistances, out); }
  void SetSpeedLimit(uint32_t i, int32_t value) { m_SpeedLimits.SetAt(i, value); }
  void SetViewRange(uint32_t i, int32_t value) { m_ViewRanges.SetAt(i, value); }
  void SetAnnounceDistance(uint32_t i, int32_t value) { m_AnnounceDistances.SetAt(i, value); }
  const gnx::CString& GetReferenceLayerName() const { return m_ReferenceLayerName; }
  // A name other than the one held (compared case-sensitively) forgets the layer view
  // found for the old one.
  void SetReferenceLayerName(const gnx::CString& name);
  // The layer view of that name in the map view (sublayers searched, names without
  // regard to case), looked up on first need and kept; null without a name or a match.
  gnx::CLayerView* GetReferenceLayer();
  // The first object of the reference layer within metres of point (a map position);
  // null when there is no reference layer or nothing is found.
  gnx::CAnyObject* FindNearestObject(const gnx::TPoint& point, double metres);
  uint32_t GetMapMode() const { return m_MapMode; }
  void SetMapMode(uint32_t mode) { m_MapMode = mode; }

  // --- the position marker ---
  // After the follower took a fix: the marker to the new place while tracing, the speed
  // while navigating.
  void OnFixShown(CGpsData* fix);
  // The marker at its place on the utility's canvas, the old place restored first when
  // asked; a place near the visible edge recentres the map.
  void DrawMarker(gnx::CCanvas* canvas, bool eraseFirst);
  // The map's pixels back where the marker was drawn; the saved pixels are dropped.
  void HideMarker();
  void DropMarkerBackground();
  // While navigating: the guidance map turned so that the direction of travel points
  // up and shifted so that the position stands at the vehicle picture, with the view
  // range of the fix's speed class.
  void FollowInNavigation(CGpsData* fix);
  int32_t GetSpeedClass() const { return m_SpeedClass; }
  double GetRotation() const { return m_Rotation; }
  // Adds the way from the last position to the follower's new one (while receiving with
  // a position); the distance travelled.
  double AddTravelledDistance();
  void GetMarkerPos(int16_t& x, int16_t& y) const { x = m_MarkerX; y = m_MarkerY; }
  // Whether the screen pixels under the marker are held.
  bool HasMarkerBackground() const { return m_MarkerBackground != 0; }

 private:
  friend struct GuidanceTestAccess;

  static void Copy(const gnx::CBuffer<int32_t>& from, gnx::CBuffer<int32_t>& to);
  bool RunStateMachine(CQuorlanCommand* command, gnx::CAnyObject* object);
  void Reset();
  bool Acquire(gnx::CAnyUtility* source);
  void ForwardCommand(CQuorlanCommand* command, gnx::CAnyObject* object);
  void ForwardNew(int32_t commandId);
  void StartTracing();
  void StartNavigation();
  void StopNavigation(int32_t state);
  // The guidance tool stopped and let go, with the canvas of its map.
  void ReleaseNavigation();
  // The box that tracing (text 261) or navigation (262) ends for want of data, modal.
  void ShowNoData(int32_t state);
  // Ends the no-data box's loop when one is up.
  void CloseNoData();
  void TakeFix(CQuorlanCommand* command, gnx::CAnyObject* object);
  bool FollowFix(gnx::CAnyObject* object);
  // The follower's new place: the way travelled, the position, the marker and the map.
  void ShowFollowedFix(CGpsData* fix);
  void RestoreBackground(int16_t x, int16_t y);
  void PaintMarker(int16_t x, int16_t y);
  void ComputeSpeed();
  void OnMapDrawn(const gnx::TLongRect* rect);
  // A message by name to target; the answer, 0 when none answers.
  int64_t Send(gnx::CAnyObject* target, const char16_t* name, int64_t p1 = 0, bool withSender = true);
  gnx::CAnyUtility* GetActiveUtility();

  uint32_t m_TimerPeriod = 0;
  gnx::CMapView* m_MapView = nullptr;
  uint32_t m_MarkerBackground = 0;
  gnx::CPtr<gnx::CBitmap> m_MarkerBitmap;
  gnx::CAnyProjection* m_Projection = nullptr;
  uint8_t m_Drawing = 0;
  int32_t m_State = Off;
  gnx::CPtr<CNavigationUtility> m_Navigation;
  gnx::CPtr<CTrackManager> m_TrackManager;
  gnx::CPtr<CWaypointManager> m_WaypointManager;
  CNmeaService m_NmeaService;
  gnx::CPtr<gnx::CNmeaServiceCallBackWnd> m_CallBackWnd;
  gnx::CPtr<CConverterService> m_ConverterService;
  gnx::CBuffer<int32_t> m_SpeedLimits;
  gnx::CBuffer<int32_t> m_ViewRanges;
  int32_t m_SpeedClass = 0;
  gnx::CTimestamp m_PrevFixTime;
  gnx::CTimestamp m_FixTime;
  CSampleAverage<double> m_SpeedAverage{3};
  double m_FixSpeed = 0.0;
  bool m_HasFixSpeed = false;
  double m_DeviationTolerance = 30.0;
  double m_RecalcDistance = 50.0;
  gnx::CBuffer<int32_t> m_AnnounceDistances;
  uint32_t m_MapMode = 3;
  TGpsDisplayOptions m_DisplayOptions;
  CGpsPositionFollower m_Follower;
  TCoord m_PositionX = 32767;
  TCoord m_PositionY = 32767;
  int64_t m_TracingStart = 0;
  double m_Distance = 0.0;
  int16_t m_MarkerX = 32767;
  int16_t m_MarkerY = 32767;
  int16_t m_DrawnX = 32767;
  int16_t m_DrawnY = 32767;
  double m_Direction = DBL_MAX;
  double m_Rotation = DBL_MAX;
  gnx::CCanvas* m_Canvas = nullptr;
  gnx::CString m_ReferenceLayerName;
  gnx::CPtr<gnx::CLayerView> m_ReferenceLayer;
  gnx::CAnyPtrArray m_FoundObjects;
  // The no-data box while its loop runs (it lives on ShowNoData's stack).
  gnx::CQuorlanMsgBox* m_NoDataBox = nullptr;
};

}  // namespace qrl

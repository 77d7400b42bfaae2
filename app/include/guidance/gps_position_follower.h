// CGpsPositionFollower: turns each GPS fix into a map position of the current map
// view: converts the fix into the view's map units, smooths the result with two
// three-sample averagers and, while a route is followed, snaps it onto the nearest
// route edge in the direction of travel when the fix lies within the tolerance,
// never going back to an edge earlier on the route.
//
// It holds kernel pointers and buffers, so it lives inside a kernel object or on the
// stack. User-interface thread only.
#pragma once

#include <cfloat>
#include <cstdint>

#include "gnx/ptr.h"
#include "gnxgeo/any_projection.h"
#include "gnxgeo/map_view.h"
#include "gnxgeo/poly.h"
#include "gnxgraph/route.h"
#include "gnxgraph/route_edge.h"
#include "gnxgraph/route_node.h"
#include "gps/gps_data.h"
#include "gps/sample_average.h"

namespace qrl {

class CGpsPositionFollower {
 public:
  // The states: no fix since the reset, the last fix matched, a fix after a matched
  // one not matched.
  static constexpr int32_t kNoFix = 0;
  static constexpr int32_t kMatched = 1;
  static constexpr int32_t kLeft = 2;
  // The tolerance until SetTolerance: the GPS utility's default deviation tolerance.
  static constexpr uint32_t kDefaultTolerance = 30;
  // Driving against the route: the fix's course more than kWrongWayDegrees off the
  // matched segment's direction, at more than kWrongWaySpeed metres a second, for
  // kWrongWayFixes fixes in a row. Below that speed a receiver's course is noise, and a
  // single fix is a swerve, not a way. A fix is a moment: the sentences that tell one
  // moment count once, judged by the latest of them.
  static constexpr double kWrongWayDegrees = 120.0;
  static constexpr double kWrongWaySpeed = 2.0;
  static constexpr int32_t kWrongWayFixes = 3;
  static constexpr int64_t kNoMoment = INT64_MIN;

  CGpsPositionFollower() = default;
  CGpsPositionFollower(const CGpsPositionFollower&) = delete;
  CGpsPositionFollower& operator=(const CGpsPositionFollower&) = delete;

  // Takes the map view's projection (a default one when the view names none) and
  // resets. False without a view.
  bool SetMapView(gnx::CMapView* view);
  // Averages emptied, position (32767, 32767), state kNoFix; the route and the match
  // stay.
  void Reset();
  // The largest accepted distance: metres rounded to a whole number.
  void SetTolerance(double metres);
  // The route to follow, or none; the match and the progress start afresh.
  void SetRoute(gnx::CRoute* route);

  // Takes a fix: false for anything but a position record with a latitude, or without
  // a projection, changing nothing; false also for a fix matched to an edge before the
  // one reached (the match is kept, the position is not), unless the fixes go the wrong
  // way: then it is taken, so that guidance hears of them. True when the position was
  // renewed. heading: degrees, DBL_MAX when none.
  bool Update(CGpsData* record, double heading);

  void GetPosition(TCoord& x, TCoord& y) const {
    x = m_X;
    y = m_Y;
  }
  // The last fix converted, never snapped: where the car is, also while the position
  // stays on the route it is leaving. (32767, 32767) without one since the reset.
  void GetFixPoint(TCoord& x, TCoord& y) const {
    x = m_FixX;
    y = m_FixY;
  }
  // The averages' values.
  void GetSmoothedPosition(int32_t& x, int32_t& y) const;
  // The averages' estimates: mean and value blended.
  void GetBlendedPosition(int32_t& x, int32_t& y) const;
  // The direction of the matched segment (of the whole edge without one); DBL_MAX
  // without a matched edge.
  double GetHeading();
  // The direction of segment (the whole edge when negative) of edge, in degrees
  // counter-clockwise from east.
  static double GetEdgeAngle(gnx::CRouteEdge* edge, int32_t segment);
  // Metres from the nearest edge found by the last fix; DBL_MAX when none was found.
  double GetDistance() const { return m_Distance; }
  // The last kWrongWayFixes fixes were matched and went against the route. Against the
  // route's first edge before any fix went along the route is no wrong way: the car
  // drives up to where the route begins (a new route that turns at a dead end's end).
  bool IsWrongWay() const { return m_WrongWayFixes >= kWrongWayFixes; }
  // The course of the last fix, degrees clockwise from north; DBL_MAX when it had none.
  double GetFixCourse() const { return m_FixCourse; }

  int32_t GetState() const { return m_State; }
  gnx::CRouteEdge* GetCurrentEdge() const { return m_CurrentEdge.Get(); }
  gnx::CRouteNode* GetNextNode() const { return m_NextNode.Get(); }

 private:
  // Counts a matched fix going against the route, and resets the count for any other.
  void CountWrongWay(bool matched, gnx::CRouteEdge* edge, int32_t segment, double course, double speed,
                     int64_t moment);
  void ForgetWrongWay();

  int32_t m_State = kNoFix;
  gnx::CPtr<gnx::CPoly> m_GuidePolyline;
  gnx::CPtr<gnx::CRoute> m_Route;
  gnx::CPtr<gnx::CRouteEdge> m_CurrentEdge;
  gnx::CPtr<gnx::CRouteNode> m_NextNode;
  int32_t m_SegmentIndex = -1;
  int32_t m_Progress = -1;
  double m_Distance = 0;
  uint32_t m_Tolerance = kDefaultTolerance;
  gnx::CPtr<gnx::CAnyProjection> m_Projection;
  CSampleAverage<int32_t> m_XAverage{3};
  CSampleAverage<int32_t> m_YAverage{3};
  int64_t m_SmoothedMoment = kNoMoment;  // the moment of the averages' last samples
  TCoord m_X = 32767;
  TCoord m_Y = 32767;
  TCoord m_FixX = 32767;
  TCoord m_FixY = 32767;
  int32_t m_WrongWayFixes = 0;
  // The route's first edge, and whether a fix has gone along the route since SetRoute.
  gnx::CPtr<gnx::CRouteEdge> m_FirstEdge;
  bool m_WentAlong = false;
  // The moment the count last judged (kNoMoment: none, or a fix without a time) and
  // the count before it, so that a later sentence of that moment judges it again.
  int64_t m_WrongWayMoment = kNoMoment;
  int32_t m_WrongWayBefore = 0;
  double m_FixCourse = DBL_MAX;
};

}  // namespace qrl

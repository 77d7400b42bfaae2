// The route follower: fixes into map positions, the snap to the route, the wrong way.
#include "guidance/gps_position_follower.h"

#include <cmath>

#include "gnx/lock.h"
#include "gnxgeo/geo_point.h"
#include "gnxgeo/geo_projection.h"

namespace qrl {

namespace {

// The route's edge after edge when the point of edge nearest the fix is its end.
gnx::CRouteEdge* EdgeAfterItsEnd(gnx::CRouteEdge* edge, int32_t nearX, int32_t nearY) {
  gnx::CPoints* points = edge->GetPoints();
  const uint32_t count = points ? points->GetCount() : 0;
  if (count == 0 || points->GetPointX(count - 1) != nearX || points->GetPointY(count - 1) != nearY) return nullptr;
  auto* node = dynamic_cast<gnx::CRouteNode*>(edge->GetNodeTo());
  gnx::CRouteEdge* after = node ? node->GetNextRouteEdge() : nullptr;
  gnx::CPoints* line = after ? after->GetPoints() : nullptr;
  return line && line->GetCount() > 0 ? after : nullptr;
}

}  // namespace

bool CGpsPositionFollower::SetMapView(gnx::CMapView* view) {
  gnx::CAnyProjection* projection = view ? view->GetProjectionOrDefault() : nullptr;
  if (!projection) return false;
  m_Projection = projection;
  Reset();
  return true;
}

void CGpsPositionFollower::Reset() {
  m_XAverage.Reset();
  m_YAverage.Reset();
  m_X = m_Y = 32767;
  m_FixX = m_FixY = 32767;
  m_State = kNoFix;
  m_SmoothedMoment = kNoMoment;
  ForgetWrongWay();
}

void CGpsPositionFollower::ForgetWrongWay() {
  m_WrongWayFixes = 0;
  m_WrongWayBefore = 0;
  m_WrongWayMoment = kNoMoment;
}

void CGpsPositionFollower::SetTolerance(double metres) {
  const double rounded = metres + 0.5;
  // Held within the type: a negative or enormous setting is no conversion fault.
  if (!(rounded >= 1))
    m_Tolerance = 0;
  else if (rounded >= 4294967295.0)
    m_Tolerance = UINT32_MAX;
  else
    m_Tolerance = static_cast<uint32_t>(rounded);
}

void CGpsPositionFollower::SetRoute(gnx::CRoute* route) {
  ForgetWrongWay();
  m_GuidePolyline = nullptr;
  m_Route = route;
  m_FirstEdge = nullptr;
  m_WentAlong = false;
  for (int32_t i = 0; route && i < route->GetItemCount() && !m_FirstEdge; ++i)
    m_FirstEdge = dynamic_cast<gnx::CRouteEdge*>(route->GetItem(i));
  m_CurrentEdge = nullptr;
  m_Progress = -1;
  m_NextNode = nullptr;
}

bool CGpsPositionFollower::Update(CGpsData* record, double heading) {
  // 1. The fix in map units, truncated toward zero and held at the coordinate limits.
  auto* fix = dynamic_cast<CCoordGpsData*>(record);
  if (!fix || !m_Projection) return false;
  double longitude, latitude, course, speed;
  int64_t moment = kNoMoment;
  {
    gnx::CLock lock(*fix->GetClassMutex());
    if (fix->m_Latitude == DBL_MAX) return false;
    if (fix->m_Time.IsDefinite()) moment = fix->m_Time.GetTotalMilliseconds();
    longitude = fix->m_Longitude;
    latitude = fix->m_Latitude;
    course = fix->m_Course == FLT_MAX ? DBL_MAX : fix->m_Course;
    speed = fix->m_Speed == FLT_MAX ? DBL_MAX : fix->m_Speed * kMetresPerSecondInKnot;
  }
  gnx::CGeoProjection geographic;
  double mapX = 0, mapY = 0;
  geographic.ConvertToProjection(longitude, latitude, mapX, mapY, m_Projection.Get());
  // A plane projection answers in its plane; the map's units are its to-database set
  // away. The simple projection's conversion already is that set.
  if (!dynamic_cast<gnx::CSimpleProjection*>(m_Projection.Get())) {
    const gnx::CAnyProjection::TTransformKoef k = m_Projection->GetToDBKoef();
    const double planeX = mapX, planeY = mapY;
    mapX = k.Cx + k.Ax * planeX + k.Bx * planeY;
    mapY = k.Cy + k.By * planeX + k.Ay * planeY;
  }
  TCoord x = gnx::TruncToCoord(mapX), y = gnx::TruncToCoord(mapY);
  m_FixX = x;
  m_FixY = y;

  // 2.
  gnx::CRouteEdge* remembered = m_CurrentEdge.Get();
  gnx::CPtr<gnx::CRouteEdge> hold(remembered);
  m_CurrentEdge = nullptr;
  m_SegmentIndex = -1;
  m_Distance = DBL_MAX;

  // 3. Matching onto the route.
  bool matched = false;
  gnx::CRouteEdge* edge = nullptr;
  int32_t matchedSegment = -1;
  if (m_Route) {
    const double metresPerUnit = m_Projection->GetMetresInUnit();
    gnx::TPoint position{x, y};
    const int32_t radius = m_Tolerance > INT32_MAX ? INT32_MAX : static_cast<int32_t>(m_Tolerance);
    edge = m_Route->GetNearestEdgeConsideringMoving(&position, radius, m_NextNode.Get(), heading);
    if (edge) {
      int32_t segment = -1, nearX = x, nearY = y;
      double units = edge->Distance(x, y, &segment, &nearX, &nearY);
      // Another edge instead of the one found when the fix lies nearer to it.
      const auto preferNearer = [&](gnx::CRouteEdge* other) {
        if (!other || other == edge) return;
        int32_t otherSegment = -1, ox = x, oy = y;
        const double otherUnits = other->Distance(x, y, &otherSegment, &ox, &oy);
        if (!(otherUnits < units)) return;
        edge = other;
        units = otherUnits;
        segment = otherSegment;
        nearX = ox;
        nearY = oy;
      };
      // The edge ahead is chosen by its bearing among the route's edges whose extent
      // meets the search square: another, straighter part of the route further off may
      // win over the edge the car is on. Beyond the tolerance the nearest decides.
      if (std::round(metresPerUnit * units) > m_Tolerance)
        preferNearer(m_Route->GetNearestEdgeConsideringMoving(&position, radius, nullptr, heading));
      // A fix beyond the end of its edge has passed the edge's node. The bearing that
      // chose the edge follows the edge matched last, so after a turn it names the edge
      // left behind, at a distance of 0 to its node, until the fix is beyond the
      // tolerance: the route's next edge, when nearer, is the one the car is on.
      preferNearer(EdgeAfterItsEnd(edge, nearX, nearY));
      m_Distance = std::round(metresPerUnit * units);  // halves away from zero
      m_NextNode = dynamic_cast<gnx::CRouteNode*>(edge->GetNodeTo());
      if (m_Distance <= m_Tolerance) {
        m_CurrentEdge = edge;
        m_SegmentIndex = segment;
        matchedSegment = segment;
        x = gnx::TruncToCoord(nearX);
        y = gnx::TruncToCoord(nearY);
        matched = true;
      }
    }
  }

  m_FixCourse = course;
  CountWrongWay(matched, edge, matchedSegment, course, speed, moment);

  // 4. Never back to an edge earlier on the route; but a wrong way is no going back
  // by a mismatch, and guidance has to see it.
  if (matched && edge != remembered && !IsWrongWay()) {
    int32_t position = -1;
    for (int32_t i = 1; i < m_Route->GetItemCount() - 1; ++i) {
      if (m_Route->GetItem(i) == edge) {
        position = i - 1;
        break;
      }
    }
    if (m_Progress >= position) return false;
    m_Progress = position;
  }

  // 5.
  if (matched)
    m_State = kMatched;
  else if (m_State == kMatched)
    m_State = kLeft;
  // A moment told again (its RMC after its GGA) replaces its own sample: the smoothing
  // goes over moments, however many of a moment's sentences reach here.
  if (moment != kNoMoment && moment == m_SmoothedMoment) {
    m_XAverage.ReplaceLast(x);
    m_YAverage.ReplaceLast(y);
  } else {
    m_XAverage.Add(x);
    m_YAverage.Add(y);
  }
  m_SmoothedMoment = moment;
  m_X = x;
  m_Y = y;
  return true;
}

void CGpsPositionFollower::GetSmoothedPosition(int32_t& x, int32_t& y) const {
  x = m_XAverage.GetValue();
  y = m_YAverage.GetValue();
}

void CGpsPositionFollower::GetBlendedPosition(int32_t& x, int32_t& y) const {
  x = m_XAverage.GetEstimate();
  y = m_YAverage.GetEstimate();
}

double CGpsPositionFollower::GetHeading() {
  gnx::CRouteEdge* edge = m_CurrentEdge.Get();
  if (!edge) return DBL_MAX;
  return GetEdgeAngle(edge, m_SegmentIndex);
}

double CGpsPositionFollower::GetEdgeAngle(gnx::CRouteEdge* edge, int32_t segment) {
  gnx::CPoints* points = edge->GetPoints();
  if (segment < 0 || static_cast<uint32_t>(segment) + 1 >= points->GetCount()) return edge->GetAngle(true);
  const uint32_t i = static_cast<uint32_t>(segment);
  return gnx::CGeoAngle::GetSegmentAngle(points->GetPointX(i), points->GetPointY(i), points->GetPointX(i + 1),
                                         points->GetPointY(i + 1));
}

void CGpsPositionFollower::CountWrongWay(bool matched, gnx::CRouteEdge* edge, int32_t segment, double course,
                                         double speed, int64_t moment) {
  // A receiver tells a moment in several sentences (GGA, then RMC) and the reader posts
  // each as it is read, so how many of them reach here depends on how busy the program
  // is: the count goes by moments, each judged again by its latest sentence.
  if (moment != kNoMoment && moment == m_WrongWayMoment)
    m_WrongWayFixes = m_WrongWayBefore;
  else
    m_WrongWayBefore = m_WrongWayFixes;
  m_WrongWayMoment = moment;
  if (!matched || !edge || course == DBL_MAX || speed == DBL_MAX || !(speed > kWrongWaySpeed)) {
    m_WrongWayFixes = 0;
    return;
  }
  // The segment's direction as a course: clockwise from north.
  const double along = 90.0 - GetEdgeAngle(edge, segment);
  double off = std::fmod(std::fabs(course - along), 360.0);
  if (off > 180.0) off = 360.0 - off;
  if (off <= kWrongWayDegrees) {
    m_WentAlong = true;
    m_WrongWayFixes = 0;
  } else if (!m_WentAlong && edge == m_FirstEdge.Get()) {
    m_WrongWayFixes = 0;
  } else if (m_WrongWayFixes < kWrongWayFixes) {
    ++m_WrongWayFixes;
  }
}

}  // namespace qrl

// Polyline operations of the road graph.
#include "gnxgraph/polyline_operations.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

#include "gnx/collection.h"
#include "gnx/ptr.h"
#include "gnxgeo/any_projection.h"
#include "gnxgeo/geo_type.h"
#include "gnxgeo/poly.h"
#include "gnxgeo/polyline.h"
#include "gnxgraph/graph_edge.h"
#include "gnxgraphics/angle.h"
#include "gnxgraphics/point.h"
#include "gnxgraphics/points.h"

namespace gnx {

namespace {

// Joins, cuts and measures polylines of the road graph, and picks or orders collection items by
// distance or direction. The geometry functions work on a copy of the points taken first, so a
// line that is being rewritten can also be the one read. The selection functions share one
// distance measure, in which an item without an answer counts as infinitely far, and one folded
// angle difference.
std::vector<TPoint> PointsOf(CPolyline* line) {
  CPoints* points = line ? line->GetPoints() : nullptr;
  if (!points || points->GetCount() == 0) return {};
  const TPoint* p = points->GetPoints();
  return std::vector<TPoint>(p, p + points->GetCount());
}

bool Same(const TPoint& a, const TPoint& b) { return a.x == b.x && a.y == b.y; }

// Clamps instead of letting the narrowing cast change the value: 40000 becomes 32767.
TCoord Held(int32_t v) { return static_cast<TCoord>(std::clamp<int32_t>(v, -32768, 32767)); }

// The item's own identification distance to p; the largest double when it answers none.
double DistanceOf(CAnyObject* item, TPoint p) {
  auto* geometry = dynamic_cast<CGeoType*>(item);
  double d = DBL_MAX;
  if (!geometry || !geometry->Identify(p.x, p.y, 0x7FFFFFFF, &d)) return DBL_MAX;
  return d;
}

}  // namespace

// Answers 0 to 180 whole degrees, whichever way round the circle is shorter. Heading 350 and
// bearing 10 give 880, which leaves 160 after fmod and lies 20 from 180. A missing heading gives
// 0, so it agrees with any bearing.
int32_t HeadingDifference(double heading, double bearing) {
  if (!std::isfinite(heading) || heading == DBL_MAX || !std::isfinite(bearing)) return 0;
  double d = std::fmod(heading - bearing + 540.0, 360.0);
  // fmod keeps the sign of its dividend, so a bearing more than 540 above the heading would leave
  // d negative.
  if (d < 0) d += 360.0;
  return static_cast<int32_t>(std::fabs(d - 180.0));
}

bool AppendEdgePoints(CPolyline* target, CGraphEdge* edge) {
  if (!target || !edge) return false;
  // A copy: the target may be the edge's own polyline.
  const std::vector<TPoint> e = PointsOf(edge->GetPolyline());
  const uint32_t m = static_cast<uint32_t>(e.size());
  if (m == 0) return true;
  TPoint first{};
  edge->GetPoint(0, first.x, first.y);
  // The edge's own first point tells whether its polyline is stored in the direction of travel or
  // against it.
  const bool along = Same(e[0], first);
  CPoints* t = target->GetPoints();
  const uint32_t count = t->GetCount();
  if (count == 0) {
    if (along) {
      t->Append(e.data(), m, false);
    } else {
      for (uint32_t i = m; i-- > 0;) target->Append(e[i].x, e[i].y);
    }
    return true;
  }
  const TPoint head = t->GetPoints()[0], tail = t->GetPoints()[count - 1];
  // Both ends coincide, so the edge closes a ring and comparing ends can't tell where to join. The
  // edge's direction decides: it is attached at the end where its travel begins. For a target A..B
  // and an edge A, x, B taken along, x and then B go in at the front, giving B, x, A..B.
  if (Same(head, e[0]) && Same(tail, e[m - 1])) {
    if (along) {
      for (uint32_t i = 1; i < m; ++i) t->Insert(0, e[i].x, e[i].y);
    } else {
      // Starts at m - 2 because e[m - 1] is already the target's tail.
      for (uint32_t i = m - 1; i-- > 0;) target->Append(e[i].x, e[i].y);
    }
    return true;
  }
  return CPolyline::UniteLinesByEnds(target, edge->GetPolyline());
}

// Both parts share p: with four points and s = 1, first becomes p0, p1, p and second becomes p,
// p2, p3. With fewer than two points or a missing part the answer is false and neither part is
// cleared.
bool SplitPolyline(CPolyline* source, const CPoint& p, uint32_t s, CPolyline* first, CPolyline* second) {
  const std::vector<TPoint> points = PointsOf(source);
  const uint32_t n = static_cast<uint32_t>(points.size());
  if (n < 2 || !first || !second) return false;
  s = std::min(s, n - 2);  // segments run 0 .. n - 2
  first->GetPoints()->Clear();
  second->GetPoints()->Clear();
  for (uint32_t i = 0; i <= s; ++i) first->Append(points[i].x, points[i].y);
  first->Append(p.GetX(), p.GetY());
  second->Append(p.GetX(), p.GetY());
  for (uint32_t i = s + 1; i < n; ++i) second->Append(points[i].x, points[i].y);
  return true;
}

// Measures from (x, y) on segment s to one end of the line. With five points and s = 2, forward
// runs over points 3 and 4, backward over 2, 1 and 0. The result is -1 for a line without points,
// and is in coordinate units when there is no projection.
double GetLengthAlong(CPolyline* line, uint32_t s, bool forward, int32_t x, int32_t y, CAnyProjection* projection) {
  const std::vector<TPoint> points = PointsOf(line);
  const uint32_t n = static_cast<uint32_t>(points.size());
  if (n == 0) return -1.0;
  std::vector<TPoint> list{TPoint{Held(x), Held(y)}};
  if (forward) {
    // The 64-bit index keeps s + 1 from wrapping to 0 when s is the largest 32-bit value.
    for (uint64_t i = uint64_t(s) + 1; i < n; ++i) list.push_back(points[i]);
  } else {
    for (uint32_t i = std::min(s, n - 1) + 1; i-- > 0;) list.push_back(points[i]);
  }
  if (list.size() < 2) return 0.0;
  if (projection) return projection->GetLengthInMeters(list.data(), static_cast<uint32_t>(list.size()));
  double sum = 0.0;
  for (size_t i = 1; i < list.size(); ++i) sum += CPoly::Distance(list[i - 1].x, list[i - 1].y, list[i].x, list[i].y);
  return sum;
}

CGeoType* GetNearestItem(CAnyCollection* items, TPoint p) {
  if (!items) return nullptr;
  double best = DBL_MAX;
  CGeoType* result = nullptr;
  const uint32_t n = items->GetCount();
  for (uint32_t i = 0; i < n; ++i) {
    CAnyObject* item = items->DoGetInstance(i);
    const double d = DistanceOf(item, p);
    // The strict comparison keeps the earlier of two equally near items, and leaves the result
    // null when no item answers a distance.
    if (d < best) {
      best = d;
      result = dynamic_cast<CGeoType*>(item);
    }
  }
  return result;
}

// A Shell sort, nearest first, with gaps n/2, n/4 down to 1. Distances are measured once and
// swapped in step with the items, so d[j] keeps belonging to item j. Items without a distance end
// up last.
void SortByDistance(CAnyCollection* items, TPoint p) {
  if (!items) return;
  const uint32_t n = items->GetCount();
  std::vector<double> d(n);
  for (uint32_t i = 0; i < n; ++i) d[i] = DistanceOf(items->DoGetInstance(i), p);
  for (uint32_t g = n / 2; g > 0; g /= 2)
    for (uint32_t i = g; i < n; ++i)
      for (int64_t j = int64_t(i) - g; j >= 0 && d[j] > d[j + g]; j -= g) {
        std::swap(d[j], d[j + g]);
        // The counted pointers keep both items alive while their slots are overwritten.
        CPtr<CAnyObject> a(items->DoGetInstance(static_cast<uint32_t>(j)));
        CPtr<CAnyObject> b(items->DoGetInstance(static_cast<uint32_t>(j + g)));
        items->DoSetInstance(static_cast<uint32_t>(j), b);
        items->DoSetInstance(static_cast<uint32_t>(j + g), a);
      }
}

CPolyline* GetItemByAngle(CAnyCollection* lines, double bearing) {
  if (!lines) return nullptr;
  int64_t best = INT64_MAX;
  CPolyline* result = nullptr;
  for (uint32_t i = lines->GetCount(); i-- > 0;) {
    auto* line = dynamic_cast<CPolyline*>(lines->DoGetInstance(i));
    if (!line) continue;
    // Turns an angle counted from the x axis into a compass bearing: 0 becomes 90, and 180 becomes
    // -90 and then 270.
    const double b = CAngle::GetAngle360(90.0 - line->GetAngle(true));
    const int64_t d = HeadingDifference(bearing, b);
    // Walking backward with >= lets the lowest index win a tie. Without a heading all differences
    // are 0, so the first polyline in the collection is chosen.
    if (best >= d) {
      best = d;
      result = line;
    }
  }
  return result;
}

}  // namespace gnx

/*
 * Gives lines and contours their shared behaviour over one chain of vertices: storage, transforms,
 * hit tests, simplification and vertex edits. Storage uses m_Points directly, while the other
 * methods reach the vertices through GetPoints. IsArea selects the rules for closed contours,
 * whose last point repeats the first; it, GetType and ToPolygon just report an error here, so
 * concrete types must supply them. Hit tests build on the segment form of Distance, which
 * FindSegment limits by a tolerance and Insert uses to place a vertex.
 */
#include "gnxgeo/poly.h"

#include <atomic>
#include <cmath>

#include "geotypes/canvas_access.h"
#include "gnx/client.h"
#include "gnx/modificator.h"
#include "gnx/stream.h"
#include "gnxgeo/any_projection.h"
#include "gnxgeo/geo_point.h"
#include "gnxgeo/polygon.h"
#include "gnxgeo/polyline.h"
#include "gnxgraphics/angle.h"
#include "gnxgraphics/rect.h"

namespace gnx {
namespace {

// Process-wide, without a lock: relaxed atomics, so two threads generalising at once
// only lose exactness of the counts.
std::atomic<uint32_t> g_PointsBefore{0};
std::atomic<uint32_t> g_PointsAfter{0};

// The tolerance step of a generalisation whose copy fails its topology test.
constexpr double kGeneralizeRetryStep = 0.5;

}  // namespace

GNX_MEMBER_TABLE(CPoly) {
  static const TMemberOffset k[] = {GNX_MEMBER(CPoly, m_Points)};
  return {k, 1};
}

bool CPoly::ObjectToBuffer(CStream* stream) {
  // The base part is written first, and ObjectFromBuffer must read in the same order.
  if (!CGeoType::ObjectToBuffer(stream)) return false;
  return m_Points.ObjectToBuffer(stream);
}

bool CPoly::ObjectFromBuffer(CStream* stream) {
  if (!CGeoType::ObjectFromBuffer(stream)) return false;
  if (m_Points.ObjectFromBuffer(stream)) return true;
  // A form that does not fit leaves the value empty.
  m_Points.Clear();
  return false;
}

CGeoType* CPoly::Move(int32_t dx, int32_t dy) {
  GetPoints()->Move(dx, dy);
  return this;
}

CGeoType* CPoly::Rotate(int32_t x, int32_t y, double angle) {
  return Rotate(static_cast<TCoord>(x), static_cast<TCoord>(y), angle);
}

CGeoType* CPoly::Scale(int32_t x, int32_t y, double kx, double ky) {
  return Scale(static_cast<TCoord>(x), static_cast<TCoord>(y), kx, ky);
}

CGeoType* CPoly::Rotate(TCoord cx, TCoord cy, double degrees) {
  // One guard spans the whole loop, so the vertices change as a single modification; the bounding
  // box is refreshed once they have all been turned.
  CModificator guard(this);
  CPoints* points = GetPoints();
  const double a = CAngle::DegreeToRadian(degrees);
  const double s = std::sin(a), c = std::cos(a);
  for (uint32_t i = 0; i < points->GetCount(); ++i) {
    TCoord x = points->GetPointX(i), y = points->GetPointY(i);
    CGeoPoint::RotateEx(x, y, cx, cy, s, c);
    points->SetPoint(i, x, y);
  }
  points->UpdateMbr();
  return this;
}

CGeoType* CPoly::Scale(TCoord cx, TCoord cy, double kx, double ky) {
  GetPoints()->Scale(cx, cy, kx, ky);
  return this;
}

CGeoType* CPoly::Symmetric(TCoord x1, TCoord y1, TCoord x2, TCoord y2) {
  CModificator guard(this);
  CPoints* points = GetPoints();
  for (uint32_t i = 0; i < points->GetCount(); ++i) {
    TCoord x = points->GetPointX(i), y = points->GetPointY(i);
    CGeoPoint::Symmetric(x, y, x1, y1, x2, y2);
    points->SetPoint(i, x, y);
  }
  points->UpdateMbr();
  return this;
}

CGeoType* CPoly::Identify(TCoord x, TCoord y, int32_t tolerance, double* distance) {
  // A point inside an area is a hit at distance 0 whatever the tolerance. The cast relies on types
  // with the kArea bit being CPolygon objects.
  if ((GetType() & kArea) && static_cast<CPolygon*>(this)->IsInside(x, y, nullptr)) {
    if (distance) *distance = 0;
    return this;
  }
  if (GetPoints()->GetCount() == 0) return nullptr;
  const double d = Distance(x, y, nullptr, nullptr, nullptr);
  // Written even when the result is null, so a caller can still learn how far away the shape is.
  // An empty chain leaves it untouched.
  if (distance) *distance = d;
  return d <= tolerance ? this : nullptr;
}

bool CPoly::GetMbr(TRect& r) { return GetPoints()->GetMbr(r); }
bool CPoly::GetMbr(CRect& rect) { return GetPoints()->GetMbr(rect); }

int32_t CPoly::GetType() {
  RunError(kInternalError, u"Abstract error <CPoly::GetType - undefined method>", this);
  return -1;
}

void CPoly::CheckSelf(CCanvas* canvas, TDrawParams* params) {
  CPoints* points = GetPoints();
  const uint32_t n = points->GetCount();
  if (n == 0 || !params) return;
  PrepareCheck(canvas, params);
  switch (params->m_CheckMode) {
    case cmVertices: {
      for (uint32_t i = 0; i + 1 < n; ++i) CheckPoint(canvas, points->GetPointX(i), points->GetPointY(i), false);
      const TPoint& first = points->GetPoints()[0];
      const TPoint& last = points->GetPoints()[n - 1];
      // The loop stops before the last point, so a closed chain does not get its shared end marked
      // twice: a square stored as 5 points shows 4 marks.
      if (!IsArea() && !(first == last)) CheckPoint(canvas, last.x, last.y, false);
      break;
    }
    case cmFrame: {
      CRect frame;
      points->GetMbr(frame);
      DrawCheckFrame(canvas, frame);
      break;
    }
    case cmRedraw:
      DoPaint(canvas, nullptr);
      break;
  }
}

bool CPoly::ConvertToProjection(CAnyProjection* from, CAnyProjection* to, CGeoType* target) {
  CPoints* source = GetPoints();
  CPoly* into = this;
  if (target && target != this) {
    into = static_cast<CPoly*>(target);
    // Sized beforehand because the loop below writes by index; the source count decides the
    // length, whatever the target held.
    into->GetPoints()->Resize(static_cast<int32_t>(source->GetCount()));
  }
  // Only the value written changes: a stored value drawn through a projection is read.
  CModificator guard(into);
  CPoints* out = into->GetPoints();
  for (uint32_t i = 0; i < source->GetCount(); ++i) {
    double ox = source->GetPointX(i), oy = source->GetPointY(i);
    // Both coordinates are read before SetPoint overwrites them, which lets source and target be
    // the same chain. Without a source projection the points are copied unchanged.
    if (from) from->ConvertToProjection(source->GetPointX(i), source->GetPointY(i), ox, oy, to);
    out->SetPoint(i, ToCoord(ox), ToCoord(oy));
  }
  out->UpdateMbr();
  return true;
}

bool CPoly::Generalize(double tolerance, CPtr<CGeoType>& result) {
  CPoints* points = GetPoints();
  const uint32_t n = points->GetCount();
  const bool area = IsArea();
  if (area ? n <= 3 : n <= 2) return false;
  CPoly* copy = area ? static_cast<CPoly*>(new CPolygon) : static_cast<CPoly*>(new CPolyline);
  CPtr<CGeoType> hold(copy);
  const TPoint* p = points->GetPoints();
  CPoints* out = copy->GetPoints();
  out->Reserve(static_cast<int32_t>(n), true);
  out->Append(p[0].x, p[0].y);
  uint32_t anchor = 0;
  for (uint32_t i = 1; i + 1 < n; ++i) {
    const TPoint& a = p[anchor];
    const TPoint& next = p[i + 1];
    // Vertex i may go if it lies within tolerance of the segment from the last kept vertex to the
    // next one. For (0, 0), (5, 1), (10, 0) the distance is 1: a tolerance of 2 drops the middle
    // vertex, 0.5 keeps it.
    bool drop = Distance(p[i].x, p[i].y, a.x, a.y, next.x, next.y) <= tolerance;
    // Vertices dropped since the anchor are measured again against the longer segment; otherwise a
    // gentle curve could be flattened step by step beyond the tolerance.
    for (uint32_t j = anchor + 1; drop && j < i; ++j)
      drop = Distance(p[j].x, p[j].y, a.x, a.y, next.x, next.y) <= tolerance;
    if (drop) continue;
    out->Append(p[i].x, p[i].y);
    anchor = i;
  }
  out->Append(p[n - 1].x, p[n - 1].y);
  if (tolerance > 0 && !copy->TopologyTest(1)) {
    // Starts again from the original vertices with a smaller tolerance: 1.2 is followed by 0.7,
    // 0.2 and 0. At 0 the topology test is skipped, which ends the recursion. The rejected copy is
    // released by hold.
    const double lower = tolerance - kGeneralizeRetryStep;
    return Generalize(lower > 0 ? lower : 0, result);
  }
  // Reached just by the accepted attempt, so retries do not count the same vertices twice.
  g_PointsBefore.fetch_add(n, std::memory_order_relaxed);
  g_PointsAfter.fetch_add(out->GetCount(), std::memory_order_relaxed);
  result = copy;
  return true;
}

bool CPoly::IsArea() {
  CClient::RaiseException(this, 1014u, u"notify.CPoly::IsArea - Abstract class error.");
  return false;
}

bool CPoly::IsPointInRange(int32_t value, int32_t a, int32_t b) {
  return (a < b ? a : b) <= value && value <= (a < b ? b : a);
}

bool CPoly::Insert(TCoord x, TCoord y, int32_t tolerance, int32_t& index) {
  int32_t segment = 0;
  if (!FindSegment(x, y, segment, tolerance)) return false;
  Insert(segment, x, y);
  // Segment s runs from vertex s to s + 1, so the new vertex takes position s + 1 and the old end
  // moves up by one.
  index = segment + 1;
  return true;
}

void CPoly::Insert(int32_t after, TCoord x, TCoord y) { GetPoints()->Insert(static_cast<uint32_t>(after + 1), x, y); }

bool CPoly::Delete(int32_t from, int32_t to) {
  CPoints* points = GetPoints();
  const int64_t n = points->GetCount();
  if (to < 0) to = from;
  if (from < 0 || from >= n || to >= n) return false;
  if (from > to) std::swap(from, to);
  // At least two points must remain: of 5 points, 1 to 3 may be deleted, but 1 to 4 may not.
  if (n - (to - from + 1) < 2) {
    CClient::RaiseException(this, 1013u, u"notify.CPolyline.Delete - Line transforms to point.");
    return false;
  }
  return points->Delete(from, to);
}

void CPoly::Delete(int32_t index) {
  CPoints* points = GetPoints();
  const uint32_t n = points->GetCount();
  const bool area = IsArea();
  if (area && n <= 4) {
    RunError(static_cast<TErrorType>(5), u"Error : contour transforms into line. <CPoly::Delete>", this);
    return;
  }
  if (!area && n <= 2) {
    RunError(static_cast<TErrorType>(5), u"Error : line transforms into point. <CPoly::Delete>", this);
    return;
  }
  if (index < 0 || static_cast<uint32_t>(index) >= n) return;
  points->Delete(static_cast<uint32_t>(index));
  // A contour must be closed again when either copy of its shared point goes. From A B C D A,
  // deleting index 0 leaves B C D A, and the end is set to B; deleting index 4 leaves A B C D, and
  // the start is set to D.
  if (!area) return;
  const uint32_t last = points->GetCount() - 1;
  if (index == 0)
    points->SetPoint(last, points->GetPointX(0), points->GetPointY(0));
  else if (static_cast<uint32_t>(index) == n - 1)
    points->SetPoint(0, points->GetPointX(last), points->GetPointY(last));
}

bool CPoly::MoveVertex(int32_t dx, int32_t dy, uint32_t from, int32_t to) {
  const uint32_t n = GetPoints()->GetCount();
  const int64_t last = to < 0 ? static_cast<int64_t>(from) : to;
  if (from >= n || last >= n) return false;
  return GetPoints()->Move(dx, dy, static_cast<int32_t>(from), static_cast<int32_t>(last));
}

bool CPoly::ExtractVertex(CPoints& out, int32_t from, int32_t to, bool withNeighbours) {
  CPoints* points = GetPoints();
  const int32_t n = static_cast<int32_t>(points->GetCount());
  if (to < 0) to = from;
  if (from > to) std::swap(from, to);
  if (from < 0 || to > n - 1) return false;
  if (withNeighbours) {
    // Neighbours stop at the ends of the chain: of 5 points, 0 to 1 becomes 0 to 2.
    if (from > 0) --from;
    if (to < n - 1) ++to;
  }
  for (int32_t i = from; i <= to; ++i) out.Append(points->GetPointX(i), points->GetPointY(i));
  return true;
}

CPoly* CPoly::ToPolygon(bool) {
  AbstractError(u"ToPolygon");
  return nullptr;
}

// Expects at least one vertex; Identify and FindSegment check this before calling. A chain of one
// point returns the plain distance and leaves the output pointers unwritten, and nearX and nearY
// are filled just when both are given.
double CPoly::Distance(int32_t x, int32_t y, int32_t* segment, int32_t* nearX, int32_t* nearY) {
  CPoints* points = GetPoints();
  const uint32_t n = points->GetCount();
  const TPoint* p = points->GetPoints();
  if (n == 1) return Distance(x, y, p[0].x, p[0].y);
  double best = 0;
  uint32_t bestSegment = 0;
  for (uint32_t i = 0; i + 1 < n; ++i) {
    const double d = Distance(x, y, p[i].x, p[i].y, p[i + 1].x, p[i + 1].y);
    // The first segment is taken unconditionally, so the initial 0 in best does not win; on a tie
    // the earlier segment stays.
    if (i == 0 || d < best) {
      best = d;
      bestSegment = i;
    }
  }
  if (segment) *segment = static_cast<int32_t>(bestSegment);
  if (nearX && nearY) {
    const TPoint& a = p[bestSegment];
    const TPoint& b = p[bestSegment + 1];
    GetNearestDot(x, y, a.x, a.y, b.x, b.y, *nearX, *nearY);
  }
  return best;
}

bool CPoly::Find(TCoord x, TCoord y, int32_t& index, int32_t tolerance) {
  return GetPoints()->Find(x, y, index, tolerance);
}

void CPoly::HighlightVertexes(CCanvas* canvas, uint32_t from, int32_t to) {
  CPoints* points = GetPoints();
  const int64_t n = points->GetCount();
  int64_t first = from, last = to < 0 ? static_cast<int64_t>(from) : to;
  if (first > last) std::swap(first, last);
  if (last >= n) return;
  for (int64_t i = first; i <= last; ++i)
    CheckPoint(canvas, points->GetPointX(static_cast<uint32_t>(i)), points->GetPointY(static_cast<uint32_t>(i)), true);
}

void CPoly::SetPoints(CPoints* src) {
  CPoints* points = GetPoints();
  if (!src) return;
  points->SetPoints(src->GetPoints(), src->GetCount());
  if (!IsArea() || points->GetCount() <= 2) return;
  TCoord fx = 0, fy = 0, lx = 0, ly = 0;
  points->GetFirst(fx, fy);
  points->GetLast(lx, ly);
  if (fx != lx || fy != ly) points->Append(fx, fy);
  // Must follow the closing step: GetDirection with -1 stops at the point before the last, taking
  // the last for the closing copy. On an unclosed ring it would leave out a real corner.
  if (static_cast<CPolygon*>(this)->GetDirection(0, -1) == cdNegative) ReversePoints();
}

void CPoly::ReversePoints() {
  if (GetPoints()->GetCount() != 0) GetPoints()->Reverse();
}

void CPoly::DropDuplicatedPoints() {
  CPoints* points = GetPoints();
  const uint32_t n = points->GetCount();
  if (n == 0) return;
  if (IsArea() && !(points->GetPoints()[0] == points->GetPoints()[n - 1]))
    RunError(static_cast<TErrorType>(5), u"Contour is unclosed : <CPoly::DropDuplicatedPoints>", this);
  // Compacted in place under one guard, then cut to the kept count.
  CModificator guard(this);
  TPoint* p = points->GetPoints();
  uint32_t kept = 1;
  // Compares with the last point kept, so just consecutive repeats go: A A B B A becomes A B A,
  // and the closing point survives.
  for (uint32_t i = 1; i < n; ++i)
    if (!(p[i] == p[kept - 1])) p[kept++] = p[i];
  if (kept == n) return;
  points->Resize(static_cast<int32_t>(kept));
  points->UpdateMbr();
}

bool CPoly::FindSegment(TCoord x, TCoord y, int32_t& segment, int32_t tolerance) {
  if (GetPoints()->GetCount() < 2) return false;
  int32_t s = 0;
  const double d = Distance(x, y, &s, nullptr, nullptr);
  // segment is written on success alone; a distance equal to the tolerance still counts as a hit.
  if (d > tolerance) return false;
  segment = s;
  return true;
}

uint32_t CPoly::GetPointsCountBeforeGeneralization() { return g_PointsBefore.load(std::memory_order_relaxed); }
uint32_t CPoly::GetPointsCountAfterGeneralization() { return g_PointsAfter.load(std::memory_order_relaxed); }
void CPoly::ClearGeneralizationCounters() {
  g_PointsBefore.store(0, std::memory_order_relaxed);
  g_PointsAfter.store(0, std::memory_order_relaxed);
}

}  // namespace gnx

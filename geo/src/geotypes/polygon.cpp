/*
 * Handles closed contours, stored as a ring whose last point n-1 repeats point 0. Area and
 * direction come from the same signed sum over the edges, and TopologyTest uses the sign to turn
 * negative rings round. Moving, deleting, extracting and highlighting accept a start index above
 * the end index as a range that runs across the seam, and they treat the closing copy separately
 * so that the shared corner is handled once.
 */
#include "gnxgeo/polygon.h"

#include <algorithm>
#include <typeinfo>

#include "geotypes/canvas_access.h"
#include "gnx/array.h"
#include "gnx/client.h"
#include "gnxgeo/any_projection.h"

namespace gnx {

void CPolygon::FromRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  const TCoord ax = SaturateCoord(x1), ay = SaturateCoord(y1), bx = SaturateCoord(x2), by = SaturateCoord(y2);
  CPoints* points = GetPoints();
  points->Clear();
  points->Append(ax, ay);
  points->Append(ax, by);
  points->Append(bx, by);
  points->Append(bx, ay);
  points->Append(ax, ay);
}

// The sign follows the direction: (0, 0), (0, 2), (3, 2), (3, 0), (0, 0) gives 6, and the reverse
// order gives -6. The ring must be closed, as no closing edge is added here.
double CPolygon::GetArea(CPoints* points) {
  const uint32_t n = points ? points->GetCount() : 0;
  if (n < 2) return 0.0;
  const TPoint* p = points->GetPoints();
  double sum = 0;
  for (uint32_t i = 1; i < n; ++i)
    sum += static_cast<double>(p[i].x) * p[i - 1].y - static_cast<double>(p[i - 1].x) * p[i].y;
  return sum / 2;
}

double CPolygon::GetArea(CAnyProjection* projection) {
  CPoints* points = GetPoints();
  if (projection) return projection->GetAreaInMetres(points->GetPoints(), points->GetCount());
  return GetArea(points);
}

double CPolygon::GetPerim() {
  CPoints* points = GetPoints();
  const TPoint* p = points->GetPoints();
  double sum = 0;
  for (uint32_t i = 1; i < points->GetCount(); ++i) sum += Distance(p[i - 1].x, p[i - 1].y, p[i].x, p[i].y);
  return sum;
}

TContDirectionType CPolygon::GetDirection(int32_t from, int32_t to) {
  CPoints* points = GetPoints();
  const int32_t n = static_cast<int32_t>(points->GetCount());
  if (n == 0) return cdPositive;
  // -1 leaves out the closing copy, since the edge from to back to from is added separately below.
  // Fewer than three points in the range have no direction, while an empty contour counts as
  // positive.
  if (to == -1) to = n - 2;
  if (to - from < 2 || from < 0 || to >= n) return cdNone;
  const TPoint* p = points->GetPoints();
  double s = 0;
  for (int32_t i = from + 1; i <= to; ++i)
    s += static_cast<double>(p[i].x) * p[i - 1].y - static_cast<double>(p[i - 1].x) * p[i].y;
  s += static_cast<double>(p[from].x) * p[to].y - static_cast<double>(p[to].x) * p[from].y;
  return s > 0 ? cdPositive : s < 0 ? cdNegative : cdNone;
}

CAnyObject* CPolygon::Clone(CAnyObject* target) {
  CPolygon* copy = nullptr;
  // target is reused just when its exact type matches; otherwise a new object is made, so callers
  // must use the returned pointer.
  if (target && typeid(*target) == typeid(*this))
    copy = static_cast<CPolygon*>(target);
  else
    copy = static_cast<CPolygon*>(CreateInstance(false));
  if (!copy) return nullptr;
  CPoints* points = GetPoints();
  copy->GetPoints()->SetPoints(points->GetPoints(), points->GetCount());
  return copy;
}

void CPolygon::GenerateMessage(int32_t& request) {
  if (request == 1) request = 20213;
  else if (request == 2) request = 20214;
}

bool CPolygon::TopologyTest(int32_t flags) {
  // Runs first so that the later tests see the ring without repeated points.
  if (flags & 0x10) DropDuplicatedPoints();
  if ((flags & 0x20) && !TestGaps()) return false;
  if ((flags & 0x01) && !SelfIntersectionTest()) return false;
  if (flags & 0x04) {
    const TContDirectionType d = GetDirection(0, -1);
    if (d == cdNegative) {
      ReversePoints();
      return true;
    }
    if (d == cdNone) {
      CClient::RaiseException(this, 1202u, u"notify.CPolygon.TopologoTest - Invalid polygon direction");
      return false;
    }
  }
  return true;
}

CAnyObject* CPolygon::CreateInstance(bool array) {
  if (array) return new CArray<CPolygon>;
  return new CPolygon;
}

bool CPolygon::DoPaint(CCanvas* canvas, TDrawParams* params) {
  if (CGeoType::DoPaint(canvas, params)) return true;
  CPtr<CGeoType> hold(this);
  Canvas().Polygon(canvas, GetPoints());
  return true;
}

bool CPolygon::IsPointInRange(int32_t i, int32_t from, int32_t to) {
  // A range across the seam takes both ends of the ring: from 4 to 1 covers 4 and up as well as 0
  // and 1.
  if (from > to) return i >= from || i <= to;
  return from <= i && i <= to;
}

bool CPolygon::MoveVertex(int32_t dx, int32_t dy, uint32_t from, int32_t to) {
  CPoints* points = GetPoints();
  const int64_t n = points->GetCount();
  int64_t first = from, last = to < 0 ? static_cast<int64_t>(from) : to;
  if (first >= n || last >= n) return false;
  if (first == 0 && last == n - 1) return points->Move(dx, dy, 0, static_cast<int32_t>(n - 1));
  // Point n-1 is the closing copy of point 0: both move together, once.
  if (first == n - 1) first = 0;
  if (last == n - 1) last = 0;
  const int32_t closing = static_cast<int32_t>(n - 1);
  if (last >= first) {
    points->Move(dx, dy, static_cast<int32_t>(first), static_cast<int32_t>(last));
    if (first == 0 && n > 1) points->Move(dx, dy, closing, closing);
  } else {
    // Wrapping: first .. n-2, then 0 .. last with the closing point following 0.
    if (first <= n - 2) points->Move(dx, dy, static_cast<int32_t>(first), closing - 1);
    points->Move(dx, dy, 0, static_cast<int32_t>(last));
    points->Move(dx, dy, closing, closing);
  }
  return true;
}

bool CPolygon::Delete(int32_t from, int32_t to) {
  CPoints* points = GetPoints();
  const int64_t n = points->GetCount();
  const int64_t last = to < 0 ? static_cast<int64_t>(from) : to;
  if (from < 0 || from >= n || last >= n) return false;
  if (from <= last) {
    const int64_t removed = last - from + 1;
    if (n - removed < 4) return false;
    if (!points->Delete(from, static_cast<int32_t>(last))) return false;
    if (from == 0) {
      const uint32_t end = points->GetCount() - 1;
      points->SetPoint(end, points->GetPointX(0), points->GetPointY(0));
    }
    return true;
  }
  // Counts corners without the closing copy: with n = 8, from 6 to 1 removes corners 6, 0 and 1,
  // and 8 - 6 + 1 = 3. Four points must remain, a triangle and its closing point.
  const int64_t removed = n - from + last;
  if (n - removed < 4) return false;
  // The tail goes first so that deleting the head does not shift its indices. Point from stays as
  // a spare slot at the end, which is then overwritten with the new first point to close the ring.
  if (from + 1 <= n - 1 && !points->Delete(from + 1, static_cast<int32_t>(n - 1))) return false;
  if (!points->Delete(0, static_cast<int32_t>(last))) return false;
  const uint32_t end = points->GetCount() - 1;
  points->SetPoint(end, points->GetPointX(0), points->GetPointY(0));
  return true;
}

bool CPolygon::ExtractVertex(CPoints& out, int32_t from, int32_t to, bool withNeighbours) {
  CPoints* points = GetPoints();
  const int32_t n = static_cast<int32_t>(points->GetCount());
  int32_t last = to < 0 ? from : to;
  if (from < 0 || from > n - 1 || last > n - 1 || n < 2) return false;
  const TPoint* p = points->GetPoints();
  auto add = [&](int32_t a, int32_t b) {
    for (int32_t i = a; i <= b; ++i) out.Append(p[i].x, p[i].y);
  };
  if (from > last) {
    int32_t start = from;
    if (withNeighbours) {
      start = from - 1;
      if (last != start) ++last;
    }
    add(start, n - 2);
    add(0, last);
    return true;
  }
  int32_t start = from;
  if (withNeighbours) {
    // The neighbour before corner 0 is n-2, because n-1 is the same corner again: in a ring of 5,
    // corner 0 yields 3, 0, 1.
    if (from == 0) out.Append(p[n - 2].x, p[n - 2].y);
    else start = from - 1;
    if (last < n - 2 || from != 0) ++last;
    if (last > n - 1) last = n - 1;
  }
  add(start, last);
  return true;
}

void CPolygon::HighlightVertexes(CCanvas* canvas, uint32_t from, int32_t to) {
  const int64_t n = GetPoints()->GetCount();
  const int64_t last = to < 0 ? static_cast<int64_t>(from) : to;
  if (from >= n || last >= n) return;
  if (static_cast<int64_t>(from) > last) {
    // Split in two because the base method swaps reversed ends and would mark the middle of the
    // ring instead; stopping at n-2 avoids marking corner 0 twice.
    CPoly::HighlightVertexes(canvas, from, static_cast<int32_t>(n - 2));
    CPoly::HighlightVertexes(canvas, 0, static_cast<int32_t>(last));
    return;
  }
  CPoly::HighlightVertexes(canvas, from, static_cast<int32_t>(last));
}

}  // namespace gnx

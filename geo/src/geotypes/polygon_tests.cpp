// The exact tests of the polygon on integer coordinates: point in polygon, containment
// of values, the intersection kinds, and the self-intersection test.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "geotypes/segment_grid.h"
#include "gnx/array.h"
#include "gnx/client.h"
#include "gnxgeo/complex_area.h"
#include "gnxgeo/directed_point.h"
#include "gnxgeo/geo_object.h"
#include "gnxgeo/geo_point.h"
#include "gnxgeo/polygon.h"
#include "gnxgeo/polyline.h"
#include "gnxgraphics/rect.h"

namespace gnx {
namespace {

constexpr const char16_t* kSelfIntersectionKey = u"notify.gnx.CQuorlanConverter.ConvertGeoField";

// Restates an answer from the other operand's side; kinds other than inside and contain read the
// same from both sides.
CGeoType::TIntersect Swapped(CGeoType::TIntersect kind) {
  if (kind == CGeoType::itInside) return CGeoType::itContain;
  if (kind == CGeoType::itContain) return CGeoType::itInside;
  return kind;
}

}  // namespace

// Counts the edges that a vertical ray from (x, y) crosses; an odd count means inside. A boundary
// point also returns true, and onBoundary tells the two apart. next returns the index of an edge's
// end point, or 0 when done, and must supply edges in ring order because lastResult carries over
// from one edge to a later one. No closing edge is added, so the last point has to repeat the
// first.
template <class TNext>
bool CPolygon::RayTest(const TPoint* p, uint32_t n, const TRect& box, TCoord x, TCoord y, bool* onBoundary,
                       TNext&& next) {
  if (onBoundary) *onBoundary = false;
  if (n == 0) return false;
  if (x < box.MinX || x > box.MaxX || y < box.MinY || y > box.MaxY) return false;
  auto boundary = [&] {
    if (onBoundary) *onBoundary = true;
    return true;
  };
  // Point 0 is settled first, so the choice of ray below can rely on p[0].y differing from y
  // whenever the x values match.
  if (p[0].x == x && p[0].y == y) return boundary();
  // A vertical ray away from point 0, or away from the top edge of the coordinates.
  TCoord e = 32767;
  bool throughFirst = false;
  // Point 0 must stay off the ray: the two edges meeting there are the first and last visited, so
  // lastResult could not pair them. With point 0 at (10, 50) and a test at (10, 20), the ray runs
  // down to -32768 and misses it.
  if (p[0].x == x) {
    // At a coordinate limit the ray has one direction left, which here runs through point 0. The
    // ring cannot reach beyond the limit, so such a point is on the boundary or outside, and
    // throughFirst discards the count.
    if (y == 32767) {
      e = -32768;
      throughFirst = true;
    } else if (y == -32768) {
      e = 32767;
      throughFirst = true;
    } else {
      e = p[0].y > y ? -32768 : 32767;
    }
  } else if (y == 32767) {
    // A ray from 32767 up to 32767 would have no length, so it goes down instead.
    e = -32768;
  }
  int crossings = 0;
  int32_t lastResult = 0;
  const TCoord low = std::min(y, e), high = std::max(y, e);
  for (uint32_t i = next(low, high); i != 0; i = next(low, high)) {
    const TPoint& a = p[i - 1];
    const TPoint& b = p[i];
    // Repeated points form an edge without length, which has no side to compare.
    if (a == b) continue;
    int32_t kind = 0, code = 0;
    const int32_t r = LineInters(x, y, x, e, a.x, a.y, b.x, b.y, nullptr, nullptr, &kind, &code);
    if (r == 0) continue;
    // For a result of 1 the code decides: the listed values put the point on the edge. The others
    // are skipped without touching lastResult, so a stored value survives until the next edge that
    // meets the ray.
    if (r == 1) {
      const bool onEdge = code == 2 || code == -2 || code == 4 || code == 5 || code == -5 || code == -7 ||
                          (code == -1 && kind == 3) || (code == 1 && kind == 2);
      if (onEdge) return boundary();
      continue;
    }
    switch (kind) {
      case 1:
      case 7:
        ++crossings;
        break;
      case 2:
      case 3:
      case 6:
        return boundary();
      // Kinds 5 and 9 store a result and a later 4 or 8 is compared with it. Equal results count
      // one crossing for the pair; different results mean the ring turned back at the ray, and
      // nothing is counted.
      case 4:
      case 8:
        if (r == lastResult) ++crossings;
        break;
      case 5:
      case 9:
        lastResult = r;
        break;
    }
  }
  return (crossings & 1) != 0 && !throughFirst;
}

// Tests one point by visiting each edge, 1 to n - 1. For many points against one ring, TInsideTest
// gives the same ray test fewer edges.
bool CPolygon::IsInside(TCoord x, TCoord y, bool* onBoundary) {
  CPoints* points = GetPoints();
  const uint32_t n = points->GetCount();
  TRect box;
  if (n != 0) points->GetMbr(box);
  uint32_t i = 0;
  return RayTest(points->GetPoints(), n, box, x, y, onBoundary,
                 [&i, n](TCoord, TCoord) -> uint32_t { return ++i < n ? i : 0; });
}

// Sorts the edges into vertical strips by x. It keeps a pointer to the polygon's points, not a
// copy, so the polygon must outlive this object and keep its points unchanged.
CPolygon::TInsideTest::TInsideTest(CPolygon* polygon) {
  CPoints* points = polygon->GetPoints();
  m_Points = points->GetPoints();
  m_Count = points->GetCount();
  // An empty ring leaves the column tables unbuilt; both queries check m_Count before they use
  // them.
  if (m_Count == 0) return;
  points->GetMbr(m_Box);
  // About two edges a column; an edge is kept in every column its x-range reaches. The
  // columns lie one after the other in one list, counted first, so that a ring's test
  // costs a few allocations rather than one or more a column.
  const size_t columns = std::clamp<size_t>(m_Count / 2, 1, 8192);
  m_Columns = columns;
  // The + 1 avoids a division by zero when all points share one x, and keeps MaxX in the last
  // column: with x from 0 to 99 and 50 columns the scale is 0.5, and 99 maps to 49.
  m_Scale = static_cast<double>(columns) / (static_cast<double>(m_Box.MaxX) - m_Box.MinX + 1);
  m_ColumnStart.assign(columns + 1, 0);
  // The column of each point, found once: the mapping never decreases, so an edge's
  // columns run from its ends' lower column to their higher one.
  std::vector<uint16_t> columnOf(m_Count);
  for (uint32_t i = 0; i < m_Count; ++i) columnOf[i] = static_cast<uint16_t>(ColumnOf(m_Points[i].x));
  // Runs twice, first to count and then to fill, so both passes must visit the same pairs. An edge
  // spanning many columns is reported once with the out-of-range column number columns, which
  // sends it to m_Wide. Edges come in rising order, so each list ends up in ring order.
  auto each = [&](auto&& visit) {
    for (uint32_t i = 1; i < m_Count; ++i) {
      const size_t from = std::min(columnOf[i - 1], columnOf[i]), to = std::max(columnOf[i - 1], columnOf[i]);
      if (to - from >= kWideColumns) {
        visit(i, columns);
        continue;
      }
      for (size_t c = from; c <= to; ++c) visit(i, c);
    }
  };
  each([&](uint32_t, size_t c) {
    // Counting one slot ahead lets the running sum turn counts into starts: counts 2, 3, 1 are
    // stored as 0, 2, 3, 1 and become 0, 2, 5, 6. Column c then occupies the entries from start c
    // up to start c + 1.
    if (c < columns) ++m_ColumnStart[c + 1];
  });
  for (size_t c = 0; c < columns; ++c) m_ColumnStart[c + 1] += m_ColumnStart[c];
  m_ColumnEdges.resize(m_ColumnStart[columns]);
  // A separate copy of the starts advances while filling, so m_ColumnStart itself stays intact for
  // the queries.
  std::vector<uint32_t> fill(m_ColumnStart.begin(), m_ColumnStart.end() - 1);
  each([&](uint32_t i, size_t c) {
    if (c < columns) m_ColumnEdges[fill[c]++] = i;
    else m_Wide.push_back(i);
  });
}

// x must not be below m_Box.MinX, since a negative double has no defined conversion to size_t; the
// callers check the box first.
size_t CPolygon::TInsideTest::ColumnOf(TCoord x) const {
  // Any mapping that never decreases serves, edges and points sharing it; a
  // multiplication spares the division.
  const auto c = static_cast<size_t>((static_cast<double>(x) - m_Box.MinX) * m_Scale);
  return std::min(c, m_Columns - 1);
}

// Gives RayTest only the edges that can reach the ray's x. A point on the boundary counts as
// inside, as in the polygon's own test; the y range is checked by RayTest.
bool CPolygon::TInsideTest::IsInside(TCoord x, TCoord y) const {
  if (m_Count == 0 || x < m_Box.MinX || x > m_Box.MaxX) return false;
  // The column's edges and the wide ones, merged into ring order.
  const size_t column = ColumnOf(x);
  size_t k = m_ColumnStart[column], w = 0;
  const size_t end = m_ColumnStart[column + 1];
  return RayTest(m_Points, m_Count, m_Box, x, y, nullptr, [&](TCoord low, TCoord high) -> uint32_t {
    for (;;) {
      // An edge is stored either in columns or in m_Wide, so the merge cannot return it twice.
      // Taking the smaller index first keeps the ring order that lastResult depends on.
      const bool fromColumn = k < end, fromWide = w < m_Wide.size();
      uint32_t i = 0;
      if (fromColumn && (!fromWide || m_ColumnEdges[k] < m_Wide[w])) i = m_ColumnEdges[k++];
      else if (fromWide) i = m_Wide[w++];
      else return 0;
      // An edge wholly above or below the ray is one LineInters answers 0 for.
      const TCoord a = m_Points[i - 1].y, b = m_Points[i].y;
      if (std::max(a, b) >= low && std::min(a, b) <= high) return i;
    }
  });
}

// Decides by parity alone, without a special answer for the boundary: a point lying on an edge
// does not count that edge as above it.
bool CPolygon::TInsideTest::Encloses(TCoord x, TCoord y) const {
  // No lower y check is needed: below the box every counted edge passes above the point, and a
  // closed ring has an even number of them.
  if (m_Count == 0 || x < m_Box.MinX || x > m_Box.MaxX || y > m_Box.MaxY) return false;
  // The edges that cross the vertical line just right of x (each end on its own side of
  // it, a vertical edge never), counted where they pass above the point.
  bool inside = false;
  auto edge = [&](uint32_t i) {
    TPoint a = m_Points[i - 1], b = m_Points[i];
    // An end at exactly x belongs to the left side, so a shared corner counts once. At x = 5, an
    // edge from 0 to 5 is skipped and one from 5 to 10 is counted.
    if ((a.x > x) == (b.x > x)) return;
    if (a.x > b.x) std::swap(a, b);
    // Positive when the edge's height at x exceeds y, found without dividing. For an edge (0, 0)
    // to (10, 10) and the point (4, 2) it is 4 * 10 - 10 * 2 = 20, so the edge is above. The
    // products can exceed 32 bits, hence int64_t.
    const int64_t above = (static_cast<int64_t>(x) - a.x) * (static_cast<int64_t>(b.y) - a.y) -
                          (static_cast<int64_t>(b.x) - a.x) * (static_cast<int64_t>(y) - a.y);
    if (above > 0) inside = !inside;
  };
  const size_t column = ColumnOf(x);
  for (size_t k = m_ColumnStart[column]; k < m_ColumnStart[column + 1]; ++k) edge(m_ColumnEdges[k]);
  // Order does not matter here, since each edge just flips the parity; no merge is needed.
  for (const uint32_t i : m_Wide) edge(i);
  return inside;
}

// Prepares one ring for tests against many polygons. Segment s runs from point s to s + 1, so it
// is numbered by its start, unlike the edges of TInsideTest. The ring is held by pointer and must
// stay alive and unchanged.
CPolygon::TIntersectTest::TIntersectTest(CPolygon* ring) : m_Ring(ring) {
  CPoints* points = ring->GetPoints();
  const int32_t n = static_cast<int32_t>(points->GetCount());
  if (n > 0) points->GetMbr(m_Box);
  m_Segments.reserve(n > 1 ? static_cast<size_t>(n - 1) : 0);
  for (int32_t s = 0; s + 1 < n; ++s) m_Segments.push_back(s);
  m_Grid = std::make_unique<TSegmentGrid>(points->GetPoints(), m_Segments);
}

CPolygon::TIntersectTest::~TIntersectTest() = default;

// The heads are filled with -1 only when their number differs from the ring's point count;
// otherwise they come back holding whatever was last written.
TNodeHeads& CPolygon::TIntersectTest::ClearHeads() {
  const uint32_t n = m_Ring->GetPoints()->GetCount();
  if (m_Heads.GetCount() != n) {
    m_Heads.Resize(n * static_cast<uint32_t>(sizeof(int32_t)), false);
    for (uint32_t s = 0; s < n; ++s) m_Heads[s] = -1;
  }
  return m_Heads;
}

// Built on first use and then kept, because a test that ends at the boxes or at a crossing has no
// need of it.
const CPolygon::TInsideTest& CPolygon::TIntersectTest::Inside() {
  if (!m_Inside) m_Inside.emplace(m_Ring);
  return *m_Inside;
}

// DoIsIntersect's steps with the ring's side taken from the grid and its point test.
bool CPolygon::TIntersectTest::IsIntersect(CPolygon* polygon, TIntersect* kind) {
  // Kinds are stated from polygon's side in both paths: itContain means that polygon contains the
  // ring. Types other than a plain area, and an empty ring, go through the general test.
  if (polygon->GetType() != kArea || m_Ring->GetType() != kArea || m_Ring->GetPoints()->GetCount() == 0)
    return polygon->IsIntersect(m_Ring, kind);
  if (kind) *kind = itCross;
  TRect a;
  polygon->GetMbr(a);
  const TRect& b = m_Box;
  if (!a.IsIntersect(b)) {
    if (kind) *kind = itNone;
    return false;
  }
  CPoints* own = polygon->GetPoints();
  const int32_t n = static_cast<int32_t>(own->GetCount());
  const TPoint* p = own->GetPoints();
  const TPoint* q = m_Ring->GetPoints()->GetPoints();
  for (int32_t s = 0; s + 1 < n; ++s) {
    const TPoint& s1 = p[s];
    const TPoint& s2 = p[s + 1];
    if (s1 == s2) continue;
    // The grid narrows the ring to nearby segments and LineInters makes the exact decision. m_Near
    // is a member reused by each call, so calls on one object must not overlap.
    m_Grid->Candidates(TSegmentGrid::BoxOf(s1, s2), m_Near);
    for (const int32_t t : m_Near) {
      const TPoint& t1 = q[t];
      const TPoint& t2 = q[t + 1];
      if (t1 == t2) continue;
      if (LineInters(s1.x, s1.y, s2.x, s2.y, t1.x, t1.y, t2.x, t2.y, nullptr, nullptr, nullptr, nullptr) != 0) {
        if (kind) *kind = itCross;
        return true;
      }
    }
  }
  // With no segments meeting, the rings are either nested or apart, so one point of each is enough
  // to tell. The box checks spare the point test where nesting is impossible.
  if (kind) *kind = itNone;
  if (a.IsInside(b) && polygon->IsInside(q[0].x, q[0].y, nullptr)) {
    if (kind) *kind = itContain;
    return true;
  }
  if (b.IsInside(a) && n > 0 && Inside().IsInside(p[0].x, p[0].y)) {
    if (kind) *kind = itInside;
    return true;
  }
  return false;
}

// The area bit is tested before the line bit, so a type carrying both is treated as a polygon.
// Null and unhandled types give false; a point on the boundary gives true.
bool CPolygon::IsInside(CGeoType* value) {
  if (!value) return false;
  const int32_t code = value->GetType();
  if (code & kArea) return IsInside(static_cast<CPolygon*>(value));
  if (code & kLine) return IsInside(static_cast<CPolyline*>(value));
  if (code == kPoint) {
    auto* point = static_cast<CGeoPoint*>(value);
    return IsInside(point->GetX(), point->GetY(), nullptr);
  }
  if (code == kDirectedPoint) {
    TCoord x = 0, y = 0;
    static_cast<CDirectedPoint*>(value)->GetPoint(x, y);
    return IsInside(x, y, nullptr);
  }
  if (code == kComposite) return IsInside(static_cast<CGeoObject*>(value));
  return false;
}

// Stricter than the point test: when two plain areas merely touch, their segments meet, the kind
// is itCross and the answer is false.
bool CPolygon::IsInside(CPolygon* other) {
  TIntersect kind = itNone;
  return IsIntersect(other, &kind) && kind == itContain;
}

bool CPolygon::IsInside(CPolyline* other) {
  TIntersect kind = itNone;
  return IsIntersect(other, &kind) && kind == itContain;
}

bool CPolygon::IsInside(CGeoObject* value) {
  if (!value) return false;
  CRect own, theirs;
  GetMbr(own);
  value->GetMbr(theirs);
  // The box check rejects cheaply, and it is the whole test for an object without groups.
  if (!own.IsInside(theirs, true)) return false;
  CAnyArray* groups = value->GetGroups();
  if (!groups) return true;
  // Every tested member must lie inside; a member of a kind not tested here makes the
  // answer false.
  for (uint32_t g = 0; g < groups->GetCount(); ++g) {
    auto* group = static_cast<CAnyArray*>(groups->DoGetInstance(g));
    if (!group || group->GetCount() == 0) continue;
    auto* first = static_cast<CGeoType*>(group->DoGetInstance(0));
    // The first member speaks for its group: if it is auxiliary, the whole group is left out of
    // the test.
    if (first && first->IsAuxiliary()) continue;
    for (uint32_t i = 0; i < group->GetCount(); ++i) {
      auto* member = static_cast<CGeoType*>(group->DoGetInstance(i));
      if (!member) continue;
      const int32_t code = member->GetType() & 0xffff;
      bool inside = false;
      if (code == kComplexArea) {
        // Tested by its outer contour, however many contours it has.
        CAnyArray* contours = static_cast<CComplexArea*>(member)->GetPolygons();
        auto* outer = contours->GetCount() ? static_cast<CPolygon*>(contours->DoGetInstance(0)) : nullptr;
        inside = outer && IsInside(outer);
      } else if (code & kLine) {
        inside = IsInside(static_cast<CPolyline*>(member));
      } else if (code == kPoint || code == kDirectedPoint) {
        inside = IsInside(member);
      }
      if (!inside) return false;
    }
  }
  return true;
}

// Kinds are given from this polygon's side. Areas and points are tested here; other types answer
// from their own side and the kind is then swapped.
bool CPolygon::IsIntersect(CGeoType* other, TIntersect* kind) {
  if (kind) *kind = itNone;
  if (!other) return false;
  const int32_t code = other->GetType() & 0xffff;
  if (code == kArea) return DoIsIntersect(static_cast<CPolygon*>(other), kind);
  if (code == kPoint) {
    auto* point = static_cast<CGeoPoint*>(other);
    return DoIsIntersect(point->GetX(), point->GetY(), kind);
  }
  if (code == kDirectedPoint) {
    TCoord x = 0, y = 0;
    static_cast<CDirectedPoint*>(other)->GetPoint(x, y);
    return DoIsIntersect(x, y, kind);
  }
  const bool answer = other->IsIntersect(this, kind);
  if (kind) *kind = Swapped(*kind);
  return answer;
}

// A point on the boundary is reported as itContain, not itCross.
bool CPolygon::DoIsIntersect(TCoord x, TCoord y, TIntersect* kind) {
  bool onBoundary = false;
  const bool inside = IsInside(x, y, &onBoundary);
  if (kind) *kind = inside ? itContain : itNone;
  return inside;
}

bool CPolygon::DoIsIntersect(CPolygon* other, TIntersect* kind) {
  if (kind) *kind = itCross;
  if (!other) {
    if (kind) *kind = itNone;
    return false;
  }
  if (other->GetType() != kArea) {
    const bool answer = other->IsIntersect(this, kind);
    if (kind) *kind = Swapped(*kind);
    return answer;
  }
  TRect a, b;
  GetMbr(a);
  other->GetMbr(b);
  if (!a.IsIntersect(b)) {
    if (kind) *kind = itNone;
    return false;
  }
  // Two segments can meet only within the overlap of the boxes, so c limits which parts of each
  // ring are compared.
  const TRect c(std::max(a.MinX, b.MinX), std::max(a.MinY, b.MinY), std::min(a.MaxX, b.MaxX),
                std::min(a.MaxY, b.MaxY));
  // Each run stores its first and last segment number, both inclusive, in the x and y of a point.
  // A ring wholly within the other's box gets a single run: 5 points give (0, 3).
  auto intervalsOf = [&](CPolygon* polygon, const TRect& own, const TRect& others, CPoints& runs) {
    const int32_t n = static_cast<int32_t>(polygon->GetPoints()->GetCount());
    if (others.IsInside(own)) {
      if (n >= 2) runs.Append(0, static_cast<TCoord>(n - 2));
    } else {
      polygon->FindCriticalIntervals(runs, c);
    }
  };
  CPoints mine(false), theirs(false);
  intervalsOf(this, a, b, mine);
  intervalsOf(other, b, a, theirs);
  const TPoint* p = GetPoints()->GetPoints();
  const TPoint* q = other->GetPoints()->GetPoints();
  for (uint32_t i = 0; i < mine.GetCount(); ++i) {
    for (int32_t s = mine.GetPointX(i); s <= mine.GetPointY(i); ++s) {
      const TPoint& s1 = p[s];
      const TPoint& s2 = p[s + 1];
      if (s1 == s2) continue;
      for (uint32_t j = 0; j < theirs.GetCount(); ++j) {
        for (int32_t t = theirs.GetPointX(j); t <= theirs.GetPointY(j); ++t) {
          const TPoint& t1 = q[t];
          const TPoint& t2 = q[t + 1];
          if (t1 == t2) continue;
          if (LineInters(s1.x, s1.y, s2.x, s2.y, t1.x, t1.y, t2.x, t2.y, nullptr, nullptr, nullptr, nullptr) != 0) {
            if (kind) *kind = itCross;
            return true;
          }
        }
      }
    }
  }
  // As no segments meet, one point of each ring settles nesting. For squares from 0 to 10 and from
  // 2 to 4, the point (2, 2) lies inside this one and the kind is itContain. The count checks
  // guard the reads of q[0] and p[0].
  if (kind) *kind = itNone;
  if (a.IsInside(b) && other->GetPoints()->GetCount() > 0 && IsInside(q[0].x, q[0].y, nullptr)) {
    if (kind) *kind = itContain;
    return true;
  }
  if (b.IsInside(a) && GetPoints()->GetCount() > 0 && other->IsInside(p[0].x, p[0].y, nullptr)) {
    if (kind) *kind = itInside;
    return true;
  }
  return false;
}

// Tells whether the path p3, p5, p4 crosses the path p1, p5, p2 at their shared point p5 or just
// touches it. It crosses when p3 and p4 lie on different sides of the bend. For p1 (-1, 0), p5 (0,
// 0), p2 (1, 0), the ends (0, -1) and (0, 1) cross, while (-1, 1) and (1, 1) do not.
bool CPolygon::Test2segLineX2segLineInter(const TPoint* p1, const TPoint* p2, const TPoint* p3, const TPoint* p4,
                                          const TPoint* p5) {
  auto side = [](const TPoint* a, const TPoint* b, const TPoint* q) {
    return CPoints::DotToLine(a->x, a->y, b->x, b->y, q->x, q->y);
  };
  // s1 gives the direction of the bend, which decides how the two legs' signs combine. s3 and s4
  // place p3 against the first and second leg, s2 and s5 place p4.
  const int32_t s1 = side(p1, p5, p2), s2 = side(p1, p5, p4), s3 = side(p1, p5, p3);
  const int32_t s4 = side(p5, p2, p3), s5 = side(p5, p2, p4);
  if (s1 >= 0 && s3 < 0) return s2 > 0 && s5 > 0;
  if (s1 >= 0) return (s4 > 0 && s5 < 0) || (s4 < 0 && s5 > 0 && s2 > 0);
  if (s3 > 0) return s2 < 0 && s5 < 0;
  // The mirror of the case s1 >= 0, s3 >= 0 with every sign reversed.
  return (s4 < 0 && s5 > 0) || (s4 > 0 && s5 < 0 && s2 < 0);
}

// Compares each pair of edges, so the cost grows with the square of the point count. The first
// finding is raised and returned as false; fewer than three points leave no pair and give true.
bool CPolygon::SelfIntersectionTest() {
  CPoints* points = GetPoints();
  const int32_t n = static_cast<int32_t>(points->GetCount());
  const TPoint* p = points->GetPoints();
  auto fail = [&](const char16_t* text) {
    CClient::RaiseException(this, kSelfIntersectionKey, text);
    return false;
  };
  int32_t prevResult = 0;
  for (int32_t i = 1; i <= n - 2; ++i) {
    const TPoint& a1 = p[i - 1];
    const TPoint& a2 = p[i];
    for (int32_t j = i + 1; j <= n - 1; ++j) {
      const TPoint& b1 = p[j - 1];
      const TPoint& b2 = p[j];
      int32_t kind = 0, code = 0;
      const int32_t r = LineInters(a1.x, a1.y, a2.x, a2.y, b1.x, b1.y, b2.x, b2.y, nullptr, nullptr, &kind, &code);
      if (r == 0) continue;
      if (r == 1) {
        // Neighbouring edges are compared too, and code 8 is the one result of this sort that is
        // accepted.
        if (code != 8) return fail(u"Selfintersection error");
        continue;
      }
      switch (kind) {
        case 1:
          return fail(u"Selfintersection error");
        case 3:
          // Handles the corner at point 0, whose preceding point is p[n - 2] because the last
          // point repeats the first. Other corners are handled under kind 5 as the end of edge i,
          // so this is limited to i == 1.
          if (i == 1 && j < n - 1 && Test2segLineX2segLineInter(&p[n - 2], &p[1], &p[j - 1], &p[j + 1], &p[0]))
            return fail(u"Selfintersection error");
          break;
        case 5: {
          // After the last edge the ring continues at p[1], since p[n - 1] and p[0] are the same
          // corner.
          const TPoint* successor = j == n - 1 ? &p[1] : &p[j + 1];
          if (Test2segLineX2segLineInter(&p[i - 1], &p[i + 1], &p[j - 1], successor, &p[i]))
            return fail(u"Selfintersection error");
          break;
        }
        case 6: {
          // The edge leading into edge i is tested against the same edge j. An equal result from
          // both means the ring passes through edge j; a result of 1 is reported as a touch.
          const TPoint& before = i == 1 ? p[n - 2] : p[i - 2];
          const int32_t r2 = LineInters(before.x, before.y, a1.x, a1.y, b1.x, b1.y, b2.x, b2.y, nullptr, nullptr,
                                        nullptr, nullptr);
          prevResult = r2;
          if (r2 == 1) return fail(u"Selftouch error");
          if (r2 == r) return fail(u"Selfintersection error");
          break;
        }
        case 8:
          // Works as in RayTest: kind 9 stores a result and a later kind 8 with the same one means
          // a crossing. Kind 6 also overwrites prevResult, so the order of the pairs matters.
          if (prevResult == r) return fail(u"Selfintersection error");
          break;
        case 9:
          prevResult = r;
          break;
        default:
          break;
      }
    }
  }
  return true;
}

}  // namespace gnx

// Clipping a chain of points to a rectangle as one connected chain.
//
// Every point is classified by its zone (CRect::AnalizePoint): 1-8 around the
// rectangle clockwise on the map (odd zones are corners, even zones sides), 10 inside.
// A segment is processed by the zone it ends in (A) and the zone it comes from (old);
// a step may leave a further zone pending for the same segment, so a segment that
// crosses several zones is handled one zone change at a time. While the chain runs
// outside, it follows the border: the corners it goes around are appended, and a
// corner appended in one direction is taken back when the chain returns the other
// way (the ccw and cw counters).
#include "gnxgraphics/points.h"
#include "gnxgraphics/rect.h"

namespace gnx {
namespace {

constexpr int kInside = 10;
constexpr int kNone = 0;

// Zone k + n on the ring 1..8.
int Ring(int k, int n) { return ((k - 1 + n) % 8 + 8) % 8 + 1; }
bool IsCorner(int zone) { return zone != kInside && (zone & 1) != 0; }

class CRectClipper {
 public:
  CRectClipper(TCoord minX, TCoord minY, TCoord maxX, TCoord maxY, CPoints& result)
      : m_MinX(minX), m_MinY(minY), m_MaxX(maxX), m_MaxY(maxY), m_Result(result) {}

  int Zone(const TPoint& p) const { return CRect::AnalizePoint(p.x, p.y, m_MinX, m_MinY, m_MaxX, m_MaxY); }
  TPoint Corner(int q) const {
    switch (q) {
      case 1: return TPoint(m_MinX, m_MaxY);
      case 3: return TPoint(m_MaxX, m_MaxY);
      case 5: return TPoint(m_MaxX, m_MinY);
      default: return TPoint(m_MinX, m_MinY);
    }
  }
  // The point just outside start side s that brings the chain back to it.
  // REQUIRES: s is a side zone.
  TPoint Auxiliary(int s) const {
    const auto at = [](int x, int y) { return TPoint(SaturateCoord(x), SaturateCoord(y)); };
    switch (s) {
      case 2: return at(m_MinX + 1, m_MaxY + 1);
      case 4: return at(m_MaxX + 1, m_MinY + 1);
      case 6: return at(m_MinX + 1, m_MinY - 1);
      default: return at(m_MinX - 1, m_MinY + 1);
    }
  }

  void Start(const TPoint& first, int zone, int side) {
    m_Side = side;
    m_Ccw = m_Cw = 0;
    m_Prev = first;
    m_PrevZone = zone;
  }
  int GetSide() const { return m_Side; }

  // The segment from the previous point to c; a point equal to the previous one is
  // skipped.
  void Process(const TPoint& c) {
    if (c == m_Prev) return;
    const int zone = Zone(c);
    // Staying in the same zone outside moves nothing along the border.
    if (zone == m_PrevZone && zone != kInside) {
      m_Prev = c;
      return;
    }
    Segment(c, zone);
  }

 private:
  // The segment from the previous point to c in zone.
  [[gnu::noinline]] void Segment(const TPoint& c, int zone) {
    m_Cur = c;
    int a = zone;
    int pending = m_PrevZone;
    while (pending != kNone) {
      const int old = pending;
      pending = kNone;
      if (a == kInside) {
        pending = StepInside(old);
      } else if (IsCorner(a)) {
        pending = StepToCorner(a, old);
      } else {
        pending = StepToSide(a, old);
      }
    }
    m_Prev = c;
    m_PrevZone = zone;
  }

  void Output(const TPoint& p) { m_Result.Append(p.x, p.y); }
  void DeleteLast() {
    if (m_Result.GetCount() > 0) m_Result.Delete(m_Result.GetCount() - 1);
  }
  // The crossing of the current segment with the border line of side s.
  TPoint Crossing(int s) const {
    switch (s) {
      case 2: return TPoint(CPoints::FindInters(m_Prev, m_Cur, m_MaxY, true), m_MaxY);
      case 6: return TPoint(CPoints::FindInters(m_Prev, m_Cur, m_MinY, true), m_MinY);
      case 4: return TPoint(m_MaxX, CPoints::FindInters(m_Prev, m_Cur, m_MaxX, false));
      default: return TPoint(m_MinX, CPoints::FindInters(m_Prev, m_Cur, m_MinX, false));
    }
  }
  // -1 when the corner of q lies left of the current segment, 0 on its line, 1 right.
  int CornerTest(int q) const {
    const TPoint c = Corner(q);
    return CPoints::DotToLine(m_Prev.x, m_Prev.y, m_Cur.x, m_Cur.y, c.x, c.y);
  }
  // Going around the corner of q from side f to side t (t = q + 1 clockwise, q - 1
  // counter-clockwise): a corner taken the other way before is taken back.
  void Turn(int q, int f, int t) {
    if (m_Side == f) {
      const bool clockwise = t == Ring(q, 1);
      int& mine = clockwise ? m_Cw : m_Ccw;
      int& opposite = clockwise ? m_Ccw : m_Cw;
      if (opposite > 0) {
        --opposite;
        DeleteLast();
      } else {
        ++mine;
        Output(Corner(q));
      }
    }
    m_Side = t;
  }

  // c inside.
  int StepInside(int old) {
    m_Ccw = m_Cw = 0;
    if (old == kInside) {
      Output(m_Cur);
      m_Side = kInside;
      return kNone;
    }
    if (!IsCorner(old)) {
      Output(Crossing(old));
    } else {
      const int q = old;
      const int d = CornerTest(q);
      if (d == 1) {
        if (m_Side == Ring(q, -1)) Output(Corner(q));
        Output(Crossing(Ring(q, 1)));
      } else if (d == -1) {
        if (m_Side == Ring(q, 1)) Output(Corner(q));
        Output(Crossing(Ring(q, -1)));
      } else {
        Output(Corner(q));
      }
    }
    return kInside;
  }

  // c in corner zone k.
  int StepToCorner(int k, int old) {
    if (old == kInside) {
      m_Ccw = m_Cw = 0;
      const int d = CornerTest(k);
      if (d == 1) {
        Output(Crossing(Ring(k, -1)));
        m_Side = Ring(k, -1);
      } else if (d == -1) {
        Output(Crossing(Ring(k, 1)));
        m_Side = Ring(k, 1);
      } else {
        Output(Corner(k));
        m_Side = kInside;
      }
      return kNone;
    }
    switch (((old - k) % 8 + 8) % 8) {
      case 0:
      case 1:
      case 7:
        return kNone;
      case 2:
        Turn(Ring(k, 2), Ring(k, 3), Ring(k, 1));
        return kNone;
      case 6:
        Turn(Ring(k, -2), Ring(k, -3), Ring(k, -1));
        return kNone;
      case 3:
        if (CornerTest(Ring(k, 2)) == 1) {
          Output(Crossing(Ring(k, 3)));
          return kInside;
        }
        return Ring(k, 2);
      case 5:
        if (CornerTest(Ring(k, -2)) == -1) {
          Output(Crossing(Ring(k, -3)));
          return kInside;
        }
        return Ring(k, -2);
      default: {  // k + 4, the opposite corner
        const int q = Ring(k, 4);
        const int d = CornerTest(q);
        if (d == -1) {
          Turn(q, Ring(k, 5), Ring(k, 3));
          return Ring(k, 3);
        }
        if (d == 1) {
          Turn(q, Ring(k, 3), Ring(k, 5));
          return Ring(k, 5);
        }
        Output(Corner(q));
        return kInside;
      }
    }
  }

  // c in side zone k; a may become the corner zone before k for the rest of the
  // segment.
  int StepToSide(int& a, int old) {
    const int k = a;
    if (old == kInside) {
      Output(Crossing(k));
      m_Ccw = m_Cw = 0;
      m_Side = k;
      return kNone;
    }
    switch (((old - k) % 8 + 8) % 8) {
      case 0:
        return kNone;
      case 7:
        Turn(Ring(k, -1), Ring(k, -2), k);
        return kNone;
      case 1:
      case 2:
        a = Ring(k, -1);
        return old;
      case 3: {
        const int q = Ring(k, 3);
        const int d = CornerTest(q);
        if (d == -1) {
          Turn(q, Ring(k, 4), Ring(k, 2));
          return Ring(k, 2);
        }
        if (d == 0) {
          Output(Corner(q));
          return kInside;
        }
        return AcrossFrom(k);
      }
      case 4:
        return AcrossFrom(k);
      case 5: {
        const int q = Ring(k, 5);
        const int d = CornerTest(q);
        if (d == 1) {
          Turn(q, Ring(k, 4), Ring(k, 6));
          return Ring(k, 6);
        }
        if (d == -1) return Ring(k, 4);
        Output(Corner(q));
        return kInside;
      }
      default: {  // k + 6
        if (CornerTest(Ring(k, -1)) == -1) {
          Output(Crossing(Ring(k, 6)));
          return kInside;
        }
        return Ring(k, -1);
      }
    }
  }

  // The segment crosses the rectangle from the side opposite k: the chain, when it
  // runs along a neighbouring side, goes around the corner towards it first.
  int AcrossFrom(int k) {
    if (m_Side == Ring(k, -2)) {
      if (m_Cw > 0) {
        --m_Cw;
        DeleteLast();
      } else {
        ++m_Ccw;
        Output(Corner(Ring(k, 5)));
      }
    } else if (m_Side == Ring(k, 2)) {
      if (m_Ccw > 0) {
        --m_Ccw;
        DeleteLast();
      } else {
        ++m_Cw;
        Output(Corner(Ring(k, 3)));
      }
    }
    Output(Crossing(Ring(k, 4)));
    return kInside;
  }

  const TCoord m_MinX, m_MinY, m_MaxX, m_MaxY;
  CPoints& m_Result;
  int m_Side = kNone;
  int m_Ccw = 0;
  int m_Cw = 0;
  TPoint m_Prev;
  int m_PrevZone = kNone;
  TPoint m_Cur;
};

}  // namespace

void CPoints::ClipByRect(TCoord minX, TCoord minY, TCoord maxX, TCoord maxY, CPoints& result, bool polygon) const {
  const uint32_t count = GetCount();
  if (count == 0) return;
  const TPoint* points = GetPoints();
  CRectClipper clipper(minX, minY, maxX, maxY, result);

  // 2. The first point is output when it lies inside.
  const int z0 = clipper.Zone(points[0]);
  if (z0 == kInside) result.Append(points[0].x, points[0].y);

  // 3. A polygon starting in a corner zone starts its run at the last point of that
  // zone before the ring first leaves it, on the side the leaving segment takes.
  uint32_t first = 0;
  int startSide = z0;
  if (polygon && IsCorner(z0)) {
    uint32_t i = 1;
    while (i < count && clipper.Zone(points[i]) == z0) ++i;
    if (i == count) return;
    first = i - 1;
    const int q = z0, f = clipper.Zone(points[i]);
    if (f == Ring(q, 2)) {
      startSide = Ring(q, 1);
    } else if (f == Ring(q, -2)) {
      startSide = Ring(q, -1);
    } else if (f == Ring(q, 1) || f == Ring(q, -1)) {
      startSide = f;
    } else {
      const TPoint corner = q == 1   ? TPoint(minX, maxY)
                            : q == 3 ? TPoint(maxX, maxY)
                            : q == 5 ? TPoint(maxX, minY)
                                     : TPoint(minX, minY);
      const int d = DotToLine(points[i - 1].x, points[i - 1].y, points[i].x, points[i].y, corner.x, corner.y);
      startSide = d == -1 ? Ring(q, -1) : d == 0 ? kInside : Ring(q, 1);
    }
  }

  // 4. A closing point equal to the first is left out of the run.
  uint32_t end = count;
  if (polygon && count > 1 && points[count - 1] == points[0]) --end;

  // 5.-6. The run.
  clipper.Start(points[first], z0, startSide);
  for (uint32_t i = first + 1; i < end; ++i) clipper.Process(points[i]);

  // 7. The closing segment of a polygon, and the way back to the start side.
  if (polygon) {
    clipper.Process(points[0]);
    if (z0 == kInside) {
      if (result.GetCount() > 0) result.Delete(result.GetCount() - 1);
    } else if (clipper.GetSide() != startSide && startSide != kInside) {
      clipper.Process(clipper.Auxiliary(startSide));
    }
    // A ring that left its start corner zone exactly through the corner began with
    // that corner, and its closing segment ended in the same zone beside it: the
    // closing point (the corner) completes the ring along the border, so nothing more
    // is processed.
  }

  // 8. A lone point is no chain; a polygon's ring is closed.
  if (result.GetCount() == 1) {
    result.Clear();
  } else if (polygon && result.GetCount() > 2) {
    TCoord x, y;
    result.GetFirst(x, y);
    result.Append(x, y);
  }
}

}  // namespace gnx

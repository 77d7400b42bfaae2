// The set operations of a line: clipping by an area (the parts inside or outside),
// the parts outside or inside a disc, the runs and points shared with another line,
// and the dispatch of Subtract and Unite by the other operand's kind. Every piece is
// held by a counted pointer until it is handed back, so every way out releases it.
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "gnx/buffer.h"
#include "gnx/ptr.h"
#include "gnxgeo/area_circle.h"
#include "gnxgeo/complex_area.h"
#include "gnxgeo/geo_object.h"
#include "gnxgeo/geo_point.h"
#include "gnxgeo/polygon.h"
#include "gnxgeo/polyline.h"

namespace gnx {

namespace {

// The pieces of one operation in the order they are found.
class CPieces {
 public:
  void AddLine(const std::vector<TPoint>& points) {
    CPoints list(false);
    for (const TPoint& p : points) list.Append(p.x, p.y);
    auto* line = new CPolyline;
    CPtr<CGeoType> hold(line);
    line->SetPoints(&list);
    Add(line);
  }
  void AddPoint(const TPoint& p) {
    CPtr<CGeoType> hold(new CGeoPoint(p.x, p.y));
    Add(hold.Get());
  }
  void Add(CGeoType* piece) {
    if (!m_Single.IsExist()) {
      m_Single = piece;
      return;
    }
    if (!m_Multi.IsExist()) {
      m_Multi = new CGeoObject;
      m_Multi->Add(m_Single, 0);
    }
    m_Multi->Add(piece, 0);
  }
  CGeoType* Get() const { return m_Multi.IsExist() ? static_cast<CGeoType*>(m_Multi.Get()) : m_Single.Get(); }

 private:
  CPtr<CGeoType> m_Single;
  CPtr<CGeoObject> m_Multi;
};

// A point list that never holds the same point twice in a row.
void Put(std::vector<TPoint>& piece, const TPoint& p) {
  if (piece.empty() || !(piece.back() == p)) piece.push_back(p);
}

std::vector<TPoint> Points(CPoly* value) {
  CPoints* p = value->GetPoints();
  return std::vector<TPoint>(p->GetPoints(), p->GetPoints() + p->GetCount());
}

// The segments (or, for a ring, the edges numbered from 1) that critical intervals
// name, each once and in order.
std::vector<int32_t> IntervalSegments(CPoly* value, const TRect& rect, bool all, int32_t first) {
  const int32_t n = static_cast<int32_t>(value->GetPoints()->GetCount());
  std::vector<int32_t> out;
  if (n < 2) return out;
  if (all) {
    for (int32_t s = 0; s <= n - 2; ++s) out.push_back(s + first);
    return out;
  }
  CPoints intervals(false);
  value->FindCriticalIntervals(intervals, rect);
  std::vector<bool> taken(static_cast<size_t>(n), false);
  for (uint32_t i = 0; i < intervals.GetCount(); ++i)
    for (int32_t s = std::max<int32_t>(0, intervals.GetPointX(i)); s <= std::min(n - 2, int32_t(intervals.GetPointY(i))); ++s)
      taken[static_cast<size_t>(s)] = true;
  for (int32_t s = 0; s <= n - 2; ++s)
    if (taken[static_cast<size_t>(s)]) out.push_back(s + first);
  return out;
}

TRect Common(const TRect& a, const TRect& b) {
  return TRect(std::max(a.MinX, b.MinX), std::max(a.MinY, b.MinY), std::min(a.MaxX, b.MaxX), std::min(a.MaxY, b.MaxY));
}

}  // namespace

// A CPoly friend in all but name: LineInters is protected in CPoly, and the line's
// operations reach it through this class's own access.
class CLineClipper : public CPolyline {
 public:
  using CPoly::LineInters;
};

namespace {

using TBorderDot = CPolyline::BORDERDOTS;

// The contacts of one segment a -> b with the edges of a ring, by the contact rules.
// The memory across the edges of one segment lives here.
class CContactRules {
 public:
  // A crossing that the snapping moved back onto a goes to afterA, not to dots: see
  // OrderContacts.
  CContactRules(CPoints* ring, const TPoint& a, const TPoint& b, CMemoryBuffer<TBorderDot>& dots,
                CMemoryBuffer<TBorderDot>& afterA)
      : m_Ring(ring), m_P(ring->GetPoints()), m_N(static_cast<int32_t>(ring->GetCount())), m_A(a), m_B(b), m_Dots(dots),
        m_AfterA(afterA) {}

  void Edge(int32_t k) {
    const TPoint& s = m_P[k - 1];
    const TPoint& e = m_P[k];
    TCoord px = 0, py = 0;
    int32_t kind = 1, code = 0;
    const int32_t r = CLineClipper::LineInters(m_A.x, m_A.y, m_B.x, m_B.y, s.x, s.y, e.x, e.y, &px, &py, &kind, &code);
    const TPoint pt(px, py);
    const bool last = k == m_N - 1;
    if (r == 2 || r == 3) {
      switch (kind) {
        case 1:
          // A crossing inside both lies past a, even when it snapped onto a.
          if (pt == m_A) m_AfterA.Append(TBorderDot{pt, r, k});
          else Record(pt, r, k);
          break;
        case 6:
          Record(pt, r, k);
          break;
        case 2:
          if (k == 1) {
            m_F = r;
            m_FC = code;
          } else if (m_R == r) {
            Decide(s, r, k, k - 1, m_Pv);
          } else if (m_R == 1) {
            Decide(s, m_C < 0 || r == 2 ? 2 : 3, k, k - 1, m_Pv);
          } else {
            const int32_t side = Side(s, e, m_PPoint);
            Decide(s, side < 0 ? 2 : side == 0 ? 0 : 3, k, k - 1, m_Pv);
          }
          break;
        case 3:
          if (last) ClosingPoint(r, 3, k);
          else Remember(k);
          break;
        case 8:
          if (k == 1) {
            m_F = r;
          } else if (m_R == r) {
            Decide(s, r, k, k - 1, m_Pv);
          } else if (m_R == 1) {
            Record(s, m_C < 0 ? 2 : r, k);
          } else {
            const int32_t side = Side(s, e, m_PPoint);
            if (side == 0) Decide(s, -1, k, k - 1, m_Pv);
            else if (side > 0) Decide(s, 6, k, k - 1, m_Pv);
          }
          break;
        case 9:
          if (last) ClosingPoint(r, 9, k);
          else Remember(k);
          break;
        default:  // 4, 5, 7: b lies on the boundary, taken up by the next segment
          break;
      }
    } else if (r == 1) {
      if (k == 1) {
        m_F = 1;
        m_FC = code;
      }
      if (last && m_F != 0 && code != 8) ClosingExtras(code, kind, k);
      Collinear(code, kind, k, s, last);
    }
    m_R = r;
    m_C = code;
  }

 private:
  static int32_t Side(const TPoint& s, const TPoint& e, const TPoint& q) { return CPoints::DotToLine(s.x, s.y, e.x, e.y, q.x, q.y); }

  void Record(const TPoint& p, int32_t sense, int32_t edge) { m_Dots.Append(TBorderDot{p, sense, edge}); }
  void Remember(int32_t k) {
    m_PPoint = m_P[k - 1];
    m_Pv = k - 1;
  }
  // A decision of 1 or more is the record's sense; 0 and -1 ask whether the ring
  // embraces the vertex pair.
  void Decide(const TPoint& p, int32_t d, int32_t edge, int32_t from, int32_t to) {
    if (d >= 1) {
      Record(p, d, edge);
      return;
    }
    const bool embraced = CPoly::CGcontEmbrace(m_Ring, from, to);
    if (d == 0) Record(p, embraced ? 2 : 3, edge);
    else if (!embraced) Record(p, 6, edge);
  }

  // Ring point 0 met on the last edge, decided from what edge 1 left.
  void ClosingPoint(int32_t r, int32_t kind, int32_t k) {
    const TPoint& p0 = m_P[0];
    const int32_t side = Side(m_P[k - 1], m_P[k], m_P[1]);
    if (kind == 3) {
      if (m_F == 1) {
        if (m_FC == 8) Record(p0, r, k);
      } else if (m_F == r) {
        Decide(p0, r, k, 0, m_N - 1);
      } else {
        Decide(p0, side < 0 ? 2 : side == 0 ? 0 : 3, k, 0, m_N - 1);
      }
    } else {
      if (m_F == r) {
        Decide(p0, r, k, 0, m_N - 1);
      } else if (m_F == 1) {
        if (m_FC < 0) Record(p0, r, k);
      } else if (side == 0) {
        Decide(p0, -1, k, 0, m_N - 1);
      } else if (side > 0) {
        Decide(p0, 6, k, 0, m_N - 1);
      }
    }
  }

  void ClosingExtras(int32_t code, int32_t kind, int32_t k) {
    if (code == -7) {
      const TPoint& p = m_P[k - 1];
      if (m_F == 1 && m_FC == 0) Record(p, 2, k);
      else if (m_F == 1 && m_FC > 0) Record(p, 3, k);
      else if (m_F == 3) Record(p, 3, k);
      return;
    }
    if (code == -6 || code == -5 || code == -1 || code == 4 || (code == 1 && kind != 5)) {
      const TPoint& p0 = m_P[0];
      if (m_F == 1) {
        if (m_FC * code > 0) return;
        Record(p0, m_FC <= 0 ? 3 : 2, k);
      } else {
        Record(p0, m_F, k);
      }
    }
  }

  void Collinear(int32_t code, int32_t kind, int32_t k, const TPoint& s, bool last) {
    switch (code) {
      case 8:
        if (kind == 2) {
          if (k == 1) break;
          if (m_R == 1) Decide(m_A, m_C < 0 ? 2 : 0, k, k - 1, m_Pv);
          else Decide(m_A, m_R, k, k - 1, m_Pv);
        } else if (kind == 3) {
          if (last) {
            const int32_t d = m_F == 1 ? (m_FC < 0 ? 2 : 0) : m_F;
            Decide(m_P[0], d, k, 0, m_N - 1);
          } else {
            Remember(k);
          }
        }
        break;
      case -7: {
        const int32_t count = static_cast<int32_t>(m_Dots.GetCount());
        const int32_t edge = count > 0 ? m_Dots.GetAt(static_cast<uint32_t>(count - 1)).Edge : k;
        if (m_R == 3 && k > 1) {
          Record(m_A, 2, edge);
          Record(s, 3, k);
        } else {
          Record(m_A, 2, k);
        }
        break;
      }
      case -2:
        if (kind != 3) Record(m_A, 2, k);
        break;
      case -1:
        if (kind != 4 && m_R == 3 && k > 1) Record(s, 3, k);
        break;
      case 1:
      case 3:
      case 5:
        if (!(k > 1 && m_R == 1 && m_C > 0 && kind != 2)) Record(s, 2, k);
        break;
      case 2:
      case 4:
        Record(m_A, 2, k);
        break;
      default:  // -6 touch, -5 nothing
        break;
    }
  }

  CPoints* m_Ring;
  const TPoint* m_P;
  int32_t m_N;
  TPoint m_A, m_B;
  CMemoryBuffer<TBorderDot>& m_Dots;
  CMemoryBuffer<TBorderDot>& m_AfterA;
  int32_t m_R = 0, m_C = 0, m_F = 0, m_FC = 0;
  TPoint m_PPoint;
  int32_t m_Pv = 0;
};

// Nearer to a in x or in y.
bool Nearer(const TPoint& s, const TPoint& r, const TPoint& a) {
  return std::abs(s.x - a.x) < std::abs(r.x - a.x) || std::abs(s.y - a.y) < std::abs(r.y - a.y);
}

// Two contacts at one point: a pass through the boundary's vertex cancels out, else it
// is a touch.
void MergeEqualNeighbours(CPoints* ring, CMemoryBuffer<TBorderDot>& dots) {
  for (uint32_t p = 0; p + 1 < dots.GetCount();) {
    if (!(dots[p].Point == dots[p + 1].Point)) {
      ++p;
      continue;
    }
    if (CPoly::CGcontEmbrace(ring, dots[p].Edge, dots[p + 1].Edge)) {
      dots.Delete(p + 1);
      dots.Delete(p);
    } else {
      dots.Delete(p + 1);
      dots[p].Sense = 6;
    }
  }
}

// The contacts of segment a -> b in order along it. The contacts at a itself say which
// side the segment takes on leaving a; a crossing snapped onto a happens after that, so
// it follows them and is not merged with them (merged, an entry at a vertex and an exit
// just past it cancelled out and the line went on as inside).
void OrderContacts(CPoints* ring, const TPoint& a, CMemoryBuffer<TBorderDot>& dots, CMemoryBuffer<TBorderDot>& afterA) {
  // An exchange sort, nearer in x or in y first.
  const uint32_t count = dots.GetCount();
  for (uint32_t p = 0; p < count; ++p)
    for (uint32_t q = p + 1; q < count; ++q)
      if (Nearer(dots[q].Point, dots[p].Point, a)) std::swap(dots[p], dots[q]);
  MergeEqualNeighbours(ring, dots);
  if (afterA.GetCount() == 0) return;
  MergeEqualNeighbours(ring, afterA);
  uint32_t at = 0;
  while (at < dots.GetCount() && dots[at].Point == a) ++at;
  CMemoryBuffer<TBorderDot> ordered;
  for (uint32_t p = 0; p < at; ++p) ordered.Append(dots[p]);
  for (uint32_t p = 0; p < afterA.GetCount(); ++p) ordered.Append(afterA[p]);
  for (uint32_t p = at; p < dots.GetCount(); ++p) ordered.Append(dots[p]);
  dots.Clear();
  for (uint32_t p = 0; p < ordered.GetCount(); ++p) dots.Append(ordered[p]);
}

}  // namespace

// --- clipping by an area ---

CGeoType* CPolyline::DoIntersect(CPolygon* area, bool outside) {
  auto copy = [this]() { return static_cast<CGeoType*>(Clone(nullptr)); };
  if (!area) return outside ? copy() : nullptr;
  TRect lineBox, areaBox;
  if (!GetMbr(lineBox) || !area->GetMbr(areaBox) || !lineBox.IsIntersect(areaBox)) return outside ? copy() : nullptr;
  CPoints* ring = area->GetPoints();
  const int32_t n = static_cast<int32_t>(ring->GetCount());
  const std::vector<TPoint> line = Points(this);
  if (n < 2 || line.empty()) return outside ? copy() : nullptr;
  const int32_t open = outside ? 3 : 2, close = outside ? 2 : 3;

  const std::vector<int32_t> edges = IntervalSegments(area, lineBox, lineBox.IsInside(areaBox), 1);
  std::vector<bool> nearSegment(line.size(), true);
  if (!areaBox.IsInside(lineBox)) {
    std::fill(nearSegment.begin(), nearSegment.end(), false);
    for (int32_t s : IntervalSegments(this, areaBox, false, 0)) nearSegment[static_cast<size_t>(s)] = true;
  }

  CPieces pieces;
  std::vector<TPoint> piece;
  // A piece of one point is an isolated contact: a point value when intersecting.
  auto emit = [&](const TPoint& at) {
    if (piece.size() >= 2) pieces.AddLine(piece);
    else if (!outside) pieces.AddPoint(piece.empty() ? at : piece.front());
    piece.clear();
  };
  // The area's own point test, on the very ring the edges come from (an area circle is
  // clipped as the polygon its points form).
  const bool firstInside = area->CPolygon::IsInside(line[0].x, line[0].y, nullptr);
  if (firstInside != outside) piece.push_back(line[0]);

  CMemoryBuffer<TBorderDot> dots, afterA;
  const TPoint* rp = ring->GetPoints();
  for (size_t i = 0; i + 1 < line.size(); ++i) {
    const TPoint a = line[i], b = line[i + 1];
    if (a == b) continue;
    dots.Clear();
    afterA.Clear();
    if (nearSegment[i]) {
      CContactRules rules(ring, a, b, dots, afterA);
      for (int32_t k : edges)
        if (!(rp[k - 1] == rp[k])) rules.Edge(k);
    }
    OrderContacts(ring, a, dots, afterA);
    if (dots.GetCount() == 0) {
      if (!piece.empty()) {
        Put(piece, a);
        Put(piece, b);
      }
      continue;
    }
    if (!piece.empty() && !(dots[0].Point == a)) Put(piece, a);
    for (uint32_t p = 0; p < dots.GetCount(); ++p) {
      const TBorderDot d = dots[p];
      if (!piece.empty()) {
        if (d.Sense == close) {
          Put(piece, d.Point);
          emit(d.Point);
        }
      } else if (d.Sense == open) {
        piece.push_back(d.Point);
      } else if (!outside) {
        pieces.AddPoint(d.Point);
      }
    }
    if (!piece.empty()) Put(piece, b);
  }
  if (!piece.empty()) emit(piece.back());
  return pieces.Get();
}

CGeoType* CPolyline::DoSubtract(CPolygon* area) { return DoIntersect(area, true); }

// --- a disc ---

namespace {

// The walk of a line against a disc: keep the parts outside (subtraction) or inside.
class CDiscWalk {
 public:
  CDiscWalk(CCircle* circle, bool inside) : m_Circle(circle), m_Inside(inside) {}
  bool Run(const std::vector<TPoint>& line) {
    if (line.empty()) return false;
    const double d = CPoly::Distance(line[0].x, line[0].y, m_Circle->GetCenterX(), m_Circle->GetCenterY());
    if (m_Inside ? d <= m_Circle->GetRadius() : d > m_Circle->GetRadius()) m_Piece.push_back(line[0]);
    bool met = false;
    bool leftAtEnd = false;  // the previous segment left the disc exactly at its end
    for (size_t i = 0; i + 1 < line.size(); ++i) {
      const TPoint p = line[i], q = line[i + 1];
      if (p == q) continue;
      TCoord ax = 0, ay = 0, bx = 0, by = 0;
      int32_t kind = 0;
      const int32_t count = m_Circle->IntersectSegment(p.x, p.y, q.x, q.y, ax, ay, bx, by, &kind);
      const TPoint x1(ax, ay), x2(bx, by);
      if (count > 0) met = true;
      const bool leaves = count == 1 && kind == 3;
      if (m_Inside) Inside(count, kind, p, q, x1, x2, leftAtEnd);
      else Outside(count, kind, q, x1, x2);
      leftAtEnd = leaves && x1 == q;
    }
    Close();
    return met;
  }
  std::vector<std::vector<TPoint>> m_Lines;
  std::vector<TPoint> m_Points;

 private:
  void Close() {
    if (m_Piece.size() >= 2) m_Lines.push_back(m_Piece);
    else if (m_Piece.size() == 1 && m_Inside) m_Points.push_back(m_Piece[0]);
    m_Piece.clear();
  }
  void Outside(int32_t count, int32_t kind, const TPoint& q, const TPoint& x1, const TPoint& x2) {
    const bool open = !m_Piece.empty();
    if (count == 0 || (count == 1 && kind == 6)) {
      if (open) Put(m_Piece, q);
    } else if (count == 1 && kind == 3) {
      // Leaving exactly at q starts the piece there, so that the next segment, which
      // starts on the circle, extends it.
      if (!open) m_Piece.push_back(x1);
      Put(m_Piece, q);
    } else if (count == 1) {
      if (open) {
        Put(m_Piece, x1);
        if (!(x1 == q)) Close();
      }
    } else {
      if (open) {
        Put(m_Piece, x1);
        Close();
      }
      if (!(x2 == q)) {
        m_Piece.push_back(x2);
        m_Piece.push_back(q);
      } else {
        m_Piece.push_back(x2);
      }
    }
  }
  void Inside(int32_t count, int32_t kind, const TPoint& p, const TPoint& q, const TPoint& x1, const TPoint& x2,
              bool leftAtEnd) {
    const bool open = !m_Piece.empty();
    if (count == 0) {
      if (open) Put(m_Piece, q);
    } else if (count == 1 && kind == 6) {
      if (open) {
        Put(m_Piece, q);
      } else {
        m_Piece.push_back(x1);
        Close();
      }
    } else if (count == 1 && kind == 2) {
      if (open) Close();
      m_Piece.push_back(x1);
      Put(m_Piece, q);
    } else if (count == 1) {
      // Of two segments that both leave exactly at their ends, the second is ignored.
      if (leftAtEnd && x1 == q) return;
      if (!open && x1 == p) return;
      Put(m_Piece, x1);
      Close();
    } else if (!open) {
      m_Piece.push_back(x1);
      m_Piece.push_back(x2);
      if (!(x2 == q)) Close();
    } else {
      Put(m_Piece, x2);
      if (!(x2 == q)) Close();
    }
  }

  CCircle* m_Circle;
  bool m_Inside;
  std::vector<TPoint> m_Piece;
};

}  // namespace

CGeoType* CPolyline::DoSubtract(CAreaCircle* circle) {
  TIntersect kind = itNone;
  CCircle* c = circle ? circle->GetCircle() : nullptr;
  if (!c || !IsIntersect(circle, &kind)) return static_cast<CGeoType*>(Clone(nullptr));
  if (kind == itInside) return nullptr;
  CDiscWalk walk(c, false);
  walk.Run(Points(this));
  CPieces pieces;
  for (const auto& piece : walk.m_Lines) pieces.AddLine(piece);
  return pieces.Get();
}

bool CPolyline::IntersectWithAreaCircle(CAreaCircle* circle, CArray<CPolyline>& lines, CArray<CGeoPoint>* points) {
  TIntersect kind = itNone;
  CCircle* c = circle ? circle->GetCircle() : nullptr;
  if (!c || !IsIntersect(circle, &kind)) return false;
  CDiscWalk walk(c, true);
  const bool met = walk.Run(Points(this));
  for (const auto& piece : walk.m_Lines) {
    CPoints list(false);
    for (const TPoint& p : piece) list.Append(p.x, p.y);
    auto* line = new CPolyline;
    line->SetPoints(&list);
    lines.Append(line);
  }
  if (points)
    for (const TPoint& p : walk.m_Points) points->Append(new CGeoPoint(p.x, p.y));
  return met;
}

// --- two lines ---

bool CPolyline::FindCommonSegs(CPolyline* other, CMemoryBuffer<COMMONSEGS>& runs, CMemoryBuffer<COMMONDOTS>& points) {
  if (!other) return false;
  TRect boxA, boxB;
  if (!GetMbr(boxA) || !other->GetMbr(boxB) || !boxA.IsIntersect(boxB)) return false;
  const TRect window = Common(boxA, boxB);
  const std::vector<TPoint> a = Points(this), b = Points(other);
  const std::vector<int32_t> segsA = IntervalSegments(this, window, boxB.IsInside(boxA), 0);
  const std::vector<int32_t> segsB = IntervalSegments(other, window, boxA.IsInside(boxB), 0);
  // The last segments that have a length: a line ending in repeated points still ends
  // at its last real segment.
  auto lastReal = [](const std::vector<TPoint>& p) {
    for (int32_t s = static_cast<int32_t>(p.size()) - 2; s >= 0; --s)
      if (!(p[static_cast<size_t>(s)] == p[static_cast<size_t>(s) + 1])) return s;
    return -1;
  };
  const int32_t lastA = lastReal(a), lastB = lastReal(b);
  const bool closedA = lastA > 0 && a.front() == a.back();
  bool found = false;
  for (int32_t i : segsA) {
    const TPoint& a1 = a[static_cast<size_t>(i)];
    const TPoint& a2 = a[static_cast<size_t>(i) + 1];
    if (a1 == a2) continue;
    for (int32_t j : segsB) {
      const TPoint& b1 = b[static_cast<size_t>(j)];
      const TPoint& b2 = b[static_cast<size_t>(j) + 1];
      if (b1 == b2) continue;
      TCoord px = 0, py = 0;
      int32_t kind = 1, code = 0;
      const int32_t r = CLineClipper::LineInters(a1.x, a1.y, a2.x, a2.y, b1.x, b1.y, b2.x, b2.y, &px, &py, &kind, &code);
      if (r == 0) continue;
      if (r == 1 && code != 8) {
        COMMONSEGS run{i, a1, a2};
        switch (code) {
          case -7: run.To = b1; break;
          case -6: run.From = b2; break;
          case -1: run.From = b2; run.To = b1; break;
          case 1: run.From = b1; run.To = b2; break;
          case 3: run.From = b1; break;
          case 4: run.To = b2; break;
          default: break;  // -5, -2, 2, 5: the whole segment
        }
        runs.Append(run);
        found = true;
        continue;
      }
      // A point on a shared vertex is recorded by one pair only.
      int32_t prev = -2;
      switch (kind) {
        case 1:
        case 8: prev = -1; break;
        case 2:
        case 6: prev = i - 1; break;
        case 3: if (j == lastB) prev = i - 1; break;
        case 4:
        case 7: if (i == lastA) prev = -1; break;
        case 5: if (i == lastA && j == lastB) prev = -1; break;
        case 9: if (j == lastB) prev = -1; break;
        default: break;
      }
      if (prev == -2) continue;
      // On a closed line the first and the last segments meet at the closing point.
      const TPoint at(px, py);
      if (closedA && at == a.front()) {
        if (i == 0 && prev < 0) prev = lastA;
        else if (i == lastA) prev = 0;
      }
      points.Append(COMMONDOTS{i, prev < 0 ? -1 : prev, at});
    }
  }
  return found;
}

void CPolyline::DropDotsOnSegs(CMemoryBuffer<COMMONSEGS>& runs, CMemoryBuffer<COMMONDOTS>& points) {
  if (runs.GetCount() == 0 || points.GetCount() == 0) return;
  for (uint32_t p = points.GetCount(); p-- > 0;) {
    const COMMONDOTS d = points[p];
    for (uint32_t r = 0; r < runs.GetCount(); ++r) {
      const COMMONSEGS& run = runs[r];
      if (d.Segment != run.Segment && d.PrevSegment != run.Segment) continue;
      if (std::min(run.From.x, run.To.x) <= d.Point.x && d.Point.x <= std::max(run.From.x, run.To.x) &&
          std::min(run.From.y, run.To.y) <= d.Point.y && d.Point.y <= std::max(run.From.y, run.To.y)) {
        points.Delete(p);
        break;
      }
    }
  }
}

void CPolyline::SortSegmentByLine(CPolyline* line, CMemoryBuffer<COMMONSEGS>& runs) {
  CPoints* points = line->GetPoints();
  const uint32_t n = runs.GetCount();
  for (uint32_t first = 0; first < n;) {
    uint32_t end = first + 1;
    while (end < n && runs[end].Segment == runs[first].Segment) ++end;
    if (end - first >= 2) {
      const TPoint start = points->GetPoints()[runs[first].Segment];
      CBuffer<double> distances;
      for (uint32_t k = first; k < end; ++k)
        distances.Append(CPoly::Distance(start.x, start.y, runs[k].From.x, runs[k].From.y));
      // Ties go by the distance of their ends, so that a run inside another follows it.
      for (uint32_t p = first; p < end; ++p)
        for (uint32_t q = p + 1; q < end; ++q) {
          const double dp = distances[p - first], dq = distances[q - first];
          const double ep = CPoly::Distance(start.x, start.y, runs[p].To.x, runs[p].To.y);
          const double eq = CPoly::Distance(start.x, start.y, runs[q].To.x, runs[q].To.y);
          if (dq < dp || (dq == dp && eq < ep)) {
            std::swap(runs[p], runs[q]);
            distances[p - first] = dq;
            distances[q - first] = dp;
          }
        }
    }
    first = end;
  }
}

namespace {

// Runs of one segment that overlap or meet (the other line doubling back) become one,
// so that the subtraction walks disjoint runs in order along the segment.
void MergeOverlappingRuns(CPolyline* line, CMemoryBuffer<CPolyline::COMMONSEGS>& runs) {
  CPoints* points = line->GetPoints();
  for (uint32_t k = 0; k + 1 < runs.GetCount();) {
    CPolyline::COMMONSEGS& cur = runs[k];
    const CPolyline::COMMONSEGS next = runs[k + 1];
    if (next.Segment != cur.Segment) {
      ++k;
      continue;
    }
    const TPoint s = points->GetPoints()[cur.Segment];
    const double curTo = CPoly::Distance(s.x, s.y, cur.To.x, cur.To.y);
    const double nextFrom = CPoly::Distance(s.x, s.y, next.From.x, next.From.y);
    if (nextFrom > curTo) {
      ++k;
      continue;
    }
    if (CPoly::Distance(s.x, s.y, next.To.x, next.To.y) > curTo) cur.To = next.To;
    runs.Delete(k + 1);
  }
}

}  // namespace

CGeoType* CPolyline::DoIntersect(CPolyline* other) {
  if (!other) return nullptr;
  // A line of another kind (a line circle) answers through its own Intersect; when
  // neither is a plain line, the common runs are those of their generated points.
  if (other->GetType() != kLine && GetType() == kLine) return other->Intersect(this);
  CMemoryBuffer<COMMONSEGS> runs;
  CMemoryBuffer<COMMONDOTS> dots;
  CPieces pieces;
  if (FindCommonSegs(other, runs, dots)) {
    DropDotsOnSegs(runs, dots);
    std::vector<bool> placed(runs.GetCount(), false);
    for (uint32_t start = 0; start < runs.GetCount(); ++start) {
      if (placed[start]) continue;
      placed[start] = true;
      std::vector<COMMONSEGS> chain{runs[start]};
      for (bool joined = true; joined;) {
        joined = false;
        for (uint32_t k = start + 1; k < runs.GetCount() && !joined; ++k) {
          if (placed[k]) continue;
          COMMONSEGS run = runs[k];
          const TPoint head = chain.front().From, tail = chain.back().To;
          const COMMONSEGS reversed{run.Segment, run.To, run.From};
          if (run.From == tail) chain.push_back(run);
          else if (run.To == head) chain.insert(chain.begin(), run);
          else if (run.To == tail) chain.push_back(reversed);
          else if (run.From == head) chain.insert(chain.begin(), reversed);
          else continue;
          placed[k] = true;
          joined = true;
        }
      }
      std::vector<TPoint> line{chain.front().From};
      for (const COMMONSEGS& run : chain) line.push_back(run.To);
      pieces.AddLine(line);
    }
  }
  for (uint32_t k = 0; k < dots.GetCount(); ++k) pieces.AddPoint(dots[k].Point);
  return pieces.Get();
}

CGeoType* CPolyline::DoSubtract(CPolyline* other) {
  auto copy = [this]() { return static_cast<CGeoType*>(Clone(nullptr)); };
  if (!other || other->GetType() != kLine) return copy();
  CMemoryBuffer<COMMONSEGS> runs;
  CMemoryBuffer<COMMONDOTS> dots;
  if (!FindCommonSegs(other, runs, dots)) return copy();
  SortSegmentByLine(this, runs);
  MergeOverlappingRuns(this, runs);
  const std::vector<TPoint> p = Points(this);
  const int32_t n = static_cast<int32_t>(p.size());
  CPieces pieces;
  std::vector<TPoint> piece;
  int32_t i = 0;
  uint32_t r = 0;
  TPoint c = p[0];
  while (i < n) {
    Put(piece, c);
    if (r < runs.GetCount() && runs[r].Segment == i) {
      const COMMONSEGS run = runs[r];
      if (run.From == c && piece.size() == 1) piece.clear();
      else if (!(run.From == c)) Put(piece, run.From);
      if (piece.size() >= 2) pieces.AddLine(piece);
      piece.clear();
      if (run.To == p[static_cast<size_t>(i) + 1]) {
        ++i;
        c = p[static_cast<size_t>(i)];
      } else {
        c = run.To;
      }
      ++r;
      continue;
    }
    ++i;
    if (i < n) c = p[static_cast<size_t>(i)];
  }
  if (piece.size() >= 2) pieces.AddLine(piece);
  return pieces.Get();
}

CGeoType* CPolyline::DoUnite(CPolyline* other) {
  CPtr<CGeoType> mine = static_cast<CGeoType*>(Clone(nullptr));
  if (!other) return mine.Get();
  CPtr<CGeoType> rest = other->DoSubtract(this);
  CPtr<CGeoType> result = CGeoType::Combine(mine, rest, 0);
  return result.Get();
}

// --- dispatch ---

CGeoType* CPolyline::Subtract(CGeoType* other) {
  if (!other) return static_cast<CGeoType*>(Clone(nullptr));
  const int32_t t = other->GetType();
  if (t & kComposite) return CGeoType::DoSubtract(static_cast<CGeoObject*>(other));
  switch (t & 0xFFFF) {
    case kArea:
    case kAreaCircle:
      return DoSubtract(static_cast<CPolygon*>(other));
    case kRectangle: {
      // A rectangle takes away what its polygon covers.
      TRect r;
      if (!other->GetMbr(r)) return static_cast<CGeoType*>(Clone(nullptr));
      CPtr<CPolygon> corners = new CPolygon;
      corners->FromRect(r.MinX, r.MinY, r.MaxX, r.MaxY);
      return DoSubtract(corners.Get());
    }
    case kComplexArea:
      return static_cast<CComplexArea*>(other)->DoSubtractFrom(this);
    case kLine:
    case kLineCircle:
      return DoSubtract(static_cast<CPolyline*>(other));
    case kPoint:
    case kDirectedPoint:
    case kBoundImage:
    case kLabel:
      return static_cast<CGeoType*>(Clone(nullptr));
    default:
      return nullptr;
  }
}

CGeoType* CPolyline::Unite(CGeoType* other) {
  if (!other) return nullptr;
  const int32_t t = other->GetType();
  if (t & kComposite) return other->Unite(this);
  switch (t & 0xFFFF) {
    case kArea:
    case kAreaCircle:
      return static_cast<CPolygon*>(other)->DoUnite(this);
    case kLineCircle:
      // Two line circles would hand the union to each other for ever: the second one
      // unites as a line.
      if (GetType() != kLine) return DoUnite(static_cast<CPolyline*>(other));
      return other->Unite(this);
    case kRectangle:
    case kPoint:
    case kDirectedPoint:
    case kBoundImage:
    case kLabel:
      return other->Unite(this);
    case kComplexArea:
      return static_cast<CComplexArea*>(other)->DoUnite(static_cast<CGeoType*>(this));
    case kLine:
      return DoUnite(static_cast<CPolyline*>(other));
    default:
      return nullptr;
  }
}

}  // namespace gnx

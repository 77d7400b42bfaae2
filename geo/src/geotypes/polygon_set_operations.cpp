// Intersection, subtraction and union of a polygon with another geometry value. Two
// polygons are overlaid on their crossing-node table and the result is traced along
// both rings from crossing to crossing; rings that do not cross are settled by
// containment, touching and area. Operands never change; every piece, copy and
// partial result is held by a counted pointer while the operation runs, and the node
// table lives on the stack, so every way out releases it.
#include <cmath>
#include <vector>

#include "geotypes/segment_grid.h"
#include "gnx/ptr.h"
#include "gnxgeo/complex_area.h"
#include "gnxgeo/geo_object.h"
#include "gnxgeo/geo_point.h"
#include "gnxgeo/polygon.h"
#include "gnxgeo/polyline.h"

namespace gnx {
namespace {

enum class TOperation { kSubtract, kIntersect, kUnite };

// The parts of a line outside an area and the clipping of a line by an area are the
// line's own set operations; the subtraction from and the union with an area with
// holes are that area's.
CGeoType* LinePartsOutside(CPolyline* line, CPolygon* area) { return line->DoSubtract(area); }
CGeoType* LineInsideArea(CPolyline* line, CPolygon* area) { return line->DoIntersect(area, false); }
CGeoType* ComplexAreaSubtractFrom(CComplexArea* holed, CPolygon* polygon) { return holed->DoSubtractFrom(polygon); }
CGeoType* ComplexAreaUnite(CComplexArea* holed, CPolygon* polygon) { return holed->DoUnite(polygon); }

// The collection of a union's polygons: one alone, then an area with holes whose
// first contour is the one that contains the others. The traced rings of crossing
// operands make one connected union, so the containing ring is the largest: a point
// test would take a hole for it whenever the hole has a vertex on the outer ring's
// first point.
struct TUnionResult {
  CPtr<CPolygon> single;
  CPtr<CComplexArea> complex;
  // The area of the first contour, once asked: a union that leaves many holes would
  // otherwise sum the outer ring again for each of them.
  double outerArea = -1;
  void Add(CPolygon* polygon) {
    if (!single.IsExist() && !complex.IsExist()) {
      single = polygon;
      return;
    }
    if (!complex.IsExist()) {
      complex = new CComplexArea;
      complex->GetPolygons()->DoAppend(single);
      single = nullptr;
    }
    CAnyArray* contours = complex->GetPolygons();
    auto* outer = static_cast<CPolygon*>(contours->DoGetInstance(0));
    const auto area = [](CPolygon* p) { return std::fabs(p->GetArea(static_cast<CAnyProjection*>(nullptr))); };
    if (!outer) {
      contours->DoAppend(polygon);
      return;
    }
    if (outerArea < 0) outerArea = area(outer);
    const double own = area(polygon);
    if (own > outerArea) {
      contours->DoInsert(0u, polygon);
      outerArea = own;
    } else {
      contours->DoAppend(polygon);
    }
  }
  CGeoType* Get() const {
    if (complex.IsExist()) return complex.Get();
    return single.Get();
  }
};

}  // namespace

// One polygon-with-polygon operation: the operands, the node table and the results.
class CPolygonOverlay {
 public:
  // gridOfB: a grid over every segment of other, a polygon (see FindContourCrossings);
  // keptHeadsOfB: beside it, node heads of other with every entry -1, left so again.
  CPolygonOverlay(CPolygon* a, CPolygon* other, TOperation operation, TSegmentGrid* gridOfB = nullptr,
                  TNodeHeads* keptHeadsOfB = nullptr)
      : m_A(a),
        m_Operation(operation),
        m_Nodes(),
        m_HeadA(),
        m_HeadB(keptHeadsOfB && other->GetType() == CGeoType::kArea ? *keptHeadsOfB : m_OwnHeadB),
        m_HeadBKept(&m_HeadB != &m_OwnHeadB),
        m_GridOfB(gridOfB) {
    // An area circle takes part as the polygon of its circle, and that polygon stands
    // for the copy of B in the results.
    if (other->GetType() != CGeoType::kArea) {
      m_Replaced = static_cast<CPolygon*>(other->ToPolygon(true));
      m_B = m_Replaced.Get();
      m_GridOfB = nullptr;  // the grid and any kept heads are of other's own points
    } else {
      m_B = other;
    }
  }

  ~CPolygonOverlay() {
    // Only the segments of B that held a node have an entry other than -1.
    if (m_HeadBKept)
      for (uint32_t n = 0; n < m_Nodes.GetCount(); ++n) m_HeadB[static_cast<uint32_t>(m_Nodes[n].segB)] = -1;
  }
  CPolygonOverlay(const CPolygonOverlay&) = delete;
  CPolygonOverlay& operator=(const CPolygonOverlay&) = delete;

  CGeoType* Run(bool* traced) {
    if (traced) *traced = false;
    if (!m_B.IsExist()) return nullptr;
    bool cross = false, shared = false;
    const bool made =
        m_A->FindContourCrossings(m_B, m_Nodes, m_HeadA, m_HeadB, cross, shared, m_GridOfB, m_HeadBKept);
    if (!made) return NoNode(shared);
    if (!cross) return TouchingOnly();
    CGeoType* result = Trace();
    if (traced && !m_Failed) *traced = true;
    return m_Failed ? nullptr : result;
  }

 private:
  CGeoType* CopyA() { return static_cast<CGeoType*>(m_A->Clone(nullptr)); }
  CGeoType* CopyB() {
    if (m_Replaced.IsExist()) return m_Replaced.Get();
    return static_cast<CGeoType*>(m_B->Clone(nullptr));
  }
  // An area with holes: a copy of A outside, a copy of B as its hole.
  CGeoType* AWithHoleB() {
    CPtr<CComplexArea> area = new CComplexArea;
    CPtr<CGeoType> outer = CopyA(), hole = CopyB();
    area->GetPolygons()->DoAppend(outer);
    area->GetPolygons()->DoAppend(hole);
    return area.Get();
  }
  bool InsideOther(CPolygon* tested, CPolygon* in) {
    TCoord x = 0, y = 0;
    return tested->GetPoints()->GetFirst(x, y) && in->IsInside(x, y, nullptr);
  }

  // No node: containment by point 0 of each ring, or by area when the rings run
  // together all the way.
  CGeoType* NoNode(bool shared) {
    if (!shared) {
      switch (m_Operation) {
        case TOperation::kSubtract:
          if (InsideOther(m_A, m_B)) return nullptr;
          if (InsideOther(m_B, m_A)) return AWithHoleB();
          return CopyA();
        case TOperation::kIntersect:
          if (InsideOther(m_B, m_A)) return CopyB();
          if (InsideOther(m_A, m_B)) return CopyA();
          return nullptr;
        case TOperation::kUnite: {
          if (InsideOther(m_A, m_B)) return CopyB();
          if (InsideOther(m_B, m_A)) return CopyA();
          CPtr<CGeoObject> both = new CGeoObject;
          CPtr<CGeoType> b = CopyB(), a = CopyA();
          both->Add(b, 0);
          both->Add(a, 0);
          return both.Get();
        }
      }
    }
    const double areaA = m_A->GetArea(static_cast<CAnyProjection*>(nullptr));
    const double areaB = m_B->GetArea(static_cast<CAnyProjection*>(nullptr));
    switch (m_Operation) {
      case TOperation::kSubtract:
        return areaA > areaB ? AWithHoleB() : nullptr;
      case TOperation::kIntersect:
        if (areaA > areaB) return CopyB();
        if (areaA < areaB) return CopyA();
        return m_B->GetPoints()->GetCount() < m_A->GetPoints()->GetCount() ? CopyB() : CopyA();
      case TOperation::kUnite:
        return areaA > areaB ? CopyA() : CopyB();
    }
    return nullptr;
  }

  // Nodes, none of them a crossing: the kind of the first node made decides.
  CGeoType* TouchingOnly() {
    const int32_t kind = m_Nodes[0].kind;
    if (kind == cnTouchWithin) {
      if (m_Operation == TOperation::kSubtract) return nullptr;
      return m_Operation == TOperation::kIntersect ? CopyA() : CopyB();
    }
    if (kind == cnTouchApart) {
      if (m_Operation == TOperation::kSubtract) return CopyA();
      if (m_Operation == TOperation::kIntersect) {
        TouchingPoints(0);
        return Collected();
      }
      return RingThroughTouch();
    }
    if (m_Operation == TOperation::kSubtract) return AWithHoleB();
    return m_Operation == TOperation::kIntersect ? CopyB() : CopyA();
  }

  void Remove(int32_t node) { CPolygon::UnlinkNode(node, m_Nodes, m_HeadA, m_HeadB); }
  TCrossNode& Node(int32_t n) { return m_Nodes[static_cast<uint32_t>(n)]; }

  void Collect(CGeoType* piece) {
    CPtr<CGeoType> held = piece;
    CPolygon::AddToResult(m_Single, m_Multi, piece);
  }
  CGeoType* Collected() {
    if (m_Operation == TOperation::kUnite) return m_Union.Get();
    if (m_Multi.IsExist()) return m_Multi.Get();
    return m_Single.Get();
  }

  // A point for each distinct point of the nodes left in the ring, from node start.
  void TouchingPoints(int32_t start) {
    std::vector<TPoint> seen;
    int32_t n = start;
    do {
      const TCrossNode& node = Node(n);
      bool known = false;
      for (const TPoint& p : seen) known = known || p == node.pt;
      if (!known && node.kind == cnTouchApart) {
        seen.push_back(node.pt);
        Collect(new CGeoPoint(node.pt.x, node.pt.y));
      }
      n = node.ringNext;
    } while (n >= 0 && n != start);
  }

  // The walk over the ring of all nodes: each crossing node not yet passed starts a
  // piece.
  CGeoType* Trace() {
    const int32_t made = static_cast<int32_t>(m_Nodes.GetCount());
    int32_t n = 0, touchRun = 0;
    while (n >= 0) {
      const int32_t kind = Node(n).kind;
      if (kind < cnTouchApart) {
        TracePiece(n);
        if (m_Failed) return nullptr;
        touchRun = 0;
        const int32_t next = Node(n).ringNext;
        if (next >= 0) Remove(n);
        n = next;
        continue;
      }
      const int32_t next = Node(n).ringNext;
      if (m_Operation == TOperation::kIntersect && kind == cnTouchApart) {
        if (++touchRun >= made || next < 0) {
          TouchingPoints(n);
          break;
        }
        n = next;
        continue;
      }
      if (next >= 0) Remove(n);
      n = next;
    }
    return Collected();
  }

  // The next node of A after s along A: later on s's segment, else the first node of
  // the following segments, round the ring.
  int32_t NextAlongA(int32_t s) {
    if (Node(s).nextOnA != -1) return Node(s).nextOnA;
    const int32_t nA = static_cast<int32_t>(m_HeadA.GetCount());
    for (int32_t k = 1; k < nA; ++k) {
      const int32_t seg = (Node(s).segA + k) % nA;
      if (m_HeadA[static_cast<uint32_t>(seg)] != -1) return m_HeadA[static_cast<uint32_t>(seg)];
    }
    return -1;
  }

  void TracePiece(int32_t s) {
    const int32_t k = Node(s).kind;
    const bool entry = k == cnEnter || k == cnEnterAlong;
    Node(s).kind = cnStart;
    bool onA = false;
    switch (m_Operation) {
      case TOperation::kSubtract:
        onA = !entry;
        break;
      case TOperation::kIntersect:
        onA = entry;
        break;
      case TOperation::kUnite:
        onA = !entry;
        break;
    }
    const bool backwardOnB = m_Operation == TOperation::kSubtract;
    if (m_Operation == TOperation::kSubtract && k == cnEnterAlong) {
      const int32_t next = NextAlongA(s);
      if (next != -1 && next != s && Node(next).kind == cnEnterAlong) Remove(next);
    }
    CPoints* pa = m_A->GetPoints();
    CPoints* pb = m_B->GetPoints();
    const int32_t nA = static_cast<int32_t>(pa->GetCount()), nB = static_cast<int32_t>(pb->GetCount());
    // A walk through a ring that crosses itself could go round for ever: a piece
    // never needs more points than both rings and the nodes together.
    const uint32_t limit = static_cast<uint32_t>(nA + nB) + m_Nodes.GetCount() + 2;
    uint64_t steps = 0;
    const uint64_t stepLimit = 4ull * limit + 16;

    // The points are gathered here and handed to the piece at once: appended one by
    // one, each would grow the piece's block and its rectangle.
    std::vector<TPoint> out;
    TPoint current = Node(s).pt;
    TPoint last(static_cast<TCoord>(current.x - 1), static_cast<TCoord>(current.y - 1));
    int32_t node = s, seg = 0;
    for (;;) {
      if (++steps > stepLimit || out.size() > limit) {
        m_Failed = true;
        return;
      }
      if (!(current == last)) {
        out.push_back(current);
        last = current;
      }
      const bool backward = !onA && backwardOnB;
      int32_t candidate = -1;
      if (node != -1) {
        const TCrossNode& n = Node(node);
        candidate = onA ? n.nextOnA : backward ? n.prevOnB : n.nextOnB;
        seg = onA ? n.segA : n.segB;
        if (node != s) Remove(node);
      } else if (!backward) {
        const int32_t count = onA ? nA : nB;
        if (seg >= count - 1) seg = 0;
        candidate = onA ? m_HeadA[static_cast<uint32_t>(seg)] : m_HeadB[static_cast<uint32_t>(seg)];
      } else {
        if (--seg < 0) seg = nB - 2;
        candidate = m_HeadB[static_cast<uint32_t>(seg)];
        while (candidate != -1 && Node(candidate).nextOnB != -1) candidate = Node(candidate).nextOnB;
      }
      node = -1;
      bool closed = false;
      while (candidate != -1) {
        const TCrossNode& c = Node(candidate);
        const int32_t after = onA ? c.nextOnA : backward ? c.prevOnB : c.nextOnB;
        if (c.kind == cnStart) {
          closed = true;
          break;
        }
        if (c.kind >= cnTouchApart) {
          Remove(candidate);
          candidate = after;
          continue;
        }
        node = candidate;
        current = c.pt;
        const int32_t m = c.kind;
        bool change = true;
        if (m_Operation == TOperation::kIntersect) change = onA ? m != cnEnterAlong : m != cnExitAlong;
        else if (m_Operation == TOperation::kUnite) change = onA ? m != cnExitAlong : m != cnEnterAlong;
        if (change) onA = !onA;
        break;
      }
      if (closed) break;
      if (node == -1) {
        if (onA) {
          current = pa->GetPoints()[seg + 1];
          ++seg;
        } else if (!backward) {
          current = pb->GetPoints()[seg + 1];
          ++seg;
        } else {
          current = pb->GetPoints()[seg];
        }
      }
    }
    CPtr<CPolygon> piece = new CPolygon;
    if (!out.empty()) piece->GetPoints()->SetPoints(out.data(), static_cast<uint32_t>(out.size()));
    Complete(piece);
  }

  void Complete(CPolygon* piece) {
    CPoints* out = piece->GetPoints();
    TCoord fx = 0, fy = 0, lx = 0, ly = 0;
    if (out->GetFirst(fx, fy) && out->GetLast(lx, ly) && (fx != lx || fy != ly) && out->GetCount() > 2)
      out->Append(fx, fy);
    const uint32_t count = out->GetCount();
    switch (m_Operation) {
      case TOperation::kSubtract:
        if (count < 2) return;
        if (count < 4) return Collect(AsLine(piece));
        if (piece->GetDirection(0, -1) == cdNegative) piece->ReversePoints();
        return Collect(piece);
      case TOperation::kIntersect:
        if (count < 2) return Collect(new CGeoPoint(fx, fy));
        if (count < 4) return Collect(AsLine(piece));
        return Collect(piece);
      case TOperation::kUnite:
        if (count < 4) return;
        piece->TopologyTest(4);
        m_Union.Add(piece);
        return;
    }
  }
  static CGeoType* AsLine(CPolygon* piece) {
    auto* line = new CPolyline;
    line->SetPoints(piece->GetPoints());
    return line;
  }

  // The union of rings that only touch apart: one ring through the first touching
  // point, round A to it, round B back to it, and on round A.
  CGeoType* RingThroughTouch() {
    CPoints* pa = m_A->GetPoints();
    CPoints* pb = m_B->GetPoints();
    const int32_t nA = static_cast<int32_t>(pa->GetCount()), nB = static_cast<int32_t>(pb->GetCount());
    const TPoint* a = pa->GetPoints();
    const TPoint* b = pb->GetPoints();
    CPtr<CPolygon> ring = new CPolygon;
    CPoints* out = ring->GetPoints();
    out->Append(a[0].x, a[0].y);
    int32_t i = 0;
    while (i < nA - 1 && m_HeadA[static_cast<uint32_t>(i)] == -1) {
      out->Append(a[i + 1].x, a[i + 1].y);
      ++i;
    }
    if (i >= nA - 1) return CopyA();
    const int32_t n = m_HeadA[static_cast<uint32_t>(i)];
    Node(n).kind = cnStart;
    const TPoint x = Node(n).pt;
    out->Append(x.x, x.y);
    int32_t j = Node(n).segB + 1;
    if (!(b[j] == x)) out->Append(b[j].x, b[j].y);
    for (int32_t steps = 0;; ++steps) {
      if (steps > 2 * nB) return CopyA();  // the node is not on B's lists
      if (j >= nB - 1) j = 0;
      bool found = false;
      for (int32_t c = m_HeadB[static_cast<uint32_t>(j)]; c != -1 && !found; c = Node(c).nextOnB) found = c == n;
      if (found) {
        out->Append(x.x, x.y);
        break;
      }
      ++j;
      out->Append(b[j].x, b[j].y);
    }
    const int32_t after = Node(n).segA + 1;
    if (!(a[after] == x)) out->Append(a[after].x, a[after].y);
    for (int32_t k = after + 1; k <= nA - 2; ++k) out->Append(a[k].x, a[k].y);
    out->Append(a[0].x, a[0].y);
    return ring.Get();
  }

  CPolygon* m_A;
  CPtr<CPolygon> m_B;
  CPtr<CPolygon> m_Replaced;
  TOperation m_Operation;
  TCrossNodes m_Nodes;
  TNodeHeads m_HeadA, m_OwnHeadB;
  TNodeHeads& m_HeadB;
  bool m_HeadBKept;
  CPtr<CGeoType> m_Single;
  CPtr<CGeoObject> m_Multi;
  TUnionResult m_Union;
  bool m_Failed = false;
  TSegmentGrid* m_GridOfB;
};

CGeoType* CPolygon::DoSubtract(CPolygon* other, bool* traced) {
  if (traced) *traced = false;
  if (!other) return static_cast<CGeoType*>(Clone(nullptr));
  CPolygonOverlay overlay(this, other, TOperation::kSubtract);
  return overlay.Run(traced);
}

CGeoType* CPolygon::TIntersectTest::SubtractFrom(CPolygon* polygon) {
  if (polygon->GetType() != kArea || m_Ring->GetType() != kArea) return polygon->Subtract(m_Ring);
  CPolygonOverlay overlay(polygon, m_Ring, TOperation::kSubtract, m_Grid.get(), &ClearHeads());
  return overlay.Run(nullptr);
}

CGeoType* CPolygon::TIntersectTest::IntersectWith(CPolygon* polygon) {
  if (polygon->GetType() != kArea || m_Ring->GetType() != kArea) return polygon->Intersect(m_Ring);
  CPolygonOverlay overlay(polygon, m_Ring, TOperation::kIntersect, m_Grid.get(), &ClearHeads());
  return overlay.Run(nullptr);
}

CGeoType* CPolygon::TIntersectTest::UniteWith(CPolygon* polygon) {
  if (polygon->GetType() != kArea || m_Ring->GetType() != kArea) return polygon->Unite(m_Ring);
  CPolygonOverlay overlay(polygon, m_Ring, TOperation::kUnite, m_Grid.get(), &ClearHeads());
  return overlay.Run(nullptr);
}

CGeoType* CPolygon::DoIntersect(CPolygon* other) {
  if (!other) return nullptr;
  CPolygonOverlay overlay(this, other, TOperation::kIntersect);
  return overlay.Run(nullptr);
}

CGeoType* CPolygon::DoUnite(CPolygon* other) {
  if (!other) return static_cast<CGeoType*>(Clone(nullptr));
  CPolygonOverlay overlay(this, other, TOperation::kUnite);
  return overlay.Run(nullptr);
}

CGeoType* CPolygon::DoUnite(CPolyline* line) {
  CPtr<CGeoType> copy = static_cast<CGeoType*>(Clone(nullptr));
  CPtr<CGeoType> outside = LinePartsOutside(line, this);
  if (!outside.IsExist()) return copy.Get();
  return CGeoType::Combine(outside, copy, 64);
}

CGeoType* CPolygon::Intersect(CGeoType* other) {
  if (!other) return nullptr;
  const int32_t t = other->GetType();
  if (t & kComposite) return other->Intersect(this);
  switch (t & 0xFFFF) {
    case kArea:
    case kAreaCircle:
      return DoIntersect(static_cast<CPolygon*>(other));
    case kLine:
      return LineInsideArea(static_cast<CPolyline*>(other), this);
    case kRectangle:
    case kComplexArea:
    case kLineCircle:
    case kPoint:
    case kDirectedPoint:
    case kBoundImage:
    case kLabel:
      return other->Intersect(this);
    default:
      return nullptr;
  }
}

CGeoType* CPolygon::Subtract(CGeoType* other) {
  const int32_t t = other->GetType();
  if (t & kComposite) return CGeoType::DoSubtract(static_cast<CGeoObject*>(other));
  switch (t & 0xFFFF) {
    case kArea:
    case kAreaCircle:
      return DoSubtract(static_cast<CPolygon*>(other), nullptr);
    case kComplexArea:
      return ComplexAreaSubtractFrom(static_cast<CComplexArea*>(other), this);
    default:
      return static_cast<CGeoType*>(Clone(nullptr));
  }
}

CGeoType* CPolygon::Unite(CGeoType* other) {
  const int32_t t = other->GetType();
  if (t & kComposite) return other->Unite(this);
  switch (t & 0xFFFF) {
    case kArea:
    case kAreaCircle:
      return DoUnite(static_cast<CPolygon*>(other));
    case kLine:
      return DoUnite(static_cast<CPolyline*>(other));
    case kComplexArea:
      return ComplexAreaUnite(static_cast<CComplexArea*>(other), this);
    case kRectangle:
    case kLineCircle:
    case kPoint:
    case kDirectedPoint:
    case kBoundImage:
    case kLabel:
      return other->Unite(this);
    default:
      return nullptr;
  }
}

}  // namespace gnx

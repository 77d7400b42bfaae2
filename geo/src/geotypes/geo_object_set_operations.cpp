// The composite's union with any value, the merging of one composite's groups into
// another, the cutting and joining of line lists, and the tests of one composite
// against another.
#include <vector>

#include "gnxgeo/complex_area.h"
#include "gnxgeo/directed_point.h"
#include "gnxgeo/geo_object.h"
#include "gnxgeo/geo_point.h"
#include "gnxgeo/polygon.h"
#include "gnxgeo/polyline.h"
#include "gnxgraphics/rect.h"

namespace gnx {
namespace {

CGeoType* At(CAnyArray* group, uint32_t i) { return static_cast<CGeoType*>(group->DoGetInstance(i)); }
// Null stands for a missing group as well as an empty one, so callers need one test for both.
CGeoType* FirstOf(CAnyArray* group) { return group && group->GetCount() > 0 ? At(group, 0) : nullptr; }

// The class of a group by its first primitive's kind: every area kind (polygons, area
// circles, areas with holes) is an area, every line kind a line.
enum class TClass { kNone, kArea, kLine, kPoint };

TClass ClassOf(CGeoType* first) {
  const int32_t t = first ? first->GetType() & 0xFFFF : 0;
  // The area bit is tested first, and rectangles are taken out: they get no class, so pair tests
  // involving them answer false.
  if (t & CGeoType::kArea) return t == CGeoType::kRectangle ? TClass::kNone : TClass::kArea;
  if (t & CGeoType::kLine) return TClass::kLine;
  if (t & (CGeoType::kPoint | CGeoType::kDirectedPoint)) return TClass::kPoint;
  return TClass::kNone;
}

// The position of a point or a directed point.
TPoint PositionOf(CGeoType* point) {
  if ((point->GetType() & 0xFFFF) == CGeoType::kDirectedPoint) {
    TCoord x = 0, y = 0;
    static_cast<CDirectedPoint*>(point)->GetPoint(x, y);
    return TPoint(x, y);
  }
  auto* p = static_cast<CGeoPoint*>(point);
  return TPoint(p->GetX(), p->GetY());
}

bool PointInArea(CGeoType* area, const TPoint& p) {
  if ((area->GetType() & 0xFFFF) == CGeoType::kComplexArea)
    return static_cast<CComplexArea*>(area)->IsInside(p.x, p.y, nullptr);
  // Every kind but the complex area is read as a polygon here, so callers must have classed the
  // value as an area beforehand.
  return static_cast<CPolygon*>(area)->IsInside(p.x, p.y, nullptr);
}

// The pair meets, by the classes of their groups.
bool Meets(CGeoType* a, TClass ca, CGeoType* b, TClass cb) {
  if (ca == TClass::kNone || cb == TClass::kNone) return false;
  // Two points meet only when their coordinates are exactly equal; no tolerance applies.
  if (ca == TClass::kPoint && cb == TClass::kPoint) return PositionOf(a) == PositionOf(b);
  if (cb == TClass::kPoint) {
    return ca == TClass::kArea ? PointInArea(a, PositionOf(b)) : static_cast<CPolyline*>(a)->IsInside(PositionOf(b).x, PositionOf(b).y);
  }
  if (ca == TClass::kPoint) {
    return cb == TClass::kArea ? PointInArea(b, PositionOf(a)) : static_cast<CPolyline*>(b)->IsInside(PositionOf(a).x, PositionOf(a).y);
  }
  // The operands are swapped so that the area always tests the line and not the reverse.
  if (ca == TClass::kLine && cb == TClass::kArea) return b->IsIntersect(a, nullptr);
  return a->IsIntersect(b, nullptr);
}

// a holds b, by the classes of their groups.
bool Holds(CGeoType* a, TClass ca, CGeoType* b, TClass cb) {
  if (ca == TClass::kNone || cb == TClass::kNone) return false;
  if (cb == TClass::kPoint) {
    const TPoint p = PositionOf(b);
    if (ca == TClass::kPoint) return PositionOf(a) == p;
    if (ca == TClass::kLine) return static_cast<CPolyline*>(a)->IsInside(p.x, p.y);
    return PointInArea(a, p);
  }
  // Holding is not symmetric: a point can hold only an equal point, which was settled above, and a
  // line can hold a line but no area.
  if (ca == TClass::kPoint) return false;
  if (ca == TClass::kLine) return cb == TClass::kLine && static_cast<CPolyline*>(a)->IsInside(static_cast<CPolyline*>(b));
  const bool complex = (a->GetType() & 0xFFFF) == CGeoType::kComplexArea;
  if (!complex) return static_cast<CPolygon*>(a)->IsInside(b);
  auto* holed = static_cast<CComplexArea*>(a);
  if (cb == TClass::kLine) return holed->IsInside(static_cast<CPolyline*>(b));
  if ((b->GetType() & 0xFFFF) == CGeoType::kComplexArea) return holed->IsInside(static_cast<CComplexArea*>(b));
  return holed->IsInside(static_cast<CPolygon*>(b));
}

template <class F>
void EachGroup(CAnyArray* groups, F f) {
  for (uint32_t g = 0; groups && g < groups->GetCount(); ++g) {
    auto* group = static_cast<CAnyArray*>(groups->DoGetInstance(g));
    // Groups without a first primitive are skipped, so the callback can classify a group by
    // FirstOf without testing for null.
    if (FirstOf(group)) f(group);
  }
}

CGeoType* CloneOf(CGeoType* value) { return static_cast<CGeoType*>(value->Clone(nullptr)); }

bool IsSingleArea(CGeoType* value) {
  // The whole type is compared without a mask, so composites and rectangles do not count as single
  // areas. Null gives 0 and fails as well.
  const int32_t t = value ? value->GetType() : 0;
  return t == CGeoType::kArea || t == CGeoType::kAreaCircle || t == CGeoType::kComplexArea;
}

}  // namespace

// --- union ---

CGeoType* CGeoObject::Unite(CGeoType* other) {
  if (!other) return static_cast<CGeoType*>(Clone(nullptr));
  CPtr<CGeoObject> b;
  if (other->GetType() & kComposite) {
    b = static_cast<CGeoObject*>(other);
  } else {
    // Wrapping a single primitive lets the rest of the method treat both operands as composites.
    b = new CGeoObject;
    b->Add(other, 0);  // a kind Add refuses leaves it empty
  }
  // Both emptiness tests come before the bounds are read, since GetMbr leaves the rectangle of an
  // empty composite unset.
  if (b->IsEmpty()) return static_cast<CGeoType*>(Clone(nullptr));
  if (IsEmpty()) return static_cast<CGeoType*>(b->Clone(nullptr));
  CPtr<CGeoObject> r = new CGeoObject;
  CRect mine, theirs;
  GetMbr(mine);
  b->GetMbr(theirs);
  // When the bounds are apart nothing can merge, so the groups are simply put together. Mode 0
  // appends the operands' primitives without cloning them, unlike the merging path below.
  if (!mine.IsIntersect(theirs.GetMinX(), theirs.GetMinY(), theirs.GetMaxX(), theirs.GetMaxY())) {
    r->Combine(this, 0);
    r->Combine(b.Get(), 0);
    r->DefineGroupsSet();  // the kinds it holds
    return r.Get();
  }

  // Areas: A's copies grow by every area of B they meet; what meets nothing is added.
  CAnyArray* areasA = FindGroup(kAreaGroup, false);
  CAnyArray* areasB = b->FindGroup(kAreaGroup, false);
  if (areasA || areasB) {
    // The merging works on clones, so neither operand changes while areas are united and erased.
    std::vector<CPtr<CGeoType>> g, l;
    for (uint32_t i = 0; areasA && i < areasA->GetCount(); ++i) g.emplace_back(CloneOf(At(areasA, i)));
    for (uint32_t i = 0; areasB && i < areasB->GetCount(); ++i) l.emplace_back(CloneOf(At(areasB, i)));
    // Unites b into a when they meet and the union is one area.
    auto merge = [](CPtr<CGeoType>& a, CGeoType* other) {
      // `a` is replaced only on success. Two areas that meet but whose union is not one area stay
      // separate.
      if (!a->IsIntersect(other, nullptr)) return false;
      CPtr<CGeoType> u = a->Unite(other);
      if (!IsSingleArea(u)) return false;
      a = u;
      return true;
    };
    for (size_t i = 0; i < g.size(); ++i)
      for (size_t j = 0; j < l.size(); ++j) {
        // An area of B that merges leaves its list, and the grown area is then tried against the
        // later ones of A. The post-decrement in each erase makes the loop look again at the
        // element that slides into the gap; at index 0 the unsigned value wraps and the increment
        // brings it back to 0.
        if (!merge(g[i], l[j])) continue;
        for (size_t k = i + 1; k < g.size(); ++k)
          if (merge(g[i], g[k])) g.erase(g.begin() + static_cast<long>(k--));
        l.erase(l.begin() + static_cast<long>(j--));
      }
    g.insert(g.end(), l.begin(), l.end());
    // An area that grew may now meet one looked at before it: merge until no pair meets.
    for (bool merged = true; merged;) {
      merged = false;
      for (size_t i = 0; i < g.size() && !merged; ++i)
        for (size_t k = i + 1; k < g.size() && !merged; ++k)
          if (merge(g[i], g[k])) {
            g.erase(g.begin() + static_cast<long>(k));
            merged = true;
          }
    }
    CAnyArray* group = r->FindGroup(kAreaGroup, true);
    for (const auto& a : g) group->DoAppend(a.Get());
  }

  // Lines: the pieces of A's lines that B's lines leave, then B's lines.
  CAnyArray* linesA = FindGroup(kLineGroup, false);
  CAnyArray* linesB = b->FindGroup(kLineGroup, false);
  if (linesA || linesB) {
    CPtr<CArray<CPolyline>> pieces;
    // Cutting A's lines first keeps a shared stretch from appearing twice. If A runs from 0 to 10
    // and B from 4 to 6, A leaves 0–4 and 6–10, and B's own 4–6 is added after them. `pieces`
    // stays unset when B covers everything, hence the test below.
    if (linesA && linesB) SubtractLines(linesA, linesB, pieces);
    CAnyArray* group = r->FindGroup(kLineGroup, true);
    if (!linesB) {
      for (uint32_t i = 0; i < linesA->GetCount(); ++i) group->DoAppend(CloneOf(At(linesA, i)));
    } else {
      for (uint32_t i = 0; pieces.IsExist() && i < pieces->GetCount(); ++i) group->DoAppend(pieces->GetAt(i));
      for (uint32_t i = 0; i < linesB->GetCount(); ++i) group->DoAppend(CloneOf(At(linesB, i)));
    }
  }

  // Points and directed points: A's, then B's at positions not yet held.
  for (int32_t kind : {kPoint, kDirectedPoint}) {
    CAnyArray* pointsA = FindGroup(kind, false);
    CAnyArray* pointsB = b->FindGroup(kind, false);
    if (!pointsA && !pointsB) continue;
    // The list starts anew for each kind, so a point and a directed point at one position both
    // stay. A's duplicates are kept too: A with (1,1) twice and B with (1,1), (2,2), (2,2) give
    // (1,1), (1,1), (2,2).
    std::vector<TPoint> held;
    CAnyArray* group = r->FindGroup(kind, true);
    for (uint32_t i = 0; pointsA && i < pointsA->GetCount(); ++i) {
      group->DoAppend(CloneOf(At(pointsA, i)));
      held.push_back(PositionOf(At(pointsA, i)));
    }
    for (uint32_t i = 0; pointsB && i < pointsB->GetCount(); ++i) {
      const TPoint p = PositionOf(At(pointsB, i));
      bool known = false;
      for (const TPoint& q : held) known = known || q == p;
      if (known) continue;
      held.push_back(p);
      group->DoAppend(kind == kPoint ? new CGeoPoint(p.x, p.y) : CloneOf(At(pointsB, i)));
    }
  }
  r->DefineGroupsSet();
  // Null tells the caller that the union holds nothing.
  if (r->IsEmpty()) return nullptr;
  return r->Simplify();
}

bool CGeoObject::Combine(CGeoType* primitive, int32_t mode) {
  // A value that is no composite is left alone, and the answer is still true.
  if (!primitive || !(primitive->GetType() & kComposite)) return true;
  auto* other = static_cast<CGeoObject*>(primitive);
  // Appending a group to itself would raise the count the loop runs to, and it would never end.
  if (other == this) return true;
  EachGroup(other->GetGroups(), [&](CAnyArray* group) {
    // With kMerge each primitive goes through Add. Otherwise it is appended directly to the group
    // of its kind, which is quicker but leaves overlaps as they are.
    if (mode & kMerge) {
      for (uint32_t i = 0; i < group->GetCount(); ++i)
        if (CGeoType* p = At(group, i)) Add(p, mode);
      return;
    }
    CAnyArray* into = FindGroup(FirstOf(group)->GetType(), true);
    for (uint32_t i = 0; i < group->GetCount(); ++i)
      if (CGeoType* p = At(group, i)) into->DoAppend(p);
  });
  return true;
}

// --- line lists ---

void CGeoObject::SubtractLines(CAnyArray* lines, CAnyArray* cutters, CPtr<CArray<CPolyline>>& result) {
  if (!lines) return;
  if (!cutters || cutters->GetCount() == 0) {
    // Without cutters the result lists the given lines themselves, not clones.
    CPtr<CArray<CPolyline>> same = new CArray<CPolyline>;
    for (uint32_t i = 0; i < lines->GetCount(); ++i) same->Append(static_cast<CPolyline*>(At(lines, i)));
    result = same;
    return;
  }
  CPtr<CArray<CPolyline>> current;
  // Each cutter works on what the previous one left. A line from 0 to 10 cut by 2–3 gives 0–2 and
  // 3–10; cutting those by 6–7 gives 0–2, 3–6 and 7–10.
  CAnyArray* from = lines;
  for (uint32_t c = 0; c < cutters->GetCount(); ++c) {
    CGeoType* cutter = At(cutters, c);
    CPtr<CArray<CPolyline>> next = new CArray<CPolyline>;
    for (uint32_t i = 0; i < from->GetCount(); ++i) {
      CPtr<CGeoType> rest = At(from, i)->Subtract(cutter);
      if (!rest.IsExist()) continue;
      const int32_t t = rest->GetType();
      if (t & kComposite) {
        CAnyArray* group = static_cast<CGeoObject*>(rest.Get())->FindGroup(kLineGroup, false);
        for (uint32_t k = 0; group && k < group->GetCount(); ++k) next->Append(static_cast<CPolyline*>(At(group, k)));
      } else if (t & kLine) {
        // A line circle left whole comes back as itself, a line kind like the others.
        next->Append(static_cast<CPolyline*>(rest.Get()));
      }
    }
    // `from` is a plain pointer, so `current` must hold the new array to keep it alive through the
    // next round.
    current = next;
    from = current.Get();
  }
  // When nothing is left `result` is not touched, so callers pass an unset pointer and test it
  // afterwards.
  if (current.IsExist() && current->GetCount() > 0) result = current;
}

// Joins lines in place: the earlier line takes the vertices and the later one leaves the list.
// Only plain lines take part, so circles are passed over.
void CGeoObject::UniteLinesByEnds(CAnyArray* lines) {
  if (!lines) return;
  // Adding to the index instead of subtracting from the count avoids an unsigned wrap when the
  // list is empty.
  for (uint32_t i = 0; i + 1 < lines->GetCount(); ++i) {
    CGeoType* first = At(lines, i);
    if (!first || first->GetType() != kLine) continue;
    auto* a = static_cast<CPolyline*>(first);
    for (uint32_t j = i + 1; j < lines->GetCount(); ++j) {
      CGeoType* second = At(lines, j);
      if (!second || second->GetType() != kLine) continue;
      auto* b = static_cast<CPolyline*>(second);
      CPoints* pa = a->GetPoints();
      CPoints* pb = b->GetPoints();
      if (pa->GetCount() == 0 || pb->GetCount() == 0) continue;
      const TPoint aFirst = pa->GetPoints()[0], aLast = pa->GetPoints()[pa->GetCount() - 1];
      const TPoint bFirst = pb->GetPoints()[0], bLast = pb->GetPoints()[pb->GetCount() - 1];
      // Each branch turns the lines until the end of `a` is the start of `b`. For `a` = P..Q and
      // `b` = R..P both are reversed, giving Q..P and P..R. In this first case they already fit.
      if (bFirst == aLast) {
      } else if (aFirst == bLast) {
        a->ReversePoints();
        b->ReversePoints();
      } else if (aFirst == bFirst) {
        a->ReversePoints();
      } else if (aLast == bLast) {
        b->ReversePoints();
      } else {
        continue;
      }
      // Copying starts at 1 because vertex 0 of `b` is already the last vertex of `a`.
      for (uint32_t k = 1; k < pb->GetCount(); ++k) pa->Append(pb->GetPointX(k), pb->GetPointY(k));
      lines->DoDelete(j);
      // The next line slides into place j, so the index steps back. It cannot wrap, since j is at
      // least 1.
      --j;
    }
  }
}

// --- tests ---

bool CGeoObject::DoIsIntersect(CGeoObject* other) {
  if (!other) return false;
  CRect mine, theirs;
  // Bounds that do not meet rule out a meeting and spare the pair-by-pair test.
  if (!GetMbr(mine) || !other->GetMbr(theirs) ||
      !mine.IsIntersect(theirs.GetMinX(), theirs.GetMinY(), theirs.GetMaxX(), theirs.GetMaxY()))
    return false;
  bool meets = false;
  EachGroup(GetGroups(), [&](CAnyArray* ga) {
    const TClass ca = ClassOf(FirstOf(ga));
    EachGroup(other->GetGroups(), [&](CAnyArray* gb) {
      const TClass cb = ClassOf(FirstOf(gb));
      // Once a pair meets, the loop conditions keep the remaining groups from being tested.
      for (uint32_t i = 0; i < ga->GetCount() && !meets; ++i)
        for (uint32_t j = 0; j < gb->GetCount() && !meets; ++j)
          if (At(ga, i) && At(gb, j)) meets = Meets(At(ga, i), ca, At(gb, j), cb);
    });
  });
  return meets;
}

// True when each primitive of `other` is held by one single primitive of this composite. A line
// that crosses two adjoining areas is held by neither alone, so the answer is false even if
// together they cover it.
bool CGeoObject::IsInside(CGeoObject* other) {
  if (!other) return false;
  CRect mine, theirs;
  if (!GetMbr(mine) || !other->GetMbr(theirs) || !mine.IsInside(theirs, true)) return false;
  bool all = true;
  EachGroup(other->GetGroups(), [&](CAnyArray* gb) {
    const TClass cb = ClassOf(FirstOf(gb));
    for (uint32_t j = 0; j < gb->GetCount() && all; ++j) {
      CGeoType* b = At(gb, j);
      if (!b) continue;
      bool held = false;
      EachGroup(GetGroups(), [&](CAnyArray* ga) {
        const TClass ca = ClassOf(FirstOf(ga));
        for (uint32_t i = 0; i < ga->GetCount() && !held; ++i)
          if (At(ga, i)) held = Holds(At(ga, i), ca, b, cb);
      });
      // One primitive that nothing holds settles the answer and ends the loops over `other`.
      all = held;
    }
  });
  return all;
}

}  // namespace gnx

// Intersection, subtraction and union of an area with holes with any other value,
// reduced to the operations of single contours and put together again as outer
// contours with holes; and the joining of every hole into the outer contour through
// horizontal bridges. Every working piece is held by a counted pointer, and every
// contour of a result is a new object, so a result never shares a contour with an
// operand.
#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "gnx/ptr.h"
#include "gnxgeo/area_circle.h"
#include "gnxgeo/complex_area.h"
#include "gnxgeo/geo_object.h"
#include "gnxgeo/polygon.h"
#include "gnxgeo/polyline.h"
#include "gnxgraphics/rect.h"

namespace gnx {
namespace {

// The segment intersection of the coordinate primitives.
struct TSweepSegments : CPoly {
  using CPoly::LineInters;
};

CPolygon* AsPolygon(CGeoType* contour) { return static_cast<CPolygon*>(contour); }
template <class T>
T* CloneOf(T* value) {
  return static_cast<T*>(value->Clone(nullptr));
}

bool IsPolygonKind(CGeoType* g) {
  const int32_t t = g ? g->GetType() : 0;
  return t == CGeoType::kArea || t == CGeoType::kAreaCircle;
}

bool BoxesMeet(CGeoType* a, CGeoType* b) {
  TRect ra, rb;
  return a && b && a->GetMbr(ra) && b->GetMbr(rb) && ra.IsIntersect(rb);
}

// One area of a result: an outer contour and its holes.
struct TAreaPiece {
  CPtr<CPolygon> outer;
  std::vector<CPtr<CPolygon>> holes;
  CGeoType* Make() const {
    if (holes.empty()) return outer.Get();
    auto* area = new CComplexArea;
    area->GetPolygons()->DoAppend(outer.Get());
    for (const auto& h : holes) area->GetPolygons()->DoAppend(h.Get());
    return area;
  }
};

// The areas of a value: a polygon, an area with holes, or a composite's area group.
void AreaPiecesOf(CGeoType* value, std::vector<TAreaPiece>& out) {
  if (!value) return;
  const int32_t t = value->GetType();
  if (IsPolygonKind(value)) {
    out.push_back({AsPolygon(value), {}});
  } else if (t == CGeoType::kComplexArea) {
    CAnyArray* contours = static_cast<CComplexArea*>(value)->GetPolygons();
    if (contours->GetCount() == 0) return;
    TAreaPiece piece{AsPolygon(static_cast<CGeoType*>(contours->DoGetInstance(0))), {}};
    for (uint32_t i = 1; i < contours->GetCount(); ++i)
      piece.holes.emplace_back(AsPolygon(static_cast<CGeoType*>(contours->DoGetInstance(i))));
    out.push_back(piece);
  } else if (t & CGeoType::kComposite) {
    CAnyArray* group = static_cast<CGeoObject*>(value)->FindGroup(CGeoObject::kAreaGroup, false);
    for (uint32_t i = 0; group && i < group->GetCount(); ++i)
      AreaPiecesOf(static_cast<CGeoType*>(group->DoGetInstance(i)), out);
  }
}

// Several areas in one composite's area group, the composite's kinds brought in step.
CGeoType* AreasResult(const std::vector<CPtr<CGeoType>>& results) {
  if (results.empty()) return nullptr;
  if (results.size() == 1) return results[0].Get();
  auto* composite = new CGeoObject;
  CPtr<CGeoObject> hold(composite);
  CAnyArray* group = composite->FindGroup(CGeoObject::kAreaGroup, true);
  for (const auto& r : results) group->DoAppend(r.Get());
  composite->DefineGroupsSet();
  return composite;
}

}  // namespace

// The working lists of one subtraction of two areas with holes.
class CComplexArea::CSubtraction {
 public:
  std::vector<TAreaPiece> parts;
  CPtr<CComplexArea> c;  // the area whose new hole swallowed B's outer contour
  // At most as many pieces as both operands have points: a hole that crosses or runs
  // back over itself leaves pieces that meet it again, each cut into more.
  size_t limit = 0;
};

namespace {

size_t PointsOfContours(CAnyArray* contours) {
  size_t n = 0;
  for (uint32_t i = 0; i < contours->GetCount(); ++i)
    if (auto* p = static_cast<CPolygon*>(contours->DoGetInstance(i))) n += p->GetPoints()->GetCount();
  return n;
}

}  // namespace

// --- dispatch ---

CGeoType* CComplexArea::Intersect(CGeoType* other) {
  if (!other) return nullptr;
  const int32_t t = other->GetType();
  if (t & kComposite) return other->Intersect(this);
  switch (t & 0xFFFF) {
    case kArea:
    case kAreaCircle:
    case kComplexArea:
    case kLine:
      return DoIntersect(other);
    case kRectangle:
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

CGeoType* CComplexArea::Subtract(CGeoType* other) {
  if (!other) return CloneOf(this);
  const int32_t t = other->GetType();
  if (t & kComposite) return CGeoType::DoSubtract(static_cast<CGeoObject*>(other));
  switch (t & 0xFFFF) {
    case kArea:
      return DoSubtract(static_cast<CPolygon*>(other));
    case kAreaCircle: {
      // An area circle takes away what its polygon covers.
      CPtr<CPoly> ring(static_cast<CPolygon*>(other)->ToPolygon(true));
      return DoSubtract(static_cast<CPolygon*>(ring.Get()));
    }
    case kRectangle: {
      TRect r;
      if (!other->GetMbr(r)) return CloneOf(this);
      CPtr<CPolygon> corners = new CPolygon;
      corners->FromRect(r.MinX, r.MinY, r.MaxX, r.MaxY);
      return DoSubtract(corners.Get());
    }
    case kComplexArea:
      return DoSubtract(static_cast<CComplexArea*>(other));
    case kLine:
    case kLineCircle:
    case kPoint:
    case kDirectedPoint:
    case kBoundImage:
    case kLabel:
      return CloneOf(this);
    default:
      return nullptr;
  }
}

CGeoType* CComplexArea::Unite(CGeoType* other) {
  if (!other) return CloneOf(this);
  const int32_t t = other->GetType();
  if (t & kComposite) return other->Unite(this);
  switch (t & 0xFFFF) {
    case kArea:
    case kAreaCircle:
      return DoUnite(static_cast<CPolygon*>(other));
    case kComplexArea:
      return DoUnite(static_cast<CComplexArea*>(other));
    case kRectangle:
    case kLine:
    case kLineCircle:
    case kPoint:
    case kDirectedPoint:
    case kBoundImage:
    case kLabel:
      return DoUnite(other);
    default:
      return nullptr;
  }
}

// --- intersection and subtraction of any value ---

CGeoType* CComplexArea::DoIntersect(CGeoType* g) {
  if (IsEmpty() || !g) return nullptr;
  CRect mine, theirs;
  if (!GetMbr(mine) || !g->GetMbr(theirs) ||
      !mine.IsIntersect(theirs.GetMinX(), theirs.GetMinY(), theirs.GetMaxX(), theirs.GetMaxY()))
    return nullptr;
  CPtr<CGeoType> r = Contour(0)->Intersect(g);
  for (uint32_t i = 1; i < m_Polygons.GetCount() && r.IsExist(); ++i) r = r->Subtract(Contour(i));
  return r.Get();
}

CGeoType* CComplexArea::DoSubtract(CGeoType* g) {
  if (IsEmpty()) return nullptr;
  if (!BoxesMeet(this, g)) return CloneOf(this);
  CPtr<CGeoType> t = g;
  for (uint32_t i = 1; i < m_Polygons.GetCount() && t.IsExist(); ++i) t = t->Unite(Contour(i));
  if (!t.IsExist()) return CloneOf(this);
  return Contour(0)->Subtract(t);
}

CGeoType* CComplexArea::DoSubtractFrom(CGeoType* g) {
  if (!g) return nullptr;
  if (IsEmpty() || !BoxesMeet(this, g)) return CloneOf(g);
  CPtr<CGeoType> r = g->Subtract(Contour(0));
  for (uint32_t i = 1; i < m_Polygons.GetCount(); ++i) {
    CPtr<CGeoType> t = Contour(i)->Intersect(g);
    r = CGeoType::Combine(r, t, CGeoObject::kMerge);
  }
  return r.Get();
}

CGeoType* CComplexArea::DoSubtract(CPolygon* p) {
  if (!p) return CloneOf(this);
  CPtr<CComplexArea> only = new CComplexArea;
  only->GetPolygons()->DoAppend(p);
  return DoSubtract(only.Get());
}

// --- subtraction of two areas with holes ---

CGeoType* CComplexArea::DoSubtract(CComplexArea* b) {
  if (IsEmpty()) return nullptr;
  if (!b || b->IsEmpty() || !BoxesMeet(this, b)) return CloneOf(this);
  CPolygon* oa = AsPolygon(Contour(0));
  CPolygon* ob = AsPolygon(b->Contour(0));
  TIntersect k = itNone;
  if (!oa->IsIntersect(ob, &k)) return CloneOf(this);
  CSubtraction work;
  work.limit = PointsOfContours(&m_Polygons) + PointsOfContours(&b->m_Polygons);
  if (k == itContain) {
    if (CGeoType* r = UniteHoleWithAreaHoles(ob, work)) return r;
  } else {
    CPtr<CGeoType> rest = oa->Subtract(ob);
    AreaPiecesOf(rest, work.parts);
  }
  if (CGeoType* r = IntersectExtContourWithHoles(b, work)) return r;
  if (SubtractAreaHolesFromParts(work) < 0) return nullptr;
  std::vector<CPtr<CGeoType>> results;
  for (const TAreaPiece& piece : work.parts) results.emplace_back(piece.Make());
  if (work.c.IsExist()) results.emplace_back(work.c.Get());
  return AreasResult(results);
}

CGeoType* CComplexArea::UniteHoleWithAreaHoles(CPolygon* h, CSubtraction& work) {
  CPtr<CPolygon> hole = h;
  bool copied = false;  // hole is a new object of this operation
  // One pass in order is enough: a hole apart from both B's outer contour and the holes
  // united into it is apart from their union too.
  std::vector<uint32_t> untouched;
  // Unites a hole of this area into the growing hole; false when the union is not an
  // area (nothing changes then).
  auto merge = [&](CGeoType* other) {
    CPtr<CGeoType> u = hole->Unite(other);
    if (IsPolygonKind(u)) {
      hole = AsPolygon(u.Get());
    } else if (u.IsExist() && u->GetType() == kComplexArea) {
      std::vector<TAreaPiece> pieces;
      AreaPiecesOf(u, pieces);
      hole = pieces[0].outer;
      // The holes of the union are pieces of this area enclosed between the two holes.
      for (const auto& enclosed : pieces[0].holes) work.parts.push_back({enclosed, {}});
    } else {
      return false;
    }
    copied = true;
    return true;
  };
  for (uint32_t i = 1; i < m_Polygons.GetCount(); ++i) {
    TIntersect k = itNone;
    if (!hole->IsIntersect(Contour(i), &k)) {
      untouched.push_back(i);
    } else if (k == itContain) {
      // swallowed by the new hole
    } else if (k == itInside) {
      return CloneOf(this);  // B's outer contour lies in a hole of this area
    } else if (!merge(Contour(i))) {
      untouched.push_back(i);
    }
  }
  work.c = new CComplexArea;
  CAnyArray* contours = work.c->GetPolygons();
  contours->DoAppend(CloneOf(AsPolygon(Contour(0))));
  contours->DoAppend(copied ? hole.Get() : CloneOf(hole.Get()));
  for (uint32_t i : untouched) contours->DoAppend(CloneOf(AsPolygon(Contour(i))));
  return nullptr;
}

CGeoType* CComplexArea::IntersectExtContourWithHoles(CComplexArea* b, CSubtraction& work) {
  CPolygon* oa = AsPolygon(Contour(0));
  for (uint32_t i = 1; i < b->m_Polygons.GetCount(); ++i) {
    CGeoType* hb = b->Contour(i);
    TIntersect k = itNone;
    if (!oa->IsIntersect(hb, &k)) continue;
    if (k == itInside) return CloneOf(this);  // this area lies in a hole of B
    if (k == itContain) {
      work.parts.push_back({CloneOf(AsPolygon(hb)), {}});
    } else {
      CPtr<CGeoType> common = oa->Intersect(hb);
      AreaPiecesOf(common, work.parts);
    }
  }
  return nullptr;
}

int32_t CComplexArea::SubtractAreaHolesFromParts(CSubtraction& work) {
  auto& parts = work.parts;
  for (uint32_t i = 1; i < m_Polygons.GetCount() && !parts.empty(); ++i) {
    CGeoType* hole = Contour(i);
    for (size_t j = 0; j < parts.size(); ++j) {
      TIntersect k = itNone;
      if (!parts[j].outer->IsIntersect(hole, &k)) continue;
      if (k == itInside) {
        parts.erase(parts.begin() + static_cast<long>(j));
        --j;
        continue;
      }
      if (k == itContain) {
        parts[j].holes.emplace_back(CloneOf(AsPolygon(hole)));
        break;
      }
      CPtr<CGeoType> x = parts[j].outer->Subtract(hole);
      std::vector<TAreaPiece> pieces;
      AreaPiecesOf(x, pieces);
      if (pieces.empty()) {
        parts.erase(parts.begin() + static_cast<long>(j));
        --j;
        continue;
      }
      // The holes the part held go with the piece that holds them.
      std::vector<CPtr<CPolygon>> held = parts[j].holes;
      for (const auto& h : held) {
        TCoord x0 = 0, y0 = 0;
        h->GetPoints()->GetFirst(x0, y0);
        size_t at = 0;
        for (size_t p = 0; p < pieces.size(); ++p)
          if (pieces[p].outer->IsInside(x0, y0, nullptr)) {
            at = p;
            break;
          }
        pieces[at].holes.push_back(h);
      }
      parts[j] = pieces[0];
      for (size_t p = 1; p < pieces.size(); ++p) parts.push_back(pieces[p]);
      if (parts.size() > work.limit) return -1;
    }
  }
  return static_cast<int32_t>(parts.size());
}

// --- union ---

CGeoType* CComplexArea::DoUnite(CGeoType* g) {
  if (!g) return CloneOf(this);
  if (IsEmpty()) return CloneOf(g);
  if (!BoxesMeet(Contour(0), g)) {
    CPtr<CGeoType> mine = CloneOf(this), theirs = CloneOf(g);
    CPtr<CGeoType> both = CGeoType::Combine(mine, theirs, CGeoObject::kMerge);
    return both.Get();
  }
  CPtr<CGeoType> r = Contour(0)->Unite(g);
  for (uint32_t i = 1; i < m_Polygons.GetCount() && r.IsExist(); ++i) r = r->Subtract(Contour(i));
  for (uint32_t i = 1; i < m_Polygons.GetCount(); ++i) {
    CPtr<CGeoType> t = Contour(i)->Intersect(g);
    r = CGeoType::Combine(r, t, 0);
  }
  if (!r.IsExist()) return nullptr;
  CPtr<CGeoType> simple = r->Simplify();
  return simple.Get();
}

CGeoType* CComplexArea::DoUnite(CPolygon* p) {
  if (!p) return CloneOf(this);
  CPtr<CComplexArea> only = new CComplexArea;
  only->GetPolygons()->DoAppend(p);
  return DoUnite(only.Get());
}

CGeoType* CComplexArea::DoUnite(CComplexArea* b) {
  if (!b || b->IsEmpty()) return CloneOf(this);
  if (IsEmpty()) return CloneOf(b);
  // The areas do not overlap: both in one composite.
  auto apart = [&]() -> CGeoType* {
    auto* composite = new CGeoObject;
    CPtr<CGeoObject> hold(composite);
    for (CComplexArea* area : {this, b}) {
      CPtr<CComplexArea> copy = CloneOf(area);
      CPtr<CGeoType> simple = copy->Simplify();
      composite->Add(simple, 0);
    }
    return composite;
  };
  if (!BoxesMeet(this, b)) return apart();
  CPolygon* oa = AsPolygon(Contour(0));
  CPolygon* ob = AsPolygon(b->Contour(0));
  // The outer contours' test, their union and every hole of this area against b's
  // outer contour: that contour's grid and point test are made once, where each test
  // of its own would look through all of the contour (two large contours that meet
  // near their ends only, pair by pair in ring order).
  CPolygon::TIntersectTest againstB(ob);
  TIntersect k = itNone;
  if (!againstB.IsIntersect(oa, &k)) return apart();
  CPtr<CComplexArea> r = new CComplexArea;
  int first = 0, end = 2;
  if (k == itInside) {
    r->GetPolygons()->DoAppend(CloneOf(ob));
    first = 1;
  } else if (k == itContain) {
    r->GetPolygons()->DoAppend(CloneOf(oa));
    end = 1;
  } else {
    CPtr<CGeoType> u = againstB.UniteWith(oa);
    if (u.IsExist() && u->GetType() == kComplexArea) r = static_cast<CComplexArea*>(u.Get());
    else if (IsPolygonKind(u)) r->GetPolygons()->DoAppend(u.Get());
    else return apart();
  }
  CAnyArray* out = r->GetPolygons();
  for (int pass = first; pass < end; ++pass) {
    CComplexArea* holed = pass == 0 ? this : b;
    std::optional<CPolygon::TIntersectTest> againstA;
    for (uint32_t i = 1; i < holed->m_Polygons.GetCount(); ++i) {
      auto* q = AsPolygon(holed->Contour(i));
      TIntersect kq = itNone;
      if (pass == 1 && !againstA) againstA.emplace(oa);
      CPolygon::TIntersectTest& againstOther = pass == 0 ? againstB : *againstA;
      if (!againstOther.IsIntersect(q, &kq)) {
        out->DoAppend(CloneOf(q));  // the hole stays
        continue;
      }
      if (kq == itContain) return apart();  // the other area lies in this hole
      if (kq == itInside) continue;         // covered by the other area
      CPtr<CGeoType> x = againstOther.SubtractFrom(q);
      if (!x.IsExist()) continue;
      if (x->GetType() == kComplexArea) return apart();
      std::vector<TAreaPiece> pieces;
      AreaPiecesOf(x, pieces);
      for (const auto& piece : pieces) out->DoAppend(piece.outer.Get());
    }
  }
  // The gaps both areas leave: where a hole of each meets one of the other, nested
  // holes included. The holes and their rectangles are taken out once: every pair is
  // asked, and holes whose rectangles do not meet cannot meet. A pair with a large hole
  // is asked through that hole's segment grid, made once for all its pairs: the test of
  // two rings on their own compares their segments pair by pair, so two large holes
  // that meet late, or not at all, cost the product of their sizes.
  struct THole {
    CPolygon* contour;
    TRect box;
    bool plain;  // a polygon, whose test begins with the rectangles
    uint32_t points;
    std::unique_ptr<CPolygon::TIntersectTest> test;
    CPolygon::TIntersectTest& Test() {
      if (!test) test = std::make_unique<CPolygon::TIntersectTest>(contour);
      return *test;
    }
  };
  auto holesOf = [](CComplexArea* area) {
    std::vector<THole> holes;
    for (uint32_t i = 1; i < area->m_Polygons.GetCount(); ++i) {
      CPolygon* contour = AsPolygon(area->Contour(i));
      THole hole{contour, TRect(), contour && contour->GetType() == kArea, 0, nullptr};
      if (hole.plain) {
        contour->GetMbr(hole.box);
        hole.points = contour->GetPoints()->GetCount();
      }
      holes.push_back(std::move(hole));
    }
    return holes;
  };
  // Below this many points a ring's own test is cheaper than making its grid.
  constexpr uint32_t kGridPoints = 64;
  std::vector<THole> holesA = holesOf(this), holesB = holesOf(b);
  for (THole& ha : holesA)
    for (THole& hb : holesB) {
      if (ha.plain && hb.plain && !ha.box.IsIntersect(hb.box)) continue;
      TIntersect kh = itNone;
      // Whether the holes meet does not depend on which one asks.
      const bool gridded = ha.plain && hb.plain && std::max(ha.points, hb.points) >= kGridPoints;
      const bool haAsks = !gridded || hb.points >= ha.points;
      const bool meet = !gridded ? ha.contour->IsIntersect(hb.contour, &kh)
                        : haAsks ? hb.Test().IsIntersect(ha.contour, &kh)
                                 : ha.Test().IsIntersect(hb.contour, &kh);
      if (!meet) continue;
      CPtr<CGeoType> x;
      if (ha.plain && hb.plain && kh != itCross) {
        // Polygons that meet without a contact nest, and the overlay of such a pair
        // finds no node and answers a copy of the inner one: taken here at once, where
        // the overlay would look through both rings.
        const bool haInner = haAsks ? kh == itInside : kh == itContain;
        x = CloneOf(haInner ? ha.contour : hb.contour);
      } else {
        x = hb.points >= kGridPoints ? hb.Test().IntersectWith(ha.contour) : ha.contour->Intersect(hb.contour);
      }
      std::vector<TAreaPiece> pieces;
      AreaPiecesOf(x, pieces);
      for (const auto& piece : pieces) out->DoAppend(piece.outer.Get());
    }
  CPtr<CGeoType> simple = r->Simplify();
  return simple.Get();
}

// --- joining the holes into the outer contour ---

void CComplexArea::FindHorizontalCrossings(CPoints* points, int32_t count, TCoord y, CBuffer<_dotandseg>& out) {
  const TPoint* p = points->GetPoints();
  for (int32_t i = 0; i + 1 < count; ++i) {
    if (p[i] == p[i + 1]) continue;
    TCoord px = 0, py = 0;
    int32_t kind = 1, code = 0;
    const int32_t r =
        TSweepSegments::LineInters(-32768, y, 32767, y, p[i].x, p[i].y, p[i + 1].x, p[i + 1].y, &px, &py, &kind, &code);
    if (r == 1) {
      out.Append(_dotandseg{p[i], i});
    } else if ((r == 2 || r == 3) && (kind == 1 || kind == 8 || kind == 2 || kind == 4)) {
      // A vertex on the line counts once, as the start of the next segment.
      out.Append(_dotandseg{TPoint(px, py), i});
    }
  }
}

CPolygon* CComplexArea::UniteAreaHolesWithExtContour() {
  if (IsEmpty()) return nullptr;
  if (m_Polygons.GetCount() == 1) return AsPolygon(Contour(0));
  CPtr<CPolygon> joined = new CPolygon;
  CPoints* ring = joined->GetPoints();
  CPoints* outer = AsPolygon(Contour(0))->GetPoints();
  ring->SetPoints(outer->GetPoints(), outer->GetCount());

  CBuffer<_eventpnt> tops;
  for (uint32_t c = 1; c < m_Polygons.GetCount(); ++c) {
    CPoints* hole = AsPolygon(Contour(c))->GetPoints();
    const TPoint* hp = hole->GetPoints();
    int32_t best = -1;
    int32_t top = -32768;
    for (uint32_t v = 0; v < hole->GetCount(); ++v)
      if (hp[v].y > top) {
        top = hp[v].y;
        best = static_cast<int32_t>(v);
      }
    if (best < 0) continue;  // every point at the lowest y: no top, the hole is left out
    tops.Append(_eventpnt{hp[best], static_cast<uint16_t>(c), static_cast<uint16_t>(best)});
    for (uint32_t v = 0; v < hole->GetCount(); ++v)
      if (hp[v].y == top && hp[v].x != hp[best].x)
        tops.Append(_eventpnt{hp[v], static_cast<uint16_t>(c), static_cast<uint16_t>(v)});
  }
  _eventpnt* t = tops.GetBuffer();
  const uint32_t count = tops.GetCount();
  std::sort(t, t + count, [](const _eventpnt& a, const _eventpnt& b) {
    return a.pnt.y != b.pnt.y ? a.pnt.y > b.pnt.y : a.pnt.x < b.pnt.x;
  });

  const uint32_t holes = m_Polygons.GetCount() - 1;
  uint32_t handled = 0;
  uint16_t last = 0;
  // The walk stops at the end of the records too: a hole that gave none is left out.
  for (uint32_t e = 0; e < count && handled < holes; ++e) {
    const _eventpnt top = t[e];
    if (top.contour == last) continue;
    ++handled;
    last = top.contour;
    const int32_t n = static_cast<int32_t>(ring->GetCount());
    CBuffer<_dotandseg> contacts;
    FindHorizontalCrossings(ring, n, top.pnt.y, contacts);
    _dotandseg* d = contacts.GetBuffer();
    const uint32_t nd = contacts.GetCount();
    if (nd == 0) continue;
    std::sort(d, d + nd, [](const _dotandseg& a, const _dotandseg& b) { return a.dot.x < b.dot.x; });
    int32_t chosen = -1;
    for (uint32_t i = 0; i < nd; ++i)
      if (d[i].dot.x <= top.pnt.x) chosen = static_cast<int32_t>(i);
    if (chosen < 0) continue;
    int32_t seg = d[chosen].seg;
    for (int32_t i = chosen - 1; i >= 0 && d[i].dot.x == d[chosen].dot.x; --i) seg = std::max(seg, d[i].seg);
    const TPoint x = d[chosen].dot;

    CPoints* hole = AsPolygon(Contour(top.contour))->GetPoints();
    const TPoint* hp = hole->GetPoints();
    const int32_t m = static_cast<int32_t>(hole->GetCount());
    const int32_t v = top.vertex;
    std::vector<TPoint> walk;
    for (int32_t i = v; i >= 0; --i) walk.push_back(hp[i]);
    for (int32_t i = m - 2; i > v; --i) walk.push_back(hp[i]);
    walk.push_back(hp[v]);

    const TPoint* rp = ring->GetPoints();
    std::vector<TPoint> grown(rp, rp + seg + 1);
    if (rp[seg].y == x.y) {
      grown.insert(grown.end(), walk.begin(), walk.end());
      grown.insert(grown.end(), rp + seg, rp + n);
    } else {
      grown.push_back(x);
      grown.insert(grown.end(), walk.begin(), walk.end());
      grown.push_back(x);
      grown.insert(grown.end(), rp + seg + 1, rp + n);
    }
    ring->SetPoints(grown.data(), static_cast<uint32_t>(grown.size()));
  }
  return joined.Get();
}

}  // namespace gnx

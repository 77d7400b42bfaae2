/*
 * Treats an array of contours as one area: contour 0 is the outer boundary and the contours after
 * it are holes. Transforms, copies and conversions run over the contours one by one, while
 * measures and tests start from the outer contour and then correct the answer by the holes.
 * Painting joins the contours into a single ring so that the holes stay unfilled. Restruct and
 * Simplify can answer another object or null, so a caller has to go on with the returned value and
 * not with the area it called.
 */
#include "gnxgeo/complex_area.h"

#include <cfloat>
#include <typeinfo>
#include <vector>

#include "geotypes/canvas_access.h"
#include "gnx/array.h"
#include "gnx/message.h"
#include "gnx/stream.h"
#include "gnxgeo/geo_object.h"
#include "gnxgeo/polygon.h"
#include "gnxgeo/polyline.h"
#include "gnxgraphics/rect.h"
#include "gnxsys/exception.h"

namespace gnx {
namespace {

constexpr int32_t kRemoveContourMessage = 20215;

// The cast is unchecked, so the contour must be known to be a polygon; ReadablePolygon is the
// checked way for contours that may be damaged.
CPolygon* AsPolygon(CGeoType* contour) { return static_cast<CPolygon*>(contour); }

// The contour at i when it resolves to a polygon; null for a damaged one (an identifier
// that resolves to nothing or to another class), whose reason the kernel has logged.
CPolygon* ReadablePolygon(const CAnyArray& contours, uint32_t i) {
  try {
    return dynamic_cast<CPolygon*>(contours.DoGetInstance(i));
  } catch (const gnxsys::CException&) {
    return nullptr;
  }
}

// An empty array counts as readable, so callers handle the case of no contours themselves.
bool AllReadable(const CAnyArray& contours) {
  for (uint32_t i = 0; i < contours.GetCount(); ++i)
    if (!ReadablePolygon(contours, i)) return false;
  return true;
}

}  // namespace

GNX_MEMBER_TABLE(CComplexArea) {
  static const TMemberOffset k[] = {GNX_MEMBER(CComplexArea, m_Polygons)};
  return {k, 1};
}

CAnyObject* CComplexArea::CreateInstance(bool array) {
  if (array) return new CArray<CComplexArea>;
  return new CComplexArea;
}

void CComplexArea::GenerateMessage(int32_t& request) {
  if (request == 1) request = 20216;
  else if (request == 2) request = 20217;
}

// --- storage and messages ---

bool CComplexArea::ObjectToBuffer(CStream* stream) {
  if (!m_Polygons.ObjectToBuffer(stream)) return false;
  return CGeoType::ObjectToBuffer(stream);
}

bool CComplexArea::ObjectFromBuffer(CStream* stream) {
  // The whole form must be there before the contours are replaced.
  const uint32_t start = stream->GetPosition();
  uint32_t count = 0;
  if (!stream->ReadU32(count)) return false;
  // The count is followed by 8 bytes for each contour. Dividing the remaining bytes, rather than
  // multiplying the count, keeps a huge count from overflowing: with 23 bytes left 23 / 8 = 2, so
  // a count of 3 is refused. The stream goes back to the start because the array reads the count
  // itself.
  const bool whole = stream->GetRemaining() / 8 >= count;
  stream->Seek(start);
  if (!whole) return false;
  if (!m_Polygons.ObjectFromBuffer(stream)) return false;
  return CGeoType::ObjectFromBuffer(stream);
}

bool CComplexArea::DoMessage(CMessage* message) {
  if (message->GetCode() != kRemoveContourMessage) return CGeoType::DoMessage(message);
  // Parameter 1 carries the contour as a pointer, which is only looked up in the array. Null or a
  // contour not held here answers false.
  auto* contour = reinterpret_cast<CAnyObject*>(static_cast<uintptr_t>(message->GetParam1()));
  CAnyDomain::TIterator it;
  if (!contour || !m_Polygons.DoFind(it, contour)) return false;
  m_Polygons.DoDelete(it.m_Position);
  return true;
}

// --- copies and identity ---

CAnyObject* CComplexArea::Clone(CAnyObject* target) {
  CComplexArea* copy = nullptr;
  if (target && typeid(*target) == typeid(*this)) {
    copy = static_cast<CComplexArea*>(target);
    // Must come before Clear, which would otherwise empty the area being copied.
    if (copy == this) return this;
    copy->m_Polygons.Clear();
  } else {
    copy = new CComplexArea;
  }
  for (uint32_t i = 0; i < m_Polygons.GetCount(); ++i)
    if (CGeoType* contour = Contour(i)) copy->m_Polygons.DoAppend(contour->Clone(nullptr));
  return copy;
}

// Copies into the contours the target already has, so the target needs at least as many; with
// fewer the answer is null and nothing is written. Contours beyond this area's count stay in the
// target.
CAnyObject* CComplexArea::StrictClone(CGeoType* target) {
  // Written contour by contour, so a target of another shape would be written past.
  if (!target || typeid(*target) != typeid(*this)) return nullptr;
  auto* into = static_cast<CComplexArea*>(target);
  if (into->m_Polygons.GetCount() < m_Polygons.GetCount()) return nullptr;
  for (uint32_t i = 0; i < m_Polygons.GetCount(); ++i) Contour(i)->Clone(into->Contour(i));
  return target;
}

bool CComplexArea::CopyContentFrom(CGeoType* other) {
  if (!other || typeid(*other) != typeid(*this)) return false;
  if (other == this) return true;
  m_Polygons.CopyFrom(&static_cast<CComplexArea*>(other)->m_Polygons);
  return true;
}

// A part without the kArea bit is ignored and no restructuring follows. Otherwise restruct runs
// even when the part was not found, and its answer may be null or the one contour left.
CGeoType* CComplexArea::Delete(CGeoType* part, bool restruct) {
  if (!part || !((part->GetType() & 0xffff) & kArea)) return this;
  CAnyDomain::TIterator it;
  if (m_Polygons.DoFind(it, part)) m_Polygons.DoDelete(it.m_Position);
  return restruct ? Restruct(0x40) : this;
}

CGeoType* CComplexArea::Simplify() {
  if (m_Polygons.GetCount() == 0) return nullptr;
  if (m_Polygons.GetCount() == 1) return Contour(0);
  return this;
}

// With two or more contours, lets a temporary CGeoObject merge them and sort out which belong
// together. A refused contour ends the work with null, and a result that is not a single complex
// area is answered in place of this one. The argument is not used.
CGeoType* CComplexArea::Restruct(int32_t) {
  if (m_Polygons.GetCount() == 0) return nullptr;
  if (m_Polygons.GetCount() == 1) return Contour(0);
  CPtr<CGeoObject> sorted(new CGeoObject);
  for (uint32_t i = 0; i < m_Polygons.GetCount(); ++i)
    if (!sorted->AddPolygon(AsPolygon(Contour(i)), CGeoObject::kMerge)) return nullptr;
  CGeoType* simple = sorted->Simplify();
  if (!simple || simple->GetType() != kComplexArea) return simple;
  // One area with holes: this area keeps its identity and takes the sorted contours.
  m_Polygons.CopyFrom(static_cast<CComplexArea*>(simple)->GetPolygons());
  return this;
}

bool CComplexArea::ExtractPrimitives(CAnyCollection* collection) {
  ExtractPolygons(collection, this, 0, -1);
  return true;
}

// first and last are inclusive and pick members of the outermost value only; areas nested in a
// composite are taken whole. With 4 members, last = -1 or 9 both end at index 3, so first = 2
// gives members 2 and 3. A plain area counts as member 0.
void CComplexArea::ExtractPolygons(CAnyCollection* collection, CGeoType* value, int32_t first, int32_t last) {
  if (!collection || !value) return;
  const int32_t type = value->GetType();
  if (type == kArea) {
    if (first == 0) collection->DoAppend(value);
    return;
  }
  CAnyArray* members = nullptr;
  if (type == kComplexArea)
    members = static_cast<CComplexArea*>(value)->GetPolygons();
  else if (type & kComposite)
    members = static_cast<CGeoObject*>(value)->FindGroup(CGeoObject::kAreaGroup, false);
  if (!members) return;
  const int32_t n = static_cast<int32_t>(members->GetCount());
  const int32_t end = last < 0 || last >= n ? n - 1 : last;
  for (int32_t i = first < 0 ? 0 : first; i <= end; ++i) {
    auto* member = static_cast<CGeoType*>(members->DoGetInstance(static_cast<uint32_t>(i)));
    if (!member) continue;
    if (type == kComplexArea)
      collection->DoAppend(member);
    else
      ExtractPolygons(collection, member, 0, -1);
  }
}

// --- measures and tests ---

bool CComplexArea::TopologyTest(int32_t level) {
  // Each contour is tested by itself; how the contours lie to one another is not looked at here.
  for (uint32_t i = 0; i < m_Polygons.GetCount(); ++i)
    if (!Contour(i)->TopologyTest(level)) return false;
  return true;
}

double CComplexArea::GetArea(CAnyProjection* projection) {
  if (m_Polygons.GetCount() == 0) return 0.0;
  // An outer contour of 100 with holes of 10 and 5 gives 85. GetPerim adds the holes instead,
  // since their edges bound the area too.
  double area = Contour(0)->GetArea(projection);
  for (uint32_t i = 1; i < m_Polygons.GetCount(); ++i) area -= Contour(i)->GetArea(projection);
  return area;
}

double CComplexArea::GetPerim() {
  double perimeter = 0;
  for (uint32_t i = 0; i < m_Polygons.GetCount(); ++i) perimeter += AsPolygon(Contour(i))->GetPerim();
  return perimeter;
}

// A damaged outer contour gives the empty box and false.
bool CComplexArea::GetMbr(CRect& rect) {
  CPolygon* outer = m_Polygons.GetCount() == 0 ? nullptr : ReadablePolygon(m_Polygons, 0);
  if (!outer) {
    rect.SetValue(0, 0, 0, 0, false);
    // An empty area answers true with the empty box, so false tells of a damaged outer contour
    // only.
    return m_Polygons.GetCount() == 0;
  }
  outer->GetMbr(rect);
  return true;
}

bool CComplexArea::GetMbr(TRect& r) {
  CRect rect;
  const bool answer = GetMbr(rect);
  r = TRect(rect.GetMinX(), rect.GetMinY(), rect.GetMaxX(), rect.GetMaxY());
  return answer;
}

bool CComplexArea::IsInside(TCoord x, TCoord y, bool* onBoundary) {
  if (onBoundary) *onBoundary = false;
  if (m_Polygons.GetCount() == 0) return false;
  bool boundary = false;
  if (!AsPolygon(Contour(0))->IsInside(x, y, &boundary)) return false;
  if (boundary) {
    if (onBoundary) *onBoundary = true;
    return true;
  }
  // The edge of a hole still belongs to the area, so a boundary hit answers true; only a point
  // strictly within a hole is outside.
  for (uint32_t i = 1; i < m_Polygons.GetCount(); ++i) {
    boundary = false;
    const bool inHole = AsPolygon(Contour(i))->IsInside(x, y, &boundary);
    if (boundary) {
      if (onBoundary) *onBoundary = true;
      return true;
    }
    if (inHole) return false;
  }
  return true;
}

bool CComplexArea::IsInside(CPolygon* polygon) {
  if (!polygon || m_Polygons.GetCount() == 0) return false;
  if (!AsPolygon(Contour(0))->IsInside(polygon)) return false;
  for (uint32_t i = 1; i < m_Polygons.GetCount(); ++i) {
    TIntersect k = itNone;
    // Any contact with a hole rules the polygon out, and so does lying wholly within one, which k
    // reports as itInside.
    if (polygon->IsIntersect(Contour(i), &k) || k == itInside) return false;
  }
  return true;
}

bool CComplexArea::IsInside(CPolyline* line) {
  if (!line || m_Polygons.GetCount() == 0) return false;
  if (!AsPolygon(Contour(0))->IsInside(line)) return false;
  for (uint32_t i = 1; i < m_Polygons.GetCount(); ++i) {
    TIntersect k = itNone;
    if (line->IsIntersect(Contour(i), &k) || k == itInside) return false;
  }
  return true;
}

bool CComplexArea::IsInside(CComplexArea* area) {
  if (!area || area->m_Polygons.GetCount() == 0) return false;
  // The other area's holes must pass the same test as its outer contour.
  for (uint32_t i = 0; i < area->m_Polygons.GetCount(); ++i)
    if (!IsInside(AsPolygon(area->Contour(i)))) return false;
  return true;
}

bool CComplexArea::IsIntersect(CGeoType* other, TIntersect* kind) {
  if (m_Polygons.GetCount() == 0) {
    if (kind) *kind = itApart;
    return false;
  }
  TIntersect k = itNone;
  const bool answer = Contour(0)->IsIntersect(other, &k);
  if (kind) *kind = k;
  // When the outer contour is apart from the other value or crosses it, the holes cannot change
  // the answer.
  if (k == itNone || k == itApart || k == itCross) return answer;
  if (k == itInside) {
    // The answer is already true; the holes can only refine kind, so they are skipped when nobody
    // asked for it.
    if (!kind || !other || other->GetType() != kComplexArea) return true;
    // This outer contour lies inside the other area: still inside it, unless one of
    // this area's holes meets the other's boundary.
    for (uint32_t i = 1; i < m_Polygons.GetCount(); ++i) {
      TIntersect h = itNone;
      Contour(i)->IsIntersect(other, &h);
      if (h == itCross) {
        *kind = itCross;
        return true;
      }
    }
    *kind = itInside;
    return true;
  }
  // The other lies inside the outer contour.
  for (uint32_t i = 1; i < m_Polygons.GetCount(); ++i) {
    // A hole that contains the other value takes it out of the area. A 10 x 10 square within a 20
    // x 20 hole of a 100 x 100 area first gives itContain from the outer contour, then itContain
    // from the hole, and ends as itApart with false.
    TIntersect h = itNone;
    Contour(i)->IsIntersect(other, &h);
    if (h == itCross) {
      if (kind) *kind = itCross;
      return true;
    }
    if (h == itContain) {
      if (kind) *kind = itApart;
      return false;
    }
  }
  if (kind) *kind = itContain;
  return true;
}

// Answers the contour whose edge the point is near, this area when the point lies in its interior,
// or null for a miss or a point in a hole. The contour is the area's own, not a copy.
CGeoType* CComplexArea::Identify(TCoord x, TCoord y, int32_t tolerance, double* distance) {
  double local = 0;
  if (!distance) distance = &local;
  *distance = DBL_MAX;
  if (m_Polygons.GetCount() == 0) return nullptr;
  CGeoType* outer = Contour(0);
  if (!outer->Identify(x, y, tolerance, distance)) return nullptr;
  if (*distance != 0) return outer;
  for (uint32_t i = 1; i < m_Polygons.GetCount(); ++i) {
    CPolygon* hole = AsPolygon(Contour(i));
    const double d = hole->Distance(x, y, nullptr, nullptr, nullptr);
    // Tested before IsInside, so a point in a hole but within tolerance of its edge finds the hole
    // instead of missing.
    if (d <= static_cast<double>(tolerance)) {
      *distance = d;
      return hole;
    }
    if (hole->IsInside(x, y, nullptr)) return nullptr;
  }
  *distance = 0;
  return this;
}

// Stops at the first contour that has a match; index comes from that contour, and which contour it
// was is not reported.
bool CComplexArea::Find(TCoord x, TCoord y, int32_t& index, int32_t tolerance) {
  for (uint32_t i = 0; i < m_Polygons.GetCount(); ++i)
    if (AsPolygon(Contour(i))->Find(x, y, index, tolerance)) return true;
  return false;
}

// --- transforms ---

CGeoType* CComplexArea::Move(int32_t dx, int32_t dy) {
  for (uint32_t i = 0; i < m_Polygons.GetCount(); ++i) Contour(i)->Move(dx, dy);
  return this;
}

CGeoType* CComplexArea::Rotate(int32_t x, int32_t y, double angle) {
  // The casts choose the TCoord overload below; without them this method would call itself without
  // end. Scale does the same.
  return Rotate(static_cast<TCoord>(x), static_cast<TCoord>(y), angle);
}

CGeoType* CComplexArea::Scale(int32_t x, int32_t y, double kx, double ky) {
  return Scale(static_cast<TCoord>(x), static_cast<TCoord>(y), kx, ky);
}

CGeoType* CComplexArea::Rotate(TCoord cx, TCoord cy, double angle) {
  // All contours turn about the same centre, so the holes keep their place in the outer contour.
  for (uint32_t i = 0; i < m_Polygons.GetCount(); ++i) AsPolygon(Contour(i))->Rotate(cx, cy, angle);
  return this;
}

CGeoType* CComplexArea::Scale(TCoord cx, TCoord cy, double kx, double ky) {
  for (uint32_t i = 0; i < m_Polygons.GetCount(); ++i) AsPolygon(Contour(i))->Scale(cx, cy, kx, ky);
  return this;
}

CGeoType* CComplexArea::Symmetric(TCoord x1, TCoord y1, TCoord x2, TCoord y2) {
  for (uint32_t i = 0; i < m_Polygons.GetCount(); ++i) Contour(i)->Symmetric(x1, y1, x2, y2);
  return this;
}

// --- drawing ---

bool CComplexArea::DoPaint(CCanvas* canvas, TDrawParams* params) {
  if (CGeoType::DoPaint(canvas, params)) return true;
  const uint32_t n = m_Polygons.GetCount();
  if (n == 0) return true;
  if (!AllReadable(m_Polygons)) return false;  // nothing drawn of a damaged area
  CPtr<CGeoType> hold(this);
  CCanvasAccess& c = Canvas();
  // One ring by the alternate rule: the outer contour, then each hole reached by a
  // bridge from the outer contour's first vertex and back. The bridges are passed
  // twice and cancel, so the holes stay open whatever their direction.
  CPoints ring(false);
  CPoints* outer = AsPolygon(Contour(0))->GetPoints();
  if (outer->GetCount() == 0) return true;
  ring.Append(outer->GetPoints(), outer->GetCount(), false);
  const TPoint start = outer->GetPoints()[0];
  for (uint32_t i = 1; i < n; ++i) {
    CPoints* hole = AsPolygon(Contour(i))->GetPoints();
    if (hole->GetCount() == 0) continue;
    // For an outer contour A B C A and a hole P Q R P the ring becomes A B C A P Q R P A. The
    // bridge A to P is undone by P to A, and the next hole starts from A again.
    ring.Append(hole->GetPoints(), hole->GetCount(), false);
    ring.Append(start.x, start.y);
  }
  // Painted in two passes: the ring with pen type 0, so that the bridges are not stroked, then
  // each contour alone with brush type 0 for its outline. Pen and brush are put back after their
  // pass because the canvas is the caller's.
  const CCanvasAccess::TPenState pen = c.GetPen(canvas);
  c.SetPen(canvas, {0, pen.m_Width, pen.m_Color});
  c.Polygon(canvas, &ring);
  c.SetPen(canvas, pen);
  const int32_t brush = c.GetBrushType(canvas);
  c.SetBrushType(canvas, 0);
  for (uint32_t i = 0; i < n; ++i) c.Polygon(canvas, AsPolygon(Contour(i))->GetPoints());
  c.SetBrushType(canvas, brush);
  return true;
}

void CComplexArea::CheckSelf(CCanvas* canvas, TDrawParams* params) {
  if (!params) return;
  if (PrepareCheck(canvas, params)) return;
  if (!AllReadable(m_Polygons)) return;
  switch (params->m_CheckMode) {
    case cmVertices:
      for (uint32_t i = 0; i < m_Polygons.GetCount(); ++i) Contour(i)->CheckSelf(canvas, params);
      break;
    case cmFrame:
      if (m_Polygons.GetCount() > 0) {
        CRect r;
        Contour(0)->GetMbr(r);
        DrawCheckFrame(canvas, r);
      }
      break;
    case cmRedraw:
      // Passes no parameters, so the check mode does not reach the drawing.
      DoPaint(canvas, nullptr);
      break;
  }
}

// --- projection and generalisation ---

bool CComplexArea::ConvertToProjection(CAnyProjection* from, CAnyProjection* to, CGeoType* target) {
  CComplexArea* into = nullptr;
  if (target) {
    // A target of another class is refused before anything is converted. Without a target each
    // contour is converted in place.
    if (typeid(*target) != typeid(*this)) return false;
    into = static_cast<CComplexArea*>(target);
  }
  for (uint32_t i = 0; i < m_Polygons.GetCount(); ++i) {
    CGeoType* contour = Contour(i);
    CGeoType* t = nullptr;
    if (into) {
      if (i < into->m_Polygons.GetCount()) {
        t = into->Contour(i);
      } else {
        // A contour of the source's own kind: an area circle converts into a circle.
        t = static_cast<CGeoType*>(contour->CreateInstance(false));
        into->m_Polygons.DoAppend(t);
      }
    }
    contour->ConvertToProjection(from, to, t);
  }
  return true;
}

// Every round starts from the original contours and lowers the tolerance by 0.5 until the whole
// passes TopologyTest: 1.2, 0.7, 0.2 and finally 0, after which it fails. A contour that itself
// answers false ends the work at once. result is set on success only.
bool CComplexArea::Generalize(double tolerance, CPtr<CGeoType>& result) {
  if (m_Polygons.GetCount() == 0) return false;
  for (;;) {
    CPtr<CComplexArea> simplified(new CComplexArea);
    for (uint32_t i = 0; i < m_Polygons.GetCount(); ++i) {
      CGeoType* contour = Contour(i);
      // Declared within the loop so that it starts empty for each contour; a piece left from the
      // one before would hide that this contour gave none.
      CPtr<CGeoType> piece;
      if (!contour->Generalize(tolerance, piece)) return false;
      // A contour that yields no piece (an area circle) is kept as it is.
      simplified->m_Polygons.DoAppend(piece.IsExist() ? piece.Get() : static_cast<CGeoType*>(contour->Clone(nullptr)));
    }
    if (simplified->TopologyTest(8)) {
      result = simplified.Get();
      return true;
    }
    if (tolerance == 0) return false;
    tolerance = tolerance - 0.5 < 0 ? 0 : tolerance - 0.5;
  }
}

}  // namespace gnx

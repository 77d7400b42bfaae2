// Object and collection views: an object's (or every member's) geometry presented with
// the view's own tools and projections.
#include "gnxgeo/object_view.h"

#include <algorithm>
#include <climits>
#include <limits>
#include <type_traits>

#include "gnx/class.h"
#include "gnx/field.h"
#include "gnx/modificator.h"
#include "gnx/stream.h"
#include "gnxgeo/any_projection.h"
#include "gnxgeo/geo_tools.h"
#include "gnxgraphics/rect.h"

namespace gnx {

// Presents a geometry, or the geometry of each member of a collection, with tools and projections
// that belong to the view. The single view first resolves its geometry; measuring calls then run
// on it directly or, when the view is projected, on a converted copy, while drawing calls hand the
// tools and both projections over in the draw parameters and let the geometry draw itself. The
// collection view has to run PrepareMembers before ForEachMember, because that step decides how
// geometry is taken from a member and leaves the answer in fields that the walk reads.
GNX_MEMBER_TABLE(CObjectView) {
  static const TMemberOffset k[] = {GNX_MEMBER(CObjectView, m_Object), GNX_MEMBER(CObjectView, m_Tools),
                                    GNX_MEMBER(CObjectView, m_ObjectProjection),
                                    GNX_MEMBER(CObjectView, m_MapProjection)};
  return {k, 4};
}
GNX_MEMBER_TABLE(CCollectionView) {
  static const TMemberOffset k[] = {GNX_MEMBER(CCollectionView, m_Collection)};
  return {k, 1};
}

// --- object view ---

bool CObjectView::ObjectToBuffer(CStream* stream) {
  // The write order is the stored format: ObjectFromBuffer reads the same four members in the same
  // sequence, so both must change together.
  m_Object.ObjectToBuffer(stream);
  m_Tools.ObjectToBuffer(stream);
  m_ObjectProjection.ObjectToBuffer(stream);
  m_MapProjection.ObjectToBuffer(stream);
  return true;
}

bool CObjectView::ObjectFromBuffer(CStream* stream) {
  // Fewer than 32 bytes left fails before a member is touched. Later failures stop the chain at
  // the member that failed, with the ones before it already read.
  if (stream->GetRemaining() < 4 * 8) return false;
  return m_Object.ObjectFromBuffer(stream) && m_Tools.ObjectFromBuffer(stream) &&
         m_ObjectProjection.ObjectFromBuffer(stream) && m_MapProjection.ObjectFromBuffer(stream);
}

CGeoType* CObjectView::Geometry() { return m_Object.IsExist() ? CGeoType::GetGeoType(m_Object.Get()) : nullptr; }

// The result may be the geometry itself (null or no projection), the caller's target, or a new
// instance, so a caller has to compare pointers before treating it as its own. A target of another
// type gives null, because the conversion writes into an object of the same type.
CGeoType* CObjectView::GetInMapProjection(CGeoType* geometry, CGeoType* target) {
  if (!geometry || !IsProjected()) return geometry;
  if (target && target->GetType() != geometry->GetType()) return nullptr;
  CGeoType* result = target ? target : static_cast<CGeoType*>(geometry->CreateInstance(false));
  if (!result) return nullptr;
  geometry->ConvertToProjection(m_ObjectProjection.Get(), m_MapProjection.Get(), result);
  return result;
}

// Runs op on the geometry in map projection. Without projection op gets the stored geometry and
// nothing is copied; if no copy can be made, the result is TResult(), which is false or null.
template <class TResult, class TOp>
TResult CObjectView::OnMapGeometry(CGeoType* geometry, TOp op) {
  if (!IsProjected()) return op(geometry);
  CGeoType* copy = GetInMapProjection(geometry, nullptr);
  if (!copy) return TResult();
  CAnyPtr hold(copy);
  TResult result = op(copy);
  // Identify can answer with the very object it was called on, here the converted copy. Returning
  // before hold.Remove() keeps that copy for the caller. A bool result can't point into the copy,
  // so the test is compiled for pointers only.
  if constexpr (std::is_pointer_v<TResult>) {
    // A part of a converted composite lives in the copy: the copy then stays.
    if (result && (result == copy || (copy->GetType() & kComposite))) return result;
  }
  hold.Remove();
  return result;
}

// The zone is built from the converted geometry, so in a projected view its width applies to map
// projection coordinates, not to the object's own.
CGeoType* CObjectView::CreateBufferZone(int32_t width, int32_t accuracy) {
  CGeoType* g = Geometry();
  if (!g) return nullptr;
  return OnMapGeometry<CGeoType*>(g, [&](CGeoType* on) { return on->CreateBufferZone(width, accuracy); });
}

CGeoType* CObjectView::Identify(TCoord x, TCoord y, int32_t tolerance, double* distance) {
  CGeoType* g = Geometry();
  if (!g) return nullptr;
  return OnMapGeometry<CGeoType*>(g, [&](CGeoType* on) { return on->Identify(x, y, tolerance, distance); });
}

CGeoType* CObjectView::Identify(TCoord x, TCoord y, int32_t tolerance, CCanvas* canvas, double* distance) {
  // A drawn line is wider than its geometry, so the tools' extra width is added to the tolerance:
  // 5 with an extra of 3 searches within 8.
  const uint32_t extra = m_Tools.IsExist() ? m_Tools.Get()->GetExtraWidth(canvas, -1) : 0;
  // The sum is made in 64 bits and then capped, so a tolerance near INT32_MAX stays at 2147483647
  // and doesn't wrap to a negative number.
  const int64_t widened = static_cast<int64_t>(tolerance) + extra;
  return Identify(x, y, static_cast<int32_t>(std::min<int64_t>(widened, INT32_MAX)), distance);
}

bool CObjectView::GetMbr(CRect& rect) {
  CGeoType* g = Geometry();
  if (!g) return false;
  return OnMapGeometry<bool>(g, [&](CGeoType* on) { return on->GetMbr(rect); });
}

// On failure r keeps the value it had.
bool CObjectView::GetMbr(TRect& r) {
  CRect rect;
  if (!GetMbr(rect)) return false;
  r = TRect(rect.GetMinX(), rect.GetMinY(), rect.GetMaxX(), rect.GetMaxY());
  return true;
}

// Only the view's own geometry is converted. The other one is compared as given, so for a
// projected view it has to be in map projection already.
bool CObjectView::IsIntersect(CGeoType* other, TIntersect* kind) {
  CGeoType* g = Geometry();
  if (!g) return false;
  return OnMapGeometry<bool>(g, [&](CGeoType* on) { return on->IsIntersect(other, kind); });
}

int32_t CObjectView::GetType() {
  CGeoType* g = Geometry();
  return g ? g->GetType() + kPresentationBit : 0;
}

// Writes into the caller's record. The projections are set only for a projected view; otherwise
// the values already in params stay in force.
void CObjectView::Present(TDrawParams* params, int32_t previousKind) {
  CGeoTools* tools = m_Tools.Get();
  tools->SetPrevToolType(previousKind);
  params->m_Tools = tools;
  if (IsProjected()) {
    params->m_SrcProjection = m_ObjectProjection.Get();
    params->m_DstProjection = m_MapProjection.Get();
  }
}

// Unlike the measuring calls, no converted copy is made: the geometry gets both projections
// through params. That is why a null params fails here.
bool CObjectView::DoPaint(CCanvas* canvas, TDrawParams* params) {
  CGeoType* g = Geometry();
  if (!g || !params) return false;
  Present(params, 0);
  return g->DoPaint(canvas, params);
}

bool CObjectView::DoSign(CCanvas* canvas, TDrawParams* params) {
  CGeoType* g = Geometry();
  if (!g || !params) return false;
  Present(params, 0);
  return g->DoSign(canvas, params);
}

void CObjectView::CheckSelf(CCanvas* canvas, TDrawParams* params) {
  CGeoType* g = Geometry();
  if (!g) return;
  // Params may be null here, and the check then runs without the view's tools or projections.
  if (params) Present(params, -1);
  g->CheckSelf(canvas, params);
}

// Copies only what this view has: a missing projection or tool set leaves the target's own in
// place. The object shown is not copied.
void CObjectView::ExportPresentation(CObjectView* target) {
  if (!target || target == this) return;
  CModificator guard(target);
  if (m_ObjectProjection.IsExist()) target->m_ObjectProjection = m_ObjectProjection.Get();
  if (m_MapProjection.IsExist()) target->m_MapProjection = m_MapProjection.Get();
  // The whole set travels (the base tool's copy would carry the scale range only).
  if (m_Tools.IsExist()) target->m_Tools.Get()->ImportFromTools(m_Tools.Get());
}

void CObjectView::ImportPresentation(CObjectView* source) {
  if (source) source->ExportPresentation(this);
}

// --- collection view ---

bool CCollectionView::ObjectToBuffer(CStream* stream) {
  m_Collection.ObjectToBuffer(stream);
  return CObjectView::ObjectToBuffer(stream);
}

bool CCollectionView::ObjectFromBuffer(CStream* stream) {
  // The size asked for is the view's share alone, with the part counted by CGeoType taken off.
  if (stream->GetRemaining() < GetPreferredSize() - CGeoType::GetPreferredSize()) return false;
  return m_Collection.ObjectFromBuffer(stream) && CObjectView::ObjectFromBuffer(stream);
}

// Returns false only when there is no collection. An empty one, or a null first member, gives true
// with m_HasGeometry false, and the walk then visits nothing. The fields are reset on each call,
// so nothing carries over from the previous contents.
bool CCollectionView::PrepareMembers() {
  m_HasGeometry = false;
  m_MemberGeoField = nullptr;
  m_MemberClass = nullptr;
  if (!m_Collection.IsExist()) return false;
  CAnyCollection* members = m_Collection.Get();
  if (members->GetCount() == 0) return true;
  CAnyObject* first = members->DoGetInstance(0);
  if (!first) return true;
  // The first member decides for the whole collection. If it is a geometry, m_MemberGeoField stays
  // null, which tells MemberGeometry to cast members instead of reading a field.
  if (dynamic_cast<CGeoType*>(first)) {
    m_HasGeometry = true;
    return true;
  }
  m_MemberClass = first->GetClass();
  if (CField* field = m_MemberClass ? m_MemberClass->GetFieldByDBType(u"geo", nullptr) : nullptr) {
    m_MemberGeoField = field;
    m_HasGeometry = true;
  }
  return true;
}

// A geometry read through the field comes out of hold, so the caller keeps hold in scope for as
// long as it uses the result.
CGeoType* CCollectionView::MemberGeometry(CAnyObject* member, CAnyPtr& hold) {
  if (!m_HasGeometry || !member) return nullptr;
  if (!m_MemberGeoField.IsExist()) return dynamic_cast<CGeoType*>(member);
  // The field belongs to the first member's layout: a member of another class is not
  // read through it.
  if (member->GetClass() != m_MemberClass) return nullptr;
  m_MemberGeoField->GetField(member, hold);
  return hold.IsExist() ? CGeoType::GetGeoType(hold.DoGetInstance()) : nullptr;
}

template <class TVisit>
void CCollectionView::ForEachMember(TVisit visit) {
  // PrepareMembers must have returned true, since the collection is used here without a check.
  // Members without geometry are skipped, and visit ends the walk by returning false.
  CAnyCollection* members = m_Collection.Get();
  for (uint32_t i = 0; i < members->GetCount(); ++i) {
    CAnyPtr hold;
    CPtr<CAnyObject> member(members->DoGetInstance(i));
    if (CGeoType* g = MemberGeometry(member.Get(), hold))
      if (!visit(g)) return;
  }
}

CGeoType* CCollectionView::Identify(TCoord x, TCoord y, int32_t tolerance, double* distance) {
  if (!PrepareMembers()) return nullptr;
  // Stands in when the caller passes no distance, so the comparison below always has a place to
  // keep the best value.
  double own = 0;
  double* best = distance ? distance : &own;
  *best = std::numeric_limits<double>::max();
  CGeoType* found = nullptr;
  ForEachMember([&](CGeoType* g) {
    double d = std::numeric_limits<double>::max();
    // The strict comparison keeps the first of equally near members: distances 7, 3, 3 select the
    // second one. A hit that leaves d at its maximum is not taken.
    if (CGeoType* hit = g->Identify(x, y, tolerance, &d); hit && d < *best) {
      found = hit;
      *best = d;
    }
    return true;
  });
  return found;
}

bool CCollectionView::IsIntersect(CGeoType* other, TIntersect* kind) {
  if (!PrepareMembers()) return false;
  bool meets = false;
  ForEachMember([&](CGeoType* g) {
    meets = g->IsIntersect(other, kind);
    // Stops at the first member that meets the other geometry, so kind is as that member left it.
    return !meets;
  });
  return meets;
}

bool CCollectionView::GetMbr(CRect& rect) {
  if (!PrepareMembers()) return false;
  rect.SetValue(32767, 32767, -32768, -32768, false);
  ForEachMember([&](CGeoType* g) {
    CRect part;
    if (g->GetMbr(part)) rect.Unite(part);
    return true;
  });
  // Members are united in their own projection and the union is converted once. The true result
  // says that a collection is held, not that a member added to rect.
  if (IsProjected()) {
    TCoord x1 = rect.GetMinX(), y1 = rect.GetMinY(), x2 = rect.GetMaxX(), y2 = rect.GetMaxY();
    CGeoType::ConvertRectToProjection(x1, y1, x2, y2, m_ObjectProjection.Get(), m_MapProjection.Get());
    rect.SetValue(x1, y1, x2, y2, false);
  }
  return true;
}

bool CCollectionView::GetMbr(TRect& r) {
  CRect rect;
  if (!GetMbr(rect)) return false;
  r = TRect(rect.GetMinX(), rect.GetMinY(), rect.GetMaxX(), rect.GetMaxY());
  return true;
}

// The first member speaks for the collection; 0 means that there are no members or that the first
// has no geometry.
int32_t CCollectionView::GetType() {
  if (!PrepareMembers() || m_Collection.Get()->GetCount() == 0) return 0;
  CAnyPtr hold;
  CGeoType* g = MemberGeometry(m_Collection.Get()->DoGetInstance(0), hold);
  return g ? g->GetType() + kPresentationBit : 0;
}

bool CCollectionView::DoPaint(CCanvas* canvas, TDrawParams* params) {
  if (!PrepareMembers()) return false;
  // A record of its own: the caller's stays as it was.
  TDrawParams own;
  if (params) own = *params;
  // With no params a default record is filled, so the collection paints where a single view would
  // refuse.
  Present(&own, 0);
  ForEachMember([&](CGeoType* g) {
    g->DoPaint(canvas, &own);
    return true;
  });
  return true;
}

bool CCollectionView::DoSign(CCanvas* canvas, TDrawParams* params) {
  if (!PrepareMembers()) return false;
  CGeoTools* tools = m_Tools.Get();
  tools->SetPrevToolType(0);
  // The tools go straight to the canvas, chosen by the first member's type, and params->m_Tools is
  // left alone. The projections below are written into the caller's record.
  tools->ExportToCanvas(GetType(), canvas);
  if (params && IsProjected()) {
    params->m_SrcProjection = m_ObjectProjection.Get();
    params->m_DstProjection = m_MapProjection.Get();
  }
  ForEachMember([&](CGeoType* g) {
    g->DoSign(canvas, params);
    return true;
  });
  return true;
}

void CCollectionView::CheckSelf(CCanvas* canvas, TDrawParams* params) {
  if (!PrepareMembers()) return;
  // This value lasts only when params is null; otherwise Present replaces it with -1.
  m_Tools.Get()->SetPrevToolType(0);
  if (params) Present(params, -1);
  ForEachMember([&](CGeoType* g) {
    g->CheckSelf(canvas, params);
    return true;
  });
}

}  // namespace gnx

/*
 * Gives an axis-parallel rectangle its geometry from four stored bounds, and borrows a polygon's
 * for the harder work. Projected area, intersection tests and set operations build a temporary
 * polygon from the bounds and ask it. Comparing bounding boxes settles containment in the
 * intersection test, and tells the set operations when the shapes lie apart.
 */
#include "gnxgeo/geo_rect.h"

#include <typeinfo>

#include "gnxgeo/geo_object.h"
#include "gnxgeo/polygon.h"
#include "gnxgraphics/rect.h"

namespace gnx {
namespace {

TRect BoundsOf(CGeoType* other) {
  TRect r;
  if (other) other->GetMbr(r);
  return r;
}

// Shared edges count as inside, so a rectangle contains an equal one.
bool Contains(const TRect& outer, const TRect& inner) {
  return outer.MinX <= inner.MinX && inner.MaxX <= outer.MaxX && outer.MinY <= inner.MinY && inner.MaxY <= outer.MaxY;
}

}  // namespace

CAnyObject* CGeoRect::Clone(CAnyObject* target) {
  if (target && typeid(*target) == typeid(*this)) {
    static_cast<CGeoRect*>(target)->m_Bounds = m_Bounds;
    return target;
  }
  return new CGeoRect(m_Bounds.MinX, m_Bounds.MinY, m_Bounds.MaxX, m_Bounds.MaxY);
}

bool CGeoRect::GetMbr(TRect& r) {
  r = m_Bounds;
  return true;
}

bool CGeoRect::GetMbr(CRect& rect) {
  rect.SetValue(m_Bounds.MinX, m_Bounds.MinY, m_Bounds.MaxX, m_Bounds.MaxY, false);
  return true;
}

double CGeoRect::GetArea(CAnyProjection* projection) {
  if (projection) {
    // The product of the sides holds only in the rectangle's own plane, so a projected area is
    // left to the polygon.
    CPtr<CPolygon> corners(new CPolygon);
    corners->FromRect(m_Bounds.MinX, m_Bounds.MinY, m_Bounds.MaxX, m_Bounds.MaxY);
    return corners->GetArea(projection);
  }
  // In 64 bits: the sides of a large rectangle multiply past 32 bits.
  return static_cast<double>(static_cast<int64_t>(m_Bounds.MaxX - m_Bounds.MinX) * (m_Bounds.MaxY - m_Bounds.MinY));
}

bool CGeoRect::IsIntersect(CGeoType* other, TIntersect* kind) {
  if (!other) return false;
  // A shape lies within its own bounding box, so a box inside this rectangle proves containment
  // without the polygon.
  if (Contains(m_Bounds, BoundsOf(other))) {
    if (kind) *kind = itContain;
    return true;
  }
  CPtr<CPolygon> corners(new CPolygon);
  corners->FromRect(m_Bounds.MinX, m_Bounds.MinY, m_Bounds.MaxX, m_Bounds.MaxY);
  return corners->IsIntersect(other, kind);
}

CGeoType* CGeoRect::Intersect(CGeoType* other) {
  if (!other || !m_Bounds.IsIntersect(BoundsOf(other))) return nullptr;
  CPtr<CPolygon> corners(new CPolygon);
  corners->FromRect(m_Bounds.MinX, m_Bounds.MinY, m_Bounds.MaxX, m_Bounds.MaxY);
  return corners->Intersect(other);
}

CGeoType* CGeoRect::Subtract(CGeoType* other) {
  // With nothing to take away, the result is a new copy and not this object, so the caller gets a
  // separate object on this path too.
  if (!other || !m_Bounds.IsIntersect(BoundsOf(other))) return static_cast<CGeoType*>(Clone(nullptr));
  CPtr<CPolygon> corners(new CPolygon);
  corners->FromRect(m_Bounds.MinX, m_Bounds.MinY, m_Bounds.MaxX, m_Bounds.MaxY);
  return corners->Subtract(other);
}

CGeoType* CGeoRect::Unite(CGeoType* other) {
  auto* corners = new CPolygon;
  // Holds the polygon for the whole method, including the early return.
  CPtr<CPolygon> hold(corners);
  corners->FromRect(m_Bounds.MinX, m_Bounds.MinY, m_Bounds.MaxX, m_Bounds.MaxY);
  if (other && m_Bounds.IsIntersect(BoundsOf(other))) return corners->Unite(other);
  // Apart: this rectangle as its polygon and a copy of the other, each by its kind.
  auto* composite = new CGeoObject;
  composite->AddPolygon(corners, 0);
  if (other) composite->Add(static_cast<CGeoType*>(other->Clone(nullptr)), 0);
  return composite;
}

}  // namespace gnx

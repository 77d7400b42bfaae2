/*
 * Keeps an area bounded by a circle as a centre and radius, while still serving callers that
 * expect a polygon. The circle object is the value; the contour of vertices is derived from it and
 * has to be dropped whenever the circle changes. Bounds, hit tests and intersections are worked
 * out from the circle, and much of the copying, storing and transforming goes through the
 * TCircleShape template. Operations whose result is no longer a circle give a new polygon, and
 * edits of single vertices are refused.
 */
#include "gnxgeo/area_circle.h"

#include <cmath>
#include <typeinfo>

#include "geotypes/circle_shape.h"
#include "gnx/array.h"
#include "gnx/client.h"
#include "gnx/stream.h"
#include "gnxgeo/directed_point.h"
#include "gnxgeo/geo_point.h"
#include "gnxgeo/line_circle.h"
#include "gnxgeo/polyline.h"
#include "gnxgraphics/point.h"
#include "gnxgraphics/rect.h"

namespace gnx {

GNX_MEMBER_TABLE(CAreaCircle) {
  // The table is static because its address is returned and used after the call. The count given
  // below must match the number of entries.
  static const TMemberOffset k[] = {GNX_MEMBER(CAreaCircle, m_Circle),
                                    GNX_MEMBER_OTHER_SIZE(CAreaCircle, m_CirclePoints)};
  return {k, 2};
}

// Even a default object owns a circle, of radius 0 at the origin. SelfIntersectionTest reports
// such a radius as invalid.
CAreaCircle::CAreaCircle() : CAreaCircle(0, 0, 0) {}

// The generated contour lives in the inherited vertex array, which no change report
// follows: making it is no change of the value, and the array is never stored.
CAreaCircle::CAreaCircle(TCoord x, TCoord y, int32_t radius) {
  m_Circle = new CCircle(x, y, radius);
  m_Points.SetAsNotSerializable(true);
}

CAreaCircle::~CAreaCircle() = default;

CAnyObject* CAreaCircle::CreateInstance(bool array) {
  if (array) return new CArray<CAreaCircle>;
  return new CAreaCircle;
}

// Has to follow a change of the circle, or the contour goes on describing the old one.
void CAreaCircle::DropContour() { m_CirclePoints = nullptr; }

void CAreaCircle::Refuse(const char16_t* text) { RunError(static_cast<TErrorType>(3), text, this); }

CPoints* CAreaCircle::GetPoints() { return TCircleShape<CAreaCircle>::GetPoints(*this); }

// --- copies and storage ---

CAnyObject* CAreaCircle::Clone(CAnyObject* target) { return TCircleShape<CAreaCircle>::Clone(*this, target); }

bool CAreaCircle::ObjectToBuffer(CStream* stream) { return TCircleShape<CAreaCircle>::ObjectToBuffer(*this, stream); }

uint32_t CAreaCircle::GetPreferredSize() { return TCircleShape<CAreaCircle>::GetPreferredSize(*this); }

bool CAreaCircle::ObjectFromBuffer(CStream* stream) { return TCircleShape<CAreaCircle>::ObjectFromBuffer(*this, stream); }

// --- transforms: the circle changes, the contour is made again ---

CGeoType* CAreaCircle::Move(int32_t dx, int32_t dy) { return TCircleShape<CAreaCircle>::Move(*this, dx, dy); }

// The whole-number centre is narrowed to TCoord, so it must lie within that type's range.
CGeoType* CAreaCircle::Rotate(int32_t x, int32_t y, double angle) {
  return Rotate(static_cast<TCoord>(x), static_cast<TCoord>(y), angle);
}

CGeoType* CAreaCircle::Scale(int32_t x, int32_t y, double kx, double ky) {
  return Scale(static_cast<TCoord>(x), static_cast<TCoord>(y), kx, ky);
}

CGeoType* CAreaCircle::Rotate(TCoord cx, TCoord cy, double degrees) { return TCircleShape<CAreaCircle>::Rotate(*this, cx, cy, degrees); }

// The caller must go on with the returned object: this for equal factors, a new polygon for
// unequal ones. In the second case this circle is left unchanged.
CGeoType* CAreaCircle::Scale(TCoord cx, TCoord cy, double kx, double ky) {
  CCircle* c = GetCircle();
  if (!c) return this;
  // Unequal factors make an ellipse, which a centre and radius cannot describe: radius 10 with kx
  // 2 and ky 1 gives half-axes of 20 and 10. The comparison is exact, so the slightest difference
  // leads to a polygon.
  if (kx != ky) {
    auto* polygon = new CPolygon;
    CPoints ring(false);
    FromCircle(c->GetCenterX(), c->GetCenterY(), c->GetRadius(), ring);
    polygon->GetPoints()->SetPoints(ring.GetPoints(), ring.GetCount());
    // The result of the call is dropped and polygon itself returned, so the scaling has to work in
    // place.
    polygon->CPoly::Scale(cx, cy, kx, ky);
    return polygon;
  }
  c->Scale(cx, cy, kx, ky);
  DropContour();
  return this;
}

CGeoType* CAreaCircle::Symmetric(TCoord x1, TCoord y1, TCoord x2, TCoord y2) { return TCircleShape<CAreaCircle>::Symmetric(*this, x1, y1, x2, y2); }

bool CAreaCircle::ConvertToProjection(CAnyProjection* from, CAnyProjection* to, CGeoType* target) { return TCircleShape<CAreaCircle>::ConvertToProjection(*this, from, to, target); }

// --- zones, bounds, tests ---

CGeoType* CAreaCircle::CreateBufferZone(int32_t d, int32_t) {
  // Gives a new circle with the same centre, or null when no valid one exists; this object does
  // not change. The sum is made in 64 bits, so a large d cannot overflow it before the limit is
  // checked.
  CCircle* c = GetCircle();
  if (!c) return nullptr;
  const int64_t r = c->GetRadius();
  if (d >= 0) {
    // With radius 32000 a distance of 700 gives 32700 and goes on to the bounds check, while 800
    // gives 32800 and is refused.
    if (r + d > 32767) return nullptr;
    const auto grown = static_cast<int32_t>(r + d);
    if (!CPoint::CheckPointBounds(c->GetCenterX(), c->GetCenterY(), grown, grown)) return nullptr;
    return new CAreaCircle(c->GetCenterX(), c->GetCenterY(), grown);
  }
  // A negative distance shrinks the circle, and something must remain: radius 100 with -30 gives
  // 70, with -100 it gives null. Widening before the negation keeps the lowest 32-bit value from
  // overflowing.
  if (-static_cast<int64_t>(d) < r) return new CAreaCircle(c->GetCenterX(), c->GetCenterY(), static_cast<int32_t>(r + d));
  return nullptr;
}

bool CAreaCircle::GetMbr(CRect& rect) {
  if (CCircle* c = GetCircle()) return c->GetMbr(rect);
  return CPoly::GetMbr(rect);
}

// Answers true on both paths. The box comes from the centre and radius, so no contour is needed;
// the vertices serve only when there is no circle.
bool CAreaCircle::GetMbr(TRect& r) {
  if (CCircle* c = GetCircle()) {
    CCircle::CalculateMbr(c->GetCenterX(), c->GetCenterY(), c->GetRadius(), r.MinX, r.MinY, r.MaxX, r.MaxY);
    return true;
  }
  GetPoints()->GetMbr(r);
  return true;
}

// True from the base class means the painting is already dealt with. Otherwise the circle draws
// itself, not its contour.
bool CAreaCircle::DoPaint(CCanvas* canvas, TDrawParams* params) {
  if (CGeoType::DoPaint(canvas, params)) return true;
  if (CCircle* c = GetCircle()) c->DoPaint(canvas, params);
  return true;
}

void CAreaCircle::CheckSelf(CCanvas* canvas, TDrawParams* params) {
  if (!params) return;
  PrepareCheck(canvas, params);
  CCircle* c = GetCircle();
  if (!c) return;
  TCoord minX = 0, minY = 0, maxX = 0, maxY = 0;
  CCircle::CalculateMbr(c->GetCenterX(), c->GetCenterY(), c->GetRadius(), minX, minY, maxX, maxY);
  const TCoord x = c->GetCenterX(), y = c->GetCenterY();
  switch (params->m_CheckMode) {
    // A circle has no corners to mark, so the marks go to the centre and the four points where it
    // touches its box.
    case cmVertices:
      CheckPoint(canvas, x, y, false);
      CheckPoint(canvas, minX, y, false);
      CheckPoint(canvas, maxX, y, false);
      CheckPoint(canvas, x, maxY, false);
      CheckPoint(canvas, x, minY, false);
      break;
    case cmFrame:
      DrawCheckFrame(canvas, CRect(minX, minY, maxX, maxY));
      break;
    case cmRedraw:
      CPoly::CheckSelf(canvas, params);
      break;
  }
}

bool CAreaCircle::IsIntersect(CGeoType* other, TIntersect* kind) {
  CCircle* c = GetCircle();
  if (!c || !other) return false;
  // Only the low 16 bits tell the kind, and each cast below relies on them.
  switch (other->GetType() & 0xffff) {
    case kArea:
      return c->DoIsIntersect(static_cast<CPolygon*>(other), kind);
    case kAreaCircle: {
      CCircle* o = static_cast<CAreaCircle*>(other)->GetCircle();
      return o && c->DoIsIntersect(o, kind);
    }
    case kLine:
      return c->DoIsIntersect(static_cast<CPolyline*>(other), kind);
    case kLineCircle: {
      CCircle* o = static_cast<CLineCircle*>(other)->GetCircle();
      return o && c->DoIsIntersect(o, kind);
    }
    case kPoint: {
      auto* p = static_cast<CGeoPoint*>(other);
      return c->DoIsIntersect(p->GetX(), p->GetY(), kind, true);
    }
    case kDirectedPoint: {
      TCoord x = 0, y = 0;
      static_cast<CDirectedPoint*>(other)->GetPoint(x, y);
      return c->DoIsIntersect(x, y, kind, true);
    }
    default: {
      // The other object is asked with the roles exchanged, so its answer has to be turned round.
      // It must be able to answer for a circle itself; handing the question back would make the
      // two call each other without end.
      const bool answer = other->IsIntersect(this, kind);
      // The second test must be an else: two separate ones would turn itInside into itContain and
      // straight back.
      if (kind && *kind == itInside)
        *kind = itContain;
      else if (kind && *kind == itContain)
        *kind = itInside;
      return answer;
    }
  }
}

// There are no vertices of its own to thin out. Callers must expect true together with a null
// result.
bool CAreaCircle::Generalize(double, CPtr<CGeoType>& result) {
  result = nullptr;
  return true;
}

// A circle cannot cross itself, so the test comes down to having a circle with a radius of at
// least 1.
bool CAreaCircle::SelfIntersectionTest() {
  CCircle* c = GetCircle();
  if (!c || c->GetRadius() < 1) {
    RunError(static_cast<TErrorType>(5), u"Error - invalid circle radius. <CAreaCircle::SelfIntersectionTest>", this);
    return false;
  }
  return true;
}

bool CAreaCircle::IsInside(TCoord x, TCoord y, bool* onBoundary) {
  if (onBoundary) *onBoundary = false;
  CCircle* c = GetCircle();
  if (!c) return false;
  const double dx = static_cast<double>(x) - c->GetCenterX(), dy = static_cast<double>(y) - c->GetCenterY();
  // The distance is rounded to the nearest whole unit before comparing. With radius 10 the offset
  // (7, 7) is 9.90, becomes 10 and lies on the boundary; (8, 7) is 10.63, becomes 11 and is
  // outside.
  const auto d = static_cast<int64_t>(std::sqrt(dx * dx + dy * dy) + 0.5);
  if (d > c->GetRadius()) return false;
  if (d == c->GetRadius() && onBoundary) *onBoundary = true;
  return true;
}

// Measured to the circumference, from either side: with radius 10 around the origin, the point (3,
// 4) gives |5 - 10| = 5 and the centre gives 10. Without a circle the answer is 0.
double CAreaCircle::Distance(TCoord x, TCoord y) {
  CCircle* c = GetCircle();
  if (!c) return 0;
  return std::fabs(CPoly::Distance(c->GetCenterX(), c->GetCenterY(), x, y) - c->GetRadius());
}

// Makes a new polygon on each call; it stays empty when there is no circle.
CPoly* CAreaCircle::ToPolygon(bool) {
  auto* polygon = new CPolygon;
  if (CCircle* c = GetCircle()) {
    CPoints ring(false);
    FromCircle(c->GetCenterX(), c->GetCenterY(), c->GetRadius(), ring);
    polygon->GetPoints()->SetPoints(ring.GetPoints(), ring.GetCount());
  }
  return polygon;
}

// --- refused edits ---

bool CAreaCircle::Insert(TCoord, TCoord, int32_t, int32_t&) {
  // The vertices follow from the circle, so none can be changed alone. The refused edits report an
  // error and leave the shape as it is; ToPolygon gives a shape with vertices of its own.
  Refuse(u"Circle don't support this operation. <CAreaCircle::Insert>");
  return false;
}

void CAreaCircle::Insert(int32_t, TCoord, TCoord) { Refuse(u"Circle don't support this operation. <CAreaCircle::Insert>"); }

bool CAreaCircle::Delete(int32_t, int32_t) {
  // Unlike its neighbours, this overload raises an exception through the client and does not go
  // through Refuse.
  CClient::RaiseException(this, 1014u, u"notify.CAreaCircle.Delete - Abstract class error.");
  return false;
}

void CAreaCircle::Delete(int32_t) { Refuse(u"Circle don't support this operation. <CAreaCircle::Delete>"); }

bool CAreaCircle::MoveVertex(int32_t, int32_t, uint32_t, int32_t) {
  Refuse(u"Circle don't support this operation. <CAreaCircle::MoveVertex>");
  return false;
}

bool CAreaCircle::Find(TCoord, TCoord, int32_t&, int32_t) {
  Refuse(u"Circle don't support this operation. <CAreaCircle::Find>");
  return false;
}

void CAreaCircle::Append(TCoord, TCoord) { Refuse(u"Circle don't support this operation. <CAreaCircle::Append>"); }

bool CAreaCircle::SetGap(TCoord, TCoord, int32_t, int32_t) {
  Refuse(u"Circle don't support this operation. <CAreaCircle::SetGap>");
  return false;
}

}  // namespace gnx

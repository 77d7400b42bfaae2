/*
 * Treats the outline of a circle as a line geometry. Bounds, distance, hit tests and intersections
 * are worked out from the centre and radius in m_Circle, while copying, storage, moving, rotation,
 * mirroring and projection go through TCircleShape. After a change to the circle, DropContour must
 * run so that the stored contour of the old one is not reused. Where a circle cannot express the
 * result, as with uneven scaling or cutting by an area, ToPolygon supplies an ordinary polyline.
 * Vertex edits are refused.
 */
#include "gnxgeo/line_circle.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "geotypes/canvas_access.h"
#include "geotypes/circle_shape.h"
#include "gnx/client.h"
#include "gnx/stream.h"
#include "gnxgeo/area_circle.h"
#include "gnxgeo/complex_area.h"
#include "gnxgeo/geo_point.h"
#include "gnxgeo/polygon.h"
#include "gnxgraphics/point.h"
#include "gnxgraphics/rect.h"

namespace gnx {
namespace {

// Rounds to the nearest whole number from zero upwards: 2.4 gives 2 and 2.5 gives 3. Negative
// values differ (-1.7 gives -1), so pass it lengths.
int64_t Nearest(double v) { return static_cast<int64_t>(std::trunc(v + 0.5)); }

void AddPoint(CArray<CGeoPoint>& points, double x, double y) { points.Append(new CGeoPoint(ToCoord(x), ToCoord(y))); }

}  // namespace

GNX_MEMBER_TABLE(CLineCircle) {
  static const TMemberOffset k[] = {GNX_MEMBER(CLineCircle, m_Circle),
                                    GNX_MEMBER_OTHER_SIZE(CLineCircle, m_CirclePoints)};
  return {k, 2};
}

CLineCircle::CLineCircle() : CLineCircle(0, 0, 0) {}

// The generated contour lives in the inherited vertex array, which no change report
// follows: making it is no change of the value, and the array is never stored.
CLineCircle::CLineCircle(TCoord x, TCoord y, int32_t radius) {
  m_Circle = new CCircle(x, y, radius);
  m_Points.SetAsNotSerializable(true);
}

CLineCircle::~CLineCircle() = default;

CAnyObject* CLineCircle::CreateInstance(bool array) {
  if (array) return new CArray<CLineCircle>;
  return new CLineCircle;
}

void CLineCircle::DropContour() { m_CirclePoints = nullptr; }

void CLineCircle::Refuse(const char16_t* text) { RunError(static_cast<TErrorType>(3), text, this); }

CPoints* CLineCircle::GetPoints() { return TCircleShape<CLineCircle>::GetPoints(*this); }

// --- copies and storage ---

CAnyObject* CLineCircle::Clone(CAnyObject* target) { return TCircleShape<CLineCircle>::Clone(*this, target); }

bool CLineCircle::ObjectToBuffer(CStream* stream) { return TCircleShape<CLineCircle>::ObjectToBuffer(*this, stream); }

uint32_t CLineCircle::GetPreferredSize() { return TCircleShape<CLineCircle>::GetPreferredSize(*this); }

bool CLineCircle::ObjectFromBuffer(CStream* stream) { return TCircleShape<CLineCircle>::ObjectFromBuffer(*this, stream); }

// --- transforms ---

CGeoType* CLineCircle::Move(int32_t dx, int32_t dy) { return TCircleShape<CLineCircle>::Move(*this, dx, dy); }

CGeoType* CLineCircle::Rotate(int32_t x, int32_t y, double angle) {
  // The casts select the TCoord overload; without them the call would match this int32_t version
  // again and recurse without end.
  return Rotate(static_cast<TCoord>(x), static_cast<TCoord>(y), angle);
}

CGeoType* CLineCircle::Scale(int32_t x, int32_t y, double kx, double ky) {
  return Scale(static_cast<TCoord>(x), static_cast<TCoord>(y), kx, ky);
}

CGeoType* CLineCircle::Rotate(TCoord cx, TCoord cy, double degrees) { return TCircleShape<CLineCircle>::Rotate(*this, cx, cy, degrees); }

// Callers must go on with the returned object. Equal factors change the circle in place; unequal
// ones, such as 2 and 1, would make an ellipse, so a new polyline is returned and this circle
// keeps its size.
CGeoType* CLineCircle::Scale(TCoord cx, TCoord cy, double kx, double ky) {
  CCircle* c = GetCircle();
  if (!c) return this;
  if (kx != ky) {
    CPoly* line = ToPolygon(false);
    line->CPoly::Scale(cx, cy, kx, ky);
    return line;
  }
  c->Scale(cx, cy, kx, ky);
  DropContour();
  return this;
}

CGeoType* CLineCircle::Symmetric(TCoord x1, TCoord y1, TCoord x2, TCoord y2) { return TCircleShape<CLineCircle>::Symmetric(*this, x1, y1, x2, y2); }

bool CLineCircle::ConvertToProjection(CAnyProjection* from, CAnyProjection* to, CGeoType* target) { return TCircleShape<CLineCircle>::ConvertToProjection(*this, from, to, target); }

// --- bounds, drawing, tests ---

bool CLineCircle::GetMbr(CRect& rect) {
  if (CCircle* c = GetCircle()) return c->GetMbr(rect);
  return CPoly::GetMbr(rect);
}

bool CLineCircle::GetMbr(TRect& r) {
  if (CCircle* c = GetCircle()) {
    CCircle::CalculateMbr(c->GetCenterX(), c->GetCenterY(), c->GetRadius(), r.MinX, r.MinY, r.MaxX, r.MaxY);
    return true;
  }
  return CPoly::GetMbr(r);
}

bool CLineCircle::DoPaint(CCanvas* canvas, TDrawParams* params) {
  if (CGeoType::DoPaint(canvas, params)) return true;
  CCanvasAccess& a = Canvas();
  const int32_t brush = a.GetBrushType(canvas);
  // The outline is drawn with brush type 0, and the previous type is put back afterwards so that
  // later drawing on this canvas is unaffected.
  a.SetBrushType(canvas, 0);
  if (CCircle* c = GetCircle()) c->DoPaint(canvas, params);
  a.SetBrushType(canvas, brush);
  return true;
}

void CLineCircle::CheckSelf(CCanvas* canvas, TDrawParams* params) {
  if (!params) return;
  PrepareCheck(canvas, params);
  CCircle* c = GetCircle();
  if (!c) return;
  TCoord minX = 0, minY = 0, maxX = 0, maxY = 0;
  CCircle::CalculateMbr(c->GetCenterX(), c->GetCenterY(), c->GetRadius(), minX, minY, maxX, maxY);
  const TCoord x = c->GetCenterX(), y = c->GetCenterY();
  switch (params->m_CheckMode) {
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
      Canvas().SetBrushType(canvas, 0);
      DoPaint(canvas, nullptr);
      break;
  }
}

bool CLineCircle::IsIntersect(CGeoType* other, TIntersect* kind) {
  CCircle* c = GetCircle();
  if (!c || !other) return false;
  switch (other->GetType()) {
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
    default: {
      // Other types are asked with the roles exchanged. Such a type has to handle a line circle
      // itself: if it asked back in the same way, the two calls would repeat without end.
      const bool answer = other->IsIntersect(this, kind);
      // Containment has to be turned round for the caller. The else matters: two separate tests
      // would change itInside to itContain and straight back.
      if (kind && *kind == itInside)
        *kind = itContain;
      else if (kind && *kind == itContain)
        *kind = itInside;
      return answer;
    }
  }
}

bool CLineCircle::Generalize(double, CPtr<CGeoType>& result) {
  // There are no vertices to thin out, so success comes with an empty result; callers must check
  // it for null even after true.
  result = nullptr;
  return true;
}

bool CLineCircle::TopologyTest(int32_t flags) {
  // A circle has no vertices to mend; only its radius can make it invalid.
  if (flags & 0x01) return SelfIntersectionTest();
  return true;
}

bool CLineCircle::SelfIntersectionTest() {
  CCircle* c = GetCircle();
  if (!c || c->GetRadius() < 1) {
    RunError(static_cast<TErrorType>(5), u"Error - invalid circle radius. <CLineCircle::SelfIntersectionTest>", this);
    return false;
  }
  return true;
}

// Inside means on the outline, to within rounding. With centre (0, 0) and radius 5, the point (5,
// 1) is 5.1 away, rounds to 5 and matches; (4, 4) is 5.66 away, rounds to 6 and does not.
bool CLineCircle::IsInside(TCoord x, TCoord y, bool*) {
  CCircle* c = GetCircle();
  if (!c) return false;
  return Nearest(CPoly::Distance(c->GetCenterX(), c->GetCenterY(), x, y)) == c->GetRadius();
}

bool CLineCircle::IsInside(CPolyline* other) {
  if (!other || other->GetType() != kLineCircle) return false;
  CCircle* c = GetCircle();
  CCircle* o = static_cast<CLineCircle*>(other)->GetCircle();
  return c && o && c->GetCenterX() == o->GetCenterX() && c->GetCenterY() == o->GetCenterY() &&
         c->GetRadius() == o->GetRadius();
}

// Measures to the outline from either side: with radius 10, a point 4 from the centre is 6 away
// and one 13 from it is 3 away. A missing circle gives 0.
double CLineCircle::Distance(TCoord x, TCoord y) {
  CCircle* c = GetCircle();
  if (!c) return 0;
  return std::fabs(CPoly::Distance(c->GetCenterX(), c->GetCenterY(), x, y) - c->GetRadius());
}

CPoly* CLineCircle::ToPolygon(bool) {
  auto* line = new CPolyline;
  if (CCircle* c = GetCircle()) {
    CPoints chain(false);
    FromCircle(c->GetCenterX(), c->GetCenterY(), c->GetRadius(), chain);
    line->GetPoints()->SetPoints(chain.GetPoints(), chain.GetCount());
  }
  return line;
}

// --- set operations and zones ---

CGeoType* CLineCircle::DoIntersect(CPolygon* area, bool outside) {
  TIntersect kind = itNone;
  // Without an intersection the circle counts as wholly outside the area: the outside part is a
  // full copy, the inside part null.
  if (!area || !IsIntersect(area, &kind)) return outside ? static_cast<CGeoType*>(Clone(nullptr)) : nullptr;
  CPtr<CPoly> chain(ToPolygon(false));
  return static_cast<CPolyline*>(chain.Get())->DoIntersect(area, outside);
}

CGeoType* CLineCircle::CreateBufferBandZone(int32_t radius, int32_t halfBand, int32_t) {
  CCircle* c = GetCircle();
  if (!c || radius < 1 || halfBand < 0) return nullptr;
  const int64_t r = c->GetRadius();
  // The band reaches w to either side of the outline: a circle of radius 100 with radius 20 and
  // halfBand 5 gets an outer circle of 125 and an inner one of 75. The 64-bit sum cannot overflow
  // before the limit check.
  const int64_t w = static_cast<int64_t>(radius) + halfBand;
  if (r + w > 32767) return nullptr;
  const auto outer = static_cast<int32_t>(r + w);
  if (!CPoint::CheckPointBounds(c->GetCenterX(), c->GetCenterY(), outer, outer)) return nullptr;
  // A band as wide as the circle leaves no hole: the whole disc.
  if (w >= r) return new CAreaCircle(c->GetCenterX(), c->GetCenterY(), outer);
  auto* band = new CComplexArea;
  band->GetPolygons()->DoAppend(new CAreaCircle(c->GetCenterX(), c->GetCenterY(), outer));
  band->GetPolygons()->DoAppend(new CAreaCircle(c->GetCenterX(), c->GetCenterY(), static_cast<int32_t>(r - w)));
  return band;
}

// Appends to both arrays without clearing them and returns whether something was found. Coinciding
// circles give an entry in lines; other contacts are reported as points.
bool CLineCircle::Intersect(CPolyline* other, CArray<CPolyline>& lines, CArray<CGeoPoint>& points) {
  CCircle* c = GetCircle();
  if (!c || !other) return false;
  if (other->GetType() == kLineCircle) {
    CCircle* o = static_cast<CLineCircle*>(other)->GetCircle();
    if (!o) return false;
    const double x1 = c->GetCenterX(), y1 = c->GetCenterY(), r1 = c->GetRadius();
    const double x2 = o->GetCenterX(), y2 = o->GetCenterY(), r2 = o->GetRadius();
    const double dx = x2 - x1, dy = y2 - y1;
    const double d = std::sqrt(dx * dx + dy * dy);
    // Equal centres are settled first, because the tangent formulas below divide by the difference
    // of the radii, which is 0 for identical circles.
    if (dx == 0 && dy == 0) {
      if (r1 != r2) return false;
      lines.Append(static_cast<CPolyline*>(Clone(nullptr)));
      return true;
    }
    // This circle lies within the other, so they share at most a touching point. Centres (0, 0)
    // and (5, 0) with radii 5 and 10 give r1 + d = r2 and x = 5 - 5 * 10 / 5 = -5.
    if (Nearest(r2) >= Nearest(r1 + d)) {
      if (Nearest(r1 + d) != Nearest(r2)) return false;
      AddPoint(points, x2 - dx * r2 / (r2 - r1), y2 - dy * r2 / (r2 - r1));
      return true;
    }
    if (Nearest(r1) >= Nearest(r2 + d)) {
      if (Nearest(r2 + d) != Nearest(r1)) return false;
      AddPoint(points, x2 + dx * r2 / (r1 - r2), y2 + dy * r2 / (r1 - r2));
      return true;
    }
    if (Nearest(d) == Nearest(r1 + r2)) {
      AddPoint(points, x1 + dx * r1 / (r1 + r2), y1 + dy * r1 / (r1 + r2));
      return true;
    }
    if (Nearest(d) > Nearest(r1 + r2)) return false;
    const double d2 = d * d;
    const double k = (r1 * r1 + d2 - r2 * r2) / 2;
    // The crossings, relative to this centre, have x = (k * dx plus or minus h) / d2. Centres (0,
    // 0) and (0, 6) with radii 5 give k = 18, h = 6 * 24 = 144 and x = 4 or -4. The clamp keeps a
    // slightly negative value from making the root NaN.
    const double h = dy == 0 ? 0 : std::fabs(dy) * std::sqrt(std::max(0.0, r1 * r1 * d2 - k * k));
    // Centres on one horizontal line give a single x with both signs of y: (0, 0) and (6, 0) with
    // radii 5 cross at (3, 4) and (3, -4).
    if (h == 0) {
      const double x = k * dx / d2;
      const double y = std::sqrt(std::max(0.0, r1 * r1 - x * x));
      AddPoint(points, x1 + x, y1 + y);
      AddPoint(points, x1 + x, y1 - y);
      return true;
    }
    for (const double sign : {1.0, -1.0}) {
      const double x = (k * dx + sign * h) / d2;
      const double y0 = std::sqrt(std::max(0.0, r1 * r1 - x * x));
      // Of the two y values this circle has at x, the crossing is the one that better satisfies
      // the other circle's equation: at x = 4 above, y = 3 has error 0 and y = -3 has 72.
      const double up = std::fabs(r2 * r2 - (x - dx) * (x - dx) - (y0 - dy) * (y0 - dy));
      const double down = std::fabs(r2 * r2 - (x - dx) * (x - dx) - (-y0 - dy) * (-y0 - dy));
      AddPoint(points, x1 + x, y1 + (up < down ? y0 : -y0));
    }
    return true;
  }
  CRect mine, theirs;
  GetMbr(mine);
  if (!other->GetMbr(theirs) ||
      !mine.IsIntersect(theirs.GetMinX(), theirs.GetMinY(), theirs.GetMaxX(), theirs.GetMaxY()))
    return false;
  CPoints* chain = other->GetPoints();
  const TPoint* p = chain->GetPoints();
  bool added = false;
  for (uint32_t i = 1; i < chain->GetCount(); ++i) {
    if (p[i - 1] == p[i]) continue;
    TCoord ax = 0, ay = 0, bx = 0, by = 0;
    const int32_t n = c->IntersectSegment(p[i - 1].x, p[i - 1].y, p[i].x, p[i].y, ax, ay, bx, by, nullptr);
    // n tells how many of the two output points are filled; equal points from neighbouring
    // segments are not merged here.
    if (n >= 1) points.Append(new CGeoPoint(ax, ay));
    if (n == 2) points.Append(new CGeoPoint(bx, by));
    added = added || n > 0;
  }
  return added;
}

// --- refused edits ---

bool CLineCircle::Insert(TCoord, TCoord, int32_t, int32_t&) {
  // The contour is derived from the circle, so there is no vertex of its own to edit; index stays
  // unwritten.
  Refuse(u"Circle don't support this operation. <CLineCircle::Insert>");
  return false;
}

void CLineCircle::Insert(int32_t, TCoord, TCoord) { Refuse(u"Circle don't support this operation. <CLineCircle::Insert>"); }

bool CLineCircle::Delete(int32_t, int32_t) {
  CClient::RaiseException(this, 1013u, u"notify.CLineCircle.Delete - Circle didn't support this operation.");
  return false;
}

void CLineCircle::Delete(int32_t) { Refuse(u"Circle don't support this operation. <CLineCircle::Delete>"); }

bool CLineCircle::MoveVertex(int32_t, int32_t, uint32_t, int32_t) {
  Refuse(u"Circle don't support this operation. <CLineCircle::MoveVertex>");
  return false;
}

bool CLineCircle::Find(TCoord, TCoord, int32_t&, int32_t) {
  Refuse(u"Circle don't support this operation. <CLineCircle::Find>");
  return false;
}

void CLineCircle::Append(TCoord, TCoord) { Refuse(u"Circle don't support this operation. <CLineCircle::Append>"); }

bool CLineCircle::SetGap(TCoord, TCoord, int32_t, int32_t) {
  Refuse(u"Circle don't support this operation. <CLineCircle::SetGap>");
  return false;
}

}  // namespace gnx

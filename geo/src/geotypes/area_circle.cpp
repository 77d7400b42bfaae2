#include "gnx/area_circle.h"

#include <cmath>
#include <typeinfo>

#include "gnx/array.h"
#include "gnx/client.h"
#include "gnx/directed_point.h"
#include "gnx/geo_point.h"
#include "gnx/line_circle.h"
#include "gnx/point.h"
#include "gnx/polyline.h"
#include "gnx/rect.h"
#include "gnx/stream.h"

namespace gnx {

GNX_MEMBER_TABLE(CAreaCircle) {
  static const TMemberOffset k[] = {GNX_MEMBER(CAreaCircle, m_Circle),
                                    GNX_MEMBER_OTHER_SIZE(CAreaCircle, m_CirclePoints)};
  return {k, 2};
}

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

void CAreaCircle::DropContour() { m_CirclePoints = nullptr; }

void CAreaCircle::Refuse(const char16_t* text) { RunError(static_cast<TErrorType>(3), text, this); }

CPoints* CAreaCircle::GetPoints() {
  if (!m_CirclePoints) {
    m_Points.Clear();
    if (CCircle* c = GetCircle()) FromCircle(c->GetCenterX(), c->GetCenterY(), c->GetRadius(), m_Points);
    m_CirclePoints = &m_Points;
  }
  return m_CirclePoints;
}

// --- copies and storage ---

CAnyObject* CAreaCircle::Clone(CAnyObject* target) {
  CCircle* c = GetCircle();
  if (target && typeid(*target) == typeid(*this)) {
    auto* into = static_cast<CAreaCircle*>(target);
    if (into == this) return this;
    if (c) {
      CCircle* t = into->m_Circle.Get();
      t->SetCenter(c->GetCenterX(), c->GetCenterY());
      // A radius below 1, which SetRadius refuses, is copied with a circle of its own.
      if (c->GetRadius() >= 1)
        t->SetRadius(c->GetRadius());
      else if (t->GetRadius() != c->GetRadius())
        into->m_Circle = new CCircle(c->GetCenterX(), c->GetCenterY(), c->GetRadius());
    }
    into->DropContour();
    return into;
  }
  return c ? new CAreaCircle(c->GetCenterX(), c->GetCenterY(), c->GetRadius()) : new CAreaCircle;
}

bool CAreaCircle::ObjectToBuffer(CStream* stream) {
  if (!m_Circle.ObjectToBuffer(stream)) return false;
  if (!CGeoType::ObjectToBuffer(stream)) return false;
  // The vertex array of the form stays empty: the contour is made from the circle.
  CPoints empty(false);
  return empty.ObjectToBuffer(stream);
}

uint32_t CAreaCircle::GetPreferredSize() {
  CPoints empty(false);
  return CGeoType::GetPreferredSize() + empty.GetPreferredSize() + 8;
}

bool CAreaCircle::ObjectFromBuffer(CStream* stream) {
  // The reference and the whole vertex form must be there before anything changes.
  const uint32_t start = stream->GetPosition();
  uint32_t length = 0;
  bool whole = stream->GetRemaining() >= 8;
  if (whole) {
    stream->Seek(start + 8);
    whole = stream->ReadU32(length) && stream->GetRemaining() >= static_cast<uint64_t>(length) + 8;
  }
  stream->Seek(start);
  if (!whole) return false;
  if (!m_Circle.ObjectFromBuffer(stream)) return false;
  DropContour();
  const bool read = CPoly::ObjectFromBuffer(stream);
  m_Points.Clear();
  return read;
}

// --- transforms: the circle changes, the contour is made again ---

CGeoType* CAreaCircle::Move(int32_t dx, int32_t dy) {
  if (CCircle* c = GetCircle()) c->Move(dx, dy);
  DropContour();
  return this;
}

CGeoType* CAreaCircle::Rotate(int32_t x, int32_t y, double angle) {
  return Rotate(static_cast<TCoord>(x), static_cast<TCoord>(y), angle);
}

CGeoType* CAreaCircle::Scale(int32_t x, int32_t y, double kx, double ky) {
  return Scale(static_cast<TCoord>(x), static_cast<TCoord>(y), kx, ky);
}

CGeoType* CAreaCircle::Rotate(TCoord cx, TCoord cy, double degrees) {
  if (CCircle* c = GetCircle()) c->Rotate(cx, cy, degrees);
  DropContour();
  return this;
}

CGeoType* CAreaCircle::Scale(TCoord cx, TCoord cy, double kx, double ky) {
  CCircle* c = GetCircle();
  if (!c) return this;
  if (kx != ky) {
    auto* polygon = new CPolygon;
    CPoints ring(false);
    FromCircle(c->GetCenterX(), c->GetCenterY(), c->GetRadius(), ring);
    polygon->GetPoints()->SetPoints(ring.GetPoints(), ring.GetCount());
    polygon->CPoly::Scale(cx, cy, kx, ky);
    return polygon;
  }
  c->Scale(cx, cy, kx, ky);
  DropContour();
  return this;
}

CGeoType* CAreaCircle::Symmetric(TCoord x1, TCoord y1, TCoord x2, TCoord y2) {
  if (CCircle* c = GetCircle()) c->Symmetric(x1, y1, x2, y2);
  DropContour();
  return this;
}

bool CAreaCircle::ConvertToProjection(CAnyProjection* from, CAnyProjection* to, CGeoType* target) {
  CCircle* c = GetCircle();
  if (!c) return true;
  if (target && typeid(*target) == typeid(*this)) {
    auto* into = static_cast<CAreaCircle*>(target);
    c->ConvertToProjection(from, to, into->m_Circle.Get());
    into->DropContour();
    return true;
  }
  c->ConvertToProjection(from, to, nullptr);
  DropContour();
  return true;
}

// --- zones, bounds, tests ---

CGeoType* CAreaCircle::CreateBufferZone(int32_t d, int32_t) {
  CCircle* c = GetCircle();
  if (!c) return nullptr;
  const int64_t r = c->GetRadius();
  if (d >= 0) {
    if (r + d > 32767) return nullptr;
    const auto grown = static_cast<int32_t>(r + d);
    if (!CPoint::CheckPointBounds(c->GetCenterX(), c->GetCenterY(), grown, grown)) return nullptr;
    return new CAreaCircle(c->GetCenterX(), c->GetCenterY(), grown);
  }
  if (-static_cast<int64_t>(d) < r) return new CAreaCircle(c->GetCenterX(), c->GetCenterY(), static_cast<int32_t>(r + d));
  return nullptr;
}

bool CAreaCircle::GetMbr(CRect& rect) {
  if (CCircle* c = GetCircle()) return c->GetMbr(rect);
  return CPoly::GetMbr(rect);
}

bool CAreaCircle::GetMbr(TRect& r) {
  if (CCircle* c = GetCircle()) {
    CCircle::CalculateMbr(c->GetCenterX(), c->GetCenterY(), c->GetRadius(), r.MinX, r.MinY, r.MaxX, r.MaxY);
    return true;
  }
  GetPoints()->GetMbr(r);
  return true;
}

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
      const bool answer = other->IsIntersect(this, kind);
      if (kind && *kind == itInside)
        *kind = itContain;
      else if (kind && *kind == itContain)
        *kind = itInside;
      return answer;
    }
  }
}

bool CAreaCircle::Generalize(double, CPtr<CGeoType>& result) {
  result = nullptr;
  return true;
}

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
  const auto d = static_cast<int64_t>(std::sqrt(dx * dx + dy * dy) + 0.5);
  if (d > c->GetRadius()) return false;
  if (d == c->GetRadius() && onBoundary) *onBoundary = true;
  return true;
}

double CAreaCircle::Distance(TCoord x, TCoord y) {
  CCircle* c = GetCircle();
  if (!c) return 0;
  return std::fabs(CPoly::Distance(c->GetCenterX(), c->GetCenterY(), x, y) - c->GetRadius());
}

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
  Refuse(u"Circle don't support this operation. <CAreaCircle::Insert>");
  return false;
}

void CAreaCircle::Insert(int32_t, TCoord, TCoord) { Refuse(u"Circle don't support this operation. <CAreaCircle::Insert>"); }

bool CAreaCircle::Delete(int32_t, int32_t) {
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

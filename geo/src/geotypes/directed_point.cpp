/*
 * Keeps a map point with an icon, a direction and a scale ratio, and draws the icon so that its
 * pivot lands on the point. Painting works on a clone of the icon: the clone is shifted by the
 * pivot, moved to the point and turned, then drawn either in map units with a limited scale factor
 * or directly in screen units, as m_IsScaled decides. Relations and bounds look at the reference
 * point alone, never at the icon's extent. Setters and transforms change the fields under a
 * CModificator.
 */
#include "gnxgeo/directed_point.h"

#include <cmath>
#include <typeinfo>

#include "geotypes/canvas_access.h"
#include "gnx/message.h"
#include "gnx/modificator.h"
#include "gnx/ptr.h"
#include "gnx/stream.h"
#include "gnxgeo/any_projection.h"
#include "gnxgeo/area_circle.h"
#include "gnxgeo/geo_object.h"
#include "gnxgeo/geo_point.h"
#include "gnxgraphics/point.h"
#include "gnxgraphics/rect.h"
#include "gnxgraphics/scaler.h"

namespace gnx {
namespace {

constexpr int32_t kPointCodeMessage = 20211;
// The numbers read directly take 4*2 + 2*4 + 1 = 17 bytes; the other 8 leave room for the icon
// pointer's part.
constexpr uint32_t kStoredBytes = 25;

}  // namespace

// The direction is held in tenths of a degree, so 12.5 is stored as 125; the scale ratio is held
// as a whole number of 1/kUnitRatio steps, with the rest cut off.
CDirectedPoint::CDirectedPoint(TCoord x, TCoord y, CGeoObject* icon, double direction, double scaleRatio,
                               TCoord pivotX, TCoord pivotY)
    : m_ReferenceX(x),
      m_ReferenceY(y),
      m_PivotX(pivotX),
      m_PivotY(pivotY),
      m_Direction(ToLong(direction * 10)),
      m_ScaleRatio(TruncToLong(scaleRatio * kUnitRatio)),
      m_IsScaled(false) {
  if (icon) m_Icon = icon;
}

void CDirectedPoint::SetPoint(TCoord x, TCoord y) {
  CModificator guard(this);
  m_ReferenceX = x;
  m_ReferenceY = y;
}

void CDirectedPoint::SetPivotPoint(TCoord x, TCoord y) {
  CModificator guard(this);
  m_PivotX = x;
  m_PivotY = y;
}

void CDirectedPoint::SetDirection(double degrees) {
  const auto v = static_cast<int64_t>(RoundHalfAway(degrees * 10));
  // The comparison comes before the reduction to one turn, and an equal value returns without a
  // modification. Setting 370 gives 3700, stored as 100.
  if (v == m_Direction) return;
  CModificator guard(this);
  // The remainder keeps its sign: -450 degrees gives -4500 and is stored as -900, so readers must
  // accept negative directions.
  m_Direction = static_cast<int32_t>(v % 3600);
}

void CDirectedPoint::SetScaleRatio(double ratio) {
  const int32_t v = TruncToLong(ratio * kUnitRatio);
  if (v == m_ScaleRatio) return;
  CModificator guard(this);
  m_ScaleRatio = v;
}

CGeoObject* CDirectedPoint::GetIcon() { return m_Icon.IsExist() ? m_Icon.Get() : nullptr; }

void CDirectedPoint::SetIcon(CGeoObject* icon) {
  CModificator guard(this);
  m_Icon = icon;
}

// An empty source clears the icon, so that a reused target does not keep the one it had.
void CDirectedPoint::TakeIconOf(CDirectedPoint& o) {
  if (o.m_Icon.IsExist())
    m_Icon = o.m_Icon;
  else
    m_Icon = nullptr;
}

// Gives 1/r, where r is the own ratio held between half and twice the map ratio. With an own ratio
// of 1000, a map at 1500 leaves r at 1000, a map at 5000 (q = 5) gives r = 2500, and a map at 200
// (q = 0.2) gives r = 400.
double CDirectedPoint::GetIconFactor(double mapRatio) const {
  double r = GetScaleRatio();
  if (r <= 0) return 1.0;  // a ratio read from a damaged form has no size to keep
  const double q = mapRatio / r;
  if (q > 2.0) r = mapRatio / 2.0;
  if (q < 0.5) r = mapRatio / 0.5;
  return 1.0 / r;
}

// --- kernel slots ---

CAnyObject* CDirectedPoint::Clone(CAnyObject* target) {
  // The target is reused only when its dynamic type is exactly this one; otherwise it is left
  // alone and a new object is returned.
  CDirectedPoint* copy =
      target && typeid(*target) == typeid(*this) ? static_cast<CDirectedPoint*>(target) : new CDirectedPoint;
  if (copy == this) return copy;
  copy->SetPoint(m_ReferenceX, m_ReferenceY);
  copy->SetPivotPoint(m_PivotX, m_PivotY);
  copy->SetDirection(GetDirection());
  copy->SetScaleRatio(GetScaleRatio());
  CModificator guard(copy);
  copy->TakeIconOf(*this);
  copy->m_IsScaled = m_IsScaled;
  return copy;
}

// The order and widths here must match ObjectFromBuffer. A negative coordinate survives the
// unsigned form: -1 is written as 65535 and cast back to -1.
bool CDirectedPoint::ObjectToBuffer(CStream* stream) {
  for (TCoord v : {m_ReferenceX, m_ReferenceY, m_PivotX, m_PivotY}) stream->WriteU16(static_cast<uint16_t>(v));
  stream->WriteI32(m_Direction);
  stream->WriteI32(m_ScaleRatio);
  m_Icon.ObjectToBuffer(stream);
  stream->WriteU8(m_IsScaled ? 1 : 0);
  return CGeoType::ObjectToBuffer(stream);
}

bool CDirectedPoint::ObjectFromBuffer(CStream* stream) {
  // The whole form must be there before anything is taken from it.
  if (stream->GetRemaining() < kStoredBytes) return false;
  uint16_t v[4] = {};
  for (uint16_t& value : v) stream->ReadU16(value);
  int32_t direction = 0, ratio = 0;
  stream->ReadI32(direction);
  stream->ReadI32(ratio);
  // The numbers are still in locals here, so a failed icon read leaves the point's own numbers as
  // they were.
  if (!m_Icon.ObjectFromBuffer(stream)) return false;
  uint8_t scaled = 0;
  stream->ReadU8(scaled);
  m_ReferenceX = static_cast<TCoord>(v[0]);
  m_ReferenceY = static_cast<TCoord>(v[1]);
  m_PivotX = static_cast<TCoord>(v[2]);
  m_PivotY = static_cast<TCoord>(v[3]);
  m_Direction = direction;
  m_ScaleRatio = ratio;
  m_IsScaled = scaled != 0;
  return CGeoType::ObjectFromBuffer(stream);
}

bool CDirectedPoint::DoMessage(CMessage* message) {
  if (message->GetCode() == kPointCodeMessage) {
    // x goes to the upper 16 bits and y is added, not masked in, so a negative y borrows from x:
    // (2, -1) gives 131071, not 2 in the upper half.
    const auto sum = static_cast<uint32_t>(static_cast<int64_t>(m_ReferenceX) * 65536 + m_ReferenceY);
    message->SetResult(static_cast<int32_t>(sum));
    // The base still sees the message; the point's own answer is that it was handled,
    // so that the result reaches the sender.
    CGeoType::DoMessage(message);
    return true;
  }
  return CGeoType::DoMessage(message);
}

// --- transforms ---

CGeoType* CDirectedPoint::Move(int32_t dx, int32_t dy) {
  CModificator guard(this);
  CPoint::Move(m_ReferenceX, m_ReferenceY, dx, dy);
  return this;
}

CGeoType* CDirectedPoint::Rotate(int32_t x, int32_t y, double angle) {
  // The casts select the TCoord overload; without them this method would call itself without end.
  return Rotate(static_cast<TCoord>(x), static_cast<TCoord>(y), angle);
}

CGeoType* CDirectedPoint::Scale(int32_t x, int32_t y, double kx, double ky) {
  return Scale(static_cast<TCoord>(x), static_cast<TCoord>(y), kx, ky);
}

CGeoType* CDirectedPoint::Rotate(TCoord x, TCoord y, double angle) {
  CModificator guard(this);
  CGeoPoint::Rotate(m_ReferenceX, m_ReferenceY, x, y, angle);
  SetDirection(GetDirection() + angle);
  return this;
}

// Only the icon's ratio changes; the point stays where it is.
CGeoType* CDirectedPoint::Scale(TCoord, TCoord, double sx, double sy) {
  double s = sx;
  // The smaller factor wins, except that a sy of exactly 1 is passed over: (3, 2) gives 2, (3, 1)
  // gives 3.
  if (sx > sy && sy != 1.0) s = sy;
  // A factor of 0 or below has no size to give the icon.
  if (!(s > 0)) return this;
  CModificator guard(this);
  // Dividing enlarges the icon, because its factor is 1/r: a stored 1000 with s = 2 becomes 500.
  // The 0.5 rounds before the cut.
  m_ScaleRatio = TruncToLong(m_ScaleRatio / s + 0.5);
  return this;
}

CGeoType* CDirectedPoint::Symmetric(TCoord x1, TCoord y1, TCoord x2, TCoord y2) {
  CModificator guard(this);
  CGeoPoint::Symmetric(m_ReferenceX, m_ReferenceY, x1, y1, x2, y2);
  // A reflection reverses the sense of turning, so the old direction is subtracted from the axis
  // value instead of added.
  SetDirection(CGeoAngle::GetSymmetryAngle2(x1, y1, x2, y2) - GetDirection());
  return this;
}

// Returns a new circle around the point, or null for a width below 1 or when the bounds check with
// that width fails.
CGeoType* CDirectedPoint::CreateBufferZone(int32_t width, int32_t) {
  if (width < 1) return nullptr;
  if (!CPoint::CheckPointBounds(m_ReferenceX, m_ReferenceY, width, width)) return nullptr;
  return new CAreaCircle(m_ReferenceX, m_ReferenceY, width);
}

bool CDirectedPoint::GetMbr(TRect& r) {
  r.Set(m_ReferenceX, m_ReferenceY, m_ReferenceX, m_ReferenceY);
  return true;
}

bool CDirectedPoint::GetMbr(CRect& rect) {
  rect.SetValue(m_ReferenceX, m_ReferenceY, m_ReferenceX, m_ReferenceY, false);
  return true;
}

// --- drawing ---

CGeoObject* CDirectedPoint::PlacedIcon(CCanvas* canvas) {
  CGeoObject* icon = GetIcon();
  if (!icon) return nullptr;
  // 1.
  auto* copy = static_cast<CGeoObject*>(icon->Clone(new CGeoObject));
  // The pivot goes to the origin first and then onto the reference point, so the later turn and
  // scaling about that point leave it fixed. With pivot (5, 5) and reference (100, 200), an icon
  // vertex (7, 5) becomes (2, 0), then (102, 200).
  copy->Move(-static_cast<int32_t>(m_PivotX), -static_cast<int32_t>(m_PivotY));
  // 2.-3.
  CScaler* scaler = Canvas().GetScaler(canvas);
  const double mapRatio = scaler ? static_cast<double>(scaler->GetRatio()) : 1.0;
  const double s = GetIconFactor(mapRatio);
  // 4.
  copy->Move(m_ReferenceX, m_ReferenceY);
  copy->Rotate(static_cast<int32_t>(m_ReferenceX), static_cast<int32_t>(m_ReferenceY), GetDirection());
  copy->Scale(static_cast<int32_t>(m_ReferenceX), static_cast<int32_t>(m_ReferenceY), s, s);
  return copy;
}

bool CDirectedPoint::DoPaint(CCanvas* canvas, TDrawParams* params) {
  // 1.
  if (CGeoType::DoPaint(canvas, params)) return true;
  // 2.
  if (!m_IsScaled) return DoPaintNotScaled(canvas);
  // 3.
  CAnyPtr copy(PlacedIcon(canvas));
  if (auto* placed = static_cast<CGeoObject*>(copy.DoGetInstance())) placed->DoPaint(canvas, params);
  copy.Remove();
  return true;
}

bool CDirectedPoint::DoPaintNotScaled(CCanvas* canvas) {
  CGeoObject* icon = GetIcon();
  if (!icon) return true;
  CCanvasAccess& c = Canvas();
  // 1.
  CAnyPtr hold(icon->Clone(new CGeoObject));
  auto* copy = static_cast<CGeoObject*>(hold.DoGetInstance());
  copy->Move(-static_cast<int32_t>(m_PivotX), -static_cast<int32_t>(m_PivotY));
  // 2. Without a scaler the map point is the screen point.
  int32_t sx = m_ReferenceX, sy = m_ReferenceY;
  // The point is mapped before the icon is placed, and no scaling follows, so the icon's own
  // coordinates count as screen units at every map ratio.
  if (CScaler* scaler = c.GetScaler(canvas)) scaler->MapToScreen(m_ReferenceX, m_ReferenceY, sx, sy);
  // 3.
  copy->Move(sx, sy);
  copy->Rotate(sx, sy, GetDirection());
  // 4.
  const bool before = c.SetPretranslation(canvas, false);
  copy->DoPaint(canvas, nullptr);
  c.SetPretranslation(canvas, before);
  hold.Remove();
  return true;
}

void CDirectedPoint::CheckSelf(CCanvas* canvas, TDrawParams* params) {
  CAnyPtr copy(PlacedIcon(canvas));
  auto* placed = static_cast<CGeoObject*>(copy.DoGetInstance());
  if (placed) {
    TDrawParams defaults;
    TDrawParams* used = params ? params : &defaults;
    const TCheckMode before = used->m_CheckMode;
    // The parameters may belong to the caller, so the frame mode is set for this call only and
    // then restored.
    used->m_CheckMode = cmFrame;
    placed->CheckSelf(canvas, used);
    used->m_CheckMode = before;
  }
  copy.Remove();
}

// --- relations ---

bool CDirectedPoint::IsIntersect(CGeoType* other, TIntersect* kind) {
  if (!other) {
    if (kind) *kind = itNone;
    return false;
  }
  if ((other->GetType() & 0xffff) == kDirectedPoint) {
    // Two points meet where they stand (asking the other would ask this one back).
    TCoord x = 0, y = 0;
    static_cast<CDirectedPoint*>(other)->GetPoint(x, y);
    const bool hit = x == m_ReferenceX && y == m_ReferenceY;
    if (kind) *kind = hit ? itCross : itNone;
    return hit;
  }
  const bool answer = other->IsIntersect(this, kind);
  // The other value answered from its own side: if it contains the point, then the point lies
  // inside it.
  if (kind && *kind == itContain) *kind = itInside;
  return answer;
}

CGeoType* CDirectedPoint::Intersect(CGeoType* other) {
  // The result is a plain point without icon or direction; a null operand meets nothing and gives
  // null.
  if (IsIntersect(other, nullptr)) return new CGeoPoint(m_ReferenceX, m_ReferenceY);
  return nullptr;
}

CGeoType* CDirectedPoint::Subtract(CGeoType* other) {
  if (IsIntersect(other, nullptr)) return nullptr;
  return static_cast<CGeoType*>(Clone(nullptr));
}

CGeoType* CDirectedPoint::Unite(CGeoType* other) {
  // A hit implies that other is not null. The point is absorbed, so the result is a copy of the
  // other value alone.
  if (IsIntersect(other, nullptr)) return static_cast<CGeoType*>(other->Clone(nullptr));
  auto* composite = new CGeoObject;
  composite->Add(static_cast<CGeoType*>(Clone(nullptr)), 0);
  if (other) composite->Add(static_cast<CGeoType*>(other->Clone(nullptr)), 0);
  return composite;
}

bool CDirectedPoint::ConvertToProjection(CAnyProjection* from, CAnyProjection* to, CGeoType* target) {
  TCoord x = m_ReferenceX, y = m_ReferenceY;
  if (from) {
    double ox = 0, oy = 0;
    from->ConvertToProjection(m_ReferenceX, m_ReferenceY, ox, oy, to);
    x = ToCoord(ox);
    y = ToCoord(oy);
  }
  CDirectedPoint* into = this;
  // A target of another kind, or none, means that this value itself is converted. Without a source
  // projection the coordinates pass through unchanged.
  if (target && (target->GetType() & 0xffff) == kDirectedPoint) into = static_cast<CDirectedPoint*>(target);
  into->SetPoint(x, y);
  if (into != this) {
    // A converted copy is drawn in place of this value: it needs the icon and its
    // placement as well as the point.
    CModificator guard(into);
    // Pivot, direction and ratio are copied as stored; only the reference point goes through the
    // projection.
    into->m_PivotX = m_PivotX;
    into->m_PivotY = m_PivotY;
    into->m_Direction = m_Direction;
    into->m_ScaleRatio = m_ScaleRatio;
    into->TakeIconOf(*this);
    into->m_IsScaled = m_IsScaled;
  }
  return true;
}

}  // namespace gnx

/*
 * Holds a point of two TCoord values and offers static routines that rotate, scale or move
 * coordinates in place. The setters go through SetValue, which opens a CModificator only for a
 * real change. The static routines compute in a wider type, report a result outside the TCoord
 * range and then convert it back.
 */
#include "gnxgraphics/point.h"

#include <cmath>

#include "geometry/range_report.h"
#include "gnx/modificator.h"
#include "gnx/stream.h"
#include "gnxgraphics/angle.h"
#include "gnxgraphics/rect.h"

namespace gnx {
namespace {

// Whether a value, after adding its signed 0.5 and before truncation, lies outside the
// TCoord range (the test the range reports make).
bool OutOfCoordRange(double value) {
  // At the upper limit this is stricter than the integer overload: kCoordMax itself becomes
  // kCoordMax + 0.5 and counts as outside.
  const double shifted = value > 0 ? value + 0.5 : value - 0.5;
  return shifted < kCoordMin || shifted > kCoordMax;
}

bool OutOfCoordRange(int64_t value) { return value < kCoordMin || value > kCoordMax; }

}  // namespace

GNX_MEMBER_TABLE(CPoint) {
  static const TMemberOffset k[] = {GNX_MEMBER(CPoint, m_X), GNX_MEMBER(CPoint, m_Y)};
  return {k, 2};
}

void CPoint::SetX(TCoord x) { SetValue(x, m_Y); }
void CPoint::SetY(TCoord y) { SetValue(m_X, y); }

void CPoint::SetValue(TCoord x, TCoord y) {
  if (m_X == x && m_Y == y) return;
  // One guard spans both assignments, so x and y change under a single modification.
  CModificator guard(this);
  m_X = x;
  m_Y = y;
}

void CPoint::Clear() {
  CModificator guard(this);
  m_X = 0;
  m_Y = 0;
}

bool CPoint::GetMbr(TRect& rect) {
  rect.Set(m_X, m_Y, m_X, m_Y);
  return true;
}

bool CPoint::GetMbr(CRect& rect) {
  rect.SetValue(m_X, m_Y, m_X, m_Y, false);
  return true;
}

bool CPoint::ObjectToBuffer(CStream* stream) {
  stream->WriteU16(static_cast<uint16_t>(m_X));
  stream->WriteU16(static_cast<uint16_t>(m_Y));
  return true;
}

bool CPoint::ObjectFromBuffer(CStream* stream) {
  uint16_t x = 0, y = 0;
  // Both values are read before either is stored, so a short stream leaves the point as it was.
  // The order must match ObjectToBuffer.
  if (!stream->ReadU16(x) || !stream->ReadU16(y)) return false;
  m_X = static_cast<TCoord>(x);
  m_Y = static_cast<TCoord>(y);
  return true;
}

void CPoint::Rotate(TCoord& x, TCoord& y, TCoord cx, TCoord cy, double angle) {
  const double radians = CAngle::DegreeToRadian(angle);
  RotateEx(x, y, cx, cy, std::sin(radians), std::cos(radians));
}

// Takes the sine and cosine ready made, so that many points can share one angle. With sine 1 and
// cosine 0, (3, 0) about (1, 0) has dx 2 and dy 0 and becomes (1, 2).
void CPoint::RotateEx(TCoord& x, TCoord& y, TCoord cx, TCoord cy, double sine, double cosine) {
  const double dx = x - cx;
  const double dy = y - cy;
  const double nx = cx + (cosine * dx - sine * dy);
  const double ny = cy + (sine * dx + cosine * dy);
  if (OutOfCoordRange(nx) || OutOfCoordRange(ny)) graphics::ReportRange(u"Exceeds long limits: Point::Rotate");
  x = ToCoord(nx);
  y = ToCoord(ny);
}

void CPoint::Scale(TCoord& x, TCoord& y, TCoord cx, TCoord cy, double kx, double ky) {
  // The centre stays fixed: x 10 about 4 with kx 1.5 gives 1.5 * 6 + 4 = 13.
  const double nx = kx * (x - cx) + cx;
  if (OutOfCoordRange(nx)) graphics::ReportRange(u"Exceeds TCoord limits: Point::Scale");
  x = ToCoord(nx);
  const double ny = ky * (y - cy) + cy;
  if (OutOfCoordRange(ny)) graphics::ReportRange(u"Exceeds TCoord limits: Point::Scale");
  y = ToCoord(ny);
}

void CPoint::Move(TCoord& x, TCoord& y, int32_t dx, int32_t dy) {
  // The sum is formed in 64 bits so that a large dx cannot wrap before the range test.
  const int64_t nx = static_cast<int64_t>(x) + dx;
  if (OutOfCoordRange(nx)) graphics::ReportRange(u"Exceeds TCoord limits: Point::Move");
  const int64_t ny = static_cast<int64_t>(y) + dy;
  if (OutOfCoordRange(ny)) graphics::ReportRange(u"Exceeds TCoord limits: Point::Move");
  x = SaturateCoord(nx);
  y = SaturateCoord(ny);
}

// Tests a shift away from zero, taking dx and dy as distances: x = -5 with dx = 10 is checked at
// -15, not at 5.
bool CPoint::CheckPointBounds(TCoord x, TCoord y, int32_t dx, int32_t dy) {
  const bool xFits = x < 0 ? static_cast<int64_t>(x) - dx >= kCoordMin : static_cast<int64_t>(x) + dx <= kCoordMax;
  const bool yFits = y < 0 ? static_cast<int64_t>(y) - dy >= kCoordMin : static_cast<int64_t>(y) + dy <= kCoordMax;
  return xFits && yFits;
}

}  // namespace gnx

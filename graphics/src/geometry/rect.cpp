/*
 * Keeps an axis-aligned rectangle as four TCoord edges and combines, tests, transforms and stores
 * it. Growing, hit testing and rotation calculate in wider integers and return through
 * SaturateCoord, so an edge stops at the range limit instead of wrapping. Methods that change
 * edges work under a CModificator, except reading from a stream, which stores the edges directly.
 * Order of minimum and maximum is not enforced: edges are normalised where SetValue is asked to do
 * it, as Rotate does.
 */
#include "gnxgraphics/rect.h"

#include <algorithm>
#include <cmath>

#include "gnx/message.h"
#include "gnx/modificator.h"
#include "gnx/stream.h"
#include "gnxgraphics/angle.h"
#include "gnxgraphics/point.h"
#include "gnxgraphics/points.h"

namespace gnx {
namespace {

// One axis of Inflate: [lo, hi] grown by d, or shrunk by -d on each side.
void InflateAxis(TCoord& lo, TCoord& hi, int32_t d) {
  // d can be any int32_t, so the sums are made in int64_t, where they cannot overflow, and clamped
  // afterwards.
  if (d >= 0) {
    lo = SaturateCoord(static_cast<int64_t>(lo) - d);
    hi = SaturateCoord(static_cast<int64_t>(hi) + d);
    return;
  }
  const int64_t shrink = -static_cast<int64_t>(d);
  // Both sides move while they cannot cross: 0..10 with d = -3 gives 3..7, but d = -6 would need
  // 12 units, so both edges land on the midpoint 5.
  if (static_cast<int64_t>(hi) - lo >= 2 * shrink) {
    lo = static_cast<TCoord>(lo + shrink);
    hi = static_cast<TCoord>(hi - shrink);
  } else {
    hi = static_cast<TCoord>((hi + lo) >> 1);
    lo = hi;
  }
}

// One axis of Rotate: a rotated extent narrower than the extent before becomes
// width + 1 about its centre.
void WidenAxis(int32_t& lo, int32_t& hi, int32_t before) {
  // If 0..6 was 10 wide before, the centre is 3, lo becomes 3 - 5 = -2 and hi becomes -2 + 10 + 1
  // = 9. hi is derived from the new lo, so lo must be set first.
  if (hi - lo >= before) return;
  lo = ((lo + hi) >> 1) - ((before + 1) >> 1);
  hi = lo + before + 1;
}

}  // namespace

GNX_MEMBER_TABLE(CRect) {
  static const TMemberOffset k[] = {GNX_MEMBER(CRect, m_MinX), GNX_MEMBER(CRect, m_MinY),
                                    GNX_MEMBER(CRect, m_MaxX), GNX_MEMBER(CRect, m_MaxY)};
  return {k, 4};
}

CRect::CRect(const TLongRect& r)
    : m_MinX(SaturateCoord(r.MinX)), m_MinY(SaturateCoord(r.MinY)), m_MaxX(SaturateCoord(r.MaxX)),
      m_MaxY(SaturateCoord(r.MaxY)) {}

void CRect::GetValue(TCoord& minX, TCoord& minY, TCoord& maxX, TCoord& maxY) const {
  minX = m_MinX;
  minY = m_MinY;
  maxX = m_MaxX;
  maxY = m_MaxY;
}

void CRect::SetMinX(TCoord value) { SetValue(value, m_MinY, m_MaxX, m_MaxY, false); }
void CRect::SetMinY(TCoord value) { SetValue(m_MinX, value, m_MaxX, m_MaxY, false); }
void CRect::SetMaxX(TCoord value) { SetValue(m_MinX, m_MinY, value, m_MaxY, false); }
void CRect::SetMaxY(TCoord value) { SetValue(m_MinX, m_MinY, m_MaxX, value, false); }

void CRect::SetValue(TCoord minX, TCoord minY, TCoord maxX, TCoord maxY, bool normalize) {
  // Equal values return before the guard is made, so a repeated set opens no modification.
  if (IsEqual(minX, minY, maxX, maxY)) return;
  CModificator guard(this);
  m_MinX = minX;
  m_MinY = minY;
  m_MaxX = maxX;
  m_MaxY = maxY;
  if (normalize) Normalize();
}

void CRect::SetValue(const TLongRect& r) {
  CModificator guard(this);
  m_MinX = SaturateCoord(r.MinX);
  m_MinY = SaturateCoord(r.MinY);
  m_MaxX = SaturateCoord(r.MaxX);
  m_MaxY = SaturateCoord(r.MaxY);
}

void CRect::GetCenterPoint(TCoord& x, TCoord& y) const {
  // The shift rounds down below zero too: edges -3 and 0 give -2, where dividing by 2 would give
  // -1.
  x = static_cast<TCoord>((m_MinX + m_MaxX) >> 1);
  y = static_cast<TCoord>((m_MinY + m_MaxY) >> 1);
}

void CRect::GetHotPoints(CPoints& points) const {
  TCoord cx, cy;
  GetCenterPoint(cx, cy);
  points.Clear();
  const TPoint handles[8] = {{m_MinX, m_MinY}, {m_MinX, cy}, {m_MinX, m_MaxY}, {cx, m_MaxY},
                             {m_MaxX, m_MaxY}, {m_MaxX, cy}, {m_MaxX, m_MinY}, {cx, m_MinY}};
  for (const TPoint& p : handles) points.Append(p.x, p.y);
}

void CRect::Intersect(TCoord minX, TCoord minY, TCoord maxX, TCoord maxY) {
  // Without an overlap the rectangle keeps its edges; it is not emptied.
  if (!IsIntersect(minX, minY, maxX, maxY)) return;
  CModificator guard(this);
  const TRect before(m_MinX, m_MinY, m_MaxX, m_MaxY);
  m_MinX = std::max(m_MinX, minX);
  m_MaxX = std::min(m_MaxX, maxX);
  m_MinY = std::max(m_MinY, minY);
  m_MaxY = std::min(m_MaxY, maxY);
  if (IsEqual(before.MinX, before.MinY, before.MaxX, before.MaxY)) guard.Clear();
}

void CRect::Unite(TCoord minX, TCoord minY, TCoord maxX, TCoord maxY) {
  // No empty state is skipped: after Clear the rectangle counts as the point 0,0, so uniting it
  // with 5..10 on an axis gives 0..10.
  CModificator guard(this);
  const TRect before(m_MinX, m_MinY, m_MaxX, m_MaxY);
  m_MinX = std::min(m_MinX, minX);
  m_MaxX = std::max(m_MaxX, maxX);
  m_MinY = std::min(m_MinY, minY);
  m_MaxY = std::max(m_MaxY, maxY);
  if (IsEqual(before.MinX, before.MinY, before.MaxX, before.MaxY)) guard.Clear();
}

void CRect::Inflate(int32_t dx, int32_t dy) {
  CModificator guard(this);
  InflateAxis(m_MinX, m_MaxX, dx);
  InflateAxis(m_MinY, m_MaxY, dy);
}

bool CRect::IsInside(TCoord minX, TCoord minY, TCoord maxX, TCoord maxY, bool touch) const {
  const bool within = m_MinX <= minX && maxX <= m_MaxX && m_MinY <= minY && maxY <= m_MaxY;
  return within && (touch || !IsTouch(minX, minY, maxX, maxY));
}

bool CRect::IsInsideOf(TCoord minX, TCoord minY, TCoord maxX, TCoord maxY, bool touch) const {
  const bool within = minX <= m_MinX && m_MaxX <= maxX && minY <= m_MinY && m_MaxY <= maxY;
  return within && (touch || !IsTouch(minX, minY, maxX, maxY));
}

// Compares edge coordinates alone, so MaxX 10 here and minX 10 there match whatever the Y ranges.
// IsInside and IsInsideOf ask after containment holds, where a match means a shared border.
bool CRect::IsTouch(TCoord minX, TCoord minY, TCoord maxX, TCoord maxY) const {
  return m_MinX == minX || m_MinX == maxX || m_MaxX == minX || m_MaxX == maxX || m_MinY == minY ||
         m_MinY == maxY || m_MaxY == minY || m_MaxY == maxY;
}

bool CRect::CheckCoordBounds(int32_t dx, int32_t dy) const {
  return static_cast<int64_t>(m_MinX) - dx >= kCoordMin && static_cast<int64_t>(m_MinY) - dy >= kCoordMin &&
         static_cast<int64_t>(m_MaxX) + dx <= kCoordMax && static_cast<int64_t>(m_MaxY) + dy <= kCoordMax;
}

bool CRect::Find(TCoord x, TCoord y, int32_t& index, int32_t tolerance) const {
  const TPoint corners[4] = {{m_MinX, m_MinY}, {m_MinX, m_MaxY}, {m_MaxX, m_MaxY}, {m_MaxX, m_MinY}};
  for (int32_t i = 0; i < 4; ++i) {
    const TPoint& p = corners[i];
    // Saturating keeps the square from wrapping at the range limits. Where squares of a small
    // rectangle overlap, the lowest corner index wins; index is untouched when none matches.
    const TRect square(SaturateCoord(static_cast<int64_t>(p.x) - tolerance),
                       SaturateCoord(static_cast<int64_t>(p.y) - tolerance),
                       SaturateCoord(static_cast<int64_t>(p.x) + tolerance),
                       SaturateCoord(static_cast<int64_t>(p.y) + tolerance));
    if (square.IsInside(TRect(x, y, x, y))) {
      index = i;
      return true;
    }
  }
  return false;
}

void CRect::Move(int32_t dx, int32_t dy) {
  CModificator guard(this);
  CPoint::Move(m_MinX, m_MinY, dx, dy);
  CPoint::Move(m_MaxX, m_MaxY, dx, dy);
}

void CRect::Scale(TCoord cx, TCoord cy, double kx, double ky) {
  CModificator guard(this);
  CPoint::Scale(m_MinX, m_MinY, cx, cy, kx, ky);
  CPoint::Scale(m_MaxX, m_MaxY, cx, cy, kx, ky);
}

void CRect::Rotate(TCoord cx, TCoord cy, double angle) {
  const double radians = CAngle::DegreeToRadian(angle);
  const double sine = std::sin(radians);
  const double cosine = std::cos(radians);
  TPoint corners[4] = {{m_MinX, m_MinY}, {m_MinX, m_MaxY}, {m_MaxX, m_MaxY}, {m_MaxX, m_MinY}};
  int32_t minX = kCoordMax, minY = kCoordMax, maxX = kCoordMin, maxY = kCoordMin;
  for (TPoint& p : corners) {
    CPoint::RotateEx(p.x, p.y, cx, cy, sine, cosine);
    minX = std::min<int32_t>(minX, p.x);
    maxX = std::max<int32_t>(maxX, p.x);
    minY = std::min<int32_t>(minY, p.y);
    maxY = std::max<int32_t>(maxY, p.y);
  }
  // GetWidth and GetHeight must still see the old edges, so SetValue has to come last.
  WidenAxis(minX, maxX, GetWidth());
  WidenAxis(minY, maxY, GetHeight());
  SetValue(SaturateCoord(minX), SaturateCoord(minY), SaturateCoord(maxX), SaturateCoord(maxY), true);
}

void CRect::Normalize(TCoord& minX, TCoord& minY, TCoord& maxX, TCoord& maxY) {
  if (maxX < minX) std::swap(minX, maxX);
  if (maxY < minY) std::swap(minY, maxY);
}

void CRect::GetProportional(int32_t w, int32_t h, int32_t& minX, int32_t& minY, int32_t& maxX, int32_t& maxY) {
  const int64_t width = static_cast<int64_t>(maxX) - minX;
  const int64_t height = static_cast<int64_t>(maxY) - minY;
  // A zero side has no ratio and would divide by zero below, so the rectangle stays unchanged.
  if (w == 0 || h == 0 || width == 0 || height == 0) return;
  // One axis grows about its centre and the other stays. For 2:1 on a 0..10 square, wider is 20,
  // maxX becomes 10 + 5 = 15 and minX 15 - 20 = -5. Taking minX from the new maxX keeps the width
  // exact when the growth is odd.
  if (static_cast<double>(w) / h > static_cast<double>(width) / height) {
    const int64_t wider = TruncToLong(static_cast<double>(w * height) / h + 0.5);
    maxX = SaturateLong(maxX + ((wider - width) >> 1));
    minX = SaturateLong(maxX - wider);
  } else {
    const int64_t taller = TruncToLong(static_cast<double>(h * width) / w + 0.5);
    maxY = SaturateLong(maxY + ((taller - height) >> 1));
    minY = SaturateLong(maxY - taller);
  }
}

bool CRect::IsBelong(TCoord x1, TCoord y1, TCoord x2, TCoord y2, TCoord px, TCoord py) {
  return std::min(x1, x2) <= px && px <= std::max(x1, x2) && std::min(y1, y2) <= py && py <= std::max(y1, y2);
}

bool CRect::ObjectToBuffer(CStream* stream) {
  // The order MinX, MinY, MaxX, MaxY must match ObjectFromBuffer; -1 is written as 0xFFFF.
  stream->WriteU16(static_cast<uint16_t>(m_MinX));
  stream->WriteU16(static_cast<uint16_t>(m_MinY));
  stream->WriteU16(static_cast<uint16_t>(m_MaxX));
  stream->WriteU16(static_cast<uint16_t>(m_MaxY));
  return true;
}

bool CRect::ObjectFromBuffer(CStream* stream) {
  // All four values are read before any is stored, so a short stream leaves the rectangle
  // unchanged.
  uint16_t b[4] = {};
  for (uint16_t& v : b)
    if (!stream->ReadU16(v)) return false;
  m_MinX = static_cast<TCoord>(b[0]);
  m_MinY = static_cast<TCoord>(b[1]);
  m_MaxX = static_cast<TCoord>(b[2]);
  m_MaxY = static_cast<TCoord>(b[3]);
  return true;
}

bool CRect::DoMessage(CMessage* message) {
  if (message->IsName(u"GetMbr")) {
    // The parameter carries the address of a TRect to fill. A null address is skipped, yet the
    // message still counts as handled.
    auto* target = reinterpret_cast<TRect*>(static_cast<uintptr_t>(message->GetParam1()));
    if (target) GetMbr(*target);
    return true;
  }
  return CAnyDomain::DoMessage(message);
}

bool CRect::GetMbr(TRect& r) {
  GetValue(r);
  return true;
}

bool CRect::GetMbr(CRect& r) {
  r.SetValue(m_MinX, m_MinY, m_MaxX, m_MaxY, false);
  return true;
}

void CRect::Clear() {
  CModificator guard(this);
  m_MinX = m_MinY = m_MaxX = m_MaxY = 0;
}

}  // namespace gnx

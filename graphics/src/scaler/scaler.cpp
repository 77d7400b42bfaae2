/*
 * Converts between map coordinates, whose y grows upwards, and screen pixels, whose y grows
 * downwards. The transform consists of m_SpanLeft and m_SpanBottom, the map position of the
 * screen's corner (0, 0), and m_ScreenToVisible, the pixels per map unit. CalculateScaleFactor
 * derives them from the screen size and visible box, so it has to run after either changes. The Ex
 * conversions also turn points by m_Angle about a pivot that CalculateClipRect sets. A factor of
 * zero marks a scaler not yet fitted, for which screen to map conversions give zeros. The fields
 * can also be stored, loaded, copied and reached by messages.
 */
#include "gnxgraphics/scaler.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "geometry/range_report.h"
#include "gnx/message.h"
#include "gnx/modificator.h"
#include "gnx/stream.h"
#include "gnxgraphics/angle.h"
#include "gnxgraphics/point.h"
#include "gnxgraphics/rect.h"

namespace gnx {
namespace {

void WriteDouble(CStream* stream, double value) {
  uint64_t bits;
  // The bit pattern is copied, so the value returns exactly as it was, without rounding through
  // text or a narrower type.
  std::memcpy(&bits, &value, sizeof bits);
  stream->WriteU64(bits);
}

bool ReadDouble(CStream* stream, double& value) {
  uint64_t bits = 0;
  // A failed read leaves value as it was.
  if (!stream->ReadU64(bits)) return false;
  std::memcpy(&value, &bits, sizeof value);
  return true;
}

// Message parameters carry addresses as 64-bit integers. Zero becomes a null pointer, which the
// message cases test before use.
template <class T>
T* Address(int64_t parameter) {
  return reinterpret_cast<T*>(static_cast<uintptr_t>(parameter));
}

}  // namespace

GNX_MEMBER_TABLE(CScaler) {
  // Static because the returned table points into this array after the function has ended.
  static const TMemberOffset k[] = {
      GNX_MEMBER(CScaler, m_MBMinX),        GNX_MEMBER(CScaler, m_MBMinY),
      GNX_MEMBER(CScaler, m_MBMaxX),        GNX_MEMBER(CScaler, m_MBMaxY),
      GNX_MEMBER(CScaler, m_VSMinX),        GNX_MEMBER(CScaler, m_VSMinY),
      GNX_MEMBER(CScaler, m_VSMaxX),        GNX_MEMBER(CScaler, m_VSMaxY),
      GNX_MEMBER(CScaler, m_PixelsPerSm),   GNX_MEMBER(CScaler, m_ScreenToVisible),
      GNX_MEMBER(CScaler, m_BaseFraction),  GNX_MEMBER(CScaler, m_MetresInSm),
      GNX_MEMBER(CScaler, m_MinScale),      GNX_MEMBER(CScaler, m_MaxScale),
      GNX_MEMBER(CScaler, m_MetresInUnit),  GNX_MEMBER(CScaler, m_SpanLeft),
      GNX_MEMBER(CScaler, m_SpanBottom),    GNX_MEMBER(CScaler, m_OffsX),
      GNX_MEMBER(CScaler, m_OffsY),         GNX_MEMBER(CScaler, m_ScreenWidth),
      GNX_MEMBER(CScaler, m_ScreenHeight),  GNX_MEMBER(CScaler, m_PivotX),
      GNX_MEMBER(CScaler, m_PivotY),        GNX_MEMBER(CScaler, m_Angle),
      GNX_MEMBER(CScaler, m_AddAngleToFontAngle),
  };
  return {k, static_cast<uint32_t>(std::size(k))};
}

// --- stored form ---

bool CScaler::ObjectToBuffer(CStream* stream) {
  // ObjectFromBuffer reads in exactly this order: eight integers, seven doubles and two integers,
  // 32 + 56 + 8 = 96 bytes. Screen size, angle, pivot and clip rectangle are not part of it, so a
  // loaded scaler keeps its own.
  for (int32_t v : {m_MBMinX, m_MBMinY, m_MBMaxX, m_MBMaxY, m_VSMinX, m_VSMinY, m_VSMaxX, m_VSMaxY})
    stream->WriteI32(v);
  for (double v : {m_MetresInSm, m_ScreenToVisible, m_BaseFraction, m_PixelsPerSm, m_MetresInUnit, m_MinScale,
                   m_MaxScale})
    WriteDouble(stream, v);
  stream->WriteI32(m_SpanLeft);
  stream->WriteI32(m_SpanBottom);
  return true;
}

bool CScaler::ObjectFromBuffer(CStream* stream) {
  // The full size is tested before the first field is read, so a short stream does not leave the
  // scaler half loaded. That is also why the single reads below go unchecked.
  if (stream->GetRemaining() < kStoredSize) {
    stream->Expect(kStoredSize);
    return false;
  }
  int32_t* longs[] = {&m_MBMinX, &m_MBMinY, &m_MBMaxX, &m_MBMaxY, &m_VSMinX, &m_VSMinY, &m_VSMaxX, &m_VSMaxY};
  for (int32_t* v : longs) stream->ReadI32(*v);
  double* doubles[] = {&m_MetresInSm, &m_ScreenToVisible, &m_BaseFraction, &m_PixelsPerSm,
                       &m_MetresInUnit, &m_MinScale,        &m_MaxScale};
  for (double* v : doubles) ReadDouble(stream, *v);
  stream->ReadI32(m_SpanLeft);
  stream->ReadI32(m_SpanBottom);
  return true;
}

// --- messages ---

bool CScaler::DoMessage(CMessage* message) {
  // The first parameter is the address of the caller's variable or array. Get and set codes that
  // return true do so for a null address as well, without doing anything.
  const int64_t p = message->GetParam1();
  switch (message->GetCode()) {
    case kGetMaxScale:
      if (double* v = Address<double>(p)) *v = m_MaxScale;
      return true;
    case kSetMaxScale:
      if (double* v = Address<double>(p)) SetMaxScale(*v);
      return true;
    case kGetMinScale:
      if (double* v = Address<double>(p)) *v = m_MinScale;
      return true;
    case kSetMinScale:
      if (double* v = Address<double>(p)) SetMinScale(*v);
      return true;
    case kGetScale:
      if (double* v = Address<double>(p)) *v = m_MetresInSm;
      return true;
    case kGetVisibleBox:
      // Here the address leads to four pointers, of which any may be null, whereas the map bounds
      // below are written to four consecutive integers.
      if (int32_t** box = Address<int32_t*>(p)) {
        const int32_t values[4] = {m_VSMinX, m_VSMinY, m_VSMaxX, m_VSMaxY};
        for (int i = 0; i < 4; ++i)
          if (box[i]) *box[i] = values[i];
      }
      return true;
    case kGetMapBounds:
      if (int32_t* bounds = Address<int32_t>(p)) {
        bounds[0] = m_MBMinX;
        bounds[1] = m_MBMinY;
        bounds[2] = m_MBMaxX;
        bounds[3] = m_MBMaxY;
      }
      return true;
    case kSetVisibleBox:
      // The box only: no guard and no rescaling; the transform keeps its spans.
      if (const int32_t* box = Address<const int32_t>(p)) {
        m_VSMinX = box[0];
        m_VSMinY = box[1];
        m_VSMaxX = box[2];
        m_VSMaxY = box[3];
        CalculateClipRect();
      }
      return true;
    case kSetTransform:
      // The record is packed: two 16-bit integers and then a double at offset 4. It is copied out
      // byte by byte because the address may not be aligned for a double. y changes sign, so 5
      // gives a m_SpanBottom of -5. Unlike the cases above, this one goes on to the base class.
      if (const auto* record = Address<const uint8_t>(p)) {
        int16_t x, y;
        double k;
        std::memcpy(&x, record, 2);
        std::memcpy(&y, record + 2, 2);
        std::memcpy(&k, record + 4, 8);
        m_SpanLeft = x;
        m_SpanBottom = -static_cast<int32_t>(y);
        m_ScreenToVisible = k;
      }
      break;
    default:
      break;
  }
  return CAnyObject::DoMessage(message);
}

// --- set-up and state ---

void CScaler::InitScaler(const TLongRect& bounds, TSize screen, TSize maxUnwrapped, double pixelsPerSm,
                         double metresInUnit, double closestFraction) {
  // The order matters: the bounds, unwrapped size and unit factors are in place before
  // SetScreenSize, and m_MinScale then takes the m_MetresInSm that holds after that call.
  CModificator guard(this);
  m_MBMinX = bounds.MinX;
  m_MBMinY = bounds.MinY;
  m_MBMaxX = bounds.MaxX;
  m_MBMaxY = bounds.MaxY;
  m_ScreenWidth = m_ScreenHeight = 0;
  m_ScreenToVisible = 0.0;
  m_BaseFraction = 0.0;
  m_PixelsPerSm = pixelsPerSm;
  m_MetresInUnit = metresInUnit;
  m_MaxUnwrappedWidth = maxUnwrapped.cx;
  m_MaxUnwrappedHeight = maxUnwrapped.cy;
  SetScreenSize(screen.cx, screen.cy);
  m_MinScale = m_MetresInSm;
  // A fraction of zero selects the default of 0.005 of the map, which also keeps zero out of the
  // divisor.
  m_MaxScale = CalculateMaxScale(closestFraction == 0.0 ? 0.005 : closestFraction);
}

void CScaler::ApplyScaler(const CScaler* other) {
  // A null source or the scaler itself is no change and opens no guard. Angle, pivot and printer
  // factor are not copied, while m_ClipRect is taken over as computed for the other scaler.
  if (!other || other == this) return;
  CModificator guard(this);
  m_MBMinX = other->m_MBMinX;
  m_MBMinY = other->m_MBMinY;
  m_MBMaxX = other->m_MBMaxX;
  m_MBMaxY = other->m_MBMaxY;
  m_VSMinX = other->m_VSMinX;
  m_VSMinY = other->m_VSMinY;
  m_VSMaxX = other->m_VSMaxX;
  m_VSMaxY = other->m_VSMaxY;
  m_MetresInSm = other->m_MetresInSm;
  m_MetresInUnit = other->m_MetresInUnit;
  m_ScreenToVisible = other->m_ScreenToVisible;
  m_BaseFraction = other->m_BaseFraction;
  m_PixelsPerSm = other->m_PixelsPerSm;
  m_MinScale = other->m_MinScale;
  m_MaxScale = other->m_MaxScale;
  m_SpanLeft = other->m_SpanLeft;
  m_SpanBottom = other->m_SpanBottom;
  m_OffsX = other->m_OffsX;
  m_OffsY = other->m_OffsY;
  m_ScreenWidth = other->m_ScreenWidth;
  m_ScreenHeight = other->m_ScreenHeight;
  m_MaxUnwrappedWidth = other->m_MaxUnwrappedWidth;
  m_MaxUnwrappedHeight = other->m_MaxUnwrappedHeight;
  m_ClipRect = other->m_ClipRect;
}

void CScaler::GetMapBounds(CRect& rect) const { rect.SetValue(GetMapBounds()); }

int32_t CScaler::GetRatio() const {
  // The printer factor replaces the computed ratio and is not capped. Otherwise the ratio is in
  // thousandths with 1000 as the limit: a base fraction of 0.25 gives 250.
  if (m_UsePrinterScaleFactor) return m_PrinterScaleFactor;
  return std::min(ToLong(m_BaseFraction * 1000.0), 1000);
}

// Relates a scale to m_MinScale in thousandths: with m_MinScale at 200, a value of 50 gives 250.
// GetMetersInSm goes the other way, 250 * 200 / 1000 = 50.
int32_t CScaler::GetPercentRatio(int32_t metresInSm) const { return ToLong(metresInSm / m_MinScale * 1000.0); }

int32_t CScaler::GetMetersInSm(int32_t ratio) const { return ToLong(ratio * m_MinScale / 1000.0); }

void CScaler::SetPrinterScaleFactor(int32_t factor) {
  m_PrinterScaleFactor = factor;
  // The factor takes effect only when it is below the present ratio: against 250, a factor of 100
  // switches it on and 400 does not. Once on, GetRatio returns the factor itself, so the test
  // fails and the flag stays set.
  if (factor < GetRatio()) m_UsePrinterScaleFactor = true;
}

// --- fitting ---

void CScaler::CalculateScaleFactor() {
  // Receives the visible box by its fields and may reshape it, so the extents below are read
  // afterwards.
  CRect::GetProportional(m_ScreenWidth, m_ScreenHeight, m_VSMinX, m_VSMinY, m_VSMaxX, m_VSMaxY);
  const double mbW = static_cast<double>(m_MBMaxX) - m_MBMinX;
  const double mbH = static_cast<double>(m_MBMaxY) - m_MBMinY;
  const double visibleW = static_cast<double>(m_VSMaxX) - m_VSMinX;
  const double visibleH = static_cast<double>(m_VSMaxY) - m_VSMinY;
  // A screen or box without extent gives no scale: the scaler stays unfitted.
  const bool byHeight = m_ScreenWidth / mbW > m_ScreenHeight / mbH;
  // The map bounds decide which axis counts, the visible box then gives the factor. A screen of
  // 800 by 600 over a map of 1000 by 1000 compares 0.8 with 0.6 and picks the height; a visible
  // height of 300 gives 600 / 300 = 2 pixels per unit.
  const double extent = byHeight ? visibleH : visibleW;
  const double pixels = byHeight ? m_ScreenHeight : m_ScreenWidth;
  m_ScreenToVisible = extent > 0 && pixels > 0 ? pixels / extent : 0.0;
  // With 40 for m_PixelsPerSm, 2 pixels per unit and 10 m per unit this is 40 / 2 * 10 = 200.
  // Without a fit the previous value stays.
  if (m_ScreenToVisible > 0) m_MetresInSm = m_PixelsPerSm / m_ScreenToVisible * m_MetresInUnit;
  // The left edge and the largest y meet at pixel (0, 0), since screen rows count downwards.
  m_SpanLeft = m_VSMinX;
  m_SpanBottom = m_VSMaxY;
  // Uses ScreenToMap, so the new m_ScreenToVisible must already be set.
  CalculateBaseFraction();
  CalculateClipRect();
}

void CScaler::CalculateBaseFraction() {
  const double mbW = static_cast<double>(m_MBMaxX) - m_MBMinX;
  const double mbH = static_cast<double>(m_MBMaxY) - m_MBMinY;
  if (mbW <= 0 || mbH <= 0) {
    m_BaseFraction = 0.0;
    return;
  }
  // Takes the axis on which the unwrapped size is tighter against the map. For 1000 by 1000 pixels
  // and a map of 4000 by 2000, 0.25 is below 0.5, so the width counts; at 2 pixels per unit the
  // fraction is 500 / 4000 = 0.125.
  if (m_MaxUnwrappedWidth / mbW > m_MaxUnwrappedHeight / mbH)
    m_BaseFraction = ScreenToMap(m_MaxUnwrappedHeight) / mbH;
  else
    m_BaseFraction = ScreenToMap(m_MaxUnwrappedWidth) / mbW;
}

double CScaler::CalculateMaxScale(double fraction) const {
  const double mbW = static_cast<double>(m_MBMaxX) - m_MBMinX;
  const double mbH = static_cast<double>(m_MBMaxY) - m_MBMinY;
  // d is the number of pixels per unit at which the unwrapped size covers just this fraction of
  // the map. A width of 1000 over 4000 * 0.005 = 20 units gives 50, and 40 / 50 * 10 = 8 as the
  // result. A closer view thus has a smaller value.
  const double d = m_MaxUnwrappedWidth / mbW > m_MaxUnwrappedHeight / mbH ? m_MaxUnwrappedHeight / (mbH * fraction)
                                                                          : m_MaxUnwrappedWidth / (mbW * fraction);
  return m_PixelsPerSm / d * m_MetresInUnit;
}

void CScaler::CalculateClipRect() {
  CRect clip;
  clip.SetValue(GetVisibleBox());
  // The margin is an eighth of the box on each side, 100 for a width of 800, and is measured
  // before the turn enlarges the rectangle.
  const int32_t w8 = (m_VSMaxX - m_VSMinX) >> 3;
  const int32_t h8 = (m_VSMaxY - m_VSMinY) >> 3;
  if (m_Angle != 0.0) {
    // Sets the pivot as a side effect. PrepareQueryRect and the Ex conversions turn about it, so
    // it has to follow the box whenever the angle is not zero.
    const TLongPoint centre = GetVisibleBox().GetCenter();
    m_PivotX = SaturateCoord(centre.x);
    m_PivotY = SaturateCoord(centre.y);
    clip.Rotate(m_PivotX, m_PivotY, m_Angle);
  }
  clip.Inflate(w8, h8);
  clip.GetValue(m_ClipRect);
}

// --- rectangles and tests ---

void CScaler::GetQueryRect(TLongRect& rect, int32_t) {
  rect = GetVisibleBox();
  PrepareQueryRect(rect, 0);
}

void CScaler::PrepareQueryRect(TLongRect& rect, int32_t extra) {
  if (m_Angle != 0.0) {
    CRect turned(rect);
    turned.Rotate(m_PivotX, m_PivotY, m_Angle);
    turned.GetValue(rect);
  }
  if (extra == 0) return;
  // extra is in pixels: 10 at 2 pixels per unit widens the rectangle by 5 on each side. The margin
  // is never less than 2, also when the scaler is unfitted. Being 64-bit, it lets the sums below
  // exceed 32 bits before they are clamped.
  const int64_t e = std::max(ScreenToMap(extra), 2);
  rect.Set(SaturateLong(rect.MinX - e), SaturateLong(rect.MinY - e), SaturateLong(rect.MaxX + e),
           SaturateLong(rect.MaxY + e));
}

// Only reports a point outside the map; nothing is returned or corrected.
void CScaler::TestPoint(int32_t x, int32_t y) const {
  if (!GetMapBounds().IsInside(x, y)) graphics::ReportRange(u"Coordinate is out of map bounds <CScaler::TestPoint>");
}

void CScaler::TestPoints(const void* points, int32_t count) const {
  // The untyped pointer must refer to TLongPoint elements. Each point outside the map gives its
  // own report.
  const auto* p = static_cast<const TLongPoint*>(points);
  for (int32_t i = 0; p && i < count; ++i)
    if (!GetMapBounds().IsInside(p[i].x, p[i].y))
      graphics::ReportRange(u"Coordinate is out of map bounds <CScaler::TestPoints>");
}

int32_t CScaler::HitTest(int32_t sx, int32_t sy, TCoord& x, TCoord& y) {
  // Zero is also the answer for a point with nothing wrong, and x and y are not written here.
  if (m_ScreenToVisible <= 0) return 0;
  // Bits 1 and 2 mark a position off the screen in x and y, 4 and 8 one outside the map. The map
  // bits start set and are cleared when the coordinate proves to be in bounds; otherwise it is
  // clamped to the nearer edge. A pixel to the right of the screen but still on the map returns 1.
  int32_t bits = 4 | 8;
  if (sx < 0 || sx >= m_ScreenWidth) bits |= 1;
  if (sy < 0 || sy >= m_ScreenHeight) bits |= 2;
  ScreenToMap(sx, sy, x, y);
  if (x < m_MBMinX) x = SaturateCoord(m_MBMinX);
  else if (x > m_MBMaxX) x = SaturateCoord(m_MBMaxX);
  else bits &= ~4;
  if (y < m_MBMinY) y = SaturateCoord(m_MBMinY);
  else if (y > m_MBMaxY) y = SaturateCoord(m_MBMaxY);
  else bits &= ~8;
  return bits;
}

// --- transforms ---

int32_t CScaler::MapToScreen(int32_t length) { return ToLong(length * m_ScreenToVisible); }

void CScaler::MapToScreen(int32_t x, int32_t y, int32_t& sx, int32_t& sy) {
  // With spans 100 and 500 and a factor of 2, map point (150, 480) goes to (100, 40). Subtracting
  // in double avoids overflow for distant values.
  sx = ToLong((static_cast<double>(x) - m_SpanLeft) * m_ScreenToVisible);
  sy = ToLong((static_cast<double>(m_SpanBottom) - y) * m_ScreenToVisible);
}

// count enters as the number of points and leaves as the number written, while the return value is
// the number needed. A caller with too little room can thus enlarge its buffer and repeat the
// call.
int32_t CScaler::MapToScreen(TLongPoint* out, int32_t capacity, const TPoint* in, int32_t& count) {
  const int32_t n = std::max(std::min(count, capacity), 0);
  for (int32_t i = 0; i < n; ++i) CScaler::MapToScreen(in[i].x, in[i].y, out[i].x, out[i].y);
  const int32_t needed = std::max(count, 0);
  count = n;
  return needed;
}

int32_t CScaler::MapToScreenTrunc(TLongPoint* out, int32_t capacity, const TPoint* in, int32_t& count) {
  int32_t written = 0, needed = 0;
  TLongPoint last;
  for (int32_t i = 0; i < count; ++i) {
    TLongPoint p;
    CScaler::MapToScreen(in[i].x, in[i].y, p.x, p.y);
    // Drops a point that lands on the same pixel as the one before it: at 0.1 pixels per unit, x
    // of 100, 101 and 130 with equal y leave two points. last has no value before the first point,
    // hence the test of needed.
    if (needed > 0 && p == last) continue;
    last = p;
    if (written < capacity) out[written++] = p;
    // Counted beyond the capacity too, so the return value is the full size without the repeated
    // points.
    ++needed;
  }
  count = written;
  return needed;
}

int32_t CScaler::MapToScreenEx(TLongPoint* out, int32_t capacity, const TPoint* in, int32_t& count) {
  const double radians = CAngle::DegreeToRadian(m_Angle);
  // The sine and cosine are computed once and shared by the whole run of points.
  const double sine = std::sin(radians), cosine = std::cos(radians);
  const int32_t n = std::max(std::min(count, capacity), 0);
  for (int32_t i = 0; i < n; ++i) {
    TCoord x = in[i].x, y = in[i].y;
    CPoint::RotateEx(x, y, m_PivotX, m_PivotY, sine, cosine);
    // The turn comes before the scaling because the pivot is in map coordinates. This form
    // converts with TruncToLong, the single-point one below with ToLong.
    out[i].Set(TruncToLong((static_cast<double>(x) - m_SpanLeft) * m_ScreenToVisible),
               TruncToLong((static_cast<double>(m_SpanBottom) - y) * m_ScreenToVisible));
  }
  const int32_t needed = std::max(count, 0);
  count = n;
  return needed;
}

void CScaler::MapToScreenEx(TCoord x, TCoord y, int32_t& sx, int32_t& sy) {
  if (m_Angle != 0.0) CPoint::Rotate(x, y, m_PivotX, m_PivotY, m_Angle);
  CScaler::MapToScreen(x, y, sx, sy);
}

int32_t CScaler::ScreenToMap(int32_t length) {
  // An unfitted scaler yields 0 instead of dividing by zero.
  return m_ScreenToVisible > 0 ? ToLong(length / m_ScreenToVisible) : 0;
}

void CScaler::ScreenToMap(int32_t sx, int32_t sy, TCoord& x, TCoord& y) {
  int32_t mx = sx, my = sy;
  CScaler::ScreenToMapL(mx, my);
  x = SaturateCoord(mx);
  y = SaturateCoord(my);
}

void CScaler::ScreenToMap(void* points, int32_t count) {
  // The points are converted in place and must be TLongPoint elements, whatever the caller's
  // pointer type.
  auto* p = static_cast<TLongPoint*>(points);
  for (int32_t i = 0; p && i < count; ++i) CScaler::ScreenToMapL(p[i].x, p[i].y);
}

void CScaler::ScreenToMapL(int32_t& x, int32_t& y) {
  if (m_ScreenToVisible <= 0) {
    x = y = 0;
    return;
  }
  // Undoes MapToScreen: with spans 100 and 500 and a factor of 2, pixel (100, 40) gives 50 + 100 =
  // 150 and 500 - 20 = 480.
  const double mx = x / m_ScreenToVisible + m_SpanLeft;
  const double my = m_SpanBottom - y / m_ScreenToVisible;
  x = ToLong(mx);
  y = ToLong(my);
}

void CScaler::ScreenToMapEx(int32_t sx, int32_t sy, TCoord& x, TCoord& y) {
  // sx and sy are copies, used here as working values, so the caller's arguments do not change.
  CScaler::ScreenToMapEx(sx, sy);
  x = SaturateCoord(sx);
  y = SaturateCoord(sy);
}

// Reverses MapToScreenEx step by step: first out of pixels, then back by the negative angle about
// the same pivot.
void CScaler::ScreenToMapEx(int32_t& x, int32_t& y) {
  CScaler::ScreenToMapL(x, y);
  if (m_Angle == 0.0) return;
  // The turn works on TCoord, so values are clamped to its range here; at angle zero the full
  // 32-bit result is kept.
  TCoord mx = SaturateCoord(x), my = SaturateCoord(y);
  CPoint::Rotate(mx, my, m_PivotX, m_PivotY, -m_Angle);
  x = mx;
  y = my;
}

void CScaler::ScreenToMapEx(TLongPoint* points, int32_t count) {
  for (int32_t i = 0; points && i < count; ++i) CScaler::ScreenToMapEx(points[i].x, points[i].y);
}

}  // namespace gnx

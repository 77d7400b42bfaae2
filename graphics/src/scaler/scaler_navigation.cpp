// The operations of the scaler that move or resize the view: screen size, map bounds,
// visible box, scale limits, zoom, scroll, centring, review depth and rotation, and
// the scroll-bar parameters.
#include <cmath>
#include <cstdlib>

#include "gnx/modificator.h"
#include "gnxgraphics/point.h"
#include "gnxgraphics/rect.h"
#include "gnxgraphics/scaler.h"
#include "scaler/brush_origin.h"

namespace gnx {

// Keeps a map view consistent by tying together the visible box in map units, the pixels-per-unit
// factor and the span corner, which holds the box's left and top edges. Changes of scale set the
// factor first, because ScreenToMap then yields the box size that PlaceView lays out. Scrolling
// rebuilds the box from the span corner and the screen size, so code that shifts the box directly
// must bring the span along. Map y grows upwards, which makes m_VSMaxY, and with it m_SpanBottom,
// the top edge on screen.
void CScaler::SetScreenSize(int32_t width, int32_t height) {
  if (width == m_ScreenWidth && height == m_ScreenHeight) return;
  CModificator guard(this);
  // No usable factor yet, or SetMapBounds has just zeroed it: the box becomes the whole map and
  // the factor is worked out from that.
  if (m_ScreenToVisible <= 0) {
    m_ScreenWidth = width;
    m_ScreenHeight = height;
    m_VSMinX = m_MBMinX;
    m_VSMinY = m_MBMinY;
    m_VSMaxX = m_MBMaxX;
    m_VSMaxY = m_MBMaxY;
    CalculateScaleFactor();
  } else {
    // A turned view is first shifted by half the size change, rotated by the angle. The old screen
    // size is needed for the difference, so the new one is stored only at the end.
    if (m_Angle != 0.0) {
      TCoord ddx = SaturateCoord(ScreenToMap((width - m_ScreenWidth) / 2));
      TCoord ddy = SaturateCoord(ScreenToMap((height - m_ScreenHeight) / 2));
      CPoint::Rotate(ddx, ddy, 0, 0, m_Angle);
      OffsetVisible(ddx, ddy);
    }
    // The top left corner stays put and the right and bottom edges move. At 10 units a pixel a
    // width of 200 puts the right edge 2000 units from the left one.
    m_VSMaxX = SaturateLong(int64_t{m_VSMinX} + ScreenToMap(width));
    m_VSMinY = SaturateLong(int64_t{m_VSMaxY} - ScreenToMap(height));
    m_ScreenWidth = width;
    m_ScreenHeight = height;
  }
  CalculateClipRect();
}

void CScaler::SetMapBounds(int32_t minX, int32_t minY, int32_t maxX, int32_t maxY) {
  CModificator guard(this);
  // The real size is kept in locals while the members hold -1, so that SetScreenSize does not take
  // the size for unchanged and return early. The zero factor then sends it into the branch that
  // shows the whole map.
  const int32_t width = m_ScreenWidth, height = m_ScreenHeight;
  m_ScreenWidth = m_ScreenHeight = -1;
  m_ScreenToVisible = 0.0;
  m_BaseFraction = 0.0;
  m_MBMinX = minX;
  m_MBMinY = minY;
  m_MBMaxX = maxX;
  m_MBMaxY = maxY;
  SetScreenSize(width, height);
}

void CScaler::SetBaseScale() {
  CModificator guard(this);
  m_VSMinX = m_MBMinX;
  m_VSMinY = m_MBMinY;
  m_VSMaxX = m_MBMaxX;
  m_VSMaxY = m_MBMaxY;
  CalculateScaleFactor();
  m_OffsX = m_OffsY = 0;
}

void CScaler::SetMaximumUnwrappedSize(int32_t width, int32_t height) {
  CModificator guard(this);
  m_MaxUnwrappedWidth = width;
  m_MaxUnwrappedHeight = height;
  CalculateScaleFactor();
}

void CScaler::SetVisibleBox(int32_t minX, int32_t minY, int32_t maxX, int32_t maxY, bool rescale) {
  CModificator guard(this);
  if (m_Angle != 0.0) {
    // The sum is taken in 64 bits because two large edges of the same sign would overflow 32.
    m_PivotX = SaturateCoord((int64_t{minX} + maxX) >> 1);
    m_PivotY = SaturateCoord((int64_t{minY} + maxY) >> 1);
  }
  m_VSMinX = minX;
  m_VSMinY = minY;
  m_VSMaxX = maxX;
  m_VSMaxY = maxY;
  // A box without width or height gives no scale: it is stored, but the factor, clip rectangle and
  // offsets keep their values.
  if (maxX == minX || maxY == minY) return;
  if (rescale) {
    RescaleVisible();
  } else {
    m_SpanLeft = minX;
    m_SpanBottom = maxY;
  }
  CalculateClipRect();
  m_OffsX = m_OffsY = 0;
}

void CScaler::RescaleVisible() {
  CalculateScaleFactor();
  double f = 0.0;
  // Scales are metres per sm, so the closest view has the smallest number and m_MaxScale is the
  // lower limit. With 0.5 against a limit of 1.0, f is 2 and a box 100 wide becomes 200 wide; past
  // the upper limit f is below 1 and the box shrinks.
  if (m_MetresInSm < m_MaxScale) f = m_MaxScale / m_MetresInSm;
  else if (m_MetresInSm > m_MinScale) f = m_MinScale / m_MetresInSm;
  if (f == 0.0) return;
  // The box scaled about its centre to the limit, then fitted again.
  const int64_t w = ToLong((static_cast<double>(m_VSMaxX) - m_VSMinX) * f);
  const int64_t h = ToLong((static_cast<double>(m_VSMaxY) - m_VSMinY) * f);
  // The centre needs both old edges, so it is taken before either changes; the far edge is then
  // the new near edge plus the full extent, which keeps an odd extent exact.
  m_VSMinX = SaturateLong((int64_t{m_VSMinX} + m_VSMaxX) / 2 - w / 2);
  m_VSMaxX = SaturateLong(m_VSMinX + w);
  m_VSMinY = SaturateLong((int64_t{m_VSMinY} + m_VSMaxY) / 2 - h / 2);
  m_VSMaxY = SaturateLong(m_VSMinY + h);
  CalculateScaleFactor();
}

void CScaler::SetMinScale(double metresInSm) {
  if (metresInSm == m_MinScale) return;
  CModificator guard(this);
  m_MinScale = metresInSm;
  if (m_MetresInSm < metresInSm) MoveToScale(metresInSm);
}

void CScaler::SetMaxScale(double metresInSm) {
  if (metresInSm == m_MaxScale) return;
  CModificator guard(this);
  m_MaxScale = metresInSm;
  if (m_MetresInSm > metresInSm) MoveToScale(metresInSm);
}

// Changes the scale about the centre of the present box. The factor has to be set first, as mw and
// mh are the screen size at the new scale. A box 0..640 with mw 320 gets its left edge at 0 + 320
// - 160 = 160.
void CScaler::MoveToScale(double metresInSm) {
  SetScaleValue(metresInSm);
  const int64_t mw = ScreenToMap(m_ScreenWidth), mh = ScreenToMap(m_ScreenHeight);
  PlaceView(int64_t{m_VSMinX} + ((int64_t{m_VSMaxX} - m_VSMinX) >> 1) - (mw >> 1),
            int64_t{m_VSMinY} + ((int64_t{m_VSMaxY} - m_VSMinY) >> 1) + (mh >> 1), mw, mh);
  m_OffsX = m_OffsY = 0;
  CalculateBaseFraction();
  CalculateClipRect();
}

// Sets only the factor; the caller must place the box to match. With 40 pixels per sm, 1 metre per
// unit and 400 metres per sm the factor is 0.1, or 10 units a pixel.
void CScaler::SetScaleValue(double metresInSm) {
  m_MetresInSm = metresInSm;
  m_ScreenToVisible = m_PixelsPerSm * m_MetresInUnit / metresInSm;
}

void CScaler::SetReviewDepth(int32_t depth, const TPoint* point) { ShowAhead(depth / m_MetresInUnit, point); }

// Builds a box that stands on the anchor: the anchor is the middle of the bottom edge, the height
// is the depth, and the width follows the screen's proportions. Depth 1000 on a 200 x 100 screen
// gives a width of 2000. Without a point the bottom middle of the present view stays in place. A
// zero screen height gives zero width, which SetVisibleBox stores without rescaling.
void CScaler::ShowAhead(double units, const TPoint* point) {
  const TLongPoint anchor =
      point ? TLongPoint(point->x, point->y) : TLongPoint(SaturateLong((int64_t{m_VSMinX} + m_VSMaxX) / 2), m_VSMinY);
  const int64_t h = ToLong(units);
  const int64_t w = m_ScreenHeight != 0 ? h * m_ScreenWidth / m_ScreenHeight : 0;
  const int64_t left = anchor.x - w / 2;
  SetVisibleBox(SaturateLong(left), anchor.y, SaturateLong(left + w), SaturateLong(anchor.y + h), true);
}

void CScaler::SetRotationAngle(double angle) {
  m_Angle = angle;
  CalculateClipRect();
}

void CScaler::CenterMap(int32_t x, int32_t y) {
  const TLongPoint c = GetVisibleBox().GetCenter();
  OffsetVisible(int64_t{x} - c.x, int64_t{y} - c.y);
  m_PivotX = SaturateCoord(x);
  m_PivotY = SaturateCoord(y);
  m_OffsX = m_OffsY = 0;
  CalculateClipRect();
}

// The span is copied from the box after saturation, so the next scroll starts from the edges
// really in use.
void CScaler::OffsetVisible(int64_t dx, int64_t dy) {
  ShiftBox(dx, dy);
  m_SpanLeft = m_VSMinX;
  m_SpanBottom = m_VSMaxY;
}

// Each edge saturates by itself, so at the end of the 32-bit range the box gets narrower instead
// of wrapping round.
void CScaler::ShiftBox(int64_t dx, int64_t dy) {
  m_VSMinX = SaturateLong(m_VSMinX + dx);
  m_VSMaxX = SaturateLong(m_VSMaxX + dx);
  m_VSMinY = SaturateLong(m_VSMinY + dy);
  m_VSMaxY = SaturateLong(m_VSMaxY + dy);
}

// Takes the top left corner and sizes in map units; left 160, top 480 and 320 x 320 give the box
// 160..480 on both axes.
void CScaler::PlaceView(int64_t left, int64_t top, int64_t width, int64_t height) {
  m_SpanLeft = SaturateLong(left);
  m_SpanBottom = SaturateLong(top);
  m_VSMinX = m_SpanLeft;
  m_VSMinY = SaturateLong(m_SpanBottom - height);
  m_VSMaxX = SaturateLong(m_SpanLeft + width);
  m_VSMaxY = m_SpanBottom;
}

// Goes through Scroll, so near the map's edge the move is cut and the point may stop short of the
// centre.
bool CScaler::PlaceToCenter(CCanvas* canvas, TCoord x, TCoord y) {
  const TLongPoint c = GetVisibleBox().GetCenter();
  int32_t dx = x - c.x, dy = y - c.y;
  return ScrollInMapCoords(canvas, dx, dy);
}

void CScaler::CalculateVisible(int32_t dx, int32_t dy) {
  PlaceView(int64_t{m_SpanLeft} + dx, int64_t{m_SpanBottom} + dy, ScreenToMap(m_ScreenWidth),
            ScreenToMap(m_ScreenHeight));
  CalculateClipRect();
}

namespace {

// The map distance m of a scroll along one axis held so that the view stays within
// [lo, hi] of the map bounds; false when the view already touches the edge it moves to.
bool HoldScroll(int32_t& m, int32_t viewLo, int32_t viewHi, int32_t mapLo, int32_t mapHi) {
  if (m < 0) {
    if (viewLo <= mapLo) return false;
    // A move past the edge is cut to end on it: from 100 with the map starting at 0, -150 becomes
    // -100.
    if (int64_t{viewLo} + m <= mapLo) m = mapLo - viewLo;
  } else {
    if (mapHi <= viewHi) return false;
    if (mapHi <= int64_t{viewHi} + m) m = mapHi - viewHi;
  }
  return true;
}

}  // namespace

// Takes pixels, positive to the right and up, and writes back the pixels really scrolled, with 0
// for an axis held at the map's edge. The axes are handled in turn, each moving the view on its
// own.
bool CScaler::Scroll(CCanvas* canvas, int32_t& dx, int32_t& dy) {
  if (dx == 0 && dy == 0) return false;
  CModificator guard(this);
  bool moved = false, wholeScreen = false;
  if (dx != 0) {
    int32_t m = ScreenToMap(dx);
    if (!HoldScroll(m, m_VSMinX, m_VSMaxX, m_MBMinX, m_MBMaxX)) {
      dx = 0;
    } else {
      // Converted back only when the move was cut, so an uncut scroll keeps the caller's exact
      // pixel count.
      if (m != ScreenToMap(dx)) dx = MapToScreen(m);
      // A move of a full view width or more leaves nothing of the old picture, so the brush
      // pattern need not line up with it and starts afresh.
      if (int64_t{m_VSMaxX} - m_VSMinX <= std::abs(int64_t{m})) {
        m_OffsX = 0;
        graphics::ResetBrushOrigin(canvas);
        wholeScreen = true;
      } else {
        m_OffsX = SaturateLong(int64_t{m_OffsX} - dx);
        graphics::ShiftBrushOrigin(canvas, -dx, 0);
      }
      CalculateVisible(m, 0);
      moved = true;
    }
  }
  if (dy != 0) {
    int32_t m = ScreenToMap(dy);
    if (!HoldScroll(m, m_VSMinY, m_VSMaxY, m_MBMinY, m_MBMaxY)) {
      dy = 0;
      return moved;
    }
    if (m != ScreenToMap(dy)) dy = MapToScreen(m);
    // When x has already replaced the whole picture, y has nothing to line up with either.
    if (wholeScreen || int64_t{m_VSMaxY} - m_VSMinY <= std::abs(int64_t{m})) {
      m_OffsY = 0;
      graphics::ResetBrushOrigin(canvas);
    } else {
      m_OffsY = SaturateLong(int64_t{m_OffsY} + dy);
      graphics::ShiftBrushOrigin(canvas, 0, dy);
    }
    CalculateVisible(0, m);
    moved = true;
  }
  return moved;
}

// The distances pass through whole pixels, so what comes back may differ from what was asked even
// away from the edges.
bool CScaler::ScrollInMapCoords(CCanvas* canvas, int32_t& dx, int32_t& dy) {
  int32_t sdx = MapToScreen(dx), sdy = MapToScreen(dy);
  const bool moved = Scroll(canvas, sdx, sdy);
  dx = ScreenToMap(sdx);
  dy = ScreenToMap(sdy);
  return moved;
}

bool CScaler::Zoom(int32_t x1, int32_t y1, int32_t x2, int32_t y2, bool zoomIn) {
  if (x2 < x1) std::swap(x1, x2);
  if (y2 < y1) std::swap(y1, y2);
  // A tap is no rectangle: it has no proportions and no scale.
  if (x1 == x2 || y1 == y2) return false;
  // The exact comparison works because clamping below stores the limit itself as the scale.
  if (zoomIn ? m_MetresInSm == m_MaxScale : m_MetresInSm == m_MinScale) return false;
  CModificator guard(this);
  CRect::GetProportional(m_ScreenWidth, m_ScreenHeight, x1, y1, x2, y2);
  int64_t cx = SaturateCoord((int64_t{x1} + x2) >> 1), cy = SaturateCoord((int64_t{y1} + y2) >> 1);
  int64_t w = int64_t{x2} - x1, h = int64_t{y2} - y1;
  if (zoomIn) {
    // The rectangle's width is to fill the screen: 64 pixels over 320 units is 0.2 pixels a unit.
    SetScaleValue(m_PixelsPerSm / (m_ScreenWidth / static_cast<double>(w)) * m_MetresInUnit);
    if (m_MetresInSm < m_MaxScale) {
      // Closer than the limit, r is below 1 and the rectangle grows to what the limit shows: at r
      // = 0.5 a width of 320 becomes 640.
      const double r = m_MetresInSm / m_MaxScale;
      w = TruncToLong(w / r + 0.5);
      h = TruncToLong(h / r + 0.5);
      SetScaleValue(m_MaxScale);
    }
  } else {
    // Zooming out shrinks the present view into the rectangle. At 0.1 pixels a unit, with 320 of
    // 640 visible units marked, k is 0.05, and 64 pixels then show 1280 units.
    const double k = m_ScreenToVisible * w / (static_cast<double>(m_VSMaxX) - m_VSMinX);
    SetScaleValue(m_PixelsPerSm / k * m_MetresInUnit);
    if (m_MetresInSm > m_MinScale) {
      const double r = m_MetresInSm / m_MinScale;
      // ScreenToMap must still use the scale beyond the limit here, since r is measured against
      // it; the limit is set afterwards.
      w = TruncToLong(ScreenToMap(m_ScreenWidth) / r + 0.5);
      h = TruncToLong(ScreenToMap(m_ScreenHeight) / r + 0.5);
      SetScaleValue(m_MinScale);
    } else {
      w = ScreenToMap(m_ScreenWidth);
      h = ScreenToMap(m_ScreenHeight);
    }
  }
  // Tested at the final scale: an axis on which the map is smaller than the screen is centred on
  // the map, not on the rectangle.
  if (int64_t{m_MBMaxX} - m_MBMinX < ScreenToMap(m_ScreenWidth)) cx = (int64_t{m_MBMinX} + m_MBMaxX) >> 1;
  if (int64_t{m_MBMaxY} - m_MBMinY < ScreenToMap(m_ScreenHeight)) cy = (int64_t{m_MBMinY} + m_MBMaxY) >> 1;
  PlaceView(cx - (w >> 1), cy + (h >> 1), w, h);
  CalculateBaseFraction();
  CalculateClipRect();
  m_OffsX = m_OffsY = 0;
  return true;
}

namespace {

// One axis of CheckVisible: a map no larger than the screen that sticks out of the
// view is centred in it; span (the view's left or top edge) follows. True when the
// span moved.
bool CentreAxis(int32_t& viewLo, int32_t& viewHi, int32_t mapLo, int32_t mapHi, int64_t screen, int32_t& span,
                bool spanAtHigh) {
  if (int64_t{mapHi} - mapLo > screen || !(viewHi < mapHi || mapLo < viewLo)) return false;
  const TCoord mc = SaturateCoord((int64_t{mapLo} + mapHi) >> 1);
  const TCoord vc = SaturateCoord((int64_t{viewLo} + viewHi) >> 1);
  if (mc == vc) return false;
  // Both edges move by the same distance. A map 0..400 in a view 100..740 has centres 200 and 420,
  // so the view moves by -220 to -120..520.
  viewLo = SaturateLong(int64_t{viewLo} + (mc - vc));
  viewHi = SaturateLong(int64_t{viewHi} + (mc - vc));
  const int32_t edge = spanAtHigh ? viewHi : viewLo;
  if (span == edge) return false;
  span = edge;
  return true;
}

}  // namespace

bool CScaler::CheckVisible() {
  CModificator guard(this);
  const int64_t sw = ScreenToMap(m_ScreenWidth), sh = ScreenToMap(m_ScreenHeight);
  bool moved = CentreAxis(m_VSMinX, m_VSMaxX, m_MBMinX, m_MBMaxX, sw, m_SpanLeft, false);
  // The call stands before moved so that the second axis is handled even when the first has
  // already moved.
  moved = CentreAxis(m_VSMinY, m_VSMaxY, m_MBMinY, m_MBMaxY, sh, m_SpanBottom, true) || moved;
  if (moved) CalculateClipRect();
  else guard.Clear();
  return moved;
}

// Counts in steps of a quarter of the view, in doubles so that wide bounds cannot overflow. A map
// of 6400 with a view of 640 leaves 5760 free, and steps of 160 give a range of 36; an offset of
// 3000 is 18.75 steps and becomes position 19. The vertical offset is measured from the top.
void CScaler::GetScrollParams(int32_t& range, int32_t& position, bool vertical) const {
  double free, step, offset;
  if (vertical) {
    free = static_cast<double>(m_MBMaxY) - m_MBMinY - (static_cast<double>(m_VSMaxY) - m_VSMinY);
    step = (static_cast<double>(m_VSMaxY) - m_VSMinY) / 4.0;
    offset = static_cast<double>(m_MBMaxY) - m_VSMaxY;
  } else {
    free = static_cast<double>(m_MBMaxX) - m_MBMinX - (static_cast<double>(m_VSMaxX) - m_VSMinX);
    step = (static_cast<double>(m_VSMaxX) - m_VSMinX) / 4.0;
    offset = static_cast<double>(m_VSMinX) - m_MBMinX;
  }
  // Rounded up to whole steps.
  const auto up = [](double v) { return TruncToLong(v) + (v != std::trunc(v) ? 1 : 0); };
  double n = step > 0 ? free / step : 0.0;
  // Less than one step of free room still gives two positions, so the remainder can be reached; no
  // free room gives one.
  if (n < 1.0) n = free > 0 ? 2.0 : 1.0;
  range = up(n);
  // With two positions, the half of the free room in which the view lies decides between 1 and 2.
  if (range == 2) {
    position = 1 + (offset > free / 2.0 ? 1 : 0);
  } else {
    position = step > 0 ? up(offset / step) : 0;
  }
}

}  // namespace gnx

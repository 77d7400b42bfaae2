// Where a scroll bar's arrows, trough and thumb are, and how they are drawn.
#include <algorithm>

#include "platform/gdi/draw.h"
#include "platform/gdi/object.h"
#include "platform/gdi/pen_brush.h"
#include "platform/gdi/sys_color.h"
#include "platform/rect.h"
#include "scroll_bar_parts.h"

namespace platform::scrollbars {
namespace {

// The thumb never gets shorter than this share of an arrow, so it stays tappable.
constexpr int kMinThumbDivisor = 2;

// Along and Length measure from the bar's own top or left edge, so the offsets kept in a Layout
// hold wherever rect lies.
int Along(const Layout& l, POINT p) { return l.vertical ? p.y - l.rect.top : p.x - l.rect.left; }
int Length(const Layout& l) { return l.vertical ? l.rect.bottom - l.rect.top : l.rect.right - l.rect.left; }

// Turns two offsets along the bar back into a rectangle that spans its full thickness; to is
// exclusive, as a RECT's right and bottom are.
RECT Span(const Layout& l, int from, int to) {
  if (l.vertical) return RECT{l.rect.left, l.rect.top + from, l.rect.right, l.rect.top + to};
  return RECT{l.rect.left + from, l.rect.top, l.rect.left + to, l.rect.bottom};
}

// A triangle pointing away from the trough: up/left for the first arrow.
void PaintArrow(HDC dc, const RECT& r, bool vertical, bool first, bool enabled) {
  FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
  FrameRect(dc, &r, GetSysColorBrush(COLOR_BTNSHADOW));
  const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
  // A quarter of the shorter side, but at least 2 so a tiny arrow still shows. A 16 by 16 button
  // gives a = 4: an up arrow has its tip at y = 6 and a base 8 wide at y = 10.
  const int a = std::max(2, std::min(r.right - r.left, r.bottom - r.top) / 4);
  POINT tri[3];
  if (vertical) {
    const int tip = first ? cy - a / 2 : cy + a / 2, base = first ? cy + a / 2 : cy - a / 2;
    tri[0] = {cx, tip};
    tri[1] = {cx - a, base};
    tri[2] = {cx + a, base};
  } else {
    const int tip = first ? cx - a / 2 : cx + a / 2, base = first ? cx + a / 2 : cx - a / 2;
    tri[0] = {tip, cy};
    tri[1] = {base, cy - a};
    tri[2] = {base, cy + a};
  }
  HGDIOBJ old_brush = SelectObject(dc, GetSysColorBrush(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
  // The null pen keeps Polygon from outlining the triangle, so the brush alone sets its colour.
  HGDIOBJ old_pen = SelectObject(dc, GetStockObject(NULL_PEN));
  Polygon(dc, tri, 3);
  SelectObject(dc, old_pen);
  SelectObject(dc, old_brush);
}

}  // namespace

// With min 0, max 99 and page 10 the top is 90, where the page shows 90 to 99. A page covering the
// whole range gives min, which LayOut and PositionForThumb take as nothing to scroll.
int TopPosition(const BarState& b) {
  const int top = b.page == 0 ? b.max : b.max - static_cast<int>(b.page) + 1;
  return std::max(b.min, top);
}

Layout LayOut(const RECT& rect, bool vertical, const BarState& b) {
  Layout l;
  l.vertical = vertical;
  l.rect = rect;
  const int length = Length(l);
  const int thickness = vertical ? rect.right - rect.left : rect.bottom - rect.top;
  // Once the bar is shorter than two square arrows they share its length: 20 long and 16 thick
  // gives two arrows of 10 and no trough.
  l.arrow = std::max(0, std::min(thickness, length / 2));
  const int trough = length - 2 * l.arrow;
  const int top = TopPosition(b);
  l.can_scroll = !b.disabled && top > b.min;
  // Equal offsets are set first, so both early returns below leave a complete layout without a
  // thumb.
  l.thumb_start = l.thumb_end = l.arrow;
  if (!l.can_scroll) return l;
  const int span = b.max - b.min + 1;
  // The product is widened to 64 bits because trough times page can exceed an int. A trough of 100
  // with page 10 over 0 to 99 gives a thumb of 10.
  int thumb = b.page == 0 ? l.arrow : static_cast<int>(static_cast<int64_t>(trough) * b.page / span);
  thumb = std::max(thumb, l.arrow / kMinThumbDivisor);
  if (thumb <= 0 || thumb >= trough) return l;  // too short for a thumb: arrows only
  const int pos = std::clamp(b.tracking ? b.track : b.pos, b.min, top);
  // With arrows of 16 that thumb has 90 units to travel, so position 45 of 90 starts it at 16 + 45
  // = 61. The can_scroll test above guarantees top > min, so the divisor is not zero.
  l.thumb_start = l.arrow + static_cast<int>(static_cast<int64_t>(trough - thumb) * (pos - b.min) / (top - b.min));
  l.thumb_end = l.thumb_start + thumb;
  return l;
}

Part Layout::PartAt(POINT p) const {
  if (!PtInRect(&rect, p)) return Part::kNone;
  const int at = Along(*this, p);
  if (at < arrow) return Part::kLineUp;
  if (at >= Length(*this) - arrow) return Part::kLineDown;
  // A bar that scrolls but has no room for a thumb still pages: its trough is split at the middle
  // of the bar.
  if (thumb_end == thumb_start) return can_scroll ? (at < Length(*this) / 2 ? Part::kPageUp : Part::kPageDown) : Part::kNone;
  if (at < thumb_start) return Part::kPageUp;
  if (at >= thumb_end) return Part::kPageDown;
  return Part::kThumb;
}

RECT Layout::PartRect(Part part) const {
  switch (part) {
    case Part::kLineUp: return Span(*this, 0, arrow);
    case Part::kLineDown: return Span(*this, Length(*this) - arrow, Length(*this));
    case Part::kThumb: return Span(*this, thumb_start, thumb_end);
    case Part::kPageUp: return Span(*this, arrow, thumb_start);
    case Part::kPageDown: return Span(*this, thumb_end, Length(*this) - arrow);
    default: return RECT{};
  }
}

// The inverse of the thumb placement in LayOut. With 90 units free and top 90, offset 61 behind an
// arrow of 16 gives moved = 45, and (45 * 90 * 2 + 90) / 180 comes back as 45. Offsets beyond the
// trough are clamped, so dragging too far stops at min or top.
int Layout::PositionForThumb(const BarState& b, int offset) const {
  const int top = TopPosition(b);
  const int free = Length(*this) - 2 * arrow - (thumb_end - thumb_start);
  if (free <= 0 || top <= b.min) return b.min;
  const int moved = std::clamp(offset - arrow, 0, free);
  // Rounded to the nearest position, so a drag to either end reaches it.
  const int64_t scaled = (static_cast<int64_t>(moved) * (top - b.min) * 2 + free) / (2 * free);
  return std::clamp(b.min + static_cast<int>(scaled), b.min, top);
}

void PaintBar(HDC dc, const Layout& l, bool enabled) {
  if (IsRectEmpty(&l.rect)) return;
  // A bar with nothing to scroll is drawn like a disabled one: grey arrows and no thumb.
  const bool live = enabled && l.can_scroll;
  FillRect(dc, &l.rect, GetSysColorBrush(COLOR_SCROLLBAR));
  PaintArrow(dc, l.PartRect(Part::kLineUp), l.vertical, true, live);
  PaintArrow(dc, l.PartRect(Part::kLineDown), l.vertical, false, live);
  if (live && l.thumb_end > l.thumb_start) {
    const RECT thumb = l.PartRect(Part::kThumb);
    // The trough's colour is the buttons' face in the system palette: a shadow-grey
    // thumb stands out from it.
    FillRect(dc, &thumb, GetSysColorBrush(COLOR_BTNSHADOW));
    FrameRect(dc, &thumb, GetSysColorBrush(COLOR_WINDOWFRAME));
  }
}

}  // namespace platform::scrollbars

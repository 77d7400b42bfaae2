// Two drawing utilities of the window core: the halftone brush and the dragged frame.
#include "gnxforms/window.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/blit.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/object.h"
#include "platform/gdi/pen_brush.h"
#include "platform/gdi/region.h"

namespace gnx {

namespace {

// The band between the rectangle and the rectangle shrunk by size.
HRGN Band(const RECT& r, SIZE size) {
  const HRGN outer = ::CreateRectRgn(r.left, r.top, r.right, r.bottom);
  const HRGN inner = ::CreateRectRgn(r.left + size.cx, r.top + size.cy, r.right - size.cx, r.bottom - size.cy);
  ::CombineRgn(outer, outer, inner, RGN_DIFF);
  ::DeleteObject(inner);
  return outer;
}

// Inverts the region with the brush's pattern; the clip region is reset afterwards.
void Invert(HDC dc, HRGN region, HBRUSH brush) {
  RECT box{};
  ::SelectClipRgn(dc, region);
  ::GetRgnBox(region, &box);
  const HGDIOBJ old = ::SelectObject(dc, brush);
  ::PatBlt(dc, box.left, box.top, box.right - box.left, box.bottom - box.top, PATINVERT);
  ::SelectObject(dc, old);
  ::SelectClipRgn(dc, 0);
}

}  // namespace

HBRUSH CWindow::GetHalftoneBrush() {
  static HBRUSH brush = [] {
    WORD rows[8];
    for (int i = 0; i < 8; ++i) rows[i] = static_cast<WORD>(0x5555 << (i % 2));
    const HBITMAP pattern = ::CreateBitmap(8, 8, 1, 1, rows);
    if (!pattern) return HBRUSH{0};
    const HBRUSH made = ::CreatePatternBrush(pattern);
    ::DeleteObject(pattern);
    return made;
  }();
  return brush;
}

void CWindow::DrawDragRect(HDC dc, const RECT* rect, SIZE size, const RECT* last, SIZE lastSize, HBRUSH brush,
                           HBRUSH lastBrush) {
  if (!brush) brush = GetHalftoneBrush();
  if (!lastBrush) lastBrush = brush;
  const HRGN band = rect ? Band(*rect, size) : ::CreateRectRgn(0, 0, 0, 0);
  if (last && lastBrush == brush) {
    // One brush for both: only the difference of the two bands changes.
    const HRGN old = Band(*last, lastSize);
    ::CombineRgn(band, band, old, RGN_XOR);
    ::DeleteObject(old);
    Invert(dc, band, brush);
  } else {
    if (last) {
      const HRGN old = Band(*last, lastSize);
      Invert(dc, old, lastBrush);
      ::DeleteObject(old);
    }
    if (rect) Invert(dc, band, brush);
  }
  ::DeleteObject(band);
}

}  // namespace gnx

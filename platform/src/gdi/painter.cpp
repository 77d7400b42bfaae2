/*
 * Turns DC colours and brushes into inks and writes them to the DC's surface. Colours become
 * surface values when an ink is made, so the pixel loops handle values alone and an ink suits only
 * the kind of surface it was made for. fill and fill_spans stop early on a missing surface, which
 * fill_row relies on because it does not check. The surface is held as a plain pointer, so the DC
 * must keep it while the painter is in use.
 */
#include "gdi/painter.h"

#include "gdi/objects.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/sys_color.h"
#include "platform/gdi/text_record.h"

namespace platform {

Painter::Painter(DeviceContext& dc)
    : dc_(dc), surface_(dc.surface.get()), reach_(dc.shared_reach()) {}

Ink Painter::color_ink(COLORREF color) const {
  if (!surface_) return Ink::None();
  color = ResolveColor(color);
  if (surface_->monochrome()) {
    // A monochrome bitmap holds black and white: the nearer one by brightness.
    const uint32_t sum = (color & 0xFF) + ((color >> 8) & 0xFF) + ((color >> 16) & 0xFF);
    // The sum runs from 0 to 765: grey 128 gives 384 and becomes 1, grey 127 gives 381 and becomes
    // 0.
    return Ink::Solid(sum >= 384 ? 1 : 0);
  }
  return Ink::Solid(surface_->color_to_value(color));
}

Ink Painter::brush_ink(HBRUSH handle) const {
  auto brush = LookupBrush(handle);
  if (!brush || !surface_ || brush->kind == BrushObject::Kind::kHollow) return Ink::None();
  if (brush->kind == BrushObject::Kind::kSolid) return color_ink(brush->color);
  const Surface& pattern = *brush->pattern;
  Ink ink;
  ink.kind = Ink::Kind::kPattern;
  ink.width = pattern.width();
  ink.height = pattern.height();
  ink.origin = dc_.brush_origin;
  ink.values.reserve(static_cast<size_t>(ink.width) * ink.height);
  // In a monochrome pattern set pixels take the background colour and clear ones the text colour,
  // as the DC holds them at this moment.
  const uint32_t fore = color_ink(dc_.text_color).value;
  const uint32_t back = color_ink(dc_.bk_color).value;
  for (int32_t y = 0; y < ink.height; ++y)
    for (int32_t x = 0; x < ink.width; ++x) {
      const uint32_t v = pattern.value(x, y);
      if (pattern.monochrome()) ink.values.push_back(v ? back : fore);
      else ink.values.push_back(color_ink(pattern.value_to_color(v)).value);
    }
  return ink;
}

void Painter::fill_row(int32_t y, int32_t x0, int32_t x1, const Ink& ink, int rop2) {
  const int32_t ox = dc_.origin.x;
  if (rop2 == R2_COPYPEN && ink.kind == Ink::Kind::kSolid) {
    visible_spans(y, x0, x1, [&](int32_t sy, int32_t, int32_t a, int32_t b) { surface_->fill_span(sy, a + ox, b + ox, ink.value); });
    return;
  }
  // Mix modes that invert can set bits beyond the pixel's width; the mask cuts them off before the
  // write.
  const uint32_t mask = surface_->value_mask();
  visible_spans(y, x0, x1, [&](int32_t sy, int32_t dy, int32_t a, int32_t b) {
    for (int32_t x = a; x < b; ++x) {
      const uint32_t d = surface_->value(x + ox, sy);
      surface_->set_value(x + ox, sy, ApplyRop2(rop2, ink.at(x, dy), d) & mask);
    }
  });
}

void Painter::fill(const Region& area, const Ink& ink, int rop2) {
  if (!surface_ || ink.empty() || rop2 == R2_NOP) return;
  // xs holds pairs of edges: 2, 5, 9, 12 means the columns [2, 5) and [9, 12).
  for (const Region::Band& band : area.bands())
    for (int32_t y = band.top; y < band.bottom; ++y)
      for (size_t k = 0; k + 1 < band.xs.size(); k += 2) fill_row(y, band.xs[k], band.xs[k + 1], ink, rop2);
}

void Painter::fill_spans(const std::vector<Region::Span>& spans, const Ink& ink, int rop2) {
  if (!surface_ || ink.empty() || rop2 == R2_NOP) return;
  for (const Region::Span& s : spans)
    if (s.x0 < s.x1) fill_row(s.y, s.x0, s.x1, ink, rop2);
}

void Painter::fill_rect(const RECT& rect, const Ink& ink, int rop2) {
  fill(Region(rect), ink, rop2);
  // Every call's opaque fill of a rectangle comes here (a brush's, a pattern blit's, an
  // opaque text's box, an edge's middle): what it covers of a bitmap's held texts is
  // gone before any paint copies the bitmap.
  if (surface_ && rop2 == R2_COPYPEN && !ink.empty()) NoteCover(dc_, rect);
}

}  // namespace platform

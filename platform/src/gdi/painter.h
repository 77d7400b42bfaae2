// Painter: draws on a DC's surface, with the DC's clipping applied in one place.
//
// Every drawing call reduces to spans of rows in DC coordinates; visible_spans() cuts
// them to the area the DC reaches (surface, window area, clip region) and maps them to
// the surface. Inks give the value a span writes at each pixel: one colour, or a brush
// pattern tiled from the DC's brush origin.
#pragma once

#include <algorithm>
#include <memory>
#include <vector>

#include "gdi/dc.h"
#include "gdi/region.h"
#include "gdi/rop.h"
#include "gdi/surface.h"

namespace platform {

class BrushObject;

struct Ink {
  enum class Kind { kNone, kSolid, kPattern };
  Kind kind = Kind::kNone;
  uint32_t value = 0;  // kSolid
  // kPattern: the pattern's pixels as values of the target surface, tiled so that
  // pattern pixel (0, 0) lies on origin.
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint32_t> values;
  POINT origin{0, 0};

  static Ink None() { return Ink(); }
  static Ink Solid(uint32_t v) {
    Ink ink;
    ink.kind = Kind::kSolid;
    ink.value = v;
    return ink;
  }
  bool empty() const { return kind == Kind::kNone; }
  uint32_t at(int32_t x, int32_t y) const {
    if (kind != Kind::kPattern) return value;
    int32_t px = (x - origin.x) % width, py = (y - origin.y) % height;
    if (px < 0) px += width;
    if (py < 0) py += height;
    return values[static_cast<size_t>(py) * width + px];
  }
};

class Painter {
 public:
  explicit Painter(DeviceContext& dc);

  bool ready() const { return surface_ != nullptr; }
  Surface& surface() { return *surface_; }
  DeviceContext& dc() { return dc_; }
  const Region& reach() const { return *reach_; }

  // Inks for the DC's colours, pen and brush, as values of its surface. Colours with
  // the system-colour flag are looked up first.
  Ink color_ink(COLORREF color) const;
  Ink brush_ink(HBRUSH brush) const;
  Ink brush_ink() const { return brush_ink(dc_.brush); }

  // Calls fn(surface_y, dc_y, x0, x1) for each visible piece [x0, x1) (DC x) of row y.
  template <class Fn>
  void visible_spans(int32_t y, int32_t x0, int32_t x1, Fn&& fn) const {
    reach_->for_each_span(y, x0, x1, [&](int32_t a, int32_t b) { fn(y + dc_.origin.y, y, a, b); });
  }
  bool visible(int32_t x, int32_t y) const { return reach_->contains(x, y); }
  // The same for every row of rect, [rect.left, rect.right) each; when the reach is one
  // rectangle (as it mostly is) it is cut once instead of row by row.
  template <class Fn>
  void visible_block(const RECT& rect, Fn&& fn) const;

  // Every visible pixel of area through the mix mode rop2 with ink.
  void fill(const Region& area, const Ink& ink, int rop2);
  // The same for spans that share no pixel, in any order: no region is built, which is
  // what makes a shape's fill cheap. REQUIRES: no pixel in two spans unless rop2 is
  // R2_COPYPEN (a mix mode would apply twice there; a copy writes the same value again).
  void fill_spans(const std::vector<Region::Span>& spans, const Ink& ink, int rop2);
  void fill_rect(const RECT& rect, const Ink& ink, int rop2);

  // A ternary raster operation over rect: at each visible pixel, source(x, y, &value)
  // gives the source as a value of this surface (false leaves the pixel alone);
  // pattern is read only when rop uses it.
  template <class Source>
  void raster(const RECT& rect, const Ink& pattern, uint32_t rop, Source&& source);

 private:
  // Row y's visible pixels of [x0, x1) through rop2 with ink.
  void fill_row(int32_t y, int32_t x0, int32_t x1, const Ink& ink, int rop2);

  DeviceContext& dc_;
  Surface* surface_;
  std::shared_ptr<const Region> reach_;  // what the DC reached when the painter was made
};

template <class Fn>
void Painter::visible_block(const RECT& rect, Fn&& fn) const {
  const RECT within = reach_->bounds();
  const int32_t top = std::max(rect.top, within.top), bottom = std::min(rect.bottom, within.bottom);
  const std::vector<Region::Band>& bands = reach_->bands();
  if (bands.size() == 1 && bands[0].xs.size() == 2) {
    const int32_t x0 = std::max(rect.left, within.left), x1 = std::min(rect.right, within.right);
    if (x0 >= x1) return;
    for (int32_t y = top; y < bottom; ++y) fn(y + dc_.origin.y, y, x0, x1);
    return;
  }
  for (int32_t y = top; y < bottom; ++y) visible_spans(y, rect.left, rect.right, fn);
}

template <class Source>
void Painter::raster(const RECT& rect, const Ink& pattern, uint32_t rop, Source&& source) {
  if (!surface_) return;
  const uint32_t mask = surface_->value_mask();
  const bool copy = rop == 0x00CC0020;
  const int32_t ox = dc_.origin.x;
  // Only the rows the reach covers: a rectangle may be far taller than the surface.
  const RECT within = reach_->bounds();
  const int32_t top = std::max(rect.top, within.top), bottom = std::min(rect.bottom, within.bottom);
  for (int32_t y = top; y < bottom; ++y) {
    visible_spans(y, rect.left, rect.right, [&](int32_t sy, int32_t dy, int32_t x0, int32_t x1) {
      for (int32_t x = x0; x < x1; ++x) {
        uint32_t s = 0;
        if (!source(x, dy, &s)) continue;
        if (copy) {
          surface_->set_value(x + ox, sy, s & mask);
        } else {
          const uint32_t d = surface_->value(x + ox, sy);
          surface_->set_value(x + ox, sy, ApplyRop3(rop, pattern.at(x, dy), s, d) & mask);
        }
      }
    });
  }
}

}  // namespace platform

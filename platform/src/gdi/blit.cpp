// Copies between DCs: BitBlt, StretchBlt, TransparentImage, PatBlt, PlgBlt, ScrollDC.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "gdi/objects.h"
#include "gdi/painter.h"
#include "gdi/region_object.h"
#include "platform/gdi/blit.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/region.h"
#include "platform/gdi/sys_color.h"
#include "platform/gdi/text_record.h"

namespace platform {
namespace {

// The pixels a copy reads: a surface, where the source's (0, 0) lies on it, and how
// its values become values of the destination surface.
class SourceView {
 public:
  // owner keeps surface alive for the view's life; null when the caller holds it for
  // the whole copy (a copy per point icon spares the count's two atomic steps).
  SourceView(const Surface& surface, std::shared_ptr<const Surface> owner, POINT origin,
             const DeviceContext& destination, const Painter& painter)
      : surface_(&surface), owner_(std::move(owner)), origin_(origin) {
    const Surface& target = *destination.surface;
    // Copies within one surface read a snapshot, so overlapping moves come out whole.
    if (surface_ == &target) {
      auto snapshot = Surface::Create(surface.format(), surface.colors());
      std::memcpy(snapshot->bits(), surface.bits(), surface.size_bytes());
      surface_ = snapshot.get();
      owner_ = std::move(snapshot);
    }
    if (surface_->monochrome() && !target.monochrome()) {
      mode_ = Mode::kMonoToColor;
      fore_ = painter.color_ink(destination.text_color).value;
      back_ = painter.color_ink(destination.bk_color).value;
    } else if (target.monochrome() && !surface_->monochrome()) {
      mode_ = Mode::kColorToMono;
      key_ = ResolveColor(destination.bk_color);
    } else if (surface_->bits_per_pixel() == target.bits_per_pixel() &&
               surface_->colors() == target.colors()) {
      mode_ = Mode::kSame;
    }
    target_ = &target;
  }

  // The source pixel (x, y) in source DC coordinates.
  bool read(int32_t x, int32_t y, uint32_t* raw) const {
    x += origin_.x;
    y += origin_.y;
    if (!surface_->contains(x, y)) return false;
    *raw = surface_->value(x, y);
    return true;
  }
  COLORREF color(uint32_t raw) const { return surface_->value_to_color(raw); }
  const Surface& surface() const { return *surface_; }
  POINT origin() const { return origin_; }
  // True when values of 24 or 32 bits are read into a surface of 32: convert() keeps
  // them as they are.
  bool packed_to_32() const {
    return (mode_ == Mode::kSame || mode_ == Mode::kColor) && !surface_->monochrome() && !target_->monochrome() &&
           surface_->bits_per_pixel() >= 24 && target_->bits_per_pixel() == 32;
  }

  uint32_t convert(uint32_t raw) const {
    switch (mode_) {
      case Mode::kSame: return raw;
      case Mode::kMonoToColor: return raw ? back_ : fore_;
      case Mode::kColorToMono: return surface_->value_to_color(raw) == key_ ? 1 : 0;
      case Mode::kColor: break;
    }
    return target_->color_to_value(surface_->value_to_color(raw));
  }

 private:
  enum class Mode { kSame, kMonoToColor, kColorToMono, kColor };
  const Surface* surface_;
  std::shared_ptr<const Surface> owner_;
  const Surface* target_ = nullptr;
  POINT origin_;
  Mode mode_ = Mode::kColor;
  uint32_t fore_ = 0, back_ = 0;
  COLORREF key_ = 0;
};

std::optional<SourceView> ViewOfDC(HDC source, const DeviceContext& destination, const Painter& painter) {
  auto dc = LookupDC(source);
  if (!dc || !dc->surface) return std::nullopt;
  return SourceView(*dc->surface, dc->surface, dc->origin, destination, painter);
}

std::optional<SourceView> ViewOfHandle(HANDLE source, const DeviceContext& destination,
                                       const Painter& painter) {
  if (auto bitmap = LookupBitmap(source))
    return SourceView(*bitmap->surface, bitmap->surface, POINT{0, 0}, destination, painter);
  return ViewOfDC(source, destination, painter);
}

// Nearest-sample mapping of one axis: destination [d, d + n) onto source [s, s + m),
// negative sizes counting from the other end; mirrored when the signs differ.
struct Axis {
  int32_t first = 0;       // first destination pixel
  int32_t count = 0;       // destination pixels
  int32_t src_first = 0;
  int32_t src_count = 0;
  bool mirror = false;
  Axis(int32_t d, int32_t n, int32_t s, int32_t m) {
    first = n < 0 ? d + n : d;
    count = std::abs(n);
    src_first = m < 0 ? s + m : s;
    src_count = std::abs(m);
    mirror = (n < 0) != (m < 0);
  }
  // Source pixel of destination pixel p.
  int32_t map(int32_t p) const {
    const int64_t i = p - first;
    int64_t k = (2 * i + 1) * src_count / (2 * static_cast<int64_t>(count));
    if (mirror) k = src_count - 1 - k;
    return src_first + static_cast<int32_t>(k);
  }
};

// Calls fn(surface_y, source_y, x0, x1, shift) for each visible piece of box at one to
// one, destination (x, y) reading source (x + dx, y + dy): each piece cut to the pixels
// with a source pixel behind them (the others are left alone), x0 and x1 in DC
// coordinates and the source's x being x + shift.
template <class Fn>
void ForEachUnscaledRow(Painter& painter, const RECT& box, const SourceView& source, int32_t dx, int32_t dy, Fn&& fn) {
  const Surface& from = source.surface();
  const POINT so = source.origin();
  painter.visible_block(box, [&](int32_t ty, int32_t y, int32_t x0, int32_t x1) {
    const int32_t fy = y + dy + so.y;
    if (fy < 0 || fy >= from.height()) return;
    const int32_t shift = dx + so.x;
    x0 = std::max(x0, -shift);
    x1 = std::min(x1, from.width() - shift);
    if (x0 < x1) fn(ty, fy, x0, x1, shift);
  });
}

// A copy at one to one. The same pixels as the sampled path of Stretch, row by row.
void CopyUnscaled(Painter& painter, const RECT& box, const SourceView& source, int32_t dx, int32_t dy) {
  Surface& target = painter.surface();
  const Surface& from = source.surface();
  const uint32_t mask = target.value_mask();
  const bool packed = source.packed_to_32();
  const int32_t ox = painter.dc().origin.x;
  ForEachUnscaledRow(painter, box, source, dx, dy, [&](int32_t ty, int32_t fy, int32_t x0, int32_t x1, int32_t shift) {
    if (packed) {
      const int step = from.bits_per_pixel() / 8;
      const uint8_t* s = from.row(fy) + static_cast<size_t>(x0 + shift) * step;
      uint8_t* t = target.row(ty) + 4 * static_cast<size_t>(x0 + ox);
      if (step == 4) {
        // Whole pixels with the unused byte cleared, as below.
        for (int32_t x = x0; x < x1; ++x, s += 4, t += 4) {
          uint32_t v;
          std::memcpy(&v, s, sizeof v);
          v &= 0x00FFFFFFu;
          std::memcpy(t, &v, sizeof v);
        }
        return;
      }
      if (step == 3) {
        // Four bytes read at each pixel but the last (the fourth is the next pixel's and
        // is cleared), the last byte by byte below.
        for (int32_t x = x0; x + 1 < x1; ++x, s += 3, t += 4) {
          uint32_t v;
          std::memcpy(&v, s, sizeof v);
          v &= 0x00FFFFFFu;
          std::memcpy(t, &v, sizeof v);
        }
        x0 = x1 - 1;
      }
      for (int32_t x = x0; x < x1; ++x, s += step, t += 4) {
        t[0] = s[0];
        t[1] = s[1];
        t[2] = s[2];
        t[3] = 0;
      }
      return;
    }
    for (int32_t x = x0; x < x1; ++x) target.set_value(x + ox, ty, source.convert(from.value(x + shift, fy)) & mask);
  });
}

// t's n 32-bit pixels XOR s's, the unused byte cleared. s and t are different
// surfaces (a copy within one reads a snapshot), which lets the loop go a vector at a time.
void XorRow(const uint8_t* __restrict s, uint8_t* __restrict t, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    uint32_t a, b;
    std::memcpy(&a, s + 4 * i, sizeof a);
    std::memcpy(&b, t + 4 * i, sizeof b);
    b = (a ^ b) & 0x00FFFFFFu;
    std::memcpy(t + 4 * i, &b, sizeof b);
  }
}

// The same one-to-one walk through a raster operation that reads the source and the
// destination but no pattern: a selection's blink inverts a whole window twenty times,
// which the sampled path did pixel by pixel through its two divisions. XOR of 32-bit
// pixels goes a whole word at a time, the unused byte cleared as set_value clears it.
void MixUnscaled(Painter& painter, const RECT& box, const SourceView& source, int32_t dx, int32_t dy, uint32_t rop) {
  Surface& target = painter.surface();
  const Surface& from = source.surface();
  const uint32_t mask = target.value_mask();
  const bool words = rop == SRCINVERT && source.packed_to_32() && from.bits_per_pixel() == 32;
  const int32_t ox = painter.dc().origin.x;
  ForEachUnscaledRow(painter, box, source, dx, dy, [&](int32_t ty, int32_t fy, int32_t x0, int32_t x1, int32_t shift) {
    if (words) {
      XorRow(from.row(fy) + 4 * static_cast<size_t>(x0 + shift), target.row(ty) + 4 * static_cast<size_t>(x0 + ox),
             static_cast<size_t>(x1 - x0));
      return;
    }
    for (int32_t x = x0; x < x1; ++x) {
      const uint32_t s = source.convert(from.value(x + shift, fy));
      const uint32_t d = target.value(x + ox, ty);
      target.set_value(x + ox, ty, ApplyRop3(rop, 0, s, d) & mask);
    }
  });
}

// painter draws on the destination DC.
bool Stretch(Painter& painter, int x, int y, int width, int height, const SourceView* source, int sx,
             int sy, int sw, int sh, uint32_t rop, std::optional<COLORREF> transparent) {
  if (!painter.ready()) return false;
  const Axis ax(x, width, sx, sw), ay(y, height, sy, sh);
  if (ax.count == 0 || ay.count == 0) return true;
  if (source && (ax.src_count == 0 || ay.src_count == 0)) return true;
  const RECT box{ax.first, ay.first, ax.first + ax.count, ay.first + ay.count};
  if (source && !transparent && ax.count == ax.src_count && ay.count == ay.src_count && !ax.mirror && !ay.mirror) {
    const int32_t dx = ax.src_first - ax.first, dy = ay.src_first - ay.first;
    if (rop == SRCCOPY) {
      CopyUnscaled(painter, box, *source, dx, dy);
      return true;
    }
    if (!Rop3UsesPattern(rop)) {
      MixUnscaled(painter, box, *source, dx, dy, rop);
      return true;
    }
  }
  // A blink image is cleared whole before each blink, a background laid with the brush:
  // one value or the brush's pattern, written span by span in the rows the DC reaches (a
  // rectangle may be far taller than the surface). A hollow brush has no pattern to lay:
  // the raster operation below takes its blit.
  const Ink laid = source             ? Ink::None()
                   : rop == BLACKNESS ? Ink::Solid(0)
                   : rop == WHITENESS ? Ink::Solid(painter.surface().value_mask())
                   : rop == PATCOPY   ? painter.brush_ink()
                                      : Ink::None();
  if (!laid.empty()) {
    const RECT within = painter.reach().bounds();
    const RECT rows{std::max(box.left, within.left), std::max(box.top, within.top), std::min(box.right, within.right),
                    std::min(box.bottom, within.bottom)};
    if (rows.left < rows.right && rows.top < rows.bottom) painter.fill_rect(rows, laid, R2_COPYPEN);
    return true;
  }
  const Ink pattern = Rop3UsesPattern(rop) ? painter.brush_ink() : Ink::None();
  painter.raster(box, pattern, rop, [&](int32_t px, int32_t py, uint32_t* s) {
    if (!source) return true;
    uint32_t raw;
    if (!source->read(ax.map(px), ay.map(py), &raw)) return false;
    if (transparent && source->color(raw) == *transparent) return false;
    *s = source->convert(raw);
    return true;
  });
  return true;
}

}  // namespace
}  // namespace platform

using platform::LookupDC;
using platform::Painter;

BOOL BitBlt(HDC destination, int x, int y, int width, int height, HDC source, int source_x,
            int source_y, DWORD rop) {
  return StretchBlt(destination, x, y, width, height, source, source_x, source_y, width, height, rop);
}

BOOL StretchBlt(HDC destination, int x, int y, int width, int height, HDC source, int source_x,
                int source_y, int source_width, int source_height, DWORD rop) {
  auto dc = LookupDC(destination);
  if (!dc || !dc->surface) return FALSE;
  Painter painter(*dc);
  std::optional<platform::SourceView> view;
  if (platform::Rop3UsesSource(rop)) {
    view = platform::ViewOfDC(source, *dc, painter);
    if (!view) return FALSE;
  }
  if (!platform::Stretch(painter, x, y, width, height, view ? &*view : nullptr, source_x, source_y, source_width,
                         source_height, rop, std::nullopt))
    return FALSE;
  if (view && platform::TextRecordOn())
    platform::NoteCopy(destination, x, y, width, height, source, source_x, source_y, source_width, source_height);
  return TRUE;
}

BOOL platform::BitBltFromBitmap(HDC destination, int x, int y, int width, int height, HBITMAP source,
                                int source_x, int source_y, DWORD rop) {
  auto dc = LookupDC(destination);
  if (!dc || !dc->surface) return FALSE;
  Painter painter(*dc);
  std::shared_ptr<BitmapObject> bitmap;  // holds the view's surface until the copy ends
  std::optional<SourceView> view;
  if (Rop3UsesSource(rop)) {
    bitmap = LookupBitmap(source);
    if (!bitmap) return FALSE;
    // A memory DC's (0, 0) is the bitmap's (0, 0).
    view.emplace(*bitmap->surface, nullptr, POINT{0, 0}, *dc, painter);
  }
  if (!Stretch(painter, x, y, width, height, view ? &*view : nullptr, source_x, source_y, width, height, rop,
               std::nullopt))
    return FALSE;
  if (view && TextRecordOn()) NoteBitmapCopy(destination, x, y, width, height, source, source_x, source_y);
  return TRUE;
}

BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop) {
  if (platform::Rop3UsesSource(rop)) return FALSE;
  auto object = LookupDC(dc);
  if (!object) return FALSE;
  Painter painter(*object);
  return platform::Stretch(painter, x, y, width, height, nullptr, 0, 0, width, height, rop, std::nullopt)
             ? TRUE : FALSE;
}

BOOL TransparentImage(HDC destination, int x, int y, int width, int height, HANDLE source,
                      int source_x, int source_y, int source_width, int source_height,
                      COLORREF transparent) {
  auto dc = LookupDC(destination);
  if (!dc || !dc->surface) return FALSE;
  Painter painter(*dc);
  auto view = platform::ViewOfHandle(source, *dc, painter);
  if (!view) return FALSE;
  return platform::Stretch(painter, x, y, width, height, &*view, source_x, source_y, source_width,
                           source_height, SRCCOPY, platform::ResolveColor(transparent))
             ? TRUE : FALSE;
}

BOOL PlgBlt(HDC destination, const POINT* points, HDC source, int source_x, int source_y, int width,
            int height, HBITMAP mask, int mask_x, int mask_y) {
  auto dc = LookupDC(destination);
  if (!dc || !dc->surface || !points || width <= 0 || height <= 0) return FALSE;
  Painter painter(*dc);
  auto view = platform::ViewOfDC(source, *dc, painter);
  if (!view) return FALSE;
  std::shared_ptr<platform::BitmapObject> mask_bitmap;
  if (mask) {
    mask_bitmap = platform::LookupBitmap(mask);
    if (!mask_bitmap || mask_bitmap->surface->bits_per_pixel() != 1) return FALSE;
  }
  // Destination point c = p0 + u (p1 - p0) + v (p2 - p0); solve for (u, v) at each
  // pixel centre and sample the source at (u w, v h).
  const double ux = points[1].x - points[0].x, uy = points[1].y - points[0].y;
  const double vx = points[2].x - points[0].x, vy = points[2].y - points[0].y;
  const double det = ux * vy - uy * vx;
  if (det == 0) return FALSE;
  const int32_t xs[4] = {points[0].x, points[1].x, points[2].x, points[1].x + points[2].x - points[0].x};
  const int32_t ys[4] = {points[0].y, points[1].y, points[2].y, points[1].y + points[2].y - points[0].y};
  RECT box{*std::min_element(xs, xs + 4), *std::min_element(ys, ys + 4),
           *std::max_element(xs, xs + 4), *std::max_element(ys, ys + 4)};
  const RECT reach = painter.reach().bounds();
  box = RECT{std::max(box.left, reach.left), std::max(box.top, reach.top),
             std::min(box.right, reach.right), std::min(box.bottom, reach.bottom)};
  painter.raster(box, platform::Ink::None(), SRCCOPY, [&](int32_t px, int32_t py, uint32_t* s) {
    const double cx = px + 0.5 - points[0].x, cy = py + 0.5 - points[0].y;
    const double u = (cx * vy - cy * vx) / det, v = (ux * cy - uy * cx) / det;
    if (u < 0 || u >= 1 || v < 0 || v >= 1) return false;
    const int32_t col = static_cast<int32_t>(u * width), row = static_cast<int32_t>(v * height);
    if (mask_bitmap) {
      const platform::Surface& m = *mask_bitmap->surface;
      if (!m.contains(mask_x + col, mask_y + row) || m.value(mask_x + col, mask_y + row) == 0) return false;
    }
    uint32_t raw;
    if (!view->read(source_x + col, source_y + row, &raw)) return false;
    *s = view->convert(raw);
    return true;
  });
  return TRUE;
}

namespace platform {
namespace {

// The bytes of [x0, x1) of a row whose value bits a pixel copy keeps: 32-bit pixels lose
// their unused byte and 16-bit ones their top bit, as a copy by values leaves them.
void ClearUnusedBits(uint8_t* span, int32_t count, int bits_per_pixel) {
  // Whole pixels at a time, which the compiler turns into vector steps.
  if (bits_per_pixel == 32) {
    for (int32_t i = 0; i < count; ++i) {
      uint32_t v;
      std::memcpy(&v, span + 4 * i, 4);
      v &= 0x00FFFFFFu;
      std::memcpy(span + 4 * i, &v, 4);
    }
  } else if (bits_per_pixel == 16) {
    for (int32_t i = 0; i < count; ++i) {
      uint16_t v;
      std::memcpy(&v, span + 2 * i, 2);
      v &= 0x7FFFu;
      std::memcpy(span + 2 * i, &v, 2);
    }
  }
}

// Moves the pixels of moved (DC coordinates, every pixel and its source inside the
// surface) by (dx, dy) in place, one row's span at a time. Each row is read before it
// is written: rows go from the bottom up when moving down, and the spans of one row
// from the right when moving right; memmove takes a span over its own source. False
// for pixels smaller than a byte, which the caller copies pixel by pixel.
bool MoveRows(Surface& surface, POINT origin, const Region& moved, int32_t dx, int32_t dy) {
  const int bpp = surface.bits_per_pixel();
  if (bpp % 8 != 0) return false;
  const size_t bytes = static_cast<size_t>(bpp / 8);
  const std::vector<Region::Band>& bands = moved.bands();
  const bool down = dy > 0, fromRight = dy == 0 && dx > 0;
  auto moveRow = [&](const Region::Band& band, int32_t y) {
    uint8_t* to = surface.row(y + origin.y);
    const uint8_t* from = surface.row(y - dy + origin.y);
    const std::vector<int32_t>& xs = band.xs;
    const size_t spans = xs.size() / 2;
    for (size_t n = 0; n < spans; ++n) {
      const size_t k = 2 * (fromRight ? spans - 1 - n : n);
      const int32_t x0 = xs[k] + origin.x, count = xs[k + 1] - xs[k];
      uint8_t* span = to + bytes * static_cast<size_t>(x0);
      std::memmove(span, from + bytes * static_cast<size_t>(x0 - dx), bytes * static_cast<size_t>(count));
      ClearUnusedBits(span, count, bpp);
    }
  };
  if (down) {
    for (size_t b = bands.size(); b-- > 0;)
      for (int32_t y = bands[b].bottom; y-- > bands[b].top;) moveRow(bands[b], y);
  } else {
    for (const Region::Band& band : bands)
      for (int32_t y = band.top; y < band.bottom; ++y) moveRow(band, y);
  }
  return true;
}

}  // namespace
}  // namespace platform

BOOL ScrollDC(HDC dc, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN update_region,
              RECT* update_rect) {
  auto object = LookupDC(dc);
  if (!object || !object->surface) return FALSE;
  Painter painter(*object);
  using platform::Region;
  const Region reach = painter.reach();
  Region area = scroll ? Region(*scroll) : Region(object->device_area().bounds());
  if (clip) area.intersect(Region(*clip));
  // What moves: the part of the area drawing can reach, landing inside the area.
  Region moved = area;
  moved.intersect(reach);
  moved.offset(dx, dy);
  moved.intersect(area);
  moved.intersect(reach);
  if (!platform::MoveRows(*object->surface, object->origin, moved, dx, dy)) {
    platform::SourceView view(*object->surface, object->surface, object->origin, *object, painter);
    for (const RECT& r : moved.rects()) {
      painter.raster(r, platform::Ink::None(), SRCCOPY, [&](int32_t px, int32_t py, uint32_t* s) {
        uint32_t raw;
        if (!view.read(px - dx, py - dy, &raw)) return false;
        *s = raw;
        return true;
      });
    }
  }
  Region uncovered = area;
  uncovered.subtract(moved);
  if (auto r = platform::LookupRegion(update_region)) r->region = uncovered;
  if (update_rect) *update_rect = uncovered.bounds();
  return TRUE;
}

// Text output and measures on device contexts.
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

#include "gdi/dc.h"
#include "gdi/objects.h"
#include "gdi/painter.h"
#include "gdi/trace.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/object.h"
#include "platform/gdi/sys_color.h"
#include "platform/gdi/text.h"
#include "platform/gdi/text_record.h"
#include "text/font_object.h"
#include "text/ink_cache.h"
#include "text/text_run.h"

namespace platform {

namespace {

// Coverage at or above this is ink where a surface has no shades for it.
constexpr uint8_t kSolidCoverage = 128;

// The font selected in dc; the system font when none is (a DC always holds one). The
// DC keeps it while it is selected, and a stock font lives as long as the process.
const FontObject* FontOf(const DeviceContext& dc) {
  if (dc.font_object) return dc.font_object.get();
  static const std::shared_ptr<FontObject> system = LookupFont(GetStockObject(SYSTEM_FONT));
  return system.get();
}

bool Smooth(const Surface& surface) {
  return !surface.monochrome() && surface.bits_per_pixel() >= 16;
}

// Blends fore (B, G, R) over the first n - n % 4 pixels of a 32-bit row through
// coverage, four at a time; answers how many it did. The same values as the per-pixel
// blend: at coverage 0 the blend gives the pixel back and at 255 it gives fore (the
// solid ink), and (x + 1 + (x >> 8)) >> 8 is x / 255 for every x it meets. The unused
// fourth byte becomes 0 where ink lands, as a pixel written whole has it.
int32_t BlendFours(uint8_t* p, const uint8_t* coverage, int32_t n, const uint32_t fore[3]) {
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i ink = _mm_setr_epi16(static_cast<int16_t>(fore[0]), static_cast<int16_t>(fore[1]),
                                     static_cast<int16_t>(fore[2]), 0, static_cast<int16_t>(fore[0]),
                                     static_cast<int16_t>(fore[1]), static_cast<int16_t>(fore[2]), 0);
  const __m128i full = _mm_set1_epi16(255), half = _mm_set1_epi16(127), one = _mm_set1_epi16(1);
  const __m128i colours = _mm_set1_epi32(0x00FFFFFF);
  const int32_t fours = n & ~3;
  for (int32_t i = 0; i < fours; i += 4, p += 16) {
    uint32_t four;
    std::memcpy(&four, coverage + i, sizeof four);
    if (four == 0) continue;
    __m128i a = _mm_cvtsi32_si128(static_cast<int>(four));
    a = _mm_unpacklo_epi8(a, a);
    a = _mm_unpacklo_epi16(a, a);  // each pixel's coverage in its four bytes
    const __m128i under = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    auto blend = [&](__m128i cover, __m128i back) {
      __m128i x = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(ink, cover),
                                              _mm_mullo_epi16(back, _mm_sub_epi16(full, cover))),
                                half);
      return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(x, one), _mm_srli_epi16(x, 8)), 8);
    };
    __m128i out = _mm_packus_epi16(blend(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(under, zero)),
                                   blend(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(under, zero)));
    out = _mm_and_si128(out, _mm_or_si128(colours, _mm_cmpeq_epi8(a, zero)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), out);
  }
  return fours;
#else
  (void)p, (void)coverage, (void)n, (void)fore;
  return 0;
#endif
}

// Puts color over the DC's surface through image's coverage, image's origin at (x, y).
void PaintImage(Painter& painter, const TextImage& image, int32_t x, int32_t y, COLORREF color) {
  if (!painter.ready() || image.empty()) return;
  Surface& surface = painter.surface();
  const uint32_t solid = painter.color_ink(color).value;
  const bool smooth = Smooth(surface);
  const bool direct = surface.bits_per_pixel() == 32;
  color = ResolveColor(color);
  const uint32_t fore[3] = {GetBValue(color), GetGValue(color), GetRValue(color)};
  auto mix = [](uint32_t a, uint32_t fore, uint32_t back) { return (fore * a + back * (255 - a) + 127) / 255; };
  const int32_t ox = painter.dc().origin.x;
  const RECT box = image.box();
  const RECT at_dc{x + box.left, y + box.top, x + box.right, y + box.bottom};
  painter.visible_block(at_dc, [&](int32_t sy, int32_t dy, int32_t x0, int32_t x1) {
    const uint8_t* coverage = image.row(dy - y);
    const int32_t at = at_dc.left;  // the DC column of coverage[0]
    if (direct) {
      // A 32-bit pixel is B, G, R and an unused byte kept 0: the packing of values.
      uint8_t* line = surface.row(sy);
      int32_t px = x0;
      if (smooth) px += BlendFours(line + 4 * static_cast<size_t>(x0 + ox), coverage + (x0 - at), x1 - x0, fore);
      for (; px < x1; ++px) {
        // Most of a text's box is bare: eight bare pixels are passed at once.
        if (px + 8 <= x1) {
          uint64_t eight;
          std::memcpy(&eight, coverage + (px - at), sizeof eight);
          if (eight == 0) {
            px += 7;
            continue;
          }
        }
        const uint32_t a = coverage[px - at];
        if (a == 0) continue;
        uint8_t* p = line + 4 * static_cast<size_t>(px + ox);
        if (!smooth || a == 255) {
          if (a >= kSolidCoverage) {
            p[0] = static_cast<uint8_t>(solid);
            p[1] = static_cast<uint8_t>(solid >> 8);
            p[2] = static_cast<uint8_t>(solid >> 16);
            p[3] = 0;
          }
          continue;
        }
        for (int k = 0; k < 3; ++k) p[k] = static_cast<uint8_t>(mix(a, fore[k], p[k]));
        p[3] = 0;
      }
      return;
    }
    for (int32_t px = x0; px < x1; ++px) {
      const uint8_t a = coverage[px - at];
      if (a == 0) continue;
      if (!smooth || a == 255) {
        if (a >= kSolidCoverage) surface.set_value(px + ox, sy, solid);
        continue;
      }
      const COLORREF under = surface.value_to_color(surface.value(px + ox, sy));
      const COLORREF mixed = RGB(static_cast<BYTE>(mix(a, GetRValue(color), GetRValue(under))),
                                 static_cast<BYTE>(mix(a, GetGValue(color), GetGValue(under))),
                                 static_cast<BYTE>(mix(a, GetBValue(color), GetBValue(under))));
      surface.set_value(px + ox, sy, surface.color_to_value(mixed));
    }
  });
}

RECT Ordered(const RECT& r) {
  return RECT{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
              std::max(r.top, r.bottom)};
}

}  // namespace

}  // namespace platform

using platform::DeviceContext;

BOOL ExtTextOutW(HDC dc, int x, int y, UINT options, const RECT* rect, LPCWSTR text, UINT count,
                 const INT* dx) {
  auto context = platform::LookupDC(dc);
  if (!context || static_cast<int32_t>(count) < 0 || (count > 0 && !text)) return FALSE;
  if (platform::TracingDrawing())
    platform::TraceDraw("ExtTextOutW", dc, {POINT{x, y}}, std::u16string(text ? text : u"", text ? count : 0));
  DeviceContext& d = *context;
  if (rect && (options & ETO_OPAQUE)) {
    platform::Painter painter(d);
    painter.fill_rect(platform::Ordered(*rect), painter.color_ink(d.bk_color), R2_COPYPEN);
  }
  if (count == 0) return TRUE;
  auto font = platform::FontOf(d);
  if (!font) return FALSE;
  platform::TextFace& face = font->face();
  const int32_t angle = platform::NormalAngle(font->logfont.lfEscapement);
  const platform::RunLines lines{font->logfont.lfUnderline != 0, font->logfont.lfStrikeOut != 0};
  const std::u16string key = platform::InkCache::Key(text, count, dx, lines, angle);
  const platform::CachedInk& run = platform::InkOf(face, key, [&] {
    const std::vector<int32_t> advances = platform::RunAdvances(face, text, count, dx);
    return platform::CachedInk{platform::RunInk(face, text, advances, lines, angle).trimmed(),
                               platform::RunWidth(advances)};
  });
  // ETO_CLIPPED narrows the clip for this call only; the painter keeps what it reaches.
  const bool narrowed = rect && (options & ETO_CLIPPED);
  std::optional<platform::Region> saved;
  if (narrowed) {
    saved = d.clip;
    platform::Region within(platform::Ordered(*rect));
    if (d.clip) within.intersect(*d.clip);
    d.clip = within;
  }
  platform::Painter painter(d);
  if (narrowed) d.clip = std::move(saved);
  if (d.bk_mode == OPAQUE)
    platform::PaintImage(painter, platform::RunBox(face, run.width, angle), x, y, d.bk_color);
  platform::PaintImage(painter, run.ink, x, y, d.text_color);
  if (platform::TextRecordOn()) {
    const RECT box = run.ink.box();
    platform::NoteText(dc, RECT{x + box.left, y + box.top, x + box.right, y + box.bottom}, narrowed ? rect : nullptr,
                       std::u16string(text, count));
  }
  return TRUE;
}

BOOL GetTextExtentExPointW(HDC dc, LPCWSTR text, int count, int max_extent, INT* fit, INT* dx,
                           SIZE* size) {
  auto context = platform::LookupDC(dc);
  if (!context || !size || count < 0 || (count > 0 && !text)) return FALSE;
  auto font = platform::FontOf(*context);
  if (!font) return FALSE;
  platform::TextFace& face = font->face();
  int64_t width = 0;
  int fitting = 0;
  for (int i = 0; i < count; ++i) {
    width += face.advance(text[i]);
    if (width <= max_extent && fitting == i) ++fitting;
    if (dx) dx[i] = static_cast<INT>(std::min<int64_t>(width, INT32_MAX));
  }
  if (fit) *fit = fitting;
  size->cx = static_cast<LONG>(std::min<int64_t>(width, INT32_MAX));
  size->cy = face.metrics().height();
  return TRUE;
}

BOOL GetTextExtentPoint32W(HDC dc, LPCWSTR text, int count, SIZE* size) {
  return GetTextExtentExPointW(dc, text, count, 0, nullptr, nullptr, size);
}

BOOL GetTextMetricsW(HDC dc, TEXTMETRICW* metrics) {
  auto context = platform::LookupDC(dc);
  if (!context || !metrics) return FALSE;
  auto font = platform::FontOf(*context);
  if (!font) return FALSE;
  *metrics = platform::TextMetricsOf(font->face(), font->logfont);
  return TRUE;
}

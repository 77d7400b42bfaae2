/*
 * Answers questions about GDI handles and deletes the objects behind them. Deletion and type
 * queries start from GdiKindOf, which reduces a handle to a GDI kind or kOther, so a handle of
 * another sort is refused without a special case. GetObjectW instead tries typed lookups in turn.
 * Deletion depends on the stock flag and selection count that other code keeps on the shared
 * GdiObject.
 */
#include "gdi/object.h"

#include <cstring>

#include "gdi/dc.h"
#include "gdi/objects.h"
#include "gdi/region_object.h"
#include "gdi/trace.h"
#include "platform/gdi/object.h"
#include "platform/gdi/pen_brush.h"

namespace platform {

HandleKind GdiKindOf(uint32_t handle) {
  static constexpr HandleKind kKinds[] = {HandleKind::kDC,    HandleKind::kBitmap,
                                          HandleKind::kPen,   HandleKind::kBrush,
                                          HandleKind::kFont,  HandleKind::kRegion,
                                          HandleKind::kPalette};
  // One look into the handle table, not one per kind: every selection asks this.
  const HandleKind kind = KindOfHandle(handle);
  for (HandleKind gdi : kKinds)
    if (kind == gdi) return kind;
  return HandleKind::kOther;
}

}  // namespace platform

using platform::HandleKind;

BOOL DeleteObject(HGDIOBJ object) {
  const HandleKind kind = platform::GdiKindOf(object);
  bool ok = false;
  // Device contexts are refused here along with foreign handles. Both refusals are still traced,
  // with ok false.
  if (kind != HandleKind::kOther && kind != HandleKind::kDC) {
    auto gdi = platform::LookupAs<platform::GdiObject>(object, kind);
    ok = gdi && !gdi->is_stock() && gdi->selections() == 0;
    if (ok) platform::CloseHandleEntry(object);
  }
  platform::TraceGdi(platform::GdiTraceEntry::Op::kDelete, 0, object, 0, ok);
  return ok ? TRUE : FALSE;
}

DWORD GetObjectType(HGDIOBJ object) {
  switch (platform::GdiKindOf(object)) {
    case HandleKind::kPen: return OBJ_PEN;
    case HandleKind::kBrush: return OBJ_BRUSH;
    case HandleKind::kPalette: return OBJ_PAL;
    case HandleKind::kFont: return OBJ_FONT;
    case HandleKind::kBitmap: return OBJ_BITMAP;
    case HandleKind::kRegion: return OBJ_REGION;
    case HandleKind::kDC: {
      auto dc = platform::LookupDC(object);
      // A DC that is gone by the time of this second lookup is reported as OBJ_DC.
      return dc && dc->kind() == platform::DeviceContext::Kind::kMemory ? OBJ_MEMDC : OBJ_DC;
    }
    default: return 0;
  }
}

// For a bitmap, pen or brush, a null buffer asks for the size needed, and a buffer that is too
// small gets 0 and nothing written. Regions, palettes and DCs match no lookup and answer 0.
int GetObjectW(HGDIOBJ object, int size, void* buffer) {
  if (auto bitmap = platform::LookupBitmap(object)) {
    if (!buffer) return sizeof(BITMAP);
    if (size < static_cast<int>(sizeof(BITMAP))) return 0;
    const platform::Surface& s = *bitmap->surface;
    BITMAP bm{};
    bm.bmType = 0;
    bm.bmWidth = s.width();
    bm.bmHeight = s.height();
    bm.bmWidthBytes = static_cast<LONG>(s.stride());
    bm.bmPlanes = 1;
    bm.bmBitsPixel = static_cast<WORD>(s.bits_per_pixel());
    // The pixel address is given out only for a DIB section; other bitmaps report null.
    bm.bmBits = bitmap->dib_section ? bitmap->surface->bits() : nullptr;
    std::memcpy(buffer, &bm, sizeof bm);
    return sizeof(BITMAP);
  }
  if (auto pen = platform::LookupPen(object)) {
    if (!buffer) return sizeof(LOGPEN);
    if (size < static_cast<int>(sizeof(LOGPEN))) return 0;
    LOGPEN lp{static_cast<UINT>(pen->style), POINT{pen->width, 0}, pen->color};
    std::memcpy(buffer, &lp, sizeof lp);
    return sizeof(LOGPEN);
  }
  if (platform::LookupFont(object)) return platform::DescribeFont(object, size, buffer);
  if (auto brush = platform::LookupBrush(object)) {
    if (!buffer) return sizeof(LOGBRUSH);
    if (size < static_cast<int>(sizeof(LOGBRUSH))) return 0;
    LOGBRUSH lb{brush->style, brush->color, 0};
    std::memcpy(buffer, &lb, sizeof lb);
    return sizeof(LOGBRUSH);
  }
  return 0;
}

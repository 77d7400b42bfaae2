/*
 * Creates pens and brushes and registers them as handles. Pattern brushes from a bitmap or a
 * packed DIB both go through CopyPattern, so the brush owns its pixels and neither later drawing
 * nor deletion of the source changes it.
 */
#include "gdi/objects.h"
#include <algorithm>
#include <cstdint>

#include "platform/gdi/bitmap.h"
#include "platform/gdi/object.h"
#include "platform/gdi/pen_brush.h"

using platform::BrushObject;

HPEN CreatePen(int style, int width, COLORREF color) {
  if (style != PS_SOLID && style != PS_DASH && style != PS_NULL) return 0;
  // A negative width is stored as 0.
  return platform::RegisterHandle(std::make_shared<platform::PenObject>(style, std::max(width, 0), color));
}

HBRUSH CreateSolidBrush(COLORREF color) {
  return platform::RegisterHandle(std::make_shared<BrushObject>(BrushObject::Kind::kSolid, color));
}

namespace {

// A private copy of a pattern surface, so that the bitmap may go.
std::shared_ptr<const platform::Surface> CopyPattern(const platform::Surface& source) {
  auto copy = platform::Surface::Create(source.format(), source.colors());
  if (copy) std::copy(source.bits(), source.bits() + source.size_bytes(), copy->bits());
  return copy;
}

}  // namespace

HBRUSH CreatePatternBrush(HBITMAP bitmap) {
  auto object = platform::LookupBitmap(bitmap);
  if (!object) return 0;
  auto pattern = CopyPattern(*object->surface);
  if (!pattern) return 0;
  // Colour 0 is only a filler: brush_ink takes a pattern brush's colours from the pattern and the
  // DC.
  return platform::RegisterHandle(
      std::make_shared<BrushObject>(BrushObject::Kind::kPattern, 0, std::move(pattern), BS_PATTERN));
}

HBRUSH CreateDIBPatternBrushPt(const void* packed_dib, UINT usage) {
  if (!packed_dib || usage != DIB_RGB_COLORS) return 0;
  // The packed DIB gives no size: read what its own header claims, after checking it.
  HBITMAP section = platform::CreateDIBSectionFromPacked(packed_dib, SIZE_MAX);
  auto object = platform::LookupBitmap(section);
  if (!object) return 0;
  auto pattern = CopyPattern(*object->surface);
  // The temporary section goes before the copy is tested, so it is released whether or not the
  // copy succeeded.
  DeleteObject(section);
  if (!pattern) return 0;
  return platform::RegisterHandle(
      std::make_shared<BrushObject>(BrushObject::Kind::kPattern, 0, std::move(pattern), BS_DIBPATTERNPT));
}

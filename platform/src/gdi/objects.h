// The GDI objects behind pen, brush, bitmap, font and palette handles.
#pragma once

#include <memory>
#include <vector>

#include "gdi/object.h"
#include "gdi/surface.h"
#include "text/font_object.h"

namespace platform {

class PenObject : public GdiObject {
 public:
  PenObject(int style, int width, COLORREF color)
      : GdiObject(HandleKind::kPen), style(style), width(width), color(color) {}
  const int style;
  const int width;
  const COLORREF color;
};

class BrushObject : public GdiObject {
 public:
  enum class Kind { kSolid, kHollow, kPattern };
  BrushObject(Kind kind, COLORREF color, std::shared_ptr<const Surface> pattern = nullptr,
              UINT style = 0)
      : GdiObject(HandleKind::kBrush), kind(kind), color(color), pattern(std::move(pattern)),
        style(style) {}
  const Kind kind;
  const COLORREF color;                          // kSolid
  const std::shared_ptr<const Surface> pattern;  // kPattern: a private copy
  const UINT style;                              // the BS_ value GetObjectW reports
};

class BitmapObject : public GdiObject {
 public:
  BitmapObject(std::shared_ptr<Surface> surface, bool dib_section)
      : GdiObject(HandleKind::kBitmap), surface(std::move(surface)), dib_section(dib_section) {}
  const std::shared_ptr<Surface> surface;
  const bool dib_section;  // the caller reads and writes the pixel memory
  uint32_t selected_in = 0;  // the DC that holds it, 0 when none
};

// FontObject: text/font_object.h.

class PaletteObject : public GdiObject {
 public:
  explicit PaletteObject(std::vector<uint32_t> entries)
      : GdiObject(HandleKind::kPalette), entries(std::move(entries)) {}
  std::vector<uint32_t> entries;  // PALETTEENTRY bytes, red in the low byte
};

std::shared_ptr<PenObject> LookupPen(HPEN pen);
std::shared_ptr<BrushObject> LookupBrush(HBRUSH brush);
std::shared_ptr<BitmapObject> LookupBitmap(HBITMAP bitmap);
std::shared_ptr<PaletteObject> LookupPalette(HPALETTE palette);

// Registers object as a stock object (never deleted) and answers its handle.
uint32_t RegisterStock(std::shared_ptr<GdiObject> object);
// The 1 x 1 monochrome bitmap every memory DC starts with.
HBITMAP DefaultBitmap();

}  // namespace platform

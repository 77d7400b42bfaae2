/*
 * Creates the stock pens, brushes, font, palette and default bitmap together with one solid brush
 * per system colour, and hands out their handles by index. The first valid request through
 * GetStockObject, GetSysColorBrush or DefaultBitmap builds the whole table; later requests only
 * read it. Each object passes through RegisterStock, which marks it as stock before it gets a
 * handle.
 */
#include <mutex>

#include "gdi/dc.h"
#include "gdi/objects.h"
#include "platform/gdi/object.h"
#include "platform/gdi/pen_brush.h"
#include "platform/gdi/sys_color.h"

namespace platform {

std::shared_ptr<PenObject> LookupPen(HPEN pen) { return LookupAs<PenObject>(pen, HandleKind::kPen); }
std::shared_ptr<BrushObject> LookupBrush(HBRUSH brush) {
  return LookupAs<BrushObject>(brush, HandleKind::kBrush);
}
std::shared_ptr<BitmapObject> LookupBitmap(HBITMAP bitmap) {
  return LookupAs<BitmapObject>(bitmap, HandleKind::kBitmap);
}
std::shared_ptr<PaletteObject> LookupPalette(HPALETTE palette) {
  return LookupAs<PaletteObject>(palette, HandleKind::kPalette);
}

uint32_t RegisterStock(std::shared_ptr<GdiObject> object) {
  // The mark comes first because the move on the next line leaves object empty.
  object->mark_stock();
  return RegisterHandle(std::move(object));
}

namespace {

constexpr int kStockCount = 16;

// The stock objects, made together on first use. The default palette holds the
// handheld's twenty static colours.
struct StockTable {
  // Slots the constructor does not assign stay 0, so GetStockObject answers 0 for them just as it
  // does for an index out of range.
  uint32_t handles[kStockCount] = {};
  HBITMAP default_bitmap = 0;
  HBRUSH sys_brushes[kSysColorCount] = {};

  StockTable() {
    auto solid = [](COLORREF c) {
      return RegisterStock(std::make_shared<BrushObject>(BrushObject::Kind::kSolid, c));
    };
    handles[WHITE_BRUSH] = solid(RGB(255, 255, 255));
    handles[LTGRAY_BRUSH] = solid(RGB(192, 192, 192));
    handles[GRAY_BRUSH] = solid(RGB(128, 128, 128));
    handles[DKGRAY_BRUSH] = solid(RGB(64, 64, 64));
    handles[BLACK_BRUSH] = solid(RGB(0, 0, 0));
    handles[NULL_BRUSH] = RegisterStock(
        std::make_shared<BrushObject>(BrushObject::Kind::kHollow, 0, nullptr, BS_NULL));
    handles[WHITE_PEN] = RegisterStock(std::make_shared<PenObject>(PS_SOLID, 1, RGB(255, 255, 255)));
    handles[BLACK_PEN] = RegisterStock(std::make_shared<PenObject>(PS_SOLID, 1, RGB(0, 0, 0)));
    handles[NULL_PEN] = RegisterStock(std::make_shared<PenObject>(PS_NULL, 1, 0));
    handles[SYSTEM_FONT] =
        RegisterStock(std::make_shared<FontObject>(SystemFontDescription(ScreenDpi())));
    static constexpr uint32_t kStatic[20] = {
        0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000,
        0xC0C0C0, 0xC0DCC0, 0xF0CAA6, 0xF0FBFF, 0xA4A0A0, 0x808080, 0x0000FF,
        0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};
    handles[DEFAULT_PALETTE] = RegisterStock(std::make_shared<PaletteObject>(
        std::vector<uint32_t>(std::begin(kStatic), std::end(kStatic))));
    // One pixel of one bit takes a row of (1 + 15) / 16 * 2 = 2 bytes. The memory starts as zeros,
    // so the pixel is value 0, black in the table given below.
    Surface::Format mono;
    mono.width = 1;
    mono.height = 1;
    mono.bits_per_pixel = 1;
    mono.row_alignment = 2;
    mono.monochrome = true;
    default_bitmap = RegisterStock(std::make_shared<BitmapObject>(
        Surface::Create(mono, {RGB(0, 0, 0), RGB(255, 255, 255)}), false));
    for (int i = 0; i < kSysColorCount; ++i) sys_brushes[i] = solid(GetSysColor(i));
  }
};

StockTable& Stock() {
  // A local static is initialised once even if several threads arrive together. The table is never
  // deleted, so its handles do not depend on the order of destruction at exit.
  static StockTable* table = new StockTable;  // lives as long as the handle table
  return *table;
}

}  // namespace

HBITMAP DefaultBitmap() { return Stock().default_bitmap; }

}  // namespace platform

HGDIOBJ GetStockObject(int index) {
  if (index < 0 || index >= platform::kStockCount) return 0;
  return platform::Stock().handles[index];
}

HBRUSH GetSysColorBrush(int index) {
  // Clearing the flag before the range test lets a marked index and a bare one reach the same
  // brush.
  index &= ~static_cast<int>(kSysColorFlag);
  if (index < 0 || index >= kSysColorCount) return 0;
  return platform::Stock().sys_brushes[index];
}

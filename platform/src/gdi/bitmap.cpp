/*
 * Makes bitmap handles from plain sizes, from packed DIBs and from BITMAPINFO records. Both DIB
 * ways run ParseDibHeader first, which checks the header and fills a DibLayout; ReadDibColors then
 * builds the palette, Surface::Create the pixel store and RegisterDibSection the handle. That
 * order is needed because the later steps index the data by the layout without checks of their
 * own. The creating functions answer 0 on failure.
 */
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "gdi/dc.h"
#include "gdi/dib.h"
#include "gdi/objects.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/pen_brush.h"

namespace platform {
namespace {

// The fields read below end at byte 36, so this minimum covers them all.
constexpr size_t kInfoHeaderBytes = 40;

// Reads byte by byte, low byte first, so the data needs no alignment. The top byte is widened
// before its shift, as 0x80 << 24 doesn't fit a signed int.
uint32_t U32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

bool ValidDepth(uint32_t bpp) {
  return bpp == 1 || bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32;
}

}  // namespace

// available is the number of readable bytes at data. out is written only after every check has
// passed.
bool ParseDibHeader(const uint8_t* data, size_t available, bool need_pixels, DibLayout& out) {
  if (!data || available < kInfoHeaderBytes) return false;
  const uint32_t header = U32(data);
  const int32_t width = static_cast<int32_t>(U32(data + 4));
  const int32_t height = static_cast<int32_t>(U32(data + 8));
  const uint16_t planes = U16(data + 12);
  const uint16_t bpp = U16(data + 14);
  const uint32_t compression = U32(data + 16);
  const uint32_t size_image = U32(data + 20);
  const uint32_t colors_used = U32(data + 32);
  // Longer headers are accepted up to 1024 bytes; just the first 40 are interpreted, but the
  // colour table starts after the stated length.
  if (header < kInfoHeaderBytes || header > available || header > 1024) return false;
  if (planes != 1 || !ValidDepth(bpp) || compression != BI_RGB) return false;
  // INT32_MIN is ruled out before std::abs, which can't represent its positive value. Other
  // negative heights are valid and mean rows stored from the top down.
  if (width <= 0 || width > Surface::kMaxSide || height == 0 || height == INT32_MIN ||
      std::abs(height) > Surface::kMaxSide)
    return false;
  const uint64_t rows = static_cast<uint64_t>(std::abs(height));
  // Rows are padded to four bytes: five pixels of 24 bits take 15 bytes, stored as 16. The 64-bit
  // types keep the products from wrapping before they meet the limit.
  const uint64_t row_bytes = Surface::RowBytes(width, bpp, 4);
  const uint64_t image = row_bytes * rows;
  if (row_bytes == 0 || image > Surface::kMaxBytes) return false;
  // A stated image size below what the rows need would make the reader run short.
  if (size_image != 0 && size_image < image) return false;
  uint64_t colors = colors_used;
  // A count of 0 means a full table, 16 entries at 4 bits. Deeper formats may carry up to 256
  // entries, which are counted so that the pixels behind them are found.
  if (bpp <= 8) {
    if (colors == 0) colors = uint64_t{1} << bpp;
    if (colors > (uint64_t{1} << bpp)) return false;
  } else if (colors > 256) {
    return false;
  }
  // With 8 bits and a full table the pixels start at 40 + 256 * 4 = 1064.
  const uint64_t table_end = header + colors * 4;
  if (table_end > available) return false;
  if (need_pixels && table_end + image > available) return false;
  out.format.width = width;
  // The height is kept positive; its sign lives on in bottom_up.
  out.format.height = static_cast<int32_t>(rows);
  out.format.bits_per_pixel = bpp;
  out.format.row_alignment = 4;
  out.format.bottom_up = height > 0;
  out.format.monochrome = false;
  out.header_bytes = header;
  out.color_count = static_cast<size_t>(colors);
  out.image_bytes = static_cast<size_t>(image);
  return true;
}

std::vector<COLORREF> ReadDibColors(const uint8_t* data, const DibLayout& layout) {
  std::vector<COLORREF> colors;
  // The palette is empty here even if color_count isn't 0.
  if (layout.format.bits_per_pixel > 8) return colors;
  const uint8_t* table = data + layout.header_bytes;
  for (size_t i = 0; i < layout.color_count; ++i) {
    const uint8_t* q = table + 4 * i;  // blue, green, red, reserved
    // COLORREF has red in the low byte: the entry 10 20 30 00 (hex) becomes 0x00102030.
    colors.push_back(static_cast<COLORREF>(q[2]) | (q[1] << 8) | (static_cast<COLORREF>(q[0]) << 16));
  }
  return colors;
}

// The true flag sets these apart from the bitmaps of CreateBitmap and CreateCompatibleBitmap,
// which pass false.
HBITMAP RegisterDibSection(std::shared_ptr<Surface> surface) {
  return RegisterHandle(std::make_shared<BitmapObject>(std::move(surface), true));
}

// The pixels are copied, so the caller may release packed afterwards.
HBITMAP CreateDIBSectionFromPacked(const void* packed, size_t size) {
  const uint8_t* data = static_cast<const uint8_t*>(packed);
  DibLayout layout;
  if (!ParseDibHeader(data, size, true, layout)) return 0;
  auto surface = Surface::Create(layout.format, ReadDibColors(data, layout));
  if (!surface) return 0;
  // need_pixels was true, so image_bytes from this offset lie within size.
  std::memcpy(surface->bits(), data + layout.header_bytes + layout.color_count * 4, layout.image_bytes);
  return RegisterDibSection(std::move(surface));
}

}  // namespace platform

// bits must hold the surface's full size with rows padded to two bytes: 17 pixels of 1 bit take 4
// bytes, not 3. A null bits skips the copy.
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bits_per_pixel, const void* bits) {
  if (planes != 1) return 0;
  platform::Surface::Format format;
  format.width = width;
  format.height = height;
  format.bits_per_pixel = static_cast<int>(bits_per_pixel);
  format.row_alignment = 2;
  format.monochrome = bits_per_pixel == 1;
  std::vector<COLORREF> colors;
  // Pixel value 0 is black and 1 is white.
  if (format.monochrome) colors = {RGB(0, 0, 0), RGB(255, 255, 255)};
  auto surface = platform::Surface::Create(format, std::move(colors));
  if (!surface) return 0;
  if (bits) std::memcpy(surface->bits(), bits, surface->size_bytes());
  return platform::RegisterHandle(std::make_shared<platform::BitmapObject>(std::move(surface), false));
}

// The DC is only checked, and 0 is accepted; the depth is the Format default whatever the DC
// holds.
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height) {
  if (dc != 0 && !platform::LookupDC(dc)) return 0;
  platform::Surface::Format format;
  format.width = width;
  format.height = height;
  auto surface = platform::Surface::Create(format);
  if (!surface) return 0;
  return platform::RegisterHandle(std::make_shared<platform::BitmapObject>(std::move(surface), false));
}

HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section,
                         DWORD offset) {
  // Cleared first, so every failure below leaves the caller a null pointer.
  if (bits) *bits = nullptr;
  if (!info || usage != DIB_RGB_COLORS || section != 0 || offset != 0) return 0;
  // The header and its colour table are the caller's record; its size is what the
  // header says, which the check bounds before reading the table.
  const uint8_t* data = reinterpret_cast<const uint8_t*>(info);
  platform::DibLayout layout;
  // A bare pointer tells no size, so SIZE_MAX lets the size tests pass, and the limits on header
  // length and colour count bound the reading. No pixels are expected behind the table.
  if (!platform::ParseDibHeader(data, SIZE_MAX, false, layout)) return 0;
  auto surface = platform::Surface::Create(layout.format, platform::ReadDibColors(data, layout));
  if (!surface) return 0;
  // The caller draws straight into the surface's memory, which the surface owns.
  if (bits) *bits = surface->bits();
  return platform::RegisterDibSection(std::move(surface));
}

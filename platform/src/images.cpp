/*
 * Turns resource bytes into pictures: packed DIBs become top-down 32-bit ARGB pixels, and icon and
 * cursor groups become registered handles. LoadModuleImage finds the group, picks one entry by
 * size, finds that picture and has DecodePackedDib fill a DecodedImage before RegisterHandle
 * publishes it. Bitmaps take a separate way through GDI, both when loaded and when destroyed. The
 * bytes are checked against their size before they are read, and a failure yields 0 or false.
 */
#include "platform/images.h"

#include <cstdlib>

#include "platform/gdi/bitmap.h"
#include "platform/gdi/object.h"
#include "platform/icons.h"
#include "platform/modules.h"

namespace platform {
namespace {

constexpr int32_t kMaxSide = 16384;
constexpr uint32_t kBiRgb = 0, kBiBitfields = 3;

uint32_t Get16(const uint8_t* p) { return static_cast<uint32_t>(p[0] | p[1] << 8); }
uint32_t Get32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

// The value of mask's bits in pixel, widened to 8 bits.
uint32_t Channel(uint32_t pixel, uint32_t mask) {
  // Also keeps the loop below finite, since it looks for the lowest set bit.
  if (mask == 0) return 0;
  int shift = 0;
  while (!((mask >> shift) & 1)) ++shift;
  // The largest value the field can hold. Mask 0x7C00 gives shift 10 and max 31, so a field of 31
  // widens to 255 and one of 16 to 16 * 255 / 31 = 131.
  const uint32_t max = mask >> shift;
  return ((pixel & mask) >> shift) * 255 / max;
}

}  // namespace

// All checks come before the first write to out, so a refused DIB leaves it untouched. Pixels come
// out opaque unless icon_mask is set and the mask bit clears their alpha.
bool DecodePackedDib(const uint8_t* data, size_t size, bool icon_mask, DecodedImage& out) {
  if (data == nullptr || size < 40) return false;
  const uint32_t header = Get32(data);
  if (header < 40 || header > size) return false;
  const int32_t width = static_cast<int32_t>(Get32(data + 4));
  int32_t height = static_cast<int32_t>(Get32(data + 8));
  const uint32_t bpp = Get16(data + 14);
  const uint32_t compression = Get32(data + 16);
  uint32_t used = Get32(data + 32);
  const bool top_down = height < 0;
  // Must precede std::abs, because INT32_MIN has no positive counterpart.
  if (height == INT32_MIN) return false;
  height = std::abs(height);
  // With a mask the header counts picture and mask rows together: a stored height of 64 means 32
  // rows of picture followed by 32 rows of mask.
  if (icon_mask) {
    if (height % 2) return false;
    height /= 2;
  }
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return false;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return false;
  if (compression != kBiRgb && !(compression == kBiBitfields && (bpp == 16 || bpp == 32))) return false;

  size_t at = header;
  uint32_t masks[3] = {0x00FF0000, 0x0000FF00, 0x000000FF};
  if (bpp == 16) masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
  if (compression == kBiBitfields) {
    // A 40-byte header has its three masks behind it, which moves the palette or pixels 12 bytes
    // on. From 52 bytes the masks lie inside the header, so nothing moves.
    if (header == 40) {
      if (size - at < 12) return false;
      for (int i = 0; i < 3; ++i) masks[i] = Get32(data + at + 4 * i);
      at += 12;
    } else if (header >= 52) {
      for (int i = 0; i < 3; ++i) masks[i] = Get32(data + 40 + 4 * i);
    }
  }
  std::vector<uint32_t> palette;
  if (bpp <= 8) {
    const uint32_t full = 1u << bpp;
    // Zero means a full palette, and a larger count is cut to what the depth can index: at 4 bits,
    // 0 and 300 both become 16.
    if (used == 0 || used > full) used = full;
    if ((size - at) / 4 < used) return false;
    for (uint32_t i = 0; i < used; ++i) palette.push_back(Get32(data + at + 4 * i) & 0x00FFFFFF);
    at += 4 * static_cast<size_t>(used);
  }
  // Rows are padded to whole 32-bit words: 10 pixels at 4 bits are 40 bits, so the row takes 8
  // bytes. The mask has its own stride at 1 bit per pixel.
  const size_t stride = (static_cast<size_t>(width) * bpp + 31) / 32 * 4;
  const size_t mask_stride = (static_cast<size_t>(width) + 31) / 32 * 4;
  const size_t needed = stride * height + (icon_mask ? mask_stride * height : 0);
  if (size - at < needed) return false;

  out.width = width;
  out.height = height;
  out.bits_per_pixel = static_cast<uint16_t>(bpp);
  out.pixels.assign(static_cast<size_t>(width) * height, 0);
  for (int32_t y = 0; y < height; ++y) {
    const size_t stored_row = top_down ? y : height - 1 - y;
    const uint8_t* row = data + at + stored_row * stride;
    for (int32_t x = 0; x < width; ++x) {
      uint32_t argb = 0;
      if (bpp <= 8) {
        const size_t bit = static_cast<size_t>(x) * bpp;
        // The leftmost pixel sits in the highest bits. At 4 bits, x = 3 starts at bit 12, so it is
        // byte 1 shifted by 8 - 4 - 4 = 0: the low half.
        const uint32_t index = (row[bit / 8] >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1);
        argb = 0xFF000000 | (index < palette.size() ? palette[index] : 0);
      } else if (bpp == 24) {
        const uint8_t* p = row + 3 * x;
        argb = 0xFF000000 | static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[0];
      } else {
        const uint32_t v = bpp == 16 ? Get16(row + 2 * x) : Get32(row + 4 * x);
        argb = 0xFF000000 | Channel(v, masks[0]) << 16 | Channel(v, masks[1]) << 8 | Channel(v, masks[2]);
      }
      out.pixels[static_cast<size_t>(y) * width + x] = argb;
    }
  }
  // The mask follows the picture and shares its row order. A set bit clears only the alpha, which
  // DrawIcon reads as masked out.
  if (icon_mask) {
    const uint8_t* mask = data + at + stride * height;
    for (int32_t y = 0; y < height; ++y) {
      const uint8_t* row = mask + (top_down ? y : height - 1 - y) * mask_stride;
      for (int32_t x = 0; x < width; ++x)
        if ((row[x / 8] >> (7 - x % 8)) & 1) out.pixels[static_cast<size_t>(y) * width + x] &= 0x00FFFFFF;
    }
  }
  return true;
}

uint32_t LoadModuleImage(HMODULE module, uint16_t type, const ResourceKey& name) {
  ResourceItem item;
  if (type == kResBitmap) {
    // Bitmaps are GDI bitmaps, drawn and deleted like any other.
    if (!FindModuleResource(module, ResourceKey::Number(kResBitmap), name, item)) return 0;
    return NewBitmapFromPackedDib(item.data, item.size);
  }
  if (type != kResGroupIcon && type != kResGroupCursor) return 0;
  const bool cursor = type == kResGroupCursor;
  // A group: reserved, type, count, then 14-byte entries ending in the image's id.
  if (!FindModuleResource(module, ResourceKey::Number(type), name, item) || item.size < 6) return 0;
  const uint32_t count = Get16(item.data + 4);
  // Dividing keeps a huge count from overflowing the check: 34 bytes hold (34 - 6) / 14 = 2
  // entries, so a count of 3 is refused.
  if (count == 0 || (item.size - 6) / 14 < count) return 0;
  uint32_t best_id = 0;
  int best_gap = 1 << 30;
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* e = item.data + 6 + 14 * i;
    int side = cursor ? static_cast<int>(Get16(e)) : (e[0] == 0 ? 256 : e[0]);
    // The nearest width wins and the earlier entry wins a tie. For a system size of 32, widths 16,
    // 32 and 48 give gaps 16, 0 and 16. An icon's width is one byte, where 0 stands for 256.
    const int gap = std::abs(side - SystemIconSize());
    if (gap < best_gap) best_gap = gap, best_id = Get16(e + 12);
  }
  ResourceItem picture;
  if (!FindModuleResource(module, ResourceKey::Number(cursor ? kResCursor : kResIcon),
                          ResourceKey::Number(static_cast<uint16_t>(best_id)), picture))
    return 0;
  auto image = std::make_shared<DecodedImage>(cursor ? HandleKind::kCursor : HandleKind::kIcon);
  const uint8_t* dib = picture.data;
  size_t dib_size = picture.size;
  // A cursor picture starts with its hot spot, two 16-bit numbers, and the DIB begins only after
  // them.
  if (cursor) {
    if (dib_size < 4) return 0;
    image->hot_x = static_cast<int32_t>(Get16(dib));
    image->hot_y = static_cast<int32_t>(Get16(dib + 2));
    dib += 4;
    dib_size -= 4;
  }
  if (!DecodePackedDib(dib, dib_size, true, *image)) return 0;
  return RegisterHandle(image);
}

bool DestroyImage(uint32_t handle, HandleKind kind) {
  if (kind == HandleKind::kBitmap) return DeleteObject(handle) != FALSE;
  // The kind must match before the entry is closed, so an icon call cannot close a cursor or some
  // other object.
  if (!LookupHandle(handle, kind)) return false;
  CloseHandleEntry(handle);
  return true;
}

}  // namespace platform

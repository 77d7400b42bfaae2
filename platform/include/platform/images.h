// Decoded images behind bitmap, icon and cursor handles.
//
// A bitmap loaded from a module's resources is a GDI bitmap (platform/gdi/bitmap.h);
// an icon or cursor is an opaque handle (kinds kIcon, kCursor) over the decoded
// pixels. Safe from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/handles.h"
#include "platform/resource_blob.h"
#include "platform/types.h"

namespace platform {

class DecodedImage : public HandleObject {
 public:
  explicit DecodedImage(HandleKind kind) : HandleObject(kind) {}
  int32_t width = 0;
  int32_t height = 0;
  uint16_t bits_per_pixel = 0;   // of the stored form
  std::vector<uint32_t> pixels;  // 0xAARRGGBB, top row first; alpha 0 where masked out
  int32_t hot_x = 0, hot_y = 0;  // cursors
};

// Decodes a packed DIB (a BITMAPINFOHEADER, its colour table, the rows): 1, 4, 8, 24
// and 32 bits per pixel, uncompressed (or 16/32 with bit fields), bottom-up or top-down.
// With icon_mask the height holds the picture and its 1-bit AND mask below it, as icons
// and cursors store them. False for anything malformed or larger than 16384 x 16384.
bool DecodePackedDib(const uint8_t* data, size_t size, bool icon_mask, DecodedImage& out);

// Loads the bitmap (kResBitmap: a GDI bitmap), icon (kResGroupIcon, then its image
// nearest the system icon size, icons.h) or cursor (kResGroupCursor) named name from module (0: the program).
// Returns a handle of kind kBitmap, kIcon or kCursor, or 0 when the resource is
// missing or malformed.
uint32_t LoadModuleImage(HMODULE module, uint16_t type, const ResourceKey& name);

// Releases an image handle of kind (a bitmap through DeleteObject, so a selected one
// stays). False when handle is no such image.
bool DestroyImage(uint32_t handle, HandleKind kind);

}  // namespace platform

// Bitmaps from resources and BMP files.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "gdi/dib.h"
#include "gdi/objects.h"
#include "platform/gdi/bitmap.h"
#include "platform/icons.h"
#include "platform/images.h"
#include "platform/resource_blob.h"
#include "platform/utf16.h"

namespace platform {
namespace {

constexpr size_t kFileHeaderBytes = 14;
// A file may exceed the largest surface by 1 MiB (1 << 20 bytes), which leaves room for its
// headers and colour table.
constexpr uint64_t kMaxFileBytes = Surface::kMaxBytes + (1u << 20);

// Reads a little-endian value without needing p to be aligned. The top byte is widened to unsigned
// first, because shifting an int of 128 or more left by 24 would reach the sign bit.
uint32_t U32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }

HBITMAP RegisterBitmap(std::shared_ptr<Surface> surface) {
  return RegisterHandle(std::make_shared<BitmapObject>(std::move(surface), false));
}

// DIBs the strict reader refuses but the decoder takes (bit fields): as 32-bit pixels.
HBITMAP FromDecoded(const uint8_t* data, size_t size) {
  DecodedImage image(HandleKind::kOther);
  if (!DecodePackedDib(data, size, false, image)) return 0;
  Surface::Format format;
  format.width = image.width;
  format.height = image.height;
  auto surface = Surface::Create(format);
  if (!surface) return 0;
  for (int32_t y = 0; y < image.height; ++y)
    for (int32_t x = 0; x < image.width; ++x)
      surface->set_value(x, y, image.pixels[static_cast<size_t>(y) * image.width + x] & 0xFFFFFF);
  return RegisterBitmap(std::move(surface));
}

}  // namespace

// Asking for the pixels here is what bounds the memcpy below: image_bytes is known to lie within
// size. Any refusal, also of a damaged header, gets a second try in FromDecoded.
HBITMAP NewBitmapFromPackedDib(const uint8_t* data, size_t size) {
  DibLayout layout;
  if (!ParseDibHeader(data, size, true, layout)) return FromDecoded(data, size);
  auto surface = Surface::Create(layout.format, ReadDibColors(data, layout));
  if (!surface) return 0;
  std::memcpy(surface->bits(), data + layout.header_bytes + layout.color_count * 4, layout.image_bytes);
  return RegisterBitmap(std::move(surface));
}

HBITMAP NewBitmapFromBmpFile(const uint8_t* data, size_t size) {
  if (!data || size < kFileHeaderBytes || data[0] != 'B' || data[1] != 'M') return 0;
  const uint8_t* dib = data + kFileHeaderBytes;
  const size_t dib_size = size - kFileHeaderBytes;
  DibLayout layout;
  // The pixels are not demanded yet, since the file header may place them elsewhere; the bounds
  // are checked below once their position is settled.
  if (!ParseDibHeader(dib, dib_size, false, layout)) return 0;
  // The pixels start at the file header's offset when it points past the colour table
  // and leaves room for them; otherwise right after the table.
  size_t pixels = kFileHeaderBytes + layout.header_bytes + layout.color_count * 4;
  const uint32_t offset = U32(data + 10);
  // For a 40-byte header with 256 colours the table ends at 14 + 40 + 1024 = 1078: an offset of
  // 1100 is taken if the image fits behind it, while 54 falls back to 1078. offset <= size is
  // tested before the subtraction, which would otherwise wrap.
  if (offset >= pixels && offset <= size && size - offset >= layout.image_bytes) pixels = offset;
  if (pixels > size || size - pixels < layout.image_bytes) return 0;
  auto surface = Surface::Create(layout.format, ReadDibColors(dib, layout));
  if (!surface) return 0;
  std::memcpy(surface->bits(), data + pixels, layout.image_bytes);
  return RegisterBitmap(std::move(surface));
}

}  // namespace platform

namespace {

HBITMAP LoadBmpFile(LPCWSTR name) {
  if (IS_INTRESOURCE(name)) return 0;
  std::ifstream file(platform::ToUtf8(name), std::ios::binary);
  if (!file) return 0;
  file.seekg(0, std::ios::end);
  const std::streamoff length = file.tellg();
  // A failed tellg gives -1 and is refused here with empty files; the cap is applied before the
  // buffer is allocated.
  if (length <= 0 || static_cast<uint64_t>(length) > platform::kMaxFileBytes) return 0;
  file.seekg(0);
  std::vector<uint8_t> bytes(static_cast<size_t>(length));
  if (!file.read(reinterpret_cast<char*>(bytes.data()), length)) return 0;
  return platform::NewBitmapFromBmpFile(bytes.data(), bytes.size());
}

platform::ResourceKey KeyOf(LPCWSTR name) {
  if (IS_INTRESOURCE(name))
    return platform::ResourceKey::Number(static_cast<uint16_t>(reinterpret_cast<uintptr_t>(name)));
  return platform::ResourceKey::Text(std::u16string(name));
}

}  // namespace

// The order of the bitmap cases matters: a text name with no module or with LR_LOADFROMFILE is a
// file path, a number without a module is tried as a system bitmap, and what remains goes to the
// module's resources. The requested size is ignored.
HANDLE LoadImageW(HINSTANCE module, LPCWSTR name, UINT type, int, int, UINT flags) {
  if (!name) return 0;
  if (type == IMAGE_BITMAP && (module == 0 || (flags & LR_LOADFROMFILE)) && !IS_INTRESOURCE(name))
    return LoadBmpFile(name);
  if (type == IMAGE_BITMAP && module == 0 && IS_INTRESOURCE(name)) {
    const auto id = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(name));
    if (platform::IsSystemBitmap(id)) return platform::LoadSystemBitmap(id);
  }
  uint16_t resource_type;
  switch (type) {
    case IMAGE_BITMAP: resource_type = platform::kResBitmap; break;
    case IMAGE_ICON: resource_type = platform::kResGroupIcon; break;
    case IMAGE_CURSOR: resource_type = platform::kResGroupCursor; break;
    default: return 0;
  }
  return platform::LoadModuleImage(module, resource_type, KeyOf(name));
}

HBITMAP LoadBitmapW(HINSTANCE module, LPCWSTR name) {
  return LoadImageW(module, name, IMAGE_BITMAP, 0, 0, 0);
}

// Drawing an icon: its picture where its mask lets it through.
#include "platform/gdi/draw.h"
#include "platform/icons.h"
#include "platform/images.h"

BOOL DrawIcon(HDC dc, int x, int y, HICON icon) {
  auto image = platform::LookupAs<platform::DecodedImage>(icon, platform::HandleKind::kIcon);
  if (!image || dc == 0) return FALSE;
  for (int32_t row = 0; row < image->height; ++row) {
    for (int32_t col = 0; col < image->width; ++col) {
      const uint32_t argb = image->pixels[static_cast<size_t>(row) * static_cast<size_t>(image->width) + col];
      if ((argb >> 24) == 0) continue;  // masked out: the background shows
      SetPixel(dc, x + col, y + row, RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF));
    }
  }
  return TRUE;
}

namespace platform {

bool IconSize(HICON icon, SIZE* size) {
  auto image = LookupAs<DecodedImage>(icon, HandleKind::kIcon);
  if (!image || size == nullptr) return false;
  *size = SIZE{image->width, image->height};
  return true;
}

}  // namespace platform

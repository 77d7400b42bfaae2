#include <png.h>

#include <cstdio>
#include <vector>

#include "gdi/dc.h"
#include "platform/gdi/screenshot.h"

namespace platform {

bool SavePng(HDC dc, const std::string& path) {
  std::shared_ptr<Surface> surface;
  if (dc == 0) {
    surface = ScreenSurface();
  } else if (auto object = LookupDC(dc)) {
    surface = object->surface;
  }
  if (!surface) return false;
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  bool ok = false;
  // Rows are built before libpng's error jump is armed, so nothing with a destructor
  // is skipped by it.
  const int32_t w = surface->width(), h = surface->height();
  std::vector<png_byte> pixels(static_cast<size_t>(w) * h * 3);
  std::vector<png_bytep> rows(h);
  for (int32_t y = 0; y < h; ++y) {
    rows[y] = pixels.data() + static_cast<size_t>(y) * w * 3;
    for (int32_t x = 0; x < w; ++x) {
      const COLORREF c = surface->value_to_color(surface->value(x, y));
      rows[y][3 * x] = static_cast<png_byte>(c & 0xFF);
      rows[y][3 * x + 1] = static_cast<png_byte>((c >> 8) & 0xFF);
      rows[y][3 * x + 2] = static_cast<png_byte>((c >> 16) & 0xFF);
    }
  }
  if (info && setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, info);
    ok = true;
  }
  png_destroy_write_struct(&png, info ? &info : nullptr);
  ok = (std::fclose(file) == 0) && ok;
  return ok;
}

}  // namespace platform

#include <png.h>

#include <cstdio>
#include <vector>

#include "gdi/dc.h"
#include "platform/gdi/screenshot.h"

namespace platform {
namespace {

// The libpng part alone: libpng reports an error by a long jump back into this frame,
// which holds no object with a destructor, and the one variable changed after the
// jump was armed is volatile.
bool WriteRows(FILE* file, png_bytep* rows, int32_t w, int32_t h) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  volatile bool ok = false;
  if (info && setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, info);
    ok = true;
  }
  png_destroy_write_struct(&png, info ? &info : nullptr);
  return ok;
}

}  // namespace

bool SavePng(HDC dc, const std::string& path) {
  std::shared_ptr<Surface> surface;
  if (dc == 0) {
    surface = ScreenSurface();
  } else if (auto object = LookupDC(dc)) {
    surface = object->surface;
  }
  if (!surface) return false;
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
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  const bool written = WriteRows(file, rows.data(), w, h);
  return (std::fclose(file) == 0) && written;
}

}  // namespace platform

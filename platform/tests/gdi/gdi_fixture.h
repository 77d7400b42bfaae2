// A memory DC over a small top-down 32-bit DIB section whose pixels tests read
// directly, and a few helpers for coverage tables.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "platform/gdi.h"

namespace gditest {

class Canvas {
 public:
  Canvas(int width, int height, int bpp = 32) : width_(width), height_(height) {
    std::vector<uint8_t> info(sizeof(BITMAPINFOHEADER) + 256 * 4, 0);
    auto* h = reinterpret_cast<BITMAPINFOHEADER*>(info.data());
    h->biSize = sizeof(BITMAPINFOHEADER);
    h->biWidth = width;
    h->biHeight = -height;
    h->biPlanes = 1;
    h->biBitCount = static_cast<WORD>(bpp);
    dc_ = CreateCompatibleDC(0);
    bitmap_ = CreateDIBSection(dc_, reinterpret_cast<BITMAPINFO*>(info.data()), DIB_RGB_COLORS, &bits_, 0, 0);
    old_ = SelectObject(dc_, bitmap_);
  }
  ~Canvas() {
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  HDC dc() const { return dc_; }
  HBITMAP bitmap() const { return bitmap_; }
  uint8_t* bits() const { return static_cast<uint8_t*>(bits_); }
  // The 32-bit pixel at (x, y) as 0x00RRGGBB (the BGRX bytes read little-endian).
  uint32_t at(int x, int y) const {
    uint32_t v;
    std::memcpy(&v, bits() + (static_cast<size_t>(y) * width_ + x) * 4, 4);
    return v & 0xFFFFFF;
  }
  void clear(COLORREF color) {
    RECT all{0, 0, width_, height_};
    HBRUSH b = CreateSolidBrush(color);
    FillRect(dc_, &all, b);
    DeleteObject(b);
  }
  // Rows of '#' (pixel != background) and '.', for coverage comparisons.
  std::vector<std::string> picture(uint32_t background = 0xFFFFFF) const {
    std::vector<std::string> rows;
    for (int y = 0; y < height_; ++y) {
      std::string row;
      for (int x = 0; x < width_; ++x) row += at(x, y) == background ? '.' : '#';
      rows.push_back(row);
    }
    return rows;
  }
  int count(uint32_t value) const {
    int n = 0;
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x) n += at(x, y) == value;
    return n;
  }
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  int width_, height_;
  HDC dc_ = 0;
  HBITMAP bitmap_ = 0;
  HGDIOBJ old_ = 0;
  void* bits_ = nullptr;
};

}  // namespace gditest

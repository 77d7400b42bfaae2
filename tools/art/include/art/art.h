// The project's art: pictograms drawn from small text descriptions.
//
// Description (UTF-8, one statement per line, "#" starts a comment):
//   PICTURE "file" <width> <height> [key RRGGBB] [grid <units>] [alpha yes] [like "file"]
//     <drawing lines>
//   END
// Coordinates and lengths are in design units: the picture's width is <units> of
// them (default: width), so one drawing serves several sizes. "like" draws the body of
// an earlier picture again (its own lines follow it). The key colour (default white
// FFFFFF) is the transparent colour: it fills the picture first, stays at pixel (0, 0)
// and is never drawn by a figure (a figure colour equal to it is nudged by one in
// blue), so a figure never shows through. With "alpha yes" (icons, cursors) the key
// colour is written fully transparent. A file ending in ".bmp" is written as a 24-bit
// BMP file, one ending in ".h" as a C++ header of its pixels (for the platform, which
// has no resources of its own), any other as PNG. Drawing lines, colours as RRGGBB:
//   rect  x y w h C              filled rectangle
//   frame x y w h t C            rectangle outline of thickness t
//   disc  cx cy r C              filled circle
//   ring  cx cy r t C            circle outline
//   line  x0 y0 x1 y1 t C        stroke of thickness t with round ends
//   poly  C x y x y x y ...      filled polygon (even-odd)
//   text  x y h C "TEXT"         capitals, digits and + - ? ! / . in a 5 x 7 face, h tall
// Each pixel takes the colour of the last figure covering its centre; no blending, so
// the pictures stay sharp and their colours few. The same description always gives
// the same pixels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace art {

struct Picture {
  std::string file;  // as named in the description
  int width = 0, height = 0;
  uint32_t key = 0xFFFFFF;       // 0xRRGGBB
  bool alpha = false;            // the key colour is written transparent
  std::vector<uint32_t> pixels;  // 0xFFRRGGBB, top row first
};

// Draws every picture of a description. False with error "path:line: message".
bool Draw(const std::string& text, const std::string& path, std::vector<Picture>& out, std::string& error);

// Writes picture as a PNG: opaque RGB, or RGBA with the key colour transparent when
// picture.alpha. False when the file cannot be written.
bool WritePng(const Picture& picture, const std::string& path);

// The 24-bit BMP file of picture (bottom-up rows).
std::vector<uint8_t> BmpFile(const Picture& picture);

// The C++ header of picture: its size, key and 0xRRGGBB pixels as constants named
// after the file ("start16.h": kStart16Width, kStart16Height, kStart16Key, kStart16Pixels).
std::string HeaderFile(const Picture& picture);

// Writes a ".bmp" path as a BMP file, a ".h" path as HeaderFile and any other as a PNG.
bool WriteFile(const Picture& picture, const std::string& path);

}  // namespace art

// The resource compiler: a module's resource script in, its resource blob out.
//
// Script (UTF-8, one statement per line, "#" starts a comment outside quotes):
//   STRINGTABLE                      a block of strings, up to END
//     101 "Открыть;Відкрити;Open"    id and text; \" \\ \n \r \t \uXXXX escapes
//   END
//   BITMAP  <name> "file.bmp|.png"   a packed DIB
//   ICON    <name> "file.png"        a group icon and its image
//   CURSOR  <name> "file.png" x y    a group cursor, its image and hot spot
//   DATA    <type> <name> "file"     the file's bytes under any type
// <name> and <type> are a number 0-65535, a bare word (OBM_DNARROW) or a quoted text.
// Paths are relative to the script's folder. Errors name the file and the line; the
// same input always gives the same bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace rc {

// 32-bit pixels 0xAARRGGBB, top row first.
struct Image {
  int32_t width = 0, height = 0;
  std::vector<uint32_t> pixels;
};

// Reads a BMP or PNG file (by its first bytes). False with error set otherwise.
bool ReadImageFile(const std::string& path, Image& image, std::string& error);

// The packed DIB of image: 24 bits per pixel when it is opaque, else 32.
std::vector<uint8_t> PackedDib(const Image& image);
// The icon form: 32-bit picture with doubled height and a 1-bit AND mask (alpha < 128).
std::vector<uint8_t> IconDib(const Image& image);

struct Output {
  std::vector<uint8_t> blob;
  std::vector<std::string> inputs;  // the files the script read, for the build's depfile
};

// Compiles script text read from path. False with error "path:line: message".
bool Compile(const std::string& text, const std::string& path, Output& out, std::string& error);

// The C source that links blob into a module and registers it at load.
std::string EmitC(const std::vector<uint8_t>& blob, const std::string& source_name);

}  // namespace rc

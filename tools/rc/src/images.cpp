/*
 * Reads a PNG or BMP file into an Image and turns an Image into the bytes of a device-independent
 * bitmap, the form that bitmap, icon and cursor resources carry. Between the two halves a picture
 * is a flat array of 0xAARRGGBB pixels, top row first. The DIB builders share one header writer
 * and store rows bottom-up, padded to 4 bytes, without the 14-byte header a BMP file starts with.
 * Readers return false with a message in the error argument; the paletted builder returns false
 * when a picture does not fit a palette, so its caller needs another form.
 */
#include <png.h>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/images.h"
#include "rc/compiler.h"

namespace rc {
namespace {

// Low byte first whatever the host's order, and bits above the sixteenth are dropped: 0x0118 is
// stored as 18 01.
void Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Appends the 40-byte BITMAPINFOHEADER. The height goes in positive, which tells a decoder that
// the bottom row comes first, so whatever follows must be written in that order.
void InfoHeader(std::vector<uint8_t>& out, int32_t width, int32_t height, uint16_t bpp, uint32_t image_size) {
  Put32(out, 40);
  Put32(out, static_cast<uint32_t>(width));
  Put32(out, static_cast<uint32_t>(height));
  Put16(out, 1);
  Put16(out, bpp);
  Put32(out, 0);  // uncompressed
  Put32(out, image_size);
  // 96 dots per inch divided by 0.0254 metres per inch is 3779.5, rounded up.
  Put32(out, 3780);  // 96 dpi in pixels per metre
  Put32(out, 3780);
  // Colours used and colours important. Zero means the default for the depth; the first of the two
  // sits at offset 32, where PalettedDib later writes its own count.
  Put32(out, 0);
  Put32(out, 0);
}

void Rows(std::vector<uint8_t>& out, const Image& image, bool alpha) {
  const size_t bytes = alpha ? 4 : 3;
  // Rows are padded to whole 4-byte units: 3 pixels of 24 bits take 9 bytes and a stride of 12.
  // With alpha the row is already a multiple of 4.
  const size_t stride = (image.width * bytes + 3) / 4 * 4;
  for (int32_t y = image.height - 1; y >= 0; --y) {
    const size_t start = out.size();
    for (int32_t x = 0; x < image.width; ++x) {
      const uint32_t p = image.pixels[static_cast<size_t>(y) * image.width + x];
      out.push_back(static_cast<uint8_t>(p));
      out.push_back(static_cast<uint8_t>(p >> 8));
      out.push_back(static_cast<uint8_t>(p >> 16));
      if (alpha) out.push_back(static_cast<uint8_t>(p >> 24));
    }
    // Pads from where this row began, not from the start of the buffer, because the header before
    // it also occupies out.
    out.resize(start + stride, 0);
  }
}

// Fills image only after both libpng steps have succeeded, so a failed read leaves the caller's
// picture as it was.
bool ReadPng(const std::string& path, Image& image, std::string& error) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path.c_str())) {
    error = std::string("bad PNG file: ") + png.message;
    return false;
  }
  // The format has to be set before PNG_IMAGE_SIZE is used, since the macro takes the bytes per
  // pixel from it. It also makes libpng convert grey, palette and RGB files to the same four
  // bytes.
  png.format = PNG_FORMAT_BGRA;  // in memory B, G, R, A: 0xAARRGGBB little-endian
  // At the limit the buffer is 16384 * 16384 * 4 bytes, 1 GiB, so the size still fits 32 bits and
  // both sides fit int32_t.
  if (png.width == 0 || png.height == 0 || png.width > 16384 || png.height > 16384) {
    png_image_free(&png);
    error = "image too large or empty";
    return false;
  }
  std::vector<uint8_t> bytes(PNG_IMAGE_SIZE(png));
  // A row stride of 0 asks for tightly packed rows, top row first, which is what the indexing by 4
  // * i below relies on.
  if (!png_image_finish_read(&png, nullptr, bytes.data(), 0, nullptr)) {
    error = std::string("bad PNG file: ") + png.message;
    png_image_free(&png);
    return false;
  }
  image.width = static_cast<int32_t>(png.width);
  image.height = static_cast<int32_t>(png.height);
  image.pixels.resize(static_cast<size_t>(image.width) * image.height);
  for (size_t i = 0; i < image.pixels.size(); ++i)
    image.pixels[i] = static_cast<uint32_t>(bytes[4 * i]) | static_cast<uint32_t>(bytes[4 * i + 1]) << 8 |
                      static_cast<uint32_t>(bytes[4 * i + 2]) << 16 | static_cast<uint32_t>(bytes[4 * i + 3]) << 24;
  return true;
}

}  // namespace

// Sets the failure message first, so that every early return already has one, and clears it on
// success. A caller can therefore rely on error being empty after true.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error) {
  error = "cannot read " + path;
  std::error_code code;
  // On some systems a folder opens like a file and fails only when read. The error_code overload
  // does not throw; for a missing path it gives false, and the open below then reports the
  // failure.
  if (std::filesystem::is_directory(path, code)) {
    error += ": it is a folder";
    return false;
  }
  // The file stream reports a failed read by throwing.
  try {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  } catch (const std::exception& e) {
    error += std::string(": ") + e.what();
    return false;
  }
  error.clear();
  return true;
}

// Chooses the decoder from the leading bytes, not from the file's extension. The length tests come
// first, so short or empty files are never indexed and end at the last message.
bool ReadImageFile(const std::string& path, Image& image, std::string& error) {
  std::vector<uint8_t> bytes;
  if (!ReadWholeFile(path, bytes, error)) return false;
  if (bytes.size() >= 8 && bytes[0] == 0x89 && bytes[1] == 'P' && bytes[2] == 'N' && bytes[3] == 'G')
    return ReadPng(path, image, error);
  if (bytes.size() >= 14 && bytes[0] == 'B' && bytes[1] == 'M') {
    platform::DecodedImage decoded(platform::HandleKind::kBitmap);
    // A BMP file is a 14-byte file header followed by a DIB. The decoder expects the info header
    // at its first byte, so the file header is skipped.
    if (!platform::DecodePackedDib(bytes.data() + 14, bytes.size() - 14, false, decoded)) {
      error = "bad or unsupported BMP file " + path;
      return false;
    }
    image.width = decoded.width;
    image.height = decoded.height;
    image.pixels = decoded.pixels;
    return true;
  }
  error = "not a BMP or PNG file: " + path;
  return false;
}

std::vector<uint8_t> PackedDib(const Image& image) {
  bool alpha = false;
  // One pixel that is not fully opaque moves the whole picture to 32 bits; otherwise alpha is
  // dropped and 24 bits are enough. An opaque picture of 3 by 2 gets a stride of 12 and an image
  // size of 24.
  for (uint32_t p : image.pixels) alpha |= (p >> 24) != 0xFF;
  std::vector<uint8_t> out;
  const size_t stride = (image.width * (alpha ? 4 : 3) + 3) / 4 * 4;
  InfoHeader(out, image.width, image.height, alpha ? 32 : 24, static_cast<uint32_t>(stride * image.height));
  Rows(out, image, alpha);
  return out;
}

// An icon DIB holds the 32-bit colour rows and then a 1-bit transparency mask of the same size.
// The header's height counts both parts, hence the doubling, and a decoder has to be told that it
// reads an icon.
std::vector<uint8_t> IconDib(const Image& image) {
  std::vector<uint8_t> out;
  // One bit per pixel, rounded up to 32 bits: width 5 gives 4 bytes, width 33 gives 8.
  const size_t mask_stride = (static_cast<size_t>(image.width) + 31) / 32 * 4;
  InfoHeader(out, image.width, image.height * 2, 32,
             static_cast<uint32_t>((4 * image.width + mask_stride) * image.height));
  Rows(out, image, true);
  for (int32_t y = image.height - 1; y >= 0; --y) {
    std::vector<uint8_t> row(mask_stride, 0);
    // A set bit means transparent, and alpha below 128 counts as such. The leftmost pixel is the
    // highest bit: x = 10 sets 0x20 in row[1].
    for (int32_t x = 0; x < image.width; ++x)
      if ((image.pixels[static_cast<size_t>(y) * image.width + x] >> 24) < 128) row[x / 8] |= 0x80 >> (x % 8);
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

}  // namespace rc

namespace rc {

namespace {
// Overwrites bytes in place and does not grow the buffer: out must already hold at least at + 4
// bytes.
void Set32At(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
}  // namespace

// Builds an 8-bit DIB, or returns false when a pixel is not fully opaque or there are more than
// 256 colours. Both refusals come before out is cleared, so the caller's buffer is then unchanged.
bool PalettedDib(const Image& image, std::vector<uint8_t>& out) {
  std::vector<uint32_t> palette;  // 0x00RRGGBB in order of first use, top row first
  std::vector<uint8_t> indices;
  indices.reserve(image.pixels.size());
  for (uint32_t p : image.pixels) {
    if ((p >> 24) != 0xFF) return false;
    const uint32_t rgb = p & 0xFFFFFF;
    size_t i = 0;
    while (i < palette.size() && palette[i] != rgb) ++i;
    if (i == palette.size()) {
      // Checked only for a colour not yet in the table, so a picture with exactly 256 colours
      // passes. It also keeps each index within the byte stored below.
      if (palette.size() == 256) return false;
      palette.push_back(rgb);
    }
    indices.push_back(static_cast<uint8_t>(i));
  }
  out.clear();
  const size_t stride = (static_cast<size_t>(image.width) + 3) / 4 * 4;
  InfoHeader(out, image.width, image.height, 8, static_cast<uint32_t>(stride * image.height));
  // The header's used-colours field: the table holds exactly the colours drawn.
  Set32At(out, 32, static_cast<uint32_t>(palette.size()));
  // Written low byte first, 0x00RRGGBB becomes blue, green, red and a zero byte, the order of a
  // DIB colour table.
  for (uint32_t rgb : palette) Put32(out, rgb);
  for (int32_t y = image.height - 1; y >= 0; --y) {
    const size_t start = out.size();
    out.insert(out.end(), indices.begin() + static_cast<size_t>(y) * image.width,
               indices.begin() + static_cast<size_t>(y + 1) * image.width);
    out.resize(start + stride, 0);
  }
  return true;
}

}  // namespace rc

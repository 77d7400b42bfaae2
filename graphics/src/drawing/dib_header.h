// The information header of a packed DIB (the picture format of bitmaps, DIB sections
// and BMP files), read and written field by field, little-endian, and the sizes the
// bitmaps compute from it.
//
// Headers come from files, resources and stored objects, so nothing here trusts one:
// sizes are computed in 64 bits, and IsSound says whether a header describes a picture
// this library will make a device bitmap of.
#pragma once

#include <cstdint>

namespace gnx::graphics {

struct TDibHeader {
  static constexpr uint32_t kBytes = 40;       // the information header written here
  static constexpr uint32_t kFileHeader = 14;  // "BM", file size, two reserved, offset
  static constexpr uint16_t kFileMagic = 0x4D42;
  // Larger pictures are refused: either side, and the pixel bytes.
  static constexpr int32_t kMaxSide = 16384;
  static constexpr uint64_t kMaxImage = 256u << 20;
  // A longer header (the later versions of the format) is skipped up to this size.
  static constexpr uint32_t kMaxHeader = 1024;

  uint32_t biSize = kBytes;
  int32_t biWidth = 0;
  int32_t biHeight = 0;
  uint16_t biPlanes = 1;
  uint16_t biBitCount = 0;
  uint32_t biCompression = 0;
  uint32_t biSizeImage = 0;
  int32_t biXPelsPerMeter = 0;
  int32_t biYPelsPerMeter = 0;
  uint32_t biClrUsed = 0;
  uint32_t biClrImportant = 0;

  // REQUIRES: p holds kBytes bytes.
  static TDibHeader Read(const uint8_t* p);
  void Write(uint8_t* p) const;

  // biClrUsed, or 2^biBitCount when that is 0 and the depth is below 16 bits.
  uint32_t ColorCount() const;
  // Bytes in one row, padded to 4.
  uint64_t RowSize() const;
  // RowSize x |biHeight|.
  uint64_t ComputedImageSize() const;
  // biSizeImage, or the computed size when it is 0.
  uint64_t ImageSize() const;
  // Header + colour table + image.
  uint64_t DibSize() const;
  uint64_t PixelOffset() const { return uint64_t{biSize} + uint64_t{ColorCount()} * 4; }

  // A header a device bitmap can be made of: header size 40..kMaxHeader, one plane,
  // no compression, 1, 4, 8, 16, 24 or 32 bits, sides 1..kMaxSide (the height either
  // sign), a colour table no larger than the depth allows (256 above 8 bits), a stated
  // image size of 0 or at least the rows, and pixels within kMaxImage.
  bool IsSound() const;
};

// The depths a DIB may have.
bool IsDibDepth(uint32_t bitsPerPixel);

}  // namespace gnx::graphics

#include <vector>

namespace gnx::graphics {

// Writes a bottom-up BMP file: the file header, the information header (biSize 40,
// the height made positive, biSizeImage the rows, biClrUsed 0), colorCount entries of
// table and the rows of pixels, which are in storage order (top row first when
// header.biHeight is negative: they are written reversed). False when the file cannot
// be made or written whole.
bool WriteBmpFile(const char16_t* path, const TDibHeader& header, const uint8_t* table, uint32_t colorCount,
                  const uint8_t* pixels);

// The bytes of the file at path, when it opens and holds at most limit bytes.
bool ReadWholeFile(const char16_t* path, uint64_t limit, std::vector<uint8_t>& bytes);

// The largest BMP file read: the largest picture, its table and a longest header.
constexpr uint64_t kMaxBmpFile = TDibHeader::kMaxImage + TDibHeader::kMaxHeader + 256 * 4 + 14;

}  // namespace gnx::graphics

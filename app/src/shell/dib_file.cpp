// The splash window's reader of uncompressed device-independent bitmap files.
#include "shell/dib_file.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/gdi/window_dc.h"

namespace gnx::shell {

namespace {

// Turns an open bitmap file into a DIB section in one forward pass: file header, information
// header, colour table, then pixel rows. The values that size a buffer or a read are checked
// before they are used, and a refused value or a short read gives 0. ReadDib leaves the file open
// for its caller, while ReadDibFile opens and closes its own around it.
constexpr uint16_t kBitmapType = 0x4D42;  // "BM"
constexpr uint32_t kFileHeaderSize = 14;
constexpr uint32_t kInfoHeaderSize = 40;
// The longest information header of the format's versions.
constexpr uint32_t kMaxInfoHeaderSize = 124;
constexpr uint32_t kMaxColours = 256;

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t U32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
int32_t I32(const uint8_t* p) { return static_cast<int32_t>(U32(p)); }

bool Read(std::FILE* file, void* buffer, size_t size) { return std::fread(buffer, 1, size, file) == size; }

bool IsAcceptedDepth(uint16_t bits) {
  return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

}  // namespace

HBITMAP ReadDib(std::FILE* file) {
  if (!file) return 0;
  uint8_t fileHeader[kFileHeaderSize];
  if (!Read(file, fileHeader, sizeof(fileHeader)) || U16(fileHeader) != kBitmapType) return 0;
  uint8_t raw[kInfoHeaderSize];
  if (!Read(file, raw, sizeof(raw))) return 0;

  BITMAPINFOHEADER header{};
  header.biSize = U32(raw);
  header.biWidth = I32(raw + 4);
  header.biHeight = I32(raw + 8);
  header.biPlanes = U16(raw + 12);
  header.biBitCount = U16(raw + 14);
  header.biCompression = U32(raw + 16);
  header.biXPelsPerMeter = I32(raw + 24);
  header.biYPelsPerMeter = I32(raw + 28);
  header.biClrUsed = U32(raw + 32);
  header.biClrImportant = U32(raw + 36);

  if (header.biSize < kInfoHeaderSize || header.biSize > kMaxInfoHeaderSize) return 0;
  if (header.biCompression != BI_RGB || !IsAcceptedDepth(header.biBitCount)) return 0;
  const int64_t width = header.biWidth;
  // Widened before the sign is dropped, since the lowest 32-bit value has no positive counterpart
  // in 32 bits. The header keeps the sign, which tells CreateDIBSection the row order.
  const int64_t height = std::llabs(static_cast<int64_t>(header.biHeight));
  if (width < 1 || width > kMaxDimension || height < 1 || height > kMaxDimension) return 0;

  uint32_t colours = header.biClrUsed;
  if (header.biBitCount <= 8) {
    // For 4 bits full is 16: a stored 0 becomes 16, and 17 is refused. Deeper images keep their
    // count, bounded by kMaxColours alone.
    const uint32_t full = 1u << header.biBitCount;
    if (colours == 0) colours = full;
    if (colours > full) return 0;
  }
  if (colours > kMaxColours) return 0;

  // Within the caps neither product overflows 32 bits: 8192 * 32 bits and then
  // 32 KiB * 8192 rows.
  const uint64_t stride = ((static_cast<uint64_t>(width) * header.biBitCount + 31) & ~uint64_t{31}) / 8;
  // Rows are padded to 4 bytes: 3 pixels of 24 bits are 72 bits, rounded up to 96, so stride is 12
  // and two rows take 24 bytes.
  const uint64_t image = stride * static_cast<uint64_t>(height);
  header.biSizeImage = static_cast<DWORD>(image);
  header.biClrUsed = colours;

  for (uint32_t skip = header.biSize - kInfoHeaderSize; skip > 0; --skip)
    if (std::fgetc(file) == EOF) return 0;
  header.biSize = kInfoHeaderSize;

  // The extra RGBQUAD keeps the block as large as a BITMAPINFO, which declares one colour, even
  // when colours is 0.
  std::vector<uint8_t> block(sizeof(BITMAPINFOHEADER) + (colours + 1) * sizeof(RGBQUAD));
  std::memcpy(block.data(), &header, sizeof(header));
  if (colours > 0 && !Read(file, block.data() + sizeof(BITMAPINFOHEADER), colours * sizeof(RGBQUAD))) return 0;

  HDC screen = GetDC(0);
  void* bits = nullptr;
  HBITMAP bitmap =
      CreateDIBSection(screen, reinterpret_cast<const BITMAPINFO*>(block.data()), DIB_RGB_COLORS, &bits, 0, 0);
  ReleaseDC(0, screen);
  if (!bitmap) return 0;
  // The pixels live in memory the bitmap owns, so a short read must delete the bitmap before
  // returning.
  if (!bits || !Read(file, bits, static_cast<size_t>(image))) {
    DeleteObject(bitmap);
    return 0;
  }
  return bitmap;
}

HBITMAP ReadDibFile(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return 0;
  HBITMAP bitmap = ReadDib(file);
  std::fclose(file);
  return bitmap;
}

}  // namespace gnx::shell

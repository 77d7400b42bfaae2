/*
 * Reads, checks and writes bitmap headers, derives sizes from them, and moves picture files to and
 * from memory. Read takes the fields as they stand; IsSound decides whether they can be believed,
 * so the sizes are to be relied on only after it. RowSize is the base: ComputedImageSize
 * multiplies it by the rows, and WriteBmpFile steps through the pixels by it. Sizes are worked out
 * in 64 bits, wider than the header's own fields.
 */
#include "drawing/dib_header.h"

#include "gnx/little_endian.h"

namespace gnx::graphics {

// p must have 40 readable bytes; nothing is checked here.
TDibHeader TDibHeader::Read(const uint8_t* p) {
  TDibHeader h;
  h.biSize = LoadU32(p);
  h.biWidth = static_cast<int32_t>(LoadU32(p + 4));
  h.biHeight = static_cast<int32_t>(LoadU32(p + 8));
  h.biPlanes = LoadU16(p + 12);
  h.biBitCount = LoadU16(p + 14);
  h.biCompression = LoadU32(p + 16);
  h.biSizeImage = LoadU32(p + 20);
  h.biXPelsPerMeter = static_cast<int32_t>(LoadU32(p + 24));
  h.biYPelsPerMeter = static_cast<int32_t>(LoadU32(p + 28));
  h.biClrUsed = LoadU32(p + 32);
  h.biClrImportant = LoadU32(p + 36);
  return h;
}

void TDibHeader::Write(uint8_t* p) const {
  StoreU32(p, biSize);
  StoreU32(p + 4, static_cast<uint32_t>(biWidth));
  StoreU32(p + 8, static_cast<uint32_t>(biHeight));
  StoreU16(p + 12, biPlanes);
  StoreU16(p + 14, biBitCount);
  StoreU32(p + 16, biCompression);
  StoreU32(p + 20, biSizeImage);
  StoreU32(p + 24, static_cast<uint32_t>(biXPelsPerMeter));
  StoreU32(p + 28, static_cast<uint32_t>(biYPelsPerMeter));
  StoreU32(p + 32, biClrUsed);
  StoreU32(p + 36, biClrImportant);
}

uint32_t TDibHeader::ColorCount() const {
  // A stated count wins; otherwise the depth decides, 4 bits giving 16 colours and 16 bits or more
  // none.
  if (biClrUsed != 0) return biClrUsed;
  return biBitCount < 16 ? (biBitCount < 32 ? 1u << biBitCount : 0u) : 0u;
}

uint64_t TDibHeader::RowSize() const {
  const int64_t bits = int64_t{biWidth} * biBitCount;
  if (bits <= 0) return 0;
  // Rows are padded to whole 4-byte units: 10 pixels of 24 bits are 240 bits, rounded up to 256,
  // so 32 bytes.
  return static_cast<uint64_t>(((bits + 31) & ~int64_t{31}) / 8);
}

uint64_t TDibHeader::ComputedImageSize() const {
  // Widened before the sign is turned, since the lowest int32_t has no positive counterpart in 32
  // bits.
  const int64_t rows = biHeight < 0 ? -int64_t{biHeight} : int64_t{biHeight};
  return RowSize() * static_cast<uint64_t>(rows);
}

uint64_t TDibHeader::ImageSize() const { return biSizeImage != 0 ? biSizeImage : ComputedImageSize(); }

uint64_t TDibHeader::DibSize() const { return PixelOffset() + ImageSize(); }

bool IsDibDepth(uint32_t bitsPerPixel) {
  switch (bitsPerPixel) {
    case 1: case 4: case 8: case 16: case 24: case 32: return true;
    default: return false;
  }
}

bool TDibHeader::IsSound() const {
  if (biSize < kBytes || biSize > kMaxHeader || biPlanes != 1 || biCompression != 0) return false;
  if (!IsDibDepth(biBitCount)) return false;
  if (biWidth < 1 || biWidth > kMaxSide || biHeight == 0 || biHeight < -kMaxSide || biHeight > kMaxSide) return false;
  const uint64_t allowed = biBitCount <= 8 ? (uint64_t{1} << biBitCount) : 256;
  if (biClrUsed > allowed) return false;
  const uint64_t image = ComputedImageSize();
  if (image > kMaxImage || biSizeImage > kMaxImage) return false;
  // Zero leaves the size to be computed. A stated size may be larger than the computed one but not
  // smaller: for 64 computed bytes, 60 is refused.
  return biSizeImage == 0 || biSizeImage >= image;
}

}  // namespace gnx::graphics

#include <cstdio>
#include <memory>

#include "platform/utf16.h"

namespace gnx::graphics {
namespace {

struct CloseFile {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using TFile = std::unique_ptr<std::FILE, CloseFile>;

}  // namespace

bool WriteBmpFile(const char16_t* path, const TDibHeader& header, const uint8_t* table, uint32_t colorCount,
                  const uint8_t* pixels) {
  if (!path || !*path) return false;
  TDibHeader out = header;
  out.biSize = TDibHeader::kBytes;
  const bool topDown = header.biHeight < 0;
  out.biHeight = topDown ? -header.biHeight : header.biHeight;
  const uint64_t row = out.RowSize();
  const uint64_t rows = static_cast<uint64_t>(out.biHeight);
  const uint64_t image = row * rows;
  const uint64_t tableBytes = uint64_t{colorCount} * 4;
  out.biSizeImage = static_cast<uint32_t>(image);
  out.biClrUsed = 0;
  const uint64_t offset = TDibHeader::kFileHeader + TDibHeader::kBytes + tableBytes;
  uint8_t head[TDibHeader::kFileHeader + TDibHeader::kBytes] = {};
  StoreU16(head, TDibHeader::kFileMagic);
  StoreU32(head + 2, static_cast<uint32_t>(offset + image));
  StoreU32(head + 10, static_cast<uint32_t>(offset));
  out.Write(head + TDibHeader::kFileHeader);

  TFile file(std::fopen(platform::ToUtf8(path).c_str(), "wb"));
  if (!file) return false;
  bool ok = std::fwrite(head, sizeof head, 1, file.get()) == 1;
  if (ok && tableBytes) ok = std::fwrite(table, tableBytes, 1, file.get()) == 1;
  for (uint64_t i = 0; ok && i < rows; ++i) {
    // The file is written bottom-up, so the rows of a top-down picture go out last first: with 3
    // rows, 2, 1, 0.
    const uint64_t from = topDown ? rows - 1 - i : i;
    if (row) ok = std::fwrite(pixels + from * row, row, 1, file.get()) == 1;
  }
  // Closed by hand because buffered data may fail to reach the file only now; release keeps the
  // deleter from closing it twice.
  if (std::fclose(file.release()) != 0) ok = false;
  return ok;
}

bool ReadWholeFile(const char16_t* path, uint64_t limit, std::vector<uint8_t>& bytes) {
  bytes.clear();
  if (!path || !*path) return false;
  TFile file(std::fopen(platform::ToUtf8(path).c_str(), "rb"));
  if (!file) return false;
  uint8_t chunk[65536];
  for (;;) {
    const size_t got = std::fread(chunk, 1, sizeof chunk, file.get());
    if (got == 0) break;
    // A file of exactly limit bytes passes. A longer one fails, with the chunks read so far left
    // in bytes.
    if (bytes.size() + got > limit) return false;
    bytes.insert(bytes.end(), chunk, chunk + got);
  }
  // fread gives 0 both at the end of the file and on an error; ferror tells them apart.
  return !std::ferror(file.get());
}

}  // namespace gnx::graphics

/*
 * Checks how device-independent bitmaps lie in memory, which headers are refused, and how packed
 * DIBs and BMP files are read. Headers are built byte by byte in an Info, so a test can put a bad
 * value at a chosen offset, and the same bytes serve as a BITMAPINFO, a packed DIB or part of a
 * BMP file. Drawing tests select a section into a memory DC and then look at its raw pixel memory,
 * which has to be read before the section is deleted. The fuzz tests use fixed seeds, so a failing
 * round can be repeated.
 */
#include <gtest/gtest.h>

#include <random>

#include "gdi_fixture.h"
#include "platform/testing/temp_folder.h"
#include "platform/utf16.h"

namespace {

// A BITMAPINFO with room for a 256-entry colour table, written field by field.
struct Info {
  std::vector<uint8_t> bytes = std::vector<uint8_t>(40 + 256 * 4, 0);
  // A negative height asks for top-down rows and survives the cast as its two's complement bits.
  // Fields not set here stay zero, so compression is BI_RGB and the image size is left open.
  Info(int width, int height, int bpp, uint32_t colors_used = 0) {
    put32(0, 40);
    put32(4, static_cast<uint32_t>(width));
    put32(8, static_cast<uint32_t>(height));
    put16(12, 1);
    put16(14, static_cast<uint16_t>(bpp));
    put32(32, colors_used);
  }
  void put16(size_t at, uint16_t v) {
    bytes[at] = static_cast<uint8_t>(v);
    bytes[at + 1] = static_cast<uint8_t>(v >> 8);
  }
  // Stores the low byte first, as the header fields are little-endian; the caller keeps at + 3
  // inside the buffer.
  void put32(size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(v >> (8 * i));
  }
  // Spreads n greys evenly from black to white; n must be at least 2, or the division is by zero.
  // With 256 entries the index equals the grey level, with 16 the step is 17, so entry 3 is grey
  // 51.
  void grey_ramp(int n) {
    for (int i = 0; i < n; ++i)
      for (int k = 0; k < 3; ++k) bytes[40 + 4 * i + k] = static_cast<uint8_t>(i * 255 / (n - 1));
  }
  const BITMAPINFO* info() const { return reinterpret_cast<const BITMAPINFO*>(bytes.data()); }
};

// Draws through a memory DC into a section and returns its pixel memory.
std::vector<uint8_t> Draw(const Info& info, size_t size, void (*draw)(HDC)) {
  void* bits = nullptr;
  HBITMAP section = CreateDIBSection(0, info.info(), DIB_RGB_COLORS, &bits, 0, 0);
  EXPECT_NE(section, 0u);
  if (!section) return {};
  HDC dc = CreateCompatibleDC(0);
  HGDIOBJ old = SelectObject(dc, section);
  draw(dc);
  // The section is taken out of the DC before either is deleted, and its pixels are copied out
  // before DeleteObject, because bits points into memory the section owns.
  SelectObject(dc, old);
  DeleteDC(dc);
  std::vector<uint8_t> out(static_cast<uint8_t*>(bits), static_cast<uint8_t*>(bits) + size);
  DeleteObject(section);
  return out;
}

TEST(GdiDib, GoldenBytesForDepthsRowOrdersAndPadding) {
  struct Case {
    const char* name;
    Info info;
    void (*draw)(HDC);
    std::vector<uint8_t> expect;
  };
  Info mono(10, 2, 1);  // black and white table
  // Entry 1 becomes white while entry 0 stays zero, which is black; a set bit is therefore a white
  // pixel.
  mono.put32(40 + 4, 0x00FFFFFF);
  std::vector<Case> cases;
  // Ten pixels need two bytes, padded to four. The bottom row comes first, so (9, 1) is bit 6 of
  // byte 1, 0x40, and (0, 0) is the top bit of byte 4, 0x80.
  cases.push_back({"1 bpp bottom-up, 4-byte rows", mono,
                   [](HDC dc) { SetPixel(dc, 0, 0, RGB(255, 255, 255)); SetPixel(dc, 9, 1, RGB(255, 255, 255)); },
                   {0x00, 0x40, 0, 0, 0x80, 0, 0, 0}});
  Info grey(5, -2, 8);
  grey.grey_ramp(256);
  cases.push_back({"8 bpp top-down, padded to 8", grey,
                   [](HDC dc) { SetPixel(dc, 1, 0, RGB(200, 200, 200)); SetPixel(dc, 4, 1, RGB(7, 7, 7)); },
                   {0, 200, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7, 0, 0, 0}});
  // The lower row is stored first, so (1, 1) starts at byte 3 and (2, 0) at 12 + 6 = 18, both in
  // blue, green, red order.
  cases.push_back({"24 bpp bottom-up, 9 bytes padded to 12", Info(3, 2, 24),
                   [](HDC dc) { SetPixel(dc, 1, 1, RGB(0x56, 0x34, 0x12)); SetPixel(dc, 2, 0, RGB(1, 2, 3)); },
                   {0, 0, 0, 0x12, 0x34, 0x56, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 2, 1, 0, 0, 0}});
  cases.push_back({"32 bpp top-down BGRX", Info(2, -1, 32),
                   [](HDC dc) { SetPixel(dc, 1, 0, RGB(0xAA, 0xBB, 0xCC)); },
                   {0, 0, 0, 0, 0xCC, 0xBB, 0xAA, 0}});
  // Red fills bits 10 to 14, giving 0x7C00, and blue bits 0 to 4, giving 0x001F; both are stored
  // low byte first.
  cases.push_back({"16 bpp 5-5-5", Info(2, -1, 16),
                   [](HDC dc) { SetPixel(dc, 0, 0, RGB(255, 0, 0)); SetPixel(dc, 1, 0, RGB(0, 0, 255)); },
                   {0x00, 0x7C, 0x1F, 0x00}});
  Info nibbles(4, -1, 4);
  nibbles.grey_ramp(16);
  // Grey 51 is entry 3 and grey 170 entry 10 of the ramp, and the left pixel takes the high half:
  // 0x3A.
  cases.push_back({"4 bpp high half first", nibbles,
                   [](HDC dc) { SetPixel(dc, 0, 0, RGB(51, 51, 51)); SetPixel(dc, 1, 0, RGB(170, 170, 170)); },
                   {0x3A, 0x00, 0x00, 0x00}});
  for (const Case& c : cases) EXPECT_EQ(Draw(c.info, c.expect.size(), c.draw), c.expect) << c.name;
}

TEST(GdiDib, FillOnGreyRampWritesTheGreyLevelAsIndex) {
  Info grey(4, -3, 8);
  grey.grey_ramp(256);
  void* bits = nullptr;
  HBITMAP section = CreateDIBSection(0, grey.info(), DIB_RGB_COLORS, &bits, 0, 0);
  HDC dc = CreateCompatibleDC(0);
  HGDIOBJ old = SelectObject(dc, section);
  for (int n : {0, 1, 77, 128, 254, 255}) {
    HBRUSH brush = CreateSolidBrush(RGB(n, n, n));
    SelectObject(dc, brush);
    SelectObject(dc, GetStockObject(NULL_PEN));
    // The triangle covers the centre of pixel (0, 0), which is the first byte because the rows are
    // top-down.
    const POINT tri[3] = {{0, 0}, {4, 0}, {0, 3}};
    Polygon(dc, tri, 3);
    EXPECT_EQ(static_cast<uint8_t*>(bits)[0], n);
    // Another brush is selected first, so the solid one is no longer in use by the DC when it is
    // deleted.
    SelectObject(dc, GetStockObject(WHITE_BRUSH));
    DeleteObject(brush);
  }
  BITMAP bm;
  ASSERT_EQ(GetObjectW(section, sizeof bm, &bm), static_cast<int>(sizeof bm));
  EXPECT_EQ(bm.bmWidth, 4);
  // The height is reported as positive although the header asked for -3.
  EXPECT_EQ(bm.bmHeight, 3);
  EXPECT_EQ(bm.bmWidthBytes, 4);
  EXPECT_EQ(bm.bmBitsPixel, 8);
  EXPECT_EQ(bm.bmBits, bits);
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(section);
}

TEST(GdiDib, BadHeadersGiveNoSection) {
  struct Case {
    const char* name;
    Info info;
  };
  Info small_header(4, 4, 8);
  small_header.put32(0, 12);
  Info planes(4, 4, 8);
  planes.put16(12, 2);
  Info compressed(4, 4, 8);
  compressed.put32(16, 1);
  // An 8-bit index can name only 256 entries, so a count of 257 is one too many.
  Info too_many_colours(4, 4, 8, 257);
  Info short_image(4, 4, 8);
  short_image.put32(20, 15);  // the rows need 16 bytes
  const Case cases[] = {
      {"width 0", Info(0, 4, 8)},
      {"negative width", Info(-4, 4, 8)},
      {"height 0", Info(4, 0, 8)},
      {"height INT32_MIN", Info(4, INT32_MIN, 8)},
      {"bit count 7", Info(4, 4, 7)},
      {"beyond the side cap", Info(100000, 1, 32)},
      {"beyond the byte cap", Info(16384, 16384, 32)},
      {"header size 12", small_header},
      {"two planes", planes},
      {"compressed", compressed},
      {"257 colours at 8 bpp", too_many_colours},
      {"image size below the rows", short_image},
  };
  for (const Case& c : cases) {
    // Starts as a non-null value, so the check below proves that a refused call clears the pointer
    // itself.
    void* bits = reinterpret_cast<void*>(1);
    EXPECT_EQ(CreateDIBSection(0, c.info.info(), DIB_RGB_COLORS, &bits, 0, 0), 0u) << c.name;
    EXPECT_EQ(bits, nullptr) << c.name;
  }
  EXPECT_EQ(CreateDIBSection(0, nullptr, DIB_RGB_COLORS, nullptr, 0, 0), 0u);
  EXPECT_EQ(CreateBitmap(0, 4, 1, 1, nullptr), 0u);
  EXPECT_EQ(CreateBitmap(4, 4, 1, 3, nullptr), 0u);
  EXPECT_EQ(CreateCompatibleBitmap(0, 70000, 2), 0u);
}

// Packed DIBs as files and resources hand them over: truncated, bit-flipped and
// garbage ones are refused or read within their bytes, never past them.
TEST(GdiDib, FuzzedPackedDibsFailCleanly) {
  // Four colours give a 16-byte table, and 7 pixels pad to 8 bytes a row: 40 + 16 + 40 = 96 bytes
  // in all.
  Info good(7, 5, 8, 4);
  std::vector<uint8_t> packed(good.bytes.begin(), good.bytes.begin() + 40 + 16);
  for (int i = 0; i < 5 * 8; ++i) packed.push_back(static_cast<uint8_t>(i % 4));
  HBITMAP made = platform::CreateDIBSectionFromPacked(packed.data(), packed.size());
  ASSERT_NE(made, 0u);
  DeleteObject(made);
  // One byte short of the last row is enough for a refusal.
  EXPECT_EQ(platform::CreateDIBSectionFromPacked(packed.data(), packed.size() - 1), 0u);
  std::mt19937 rng(11);
  int accepted = 0;
  for (int round = 0; round < 3000; ++round) {
    std::vector<uint8_t> data = packed;
    const int mode = round % 3;
    if (mode == 0) {
      // The new length is 0 to 95, always shorter than the valid DIB. Shrinking keeps the old
      // allocation, which is why the bytes are copied again below.
      data.resize(rng() % data.size());
    } else if (mode == 1) {
      // Flips one to four bits within the first 56 bytes, the header and colour table, where a
      // change can alter the computed sizes.
      for (int flips = 1 + rng() % 4; flips > 0; --flips) data[rng() % 56] ^= static_cast<uint8_t>(1u << (rng() % 8));
    } else {
      for (size_t k = 0; k < 40; ++k) data[k] = static_cast<uint8_t>(rng());
      data[0] = 40;
    }
    // An exact-size copy, so ASan sees any read past the end.
    std::vector<uint8_t> exact(data);
    HBITMAP h = platform::CreateDIBSectionFromPacked(exact.data(), exact.size());
    if (h) {
      ++accepted;
      BITMAP bm;
      EXPECT_EQ(GetObjectW(h, sizeof bm, &bm), static_cast<int>(sizeof bm));
      EXPECT_TRUE(DeleteObject(h));
    }
  }
  // Guards against a loop that proves nothing because every input was refused.
  EXPECT_GT(accepted, 0);
}

}  // namespace

namespace {

// A BMP file of a 3 x 2 picture at 24 bits: file header, info header, padded rows.
std::vector<uint8_t> SmallBmpFile() {
  Info info(3, 2, 24);
  // The 14-byte file header; its pixel offset of 54 is 14 plus the 40-byte info header, as 24-bit
  // pixels have no colour table here.
  std::vector<uint8_t> file = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0};
  const uint8_t rows[24] = {0, 0, 255, 0, 255, 0, 255, 0, 0, 0, 0, 0,   // bottom row: red green blue
                            9, 9, 9, 8, 8, 8, 7, 7, 7, 0, 0, 0};       // top row: greys
  // Byte by byte: GCC 12 takes a range insert behind a short list for an overflow.
  for (size_t i = 0; i < 40; ++i) file.push_back(info.bytes[i]);
  for (uint8_t b : rows) file.push_back(b);
  return file;
}

TEST(GdiDib, LoadImageReadsBmpFiles) {
  platform::testing::TempFolder folder;
  const std::vector<uint8_t> bytes = SmallBmpFile();
  folder.Write("pic.bmp", std::string(bytes.begin(), bytes.end()));
  folder.Write("text.bmp", "not a picture");
  const std::u16string path = platform::FromUtf8(folder.File("pic.bmp"));
  HBITMAP bitmap = static_cast<HBITMAP>(LoadImageW(0, path.c_str(), IMAGE_BITMAP, 0, 0, 0));
  ASSERT_NE(bitmap, 0u);
  HDC dc = CreateCompatibleDC(0);
  HGDIOBJ old = SelectObject(dc, bitmap);
  // The first stored row is the bottom one, so red is found at y = 1 and the greys at y = 0.
  EXPECT_EQ(GetPixel(dc, 0, 1), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(dc, 2, 1), RGB(0, 0, 255));
  EXPECT_EQ(GetPixel(dc, 1, 0), RGB(8, 8, 8));
  SelectObject(dc, old);
  DeleteDC(dc);
  EXPECT_TRUE(DeleteObject(bitmap));
  const std::u16string text = platform::FromUtf8(folder.File("text.bmp"));
  const std::u16string missing = platform::FromUtf8(folder.File("missing.bmp"));
  EXPECT_EQ(LoadImageW(0, text.c_str(), IMAGE_BITMAP, 0, 0, 0), 0u);
  EXPECT_EQ(LoadImageW(0, missing.c_str(), IMAGE_BITMAP, 0, 0, 0), 0u);
}

TEST(GdiDib, FuzzedBmpFilesFailCleanly) {
  const std::vector<uint8_t> good = SmallBmpFile();
  std::mt19937 rng(5);
  for (int round = 0; round < 3000; ++round) {
    std::vector<uint8_t> data = good;
    // Odd rounds cut the file to 0 to 77 bytes. Flips follow round % 5, so whole and cut files
    // both meet every flip count from none to four.
    if (round % 2) data.resize(rng() % data.size());
    for (int flips = round % 5; flips > 0; --flips) {
      // An empty file has no byte to flip, and the modulo below would divide by zero.
      if (data.empty()) break;
      // Keeps the flips within the two headers, or within what is left of them.
      data[rng() % std::min<size_t>(data.size(), 54)] ^= static_cast<uint8_t>(1u << (rng() % 8));
    }
    std::vector<uint8_t> exact(data);
    if (HBITMAP h = platform::NewBitmapFromBmpFile(exact.data(), exact.size())) {
      EXPECT_TRUE(DeleteObject(h));
    }
    // The packed DIB starts after the file header; with fewer than 14 bytes the unsigned
    // subtraction would wrap to a huge size.
    if (exact.size() >= 14) {
      if (HBITMAP h = platform::NewBitmapFromPackedDib(exact.data() + 14, exact.size() - 14)) {
        EXPECT_TRUE(DeleteObject(h));
      }
    }
  }
}

}  // namespace

// The splash bitmap reader against netpbm: files written by ppmtobmp at 1, 4, 8 and 24
// bits read back to the pixels bmptopnm gives; crafted headers and a bounded mutation
// loop get no bitmap or a sound one, never a fault.
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "platform/gdi.h"
#include "platform/gdi/window_dc.h"
#include "platform/testing/temp_folder.h"
#include "shell/dib_file.h"
#include "shell_fixture.h"

namespace shelltest {
namespace {

struct Image {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;  // 0x00BBGGRR, top row first
};

// A binary PPM (P6) as netpbm writes it.
bool ParsePpm(const std::string& bytes, Image& image) {
  int maxval = 0, consumed = 0;
  // %n stores how many characters were read and is not counted in the result, so a full header
  // gives 3. For "P6\n2 1\n255\n" it stores 10, and the one whitespace byte after the maximum puts
  // the pixels at 11.
  if (std::sscanf(bytes.c_str(), "P6 %d %d %d%n", &image.width, &image.height, &maxval, &consumed) != 3) return false;
  const size_t start = static_cast<size_t>(consumed) + 1;
  const size_t count = static_cast<size_t>(image.width) * image.height;
  // Only one byte per sample is read, hence the fixed maximum, and the data must hold all pixels
  // before the loop touches them.
  if (maxval != 255 || bytes.size() < start + count * 3) return false;
  for (size_t i = 0; i < count; ++i) {
    // Unsigned bytes keep values from 0x80 up from being sign-extended into the other channels.
    // Red comes first in the file and goes into the low byte, so FF 00 00 becomes 0x0000FF.
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + start + i * 3);
    image.pixels.push_back(p[0] | (p[1] << 8) | (p[2] << 16));
  }
  return true;
}

std::string Ppm(const Image& image) {
  std::string bytes = "P6\n" + std::to_string(image.width) + " " + std::to_string(image.height) + "\n255\n";
  for (uint32_t c : image.pixels) {
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>((c >> 8) & 0xFF);
    bytes += static_cast<char>((c >> 16) & 0xFF);
  }
  return bytes;
}

// For a pipeline the exit code is that of its last command.
bool Shell(const std::string& command) { return std::system(command.c_str()) == 0; }

Image PixelsOf(HBITMAP bitmap) {
  Image image;
  BITMAP info{};
  GetObjectW(bitmap, sizeof(info), &info);
  image.width = info.bmWidth;
  image.height = info.bmHeight;
  HDC screen = GetDC(0);
  HDC memory = CreateCompatibleDC(screen);
  HGDIOBJ old = SelectObject(memory, bitmap);
  // GetPixel counts rows from the top whatever the order in the file was, which gives the same
  // layout as ParsePpm. The bitmap stays the caller's to delete.
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) image.pixels.push_back(GetPixel(memory, x, y) & 0xFFFFFF);
  SelectObject(memory, old);
  DeleteDC(memory);
  ReleaseDC(0, screen);
  return image;
}

// The bytes are taken by value because fmemopen wants a writable buffer, and the copy outlives the
// stream. Where fmemopen turns down a length of zero, the result is 0, just as for a refused file.
HBITMAP ReadBytes(std::string bytes) {
  std::FILE* file = fmemopen(bytes.data(), bytes.size(), "rb");
  if (!file) return 0;
  HBITMAP bitmap = gnx::shell::ReadDib(file);
  std::fclose(file);
  return bitmap;
}

class DibFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Shell("command -v ppmtobmp >/dev/null && command -v bmptopnm >/dev/null"))
      GTEST_SKIP() << "netpbm is missing (scripts/setup installs it)";
  }
  // The picture as ppmtobmp writes it at that depth.
  std::string Bmp(const Image& image, int bits) {
    m_Folder.Write("in.ppm", Ppm(image));
    const std::string out = m_Folder.File("out.bmp");
    // An ASSERT cannot be used in a function that returns a value, so the tests check the size of
    // the returned file before they go on.
    EXPECT_TRUE(Shell("ppmtobmp -bpp=" + std::to_string(bits) + " " + m_Folder.File("in.ppm") + " > " + out +
                    " 2>/dev/null"));
    return m_Folder.Read("out.bmp");
  }
  Image Oracle(const std::string& bmp) {
    m_Folder.Write("oracle.bmp", bmp);
    // ppmtoppm widens the black-and-white image bmptopnm gives for 1 bit.
    Shell("bmptopnm " + m_Folder.File("oracle.bmp") + " 2>/dev/null | ppmtoppm > " + m_Folder.File("oracle.ppm"));
    Image image;
    EXPECT_TRUE(ParsePpm(m_Folder.Read("oracle.ppm"), image));
    return image;
  }
  platform::testing::TempFolder m_Folder;
};

// The pattern is fixed, so a failure repeats. The x * y term keeps one row from being just a
// shifted copy of another. The palette must not be empty, as its size is the divisor.
Image TestPicture(int width, int height, const std::vector<uint32_t>& palette) {
  Image image{width, height, {}};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) image.pixels.push_back(palette[(x * 7 + y * 3 + x * y) % palette.size()]);
  return image;
}

TEST_F(DibFileTest, NetpbmFilesReadBackPixelForPixel) {
  const std::vector<uint32_t> two = {0x000000, 0xFFFFFF};
  const std::vector<uint32_t> many = {0x0000FF, 0x00FF00, 0xFF0000, 0x123456, 0xABCDEF, 0x808080, 0x00FFFF, 0x010203,
                                      0xFEDCBA, 0x7F7F00, 0x00007F};
  struct Case {
    int bits;
    Image picture;
  };
  // The widths make rows that need padding to a multiple of four bytes: 13 pixels at 1 bit take 2
  // bytes stored as 4, 5 at 8 bits take 5 stored as 8, and 6 at 24 bits take 18 stored as 20.
  const Case cases[] = {{1, TestPicture(13, 5, two)},
                        {4, TestPicture(7, 6, many)},
                        {8, TestPicture(5, 3, many)},
                        {24, TestPicture(6, 4, many)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bits);
    const std::string bmp = Bmp(c.picture, c.bits);
    ASSERT_GT(bmp.size(), 54u);
    const Image oracle = Oracle(bmp);
    HBITMAP bitmap = ReadBytes(bmp);
    ASSERT_NE(bitmap, 0u);
    const Image read = PixelsOf(bitmap);
    DeleteObject(bitmap);
    EXPECT_EQ(read.width, oracle.width);
    EXPECT_EQ(read.height, oracle.height);
    EXPECT_EQ(read.pixels, oracle.pixels);
    // The comparison with the source picture also shows that ppmtobmp kept every colour at this
    // depth.
    EXPECT_EQ(read.pixels, c.picture.pixels);
  }
}

void Put32(std::string& bytes, size_t at, uint32_t value) {
  // Writes the low byte first, as the format stores its numbers. The four bytes from at must
  // already exist.
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}

TEST_F(DibFileTest, CraftedHeadersGiveNoBitmapOrASoundOne) {
  const Image picture = TestPicture(5, 3, {0x0000FF, 0x00FF00, 0xFF0000});
  const std::string good = Bmp(picture, 8);
  ASSERT_GT(good.size(), 54u);

  // Top-down rows: the same picture upside down in the file, read the right way up.
  {
    std::string topDown = good;
    Put32(topDown, 22, static_cast<uint32_t>(-3));
    const size_t pixels = good.size() - 3 * 8;  // three rows of 8 bytes at the end
    // The file normally stores the bottom row first. Row 0 now receives the old row 2, which is
    // the top of the picture, to match the negative height written at offset 22.
    for (int row = 0; row < 3; ++row) topDown.replace(pixels + row * 8, 8, good.substr(pixels + (2 - row) * 8, 8));
    HBITMAP bitmap = ReadBytes(topDown);
    ASSERT_NE(bitmap, 0u);
    EXPECT_EQ(PixelsOf(bitmap).pixels, picture.pixels);
    DeleteObject(bitmap);
  }

  struct Case {
    const char* what;
    size_t at;  // where a 32-bit value goes (SIZE_MAX: no change)
    uint32_t value;
    size_t keep;  // bytes kept (0: all)
  };
  const Case bad[] = {
      {"bad magic", 0, 0x0000'4D41, 0},
      {"run-length compression", 30, 1, 0},
      {"huge colour count", 46, 0xFFFF'FFFF, 0},
      {"more colours than the depth holds", 46, 257, 0},
      {"two bits per pixel", 28, 0x0001'0002, 0},
      {"width times bits beyond 32 bits", 18, 0x7FFF'FFFF, 0},
      {"negative width", 18, static_cast<uint32_t>(-5), 0},
      {"zero height", 22, 0, 0},
      {"most negative height", 22, 0x8000'0000, 0},
      {"header size below 40", 14, 12, 0},
      {"truncated pixels", SIZE_MAX, 0, good.size() - 1},
      {"truncated colour table", SIZE_MAX, 0, 60},
      {"truncated header", SIZE_MAX, 0, 30},
      {"empty file", SIZE_MAX, 0, 1},
  };
  for (const Case& c : bad) {
    SCOPED_TRACE(c.what);
    std::string bytes = good;
    if (c.at != SIZE_MAX) Put32(bytes, c.at, c.value);
    // A keep of 1 marks the empty file, since 0 already means that nothing is cut.
    if (c.keep) bytes.resize(c.keep == 1 ? 0 : c.keep);
    EXPECT_EQ(ReadBytes(bytes), 0u);
  }

  // Bounded mutations of the headers and the length: no fault under the sanitizers.
  std::mt19937 random(1234);
  // The seed is fixed, so each run makes the same 400 files and a failing round can be repeated.
  for (int round = 0; round < 400; ++round) {
    std::string bytes = good;
    const int flips = 1 + static_cast<int>(random() % 4);
    // The first 60 bytes are the 54 of the two headers and the start of the colour table. The
    // changes come before the cut below, so the index is always inside the full file.
    for (int i = 0; i < flips; ++i) bytes[random() % 60] = static_cast<char>(random());
    if (random() % 4 == 0) bytes.resize(random() % bytes.size());
    // No bitmap is a valid outcome here. When there is one, it must be a real object within the
    // width limit, and it is deleted so that the rounds do not pile them up.
    if (HBITMAP bitmap = ReadBytes(bytes)) {
      BITMAP info{};
      EXPECT_GT(GetObjectW(bitmap, sizeof(info), &info), 0);
      EXPECT_LE(info.bmWidth, gnx::shell::kMaxDimension);
      DeleteObject(bitmap);
    }
  }
}

}  // namespace
}  // namespace shelltest

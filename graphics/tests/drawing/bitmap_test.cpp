// Bitmaps and DIB sections: the DIB copy's arithmetic, handle ownership, the pixels of
// every depth, the BMP writers and reader (checked against Pillow), and hostile input.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "drawing_fixture.h"
#include "gnx/little_endian.h"
#include "gnxgraphics/bitmap.h"
#include "gnxgraphics/dib_section.h"
#include "gnxsys/exception.h"
#include "platform/testing/temp_folder.h"
#include "platform/utf16.h"

namespace gnx::testing {
namespace {

// Opens the protected DIB copy to the tests.
class CTestBitmap : public CBitmap {
 public:
  CAnyBuffer* Buffer() { return Dib(); }
  uint32_t HeldHandle() const { return m_Handle; }
};

class CTestSection : public CDibSection {
 public:
  CAnyBuffer* Buffer() { return Dib(); }
  const uint8_t* Header() { return GetBIH(); }
};

// A packed DIB laid out by hand: header, colours (entry i = (i, 2i, 3i)), pixels
// (byte j = j * 7).
std::vector<uint8_t> PackedDib(int32_t width, int32_t height, uint16_t bpp, uint32_t clrUsed = 0,
                               uint32_t sizeImage = 0) {
  const uint32_t row = ((width * bpp + 31) & ~31) / 8;
  const uint32_t image = row * static_cast<uint32_t>(height < 0 ? -height : height);
  const uint32_t colors = clrUsed ? clrUsed : (bpp < 16 ? 1u << bpp : 0);
  std::vector<uint8_t> dib(40 + colors * 4 + (sizeImage ? sizeImage : image), 0);
  StoreU32(&dib[0], 40);
  StoreU32(&dib[4], static_cast<uint32_t>(width));
  StoreU32(&dib[8], static_cast<uint32_t>(height));
  StoreU16(&dib[12], 1);
  StoreU16(&dib[14], bpp);
  StoreU32(&dib[20], sizeImage);
  StoreU32(&dib[32], clrUsed);
  for (uint32_t i = 0; i < colors; ++i) {
    dib[40 + 4 * i] = static_cast<uint8_t>(i);
    dib[41 + 4 * i] = static_cast<uint8_t>(2 * i);
    dib[42 + 4 * i] = static_cast<uint8_t>(3 * i);
  }
  for (uint32_t j = 0; j < image; ++j) dib[40 + colors * 4 + j] = static_cast<uint8_t>(j * 7);
  return dib;
}

std::string Python() { return std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3"; }

std::string RunOracle(const std::string& arguments) {
  const std::string command =
      Python() + " '" + std::string(GNX_GRAPHICS_TESTS_DIR) + "/drawing/bmp_oracle.py' " + arguments + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return "no python3";
  std::string out;
  char chunk[4096];
  while (size_t n = fread(chunk, 1, sizeof chunk, pipe)) out.append(chunk, n);
  pclose(pipe);
  return out;
}

std::string Decode(const std::string& file) { return RunOracle("decode '" + file + "'"); }

std::string Hex(uint32_t r, uint32_t g, uint32_t b) {
  char text[8];
  std::snprintf(text, sizeof text, "%02X%02X%02X", r & 255, g & 255, b & 255);
  return text;
}

// The picture of a section as the oracle prints one: "W H", then the rows from the top
// as RRGGBB words, colours through the DIB copy's table at 8 bits or fewer.
std::string Picture(CTestSection& section) {
  int32_t w = 0, h = 0;
  section.GetSize(w, h);
  const uint8_t* header = section.Header();
  const uint16_t bpp = LoadU16(header + 14);
  const int32_t rows = h < 0 ? -h : h;
  std::ostringstream out;
  out << w << " " << rows << "\n";
  for (int32_t top = 0; top < rows; ++top) {
    const int32_t y = h < 0 ? top : rows - 1 - top;  // storage order
    for (int32_t x = 0; x < w; ++x) {
      const auto v = static_cast<uint32_t>(section.GetPixel(x, y));
      if (bpp <= 8) {
        const uint8_t* entry = header + 40 + 4 * v;
        out << Hex(entry[2], entry[1], entry[0]);
      } else {
        out << Hex(v >> 16, v >> 8, v);
      }
      out << (x + 1 < w ? " " : "\n");
    }
  }
  return out.str();
}

class BitmapTest : public DrawingTest {
 protected:
  void SetUp() override {
    DrawingTest::SetUp();
    m_Canvas.AttachToDevice(m_Dc, false, false, false);
  }
  void TearDown() override {
    m_Canvas.Release(false);
    DrawingTest::TearDown();
  }
  std::u16string Path(const std::string& name) const { return platform::FromUtf8(m_Folder.File(name)); }
  std::string FileBytes(const std::string& name) const { return m_Folder.Read(name); }
  static uint32_t U32At(const std::string& bytes, size_t at) {
    return LoadU32(reinterpret_cast<const uint8_t*>(bytes.data()) + at);
  }

  platform::testing::TempFolder m_Folder;
  CCanvas m_Canvas;
};

// --- the DIB copy ---

TEST_F(BitmapTest, DibCopyArithmeticAndTheHandleMadeFromIt) {
  auto* bitmap = new CTestBitmap;
  const std::vector<uint8_t> dib = PackedDib(16, 8, 8);
  ASSERT_TRUE(bitmap->Create(dib.data()));
  EXPECT_EQ(bitmap->GetDIBSize(), 40u + 1024u + 128u);
  EXPECT_EQ(bitmap->Buffer()->GetSize(), 40u + 1024u + 128u);
  int32_t w = 0, h = 0;
  bitmap->GetSize(w, h);
  EXPECT_EQ(w, 16);
  EXPECT_EQ(h, 8);
  EXPECT_EQ(bitmap->HeldHandle(), 0u);  // the size came from the copy
  EXPECT_EQ(bitmap->GetPaletteSize(), 0u);
  EXPECT_EQ(bitmap->GetPaletteEntriesCount(), 256u);
  EXPECT_EQ(bitmap->GetColorUsed(), 1u);
  EXPECT_EQ(bitmap->GetRowSize(), 16u);
  EXPECT_EQ(bitmap->GetImageSize(), 128u);
  EXPECT_EQ(bitmap->GetBits(), bitmap->GetPaletteEntries() + 1024);

  const uint32_t handle = bitmap->GetHandle();
  ASSERT_NE(handle, 0u);
  EXPECT_EQ(bitmap->GetHandle(), handle);  // made once
  BITMAP description{};
  ASSERT_NE(GetObjectW(handle, sizeof description, &description), 0);
  EXPECT_EQ(description.bmWidth, 16);
  EXPECT_EQ(description.bmHeight, 8);
  EXPECT_EQ(description.bmBitsPixel, 8);
  ASSERT_NE(description.bmBits, nullptr);  // a DIB section
  EXPECT_EQ(std::memcmp(description.bmBits, dib.data() + 40 + 1024, 128), 0);

  // With a handle of another size, the DIB copy's size still wins; without a copy the
  // handle's answers; with neither, nothing.
  auto* attached = new CTestBitmap;
  const uint32_t other = CreateCompatibleBitmap(0, 5, 3);
  attached->AttachHandle(other);
  attached->GetSize(w, h);
  EXPECT_EQ(w * 10 + h, 53);
  ASSERT_TRUE(attached->Create(dib.data()));
  EXPECT_EQ(attached->HeldHandle(), other);
  attached->GetSize(w, h);
  EXPECT_EQ(w * 10 + h, 168);
  attached->Clear();
  attached->GetSize(w, h);
  EXPECT_EQ(w * 10 + h, 0);
  EXPECT_FALSE(attached->IsValid());
  delete attached;
  DeleteObject(other);
  delete bitmap;
}

TEST_F(BitmapTest, HeadersNoDeviceBitmapCanBeMadeOfAreRefused) {
  struct Case {
    const char* what;
    uint32_t at, value, bytes;
  };
  const Case cases[] = {
      {"short header size", 0, 12, 4},      {"huge header size", 0, 1u << 30, 4}, {"zero width", 4, 0, 4},
      {"negative width", 4, 0xFFFFFFF0, 4}, {"huge width", 4, 1u << 20, 4},       {"zero height", 8, 0, 4},
      {"huge height", 8, 0x80000000, 4},    {"two planes", 12, 2, 2},            {"2 bits", 14, 2, 2},
      {"compressed", 16, 1, 4},             {"image size too small", 20, 5, 4},  {"too many colours", 32, 257, 4},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> dib = PackedDib(4, 2, 8);
    if (c.bytes == 4)
      StoreU32(&dib[c.at], c.value);
    else
      StoreU16(&dib[c.at], static_cast<uint16_t>(c.value));
    CTestBitmap bitmap;
    EXPECT_FALSE(bitmap.Create(dib.data())) << c.what;
    EXPECT_EQ(bitmap.GetDIBSize(), 0u) << c.what;
    EXPECT_EQ(bitmap.GetHandle(), 0u) << c.what;
  }
  CTestBitmap none;
  EXPECT_FALSE(none.Create(static_cast<const void*>(nullptr)));
}

TEST_F(BitmapTest, AStoredCopyCutShortOrLyingGivesNoHandle) {
  // A DIB copy comes back from a database as it was stored: its header is checked
  // against the bytes there are before a section is made of it.
  const std::vector<uint8_t> dib = PackedDib(16, 8, 8);
  for (uint32_t keep : {0u, 39u, 40u, 1063u, 1064u, 1191u}) {
    auto* bitmap = new CTestBitmap;
    ASSERT_TRUE(bitmap->Create(dib.data()));
    bitmap->Buffer()->Resize(keep, true);
    EXPECT_EQ(bitmap->GetHandle(), 0u) << keep;
    EXPECT_EQ(bitmap->GetWidth(), 0) << keep;
    EXPECT_EQ(bitmap->GetHeight(), 0) << keep;
    delete bitmap;
  }
  // A height with one high bit changed has no size, and copying it draws nothing
  // (instead of running over 2^27 rows).
  std::vector<uint8_t> lying = PackedDib(16, 8, 8);
  lying[8 + 3] ^= 0x08;
  auto* damaged = new CTestBitmap;
  ASSERT_TRUE(damaged->Create(PackedDib(16, 8, 8).data()));
  std::memcpy(damaged->Buffer()->GetBuffer(), lying.data(), lying.size());
  EXPECT_EQ(damaged->GetHeight(), 0);
  CCanvas canvas;
  canvas.AttachToDevice(m_Dc, false, false, false);
  EXPECT_TRUE(damaged->DoPaint(&canvas, nullptr));
  canvas.Release(false);
  delete damaged;
  // biSizeImage larger than the rows: the section takes only its rows.
  const std::vector<uint8_t> padded = PackedDib(4, 2, 24, 0, 64);
  auto* bitmap = new CTestBitmap;
  ASSERT_TRUE(bitmap->Create(padded.data()));
  EXPECT_EQ(bitmap->GetDIBSize(), 40u + 64u);
  EXPECT_EQ(bitmap->GetImageSize(), 24u);
  EXPECT_NE(bitmap->GetHandle(), 0u);
  delete bitmap;
}

TEST_F(BitmapTest, StreamFormIsTheReferenceThenTheObjectPart) {
  auto* bitmap = new CTestBitmap;
  const std::vector<uint8_t> dib = PackedDib(3, 2, 24);
  ASSERT_TRUE(bitmap->Create(dib.data()));
  EXPECT_EQ(bitmap->GetPreferredSize(), 8u);
  CStream stream;
  ASSERT_TRUE(bitmap->ObjectToBuffer(&stream));
  EXPECT_GE(stream.GetSize(), 8u);
  for (uint32_t n = 0; n < 8; ++n) {
    CStream cut;
    cut.Write(stream.GetBuffer(), n);
    cut.Seek(0);
    CTestBitmap fresh;
    EXPECT_FALSE(fresh.ObjectFromBuffer(&cut)) << n;
    EXPECT_EQ(fresh.GetHandle(), 0u);
  }
  delete bitmap;
}

// --- handles ---

TEST_F(BitmapTest, AttachedHandlesOutliveTheBitmapOwnedOnesGoWithIt) {
  const uint32_t outside = CreateCompatibleBitmap(0, 4, 4);
  {
    CTestBitmap bitmap;
    bitmap.AttachHandle(outside);
    EXPECT_EQ(bitmap.GetHandle(), outside);
  }
  EXPECT_EQ(GetObjectType(outside), OBJ_BITMAP);
  uint32_t owned = 0;
  {
    CTestBitmap bitmap;
    ASSERT_TRUE(bitmap.Create(8, 8, 1, nullptr));
    owned = bitmap.GetHandle();
    EXPECT_EQ(GetObjectType(owned), OBJ_BITMAP);
    EXPECT_FALSE(bitmap.Create(0, 8, 1, nullptr));  // refused: the old handle stays
    EXPECT_EQ(bitmap.GetHandle(), owned);
  }
  EXPECT_EQ(GetObjectType(owned), 0u);
  {
    CTestBitmap bitmap;
    EXPECT_EQ(bitmap.DetachHandle(), 0u);
    bitmap.AttachHandle(outside);
    EXPECT_EQ(bitmap.DetachHandle(), outside);
    EXPECT_EQ(bitmap.GetHandle(), 0u);
    EXPECT_EQ(bitmap.Stretch(4, 4), nullptr);
  }
  EXPECT_EQ(GetObjectType(outside), OBJ_BITMAP);
  DeleteObject(outside);
}

// Copies onto a canvas read the bitmap without selecting it: no DC is made for them,
// the bitmap stays free to be selected elsewhere between copies (and is copied while
// another DC holds it), and nothing is left afterwards.
TEST_F(BitmapTest, CopiesSelectTheBitmapNowhereAndLeaveNothing) {
  auto* icon = new CTestBitmap;
  ASSERT_TRUE(icon->CreateCompatible(3, 2, nullptr));
  icon->Fill(0x0000FF);
  {
    const size_t dcs = platform::CountHandles(platform::HandleKind::kDC);
    for (int i = 0; i < 5; ++i) icon->BitBlt(&m_Canvas, 10 * i, 1, 3, 2, 0, 0, CBitmap::kCopy);
    EXPECT_EQ(platform::CountHandles(platform::HandleKind::kDC), dcs);
    icon->Fill(0x00FF00);  // selects the bitmap into a DC of its own: it is not held
    icon->BitBlt(&m_Canvas, 0, 20, 3, 2, 0, 0, CBitmap::kCopy);
    icon->BitBlt(&m_Canvas, 30, 20, 3, 2, 0, 0, CBitmap::kSrcInvert);
    CCanvas holder;
    holder.CreateMemoryCanvas();
    holder.AssignBitmap(icon);
    icon->BitBlt(&m_Canvas, 40, 20, 3, 2, 1, 0, CBitmap::kCopy);
    holder.AssignBitmap(nullptr);
  }
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(m_Canvas.GetPixel(10 * i, 1), 0x0000FF);
    EXPECT_EQ(m_Canvas.GetPixel(10 * i + 2, 2), 0x0000FF);
    EXPECT_EQ(m_Canvas.GetPixel(10 * i + 3, 1), 0xFFFFFF);
  }
  EXPECT_EQ(m_Canvas.GetPixel(2, 21), 0x00FF00);
  EXPECT_EQ(m_Canvas.GetPixel(30, 20), 0xFF00FF);  // white xor green
  EXPECT_EQ(m_Canvas.GetPixel(41, 21), 0x00FF00);
  EXPECT_EQ(m_Canvas.GetPixel(42, 21), 0xFFFFFF);  // a source offset of 1: two columns
  delete icon;
  ExpectNothingLeft();
}

TEST_F(BitmapTest, CopiesFillsStretchesAndCutsOut) {
  auto* bitmap = new CTestBitmap;
  ASSERT_TRUE(bitmap->CreateCompatible(4, 4, nullptr));
  bitmap->Fill(0x0000FF);
  EXPECT_EQ(bitmap->GetBitmapMaskColor(), 0x0000FF);
  {
    CTestBitmap corner;
    ASSERT_TRUE(corner.CreateCompatible(2, 2, nullptr));
    corner.Fill(0x00FF00);
    bitmap->BitBlt(&corner, 2, 2, 2, 2, 0, 0, CBitmap::kCopy);
  }
  bitmap->BitBlt(&m_Canvas, 10, 10, 4, 4, 0, 0, CBitmap::kCopy);
  EXPECT_EQ(m_Canvas.GetPixel(10, 10), 0x0000FF);
  EXPECT_EQ(m_Canvas.GetPixel(13, 13), 0x00FF00);
  EXPECT_EQ(m_Canvas.GetPixel(14, 14), 0xFFFFFF);  // outside the copy

  CBitmap* part = bitmap->ExtractBitmap(2, 2, 2, 2);
  ASSERT_NE(part, nullptr);
  EXPECT_EQ(part->GetBitmapMaskColor(), 0x00FF00);
  CBitmap* big = bitmap->Stretch(8, 8);
  ASSERT_NE(big, nullptr);
  EXPECT_EQ(big->GetWidth(), 8);
  big->DoPaint(&m_Canvas, nullptr);
  EXPECT_EQ(m_Canvas.GetPixel(0, 0), 0x0000FF);
  EXPECT_EQ(m_Canvas.GetPixel(7, 7), 0x00FF00);
  EXPECT_EQ(m_Canvas.GetPixel(3, 3), 0x0000FF);
  EXPECT_EQ(m_Canvas.GetPixel(4, 4), 0x00FF00);

  // A quarter turn through the platform's parallelogram copy.
  TLongPoint corners[3] = {TLongPoint(40, 20), TLongPoint(40, 24), TLongPoint(36, 20)};
  bitmap->PlgBlt(&m_Canvas, corners, 0, 0, 4, 4, nullptr, 0, 0);
  EXPECT_EQ(m_Canvas.GetPixel(39, 20), 0x0000FF);
  EXPECT_EQ(m_Canvas.GetPixel(37, 23), 0x00FF00);

  m_Reports.clear();
  bitmap->AlphaFade(&m_Canvas, 0, 0, 0);
  delete part;
  delete big;
  delete bitmap;
  ExpectNothingLeft();
}

// --- DIB sections: pixels ---

TEST_F(BitmapTest, SectionMakerGreyRampAndPixelsOfEveryDepth) {
  CTestSection section;
  ASSERT_TRUE(section.Create(4, 2, 8, nullptr));
  EXPECT_EQ(section.Buffer()->GetSize(), 40u + 1024u);
  const uint8_t* entry = section.GetPaletteEntries() + 4 * 200;
  EXPECT_EQ(std::vector<uint8_t>(entry, entry + 4), (std::vector<uint8_t>{200, 200, 200, 0}));
  EXPECT_EQ(section.GetRowSize(), 4u);
  EXPECT_EQ(section.GetPixel(3, 1), 0);
  EXPECT_NE(section.GetDIBBits(), nullptr);
  EXPECT_EQ(section.GetHandle(), section.GetHandle());

  struct Case {
    int32_t bpp, x, color, expect;
    std::vector<uint8_t> row;  // the first bytes of row 0 after the writes
  };
  const Case cases[] = {
      {1, 0, 1, 1, {0x80}},         {1, 9, 3, 1, {0x00, 0x40}},     {4, 1, 10, 10, {0x0A}},
      {4, 0, 0x13, 3, {0x30}},      {8, 2, 0x1C8, 200, {0, 0, 200}}, {16, 1, 0x12345, 0x2345, {0, 0, 0x45, 0x23}},
      {24, 1, 0x123456, 0x123456, {0, 0, 0, 0x56, 0x34, 0x12}},     {32, 0, -2, -2, {0xFE, 0xFF, 0xFF, 0xFF}},
  };
  for (const Case& c : cases) {
    CTestSection s;
    ASSERT_TRUE(s.Create(16, 2, c.bpp, nullptr));
    s.SetPixel(c.x, 0, c.color);
    EXPECT_EQ(s.GetPixel(c.x, 0), c.expect) << c.bpp;
    EXPECT_EQ(std::vector<uint8_t>(s.GetDIBBits(), s.GetDIBBits() + c.row.size()), c.row) << c.bpp;
    EXPECT_EQ(s.GetPixel(c.x, 1), 0) << c.bpp;  // the other row is untouched
  }
  // Both halves of a 4-bit byte.
  CTestSection four;
  ASSERT_TRUE(four.Create(4, 2, 4, nullptr));
  four.SetPixel(0, 0, 3);
  four.SetPixel(1, 0, 10);
  EXPECT_EQ(four.GetDIBBits()[0], 0x3A);
  EXPECT_EQ(four.GetPixel(1, 0), 10);
  EXPECT_EQ(four.GetPixel(0, 0), 3);
  // Places outside the picture are neither read nor written.
  four.SetPixel(4, 0, 15);
  four.SetPixel(0, 2, 15);
  four.SetPixel(-1, 0, 15);
  EXPECT_EQ(four.GetPixel(4, 0), 0);
  EXPECT_EQ(four.GetDIBBits()[2], 0);
}

TEST_F(BitmapTest, SectionsRefusedRunFromTheTopAndLeaveAttachedHandles) {
  CTestSection topDown;
  ASSERT_TRUE(topDown.Create(16, -4, 8, nullptr));
  EXPECT_EQ(LoadU32(topDown.Header() + 8), static_cast<uint32_t>(-4));
  EXPECT_EQ(LoadU32(topDown.Header() + 20), 64u);
  {
    CCanvas canvas;
    canvas.CreateMemoryCanvas();
    canvas.AssignBitmap(&topDown);
    canvas.SetPixel(0, 0, 0xFFFFFF);  // the top left pixel: white is the ramp's 255
    canvas.AssignBitmap(nullptr);
  }
  EXPECT_EQ(topDown.GetDIBBits()[0], 255);
  EXPECT_EQ(topDown.GetPixel(0, 0), 255);

  // A depth the platform has no section of: raised, header kept, -1 for its pixels.
  CTestSection two;
  EXPECT_THROW(two.Create(4, 2, 2, nullptr), gnxsys::CException);
  EXPECT_EQ(two.GetHandle(), 0u);
  ASSERT_NE(two.Header(), nullptr);
  EXPECT_EQ(LoadU16(two.Header() + 14), 2);
  EXPECT_EQ(two.GetPixel(0, 0), -1);

  // Clear keeps a section that belongs to someone else.
  const uint32_t foreign = CreateCompatibleBitmap(0, 2, 2);
  {
    CTestSection section;
    section.AttachHandle(foreign);
    section.Clear();
    EXPECT_EQ(section.GetHandle(), 0u);
    ASSERT_TRUE(section.Create(2, 2, 8, nullptr));  // the new section is its own
  }
  EXPECT_EQ(GetObjectType(foreign), OBJ_BITMAP);
  DeleteObject(foreign);
}

TEST_F(BitmapTest, ASectionsStoredCopyIsTheWholePackedDib) {
  auto* section = new CTestSection;
  ASSERT_TRUE(section->Create(3, 2, 8, nullptr));
  section->SetPixel(0, 0, 1);
  section->SetPixel(2, 1, 0xAB);
  CStream stream;
  ASSERT_TRUE(section->ObjectToBuffer(&stream));
  const uint8_t* dib = section->Header();
  ASSERT_EQ(section->Buffer()->GetSize(), 40u + 1024u + 8u);
  const std::vector<uint8_t> header(dib, dib + 20);
  const std::vector<uint8_t> golden = {40, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0, 1, 0, 8, 0, 0, 0, 0, 0};
  EXPECT_EQ(header, golden);
  EXPECT_EQ(LoadU32(dib + 20), 8u);                                      // biSizeImage
  EXPECT_EQ(std::vector<uint8_t>(dib + 32, dib + 40), std::vector<uint8_t>(8, 0));  // used, important
  const std::vector<uint8_t> pixels(dib + 1064, dib + 1072);
  EXPECT_EQ(pixels, (std::vector<uint8_t>{1, 0, 0, 0, 0, 0, 0xAB, 0}));

  // Read back: the copy, no handle, and the pixels read from the copy.
  stream.Seek(0);
  auto* back = new CTestSection;
  ASSERT_TRUE(back->ObjectFromBuffer(&stream));
  EXPECT_EQ(back->GetHandle(), 0u);
  delete back;
  delete section;
}

TEST_F(BitmapTest, ASectionOfAResourceHasItsPixels) {
  CTestBitmap plain;
  ASSERT_TRUE(plain.Create(0u, 7));  // the program's bitmap 7
  CTestSection section;
  ASSERT_TRUE(section.Create(0u, MAKEINTRESOURCEW(7)));
  ASSERT_NE(section.GetHandle(), 0u);
  EXPECT_EQ(section.GetWidth(), plain.GetWidth());
  EXPECT_EQ(section.GetHeight(), plain.GetHeight());
  EXPECT_EQ(LoadU32(section.Header()), 40u);
  // Both show the same picture.
  CCanvas a, b;
  a.CreateMemoryCanvas();
  b.CreateMemoryCanvas();
  a.AssignBitmap(&plain);
  b.AssignBitmap(&section);
  int differing = 0;
  for (int32_t y = 0; y < plain.GetHeight(); ++y)
    for (int32_t x = 0; x < plain.GetWidth(); ++x) differing += a.GetPixel(x, y) != b.GetPixel(x, y);
  EXPECT_EQ(differing, 0);
  a.AssignBitmap(nullptr);
  b.AssignBitmap(nullptr);
  CTestSection missing;
  EXPECT_THROW(missing.Create(0u, MAKEINTRESOURCEW(999)), gnxsys::CException);
}

// --- BMP files: the writers ---

TEST_F(BitmapTest, WrittenFilesHaveTheirSizesAndPillowReadsThePixels) {
  {  // 3 x 2 at 24 bits from a DIB copy: 14 + 40 + 2 x 12 bytes.
    auto* bitmap = new CTestBitmap;
    const std::vector<uint8_t> dib = PackedDib(3, 2, 24);
    ASSERT_TRUE(bitmap->Create(dib.data()));
    ASSERT_NE(bitmap->GetHandle(), 0u);
    ASSERT_TRUE(bitmap->SaveToFile(Path("plain24.bmp").c_str()));
    const std::string bytes = FileBytes("plain24.bmp");
    ASSERT_EQ(bytes.size(), 78u);
    EXPECT_EQ(bytes.substr(0, 2), "BM");
    EXPECT_EQ(U32At(bytes, 2), 78u);
    EXPECT_EQ(U32At(bytes, 10), 54u);
    EXPECT_EQ(bytes.substr(54), std::string(dib.begin() + 40, dib.end()));
    // Pixel byte j is 7j, blue first, bottom row first; rows are 12 bytes.
    EXPECT_EQ(Decode(m_Folder.File("plain24.bmp")), "3 2\n" + Hex(0x62, 0x5B, 0x54) + " " + Hex(0x77, 0x70, 0x69) +
                                                        " " + Hex(0x8C, 0x85, 0x7E) + "\n" + Hex(0x0E, 0x07, 0x00) +
                                                        " " + Hex(0x23, 0x1C, 0x15) + " " + Hex(0x38, 0x31, 0x2A) +
                                                        "\n");
    delete bitmap;
  }
  {  // A section of 4 x 2 at 8 bits: 14 + 40 + 1024 + 8 bytes, pixels after the table.
    CTestSection section;
    ASSERT_TRUE(section.Create(4, 2, 8, nullptr));
    for (int32_t x = 0; x < 4; ++x) section.SetPixel(x, 1, 60 * x);
    ASSERT_TRUE(section.SaveToFile(Path("section8.bmp").c_str()));
    const std::string bytes = FileBytes("section8.bmp");
    ASSERT_EQ(bytes.size(), 14u + 40u + 1024u + 8u);
    EXPECT_EQ(U32At(bytes, 10), 1078u);
    EXPECT_EQ(Decode(m_Folder.File("section8.bmp")), Picture(section));
  }
  // Sections of every depth Pillow reads, one of them from the top: each file is
  // bottom-up and shows the same picture.
  for (const int32_t bpp : {1, 4, 24, 32}) {
    for (const int32_t height : {3, -3}) {
      CTestSection section;
      ASSERT_TRUE(section.Create(5, height, bpp, nullptr));
      // Pillow reads a grey table as a grey picture, which it has no 4-bit form of.
      if (bpp <= 8) section.GetPaletteEntries()[4 + 2] = 0xFF;
      for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 5; ++x) section.SetPixel(x, y, (x * 0x3F1F + y * 0x1B5D13) * (bpp > 8 ? 97 : 1));
      const std::string name = "section" + std::to_string(bpp) + "_" + std::to_string(height) + ".bmp";
      ASSERT_TRUE(section.SaveToFile(Path(name).c_str()));
      EXPECT_GT(static_cast<int32_t>(FileBytes(name)[22]), 0) << name;  // positive height
      EXPECT_EQ(Decode(m_Folder.File(name)), Picture(section)) << name;
    }
  }
}

TEST_F(BitmapTest, AHandleOnlyBitmapWritesTheDevicePixels) {
  {  // 1 bit: rows alternate black and white, with a two-entry table.
    CTestBitmap pattern;
    const uint8_t rows[16] = {0x00, 0, 0xFF, 0, 0x00, 0, 0xFF, 0, 0x00, 0, 0xFF, 0, 0x00, 0, 0xFF, 0};
    ASSERT_TRUE(pattern.Create(8, 8, 1, rows));
    ASSERT_TRUE(pattern.SaveToFile(Path("pattern.bmp").c_str()));
    const std::string bytes = FileBytes("pattern.bmp");
    EXPECT_EQ(U32At(bytes, 10), 14u + 40u + 8u);
    EXPECT_EQ(bytes.size(), 14u + 40u + 8u + 32u);
    std::string expected = "8 8\n";
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) expected += std::string(y % 2 ? "FFFFFF" : "000000") + (x < 7 ? " " : "\n");
    }
    EXPECT_EQ(Decode(m_Folder.File("pattern.bmp")), expected);
  }
  {  // 32 bits from a compatible bitmap.
    CTestBitmap bitmap;
    ASSERT_TRUE(bitmap.CreateCompatible(2, 2, nullptr));
    bitmap.Fill(0x00336699);  // 0x00BBGGRR
    ASSERT_TRUE(bitmap.SaveToFile(Path("compatible.bmp").c_str()));
    EXPECT_EQ(FileBytes("compatible.bmp").size(), 54u + 16u);
    EXPECT_EQ(Decode(m_Folder.File("compatible.bmp")), "2 2\n996633 996633\n996633 996633\n");
  }
  {  // Without a handle, or into a folder that is not there: nothing.
    CTestBitmap empty;
    EXPECT_FALSE(empty.SaveToFile(Path("empty.bmp").c_str()));
    EXPECT_TRUE(FileBytes("empty.bmp").empty());
    CTestBitmap bitmap;
    ASSERT_TRUE(bitmap.CreateCompatible(2, 2, nullptr));
    EXPECT_FALSE(bitmap.SaveToFile(Path("missing/x.bmp").c_str()));
    CTestSection section;
    ASSERT_TRUE(section.Create(2, 2, 8, nullptr));
    EXPECT_THROW(section.SaveToFile(Path("missing/x.bmp").c_str()), gnxsys::CException);
  }
  ExpectNothingLeft();
}

// --- BMP files: the reader ---

TEST_F(BitmapTest, TheReaderTakesWhatPillowReadsAndRefusesTheRest) {
  const std::string made = RunOracle("make '" + m_Folder.path() + "'");
  std::istringstream lines(made);
  std::string line;
  int accepted = 0, refused = 0;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string name, verdict;
    words >> name >> verdict;
    ASSERT_FALSE(verdict.empty()) << made;
    CTestSection section;
    const bool read = section.Create(Path(name).c_str());
    if (verdict == "refuse") {
      ++refused;
      EXPECT_FALSE(read) << name;
      EXPECT_EQ(section.GetHandle(), 0u) << name;
      EXPECT_EQ(section.GetDIBBits(), nullptr) << name;
      continue;
    }
    ++accepted;
    ASSERT_TRUE(read) << name;
    EXPECT_NE(section.GetHandle(), 0u) << name;
    EXPECT_EQ(LoadU32(section.Header()), 40u) << name;  // a longer header is not kept
    if (verdict == "accept-raw") {
      // 16 bits: the words as laid out by the maker, (3x + 7y) x 1057 masked to 15 bits.
      for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 5; ++x)
          EXPECT_EQ(section.GetPixel(x, 2 - y), ((x * 3 + y * 7) * 1057) & 0x7FFF) << x << ", " << y;
      continue;
    }
    std::string expected, row;
    std::string size;
    std::getline(words, size);
    expected = size.substr(1) + "\n";
    for (int r = 0; r < 3 && std::getline(lines, row); ++r) expected += row + "\n";
    EXPECT_EQ(Picture(section), expected) << name;
  }
  EXPECT_EQ(accepted, 10) << made;
  EXPECT_EQ(refused, 15) << made;
  CTestSection missing;
  EXPECT_FALSE(missing.Create(Path("not-there.bmp").c_str()));
}

TEST_F(BitmapTest, CutAndScrambledFilesNeverReadPastTheirBytes) {
  CTestSection section;
  ASSERT_TRUE(section.Create(5, 3, 8, nullptr));
  for (int32_t x = 0; x < 5; ++x) section.SetPixel(x, 1, x + 1);
  ASSERT_TRUE(section.SaveToFile(Path("good.bmp").c_str()));
  const std::string good = FileBytes("good.bmp");
  // Every cut: only the whole file reads.
  for (size_t n = 0; n < good.size(); n += (n < 80 ? 1 : 97)) {
    m_Folder.Write("cut.bmp", good.substr(0, n));
    CTestSection cut;
    EXPECT_FALSE(cut.Create(Path("cut.bmp").c_str())) << n;
    EXPECT_EQ(cut.GetDIBBits(), nullptr) << n;
  }
  // Scrambled headers (ASan watches the reads): whatever is taken is a sound picture.
  std::mt19937 random(20261217);
  for (int i = 0; i < 300; ++i) {
    std::string bad = good;
    for (int k = 0; k < 3; ++k) bad[random() % 60] = static_cast<char>(random());
    m_Folder.Write("bad.bmp", bad);
    CTestSection scrambled;
    if (scrambled.Create(Path("bad.bmp").c_str())) {
      int32_t w = 0, h = 0;
      scrambled.GetSize(w, h);
      EXPECT_GT(w, 0);
      EXPECT_GT(h, 0);
      EXPECT_NE(scrambled.GetDIBBits(), nullptr);
      scrambled.GetPixel(w - 1, h - 1);
    }
  }
}

}  // namespace
}  // namespace gnx::testing

/*
 * Tests the resource compiler from script text to blob and back. Most tests compile a short
 * script, parse the blob into items and compare their bytes or decoded pixels with values built by
 * hand; others compare whole error messages. The remaining ones feed cut, random or bit-flipped
 * input and check that results stay within bounds and failures name the script. Parsed items point
 * into the blob they came from, so each test keeps its blob alive while it looks at them.
 */
#include "rc/compiler.h"

#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "platform/images.h"
#include "platform/resource_blob.h"
#include "platform/testing/temp_folder.h"

namespace {

using platform::ResourceItem;
using platform::ResourceKey;

// The items refer to the blob's bytes, so pass a vector that outlives them, not a temporary.
std::vector<ResourceItem> Items(const std::vector<uint8_t>& blob) {
  std::vector<ResourceItem> items;
  EXPECT_TRUE(platform::ParseResourceBlobs(blob.data(), blob.size(), items));
  return items;
}

std::vector<uint8_t> Bytes(const ResourceItem& item) { return {item.data, item.data + item.size}; }

// String id n lies in block n / 16 + 1 at slot n % 16: 17 is slot 1 of block 2, and 15 is the last
// slot of block 1 although the script names it after 17. A slot is a count of UTF-16 units and
// then the units, without a terminator.
TEST(ResourceCompiler, StringBlocksOfSixteenLengthPrefixedStrings) {
  rc::Output out;
  std::string error;
  ASSERT_TRUE(rc::Compile("# texts\nSTRINGTABLE\n  1 \"ab\"\n  17 \"Да;Так;Yes\"  # comment\n"
                          "  15 \"q\\\"\\u0416\"\nEND\n",
                          "m.rc", out, error))
      << error;
  const auto items = Items(out.blob);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_TRUE(items[0].type.Matches(ResourceKey::Number(6)));
  EXPECT_TRUE(items[0].name.Matches(ResourceKey::Number(1)));  // ids 0-15
  EXPECT_TRUE(items[1].name.Matches(ResourceKey::Number(2)));  // ids 16-31
  std::vector<uint8_t> block1 = {0, 0, 2, 0, 'a', 0, 'b', 0};
  // Slots 2 to 14 have no string and take just a zero count. Slot 15 then holds three units: q,
  // the escaped quote and U+0416, low byte first.
  for (int i = 2; i < 15; ++i) block1.insert(block1.end(), {0, 0});
  block1.insert(block1.end(), {3, 0, 'q', 0, '"', 0, 0x16, 0x04});
  EXPECT_EQ(Bytes(items[0]), block1);
  // Slot 0 is empty, and slot 1 announces 10 units: 2 + 1 + 3 + 1 + 3 for the three words and two
  // semicolons.
  std::vector<uint8_t> block2 = {0, 0, 10, 0};
  for (char16_t c : std::u16string(u"Да;Так;Yes")) block2.insert(block2.end(), {uint8_t(c), uint8_t(c >> 8)});
  for (int i = 2; i < 16; ++i) block2.insert(block2.end(), {0, 0});
  EXPECT_EQ(Bytes(items[1]), block2);

  // The same script must give the same bytes again, so the output depends on the input alone.
  rc::Output again;
  ASSERT_TRUE(rc::Compile("# texts\nSTRINGTABLE\n  1 \"ab\"\n  17 \"Да;Так;Yes\"  # comment\n"
                          "  15 \"q\\\"\\u0416\"\nEND\n",
                          "m.rc", again, error));
  EXPECT_EQ(again.blob, out.blob);
}

// Pins the blob layout byte by byte. The header and the single entry take 20 bytes each, so the
// type name starts at offset 40 and the data at 48, and with padding to 8 the total is the 56 in
// the header. A numeric key is stored with its top bit set, here 0x80000007, while a text key is
// stored as the offset of its characters.
TEST(ResourceCompiler, BlobGoldenBytes) {
  platform::ResourceBlobWriter writer;
  writer.Add(ResourceKey::Text(u"Ty"), ResourceKey::Number(7), {0xAA});
  const std::vector<uint8_t> expected = {
      'G', 'N', 'X', 'R', 1, 0, 0, 0, 56, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0,  // header
      40, 0, 0, 0, 7, 0, 0, 0x80, 48, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0,      // entry
      2, 0, 'T', 0, 'y', 0, 0, 0,                                          // type name
      0xAA, 0, 0, 0, 0, 0, 0, 0,                                           // data, padding
  };
  EXPECT_EQ(writer.Finish(), expected);
}

TEST(ResourceCompiler, ErrorsNameFileAndLine) {
  struct Case {
    const char* script;
    const char* error;
  } cases[] = {
      {"STRINGTABLE\n 1 \"a\"\n", "m.rc:1: STRINGTABLE without END"},
      {"\n\nFOO 1\n", "m.rc:3: unknown statement FOO"},
      {"STRINGTABLE\n1 \"a\"\n1 \"b\"\nEND\n", "m.rc:3: string 1 defined twice"},
      {"STRINGTABLE\n70000 \"a\"\nEND\n", "m.rc:2: a string line is: <id> \"text\""},
      {"STRINGTABLE\n1 \"a\nEND\n", "m.rc:2: unterminated text"},
      {"STRINGTABLE\n1 \"\\x\"\nEND\n", "m.rc:2: unknown escape \\x"},
      {"BITMAP 1\n", "m.rc:1: BITMAP takes 2 to 3 operands"},
      {"BITMAP 99999 \"a.bmp\"\n", "m.rc:1: bad number 99999 (0 to 65535)"},
      {"BITMAP 1 a.bmp\n", "m.rc:1: file name must be a quoted text"},
      {"DATA 10 1 \"/nonexistent/x\"\n", "m.rc:1: cannot read /nonexistent/x"},
  };
  for (const Case& c : cases) {
    rc::Output out;
    std::string error;
    EXPECT_FALSE(rc::Compile(c.script, "m.rc", out, error)) << c.script;
    EXPECT_EQ(error, c.error);
  }
}

// Takes 0xAARRGGBB pixels, top row first; argb must hold w * h of them, since libpng reads that
// many from the buffer. Returns void because ASSERT_TRUE requires it.
void WritePng(const std::string& path, int w, int h, const std::vector<uint32_t>& argb) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = w;
  png.height = h;
  png.format = PNG_FORMAT_BGRA;
  std::vector<uint8_t> bytes;
  for (uint32_t p : argb) bytes.insert(bytes.end(), {uint8_t(p), uint8_t(p >> 8), uint8_t(p >> 16), uint8_t(p >> 24)});
  ASSERT_TRUE(png_image_write_to_file(&png, path.c_str(), 0, bytes.data(), 0, nullptr));
}

TEST(ResourceCompiler, ImagesDecodeBackToTheirPixels) {
  platform::testing::TempFolder folder;
  const std::vector<uint32_t> opaque = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF, 0xFF000000, 0xFF123456};
  // The first and fifth pixels are fully transparent but differ in colour, white and black, so the
  // test also shows that the colour below the mask survives.
  const std::vector<uint32_t> masked = {0x00FFFFFF, 0xFF00FF00, 0xFF0000FF, 0xFF101010, 0x00000000, 0xFF123456};
  WritePng(folder.File("a.png"), 3, 2, opaque);
  WritePng(folder.File("b.png"), 3, 2, masked);
  // The same picture as a 24-bit BMP file, bottom-up rows padded to 4 bytes.
  std::string bmp = "BM";
  // Together with "BM" this makes the 14-byte file header. Its size and offset fields stay zero,
  // which the reader accepts because it skips the header without looking at them.
  bmp += std::string(12, '\0');
  const std::vector<uint8_t> info = {40, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0};
  bmp.append(info.begin(), info.end());
  // The 16 bytes above and these 24 zeros form the 40-byte info header: no compression, no stated
  // image size, default colours.
  bmp += std::string(24, '\0');
  for (int y = 1; y >= 0; --y) {
    for (int x = 0; x < 3; ++x) {
      const uint32_t p = opaque[y * 3 + x];
      bmp += char(p), bmp += char(p >> 8), bmp += char(p >> 16);
    }
    // Three pixels take 9 bytes, and 3 more bring the row to 12.
    bmp += std::string(3, '\0');
  }
  folder.Write("c.bmp", bmp);

  rc::Output out;
  std::string error;
  const std::string script = "BITMAP 101 \"a.png\"\nBITMAP OBM_DNARROW \"c.bmp\"\nICON 111 \"b.png\"\n"
                             "CURSOR \"Hand\" \"b.png\" 1 2\n";
  ASSERT_TRUE(rc::Compile(script, folder.File("m.rc"), out, error)) << error;
  // One input per statement that names a file: b.png is used twice and counted twice.
  EXPECT_EQ(out.inputs.size(), 4u);
  const auto items = Items(out.blob);
  ASSERT_EQ(items.size(), 6u);  // two bitmaps, group icon + icon, group cursor + cursor

  // skip leaves out the bytes before the DIB: none for a bitmap or icon, 4 for a cursor, whose
  // data begins with the hot spot as two 16-bit numbers.
  auto decode = [](const ResourceItem& item, bool icon, size_t skip) {
    platform::DecodedImage image(platform::HandleKind::kBitmap);
    EXPECT_TRUE(platform::DecodePackedDib(item.data + skip, item.size - skip, icon, image));
    return image.pixels;
  };
  EXPECT_EQ(decode(items[0], false, 0), opaque);
  // The script wrote the name in capitals; a lookup in small letters must still find it.
  EXPECT_TRUE(items[1].name.Matches(ResourceKey::Text(u"obm_dnarrow")));
  EXPECT_EQ(decode(items[1], false, 0), opaque);
  std::vector<uint32_t> cut = masked;
  for (uint32_t& p : cut) p = (p >> 24) ? p : (p & 0x00FFFFFF);
  EXPECT_TRUE(items[3].type.Matches(ResourceKey::Number(3)));
  EXPECT_EQ(decode(items[3], true, 0), cut);
  EXPECT_TRUE(items[5].type.Matches(ResourceKey::Number(1)));
  // x = 1 is at byte 0 and y = 2 at byte 2, the low bytes of the two numbers.
  EXPECT_EQ(items[5].data[0] | items[5].data[2] << 8, 1 | 2 << 8);  // hot spot
  EXPECT_EQ(decode(items[5], true, 4), cut);
}

// Files named by a script that are no files, or hold nothing usable: a message with the
// script's line, never an escaping exception.
TEST(ResourceCompiler, UnreadableFilesFailWithTheLine) {
  platform::testing::TempFolder folder;
  std::filesystem::create_directory(folder.File("sub"));
  folder.Write("empty", "");
  // The length is given because the text contains zero bytes, where a plain C string would end.
  // The 18 bytes carry a full PNG signature and then break off inside the first chunk, so the
  // failure comes from libpng and not from the format check.
  folder.Write("binary", std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\xff\xff", 18));
  const std::string where = folder.File("m.rc") + ":1: ";
  const struct {
    const char* script;
    std::string error;  // empty: compiles
  } cases[] = {
      {"BITMAP 1 \"sub\"\n", where + "cannot read " + folder.File("sub") + ": it is a folder"},
      {"DATA 300 301 \"sub\"\n", where + "cannot read " + folder.File("sub") + ": it is a folder"},
      {"ICON 1 \"sub\"\n", where + "cannot read " + folder.File("sub") + ": it is a folder"},
      {"CURSOR 1 \".\" 0 0\n", where + "cannot read " + folder.File(".") + ": it is a folder"},
      {"BITMAP 1 \"missing.png\"\n", where + "cannot read " + folder.File("missing.png")},
      {"BITMAP 1 \"empty\"\n", "*"},
      {"BITMAP 1 \"binary\"\n", "*"},
      {"DATA 300 301 \"empty\"\n", ""},
      {"DATA 300 301 \"binary\"\n", ""},
  };
  for (const auto& c : cases) {
    rc::Output out;
    std::string error;
    EXPECT_EQ(rc::Compile(c.script, folder.File("m.rc"), out, error), c.error.empty()) << c.script;
    if (c.error == "*") {
      EXPECT_EQ(error.rfind(where, 0), 0u) << error;
    } else {
      EXPECT_EQ(error, c.error) << c.script;
    }
  }
}

// Every script of the program cut at many places: each prefix compiles or fails with
// a message naming the script.
TEST(ResourceCompiler, ScriptsCutAnywhere) {
  for (const char* module : {"GNXGraph", "GNXKernel"}) {
    const std::string path = std::string(GNX_RESOURCES) + "/" + module + "/" + module + ".rc";
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(rc::ReadWholeFile(path, bytes, error)) << error;
    const std::string script(bytes.begin(), bytes.end());
    // Gives about 150 cuts whatever the script's length: 3000 bytes are cut every 21. The added 1
    // keeps the step from being zero for scripts under 150 bytes, which would loop forever.
    const size_t step = script.size() / 150 + 1;
    for (size_t cut = 0; cut <= script.size(); cut += step) {
      rc::Output out;
      if (!rc::Compile(script.substr(0, cut), path, out, error)) {
        // The message must begin with the script's path and a colon.
        EXPECT_EQ(error.rfind(path + ":", 0), 0u) << error;
      }
    }
  }
}

// Garbage scripts and damaged images: a clear failure or a result, never a crash.
TEST(ResourceCompiler, DamagedInputFailsCleanly) {
  platform::testing::TempFolder folder;
  WritePng(folder.File("a.png"), 2, 2, {0xFF000000, 0xFFFFFFFF, 0xFF00FF00, 0x00000000});
  const std::string png = folder.Read("a.png");
  // With a fixed seed this generator yields the same sequence on each run, so a failing round can
  // be repeated.
  std::mt19937 random(7);
  // Single characters are drawn from this text, not words, so most scripts are nonsense made of
  // the characters real ones use.
  const std::string alphabet = "STRINGTABLE END BITMAP ICON DATA 0123456789 \"\\u#\n\t a.png";
  for (int round = 0; round < 300; ++round) {
    std::string script;
    const size_t length = random() % 80;
    for (size_t i = 0; i < length; ++i) script += alphabet[random() % alphabet.size()];
    rc::Output out;
    std::string error;
    if (!rc::Compile(script, folder.File("m.rc"), out, error)) {
      EXPECT_EQ(error.rfind(folder.File("m.rc"), 0), 0u);
    }

    // The length runs from nothing to the whole file. Odd rounds also flip one bit, so some files
    // keep their length but have damaged contents.
    std::string damaged = png.substr(0, random() % (png.size() + 1));
    if (!damaged.empty() && round % 2) damaged[random() % damaged.size()] ^= char(1 << (random() % 8));
    folder.Write("d.png", damaged);
    // The result is not checked, since a lightly damaged picture may still be readable; the round
    // passes if the call returns.
    rc::Compile("ICON 1 \"d.png\"\n", folder.File("m.rc"), out, error);
  }
}

TEST(ResourceBlob, TruncatedAndFlippedBlobsNeverReadOutside) {
  rc::Output out;
  std::string error;
  // Gives a blob with two string blocks, 1 and 3, and a DATA item with text keys and no bytes,
  // taken from /dev/null. Empty items are thus part of the bounds check.
  ASSERT_TRUE(rc::Compile("STRINGTABLE\n1 \"abc\"\n40 \"d\"\nEND\nDATA \"T\" \"N\" \"/dev/null\"\n", "m.rc", out,
                          error))
      << error;
  std::mt19937 random(3);
  for (int round = 0; round < 2000; ++round) {
    std::vector<uint8_t> blob(out.blob.begin(), out.blob.begin() + random() % (out.blob.size() + 1));
    if (round % 2 && !blob.empty()) blob[random() % blob.size()] ^= uint8_t(1 << (random() % 8));
    std::vector<ResourceItem> items;
    // The return value is ignored on purpose of the check that follows: items left behind by a
    // refused blob must lie inside it too.
    platform::ParseResourceBlobs(blob.data(), blob.size(), items);
    for (const ResourceItem& item : items) {
      EXPECT_GE(item.data, blob.data());
      EXPECT_LE(item.data + item.size, blob.data() + blob.size());
    }
  }
}

}  // namespace

namespace {

// Damaged packed DIBs (as a module could carry them): decoded or refused, never read
// outside their bytes.
TEST(PackedDib, DamagedDibsAreRefusedOrDecodedInBounds) {
  rc::Image image;
  image.width = 5;
  image.height = 3;
  // Pixel i has the colour i * 0x111111, so pixel 3 is 333333 and the last, 14, is EEEEEE, still
  // within 24 bits. The transparent pixel set next makes PackedDib choose 32 bits.
  for (int i = 0; i < 15; ++i) image.pixels.push_back(0xFF000000u | (i * 0x111111u));
  image.pixels[4] = 0x00FFFFFF;
  const std::vector<std::vector<uint8_t>> sources = {rc::PackedDib(image), rc::IconDib(image)};
  std::mt19937 random(5);
  for (int round = 0; round < 3000; ++round) {
    const bool icon = round % 2;
    const std::vector<uint8_t>& source = sources[icon];
    std::vector<uint8_t> dib(source.begin(), source.begin() + random() % (source.size() + 1));
    // The round number decides both form and damage: even rounds take the bitmap with 0 or 2
    // flips, odd ones the icon with 1 or 3. A DIB cut to nothing is passed on as it is.
    for (int flips = round % 4; flips > 0 && !dib.empty(); --flips) {
      // Flips hit the first 48 bytes, the 40-byte header and two pixels, because the header's
      // sizes and depth steer how far the decoder reads.
      const size_t at = random() % std::min<size_t>(dib.size(), 48);
      dib[at] ^= uint8_t(1 << (random() % 8));
    }
    platform::DecodedImage out(platform::HandleKind::kBitmap);
    if (platform::DecodePackedDib(dib.data(), dib.size(), icon, out)) {
      // Whatever size a damaged header claims, an accepted picture must hold exactly that many
      // pixels.
      EXPECT_EQ(out.pixels.size(), static_cast<size_t>(out.width) * out.height);
    }
  }
  // The undamaged icon must still decode, so a decoder that refused everything would not pass.
  platform::DecodedImage whole(platform::HandleKind::kIcon);
  ASSERT_TRUE(platform::DecodePackedDib(sources[1].data(), sources[1].size(), true, whole));
  EXPECT_EQ(whole.pixels[4], 0x00FFFFFFu);  // masked out
  EXPECT_EQ(whole.pixels[3], 0xFF333333u);
}

}  // namespace

// The command pictures converted from the icon theme: the conversion of one icon, and
// the whole set as the build makes it (the theme is installed by scripts/setup).
#include <gtest/gtest.h>

#include <png.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "art/theme.h"
#include "platform/images.h"
#include "platform/resource_blob.h"
#include "platform/testing/temp_folder.h"
#include "rc/compiler.h"

namespace {

constexpr uint32_t kKey = 0xFFFFFFFF;  // opaque white, as the bitmaps hold it

// Writes pixels (0xAARRGGBB, top row first) as an RGBA PNG through libpng.
void WritePngFixture(const std::string& path, int width, int height, const std::vector<uint32_t>& pixels) {
  std::vector<uint8_t> bytes;
  for (uint32_t p : pixels)
    bytes.insert(bytes.end(), {static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8), static_cast<uint8_t>(p),
                               static_cast<uint8_t>(p >> 24)});
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = width;
  png.height = height;
  png.format = PNG_FORMAT_RGBA;
  ASSERT_TRUE(png_image_write_to_file(&png, path.c_str(), 0, bytes.data(), 0, nullptr)) << png.message;
}

// A 4 x 4 icon read back from its PNG: the key stays in the corner even where the
// icon covers it, a half-covered pixel blends over the bar's grey, less than half
// is key, and a covered white pixel is nudged off the key.
TEST(ThemePictures, AFixturePngBecomesTheKeyedBitmapTheListsMask) {
  platform::testing::TempFolder folder;
  const std::string path = folder.File("icon.png");
  WritePngFixture(path, 4, 4,
                  {0xFF102030, 0x00000000, 0x7F000000, 0x80000000,  //
                   0xFFFFFFFF, 0xFF0000FF, 0xFF00FF00, 0xFFFF0000,  //
                   0x00FFFFFF, 0x40102030, 0xC0FF0000, 0xFF808080,  //
                   0x00000000, 0x00000000, 0x00000000, 0xFF000000});
  art::RgbaImage image;
  std::string error;
  ASSERT_TRUE(art::ReadPng(path, image, error)) << error;
  ASSERT_EQ(image.width, 4);
  ASSERT_EQ(image.height, 4);
  EXPECT_EQ(image.pixels[1 * 4 + 1], 0xFF0000FFu);  // libpng's RGBA as 0xAARRGGBB

  const art::Picture colour = art::ConvertIcon(image, 4, false, 0);
  // 0x80 black over 0xC0C0C0: (0 * 128 + 192 * 127 + 127) / 255 = 96 = 0x60.
  // 0xC0 red over grey: red (255 * 192 + 192 * 63 + 127) / 255 = 239 = 0xEF,
  // the others (192 * 63 + 127) / 255 = 47 = 0x2F.
  const std::vector<uint32_t> expected = {kKey,       kKey,       kKey,       0xFF606060,  //
                                          0xFFFFFFFE, 0xFF0000FF, 0xFF00FF00, 0xFFFF0000,  //
                                          kKey,       kKey,       0xFFEF2F2F, 0xFF808080,  //
                                          kKey,       kKey,       kKey,       0xFF000000};
  EXPECT_EQ(colour.pixels, expected);
  EXPECT_EQ(colour.key, 0xFFFFFFu);

  // A symbolic icon is its shape in the tint; the faint pixel 0x40 counts against the
  // strongest, 0xFF here, so it stays key.
  const art::Picture tinted = art::ConvertIcon(image, 4, true, 0x1F4FA8);
  EXPECT_EQ(tinted.pixels[0], kKey);
  EXPECT_EQ(tinted.pixels[5], 0xFF1F4FA8u);
  EXPECT_EQ(tinted.pixels[9], kKey);
  EXPECT_EQ(tinted.pixels[15], 0xFF1F4FA8u);
}

// A faint symbolic shape (drawn at a quarter's coverage) is the whole shape.
TEST(ThemePictures, AFaintSymbolicIconKeepsItsShape) {
  art::RgbaImage faint{2, 2, {0x00000000, 0x40000000, 0x40000000, 0x20000000}};
  const art::Picture p = art::ConvertIcon(faint, 2, true, 0x207030);
  EXPECT_EQ(p.pixels, (std::vector<uint32_t>{kKey, 0xFF207030, 0xFF207030, kKey}));
}

// Scaling averages the covered area and weights colours by their alpha, so a
// transparent pixel's colour never tints its neighbours; a 3 : 2 step splits pixels.
TEST(ThemePictures, ScalingAveragesAreasOverPremultipliedAlpha) {
  const art::RgbaImage two{4, 4, {0xFFFF0000, 0x0000FF00, 0xFF0000FF, 0xFF0000FF,  //
                                  0xFFFF0000, 0x0000FF00, 0xFF0000FF, 0xFF0000FF,  //
                                  0x00000000, 0x00000000, 0xFFFFFFFF, 0xFF000000,  //
                                  0x00000000, 0x00000000, 0xFF000000, 0xFFFFFFFF}};
  const art::RgbaImage half = art::Scale(two, 2);
  EXPECT_EQ(half.pixels, (std::vector<uint32_t>{0x80FF0000, 0xFF0000FF, 0x00000000, 0xFF808080}));
  const art::RgbaImage three{3, 3, {0xFF000000, 0xFF000000, 0xFFFFFFFF,  //
                                    0xFF000000, 0xFF000000, 0xFFFFFFFF,  //
                                    0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}};
  // Pixel (0, 0) of two covers source [0, 1.5)^2: 2.25 of which black 2.25 - 0 white.
  // Pixel (1, 0) covers [1.5, 3) x [0, 1.5): black 0.5 x 1.5, white 1 x 1.5: 2/3 white.
  const art::RgbaImage scaled = art::Scale(three, 2);
  EXPECT_EQ(scaled.pixels[0], 0xFF000000u);
  EXPECT_EQ(scaled.pixels[1], 0xFFAAAAAAu);
  EXPECT_EQ(scaled.pixels[3], 0xFFE3E3E3u);  // 8/9 white: 226.7
}

std::vector<uint32_t> Shape(const art::ThemePicture& row) {
  std::vector<uint32_t> shape;
  for (const char* name : row.icons) {
    bool symbolic = false;
    const std::string path = art::FindIcon(art::kIconTheme, name, 16, symbolic);
    EXPECT_FALSE(path.empty()) << name;
    art::RgbaImage image;
    std::string error;
    EXPECT_TRUE(art::ReadPng(path, image, error)) << error;
    // The shape alone: a tint never makes two pictures different.
    for (uint32_t p : art::ConvertIcon(image, 16, symbolic, 0).pixels) shape.push_back(symbolic ? p == kKey : p);
  }
  return shape;
}

bool SameAction(int32_t a, int32_t b) {
  for (const std::vector<int32_t>& group : art::SameActions())
    if (std::count(group.begin(), group.end(), a) && std::count(group.begin(), group.end(), b)) return true;
  return false;
}

// No two commands show the same picture, by icon name or by the shape the theme
// draws (two names of one drawing), unless they are listed as one action.
TEST(ThemePictures, NoTwoCommandsShareAPictureUnlessTheyDoTheSameThing) {
  const std::vector<art::ThemePicture>& rows = art::ThemePictures();
  std::vector<std::vector<uint32_t>> shapes;
  for (const art::ThemePicture& row : rows) shapes.push_back(Shape(row));
  std::set<int32_t> commands, bitmaps;
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_TRUE(commands.insert(rows[i].command).second || rows[i].command == 0) << rows[i].command;
    EXPECT_TRUE(bitmaps.insert(rows[i].bitmap).second) << rows[i].bitmap;
    EXPECT_GT(std::string(rows[i].why).size(), 10u) << rows[i].command;
    for (size_t j = 0; j < i; ++j) {
      if (rows[i].command == 0 || rows[j].command == 0 || SameAction(rows[i].command, rows[j].command)) continue;
      EXPECT_NE(std::string(rows[i].icons[0]), std::string(rows[j].icons[0]))
          << "commands " << rows[j].command << " and " << rows[i].command;
      EXPECT_NE(shapes[i], shapes[j]) << "commands " << rows[j].command << " and " << rows[i].command << " ("
                                      << rows[j].icons[0] << ", " << rows[i].icons[0] << ") look alike";
    }
  }
  for (const std::vector<int32_t>& group : art::SameActions())
    for (int32_t command : group) EXPECT_TRUE(commands.count(command)) << command;
}

// The build's conversion: every picture of the table in a script that compiles, each
// bitmap 16 pixels high, 16 wide per icon, key-coloured in its corner.
TEST(ThemePictures, TheConvertedScriptCompilesIntoKeyedBitmaps) {
  platform::testing::TempFolder folder;
  std::string error;
  ASSERT_TRUE(art::WriteThemePictures(art::kIconTheme, folder.path(), error)) << error;
  const std::string script = folder.File("icons.rc");
  rc::Output out;
  ASSERT_TRUE(rc::Compile(folder.Read("icons.rc"), script, out, error)) << error;
  std::vector<platform::ResourceItem> items;
  ASSERT_TRUE(platform::ParseResourceBlobs(out.blob.data(), out.blob.size(), items));
  EXPECT_EQ(items.size(), art::ThemePictures().size());
  for (const art::ThemePicture& row : art::ThemePictures()) {
    const platform::ResourceItem* found = nullptr;
    for (const platform::ResourceItem& item : items)
      if (item.type.Matches(platform::ResourceKey::Number(platform::kResBitmap)) &&
          item.name.Matches(platform::ResourceKey::Number(static_cast<uint16_t>(row.bitmap))))
        found = &item;
    ASSERT_NE(found, nullptr) << row.bitmap;
    platform::DecodedImage image(platform::HandleKind::kOther);
    ASSERT_TRUE(platform::DecodePackedDib(found->data, found->size, false, image)) << row.bitmap;
    EXPECT_EQ(image.width, 16 * static_cast<int>(row.icons.size())) << row.bitmap;
    EXPECT_EQ(image.height, 16) << row.bitmap;
    EXPECT_EQ(image.pixels[0] & 0xFFFFFF, 0xFFFFFFu) << row.bitmap;
    // A picture, not an empty tile: a good part of it is drawn.
    const auto drawn = std::count_if(image.pixels.begin(), image.pixels.end(),
                                     [](uint32_t p) { return (p & 0xFFFFFF) != 0xFFFFFF; });
    EXPECT_GT(drawn, 12) << row.bitmap;
  }
}

}  // namespace

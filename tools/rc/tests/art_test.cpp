// The project's art: drawn from the committed descriptions, compiled into each module,
// at the sizes its users expect, with the key colour kept out of every figure.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "art/art.h"
#include "platform/images.h"
#include "platform/resource_blob.h"
#include "rc/compiler.h"

namespace {

using platform::ResourceItem;
using platform::ResourceKey;

const std::string kResources = GNX_RESOURCES;
const char* const kModules[] = {"GNXForms", "GNXGraph", "QuorlanPDA"};
// Descriptions whose pictures are compiled in as headers (the platform has no resources).
const char* const kHeaderModules[] = {"platform"};

// A file that cannot be opened gives an empty string, not a failure here; it shows up later in the
// caller's comparison or size check.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Uses EXPECT because gtest's fatal ASSERT macros need a function returning void. After a failed
// Draw the test goes on with whatever pictures were produced.
std::vector<art::Picture> Pictures(const std::string& module) {
  const std::string path = kResources + "/" + module + "/art.txt";
  std::vector<art::Picture> pictures;
  std::string error;
  EXPECT_TRUE(art::Draw(ReadText(path), path, pictures, error)) << error;
  return pictures;
}

// Every key-coloured pixel reaches the picture's edge through key-coloured pixels:
// the key colour is background only, never a hole inside a figure.
bool KeyOnlyOutside(const art::Picture& p) {
  const int w = p.width, h = p.height;
  // Compares the colour alone; the alpha byte is masked off, so a transparent pixel of the key
  // colour counts as key too.
  auto key = [&](int x, int y) { return (p.pixels[static_cast<size_t>(y) * w + x] & 0xFFFFFF) == p.key; };
  std::vector<uint8_t> seen(static_cast<size_t>(w) * h, 0);
  // Flood fill with an explicit stack, so that a large background cannot exhaust the call stack.
  std::vector<std::pair<int, int>> todo;
  // Starts from all four borders at once. Corners are pushed twice, and seen discards the second
  // visit.
  for (int x = 0; x < w; ++x) todo.insert(todo.end(), {{x, 0}, {x, h - 1}});
  for (int y = 0; y < h; ++y) todo.insert(todo.end(), {{0, y}, {w - 1, y}});
  while (!todo.empty()) {
    auto [x, y] = todo.back();
    todo.pop_back();
    // The bounds have to be tested before seen and key are indexed, since neighbours are pushed
    // unchecked. Skipping seen pixels is what makes the loop end.
    if (x < 0 || y < 0 || x >= w || y >= h || seen[static_cast<size_t>(y) * w + x] || !key(x, y)) continue;
    seen[static_cast<size_t>(y) * w + x] = 1;
    // Spreads to the four direct neighbours only: a key pixel joined to the background just by a
    // corner counts as enclosed.
    todo.insert(todo.end(), {{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}});
  }
  // A key pixel the fill did not reach is a hole inside the figure.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (key(x, y) && !seen[static_cast<size_t>(y) * w + x]) return false;
  return true;
}

// Draws each description again and compares it with the committed file. Header files must match as
// text; pictures are compared as decoded pixels, so the way a PNG was compressed does not matter.
TEST(Art, CommittedPicturesAreTheDescriptionsAndKeepTheirKey) {
  for (const char* module : kHeaderModules) {
    for (const art::Picture& p : Pictures(module)) {
      const std::string file = kResources + "/" + module + "/art/" + p.file;
      EXPECT_EQ(ReadText(file), art::HeaderFile(p)) << file << " (run target gnx_art)";
      // The top left pixel must show the key colour.
      EXPECT_EQ(p.pixels[0] & 0xFFFFFF, p.key) << file;
    }
  }
  for (const char* module : kModules) {
    for (const art::Picture& p : Pictures(module)) {
      const std::string file = kResources + "/" + module + "/art/" + p.file;
      rc::Image stored;
      std::string error;
      ASSERT_TRUE(rc::ReadImageFile(file, stored, error)) << error;
      // The sizes must stop the test when they differ, because the loop below indexes the stored
      // pixels by the drawn picture's count.
      ASSERT_EQ(stored.width, p.width) << file;
      ASSERT_EQ(stored.height, p.height) << file;
      for (size_t i = 0; i < p.pixels.size(); ++i) {
        // In a picture with alpha, key pixels are stored fully transparent. Only their alpha is
        // checked, so the colour bytes beneath may differ; all other pixels must match in full.
        const bool clear = p.alpha && (p.pixels[i] & 0xFFFFFF) == p.key;
        if (clear) ASSERT_EQ(stored.pixels[i] >> 24, 0u) << file << " pixel " << i;
        else ASSERT_EQ(stored.pixels[i], p.pixels[i]) << file << " pixel " << i << " (run target gnx_art)";
      }
      EXPECT_EQ(p.pixels[0] & 0xFFFFFF, p.key) << file;
      // Markers drawn over the map are see-through inside their frame or ring by design
      // (the position marker "on black, black transparent"; the guidance cross-hair, the
      // measuring cursor): for them the key may be enclosed.
      const bool see_through = p.file == "180.png" || p.file == "380.png" || p.file == "382.png" || p.file == "167c.png";
      if (!see_through) {
        EXPECT_TRUE(KeyOnlyOutside(p)) << file << ": the key colour shows inside the figure";
      }
    }
  }
}

// One row of the size table: bitmaps of one module that share width and height and, where it is
// given, colour depth.
struct Expected {
  const char* module;
  std::vector<const char*> names;
  int width, height;
  uint16_t bpp = 0;  // 0: any
};

// The returned items point into the blob's bytes. The blob is therefore copied to the caller's
// keep before parsing, and keep must stay alive and unchanged as long as the items are used.
std::vector<ResourceItem> CompiledModule(const std::string& module, std::vector<uint8_t>& keep) {
  const std::string path = kResources + "/" + module + "/" + module + ".rc";
  rc::Output out;
  std::string error;
  EXPECT_TRUE(rc::Compile(ReadText(path), path, out, error)) << error;
  keep = out.blob;
  std::vector<ResourceItem> items;
  EXPECT_TRUE(platform::ParseResourceBlobs(keep.data(), keep.size(), items));
  return items;
}

// Returns the first item matching both keys, or null. The pointer leads into items and becomes
// invalid when that vector changes.
const ResourceItem* Find(const std::vector<ResourceItem>& items, uint16_t type, const ResourceKey& name) {
  for (const ResourceItem& item : items)
    if (item.type.Matches(ResourceKey::Number(type)) && item.name.Matches(name)) return &item;
  return nullptr;
}

// The first character decides: "109" becomes the number 109, "OBM_DNARROW" a text name. Characters
// are widened one by one, which is right for ASCII names only.
ResourceKey KeyOf(const std::string& name) {
  if (!name.empty() && name[0] >= '0' && name[0] <= '9') return ResourceKey::Number(static_cast<uint16_t>(std::stoi(name)));
  return ResourceKey::Text(std::u16string(name.begin(), name.end()));
}

// Compiles the real scripts and looks up each picture by module and name, so a wrong id, a missing
// statement or a picture of another size fails here with the module and name in the message.
TEST(Art, EveryNamedBitmapResolvesInItsModuleAtItsSize) {
  const std::vector<Expected> expected = {
      {"GNXForms", {"109", "110", "111", "112"}, 9, 9},
      {"GNXForms", {"265", "266", "267", "268"}, 18, 18},
      {"GNXForms", {"250", "251", "253"}, 11, 11},
      {"GNXForms", {"257", "258", "259"}, 32, 32},
      {"GNXForms", {"254", "3"}, 13, 13},
      {"GNXForms", {"260", "262"}, 26, 26},
      {"GNXForms", {"OBM_DNARROW"}, 16, 16},
      {"GNXForms", {"obm_dnarrow32"}, 32, 32},
      {"GNXGraph", {"168", "164", "172", "167", "170", "169", "171", "174", "175"}, 12, 12},
      {"GNXGraph", {"121", "123", "179"}, 10, 10},
      {"GNXGraph", {"124"}, 8, 8},
      {"GNXGraph", {"120", "122", "102"}, 4, 4},
      {"GNXGraph", {"177", "176"}, 20, 20},
      {"GNXGraph", {"178", "103"}, 16, 16},
      {"QuorlanPDA", {"325"}, 16, 16, 8},
      {"QuorlanPDA", {"327"}, 24, 24},
      {"QuorlanPDA", {"317", "320", "329", "332"}, 80, 80},
      {"QuorlanPDA", {"318", "321", "330", "333"}, 110, 110},
      {"QuorlanPDA", {"319", "322", "331", "334"}, 220, 220},
      {"QuorlanPDA", {"166"}, 5, 5},
      {"QuorlanPDA", {"153"}, 12, 12, 8},
      {"QuorlanPDA", {"180"}, 24, 24, 8},
      {"QuorlanPDA", {"219", "220", "388", "389"}, 8, 8},
      {"QuorlanPDA", {"216", "217", "218"}, 13, 13},
      {"QuorlanPDA", {"369", "370", "371", "372", "374", "375", "376"}, 48, 48},
      {"QuorlanPDA", {"380"}, 32, 32},
      // The object lists' states, the passage grids' pictures, the receiver's state and
      // the guidance marker: 16 x 16 (the command and tree pictures come from the icon
      // theme).
      {"QuorlanPDA", {"127", "128", "129", "130", "221", "222", "223", "225", "226", "227", "183", "382"},
       16, 16},
  };
  // Declared outside the loops because the items in modules point into the buffers in blobs.
  // Adding a module later does not move the entries a std::map already holds.
  std::map<std::string, std::vector<uint8_t>> blobs;
  std::map<std::string, std::vector<ResourceItem>> modules;
  for (const char* module : kModules) modules[module] = CompiledModule(module, blobs[module]);
  for (const Expected& e : expected) {
    for (const char* name : e.names) {
      const std::string what = std::string(e.module) + " " + name;
      const ResourceItem* item = Find(modules[e.module], platform::kResBitmap, KeyOf(name));
      ASSERT_NE(item, nullptr) << what;
      // The handle kind is only the decoder's starting argument here; the checks below look at
      // size, depth and pixels.
      platform::DecodedImage image(platform::HandleKind::kOther);
      ASSERT_TRUE(platform::DecodePackedDib(item->data, item->size, false, image)) << what;
      EXPECT_EQ(image.width, e.width) << what;
      EXPECT_EQ(image.height, e.height) << what;
      if (e.bpp) {
        EXPECT_EQ(image.bits_per_pixel, e.bpp) << what;
      }
      // The compiled DIB holds its source picture's pixels, read back through libpng.
      std::string file = name;
      // Picture files with text names are stored in upper case, so obm_dnarrow32 is read from
      // OBM_DNARROW32.png. Digits are unchanged by toupper, and numbered names are used as they
      // stand.
      for (char& c : file) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      rc::Image source;
      std::string error;
      const std::string base = kResources + "/" + e.module + "/art/";
      ASSERT_TRUE(rc::ReadImageFile(base + (file[0] >= 'A' && file[0] <= 'Z' ? file : name) + ".png", source, error))
          << error;
      EXPECT_EQ(image.pixels, source.pixels) << what;
      EXPECT_EQ(image.pixels[0], source.pixels[0]) << what;  // the key colour in the corner
    }
  }
  // Icons and cursors: each group resolves and has its pictures.
  struct Group {
    const char* module;
    uint16_t type;
    uint16_t id;
    uint32_t count;
  } groups[] = {{"GNXForms", platform::kResGroupIcon, 31234, 2}, {"GNXForms", platform::kResGroupCursor, 105, 1},
                {"QuorlanPDA", platform::kResGroupIcon, 111, 2}, {"QuorlanPDA", platform::kResGroupCursor, 129, 1},
                {"QuorlanPDA", platform::kResGroupCursor, 130, 1}, {"QuorlanPDA", platform::kResGroupCursor, 167, 1}};
  for (const Group& g : groups) {
    const ResourceItem* item = Find(modules[g.module], g.type, ResourceKey::Number(g.id));
    ASSERT_NE(item, nullptr) << g.id;
    // The group's header takes 6 bytes, and the count read below is its last two, low byte first.
    // Without this check a short item would be read past its end.
    ASSERT_GE(item->size, 6u);
    EXPECT_EQ(item->data[4] | item->data[5] << 8, static_cast<int>(g.count)) << g.id;
  }
  // The program folder's pictures are BMP files.
  struct File {
    const char* name;
    int width, height;
  } files[] = {{"logo.bmp", 200, 100}, {"logoVGA.bmp", 400, 200}, {"Quorlan.bmp", 120, 60}};
  for (const File& f : files) {
    const std::string bytes = ReadText(kResources + "/QuorlanPDA/art/" + f.name);
    // 54 bytes are the 14-byte file header and the 40-byte info header, the least a BMP of this
    // kind can hold.
    ASSERT_GE(bytes.size(), 54u) << f.name;
    EXPECT_EQ(bytes.substr(0, 2), "BM");
    rc::Image image;
    std::string error;
    // These files go through the BMP branch of the reader, which picks the format from the "BM"
    // checked above.
    ASSERT_TRUE(rc::ReadImageFile(kResources + "/QuorlanPDA/art/" + f.name, image, error)) << error;
    EXPECT_EQ(image.width, f.width);
    EXPECT_EQ(image.height, f.height);
  }
}

TEST(Art, BrokenDescriptionsFailWithFileAndLine) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"PICTURE \"a.png\" 4 4\n rect 0 0 2 2 FF0000\nEND\n", "d.txt:1: a figure covers pixel (0, 0), the key colour's"},
      {"PICTURE \"a.png\" 0 4\nEND\n", "d.txt:1: size must be whole pixels from 1 to 1024"},
      {"PICTURE \"a.png\" 4 4\n disc 2 2 1 GG0000\nEND\n", "d.txt:2: colour must be RRGGBB"},
      {"PICTURE \"a.png\" 4 4\n blob 1\nEND\n", "d.txt:2: unknown drawing blob"},
      {"PICTURE \"a.png\" 4 4\n text 1 1 7 000000 \"a\"\nEND\n", "d.txt:2: no letter a in the face"},
      {"PICTURE \"a.png\" 4 4\n", "d.txt:1: PICTURE without END"},
      {"PICTURE \"a.png\" 4 4 like \"b.png\"\nEND\n", "d.txt:1: no earlier picture b.png"},
      {"rect 1 1 1 1 000000\n", "d.txt:1: PICTURE expected"},
      {"PICTURE \"a.png\" 4 4\n poly 000000 1 1 2 2\nEND\n", "d.txt:2: poly takes a colour and at least three points"},
  };
  for (const Case& c : cases) {
    std::vector<art::Picture> pictures;
    std::string error;
    EXPECT_FALSE(art::Draw(c.text, "d.txt", pictures, error)) << c.text;
    EXPECT_EQ(error, c.error);
  }
  // A figure colour equal to the key is nudged, so the key never appears inside.
  std::vector<art::Picture> pictures;
  std::string error;
  ASSERT_TRUE(art::Draw("PICTURE \"a.png\" 4 4\n rect 1 1 3 3 FFFFFF\nEND\n", "d.txt", pictures, error)) << error;
  // In a picture 4 wide, index 5 is pixel (1, 1), inside the rectangle: white was asked for, but
  // white is the key here, so FFFFFE is stored. Index 0 is background and keeps the key itself.
  EXPECT_EQ(pictures[0].pixels[5], 0xFFFFFFFEu);
  EXPECT_EQ(pictures[0].pixels[0], 0xFFFFFFFFu);
}

}  // namespace

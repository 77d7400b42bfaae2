// The command pictures: icons of a free icon theme, converted to the program's bitmaps.
//
// The program's command buttons and menus draw 16 x 16 bitmaps through image lists that
// mask by a key colour (the picture's pixel (0, 0), white here) and double them on a
// 192 dpi screen. The theme ships PNG icons with an alpha channel: its "symbolic" icons
// are one-colour shapes (black, the alpha is the shape), its full-colour icons are
// drawn. A converted icon takes the theme's PNG of the picture's size when there is
// one, else a larger one scaled down by area averaging; a symbolic icon is painted in
// its family's colour, its coverage counted from its strongest pixel; then every pixel at least half covered is laid over the bar's
// face colour (so its soft edge blends as it would on the bar) and every other pixel
// becomes the key. A covered pixel that would equal the key is nudged by one in blue,
// so the picture never shows holes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "art/art.h"

namespace art {

// The theme the build converts (Debian's adwaita-icon-theme; CC-BY-SA 3.0 or LGPL-3).
constexpr const char* kIconTheme = "/usr/share/icons/Adwaita";
// The bar's face colour, 0xRRGGBB (the platform's COLOR_BTNFACE), and the lists' key.
constexpr uint32_t kFaceColour = 0xC0C0C0;
constexpr uint32_t kIconKey = 0xFFFFFF;

// One picture of the program made from theme icons: a command's button and menu
// picture (command > 0), or a picture of a list (command 0). A strip holds several
// icons side by side, each `side` pixels square.
struct ThemePicture {
  int32_t command;                 // the command id, 0 for a list picture
  int32_t bitmap;                  // the bitmap resource id of the program's module
  std::vector<const char*> icons;  // theme icon names, left to right
  uint32_t tint;                   // 0xRRGGBB for symbolic icons
  const char* why;                 // why the picture says what the command does
};

// Every picture the program takes from the theme, commands first.
const std::vector<ThemePicture>& ThemePictures();

// Commands that do the same thing and so may share an icon, by command id.
const std::vector<std::vector<int32_t>>& SameActions();

// 0xAARRGGBB pixels, top row first (as libpng's RGBA format reads them).
struct RgbaImage {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
};

// Reads any PNG through libpng as RGBA. False with error "<path>: why".
bool ReadPng(const std::string& path, RgbaImage& image, std::string& error);

// source scaled to side x side by area averaging over premultiplied alpha.
RgbaImage Scale(const RgbaImage& source, int side);

// The bitmap of one icon: see the header's comment. symbolic: paint every pixel tint.
Picture ConvertIcon(const RgbaImage& source, int side, bool symbolic, uint32_t tint);

// The theme's PNG of icon name for a side x side picture: of that size, else of the
// smallest larger size the theme ships. A name ending in "-symbolic" is the symbolic
// icon (symbolic set true), any other the full-colour one. Empty when there is none.
std::string FindIcon(const std::string& theme, const std::string& name, int side, bool& symbolic);

// Converts every picture of ThemePictures() from theme into folder as "<bitmap>.png",
// and writes folder/icons.rc, the resource script that names them. False with error.
bool WriteThemePictures(const std::string& theme, const std::string& folder, std::string& error);

}  // namespace art

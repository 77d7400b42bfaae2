#include "art/theme.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sys/stat.h>

namespace art {
namespace {

// The sizes the theme ships as PNG, smallest first.
constexpr int kThemeSizes[] = {16, 24, 32, 48};
// The folders of a size that hold icons.
constexpr const char* kContexts[] = {"actions", "apps",   "categories", "devices", "emblems",
                                     "legacy",  "places", "status",     "mimetypes", "ui"};

bool IsFile(const std::string& path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

uint32_t Channel(uint32_t pixel, int shift) { return (pixel >> shift) & 0xFF; }

}  // namespace

bool ReadPng(const std::string& path, RgbaImage& image, std::string& error) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path.c_str())) {
    error = path + ": " + png.message;
    return false;
  }
  png.format = PNG_FORMAT_RGBA;
  std::vector<uint8_t> bytes(PNG_IMAGE_SIZE(png));
  if (!png_image_finish_read(&png, nullptr, bytes.data(), 0, nullptr)) {
    error = path + ": " + png.message;
    png_image_free(&png);
    return false;
  }
  image.width = static_cast<int>(png.width);
  image.height = static_cast<int>(png.height);
  image.pixels.resize(static_cast<size_t>(image.width) * image.height);
  for (size_t i = 0; i < image.pixels.size(); ++i) {
    const uint8_t* p = &bytes[4 * i];
    image.pixels[i] = static_cast<uint32_t>(p[3]) << 24 | p[0] << 16 | p[1] << 8 | p[2];
  }
  return true;
}

RgbaImage Scale(const RgbaImage& source, int side) {
  RgbaImage out;
  out.width = out.height = side;
  out.pixels.assign(static_cast<size_t>(side) * side, 0);
  if (source.width <= 0 || source.height <= 0) return out;
  const double sx = static_cast<double>(source.width) / side, sy = static_cast<double>(source.height) / side;
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      // The target pixel covers [x0, x1) x [y0, y1) of the source; each source pixel
      // counts by the area it shares with it, its colour weighted by its alpha.
      const double x0 = x * sx, x1 = (x + 1) * sx, y0 = y * sy, y1 = (y + 1) * sy;
      double a = 0, r = 0, g = 0, b = 0;
      for (int v = static_cast<int>(y0); v < std::min<double>(y1, source.height); ++v) {
        const double h = std::min<double>(v + 1, y1) - std::max<double>(v, y0);
        for (int u = static_cast<int>(x0); u < std::min<double>(x1, source.width); ++u) {
          const double w = (std::min<double>(u + 1, x1) - std::max<double>(u, x0)) * h;
          const uint32_t p = source.pixels[static_cast<size_t>(v) * source.width + u];
          const double alpha = Channel(p, 24) / 255.0 * w;
          a += alpha;
          r += Channel(p, 16) * alpha;
          g += Channel(p, 8) * alpha;
          b += Channel(p, 0) * alpha;
        }
      }
      const double area = sx * sy;
      const auto round = [](double v) { return static_cast<uint32_t>(std::clamp(std::lround(v), 0L, 255L)); };
      uint32_t pixel = round(a / area * 255.0) << 24;
      if (a > 0) pixel |= round(r / a) << 16 | round(g / a) << 8 | round(b / a);
      out.pixels[static_cast<size_t>(y) * side + x] = pixel;
    }
  }
  return out;
}

Picture ConvertIcon(const RgbaImage& source, int side, bool symbolic, uint32_t tint) {
  const RgbaImage scaled = source.width == side && source.height == side ? source : Scale(source, side);
  Picture picture;
  picture.width = picture.height = side;
  picture.key = kIconKey;
  picture.pixels.assign(static_cast<size_t>(side) * side, 0xFF000000u | kIconKey);
  // A symbolic icon drawn faint on purpose (an empty check box) is the shape all the
  // same: its coverage counts from its strongest pixel.
  uint32_t strongest = 255;
  if (symbolic) {
    strongest = 1;
    for (uint32_t p : scaled.pixels) strongest = std::max(strongest, Channel(p, 24));
  }
  for (size_t i = 0; i < scaled.pixels.size(); ++i) {
    const uint32_t p = scaled.pixels[i];
    const uint32_t alpha = Channel(p, 24) * 255 / strongest;
    if (alpha < 128 || i == 0) continue;  // pixel (0, 0) holds the key the lists mask by
    const uint32_t colour = symbolic ? tint : p & 0xFFFFFF;
    uint32_t rgb = 0;
    for (int shift : {16, 8, 0}) {
      const uint32_t over = (Channel(colour, shift) * alpha + Channel(kFaceColour, shift) * (255 - alpha) + 127) / 255;
      rgb |= over << shift;
    }
    if (rgb == kIconKey) rgb ^= 1;
    picture.pixels[i] = 0xFF000000u | rgb;
  }
  return picture;
}

std::string FindIcon(const std::string& theme, const std::string& name, int side, bool& symbolic) {
  const std::string suffix = "-symbolic";
  symbolic = name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
  const std::string file = name + (symbolic ? ".symbolic.png" : ".png");
  for (int size : kThemeSizes) {
    if (size < side) continue;
    const std::string folder = theme + "/" + std::to_string(size) + "x" + std::to_string(size) + "/";
    for (const char* context : kContexts)
      if (IsFile(folder + context + "/" + file)) return folder + context + "/" + file;
  }
  return {};
}

bool WriteThemePictures(const std::string& theme, const std::string& folder, std::string& error) {
  constexpr int kSide = 16;
  std::string script =
      "# The command and list pictures, converted from the icon theme by gnxart at build\n"
      "# time. Generated: do not edit (tools/art/src/theme_table.cpp holds the table).\n";
  for (const ThemePicture& row : ThemePictures()) {
    Picture picture;
    picture.width = kSide * static_cast<int>(row.icons.size());
    picture.height = kSide;
    picture.key = kIconKey;
    picture.pixels.assign(static_cast<size_t>(picture.width) * kSide, 0xFF000000u | kIconKey);
    for (size_t n = 0; n < row.icons.size(); ++n) {
      bool symbolic = false;
      const std::string path = FindIcon(theme, row.icons[n], kSide, symbolic);
      if (path.empty()) {
        error = theme + ": no icon " + row.icons[n] + " of " + std::to_string(kSide) + " pixels or more";
        return false;
      }
      RgbaImage source;
      if (!ReadPng(path, source, error)) return false;
      const Picture icon = ConvertIcon(source, kSide, symbolic, row.tint);
      for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
          picture.pixels[static_cast<size_t>(y) * picture.width + n * kSide + x] = icon.pixels[y * kSide + x];
    }
    picture.file = std::to_string(row.bitmap) + ".png";
    if (!WritePng(picture, folder + "/" + picture.file)) {
      error = folder + "/" + picture.file + ": cannot write";
      return false;
    }
    script += "BITMAP " + std::to_string(row.bitmap) + " \"" + picture.file + "\"\n";
  }
  const std::string path = folder + "/icons.rc";
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << script;
  if (!out.flush()) {
    error = path + ": cannot write";
    return false;
  }
  return true;
}

}  // namespace art

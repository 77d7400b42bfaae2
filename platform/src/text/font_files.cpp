/*
 * Builds the full path of one of four DejaVu Sans files from two style flags, without checking
 * that the file exists.
 */
#include "text/font_files.h"

namespace platform {

namespace {

constexpr const char* kDejaVuFolder = "/usr/share/fonts/truetype/dejavu/";

}  // namespace

std::string DejaVuFile(bool bold, bool italic) {
  const char* name = bold ? (italic ? "DejaVuSans-BoldOblique.ttf" : "DejaVuSans-Bold.ttf")
                          : (italic ? "DejaVuSans-Oblique.ttf" : "DejaVuSans.ttf");
  return std::string(kDejaVuFolder) + name;
}

}  // namespace platform

// gnxart <description> <folder>: draws the pictures of a description into folder.
// gnxart --theme <theme folder> <folder>: converts the command pictures from the icon
// theme into folder, with the resource script icons.rc that names them.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "art/art.h"
#include "art/theme.h"

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--theme") {
    std::string error;
    if (!art::WriteThemePictures(argv[2], argv[3], error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 1;
    }
    return 0;
  }
  if (argc != 3) {
    std::fprintf(stderr, "usage: gnxart <description> <folder> | gnxart --theme <theme folder> <folder>\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "%s: cannot read the description\n", argv[1]);
    return 1;
  }
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<art::Picture> pictures;
  std::string error;
  if (!art::Draw(text, argv[1], pictures, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  for (const art::Picture& p : pictures) {
    const std::string path = std::string(argv[2]) + "/" + p.file;
    if (!art::WriteFile(p, path)) {
      std::fprintf(stderr, "%s: cannot write\n", path.c_str());
      return 1;
    }
  }
  return 0;
}

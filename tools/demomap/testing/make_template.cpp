// demomap_template: the program folder the demo town's tests start from, made as on a
// fresh machine.
//
//   demomap_template <folder> <bin> [demo [ru|uk|en]]
//
// Lays the folder out over the build's program folder bin (gnx/testing/program_folder.h:
// the libraries linked, no system database) and runs the builder there, which starts
// the kernel, makes the system database and the map (the grid town, or with "demo" the
// town a person is shown, in English unless another language is named). Exit code 0
// on success; otherwise the reason goes to stderr.
#include <cstdio>
#include <filesystem>
#include <string>

#include "demomap/builder.h"
#include "demomap/map_language.h"
#include "gnx/testing/program_folder.h"

int main(int argc, char** argv) {
  const bool demo = argc >= 4 && std::string(argv[3]) == "demo";
  const int32_t language = argc == 5 ? demomap::LanguageFromName(argv[4]) : demomap::kLanguage;
  if (argc < 3 || argc > 5 || (argc >= 4 && !demo) || language < 0) {
    std::fprintf(stderr, "usage: demomap_template <folder> <bin> [demo [ru|uk|en]]\n");
    return 2;
  }
  const std::string folder = argv[1], bin = argv[2];
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  std::string error;
  demomap::TBuildOptions options;
  options.folder = folder;
  if (demo) options.town = demomap::TTown::kDemo;
  options.language = language;
  if (!gnx::testing::LayOutProgramFolder(folder, bin, {}, error) || !demomap::BuildDemoMap(options, error)) {
    std::fprintf(stderr, "demomap_template: %s\n", error.c_str());
    return 1;
  }
  return 0;
}

// demomap_template: the program folder the demo town's tests start from, made as on a
// fresh machine.
//
//   demomap_template <folder> <bin> [demo]
//
// Lays the folder out over the build's program folder bin (gnx/testing/program_folder.h:
// the libraries linked, no system database) and runs the builder there, which starts
// the kernel, makes the system database and the map (the grid town, or with "demo" the
// town a person is shown). Exit code 0 on success;
// otherwise the reason goes to stderr.
#include <cstdio>
#include <filesystem>
#include <string>

#include "demomap/builder.h"
#include "gnx/testing/program_folder.h"

int main(int argc, char** argv) {
  if (argc != 3 && !(argc == 4 && std::string(argv[3]) == "demo")) {
    std::fprintf(stderr, "usage: demomap_template <folder> <bin> [demo]\n");
    return 2;
  }
  const std::string folder = argv[1], bin = argv[2];
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  std::string error;
  demomap::TBuildOptions options;
  options.folder = folder;
  if (argc == 4) options.town = demomap::TTown::kDemo;
  if (!gnx::testing::LayOutProgramFolder(folder, bin, {}, error) || !demomap::BuildDemoMap(options, error)) {
    std::fprintf(stderr, "demomap_template: %s\n", error.c_str());
    return 1;
  }
  return 0;
}

// demomap: makes the demo town's map database in a program folder.
//
//   demomap [--large] <program folder>
//
// --large adds the generated district the benchmarks draw and query. Exit code 0 when
// the map was made; otherwise the reason goes to stderr (an existing map database is
// never replaced).
#include <cstdio>
#include <string>

#include "demomap/builder.h"

int main(int argc, char** argv) {
  demomap::TBuildOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--large") {
      options.large = true;
    } else if (options.folder.empty() && !argument.empty() && argument[0] != '-') {
      options.folder = argument;
    } else {
      options.folder.clear();
      break;
    }
  }
  if (options.folder.empty()) {
    std::fprintf(stderr, "usage: demomap [--large] <program folder>\n");
    return 2;
  }
  std::string error;
  if (!demomap::BuildDemoMap(options, error)) {
    std::fprintf(stderr, "demomap: %s\n", error.c_str());
    return 1;
  }
  return 0;
}

// demomap: makes the demo town's map database in a program folder, or sets the
// interface language of the one it made.
//
//   demomap [--grid [--large]] [--language ru|uk|en] <program folder>
//   demomap --set-language ru|uk|en <program folder>
//
// The map is the demo town a person is shown (demomap/town_plan.h); --grid makes the
// small grid town the tests know instead, and --large adds to it the generated
// district the benchmarks draw and query. --language names
// the map's interface language; without it the map takes the device's (the folder's
// platform.ini "language", GNX_LANGUAGE, LC_ALL, LC_MESSAGES, LANG: Russian and
// Ukrainian locales give theirs, any other English). --set-language changes only that
// language of the folder's existing map and of its system database. Exit code 0 when done; otherwise the reason
// goes to stderr (an existing map database is never replaced).
#include <cstdio>
#include <string>

#include "demomap/builder.h"
#include "demomap/map_language.h"

namespace {

constexpr char kUsage[] =
    "usage: demomap [--grid [--large]] [--language ru|uk|en] <program folder>\n"
    "       demomap --set-language ru|uk|en <program folder>\n";

}  // namespace

int main(int argc, char** argv) {
  demomap::TBuildOptions options;
  options.language = demomap::kDeviceLanguage;
  options.town = demomap::TTown::kDemo;
  int32_t setLanguage = demomap::kDeviceLanguage;
  bool bad = false;
  for (int i = 1; i < argc && !bad; ++i) {
    const std::string argument = argv[i];
    if (argument == "--large") {
      options.large = true;
    } else if (argument == "--grid") {
      options.town = demomap::TTown::kGrid;
    } else if ((argument == "--language" || argument == "--set-language") && i + 1 < argc) {
      const int32_t language = demomap::LanguageFromName(argv[++i]);
      bad = language < 0;
      (argument == "--language" ? options.language : setLanguage) = language;
    } else if (options.folder.empty() && !argument.empty() && argument[0] != '-') {
      options.folder = argument;
    } else {
      bad = true;
    }
  }
  const bool setting = setLanguage != demomap::kDeviceLanguage;
  const bool grid = options.town == demomap::TTown::kGrid;
  if (bad || options.folder.empty() || (options.large && !grid) ||
      (setting && (options.large || options.language != demomap::kDeviceLanguage))) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  std::string error;
  const bool done = setting ? demomap::SetMapLanguage(options.folder, setLanguage, error)
                            : demomap::BuildDemoMap(options, error);
  if (!done) {
    std::fprintf(stderr, "demomap: %s\n", error.c_str());
    return 1;
  }
  return 0;
}

// The demo-map builder: makes the demo town's map database in a program folder (the
// grid town of demomap/inventory.h, or the town a person is shown, laid out by
// demomap/town_plan.h), through the kernel's public operations only, as the program
// itself would make one.
//
// The folder must be a program folder: its libraries beside the system database
// "gnxkernel.gnx" (made when missing, as on a fresh machine). The builder starts the
// kernel there, connects the graphics, geographic, road-graph and forms libraries and
// the program itself through the catalogue as the start-up connects them (so the class
// indices stored in the map are the ones that folder's system database resolves, and
// the program's classes are registered under "QuorlanPDA.exe": a program that calls
// the builder exports the AutoRegister the builder defines), creates the map database,
// the point icons in the resource database, every layer, record, index, style and map
// view, and commits them; the program's tools then make their layers in the town's map
// view; last it records a drive through the town (demomap/drive.h) into the folder's
// traces folder. A folder without "memory.ini" gets one with a heap the map fits in.
//
// The same options give the same inventory in the same record order on every run:
// nothing depends on the clock or on chance. An existing map database is never
// replaced: the builder then refuses before it starts the kernel. So it does for a
// folder in which no file can be made, and for one that holds its own copy of a
// library the builder has loaded (the kernel would connect the copy beside it). A
// folder may be given relative to the working folder. When the kernel refuses the
// folder's system database, the reason carries what the kernel logged.
//
// REQUIRES: no kernel client is connected in the process; the builder sets the
// platform's program folder to the folder and leaves it so.
#pragma once

#include <cstdint>
#include <string>

#include "demomap/inventory.h"

namespace demomap {

// The language of TBuildOptions that stands for the device's: the setting "language"
// of the folder's platform.ini or GNX_LANGUAGE, else LC_ALL, LC_MESSAGES, LANG.
inline constexpr int32_t kDeviceLanguage = -1;

// Which town: the small grid town of the inventory (the tests' and benchmarks'
// fixture), or the town a person is shown (demomap/town_plan.h).
enum class TTown { kGrid, kDemo };

struct TBuildOptions {
  std::string folder;  // the program folder
  TTown town = TTown::kGrid;
  bool large = false;  // adds the generated district of the benchmarks (grid town only)
  // The map's interface language (0 Russian, 1 Ukrainian, 2 English, or
  // kDeviceLanguage): the program shows its texts in it, and the town's view names
  // are set in it.
  int32_t language = kLanguage;
};

// Builds the map; false with the reason in error (nothing is replaced, and a failure
// after the map database was made leaves what was committed before it).
bool BuildDemoMap(const TBuildOptions& options, std::string& error);

}  // namespace demomap

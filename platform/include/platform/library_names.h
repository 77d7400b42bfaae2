// The one table between the handheld's library file names and ours.
//
// The system catalogues, connects and reports its modules under the handheld's names
// ("GNXForms.dll", "gnxkernel.dll", the program "QuorlanPDA.exe"); on disk they are
// "libGNXForms.so" ... and the program "QuorlanPDA". Names compare without regard to
// case, as the handheld's file system did. Safe from any thread.
#pragma once

#include <string>

namespace platform {

struct LibraryName {
  const char* handheld;  // "GNXForms.dll"
  const char* file;      // "libGNXForms.so"
  bool program;          // the program itself: reached through the main program's handle
};

// The row for a handheld file name (a folder part is ignored), or null.
const LibraryName* FindLibraryByHandheldName(const std::string& name);
// The row for one of our file names (a folder part is ignored), or null.
const LibraryName* FindLibraryByFileName(const std::string& name);

// Where a library named as on the handheld lives here: a name in the table becomes our
// file name; a name without folder is looked for in the program folder; a file that is
// missing under its exact spelling is looked for without regard to case in its folder.
// Returns the path (UTF-8); for a name that is found nowhere, the mapped name as given,
// so that the caller's open fails on it. "\\" separators become "/".
std::string ResolveLibraryPath(const std::string& name);

// Whether name (handheld or ours, with or without folder) names the running program:
// the program's row of the table, or the running executable's own path.
bool IsProgramName(const std::string& name);

// The handheld name under which a file of ours is reported ("libGNXKernel.so" gives
// "gnxkernel.dll"); names outside the table come back unchanged.
std::string HandheldNameOf(const std::string& file);

}  // namespace platform

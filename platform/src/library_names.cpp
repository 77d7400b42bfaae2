/*
 * Translates between the library names a handheld program uses and the files that stand for them
 * here, and finds those files on disk. Lookups turn backslashes into slashes, drop the folder and
 * ignore case before scanning one fixed table. Path resolution applies that table first and then
 * searches a folder, while the program test falls back on comparing real paths when the table has
 * no row.
 */
#include "platform/library_names.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string_view>

#include "platform/settings.h"

namespace platform {
namespace {

// Each row holds the handheld name, the file name here and whether it is the program itself. The
// spelling matters although matching ignores case, because HandheldNameOf returns it as written.
constexpr LibraryName kLibraries[] = {
    {"GNXSystem.dll", "libGNXSystem.so", false},
    {"gnxkernel.dll", "libGNXKernel.so", false},
    {"GNXGraphics.dll", "libGNXGraphics.so", false},
    {"GNXGeoObject.dll", "libGNXGeoObject.so", false},
    {"GNXGraph.dll", "libGNXGraph.so", false},
    {"GNXForms.dll", "libGNXForms.so", false},
    {"COMMCTRL.DLL", "libplatform.so", false},
    {"QuorlanPDA.exe", "QuorlanPDA", true},
};

// Comparing sizes first bounds strncasecmp, so the views need no terminating zero.
bool SameText(std::string_view a, std::string_view b) {
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

std::string Slashed(std::string name) {
  for (char& c : name)
    if (c == '\\') c = '/';
  return name;
}

// The result points into path, so callers keep the slashed string in a local for as long as they
// use it.
std::string_view FilePart(std::string_view path) {
  const size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

bool Exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

// folder/file when it exists; otherwise the entry of folder that matches file without
// regard to case; otherwise empty.
std::string FindInFolder(const std::string& folder, std::string_view file) {
  const std::string exact = folder + "/" + std::string(file);
  if (Exists(exact)) return exact;
  // A name directly under the root, such as "\x.dll", leaves folder empty, and opendir needs "/"
  // for that.
  DIR* dir = ::opendir(folder.empty() ? "/" : folder.c_str());
  if (dir == nullptr) return {};
  std::string found;
  while (dirent* entry = ::readdir(dir)) {
    if (SameText(entry->d_name, file)) {
      found = folder + "/" + entry->d_name;
      break;
    }
  }
  ::closedir(dir);
  return found;
}

std::string RunningExecutable() {
  char buffer[4096];
  const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

}  // namespace

const LibraryName* FindLibraryByHandheldName(const std::string& name) {
  const std::string slashed = Slashed(name);
  const std::string_view file = FilePart(slashed);
  for (const LibraryName& row : kLibraries)
    if (SameText(file, row.handheld)) return &row;
  return nullptr;
}

const LibraryName* FindLibraryByFileName(const std::string& name) {
  const std::string slashed = Slashed(name);
  const std::string_view file = FilePart(slashed);
  for (const LibraryName& row : kLibraries)
    if (SameText(file, row.file)) return &row;
  return nullptr;
}

// "\Windows\gnxsystem.dll" becomes folder "/Windows" and file "libGNXSystem.so". A name without a
// folder is looked for in ProgramFolder(), and comes back without a folder when nothing matches.
std::string ResolveLibraryPath(const std::string& name) {
  const std::string slashed = Slashed(name);
  const size_t slash = slashed.rfind('/');
  std::string folder = slash == std::string::npos ? ProgramFolder() : slashed.substr(0, slash);
  std::string file = slash == std::string::npos ? slashed : slashed.substr(slash + 1);
  if (const LibraryName* row = FindLibraryByHandheldName(file)) file = row->file;
  const std::string found = FindInFolder(folder, file);
  if (!found.empty()) return found;
  return slash == std::string::npos ? file : folder + "/" + file;
}

bool IsProgramName(const std::string& name) {
  const LibraryName* row = FindLibraryByHandheldName(name);
  if (row == nullptr) row = FindLibraryByFileName(name);
  if (row != nullptr) return row->program;
  const std::string self = RunningExecutable();
  if (self.empty()) return false;
  const std::string path = ResolveLibraryPath(name);
  char real[4096];
  // realpath resolves links and relative parts, so the result can be compared with the path read
  // from /proc/self/exe; it fails when the file does not exist.
  return ::realpath(path.c_str(), real) != nullptr && self == real;
}

// A name without a row is returned unchanged, with its folder if it has one.
std::string HandheldNameOf(const std::string& file) {
  const LibraryName* row = FindLibraryByFileName(file);
  return row ? row->handheld : file;
}

}  // namespace platform

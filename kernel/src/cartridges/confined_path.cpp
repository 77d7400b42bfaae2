/*
 * Turns a file name into a real path and hands it out only when it lies strictly inside the
 * program folder. The name is first cleaned up as text and then resolved through the file system;
 * the containment test comes last, so it judges the path after links and ".." have been applied.
 * Each refusal is an empty string.
 */
#include "cartridges/confined_path.h"

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <vector>

#include "platform/settings.h"
#include "platform/utf16.h"

namespace gnx::internal {
namespace {

std::string RealPath(const std::string& path) {
  char resolved[PATH_MAX];
  return realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

// Removes empty and "." components and applies ".." (never above the root).
std::string Normalized(const std::string& absolute) {
  // For example, "/srv/app/./a//../b" leaves srv, app, b and gives "/srv/app/b".
  std::vector<std::string> parts;
  size_t at = 0;
  while (at <= absolute.size()) {
    size_t slash = absolute.find('/', at);
    if (slash == std::string::npos) slash = absolute.size();
    std::string part = absolute.substr(at, slash - at);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    at = slash + 1;
  }
  std::string out;
  for (const std::string& part : parts) out += "/" + part;
  return out.empty() ? "/" : out;
}

}  // namespace

std::string ConfinedPath(const std::u16string& name) {
  if (name.empty() || name.find(u'\0') != std::u16string::npos) return {};
  std::string base = RealPath(platform::ProgramFolder());
  if (base.empty()) return {};
  std::string path = platform::ToUtf8(name);
  std::string full = Normalized(path[0] == '/' ? path : base + "/" + path);
  if (full == "/") return {};

  std::string resolved = RealPath(full);
  if (resolved.empty()) {  // a file still to be made: its folder must be real
    struct stat info;
    if (lstat(full.c_str(), &info) == 0) return {};  // a dangling link would be followed
    size_t slash = full.rfind('/');
    std::string folder = RealPath(slash == 0 ? "/" : full.substr(0, slash));
    if (folder.empty()) return {};
    // A root folder is replaced by nothing, since the rest already starts with a slash.
    resolved = (folder == "/" ? "" : folder) + full.substr(slash);
  }
  // The closing slash matters: with base "/srv/app" it keeps "/srv/app2/x" out, and the size test
  // refuses the folder itself.
  std::string prefix = base == "/" ? "/" : base + "/";
  if (resolved.size() <= prefix.size() || resolved.compare(0, prefix.size(), prefix) != 0) return {};
  return resolved;
}

}  // namespace gnx::internal

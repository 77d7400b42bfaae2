/*
 * Builds a path from a name by text alone, without checking it against the file system, so "..",
 * links and missing files are left to whoever opens it.
 */
#include "cartridges/file_path.h"

#include "platform/settings.h"
#include "platform/utf16.h"

namespace gnx::internal {

std::string FilePath(const std::u16string& name) {
  if (name.empty() || name.find(u'\0') != std::u16string::npos || name.back() == u'/') return {};
  std::string path = platform::ToUtf8(name);
  if (path[0] == '/') return path;
  std::string base = platform::ProgramFolder();
  if (base.empty()) return {};
  return base.back() == '/' ? base + path : base + "/" + path;
}

}  // namespace gnx::internal

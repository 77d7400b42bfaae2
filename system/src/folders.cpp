/*
 * Finds the program's own path and makes or removes single folders, reporting failure as 0 or
 * false.
 */
#include "gnxsys/folders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "native_path.h"
#include "platform/modules.h"
#include "platform/utf16.h"

namespace gnxsys {

uint32_t _GetModuleFileName(uint32_t module, char16_t* buffer, uint32_t size) {
  if (!buffer || size == 0) return 0;
  // Only 0 and the program's own module are answered.
  if (module != 0 && module != platform::ProgramModule()) return 0;
  char path[4096];
  // readlink writes no terminator, so one byte is kept back for it.
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return 0;
  path[n] = 0;
  return static_cast<uint32_t>(platform::Utf16Copy(buffer, size, platform::FromUtf8(path).c_str()));
}

bool _CreateDirectory(const char16_t* path) {
  if (!path || !*path) return false;
  return mkdir(NativePath(path).c_str(), 0777) == 0;
}

bool _RemoveDirectory(const char16_t* path) {
  if (!path || !*path) return false;
  return rmdir(NativePath(path).c_str()) == 0;
}

}  // namespace gnxsys

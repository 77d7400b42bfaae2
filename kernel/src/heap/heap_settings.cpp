#include "heap/heap_settings.h"

#include <sys/stat.h>

#include "gnx/heap.h"
#include "gnxsys/exception.h"
#include "gnxsys/ini_file.h"
#include "platform/settings.h"
#include "platform/utf16.h"

namespace gnx::internal {

void SaveSettingsBack(gnxsys::CIniFile& ini) {
  try {
    ini.SaveFile();
  } catch (const gnxsys::CException&) {
    // A full disc: the file stays as it was and the default holds for this start.
  }
}

uint32_t ReadHeapSizeSetting() {
  std::string path = platform::ProgramFolder() + "/memory.ini";
  // The ini file would make a missing file; a missing file means the default here.
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return CHeap::kDefaultSize;
  gnxsys::CIniFile ini;
  std::u16string path16 = platform::FromUtf8(path);
  if (!ini.LoadFile(path16.c_str())) return CHeap::kDefaultSize;
  uint32_t size = 0;
  ini.ReadNum(u"Heap size", size, 0);
  if (size != 0) return size;
  ini.WriteNum(u"Heap size", CHeap::kDefaultSize);
  SaveSettingsBack(ini);
  return CHeap::kDefaultSize;
}

}  // namespace gnx::internal

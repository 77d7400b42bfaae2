#include "gnx/database_directory.h"

#include <atomic>

#include "platform/settings.h"
#include "platform/utf16.h"

namespace gnx {
namespace {

std::atomic<IDatabaseDirectory*> g_Directory{nullptr};
std::atomic<CPageCache*> g_PageCache{nullptr};

}  // namespace

void SetDatabaseDirectory(IDatabaseDirectory* directory) { g_Directory = directory; }
IDatabaseDirectory* GetDatabaseDirectory() { return g_Directory; }

CDatabaseProxy* FindDatabaseProxy(uint16_t baseID) {
  IDatabaseDirectory* directory = g_Directory;
  return directory ? directory->GetDatabaseProxy(baseID) : nullptr;
}

CString GetDatabaseFolder() {
  if (IDatabaseDirectory* directory = g_Directory) return directory->GetSysDBDir();
  std::string folder = platform::ProgramFolder();
  if (folder.empty() || folder.back() != '/') folder += '/';
  return CString(platform::FromUtf8(folder).c_str());
}

CPageCache* GetProcessPageCache() { return g_PageCache; }
void SetProcessPageCache(CPageCache* cache) { g_PageCache = cache; }

}  // namespace gnx

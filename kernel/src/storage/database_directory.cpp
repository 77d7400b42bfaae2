#include "gnx/database_directory.h"

#include <atomic>

#include "gnx/database_proxy.h"
#include "gnx/kernel_state.h"
#include "gnx/page_cache.h"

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
  CDatabaseProxy* proxy = directory ? directory->GetDatabaseProxy(baseID) : nullptr;
  // The system database is read before any server exists (the server is stored in it):
  // the kernel state holds its proxy from the start of its connection.
  if (!proxy && baseID == 0 && g_KernelState)
    proxy = static_cast<CDatabaseProxy*>(g_KernelState->m_SystemDBProxy.DoGetInstance());
  return proxy;
}

CString GetDatabaseFolder() {
  if (IDatabaseDirectory* directory = g_Directory) return directory->GetSysDBDir();
  if (g_KernelState && g_KernelState->m_SysDBDir[0]) return CString(g_KernelState->m_SysDBDir);
  std::string folder = platform::ProgramFolder();
  if (folder.empty() || folder.back() != '/') folder += '/';
  return CString(platform::FromUtf8(folder).c_str());
}

// The kernel state's cache is the object store, a page cache of the derived kind.
CPageCache* GetProcessPageCache() {
  if (g_KernelState && g_KernelState->m_PageCache.IsExist())
    return static_cast<CPageCache*>(g_KernelState->m_PageCache.DoGetInstance());
  return g_PageCache;
}
void SetProcessPageCache(CPageCache* cache) { g_PageCache = cache; }

}  // namespace gnx

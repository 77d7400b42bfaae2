/*
 * Maps the Windows library calls onto dlopen and dlsym, and keeps the record of initialised
 * common-control groups. Names are first translated to a file, where an empty file name stands for
 * the program itself. LoadLibraryW stores one dlopen handle per successful call and FreeLibrary
 * gives one back; the look-ups borrow a handle and close it before returning. The platform's own
 * module is answered from a fixed table instead of dlsym.
 */
#include "platform/libraries.h"

#include <dlfcn.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/common_controls.h"
#include "platform/gdi/bitmap.h"
#include "platform/library_names.h"
#include "platform/modules.h"
#include "platform/utf16.h"

namespace {

// The dlopen handles that LoadLibraryW took, one per counted use.
struct Loads {
  std::mutex lock;
  std::map<HMODULE, std::vector<void*>> uses;
};

Loads& TheLoads() {
  static Loads* loads = new Loads;  // libraries may be freed during static destruction
  return *loads;
}

// The file that dlopen should see for a handheld or own name.
std::string FileFor(const std::string& name) {
  if (const platform::LibraryName* row = platform::FindLibraryByHandheldName(name)) {
    // A row marked as program has no file of its own; both callers take the empty string to mean
    // the program's module.
    if (row->program) return std::string();
    return platform::ResolveLibraryPath(row->handheld);
  }
  return platform::ResolveLibraryPath(name);
}

// The platform's handheld exports, found by name as the common-controls library's were.
struct Export {
  const char* name;
  FARPROC function;
};

const Export kOwnExports[] = {
    {"InitCommonControlsEx", reinterpret_cast<FARPROC>(&InitCommonControlsEx)},
    {"InitCommonControls", reinterpret_cast<FARPROC>(&InitCommonControls)},
};

HMODULE OwnModule() { return platform::ModuleOfAddress(reinterpret_cast<const void*>(&GetProcAddressW)); }

}  // namespace

// The module passed to the entry is the one that contains blob, so blob must be an address inside
// the library being started.
extern "C" BOOL GnxCallModuleEntry(const unsigned char* blob, BOOL (*entry)(HINSTANCE, DWORD, LPVOID),
                                   DWORD reason) {
  if (entry == nullptr) return FALSE;
  return entry(platform::ModuleOfAddress(blob), reason, nullptr);
}

HMODULE GetModuleHandleW(LPCWSTR name) {
  if (name == nullptr) return platform::ProgramModule();
  const std::string text = platform::ToUtf8(name);
  if (text.empty()) return 0;
  if (platform::IsProgramName(text)) return platform::ProgramModule();
  const std::string file = FileFor(text);
  if (file.empty()) return platform::ProgramModule();
  // RTLD_NOLOAD finds only what is already loaded, so asking never loads a library. A hit still
  // adds a reference, which the dlclose below returns.
  void* handle = dlopen(file.c_str(), RTLD_LAZY | RTLD_NOLOAD);
  if (handle == nullptr) return 0;
  const HMODULE module = platform::ModuleOfDlHandle(handle);
  dlclose(handle);
  return module;
}

HMODULE LoadLibraryW(LPCWSTR name) {
  if (name == nullptr) return 0;
  const std::string text = platform::ToUtf8(name);
  if (text.empty()) return 0;
  const std::string file = platform::IsProgramName(text) ? std::string() : FileFor(text);
  void* handle = dlopen(file.empty() ? nullptr : file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return 0;
  const HMODULE module = file.empty() ? platform::ProgramModule() : platform::ModuleOfDlHandle(handle);
  if (module == 0) {
    dlclose(handle);
    return 0;
  }
  Loads& loads = TheLoads();
  std::lock_guard<std::mutex> guard(loads.lock);
  // Kept even when the module is already listed: two loads store two handles and need two calls of
  // FreeLibrary.
  loads.uses[module].push_back(handle);
  return module;
}

BOOL FreeLibrary(HMODULE module) {
  void* handle = nullptr;
  {
    Loads& loads = TheLoads();
    std::lock_guard<std::mutex> guard(loads.lock);
    auto it = loads.uses.find(module);
    if (it == loads.uses.end() || it->second.empty()) return FALSE;
    handle = it->second.back();
    it->second.pop_back();
    if (it->second.empty()) loads.uses.erase(it);
  }
  // Outside the lock, because unloading can run the library's destructors, and one that calls
  // LoadLibraryW or FreeLibrary would block on a mutex its own thread holds.
  dlclose(handle);
  platform::ForgetModule(module);  // names nothing once the library is gone
  return TRUE;
}

FARPROC GetProcAddressW(HMODULE module, LPCWSTR name) {
  if (name == nullptr || IS_INTRESOURCE(name)) return nullptr;
  const std::string text = platform::ToUtf8(name);
  // Names missing from the table give null here, even if the library exports such a symbol.
  if (module != 0 && module == OwnModule()) {
    for (const Export& e : kOwnExports)
      if (text == e.name) return e.function;
    return nullptr;
  }
  void* handle = nullptr;
  // A null file name opens the program's global scope, so this also finds symbols of the libraries
  // it was started with.
  if (module == 0 || module == platform::ProgramModule()) {
    handle = dlopen(nullptr, RTLD_LAZY);
  } else {
    const std::string path = platform::ModuleFilePath(module);
    if (path.empty()) return nullptr;
    handle = dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD);
  }
  if (handle == nullptr) return nullptr;
  void* symbol = dlsym(handle, text.c_str());
  // Gives back only the reference taken here. The address stays good as long as something else
  // keeps the library loaded.
  dlclose(handle);
  return reinterpret_cast<FARPROC>(symbol);
}

// Common controls ----------------------------------------------------------------------

namespace {
constexpr DWORD kKnownGroups = 0xFFFF;
std::atomic<DWORD> g_groups{0};
}  // namespace

BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* record) {
  if (record == nullptr || record->dwSize != sizeof(INITCOMMONCONTROLSEX)) return FALSE;
  // One unknown bit refuses the whole record before anything is stored: 0x10001 leaves 0x10000
  // after masking, so group 1 is not recorded either.
  if ((record->dwICC & ~kKnownGroups) != 0) return FALSE;
  // An atomic OR, so threads may add groups at the same time without a lock and none is lost.
  g_groups |= record->dwICC;
  return TRUE;
}

void InitCommonControls() { g_groups |= ICC_WIN95_CLASSES; }

namespace platform {
DWORD InitialisedControlGroups() { return g_groups.load(); }
}  // namespace platform

#include "kernel_strings.h"

#include <vector>

#include "gnx/language_link.h"
#include "gnxsys/locale.h"
#include "gnxsys/module_resources.h"
#include "platform/modules.h"

namespace gnx {

bool LoadKernelString(uint32_t id, CString& text) {
  // The kernel's module is the loaded object that holds this very function.
  const uint32_t module = platform::ModuleOfAddress(reinterpret_cast<const void*>(&LoadKernelString));
  if (module == 0) return false;
  return text.Load(module, id);
}

// The system layer already gives the device's language as 0, 1 or 2.
int32_t DeviceInterfaceLanguage() { return gnxsys::CLocale::GetUserDefaultLanguage(); }

CString KernelText(uint32_t id) {
  CString text;
  if (GetUserLanguage()) {
    LoadKernelString(id, text);
    return text;
  }
  const uint32_t module = platform::ModuleOfAddress(reinterpret_cast<const void*>(&KernelText));
  int32_t language = DeviceInterfaceLanguage();
  uint32_t length = module ? gnxsys::_GetStringSize(module, id, language) : 0;
  if (length == 0) return text;
  std::vector<char16_t> units(size_t(length) + 1);
  if (gnxsys::_LoadString(module, id, units.data(), length + 1, language) != 0) text = units.data();
  return text;
}

}  // namespace gnx

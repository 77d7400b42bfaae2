#include "kernel_strings.h"

#include "platform/modules.h"

namespace gnx {

bool LoadKernelString(uint32_t id, CString& text) {
  // The kernel's module is the loaded object that holds this very function.
  const uint32_t module = platform::ModuleOfAddress(reinterpret_cast<const void*>(&LoadKernelString));
  if (module == 0) return false;
  return text.Load(module, id);
}

}  // namespace gnx

#include "graph_text.h"

#include "platform/modules.h"

namespace gnx {

void LoadGraphText(CString& text, uint32_t id) {
  const uint32_t module = platform::ModuleOfAddress(reinterpret_cast<const void*>(&LoadGraphText));
  if (module != 0) text.Load(module, id);
}

}  // namespace gnx
